// Page copy and paste through an in-memory clipboard: the fit rules with the misfit message, also
// for data another program put there, photo paths of pasted pages that name no readable image,
// and the decoration transfer onto the frames that can take one.
#include "editor/photobook/page_operations.h"

#include "clipboard_application.h"

#include "app/core/woc_app.h"
#include "editor/photobook/editor_application.h"
#include "common/scripted_dialogs.h"
#include "editor/commands/clipboard_port.h"
#include "editor/commands/undo_buffer.h"
#include "editor/designer/designer_areas.h"
#include "editor/designer/product_designer.h"
#include "model/documents/multi_page_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/elements/picture_mask.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace woc {
namespace {

// Pages of 200 x 100 mm. Page 0: a left and a right print area of 100 x 100; page 1: one double
// page area; page 2: only a right page area.
class PageOperationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The dialogs are replaced before a test can raise one. Asked then records what was shown,
        // which is how the tests see the misfit message without a user.
        test::InstallScriptedDialogs(App, Asked, {1});
        AddPage({{0, 100, 1}, {100, 100, 2}});
        AddPage({{0, 200, 4}});
        AddPage({{100, 100, 2}});
        // Target stores plain pointers. Buffer and Program are declared before it in the fixture
        // and so outlive it.
        Target.Buffer = &Buffer;
        Target.Application = &Program;
    }

    // Each area: its left edge, width and kind (1 left page, 2 right page, 4 double page).
    struct TArea {
        double Left, Width;
        int Kind;
    };
    // Adds one page to the document and fills it with the given areas. The page is handed to the
    // document first, and the areas are then added through the pointer read back from it.
    void AddPage(std::initializer_list<TArea> areas)
    {
        auto page = std::make_unique<TPageDef>(&Document);
        // Positions are stored as centres: centre 100 with size 200 covers 0 to 200 mm across, and
        // centre 50 with size 100 covers 0 to 100 down.
        page->HCenter = 100;
        page->VCenter = 50;
        page->HSize = 200;
        page->VSize = 100;
        // The unique_ptr is empty after the move, so the page is fetched again by the index that
        // InsertPage returns. With -1 the pages end up in the order of the calls, on which the
        // page numbers in the tests depend.
        TPageDef* raw = Document.Pages.GetItem(Document.InsertPage(std::move(page), -1));
        for (const TArea& a : areas) {
            auto area = std::make_unique<TPrintDef>(raw);
            // Turns a left edge into a centre: {100, 100, 2} gives 150, so the area covers 100 to
            // 200, and {0, 200, 4} gives 100.
            area->HCenter = a.Left + a.Width / 2;
            area->VCenter = 50;
            area->HSize = a.Width;
            area->VSize = 100;
            area->Tag = a.Kind;
            raw->InsertPrintDef(std::move(area), -1);
        }
    }
    // Looks the area up anew at each call. Tests that call it again after a paste see what the
    // document holds then, not a pointer from before.
    TPrintDef* Print(int page, int area = 0) const { return Document.Pages.GetItem(page)->PrintDefs.GetItem(area); }
    void PutPage(const QString& xml)
    {
        Clipboard.Content = {};
        Clipboard.Content.Formats.emplace_back(kClipboardFormatPrintDef, ClipboardXMLBytes(xml));
    }

    TWOCApp App;
    TMemoryClipboard Clipboard;
    // Holds on to App and Clipboard, so both have to be declared above it.
    test::TClipboardApplication Program{App, Clipboard};
    std::vector<test::TAskedDialog> Asked;
    TMultiPageDef Document;
    TUndoBuffer Buffer{20};
    TOperationTarget Target;
};

TEST_F(PageOperationsTest, APastedPageMustFitTheDestination)
{
    struct Row {
        int fromPage, fromArea, toPage, toArea;
        bool fits;
    };
    const Row rows[] = {
        {0, 0, 0, 1, true},  // the same size
        {0, 0, 1, 0, true},  // the destination twice as wide
        {1, 0, 0, 1, true},  // the source twice as wide onto a page of two areas
        {1, 0, 2, 0, false}, // ... but not onto a page of one
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.fromPage << '.' << row.fromArea << " onto " << row.toPage << '.'
                                        << row.toArea);
        Asked.clear();
        // Starts as true so that the rows copying from page 0, which expect false, prove that
        // CopyPage writes the result.
        bool copiedDouble = true;
        ASSERT_TRUE(CopyPage(Target, *Print(row.fromPage, row.fromArea), false, &copiedDouble));
        // Shorthand that holds for the sources used here: page 0 has two areas and expects false,
        // page 1 has one double area and expects true. Page 2, a single right page, is never a
        // source in these rows.
        EXPECT_EQ(copiedDouble, Document.Pages.GetItem(row.fromPage)->PrintDefs.Count() == 1);
        // Read after the copy, so the comparison below measures the paste alone.
        const int steps = Buffer.GetCount();
        EXPECT_EQ(PastePage(Target, *Print(row.toPage, row.toArea)), row.fits);
        // A paste that fits is exactly one undo step, and a refused one adds none.
        EXPECT_EQ(Buffer.GetCount(), steps + (row.fits ? 1 : 0));
        if (row.fits) {
            EXPECT_TRUE(Asked.empty());
            // Puts the destination back, so the next row again starts from the pages of SetUp.
            Buffer.Undo();
        } else {
            // Has to stop the test when no dialog came up, because the next line reads the first
            // entry.
            ASSERT_EQ(Asked.size(), 1u);
            EXPECT_EQ(Asked[0].Text, QString::fromLatin1(PageDoesNotFitMessage()));
        }
    }
}

TEST_F(PageOperationsTest, DataThatIsNoPageGivesTheMisfitMessageAndChangesNothing)
{
    // In order: XML that breaks off, sound XML with another root element, raw bytes that are no
    // text, and a block longer than kMaxClipboardXMLBytes. The explicit length 3 keeps the zero
    // byte, which would otherwise end the string.
    const QByteArray cases[] = {
        ClipboardXMLBytes(QStringLiteral("<print_def")),
        ClipboardXMLBytes(QStringLiteral("<other/>")),
        QByteArray("\xff\xfe\x00", 3),
        QByteArray(kMaxClipboardXMLBytes + 2, 'x'),
    };
    for (const QByteArray& data : cases) {
        // The data may be unprintable or very long, so a failure names the case by the first 20
        // bytes in hex.
        SCOPED_TRACE(data.left(20).toHex().toStdString());
        Asked.clear();
        Clipboard.Content = {};
        Clipboard.Content.Formats.emplace_back(kClipboardFormatPrintDef, data);
        EXPECT_FALSE(PastePage(Target, *Print(2)));
        // No case may add a step, so the count stays at zero through the whole loop.
        EXPECT_EQ(Buffer.GetCount(), 0);
        ASSERT_EQ(Asked.size(), 1u);
        EXPECT_EQ(Asked[0].Text, QString::fromLatin1(PageDoesNotFitMessage()));
    }
    // Without page data the paste runs and pastes nothing.
    Clipboard.Content = {};
    Asked.clear();
    // True does not mean that something was pasted: an empty clipboard also gives true, with no
    // message and no new frames. False is kept for data that was there and could not be used.
    EXPECT_TRUE(PastePage(Target, *Print(2)));
    EXPECT_TRUE(Asked.empty());
    EXPECT_EQ(Print(2)->PictureDefs.Count(), 0);
}

TEST_F(PageOperationsTest, APastedPageKeepsOnlyPhotosThatAreReadableImages)
{
    // The folder and its files are deleted at the end of the test, so they still exist while the
    // paste checks the paths.
    QTemporaryDir folder;
    const QString image = folder.filePath(QStringLiteral("kept.png"));
    QImage picture(16, 12, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(image));
    // The name ends like a picture but the content is text, so a check of the extension alone
    // would let it through.
    const QString notImage = folder.filePath(QStringLiteral("words.jpg"));
    {
        // The inner block closes the file before the paste looks at it, so the text is written out
        // by then.
        QFile file(notImage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
    }
    // The area has a photo of its own besides those of its frames. It gets a path that does not
    // exist, to be checked at the end.
    Print(2)->Photo->File = folder.filePath(QStringLiteral("gone.jpg"));
    for (const QString& file : {image, notImage, folder.filePath(QStringLiteral("gone.jpg"))}) {
        // No frame is passed in; the area supplies one and returns its index. Inserted one after
        // another, the frames keep the order of the paths: 0 readable, 1 text, 2 not there.
        TPictureDef* frame = Print(2)->PictureDefs.GetItem(Print(2)->InsertPictureDef(nullptr, -1));
        frame->SetRect(10, 10, 20, 20);
        frame->Photo->File = file;
    }
    ASSERT_TRUE(CopyPage(Target, *Print(2), false));
    // The area is emptied after the copy, so the frames and paths found after the paste can only
    // have come from the clipboard.
    Print(2)->ClearPictureDefs(false);
    Print(2)->Photo->File.clear();

    ASSERT_TRUE(PastePage(Target, *Print(2)));
    const TPrintDef* pasted = Print(2);
    // All three frames arrive. A photo that cannot be read costs a frame its path, not its place
    // on the page.
    ASSERT_EQ(pasted->PictureDefs.Count(), 3);
    EXPECT_EQ(pasted->PictureDefs.GetItem(0)->Photo->File, image);
    EXPECT_TRUE(pasted->PictureDefs.GetItem(1)->Photo->File.isEmpty()) << "a file that is no image";
    EXPECT_TRUE(pasted->PictureDefs.GetItem(2)->Photo->File.isEmpty()) << "a file that is not there";
    EXPECT_TRUE(pasted->Photo->File.isEmpty());
}

TEST_F(PageOperationsTest, ADecorationGoesOnlyToFramesThatCanTakeIt)
{
    TPrintDef* print = Print(2);
    for (int i = 0; i < 2; ++i) {
        TPictureDef* frame = print->PictureDefs.GetItem(print->InsertPictureDef(nullptr, -1));
        // With i = 0 and 1 the frames start at 10 and 50, which keeps two frames of width 30
        // apart.
        frame->SetRect(10 + 40 * i, 30, 30, 30);
        // Neither frame has a photo, so both get this flag. That leaves Fixed as the one
        // difference between them, and the result can be put down to it.
        frame->AllowMaskOnEmptyPhoto = true;
    }
    print->PictureDefs.GetItem(1)->Fixed = true;
    TProductDesigner designer;
    designer.resize(440, 240);
    // The designer shares the fixture's buffer, so the step made by the transfer can be counted
    // there.
    designer.UndoBuffer = &Buffer;
    designer.SetPageDef(Document.Pages.GetItem(2));
    Target.Designer = &designer;
    TPictureMask deco;
    TransferDeco(Target, &deco, 2, true);
    // Must stop the test if no step was made, since the next line reads the first command.
    ASSERT_EQ(Buffer.GetCount(), 1);
    EXPECT_EQ(Buffer.GetCommands().GetItem(0)->Caption, QStringLiteral("Assign effect to multiple pictures."));
    EXPECT_NE(Print(2)->PictureDefs.GetItem(0)->PictureMask, nullptr);
    EXPECT_EQ(Print(2)->PictureDefs.GetItem(1)->PictureMask, nullptr) << "a fixed frame takes none";
    // Takes the document's page out of the local designer before the designer is destroyed.
    designer.SetPageDef(nullptr);
}

} // namespace
} // namespace woc
