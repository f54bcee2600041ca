// The actions on the picture source view and those that leave the editor: the view's pictures go
// onto the page as an ordinary drop of a drag from the view, so an action and a drag give the
// same result; the large preview; the cart and loading another product file.

#include "editor/photobook/photobook_editor.h"

#include "app/catalogue/active_product.h"
#include "app/catalogue/product_item.h"
#include "app/core/action_table.h"
#include "app/core/picture_views.h"
#include "app/core/app_settings.h"
#include "app/core/woc_app.h"
#include "editor/designer/designer_areas.h"
#include "editor/designer/product_designer.h"
#include "editor/photobook/editor_actions.h"
#include "foundation/log/log.h"
#include "foundation/ui/file_usage_db.h"
#include "imaging/server/photo_file_data.h"
#include "model/documents/multi_page_def.h"
#include "model/pages/page_def.h"

#include <QAction>

namespace woc {

// Turns the view's pictures into one drop on the current page. The result tells whether a drop was
// handed to DesignerDragDrop, not whether the page took the pictures. It is false without a page
// area, a usable view or a valid current page, and when there is nothing to insert.
bool TPhotoBookBase::InsertViewPictures(bool selectedOnly)
{
    TProductDesigner* designer = m_controls.ProductDesigner;
    auto* view = dynamic_cast<IImageViewEx*>(FPictureSource);
    TPageArea* pageArea = designer != nullptr ? designer->GetPageArea() : nullptr;
    if (pageArea == nullptr || view == nullptr || !FDocument || !FDocument->IsValidPageIndex(FCurrentPageIndex))
        return false;
    if (selectedOnly && view->GetSelectedCount() == 0)
        return false;
    // The argument is the reverse of selectedOnly: true asks for the whole view, false for the
    // selection alone.
    const QStringList files = view->GetFileNames(!selectedOnly);
    if (files.isEmpty())
        return false;
    TPhotoFileDragObject drag(FPictureSource);
    drag.AlwaysCopyCursor = true;
    for (const QString& file : files)
        drag.Data->AddFile(file, file, QString(), 0, 1);
    // The layout modes are brought in line with the number of new pictures before the target is
    // looked up and the drop is made. The Ctrl key counts here as well, as it is read at this
    // moment.
    if (IsDesignedProduct() && IsQuillmarSupported())
        SyncLayoutModes(int(files.size()), false, TProductDesigner::IsCtrlDown(m_controls.ProductDesigner));

    const TPageDef* page = FDocument->Pages.GetItem(FCurrentPageIndex);
    const bool fixedPage = page->FixedLayout;
    // Only a fixed page with nothing selected goes straight to its first picture area. A page that
    // is not fixed, or a fixed one with a selection, lets the designer name the area to fill.
    TGraphicArea* target = !fixedPage || !designer->Selection().empty() ? designer->GetPictureAreaToFill()
                                                                        : designer->GetFirstPictureArea(false);
    // Without an active product the page counts as free in layout, so the page's own flags alone
    // decide below.
    const TProductItem* product = ActiveProductInfo().Product;
    const bool freeLayout = product == nullptr || product->FreeLayoutMode;
    IDesignerArea* dropOn = nullptr;
    if (!page->HasFixedLayoutMode() && !fixedPage && freeLayout) {
        // A collage page takes the pictures into its print area, where they are placed freely.
        if (designer->GetCurrentPrintArea() != nullptr)
            dropOn = designer->GetCurrentPrintArea();
        else if (target != nullptr && target->GetOwnerPrintArea() != nullptr)
            dropOn = target->GetOwnerPrintArea();
        else if (!pageArea->PrintAreas().empty())
            dropOn = pageArea->PrintAreas().front().get();
        // On a collage page a missing print area ends the action; the page area is no substitute
        // there, unlike in the branch below.
        if (dropOn == nullptr)
            return false;
    } else {
        dropOn = target != nullptr ? static_cast<IDesignerArea*>(target) : pageArea;
    }
    // The drag object lives in this function's frame, so whatever handles the drop must not keep a
    // pointer to it after the call.
    DesignerDragDrop(dropOn, &drag, QPoint(0, 0));
    return true;
}

void TPhotoBookBase::BindPictureSourceActions(TEditorActions& actions)
{
    // A handler's failure is logged here: none may cross the event dispatch.
    const auto guarded = [](const char* what, std::function<void()> run) {
        // Only the pointer to the text is captured. The callers pass string literals, which live
        // as long as the program; a temporary buffer would dangle by the time the handler runs.
        return [what, run = std::move(run)] {
            try {
                run();
            } catch (const std::exception& e) {
                LogMessage(QByteArray(what) + " failed: " + e.what());
            }
        };
    };
    // An empty selection means the whole view. With a selection, the enabled state of the
    // insert-selected action decides, so both commands are blocked by the same rule.
    actions.SetHandler("ActionAddPicturesExecute", guarded("Adding pictures", [this] {
                           const auto* view = dynamic_cast<IImageViewEx*>(FPictureSource);
                           if (view != nullptr && view->GetSelectedCount() == 0)
                               InsertViewPictures(false);
                           else if (Actions().Action(TEditorAction::ActionInsertSelectedPictures)->isEnabled())
                               InsertViewPictures(true);
                       }));
    actions.SetHandler("ActionInsertSelectedPicturesExecute", guarded("Adding the selection", [this] {
                           if (Actions().Action(TEditorAction::ActionInsertSelectedPictures)->isEnabled())
                               InsertViewPictures(true);
                       }));
    actions.SetHandler("ActionInsertAllPicturesExecute",
                       guarded("Adding all pictures", [this] { InsertViewPictures(false); }));
    actions.SetHandler("ActionTVShowPreviewExecute", guarded("Opening the preview", [this] {
                           OpenPicturePreview(FPictureSource);
                       }));
    actions.SetHandler("ActionCartExecute", guarded("Going to the cart", [this] {
                           if (IEditorApplication* app = Application())
                               app->ExecuteAction(kActOrderMain, QString());
                       }));
    actions.SetHandler("ActionLoadExecute", guarded("Loading", [this] { ActionLoadExecute(); }));
}

// Asks for leave to give up the current book before anything is changed, so a refusal leaves the
// usage registry and the designer as they were.
void TPhotoBookBase::ActionLoadExecute()
{
    IEditorApplication* app = Application();
    if (app == nullptr || !QueryLeaveAllowed())
        return;
    // The registry would count the old book's photos while the new file loads.
    TFileUsageDB* usage = GetFileUsageDB();
    usage->SetEnabled(false);
    app->ExecuteAction(kActOpenPhotoProduct, QString());
    if (m_controls.ProductDesigner != nullptr)
        m_controls.ProductDesigner->update();
    // The registry stays off when the setting deactivates it. Otherwise it is switched on first,
    // then given its group and this book, and invalidated last, so that the usage is worked out
    // for the new state.
    if (!ReadBoolSetting(app->Settings(), "deactivate_file_usage_support", true)) {
        usage->SetEnabled(true);
        SetFileUsageGroup();
        usage->SetPhotobook(this);
        usage->InvalidateUsage();
    }
}

} // namespace woc
