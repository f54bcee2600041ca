#include "editor/photobook/clipboard_actions.h"

#include "editor/commands/clipboard_command.h"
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

int PageIndexOf(const TPrintDef* area)
{
    const TPageDef* page = area->GetPageDef();
    return page ? page->GetListIndex() : -1;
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
    auto* command = static_cast<TClipboardActionCommand*>(ExecuteCommand(TClipboardActionCommand::CreateForSelection(
        env.Document, TClipboardActionCommand::caCopy, BuildCopyList(*area, selected), area, env.UndoBuffer, nullptr)));
    return command && command->Delivered();
}

bool CutSelectedElements(const TClipboardActionEnv& env, TPrintDef* area, const std::vector<TGraphicDef*>& selected)
{
    TMultiElementInformationList elements;
    for (TGraphicDef* element : selected)
        if (dynamic_cast<TPictureDef*>(element) || dynamic_cast<TLabelDef*>(element))
            elements.Add(std::make_unique<TMultiElementInformation>(element));
    if (elements.Count() == 0)
        return false;
    const int pageIndex = PageIndexOf(area);
    const int printIndex = area->GetListIndex();
    bool delivered = false;
    {
        TUndoGroup group(*env.UndoBuffer, std::make_unique<TBookChangingCommand>(
                                              env.Document, QStringLiteral("Cut out element."), env.UndoBuffer, nullptr));
        // The copy first: what did not reach the clipboard is not removed.
        auto* command = static_cast<TClipboardActionCommand*>(ExecuteCommand(TClipboardActionCommand::CreateForSelection(
            env.Document, TClipboardActionCommand::caCut, BuildCopyList(*area, selected), area, env.UndoBuffer,
            nullptr)));
        delivered = command && command->Delivered();
        if (delivered)
            ExecuteCommand(std::make_unique<TGraphicRemoveCommand>(env.Document, elements, env.UndoBuffer, nullptr));
    }
    TPrintDef* current = env.Document->Pages.GetItem(pageIndex) ? env.Document->Pages.GetItem(pageIndex)->PrintDefs.GetItem(printIndex) : nullptr;
    if (delivered && current && env.ApplyAutoLayout)
        env.ApplyAutoLayout(current);
    return delivered;
}

std::vector<TGraphicDef*> PasteElements(const TClipboardActionEnv& env, TPrintDef* area)
{
    const int pageIndex = PageIndexOf(area);
    const int printIndex = area->GetListIndex();
    std::vector<TGraphicDef*> pasted;
    bool tooMany = false;
    {
        TUndoGroup group(*env.UndoBuffer, std::make_unique<TBookChangingCommand>(
                                              env.Document, QStringLiteral("Paste element"), env.UndoBuffer, nullptr));
        try {
            ExecuteCommand(TClipboardActionCommand::CreateForPrintArea(env.Document, env.MaxElements, &pasted, false,
                                                                       TClipboardActionCommand::caPaste, area,
                                                                       env.UndoBuffer, nullptr));
        } catch (const EWOCException& e) {
            // The group's snapshot keeps the page as it was; nothing was inserted.
            LogMessage(QByteArray("Paste refused: ") + e.what());
            tooMany = true;
            pasted.clear();
        }
        const bool pastedText = std::any_of(pasted.begin(), pasted.end(),
                                            [](TGraphicDef* e) { return dynamic_cast<TLabelDef*>(e) != nullptr; });
        if (pastedText)
            ExecuteCommand(std::make_unique<TOstrevoSwitchCommand>(env.Document, pageIndex, printIndex, false,
                                                                   env.UndoBuffer, nullptr));
    }
    if (tooMany) {
        if (env.Warn)
            env.Warn(QString::fromUtf8(kTooManyPastedElements));
        return {};
    }
    if (env.ApplyAutoLayout)
        if (TPageDef* page = env.Document->Pages.GetItem(pageIndex))
            if (TPrintDef* current = page->PrintDefs.GetItem(printIndex))
                env.ApplyAutoLayout(current);
    return pasted;
}

} // namespace woc
