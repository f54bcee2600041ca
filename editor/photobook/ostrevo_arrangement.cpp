/*
 * Distributes a list of photos, already ordered by cluster, over the pages of a book. Arrange
 * groups the photos into clusters, merges small and splits large ones, and on request chooses a
 * book size that fixes a page count per cluster. It then goes through the clusters from the front,
 * lets BestSplit try page divisions, and appends the winner to Result. Scores come from the target
 * by way of a cache; lower is better, and kNoLayoutScore stands for a page without a layout.
 * Photos a cluster borrows are removed from the clusters behind it, so each step depends on the
 * ones before.
 */
#include "editor/photobook/ostrevo_arrangement.h"

#include "foundation/errors/woc_error.h"
#include "foundation/text/small_helpers.h"

#include <algorithm>
#include <cmath>

namespace woc {

namespace {

bool IsNoLayout(double score)
{
    // The tolerance of half a unit lets the marker be recognised after it has passed through float
    // and double.
    return std::fabs(score - double(kNoLayoutScore)) < 0.5;
}

// Depth-first search with backtracking: `current` holds the parts chosen so far and `sum` their
// total. Smaller parts are tried first, so a total of 5 with parts of 2 to 3 gives {2, 3} and then
// {3, 2}. A requiredParts of 0 accepts any length.
void Search(int total, int low, int high, bool stopAtFirst, int requiredParts, std::vector<int>& current, int sum,
            std::vector<std::vector<int>>& out)
{
    if (sum == total) {
        if (requiredParts == 0 || int(current.size()) == requiredParts)
            out.push_back(current);
        return;
    }
    // A longer sequence can no longer have the required length.
    if (requiredParts > 0 && int(current.size()) >= requiredParts)
        return;
    for (int part = low; part <= high; ++part) {
        if (stopAtFirst && !out.empty())
            return;
        // The parts only grow from here on, so none of the following ones can fit either.
        if (sum + part > total)
            return;
        current.push_back(part);
        Search(total, low, high, stopAtFirst, requiredParts, current, sum + part, out);
        current.pop_back();
    }
}

int CeilDiv(int a, int b)
{
    // Rounds up, as in 7 / 3 = 3; a divisor that is not positive gives 0 instead of a division by
    // zero.
    return b <= 0 ? 0 : (a + b - 1) / b;
}

} // namespace

std::vector<std::vector<int>> FindCompositions(int total, int low, int high, bool stopAtFirst, int requiredParts)
{
    std::vector<std::vector<int>> out;
    // A part of 0 would never raise the sum, and the recursion would not end.
    low = std::max(low, 1);
    // A total of 0 is let through: without a required length it gives one empty composition, not
    // an empty list.
    if (total < 0 || high < low)
        return out;
    std::vector<int> current;
    Search(total, low, high, stopAtFirst, requiredParts, current, 0, out);
    return out;
}

// ---- Items and arrangements ----

TPhotoBookArrangementItem::TPhotoBookArrangementItem(int minPictures, int maxPictures)
    : Photos(nullptr),
      MinPictures(minPictures),
      MaxPictures(maxPictures),
      MaxClusterSize(RoundToInt((minPictures + maxPictures) / 2.0 * 3))
{
}

// The item gets its own copies of the photos. An index below 0 or past the end appends. The
// returned pointer belongs to the arrangement and survives later insertions, since Items holds
// pointers to the items.
TPhotoBookArrangementItem* TPhotoBookArrangement::InsertPage(int index, const TPhotoFileListEx& photos, float score)
{
    auto item = std::make_unique<TPhotoBookArrangementItem>(MinPictures, MaxPictures);
    for (int i = 0; i < photos.Count(); ++i)
        item->Photos.AddCopy(*photos.GetItem(i));
    item->Score = score;
    TPhotoBookArrangementItem* raw = item.get();
    if (index < 0 || index >= Count())
        Items.push_back(std::move(item));
    else
        Items.insert(Items.begin() + index, std::move(item));
    return raw;
}

TPhotoBookArrangementItem* TPhotoBookArrangement::AddPage(const TPhotoFileListEx& photos, float score)
{
    return InsertPage(Count(), photos, score);
}

void TPhotoBookArrangement::AddPages(const TPhotoBookArrangement& other)
{
    for (const auto& item : other.Items)
        AddPage(item->Photos, item->Score);
}

void TPhotoBookArrangement::Assign(const TPhotoBookArrangement& other)
{
    // Clearing first would empty the source as well if both were the same object.
    if (&other == this)
        return;
    Clear();
    AddPages(other);
}

double TPhotoBookArrangement::AverageScore(const TPhotoFileListEx& clustered) const
{
    if (Items.empty())
        return kNoLayoutScore;
    // One page without a layout rules out the whole arrangement; otherwise good neighbours could
    // hide it in the average.
    for (const auto& item : Items) {
        if (IsNoLayout(item->Score))
            return kNoLayoutScore;
    }
    double sum = 0;
    for (const auto& item : Items) {
        // The weighting works on a copy, so the item keeps its raw score.
        double value = item->Score;
        WeightByGapRatio(value, item->Photos, clustered);
        sum += value;
    }
    return sum / double(Items.size());
}

void TPhotoBookArrangement::MergeInto(int a, int b)
{
    TPhotoBookArrangementItem* target = Item(a);
    // The old score was for fewer photos and no longer holds.
    target->Score = kNoLayoutScore;
    const TPhotoBookArrangementItem* source = Item(b);
    for (int i = 0; i < source->Photos.Count(); ++i)
        target->Photos.AddCopy(*source->Photos.GetItem(i));
    // Comes last, because `source` points to the item that goes away here.
    Delete(b);
}

int TPhotoBookArrangement::PhotosFrom(int index) const
{
    int n = 0;
    for (int i = std::max(index, 0); i < Count(); ++i)
        n += Item(i)->Count();
    return n;
}

// Treats the photos of all items from `start` on as one row: with items of 3 and 4 photos, offset
// 5 from item 0 is index 2 of item 1. Both outputs are -1 when the row is too short.
bool TPhotoBookArrangement::LocatePhoto(int start, int offset, int& item, int& index) const
{
    item = index = -1;
    if (offset < 0)
        return false;
    for (int i = std::max(start, 0); i < Count(); ++i) {
        const int n = Item(i)->Count();
        if (offset < n) {
            item = i;
            index = offset;
            return true;
        }
        offset -= n;
    }
    return false;
}

// ---- The score cache ----

TOstrevoCacheTree::TOstrevoCacheTree() : m_root(std::make_unique<TNode>())
{
    // The root is its own parent, so a walk upwards does not meet a null pointer.
    m_root->Parent = m_root.get();
}

// Follows the key one ordinal per level and returns the deepest node that matches. `exact` tells
// whether this is the node of the whole key: Lookup insists on it, while StoreScore builds the
// missing rest from the node returned.
TOstrevoCacheTree::TNode* TOstrevoCacheTree::FindNode(const std::vector<int>& key, bool& exact) const
{
    const int length = int(key.size());
    TNode* node = m_root.get();
    for (;;) {
        exact = node->Depth == length;
        if (node->Leaf || node->Depth >= length)
            return node;
        TNode* next = nullptr;
        for (const auto& child : node->Children) {
            if (child->PhotoOrdinal == key[size_t(node->Depth)]) {
                next = child.get();
                break;
            }
        }
        if (!next)
            return node;
        node = next;
    }
}

TOstrevoCacheTree::TNode* TOstrevoCacheTree::AddChild(TNode* node, int ordinal)
{
    auto child = std::make_unique<TNode>();
    child->Parent = node;
    child->PhotoOrdinal = ordinal;
    child->Depth = node->Depth + 1;
    node->Leaf = false;
    node->Children.push_back(std::move(child));
    return node->Children.back().get();
}

void TOstrevoCacheTree::StoreScore(const std::vector<int>& key, float score)
{
    if (key.empty())
        return;
    bool exact = false;
    TNode* node = FindNode(key, exact);
    // When [4, 7] is already there, storing [4, 7, 9] adds a single node.
    while (node->Depth < int(key.size()))
        node = AddChild(node, key[size_t(node->Depth)]);
    node->Score = score;
}

bool TOstrevoCacheTree::Lookup(const std::vector<int>& key, float& score) const
{
    bool exact = false;
    const TNode* node = FindNode(key, exact);
    // A node may exist merely as a step towards a longer key; the score -1 counts as nothing
    // stored.
    if (!exact || node->Score == -1.0f)
        return false;
    score = node->Score;
    return true;
}

// ---- The run ----

TOstrevoArranger::TOstrevoArranger(IArrangementTarget& target, int minPictures, int maxPictures)
    : Result(minPictures, maxPictures),
      Clusters(minPictures, maxPictures),
      m_target(target),
      m_min(std::max(minPictures, 1)),
      m_max(std::max(maxPictures, std::max(minPictures, 1)))
{
    // The initialisers passed on the raw limits; both arrangements now get the corrected ones, so
    // 0 and 0 become 1 and 1.
    Result.MinPictures = Clusters.MinPictures = m_min;
    Result.MaxPictures = Clusters.MaxPictures = m_max;
}

// A new group starts wherever the number differs from the previous photo's, so equal numbers have
// to be adjacent: 1 1 2 1 gives three groups.
void TOstrevoArranger::FormClusters(const TPhotoFileListEx& clustered)
{
    Clusters.Clear();
    TPhotoFileListEx group(nullptr);
    int number = 0;
    for (int i = 0; i < clustered.Count(); ++i) {
        const TPhotoFileDataEx* entry = clustered.GetItem(i);
        if (i > 0 && entry->ClusterNumber != number) {
            Clusters.AddPage(group, kNoLayoutScore);
            group.Clear();
        }
        number = entry->ClusterNumber;
        group.AddCopy(*entry);
    }
    if (group.Count() > 0)
        Clusters.AddPage(group, kNoLayoutScore);
}

// Leaves everything up to index `after` alone. The first cluster behind it, if too small, absorbs
// its successor; every later small one joins its predecessor. If single photos are too small,
// sizes 1 5 1 6 become 7 6.
void TOstrevoArranger::MergeSmallClusters(int after)
{
    int i = after < 0 ? 0 : after + 1;
    if (i + 1 < Clusters.Count() && Clusters.Item(i)->TooSmall())
        Clusters.MergeInto(i, i + 1);
    while (i + 1 < Clusters.Count()) {
        // After a merge the index stays, because a new neighbour has moved up.
        if (Clusters.Item(i + 1)->TooSmall())
            Clusters.MergeInto(i, i + 1);
        else
            ++i;
    }
}

void TOstrevoArranger::SplitLargeClusters()
{
    for (int i = 0; i < Clusters.Count(); ++i) {
        const TPhotoBookArrangementItem* cluster = Clusters.Item(i);
        if (!cluster->TooLarge())
            continue;
        const int n = cluster->Count();
        // Evens out the parts: 20 photos with a maximum of 9 need 3 parts of up to 7, so 7, 7 and
        // 6 instead of 9, 9 and 2.
        const int parts = CeilDiv(n, cluster->MaxClusterSize);
        const int perPart = CeilDiv(n, parts);
        TPhotoBookArrangement groups(m_min, m_max);
        int placed = 0;
        for (int p = 0; p < parts && placed < n; ++p) {
            TPhotoFileListEx photos(nullptr);
            for (int k = 0; k < perPart && placed < n; ++k)
                photos.AddCopy(*cluster->Photos.GetItem(placed++));
            groups.AddPage(photos, kNoLayoutScore);
        }
        // Checked while the original cluster still exists, before it is replaced by its parts.
        if (groups.TotalPhotos() != n)
            throw EWOCException::CreateCode(703, "HOG", QByteArray::number(groups.TotalPhotos()) + ' ' + QByteArray::number(n));
        Clusters.Delete(i);
        for (int g = 0; g < groups.Count(); ++g)
            Clusters.InsertPage(i + g, groups.Item(g)->Photos, kNoLayoutScore);
        // Steps over the parts just inserted, so they are not examined again.
        i += groups.Count() - 1;
    }
}

// Shares the budget of pages among the clusters; table[photos][pages] says whether so many photos
// can fill so many pages. The last cluster takes what is left over. On failure all counts return
// to 0, which BestSplit reads as no fixed page count.
bool TOstrevoArranger::Distribute(const std::vector<std::vector<bool>>& table, int budget, int maxPhotos, int maxPages)
{
    auto fail = [this] {
        for (int c = 0; c < Clusters.Count(); ++c)
            Clusters.Item(c)->PageCount = 0;
        return false;
    };
    auto possible = [&](int photos, int pages) {
        return photos >= 0 && photos <= maxPhotos && pages >= 0 && pages <= maxPages && table[size_t(photos)][size_t(pages)];
    };
    int photosLeft = Clusters.TotalPhotos();
    int pagesLeft = budget;
    for (int c = 0; c < Clusters.Count(); ++c) {
        TPhotoBookArrangementItem* cluster = Clusters.Item(c);
        const int n = cluster->Count();
        const bool last = c == Clusters.Count() - 1;
        // Recomputed for each cluster from what is left: 24 photos on 6 pages give 4 per page, so
        // a cluster of 9 aims at round(2.25) = 2 pages.
        double ratio = pagesLeft > 0 ? double(photosLeft) / pagesLeft : double(m_max);
        ratio = std::clamp(ratio, double(m_min), double(m_max));
        int pages = RoundToInt(n / ratio);
        if (last) {
            pages = pagesLeft;
        } else {
            // Looks for the nearest feasible count on both sides of the aim; at equal distance the
            // lower one wins. A search that runs off the table is caught by the checks below.
            int up = pages;
            while (up <= maxPages && n <= maxPhotos && !possible(n, up))
                ++up;
            int down = pages;
            while (down > 0 && n <= maxPhotos && !possible(n, down))
                --down;
            pages = (up - pages < pages - down) ? up : down;
        }
        cluster->PageCount = pages;
        if (pages > maxPages || n > maxPhotos)
            return fail();
        if (!last && !possible(n, pages))
            return fail();
        // A count of 0 leaves the number of pages open, but the cluster still costs at least one.
        pagesLeft -= std::max(pages, 1);
        photosLeft -= n;
        if (!last && pagesLeft <= 0 && photosLeft > 0)
            return fail();
    }
    return true;
}

// Tries every suitable book size with Distribute and keeps the one whose photos per page come
// closest to the middle of the limits. If none works, the counts stay 0 and BookSizeChosen stays
// false.
void TOstrevoArranger::ChooseBookSize()
{
    // Three average pages' worth of photos: limits of 2 and 4 give 9. This bounds the table, and
    // Distribute refuses larger clusters.
    const int maxPhotos = Clusters.Count() > 0 ? Clusters.Item(0)->MaxClusterSize
                                               : RoundToInt((m_min + m_max) / 2.0 * 3);
    const int maxPages = CeilDiv(maxPhotos, m_min);
    std::vector<std::vector<bool>> table(size_t(maxPhotos) + 1, std::vector<bool>(size_t(maxPages) + 1, false));
    for (int photos = 1; photos <= maxPhotos; ++photos) {
        // Column 0 sets no required length, so it is true when the photos can be divided at all.
        for (int pages = 0; pages <= maxPages; ++pages)
            table[size_t(photos)][size_t(pages)] = !FindCompositions(photos, m_min, m_max, true, pages).empty();
    }
    const int total = Clusters.TotalPhotos();
    // 40 photos with limits of 2 and 5 need 8 to 20 pages; a size of 4 to 10 pages overlaps that
    // and stays.
    const int neededLow = CeilDiv(total, m_max);
    const int neededHigh = CeilDiv(total, m_min);
    // A size stays when its page range meets the needed one (also when it encloses it).
    std::vector<std::pair<int, int>> sizes;
    for (const auto& size : m_target.BookSizes()) {
        if (size.second >= neededLow && size.first <= neededHigh)
            sizes.push_back(size);
    }
    const double middle = (m_min + m_max) / 2.0;
    double bestDifference = 1e10;
    int bestBudget = -1;
    // Goes from the last size to the first with a strict comparison, so at equal distance the size
    // further back in the list wins.
    for (int s = int(sizes.size()) - 1; s >= 0; --s) {
        const int maxPageCount = sizes[size_t(s)].second;
        const int budget = maxPageCount - m_target.AreasOutsideRun();
        if (!Distribute(table, budget, maxPhotos, maxPages))
            continue;
        const double difference = std::fabs(double(total) / maxPageCount - middle);
        if (difference < bestDifference) {
            bestDifference = difference;
            bestBudget = budget;
        }
    }
    // The trials have overwritten the counts and only the best budget was remembered, so its
    // distribution is made once more.
    for (int c = 0; c < Clusters.Count(); ++c)
        Clusters.Item(c)->PageCount = 0;
    if (bestBudget >= 0)
        BookSizeChosen = Distribute(table, bestBudget, maxPhotos, maxPages);
}

// The key is the sequence of list indices, so another order of the same photos is scored
// separately. Arrange does not clear the cache, so an index has to keep naming the same photo as
// long as this object is used. Failed scorings are not stored and are asked for again.
float TOstrevoArranger::PageScore(const TPhotoFileListEx& photos)
{
    if (photos.Count() == 0)
        return 0;
    std::vector<int> key;
    key.reserve(size_t(photos.Count()));
    for (int i = 0; i < photos.Count(); ++i)
        key.push_back(photos.GetItem(i)->ListIndex);
    float score = 0;
    if (m_cache.Lookup(key, score))
        return score;
    ++ScoreCalls;
    if (!m_target.ScorePage(photos, score))
        return kNoLayoutScore;
    m_cache.StoreScore(key, score);
    return score;
}

// Divides the cluster's photos and `borrow` photos from behind it into pages in every permitted
// way and returns the division with the lowest average. The clusters are only read here; Arrange
// removes the borrowed photos afterwards. Without `force` the result is empty when too few photos
// remain.
TPhotoBookArrangement TOstrevoArranger::BestSplit(int clusterIndex, int borrow, bool force)
{
    TPhotoBookArrangement best(m_min, m_max);
    const TPhotoBookArrangementItem* cluster = Clusters.Item(clusterIndex);
    const int wanted = cluster->Count() + borrow;
    const int available = Clusters.PhotosFrom(clusterIndex);
    if (available < wanted && !force)
        return best;
    // A forced attempt may lengthen the row, by up to 6 for 3 fixed pages of at least 2. The added
    // places take real photos while there are any, then fillers.
    const int extraLimit = !force ? 0 : cluster->PageCount > 0 ? cluster->PageCount * m_min : m_max;
    const bool lastCluster = clusterIndex == Clusters.Count() - 1;
    double bestScore = kNoLayoutScore;
    for (int extra = 0; extra <= extraLimit; ++extra) {
        const int total = extra + std::min(wanted, available);
        auto compositions = FindCompositions(total, m_min, m_max, false, cluster->PageCount);
        int leftOut = 0;
        if (lastCluster) {
            // Nothing follows the last cluster, so fewer photos are divided and the rest is put on
            // the last page: 7 photos on exactly 2 pages of 2 to 3 are split as 6 = 3 + 3, and the
            // last page then gets 4.
            for (int reduced = total - 1; compositions.empty() && reduced >= 2; --reduced) {
                compositions = FindCompositions(reduced, m_min, m_max, false, cluster->PageCount);
                leftOut = total - reduced;
            }
            if (compositions.empty())
                leftOut = 0;
            // The photos left out go onto the last page of the last composition only.
            if (!compositions.empty())
                compositions.back().back() += leftOut;
        }
        for (const std::vector<int>& parts : compositions) {
            TPhotoBookArrangement candidate(m_min, m_max);
            int position = 0;
            for (int part : parts) {
                TPhotoFileListEx page(nullptr);
                for (int k = 0; k < part; ++k, ++position) {
                    int item = -1, index = -1;
                    if (Clusters.LocatePhoto(clusterIndex, position, item, index)) {
                        page.AddCopy(*Clusters.Item(item)->Photos.GetItem(index));
                    } else {
                        // Stands for a place behind the last photo; Arrange later drops pages on
                        // which no entry has a file name.
                        TPhotoFileDataEx filler;
                        filler.ListIndex = -1;
                        page.AddCopy(filler);
                    }
                }
                const float score = PageScore(page);
                candidate.AddPage(page, score);
            }
            const double average = candidate.AverageScore(*m_clustered);
            // The forced attempt takes a split whatever its score.
            if (average < bestScore || (force && best.Count() == 0)) {
                best.Assign(candidate);
                bestScore = average;
            }
        }
        // The shortest extension that yields a layout is enough, which keeps the number of fillers
        // low.
        if (!IsNoLayout(bestScore))
            break;
    }
    return best;
}

void TOstrevoArranger::ReportProgress(int areas, bool final)
{
    const int placed = Result.TotalPhotos();
    int unplaced = -1;
    if (final) {
        // Photos on pages beyond the available areas count as unplaced: with 50 in total, 48
        // placed and 6 of those beyond, 50 - 48 + 6 = 8.
        int beyond = 0;
        for (int p = areas; p < Result.Count(); ++p)
            beyond += Result.Item(p)->Count();
        unplaced = m_progressTotal - placed + beyond;
    }
    // Reckons the remaining photos at the fewest per page, so the estimate is on the high side: 10
    // left at 2 per page and 4 pages done give 9.
    const int expected = CeilDiv(std::max(m_progressTotal - placed, 0), m_min) + Result.Count();
    int done = std::min(m_target.SidesOf(expected), areas);
    done = std::min(std::max(done, 1), std::max(Result.Count(), 1));
    m_target.Progress(m_target.SidesOf(done), m_target.SidesOf(expected), unplaced, final);
}

void TOstrevoArranger::Arrange(const TPhotoFileListEx& clustered, bool chooseBookSize, int progressTotal)
{
    // BestSplit reads the list through this pointer, so it has to stay alive during the run.
    m_clustered = &clustered;
    m_progressTotal = progressTotal;
    BookSizeChosen = false;
    Result.Clear();
    // The order matters: merging can make a cluster too large, so splitting comes after it, and
    // the book size stores page counts in the finished clusters.
    FormClusters(clustered);
    MergeSmallClusters();
    SplitLargeClusters();
    if (chooseBookSize)
        ChooseBookSize();

    int areas = m_target.RunAreaCount();
    for (int i = 0; i < Clusters.Count(); ++i) {
        // Asked again for each cluster, since the book may have grown in the previous round.
        areas = m_target.RunAreaCount();
        m_target.PostProgress(Result.TotalPhotos());
        TPhotoBookArrangement split(m_min, m_max);
        bool found = false;
        // Starts without borrowing and stops at the first amount that gives a layout, so the
        // following clusters lose as few photos as possible.
        for (int borrow = 0; borrow <= m_max + 1 && !found; ++borrow) {
            split = BestSplit(i, borrow, false);
            found = split.Count() > 0 && split.AverageScore(clustered) < kNoLayoutScore;
        }
        // The last resort takes a division even if a page has no layout.
        if (!found)
            split = BestSplit(i, m_max + 2, true);

        // Pages of fillers only carry nothing.
        for (int p = split.Count() - 1; p >= 0; --p) {
            const TPhotoFileListEx& photos = split.Item(p)->Photos;
            bool named = false;
            for (int k = 0; k < photos.Count() && !named; ++k)
                named = !photos.GetItem(k)->FileName.isEmpty();
            if (!named)
                split.Delete(p);
        }

        // Photos borrowed from the following clusters leave them.
        int borrowed = split.TotalPhotos() - Clusters.Item(i)->Count();
        // If a cluster of 4 ends up with 7 photos, 3 leave the clusters behind it: a follower of 2
        // disappears and the next one loses 1. Fillers are counted too, so the loop also ends when
        // no cluster follows.
        while (borrowed > 0 && i + 1 < Clusters.Count()) {
            TPhotoBookArrangementItem* next = Clusters.Item(i + 1);
            const int take = std::min(borrowed, next->Count());
            TPhotoFileListEx rest(nullptr);
            for (int k = take; k < next->Count(); ++k)
                rest.AddCopy(*next->Photos.GetItem(k));
            next->Photos.CopyFrom(rest);
            borrowed -= take;
            if (next->Count() == 0)
                Clusters.Delete(i + 1);
        }
        // The follower may have become too small by lending photos; clusters up to i are finished
        // and stay out of the merging.
        if (i + 1 < Clusters.Count() && Clusters.Item(i + 1)->TooSmall())
            MergeSmallClusters(i);

        if (split.Count() == 0)
            throw EWOCException::CreateCode(703, "SGNOPD-NBGF");
        Result.AddPages(split);
        ReportProgress(areas, false);

        // Goes on only if the run reaches the end of the book and the book can grow; otherwise the
        // remaining clusters are left, and their photos show up as unplaced in the final report.
        if (Result.Count() > areas) {
            if (!m_target.RunEndsTheBook() || m_target.GrowBook() <= 0)
                break;
        }
    }
    ReportProgress(m_target.RunAreaCount(), true);
}

} // namespace woc
