// The wizard's input building a book in the editor, as the book generation from another
// program's definition does: the pictures go onto the inner pages in their order.
#include "editor/wizard/book_wizard_input.h"

#include "editor/wizard/fill_count_trial.h"
#include "editor/wizard/wizard_previews.h"
#include "foundation/xml/xml_dom.h"

#include "app/core/woc_app.h"
#include "editor/commands/undo_buffer.h"
#include "editor/photobook/ostrevo_fill.h"
#include "editor/photobook/photobook_editor.h"
#include "foundation/files/path_macros.h"
#include "foundation/resources/ec_resource_manager.h"
#include "imaging/server/meta_data_source.h"
#include "model/documents/photo_book_def.h"
#include "model/documents/product_documents.h"
#include "foundation/text/utf8_string_list.h"
#include "foundation/text/utf8_text.h"
#include "model/elements/label_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/layout/quillmar.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"
#include "tests/common/scripted_dialogs.h"
#include "common/test_util.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace woc::test {
namespace {

// A cover and four inner pages of one right-hand area each, on the project's layout engine.
class WizardBookInputTest : public ::testing::Test {
public:
    // Only the parts a build reads are set up: resources, dialogs, layout engine, and a document
    // and undo buffer put straight into the editor's fields. A failed ASSERT leaves SetUp at once
    // and the test body is skipped, but TearDown still runs, so it has to cope with a half-built
    // fixture.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("Data/Images")));
        QImage mark(8, 8, QImage::Format_ARGB32);
        mark.fill(Qt::red);
        ASSERT_TRUE(mark.save(m_dir.filePath(QStringLiteral("Data/Images/warning_small.png"))));
        m_resources.SetProjectDirectory(m_dir.path() + u'/');
        m_resources.SetDataFolder(QStringLiteral("Data"));
        m_resources.ResolveRoots();
        // App holds a bare pointer here. m_resources is declared before App and so outlives it.
        App.Resources = &m_resources;
        InstallScriptedDialogs(App, Asked, {1});
        ASSERT_TRUE(QuillmarSetLibraryFile(QStringLiteral(WOC_QUILLMAR_LIBRARY)));

        Editor = std::make_unique<TPhotoBookBase>(std::make_unique<TEditorApplication>(App));
        auto book = std::make_unique<TPhotoBookDef>();
        book->LayoutDatabasePath = QStringLiteral(WOC_DATA_FOLDER "/Products/PhotoBook21x21");
        // Index 0 becomes the cover and 1 to 4 the inner pages; the page loops in the tests rely
        // on that numbering.
        for (int p = 0; p < 5; ++p) {
            auto page = std::make_unique<TPageDef>(book.get());
            page->HCenter = page->VCenter = 105;
            page->HSize = page->VSize = 210;
            page->Tag = 0x2;
            // The page is moved into the book first and fetched back through the index InsertPage
            // returns, because the area needs a pointer to its parent and the unique_ptr is empty
            // by then.
            TPageDef* raw = book->Pages.GetItem(book->InsertPage(std::move(page), -1));
            auto area = std::make_unique<TPrintDef>(raw);
            // Centre 105 and size 210 let the area run from 0 to 210 both ways, so it covers its
            // page exactly.
            area->HCenter = area->VCenter = 105;
            area->HSize = area->VSize = 210;
            area->Tag = 0x2;
            raw->InsertPrintDef(std::move(area), -1);
        }
        Editor->FDocument = std::move(book);
        Editor->FUndoBuffer = std::make_unique<TUndoBuffer>(100);
        MetaData = std::make_unique<TMetaDataSource>(m_dir.filePath(QStringLiteral("meta.bin")));
    }
    // The editor goes first, while the App it was built on still has its resource manager; only
    // then is that pointer cleared.
    void TearDown() override
    {
        Editor.reset();
        QuillmarSetLibraryFile({});
        App.Resources = nullptr;
    }

    // Looks the area up anew on each call, so a test sees what the book holds after a build and
    // not a pointer kept from before. The page must be 0 to 4 and still have at least one area.
    TPrintDef* Area(int page) const { return Editor->FDocument->Pages.GetItem(page)->PrintDefs.GetItem(0); }

    // Writes p0.jpg, p1.jpg and so on into the test's folder and returns their paths in that
    // order. A second call writes the same names again, so its paths equal the earlier ones. The
    // index is also the minute of the file time, so count must stay at 60 or below; up to ten
    // files the sorted order is also the listed order.
    QStringList Pictures(int count)
    {
        QStringList files;
        for (int i = 0; i < count; ++i) {
            const QString file = m_dir.filePath(QStringLiteral("p%1.jpg").arg(i));
            // Even indexes are landscape, 300 x 200, and odd ones portrait, 200 x 300, so any two
            // neighbours in the list differ in shape.
            QImage image(i % 2 ? 200 : 300, i % 2 ? 300 : 200, QImage::Format_RGB32);
            image.fill(Qt::gray);
            EXPECT_TRUE(image.save(file));
            // A minute apart: one event.
            QFile handle(file);
            // setFileTime needs an open file, and ReadWrite opens it without cutting off the
            // picture just saved. The time is set after the save because writing would stamp the
            // file anew.
            EXPECT_TRUE(handle.open(QIODevice::ReadWrite));
            EXPECT_TRUE(handle.setFileTime(QDateTime(QDate(2024, 5, 1), QTime(10, i)), QFileDevice::FileModificationTime));
            files << file;
        }
        return files;
    }

    TOstrevoFillRequest Request(const QStringList& names)
    {
        TOstrevoFillRequest request;
        request.Names = names;
        request.FirstPage = Area(1);
        request.LastPage = Area(4);
        request.MinPictures = 1;
        request.MaxPictures = 3;
        request.MetaData = MetaData.get();
        return request;
    }

    // The photos in the frames of the run, page by page.
    std::vector<int> FilledFrames() const
    {
        std::vector<int> counts;
        for (int p = 1; p <= 4; ++p)
            counts.push_back(Area(p)->CountFilledPictureDefs());
        return counts;
    }

    // Members are destroyed in reverse order, so the folder declared first is removed last, after
    // the editor, the meta data source and the resources that point into it.
    QTemporaryDir m_dir;
    TECResourceManager m_resources;
    TWOCApp App;
    std::vector<TAskedDialog> Asked;
    std::unique_ptr<TMetaDataSource> MetaData;
    std::unique_ptr<TPhotoBookBase> Editor;
};

TEST_F(WizardBookInputTest, EditorHandsOutTheInputThatFillsPagesInOrder)
{
    // The factory is set through a free function, not on the editor, so it is emptied first to
    // make the null result independent of tests that ran before.
    SetWizardInputFactory({});
    EXPECT_EQ(Editor->NewWizardInput(), nullptr);
    RegisterBookWizardInput();
    std::unique_ptr<IBookWizardInput> made = Editor->NewWizardInput();
    // The input already exists and no longer needs the factory. Clearing it here, ahead of the
    // ASSERT, leaves nothing registered even when the test stops early.
    SetWizardInputFactory({});
    auto* input = dynamic_cast<TWizardBookInput*>(made.get());
    ASSERT_NE(input, nullptr);
    input->MetaData = MetaData.get();

    const QStringList names = Pictures(6);
    // Mode 1 goes with a picture size and the meta data source; the tests that name a layout by
    // its id use mode 0.
    input->SetLayoutMode(1);
    input->SetPictureSize(1);
    input->SetPictures(names);
    input->CreateBook();

    EXPECT_EQ(input->Input.FirstPageIndex, 1);
    // Every photo once, and page after page in the listed order.
    int last = -1;
    QStringList placed;
    for (int p = 1; p <= 4; ++p) {
        int lowest = int(names.size());
        int highest = -1;
        for (int f = 0; f < Area(p)->PictureDefs.Count(); ++f) {
            const QString file = Area(p)->PictureDefs.GetItem(f)->Photo->File;
            if (file.isEmpty())
                continue;
            placed << file;
            lowest = std::min(lowest, int(names.indexOf(file)));
            highest = std::max(highest, int(names.indexOf(file)));
        }
        if (highest < 0)
            continue;
        EXPECT_GT(lowest, last) << "page " << p;
        last = highest;
    }
    // Every inner page holds a photo; what found no place is counted, and it is the list's end.
    EXPECT_GE(placed.size(), 4);
    EXPECT_EQ(placed.size() + input->NotPlaced, names.size());
    placed.sort();
    // With 6 photos and one left over, this expects exactly p0 to p4. Both lists are sorted
    // because frames within a page may hold their photos in another order, and a photo placed
    // twice would make them differ.
    QStringList expected = names.mid(0, placed.size());
    expected.sort();
    EXPECT_EQ(placed, expected);
    EXPECT_EQ(Area(0)->CountFilledPictureDefs(), 0) << "the cover takes no inner photo";
}

TEST_F(WizardBookInputTest, SpecificLayoutTakesTheChosenLayoutsFrames)
{
    TWizardBookInput input(*Editor);
    // Before the editor has any layouts the frame count is 0.
    EXPECT_EQ(input.SpecificLayoutFrames(), 0);
    for (const auto& [id, frames] : std::vector<std::pair<int, int>>{{7, 2}, {9, 3}}) {
        auto layout = std::make_unique<TPrintDef>(nullptr);
        layout->LayoutId = id;
        for (int f = 0; f < frames; ++f)
            layout->InsertPictureDef(nullptr, -1);
        Editor->FLayouts.push_back(std::move(layout));
    }
    struct Case { int number, frames; };
    // Id 9 is the second layout in the list, so it must be found by its id and not by its
    // position. For -1 and 5, which no layout has, the expected 2 is the frame count of the first
    // layout, id 7. One input serves all cases, so each choice has to replace the one before.
    for (const Case c : {Case{9, 3}, Case{7, 2}, Case{-1, 2}, Case{5, 2}}) {
        input.SetPageLayout(c.number);
        EXPECT_EQ(input.SpecificLayoutFrames(), c.frames) << c.number;
    }
}

// Builds with a layout of two frames side by side over the whole page: the photos placed, in
// page and frame order, and those left over. The photos at `broken` are files that cannot be read.
void BuildWithTwoFrameLayout(WizardBookInputTest& t, int photos, int notPlaced, const std::vector<int>& perPage,
                             const std::vector<int>& broken = {})
{
    auto layout = std::make_unique<TPrintDef>(nullptr);
    // The same number is handed to SetPageLayout below; that is what selects this layout.
    layout->LayoutId = 12;
    layout->HCenter = layout->VCenter = 105;
    layout->HSize = layout->VSize = 210;
    layout->Tag = 0x2;
    for (int f = 0; f < 2; ++f) {
        TPictureDef* frame = layout->PictureDefs.GetItem(layout->InsertPictureDef(nullptr, -1));
        // The centres are 55 and 155 and the width is 90, so the frames span 10 to 100 and 110 to
        // 200 and stay apart on the 210 wide page.
        frame->HCenter = 55 + 100 * f;
        frame->VCenter = 105;
        frame->HSize = 90;
        frame->VSize = 120;
    }
    t.Editor->FLayouts.push_back(std::move(layout));
    const QStringList names = t.Pictures(photos);
    QStringList readable;
    for (int i = 0; i < photos; ++i) {
        if (std::find(broken.begin(), broken.end(), i) == broken.end()) {
            readable << names[i];
            continue;
        }
        QFile file(names[i]);
        // Truncating keeps the path valid but replaces the picture with text, so the file exists
        // and opens, and only decoding it as an image can fail.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("not a picture");
    }
    TWizardBookInput input(*t.Editor);
    input.SetLayoutMode(0);
    input.SetPageLayout(12);
    input.SetPictures(names);
    input.CreateBook();
    EXPECT_EQ(input.NotPlaced, notPlaced);
    EXPECT_EQ(input.Incorrect, int(broken.size()));
    QStringList placed;
    for (int p = 1; p <= 4; ++p) {
        // perPage starts at inner page 1, so it needs four entries: perPage[0] is page 1 and
        // perPage[3] is page 4.
        EXPECT_EQ(t.Area(p)->CountFilledPictureDefs(), perPage[size_t(p - 1)]) << p;
        for (int f = 0; f < t.Area(p)->PictureDefs.Count(); ++f)
            if (!t.Area(p)->PictureDefs.GetItem(f)->Photo->File.isEmpty())
                placed << t.Area(p)->PictureDefs.GetItem(f)->Photo->File;
    }
    // Nothing is sorted here, so the frame order counts too. With 10 photos, p0 broken and 1 left
    // over, 9 are readable and the first 8 of them, p1 to p8, must be placed.
    EXPECT_EQ(placed, readable.mid(0, int(readable.size()) - notPlaced)) << "in the listed order";
    EXPECT_EQ(t.Area(0)->CountFilledPictureDefs(), 0) << "the cover takes no inner photo";
}

TEST_F(WizardBookInputTest, ChosenLayoutFillsFrameAfterFrame)
{
    // Six photos in frames of two take three pages, and page 4 stays without a photo.
    BuildWithTwoFrameLayout(*this, 6, 0, {2, 2, 2, 0});
}

TEST_F(WizardBookInputTest, ChosenLayoutCountsThePhotosLeftOver)
{
    // Four pages of two frames hold eight photos, so p8 and p9 are the two left over.
    BuildWithTwoFrameLayout(*this, 10, 2, {2, 2, 2, 2});
}

TEST_F(WizardBookInputTest, ChosenLayoutGivesTheFrameOfAnUnreadablePhotoToTheNext)
{
    // Without p1 and p4 the readable photos are p0, p2, p3 and p5. They close up to p0 and p2 on
    // page 1 and p3 and p5 on page 2, leaving no gap where a broken file was listed.
    BuildWithTwoFrameLayout(*this, 6, 0, {2, 2, 0, 0}, {1, 4});
}

TEST_F(WizardBookInputTest, ChosenLayoutCountsTheLeftOverWithoutTheUnreadablePhotos)
{
    // Nine photos can be read and eight find a frame, so one is left over. The broken p0 counts in
    // Incorrect and not in NotPlaced.
    BuildWithTwoFrameLayout(*this, 10, 1, {2, 2, 2, 2}, {0});
}

TEST_F(WizardBookInputTest, ChosenLayoutLeavesAnAreaOthersLinkToAlone)
{
    // Page 1 shows a frame another page links to (a title page showing the cover photo).
    const int frame = Area(1)->InsertPictureDef(nullptr, -1);
    // Kept as a bare pointer on purpose: the check after the build compares the address, so a new
    // frame in the same place would not pass.
    TPictureDef* linkedFrame = Area(1)->PictureDefs.GetItem(frame);
    TPictureReference link(Editor->FDocument.get());
    link.SetPicture(linkedFrame);
    // Page 1 is passed over, so the four photos go onto pages 2 and 3 and none is left over.
    BuildWithTwoFrameLayout(*this, 4, 0, {0, 2, 2, 0});
    // The link still names its frame, where it was.
    EXPECT_EQ(link.GetPicture(), linkedFrame);
    // One frame and not two shows that the chosen layout was not applied to this area.
    EXPECT_EQ(Area(1)->PictureDefs.Count(), 1);
}

// The real build dresses the cover: colour, photo, title, cover background; a cover linked to a
// title page shares photo and title with it and the photos start after the title page.
void BuildWithDressedCover(WizardBookInputTest& t, bool linked)
{
    // A linked title page takes page 1 for the cover's photo and title, so the photos start one
    // page later.
    const int firstPage = linked ? 2 : 1;
    // Both pages get the same frame and label in either variant, so the link set up below is the
    // only difference between the two builds.
    for (int p : {0, 1}) {
        TPictureDef* frame = t.Area(p)->PictureDefs.GetItem(t.Area(p)->InsertPictureDef(nullptr, -1));
        frame->HCenter = 150;
        frame->VCenter = 105;
        frame->HSize = frame->VSize = 80;
        TLabelDef* label = t.Area(p)->LabelDefs.GetItem(t.Area(p)->InsertLabelDef(nullptr, -1));
        label->HCenter = 150;
        label->VCenter = 180;
        label->HSize = 80;
        label->VSize = 20;
    }
    if (linked) {
        // The cover's frame and the title page's frame are the book's two linked pictures.
        t.Area(0)->PictureDefs.GetItem(0)->Tag |= 256;
        t.Area(1)->PictureDefs.GetItem(0)->Tag |= 512;
        // The binding comes after both frames carry their tags. The cast is needed because the
        // editor holds its document under a more general type; SetUp put a TPhotoBookDef there.
        static_cast<TPhotoBookDef*>(t.Editor->FDocument.get())->BindPictureReferences();
    }
    // Each file gets a role of its own, so a path found in the wrong place shows which setting
    // went astray.
    const QStringList files = t.Pictures(5);
    const QString coverPhoto = files[0];
    const QString red = files[1];
    const QString background = files[2];
    const QString inner = files[3];
    // Red is put second so that SetCoverPage(1) has to pick it by its zero-based position; taking
    // the first entry would show files[4] instead.
    for (const QString& colour : {files[4], red}) {
        auto page = std::make_unique<TPageDef>(nullptr);
        page->Photo->SetPhotoFile(colour, colour, false, QString(), paOutsideDefault, false);
        t.Editor->FCoverBackgrounds.push_back(std::move(page));
    }
    TWizardBookInput input(*t.Editor);
    input.MetaData = t.MetaData.get();
    input.SetLayoutMode(1);
    input.SetCoverPage(1);
    input.SetCoverPicture(coverPhoto);
    // The text goes in as UTF-8 and is read back as wide text, so the umlaut checks the conversion
    // both ways.
    input.SetCoverText(WideToUtf8(QStringLiteral("Sommer in Bärnau")));
    input.SetCoverBackground(background);
    input.SetPageBackground(inner);
    // These are p0 to p2 again, the same paths as the cover photo, the colour and the cover
    // background. They are written anew with the same content, so the earlier roles still hold.
    input.SetPictures(t.Pictures(3));
    input.CreateBook();

    const TPageDef* cover = t.Editor->FDocument->Pages.GetItem(0);
    EXPECT_EQ(cover->Photo->File, red) << "the chosen cover colour";
    EXPECT_EQ(t.Area(0)->PictureDefs.GetItem(0)->Photo->File, coverPhoto);
    const int titlePage = linked ? 1 : 0;
    EXPECT_EQ(t.Area(titlePage)->LabelDefs.GetItem(0)->Text->GetWideText().trimmed(), QStringLiteral("Sommer in Bärnau"));
    // The cover colour sits in the page's own Photo, while the background sits in the Photo of the
    // area on it, which is why the two are checked on different objects.
    EXPECT_EQ(t.Area(titlePage)->Photo->File, background) << "the cover background";
    if (linked) {
        EXPECT_EQ(t.Area(1)->PictureDefs.GetItem(0)->Photo->File, coverPhoto) << "the title page shows the cover photo";
        EXPECT_TRUE(t.Area(0)->Photo->File.isEmpty()) << "the cover itself keeps its colour";
    }
    EXPECT_EQ(input.Input.FirstPageIndex, firstPage);
    for (int p = firstPage; p <= 4; ++p)
        EXPECT_EQ(t.Area(p)->Photo->File, inner) << "inner background on page " << p;
    EXPECT_GT(t.Area(firstPage)->CountFilledPictureDefs(), 0) << "the photos start there";
}

TEST_F(WizardBookInputTest, TheBuildDressesTheCover)
{
    BuildWithDressedCover(*this, false);
}

TEST_F(WizardBookInputTest, TheBuildSharesTheCoverWithALinkedTitlePage)
{
    BuildWithDressedCover(*this, true);
}

// A cover layout of the test book's size: one frame of the given size on the right and a text
// field below it.
std::unique_ptr<TPageDef> CoverLayout(double frameWidth, double frameHeight)
{
    auto page = std::make_unique<TPageDef>(nullptr);
    page->SetHSize(210);
    page->SetVSize(210);
    // The parent pointers given to area, frame and label stay valid although the unique_ptrs are
    // moved later: a move hands over ownership, and the objects stay where they are.
    auto area = std::make_unique<TPrintDef>(page.get());
    area->SetHSize(210);
    area->SetVSize(210);
    area->SetHCenter(105);
    area->SetVCenter(105);
    auto frame = std::make_unique<TPictureDef>(area.get());
    frame->SetHSize(frameWidth);
    frame->SetVSize(frameHeight);
    frame->SetHCenter(105);
    // Centred at 90, a frame 120 high reaches from 30 to 150, which keeps it clear of the text
    // field at 180 to 200.
    frame->SetVCenter(90);
    area->InsertPictureDef(std::move(frame), -1);
    auto label = std::make_unique<TLabelDef>(area.get());
    label->SetHCenter(105);
    label->SetVCenter(190);
    label->SetHSize(150);
    label->SetVSize(20);
    area->InsertLabelDef(std::move(label), -1);
    page->InsertPrintDef(std::move(area), -1);
    return page;
}

TEST_F(WizardBookInputTest, TheBuildGivesTheCoverTheLayoutOfThePhotosShapeUndoably)
{
    // The template's cover: one square frame and a text field.
    TPictureDef* own = Area(0)->PictureDefs.GetItem(Area(0)->InsertPictureDef(nullptr, -1));
    own->SetHCenter(105);
    own->SetVCenter(105);
    own->SetHSize(100);
    own->SetVSize(100);
    Area(0)->InsertLabelDef(nullptr, -1);
    // The fitting layout is pushed second, so simply taking the first one would fail the test. 150
    // x 100 has the same 3:2 shape as the cover photo.
    Editor->FCoverLayouts.push_back(CoverLayout(80, 120));
    Editor->FCoverLayouts.push_back(CoverLayout(150, 100));
    const QStringList files = Pictures(4);
    TWizardBookInput input(*Editor);
    input.MetaData = MetaData.get();
    input.SetLayoutMode(1);
    input.SetCoverPicture(files[0]); // 300 x 200: the landscape layout
    input.SetCoverText(WideToUtf8(QStringLiteral("Summer")));
    input.SetPictures(files.mid(1));
    input.CreateBook();

    ASSERT_EQ(Area(0)->PictureDefs.Count(), 1);
    // Three widths are in play: 100 for the template's own frame, 80 for the portrait layout and
    // 150 for the landscape one, so the width alone tells which frame the cover has.
    EXPECT_DOUBLE_EQ(Area(0)->PictureDefs.GetItem(0)->GetHSize(), 150);
    EXPECT_EQ(Area(0)->PictureDefs.GetItem(0)->Photo->File, files[0]);
    ASSERT_EQ(Area(0)->LabelDefs.Count(), 1);
    EXPECT_EQ(Area(0)->LabelDefs.GetItem(0)->Text->GetWideText().trimmed(), QStringLiteral("Summer"));

    // Undone, the cover has the template's frame again, empty.
    while (Editor->FUndoBuffer->CanUndo())
        Editor->FUndoBuffer->Undo();
    ASSERT_EQ(Area(0)->PictureDefs.Count(), 1);
    EXPECT_DOUBLE_EQ(Area(0)->PictureDefs.GetItem(0)->GetHSize(), 100);
    // A frame without a Photo object counts as empty as well, so the pointer is tested before its
    // file is read.
    EXPECT_TRUE(!Area(0)->PictureDefs.GetItem(0)->Photo || Area(0)->PictureDefs.GetItem(0)->Photo->File.isEmpty());
}

// Writes the whole document out as XML text, so that comparing two results byte for byte shows a
// change in anything WriteXML covers, without listing fields.
QByteArray DocumentXml(TMultiPageDef& document)
{
    TXMLDocument xml;
    document.WriteXML(xml.AddChild("book"), false);
    return xml.Save(false);
}

TEST_F(WizardBookInputTest, TheAutomaticInnerPictureLaysOutACopyWithThePhotosThenPlaceholders)
{
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("Data/Images/PhotoBook"))));
    QImage empty(300, 200, QImage::Format_RGB32);
    empty.fill(Qt::lightGray);
    ASSERT_TRUE(empty.save(m_dir.filePath(QStringLiteral("Data/Images/PhotoBook/EmptyLayout.jpg"))));
    QString data;
    RegisterPathMacro(data, QStringLiteral("{Data}"), m_dir.filePath(QStringLiteral("Data")));
    // Clears the macros on every way out, including a failed ASSERT. Locals die in reverse order,
    // so the previews made further down are gone before the macros are, and data, declared above,
    // still exists then.
    struct TForget {
        ~TForget() { ClearPathMacros(); }
    } forget;
    const QByteArray before = DocumentXml(*Editor->FDocument);
    const QStringList photos = Pictures(3);
    TWizardPreviewBook previews(*Editor, &App);
    TInnerPreviewInput input;
    input.Photos = photos;
    input.Automatic = true;
    input.PhotoSize = 1;
    input.MetaData = MetaData.get();
    const QImage picture = previews.InnerPage(QSize(120, 120), input, Qt::white);
    EXPECT_EQ(picture.size(), QSize(120, 120));
    ASSERT_NE(previews.Book(), nullptr);
    // This reference is read again after the second InnerPage call, so the test relies on the
    // previews filling the same book object anew.
    const TPhotoBookDef& copy = *previews.Book();

    // Every photo found a frame the layout made, in the copy only; the pages after them show
    // the empty-layout picture.
    QStringList placed;
    int placeholders = 0;
    // The bound comes from the copy, as its page count need not be the four inner pages of the
    // editor's book.
    for (int p = 1; p < copy.Pages.Count(); ++p) {
        const TPrintDef* area = copy.Pages.GetItem(p)->PrintDefs.GetItem(0);
        for (int f = 0; f < area->PictureDefs.Count(); ++f) {
            const TPictureDef* frame = area->PictureDefs.GetItem(f);
            const QString file = frame->Photo ? frame->Photo->File : QString();
            if (photos.contains(file))
                placed << file;
            else if (file.endsWith(QStringLiteral("EmptyLayout.jpg")))
                ++placeholders;
        }
    }
    // Only the found paths need sorting, since Pictures already lists its three files in name
    // order. A photo shown twice would make the lists differ.
    placed.sort();
    EXPECT_EQ(placed, photos);
    EXPECT_GT(placeholders, 0);
    EXPECT_EQ(previews.LastInnerPageIndex(), 1) << "the first page holding a photo";
    EXPECT_EQ(DocumentXml(*Editor->FDocument), before) << "the editor's book is never touched";

    // The next picture starts afresh: one photo leaves no trace of the others.
    input.Photos = photos.mid(0, 1);
    previews.InnerPage(QSize(120, 120), input, Qt::white);
    int shown = 0;
    for (int p = 1; p < copy.Pages.Count(); ++p) {
        const TPrintDef* area = copy.Pages.GetItem(p)->PrintDefs.GetItem(0);
        for (int f = 0; f < area->PictureDefs.Count(); ++f)
            shown += area->PictureDefs.GetItem(f)->Photo && photos.contains(area->PictureDefs.GetItem(f)->Photo->File);
    }
    // Each match adds 1 to the sum. Photos left from the first picture would bring it above 1,
    // because the check still looks for all three paths.
    EXPECT_EQ(shown, 1);
}

TEST_F(WizardBookInputTest, TrialCountsOnACopyAndMatchesTheBuild)
{
    const QStringList names = Pictures(6);
    int minimum = 1;
    int maximum = 4;
    Editor->GetPhotoBookDef()->EstimatePicturesPerPage(1, minimum, maximum);
    TTrialOptions options;
    // The estimate may change both numbers, so they are brought into a usable range: at least one
    // photo a page and a maximum not below the minimum. An estimate of 0 and 0 would become 1 and
    // 1.
    options.MinPictures = std::max(1, minimum);
    options.MaxPictures = std::max(options.MinPictures, maximum);
    options.MetaData = MetaData.get();
    const QByteArray before = DocumentXml(*Editor->FDocument);
    const int undoSteps = Editor->FUndoBuffer->GetCount();

    QObject receiver;
    // No count can be -1, so it stands for no result yet, and the wait below also ends on a result
    // of 0.
    int published = -1;
    bool filled = false;
    auto* thread = CreateWOCThread<TComputeFillCountThread>(MakeTrialPass(*Editor, options), &receiver,
                                                            [&](int notPlaced, bool full, bool) {
                                                                published = notPlaced;
                                                                filled = full;
                                                            });
    TWizardPhotoList list;
    for (const QString& name : names)
        list.push_back(TWizardPhoto{name, {}});
    // The list is handed over before Resume, so the thread has its work when it starts running.
    thread->Request(list, false);
    thread->Resume();
    ServeEventsUntil([&] { return published >= 0; });
    // The thread is freed before the document is compared and while published and filled, which
    // its callback holds by reference, still exist.
    FreeThread(thread, true);
    EXPECT_EQ(DocumentXml(*Editor->FDocument), before) << "the trial works on its own copy";
    EXPECT_EQ(Editor->FUndoBuffer->GetCount(), undoSteps);

    // The real build leaves over what the trial counted.
    TWizardBookInput input(*Editor);
    input.MetaData = MetaData.get();
    input.SetLayoutMode(1);
    input.SetPictureSize(1);
    input.SetPictures(names);
    input.CreateBook();
    // The trial is only of use if its number agrees with the build, so the same photos, meta data
    // and picture size now go through the real one.
    EXPECT_EQ(input.NotPlaced, published);
    EXPECT_EQ(filled, true);
}


TEST_F(WizardBookInputTest, TrialCountsTheBookAtItsFormatsLargestSize)
{
    // One photo a page; the book has four inner pages now.
    TWizardPhotoList list;
    for (const QString& name : Pictures(6))
        list.push_back(TWizardPhoto{name, {}});
    int roomy = 1;
    // Finds the smallest page count that gives seven entries, a cover and one page for each of the
    // six photos. The loop ends only because entries grow with the page count.
    while (Editor->GetPhotoBookDef()->PageCountToEntryCount(roomy) < 7)
        ++roomy;
    struct Case {
        const char* name;
        int maxPageCount;
        int notPlaced;
    };
    // With 0 the book keeps its four inner pages, and two of the six photos are left over; with
    // the roomy page count all six fit.
    for (const Case c : {Case{"as it is", 0, 2}, Case{"largest size", roomy, 0}}) {
        SCOPED_TRACE(c.name);
        TTrialOptions options;
        options.MinPictures = options.MaxPictures = 1;
        options.MetaData = MetaData.get();
        // The same score for every page keeps the result free of any rating, so only the page
        // count decides how many photos fit.
        options.ScorePage = [](int, float& score) {
            score = 1;
            return true;
        };
        options.MaxPageCount = c.maxPageCount;
        struct Report {
            int shown;
            bool final;
        };
        std::vector<Report> reports;
        options.Progress = [&reports](int shown, int, int, bool final) { reports.push_back({shown, final}); };
        const QByteArray before = DocumentXml(*Editor->FDocument);
        bool filled = false;
        // The pass runs directly on the test's own thread, so all reports are in when it returns.
        // The predicate answers false each time it is asked.
        EXPECT_EQ(MakeTrialPass(*Editor, options)(list, [] { return false; }, filled), c.notPlaced);
        // The four pages the book has are taken either way.
        EXPECT_TRUE(filled);
        EXPECT_EQ(DocumentXml(*Editor->FDocument), before);
        // "Calculating" first, the pages the photos take at the end.
        ASSERT_GE(reports.size(), 2u);
        EXPECT_FALSE(reports.front().final);
        EXPECT_TRUE(reports.back().final);
        // The last report counts the photos shown: 6 - 2 = 4 for the book as it is, and 6 - 0 = 6
        // at its largest size.
        EXPECT_EQ(reports.back().shown, 6 - c.notPlaced);
    }
}

} // namespace
} // namespace woc::test
