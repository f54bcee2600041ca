// The automatic layout of a print area: the request record it sends (golden bytes), its bounds,
// and the rebuilt area with a library of fixed answer (exact places) and with the project's
// layout engine on a demo database.
#include "editor/commands/auto_layout_command.h"

#include "foundation/errors/woc_error.h"
#include "foundation/text/utf8_string_list.h"
#include "imaging/server/photo_file_data.h"
#include "model/documents/photo_book_def.h"
#include "model/elements/label_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/layout/quillmar.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLibrary>
#include <QTemporaryDir>

#include <cstring>

namespace woc {
namespace {

namespace L = quillmar_layout;

// Offsets count bytes from the start of the request record, so the numbers in the tests below are
// the record's binary layout and must change with it.
int32_t I32(const TQuillmarRequest& r, int offset) { return L::GetI32(r.Data() + offset); }
float F32(const TQuillmarRequest& r, int offset) { return L::GetF32(r.Data() + offset); }

// The fixed library's own controls.
class TFixedLibrary {
public:
    // The path is the one SetUp hands to QuillmarSetLibraryFile. A library file is loaded once per
    // process, so the switches resolved here act on the same library state that answers the layout
    // calls.
    TFixedLibrary() : m_library(QStringLiteral(WOC_QUILLMAR_FIXED_LIBRARY))
    {
        EXPECT_TRUE(m_library.load()) << m_library.errorString().toStdString();
        m_setNoLayout = reinterpret_cast<void (*)(uint8_t)>(m_library.resolve("FixedQuillmarSetNoLayout"));
        m_takeStopped = reinterpret_cast<int32_t (*)(int32_t*, int32_t)>(m_library.resolve("FixedQuillmarTakeStopped"));
    }
    void SetNoLayout(bool on) { m_setNoLayout(on ? 1 : 0); }
    std::vector<int32_t> TakeStopped()
    {
        // The library fills at most the 64 places offered, but the count it returns may be larger.
        // Capping it keeps resize from adding zero entries that were never stopped.
        std::vector<int32_t> ids(64);
        ids.resize(size_t(std::min(m_takeStopped(ids.data(), 64), 64)));
        return ids;
    }

private:
    QLibrary m_library;
    void (*m_setNoLayout)(uint8_t) = nullptr;
    int32_t (*m_takeStopped)(int32_t*, int32_t) = nullptr;
};

// A three-page book; page 1 holds one right-hand area of 210 x 210 mm.
class AutoLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        ASSERT_TRUE(QuillmarSetLibraryFile(QStringLiteral(WOC_QUILLMAR_FIXED_LIBRARY)));
        // The library's state outlives a test, and one test switches layouts off without switching
        // them on again. Both that switch and the list of stopped calculations are therefore reset
        // before a test begins.
        Fixed.SetNoLayout(false);
        Fixed.TakeStopped();
        for (int p = 0; p < 3; ++p) {
            auto page = std::make_unique<TPageDef>(&Book);
            page->HCenter = 105;
            page->VCenter = 105;
            page->HSize = 210;
            page->VSize = 210;
            page->Tag = 0x2;
            // The move gives the page away, so it is fetched back from the book by the index
            // InsertPage returns. The area needs that pointer as its parent.
            TPageDef* raw = Book.Pages.GetItem(Book.InsertPage(std::move(page), -1));
            auto area = std::make_unique<TPrintDef>(raw);
            area->HCenter = 105;
            area->VCenter = 105;
            area->HSize = 210;
            area->VSize = 210;
            area->Tag = 0x2;
            raw->InsertPrintDef(std::move(area), -1);
        }
    }
    // The library file is set through a free function and not on the fixture, so a choice made in
    // one test would otherwise carry over into the next.
    void TearDown() override { QuillmarSetLibraryFile({}); }

    // Looked up on every call, so a test reads whatever area stands in the book after a layout, an
    // undo or a redo.
    TPrintDef* Area() { return Book.Pages.GetItem(1)->PrintDefs.GetItem(0); }

    // Writes a real image file, because the request's aspects and the frames' shapes are checked
    // against pixel sizes. The suffix in the name picks the file format, and the file goes away
    // with the temporary folder.
    QString Picture(const QString& name, int width, int height)
    {
        const QString file = Dir.filePath(name);
        QImage image(width, height, QImage::Format_RGB32);
        // A new QImage has uninitialised pixels, so it is filled before it is saved.
        image.fill(Qt::gray);
        EXPECT_TRUE(image.save(file));
        return file;
    }

    // x and y are the centre of the frame, not its corner: AddFrame(50, 60, 80, 40) covers 10 to
    // 90 across and 40 to 80 down. With an empty file name the frame stays without a photo.
    TPictureDef* AddFrame(double x, double y, double w, double h, const QString& file)
    {
        TPrintDef* area = Area();
        // Given null, the area makes the frame itself; the returned index leads to it. The area
        // owns the frame, and the caller just borrows the pointer.
        TPictureDef* frame = area->PictureDefs.GetItem(area->InsertPictureDef(nullptr, -1));
        frame->SetRect(x, y, w, h);
        if (!file.isEmpty())
            frame->Photo->SetPhotoFile(file, file, false, QString(), paOutsideDefault, false);
        return frame;
    }

    // File names in frame order. A frame without a photo gives an empty string, so positions in
    // the list match the frame indexes.
    static QStringList Files(const TPrintDef* area)
    {
        QStringList files;
        for (int i = 0; i < area->PictureDefs.Count(); ++i)
            files << QFileInfo(area->PictureDefs.GetItem(i)->Photo->File).fileName();
        return files;
    }

    QTemporaryDir Dir;
    TFixedLibrary Fixed;
    TPhotoBookDef Book;
    // Declared after Book and so destroyed before it: the commands it keeps were given the book's
    // address.
    TUndoBuffer Buffer{100};
    TLayoutParamBlocks Blocks{};
};

// ---- The request ----

TEST_F(AutoLayoutTest, RequestForTwoFilledFramesAndOneListPhotoHasTheGoldenBytes)
{
    const TPictureDef* a = AddFrame(50, 60, 80, 40, Picture("a.jpg", 200, 100));
    AddFrame(150, 150, 30, 30, QString()); // empty: not sent
    const TPictureDef* b = AddFrame(120, 160, 60, 90, Picture("b.jpg", 100, 150));
    // A readable file the picture database knows nothing of (not a picture): 4:3, no date.
    const QString plain = Dir.filePath("plain.jpg");
    {
        QFile file(plain);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("no picture here");
    }
    TPhotoFileList photos;
    photos.Add(plain, plain, QString(), 0, 0, 0, 0, 0);
    photos.Add(Dir.filePath("gone.jpg"), QString(), QString(), 0, 0, 0, 0, 0); // missing: an error
    photos.Add(Picture("placed.jpg", 10, 10), QString(), QString(), 0, 0, 0, 1, 0); // placed already
    photos.Add(QString(), QString(), QString(), 0, 0, 0, 0, 0);                     // placeholder

    TQuillmarRequest request;
    std::memset(request.Data(), 0xAB, TQuillmarRequest::Size); // whatever a reused record held
    int errors = 0;
    BuildLayoutRequest(Area(), &photos, request, errors, TLayoutPreferences());
    // Just the missing file counts as an error. The photo placed already and the placeholder are
    // passed over silently, and the file that is no picture is still sent with a default shape.
    EXPECT_EQ(errors, 1);

    EXPECT_FLOAT_EQ(F32(request, 516), 210);
    EXPECT_FLOAT_EQ(F32(request, 520), 210);
    EXPECT_EQ(I32(request, 532), 2) << "right page";
    // Two filled frames and one list photo make three entries; the empty frame takes no place
    // between them.
    EXPECT_EQ(I32(request, 648), 3);
    EXPECT_EQ(I32(request, 9184), -1);
    // The photo was added with number 0. Building the request gives it a number of its own, which
    // must differ from the serials of the frames' photos because answers are matched to photos by
    // this identifier.
    ASSERT_NE(photos.GetItem(0)->PhotoNumber, 0);
    EXPECT_NE(photos.GetItem(0)->PhotoNumber, a->Photo->Serial);
    EXPECT_NE(photos.GetItem(0)->PhotoNumber, b->Photo->Serial);

    struct TEntry {
        const char* name;
        int32_t id;
        float aspect;
        uint8_t hasPosition;
        float h, v;
        uint8_t hasSize;
        float width, height;
    };
    // Aspect is width over height: 80 / 40 = 2 for the first frame and 60 / 90 for the second, the
    // same as their pictures' pixel sizes give. A list photo has no place yet, so its two flags
    // are 0 and its position and size are -1.
    const TEntry entries[] = {
        {"first frame", a->Photo->Serial, 2.0f, 1, 50, 60, 1, 80, 40},
        {"second frame", b->Photo->Serial, 60.0f / 90.0f, 1, 120, 160, 1, 60, 90},
        {"list photo", photos.GetItem(0)->PhotoNumber, 4.0f / 3.0f, 0, -1, -1, 0, -1, -1},
    };
    for (int i = 0; i < 3; ++i) {
        const TEntry& e = entries[i];
        SCOPED_TRACE(e.name);
        // Entries lie 64 bytes apart from 656 on, so the three start at 656, 720 and 784 and end
        // before 848.
        const int base = 656 + 64 * i;
        EXPECT_EQ(I32(request, base + 0), 0);
        EXPECT_EQ(I32(request, base + 4), e.id);
        EXPECT_FLOAT_EQ(F32(request, base + 8), e.aspect);
        EXPECT_EQ(request.Data()[base + 12], e.hasPosition);
        EXPECT_FLOAT_EQ(F32(request, base + 16), e.h);
        EXPECT_FLOAT_EQ(F32(request, base + 20), e.v);
        EXPECT_EQ(request.Data()[base + 24], e.hasSize);
        EXPECT_FLOAT_EQ(F32(request, base + 28), e.width);
        EXPECT_FLOAT_EQ(F32(request, base + 32), e.height);
        EXPECT_EQ(L::GetF64(request.Data() + base + 40), 0.0);
        EXPECT_EQ(I32(request, base + 48), 0);
        EXPECT_FLOAT_EQ(F32(request, base + 52), 1.0f);
        EXPECT_EQ(request.Data()[base + 56], 0);
    }
    // Every byte the request does not set is zero, the unused entries and the answer included.
    const std::pair<int, int> unset[] = {{0, 516}, {524, 532}, {536, 648}, {652, 656}, {656 + 3 * 64, 9184},
                                         {9188, 9192}};
    // The ranges are half open and leave out the fields checked above, for example 516 to 523 for
    // the two sizes and 648 to 651 for the count. As the record was filled with 0xAB beforehand, a
    // zero here proves that building the request clears it. ASSERT stops at the first wrong byte
    // instead of reporting thousands.
    for (const auto& [from, to] : unset) {
        for (int offset = from; offset < to; ++offset) {
            if (offset >= 656 && offset < 656 + 3 * 64)
                continue;
            ASSERT_EQ(request.Data()[offset], 0) << "offset " << offset;
        }
    }
}

TEST_F(AutoLayoutTest, DatabaseNameCountsUtf8BytesUpTo512)
{
    AddFrame(50, 50, 40, 40, Picture("a.jpg", 40, 40));
    struct TCase {
        const char* name;
        QString database;
        bool raises;
    };
    // The letter 0xFC takes two bytes in UTF-8, so 256 of them make exactly 512 bytes and 257 make
    // 514. A limit that counted characters would let the last case through.
    const TCase cases[] = {
        {"512 ASCII", QString(512, QLatin1Char('d')), false},
        {"513 ASCII", QString(513, QLatin1Char('d')), true},
        {"256 two-byte", QString(256, QChar(0xFC)), false},
        {"257 two-byte", QString(257, QChar(0xFC)), true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLayoutOutcome outcome;
        // Both outcomes are checked: a call that returns must belong to a case that does not
        // raise, and one that throws to a case that does. The code and source tag make sure it is
        // the length error and not some other one.
        try {
            EXPECT_TRUE(LayoutPrintAreaCalculateOnly(nullptr, Area(), TLayoutPreferences(), false, true, outcome,
                                                     Blocks, c.database));
            EXPECT_FALSE(c.raises);
        } catch (const EWOCException& e) {
            EXPECT_TRUE(c.raises);
            EXPECT_EQ(e.Code(), 700);
            EXPECT_EQ(e.Error().SourceTag, QByteArray("PIPCWLA-PTL"));
        }
    }
}

TEST_F(AutoLayoutTest, MoreThanEightyPicturesReportTooManyAndKeepTheLayout)
{
    const QString file = Picture("a.jpg", 40, 40);
    // All frames share one file, since the limit counts pictures and not different files.
    for (int i = 0; i < 79; ++i)
        AddFrame(10 + i, 50, 5, 5, file);
    TPhotoFileList two;
    two.Add(file, file, QString(), 0, 0, 0, 0, 0);
    two.Add(file, file, QString(), 0, 0, 0, 0, 0);
    struct TCase {
        const char* name;
        int extraFrames;
        TPhotoFileList* photos;
        bool tooMany;
    };
    // Frames added by one case stay for the next, so the order matters: 79 + 2 list photos = 81 is
    // refused, 79 + 1 = 80 is accepted, and 80 + 1 = 81 is refused again.
    const TCase cases[] = {
        {"79 frames and two list photos", 0, &two, true},
        {"80 frames", 1, nullptr, false},
        {"81 frames", 1, nullptr, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < c.extraFrames; ++i)
            AddFrame(100, 100, 5, 5, file);
        // Counted after the extra frames and before the layout, so the last check holds for
        // refused and accepted areas alike.
        const int frames = Area()->PictureDefs.Count();
        TLayoutOutcome outcome;
        const bool result = LayoutPrintArea(c.photos, Area(), nullptr, 0, TLayoutPreferences(), false, false, true,
                                            outcome, Blocks, QStringLiteral("db"));
        EXPECT_EQ(outcome.TooMany, c.tooMany);
        EXPECT_EQ(result, !c.tooMany);
        EXPECT_EQ(Area()->PictureDefs.Count(), frames);
    }
}

// ---- Applying an answer ----

TEST_F(AutoLayoutTest, PhotosLandByIdentifierLabelsAreCopiedAndUndoRestoresThePage)
{
    AddFrame(50, 60, 80, 40, Picture("a.jpg", 200, 100));
    AddFrame(120, 160, 60, 90, Picture("b.jpg", 100, 150));
    TLabelDef* label = Area()->LabelDefs.GetItem(Area()->InsertLabelDef(nullptr, -1));
    label->SetRect(100, 190, 150, 20);
    label->Text->SetWideText(QStringLiteral("Summer"));
    Area()->SetBackgroundPhoto(Picture("sky.jpg", 50, 50));
    // With this off, an unforced layout leaves the area alone.
    Area()->OstrevoEnabled = true;
    TPhotoFileList photos;
    const QString c = Picture("c.jpg", 120, 90);
    photos.Add(c, c, QString(), 0, 0, 0, 0, 0);

    auto command = std::make_unique<TOstrevoLayoutCommand>(&Book, -1, TLayoutPreferences(), true, false, Blocks,
                                                           QStringLiteral("db"), nullptr, Area(), &photos, &Buffer,
                                                           nullptr);
    // Taken before the move empties the unique_ptr. The command lives on after it has run, so its
    // result can still be read through this pointer.
    TOstrevoLayoutCommand* run = command.get();
    ExecuteCommand(std::move(command));
    ASSERT_TRUE(run->GetResult());
    const TLayoutOutcome& outcome = run->GetOutcome();
    EXPECT_TRUE(outcome.Applied);
    EXPECT_FALSE(outcome.TooMany);
    EXPECT_EQ(outcome.Errors, 0);
    EXPECT_EQ(outcome.ResultValue, 42);
    EXPECT_EQ(outcome.UsedFiles, QStringList{c});
    ASSERT_NE(run->GetWorkList(), nullptr);
    EXPECT_EQ(run->GetWorkList()->Count(), 0) << "the placed photo left the list";
    EXPECT_EQ(photos.Count(), 1) << "the caller's list is the command's copy's source only";

    // The fixed answer puts the request's pictures in reverse order from left to right.
    ASSERT_EQ(Area()->PictureDefs.Count(), 3);
    // The request lists the area's frames first and then the list photo: a, b, c. Reversed, that
    // is c, b, a; photos handed out by position instead of identifier would come out as a, b, c.
    EXPECT_EQ(Files(Area()), (QStringList{"c.jpg", "b.jpg", "a.jpg"}));
    EXPECT_FLOAT_EQ(Area()->PictureDefs.GetItem(0)->HCenter, 30);
    EXPECT_FLOAT_EQ(Area()->PictureDefs.GetItem(2)->HCenter, 120);
    ASSERT_EQ(Area()->LabelDefs.Count(), 1) << "the old labels replace the answer's text field";
    // The label's text reads back with a closing line break although it was set without one.
    EXPECT_EQ(Area()->LabelDefs.GetItem(0)->Text->GetWideText(), QStringLiteral("Summer\r\n"));
    EXPECT_EQ(QFileInfo(Area()->Photo->File).fileName(), QStringLiteral("sky.jpg"));
    EXPECT_EQ(Area()->LayoutIndex, 7);
    EXPECT_EQ(Buffer.GetUndoCaption(), QStringLiteral("Arrange objects using Auto-Layout"));

    // Undo takes away the frame made for c.jpg and puts the first frame back from the layout's
    // place to its own centre at 50.
    Buffer.Undo();
    EXPECT_EQ(Files(Area()), (QStringList{"a.jpg", "b.jpg"}));
    EXPECT_DOUBLE_EQ(Area()->PictureDefs.GetItem(0)->HCenter, 50);

    // Running again stops the calculation of the run before.
    const int32_t previous = GetLastCalculationId();
    ASSERT_GE(previous, 100);
    // Drops what earlier runs stopped, so the comparison after Redo sees that run alone. Exactly
    // one identifier shows that Redo calculates again and stops just the run before it.
    Fixed.TakeStopped();
    Buffer.Redo();
    EXPECT_EQ(Fixed.TakeStopped(), std::vector<int32_t>{previous});
    EXPECT_EQ(Files(Area()), (QStringList{"c.jpg", "b.jpg", "a.jpg"}));
}

TEST_F(AutoLayoutTest, PhotosGoToTheFramesOfTheirIdentifiersAndUnreadableOnesCountAsErrors)
{
    TPictureDef* a = AddFrame(50, 60, 80, 40, Picture("a.jpg", 200, 100));
    TPictureDef* b = AddFrame(120, 160, 60, 90, QString());
    // The path is set directly, bypassing SetPhotoFile, to get a frame that names a file which
    // does not exist.
    b->Photo->File = Dir.filePath("vanished.jpg");
    TPhotoFileList photos;
    const QString l1 = Picture("l1.jpg", 80, 60);
    // The last argument is the photo's number, the identifier by which the request and the new
    // frames refer to a list photo.
    photos.Add(l1, l1, QString(), 0, 0, 0, 0, 501);
    photos.Add(Dir.filePath("unreadable.jpg"), QString(), QString(), 0, 0, 0, 0, 502);

    TQuillmarRequest request;
    const int32_t ids[] = {a->Photo->Serial, b->Photo->Serial, 501, 502};
    for (int i = 0; i < 4; ++i) {
        TQuillmarPicture picture;
        picture.Id = ids[i];
        request.SetPicture(i, picture);
    }
    request.SetPictureCount(4);
    // The new area's frames in another order, and one the request does not name.
    TPrintDef fresh(nullptr);
    fresh.HSize = fresh.VSize = 210;
    // Traced in this order: 502 cannot be read and stays empty, 501 gets l1.jpg, 999 is unknown
    // and stays empty, b's file has vanished, and a gets a.jpg. The unknown identifier is not
    // counted as an error.
    const int32_t order[] = {502, 501, 999, ids[1], ids[0]};
    for (int32_t id : order) {
        TPictureDef* frame = fresh.PictureDefs.GetItem(fresh.InsertPictureDef(nullptr, -1));
        frame->SetRect(100, 100, 40, 30);
        // Gives the frame's photo the serial by which the assignment finds the picture meant for
        // it.
        TSizeDef::SetSerial(frame->Photo.get(), id);
    }
    // Both start at -1, so the checks below show that the call sets them itself and does not add
    // to old values.
    int errors = -1;
    int remaining = -1;
    AssignLayoutPhotos(Area(), &fresh, request, errors, remaining, nullptr, true, &photos);
    EXPECT_EQ(Files(&fresh), (QStringList{"", "l1.jpg", "", "", "a.jpg"}));
    EXPECT_EQ(errors, 2) << "the vanished frame photo and the unreadable list photo";
    EXPECT_EQ(remaining, 0) << "two list photos, two failures";
    EXPECT_EQ(fresh.PictureDefs.GetItem(1)->Transparency, 50) << "list photos only are shown half transparent";
    EXPECT_EQ(fresh.PictureDefs.GetItem(4)->Transparency, 0);
    // Bit 0 marks the list photo that found a frame; the unreadable one keeps it clear.
    EXPECT_EQ(photos.GetItem(0)->Tag & 1, 1);
    EXPECT_EQ(photos.GetItem(1)->Tag & 1, 0);
}

TEST_F(AutoLayoutTest, WithoutALayoutFilledFramesStayUnlessTheCallerHandsAnEmptyList)
{
    Fixed.SetNoLayout(true);
    AddFrame(50, 60, 80, 40, Picture("a.jpg", 200, 100));
    AddFrame(120, 160, 60, 90, Picture("b.jpg", 100, 150));
    TPhotoFileList full;
    full.Add(Picture("c.jpg", 40, 30), QString(), QString(), 0, 0, 0, 0, 0);
    struct TCase {
        const char* name;
        TPhotoFileList* photos;
    };
    // Without a list the area's own photos are tried once more (with an empty list); a list that
    // cleaning cannot shorten is not tried again and again.
    for (const TCase& c : {TCase{"no list", nullptr}, TCase{"a list without empty entries", &full}}) {
        SCOPED_TRACE(c.name);
        Fixed.TakeStopped();
        TLayoutOutcome outcome;
        EXPECT_FALSE(LayoutPrintArea(c.photos, Area(), nullptr, 0, TLayoutPreferences(), true, true, true, outcome,
                                     Blocks, QStringLiteral("db")));
        // The flag is also raised when the library finds no layout, here with no more than three
        // pictures, so it does not by itself mean that the limit of eighty was passed.
        EXPECT_TRUE(outcome.TooMany);
        EXPECT_FALSE(outcome.Applied);
        EXPECT_EQ(Files(Area()), (QStringList{"a.jpg", "b.jpg"}));
        // A run stops the one before it, so the first try can stop a leftover calculation and one
        // re-run can stop the first try. A third identifier would mean a further try.
        EXPECT_LE(Fixed.TakeStopped().size(), 2u) << "at most one re-run";
    }

    // The arrangement hands an empty list for an area it leaves unused: the area is emptied.
    TPhotoFileList none;
    TLayoutOutcome outcome;
    // The library still finds no layout, yet the call succeeds: an empty list empties the area,
    // while a null list above kept its photos. Callers must not swap one for the other.
    EXPECT_TRUE(LayoutPrintArea(&none, Area(), nullptr, 0, TLayoutPreferences(), true, true, true, outcome, Blocks,
                                QStringLiteral("db")));
    EXPECT_TRUE(outcome.Applied);
    EXPECT_EQ(Area()->PictureDefs.Count(), 0);
    EXPECT_DOUBLE_EQ(Area()->HSize, 210) << "the emptied area keeps its size";
    EXPECT_EQ(Area()->Tag, 0x2);
}

TEST_F(AutoLayoutTest, AreaWithItsAutomaticLayoutOffOrWithoutTheLibraryRunsOnlyWhenForced)
{
    AddFrame(50, 60, 80, 40, Picture("a.jpg", 200, 100));
    Area()->OstrevoEnabled = false;
    TLayoutOutcome outcome;
    // The last of the three flags forces the layout. Without it the switched-off area is skipped,
    // and its frame stays at 50.
    EXPECT_FALSE(LayoutPrintArea(nullptr, Area(), nullptr, -1, TLayoutPreferences(), false, true, false, outcome,
                                 Blocks, QStringLiteral("db")));
    EXPECT_FALSE(outcome.Applied);
    EXPECT_DOUBLE_EQ(Area()->PictureDefs.GetItem(0)->HCenter, 50);

    // No such file exists in the temporary folder, yet setting it succeeds: the path is taken
    // without the library being there. What is missing shows up in the calls that follow.
    ASSERT_TRUE(QuillmarSetLibraryFile(Dir.filePath("libquillmar.so")));
    // Switched on again, so the missing library is the one reason left for the refusal below.
    Area()->OstrevoEnabled = true;
    EXPECT_FALSE(StopPreviousCalculation());
    EXPECT_FALSE(LayoutPrintArea(nullptr, Area(), nullptr, -1, TLayoutPreferences(), false, true, false, outcome,
                                 Blocks, QStringLiteral("db")));
    EXPECT_FALSE(outcome.Applied);
    // Forced, the missing library finds nothing: the filled area stays.
    EXPECT_FALSE(LayoutPrintArea(nullptr, Area(), nullptr, -1, TLayoutPreferences(), false, true, true, outcome,
                                 Blocks, QStringLiteral("db")));
    EXPECT_FALSE(outcome.Applied);
    EXPECT_DOUBLE_EQ(Area()->PictureDefs.GetItem(0)->HCenter, 50);
}

TEST_F(AutoLayoutTest, EngineOnTheDemoDatabasePlacesEveryPhotoInTheFrameOfItsIdentifier)
{
    // Replaces the fixed library chosen in SetUp; TearDown drops this choice as well.
    ASSERT_TRUE(QuillmarSetLibraryFile(QStringLiteral(WOC_QUILLMAR_LIBRARY)));
    ASSERT_GE(QuillmarGetVersion(), kQuillmarMinVersion);
    TPhotoFileList photos;
    // The three shapes are 1.5, 0.67 and 1. They differ by at least a third, far more than the
    // tolerance of 0.05 below, so a photo in a frame meant for another would be noticed.
    for (const auto& [name, w, h] : {std::tuple{"p0.jpg", 300, 200}, std::tuple{"p1.jpg", 200, 300},
                                     std::tuple{"p2.jpg", 200, 200}}) {
        const QString file = Picture(QLatin1String(name), w, h);
        photos.Add(file, file, QString(), 0, 0, 0, 0, 0);
    }
    TLayoutOutcome outcome;
    const QString database = QStringLiteral(WOC_DATA_FOLDER "/Products/PhotoBook21x21");
    ASSERT_TRUE(LayoutPrintArea(&photos, Area(), nullptr, 0, TLayoutPreferences(), true, true, true, outcome, Blocks,
                                database));
    EXPECT_TRUE(outcome.Applied);
    EXPECT_EQ(outcome.UsedFiles.size(), 3);
    ASSERT_EQ(Area()->PictureDefs.Count(), 3);
    QStringList placed;
    for (int i = 0; i < 3; ++i) {
        const TPictureDef* frame = Area()->PictureDefs.GetItem(i);
        placed << QFileInfo(frame->Photo->File).fileName();
        EXPECT_GT(frame->HSize, 0);
        // The frame's shape follows its photo (the engine fits each frame to its photo's aspect).
        EXPECT_NEAR(frame->HSize / frame->VSize,
                    double(frame->Photo->PixelWidth) / frame->Photo->PixelHeight, 0.05);
    }
    // The engine may return the frames in any order, so the names are sorted; the check is that
    // each photo was placed exactly once.
    placed.sort();
    EXPECT_EQ(placed, (QStringList{"p0.jpg", "p1.jpg", "p2.jpg"}));
}

} // namespace
} // namespace woc
