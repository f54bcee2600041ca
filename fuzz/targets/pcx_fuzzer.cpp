// PCX pictures.
#include "fuzz/fuzz_target.h"

#include "imaging/formats/pcx_reader.h"

// Decodes the whole picture only when its header can be read; an input with a refused header stops
// there.
WOC_FUZZ_TARGET(pcx)
{
    woc::fuzz::EnsureFuzzEnvironment();
    const QByteArray bytes = woc::fuzz::InputBytes(data, size);
    woc::TPcxHeader header;
    if (woc::ReadPcxHeader(bytes, header))
        (void)woc::DecodePcx(bytes);
    return 0;
}
