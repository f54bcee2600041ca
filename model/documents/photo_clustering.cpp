// Photo records with the values the clustering needs, the clustering and the page weighting.

#include "model/documents/photo_clustering.h"

#include "foundation/errors/woc_error.h"
#include "imaging/server/meta_data_source.h"
#include "model/elements/model_helpers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace woc {

namespace {

// ln 17 as the single-precision constant the threshold was tuned with.
constexpr float kLn17 = 2.8332133f;
// A gap that is not above 0 (equal or out-of-order values).
constexpr long double kSmallestGap = 1e-8L;
// Scales a byte difference to mebibytes. Scaling adds the same constant to every ln gap, so it
// moves a gap and its threshold alike; the values it does change are GapRatio and which gaps fall
// back to kSmallestGap.
constexpr long double kMegabyte = 1.0L / 1048576.0L;

} // namespace

// Takes whichever separator comes last, so mixed paths such as "C:\a/b.jpg" give "C:\a". A bare
// file name gives an empty string, and so does a file directly under "/": the two count as the
// same folder.
QString PhotoFolderOf(const QString& path)
{
    const qsizetype cut = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
    return cut < 0 ? QString() : path.left(cut);
}

// ---- TPhotoFileListEx ----

TPhotoFileListEx::TPhotoFileListEx(TMetaDataSource* metaData) : m_metaData(metaData) {}

TMetaDataSource* TPhotoFileListEx::MetaDataSource() const
{
    return m_metaData ? m_metaData : GetMetaDataSource();
}

TPhotoFileDataEx* TPhotoFileListEx::AddFile(const QString& path)
{
    return AddFileWithData(path, nullptr);
}

TPhotoFileDataEx* TPhotoFileListEx::AddFileWithData(const QString& path, void* data)
{
    auto record = std::make_unique<TPhotoFileDataEx>();
    record->FileName = path;
    record->OriginalName = path;
    record->Data = data;
    if (!path.isEmpty()) {
        TMetaDataRef entry;
        try {
            entry = MetaDataSource()->GetMetaData(path, false, false);
        } catch (const std::exception&) {
            entry.reset(); // the photo keeps the values of an unknown one
        }
        if (entry) {
            // An ExifDate of 0 stands for no capture date.
            record->Date = entry->ExifDate != 0 ? entry->ExifDate : entry->FileDate;
            // The size wraps at 4 GiB: a file of 4 GiB + 5 bytes is stored as 5.
            record->FileSize = uint32_t(uint64_t(entry->FileSize) & 0xFFFFFFFFu);
            const double width = entry->Width;
            const double height = entry->Height;
            // A 4000 x 3000 photo gets aspect ratio 1.333 and 12 megapixels. Width and height are
            // held as doubles, so their product cannot overflow an integer.
            record->AspectRatio = height <= 0.0001 ? -1.0f : float(width / height);
            record->Megapixels = float(height * width / 1000000.0);
        }
    }
    // The pointer is taken before the move; afterwards the list owns the record.
    TPhotoFileDataEx* added = record.get();
    Add(std::move(record));
    return added;
}

void TPhotoFileListEx::AddFiles(const QStringList& paths)
{
    Clear();
    for (const QString& path : paths)
        AddFile(path);
}

TPhotoFileDataEx* TPhotoFileListEx::GetItem(int index) const
{
    // Gives null for a record that is not a TPhotoFileDataEx.
    return dynamic_cast<TPhotoFileDataEx*>(TPhotoFileList::GetItem(index));
}

TPhotoFileDataEx* TPhotoFileListEx::AddCopy(const TPhotoFileDataEx& record)
{
    // Data is copied as a plain pointer, so the copy refers to the same caller object as the
    // original.
    auto copy = std::make_unique<TPhotoFileDataEx>(record);
    TPhotoFileDataEx* added = copy.get();
    Add(std::move(copy));
    return added;
}

void TPhotoFileListEx::CopyFrom(const TPhotoFileListEx& list)
{
    // Copying a list onto itself would otherwise clear the records about to be copied.
    if (&list == this)
        return;
    Clear();
    for (int i = 0; i < list.Count(); ++i) {
        if (const TPhotoFileDataEx* record = list.GetItem(i))
            AddCopy(*record);
    }
}

void TPhotoFileListEx::StableSort(const std::function<bool(const TPhotoFileDataEx&, const TPhotoFileDataEx&)>& less)
{
    // The static casts need every entry to be a non-null TPhotoFileDataEx, as AddFile and AddCopy
    // append them. The comparison must be a strict ordering, false for equal records.
    std::stable_sort(Items.begin(), Items.end(),
                     [&](const std::unique_ptr<TPhotoFileData>& a, const std::unique_ptr<TPhotoFileData>& b) {
                         return less(static_cast<const TPhotoFileDataEx&>(*a),
                                     static_cast<const TPhotoFileDataEx&>(*b));
                     });
}

// ---- TOstrevoClustering ----

TOstrevoClustering::TOstrevoClustering(const TPhotoFileListEx& photos, uint8_t sortKey, bool ignoreFolders,
                                       long double sensitivity, int32_t windowExtra)
    : Photos(std::make_unique<TPhotoFileListEx>()), SortKey(sortKey), IgnoreFolders(ignoreFolders),
      Sensitivity(sensitivity), WindowExtra(windowExtra)
{
    // Works on copies, so sorting and numbering leave the caller's list as it was.
    Photos->CopyFrom(photos);
}

TOstrevoClustering::~TOstrevoClustering() = default;

// Returns a signed floating value for each key, so subtracting a larger file size from a smaller
// one goes negative instead of wrapping around. An unsupported key raises only once two photos are
// compared.
long double TOstrevoClustering::KeyOf(const TPhotoFileDataEx& record, const char* sourceTag) const
{
    switch (SortKey) {
    case 0:
        return record.Date;
    case 1:
        return record.FileSize;
    case 2:
        return record.Megapixels;
    default:
        throw EWOCException::CreateCode(kErrorClustering, sourceTag, {}, QString::number(SortKey));
    }
}

// Needs index + 1 to be a valid position. Dates are in days, so half a day gives 43200 seconds.
// The result stays above 0 because ClusterInOrder takes its logarithm; ln of kSmallestGap is about
// -18.4, which pulls down the mean of the windows around it.
long double TOstrevoClustering::Gap(int index) const
{
    const TPhotoFileDataEx& a = *Photos->GetItem(index);
    const TPhotoFileDataEx& b = *Photos->GetItem(index + 1);
    const long double difference = KeyOf(b, "EXEC-NXGP") - KeyOf(a, "EXEC-NXGP");
    const long double gap = SortKey == 0 ? difference * 86400.0L : difference * kMegabyte;
    return gap > 0 ? gap : kSmallestGap;
}

// Numbers the photos in their present order. For gaps of 10, 10, 10, 10 and 10000 seconds with
// Sensitivity 1, the mean ln is 3.68 and the threshold 6.52 (about 677 seconds); the last gap has
// ln 9.21 and starts cluster 1.
void TOstrevoClustering::ClusterInOrder()
{
    const int count = Photos->Count();
    if (count == 0)
        return;
    // ln of every gap once; the windows then only sum them.
    std::vector<long double> logGaps(size_t(std::max(0, count - 1)));
    for (int i = 0; i + 1 < count; ++i)
        logGaps[size_t(i)] = std::log(std::fabs(Gap(i)));
    // prefix[k] is the sum of the first k logarithms, so a window's sum is one subtraction
    // whatever its width.
    std::vector<long double> prefix(logGaps.size() + 1, 0.0L);
    for (size_t i = 0; i < logGaps.size(); ++i)
        prefix[i + 1] = prefix[i] + logGaps[i];
    // The local threshold of gap i: the mean ln gap of the window i - W .. i + W (W =
    // WindowExtra + 10) within the gaps, plus Sensitivity x ln 17.
    const long long last = count - 2;
    // Widened to 64 bits before the addition, so a large WindowExtra cannot overflow here or in i
    // + window.
    const long long window = (long long)WindowExtra + 10;

    Photos->GetItem(0)->ClusterNumber = 0;
    int32_t cluster = 0;
    for (int i = 0; i + 1 < count; ++i) {
        long long from = std::max<long long>(0, i - window);
        long long to = std::min<long long>(last, i + window);
        if (from > to)
            from = to = i; // a window narrower than the gap itself still holds the gap
        const long double mean = (prefix[size_t(to + 1)] - prefix[size_t(from)]) / (long double)(to - from + 1);
        const long double threshold = mean + Sensitivity * (long double)kLn17;
        const long double g = logGaps[size_t(i)];
        // A gap equal to its threshold also starts a new cluster. Two photos alone have one gap,
        // which is its own mean, so a positive Sensitivity keeps them together.
        if (!(threshold > g))
            ++cluster;
        TPhotoFileDataEx* photo = Photos->GetItem(i);
        Photos->GetItem(i + 1)->ClusterNumber = cluster;
        photo->LogGap = g;
        // In the example above the ratios are about 0.35 for the short gaps and 1.41 for the long
        // one. A threshold of exactly 0 gives 0 rather than a division by zero.
        photo->GapRatio = threshold != 0 ? g / threshold : 0;
    }
    TPhotoFileDataEx* lastPhoto = Photos->GetItem(count - 1);
    lastPhoto->LogGap = 0;
    lastPhoto->GapRatio = 0;
}

// Returns false with the order untouched when there are fewer than two folders. That also ends the
// recursion: each run below holds one folder, so its own Execute goes on to ClusterInOrder.
bool TOstrevoClustering::ClusterPerFolder()
{
    const int count = Photos->Count();
    QStringList folders;
    std::vector<double> earliest;
    for (int i = 0; i < count; ++i) {
        const TPhotoFileDataEx* photo = Photos->GetItem(i);
        const QString folder = PhotoFolderOf(photo->FileName);
        qsizetype index = folders.indexOf(folder);
        if (index < 0) {
            folders << folder;
            earliest.push_back(2147483647.0);
            index = folders.size() - 1;
        }
        // A photo without a date counts as 0, which puts its folder ahead of folders with later
        // dates.
        earliest[size_t(index)] = std::min(earliest[size_t(index)], photo->Date);
    }
    if (folders.size() < 2)
        return false;

    std::vector<int> order(size_t(folders.size()));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return earliest[size_t(a)] < earliest[size_t(b)]; });
    // Inverts the order: earliest dates 50, 20, 30 give order 1, 2, 0 and ranks 2, 0, 1. Folders
    // with equal dates keep the order in which they first appeared.
    std::vector<int> rank(order.size());
    for (size_t r = 0; r < order.size(); ++r)
        rank[size_t(order[r])] = int(r);
    for (int i = 0; i < count; ++i) {
        TPhotoFileDataEx* photo = Photos->GetItem(i);
        photo->FolderIndex = rank[size_t(folders.indexOf(PhotoFolderOf(photo->FileName)))];
    }
    Photos->StableSort([](const TPhotoFileDataEx& a, const TPhotoFileDataEx& b) {
        if (a.FolderIndex != b.FolderIndex)
            return a.FolderIndex < b.FolderIndex;
        return a.Date < b.Date;
    });

    auto result = std::make_unique<TPhotoFileListEx>();
    int32_t nextCluster = 0;
    for (int start = 0; start < count;) {
        int end = start;
        TPhotoFileListEx run;
        // The sort has made each folder one contiguous stretch, so a run ends where FolderIndex
        // changes.
        while (end < count && Photos->GetItem(end)->FolderIndex == Photos->GetItem(start)->FolderIndex)
            run.AddCopy(*Photos->GetItem(end++));
        TOstrevoClustering clustering(run, SortKey, IgnoreFolders, Sensitivity, WindowExtra);
        const TPhotoFileListEx* clustered = clustering.Execute();
        int32_t highest = nextCluster - 1;
        for (int i = 0; i < clustered->Count(); ++i) {
            TPhotoFileDataEx* copy = result->AddCopy(*clustered->GetItem(i));
            // Each run numbers its clusters from 0. If the first folder used 0 to 2, the second
            // one's cluster 0 becomes 3, so numbers stay unique across folders.
            copy->ClusterNumber += nextCluster;
            highest = std::max(highest, copy->ClusterNumber);
        }
        nextCluster = highest + 1;
        start = end;
    }
    // Replaces the list, so record pointers taken from the former Photos are no longer valid.
    Photos = std::move(result);
    return true;
}

TPhotoFileListEx* TOstrevoClustering::Execute()
{
    if (Photos->Count() == 0)
        return Photos.get();
    if (SortKey == 0 && !IgnoreFolders && ClusterPerFolder())
        return Photos.get();
    // The runs that ClusterPerFolder passes in are already sorted by date and skip this sort.
    if (SortKey != 0 || IgnoreFolders) {
        Photos->StableSort([this](const TPhotoFileDataEx& a, const TPhotoFileDataEx& b) {
            return KeyOf(a, "CPDFXI") < KeyOf(b, "CPDFXI");
        });
    }
    ClusterInOrder();
    return Photos.get();
}

// ---- Page weighting ----

void WeightByGapRatio(double& value, const TPhotoFileListEx& pagePhotos, const TPhotoFileListEx& clustered)
{
    // An impossible cost must stay recognisable: the smallest factor below, 0.0004, would turn
    // 1,000,000 into an attractive 400.
    if (pagePhotos.Count() == 0 || RoundTo(value, -4) == kImpossibleLayoutCost)
        return;
    const int first = pagePhotos.GetItem(0)->ListIndex;
    int lastIndex = first;
    for (int i = pagePhotos.Count() - 1; i >= 0; --i) {
        if (pagePhotos.GetItem(i)->ListIndex != -1) {
            lastIndex = pagePhotos.GetItem(i)->ListIndex;
            break;
        }
    }
    long double sum = 0;
    int n = 0;
    // Sums the gaps between the page's photos, not the one after its last: indexes 4 to 7 use the
    // ratios of 4, 5 and 6. The second bound leaves out the last clustered photo, which has no gap
    // behind it.
    for (int i = std::max(first, 0); i < lastIndex && i <= clustered.Count() - 2; ++i) {
        sum += clustered.GetItem(i)->GapRatio;
        ++n;
    }
    // Without a gap to judge, as on a page with one photo, e stays 1 and the cost is multiplied by
    // 4. A mean of 0.5 is neutral and the upper limit of 3 gives a factor of 36. The absolute
    // value is taken of the mean, after the ratios are summed.
    double e = 1.0;
    if (n > 0)
        e = std::clamp(double(std::fabs(sum / n)), 0.01, 3.0);
    value *= (e / 0.5) * (e / 0.5);
}

} // namespace woc
