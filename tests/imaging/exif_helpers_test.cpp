// Single EXIF fields: XP keywords, the program's stamp in the Software field, the orientation and
// the generic item operations.

#include "imaging/files/exif_helpers.h"
#include "imaging/files/image_utils_gdiplus.h"
#include "imaging/files/property_item_io.h"

#include "picture_fixtures.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

namespace woc {
namespace {

using namespace woc::test;

// Returns the exception by value so that a test can look at its code and source tag. If nothing is
// thrown, the failure is recorded and an exception with code 0 is returned, which lets the caller
// run on. Exceptions of other types pass through.
EWOCException CatchWoc(const std::function<void()>& call)
{
    try {
        call();
    } catch (const EWOCException& e) {
        return e;
    }
    ADD_FAILURE() << "no EWOCException";
    return EWOCException(MakeWOCError(0, {}));
}

// GoogleTest builds a new fixture for each test, so each has its own temporary directory and names
// such as plain.jpg can be used again. If the directory cannot be made, the assertion in SetUp
// keeps the test body from running.
class ExifHelpers : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    // Writes a new 48 x 32 JPEG and returns its path, so a call can stand directly where a file
    // name is wanted.
    QString Jpeg(const QString& name) { return SaveImage(Photo(48, 32), Path(name), "JPEG", 90); }

    QTemporaryDir m_dir;
};

// ---------------------------------------------------------------------------------------------
// Comma text and XP keywords

TEST(KeywordCommaText, QuotesWhatWouldOtherwiseSplit)
{
    // Each row is checked in both directions. Commas, blanks and quotes force quoting, and a quote
    // inside is doubled. A single empty keyword is written as two quotes, because an empty text
    // already means no keywords; between others it can stay bare, as in a,,b.
    const struct {
        QStringList Keywords;
        QString Text;
    } cases[] = {
        {{QStringLiteral("Urlaub"), QStringLiteral("Meer")}, QStringLiteral("Urlaub,Meer")},
        {{QStringLiteral("Rom, Italien"), QStringLiteral("Sommer")}, QStringLiteral("\"Rom, Italien\",Sommer")},
        {{QStringLiteral("New York")}, QStringLiteral("\"New York\"")},
        {{QStringLiteral("say \"hi\"")}, QStringLiteral("\"say \"\"hi\"\"\"")},
        {{QString()}, QStringLiteral("\"\"")},
        {{QStringLiteral("a"), QString(), QStringLiteral("b")}, QStringLiteral("a,,b")},
        {{}, QString()},
        {{QString::fromUtf8("東京"), QStringLiteral("Straße")}, QString::fromUtf8("東京,Straße")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeywordsToCommaText(c.Keywords), c.Text) << c.Text.toStdString();
        EXPECT_EQ(CommaTextToKeywords(c.Text), c.Keywords) << c.Text.toStdString();
    }
}

TEST(KeywordCommaText, ReadingRules)
{
    // These texts are only read, since writing would not produce them in this form. Blanks outside
    // quotes separate like commas, but a blank next to a comma adds no empty keyword: the first
    // row gives a, b and c. A comma at the end does add one, and a quote left open runs to the end
    // of the text.
    const struct {
        QString Text;
        QStringList Keywords;
    } cases[] = {
        {QStringLiteral("  a b ,c"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        {QStringLiteral("a,"), {QStringLiteral("a"), QString()}},
        {QStringLiteral("\"open"), {QStringLiteral("open")}},
        {QString::fromUtf16(u"x,y\0z", 5), {QStringLiteral("x"), QStringLiteral("y")}},   // a zero ends the text
    };
    for (const auto& c : cases)
        EXPECT_EQ(CommaTextToKeywords(c.Text), c.Keywords) << c.Text.toStdString();
}

TEST_F(ExifHelpers, XPKeywordsRoundTripThroughAJpeg)
{
    const QString file = Jpeg("keywords.jpg");
    // A field that has nothing to do with keywords, put in first to show that writing them leaves
    // it alone.
    EditExif(file, [](Exiv2::ExifData& exif) { exif["Exif.Image.Make"] = "Canon"; });
    const QStringList keywords = {QStringLiteral("Rom, Italien"), QStringLiteral("New York"),
                                  QString::fromUtf8("Kölner Dom")};
    WriteXPKeywords(file, keywords);
    // A failed read gives no value and would compare here as an empty list, so the check fails
    // instead of throwing.
    EXPECT_EQ(ReadXPKeywords(file).value_or(QStringList()), keywords);
    // Re-encoded as a JPEG, the other fields kept.
    EXPECT_EQ(QImage(file, "JPEG").size(), QSize(48, 32));
    const Exiv2::ExifData exif = ReadExif(file);
    EXPECT_EQ(exif.findKey(Exiv2::ExifKey("Exif.Image.Make"))->toString(), "Canon");
    const auto stored = exif.findKey(Exiv2::ExifKey("Exif.Image.XPKeywords"));
    ASSERT_NE(stored, exif.end());
    EXPECT_EQ(stored->typeId(), Exiv2::unsignedByte);
    const QString text = KeywordsToCommaText(keywords);
    // The size counts bytes. The quoted keywords take 14, 10 and 12 characters and the two commas
    // make 38, hence 76 bytes.
    EXPECT_EQ(stored->size(), text.size() * 2);   // UTF-16, no terminating zero

    // Written again: replaced, not added.
    WriteXPKeywords(file, {QStringLiteral("one")});
    EXPECT_EQ(ReadXPKeywords(file).value_or(QStringList()), QStringList({QStringLiteral("one")}));
}

TEST_F(ExifHelpers, XPKeywordsOfOtherFiles)
{
    const QString plain = Jpeg("plain.jpg");
    // Two outcomes that callers can tell apart: a readable file without keywords gives an empty
    // list, a file that cannot be read gives no value.
    ASSERT_TRUE(ReadXPKeywords(plain).has_value());
    EXPECT_TRUE(ReadXPKeywords(plain)->isEmpty());
    EXPECT_FALSE(ReadXPKeywords(Path("missing.jpg")).has_value());

    // A file that cannot be loaded stays as it is; other extensions are not written.
    WriteBytes(Path("text.jpg"), "not a picture");
    // No exception is expected, although the content is not a picture in spite of the extension.
    WriteXPKeywords(Path("text.jpg"), {QStringLiteral("x")});
    QFile text(Path("text.jpg"));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    EXPECT_EQ(text.readAll(), QByteArray("not a picture"));
    const QString png = SaveImage(Photo(8, 8), Path("p.png"), "PNG");
    const qint64 before = QFileInfo(png).size();
    WriteXPKeywords(png, {QStringLiteral("x")});
    EXPECT_EQ(QFileInfo(png).size(), before);

    // Keywords written by Windows end with a zero character.
    TGPBitmap bitmap(Filled(4, 4, qRgb(0, 0, 0)));
    // The length of 4 takes in the zero, so the item holds 8 bytes. Reading has to stop there, or
    // the second keyword would be b with a zero behind it.
    const QString windows = QString::fromUtf16(u"a,b\0", 4);
    bitmap.SetPropertyItem(MakeBytesItem(
        PropertyTagXPKeywords, PropertyTypeByte,
        QByteArray(reinterpret_cast<const char*>(windows.utf16()), windows.size() * 2)));
    EXPECT_EQ(GetXPKeywords(bitmap), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    SetXPKeywords(bitmap, {QStringLiteral("x y")});
    EXPECT_EQ(GetXPKeywords(bitmap), QStringList({QStringLiteral("x y")}));
    // The bitmap variant returns a plain list, so a missing item and an empty one look the same.
    EXPECT_TRUE(GetXPKeywords(TGPBitmap(Filled(2, 2, 0))).isEmpty());
}

// ---------------------------------------------------------------------------------------------
// The stamp

TEST_F(ExifHelpers, StampWrittenAndReadBack)
{
    TGPBitmap unstamped(Filled(10, 10, qRgb(1, 1, 1)));
    // With no Software item present, one is made with the ASCII type.
    SetEXIFManipulatorData(&unstamped, kManipulatorFitted);
    const TPropertyItem* item = unstamped.FindPropertyItem(PropertyTagSoftware);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Type, PropertyTypeASCII);
    EXPECT_EQ(item->Value, QByteArray("Vantilo 2.x - fitted", 21));   // with its terminating zero
    // Reading gives back only the part behind the program name and dash, without the zero.
    EXPECT_EQ(GetEXIFManipulatorData(&unstamped), QByteArray("fitted"));

    // A foreign Software item is replaced, keeping its type.
    TGPBitmap foreign(Filled(10, 10, qRgb(1, 1, 1)));
    foreign.SetPropertyItem(MakeBytesItem(PropertyTagSoftware, PropertyTypeUndefined, "Photo Editor 9"));
    // Text from another program does not have the form of the stamp and counts as no stamp.
    EXPECT_EQ(GetEXIFManipulatorData(&foreign), QByteArray());
    SetEXIFManipulatorData(&foreign, kManipulatorEdited);
    EXPECT_EQ(foreign.FindPropertyItem(PropertyTagSoftware)->Type, PropertyTypeUndefined);
    EXPECT_EQ(GetEXIFManipulatorData(&foreign), QByteArray("edited"));
    // Still one item, so the stamp took the place of the foreign text and was not put beside it.
    EXPECT_EQ(foreign.PropertyItems.size(), 1u);

    // Nothing for no image; a bitmap without pixels refuses the item.
    SetEXIFManipulatorData(nullptr, kManipulatorFitted);
    EXPECT_EQ(GetEXIFManipulatorData(nullptr), QByteArray());
    TGPBitmap empty;
    // A null image is passed over silently, but an image without pixels is an error. Both the code
    // and the source tag are checked, so changing either one breaks this test.
    const EWOCException e = CatchWoc([&] { SetEXIFManipulatorData(&empty, kManipulatorFitted); });
    EXPECT_EQ(e.Code(), 617);
    EXPECT_EQ(e.Error().SourceTag, QByteArray("SetEXIFManipulatorData #2"));
}

TEST_F(ExifHelpers, StampOfFiles)
{
    const QString stamped = Jpeg("stamped.jpg");
    TImageUtilsGDIPlus utils;
    TGPBitmap bitmap = utils.LoadGPBitmapFromFile(stamped, GPPixelFormatUndefined);
    SetEXIFManipulatorData(&bitmap, kManipulatorFitted);
    // Saved over the file it was loaded from. The stamp is set on the bitmap in memory and reaches
    // the file only through this save.
    ASSERT_TRUE(TImageUtilsGDIPlus::SaveAsJPG(bitmap, stamped, 90, true, 0, 0));
    EXPECT_EQ(GetEXIFManipulatorDataOfFile(stamped), QByteArray("fitted"));
    // Read again through Exiv2, so the check does not rest on the program's own reader alone.
    EXPECT_EQ(ReadExif(stamped).findKey(Exiv2::ExifKey("Exif.Image.Software"))->toString(), "Vantilo 2.x - fitted");

    const QString foreign = Jpeg("foreign.jpg");
    EditExif(foreign, [](Exiv2::ExifData& exif) { exif["Exif.Image.Software"] = "GIMP 2.10"; });
    // Foreign text, no Software field and no file at all give the same empty result, so a caller
    // cannot tell these cases apart.
    EXPECT_EQ(GetEXIFManipulatorDataOfFile(foreign), QByteArray());
    EXPECT_EQ(GetEXIFManipulatorDataOfFile(Jpeg("plain.jpg")), QByteArray());
    EXPECT_EQ(GetEXIFManipulatorDataOfFile(Path("missing.jpg")), QByteArray());
}

// ---------------------------------------------------------------------------------------------
// Orientation

TEST_F(ExifHelpers, OrientationInfo)
{
    const QString turned = Jpeg("turned.jpg");
    // The cast matters: Exiv2 picks the field type from the C++ type, and uint16_t gives the
    // unsigned short that an orientation is stored as.
    EditExif(turned, [](Exiv2::ExifData& exif) { exif["Exif.Image.Orientation"] = uint16_t(6); });
    // The caller owns the result. A null pointer means that there is nothing to turn, which covers
    // orientation 1, a file without the field and a missing file, as checked below.
    const std::unique_ptr<TPropertyItemDataWrapper> info = GetOrientationInfo(turned);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Orientation, 6);
    // FileName is the bare name, while FilePath keeps the path as it was passed in.
    EXPECT_EQ(info->FileName, QStringLiteral("turned.jpg"));
    EXPECT_EQ(info->FilePath, turned);
    EXPECT_GT(info->PropertyItems.Count, 0);
    EXPECT_EQ(GetOrientation(info->PropertyItems), 6);

    const QString upright = Jpeg("upright.jpg");
    EditExif(upright, [](Exiv2::ExifData& exif) { exif["Exif.Image.Orientation"] = uint16_t(1); });
    EXPECT_EQ(GetOrientationInfo(upright), nullptr);
    EXPECT_EQ(GetOrientationInfo(Jpeg("plain.jpg")), nullptr);
    EXPECT_EQ(GetOrientationInfo(Path("missing.jpg")), nullptr);
    // Without items the orientation falls back to 1, the upright one, so callers need no special
    // case.
    EXPECT_EQ(GetOrientation(TPropertyItemsData()), 1);
}

// ---------------------------------------------------------------------------------------------
// Single items

TEST(PropertyItemOperations, SetRemoveAndCopy)
{
    TGPBitmap bitmap(Filled(4, 4, qRgb(0, 0, 0)));
    // One short and one long item, because setting a value depends on the type the item already
    // has.
    bitmap.SetPropertyItem(MakeShortItem(PropertyTagOrientation, 1));
    bitmap.SetPropertyItem(MakeLongItem(40962, 100));

    EXPECT_TRUE(SetPropertyInt(bitmap, PropertyTagOrientation, 0x00070008));   // a short takes the low half
    // Of 0x00070008 the low half is 8 and the high half, 7, is lost. The item stays a short
    // instead of growing to hold the whole number.
    EXPECT_EQ(PropertyItemInteger(*bitmap.FindPropertyItem(PropertyTagOrientation)), 8);
    EXPECT_EQ(bitmap.FindPropertyItem(PropertyTagOrientation)->Type, PropertyTypeShort);
    EXPECT_TRUE(SetPropertyInt(bitmap, 40962, 640));
    EXPECT_EQ(PropertyItemInteger(*bitmap.FindPropertyItem(40962)), 640);
    // An item the bitmap lacks is not made; data shorter than the item is refused.
    EXPECT_FALSE(SetPropertyInt(bitmap, 40963, 480));
    EXPECT_EQ(bitmap.FindPropertyItem(40963), nullptr);
    EXPECT_FALSE(SetPropertyValue(bitmap, 40962, QByteArray("\x01", 1)));
    // Longer data is accepted and cut to the item's 4 bytes: 02 00 00 00 reads as 2, and the two
    // FF bytes are dropped. The one-byte value before it was refused, so an item never changes its
    // size here.
    EXPECT_TRUE(SetPropertyValue(bitmap, 40962, QByteArray("\x02\0\0\0\xFF\xFF", 6)));
    EXPECT_EQ(bitmap.FindPropertyItem(40962)->Value.size(), 4);
    EXPECT_EQ(PropertyItemInteger(*bitmap.FindPropertyItem(40962)), 2);

    // An optional, so that a missing item can be told from one with an empty value.
    const std::optional<TPropertyItem> copy = GetPropertyItemCopy(bitmap, PropertyTagOrientation);
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(copy->Id, PropertyTagOrientation);
    EXPECT_EQ(copy->Value.size(), 2);
    EXPECT_FALSE(GetPropertyItemCopy(bitmap, 12345).has_value());

    RemoveProperty(bitmap, PropertyTagOrientation);
    EXPECT_EQ(bitmap.FindPropertyItem(PropertyTagOrientation), nullptr);
    RemoveProperty(bitmap, PropertyTagOrientation);   // removing again does no harm
    // Only item 40962 is left; neither removal touched it.
    EXPECT_EQ(bitmap.PropertyItems.size(), 1u);
}

} // namespace
} // namespace woc
