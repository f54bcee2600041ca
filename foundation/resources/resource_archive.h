#pragma once
// A read-only zip archive of design resources, password-protected entries included. Entry
// names are looked up with '/' as separator (entries stored with '\' are found too), first
// exactly, then ignoring letter case. Only resource_archive.cpp includes libzip.

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

struct zip;
class QIODevice;

namespace woc {

class EResourceArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An entry whose data runs past the size the archive's directory declares for it: damaged, or
// made to fill the disk.
class EArchiveEntrySizeError : public EResourceArchiveError {
public:
    using EResourceArchiveError::EResourceArchiveError;
};

// One entry of the archive's directory as stored: the name with '\' read as '/' (nothing else
// changed, so a leading '/' or ".." parts stay visible), whether it is a folder entry and
// whether it is stored as a symbolic link, and the plain size the directory declares.
struct TArchiveEntry {
    QString Name;
    int64_t Index = 0;
    bool Folder = false;
    bool Link = false;
    int64_t Size = 0;
};

class TResourceArchive {
public:
    // Opens the archive and reads its directory; entries are deciphered with the password
    // (empty: none). Raises EResourceArchiveError when the file is no readable archive.
    static std::unique_ptr<TResourceArchive> Open(const QString& fileName, const QByteArray& password);
    ~TResourceArchive();
    TResourceArchive(const TResourceArchive&) = delete;
    TResourceArchive& operator=(const TResourceArchive&) = delete;

    const QString& FileName() const { return m_fileName; }
    // Whether a file entry of that name exists (exactly or ignoring case).
    bool Contains(const QString& name) const;
    // The entry's plain bytes. Raises EResourceArchiveError for a missing entry, a wrong password
    // or damaged data.
    QByteArray Extract(const QString& name) const;
    // Every entry in stored order, folders and links included.
    std::vector<TArchiveEntry> Entries() const;
    // The plain bytes of the entry at the index; raises as Extract, and EArchiveEntrySizeError
    // when they run past the entry's declared size.
    QByteArray ExtractAt(int64_t index) const;
    // Writes the plain bytes of the entry at the index to `target` as they are inflated, never
    // more than the entry declares: raises EArchiveEntrySizeError as soon as the data runs past
    // its declared size (what was written stays the caller's to discard), EResourceArchiveError
    // as Extract or when the target takes no more.
    void ExtractAtTo(int64_t index, QIODevice& target) const;

private:
    TResourceArchive() = default;
    int64_t Find(const QString& name) const;
    // Hands the entry's plain bytes to `sink` piece by piece, at most `limit` of them in all.
    void ReadEntry(int64_t index, int64_t limit, const std::function<bool(const char*, int64_t)>& sink) const;

    QString m_fileName;
    QByteArray m_password;
    ::zip* m_zip = nullptr;
    QHash<QString, int64_t> m_exact;
    QHash<QString, int64_t> m_folded;
};

} // namespace woc
