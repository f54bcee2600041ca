/*
 * Keeps a list of file names with use counts under one mutex, and removes a file from disk when
 * its count reaches zero or the manager is destroyed. The public methods take the lock first and
 * then call the helpers ending in Locked, which expect it to be held already.
 */
#include "model/elements/temp_file_manager.h"

#include <QFile>

namespace woc {

TTempFileManager::TTempFileManager() = default;

TTempFileManager::~TTempFileManager()
{
    DeleteAll();
}

int TTempFileManager::IndexOfLocked(const QString& fileName) const
{
    for (size_t i = 0; i < Files.size(); ++i) {
        if (Files[i].FileName.compare(fileName, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

void TTempFileManager::AddReference(const QString& fileName)
{
    std::lock_guard lock(m_mutex);
    const int index = IndexOfLocked(fileName);
    if (index < 0)
        Files.push_back(Entry{fileName, 1});
    else
        ++Files[index].References;
}

bool TTempFileManager::Release(const QString& fileName)
{
    std::lock_guard lock(m_mutex);
    const int index = IndexOfLocked(fileName);
    if (index < 0)
        return false;
    if (--Files[index].References > 0)
        return true;
    // The mutex is not recursive, so this goes to the Locked helper; calling DeleteEntry here
    // would lock it a second time in the same thread.
    return DeleteEntryLocked(index);
}

bool TTempFileManager::DeleteEntry(int index)
{
    std::lock_guard lock(m_mutex);
    return DeleteEntryLocked(index);
}

bool TTempFileManager::DeleteEntryLocked(int index)
{
    if (index < 0 || index >= static_cast<int>(Files.size()))
        return false;
    const bool deleted = QFile::remove(Files[index].FileName);
    // Erasing moves the later entries down by one, so an index obtained earlier may name another
    // file afterwards.
    Files.erase(Files.begin() + index);
    return deleted;
}

void TTempFileManager::DeleteAll()
{
    std::lock_guard lock(m_mutex);
    for (const Entry& entry : Files)
        QFile::remove(entry.FileName);
    Files.clear();
}

int TTempFileManager::Count() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(Files.size());
}

int32_t TTempFileManager::ReferenceCount(const QString& fileName) const
{
    std::lock_guard lock(m_mutex);
    const int index = IndexOfLocked(fileName);
    return index < 0 ? 0 : Files[index].References;
}

TTempFileManager& GetTempFileManager()
{
    // Destroyed with the other statics at program end, which deletes the files still counted.
    static TTempFileManager manager;
    return manager;
}

} // namespace woc
