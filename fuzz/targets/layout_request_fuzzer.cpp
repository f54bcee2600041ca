// The automatic-layout library's request record, as the binding hands it over.
#include "fuzz/fuzz_target.h"

#include "layout_engine.h"

WOC_FUZZ_TARGET(layout_request)
{
    return woc::quillmar::FuzzLayoutRequest(data, size);
}
