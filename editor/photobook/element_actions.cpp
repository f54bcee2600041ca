// The photo book editor's element actions: key moves and resizing of the designer's selection,
// the picture and text actions on its current element, selection and print area.
#include "app/catalogue/active_product.h"
#include "app/catalogue/product_item.h"
#include "app/core/woc_app.h"
#include "editor/commands/designer_commands.h"
#include "editor/commands/photobook_commands.h"
#include "editor/commands/text_and_layout_commands.h"
#include "editor/commands/undo_buffer.h"
#include "editor/designer/designer_areas.h"
#include "editor/designer/product_designer.h"
#include "editor/photobook/editor_actions.h"
#include "editor/photobook/element_operations.h"
#include "editor/photobook/ostrevo_actions.h"
#include "editor/photobook/page_operations.h"
#include "editor/photobook/photobook_editor.h"
#include "editor/photobook/picture_actions.h"
#include "foundation/log/log.h"
#include "imaging/fonts/woc_font.h"
#include "model/elements/label_def.h"
#include "model/elements/picture_def.h"
#include "model/elements/vector_panel_def.h"
#include "model/pages/print_def.h"

#include <QAction>

namespace woc {

// Takes step counts, not distances: MoveSelectedElements multiplies them by kElementMoveStep, so
// (0, -1) asks for 5 mm less on the vertical centre. The four move actions reach this method
// through Guard instead of Bind, so it builds its own target and has to check the designer and the
// undo buffer itself.
void TPhotoBookBase::MoveSelectedElementsHelper(int dx, int dy)
{
    if (m_controls.ProductDesigner == nullptr || !FUndoBuffer)
        return;
    TOperationTarget target;
    target.Designer = m_controls.ProductDesigner;
    target.Buffer = FUndoBuffer.get();
    target.Application = Application();
    // A maker is passed instead of one context because each command takes ownership of its own. A
    // move of three elements asks for four: one for the group and one for each element.
    target.MakeContext = [this]() -> std::unique_ptr<TEditingContext> { return CreateEditingContext(); };
    MoveSelectedElements(target, dx, dy);
    // The result of the move is ignored here, so the designer gets the focus back even when the
    // selection could not move, and the next key press still goes to it.
    m_controls.ProductDesigner->setFocus();
}

// Creates the object on the first call, so callers get a reference and need no null test. Later
// calls return the same object for as long as m_popupPoints holds it, which lets the rotation and
// brightness handlers read points stored earlier.
TPopupPoints& TPhotoBookBase::PopupPoints()
{
    if (!m_popupPoints)
        m_popupPoints = std::make_shared<TPopupPoints>();
    return *m_popupPoints;
}

// Reads the active product anew on each call. The handlers call it when they run, not when they
// are bound, so a change of product takes effect without binding again. With no active product the
// defaults of the struct are returned.
TPhotoBookBase::TElementActionSettings TPhotoBookBase::ElementActionSettings() const
{
    TElementActionSettings settings;
    if (const TProductItem* product = ActiveProductInfo().Product) {
        settings.AlwaysAllowLabels = product->AlwaysAllowLabelDefs;
        settings.DefaultBio = product->DefaultBackendImageOptimization;
        // New text fields take the product's view colour (its ancestors' when it has none).
        settings.TextColour = uint32_t(product->GetViewColor());
    }
    return settings;
}

// Binds handlers of the editor's actions: each runs guarded (a failure is logged, none may cross
// the event dispatch); the element steps on the designer's element, selection or area.
struct TElementActionBinder {
    // The rotation and brightness handlers keep this reference to look up their action, so the
    // action set must outlive the handlers stored in it.
    TEditorActions& Actions;
    // Called again for each triggered action, so a handler works with the designer and undo buffer
    // of that moment. The pointers in the result are not owned and are meant for that one run.
    std::function<TOperationTarget()> Target;

    // The text in `what` is kept as a bare pointer inside the stored handler, so it must live as
    // long as the handler does. String literals, as used throughout here, meet that.
    void Guard(const char* handler, const char* what, std::function<void()> run)
    {
        Actions.SetHandler(handler, [what, run = std::move(run)] {
            try {
                run();
            } catch (const std::exception& e) {
                // The log line starts with `what`: "Moving failed: ..." for the four move actions,
                // or the handler name itself for actions bound through Bind.
                LogMessage(QByteArray(what) + " failed: " + e.what());
            }
        });
    }
    // Wraps an operation that needs a target. The target is built inside the guarded call, so an
    // exception thrown while building it is logged like one from the operation. Target is copied
    // into the handler because the binder is a local of BindElementActions and is gone when the
    // action fires.
    void Bind(const char* handler, std::function<void(const TOperationTarget&)> run)
    {
        Guard(handler, handler, [target = Target, run = std::move(run)] { run(target()); });
    }
};

// Creates the binder with the target maker and passes it to the five groups. The maker captures
// `this` and is copied into the stored handlers, so the editor must still exist whenever one of
// them runs.
void TPhotoBookBase::BindElementActions(TEditorActions& actions)
{
    TElementActionBinder binder{actions, [this] {
                                    TOperationTarget t;
                                    // Designer and Buffer can both be null here. No check is made
                                    // at this point, so each operation or handler must test what
                                    // it uses.
                                    t.Designer = m_controls.ProductDesigner;
                                    t.Buffer = FUndoBuffer.get();
                                    t.Application = Application();
                                    t.MakeContext = [this]() -> std::unique_ptr<TEditingContext> {
                                        return CreateEditingContext();
                                    };
                                    return t;
                                }};
    BindElementMoves(binder);
    BindPictureAndTextActions(binder);
    BindPopupPictureActions(binder);
    BindFontAndPageActions(binder);
    BindDecoActions(binder);
}

// Moving and resizing the selection in steps.
void TPhotoBookBase::BindElementMoves(TElementActionBinder& binder)
{
    // The signs follow the centre coordinates that the move changes: -1 in dy lowers the vertical
    // centre and moves up, -1 in dx lowers the horizontal centre and moves left.
    const struct {
        const char* handler;
        int dx, dy;
    } moves[] = {{"ActionElementMoveUpExecute", 0, -1},
                 {"ActionElementMoveLeftExecute", -1, 0},
                 {"ActionElementMoveDownExecute", 0, 1},
                 {"ActionElementMoveRightExecute", 1, 0}};
    // The steps are copied into the handler, since the table is a local that is gone once this
    // method returns.
    for (const auto& move : moves)
        binder.Guard(move.handler, "Moving", [this, dx = move.dx, dy = move.dy] { MoveSelectedElementsHelper(dx, dy); });
    // Both actions share one handler body and differ in sign alone: Bigger passes (5, 5) and
    // Smaller (-5, -5). The capture `step = step` makes a real copy, because C++17 does not let a
    // lambda capture a structured binding by its plain name.
    for (const auto& [handler, step] : {std::pair{"ActionElementBiggerExecute", 5.0},
                                        std::pair{"ActionElementSmallerExecute", -5.0}})
        binder.Guard(handler, "Resizing", [this, step = step] {
            // Guard supplies no target, so the designer is read and tested here, at the time of
            // the action.
            if (m_controls.ProductDesigner == nullptr)
                return;
            m_controls.ProductDesigner->ResizeSelectionBy(step, step);
            m_controls.ProductDesigner->setFocus();
        });
}

// The picture and text actions: each one step on the designer's element, selection or area.
void TPhotoBookBase::BindPictureAndTextActions(TElementActionBinder& binder)
{
    // The same four directions as in BindElementMoves, but these move the picture inside its frame
    // while the frame keeps its place.
    const struct {
        const char* handler;
        int dx, dy;
    } pictureMoves[] = {{"ActionPictureMoveUpExecute", 0, -1},
                        {"ActionPictureMoveDownExecute", 0, 1},
                        {"ActionPictureMoveLeftExecute", -1, 0},
                        {"ActionPictureMoveRightExecute", 1, 0}};
    for (const auto& move : pictureMoves)
        binder.Bind(move.handler, [dx = move.dx, dy = move.dy](const TOperationTarget& t) { MovePictureInFrame(t, dx, dy); });
    // The flag tells the direction: false zooms in, true zooms out.
    binder.Bind("ActionPictureZoomInExecute", [](const TOperationTarget& t) { ZoomPictureInFrame(t, false); });
    binder.Bind("ActionPictureZoomOutExecute", [](const TOperationTarget& t) { ZoomPictureInFrame(t, true); });
    binder.Bind("ActionPictureFitToPhotoExecute", [](const TOperationTarget& t) { FitPictureToPhoto(t); });
    // Emptying a picture and emptying a text run the same operation on the selected areas, so a
    // change to EmptySelectedAreas affects both actions.
    binder.Bind("ActionPictureEmptyExecute", [](const TOperationTarget& t) { EmptySelectedAreas(t); });
    binder.Bind("ActionTextEmptyExecute", [](const TOperationTarget& t) { EmptySelectedAreas(t); });
    binder.Bind("ActionPictureResetExecute", [](const TOperationTarget& t) { ResetSelectedPictures(t); });
    binder.Bind("ActionGraphicRemoveExecute", [this](const TOperationTarget& t) {
        // The print area is looked up before the removal, so the automatic layout below runs on
        // the area the elements were taken from, whatever the designer reports as current
        // afterwards.
        TPrintArea* area = t.Designer ? t.Designer->GetCurrentPrintArea() : nullptr;
        TPrintDef* print = area ? area->GetPrintDef() : nullptr;
        // When nothing was removed, neither the layout modes nor the automatic layout are touched.
        if (!RemoveSelectedElements(t))
            return;
        // What is left on a designed product's area decides its layout modes.
        if (!IsPhotoBook() && IsQuillmarSupported())
            SyncLayoutModes(0, false, true);
        // An area laid out automatically arranges what is left.
        if (print != nullptr)
            TOstrevoActions(*this).ApplyOstrevoIfEnabled(print, 0, 0);
    });
    // Whether texts are allowed is read from the product when the action runs. It is one of the
    // inputs of the choice between emptying and removing, see AreaHandlingEmpties.
    binder.Bind("ActionPictureAreaHandlingExecute",
         [this](const TOperationTarget& t) { HandleSelectedAreas(t, ElementActionSettings().AlwaysAllowLabels); });
    binder.Bind("ActionTextInsertExecute",
         [this](const TOperationTarget& t) { InsertTextField(t, ElementActionSettings().TextColour); });
    // The numbers are handed to SetPictureShape unchanged as a byte, so each must stay with its
    // action: 0 square, 1 rectangular, 2 elliptic, 3 circular.
    for (const auto& [handler, shape] : {std::pair{"ActionSetSquareShapeExecute", 0}, std::pair{"ActionSetRectangularShapeExecute", 1},
                                         std::pair{"ActionSetEllipticShapeExecute", 2}, std::pair{"ActionSetCircularShapeExecute", 3}})
        binder.Bind(handler, [shape = shape](const TOperationTarget& t) { SetPictureShape(t, uint8_t(shape)); });
    // These two work through the target, while the ForAll pair below gives the whole document to
    // one command.
    binder.Bind("ActionActivateBIOExecute", [](const TOperationTarget& t) { SetPictureBIO(t, true); });
    binder.Bind("ActionDeactivateBIOExecute", [](const TOperationTarget& t) { SetPictureBIO(t, false); });
    for (const auto& [handler, on] : {std::pair{"ActionActivateBIOForAllExecute", true},
                                      std::pair{"ActionDeactivateBIOForAllExecute", false}})
        binder.Bind(handler, [this, on = on](const TOperationTarget& t) {
            // The command is built here and not inside an operation, so the document and the undo
            // buffer have to be checked first. MakeContext needs no test, because the maker in
            // BindElementActions sets it each time.
            if (FDocument && t.Buffer)
                ExecuteCommand(std::make_unique<TSetBioForAllCommand>(FDocument.get(), on, t.Buffer, t.MakeContext()));
        });
    // As with the shapes, the number is the whole message to ChangePictureLevel: 0 to front, 1 to
    // back, 2 one level up, 3 one level down.
    for (const auto& [handler, mode] : {std::pair{"ActionPictureToFrontExecute", 0}, std::pair{"ActionPictureToBackExecute", 1},
                                        std::pair{"ActionPictureLevelUpExecute", 2}, std::pair{"ActionPictureLevelDownExecute", 3}})
        binder.Bind(handler, [mode = mode](const TOperationTarget& t) { ChangePictureLevel(t, uint8_t(mode)); });
}

// The actions that act where the popup was opened.
void TPhotoBookBase::BindPopupPictureActions(TElementActionBinder& binder)
{
    // The rotation acts on the frame the popup was opened on: the designer's element there.
    for (const auto& [handler, action, direction] :
         {std::tuple{"ActionPictureRotateLeftExecute", TEditorAction::ActionPictureRotateLeft, 1},
          std::tuple{"ActionPictureRotateRightExecute", TEditorAction::ActionPictureRotateRight, 0}})
        binder.Bind(handler, [this, &actions = binder.Actions, action = action, direction = direction](const TOperationTarget& t) {
            // The popup's print area serves as a condition only: without one the action does
            // nothing. The frame to rotate is taken from the designer's current element below.
            if (PopupPoints().PrintArea(actions.Action(action)) == nullptr || t.Designer == nullptr)
                return;
            const TGraphicArea* area = t.Designer->GetCurrentElement();
            // The cast gives null when the current element is not a picture frame, and
            // RotatePicture receives that null as it is. Direction 1 turns left and 0 turns right.
            auto* frame = area ? dynamic_cast<TPictureDef*>(area->GetDef()) : nullptr;
            RotatePicture(t, frame, direction);
        });
    // The brightness of the photo of the print area the popup was opened on.
    for (const auto& [handler, action, factor] :
         {std::tuple{"ActionBrightnessMinus75Execute", TEditorAction::ActionBrightnessMinus75, 0.25},
          std::tuple{"ActionBrightnessMinus50Execute", TEditorAction::ActionBrightnessMinus50, 0.5},
          std::tuple{"ActionBrightnessMinus25Execute", TEditorAction::ActionBrightnessMinus25, 0.75},
          std::tuple{"ActionBrightnessNormalExecute", TEditorAction::ActionBrightnessNormal, 1.0},
          std::tuple{"ActionBrightnessPlus25Execute", TEditorAction::ActionBrightnessPlus25, 1.25},
          std::tuple{"ActionBrightnessPlus50Execute", TEditorAction::ActionBrightnessPlus50, 1.5},
          std::tuple{"ActionBrightnessPlus75Execute", TEditorAction::ActionBrightnessPlus75, 1.75}})
        binder.Bind(handler, [this, &actions = binder.Actions, action = action, factor = factor](const TOperationTarget& t) {
            // The factor is 1 plus the percentage in the action's name: Minus75 gives 1 - 0.75 =
            // 0.25 and Plus25 gives 1.25. Each action looks up the popup point under its own id,
            // so the id and the handler name in a row must belong together.
            TPrintArea* area = PopupPoints().PrintArea(actions.Action(action));
            // Only the area is tested here; SetPrintAreaBrightness itself returns on a null print
            // definition. DefaultBio is passed because the factor 1.0 can leave the improvement
            // switch on.
            if (area != nullptr)
                SetPrintAreaBrightness(area->GetPrintDef(), factor, ElementActionSettings().DefaultBio, t);
        });
}

// The default font for the current text; page copy and paste.
void TPhotoBookBase::BindFontAndPageActions(TElementActionBinder& binder)
{
    // The first of the application's default fonts for the current text.
    binder.Bind("ActionLabelSetDefaultFontExecute", [this](const TOperationTarget& t) {
        // The action works on the current element alone, not on the other selected ones. An
        // element that is not a text label ends it at the check below.
        const TGraphicArea* area = t.Designer ? t.Designer->GetCurrentElement() : nullptr;
        auto* label = area ? dynamic_cast<TLabelDef*>(area->GetDef()) : nullptr;
        IEditorApplication* app = Application();
        if (label == nullptr || label->Font == nullptr || app == nullptr)
            return;
        TWOCFont font;
        // Starts from the label's own alignment, so that value is kept if loading the default font
        // leaves the variable untouched.
        uint8_t alignment = label->Alignment;
        app->LoadDefaultFont(font, alignment, 0, *label->Font);
        // The label is changed through this call and not directly; until here only the local font
        // and alignment were filled.
        SetLabelFont(t, font, alignment);
    });
    // Page copy and paste. A change of the document runs inside the change bracket: the designer
    // lets go of the page, which the step replaces by a copy on undo.
    const auto currentPrint = [this]() -> TPrintDef* {
        // Evaluated each time a page action runs, so it follows the page shown at that moment.
        // Null means there is no designer, no current area or no print definition, and the page
        // actions then do nothing.
        TPrintArea* area = m_controls.ProductDesigner ? m_controls.ProductDesigner->GetCurrentPrintArea() : nullptr;
        return area ? area->GetPrintDef() : nullptr;
    };
    const auto inBracket = [this](const std::function<void()>& run) {
        // The result tells whether this call opened the bracket. Only then is it closed here,
        // once, on either the normal or the failing path.
        const bool open = BeginDocumentChange();
        try {
            run();
        } catch (...) {
            // The bracket is closed before the exception travels on to Guard, which logs it.
            // Without this a failed cut or paste would leave the document change open.
            if (open)
                FinishDocumentChange();
            throw;
        }
        if (open)
            FinishDocumentChange();
    };
    // Copying leaves the document as it is, so it runs without the bracket. The flag false marks a
    // plain copy; the cut below passes true and needs the bracket.
    binder.Bind("ActionCopyPageExecute", [this, currentPrint](const TOperationTarget& t) {
        if (TPrintDef* print = currentPrint())
            CopyPage(t, *print, false, &FCopiedDouble);
    });
    binder.Bind("ActionCutPageExecute", [this, currentPrint, inBracket](const TOperationTarget& t) {
        if (TPrintDef* print = currentPrint())
            inBracket([&] { CopyPage(t, *print, true, &FCopiedDouble); });
    });
    // `this` is not captured directly, because the two helpers are copied into the handler and
    // each brings its own.
    binder.Bind("ActionPastePageExecute", [currentPrint, inBracket](const TOperationTarget& t) {
        if (TPrintDef* print = currentPrint())
            inBracket([&] { PastePage(t, *print); });
    });
}

// Modes 1 and 3 mean the same as in TransferDecoToFrames; its mode 2, the frames of the current
// print area, has no action here. Removing a decoration is a separate command on the current
// frame, not a transfer of an empty one.
void TPhotoBookBase::BindDecoActions(TElementActionBinder& binder)
{
    // The decoration view's decoration onto the selected frames (or the first), every frame of
    // the page, or none onto the current frame.
    for (const auto& [handler, mode] : {std::pair{"ActionTransferDecoExecute", 1}, std::pair{"ActionTransferDecoToPageExecute", 3}})
        binder.Bind(handler, [this, mode = mode](const TOperationTarget& t) {
            // With no decoration view or nothing chosen in it, the transfer does nothing; it does
            // not clear the frames.
            const TPictureMask* deco = m_templateViews != nullptr ? m_templateViews->SelectedDeco() : nullptr;
            if (deco != nullptr && t.Designer != nullptr)
                TransferDeco(t, deco, mode, true);
        });
    binder.Bind("ActionRemoveDecoExecute", [this](const TOperationTarget& t) {
        const TGraphicArea* area = t.Designer ? t.Designer->GetCurrentElement() : nullptr;
        auto* frame = area ? dynamic_cast<TPictureDef*>(area->GetDef()) : nullptr;
        // The null mask is what takes the decoration away. The command stores the change in the
        // undo buffer, hence the check for one.
        if (frame != nullptr && FDocument && t.Buffer)
            ExecuteCommand(std::make_unique<TSetDecoCommand>(FDocument.get(), frame, nullptr, t.Buffer, t.MakeContext()));
    });
}

// Takes the document from the label itself, not from FDocument. A null label, a label that belongs
// to no document or a missing undo buffer leaves the text unchanged, so no change is made that
// could not be undone. The text goes into the command as UTF-8.
void TPhotoBookBase::SetTextInfoUndoable(TLabelDef* label, const QString& text, uint8_t alignment, const TWOCFont& font)
{
    TMultiPageDef* document = label != nullptr ? label->GetOwnerDocument() : nullptr;
    if (document == nullptr || !FUndoBuffer)
        return;
    ExecuteCommand(std::make_unique<TSetTextInfoCommand>(document, label, text.toUtf8(), alignment, font,
                                                         FUndoBuffer.get(), CreateEditingContext()));
}

// Follows the same rules as SetTextInfoUndoable, for the font of a vector panel: the owner
// document comes from the panel, and without it or an undo buffer nothing happens.
void TPhotoBookBase::SetVectorPanelFontUndoable(TVectorPanelDef* panel, const TWOCFont& font)
{
    TMultiPageDef* document = panel != nullptr ? panel->GetOwnerDocument() : nullptr;
    if (document == nullptr || !FUndoBuffer)
        return;
    ExecuteCommand(std::make_unique<TSetVectorPanelFontCommand>(document, panel, font, FUndoBuffer.get(),
                                                                CreateEditingContext()));
}

} // namespace woc
