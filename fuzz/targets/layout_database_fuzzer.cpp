// The automatic-layout library's layout database files in the photo-book product folders.
#include "fuzz/fuzz_target.h"

#include "layout_database.h"

WOC_FUZZ_TARGET(layout_database)
{
    return woc::quillmar::FuzzLayoutDatabase(data, size);
}
