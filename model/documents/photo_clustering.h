#pragma once
// Grouping photos that belong together before they are spread over the pages of a photo book
// (and when the browser groups a folder's photos into events): photos taken close together in
// time (or, on request, of similar file size or resolution) form one cluster, and a gap that is
// large compared with the gaps around it starts a new one.
//
// The values are read once from the metadata database when a photo is added; the clustering
// itself only compares and sums them. Main thread or one caller thread per object.

#include "imaging/server/photo_file_data.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

namespace woc {

class TMetaDataSource;

class TPhotoFileDataEx : public TPhotoFileData {
public:
    std::unique_ptr<TPhotoFileData> Clone() const override { return std::make_unique<TPhotoFileDataEx>(*this); }

    // The EXIF capture date when there is one, else the file's modification date (days).
    double Date = 0;
    // Bytes, the low 32 bits of the file size.
    uint32_t FileSize = 0;
    // Width x height / 1,000,000; -1 when unknown.
    float Megapixels = -1;
    // Width / height; -1 when the height is not above 0.0001.
    float AspectRatio = -1;
    int32_t ClusterNumber = -1;
    // ln of the gap to the next photo (0 for the last photo).
    long double LogGap = 0;
    // LogGap divided by the local threshold (0 for the last photo).
    long double GapRatio = 0;
    // The position in the clustered list as the photo book arrangement keeps it; -1 blank.
    int32_t ListIndex = 0;
    // Rank of the photo's folder by its earliest photo (per-folder clustering).
    int32_t FolderIndex = 0;
    // The caller's object (the browser keeps its grouped item here); not owned.
    void* Data = nullptr;
};

class TPhotoFileListEx : public TPhotoFileList {
public:
    // The records read from the metadata source given, or the process-wide database.
    explicit TPhotoFileListEx(TMetaDataSource* metaData = nullptr);

    // Appends a record for the photo (an empty path gives size 0, date 0, megapixels and aspect
    // -1; so does a photo whose metadata cannot be read, except for its name).
    TPhotoFileDataEx* AddFile(const QString& path);
    TPhotoFileDataEx* AddFileWithData(const QString& path, void* data);
    // Clears the list and adds each path.
    void AddFiles(const QStringList& paths);
    TPhotoFileDataEx* GetItem(int index) const;
    // A new record with all fields of the given one, appended.
    TPhotoFileDataEx* AddCopy(const TPhotoFileDataEx& record);
    // Clears the list and appends copies of all records of the other list.
    void CopyFrom(const TPhotoFileListEx& list);
    // Reorders the records; equal ones keep their order.
    void StableSort(const std::function<bool(const TPhotoFileDataEx&, const TPhotoFileDataEx&)>& less);

private:
    TMetaDataSource* MetaDataSource() const;

    TMetaDataSource* m_metaData = nullptr;
};

class TOstrevoClustering {
public:
    // 0 date, 1 file size, 2 megapixels.
    TOstrevoClustering(const TPhotoFileListEx& photos, uint8_t sortKey, bool ignoreFolders, long double sensitivity,
                       int32_t windowExtra);
    ~TOstrevoClustering();
    TOstrevoClustering(const TOstrevoClustering&) = delete;
    TOstrevoClustering& operator=(const TOstrevoClustering&) = delete;

    // The photos, ordered, each with its ClusterNumber, LogGap and GapRatio. The list belongs to
    // this object: callers take what they need before freeing it. Another sort key raises
    // EWOCException 704.
    TPhotoFileListEx* Execute();

    std::unique_ptr<TPhotoFileListEx> Photos;
    uint8_t SortKey = 0;
    // False with the date key: photos of different folders are clustered apart.
    bool IgnoreFolders = false;
    // The photo book uses 1.0: a gap starts a cluster when it is 17^Sensitivity times the
    // geometric mean of the gaps around it.
    long double Sensitivity = 1.0L;
    // The local window reaches WindowExtra + 10 gaps to each side.
    int32_t WindowExtra = 0;

private:
    long double KeyOf(const TPhotoFileDataEx& record, const char* sourceTag) const;
    long double Gap(int index) const;
    void ClusterInOrder();
    bool ClusterPerFolder();
};

// The page-cost impossible to better (a page that cannot be laid out).
constexpr double kImpossibleLayoutCost = 1000000.0;

// Multiplies a page candidate's cost by (e / 0.5)^2, e the mean |GapRatio| (0.01 .. 3) of the
// clustered photos from the page's first photo up to its last: a page that spans a cluster
// boundary gets dearer, one of close photos cheaper. Nothing for a page without photos or an
// impossible cost.
void WeightByGapRatio(double& value, const TPhotoFileListEx& pagePhotos, const TPhotoFileListEx& clustered);

// The folder part of a path (up to the last backslash or slash).
QString PhotoFolderOf(const QString& path);

} // namespace woc
