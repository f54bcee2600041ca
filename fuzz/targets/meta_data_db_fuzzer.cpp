// The metadata database file, loaded and saved again.
#include "fuzz/fuzz_target.h"

#include "imaging/server/meta_data_source.h"

#include <QFile>

#include <exception>

WOC_FUZZ_TARGET(meta_data_db)
{
    woc::fuzz::EnsureFuzzEnvironment();
    const QString fileName = woc::fuzz::ScratchFolder() + QStringLiteral("/metadata.db");
    {
        QFile file(fileName);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(woc::fuzz::InputBytes(data, size));
    }
    try {
        woc::TMetaDataSource source(fileName, QStringLiteral("/fuzz/data"));
        (void)source.TotalEntries();
        (void)source.GetDirectories();
        source.Compact();
    } catch (const std::exception&) {
        // a damaged database is the reader's to refuse
    }
    return 0;
}
