/*
 * Keeps the wizard's photo selection and its chunks in step, puts the selection in order and
 * settles layout choices, filter texts and the cover title. Ordering gathers one record per photo
 * with its date and group, then sorts; the groups come from the chunks from version 4 on and from
 * a callback below it. Nothing is kept between calls: the caller passes in the selection, chunks
 * and layouts.
 */
#include "editor/wizard/wizard_pages.h"

#include "app/core/language_texts.h"
#include "model/documents/photo_clustering.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace woc {

namespace {
const char kProposedTitle[] = "My Photobook";
} // namespace

QStringList AddWizardPictures(QStringList& selection, TImageListInChunks& chunks, const QStringList& names,
                              uint8_t sortOrder, bool addDuplicates)
{
    QStringList added;
    for (const QString& name : names) {
        // Looking in added as well catches a name given twice in one call: with a in the
        // selection, the names b, a, b add just b. The comparison is case-sensitive.
        if (!addDuplicates && (selection.contains(name) || added.contains(name)))
            continue;
        added << name;
    }
    selection << added;
    chunks.Add(added, sortOrder);
    return added;
}

std::vector<int> GroupPhotosByEvents(const std::vector<TSelectionPhoto>& photos)
{
    std::vector<int> groups(photos.size(), 0);
    if (photos.size() < 2)
        return groups;
    // The records carry only what the clustering compares; no metadata is read here.
    TPhotoFileListEx records;
    for (size_t i = 0; i < photos.size(); ++i) {
        TPhotoFileDataEx record;
        record.FileName = photos[i].Name;
        const QDateTime& date = photos[i].Date;
        // The date becomes a number of days with the time of day as its fraction: 36 hours after
        // the epoch gives 1.5.
        record.Date = date.isValid() ? double(date.toMSecsSinceEpoch()) / 86400000.0 : 0.0;
        // The photo's index travels in the record's Data field, so its group can be written back
        // to the right photo whatever order the clustering returns.
        record.Data = reinterpret_cast<void*>(i);
        records.AddCopy(record);
    }
    // All folders together: an event may span folders.
    TOstrevoClustering clustering(records, 0, true, 1.0L, 0);
    const TPhotoFileListEx* clustered = clustering.Execute();
    for (int i = 0; i < clustered->Count(); ++i) {
        const TPhotoFileDataEx* record = clustered->GetItem(i);
        groups[reinterpret_cast<size_t>(record->Data)] = record->ClusterNumber;
    }
    return groups;
}

QStringList OrderWizardSelection(const QStringList& selection, const TImageListInChunks& chunks, uint8_t mode,
                                 uint8_t order, int version, const TPhotoDateOf& dateOf,
                                 const TPhotoGrouping& grouping)
{
    std::vector<TSelectionPhoto> photos;
    photos.reserve(size_t(selection.size()));
    // A name added twice has one date: read it once.
    QHash<QString, QDateTime> dates;
    for (const QString& name : selection) {
        auto known = dates.constFind(name);
        if (known == dates.constEnd())
            known = dates.insert(name, dateOf ? dateOf(name) : QDateTime());
        photos.push_back(TSelectionPhoto{name, 0, *known, 0});
    }
    const uint8_t key = mode == TUserInput::AutomaticLayout ? uint8_t(TImageListChunk::ByDate) : order;
    if (version >= 4) {
        AssignChunkGroups(photos, chunks, mode);
    } else if (grouping) {
        const std::vector<int> groups = grouping(photos);
        // Bounded by both sizes: when the callback returns fewer groups than there are photos, the
        // rest stay in group 0.
        for (size_t i = 0; i < photos.size() && i < groups.size(); ++i)
            photos[i].Group = groups[i];
    }
    SortSelection(photos, version, key);
    QStringList sorted;
    sorted.reserve(qsizetype(photos.size()));
    for (const TSelectionPhoto& photo : photos)
        sorted << photo.Name;
    return sorted;
}

void RemoveNamesFromChunks(TImageListInChunks& chunks, const QStringList& names)
{
    TImageListInChunks kept;
    for (int c = 0; c < chunks.Count(); ++c) {
        const TImageListChunk& chunk = chunks.Item(c);
        QStringList left;
        for (const QString& name : chunk.Names)
            if (!names.contains(name, Qt::CaseInsensitive))
                left << name;
        // A chunk that was already empty is dropped here too. The others keep their sequence and
        // sort order.
        if (!left.isEmpty())
            kept.Add(left, chunk.SortOrder);
    }
    chunks = std::move(kept);
}

QString PhotoSizeTitle(int value)
{
    switch (value) {
    case 0: return QStringLiteral("Small photo size");
    case 1: return QStringLiteral("Medium photo size");
    case 2: return QStringLiteral("Large photo size");
    case 3: return QStringLiteral("Standard photo size");
    default: return {};
    }
}

QString PhotoSizeDescription(int minPerPage, int maxPerPage)
{
    if (minPerPage != maxPerPage)
        return QStringLiteral("This will place %1 to %2 photos on a single page.").arg(minPerPage).arg(maxPerPage);
    if (minPerPage == 1)
        return QStringLiteral("This will place one photo on a single page.");
    return QStringLiteral("This will place %1 photos on a single page").arg(minPerPage);
}

QString LayoutFilterText(int pictures)
{
    const QString text = QString::number(pictures) + QLatin1Char(' ') +
                         (pictures == 1 ? QStringLiteral("Picture on one page.") : QStringLiteral("Pictures on one page."));
    return text.trimmed();
}

bool IsUsableWizardLayout(const TWizardLayout& layout)
{
    return layout.Frames >= 1 && layout.Frames <= 250 && !layout.ExcludedFromWizard;
}

std::vector<int> LayoutFilterCounts(const std::vector<TWizardLayout>& layouts)
{
    std::vector<int> counts;
    for (const TWizardLayout& layout : layouts)
        if (IsUsableWizardLayout(layout))
            counts.push_back(layout.Frames);
    std::sort(counts.begin(), counts.end());
    // unique merges neighbours only, hence the sort before it: 4, 1, 4 becomes 1, 4, 4 and then 1,
    // 4.
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    return counts;
}

std::vector<int> FilterWizardLayouts(const std::vector<TWizardLayout>& layouts, int pictures)
{
    // These are positions, so they hold only as long as the order of layouts does not change.
    std::vector<int> shown;
    for (size_t i = 0; i < layouts.size(); ++i)
        if (IsUsableWizardLayout(layouts[i]) && (pictures == 0 || layouts[i].Frames == pictures))
            shown.push_back(int(i));
    return shown;
}

int NearestCoverLayout(double photoRatio, const std::vector<double>& frameRatios)
{
    if (frameRatios.empty())
        return -1;
    // Written as a negation so that a ratio that is not a number takes the first layout too.
    if (!(photoRatio > 0))
        return 0;
    int best = 0;
    double bestDistance = 100;
    for (size_t i = 0; i < frameRatios.size(); ++i) {
        // When no frame ratio is usable, best stays 0 and the first layout is taken.
        if (!(frameRatios[i] > 0))
            continue;
        // The distance is relative to the frame: a photo of 1.5 is 0.5 away from a frame of 1.0
        // and from one of 3.0 alike, and the strict comparison below then keeps the earlier.
        const double distance = std::abs(photoRatio / frameRatios[i] - 1);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = int(i);
        }
    }
    return best;
}

// The proposal in the lab's words: a lab whose cover layouts carry a title of their own proposes
// that one, so the box says what the cover shows.
QString ProposedCoverTitle()
{
    return LanguageTextOrKey(kProposedTitle);
}

QString CoverTitleOrProposed(const QString& title)
{
    return title.isEmpty() ? ProposedCoverTitle() : title;
}

QString StoredCoverTitle(const QString& title)
{
    // Both the current language's wording and the built-in English text count as the proposal. A
    // user who types exactly that text gets an empty stored title too, which CoverTitleOrProposed
    // turns back into the proposal.
    return title == ProposedCoverTitle() || title == QLatin1String(kProposedTitle) ? QString() : title;
}

} // namespace woc
