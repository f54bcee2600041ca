// Protected data files: the scrambled, zip-packed and DES forms undone in memory.
#include "fuzz/fuzz_target.h"

#include "foundation/xml/stored_data.h"

#include <exception>

WOC_FUZZ_TARGET(stored_data)
{
    woc::fuzz::EnsureFuzzEnvironment();
    static const bool keyed = [] {
        woc::SetDataFileCipherKeys("FuzzLabKey", "FuzzOldKey");
        return true;
    }();
    (void)keyed;
    try {
        const QByteArray plain = woc::DecodeStoredBytes(woc::fuzz::InputBytes(data, size), {});
        (void)plain;
    } catch (const std::exception&) {
        // every damaged form raises; that is the reader's documented answer
    }
    return 0;
}
