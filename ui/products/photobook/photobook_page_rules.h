#pragma once
// The photo book page's rules without windows: which tabs of the left content box show, where
// the tab buttons go and which tab is selected, how an element maps onto the text editing
// dialog, the picture clipboard's list, and the shift of the tool column under the
// editing-mode panel.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace woc {

// Tab indexes: 0 backgrounds (cover colours on a fixed cover), 1 layouts (cover layouts on the
// cover), 2 photos, 3 none, 4 effects.
enum TPBTab : int { pbtBackgrounds = 0, pbtLayouts = 1, pbtPhotos = 2, pbtNone = 3, pbtEffects = 4 };

// The tab buttons (and the content pages they show).
enum TPBTabButton : int {
    pbbPictures = 0,
    pbbBackGnd,
    pbbCoverBkgnd,
    pbbDeco,
    pbbLayout,
    pbbCoverLayout,
    pbbCount
};

// What the tab refresh asks of the editor and the document.
struct TPBTabInputs {
    bool PhotoBook = false;
    bool Calendar = false;
    bool DesignedProduct = false;
    int CurrentPageIndex = -1;
    bool ValidPageIndex = false;
    // The current page is a cover page, is marked `fixed_layout`.
    bool CurrentIsCoverPage = false;
    bool CurrentFixedLayout = false;
    // The document's first page is a cover page; it has print areas.
    bool FirstIsCoverPage = false;
    bool FirstHasPrintAreas = true;
    bool CoverEditable = false;
    int CoverColorCount = 0;
    int CoverLayoutCount = 0;
    // Layouts of the layout list or the automatic product layouts.
    bool HasLayouts = false;
    bool NoBackgroundsShown = false;
    bool PageTakesBackground = true;
    int BackgroundTemplateCount = 0;
    bool HasEffects = false;
    bool ProductActive = false;
    bool ProductAllowsEffects = false;
    bool DisableStaticLayouts = false;
    bool AllowLayoutExchangeOnFixedCovers = false;
};

using TPBTabVisibility = std::array<bool, pbbCount>;

// The page is on the cover of a photo book.
bool IsOnCover(const TPBTabInputs& in);
TPBTabVisibility ComputeTabVisibility(const TPBTabInputs& in);

// The visible tab buttons in row order (Photos, the background slot, Effects, the layout slot)
// with their left positions, from `left` on, each `space` after the previous button's width.
struct TPBTabPlace {
    TPBTabButton Button;
    int Left;
};
QList<TPBTabPlace> ArrangeTabButtons(const TPBTabVisibility& visible, const std::array<int, pbbCount>& widths, int left,
                                     int space);

// The outcome of selecting a tab: the page shown (pbbCount: none), the new tab index.
struct TPBTabSelection {
    int Shown = pbbCount;
    int Index = pbtNone;
};
TPBTabSelection SelectTab(int requested, const TPBTabInputs& in, const TPBTabVisibility& visible);

// The starting tab from `pb_default_tab`: 3 or more gives 3 (none).
int DefaultTabIndex(int setting);
// An override key ("backgrounds", "layouts", "cover_layouts", "images", "effects") as a tab
// button; pbbCount for any other.
int TabButtonOfOverrideKey(const QByteArray& key);

// The dialog mode and option set for a text element: an automatic text 2 / 19, a fixed font
// 1 / 31, else 0 / 31; a vector panel 2 / 3.
struct TTextEditMapping {
    int Mode = 0;
    int OptionSet = 31;
};
TTextEditMapping TextElementMapping(bool autoText, bool fixedFont);
TTextEditMapping VectorPanelMapping();

// The message the photo book page gives for a page editor it does not know.
QString UnknownEditorText(const QByteArray& className);

} // namespace woc
