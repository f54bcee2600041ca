// More photo book commands on a generated 20-page book: texts and fonts, new text fields, a
// photo's new file, background brightness, the halves of a spread, the book's size, the collage
// switch and layout templates; each with its undo.
#include "editor/commands/text_and_layout_commands.h"

#include "foundation/errors/woc_error.h"
#include "foundation/text/utf8_string_list.h"
#include "model/documents/photo_book_def.h"
#include "model/elements/label_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/elements/vector_graphic.h"
#include "model/elements/vector_panel_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

namespace woc {
namespace {

// Page 0 is the cover, page 1 a right-hand first page, pages 2..18 spreads (usage 7) with one
// area over the whole spread, page 19 the left-hand last page. Pages are 400 x 200 mm.
class PhotoBookCommands2Test : public ::testing::Test {
protected:
    static constexpr int kPages = 20;

    // The rectangle is given by centre and size, so 200, 100, 400, 200 covers 0 to 400 across and
    // 0 to 200 down. As a template the helper serves pages and areas alike.
    template <class Area>
    static void Place(Area* area, double hcenter, double vcenter, double hsize, double vsize)
    {
        area->HCenter = hcenter;
        area->VCenter = vcenter;
        area->HSize = hsize;
        area->VSize = vsize;
    }

    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        for (int p = 0; p < kPages; ++p) {
            auto page = std::make_unique<TPageDef>(&Book);
            Place(page.get(), 200, 100, 400, 200);
            page->Tag = p == 0 ? 0x4 : p == 1 ? 0x2 : p == kPages - 1 ? 0x1 : 0x7;
            TPageDef* raw = Book.Pages.GetItem(Book.InsertPage(std::move(page), -1));
            // Pages 0, 1 and 19 hand their own tag on to the area, while a spread's area gets 0x4
            // although its page has 0x7.
            AddArea(raw, 200, 400, p <= 1 || p == kPages - 1 ? raw->Tag : 0x4);
        }
    }

    // The area fills the 200 mm height, so callers choose its place across the page, its width and
    // its side. The page owns it after the insertion.
    static TPrintDef* AddArea(TPageDef* page, double centre, double width, int32_t tag)
    {
        auto area = std::make_unique<TPrintDef>(page);
        Place(area.get(), centre, 100, width, 200);
        area->Tag = tag;
        return page->PrintDefs.GetItem(page->InsertPrintDef(std::move(area), -1));
    }

    // Turns the spread at the index into a left and a right half.
    void MakeHalves(int page)
    {
        // The old area goes with whatever it held, so frames have to be added after this call. The
        // halves cover 0 to 200 and 200 to 400 mm. No command is involved, so the undo buffer
        // records nothing.
        TPageDef* p = Book.Pages.GetItem(page);
        p->ClearPrintDefs(false);
        AddArea(p, 100, 200, 0x1);
        AddArea(p, 300, 200, 0x2);
    }

    TPrintDef* Print(int page, int area = 0) { return Book.Pages.GetItem(page)->PrintDefs.GetItem(area); }

    // Writes a one-colour picture into the temporary folder, in the format given by the name's
    // extension. The same name twice overwrites the first file. The check is EXPECT because ASSERT
    // can't be used in a function that returns a value.
    QString Picture(const QString& name, int width = 60, int height = 40, QColor colour = QColor(100, 100, 100))
    {
        const QString file = Dir.filePath(name);
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        EXPECT_TRUE(image.save(file));
        return file;
    }

    // x counts inside the area, and the frame sits at half its height. It is appended, so the
    // order of calls gives the frames' indexes, and without a file it stays empty.
    TPictureDef* AddFrame(TPrintDef* print, double x, const QString& file = {})
    {
        TPictureDef* frame = print->PictureDefs.GetItem(print->InsertPictureDef(nullptr, -1));
        frame->SetRect(x, 100, 40, 40);
        if (!file.isEmpty())
            frame->Photo->SetPhotoFile(file, file, false, QString(), paOutsideDefault, false);
        return frame;
    }

    // Gives one entry per frame in frame order, with the folder cut off and an empty string for a
    // frame without a photo, so one comparison checks the number of frames and the place of each
    // photo.
    static QStringList Files(const TPrintDef* print)
    {
        QStringList files;
        for (int i = 0; i < print->PictureDefs.Count(); ++i)
            files << QFileInfo(print->PictureDefs.GetItem(i)->Photo->File).fileName();
        return files;
    }

    // Members are destroyed in reverse order: the undo buffer goes before the book its commands
    // were made for, and the folder with the pictures goes last.
    QTemporaryDir Dir;
    TPhotoBookDef Book;
    TUndoBuffer Buffer{100};
};

// ---- Element commands ----

TEST_F(PhotoBookCommands2Test, TextAndFontCommandsChangeTheLabelAndUndoRestoresIt)
{
    TLabelDef* label = Print(3)->LabelDefs.GetItem(Print(3)->InsertLabelDef(nullptr, -1));
    label->SetRect(100, 100, 120, 40);
    label->Text->SetWideText(QStringLiteral("old"));
    label->Font->SetName("Arial");
    label->Font->SetSize(10);
    int labelChanges = 0;
    label->OnChange = [&](TSizeDef*, bool content) { labelChanges += content ? 1 : 0; };

    TWOCFont font;
    font.SetName("Times New Roman");
    font.SetSize(18);
    font.SetColor(0x0000FF);
    // The text goes in as UTF-8 bytes with a byte order mark. The literal is split before the e
    // because e is a hex digit and would otherwise be read as part of the escape before it.
    ExecuteCommand(std::make_unique<TSetTextInfoCommand>(&Book, label, QByteArray("\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F" "e\r\nzwei"),
                                                         2, font, &Buffer, nullptr));
    // The byte order mark is gone, the two UTF-8 pairs have become ü and ß, and the last line has
    // gained a line break.
    EXPECT_EQ(label->Text->GetWideText(), QString::fromUtf8("Grüße\r\nzwei\r\n"));
    EXPECT_EQ(label->Alignment, 2);
    EXPECT_EQ(label->Font->GetName(), QByteArray("Times New Roman"));
    EXPECT_EQ(label->Font->GetSize(), 18);
    EXPECT_EQ(label->Font->GetColor(), 0x0000FFu);
    EXPECT_GE(labelChanges, 1) << "the label reports a content change";
    EXPECT_EQ(Buffer.GetUndoCaption(), QStringLiteral("Edit text"));

    int documentChanges = 0;
    // Hooked up after the text command, so the count of exactly one below belongs to the font size
    // command alone.
    Book.OnChange = [&](TMultiPageDef*) { ++documentChanges; };
    ExecuteCommand(std::make_unique<TFontSizeCommand>(&Book, label, 30, &Buffer, nullptr));
    EXPECT_EQ(label->Font->GetSize(), 30);
    EXPECT_EQ(documentChanges, 1);
    EXPECT_EQ(Buffer.GetUndoCaption(), QStringLiteral("Change font size"));

    // The first undo takes the size from 30 to 18 and leaves the text command's work alone; the
    // second restores text, alignment and font. The label is read through the pointer taken at the
    // start, so undo has to restore this same object.
    Buffer.Undo();
    EXPECT_EQ(label->Font->GetSize(), 18);
    Buffer.Undo();
    EXPECT_EQ(label->Text->GetWideText(), QStringLiteral("old\r\n"));
    EXPECT_EQ(label->Alignment, 0);
    EXPECT_EQ(label->Font->GetName(), QByteArray("Arial"));
    EXPECT_EQ(label->Font->GetSize(), 10);
}

TEST_F(PhotoBookCommands2Test, VectorPanelFontOverwritesThePanelsOwnFont)
{
    TPrintDef* print = Print(4);
    // SetUp adds no panel, so the test builds one. It gets its own font name and size first, which
    // gives the command values to overwrite and undo something to bring back.
    print->VectorPanel = std::make_unique<TVectorPanelDef>(print);
    print->VectorPanel->SetRect(200, 100, 100, 100);
    print->VectorPanel->SetVectorGraphic(std::make_unique<TVectorGraphicDef>());
    print->VectorPanel->SetFontName("Arial", true);
    print->VectorPanel->SetFontSize(12, true);
    TWOCFont font;
    font.SetName("Courier New");
    font.SetSize(20);
    ExecuteCommand(std::make_unique<TSetVectorPanelFontCommand>(&Book, print->VectorPanel.get(), font, &Buffer, nullptr));
    EXPECT_EQ(print->VectorPanel->FontName, QByteArray("Courier New"));
    EXPECT_EQ(print->VectorPanel->FontSize, 20);
    Buffer.Undo();
    EXPECT_EQ(print->VectorPanel->FontName, QByteArray("Arial"));
    EXPECT_EQ(print->VectorPanel->FontSize, 12);
}

TEST_F(PhotoBookCommands2Test, FitToPhotoTakesThePhotosAspectAndUndoRestoresTheFrame)
{
    TPictureDef* frame = AddFrame(Print(5), 100, Picture("wide.jpg", 300, 100));
    // The 300 x 100 picture has an aspect of 3 and the frame starts square, so the fit must change
    // it. A result of 60 x 20 would satisfy both checks, but the exact size is left open.
    frame->SetRect(100, 100, 60, 60);
    ExecuteCommand(std::make_unique<TPictureFitToPhotoCommand>(&Book, frame, &Buffer, nullptr));
    EXPECT_NEAR(frame->HSize / frame->VSize, 3.0, 1e-6);
    EXPECT_LE(frame->HSize, 60 + 1e-9) << "the frame shrinks, never grows";
    EXPECT_EQ(Buffer.GetUndoCaption(), QStringLiteral("Adjust size"));
    Buffer.Undo();
    EXPECT_DOUBLE_EQ(frame->HSize, 60);
    EXPECT_DOUBLE_EQ(frame->VSize, 60);
}

// ---- Page commands that change elements ----

TEST_F(PhotoBookCommands2Test, NewTextFieldHasTheSizeRuleAndTheDefaultFontAndUndoRemovesIt)
{
    // The widths follow 0.33 of the area with a lower limit of 100, and the height is 0.4 of the
    // width: 600 gives 198 and 79.2, while 303.03 gives 99.9999 and lands on the limit, 100 by 40.
    // An area of width 0 gets the same smallest field.
    struct TCase {
        double areaWidth;
        double width;
        double height;
    };
    for (const TCase& c : {TCase{600, 198, 79.2}, TCase{303.03, 100, 40}, TCase{200, 100, 40}, TCase{0, 100, 40}}) {
        SCOPED_TRACE(c.areaWidth);
        double width = 0, height = 0;
        TTextInsertCommand::FieldSize(c.areaWidth, width, height);
        EXPECT_NEAR(width, c.width, 1e-9);
        EXPECT_NEAR(height, c.height, 1e-9);
    }

    SetDefaultTextFontSize(16);
    TPrintDef* print = Print(6);
    // Starts out true to show both directions: the insertion clears the flag and undo sets it
    // again.
    print->OstrevoEnabled = true;
    const int count = print->CascadeCount;
    ExecuteCommand(std::make_unique<TTextInsertCommand>(&Book, print, TTextInsertCommand::kNoColour, true, true, 0, 0,
                                                        800, 400, &Buffer, nullptr));
    // Set back before the first ASSERT, which could leave the test early and carry the 16 into
    // later tests.
    SetDefaultTextFontSize(12);
    ASSERT_EQ(print->LabelDefs.Count(), 1);
    const TLabelDef* label = print->LabelDefs.GetItem(0);
    // The area is 400 wide, so 0.33 x 400 = 132 and 0.4 x 132 = 52.8, above the lower limit.
    EXPECT_NEAR(label->HSize, 132, 1e-9);
    EXPECT_NEAR(label->VSize, 52.8, 1e-9);
    EXPECT_TRUE(label->WordWrap);
    EXPECT_EQ(label->Font->GetSize(), 16);
    EXPECT_EQ(label->Font->GetColor(), 0u);
    EXPECT_GE(label->HCenter - label->HSize / 2, -1e-9) << "the free place lies inside the area";
    EXPECT_LE(label->HCenter + label->HSize / 2, print->HSize + 1e-9);
    EXPECT_EQ(print->CascadeCount, count + 1);
    EXPECT_FALSE(print->OstrevoEnabled);
    EXPECT_EQ(Buffer.GetUndoCaption(), QStringLiteral("Insert text field"));
    Buffer.Undo();
    // The area is looked up again because undo can put a copy of the page into the book, and print
    // and label would then point at objects that are no longer part of it.
    EXPECT_EQ(Print(6)->LabelDefs.Count(), 0);
    EXPECT_TRUE(Print(6)->OstrevoEnabled);

    // A text dropped on the page: the cascade position, no count.
    ExecuteCommand(std::make_unique<TTextInsertCommand>(&Book, Print(6), 0x00FF00, false, false, 100, 50, 800, 400,
                                                        &Buffer, nullptr));
    ASSERT_EQ(Print(6)->LabelDefs.Count(), 1);
    // The value to match is the count from before the first insertion, so this also shows that
    // undo took that increment back.
    EXPECT_EQ(Print(6)->CascadeCount, count);
}

TEST_F(PhotoBookCommands2Test, NewFileForAPhotoKeepsItsFrameAndUndoBringsTheOldFileBack)
{
    const QString before = Picture("before.jpg", 300, 200);
    const QString after = Picture("after.jpg", 300, 200);
    TPrintDef* print = Print(7);
    // An empty frame comes first so that the photo sits at index 1; a command that simply took the
    // first frame would be caught.
    AddFrame(print, 60);
    TPictureDef* frame = AddFrame(print, 200, before);
    print->OstrevoEnabled = true;
    ExecuteCommand(std::make_unique<TSetFilenameCommand>(&Book, frame->Photo.get(), after, paOutsideDefault, false,
                                                         true, &Buffer, nullptr));
    frame = Print(7)->PictureDefs.GetItem(1);
    EXPECT_EQ(frame->Photo->File, after);
    EXPECT_EQ(frame->Photo->OriginalFileName, before) << "the photo keeps the name it was first known by";
    EXPECT_DOUBLE_EQ(frame->HCenter, 200);
    EXPECT_FALSE(Print(7)->OstrevoEnabled);
    EXPECT_EQ(Buffer.GetUndoCaption(), QStringLiteral("Edit picture"));
    Buffer.Undo();
    EXPECT_EQ(Print(7)->PictureDefs.GetItem(1)->Photo->File, before);
    EXPECT_TRUE(Print(7)->OstrevoEnabled);
    Buffer.Redo();
    EXPECT_EQ(Print(7)->PictureDefs.GetItem(1)->Photo->File, after);
}

TEST_F(PhotoBookCommands2Test, BrightnessMakesAnAdjustedCopySharedByBothHalvesAndKeepsTheOriginal)
{
    const QString original = Picture("background.jpg", 80, 40, QColor(100, 100, 100));
    // Page 8 has the same file on both halves and page 9 has it on the left half alone, which sets
    // up the shared and the unshared case.
    MakeHalves(8);
    Print(8, 0)->SetBackgroundPhoto(original);
    Print(8, 1)->SetBackgroundPhoto(original);
    MakeHalves(9);
    Print(9, 0)->SetBackgroundPhoto(original);

    ExecuteCommand(std::make_unique<TAdjustBrightnessCommand>(&Book, Print(8, 1), 1.5f, &Buffer, nullptr));
    const QString adjusted = Print(8, 1)->Photo->File;
    EXPECT_NE(adjusted, original);
    EXPECT_EQ(Print(8, 0)->Photo->File, adjusted) << "a shared background changes on both halves";
    EXPECT_EQ(Print(8, 1)->Photo->OriginalFileName, original);
    const QImage image(adjusted);
    ASSERT_FALSE(image.isNull());
    // Point (40, 20) is the middle of the 80 x 40 picture. Plain multiplication would give 100 x
    // 1.5 = 150, and the bound of 120 leaves room for JPEG loss and for another brightening curve.
    EXPECT_GT(qGray(image.pixel(40, 20)), 120) << "brighter than the original's grey 100";

    // The next step starts again from the original; factor 1 is the original itself.
    ExecuteCommand(std::make_unique<TAdjustBrightnessCommand>(&Book, Print(8, 1), 1.0f, &Buffer, nullptr));
    EXPECT_EQ(Print(8, 0)->Photo->File, original);
    EXPECT_EQ(Print(8, 1)->Photo->File, original);
    // One step back leads to the adjusted copy and two to the original, so going back to factor 1
    // counts as a step of its own.
    Buffer.Undo();
    EXPECT_EQ(Print(8, 1)->Photo->File, adjusted);
    Buffer.Undo();
    EXPECT_EQ(Print(8, 0)->Photo->File, original);

    // Not shared: only the addressed half.
    ExecuteCommand(std::make_unique<TAdjustBrightnessCommand>(&Book, Print(9, 0), 0.5f, &Buffer, nullptr));
    EXPECT_NE(Print(9, 0)->Photo->File, original);
    EXPECT_TRUE(Print(9, 1)->Photo->File.isEmpty());
    // Without a background nothing happens.
    EXPECT_NO_THROW(ExecuteCommand(std::make_unique<TAdjustBrightnessCommand>(&Book, Print(9, 1), 0.5f, &Buffer, nullptr)));
    EXPECT_TRUE(Print(9, 1)->Photo->File.isEmpty());
}

// ---- Book commands ----

TEST_F(PhotoBookCommands2Test, HalvesSwapJoinAndSeparateWithUndo)
{
    const QString a = Picture("a.jpg");
    const QString b = Picture("b.jpg");
    MakeHalves(10);
    // A frame's place counts from the left edge of its own half: 50 on the left is 50 mm into the
    // spread, 150 on the right is 200 + 150 = 350 mm.
    AddFrame(Print(10, 0), 50, a);
    AddFrame(Print(10, 1), 150, b);
    for (int i = 0; i < 2; ++i)
        Print(10, i)->OstrevoEnabled = true;

    ExecuteCommand(std::make_unique<TSwapPagesCommand>(&Book, 10, &Buffer, nullptr));
    EXPECT_EQ(Files(Print(10, 0)), QStringList{"b.jpg"});
    EXPECT_EQ(Files(Print(10, 1)), QStringList{"a.jpg"});
    EXPECT_EQ(Print(10, 0)->Tag, 0x1) << "each half keeps its side";
    Buffer.Undo();
    EXPECT_EQ(Files(Print(10, 0)), QStringList{"a.jpg"});

    ExecuteCommand(std::make_unique<TJoinPagesCommand>(&Book, 10, &Buffer, nullptr));
    ASSERT_EQ(Book.Pages.GetItem(10)->PrintDefs.Count(), 1);
    EXPECT_EQ(Files(Print(10)), (QStringList{"a.jpg", "b.jpg"}));
    EXPECT_DOUBLE_EQ(Print(10)->PictureDefs.GetItem(1)->HCenter, 350) << "the right half's frame moves right";
    EXPECT_TRUE(Print(10)->IsDoublePage());
    EXPECT_FALSE(Print(10)->OstrevoEnabled);

    // The split goes by position: the frame at 50 stays in the left half, and the one at 350 goes
    // to the right half, where it is at 350 - 200 = 150 again.
    ExecuteCommand(std::make_unique<TSeparatePagesCommand>(&Book, 10, &Buffer, nullptr));
    ASSERT_EQ(Book.Pages.GetItem(10)->PrintDefs.Count(), 2);
    EXPECT_EQ(Files(Print(10, 0)), QStringList{"a.jpg"});
    EXPECT_EQ(Files(Print(10, 1)), QStringList{"b.jpg"});
    EXPECT_DOUBLE_EQ(Print(10, 1)->PictureDefs.GetItem(0)->HCenter, 150);
    EXPECT_FALSE(Print(10, 0)->OstrevoEnabled);
    EXPECT_FALSE(Print(10, 1)->OstrevoEnabled);

    // The first undo takes back the split and the second the join, which returns the two halves
    // with the flags they had before.
    Buffer.Undo();
    Buffer.Undo();
    ASSERT_EQ(Book.Pages.GetItem(10)->PrintDefs.Count(), 2);
    EXPECT_EQ(Files(Print(10, 1)), QStringList{"b.jpg"});
    EXPECT_TRUE(Print(10, 1)->OstrevoEnabled);

    // kPages is 20, one past the last page. The macro covers building the command as well as
    // running it, so the exception may come from either.
    EXPECT_THROW(ExecuteCommand(std::make_unique<TSwapPagesCommand>(&Book, kPages, &Buffer, nullptr)),
                 std::out_of_range);
}

TEST_F(PhotoBookCommands2Test, ResizingTheBookSetsItsEntriesAndUndoRestoresThem)
{
    // The expected entries are half the pages plus two: 40 / 2 + 2 = 22 and 30 / 2 + 2 = 17.
    // Starting from 20 entries, the first case lengthens the book and the second shortens it.
    struct TCase {
        int pages;
        int entries;
    };
    for (const TCase& c : {TCase{40, 22}, TCase{30, 17}}) {
        SCOPED_TRACE(c.pages);
        ExecuteCommand(std::make_unique<TResizePhotoBookCommand>(&Book, c.pages, 9, 420, 210, 12, &Buffer, nullptr));
        EXPECT_EQ(Book.Pages.Count(), c.entries);
        Buffer.Undo();
        EXPECT_EQ(Book.Pages.Count(), kPages);
    }
}

// ---- Page commands ----

TEST_F(PhotoBookCommands2Test, CollageSwitchMakesAFixedSinglePictureAndBack)
{
    const QString photo = Picture("photo.jpg", 300, 200);
    // Two frames and a label, so the switch has to reduce the frames to one, and the label stays
    // or goes with keepLabels.
    AddFrame(Print(11), 100, photo);
    AddFrame(Print(11), 300, photo);
    Print(11)->InsertLabelDef(nullptr, -1);
    TPageDef* page = Book.Pages.GetItem(11);
    page->Collage = true;
    int changes = 0;
    Book.OnChange = [&](TMultiPageDef*) { ++changes; };

    struct TCase {
        bool keepLabels;
        int labels;
    };
    for (const TCase& c : {TCase{false, 0}, TCase{true, 1}}) {
        SCOPED_TRACE(c.keepLabels);
        // The last flag is the state wanted: false here turns the collage off, true further down
        // turns it on again.
        ExecuteCommand(std::make_unique<TSetCollageCommand>(&Book, 11, c.keepLabels, true, false, &Buffer, nullptr));
        page = Book.Pages.GetItem(11);
        EXPECT_FALSE(page->Collage);
        EXPECT_TRUE(page->FixedLayout);
        EXPECT_TRUE(page->IsFitInsideLayoutMode());
        EXPECT_EQ(Print(11)->PictureDefs.Count(), 1);
        EXPECT_EQ(Print(11)->LabelDefs.Count(), c.labels);
        EXPECT_DOUBLE_EQ(Print(11)->PictureDefs.GetItem(0)->HSize, 400) << "the one frame fills the area";

        ExecuteCommand(std::make_unique<TSetCollageCommand>(&Book, 11, c.keepLabels, true, true, &Buffer, nullptr));
        EXPECT_TRUE(page->Collage);
        EXPECT_FALSE(page->FixedLayout);
        EXPECT_EQ(page->FixedLayoutMode, 0);
        // Both switches are taken back so that the next case meets the two frames and the label
        // again.
        Buffer.Undo();
        Buffer.Undo();
        page = Book.Pages.GetItem(11);
        EXPECT_TRUE(page->Collage);
        EXPECT_EQ(Print(11)->PictureDefs.Count(), 2);
    }
    // Two cases with two switches each make four notices; undo may add more, so the count is a
    // lower bound.
    EXPECT_GE(changes, 4) << "every switch tells the document";
}

// ---- Layout templates ----

class LayoutTransferTest : public PhotoBookCommands2Test {
protected:
    // A template area of the given width and usage with empty frames at the centres.
    static std::unique_ptr<TPrintDef> Layout(double width, int32_t tag, const std::vector<double>& frames)
    {
        // The template has no page as parent, and the test keeps it alive while the command works
        // with a plain pointer to it.
        auto layout = std::make_unique<TPrintDef>(nullptr);
        Place(layout.get(), width / 2, 100, width, 200);
        layout->Tag = tag;
        for (double x : frames)
            layout->PictureDefs.GetItem(layout->InsertPictureDef(nullptr, -1))->SetRect(x, 100, 30, 30);
        return layout;
    }

    // Looks the page and area up afresh and hands back the command's own verdict. The callers pass
    // side as true for a left half, the cover and whole spreads, and as false for a right half or
    // page 1.
    bool Transfer(int page, int area, const TPrintDef& layout, bool side, uint8_t mode)
    {
        bool result = false;
        ExecuteCommand(std::make_unique<TLayoutTransferCommand>(&Book, true, side, &layout, Print(page, area),
                                                                Book.Pages.GetItem(page), mode, &result, &Buffer,
                                                                nullptr));
        return result;
    }

    static std::vector<double> Centres(const TPrintDef* print)
    {
        std::vector<double> centres;
        for (int i = 0; i < print->PictureDefs.Count(); ++i)
            centres.push_back(print->PictureDefs.GetItem(i)->HCenter);
        return centres;
    }
};

TEST_F(LayoutTransferTest, CoverTemplateKeepsThePagesPhotos)
{
    const QString a = Picture("a.jpg");
    const QString b = Picture("b.jpg");
    const QString cover = Picture("cover.jpg");
    AddFrame(Print(0), 100, a);
    AddFrame(Print(0), 300, b);
    Print(0)->SetBackgroundPhoto(cover);
    // Three frames meet two photos: the photos fill the first two in order and the third stays
    // empty.
    const auto layout = Layout(400, 0x4, {50, 200, 350});
    EXPECT_TRUE(Transfer(0, 0, *layout, true, TLayoutTransferCommand::tmCoverTemplate));
    ASSERT_EQ(Book.Pages.GetItem(0)->PrintDefs.Count(), 1);
    EXPECT_EQ(Centres(Print(0)), (std::vector<double>{50, 200, 350})) << "the template's frames";
    EXPECT_EQ(Files(Print(0)), (QStringList{"a.jpg", "b.jpg", ""})) << "holding the page's photos";
    EXPECT_EQ(Print(0)->Photo->File, cover) << "the template without a background takes the page's";
    EXPECT_FALSE(Print(0)->OstrevoEnabled);
    EXPECT_EQ(Buffer.GetUndoCaption(), QStringLiteral("Adopt cover page template"));
    Buffer.Undo();
    EXPECT_EQ(Centres(Print(0)), (std::vector<double>{100, 300}));
    EXPECT_EQ(Files(Print(0)), (QStringList{"a.jpg", "b.jpg"}));
}

TEST_F(LayoutTransferTest, SideTemplateReplacesOnlyThatHalf)
{
    const QString a = Picture("a.jpg");
    const QString b = Picture("b.jpg");
    MakeHalves(12);
    AddFrame(Print(12, 0), 100, a);
    AddFrame(Print(12, 1), 100, b);
    const auto layout = Layout(200, 0x1, {40, 160});
    EXPECT_TRUE(Transfer(12, 0, *layout, true, TLayoutTransferCommand::tmAdopt));
    ASSERT_EQ(Book.Pages.GetItem(12)->PrintDefs.Count(), 2);
    EXPECT_EQ(Print(12, 0)->Tag, 0x1);
    EXPECT_DOUBLE_EQ(Print(12, 0)->HCenter, 100);
    EXPECT_EQ(Centres(Print(12, 0)), (std::vector<double>{40, 160}));
    EXPECT_EQ(Files(Print(12, 0)), (QStringList{"a.jpg", ""}));
    EXPECT_EQ(Files(Print(12, 1)), QStringList{"b.jpg"}) << "the right half stays as it was";
    EXPECT_EQ(Buffer.GetUndoCaption(), QStringLiteral("Adopt template"));

    // The right side: the new half goes after the left one.
    const auto right = Layout(200, 0x2, {100});
    EXPECT_TRUE(Transfer(12, 1, *right, false, TLayoutTransferCommand::tmAdopt));
    ASSERT_EQ(Book.Pages.GetItem(12)->PrintDefs.Count(), 2);
    EXPECT_EQ(Print(12, 1)->Tag, 0x2);
    EXPECT_EQ(Files(Print(12, 1)), QStringList{"b.jpg"});
    EXPECT_EQ(Files(Print(12, 0)), (QStringList{"a.jpg", ""}));
}

TEST_F(LayoutTransferTest, DoublePageTemplateJoinsTheHalvesAndARightPageRefusesIt)
{
    const QString a = Picture("a.jpg");
    const QString b = Picture("b.jpg");
    MakeHalves(13);
    AddFrame(Print(13, 0), 100, a);
    AddFrame(Print(13, 1), 100, b);
    // Width 400 and tag 0x4 make this a template for the whole spread, so both halves give way to
    // one area, and their photos line up as left, right, empty.
    const auto layout = Layout(400, 0x4, {100, 200, 300});
    EXPECT_TRUE(Transfer(13, 0, *layout, true, TLayoutTransferCommand::tmAdopt));
    ASSERT_EQ(Book.Pages.GetItem(13)->PrintDefs.Count(), 1);
    EXPECT_TRUE(Print(13)->IsDoublePage());
    EXPECT_DOUBLE_EQ(Print(13)->HCenter, 200);
    EXPECT_EQ(Files(Print(13)), (QStringList{"a.jpg", "b.jpg", ""}));

    // Page 1 has only its right side: the double-page transfer fails and nothing changes.
    AddFrame(Print(1), 100, a);
    // The refusal shows in the result and not as an exception: the layout has tag 0x4 for a
    // spread, page 1 has 0x2.
    EXPECT_FALSE(Transfer(1, 0, *layout, false, TLayoutTransferCommand::tmAdopt));
    EXPECT_EQ(Files(Print(1)), QStringList{"a.jpg"});
}

TEST_F(LayoutTransferTest, PageWithTheFullDoublePageMaskIsJoinedAndSplitAgain)
{
    const QString a = Picture("a.jpg");
    const QString b = Picture("b.jpg");
    TPageDef* page = Book.Pages.GetItem(14);
    // 0x67 is 0x7 with the bits of 0x60 added. The spread in the test above carries plain 0x7 and
    // stays one area after the join.
    page->Tag = 0x67;
    AddFrame(Print(14), 50, a);
    AddFrame(Print(14), 350, b);
    const auto layout = Layout(400, 0x4, {100, 300});
    EXPECT_TRUE(Transfer(14, 0, *layout, true, TLayoutTransferCommand::tmAdopt));
    page = Book.Pages.GetItem(14);
    ASSERT_EQ(page->PrintDefs.Count(), 2) << "the joined spread is split into two copies of the template";
    EXPECT_EQ(Print(14, 0)->Tag, 0x1);
    EXPECT_EQ(Print(14, 1)->Tag, 0x2);
    EXPECT_DOUBLE_EQ(Print(14, 0)->HCenter, 100);
    EXPECT_DOUBLE_EQ(Print(14, 1)->HCenter, 300);
    // The photos go over the left copy's frames first, then the right copy's.
    EXPECT_EQ(Files(Print(14, 0)), (QStringList{"a.jpg", "b.jpg"}));
    EXPECT_EQ(Files(Print(14, 1)), (QStringList{"", ""}));
    // A single undo covers the join, the split and the move of the photos.
    Buffer.Undo();
    EXPECT_EQ(Book.Pages.GetItem(14)->PrintDefs.Count(), 1);
    EXPECT_EQ(Files(Print(14)), (QStringList{"a.jpg", "b.jpg"}));
}

TEST_F(LayoutTransferTest, TemplateForFollowingPagesFillsEachHalfByItsSide)
{
    const QString a = Picture("a.jpg");
    const QString b = Picture("b.jpg");
    MakeHalves(15);
    AddFrame(Print(15, 0), 100, a);
    AddFrame(Print(15, 1), 100, b);
    // A left-hand template serves both halves here: the right one keeps tag 0x2 and its own photo,
    // unlike the split above, where the left copy took both photos.
    const auto layout = Layout(200, 0x1, {60, 140});
    EXPECT_TRUE(Transfer(15, 0, *layout, true, TLayoutTransferCommand::tmAdoptFollowing));
    ASSERT_EQ(Book.Pages.GetItem(15)->PrintDefs.Count(), 2);
    EXPECT_EQ(Print(15, 0)->Tag, 0x1);
    EXPECT_EQ(Print(15, 1)->Tag, 0x2);
    EXPECT_EQ(Files(Print(15, 0)), (QStringList{"a.jpg", ""}));
    EXPECT_EQ(Files(Print(15, 1)), (QStringList{"b.jpg", ""}));
    EXPECT_EQ(Buffer.GetUndoCaption(), QStringLiteral("Adopt template for this and every page thereafter."));
}

TEST_F(LayoutTransferTest, MissingTargetPageRaisesAndAPageOutsideTheBookIsChangedWithoutUndo)
{
    const auto layout = Layout(400, 0x4, {200});
    {
        // Inside a group the command takes no snapshot, so it reaches its own check.
        TUndoGroup group(Buffer, std::make_unique<TBookChangingCommand>(&Book, QString(), &Buffer, nullptr));
        try {
            ExecuteCommand(std::make_unique<TLayoutTransferCommand>(&Book, false, true, layout.get(), nullptr,
                                                                    nullptr, TLayoutTransferCommand::tmAdopt,
                                                                    nullptr, &Buffer, nullptr));
            ADD_FAILURE() << "no exception";
        } catch (const EWOCException& e) {
            EXPECT_NE(QByteArray(e.what()).indexOf("TLayoutTransferCommand.DoExecute.DestPageDef"), -1) << e.what();
        }
    }

    // A page on the stack without a parent: it was never inserted into the book, so it has no
    // index there.
    TPageDef loose(nullptr);
    Place(&loose, 200, 100, 400, 200);
    loose.Tag = 0x4;
    AddArea(&loose, 200, 400, 0x4);
    bool result = true;
    ExecuteCommand(std::make_unique<TLayoutTransferCommand>(&Book, false, true, layout.get(),
                                                            loose.PrintDefs.GetItem(0), &loose,
                                                            TLayoutTransferCommand::tmCoverTemplate, &result, &Buffer,
                                                            nullptr));
    EXPECT_TRUE(result);
    EXPECT_EQ(loose.PrintDefs.GetItem(0)->PictureDefs.Count(), 1);
}

} // namespace
} // namespace woc
