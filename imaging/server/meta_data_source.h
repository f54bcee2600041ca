#pragma once
// The image metadata database: one entry per photo file (size, dates, camera, orientation,
// keywords), grouped by folder, answered from memory and kept between runs in "mdbu.bin" in the
// user's application-data folder. Photos inside the program's data folder are never stored.
//
// Entries are handed out as shared pointers: a caller keeps its entry alive even when another
// thread invalidates or compacts it meanwhile. An entry does not change once it is handed out.
// Every operation of the database takes its lock; the scan threads and the main thread look up
// at the same time.

#include "imaging/server/file_stamp.h"
#include "imaging/server/keywords.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace woc {

// What one read of a photo file gives the scan and the database: the picture's size, its
// metadata (exiv2 parses the file once) and its keywords as TKeywords reads them (the picture and
// its database entry both take them).
struct TPhotoFileFacts {
    TFileStamp Stamp;      // the file's size and date, read first
    bool SizeRead = false; // false: the size could not be read (then all three are 0)
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t BitsPerPixel = 0;
    TPhotoFileMetadata Metadata;
    std::optional<QStringList> FileKeywords;
    QImage Fitted; // the picture fitted into the asked square, when it came with the read
};
// With `fittedEdge` above 0 the read of a JPEG file brings the picture fitted into a square of
// that edge as well (as the image utility's LoadFittedBitmap makes it).
TPhotoFileFacts ReadPhotoFileFacts(const QString& path, int fittedEdge = 0);

class TMetaData {
public:
    // `fileName` may be a full path: only the name part is kept. The keywords are copied (by
    // comma text) into a new keywords object as its edited list; none stays none.
    TMetaData(const QString& fileName, int64_t fileSize, double fileDate, double exifDate, int32_t width,
              int32_t height, const TKeywords* keywords, const QByteArray& camera, const QByteArray& note,
              int32_t number, int32_t orientation);

    QString FileName;       // without folder
    int64_t FileSize = 0;
    double EntryTime = 0;   // when the entry was made (local time)
    double FileDate = 0;    // the file's modification date-time
    double ExifDate = 0;    // the EXIF capture date-time; 0 without one
    int32_t Width = 0;
    int32_t Height = 0;
    std::unique_ptr<TKeywords> Keywords;
    QByteArray Camera;      // make and model, ANSI
    QByteArray Note;        // ANSI; empty in entries made by this program
    int32_t Number = 0;     // 0 in entries made by this program
    bool Stored = true;     // the entry belongs to the database
    int32_t Orientation = 0; // EXIF orientation, 0 when none
};

using TMetaDataRef = std::shared_ptr<const TMetaData>;
using TMetaDataList = std::vector<std::shared_ptr<TMetaData>>;

struct TMetaDirectory {
    QString Folder;         // with trailing '/'
    TMetaDataList Entries;  // oldest first
};

using TMetaInformationList = std::vector<std::unique_ptr<TMetaDirectory>>;

class TMetaDataSource {
public:
    // The format version written into and expected from the file.
    static constexpr float kFormatVersion = 1.1f;
    // Entries kept at most (Compact).
    static constexpr int32_t kMaxEntries = 10000;

    // Loads the database from `fileName` (the file need not exist). Entries inside `dataFolder`
    // are never kept; an empty data folder means none.
    explicit TMetaDataSource(const QString& fileName, const QString& dataFolder = {});
    // Saves the database.
    ~TMetaDataSource();

    TMetaDataSource(const TMetaDataSource&) = delete;
    TMetaDataSource& operator=(const TMetaDataSource&) = delete;

    // The entry of a photo file, or none when the file's picture size cannot be read (or, with
    // `store`, when the file is inside the data folder). With `store` a new entry joins the
    // database, else it is the caller's alone (`Stored` False). With `reload` an entry found in
    // memory is read again from the file when its file date is not 0.
    TMetaDataRef GetMetaData(const QString& path, bool store, bool reload);
    // The same; a missing entry is made from the file's facts when the caller read them already
    // (none: the file is read).
    TMetaDataRef GetMetaData(const QString& path, bool store, bool reload, const TPhotoFileFacts* facts);
    // The entry of `target`, a byte copy of `source` just made, taken from the source's entry when
    // that one is current (same file date and size), with the copy's own date and size; none when
    // the source has no current entry (the copy is then to be read) or the copy is not to be
    // stored. An entry the copy's name has already stays.
    TMetaDataRef RecordCopy(const QString& source, const QString& target);
    // The entry held for the file, without reading the file; none when none is held.
    TMetaDataRef FindMetaData(const QString& path) const;
    // The entry, read again when its file date differs from `fileDate`.
    TMetaDataRef GetValidMetaData(const QString& path, bool store, double fileDate);
    // The same, with the file's facts read already by the caller: a missing or outdated entry is
    // made from them instead of reading the file again.
    TMetaDataRef GetValidMetaData(const QString& path, bool store, double fileDate, const TPhotoFileFacts& facts);
    // The EXIF capture date when the entry has one (`fromExif` True), else the file date. A file
    // without an entry answers its modification date, or 0 when it is missing.
    double GetImageDate(const QString& path, bool& fromExif, bool store);
    double GetImageDateStored(const QString& path);
    // The name other subsystems call it by.
    double GetImageDateChecked(const QString& path) { return GetImageDateStored(path); }
    // Forgets the file's entry.
    void Invalidate(const QString& path);
    // Keeps at most kMaxEntries entries, deleting the oldest entries of the first folders first,
    // and drops empty folders. True when an entry was deleted.
    bool Compact();
    int32_t TotalEntries() const;

    // Reads the file again, replacing what is in memory.
    void Load();
    // Compacts and writes the file (to a temporary file beside it, then renamed). False when it
    // could not be written; the old file then stays.
    bool Save();

    // The program's data folder ("{Data}"); its photos are never stored. Entries already held
    // under it are dropped.
    void SetDataFolder(const QString& dataFolder);
    QString GetDataFolder() const;
    // True when the data folder does not occur in `path`.
    bool IsOutsideDataFolder(const QString& path) const;

    const QString& GetFileName() const { return m_fileName; }
    // A snapshot of the folders and their entries (copies of the lists, shared entries).
    std::vector<TMetaDirectory> GetDirectories() const;

    float Version = kFormatVersion;

private:
    TMetaDirectory* FindDirectoryLocked(const QString& folder, bool create);
    std::shared_ptr<TMetaData> FindEntryLocked(const QString& folder, const QString& name) const;
    // Files a new entry of the folder in the index (a name already there keeps its first entry).
    void IndexEntryLocked(const QString& folder, const std::shared_ptr<TMetaData>& entry);
    // Entries were removed: the index is made again when it is next needed.
    void DropIndexLocked();
    bool IsOutsideDataFolderLocked(const QString& path) const;
    bool CompactLocked();
    int32_t TotalEntriesLocked() const;
    void DropEmptyDirectoriesLocked();
    void DropDataFolderDirectoriesLocked();
    void ReadFileLocked(const QByteArray& data);
    QByteArray WriteFileLocked() const;

    TMetaInformationList Directories;
    // Folder, then name, to the folder's first entry of that name: a scan of a large folder looks
    // every file up, which a walk through the lists would make quadratic. Made on first use.
    mutable QHash<QString, QHash<QString, std::shared_ptr<TMetaData>>> m_index;
    mutable bool m_indexValid = false;
    mutable std::mutex Lock;
    QString m_fileName;
    QString m_dataFolder; // cleaned, with trailing '/'; empty for none
};

// The folder that holds "mdbu.bin"; empty (the default) means the user's application-data
// folder. Takes effect for the database made next.
void SetMetaDataFolder(const QString& folder);
// The full name of the process-wide database file.
QString GetMetaDataFileName();

// The process-wide database, made (and loaded) on first use. An exit of the process that does
// not free it frees it on the way out (atexit), before the log it writes to goes.
TMetaDataSource* GetMetaDataSource();
// Frees the image and directory servers (FreeServers), then frees (and so saves) the
// process-wide database; at the end of the process.
void FreeMetaDataSource();

} // namespace woc
