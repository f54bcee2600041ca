/*
 * Replaces the two interfaces through which the organizer reaches its picture grid and the disc
 * recorder, so that tests need neither. The view keeps its pictures in a vector and applies the
 * stored filter anew at every GridPictures call. The recorder answers from fields that a test sets
 * beforehand and notes calls in counters and lists. Everything happens within the call, so the
 * results can be read right after it.
 */
#pragma once
// Fakes of the organizer's folder view and disc recorder.

#include "browser/organizer/ctx_organizing.h"

#include <QStringList>

#include <vector>

namespace woc::test {

// A folder source of pictures with keywords; the grid shows those passing the filter.
class TFakeOrganizerView : public IOrganizerView {
public:
    QString FolderValue = QStringLiteral("/pictures");
    std::vector<TOrganizerPicture> Pictures;
    std::function<bool(const TOrganizerPicture&)> Filter;
    int Reloads = 0;

    // A picture with these file keywords (none: no keywords object).
    TOrganizerPicture& Add(const QString& fileName, std::optional<QStringList> keywords = std::nullopt, bool selected = false)
    {
        TOrganizerPicture picture;
        picture.FileName = fileName;
        // The keywords object is made in either case. Without keywords its FileKeywords stays
        // unset, which is not the same as an empty list.
        picture.Keywords = std::make_shared<TKeywords>();
        picture.Keywords->FileKeywords = std::move(keywords);
        picture.Selected = selected;
        Pictures.push_back(picture);
        // The reference points into the vector, so the next Add may invalidate it.
        return Pictures.back();
    }

    QString Folder() const override { return FolderValue; }
    // The pictures are copies, but they share the Keywords object: a keyword changed through a
    // copy reaches the stored picture, a changed Selected does not.
    std::vector<TOrganizerPicture> SourcePictures() override { return Pictures; }
    std::vector<TOrganizerPicture> GridPictures() override
    {
        std::vector<TOrganizerPicture> shown;
        for (const TOrganizerPicture& picture : Pictures) {
            // Without a filter every picture is shown. The order of Pictures is kept.
            if (!Filter || Filter(picture))
                shown.push_back(picture);
        }
        return shown;
    }
    void SetFilter(std::function<bool(const TOrganizerPicture&)> filter) override { Filter = std::move(filter); }
    void Reload() override { ++Reloads; }
    void SelectFiles(const QStringList& fileNames) override
    {
        // Replaces the selection: a picture not in the list loses its mark. Pictures hidden by the
        // filter are included.
        for (TOrganizerPicture& picture : Pictures)
            picture.Selected = fileNames.contains(picture.FileName);
    }
    int Shown() { return static_cast<int>(GridPictures().size()); }
};

class TFakeBackupRecorder : public IBackupRecorder {
public:
    QStringList Names{QStringLiteral("Save as an ISO-Image")};
    QString Selected;
    // No mode was set yet; a uint8_t mode can never be -1.
    int Multisession = -1;
    bool AllowDvd = false;
    bool MediumOk = true;
    bool Erasable = true;
    int64_t LastNeededKB = -1;
    std::vector<std::pair<QString, QString>> Files; // source, disc path
    int Erases = 0;
    int Writes = 0;

    QStringList Recorders() override { return Names; }
    void SelectRecorder(const QString& name) override { Selected = name; }
    void SetMultisessionMode(uint8_t mode) override { Multisession = mode; }
    void SetAllowDVD(bool allow) override { AllowDvd = allow; }
    // The text and the erasable flag are filled in even when MediumOk is false, so a refused
    // medium can still be described and erased.
    bool CheckMedium(bool, QString& info, bool& erasable, int64_t neededKB) override
    {
        LastNeededKB = neededKB;
        info = QStringLiteral("CD-RW, 700 MB free");
        erasable = Erasable;
        return MediumOk;
    }
    void EraseMedium() override { ++Erases; }
    void ResetFileSet() override { Files.clear(); }
    void ImportLastSession() override {}
    void AddFile(const QString& sourceFile, const QString& discPath) override { Files.emplace_back(sourceFile, discPath); }
    void StartWrite(bool, bool, const QString&) override { ++Writes; }
};

} // namespace woc::test
