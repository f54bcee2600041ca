// The page format another program may have put on the clipboard (UTF-16 XML holding a print area)
// and the fit check of the page paste.
#include "fuzz/fuzz_target.h"

#include "editor/photobook/element_operations.h"
#include "model/pages/print_def.h"

WOC_FUZZ_TARGET(pasted_page)
{
    woc::fuzz::EnsureFuzzEnvironment();
    const QByteArray input = woc::fuzz::InputBytes(data, size);
    // Whatever the bytes, the readers answer; they raise nothing.
    if (std::unique_ptr<woc::TPrintDef> print = woc::ReadPastedPrintArea(input))
        (void)print->GetHSize();
    (void)woc::PastedPageFits(input, QSizeF(100, 100), 2);
    return 0;
}
