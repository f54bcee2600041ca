// The file list of a drop from another program: the bytes as its "text/uri-list".
#include "fuzz/fuzz_target.h"

#include "imaging/server/photo_file_data.h"

#include <QMimeData>

WOC_FUZZ_TARGET(drop_file_names)
{
    woc::fuzz::EnsureFuzzEnvironment();
    QMimeData drop;
    drop.setData(QStringLiteral("text/uri-list"), woc::fuzz::InputBytes(data, size));
    drop.setData(QString::fromLatin1(woc::kPointerClipboardFormatName), woc::fuzz::InputBytes(data, size).left(4));
    const auto files = woc::ReadDroppedFiles(&drop);
    (void)files->GetFileNames();
    return 0;
}
