#include "browser/organizer/backup_register.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QDir>

namespace woc {

namespace {
// One line per file: size, modification time (ms since the epoch) and the path, tab-separated;
// the path comes last so it may hold anything but a line break.
constexpr char kSeparator = '\t';
} // namespace

TBackupRegister::TBackupRegister(QString fileName)
    : FileNameValue(std::move(fileName))
{
    QFile file(FileNameValue);
    if (FileNameValue.isEmpty() || !file.open(QIODevice::ReadOnly))
        return;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        if (line.endsWith('\n'))
            line.chop(1);
        const QList<QByteArray> parts = line.split(kSeparator);
        if (parts.size() < 3)
            continue;
        bool sizeOk = false;
        bool timeOk = false;
        TEntry entry;
        entry.Size = parts[0].toLongLong(&sizeOk);
        entry.ModifiedMs = parts[1].toLongLong(&timeOk);
        const QString path = QString::fromUtf8(line.mid(parts[0].size() + parts[1].size() + 2));
        if (sizeOk && timeOk && !path.isEmpty())
            Entries.insert(path, entry);
    }
}

bool TBackupRegister::NeedsBackup(const QString& fileName) const
{
    const QFileInfo info(fileName);
    const auto it = Entries.constFind(info.absoluteFilePath());
    if (it == Entries.constEnd())
        return true;
    return it->Size != info.size() || it->ModifiedMs != info.lastModified().toMSecsSinceEpoch();
}

bool TBackupRegister::MarkSaved(const QString& fileName)
{
    const QFileInfo info(fileName);
    // A read-only file keeps counting as unsaved, as it kept its archive attribute; a name with a
    // line break cannot be stored in the register's lines.
    if (!info.isFile() || !info.permissions().testFlag(QFileDevice::WriteOwner) || info.absoluteFilePath().contains(QLatin1Char('\n')))
        return false;
    Entries.insert(info.absoluteFilePath(), TEntry{info.size(), info.lastModified().toMSecsSinceEpoch()});
    return true;
}

bool TBackupRegister::Save() const
{
    if (FileNameValue.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(FileNameValue).absolutePath());
    QSaveFile file(FileNameValue);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (auto it = Entries.constBegin(); it != Entries.constEnd(); ++it) {
        QByteArray line = QByteArray::number(static_cast<qlonglong>(it->Size)) + kSeparator +
                          QByteArray::number(static_cast<qlonglong>(it->ModifiedMs)) + kSeparator + it.key().toUtf8() +
                          '\n';
        file.write(line);
    }
    return file.commit();
}

} // namespace woc
