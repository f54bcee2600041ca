#pragma once
// The photo book wizard's photos, layout and cover pages, the parts that decide: adding and
// removing photos with their chunks, the texts of the photo-size option panels and the layout
// filter, and the cover layout that suits the cover photo.
//
// Main thread.

#include "editor/wizard/user_input.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace woc {

// Appends the names to the selection (duplicates only when `addDuplicates`) and always a chunk
// of what was added, so the add action keeps its place in the order. Returns the names added.
QStringList AddWizardPictures(QStringList& selection, TImageListInChunks& chunks, const QStringList& names,
                              uint8_t sortOrder, bool addDuplicates);

// Drops every occurrence of the names (any letter case) from every chunk; emptied chunks go.
void RemoveNamesFromChunks(TImageListInChunks& chunks, const QStringList& names);

// "Small photo size" ... "Standard photo size" for the option values 0 to 3; empty otherwise.
QString PhotoSizeTitle(int value);
// The description of an option panel from the photo size's pictures per page.
QString PhotoSizeDescription(int minPerPage, int maxPerPage);
// An entry of the specific-layout filter: "1 Picture on one page.", "4 Pictures on one page.".
QString LayoutFilterText(int pictures);

// The cover layout whose first picture frame's width-to-height ratio is nearest the photo's:
// the index into `frameRatios`, ties keeping the earlier. No readable photo (ratio 0 or less)
// takes the first; no cover layouts give -1 (the book's own cover is previewed).
int NearestCoverLayout(double photoRatio, const std::vector<double>& frameRatios);

// The title shown on the cover: an empty one is the proposed title.
QString CoverTitleOrProposed(const QString& title);
// The title stored in the user input: left empty when it still is the proposed one.
QString StoredCoverTitle(const QString& title);

} // namespace woc
