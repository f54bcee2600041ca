#pragma once
// The keywords of a photo: the list read from the file (IPTC keywords merged with the EXIF XP
// keywords) and, once the user changed something, the edited list that SaveToFile writes back.
//
// Picture items share one keywords object (a clone sees the edits of its original), so they
// hold it as TKeywordsRef. The object itself is not locked: the scan threads load it before the
// picture reaches the main thread, and after that only the main thread touches it.

#include "imaging/files/exif_helpers.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "imaging/files/image_utils.h"

namespace woc {

class TKeywords {
public:
    TKeywords() = default;

    // As read from the file; none before loading or when the file had none.
    std::optional<QStringList> FileKeywords;
    // After user changes; none while unchanged.
    std::optional<QStringList> EditedKeywords;

    // The count of the edited list when there is one, else of the file list, else 0.
    int32_t GetCount() const;
    // Keyword `index` (0-based) of the edited list when there is one, else of the file list.
    // Raises code 1 for an index out of range.
    QString GetKeyword(int32_t index) const;
    // The current keywords (edited list, else file list, else empty).
    QStringList GetKeywords() const;
    // Index of `text` in the current keywords, ignoring letter case; -1 when absent.
    int32_t IndexOfKeyword(const QString& text) const;
    // Edits are pending.
    bool IsModified() const;
    // The edited list, made as a copy of the file list (or empty) when missing.
    QStringList& EditList();
    // Drops pending edits; the file list stays.
    void DiscardEdits();

    // False for an empty text or one already present (ignoring letter case); else appends it to
    // the edited list.
    bool AddKeyword(const QString& text);
    // Deletes the keyword (found ignoring letter case) from the edited list, which is made first
    // when needed; False when it is not there.
    bool RemoveKeyword(const QString& text);

    // Reads the IPTC keywords and adds the XP keywords not yet among them. Never raises.
    void LoadFromFile(const QString& fileName);
    // The same out of the file's metadata read already (the readers installed in place of the
    // files' own read the file instead). Never raises.
    void LoadFromMetadata(const QString& fileName, const TPhotoFileMetadata& metadata);
    // Writes pending edits into the XP and then the IPTC keywords of the file; the edited list
    // becomes the file list. Nothing happens without edits. On a failure the writer's exception
    // passes through and the edits are kept.
    void SaveToFile(const QString& fileName);

    // The current keywords as comma text.
    QString GetCommaText() const;

private:
    // Adds the XP keywords not yet among the file's keywords.
    void Merge(const std::optional<QStringList>& xp);
};

using TKeywordsRef = std::shared_ptr<TKeywords>;

// The keyword readers and writers of the image files. Readers answer none when the file has no
// such keywords or cannot be read (a reader may also raise; TKeywords then treats the list as
// none). Writers raise on failure. A member left empty falls back to the image files' own IPTC
// and EXIF XP keyword functions; tests install their own.
struct TKeywordFileAccess {
    std::function<std::optional<QStringList>(const QString& fileName)> GetIPTCKeywords;
    std::function<void(const QString& fileName, const QStringList& keywords)> SetIPTCKeywords;
    std::function<std::optional<QStringList>(const QString& fileName)> ReadXPKeywords;
    std::function<void(const QString& fileName, const QStringList& keywords)> WriteXPKeywords;
};

// Installs the process-wide keyword readers and writers (set once at start-up).
void SetKeywordFileAccess(const TKeywordFileAccess& access);
// Readers other than the image files' own are installed.
bool KeywordReadersReplaced();
// The installed functions, every member filled.
TKeywordFileAccess GetKeywordFileAccess();

} // namespace woc
