/*
 * Turns page copy, cut, paste and decoration transfer into commands run against an operation
 * target. Each operation first finds the document through the area or picture it acts on and gives
 * up when there is none. It then hands ExecuteCommand a new command with the target's buffer and a
 * freshly made editing context. CopyPage asks the finished command whether the data was delivered,
 * while PastePage checks the clipboard data before it runs anything.
 */
#include "editor/photobook/page_operations.h"

#include "app/core/woc_app.h"
#include "editor/photobook/editor_application.h"
#include "editor/commands/clipboard_command.h"
#include "editor/commands/clipboard_port.h"
#include "editor/commands/designer_commands.h"
#include "editor/commands/undo_buffer.h"
#include "editor/designer/designer_areas.h"
#include "model/documents/multi_page_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

namespace woc {

namespace {

// Called once for each command, because the returned unique_ptr passes ownership of the context to
// that command.
std::unique_ptr<TEditingContext> ContextOf(const TOperationTarget& target)
{
    return target.MakeContext ? target.MakeContext() : nullptr;
}

IClipboard* ClipboardOf(const TOperationTarget& target)
{
    return target.Application != nullptr ? target.Application->Clipboard() : nullptr;
}

} // namespace

bool CopyPage(const TOperationTarget& target, TPrintDef& area, bool cut, bool* copiedDouble)
{
    TMultiPageDef* document = area.GetDocument();
    TPageDef* page = area.GetPageDef();
    if (document == nullptr || page == nullptr || target.Buffer == nullptr)
        return false;
    // Counted before the command runs, so the caller gets the value even when the clipboard
    // refuses the data. The early return above leaves it untouched.
    if (copiedDouble)
        *copiedDouble = page->PrintDefs.Count() == 1;
    auto* command = static_cast<TClipboardActionCommand*>(ExecuteCommand(std::make_unique<TClipboardActionCommand>(
        document, ClipboardOf(target), false, cut ? TClipboardActionCommand::caCut : TClipboardActionCommand::caCopy, &area, target.Buffer,
        ContextOf(target))));
    return command != nullptr && command->Delivered();
}

bool PastePage(const TOperationTarget& target, TPrintDef& area)
{
    IClipboard* clipboard = ClipboardOf(target);
    TMultiPageDef* document = area.GetDocument();
    TPageDef* page = area.GetPageDef();
    if (document == nullptr || page == nullptr || target.Buffer == nullptr)
        return false;
    const QString format = QString::fromLatin1(kClipboardFormatPrintDef);
    const bool offered = clipboard != nullptr && clipboard->HasFormat(format);
    const QByteArray data = offered ? clipboard->Data(format) : QByteArray();
    // The test order matters: data that was not offered skips the check and still runs the paste,
    // while offered but empty data is refused without being passed to PastedPageFits.
    if (offered
        && (data.isEmpty()
            || !PastedPageFits(data, QSizeF(area.GetHSize(), area.GetVSize()), page->PrintDefs.Count()))) {
        if (IEditorApplication* app = target.Application)
            app->ShowMessageDialog(PageDoesNotFitMessage(), mlLeft, mkWarning, {TAppMsgDlgBtn::bOK}, 0, 0);
        return false;
    }
    ExecuteCommand(std::make_unique<TClipboardActionCommand>(document, clipboard, false, TClipboardActionCommand::caPaste, &area,
                                                             target.Buffer, ContextOf(target)));
    return true;
}

void TransferDeco(const TOperationTarget& target, const TPictureMask* deco, int mode, bool continueAfterDrop)
{
    TransferDecoToFrames(target, mode, continueAfterDrop, [&](TGraphicArea* frame) {
        auto* picture = frame ? dynamic_cast<TPictureDef*>(frame->GetDef()) : nullptr;
        TMultiPageDef* document = picture && picture->GetOwnerPage() ? picture->GetOwnerPage()->GetDocument() : nullptr;
        // The document is null for a missing frame, a frame that holds no picture, or a picture
        // without a page. Removing a decoration skips the mask test, so it works on any picture.
        if (document == nullptr || (deco != nullptr && !picture->CanApplyMask()))
            return false;
        ExecuteCommand(std::make_unique<TSetDecoCommand>(document, picture, deco, target.Buffer, ContextOf(target)));
        return true;
    });
}

} // namespace woc
