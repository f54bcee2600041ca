#include "editor/wizard/wizard_pages.h"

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
        if (!addDuplicates && (selection.contains(name) || added.contains(name)))
            continue;
        added << name;
    }
    selection << added;
    chunks.Add(added, sortOrder);
    return added;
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

int NearestCoverLayout(double photoRatio, const std::vector<double>& frameRatios)
{
    if (frameRatios.empty())
        return -1;
    if (!(photoRatio > 0))
        return 0;
    int best = 0;
    double bestDistance = 100;
    for (size_t i = 0; i < frameRatios.size(); ++i) {
        if (!(frameRatios[i] > 0))
            continue;
        const double distance = std::abs(photoRatio / frameRatios[i] - 1);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = int(i);
        }
    }
    return best;
}

QString CoverTitleOrProposed(const QString& title)
{
    return title.isEmpty() ? QString::fromLatin1(kProposedTitle) : title;
}

QString StoredCoverTitle(const QString& title)
{
    return title == QLatin1String(kProposedTitle) ? QString() : title;
}

} // namespace woc
