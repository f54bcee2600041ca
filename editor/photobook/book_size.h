#pragma once
// The photo book's sizes and page count: which page count a chosen size gives under the price
// model, whether shrinking the book must ask first or is refused, prices in ten-thousandths, and
// the page stepping of the page actions.
//
// Main thread.

#include <cstdint>
#include <functional>
#include <utility>

class QComboBox;

namespace woc {

class TEditorActions;
class TMultiPageDef;
class TPhotoBookBase;
class TPrintDef;
struct TPhotobookSize;
class TPhotobookSizeList;

// The product's price as ten-thousandths, rounded once where it is read; -1 when the lookup
// raises (the price is then unknown, the size still listed).
int64_t ProductPriceValue(const std::function<float()>& lookup);

// The page count a size gives: price model 1 its maximum; price model 0 the requested count
// limited to the size (so -1 gives its minimum); -1 for any other price model (no change).
int ResizedPageCount(int priceModel, int minPages, int maxPages, int requested);

struct TShrinkCheck {
    // The book has fewer entries than the size's maximum reaches: the shrink does not happen.
    bool Refused = false;
    // A page the shrink deletes holds something: the user is asked.
    bool Edited = false;
    // The first entry that loses a page side.
    int FirstDeleted = -1;
};

// Checks shrinking the book to `newCount` pages within a size of at most `maxPages`: refused
// when the book's last entry lies before maxPages / 2 + 1; edited when any entry the resize
// deletes holds content (the second area of entry newCount / 2 + 1, every entry after it).
TShrinkCheck CheckShrink(const TMultiPageDef& document, int newCount, int maxPages);

// What resizing needs beyond the controller: the measures of the size (false when they cannot be
// computed) and putting the size combo box back on the book's current size.
struct TBookSizeGeometry {
    int SpineTextSize = 0;
    double CoverAreaWidth = 0;
    double CoverPageWidth = 0;
    double SpineWidth = 0;
};
struct TBookSizeLinks {
    std::function<bool(const TPhotobookSize& size, TBookSizeGeometry& geometry)> Geometry;
    std::function<void()> SelectSizeForPageCount;
    // The product's sizes (none: no size is known).
    std::function<const TPhotobookSizeList*()> Sizes;
};

// Resizes the photo book to the size (see ResizedPageCount and CheckShrink): a refused or
// declined shrink puts the combo box back and changes nothing; otherwise one undoable resize
// inside the document-change bracket. True when the book was resized.
bool ResizeBook(TPhotoBookBase& base, const TPhotobookSize& size, int requested, const TBookSizeLinks& links);

// Empty inner pages can go, or the content fits a smaller size.
bool CanOptimizePageCount(TPhotoBookBase& base, const TBookSizeLinks& links);
// Resizes the book to the smallest size that holds its content.
void FitSizeToContent(TPhotoBookBase& base, const TBookSizeLinks& links);
// Deletes the empty inner double pages (one undo step), then fits the size to the content.
void DeleteAllEmptyDoublePages(TPhotoBookBase& base, const TBookSizeLinks& links);
// Asks first (the answer may be stored), then DeleteAllEmptyDoublePages.
void PageCountOptimization(TPhotoBookBase& base, const TBookSizeLinks& links);

inline constexpr char kDeleteEmptyPagesQuestion[] =
    "Would you like to delete the empty double-sided pages in the photo album?";

// The page actions of the photo book page (insert and delete a double page, the page count
// optimisation, stepping) over the size combo box, which `SizeIndex` and `SelectSizeIndex` read
// and set (the item index is the size list's).
class TBookPageActions {
public:
    TBookPageActions(TPhotoBookBase& base, TBookSizeLinks links) : m_base(base), m_links(std::move(links)) {}

    std::function<int()> SizeIndex;
    std::function<void(int)> SelectSizeIndex;

    // The last double page (the last entry when it is one, else the entry before) is empty.
    bool LastDoublePageEmpty() const;
    // Resizes the book to the size of the selected item, the count from the price model.
    void ApplySelectedSize();
    // Room for one more double page: there is one when the last double page is empty; else,
    // when asked and confirmed, the next size.
    bool EnsureRoomForNewPage(bool ask);
    // Grows the book by one step for content that does not fit; the pages added. `target`
    // becomes the first new print area unless kept.
    int AddPagesForContent(TPrintDef*& target, bool noResize, bool keepTarget);
    void ActionPageAddExecute();
    void ActionPageRemoveExecute();
    void Install(TEditorActions& actions);

private:
    TPhotoBookBase& m_base;
    TBookSizeLinks m_links;
};

inline constexpr char kResizeForNewPageQuestion[] = "The photo album needs pages to be inserted. Would you like to continue?";

// Single-page products: "Horizontal" and "Vertical", the one the first page has selected (a
// square page counts as vertical); applying swaps the first page's width and height.
void FillOrientationCombo(QComboBox* combo, const TMultiPageDef& document);
void ApplyOrientation(QComboBox* combo, TMultiPageDef& document);

// The page shown after Next (step 1) or Previous (step -1), wrapping round; -1 without pages.
int SteppedPageIndex(int current, int count, int step);
// Shows the next (1) or previous (-1) page of the page strip under the wait cursor.
void StepPage(TPhotoBookBase& base, int step);
// Fills the handlers of the page stepping actions.
void InstallPageStepHandlers(TEditorActions& actions, TPhotoBookBase& base);

inline constexpr char kShrinkQuestion[] =
    "This action deletes more than one page from your photo album. You have edited some of these pages. Do you "
    "really want to continue?";

} // namespace woc
