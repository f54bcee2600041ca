// The photo book editor's element actions: key moves and resizing of the designer's selection.
#include "editor/designer/product_designer.h"
#include "editor/photobook/editor_actions.h"
#include "editor/photobook/element_operations.h"
#include "editor/photobook/photobook_editor.h"
#include "foundation/log/log.h"

namespace woc {

void TPhotoBookBase::MoveSelectedElementsHelper(int dx, int dy)
{
    if (ProductDesigner == nullptr || !FUndoBuffer)
        return;
    TOperationTarget target;
    target.Designer = ProductDesigner;
    target.Buffer = FUndoBuffer.get();
    target.MakeContext = [this]() -> std::unique_ptr<TEditingContext> { return CreateEditingContext(); };
    MoveSelectedElements(target, dx, dy);
    ProductDesigner->setFocus();
}

void TPhotoBookBase::BindElementActions(TEditorActions& actions)
{
    // A handler's failure is logged here: none may cross the event dispatch.
    const auto guarded = [](const char* what, std::function<void()> run) {
        return [what, run = std::move(run)] {
            try {
                run();
            } catch (const std::exception& e) {
                LogMessage(QByteArray(what) + " failed: " + e.what());
            }
        };
    };
    const struct {
        const char* handler;
        int dx, dy;
    } moves[] = {{"ActionElementMoveUpExecute", 0, -1},
                 {"ActionElementMoveLeftExecute", -1, 0},
                 {"ActionElementMoveDownExecute", 0, 1},
                 {"ActionElementMoveRightExecute", 1, 0}};
    for (const auto& move : moves)
        actions.SetHandler(move.handler,
                           guarded("Moving", [this, dx = move.dx, dy = move.dy] { MoveSelectedElementsHelper(dx, dy); }));
    for (const auto& [handler, step] : {std::pair{"ActionElementBiggerExecute", 5.0},
                                        std::pair{"ActionElementSmallerExecute", -5.0}})
        actions.SetHandler(handler, guarded("Resizing", [this, step = step] {
                               if (ProductDesigner == nullptr)
                                   return;
                               ProductDesigner->ResizeSelectionBy(step, step);
                               ProductDesigner->setFocus();
                           }));
}

} // namespace woc
