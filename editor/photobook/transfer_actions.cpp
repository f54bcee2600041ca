// The photo book editor's transfer actions: a layout, a stock background, a picture as
// background, a cover layout or a cover colour onto the shown page. Most of them build the drag
// object a drag out of their view would carry and drop it through DesignerDragDrop at a point
// they compute, so that an action and a drag give the same result; a background for every page
// and a layout for the following pages make their commands themselves.
#include "editor/photobook/photobook_editor.h"

#include "app/core/woc_app.h"
#include "controls/dragdrop/drag_objects.h"
#include "editor/commands/designer_commands.h"
#include "editor/commands/photobook_commands.h"
#include "editor/commands/text_and_layout_commands.h"
#include "editor/commands/undo_buffer.h"
#include "editor/designer/designer_areas.h"
#include "editor/designer/product_designer.h"
#include "editor/photobook/area_thumb_view.h"
#include "editor/photobook/editor_actions.h"
#include "editor/photobook/layout_transfer.h"
#include "editor/photobook/picture_actions.h"
#include "foundation/log/log.h"
#include "foundation/ui/smart_hints.h"
#include "model/calendar/calendar_document.h"
#include "model/documents/multi_page_def.h"
#include "model/elements/bidi_names.h"
#include "model/elements/photo_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <QAction>
#include <QGuiApplication>

namespace woc {

namespace {

// The modal result of the dialog's OK button.
constexpr int kMrOk = 1;

constexpr char kLayoutToAllBookQuestion[] =
    "The selected layout is taken over for all album pages starting from the indicated double page. Please note "
    "that possibly surplus picture/texts cannot be carried over. Would you like to continue?";
constexpr char kLayoutToAllPagesQuestion[] =
    "The selected layout is applied to all pages starting with the currently active page. Please note that possibly "
    "surplus pictures/texts cannot be carried over. Would you like to continue?";

// The inner cover pages take the inner variant of the cover's background. As a command of its
// own inside the cover colour's step, a redo of that step gives them the same background again.
class TInnerCoverBackgroundCommand : public TBookChangingCommand {
public:
    TInnerCoverBackgroundCommand(TMultiPageDef* document, TUndoBuffer* undoBuffer,
                                 std::unique_ptr<TEditingContext> undoContext)
        : TBookChangingCommand(document, QStringLiteral("Adopt cover color"), undoBuffer, std::move(undoContext))
    {
    }

protected:
    void DoExecute() override { SyncCoverInnerBackgrounds(*Document, false); }
};

// Gives null for an empty selection as well as for several entries, so an action that needs one
// entry does nothing when the choice is not clear.
template <class T>
T* OneOf(const std::vector<T*>& selected)
{
    return selected.size() == 1 ? selected.front() : nullptr;
}

// A missing area or a photo without a file counts as having no background, so callers may pass
// null.
bool HasBackgroundPhoto(const TPrintArea* area)
{
    const TPrintDef* def = area != nullptr ? area->GetPrintDef() : nullptr;
    return def != nullptr && def->Photo && !def->Photo->File.isEmpty();
}

// Where a background for the current area goes: the current element's print area, unless it
// has a background already and another area of the page has none; without an element the
// current print area, else the first area without a background; else the first area.
TPrintArea* BackgroundTarget(const TProductDesigner& designer, const TPageArea& page)
{
    TPrintArea* withoutBackground = nullptr;
    for (const std::unique_ptr<TPrintArea>& area : page.PrintAreas())
        if (!HasBackgroundPhoto(area.get())) {
            // The first such area in page order wins; the pointer stays null when every area has a
            // background.
            withoutBackground = area.get();
            break;
        }
    TPrintArea* target = nullptr;
    if (const TGraphicArea* element = designer.GetCurrentElement()) {
        target = element->GetOwnerPrintArea();
        // The element's own area is given up only when it is filled and a free one exists. With
        // the left area filled, the right one empty and an element selected on the left, the
        // background goes to the right; with both filled it replaces the left one.
        if (target != nullptr && HasBackgroundPhoto(target) && withoutBackground != nullptr)
            target = withoutBackground;
    } else {
        // Without an element, the current print area is taken even if it has a background already.
        target = designer.GetCurrentPrintArea();
        if (target == nullptr)
            target = withoutBackground;
    }
    if (target == nullptr && !page.PrintAreas().empty())
        target = page.PrintAreas().front().get();
    return target;
}

} // namespace

// Ties the transfer actions to the methods below. The handlers look up views, selection and page
// when they run, not when they are bound, so they follow later changes of the controller's state.
void TPhotoBookBase::BindTransferActions(TEditorActions& actions)
{
    // A handler's failure is logged here: none may cross the event dispatch.
    const auto bind = [&actions](const char* handler, std::function<void()> run) {
        // The name is kept as a bare pointer for the log line, which works because bind is called
        // with string literals only.
        actions.SetHandler(handler, [handler, run = std::move(run)] {
            try {
                run();
            } catch (const std::exception& e) {
                LogMessage(QByteArray(handler) + " failed: " + e.what());
            }
        });
    };
    // Copied into the handlers that use it, and it reads the views on each call. An empty list
    // stands for missing views, and the methods that receive it then do nothing.
    const auto backgrounds = [this] {
        return m_templateViews != nullptr ? m_templateViews->SelectedBackgroundFiles() : QStringList();
    };
    const auto pictures = [this] {
        return SelectedPictureFiles();
    };
    bind("ActionTransferLayoutExecute", [this] { TransferLayoutToCurrentArea(); });
    bind("ActionTransferLayoutToAllExecute", [this] { TransferLayoutToAllPages(); });
    bind("ActionAssignLayoutLeftExecute", [this] { AssignLayoutToSide(0); });
    bind("ActionAssignLayoutRightExecute", [this] { AssignLayoutToSide(1); });
    bind("ActionAssignLayoutBothSidesExecute", [this] { AssignLayoutToSide(2); });
    bind("ActionTransferBkGndExecute", [this, backgrounds] { ApplyBackgroundToCurrentArea(backgrounds()); });
    bind("ActionTransferBkGndToAllExecute", [this, backgrounds] { ApplyBackgroundToAllPages(backgrounds()); });
    bind("ActionAssignBackgroundLeftExecute", [this] { AssignBackgroundToArea(0); });
    bind("ActionAssignBackgroundRightExecute", [this] { AssignBackgroundToArea(1); });
    bind("ActionAssignBackgroundBothSidesExecute", [this] {
        AssignBackgroundToArea(0);
        // A page of one area has no right side: the left one took the background already.
        const TPageArea* page = m_controls.ProductDesigner != nullptr ? m_controls.ProductDesigner->GetPageArea() : nullptr;
        if (page != nullptr && page->PrintAreas().size() > 1)
            AssignBackgroundToArea(1);
    });
    bind("ActionTransferPicToBkGndExecute", [this, pictures] { ApplyBackgroundToCurrentArea(pictures()); });
    bind("ActionTransferPicToBkGndToAllExecute", [this, pictures] { ApplyBackgroundToAllPages(pictures()); });
    // The action table is captured by reference and must outlive the handler. The area is the one
    // the popup was opened on, not the current one, and the empty file name stands for no
    // background.
    bind("ActionBkgndRemoveExecute", [this, &actions] {
        SetBackground(PopupPoints().PrintArea(actions.Action(TEditorAction::ActionBkgndRemove)), QString());
    });
    bind("ActionTransferCoverLayoutExecute", [this] { TransferCoverLayout(); });
    bind("ActionTransferCoverColorExecute", [this] { TransferCoverColor(); });
}

// Only the first file travels in the drag. An empty first name also gives no drag, since the view
// reports a selected picture that is not a file that way. Actions may pass a null view, as no real
// drag starts from them.
std::unique_ptr<TBackGndFileDragObject> TPhotoBookBase::BackgroundStartDrag(QWidget* view,
                                                                            const QStringList& files) const
{
    if (files.isEmpty() || files.front().isEmpty())
        return nullptr;
    auto drag = std::make_unique<TBackGndFileDragObject>(view);
    drag->FileName = files.front();
    drag->CopyCursor = true;
    return drag;
}

// The drag points at the view's own layout and does not own it. It is valid only until the view
// makes its layouts anew, so whoever needs it beyond a drop must copy it first.
std::unique_ptr<TLayoutDragObject> TPhotoBookBase::LayoutStartDrag()
{
    TPrintDef* layout = m_templateViews != nullptr ? OneOf(m_templateViews->SelectedLayouts()) : nullptr;
    if (layout == nullptr)
        return nullptr;
    auto drag = std::make_unique<TLayoutDragObject>(m_controls.LayoutImageView);
    drag->Layout = layout;
    return drag;
}

std::unique_ptr<TCoverBkgndDragObject> TPhotoBookBase::CoverBackgroundStartDrag()
{
    const int index = m_templateViews != nullptr ? m_templateViews->SelectedCoverColor() : -1;
    // The index comes from the view while the list belongs to the controller, so it is checked
    // against the list's present size and against empty entries.
    if (index < 0 || size_t(index) >= FCoverBackgrounds.size() || !FCoverBackgrounds[size_t(index)])
        return nullptr;
    auto drag = std::make_unique<TCoverBkgndDragObject>(m_controls.CoverBkImageView);
    // Borrowed from FCoverBackgrounds: reloading that list while the drag is alive would leave
    // this pointer dangling.
    drag->Background = FCoverBackgrounds[size_t(index)]->Photo.get();
    drag->CopyCursor = true;
    return drag;
}

std::unique_ptr<TCoverLayoutDragObject> TPhotoBookBase::CoverLayoutStartDrag()
{
    TPageDef* cover = m_templateViews != nullptr ? OneOf(m_templateViews->SelectedCoverLayouts()) : nullptr;
    // A cover layout is carried by the first print area of its page, so a page without print areas
    // has nothing to drag.
    if (cover == nullptr || cover->PrintDefs.Count() == 0)
        return nullptr;
    auto drag = std::make_unique<TCoverLayoutDragObject>(m_controls.CoverLayoutImageView);
    drag->Print = cover->PrintDefs.GetItem(0);
    drag->CopyCursor = true;
    return drag;
}

// A dropped colour makes the cover layouts load again, while CoverLayoutViewEndDrag loads the
// backgrounds again. Each refreshes the other list, not the one the drag came from.
void TPhotoBookBase::CoverBackgroundViewEndDrag()
{
    LoadCoverLayouts();
    EndDocumentChange(true);
}

void TPhotoBookBase::CoverLayoutViewEndDrag()
{
    LoadCoverBackgrounds();
}

// Sends the one selected layout through the same drop as a drag. The drop goes to the page area,
// so the point alone tells which print area is meant.
void TPhotoBookBase::TransferLayoutToCurrentArea()
{
    TProductDesigner* designer = m_controls.ProductDesigner;
    TPageArea* page = designer != nullptr ? designer->GetPageArea() : nullptr;
    if (page == nullptr)
        return;
    const std::unique_ptr<TLayoutDragObject> drag = LayoutStartDrag();
    if (!drag)
        return;
    // The middle of the current element's print area (else of the current print area) picks
    // that area for the drop.
    TPrintArea* print = nullptr;
    if (const TGraphicArea* element = designer->GetCurrentElement())
        print = element->GetOwnerPrintArea();
    if (print == nullptr)
        print = designer->GetCurrentPrintArea();
    // The point has to be in the page's coordinates. A print area 400 wide that starts at x = 400
    // has its own centre at x = 199, which maps to 599 on the page. Without an area the page's top
    // left corner is used.
    const QPoint at = print != nullptr ? print->mapTo(page, print->rect().center()) : QPoint(0, 0);
    DesignerDragDrop(page, drag.get(), at);
}

void TPhotoBookBase::TransferLayoutToAllPages()
{
    TPrintDef* layout = m_templateViews != nullptr ? OneOf(m_templateViews->SelectedLayouts()) : nullptr;
    if (layout == nullptr || !FDocument)
        return;
    IEditorApplication* app = Application();
    const char* question = IsPhotoBook() ? kLayoutToAllBookQuestion : kLayoutToAllPagesQuestion;
    // Without an application nobody can be asked; the answer is then 0, which is not OK, and no
    // page is changed.
    const int answer = app != nullptr ? app->ShowMessageDialog(question, mlLeft, mkConfirmation,
                                                               {TAppMsgDlgBtn::bOK, TAppMsgDlgBtn::bCancel}, 0, 0)
                                      : 0;
    if (answer != kMrOk)
        return;
    // The layout view shows copies that it makes anew whenever a changed page re-filters the
    // list: the pages take a copy of their own.
    TPrintDef chosen(nullptr);
    chosen.Assign(layout, 0);
    // The current page is included, except that the page at index 0 is skipped by the called
    // method.
    TransferLayoutToFollowingPages(chosen, FCurrentPageIndex);
}

// Side 0 is the left half, 1 the right half and 2 both; other values do nothing. Each half is a
// drop of its own on the page area.
void TPhotoBookBase::AssignLayoutToSide(int side)
{
    TProductDesigner* designer = m_controls.ProductDesigner;
    TPageArea* page = designer != nullptr ? designer->GetPageArea() : nullptr;
    if (page == nullptr)
        return;
    const std::unique_ptr<TLayoutDragObject> drag = LayoutStartDrag();
    if (!drag)
        return;
    // The view's layouts are made anew when a drop re-filters them: both halves take a copy that
    // outlives the first drop.
    TPrintDef chosen(nullptr);
    chosen.Assign(drag->Layout, 0);
    // The drag is turned to the local copy before the first drop, so the second drop of side 2
    // does not read a layout the view has already replaced.
    drag->Layout = &chosen;
    const int width = page->width();
    const int height = page->height();
    // Counts afresh on every call, because a drop may change how many print areas the page has.
    const auto printCount = [page] {
        const TPageDef* def = page->GetPageDef();
        return def != nullptr ? def->PrintDefs.Count() : 0;
    };
    // The half the layout lands in; the area that took it is laid out by the user now.
    const auto dropAt = [&](double share, int printIndex) {
        // A quarter or three quarters of the width hits the middle of a half. On a page of 800 by
        // 400, share 0.25 gives (200, 200) and 0.75 gives (600, 200).
        DesignerDragDrop(page, drag.get(), QPoint(qRound(share * width), qRound(0.5 * height)));
        // The page is read again after the drop and the index checked against its present count.
        // Clearing the flag matters to CycleLayout, which refuses a page as long as one of its
        // areas is marked finished.
        TPageDef* def = page->GetPageDef();
        if (def != nullptr && printIndex < def->PrintDefs.Count())
            def->PrintDefs.GetItem(printIndex)->FinishedInFreePageMode = false;
    };
    switch (side) {
    case 0:
        dropAt(0.25, 0);
        break;
    case 1:
        // On a page with a single area the drop still lands in the right half, but the flag to
        // clear is that of area 0.
        dropAt(0.75, printCount() >= 2 ? 1 : 0);
        break;
    case 2:
        dropAt(0.25, 0);
        // A double-page layout may have joined the halves: then there is no right side left.
        if (printCount() > 1)
            dropAt(0.75, 1);
        break;
    default:
        break;
    }
}

// An index without an area falls back to the first one: index 1 on a page of one area means area
// 0. The handler for both sides therefore checks the count itself, or it would drop on the same
// area twice.
void TPhotoBookBase::AssignBackgroundToArea(int areaIndex)
{
    TProductDesigner* designer = m_controls.ProductDesigner;
    TPageArea* page = designer != nullptr ? designer->GetPageArea() : nullptr;
    if (page == nullptr || page->PrintAreas().empty())
        return;
    const std::unique_ptr<TBackGndFileDragObject> drag = BackgroundStartDrag(
        m_controls.BKImageView, m_templateViews != nullptr ? m_templateViews->SelectedBackgroundFiles() : QStringList());
    if (!drag)
        return;
    const auto& areas = page->PrintAreas();
    TPrintArea* print = areas[areaIndex >= 0 && size_t(areaIndex) < areas.size() ? size_t(areaIndex) : 0].get();
    DesignerDragDrop(print, drag.get(), QPoint(print->width() / 2, print->height() / 2));
}

// Takes exactly one file; with several selected it does nothing, unlike ApplyBackgroundToAllPages,
// which uses the first.
void TPhotoBookBase::ApplyBackgroundToCurrentArea(const QStringList& files)
{
    TProductDesigner* designer = m_controls.ProductDesigner;
    TPageArea* page = designer != nullptr ? designer->GetPageArea() : nullptr;
    if (page == nullptr || designer->GetCurrentPageDef() == nullptr || files.size() != 1)
        return;
    const std::unique_ptr<TBackGndFileDragObject> drag = BackgroundStartDrag(nullptr, files);
    TPrintArea* target = BackgroundTarget(*designer, *page);
    if (!drag || target == nullptr)
        return;
    // The drop is made on the chosen print area itself, so the point does not have to pick one.
    DesignerDragDrop(target, drag.get(), QPoint(0, 0));
}

void TPhotoBookBase::ApplyBackgroundToAllPages(const QStringList& files)
{
    if (!FDocument || !FUndoBuffer || files.isEmpty() || files.front().isEmpty())
        return;
    // The qualified name reaches the free function in the namespace; without it the call would
    // look up this method, which has the same name. The function gets a factory for editing
    // contexts instead of one context, so it can make as many as it needs.
    woc::ApplyBackgroundToAllPages(*FDocument, IsPhotoBook(), files.front(), *FUndoBuffer,
                                   [this]() -> std::unique_ptr<TEditingContext> { return CreateEditingContext(); });
    if (IsPhotoBook())
        ReapplyLayoutFilter();
    if (m_thumbs)
        m_thumbs->RefreshAll();
}

// An empty file name takes the background away. The area's page must belong to the document,
// because the command finds its target by page and area index; a page from elsewhere has no index
// and is ignored.
void TPhotoBookBase::SetBackground(TPrintArea* area, const QString& fileName)
{
    TPrintDef* def = area != nullptr ? area->GetPrintDef() : nullptr;
    const TPageDef* page = def != nullptr ? def->GetPageDef() : nullptr;
    if (page == nullptr || !FDocument || !FUndoBuffer || FDocument->Pages.IndexOf(page) < 0)
        return;
    ExecuteCommand(std::make_unique<TBackgroundTransferCommand>(FDocument.get(), FDocument->Pages.IndexOf(page),
                                                                def->GetIndex(), fileName, FUndoBuffer.get(),
                                                                CreateEditingContext()));
    // The area on screen is repainted once the command has changed its definition.
    area->update();
}

void TPhotoBookBase::TransferCoverLayout()
{
    TProductDesigner* designer = m_controls.ProductDesigner;
    TPageArea* page = designer != nullptr ? designer->GetPageArea() : nullptr;
    if (page == nullptr)
        return;
    const std::unique_ptr<TCoverLayoutDragObject> drag = CoverLayoutStartDrag();
    if (!drag)
        return;
    DesignerDragDrop(page, drag.get(), QPoint(0, 0));
    // No real drag ends here, so the view's follow-up to a drag is called by hand, after the drop.
    CoverLayoutViewEndDrag();
}

void TPhotoBookBase::TransferCoverColor()
{
    TProductDesigner* designer = m_controls.ProductDesigner;
    TPageArea* page = designer != nullptr ? designer->GetPageArea() : nullptr;
    if (page == nullptr)
        return;
    const std::unique_ptr<TCoverBkgndDragObject> drag = CoverBackgroundStartDrag();
    if (!drag)
        return;
    // The drag borrows its photo from FCoverBackgrounds, so the drop has to come before the
    // follow-up work that loads lists and ends the change.
    DesignerDragDrop(page, drag.get(), QPoint(0, 0));
    CoverBackgroundViewEndDrag();
}

// Changes the cover, and the inner cover pages where needed, as one undo step. False means that
// nothing was done: no photo book, no pages or no undo buffer.
bool TPhotoBookBase::DropCoverColorOnCover(const TPhotoDef& colour)
{
    if (!IsPhotoBook() || !FDocument || FDocument->Pages.Count() == 0 || !FUndoBuffer)
        return false;
    TMultiPageDef* document = FDocument.get();
    TUndoBuffer* buffer = FUndoBuffer.get();
    {
        // The inner cover pages change with the cover: the step holds the whole book.
        TUndoGroup group(*buffer, std::make_unique<TBookChangingCommand>(document, QStringLiteral("Adopt cover color"),
                                                                         buffer, CreateEditingContext()));
        // Runs inside the group, so undo takes the cover and the inner pages back together. The
        // block's closing brace ends the group before the thumbnails are drawn again.
        ExecuteCommand(
            std::make_unique<TCoverColorTransferCommand>(document, &colour, false, buffer, CreateEditingContext()));
        if (!IsCoverEditable())
            ExecuteCommand(std::make_unique<TInnerCoverBackgroundCommand>(document, buffer, CreateEditingContext()));
    }
    if (m_controls.PageThumbView != nullptr) {
        const int last = document->Pages.Count() - 1;
        // The cover, and the first and last page where they mirror its colour.
        for (int index : {0, 1, last}) {
            const bool mirrors = index > 0 && document->Pages.GetItem(index)->MirrorCoverColor;
            // In a book of 10 pages, indexes 0, 1 and 9 are looked at. The cover is redrawn in any
            // case, the other two only if they mirror its colour, and none beyond what the
            // thumbnail view holds.
            if ((index == 0 || mirrors) && index < m_controls.PageThumbView->count())
                m_controls.PageThumbView->RefreshItem(index, true);
        }
    }
    return true;
}

// Applies the layout starting at the page's first print area. False means that a precondition
// failed or that the command did not report success.
bool TPhotoBookBase::TransferLayoutToPage(TPageDef& page, const TPrintDef& layout)
{
    if (page.PrintDefs.Count() == 0 || !FDocument || !FUndoBuffer)
        return false;
    // A document of single pages lays them out as right pages, except where pages read from
    // right to left.
    const bool left = !FDocument->SinglePrintDef || IsAnyRightToLeft(GetApplicationBiDiMode());
    // The command writes its result here through the pointer it is given, so the variable must
    // stay alive while the command executes.
    bool done = false;
    ExecuteCommand(std::make_unique<TLayoutTransferCommand>(
        FDocument.get(), true, left, &layout, page.PrintDefs.GetItem(0), &page,
        TLayoutTransferCommand::tmAdoptFollowing, &done, FUndoBuffer.get(), CreateEditingContext()));
    return done;
}

// Lays out every page from firstIndex to the end as one undo step. Index 0 is raised to 1, so the
// first page is never touched: with 10 pages, 0 gives pages 1 to 9 and 4 gives pages 4 to 9.
void TPhotoBookBase::TransferLayoutToFollowingPages(const TPrintDef& layout, int firstIndex)
{
    if (!FDocument || !FUndoBuffer)
        return;
    TMultiPageDef* document = FDocument.get();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // The group lives inside the try block, so it ends before the catch clause runs and, on
        // success, before the calendar grids are rebuilt. Each page's command is executed while it
        // is open.
        TUndoGroup group(*FUndoBuffer,
                         std::make_unique<TBookChangingCommand>(
                             document, QStringLiteral("Adopt template for this and every page thereafter."),
                             FUndoBuffer.get(), CreateEditingContext()));
        for (int index = std::max(firstIndex, 1); index < document->Pages.Count(); ++index) {
            TransferLayoutToPage(*document->Pages.GetItem(index), layout);
            // The view may hold fewer items than the document has pages, so the index is checked
            // before the refresh.
            if (m_controls.PageThumbView != nullptr && index < m_controls.PageThumbView->count())
                m_controls.PageThumbView->RefreshItem(index, false);
        }
    } catch (...) {
        // Qt keeps override cursors on a stack, so the one set above must be taken off on this way
        // out too, or the wait cursor would stay.
        QGuiApplication::restoreOverrideCursor();
        throw;
    }
    // The grids are rebuilt once after the last page and not per page, and only for a calendar.
    if (auto* calendar = dynamic_cast<TCalendarDocument*>(document))
        calendar->RebuildCalendarGrids();
    QGuiApplication::restoreOverrideCursor();
}

// Puts the neighbouring layout, step places away in the list, on the print area. A cover walks the
// cover layouts and any other page the filtered ones. Nothing happens unless the designer's
// preview is active and the area has the switch for it.
void TPhotoBookBase::CycleLayout(TPrintDef* printArea, int step, bool applyDirect)
{
    TProductDesigner* designer = m_controls.ProductDesigner;
    TPageDef* page = printArea != nullptr ? printArea->GetPageDef() : nullptr;
    if (designer == nullptr || !designer->IsOstrevoPreviewActive() || page == nullptr || !FDocument
        || !printArea->IsOstrevoEnabled())
        return;
    // One finished area is enough to block the whole page, even if it is not the area being
    // cycled.
    for (int i = 0; i < page->PrintDefs.Count(); ++i)
        if (page->PrintDefs.GetItem(i)->FinishedInFreePageMode)
            return;
    const bool cover = page->IsCover;
    const int count = cover ? int(FCoverLayouts.size()) : int(m_filteredLayouts.size());
    // An empty list has no next entry, and the index computed below is used on the list without
    // another check.
    if (count == 0)
        return;
    // The cover's place is looked up in the cover layouts, which it walks.
    int current = -1;
    if (cover)
        current = FindCoverLayoutIndex(FCoverLayouts, printArea->LayoutId);
    else if (printArea->IsOstrevoEnabled())
        current = FindLayoutIndexByQuillmarId(m_filteredLayouts, printArea->LayoutIndex);
    else
        current = FindLayoutIndexByKey(m_filteredLayouts, printArea->LayoutId);
    const int next = CycledLayoutIndex(current, step, count);

    // Refreshing is held back while the layout and the selection change. Every way out below must
    // end the suspension exactly once, which is why the catch clause does so before it throws
    // again.
    designer->BeginRefreshSuspend();
    try {
        if (cover) {
            if (const TPrintDef* layout = FCoverLayouts[size_t(next)]->PrintDefs.GetItem(0))
                DropCoverLayoutOnCover(*layout);
            // The selection follows the cycling, so the view marks the layout the page now shows.
            if (m_templateViews != nullptr)
                m_templateViews->SelectCoverLayout(next);
        } else {
            const TPrintDef* layout = m_filteredLayouts[size_t(next)];
            // Only a layout with an index of 0 or more may be written straight into the area, and
            // only when the caller asks for it. No undo step comes from this branch.
            if (layout->LayoutIndex >= 0 && applyDirect) {
                // The preview of a running drag: its drop makes the undo step.
                printArea->Assign(layout, 0);
                page->FitBackgroundPhotos();
            } else if (FUndoBuffer) {
                // Every other case is a normal step that can be undone. No result pointer is
                // passed, since the outcome is not needed here.
                ExecuteCommand(std::make_unique<TLayoutTransferCommand>(
                    FDocument.get(), layout->LayoutIndex < 0, printArea->IsLeftPage(), layout, printArea, page,
                    TLayoutTransferCommand::tmAdopt, nullptr, FUndoBuffer.get(), CreateEditingContext()));
            }
            if (m_templateViews != nullptr)
                m_templateViews->SelectLayout(next);
        }
    } catch (...) {
        designer->EndRefreshSuspend();
        throw;
    }
    designer->EndRefreshSuspend();

    // The hint's activation is counted after a layout has been handled; the early returns above do
    // not reach this point, so a refused attempt does not count.
    if (TSmartHint* hint = GetSmartHintManager().FindHint("SHSmartPreview")) {
        hint->IncreaseActivationCount();
        LogMessage("IncreaseActivationCountIfApplicable");
    }
}

} // namespace woc
