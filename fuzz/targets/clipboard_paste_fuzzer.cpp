// Clipboard data as any program may leave it under our four formats: the bytes are read as the
// editor reads them and pasted into a small collage page, once per format.
#include "fuzz/fuzz_target.h"

#include "editor/commands/clipboard_command.h"
#include "editor/commands/clipboard_port.h"
#include "model/documents/multi_page_def.h"
#include "model/elements/photo_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <exception>

namespace {

void PasteAs(const char* format, const QByteArray& bytes)
{
    woc::TMemoryClipboard clipboard;
    clipboard.Content.Formats.emplace_back(format, bytes);

    woc::TMultiPageDef document;
    auto page = std::make_unique<woc::TPageDef>(&document);
    page->HCenter = 100;
    page->VCenter = 50;
    page->HSize = 200;
    page->VSize = 100;
    page->Collage = true;
    woc::TPageDef* raw = document.Pages.GetItem(document.InsertPage(std::move(page), -1));
    auto area = std::make_unique<woc::TPrintDef>(raw);
    area->HCenter = 100;
    area->VCenter = 50;
    area->HSize = 200;
    area->VSize = 100;
    raw->InsertPrintDef(std::move(area), -1);
    woc::TPrintDef* print = raw->PrintDefs.GetItem(0);

    woc::TUndoBuffer buffer(10);
    std::vector<woc::TGraphicDef*> pasted;
    try {
        // Twice: the second paste lands on the first and cascades.
        for (int i = 0; i < 2; ++i)
            woc::ExecuteCommand(woc::TClipboardActionCommand::CreateForPrintArea(
                &document, &clipboard, 100, &pasted, false, woc::TClipboardActionCommand::caPaste, print, &buffer, nullptr));
        if (buffer.CanUndo())
            buffer.Undo();
    } catch (const std::exception&) {
        // too many elements, a cascade without end, unreadable attribute values
    }
}

} // namespace

WOC_FUZZ_TARGET(clipboard_paste)
{
    woc::fuzz::EnsureFuzzEnvironment();
    // Picture sizes come from a fixed answer: pasting must not open the files the data names.
    static const bool ready = [] {
        woc::SetImageInfoSource([](const QString&, bool, int32_t& w, int32_t& h) {
            w = 3000;
            h = 2000;
            return true;
        });
        return true;
    }();
    (void)ready;
    const QByteArray input = woc::fuzz::InputBytes(data, size);
    // Seeds are UTF-8 files: the bytes go on the clipboard as the UTF-16 a program would put there.
    const QByteArray bytes = woc::ClipboardXMLBytes(QString::fromUtf8(input));
    for (const char* format : {woc::kClipboardFormatMulti, woc::kClipboardFormatLabel, woc::kClipboardFormatPicture,
                               woc::kClipboardFormatPrintDef})
        PasteAs(format, bytes);
    return 0;
}
