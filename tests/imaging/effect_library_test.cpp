// The effect library: registry, instances, translation, and reading the effect file, including
// the demo lab's effects.dat.

#include "imaging/effects/bitmap_effects.h"
#include "imaging/effects/effect_library.h"
#include "imaging/effects/gdiplus_effects.h"
#include "imaging/effects/is3_effects.h"

#include "foundation/errors/woc_error.h"
#include "foundation/files/install_config.h"
#include "foundation/xml/name_value_list.h"
#include "foundation/xml/settings_file.h"
#include "foundation/xml/stored_data.h"
#include "foundation/xml/xml_doc.h"
#include "common/test_util.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace woc {
namespace {

// The tests below read Install.cfg, effects.dat and Texts.dat from this folder.
QString DataFolder()
{
    return test::DemoDataPath();
}

// Turns the outcome of a call into text, so success and failure can be checked with the same
// string comparison. Only exceptions derived from std::exception are caught; another type would
// leave this helper and fail the test. The fallback text stands for a call that returned normally.
std::string MessageOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nothing raised)";
}

// GoogleTest builds a new fixture object for each test, so a test may change options, contexts,
// the translation hook or the key list without affecting the next one. The temporary folder is
// deleted together with the fixture.
class EffectLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so the tests can rely on a
        // usable folder.
        ASSERT_TRUE(Folder.isValid());
        // The order of registration fixes the index of each key. Several tests depend on it:
        // Negative is 0, Gamma is 6, SpinWaveTransform is 31, and the first copy read from a file
        // is 32.
        RegisterStandardEffectClasses(Library);
    }

    // Returns the full path of the new file. The local QFile closes on return, which flushes the
    // text before the caller hands the path to the library. An existing file of the same name is
    // overwritten. The check is an EXPECT because ASSERT macros cannot be used in a function that
    // returns a value.
    QString Write(const QString& name, const QByteArray& text)
    {
        const QString path = Folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }

    // An effect file of the given effect elements.
    QString WriteEffects(const QByteArray& effects, const QByteArray& root = "effects",
                         const QByteArray& version = "1.0")
    {
        // The name is fixed, so a second call in the same test replaces the first file, and
        // expected messages can quote "effects.dat". The root name goes into both the opening and
        // the closing tag, which keeps the XML well formed when a test asks for a wrong root.
        return Write(QStringLiteral("effects.dat"), "<?xml version=\"1.0\"?><" + root + " version=\"" + version +
                                                        "\">" + effects + "</" + root + ">");
    }

    QTemporaryDir Folder;
    TEffectLibrary Library;
};

// --- registry and instances ---

TEST_F(EffectLibraryTest, RegistersTheThirtyTwoKindsUnderTheirKeys)
{
    EXPECT_EQ(Library.KeyCount(), 32);
    EXPECT_EQ(Library.FindClass(EffectKeys::ApplyMultiple), EffectClassOf<TBitmapEffectApplyMultiple>());
    EXPECT_EQ(Library.FindClass(EffectKeys::Ripple), EffectClassOf<TIS3EffectRipple>());
    EXPECT_EQ(Library.FindClass(EffectKeys::AutoContrast), EffectClassOf<TGdiPlusEffectAutoContrast>());
    // Keys are found in any letter case.
    EXPECT_EQ(Library.FindClass(QByteArray(EffectKeys::Crackle).toLower()), EffectClassOf<TIS3EffectCrackle>());
    // A key that has the right form but is not registered gives a null class, not an exception.
    EXPECT_EQ(Library.FindClass("{00000000-0000-0000-0000-000000000000}"), nullptr);
    // Registering a taken key is refused even when the class is the same one. The count checked
    // afterwards shows that the refused call added nothing.
    EXPECT_EQ(MessageOf([&] { Library.RegisterEffectClass(EffectKeys::Gamma, EffectClassOf<TIS3EffectGamma>()); }),
              "Effect name is already registered");
    EXPECT_EQ(Library.KeyCount(), 32);
}

TEST_F(EffectLibraryTest, MakesOneInstancePerKeyOnFirstUse)
{
    TAbstractImageEffect* gamma = Library.GetEffect(EffectKeys::Gamma);
    ASSERT_NE(gamma, nullptr);
    EXPECT_EQ(gamma->Name, EffectKeys::Gamma);
    EXPECT_STREQ(gamma->ClassName(), "TIS3EffectGamma");
    // The lower-case key must lead to the same pointer, otherwise two spellings would each get
    // their own instance with separate options.
    EXPECT_EQ(Library.GetEffect(QByteArray(EffectKeys::Gamma).toLower()), gamma);
    // An unknown key gives null here too, so callers have to check the result.
    EXPECT_EQ(Library.GetEffect("{nothing}"), nullptr);
    // Indexes run from 0 to 31 in order of registration. Asking by index and asking by key share
    // one instance, and an index outside the range gives null.
    EXPECT_EQ(Library.GetEffectByIndex(0), Library.GetEffect(EffectKeys::Negative));
    EXPECT_EQ(Library.GetEffectByIndex(31), Library.GetEffect(EffectKeys::SpinWaveTransform));
    EXPECT_EQ(Library.GetEffectByIndex(32), nullptr);
    EXPECT_EQ(Library.GetEffectByIndex(-1), nullptr);
    // Gamma was the first instance made in this test, yet its index is 6: the index is its place
    // in the registry, not its place in the order of creation.
    EXPECT_EQ(Library.IndexOfEffect(gamma), 6);
    EXPECT_EQ(Library.IndexOfEffect(nullptr), -1);
}

TEST_F(EffectLibraryTest, FindsEffectsByContextInOrderOfCreation)
{
    // Contrast is requested before Brightness on purpose, because the checks below expect that
    // order in the results.
    TAbstractImageEffect* contrast = Library.GetEffect(EffectKeys::Contrast);
    TAbstractImageEffect* brightness = Library.GetEffect(EffectKeys::Brightness);
    // This instance is given no context, so it must not turn up among the enhancement effects.
    Library.GetEffect(EffectKeys::Negative);
    contrast->Context = ecEnhancement;
    brightness->Context = ecEnhancement;
    EXPECT_EQ(Library.FindEffectByContext(ecEnhancement), contrast);
    EXPECT_EQ(Library.FindEffectByContext(ecCutting), nullptr);
    // The vector starts with one null entry to show that GetEffectsOfContext appends to the
    // caller's list and does not clear it. A caller who reuses a vector has to empty it first.
    std::vector<TAbstractImageEffect*> found{nullptr};
    Library.GetEffectsOfContext(ecEnhancement, found);
    EXPECT_EQ(found, (std::vector<TAbstractImageEffect*>{nullptr, contrast, brightness}));
}

TEST_F(EffectLibraryTest, TranslatesThroughTheHook)
{
    // With no hook set, the key itself comes back as the text.
    EXPECT_EQ(Library.Translate("EffectName_Mosaic"), QStringLiteral("EffectName_Mosaic"));
    // The hook writes to text only for a key it knows. For "other" it leaves text alone, and the
    // result is again the key, so a hook need not handle unknown keys.
    Library.OnTranslate = [](const QByteArray& key, QString& text) {
        if (key == "known")
            text = QStringLiteral("Bekannt");
    };
    EXPECT_EQ(Library.Translate("known"), QStringLiteral("Bekannt"));
    EXPECT_EQ(Library.Translate("other"), QStringLiteral("other"));
}

TEST_F(EffectLibraryTest, SetImageSizeReachesEveryInstance)
{
    TAbstractImageEffect* lens = Library.GetEffect(EffectKeys::LensTransform);
    // The relative limit is turned into an absolute range once the image size is known: 0.5 of
    // 1000 gives 500, whereas 0.5 of 800 would give 400. The instance has to exist before the size
    // is set for this check to mean anything.
    lens->Options[0].LimitRangeHighRel = 0.5;
    Library.SetImageSizeForAll(1000, 800);
    EXPECT_EQ(lens->Options[0].RangeHigh, 500);
}

TEST(EffectLibraryProcess, TheProcessWideLibraryHasTheFixedKinds)
{
    TEffectLibrary& library = GetEffectLibrary();
    EXPECT_EQ(&library, &GetEffectLibrary());
    // The check is for at least 32 because this object is shared by the whole process, and loading
    // an effect file with copies into it would add keys.
    EXPECT_GE(library.KeyCount(), 32);
    EXPECT_NE(library.FindClass(EffectKeys::WhiteBorder), nullptr);
}

// --- the effect file ---

TEST_F(EffectLibraryTest, RefusesMissingFilesWrongRootsAndVersions)
{
    // The messages carry the bare file name without its folder, so they do not depend on where the
    // temporary folder lies.
    EXPECT_EQ(MessageOf([&] { Library.LoadFromXML(Folder.filePath(QStringLiteral("none.dat"))); }),
              "file does not exist (none.dat)");
    EXPECT_EQ(MessageOf([&] { Library.LoadFromXML(WriteEffects({}, "effectlist")); }),
              "wrong content (effects.dat)");
    // A higher minor version is refused as well: 1.1 does not pass as compatible with 1.0.
    EXPECT_EQ(MessageOf([&] { Library.LoadFromXML(WriteEffects({}, "effects", "1.1")); }),
              "wrong file format (effects.dat)");
    // A root without a version attribute is treated like one with a wrong version.
    EXPECT_EQ(MessageOf([&] { Library.LoadFromXML(Write(QStringLiteral("novers.dat"), "<effects/>")); }),
              "wrong file format (novers.dat)");
    // The root name is matched in any letter case, and a file without effects is valid. It simply
    // leaves the group list empty.
    EXPECT_EQ(MessageOf([&] { Library.LoadFromXML(WriteEffects({}, "Effects")); }), "(nothing raised)");
    EXPECT_TRUE(Library.Groups.empty());
}

TEST_F(EffectLibraryTest, GroupsAreSortedByNumberAndKeysByRank)
{
    // Group numbers and ranks are deliberately out of order in the file. The element name "Effect"
    // is accepted in spite of its capital, while the unknown id, the missing id and the element
    // called "other" are passed over without an error.
    Library.LoadFromXML(WriteEffects(
        "<effect id=\"" + QByteArray(EffectKeys::Negative) + "\" rank=\"1\"/>"              // group 99
        "<effect id=\"" + QByteArray(EffectKeys::Mosaic) + "\" group=\"5\" rank=\"3\"/>"
        "<effect id=\"" + QByteArray(EffectKeys::Crackle) + "\" group=\"5\" rank=\"1\"/>"
        "<Effect id=\"" + QByteArray(EffectKeys::Stipple) + "\" group=\"5\" rank=\"2\"/>"
        "<effect id=\"" + QByteArray(EffectKeys::Gamma) + "\" group=\"-4\"/>"               // group 99
        "<effect id=\"" + QByteArray(EffectKeys::LensTransform) + "\" group=\"0\"/>"
        "<effect id=\"{00000000-0000-0000-0000-000000000000}\" group=\"0\"/>"               // unknown
        "<effect group=\"0\"/>"                                                             // no id
        "<other id=\"" + QByteArray(EffectKeys::Zoom) + "\" group=\"0\"/>"));
    // Only the numbers 0, 5 and 99 remain. A missing group and the negative one both end up in 99,
    // which therefore sorts after the others.
    ASSERT_EQ(Library.Groups.size(), 3u);
    EXPECT_EQ(Library.Groups[0]->Number, 0);
    EXPECT_EQ(Library.Groups[0]->Keys, QByteArrayList{EffectKeys::LensTransform});
    EXPECT_EQ(Library.Groups[1]->Number, 5);
    // The file gives Mosaic rank 3, Crackle rank 1 and Stipple rank 2, so sorting by rank yields
    // Crackle, Stipple, Mosaic.
    EXPECT_EQ(Library.Groups[1]->Keys,
              (QByteArrayList{EffectKeys::Crackle, EffectKeys::Stipple, EffectKeys::Mosaic}));
    EXPECT_EQ(Library.Groups[2]->Number, 99);
    // Gamma has no rank and still comes before Negative with rank 1, although it stands later in
    // the file. A missing rank thus sorts below 1.
    EXPECT_EQ(Library.Groups[2]->Keys, (QByteArrayList{EffectKeys::Gamma, EffectKeys::Negative}));
}

TEST_F(EffectLibraryTest, ACopyIsAnIndependentInstanceUnderANewKey)
{
    const QByteArray duo = EffectKeys::DuoTone;
    // Three elements share one id. The first configures the registered effect, the second asks for
    // a copy, and the third tests an iscopy value that is neither true nor false.
    Library.LoadFromXML(WriteEffects(
        "<effect id=\"" + duo + "\" group=\"1\" rank=\"2\" dispname=\"duo\">"
        "<options><option index=\"0\" defaultvalue=\"160\"/></options></effect>"
        "<effect id=\"" + duo + "\" iscopy=\"true\" group=\"2\" rank=\"1\" dispname=\"sepia\">"
        "<options><option index=\"0\" defaultvalue=\"20\"/></options></effect>"
        "<effect id=\"" + duo + "\" iscopy=\"maybe\" group=\"1\" rank=\"1\"/>"));
    // Only the second element adds a key, so the count goes from 32 to 33 and the new key lies at
    // index 32.
    EXPECT_EQ(Library.KeyCount(), 33);
    const QByteArray copyKey = Library.KeyAt(32);
    EXPECT_NE(copyKey, duo);
    // The key is generated while loading, so the test checks its form, in braces and upper case,
    // and fetches it by index instead of expecting a fixed value.
    EXPECT_TRUE(copyKey.startsWith('{') && copyKey.endsWith('}'));
    EXPECT_EQ(copyKey, copyKey.toUpper());
    TAbstractImageEffect* original = Library.GetEffect(duo);
    TAbstractImageEffect* copy = Library.GetEffect(copyKey);
    ASSERT_NE(copy, original);
    EXPECT_EQ(copy->ClassType(), original->ClassType());
    EXPECT_EQ(copy->Name, copyKey);
    // The two instances have separate options: 160 stays with the original and 20 goes to the
    // copy. The third element has no options and leaves the 160 in place.
    EXPECT_EQ(original->Options[0].DefaultValue, 160);
    EXPECT_EQ(copy->Options[0].DefaultValue, 20);
    EXPECT_EQ(original->DisplayName, QStringLiteral("duo"));
    EXPECT_EQ(copy->DisplayName, QStringLiteral("sepia"));
    // "maybe" is not true: the third element configured the original again (rank 1, group 1 twice).
    EXPECT_EQ(original->Rank, 1);
    ASSERT_EQ(Library.Groups.size(), 2u);
    // Keys in a group are not made unique. An effect configured twice for the same group is listed
    // twice.
    EXPECT_EQ(Library.Groups[0]->Keys, (QByteArrayList{duo, duo}));
    EXPECT_EQ(Library.Groups[1]->Keys, QByteArrayList{copyKey});
    // A clone of the copy is a duotone too.
    EXPECT_STREQ(copy->Clone()->ClassName(), "TIS3EffectDuoTone");
}

TEST_F(EffectLibraryTest, OptionAttributesApplyInTheirOrder)
{
    const QByteArray ripple = EffectKeys::Ripple;
    // Option 0 sets nearly everything, option 1 only a default, and option 2 has previewvalue
    // written ahead of defaultvalue. The last two entries, an index past the end and an element
    // with another name, must have no effect.
    Library.LoadFromXML(WriteEffects(
        "<effect id=\"" + ripple + "\" dispname=\"RippleName\" context=\"EFFECTS\" rank=\"4\">"
        "<options damping=\"3\">"
        "<option index=\"0\" defaultvalue=\"20\" value=\"40\" rangelow=\"2\" rangehigh=\"900\" steps=\"50\""
        " sliderstyle=\"Big\" dispname=\"RadiusKey\" hint=\"HintKey\" hide=\"1\" limitrangehighrel=\"0,25\"/>"
        "<option index=\"1\" defaultvalue=\"20\"/>"
        "<option index=\"2\" previewvalue=\"7\" defaultvalue=\"9\"/>"
        "<option index=\"3\" defaultvalue=\"1\"/>"
        "<notanoption index=\"1\" value=\"99\"/>"
        "</options></effect>"));
    // Damping belongs to the ripple class and not to the common base, hence the cast.
    auto* effect = dynamic_cast<TIS3EffectRipple*>(Library.GetEffect(ripple));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->DisplayName, QStringLiteral("RippleName"));  // no hook: the key
    // The file says "EFFECTS", so context names are matched in any letter case.
    EXPECT_EQ(effect->Context, ecEffects);
    EXPECT_EQ(effect->Rank, 4);
    // This value comes from an attribute of the options element itself, not from one of the single
    // options.
    EXPECT_EQ(effect->Damping, 3);
    const TEffectOption& radius = effect->Options[0];
    // defaultvalue 20 also fills PreviewValue and Value. The value attribute is applied later and
    // replaces Value alone, which gives 20, 20 and 40.
    EXPECT_EQ(radius.DefaultValue, 20);
    EXPECT_EQ(radius.PreviewValue, 20);
    EXPECT_EQ(radius.Value, 40);
    EXPECT_EQ(radius.RangeLow, 2);
    EXPECT_EQ(radius.RangeHigh, 900);
    EXPECT_EQ(radius.Steps, 50);
    EXPECT_EQ(radius.SliderStyle, "Big");
    EXPECT_EQ(radius.DisplayName, QStringLiteral("RadiusKey"));
    EXPECT_EQ(radius.Hint, QStringLiteral("HintKey"));
    EXPECT_TRUE(radius.Hide);
    // The file writes "0,25", so a comma is accepted as the decimal separator.
    EXPECT_DOUBLE_EQ(radius.LimitRangeHighRel, 0.25);
    const TEffectOption& strength = effect->Options[1];
    EXPECT_EQ(strength.DefaultValue, 20);
    // Value follows the default of 20. Had the "notanoption" element been read, it would be 99.
    EXPECT_EQ(strength.Value, 20);
    EXPECT_EQ(strength.PreviewValue, 20);
    EXPECT_EQ(strength.DisplayName, QStringLiteral("Stärke"));  // absent: the class's name stays
    // previewvalue is applied after defaultvalue, whatever the order in the element.
    EXPECT_EQ(effect->Options[2].DefaultValue, 9);
    EXPECT_EQ(effect->Options[2].PreviewValue, 7);
    EXPECT_EQ(effect->Options.Count(), 3);  // index 3 (the count) was ignored
}

TEST_F(EffectLibraryTest, ContextTextsAndTranslation)
{
    // The hook puts the key in angle brackets, so a translated text can be told apart from a key
    // that was passed through unchanged.
    Library.OnTranslate = [](const QByteArray& key, QString& text) { text = "<" + QString::fromLatin1(key) + ">"; };
    Library.LoadFromXML(WriteEffects(
        "<effect id=\"" + QByteArray(EffectKeys::Brightness) + "\" context=\"Enhancement\" dispname=\"b\"/>"
        "<effect id=\"" + QByteArray(EffectKeys::RedEyeCorrection) + "\" context=\"redeyeremoval\"/>"
        "<effect id=\"" + QByteArray(EffectKeys::CropSelection) + "\" context=\"cutting\"/>"
        "<effect id=\"" + QByteArray(EffectKeys::AutoContrast) + "\" context=\"contrast\"/>"
        "<effect id=\"" + QByteArray(EffectKeys::RotateFlip) + "\" context=\"rotation\"/>"
        "<effect id=\"" + QByteArray(EffectKeys::Negative) + "\"/>"));
    EXPECT_EQ(Library.GetEffect(EffectKeys::Brightness)->Context, ecEnhancement);
    EXPECT_EQ(Library.GetEffect(EffectKeys::Brightness)->DisplayName, QStringLiteral("<b>"));
    EXPECT_EQ(Library.GetEffect(EffectKeys::RedEyeCorrection)->Context, ecRedEyeRemoval);
    EXPECT_EQ(Library.GetEffect(EffectKeys::CropSelection)->Context, ecCutting);
    EXPECT_EQ(Library.GetEffect(EffectKeys::AutoContrast)->Context, ecContrast);
    // "rotation" is not a known context name. It gives ecNone and does not stop the reading.
    EXPECT_EQ(Library.GetEffect(EffectKeys::RotateFlip)->Context, ecNone);
    EXPECT_EQ(Library.GetEffect(EffectKeys::Negative)->Context, ecNone);
    // Without a dispname the name stays empty. Translating an empty key with this hook would have
    // produced "<>".
    EXPECT_EQ(Library.GetEffect(EffectKeys::Negative)->DisplayName, QString());
}

TEST_F(EffectLibraryTest, ABadNumberStopsTheReadingAndIsTheLastError)
{
    // The last error is kept outside the fixture, so it is cleared first; otherwise an entry left
    // by an earlier test could satisfy the checks below.
    ClearLastWOCError();
    const std::string message = MessageOf([&] {
        Library.LoadFromXML(WriteEffects(
            "<effect id=\"" + QByteArray(EffectKeys::Gamma) + "\" group=\"3\" rank=\"2\"/>"
            "<effect id=\"" + QByteArray(EffectKeys::Mosaic) + "\" group=\"3\">"
            "<options><option index=\"0\" defaultvalue=\"ten\"/></options></effect>"
            "<effect id=\"" + QByteArray(EffectKeys::LensTransform) + "\" group=\"4\"/>"));
    });
    // The exact text is left open; what matters is that the bad number reaches the caller as an
    // exception and is also recorded as the last error.
    EXPECT_NE(message, "(nothing raised)");
    const TWOCError error = GetLastWOCError();
    EXPECT_EQ(error.Code, 1);
    EXPECT_EQ(error.SourceTag, "EffectLibrary.LoadFromXML");
    // What was read before the error stays.
    ASSERT_EQ(Library.Groups.size(), 1u);
    // Mosaic is listed although its option failed, so an effect joins its group before its options
    // are read. LensTransform comes after the bad number and is never reached, which is why there
    // is no group 4.
    EXPECT_EQ(Library.Groups[0]->Keys, (QByteArrayList{EffectKeys::Gamma, EffectKeys::Mosaic}));
    EXPECT_EQ(Library.GetEffect(EffectKeys::Gamma)->Rank, 2);
}

TEST_F(EffectLibraryTest, AFileThatDoesNotParseFailsWithTheReadersException)
{
    ClearLastWOCError();
    // The text ends in the middle of a tag. The error must arrive as an EWOCException, so callers
    // can catch that type for a damaged file.
    EXPECT_THROW(Library.LoadFromXML(Write(QStringLiteral("broken.dat"), "<effects version=\"1.0\"><effect")),
                 EWOCException);
}

// --- the demo lab's effect file ---

class DemoEffectFile : public EffectLibraryTest {
protected:
    // The base SetUp runs first because it prepares the folder and the library. The installation
    // file must be set before a test touches effects.dat, since decoding needs the key it holds.
    void SetUp() override
    {
        EffectLibraryTest::SetUp();
        // The data folder's installation file holds the key of its protected files.
        SetInstallConfigFileForTests(DataFolder() + QStringLiteral("/Install.cfg"));
        ClearPassphrases();
    }
    // The installation file and the passphrases are set through free functions and outlive the
    // fixture object. Without this step, later tests in the same process would go on using the
    // demo lab's settings.
    void TearDown() override
    {
        SetInstallConfigFileForTests({});
        ResetInstallConfig();
        ClearPassphrases();
    }

    QString DemoFile() const { return DataFolder() + QStringLiteral("/effects.dat"); }

    // Gives the XML text behind the protected file. It relies on the installation file chosen in
    // SetUp.
    QByteArray DecodedDemo() const
    {
        QFile file(DemoFile());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return DecodeStoredBytes(file.readAll(), {});
    }
};

TEST_F(DemoEffectFile, IsStoredProtected)
{
    QFile file(DemoFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The stored bytes have to begin with the header that marks protected data; plain XML would
    // fail here.
    EXPECT_TRUE(file.readAll().startsWith(DESHead()));
    EXPECT_TRUE(DecodedDemo().contains("<effects version=\"1.0\">"));
}

TEST_F(DemoEffectFile, IsTheProtectedFormOfItsSource)
{
    // Regenerating the file from its source gives the same document.
    QFile source(test::SourcePath(QStringLiteral("tools/make_effects_dat/effects.xml")));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const std::unique_ptr<TXMLDocument> document = TXMLDocument::Parse(source.readAll());
    const QString regenerated = Folder.filePath(QStringLiteral("effects.dat"));
    // Saving in the protected form sends the source through the same writer and decoder as the
    // stored file, so differences in layout between the two do not count.
    SaveXMLDocument(*document, regenerated, true, true, true);
    QFile file(regenerated);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Both sides are decoded before the comparison, so it is the documents that must match and not
    // the protected bytes. After a change to effects.xml this fails until the data file is
    // regenerated.
    EXPECT_EQ(DecodeStoredBytes(file.readAll(), {}), DecodedDemo())
        << "data/effects.dat is out of date: build the target regenerate_effects_dat";
}

TEST_F(DemoEffectFile, GivesTheGroupsInTheirOrder)
{
    Library.LoadFromXML(DemoFile());
    std::vector<int32_t> numbers;
    for (const auto& group : Library.Groups)
        numbers.push_back(group->Number);
    // The numbers are sorted but not consecutive, so a group's position in the list is not its
    // number: Groups[4] is group 10.
    EXPECT_EQ(numbers, (std::vector<int32_t>{0, 1, 2, 3, 10, 99}));

    namespace K = EffectKeys;
    EXPECT_EQ(Library.Groups[0]->Keys, (QByteArrayList{K::Brightness, K::Contrast, K::Gamma, K::Sharpness}));
    // The twin's key is generated while loading. It can be found only afterwards, as the first
    // index behind the 32 registered kinds.
    const QByteArray sepia = Library.KeyAt(32);
    EXPECT_EQ(Library.Groups[1]->Keys, (QByteArrayList{K::GrayScale, sepia, K::Negative, K::DuoTone, K::Colorize, K::AdjustTint}));
    EXPECT_EQ(Library.Groups[2]->Keys, (QByteArrayList{K::OilPaint, K::WatercolorTint, K::MedianCut, K::Mosaic, K::Stipple, K::Crackle,
                                                       K::Gauze, K::Zoom, K::WhiteBorder}));
    EXPECT_EQ(Library.Groups[3]->Keys, (QByteArrayList{K::SpinTransform, K::SpinWaveTransform, K::PinchTransform,
                                                       K::LensTransform, K::Ripple, K::MarbleTransform,
                                                       K::PerlinDisplacementTransform, K::WOWTransform, K::WaveForm}));
    EXPECT_EQ(Library.Groups[4]->Keys, (QByteArrayList{K::RedEyeCorrection, K::AutoContrast, K::CropSelection, K::RotateFlip}));
    EXPECT_EQ(Library.Groups[5]->Keys, QByteArrayList{K::ApplyMultiple});

    // Every kind of the library is in the file, once, and the sepia twin besides.
    std::set<QByteArray> keys;
    int count = 0;
    for (const auto& group : Library.Groups)
        for (const QByteArray& key : group->Keys) {
            keys.insert(key);
            ++count;
        }
    // The groups hold 4, 6, 9, 9, 4 and 1 keys, 33 in all. The total alone would miss one key
    // listed twice while another is absent, so the set of distinct keys and the library's own
    // count must give 33 too.
    EXPECT_EQ(count, 33);
    EXPECT_EQ(keys.size(), 33u);
    EXPECT_EQ(Library.KeyCount(), 33);
}

TEST_F(DemoEffectFile, HasTheSepiaTwinAndTheAttributePrecedence)
{
    Library.LoadFromXML(DemoFile());
    TAbstractImageEffect* duotone = Library.GetEffect(EffectKeys::DuoTone);
    TAbstractImageEffect* sepia = Library.GetEffect(Library.KeyAt(32));
    ASSERT_NE(sepia, nullptr);
    ASSERT_NE(sepia, duotone);
    EXPECT_STREQ(sepia->ClassName(), "TIS3EffectDuoTone");
    // The original and its twin come from the same class but keep their own values and their own
    // Hide flag, so hiding the twin's option leaves the original's visible.
    EXPECT_EQ(duotone->Options[0].DefaultValue, 160);
    EXPECT_EQ(duotone->Options[0].PreviewValue, 150);
    EXPECT_EQ(sepia->Options[0].DefaultValue, 20);
    EXPECT_EQ(sepia->Options[0].PreviewValue, 20);
    EXPECT_TRUE(sepia->Options[0].Hide);
    EXPECT_FALSE(duotone->Options[0].Hide);

    // defaultvalue 8, then value 6, then previewvalue 4.
    const TEffectOption& distance = Library.GetEffect(EffectKeys::Zoom)->Options[0];
    // defaultvalue sets all three fields, so the three different numbers show that neither later
    // attribute was overwritten by it.
    EXPECT_EQ(distance.DefaultValue, 8);
    EXPECT_EQ(distance.Value, 6);
    EXPECT_EQ(distance.PreviewValue, 4);
    EXPECT_EQ(distance.RangeHigh, 20);

    EXPECT_EQ(dynamic_cast<TIS3EffectRipple*>(Library.GetEffect(EffectKeys::Ripple))->Damping, 2);
    EXPECT_DOUBLE_EQ(Library.GetEffect(EffectKeys::LensTransform)->Options[0].LimitRangeHighRel, 0.75);
    EXPECT_EQ(Library.FindEffectByContext(ecCutting), Library.GetEffect(EffectKeys::CropSelection));
    EXPECT_EQ(Library.FindEffectByContext(ecRedEyeRemoval), Library.GetEffect(EffectKeys::RedEyeCorrection));
    EXPECT_EQ(Library.FindEffectByContext(ecContrast), Library.GetEffect(EffectKeys::AutoContrast));
    std::vector<TAbstractImageEffect*> enhancement;
    Library.GetEffectsOfContext(ecEnhancement, enhancement);
    // The list starts empty here, so its size is exactly the number of effects in this context.
    // Each of them must have at least one option.
    ASSERT_EQ(enhancement.size(), 4u);
    for (TAbstractImageEffect* effect : enhancement)
        EXPECT_GE(effect->Options.Count(), 1);
}

TEST_F(DemoEffectFile, EveryTextKeyHasATextInTexts)
{
    TWideNameValueList texts;
    ReadXMLFileAsIniW(texts, DataFolder() + QStringLiteral("/Texts.dat"));
    std::vector<QByteArray> missing;
    // The hook must be set before loading, because names and hints are translated while the file
    // is read. It collects each key without a text and leaves that text alone. It refers to local
    // variables of this test, whereas the library lives longer, so nothing may be translated after
    // the body ends.
    Library.OnTranslate = [&](const QByteArray& key, QString& text) {
        const QString found = texts.Value(QString::fromLatin1(key));
        if (found.isEmpty())
            missing.push_back(key);
        else
            text = found;
    };
    Library.LoadFromXML(DemoFile());
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list. It names the first missing key.
    EXPECT_TRUE(missing.empty()) << missing.front().constData();
    EXPECT_EQ(Library.GetEffect(EffectKeys::Mosaic)->DisplayName, QStringLiteral("Mosaic"));
    EXPECT_EQ(Library.GetEffect(Library.KeyAt(32))->DisplayName, QStringLiteral("Sepia"));
    EXPECT_EQ(Library.GetEffect(EffectKeys::Brightness)->Options[0].Hint,
              QStringLiteral("Makes the picture lighter or darker."));
}

TEST_F(DemoEffectFile, ARaisedVersionIsRejected)
{
    QByteArray text = DecodedDemo();
    // The replacement needs this exact spelling of the root tag. If the tag were written
    // differently, nothing would change and the file would load normally.
    text.replace("<effects version=\"1.0\">", "<effects version=\"1.1\">");
    const std::unique_ptr<TXMLDocument> document = TXMLDocument::Parse(text);
    const QString path = Folder.filePath(QStringLiteral("effects.dat"));
    // Saved in the protected form like the real file, so the version is what differs and the
    // refusal does not come from the storage format.
    SaveXMLDocument(*document, path, true, true, true);
    EXPECT_EQ(MessageOf([&] { Library.LoadFromXML(path); }), "wrong file format (effects.dat)");
    // The version is checked before any effect is read, so no group appears although the file
    // still contains the whole list.
    EXPECT_TRUE(Library.Groups.empty());
}

} // namespace
} // namespace woc
