// The update server's answer: the verdict, then the program update, the direct archives and the
// optional groups with their preview addresses.
#include "fuzz/fuzz_target.h"

#include "foundation/errors/woc_error.h"
#include "foundation/xml/xml_dom.h"
#include "ordering/shared/update_exchange.h"

WOC_FUZZ_TARGET(update_answer)
{
    woc::fuzz::EnsureFuzzEnvironment();
    try {
        woc::TUpdateResult result;
        const auto document = woc::ParseUpdateAnswer(woc::fuzz::InputBytes(data, size), result);
        woc::TUpdateGroupList groups;
        woc::TUpdateFileList direct;
        woc::TUpdateFileList info;
        // Previews are named but never fetched here.
        woc::ReadUpdateLists(*document, groups, direct, info,
                             [](const QString&, const QString& name) { return name.isEmpty() ? QString() : QString(); });
        (void)groups.AnySelected();
        (void)groups.IndexOfApplicationUpdate();
    } catch (const woc::EWOCException&) {
        // 1503 (no verdict) or 1504 (lists that do not read)
    }
    return 0;
}
