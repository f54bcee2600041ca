#pragma once
// Counts how many photo elements show each temporary picture file (a copy made for ordering, a
// turned or rendered picture under the temporary folder) and deletes the file when the last one
// lets go of it; files still counted are deleted when the manager ends with the program.
//
// Names are full paths looked up ignoring case; temporary names are unique (GUID-based), so two
// names that differ only in case are taken as one file.
//
// Thread: photos may be freed by render and preview threads, so every operation takes the
// manager's mutex. No operation raises; failed deletions show only in the Boolean results.

#include <QString>

#include <cstdint>
#include <mutex>
#include <vector>

namespace woc {

class TTempFileManager {
public:
    TTempFileManager();
    // DeleteAll.
    ~TTempFileManager();
    TTempFileManager(const TTempFileManager&) = delete;
    TTempFileManager& operator=(const TTempFileManager&) = delete;

    // Appends the name with count 1, or counts it once more. Nothing is checked on disk.
    void AddReference(const QString& fileName);
    // False for an unknown name. Otherwise one reference less: true while others remain; at 0
    // the entry goes through DeleteEntry and its result is returned.
    bool Release(const QString& fileName);
    // False for an index outside the list. Deletes the file, drops the entry whatever happened,
    // and returns whether the deletion succeeded (a file already gone did not).
    bool DeleteEntry(int index);
    // Deletes every listed file, first to last, ignoring failures, and empties the list.
    void DeleteAll();

    int Count() const;
    // The reference count of the name, 0 when it is not listed.
    int32_t ReferenceCount(const QString& fileName) const;

private:
    struct Entry {
        QString FileName;
        int32_t References = 0;
    };
    int IndexOfLocked(const QString& fileName) const;
    bool DeleteEntryLocked(int index);

    mutable std::mutex m_mutex;
    std::vector<Entry> Files;
};

// The process-wide manager, made on first use (thread-safe) and freed at program end.
TTempFileManager& GetTempFileManager();

} // namespace woc
