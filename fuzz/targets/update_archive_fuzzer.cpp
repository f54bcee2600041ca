// A downloaded update archive: its directory is checked and its entries unpacked below a scratch
// folder; nothing may land outside it.
#include "fuzz/fuzz_target.h"

#include "foundation/errors/woc_error.h"
#include "ordering/update/update_files.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

WOC_FUZZ_TARGET(update_archive)
{
    woc::fuzz::EnsureFuzzEnvironment();
    const QString root = woc::fuzz::ScratchFolder() + QStringLiteral("/update_archive");
    QDir(root).removeRecursively();
    QDir().mkpath(root + QStringLiteral("/base"));
    const QString archive = root + QStringLiteral("/archive.zip");
    {
        QFile file(archive);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(woc::fuzz::InputBytes(data, size));
    }
    try {
        const QStringList written = woc::UnpackUpdateArchive(archive, root + QStringLiteral("/base"));
        for (const QString& path : written)
            if (!path.startsWith(root + QStringLiteral("/base/")))
                std::abort(); // an entry escaped the base folder
    } catch (const woc::EWOCException&) {
        // 1506 (an unsafe or damaged entry) or 1505 (a file that cannot be written)
    }
    // Nothing beside the archive and the base folder.
    if (QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden).size() > 2)
        std::abort();
    QDir(root).removeRecursively();
    return 0;
}
