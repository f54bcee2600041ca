/*
 * Copies, cuts and pastes the selected picture frames and labels of a print area, and binds these
 * operations to the editor's actions. Each action handler builds a fresh environment from the
 * controller and passes it to a free function, which does its work through commands on the shared
 * undo buffer. Cut and paste open an undo group, so their commands and the automatic layout form
 * one step. Because those commands can replace objects, positions are noted as indices beforehand
 * and turned back into pointers afterwards.
 */
#include "editor/photobook/clipboard_actions.h"

#include "app/core/app_settings.h"
#include "app/core/woc_app.h"
#include "editor/designer/designer_areas.h"
#include "editor/designer/product_designer.h"
#include "editor/photobook/editor_actions.h"
#include "editor/photobook/ostrevo_actions.h"
#include "editor/photobook/photobook_editor.h"
#include "model/elements/picture_mask.h"

#include "editor/commands/clipboard_command.h"
#include "editor/commands/clipboard_port.h"
#include "editor/commands/designer_commands.h"
#include "editor/commands/multi_element_information.h"
#include "editor/commands/undo_buffer.h"
#include "foundation/errors/woc_error.h"
#include "foundation/log/log.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"
#include "model/elements/label_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/documents/multi_page_def.h"
#include "model/pages/print_def.h"

#include <algorithm>

namespace woc {

namespace {

// Gives the position of the area's page for a later AreaAt lookup, or -1 when the area belongs to
// no page.
int PageIndexOf(const TPrintDef* area)
{
    const TPageDef* page = area->GetPageDef();
    return page ? page->GetListIndex() : -1;
}

// Counterpart of PageIndexOf and GetListIndex: finds the area that now stands at a remembered
// place. Either index out of range gives null, so callers must test the result; on a page with two
// print areas, indices 0 and 1 are found and 2 is not.
TPrintDef* AreaAt(TMultiPageDef& document, int pageIndex, int printIndex)
{
    if (!document.IsValidPageIndex(pageIndex))
        return nullptr;
    TPageDef* page = document.Pages.GetItem(pageIndex);
    return printIndex >= 0 && printIndex < page->PrintDefs.Count() ? page->PrintDefs.GetItem(printIndex) : nullptr;
}

} // namespace

std::unique_ptr<TXMLDocument> BuildCopyList(const TPrintDef& area, const std::vector<TGraphicDef*>& selected)
{
    auto document = std::make_unique<TXMLDocument>();
    TXMLNode root = document->AddChild("vantilo_copy_paste_list");
    SetAttrFloat(root, "client_h_size", area.HSize, 2, true);
    SetAttrFloat(root, "client_v_size", area.VSize, 2, true);
    SetAttrBool(root, "double_sided", area.IsDoublePage(), true);
    SetAttrBool(root, "left_side", area.IsLeftPage(), true);
    for (TGraphicDef* element : selected) {
        QByteArray name;
        // The node name records the element's kind, and a type matching neither cast is skipped
        // before a node is added for it.
        if (dynamic_cast<TPictureDef*>(element))
            name = "picture_def";
        else if (dynamic_cast<TLabelDef*>(element))
            name = "label_def";
        else
            continue; // vector panels do not travel
        element->SaveTo(root.AddChild(name), TSaveParams{});
    }
    RemoveEmptyXMLNodes(root);
    return document;
}

bool CopySelectedElements(const TClipboardActionEnv& env, TPrintDef* area, const std::vector<TGraphicDef*>& selected)
{
    // The cast relies on ExecuteCommand handing back the command created here. A null result
    // counts as not delivered.
    auto* command = static_cast<TClipboardActionCommand*>(ExecuteCommand(TClipboardActionCommand::CreateForSelection(
        env.Document, env.Clipboard, TClipboardActionCommand::caCopy, BuildCopyList(*area, selected), area, env.UndoBuffer, nullptr)));
    return command && command->Delivered();
}

bool CutSelectedElements(const TClipboardActionEnv& env, TPrintDef* area, const std::vector<TGraphicDef*>& selected)
{
    // The list for the removal is filled with the same two types that BuildCopyList writes, so
    // nothing is removed that was not also copied.
    TMultiElementInformationList elements;
    for (TGraphicDef* element : selected)
        if (dynamic_cast<TPictureDef*>(element) || dynamic_cast<TLabelDef*>(element))
            elements.Add(std::make_unique<TMultiElementInformation>(element));
    // Leaving before the group is opened means that a selection of vector panels alone starts no
    // undo step.
    if (elements.Count() == 0)
        return false;
    // Taken before any command runs, while the area pointer is still known to be good.
    const int pageIndex = PageIndexOf(area);
    const int printIndex = area->GetListIndex();
    // The group lasts until the function returns, so the copy, the removal and the layout below
    // all fall within it.
    TUndoGroup group(*env.UndoBuffer, std::make_unique<TBookChangingCommand>(
                                          env.Document, QStringLiteral("Cut out element."), env.UndoBuffer, nullptr));
    // The copy first: what did not reach the clipboard is not removed.
    auto* command = static_cast<TClipboardActionCommand*>(ExecuteCommand(TClipboardActionCommand::CreateForSelection(
        env.Document, env.Clipboard, TClipboardActionCommand::caCut, BuildCopyList(*area, selected), area, env.UndoBuffer, nullptr)));
    const bool delivered = command && command->Delivered();
    if (!delivered)
        return false;
    ExecuteCommand(std::make_unique<TGraphicRemoveCommand>(env.Document, elements, env.UndoBuffer, nullptr));
    // The area is looked up again by index, since the pointer passed in may no longer be current
    // after the removal. The layout is skipped when that place no longer exists.
    if (env.ApplyAutoLayout)
        if (TPrintDef* current = AreaAt(*env.Document, pageIndex, printIndex))
            env.ApplyAutoLayout(current);
    return true;
}

bool ClipboardHoldsElements(const IClipboard* clipboard)
{
    if (clipboard == nullptr)
        return false;
    // One matching format is enough; the order of the three does not affect the result.
    for (const char* format : {kClipboardFormatMulti, kClipboardFormatLabel, kClipboardFormatPicture})
        if (clipboard->HasFormat(QLatin1String(format)))
            return true;
    return false;
}

std::vector<TGraphicDef*> PasteElements(const TClipboardActionEnv& env, TPrintDef* area)
{
    if (!ClipboardHoldsElements(env.Clipboard))
        return {};
    const int pageIndex = PageIndexOf(area);
    const int printIndex = area->GetListIndex();
    // The pasted elements by place: the automatic layout may rebuild the area they are on.
    std::vector<TMultiElementInformation> places;
    bool tooMany = false;
    {
        // The inner block ends the group before the warning appears and before the result pointers
        // are looked up, so both happen after the step is complete.
        TUndoGroup group(*env.UndoBuffer, std::make_unique<TBookChangingCommand>(
                                              env.Document, QStringLiteral("Paste element"), env.UndoBuffer, nullptr));
        std::vector<TGraphicDef*> pasted;
        try {
            ExecuteCommand(TClipboardActionCommand::CreateForPrintArea(env.Document, env.Clipboard, env.MaxElements, &pasted, false,
                                                                       TClipboardActionCommand::caPaste, area,
                                                                       env.UndoBuffer, nullptr));
        } catch (const EWOCException& e) {
            // The group's snapshot keeps the page as it was; nothing was inserted.
            LogMessage(QByteArray("Paste refused: ") + e.what());
            tooMany = true;
            // With the list empty, the text check below yields false and the adoption loop does
            // nothing, so a refused paste passes through the rest of the block without effect.
            pasted.clear();
        }
        const bool pastedText = std::any_of(pasted.begin(), pasted.end(),
                                            [](TGraphicDef* e) { return dynamic_cast<TLabelDef*>(e) != nullptr; });
        // This has to come before the layout call further down, which would otherwise still find
        // the automatic layout switched on and rearrange the area around the new text.
        if (pastedText)
            ExecuteCommand(std::make_unique<TOstrevoSwitchCommand>(env.Document, pageIndex, printIndex, false,
                                                                   env.UndoBuffer, nullptr));
        for (TGraphicDef* element : pasted) {
            if (env.AdoptPasted)
                env.AdoptPasted(element);
            // The place is noted after adoption but before the layout, while the element pointer
            // can still be used.
            places.emplace_back(element);
        }
        if (!tooMany && env.ApplyAutoLayout)
            if (TPrintDef* current = AreaAt(*env.Document, pageIndex, printIndex))
                env.ApplyAutoLayout(current);
    }
    if (tooMany) {
        if (env.Warn)
            env.Warn(QString::fromUtf8(kTooManyPastedElements));
        return {};
    }
    std::vector<TGraphicDef*> result;
    if (TPrintDef* current = AreaAt(*env.Document, pageIndex, printIndex))
        for (const TMultiElementInformation& place : places) {
            // The index counts within the list of its own kind, so the kind is checked first. An
            // index past the end is dropped: index 2 in an area with two labels yields nothing,
            // and the result may then be shorter than what was pasted.
            const int i = place.ElementIndex;
            if (place.Kind == TMultiElementInformation::kTextLabel && i >= 0 && i < current->LabelDefs.Count())
                result.push_back(current->LabelDefs.GetItem(i));
            else if (place.Kind == TMultiElementInformation::kPictureFrame && i >= 0 && i < current->PictureDefs.Count())
                result.push_back(current->PictureDefs.GetItem(i));
        }
    return result;
}

// ---- The controller's clipboard actions ----

TClipboardActionEnv TPhotoBookBase::ClipboardActionEnv()
{
    TClipboardActionEnv env;
    env.Document = FDocument.get();
    env.UndoBuffer = FUndoBuffer.get();
    IEditorApplication* app = Application();
    // Without an application the clipboard stays null, which ClipboardHoldsElements reports as
    // nothing to paste.
    env.Clipboard = app ? app->Clipboard() : nullptr;
    // Read each time an environment is built, so a changed setting applies from the next action
    // on; 100 is used when there is no application.
    env.MaxElements = app ? ReadIntSetting(app->Settings(), "max_copypaste_elements", 100) : 100;
    env.ApplyAutoLayout = [this](TPrintDef* area) { TOstrevoActions(*this).ApplyOstrevoIfEnabled(area, 1, 0); };
    env.AdoptPasted = [this](TGraphicDef* element) {
        auto* frame = dynamic_cast<TPictureDef*>(element);
        // Labels, frames without a mask and an editor without a mask list need no adoption.
        if (frame == nullptr || !frame->PictureMask || !FMasks)
            return;
        // The mask joins the editor's list before the variant switch, so that the switch already
        // works with that list as its owner.
        frame->PictureMask->SetOwnerList(FMasks.get());
        frame->SwitchMaskVariantIfNeeded();
    };
    env.Warn = [this](const QString& text) {
        // The application is fetched again when the warning is due instead of being captured, so
        // no stale pointer is kept.
        if (IEditorApplication* app = Application())
            app->ShowMessageDialogW(text, mlLeft, mkWarning, {TAppMsgDlgBtn::bOK}, 0, 0);
    };
    return env;
}

// The handlers capture this controller by pointer, so it must outlive their use in the actions.
// The local lambda is captured by value because it goes out of scope when binding ends.
void TPhotoBookBase::BindClipboardActions(TEditorActions& actions)
{
    // Each runs on the designer's selection in its current print area.
    const auto current = [this]() -> TPrintDef* {
        // The document and undo buffer are tested here because cut and paste dereference both
        // without a check of their own.
        if (m_controls.ProductDesigner == nullptr || !FDocument || !FUndoBuffer)
            return nullptr;
        TPrintArea* area = m_controls.ProductDesigner->GetCurrentPrintArea();
        return area ? area->GetPrintDef() : nullptr;
    };
    actions.SetHandler("ActionClipboardCopyExecute", [this, current] {
        TPrintDef* area = current();
        // No area gives an empty selection, so the single test below also keeps a null area from
        // being dereferenced in BuildCopyList.
        const std::vector<TGraphicDef*> selected = area ? m_controls.ProductDesigner->GetSelectedDefs() : std::vector<TGraphicDef*>();
        if (!selected.empty())
            CopySelectedElements(ClipboardActionEnv(), area, selected);
    });
    actions.SetHandler("ActionClipboardCutExecute", [this, current] {
        TPrintDef* area = current();
        const std::vector<TGraphicDef*> selected = area ? m_controls.ProductDesigner->GetSelectedDefs() : std::vector<TGraphicDef*>();
        if (!selected.empty())
            CutSelectedElements(ClipboardActionEnv(), area, selected);
    });
    actions.SetHandler("ActionClipboardPasteExecute", [this, current] {
        TPrintDef* area = current();
        if (area == nullptr)
            return;
        const std::vector<TGraphicDef*> pasted = PasteElements(ClipboardActionEnv(), area);
        // An empty result, whether from an empty clipboard or a refused paste, leaves the user's
        // present selection untouched.
        if (pasted.empty() || m_controls.ProductDesigner == nullptr)
            return;
        // All pasted elements end up selected, however the paste was asked for.
        m_controls.ProductDesigner->ClearSelection();
        for (TGraphicDef* element : pasted)
            if (IDesignerArea* pastedArea = m_controls.ProductDesigner->FindArea(element))
                m_controls.ProductDesigner->SelectArea(pastedArea, true);
        // Called once after the loop, so listeners see the finished selection and not each
        // intermediate state.
        m_controls.ProductDesigner->SelectionChanged();
    });
}

} // namespace woc
