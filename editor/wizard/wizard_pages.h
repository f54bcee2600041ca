#pragma once
// The photo book wizard's photos, layout and cover pages, the parts that decide: adding and
// removing photos with their chunks, the texts of the photo-size option panels and the layout
// filter, and the cover layout that suits the cover photo.
//
// Main thread.

#include "editor/wizard/user_input.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace woc {

// Appends the names to the selection (duplicates only when `addDuplicates`) and always a chunk
// of what was added, so the add action keeps its place in the order. Returns the names added.
QStringList AddWizardPictures(QStringList& selection, TImageListInChunks& chunks, const QStringList& names,
                              uint8_t sortOrder, bool addDuplicates);

// ---- The order of the selection ----

// A photo's date for the order: the capture date when known, else the file date; invalid when
// neither can be read.
using TPhotoDateOf = std::function<QDateTime(const QString& name)>;
// The group of every photo (below version 4), in the photos' order.
using TPhotoGrouping = std::function<std::vector<int>(const std::vector<TSelectionPhoto>& photos)>;

// Photos taken close together form a group (an event), the groups numbered by time: the photo
// book's clustering over the photos' dates. Photos without a date come first.
std::vector<int> GroupPhotosByEvents(const std::vector<TSelectionPhoto>& photos);

// The selection in the wizard's order: the sort key of the moment is by date in automatic
// layout (mode 1) and `order` in specific layout. Below version 4 `grouping` gives the groups
// (none: one group); from version 4 the chunks do.
QStringList OrderWizardSelection(const QStringList& selection, const TImageListInChunks& chunks, uint8_t mode,
                                 uint8_t order, int version, const TPhotoDateOf& dateOf,
                                 const TPhotoGrouping& grouping);

// Drops every occurrence of the names (any letter case) from every chunk; emptied chunks go.
void RemoveNamesFromChunks(TImageListInChunks& chunks, const QStringList& names);

// "Small photo size" ... "Standard photo size" for the option values 0 to 3; empty otherwise.
QString PhotoSizeTitle(int value);
// The description of an option panel from the photo size's pictures per page.
QString PhotoSizeDescription(int minPerPage, int maxPerPage);
// An entry of the specific-layout filter: "1 Picture on one page.", "4 Pictures on one page.".
QString LayoutFilterText(int pictures);

// ---- One layout for every page ----

class TAreaDef;

// A layout of the book's format as the specific-layout choice lists it.
struct TWizardLayout {
    int32_t Number = -1; // the layout's number in the format
    int Frames = 0; // picture frames
    bool ExcludedFromWizard = false;
    TAreaDef* Area = nullptr; // what its thumbnail shows; the host's, not owned
};

// Usable for one layout on every page: 1 to 250 frames and not kept out of the wizard.
bool IsUsableWizardLayout(const TWizardLayout& layout);
// The filter's picture counts: every count a usable layout has, ascending, once each.
std::vector<int> LayoutFilterCounts(const std::vector<TWizardLayout>& layouts);
// The positions in `layouts` of the usable ones with `pictures` frames (all usable ones for 0).
std::vector<int> FilterWizardLayouts(const std::vector<TWizardLayout>& layouts, int pictures);

// The cover layout whose first picture frame's width-to-height ratio is nearest the photo's:
// the index into `frameRatios`, ties keeping the earlier. No readable photo (ratio 0 or less)
// takes the first; no cover layouts give -1 (the book's own cover is previewed).
int NearestCoverLayout(double photoRatio, const std::vector<double>& frameRatios);

// The title shown on the cover: an empty one is the proposed title.
QString CoverTitleOrProposed(const QString& title);
// The title stored in the user input: left empty when it still is the proposed one.
QString StoredCoverTitle(const QString& title);

} // namespace woc
