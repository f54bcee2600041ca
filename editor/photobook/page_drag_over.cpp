/*
 * Answers drag questions from the dragged object's type, the page's flags and the drop position,
 * and carries out the drop of a layout onto the cover. The questions only read the model, so
 * asking them repeatedly during a drag changes nothing. The cover drop works on its own copy of
 * the layout, passes that to an undoable command and returns the flag whose address the command
 * was given.
 */
#include "editor/photobook/page_drag_over.h"

#include "controls/dragdrop/drag_objects.h"
#include "editor/commands/text_and_layout_commands.h"
#include "editor/commands/undo_buffer.h"
#include "editor/designer/product_designer.h"
#include "imaging/server/photo_file_data.h"
#include "model/calendar/calendar_document.h"
#include "model/documents/multi_page_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <array>

namespace woc {

TDropKind DropKindOf(const TDragObject* source)
{
    // The first matching cast wins, so a drag class derived from another one listed here has to be
    // tested before its base.
    if (source == nullptr)
        return TDropKind::None;
    if (dynamic_cast<const TPhotoFileDragObject*>(source) != nullptr)
        return TDropKind::Photos;
    if (dynamic_cast<const TBackGndFileDragObject*>(source) != nullptr)
        return TDropKind::Background;
    if (dynamic_cast<const TLayoutDragObject*>(source) != nullptr)
        return TDropKind::Layout;
    if (dynamic_cast<const TCoverBkgndDragObject*>(source) != nullptr)
        return TDropKind::CoverColor;
    if (dynamic_cast<const TCoverLayoutDragObject*>(source) != nullptr)
        return TDropKind::CoverLayout;
    if (dynamic_cast<const TDecoDragObject*>(source) != nullptr)
        return TDropKind::Decoration;
    if (dynamic_cast<const TPageDragObject*>(source) != nullptr)
        return TDropKind::Page;
    return TDropKind::None;
}

bool PrintAreaTakesDrag(const TPrintDef* print, TDropKind kind, bool photosFromDesigner)
{
    // A missing print area also ends up as a null page, so the single test below covers both
    // cases.
    const TPageDef* page = print != nullptr ? print->GetPageDef() : nullptr;
    // A page whose layout may not change refuses; a single-picture page (a fixed layout mode)
    // takes the photo into its frame, and a background after the collage question.
    if (page == nullptr || page->FixedLayout)
        return false;
    return kind == TDropKind::Background || (kind == TDropKind::Photos && !photosFromDesigner);
}

bool PageAreaTakesLayout(const TPageDef* page, const TPrintDef* layout, double x, double width)
{
    if (page == nullptr || layout == nullptr)
        return false;
    if (page->HasDoublePageUsageMask())
        return true;
    if (page->IsDoublePage() && layout->IsDoublePage())
        return true;
    // The middle belongs to the right half: with a width of 800, x = 399 is left and x = 400 is
    // right.
    const bool leftHalf = x < width / 2;
    if (page->IsLeftTag() && layout->IsLeftPage() && leftHalf)
        return true;
    return page->IsRightTag() && layout->IsRightPage() && !leftHalf;
}

bool QuillmarPreviewStarts(bool photoBook, bool cancelling, int maxPictureCount, int photoCount)
{
    // The test for more than zero photos is needed because a maximum of 0 would otherwise accept 0
    // photos. With a maximum of 20, 20 photos start the preview and 21 do not.
    return photoBook && !cancelling && photoCount > 0 && maxPictureCount >= photoCount;
}

QPointF CoverLayoutDropPoint(const TPrintDef& layout, double pageWidth, double pageHeight)
{
    // A layout flagged for both sides, or for neither, keeps the middle. On a 400 by 300 page a
    // left-only layout gives (100, 150), a right-only one (300, 150) and others (200, 150).
    double factor = 0.5;
    if (layout.IsLeftPage() && !layout.IsRightPage())
        factor = 0.25;
    else if (layout.IsRightPage() && !layout.IsLeftPage())
        factor = 0.75;
    return {pageWidth * factor, pageHeight / 2};
}

bool DropCoverLayout(const TOperationTarget& target, TMultiPageDef& document, const TPrintDef& layout,
                     bool coverEditable)
{
    TPageDef* cover = document.Pages.GetItem(0);
    if (cover == nullptr || cover->PrintDefs.Count() == 0 || target.Buffer == nullptr)
        return false;
    // The dragged layout belongs to the cover layout view: the transfer works on a copy.
    auto copy = std::make_unique<TPrintDef>(layout.GetPageDef());
    copy->Assign(&layout, 0);
    if (coverEditable) {
        const QPointF at = CoverLayoutDropPoint(layout, cover->HSize, cover->VSize);
        copy->SetHCenter(at.x());
        copy->SetVCenter(at.y());
    }
    if (!copy->HasCutRects()) {
        // These are borrowed pointers, one per cut type; the document's slots keep ownership.
        std::array<TCutRect*, kCutTypeCount> rects{};
        for (size_t i = 0; i < rects.size(); ++i)
            rects[i] = document.CutRects[i].get();
        copy->AssignCutRects(rects, true, copy->IsLeftPage());
    }
    bool done = false;
    ExecuteCommand(std::make_unique<TLayoutTransferCommand>(
        &document, false, copy->IsLeftPage(), copy.get(), cover->PrintDefs.GetItem(0), cover,
        TLayoutTransferCommand::tmCoverTemplate, &done, target.Buffer,
        target.MakeContext ? target.MakeContext() : nullptr));
    // The rebuild follows the transfer and does not depend on the done flag; other document types
    // fail the cast and skip it.
    if (auto* calendar = dynamic_cast<TCalendarDocument*>(&document))
        calendar->RebuildCalendarGrids();
    return done;
}

} // namespace woc
