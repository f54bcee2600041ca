/*
 * Holds a photo's keywords as two optional lists, the one read from the file and the one the user
 * edited, and answers queries from the edited list as soon as it exists. The first edit copies the
 * file list, and saving writes that copy out and turns it into the new file list. Files are
 * reached through a replaceable set of functions guarded by its own mutex. Each load or save takes
 * a copy of that set first, so the mutex is not held while a file is read or written.
 */
#include "imaging/server/keywords.h"

#include "foundation/errors/woc_error.h"
#include "imaging/files/exif_helpers.h"
#include "imaging/files/image_utils.h"

#include <mutex>

namespace woc {

namespace {

std::mutex g_accessLock;
TKeywordFileAccess g_access;

int32_t IndexIn(const QStringList& list, const QString& text)
{
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list.at(i).compare(text, Qt::CaseInsensitive) == 0)
            return static_cast<int32_t>(i);
    return -1;
}

// A reader's answer; a raising reader counts as finding nothing.
std::optional<QStringList> ReadQuietly(const std::function<std::optional<QStringList>(const QString&)>& reader,
                                       const QString& fileName)
{
    try {
        return reader(fileName);
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

int32_t TKeywords::GetCount() const
{
    if (EditedKeywords)
        return static_cast<int32_t>(EditedKeywords->size());
    if (FileKeywords)
        return static_cast<int32_t>(FileKeywords->size());
    return 0;
}

QString TKeywords::GetKeyword(int32_t index) const
{
    const QStringList* list = EditedKeywords ? &*EditedKeywords : (FileKeywords ? &*FileKeywords : nullptr);
    if (!list || index < 0 || index >= list->size())
        throw EWOCException::CreateCode(kErrorGeneral, "Keywords.TKeywords.GetKeyword",
                                        "keyword index out of range: " + QByteArray::number(index));
    return list->at(index);
}

QStringList TKeywords::GetKeywords() const
{
    if (EditedKeywords)
        return *EditedKeywords;
    if (FileKeywords)
        return *FileKeywords;
    return {};
}

int32_t TKeywords::IndexOfKeyword(const QString& text) const
{
    if (EditedKeywords)
        return IndexIn(*EditedKeywords, text);
    if (FileKeywords)
        return IndexIn(*FileKeywords, text);
    return -1;
}

bool TKeywords::IsModified() const
{
    // An edited list that is empty still counts as a change: it says that the user removed the
    // last keyword, which SaveToFile has to write.
    return EditedKeywords.has_value();
}

QStringList& TKeywords::EditList()
{
    if (!EditedKeywords)
        EditedKeywords = FileKeywords ? *FileKeywords : QStringList();
    return *EditedKeywords;
}

void TKeywords::DiscardEdits()
{
    EditedKeywords.reset();
}

bool TKeywords::AddKeyword(const QString& text)
{
    // The check comes before EditList, because EditList creates the edited list and a refused
    // keyword would then make the photo look modified.
    if (text.isEmpty() || IndexOfKeyword(text) >= 0)
        return false;
    EditList().append(text);
    return true;
}

bool TKeywords::RemoveKeyword(const QString& text)
{
    const int32_t index = IndexOfKeyword(text);
    if (index < 0)
        return false;
    // The index was found in the current list; when EditList has to make the copy first, the copy
    // keeps the order, so the index still fits.
    EditList().removeAt(index);
    return true;
}

void TKeywords::LoadFromFile(const QString& fileName)
{
    const TKeywordFileAccess access = GetKeywordFileAccess();
    if (FileKeywords) {
        FileKeywords.reset();
        EditedKeywords.reset();
    }
    FileKeywords = ReadQuietly(access.GetIPTCKeywords, fileName);
    // IPTC goes first because Merge appends: its keywords keep their order and the XP ones follow.
    Merge(ReadQuietly(access.ReadXPKeywords, fileName));
}

void TKeywords::LoadFromMetadata(const QString& fileName, const TPhotoFileMetadata& metadata)
{
    if (KeywordReadersReplaced()) {
        LoadFromFile(fileName);
        return;
    }
    FileKeywords = metadata.IPTCKeywords;
    EditedKeywords.reset();
    Merge(metadata.XPKeywords);
}

void TKeywords::Merge(const std::optional<QStringList>& xp)
{
    if (!xp || xp->isEmpty())
        return;
    if (!FileKeywords) {
        FileKeywords = *xp;
        return;
    }
    // The search runs over the growing list, so a keyword repeated within the XP list is added
    // once. IPTC "Sea, Sun" with XP "sun, Sky, sky" gives "Sea, Sun, Sky".
    for (const QString& keyword : *xp)
        if (IndexIn(*FileKeywords, keyword) < 0)
            FileKeywords->append(keyword);
}

void TKeywords::SaveToFile(const QString& fileName)
{
    if (!EditedKeywords)
        return;
    const TKeywordFileAccess access = GetKeywordFileAccess();
    access.WriteXPKeywords(fileName, *EditedKeywords);
    access.SetIPTCKeywords(fileName, *EditedKeywords);
    // The lists change after both writers have returned. An emptied list becomes none, the same
    // state as a file without keywords.
    if (EditedKeywords->isEmpty())
        FileKeywords.reset();
    else
        FileKeywords = std::move(*EditedKeywords);
    // Moving the list out leaves the optional filled, so without this reset IsModified would stay
    // true.
    EditedKeywords.reset();
}

QString TKeywords::GetCommaText() const
{
    return KeywordsToCommaText(GetKeywords());
}

void SetKeywordFileAccess(const TKeywordFileAccess& access)
{
    std::lock_guard guard(g_accessLock);
    g_access = access;
}

bool KeywordReadersReplaced()
{
    std::lock_guard guard(g_accessLock);
    return static_cast<bool>(g_access.GetIPTCKeywords) || static_cast<bool>(g_access.ReadXPKeywords);
}

TKeywordFileAccess GetKeywordFileAccess()
{
    // The copy is made under the lock and its gaps are filled outside it; g_access keeps its empty
    // members, which KeywordReadersReplaced relies on.
    TKeywordFileAccess result;
    {
        std::lock_guard guard(g_accessLock);
        result = g_access;
    }
    if (!result.GetIPTCKeywords)
        result.GetIPTCKeywords = &TImageUtils::GetIPTCKeywords;
    if (!result.ReadXPKeywords)
        result.ReadXPKeywords = &ReadXPKeywords;
    if (!result.SetIPTCKeywords)
        result.SetIPTCKeywords = &TImageUtils::SetIPTCKeywords;
    if (!result.WriteXPKeywords)
        result.WriteXPKeywords = &WriteXPKeywords;
    return result;
}

} // namespace woc
