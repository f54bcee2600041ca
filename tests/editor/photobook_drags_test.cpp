// Drags over the photo book editor's pages and page strip: what each area takes, the automatic
// layout preview while photos are dragged (and the one undo step its drop leaves), the layout
// alternatives against the library's picture limit, the insertion mark of a dragged page, a
// cover layout dropped on the cover, and a layout dropped on a designed product's page (the
// selection and the page's parameter choices after it). The automatic-layout library is the fixed
// one of the tests.
#include "editor/photobook/base_products.h"
#include "editor/photobook/page_drag_over.h"
#include "editor/photobook/photobook_editor.h"
#include "editor/photobook/quillmar_alternatives.h"

#include "app/catalogue/active_product.h"
#include "app/core/patent_restrictions.h"
#include "app/core/picture_views.h"
#include "app/core/reg_configuration.h"
#include "editor/photobook/drag_drop_query.h"
#include "foundation/files/registry.h"
#include "app/core/woc_app.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_text_controls.h"
#include "controls/dragdrop/drag_objects.h"
#include "editor/commands/undo_buffer.h"
#include "editor/designer/designer_areas.h"
#include "editor/designer/picture_area.h"
#include "editor/designer/product_designer.h"
#include "foundation/resources/ec_resource_manager.h"
#include "imaging/server/image_server.h"
#include "imaging/server/photo_file_data.h"
#include "model/documents/multi_page_def.h"
#include "model/documents/photo_book_def.h"
#include "model/elements/label_def.h"
#include "model/elements/param_declaration.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/layout/quillmar.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLibrary>
#include <QTemporaryDir>

namespace woc {
namespace {

// Passed as both arguments of FilterLayouts. Under this value the filter lists the automatic
// alternatives built from the photos of the shown page's print area.
constexpr int kAutoLayoutFilter = 1001;

// Geometry is given as the centre first and then the size, not as a corner. Place(page, 100, 50,
// 200, 100) therefore covers 0 to 200 across and 0 to 100 down.
void Place(TSizeDef& def, double hcenter, double vcenter, double hsize, double vsize)
{
    def.HCenter = hcenter;
    def.VCenter = vcenter;
    def.HSize = hsize;
    def.VSize = vsize;
}

// The fixed library's controls: its picture limit and the ids of the layouts it finds.
class TFixedLibrary {
public:
    // Loads the same library file that SetUp gives to QuillmarSetLibraryFile. QLibrary objects for
    // one file share one loaded library, so limits and ids set here reach the layouts the editor
    // asks for.
    TFixedLibrary() : m_library(QStringLiteral(WOC_QUILLMAR_FIXED_LIBRARY))
    {
        EXPECT_TRUE(m_library.load()) << m_library.errorString().toStdString();
        // The cast checks nothing, so these pointer types have to match the exported functions
        // exactly.
        m_setMax = reinterpret_cast<void (*)(int32_t)>(m_library.resolve("FixedQuillmarSetMaxPictures"));
        m_setIds = reinterpret_cast<void (*)(const int32_t*, int32_t)>(m_library.resolve("FixedQuillmarSetResultIds"));
    }
    // Back to the library's start: one layout, eight pictures at most.
    void Reset()
    {
        SetMaxPictures(8);
        SetResultIds({});
    }
    void SetMaxPictures(int count) { m_setMax(count); }
    // The ids go over as a pointer and a count. With a braced list the array ends with the calling
    // statement, so the library has to take what it needs during the call.
    void SetResultIds(const std::vector<int32_t>& ids) { m_setIds(ids.data(), int32_t(ids.size())); }

private:
    QLibrary m_library;
    void (*m_setMax)(int32_t) = nullptr;
    void (*m_setIds)(const int32_t*, int32_t) = nullptr;
};

TEST(PageDragRulesTest, WhatEachAreaTakes)
{
    TPhotoBookDef book;
    // InsertPage takes ownership and returns the index where the page now stands. The raw pointer
    // fetched with it is good for as long as the book keeps the page.
    TPageDef* page = book.Pages.GetItem(book.InsertPage(std::make_unique<TPageDef>(&book), -1));
    TPrintDef* print = page->PrintDefs.GetItem(page->InsertPrintDef(std::make_unique<TPrintDef>(page), -1));
    using K = TDropKind;
    // FixedMode and FixedLayout are both written for every row, so no row inherits a setting from
    // the one before, although all of them use the same page and print area.
    struct AreaCase {
        const char* Name;
        uint8_t FixedMode;
        bool FixedLayout;
        K Kind;
        bool FromDesigner, Takes;
    } areaCases[] = {
        {"photos from a view", 0, false, K::Photos, false, true},
        {"photos out of designer frames", 0, false, K::Photos, true, false},
        {"a stock background", 0, false, K::Background, false, true},
        {"a layout goes to the page area", 0, false, K::Layout, false, false},
        {"photos on a page of fixed layout", 0, true, K::Photos, false, false},
        {"a background on a page of fixed layout", 2, true, K::Background, false, false},
        // One photo fills the single frame of a canvas or poster page.
        {"a photo on a single-picture page", 1, false, K::Photos, false, true},
        {"a background on a single-picture page, after the collage question", 2, false, K::Background, false, true},
    };
    for (const AreaCase& c : areaCases) {
        SCOPED_TRACE(c.Name);
        page->SetFixedLayoutMode(c.FixedMode);
        page->FixedLayout = c.FixedLayout;
        EXPECT_EQ(PrintAreaTakesDrag(print, c.Kind, c.FromDesigner), c.Takes);
    }
    // With no print area under the pointer, even photos from a view are refused.
    EXPECT_FALSE(PrintAreaTakesDrag(nullptr, K::Photos, false));

    TPrintDef layout(nullptr);
    // The tags are bit sets, and X is measured against a page width of 200, so 10 lies in the left
    // half and 150 in the right. Layout 0x2 on page 0x3 shares a bit and is taken at 150 but not
    // at 10. Layout 0x1 on page 0x4 shares none and is refused even at 10. The first row differs:
    // 0x64 has no bit in common with 0x1, yet the page takes it.
    struct LayoutCase {
        const char* Name;
        int32_t PageTag, LayoutTag;
        double X;
        bool Takes;
    } layoutCases[] = {
        {"a page taking double layouts, left half", 0x64, 0x1, 10, true},
        {"both double pages", 0x4, 0x4, 150, true},
        {"left layout over the left half of a left page", 0x1, 0x1, 10, true},
        {"left layout over the right half", 0x1, 0x1, 150, false},
        {"right layout over the right half of a spread", 0x3, 0x2, 150, true},
        {"right layout over the left half of a spread", 0x3, 0x2, 10, false},
        {"a single layout on a double page", 0x4, 0x1, 10, false},
    };
    for (const LayoutCase& c : layoutCases) {
        SCOPED_TRACE(c.Name);
        page->Tag = c.PageTag;
        layout.Tag = c.LayoutTag;
        EXPECT_EQ(PageAreaTakesLayout(page, &layout, c.X, 200), c.Takes);
    }
    EXPECT_FALSE(PageAreaTakesLayout(page, nullptr, 10, 200));

    // The last two arguments are the picture limit and the number of dragged photos. A count equal
    // to the limit still starts a preview, as with 4 and 4, while 4 photos against a limit of 3 do
    // not.
    EXPECT_TRUE(QuillmarPreviewStarts(true, false, 4, 4));
    EXPECT_FALSE(QuillmarPreviewStarts(true, false, 3, 4)) << "more photos than the database takes";
    EXPECT_FALSE(QuillmarPreviewStarts(false, false, 8, 1)) << "not a photo book";
    EXPECT_FALSE(QuillmarPreviewStarts(true, true, 8, 1)) << "a drag on its way out";

    // The drop point is the middle of the part the layout covers on a 400 x 200 cover. The left
    // half gives 400 / 4 = 100, the right half 300 and the whole spread 200, each at half the
    // height, 100.
    layout.Tag = 0x1;
    EXPECT_EQ(CoverLayoutDropPoint(layout, 400, 200), QPointF(100, 100));
    layout.Tag = 0x2;
    EXPECT_EQ(CoverLayoutDropPoint(layout, 400, 200), QPointF(300, 100));
    layout.Tag = 0x4;
    EXPECT_EQ(CoverLayoutDropPoint(layout, 400, 200), QPointF(200, 100));
}

// A photo book of five double pages of 200 x 100 mm, each with one automatic print area; page 1
// holds two filled frames. The designer shows page 1 offscreen; the layout library is the fixed
// one (a row of frames per request picture and one text).
class PhotoBookDragsTest : public ::testing::Test {
protected:
    // Resources, active product and layout library are put in place first, and only then is the
    // editor built on App. A failed ASSERT here ends the set-up and the test body is not run.
    void SetUp() override
    {
        ASSERT_TRUE(m_program.isValid());
        ASSERT_TRUE(QDir(m_program.path()).mkpath(QStringLiteral("Data/Images")));
        QImage mark(8, 8, QImage::Format_ARGB32);
        mark.fill(Qt::red);
        ASSERT_TRUE(mark.save(m_program.filePath(QStringLiteral("Data/Images/warning_small.png"))));
        m_resources.SetProjectDirectory(m_program.path() + u'/');
        m_resources.SetDataFolder(QStringLiteral("Data"));
        m_resources.ResolveRoots();
        App.Resources = &m_resources;
        // The active product is state of the whole process, so it is cleared both before and after
        // a test to keep one test's product out of the next.
        ActiveProductInfo().Clear();
        ASSERT_TRUE(QuillmarSetLibraryFile(QStringLiteral(WOC_QUILLMAR_FIXED_LIBRARY)));
        Fixed.Reset();

        Editor = std::make_unique<TPhotoBookBase>(std::make_unique<TEditorApplication>(App));
        auto book = std::make_unique<TPhotoBookDef>();
        book->LayoutDatabasePath = m_program.path();
        // Page 0 is the cover. The page is inserted before its print area is made, because the
        // unique_ptr is empty after the move and the area needs the page as its parent.
        for (int p = 0; p < 5; ++p) {
            auto page = std::make_unique<TPageDef>(book.get());
            Place(*page, 100, 50, 200, 100);
            page->Tag = 4;
            page->IsCover = p == 0;
            TPageDef* raw = book->Pages.GetItem(book->InsertPage(std::move(page), -1));
            auto area = std::make_unique<TPrintDef>(raw);
            // The area has the same rectangle as its page and so fills it.
            Place(*area, 100, 50, 200, 100);
            area->Tag = 4;
            // Automatic layout is on by default in this fixture. Tests about fixed frames switch
            // it off for their own areas.
            area->OstrevoEnabled = true;
            raw->InsertPrintDef(std::move(area), -1);
        }
        // Only ownership moves here, so the page and area addresses taken while building the book
        // remain valid.
        Editor->FDocument = std::move(book);
        for (const char* name : {"a.png", "b.png", "c.png", "d.png", "e.png"})
            Picture(name);
        AddFrame(Print(1), 40, "a.png");
        AddFrame(Print(1), 120, "b.png");
    }
    // The order matters. The designer lets go of the page before the editor, which owns the
    // document and the undo buffer, is destroyed. App.Resources is cleared because m_resources is
    // destroyed before App. The image servers are freed while the temporary folder with the
    // pictures still exists.
    void TearDown() override
    {
        Designer.SetPageDef(nullptr);
        Editor.reset();
        Fixed.Reset();
        QuillmarSetLibraryFile({});
        ActiveProductInfo().Clear();
        App.Resources = nullptr;
        FreeServers();
    }

    // Writes a 300 x 200 picture the first time a name is asked for and returns the same path
    // afterwards. Two calls with one name therefore mean the same photo file.
    QString Picture(const char* name)
    {
        const QString file = m_program.filePath(QString::fromLatin1(name));
        if (!QFileInfo::exists(file)) {
            QImage image(300, 200, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            EXPECT_TRUE(image.save(file));
        }
        return file;
    }
    // Inserting nullptr makes the print area create the frame itself, and the returned index is
    // used to fetch it. With an empty file name the frame is left without a photo, which is how
    // the tests make frames a drop can fill.
    static TPictureDef* AddFrame(TPrintDef* print, double x, const QString& file)
    {
        TPictureDef* frame = print->PictureDefs.GetItem(print->InsertPictureDef(nullptr, -1));
        frame->SetRect(x, 30, 40, 30);
        if (!file.isEmpty())
            frame->Photo->SetPhotoFile(file, file, false, QString(), paOutsideDefault, false);
        return frame;
    }
    // This overload takes a bare picture name in the temporary folder. Use the QString overload
    // for a full path, or with QString() for an empty frame.
    TPictureDef* AddFrame(TPrintDef* print, double x, const char* name) { return AddFrame(print, x, Picture(name)); }
    // Looks the area up by page index on each call, so after pages have moved it gives the first
    // area of whichever page now stands there.
    TPrintDef* Print(int page) { return Editor->FDocument->Pages.GetItem(page)->PrintDefs.GetItem(0); }
    // The area factory is set before the page, since the page's areas are built through it. The
    // designer shares the editor's undo buffer, so the steps of both are counted together. The
    // editor's current index and the designer's page have to name the same page, which is why both
    // are set.
    void ShowPage(int index)
    {
        Designer.AreaFactory = PictureAreaFactory();
        Designer.resize(440, 240);
        Designer.show();
        Designer.UndoBuffer = Editor->FUndoBuffer.get();
        Editor->AttachPageControls({.ProductDesigner = &Designer});
        Editor->SetCurrentPageIndex(index);
        Designer.SetPageDef(Editor->FDocument->Pages.GetItem(index));
    }
    // Needs a page shown by ShowPage. Ask again after SetPageDef, because the areas belong to the
    // page being shown.
    TPrintArea* ShownPrintArea() { return Designer.GetPageArea()->PrintAreas()[0].get(); }
    // Builds the drag as the editor receives it, with one item per name. fromDesigner marks the
    // photos as taken out of the designer's own frames, which print areas refuse and the current
    // page's thumbnail refuses too.
    std::unique_ptr<TPhotoFileDragObject> PhotoDrag(const std::vector<const char*>& names, bool fromDesigner = false)
    {
        auto drag = std::make_unique<TPhotoFileDragObject>(nullptr);
        drag->Data = std::make_shared<TPhotoFileDataObject>();
        drag->Data->FromDesigner = fromDesigner;
        for (const char* name : names) {
            const QString file = Picture(name);
            drag->Data->Items.Add(file, file, QString(), 0, 1, 0, 0, 0);
        }
        return drag;
    }
    // Names are sorted, so comparisons do not depend on the order of the frames. An empty frame
    // still adds an empty name, so the length of the list is also the number of frames.
    static QStringList Files(const TPrintDef* print)
    {
        QStringList files;
        for (int i = 0; i < print->PictureDefs.Count(); ++i)
            files << QFileInfo(print->PictureDefs.GetItem(i)->Photo->File).fileName();
        files.sort();
        return files;
    }

    // Declared before the editor, which is built on it, so that it is also destroyed after it.
    TWOCApp App;
    TFixedLibrary Fixed;
    std::unique_ptr<TPhotoBookBase> Editor;
    TProductDesigner Designer;

private:
    // Declared last, so the folder and the resources are destroyed before the members above.
    // TearDown has to drop everything that still refers to them.
    QTemporaryDir m_program;
    TECResourceManager m_resources;
};

TEST_F(PhotoBookDragsTest, DraggedPhotosPreviewTheLayoutAndTheDropIsOneUndoStep)
{
    ShowPage(1);
    const auto drag = PhotoDrag({"c.png"});
    bool accept = false;
    // Enter does three things at once: it accepts the drag, outlines the area and starts the
    // preview by putting a layout into the document's own print area.
    Editor->DesignerDragOver(ShownPrintArea(), drag.get(), QPoint(20, 20), TDragState::Enter, accept);
    EXPECT_TRUE(accept);
    EXPECT_TRUE(drag->AlwaysCopyCursor) << "the drag object shows the acceptance";
    EXPECT_EQ(Designer.GetHoverArea(), ShownPrintArea()) << "and the area its outline";
    ASSERT_TRUE(Designer.IsOstrevoPreviewActive());
    // The index is that of the print area within the page. It goes back to -1 when no preview is
    // held.
    EXPECT_EQ(Designer.PrintDefIndexCurrentlyHoldingOstrevoPreview, 0);
    // The area shows what the drop would give: the library's frames for its two photos and the
    // dragged one; the content it had is kept aside.
    EXPECT_EQ(Files(Print(1)), (QStringList{"a.png", "b.png", "c.png"}));
    EXPECT_EQ(Files(Designer.PrintDefCurrentlyHoldingOstrevoPreview.get()), (QStringList{"a.png", "b.png"}));
    // Reset leaves the library finding one layout, so the designer's list holds exactly one
    // alternative.
    EXPECT_EQ(Designer.QuillmarLayouts.Count(), 1);
    EXPECT_EQ(Editor->FUndoBuffer->GetCount(), 0) << "a preview records nothing";

    // Further moves keep the one preview.
    Editor->DesignerDragOver(ShownPrintArea(), drag.get(), QPoint(30, 20), TDragState::Move, accept);
    EXPECT_EQ(Files(Print(1)), (QStringList{"a.png", "b.png", "c.png"}));

    Editor->DesignerDragDrop(ShownPrintArea(), drag.get(), QPoint(30, 20));
    EXPECT_FALSE(Designer.IsOstrevoPreviewActive());
    EXPECT_EQ(Designer.PrintDefIndexCurrentlyHoldingOstrevoPreview, -1);
    // No saved earlier state may remain after the drop, or a later change could be recorded
    // against the wrong starting point.
    EXPECT_EQ(Designer.GetStateBefore(), nullptr);
    EXPECT_EQ(Files(Print(1)), (QStringList{"a.png", "b.png", "c.png"}));
    // The step has to lead back to the content before the preview, not to the previewed content,
    // which already equals the result of the drop. The undo below checks this.
    ASSERT_EQ(Editor->FUndoBuffer->GetCount(), 1);

    // The designer is detached first, because undo changes the document that its areas refer to.
    Designer.SetPageDef(nullptr);
    Editor->FUndoBuffer->Undo();
    EXPECT_EQ(Files(Print(1)), (QStringList{"a.png", "b.png"}));
    Editor->FUndoBuffer->Redo();
    EXPECT_EQ(Files(Print(1)), (QStringList{"a.png", "b.png", "c.png"}));
}

TEST_F(PhotoBookDragsTest, APhotoDroppedOnAFrameOfAFixedAreaGoesIntoThatFrame)
{
    // The drop reaches the print area around the frame; the frame at the drop point takes the
    // photo, the other keeps its own, and no frame is added.
    Print(1)->OstrevoEnabled = false;
    ShowPage(1);
    TGraphicArea* second = nullptr;
    // The frame is found by its photo and not by its position among the children. The cast passes
    // over children that are not picture frames.
    for (TGraphicArea* child : ShownPrintArea()->GraphicChildren())
        if (const auto* frame = dynamic_cast<const TPictureDef*>(child->GetDef());
            frame != nullptr && QFileInfo(frame->Photo->File).fileName() == u"b.png")
            second = child;
    ASSERT_NE(second, nullptr);
    const auto drag = PhotoDrag({"c.png"});
    Editor->DesignerDragDrop(ShownPrintArea(), drag.get(), second->GetBounds().center());
    // Two names in the result show that c.png replaced b.png in its frame. An added frame would
    // have given three.
    EXPECT_EQ(Files(Print(1)), (QStringList{"a.png", "c.png"}));
    Designer.SetPageDef(nullptr);
    Editor->FUndoBuffer->Undo();
    EXPECT_EQ(Files(Print(1)), (QStringList{"a.png", "b.png"}));
}

TEST_F(PhotoBookDragsTest, APreviewOnlyWhereItCanShowAndLeavingRestoresTheArea)
{
    ShowPage(1);
    bool accept = false;
    // Photos out of the designer's own frames are not the print area's.
    const auto own = PhotoDrag({"c.png"}, true);
    // The outline is set by hand first. Otherwise the check for nullptr below would pass even if
    // the refusal did nothing.
    Designer.SetHoverArea(ShownPrintArea());
    Editor->DesignerDragOver(ShownPrintArea(), own.get(), QPoint(20, 20), TDragState::Enter, accept);
    EXPECT_FALSE(accept);
    EXPECT_FALSE(Designer.IsOstrevoPreviewActive());
    EXPECT_EQ(Designer.GetHoverArea(), nullptr) << "an area that refuses the drag shows no outline";

    // More photos than the database takes at once: accepted, but no preview.
    Fixed.SetMaxPictures(2);
    const auto many = PhotoDrag({"c.png", "d.png", "e.png"});
    Editor->DesignerDragOver(ShownPrintArea(), many.get(), QPoint(20, 20), TDragState::Enter, accept);
    EXPECT_TRUE(accept);
    EXPECT_FALSE(Designer.IsOstrevoPreviewActive());
    Fixed.SetMaxPictures(8);

    // An area without automatic layout shows none.
    Print(1)->OstrevoEnabled = false;
    const auto one = PhotoDrag({"c.png"});
    Editor->DesignerDragOver(ShownPrintArea(), one.get(), QPoint(20, 20), TDragState::Enter, accept);
    EXPECT_TRUE(accept);
    EXPECT_FALSE(Designer.IsOstrevoPreviewActive());
    EXPECT_EQ(Files(Print(1)), (QStringList{"a.png", "b.png"}));
    // Leaving takes the outline away.
    EXPECT_EQ(Designer.GetHoverArea(), ShownPrintArea());
    Editor->DesignerDragOver(ShownPrintArea(), one.get(), QPoint(20, 20), TDragState::Leave, accept);
    EXPECT_EQ(Designer.GetHoverArea(), nullptr);

    // With it the preview shows; ending it (the drag left) gives the area its photos back.
    Print(1)->OstrevoEnabled = true;
    Editor->DesignerDragOver(ShownPrintArea(), one.get(), QPoint(20, 20), TDragState::Enter, accept);
    ASSERT_TRUE(Designer.IsOstrevoPreviewActive());
    // Ending the preview without a drop puts the kept content back into the area and leaves the
    // undo buffer as it was.
    EXPECT_TRUE(Designer.EndOstrevoPreview());
    EXPECT_EQ(Files(Print(1)), (QStringList{"a.png", "b.png"}));
    EXPECT_EQ(Editor->FUndoBuffer->GetCount(), 0);
}

TEST_F(PhotoBookDragsTest, PhotosBeyondThePictureLimitStandBesideTheLayout)
{
    // Three filled frames and three dropped photos against a limit of four: one photo goes into
    // the request, two become extra frames.
    Fixed.SetMaxPictures(4);
    AddFrame(Print(2), 30, "a.png");
    AddFrame(Print(2), 80, "b.png");
    AddFrame(Print(2), 130, "c.png");
    // The fixed library adds a text to its layouts. With a text of its own in the area, a count of
    // one at the end shows that the two were not simply added together.
    auto title = std::make_unique<TLabelDef>(Print(2));
    Place(*title, 100, 90, 80, 10);
    Print(2)->InsertLabelDef(std::move(title), -1);
    const auto drag = PhotoDrag({"d.png", "e.png", "a.png"});
    // This area has page 2 as its parent but is not inserted into it, so the layout can be built
    // without changing the book. The same result also goes into the list of alternatives.
    TPrintDef target(Editor->FDocument->Pages.GetItem(2));
    TPrintDefList alternatives;
    const TAlternativesOutcome outcome = BuildQuillmarLayouts(*Print(2), &target, &drag->Data->Items,
                                                              Editor->QuillmarLayoutDatabase(), nullptr, alternatives);
    // The limit of 4 less 3 filled frames leaves room for 1 photo. The other 2 of the 3 dropped
    // ones are extra, and no existing frame is pushed out, so Rest is 0. That makes 4 + 2 = 6
    // frames.
    EXPECT_EQ(outcome.Requested, 1);
    EXPECT_EQ(outcome.Extra, 2);
    EXPECT_EQ(outcome.Rest, 0);
    ASSERT_EQ(target.PictureDefs.Count(), 6);
    int extra = 0;
    for (int i = 0; i < target.PictureDefs.Count(); ++i) {
        const TPictureDef* frame = target.PictureDefs.GetItem(i);
        // Extra frames are told from those of the layout by this tag alone.
        if (frame->Tag != kExtraPhotoFrameTag)
            continue;
        ++extra;
        // An extra frame lies inside the area and holds one of the photos left over.
        EXPECT_TRUE(QRectF(0, 0, target.HSize, target.VSize)
                        .contains(QRectF(frame->HCenter - frame->HSize / 2, frame->VCenter - frame->VSize / 2,
                                         frame->HSize, frame->VSize)));
        const QString name = QFileInfo(frame->Photo->File).fileName();
        // d.png was dropped first and took the one free place in the request, so e.png and a.png
        // are left over.
        EXPECT_TRUE(name == "e.png" || name == "a.png") << name.toStdString();
    }
    EXPECT_EQ(extra, 2);
    EXPECT_EQ(target.LabelDefs.Count(), 1) << "the area's own text, not the library's";
    EXPECT_EQ(Files(Print(2)), (QStringList{"a.png", "b.png", "c.png"})) << "the area itself is untouched";
    ASSERT_EQ(alternatives.Count(), 1);
    EXPECT_TRUE(alternatives.GetItem(0)->IsOstrevoEnabled());
    EXPECT_EQ(alternatives.GetItem(0)->PictureDefs.Count(), 6);

    // The frames alone beyond the limit: the last filled one leaves the request, its photo stands
    // beside the layout, and every dropped photo is extra.
    AddFrame(Print(2), 170, "d.png");
    AddFrame(Print(2), 10, "e.png");
    TPrintDefList more;
    // With nullptr as the target, the result goes to the list alone.
    const TAlternativesOutcome crowded = BuildQuillmarLayouts(*Print(2), nullptr, &drag->Data->Items,
                                                              Editor->QuillmarLayoutDatabase(), nullptr, more);
    // Five filled frames against a limit of four leave no room for dropped photos. Rest is 5 - 4 =
    // 1 and all 3 dropped photos are extra, so the layout has 4 + 1 + 3 = 8 frames.
    EXPECT_EQ(crowded.Requested, 0);
    EXPECT_EQ(crowded.Extra, 3);
    EXPECT_EQ(crowded.Rest, 1);
    ASSERT_EQ(more.Count(), 1);
    EXPECT_EQ(more.GetItem(0)->PictureDefs.Count(), 4 + 1 + 3);
}

TEST_F(PhotoBookDragsTest, AlternativesSkipALayoutIdSeenBeforeButNotZero)
{
    // Six results give four alternatives. The second 0x105 and the last one are skipped, the last
    // although other ids lie between. Both zeros stay, because an id of 0 does not identify a
    // layout.
    Fixed.SetResultIds({0x105, 0x105, 0, 0, 0x109, 0x105});
    TPrintDefList alternatives;
    const TAlternativesOutcome outcome =
        BuildQuillmarLayouts(*Print(1), nullptr, nullptr, Editor->QuillmarLayoutDatabase(), nullptr, alternatives);
    ASSERT_EQ(outcome.Added, 4);
    ASSERT_EQ(alternatives.Count(), 4);
    const int32_t ids[] = {0x105, 0, 0, 0x109};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(alternatives.GetItem(i)->LayoutIndex, ids[i]);
        // Every alternative holds the area's own photos; they differ only in the layout.
        EXPECT_EQ(Files(alternatives.GetItem(i)), (QStringList{"a.png", "b.png"}));
    }
}

TEST_F(PhotoBookDragsTest, TheAutomaticLayoutFilterListsCopiesOfTheAlternatives)
{
    ShowPage(1);
    // Two different ids that are not 0, so neither result is dropped as a repeat.
    Fixed.SetResultIds({3, 4});
    Editor->FilterLayouts(kAutoLayoutFilter, kAutoLayoutFilter);
    ASSERT_EQ(Editor->FilteredLayouts().size(), 2u);
    EXPECT_EQ(Editor->FilteredLayouts()[0]->LayoutIndex, 3);
    EXPECT_EQ(Files(Editor->FilteredLayouts()[1]), (QStringList{"a.png", "b.png"}));
    EXPECT_EQ(Designer.QuillmarLayouts.Count(), 0) << "the designer's list was handed over";
    // An empty print area has no alternatives.
    ShowPage(3);
    Editor->FilterLayouts(kAutoLayoutFilter, kAutoLayoutFilter);
    EXPECT_TRUE(Editor->FilteredLayouts().empty());
}

TEST_F(PhotoBookDragsTest, ADraggedPageMarksOnlyPlacesItMayGoAndMovesAsOneStep)
{
    TPageDragObject page(nullptr);
    Editor->FDocument->Pages.GetItem(3)->Movable = false;
    // A mark of -1 means no insertion mark, otherwise the mark equals the item. No page has been
    // put into the drag object yet, so the answers follow from the place alone: none for no
    // thumbnail, the cover, page 1 and the page set as not movable.
    struct Case {
        int Item;
        int Mark;
    } cases[] = {{-1, -1}, {0, -1}, {1, -1}, {2, 2}, {3, -1}, {4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Item);
        bool accept = false;
        Editor->PageThumbDragOver(c.Item, &page, accept);
        EXPECT_EQ(Editor->PageInsertMark(), c.Mark);
        EXPECT_EQ(accept, c.Mark != -1);
    }
    // Made movable again because the move below pushes this page from place 3 to place 2.
    Editor->FDocument->Pages.GetItem(3)->Movable = true;

    // Page 2 dragged before page 4.
    TPageDef* moved = Editor->FDocument->Pages.GetItem(2);
    page.Page = moved;
    Editor->SetCurrentPageIndex(2);
    bool accept = false;
    Editor->PageThumbDragOver(4, &page, accept);
    ASSERT_TRUE(accept);
    EXPECT_TRUE(Editor->PageThumbDragDrop(4, &page));
    // The drop takes the mark away, so it does not stay on the strip after the drag.
    EXPECT_EQ(Editor->PageInsertMark(), -1);
    EXPECT_NE(Editor->FDocument->Pages.GetItem(2), moved);
    EXPECT_EQ(Editor->FUndoBuffer->GetCount(), 1);
    // Dropped at its own place: nothing.
    page.Page = Editor->FDocument->Pages.GetItem(2);
    Editor->SetCurrentPageIndex(2);
    Editor->PageThumbDragOver(2, &page, accept);
    // A page dropped at its own place reports false and records no step, so the undo buffer does
    // not fill with steps that change nothing.
    EXPECT_FALSE(Editor->PageThumbDragDrop(2, &page));
    EXPECT_EQ(Editor->FUndoBuffer->GetCount(), 1);
    // A page no longer in the book moves nothing.
    TPageDef stranger(nullptr);
    page.Page = &stranger;
    Editor->PageThumbDragOver(4, &page, accept);
    EXPECT_FALSE(Editor->PageThumbDragDrop(4, &page));
    EXPECT_EQ(Editor->FUndoBuffer->GetCount(), 1);

    // Photos: refused on the page their frames come from, taken on another.
    Editor->SetCurrentPageIndex(1);
    const auto own = PhotoDrag({"c.png"}, true);
    Editor->PageThumbDragOver(1, own.get(), accept);
    EXPECT_FALSE(accept);
    Editor->PageThumbDragOver(3, own.get(), accept);
    EXPECT_TRUE(accept);
    // A designed DVD show or the restrictions take thumbnail drops away.
    TSettingsList settings;
    settings.SetValue("disable_pagethumbview_dragdrop", "true");
    App.PatentRestrictions = TOwnedPtr<TPatentRestrictions>(new TPatentRestrictions(settings),
                                                            [](TPatentRestrictions* r) { delete r; });
    // Checks that the setting was really read, so that the refusals below can be put down to it.
    ASSERT_TRUE(App.PatentRestrictions->DisablePageThumbViewDragDrop);
    // accept is still true from the call before, so the handler has to write false itself and
    // cannot just leave the value alone.
    Editor->PageThumbDragOver(3, own.get(), accept);
    EXPECT_FALSE(accept);
    Editor->PageThumbDragOver(4, &page, accept);
    EXPECT_FALSE(accept);
}

TEST_F(PhotoBookDragsTest, PhotosDroppedTogetherOnAThumbnailAllGoOntoThatPage)
{
    // Pages 2 and 3 as the demo book's: two print areas of fixed frames each; page 3 shows a
    // photo of its own that no drop on page 2 may take.
    for (int index : {2, 3}) {
        TPageDef* page = Editor->FDocument->Pages.GetItem(index);
        page->Tag = 7;
        // The print area shrinks to the left half, 0 to 100. The second area, centred on 150,
        // takes the right half, 100 to 200.
        Place(*Print(index), 50, 50, 100, 100);
        Print(index)->Tag = 1;
        auto right = std::make_unique<TPrintDef>(page);
        Place(*right, 150, 50, 100, 100);
        right->Tag = 2;
        page->InsertPrintDef(std::move(right), -1);
        // Without automatic layout the frames stay as they are, so dropped photos have to find
        // empty frames instead of getting a new arrangement.
        for (TPrintDef* area : {page->PrintDefs.GetItem(0), page->PrintDefs.GetItem(1)})
            area->OstrevoEnabled = false;
    }
    const auto right = [this](int index) { return Editor->FDocument->Pages.GetItem(index)->PrintDefs.GetItem(1); };
    // Photos fill the empty frames of the left area first and then go on to the right one. With
    // two empty frames on the left and c, d and e dropped, c and d go left and e goes right. With
    // a.png filling the left area, c goes right.
    struct Case {
        const char* Name;
        std::vector<const char*> Frames; // the left area's frames ("" empty), the right one has one empty
        std::vector<const char*> Dropped;
        QStringList Left, Right;
    } cases[] = {
        {"two photos, two empty frames on the left", {"", ""}, {"c.png", "d.png"}, {"c.png", "d.png"}, {""}},
        {"three photos fill both areas", {"", ""}, {"c.png", "d.png", "e.png"}, {"c.png", "d.png"}, {"e.png"}},
        {"the left area full: the right takes one", {"a.png"}, {"c.png"}, {"a.png"}, {"c.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The drop of the row before is cleared away here rather than undone. Page 3 is refilled
        // too, so each row starts with b.png in its right area and no frame in its left one.
        for (int index : {2, 3}) {
            Print(index)->ClearPictureDefs(false);
            right(index)->ClearPictureDefs(false);
            AddFrame(right(index), 50, index == 3 ? Picture("b.png") : QString());
        }
        for (const char* name : c.Frames)
            AddFrame(Print(2), 30, *name ? Picture(name) : QString());
        const auto drag = PhotoDrag(c.Dropped);
        bool accept = false;
        Editor->PageThumbDragOver(2, drag.get(), accept);
        ASSERT_TRUE(accept);
        EXPECT_TRUE(Editor->PageThumbDragDrop(2, drag.get()));
        // Joined into one text so that a failure prints readable names. An area without frames and
        // one with a single empty frame both give an empty text.
        const auto names = [](const TPrintDef* area) { return Files(area).join(u',').toStdString(); };
        EXPECT_EQ(names(Print(2)), c.Left.join(u',').toStdString());
        EXPECT_EQ(names(right(2)), c.Right.join(u',').toStdString());
        EXPECT_EQ(names(right(3)), "b.png") << "the next page keeps its photo";
        EXPECT_EQ(names(Print(3)), "") << "and gains none";
    }
}

TEST_F(PhotoBookDragsTest, ACoverLayoutDroppedOnTheCoverIsOneStepAndLeavesTheDraggedLayout)
{
    // The layout belongs to a second document, so the drop has to put a copy on the cover and must
    // not take frames out of the dragged layout.
    TPhotoBookDef covers;
    TPageDef* coverPage = covers.Pages.GetItem(covers.InsertPage(std::make_unique<TPageDef>(&covers), -1));
    Place(*coverPage, 100, 50, 200, 100);
    TPrintDef* layout =
        coverPage->PrintDefs.GetItem(coverPage->InsertPrintDef(std::make_unique<TPrintDef>(coverPage), -1));
    Place(*layout, 100, 50, 200, 100);
    layout->Tag = 4;
    for (int i = 0; i < 3; ++i)
        AddFrame(layout, 30 + 50 * i, QString());
    // The edited book gets a cut rectangle and the layout is checked to have none. If the drop
    // prepared the dragged layout itself instead of a copy, HasCutRects would change.
    Editor->FDocument->SetCutRect(0, std::make_unique<TCutRect>(0));
    ASSERT_FALSE(layout->HasCutRects());

    EXPECT_TRUE(Editor->DropCoverLayoutOnCover(*layout));
    EXPECT_EQ(Print(0)->PictureDefs.Count(), 3);
    EXPECT_EQ(Editor->FUndoBuffer->GetCount(), 1);
    EXPECT_FALSE(layout->HasCutRects()) << "the dragged layout took no cut rectangles";
    EXPECT_EQ(layout->PictureDefs.Count(), 3);

    Editor->FUndoBuffer->Undo();
    // The cover had no frames at the start, so one undo has to lead back to zero.
    EXPECT_EQ(Print(0)->PictureDefs.Count(), 0);
}

// A designed product's page that offers a frame spacing only while its first print area holds more
// than one frame.
class TSpacingPage : public TPageDef {
public:
    using TPageDef::TPageDef;
    // nullptr means the page offers no choices. That is the answer for another parameter name, for
    // a page without print areas and for fewer than two frames. Going from one frame to two
    // therefore turns no choices into two.
    std::unique_ptr<TParamChoiceList> GetParamChoices(const QString& name) override
    {
        if (name != u"Spacing" || PrintDefs.Count() == 0 || PrintDefs.GetItem(0)->PictureDefs.Count() < 2)
            return nullptr;
        auto choices = std::make_unique<TParamChoiceList>();
        choices->Add(QStringLiteral("Narrow"), "narrow", ptCurrentPage);
        choices->Add(QStringLiteral("Wide"), "wide", ptCurrentPage);
        return choices;
    }
    // This is the value of the second choice, so a filled combo box has to show that choice's
    // text, "Wide".
    QString GetParamValue(const QString&) override { return QStringLiteral("wide"); }
};

TEST_F(PhotoBookDragsTest, ALayoutDroppedOnAPageSelectsItsFirstElementAndRefreshesThePageParameters)
{
    int someItem = 0;
    // The active cart item only has to be non-null here. The function supplied ignores its
    // argument and answers true, so the address of a plain int serves as the item.
    SetCartItemAccess({{}, {}, {}, {}, {}, [](const TCartItemData*) { return true; }});
    ActiveProductInfo().CartItem = reinterpret_cast<TCartItemData*>(&someItem);
    auto document = std::make_unique<TMultiPageDef>();
    auto declaration = std::make_unique<TParamDeclaration>();
    // The name has to match the one TSpacingPage answers to. Otherwise the combo box would stay
    // without choices after the drop as well.
    declaration->Name = "Spacing";
    declaration->Target = ptCurrentPage;
    document->ParamDeclarations->Add(std::move(declaration));
    TPageDef* page = document->Pages.GetItem(document->InsertPage(std::make_unique<TSpacingPage>(document.get()), -1));
    Place(*page, 100, 50, 200, 100);
    page->Tag = 0x7; // both halves and the spread
    TPrintDef* area = page->PrintDefs.GetItem(page->InsertPrintDef(std::make_unique<TPrintDef>(page), -1));
    Place(*area, 100, 50, 200, 100);
    area->Tag = 4;
    AddFrame(area, 40, "a.png");
    // Replaces the fixture's book, so Print(0) and ShowPage(0) refer to the new document from here
    // on. No page is shown yet, so the designer holds nothing of the old one.
    Editor->FDocument = std::move(document);
    ASSERT_TRUE(Editor->IsDesignedProduct());
    ShowPage(0);

    // The panel's one parameter combo box, filled for the page as it is: one frame, no choices.
    QWidget parent;
    // The widgets are owned by their Qt parents and go with the outer widget at the end of the
    // test.
    auto* panel = new TECPanel(&parent);
    auto* label = new TECLabel(panel);
    auto* combo = new TECComboBox(panel);
    TBaseProducts own; // the module unless the process has one already
    TBaseProducts& products = ProductPanel();
    products.AttachPanel(panel, label, combo, nullptr, nullptr, Editor.get());
    products.FillParameterCombos(Editor->FDocument.get());
    ASSERT_EQ(products.PanelCount(), 1);
    EXPECT_FALSE(combo->isEnabled());

    // A layout of two frames, dropped on the page's print area.
    TPrintDef layout(nullptr);
    Place(layout, 100, 50, 200, 100);
    layout.Tag = 4;
    AddFrame(&layout, 60, QString());
    AddFrame(&layout, 140, QString());
    TLayoutDragObject drag(nullptr);
    drag.Layout = &layout;
    Editor->DesignerDragDrop(ShownPrintArea(), &drag, QPoint(20, 20));
    ASSERT_EQ(Editor->FUndoBuffer->GetCount(), 1);
    ASSERT_EQ(Print(0)->PictureDefs.Count(), 2);

    // Checked with ASSERT because front() on an empty list is undefined.
    ASSERT_FALSE(ShownPrintArea()->GraphicChildren().empty());
    EXPECT_EQ(Designer.Selection(), std::vector<IDesignerArea*>{ShownPrintArea()->GraphicChildren().front()})
        << "the area's first element is selected";
    // FillParameterCombos is not called again by the test, so the drop itself has to refresh the
    // combo box. The page now holds two frames, enough for GetParamChoices to return its list.
    EXPECT_TRUE(combo->isEnabled()) << "the page now offers its spacing";
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Wide"));

    // The panel is detached while its widgets still exist. The cart access and the active item
    // belong to the whole process, and the item's address ends with this test.
    products.DetachPanel();
    SetCartItemAccess({});
    ActiveProductInfo().CartItem = nullptr;
}

// The picture source as the add actions see it: its pictures and which of them are selected.
class TSourceView : public QWidget, public IImageViewEx {
public:
    IGroupImagesEngine* GroupingEngine() override { return nullptr; }
    IImageRotationBar* RotationBar() override { return nullptr; }
    int Tag() const override { return 0; }
    void SetShowCaptions(bool) override {}
    void SetIncludeSubfolders(bool) override {}
    void SetRememberSelection(bool) override {}
    int GetImageCount() const override { return int(All.size()); }
    int GetSelectedCount() const override { return int(Selected.size()); }
    // The flag here asks for all pictures, while the flag of InsertViewPictures asks for the
    // selected ones, so the two have opposite senses.
    QStringList GetFileNames(bool all) override { return all ? All : Selected; }

    QStringList All;
    QStringList Selected;
};

TEST_F(PhotoBookDragsTest, TheAddActionsDropTheSourceViewsPicturesOnTheShownPage)
{
    // Several photos on a page ask how to spread them unless the answer was kept: all here.
    QTemporaryDir registry;
    // The registry is redirected to a temporary file before the configuration is created, so the
    // kept answer is not written to the user's own settings.
    SetRegistryFileNameForTests(registry.filePath(QStringLiteral("registry.ini")));
    App.RegConfig = std::make_unique<TRegConfiguration>("Software\\DemoLab\\PhotoOrder\\", "Software\\DemoLab\\Account\\", QByteArray());
    // With the answer kept, no question is put, which would otherwise hold up the test waiting for
    // a user.
    App.RegConfig->SetMessageAnswer(kDragDropQueryKey, kDragDropAnswerAllOnOnePage);
    ShowPage(2);
    TSourceView view;
    view.All = {Picture("c.png"), Picture("d.png"), Picture("e.png")};
    Editor->SetPictureSource(&view);
    // The view has three pictures but none selected. The call reports false and does not fall back
    // to all of them.
    EXPECT_FALSE(Editor->InsertViewPictures(true)) << "no selection: nothing to add";
    EXPECT_EQ(Editor->FUndoBuffer->GetCount(), 0);

    view.Selected = {Picture("c.png"), Picture("d.png")};
    ASSERT_TRUE(Editor->InsertViewPictures(true));
    EXPECT_EQ(Files(Print(2)), (QStringList{"c.png", "d.png"}));
    EXPECT_EQ(Editor->FUndoBuffer->GetCount(), 1) << "one step, as the drop of a drag";

    Designer.SetPageDef(nullptr);
    Editor->FUndoBuffer->Undo();
    EXPECT_EQ(Print(2)->PictureDefs.Count(), 0);
    // The page is shown again because the pictures go onto the page the designer shows. The undo
    // has emptied it, so the three names below come from this call alone.
    Designer.SetPageDef(Editor->FDocument->Pages.GetItem(2));
    ASSERT_TRUE(Editor->InsertViewPictures(false));
    EXPECT_EQ(Files(Print(2)), (QStringList{"c.png", "d.png", "e.png"})) << "all of the view's pictures";
    // The source is taken away before the local view is destroyed, and the configuration is closed
    // before the registry name is reset and the temporary folder removed.
    Editor->SetPictureSource(nullptr);
    App.RegConfig.reset();
    SetRegistryFileNameForTests({});
}

} // namespace
} // namespace woc
