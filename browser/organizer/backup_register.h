#pragma once
// Which picture files the backup to disc has saved. Windows marked a saved file by clearing its
// archive attribute; Linux has no such attribute (and extended attributes do not survive FAT
// memory cards), so each user keeps a register of saved files with the size and modification
// time they had when written. A file "needs a backup" when it is not registered or has changed
// since. The register is read when made and written only by Save, after a successful write.
//
// Main thread.

#include <QDateTime>
#include <QHash>
#include <QString>

#include <cstdint>

namespace woc {

class TBackupRegister {
public:
    // Reads the register file when it exists (a broken line is skipped).
    explicit TBackupRegister(QString fileName);

    // Not registered, or size or modification time changed since.
    bool NeedsBackup(const QString& fileName) const;
    // Registers the file as it is now; false for a missing or read-only file (never marked).
    bool MarkSaved(const QString& fileName);
    // Writes the register (atomically); false when it could not be written.
    bool Save() const;
    int Count() const { return static_cast<int>(Entries.size()); }

private:
    struct TEntry {
        int64_t Size = 0;
        int64_t ModifiedMs = 0;
    };
    QString FileNameValue;
    QHash<QString, TEntry> Entries; // by absolute file path
};

} // namespace woc
