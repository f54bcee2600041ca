// The backup register in the user's config folder, which any program of the user can change:
// read, asked about a file, extended and written again, and the written form reads back alike.
#include "fuzz/fuzz_target.h"

#include "browser/organizer/backup_register.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

WOC_FUZZ_TARGET(backup_register)
{
    const QString folder = woc::fuzz::ScratchFolder();
    const QString fileName = QDir(folder).filePath(QStringLiteral("backup_register"));
    const QString copyName = QDir(folder).filePath(QStringLiteral("backup_register_copy"));
    {
        QFile file(fileName);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(woc::fuzz::InputBytes(data, size));
    }
    woc::TBackupRegister reg(fileName);
    reg.NeedsBackup(fileName);
    const int count = reg.Count();
    QFile::remove(copyName);
    if (QFile::copy(fileName, copyName)) {
        woc::TBackupRegister copy(copyName);
        if (copy.Count() != count)
            std::abort(); // the same bytes read the same
        if (copy.Save() && woc::TBackupRegister(copyName).Count() != count)
            std::abort(); // what it writes reads back whole
    }
    return 0;
}
