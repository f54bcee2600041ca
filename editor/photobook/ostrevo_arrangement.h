#pragma once
// Spreading photos over a run of automatically laid-out pages of a photo book: the photos are
// grouped by capture date into clusters, each cluster is cut into pages of the book's minimum to
// maximum pictures per page, every candidate page is rated by the layout engine, and the split
// with the best mean score wins. Optionally the number of pages per cluster follows the book size
// that fits the photos best.
//
// The arrangement itself knows no document: what it asks of the book (how many print areas the
// run holds, growing the book, rating one page) comes through IArrangementTarget, so the search
// runs headless in tests with a counting scorer. The photo book editor applies the result
// (TPhotoBookBase::FillOstrevoPages).
//
// Every object lives for one run. Main thread.

#include "model/documents/photo_clustering.h"

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <vector>

namespace woc {

// The score of a page or split for which no layout was found; also a fresh item's score.
inline constexpr float kNoLayoutScore = 1000000.0f;

// Every way of writing `total` as a sequence of parts low..high (low at least 1), in
// lexicographic order; with `requiredParts` above 0 only sequences of that length. Total 0 gives
// one empty sequence when any length is allowed. `stopAtFirst` ends the search at the first.
std::vector<std::vector<int>> FindCompositions(int total, int low, int high, bool stopAtFirst, int requiredParts);

// One group of photos: a cluster while clusters are formed, one page once pages are.
class TPhotoBookArrangementItem {
public:
    TPhotoBookArrangementItem(int minPictures, int maxPictures);

    TPhotoFileListEx Photos;
    float Score = kNoLayoutScore;
    int32_t MinPictures;
    int32_t MaxPictures;
    // Half as much again as the mean of the bounds, times two: the largest cluster kept whole.
    int32_t MaxClusterSize;
    // The pages the cluster must fill; 0 any number.
    int32_t PageCount = 0;

    int Count() const { return Photos.Count(); }
    bool TooLarge() const { return MaxClusterSize < Photos.Count(); }
    bool TooSmall() const { return Photos.Count() < MinPictures; }
};

class TPhotoBookArrangement {
public:
    TPhotoBookArrangement(int minPictures, int maxPictures) : MinPictures(minPictures), MaxPictures(maxPictures) {}

    int Count() const { return int(Items.size()); }
    TPhotoBookArrangementItem* Item(int index) const { return Items.at(size_t(index)).get(); }

    // A new item with copies of the entries, inserted at the index (appended past the end).
    TPhotoBookArrangementItem* InsertPage(int index, const TPhotoFileListEx& photos, float score);
    TPhotoBookArrangementItem* AddPage(const TPhotoFileListEx& photos, float score);
    void AddPages(const TPhotoBookArrangement& other);
    void Assign(const TPhotoBookArrangement& other);
    void Delete(int index) { Items.erase(Items.begin() + index); }
    void Clear() { Items.clear(); }

    // The mean over the items of each score weighted by its gap penalty; the no-layout score when
    // empty or when any item has no layout.
    double AverageScore(const TPhotoFileListEx& clustered) const;
    // Item b's photos join item a, whose score is reset; b is deleted.
    void MergeInto(int a, int b);
    int PhotosFrom(int index) const;
    int TotalPhotos() const { return PhotosFrom(0); }
    // The photo at `offset` of the stream of items start, start+1, ...; false (and -1, -1) past it.
    bool LocatePhoto(int start, int offset, int& item, int& index) const;

    int32_t MinPictures;
    int32_t MaxPictures;

private:
    std::vector<std::unique_ptr<TPhotoBookArrangementItem>> Items;
};

// The page scores of one run, by the ordinals of the page's photos in page order.
class TOstrevoCacheTree {
public:
    struct TNode {
        TNode* Parent = nullptr;
        std::vector<std::unique_ptr<TNode>> Children;
        int32_t PhotoOrdinal = -1;
        float Score = -1.0f;
        bool Leaf = true;
        int32_t Depth = 0;
    };

    TOstrevoCacheTree();

    // The deepest node along the key; `exact` when its depth is the key's length.
    TNode* FindNode(const std::vector<int>& key, bool& exact) const;
    TNode* AddChild(TNode* node, int ordinal);
    void StoreScore(const std::vector<int>& key, float score);
    // The stored score of exactly this key; false when there is none.
    bool Lookup(const std::vector<int>& key, float& score) const;

private:
    std::unique_ptr<TNode> m_root;
};

// What the arrangement asks of the book it fills.
class IArrangementTarget {
public:
    virtual ~IArrangementTarget() = default;
    // The print areas from the run's first to its last page (counted again after growth).
    virtual int RunAreaCount() const = 0;
    // The print areas of the book outside the run.
    virtual int AreasOutsideRun() const = 0;
    // The run ends at the book's last print area (or has no last page): only then may it grow.
    virtual bool RunEndsTheBook() const = 0;
    // Grows the book to its next larger size; the print areas added (0: it cannot grow).
    virtual int GrowBook() = 0;
    // The page sides covered by the first k print areas of the run (a double page counts 2).
    virtual int SidesOf(int areas) const = 0;
    // Lays the photos out on an empty copy of the run's first print area without applying it:
    // false when no layout was found.
    virtual bool ScorePage(const TPhotoFileListEx& photos, float& score) = 0;
    // The book sizes by their page-count range, in the size list's order.
    virtual std::vector<std::pair<int, int>> BookSizes() const = 0;
    // The callback of the caller: (page sides done, expected, photos not placed or -1, final).
    virtual void Progress(int done, int expected, int unplaced, bool final) = 0;
    // A progress step for the main window: the photos placed so far in this run.
    virtual void PostProgress(int placed) = 0;
};

class TOstrevoArranger {
public:
    TOstrevoArranger(IArrangementTarget& target, int minPictures, int maxPictures);

    // Distributes the clustered photos (ordered, each with its cluster number, gap ratio and
    // ordinal) into pages. `progressTotal` is the photo count the progress reports count
    // against. Raises EWOCException 703 when clusters cannot be cut or yield no page; the target
    // then saw no change but possible growth.
    void Arrange(const TPhotoFileListEx& clustered, bool chooseBookSize, int progressTotal);

    TPhotoBookArrangement Result;
    // The page counts followed a book size (step of the size choice succeeded).
    bool BookSizeChosen = false;
    // The clusters as last formed (for tests).
    TPhotoBookArrangement Clusters;
    // The layout engine was asked this many times.
    int ScoreCalls = 0;

    // Parts of the run, open for tests.
    void FormClusters(const TPhotoFileListEx& clustered);
    // Merges too small clusters into the one before (the first absorbs the second); with
    // `after` >= 0 only clusters after that one take part.
    void MergeSmallClusters(int after = -1);
    void SplitLargeClusters();
    void ChooseBookSize();
    TPhotoBookArrangement BestSplit(int cluster, int borrow, bool force);
    float PageScore(const TPhotoFileListEx& photos);

private:
    bool Distribute(const std::vector<std::vector<bool>>& table, int budget, int maxPhotos, int maxPages);
    void ReportProgress(int areas, bool final);

    IArrangementTarget& m_target;
    const TPhotoFileListEx* m_clustered = nullptr;
    TOstrevoCacheTree m_cache;
    int m_progressTotal = 0;
    int32_t m_min;
    int32_t m_max;
};

} // namespace woc
