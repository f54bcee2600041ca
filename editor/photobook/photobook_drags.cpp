// The photo book editor's drags over its pages and its page strip: what a drag is offered while
// it moves (acceptance, the automatic-layout preview, the insertion mark), and where the drop
// goes. The decisions are page_drag_over.h's and page_drops.h's; here they meet the views.
#include "editor/photobook/photobook_editor.h"

#include "app/catalogue/active_product.h"
#include "app/catalogue/product_item.h"
#include "app/core/patent_restrictions.h"
#include "app/core/reg_configuration.h"
#include "app/core/woc_app.h"
#include "controls/dragdrop/drag_objects.h"
#include "editor/commands/designer_commands.h"
#include "editor/commands/text_and_layout_commands.h"
#include "editor/commands/undo_buffer.h"
#include "editor/designer/designer_areas.h"
#include "editor/designer/product_designer.h"
#include "editor/photobook/area_thumb_view.h"
#include "editor/photobook/base_products.h"
#include "editor/photobook/ostrevo_actions.h"
#include "editor/photobook/page_drag_over.h"
#include "editor/photobook/page_drops.h"
#include "editor/photobook/page_thumb_drops.h"
#include "editor/photobook/picture_filling.h"
#include "foundation/log/log.h"
#include "foundation/ui/smart_hints.h"
#include "imaging/server/photo_file_data.h"
#include "model/documents/multi_page_def.h"
#include "model/documents/photo_book_def.h"
#include "model/elements/picture_def.h"
#include "model/elements/picture_mask.h"
#include "model/layout/quillmar.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <QPointer>

namespace woc {

namespace {

// These names are keys into the hint manager, so a hint shown under one of them has to be hidden
// under the same name.
constexpr char kSmartPreviewHint[] = "SHSmartPreview";
constexpr char kInsertModeHint[] = "SHPressControlToToggleInsertMode";

void HideHint(const char* name)
{
    GetSmartHintManager().HideHint(name);
}

// Only exceptions derived from std::exception are caught and logged here; the caller goes on as if
// the hint had been shown.
void ShowHint(QWidget* control, const char* name)
{
    try {
        GetSmartHintManager().ShowHint(control, name);
    } catch (const std::exception& e) {
        // A hint is a help, never a reason to lose the drag.
        LogMessage(QByteArray("The hint ") + name + " could not be shown: " + e.what());
    }
}

// Returns the list inside the drag object, not a copy, so the pointer is good only as long as the
// drag object keeps its Data. A null source, another kind of drag or a photo drag without Data
// gives null, which callers read as "no photos in this drag".
const TPhotoFileList* DraggedPhotos(const TDragObject* source)
{
    const auto* photos = dynamic_cast<const TPhotoFileDragObject*>(source);
    return photos != nullptr && photos->Data ? &photos->Data->Items : nullptr;
}

// True when the dragged photos were picked up in the designer itself. The page strip uses this to
// collect the selected frames as the sources of a move, and the acceptance rules get it as an
// argument.
bool PhotosFromDesigner(const TDragObject* source)
{
    const auto* photos = dynamic_cast<const TPhotoFileDragObject*>(source);
    return photos != nullptr && photos->Data && photos->Data->FromDesigner;
}

// The drag object keeps the acceptance (its cursor shows it).
void StoreAcceptance(TDragObject* source, bool accept)
{
    // The casts are tried in turn and the first that fits gets the flag. A drag object of neither
    // type, or a null one, is left as it is.
    if (auto* photos = dynamic_cast<TPhotoFileDragObject*>(source))
        photos->AlwaysCopyCursor = accept;
    else if (auto* copying = dynamic_cast<TCopyCursorDragObject*>(source))
        copying->CopyCursor = accept;
}

// The point of an element area in its print area's coordinates.
QPoint InPrintArea(IDesignerArea* area, const QPoint& pos)
{
    // The IsGraphicArea() check is what justifies the static_cast. For a frame whose bounds start
    // at (40, 25) the point (10, 5) becomes (50, 30); the point of any other area is returned
    // unchanged.
    if (area != nullptr && area->IsGraphicArea())
        return pos + static_cast<TGraphicArea*>(area)->GetBounds().topLeft();
    return pos;
}

// The decoration a preview page shows: the mask on its one frame.
const TPictureMask* DecorationMask(const TPageDef* preview)
{
    // Goes from the page to its first area and on to that area's first frame, ending in null
    // wherever one is missing. The mask is borrowed from the frame, so the pointer ends with the
    // preview page.
    const TPrintDef* area = preview != nullptr ? preview->PrintDefs.GetItem(0) : nullptr;
    const TPictureDef* frame = area != nullptr ? area->PictureDefs.GetItem(0) : nullptr;
    return frame != nullptr ? frame->PictureMask.get() : nullptr;
}

// Looks one widget level up, so it finds the page only for a print area that sits directly in its
// page area. Any other parent gives null.
TPageArea* PageAreaOf(TPrintArea* print)
{
    return print != nullptr ? dynamic_cast<TPageArea*>(print->parentWidget()) : nullptr;
}

} // namespace

QString TPhotoBookBase::QuillmarLayoutDatabase() const
{
    // A book names its database (it may have been made for another product's); the other
    // documents use their product's.
    const TPhotoBookDef* book = GetPhotoBookDef();
    return book != nullptr ? book->LayoutDatabasePath : GetQuillmarLayoutDatabase();
}

// Answers from a cache of one database and its result. A document that names another database
// misses the cache and the library is asked again.
bool TPhotoBookBase::IsQuillmarSupported() const
{
    // Asked while the pointer moves: the library's answer is kept per database (the bind stores
    // it for the product's database).
    const QString database = QuillmarLayoutDatabase();
    // The flag is an optional: unset means not asked yet, while a stored false is a real answer
    // and is reused like a true one.
    if (m_quillmarSupported && database == m_quillmarDatabase)
        return *m_quillmarSupported;
    bool supported = false;
    try {
        // An empty path settles the answer as false before the library is called.
        supported = !database.isEmpty() && QuillmarLayoutFilesExist(database) != 0;
    } catch (const std::exception&) {
        // A library that cannot be asked supports nothing.
        supported = false;
    }
    // Failures are stored as well, so a library that throws is not asked again for the same path
    // while the pointer moves.
    m_quillmarDatabase = database;
    m_quillmarSupported = supported;
    return supported;
}

// Fills the designer's list of layout proposals and records which one is current, so the designer
// can step through them later. The area supplies the content and the target receives the layout;
// they are separate because ShowQuillmarPreview passes a backup as the source and the emptied area
// as the target. Without a designer nothing is built and an empty outcome comes back.
TAlternativesOutcome TPhotoBookBase::BuildQuillmarLayouts(const TPrintDef& area, TPrintDef* target,
                                                          const TPhotoFileList* photos)
{
    if (m_controls.ProductDesigner == nullptr)
        return {};
    // The woc:: prefix is needed: inside the class the member of the same name hides the free
    // function.
    const TAlternativesOutcome outcome = woc::BuildQuillmarLayouts(area, target, photos, QuillmarLayoutDatabase(),
                                                                   FDefaultDeco.get(), m_controls.ProductDesigner->QuillmarLayouts);
    // The side is kept beside the proposals because it belongs to the area they were built for.
    m_controls.ProductDesigner->QuillmarLayoutIsLeftSide = area.IsLeftPage();
    m_controls.ProductDesigner->CurrentLayoutIndex = outcome.CurrentLayoutIndex;
    return outcome;
}

// Replaces the area's content with an automatic layout of the dragged photos and returns true when
// that happened. The area's former content lives on in the designer as a backup, and the page's
// former state as the later undo step. DesignerDragDrop turns the preview into a command;
// PageThumbDragOver takes it back when the drag moves on to the strip.
bool TPhotoBookBase::ShowQuillmarPreview(TPrintArea* printArea, const TPhotoFileList& photos)
{
    TProductDesigner* designer = m_controls.ProductDesigner;
    TPrintDef* print = printArea != nullptr ? printArea->GetPrintDef() : nullptr;
    if (designer == nullptr || print == nullptr)
        return false;
    // No new preview starts where the area does not allow it or while one is already shown. The
    // second case matters because drag-over calls repeat: a second backup would copy the preview
    // instead of the customer's content.
    if (!print->IsOstrevoEnabled() || designer->IsOstrevoPreviewActive()) {
        if (IsDesignedProduct() && IsQuillmarSupported()) {
            // Proposals left from an earlier area must not stay on offer for this one.
            designer->QuillmarLayouts.Clear();
            const bool fixedModes = print->GetPageDef() != nullptr && print->GetPageDef()->CanEditLayout(true);
            // The hint about Ctrl is useful only while Ctrl is up and the area already holds
            // filled frames on a page whose layout may be edited.
            if (!TProductDesigner::IsCtrlDown(m_controls.ProductDesigner) && print->CountFilledPictureDefs() > 0 && fixedModes)
                ShowHint(printArea, kInsertModeHint);
        }
        return false;
    }
    // Refreshing stays suspended while the area is emptied and refilled. Both the normal path and
    // the catch block have to end it, or the suspension would stay open.
    designer->BeginRefreshSuspend();
    try {
        // The state has to be saved before the area is touched: DesignerDragDrop hands it to the
        // undo command as the page before the drop.
        designer->SaveStateBefore();
        LogMessage("Creating Backup PrintDef");
        // The backup is a full area of its own on the same page, filled before the original loses
        // its frames and labels.
        auto backup = std::make_unique<TPrintDef>(print->GetPageDef());
        backup->Assign(print, 0);
        designer->PrintDefIndexCurrentlyHoldingOstrevoPreview = printArea->GetIndex();
        // From here the designer owns the backup; the local pointer is empty, which is why the
        // call to BuildQuillmarLayouts below reads it through the designer.
        designer->PrintDefCurrentlyHoldingOstrevoPreview = std::move(backup);
        print->ClearPictureDefs(false);
        print->ClearLabelDefs();
        designer->QuillmarLayouts.Clear();
        // The source is the backup, since the area itself has just been cleared and has nothing
        // left to lay out.
        BuildQuillmarLayouts(*designer->PrintDefCurrentlyHoldingOstrevoPreview, print, &photos);
    } catch (...) {
        // The area gets its content back; the drag goes on without a preview.
        designer->EndOstrevoPreview();
        designer->PrintDefIndexCurrentlyHoldingOstrevoPreview = -1;
        designer->FreeStateBefore();
        designer->EndRefreshSuspend();
        throw;
    }
    designer->EndRefreshSuspend();
    // The hint is tied to the designer's current print area, with the area passed in as the
    // fallback when there is none.
    ShowHint(designer->GetCurrentPrintArea() != nullptr ? designer->GetCurrentPrintArea() : printArea,
             kSmartPreviewHint);
    return true;
}

// Decides for one pointer position whether the drop would be taken. Decorations are judged by the
// frame under the pointer, other drags first by the print area and then, if that refuses, by the
// page area around it. Acceptance starts as false, so a path that returns early refuses the drag.
void TPhotoBookBase::DesignerDragOver(IDesignerArea* area, TDragObject* source, const QPoint& pos, TDragState state,
                                      bool& accept)
{
    accept = false;
    ClosePicturePreview();
    const TDropKind kind = DropKindOf(source);
    if (kind == TDropKind::Decoration) {
        // A decoration goes onto the frame under the pointer when the frame takes a mask.
        const auto* frame = area != nullptr && area->IsGraphicArea()
                                ? dynamic_cast<const TPictureDef*>(static_cast<TGraphicArea*>(area)->GetDef())
                                : nullptr;
        // Two things must hold: the frame takes masks, and the dragged decoration really carries
        // one. DesignerDragDrop tests both again before it runs the command.
        accept = frame != nullptr && frame->CanApplyMask()
                 && DecorationMask(static_cast<TDecoDragObject*>(source)->Decoration) != nullptr;
        StoreAcceptance(source, accept);
        return;
    }
    TPrintArea* print = area != nullptr ? area->GetOwnerPrintArea() : nullptr;
    if (print != nullptr) {
        const QPoint at = InPrintArea(area, pos);
        accept = PrintAreaTakesDrag(print->GetPrintDef(), kind, PhotosFromDesigner(source));
        StoreAcceptance(source, accept);
        // The area outlines itself while it takes the drag (after the preview, whose new frames
        // take the hover away).
        const QPointer<TPrintArea> outlined(print);
        // Called after the preview step on the accepting path and before the page is asked on the
        // refusing path. The QPointer covers the case that the print area widget is destroyed in
        // between.
        const auto outline = [&] {
            TProductDesigner* designer = m_controls.ProductDesigner;
            if (designer == nullptr || !outlined)
                return;
            // The hover is set while the area accepts. Otherwise it is cleared only if this area
            // holds it, so a Leave that comes late does not wipe the hover of another area.
            if (accept && state != TDragState::Leave)
                designer->SetHoverArea(outlined.data());
            else if (designer->GetHoverArea() == outlined.data())
                designer->SetHoverArea(nullptr);
        };
        if (!accept) {
            outline();
            // The refused drag is offered to the page by a second call, with x moved by the print
            // area's offset: a point at x 30 in an area starting at 400 becomes 430. y stays as it
            // is, because the page's decisions use only x. The page's answer replaces accept.
            if (TPageArea* page = PageAreaOf(print))
                DesignerDragOver(page, source, QPoint(at.x() + print->x(), at.y()), state, accept);
            return;
        }
        const TPhotoFileList* photos = DraggedPhotos(source);
        // Photos entering a designed product's area refresh its layout proposals for their count.
        if (state == TDragState::Enter)
            UpdateSmartPreview(print->GetPrintDef(), photos);
        if (photos != nullptr && photos->Count() > 0) {
            const TPrintDef* def = print->GetPrintDef();
            // Only photo books ask the library for its largest picture count, which depends on
            // whether the area is a double page. Other documents pass 0.
            const int most = IsPhotoBook() ? QuillmarMaxPictureCount(QuillmarLayoutDatabase(), def->IsDoublePage()) : 0;
            if (QuillmarPreviewStarts(IsPhotoBook(), state == TDragState::Leave, most, photos->Count()))
                ShowQuillmarPreview(print, *photos);
        }
        outline();
        return;
    }
    // Reached when the area has no print area above it: directly over the page, or through the
    // second call made for a refusing print area.
    auto* page = dynamic_cast<TPageArea*>(area);
    if (page == nullptr)
        return;
    switch (kind) {
    case TDropKind::Layout:
        // The x position and the page width go along because they decide which area of the page
        // the layout would land in.
        accept = PageAreaTakesLayout(page->GetPageDef(), static_cast<TLayoutDragObject*>(source)->Layout, pos.x(),
                                     page->width());
        break;
    case TDropKind::CoverColor:
        accept = static_cast<TCoverBkgndDragObject*>(source)->Background != nullptr;
        break;
    case TDropKind::CoverLayout:
        accept = static_cast<TCoverLayoutDragObject*>(source)->Print != nullptr;
        break;
    default:
        break;
    }
    StoreAcceptance(source, accept);
}

// Two separate paths: if an automatic preview is showing, the drop keeps it and only records the
// undo step; otherwise the drop is worked out from its kind, first on the print area and then on
// the page around it.
void TPhotoBookBase::DesignerDragDrop(IDesignerArea* area, TDragObject* source, const QPoint& pos)
{
    HideHint(kInsertModeHint);
    TProductDesigner* designer = m_controls.ProductDesigner;
    const TPhotoFileList* photos = DraggedPhotos(source);
    // The product is told about the photos before either path changes the page, so it still sees
    // the print area the pointer was over.
    if (photos != nullptr && area != nullptr && area->GetOwnerPrintArea() != nullptr && IsDesignedProduct()
        && IsQuillmarSupported())
        PhotosDroppedOnProduct(area->GetOwnerPrintArea()->GetPrintDef(), photos);
    if (designer != nullptr && designer->IsOstrevoPreviewActive()) {
        // The preview is what the drop takes: the page before it becomes the undo step.
        designer->DiscardOstrevoPreview();
        designer->PrintDefIndexCurrentlyHoldingOstrevoPreview = -1;
        // The selected area is read before the command runs and set again afterwards, so the
        // selection survives the replacement.
        const int current = designer->GetSelectedPrintDefIndex();
        LogMessage("!!! Let the UndoBuffer know about the Drop Action !!!");
        designer->ResetPreviewTransparency();
        // The page already shows the new content; the command gets the saved state as its
        // "before". Without a saved state, an undo buffer or a document no step is recorded. A
        // drop of five photos is captioned for five, a drop without a photo list for one.
        if (designer->GetStateBefore() != nullptr && FUndoBuffer && FDocument)
            ExecuteCommand(std::make_unique<TReplacePageDefCommand>(
                FDocument.get(), InsertPicturesCaption(photos != nullptr ? photos->Count() : 1), FCurrentPageIndex,
                *designer->GetStateBefore(), -1, -1, FUndoBuffer.get(), CreateEditingContext()));
        designer->SetCurrentPrintAreaIndex(current);
        for (const std::unique_ptr<TPrintDef>& layout : FLayouts)
            layout->ResetTransparency();
        // The saved state is released only after the command was constructed from it.
        designer->FreeStateBefore();
        designer->setFocus();
    } else {
        ClosePicturePreview();
        TOperationTarget target;
        target.Designer = designer;
        target.Buffer = FUndoBuffer.get();
        target.Application = Application();
        target.MakeContext = [this]() -> std::unique_ptr<TEditingContext> { return CreateEditingContext(); };
        const TDropKind kind = DropKindOf(source);
        bool handled = false;
        TPrintArea* print = area != nullptr ? area->GetOwnerPrintArea() : nullptr;
        // The point is converted to print area coordinates once, because the area variable may be
        // changed to the page further down.
        QPoint at = InPrintArea(area, pos);
        if (print != nullptr && print->GetPrintDef() != nullptr) {
            TPrintDef* def = print->GetPrintDef();
            if (kind == TDropKind::Photos && photos != nullptr) {
                const TPageDef* page = def->GetPageDef();
                const bool collage = page != nullptr && !page->HasFixedLayoutMode();
                // New frames are considered only on a page without a fixed layout mode, and then
                // only if nothing is selected, no designer exists or the document is a designed
                // product. In a photo book with one frame selected, insert is false and the photos
                // go straight into existing frames.
                const bool insert = collage && (designer == nullptr || designer->Selection().empty() || IsDesignedProduct());
                // This step fills existing frames. It is either run directly or handed to
                // InsertDroppedPhotos, which receives it as a callback.
                const auto fill = [&] {
                    TOstrevoActions notes(*this);
                    TPictureFiller filler(*this, notes);
                    // The distribution question's "do not ask again" answer lives in the
                    // application's registry settings.
                    if (const IEditorApplication* app = Application())
                        filler.Config = app->RegConfig();
                    TInsertTarget into;
                    into.PrintArea = def;
                    // The frame at the drop point takes the photo, also when the drop reached
                    // the print area around it.
                    TGraphicArea* under = area->IsGraphicArea() ? static_cast<TGraphicArea*>(area)
                                                                : print->GraphicChildAt(at);
                    if (under != nullptr)
                        into.Frame = dynamic_cast<TPictureDef*>(under->GetDef());
                    // InsertPictures takes the photos it places out of the list it is given, so it
                    // works on a copy and the drag's own list stays whole for the notification at
                    // the end.
                    TPhotoFileList rest;
                    rest.Assign(*photos);
                    // The count tells whether anything was placed. With three photos dropped and
                    // one used, two remain and 2 < 3 means handled; with none used, 3 < 3 is false
                    // and the drop counts as not taken.
                    const int before = rest.Count();
                    filler.InsertPictures(rest, into, true, false, at.x(), at.y());
                    // A cancelled question settles the drop: no new frames either.
                    return filler.Cancelled || rest.Count() < before;
                };
                if (insert)
                    handled = InsertDroppedPhotos(target, *def, *photos, ElementActionSettings().DefaultBio, at,
                                                  print->size(), fill);
                else
                    handled = fill();
            } else if (kind == TDropKind::Background) {
                // The result decides whether the page gets a chance: a background the area does
                // not take falls through to the page area.
                handled = DropBackground(target, *def, static_cast<TBackGndFileDragObject*>(source)->FileName);
            } else if (kind == TDropKind::Decoration && area->IsGraphicArea()) {
                // The frame the decoration was dropped on takes its mask (the frame accepted it).
                auto* frame = dynamic_cast<TPictureDef*>(static_cast<TGraphicArea*>(area)->GetDef());
                const TPictureMask* mask = DecorationMask(static_cast<TDecoDragObject*>(source)->Decoration);
                if (frame != nullptr && mask != nullptr && frame->CanApplyMask() && FDocument && FUndoBuffer) {
                    ExecuteCommand(std::make_unique<TSetDecoCommand>(FDocument.get(), frame, mask, FUndoBuffer.get(),
                                                                     CreateEditingContext()));
                }
                // A decoration dropped on an element ends here even if no mask was applied, so it
                // is not passed on to the page.
                handled = true;
            }
            if (!handled) {
                // From here on the drop belongs to the page, with x shifted by the print area's
                // position just as in DesignerDragOver. If the print area has no page area as its
                // parent, area becomes null and the page step below does nothing.
                area = PageAreaOf(print);
                at = QPoint(at.x() + print->x(), at.y());
            }
        }
        if (!handled) {
            if (auto* page = dynamic_cast<TPageArea*>(area)) {
                TPageDef* pageDef = page->GetPageDef();
                if (kind == TDropKind::Layout && pageDef != nullptr && FDocument) {
                    const TPrintDef* layout = static_cast<TLayoutDragObject*>(source)->Layout;
                    // A negative index means the position selects no area of the page, and the
                    // layout is then not dropped.
                    const int index = LayoutDropPrintIndex(at.x(), page->width(), pageDef->PrintDefs.Count());
                    if (layout != nullptr && index >= 0 && FUndoBuffer) {
                        TPrintDef* targetArea = pageDef->PrintDefs.GetItem(index);
                        bool done = false;
                        // The side follows from the middle of the page: on a page 800 wide, x 399
                        // counts as left and 400 as right. The command reports through done
                        // whether it changed anything.
                        ExecuteCommand(std::make_unique<TLayoutTransferCommand>(
                            FDocument.get(), true, at.x() < page->width() / 2, layout, targetArea, pageDef,
                            TLayoutTransferCommand::tmAdopt, &done, FUndoBuffer.get(), CreateEditingContext()));
                        if (done)
                            AfterLayoutDropped(index);
                    }
                } else if (kind == TDropKind::CoverColor) {
                    if (const TPhotoDef* colour = static_cast<TCoverBkgndDragObject*>(source)->Background)
                        DropCoverColorOnCover(*colour);
                } else if (kind == TDropKind::CoverLayout) {
                    if (const TPrintDef* layout = static_cast<TCoverLayoutDragObject*>(source)->Print)
                        DropCoverLayoutOnCover(*layout);
                }
            }
        }
        if (designer != nullptr && designer->isVisible())
            designer->setFocus();
    }
    // Runs after both paths, so photos taken by the preview are reported as well. The restrictions
    // and the picture browser may each be null when there is no application or page.
    if (photos != nullptr) {
        const IEditorApplication* app = Application();
        NotifyPhotosDropped(app != nullptr ? app->PatentRestrictions() : nullptr,
                            m_page != nullptr ? m_page->PictureBrowser() : nullptr);
    }
}

// Selects the first element of the area that just took a layout, so the customer can go on working
// in it, and refreshes the product panel's parameter boxes.
void TPhotoBookBase::AfterLayoutDropped(int printIndex)
{
    // The command may have rebuilt the page's areas: the shown page is asked again.
    TProductDesigner* designer = m_controls.ProductDesigner;
    TPageArea* page = designer != nullptr ? designer->GetPageArea() : nullptr;
    // The index was computed before the command ran; the bound is checked against the areas that
    // exist now.
    if (page != nullptr && printIndex < int(page->PrintAreas().size())) {
        const std::vector<TGraphicArea*>& elements = page->PrintAreas()[size_t(printIndex)]->GraphicChildren();
        const bool extend = TProductDesigner::IsCtrlDown(designer);
        // Extending keeps an element already selected instead of toggling it off.
        if (!elements.empty() && !(extend && designer->IsSelected(elements.front())))
            designer->SelectArea(elements.front(), extend);
    }
    // The new layout may declare other page parameters than the one it replaced.
    if (IsDesignedProduct() && ProductPanel().Editor == this)
        ProductPanel().UpdateParamComboBoxes();
}

// Applies a layout to the cover as an undoable operation and reports whether it changed anything.
// A document without pages has no cover and gives false.
bool TPhotoBookBase::DropCoverLayoutOnCover(const TPrintDef& layout)
{
    if (!FDocument || FDocument->Pages.Count() == 0)
        return false;
    TOperationTarget target;
    target.Designer = m_controls.ProductDesigner;
    target.Buffer = FUndoBuffer.get();
    target.Application = Application();
    target.MakeContext = [this]() -> std::unique_ptr<TEditingContext> { return CreateEditingContext(); };
    const bool done = DropCoverLayout(target, *FDocument, layout, IsCoverEditable());
    // The cover is the strip's item 0. It is redrawn whatever the result was, provided the strip
    // has items.
    if (m_controls.PageThumbView != nullptr && m_controls.PageThumbView->count() > 0)
        m_controls.PageThumbView->RefreshItem(0, true);
    return done;
}

// Two independent reasons switch page drags off: the application's restrictions, or a designed
// product whose document is a DVD show. Init uses the answer for the strip's automatic drag start
// and PageThumbDragOver asks it again.
bool TPhotoBookBase::PageThumbDragDisabled() const
{
    const IEditorApplication* app = Application();
    const bool disabled = app != nullptr && app->PatentRestrictions() != nullptr
                          && app->PatentRestrictions()->DisablePageThumbViewDragDrop;
    const TProductItem* product = ActiveProductInfo().Product;
    const bool dvdShow = IsDesignedProduct() && product != nullptr
                         && product->GetDocumentClass() == TDocumentClass::DVDShowDocument;
    return disabled || dvdShow;
}

// Gives the drag object for the strip's current row, or null when no drag may begin. The page in
// it is a borrowed pointer that still belongs to the document.
std::unique_ptr<TPageDragObject> TPhotoBookBase::PageThumbStartDrag()
{
    // The cover, the first page and the last page stay where they are.
    const int index = m_controls.PageThumbView != nullptr ? m_controls.PageThumbView->currentRow() : -1;
    if (!FDocument || !FDocument->IsValidPageIndex(index))
        return nullptr;
    TPageDef* page = FDocument->Pages.GetItem(index);
    if (page == nullptr || !CanStartPageDrag(index, FDocument->Pages.Count(), page->Movable))
        return nullptr;
    auto drag = std::make_unique<TPageDragObject>(m_controls.PageThumbView);
    // The drop goes by the page pointer and looks up its position again, so the index stored
    // beside it need not still be right by then.
    drag->Page = page;
    drag->PageIndex = index;
    return drag;
}

// Clears the insertion mark in both places, the editor's field and the strip's marker, whether or
// not a drop took place.
void TPhotoBookBase::PageThumbEndDrag()
{
    FPageInsertMark = -1;
    if (m_controls.PageThumbView != nullptr)
        m_controls.PageThumbView->SetMarkerIndex(-1);
}

// Besides the acceptance this computes the insertion mark, which stays in FPageInsertMark until
// the drop reads it. PageThumbDragDrop relies on the last drag-over for its target.
void TPhotoBookBase::PageThumbDragOver(int itemIndex, TDragObject* source, bool& accept)
{
    accept = false;
    if (PageThumbDragDisabled() || !FDocument)
        return;
    // A position that is no page, such as the empty space in the strip, gives null; the rules for
    // both kinds of drag are still asked and get that null or "not movable".
    const TPageDef* page = FDocument->IsValidPageIndex(itemIndex) ? FDocument->Pages.GetItem(itemIndex) : nullptr;
    switch (DropKindOf(source)) {
    case TDropKind::Photos:
        accept = PageThumbAcceptsPhotos(page, PhotosFromDesigner(source), itemIndex == FCurrentPageIndex, false);
        break;
    case TDropKind::Page: {
        const bool rightToLeft = FDocument->ReadDirection == 1;
        // The place depends on the item under the pointer, the page count, the reading direction
        // and whether that page may move. -1 means there is no place: the marker disappears and
        // the drag is refused.
        FPageInsertMark = PageInsertionIndex(itemIndex, FDocument->Pages.Count(), rightToLeft,
                                             page != nullptr && page->Movable);
        if (m_controls.PageThumbView != nullptr)
            m_controls.PageThumbView->SetMarkerIndex(FPageInsertMark);
        accept = FPageInsertMark != -1;
        break;
    }
    default:
        break;
    }
    // Over the strip the designer's preview has nothing left to show.
    if (accept && IsPhotoBook() && m_controls.ProductDesigner != nullptr && m_controls.ProductDesigner->IsOstrevoPreviewActive()) {
        // The preview ends first, while the designer still has the backup. Then the index is reset
        // and the saved state released, as no undo step is needed for a preview nobody dropped.
        m_controls.ProductDesigner->EndOstrevoPreview();
        m_controls.ProductDesigner->PrintDefIndexCurrentlyHoldingOstrevoPreview = -1;
        m_controls.ProductDesigner->FreeStateBefore();
    }
}

// Carries out a drop on the strip and returns whether the document changed. Photos go to the page
// under the pointer; a dragged page goes to the mark left by PageThumbDragOver.
bool TPhotoBookBase::PageThumbDragDrop(int itemIndex, TDragObject* source)
{
    HideHint(kInsertModeHint);
    HideHint(kSmartPreviewHint);
    if (!FDocument)
        return false;
    TOperationTarget target;
    target.Designer = m_controls.ProductDesigner;
    target.Buffer = FUndoBuffer.get();
    target.Application = Application();
    target.MakeContext = [this]() -> std::unique_ptr<TEditingContext> { return CreateEditingContext(); };
    bool changed = false;
    const TDropKind kind = DropKindOf(source);
    if (kind == TDropKind::Photos) {
        const TPhotoFileList* photos = DraggedPhotos(source);
        if (photos == nullptr || photos->Count() == 0)
            return false;
        // For photos dragged out of the designer, the selected picture frames are the places they
        // came from. Other selected elements, such as texts, are left out by the cast.
        std::vector<TPictureDef*> sources;
        if (PhotosFromDesigner(source) && m_controls.ProductDesigner != nullptr)
            for (TGraphicDef* element : m_controls.ProductDesigner->GetSelectedDefs())
                if (auto* frame = dynamic_cast<TPictureDef*>(element))
                    sources.push_back(frame);
        try {
            // The target page need not be the one on screen, so the filler is told the area is not
            // shown and gets -1, -1 instead of a drop point. It works on a copy of the photo list,
            // as in DesignerDragDrop.
            changed = DropPhotosOnPageThumb(target, *FDocument, itemIndex, photos->Count(), sources,
                                            [&](TPrintDef& first, int) {
                                                TOstrevoActions notes(*this);
                                                TPictureFiller filler(*this, notes);
                                                TInsertTarget into;
                                                into.PrintArea = &first;
                                                into.Shown = false;
                                                TPhotoFileList rest;
                                                rest.Assign(*photos);
                                                filler.InsertPictures(rest, into, false, true, -1, -1);
                                            });
        } catch (...) {
            // The designer's saved state is released on both the failing and the normal way out;
            // otherwise a later drop could take it for its own "before".
            if (m_controls.ProductDesigner != nullptr)
                m_controls.ProductDesigner->FreeStateBefore();
            throw;
        }
        if (m_controls.ProductDesigner != nullptr)
            m_controls.ProductDesigner->FreeStateBefore();
        if (changed)
            UpdatePageThumbState(itemIndex);
    } else if (kind == TDropKind::Page) {
        // The page the drag carries, wherever it is now; one no longer in the book moves nothing.
        const TPageDef* moved = static_cast<TPageDragObject*>(source)->Page;
        // A page that is gone gives -1, as does a drag without a page, and the move is then
        // skipped.
        const int from = moved != nullptr ? FDocument->Pages.IndexOf(moved) : -1;
        // The mark is copied because the field is reset below, while the selection still needs it
        // as a fallback.
        const int mark = FPageInsertMark;
        changed = from >= 0 && DropPageOnThumbs(target, *FDocument, from, mark, FDocument->ReadDirection == 1);
        FPageInsertMark = -1;
        if (m_controls.PageThumbView != nullptr)
            m_controls.PageThumbView->SetMarkerIndex(-1);
        if (changed) {
            RefreshPageAreaList();
            // The page is looked up again after the move, since taking it out and putting it back
            // shifts the positions of its neighbours.
            const int now = FDocument->Pages.IndexOf(moved);
            if (m_thumbs) {
                // The strip is rebuilt before the selection, which needs the items in their new
                // order.
                m_thumbs->Rebuild(false);
                    m_thumbs->Select(now >= 0 ? now : mark);
                }
        }
    }
    return changed;
}

} // namespace woc
