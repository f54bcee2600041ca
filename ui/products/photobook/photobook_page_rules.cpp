/*
 * Decides which tabs of the photo book page show, where their buttons stand and which one is
 * selected, as plain functions over the values passed in, with no state kept between calls.
 * ComputeTabVisibility turns the inputs into one flag per button. ArrangeTabButtons and SelectTab
 * both work from that array, so it has to be computed again first when an input changes. The
 * remaining functions are small lookups from settings, keys and text kinds to numbers and texts.
 */
#include "ui/products/photobook/photobook_page_rules.h"

namespace woc {

bool IsOnCover(const TPBTabInputs& in)
{
    bool onCover = in.PhotoBook && in.CurrentPageIndex == 0;
    // A first page with no colours, no layouts and no print areas offers nothing to choose as a
    // cover, so it is treated like an inner page.
    if (onCover && in.CoverColorCount == 0 && in.CoverLayoutCount == 0 && !in.FirstHasPrintAreas)
        onCover = false;
    return onCover;
}

TPBTabVisibility ComputeTabVisibility(const TPBTabInputs& in)
{
    // The braces start the flags at false; with DisableStaticLayouts both layout tabs simply keep
    // that value.
    TPBTabVisibility visible{};
    const bool onCover = IsOnCover(in);
    visible[pbbPictures] = true;
    visible[pbbCoverBkgnd] = in.PhotoBook && !in.CoverEditable && onCover && in.CoverColorCount > 1;
    if (!in.DisableStaticLayouts) {
        visible[pbbCoverLayout] = in.CoverLayoutCount > 0 && in.CurrentIsCoverPage
                                  && (!in.CurrentFixedLayout || in.AllowLayoutExchangeOnFixedCovers);
        visible[pbbLayout] = !onCover && in.ValidPageIndex && !in.CurrentIsCoverPage && !in.CurrentFixedLayout;
    }
    // The first matching case wins: a calendar turns backgrounds on even with NoBackgroundsShown
    // set. The checks near the end can still take the tab away.
    if (in.Calendar)
        visible[pbbBackGnd] = true;
    else if (in.NoBackgroundsShown)
        visible[pbbBackGnd] = false;
    else if (in.PhotoBook)
        visible[pbbBackGnd] = !onCover || in.CoverEditable;
    else
        visible[pbbBackGnd] = in.DesignedProduct;
    visible[pbbDeco] = in.HasEffects && in.ProductActive && (in.ProductAllowsEffects || in.PhotoBook) && in.ValidPageIndex
                       && !in.CurrentFixedLayout;
    visible[pbbLayout] = visible[pbbLayout] && in.HasLayouts;
    visible[pbbCoverLayout] = visible[pbbCoverLayout] && in.CoverLayoutCount > 0;
    visible[pbbBackGnd] = visible[pbbBackGnd] && in.PageTakesBackground && in.BackgroundTemplateCount > 0
                          && !in.CurrentFixedLayout;
    return visible;
}

QList<TPBTabPlace> ArrangeTabButtons(const TPBTabVisibility& visible, const std::array<int, pbbCount>& widths, int left,
                                     int space)
{
    QList<TPBTabPlace> row;
    const auto place = [&](TPBTabButton button) {
        // left moves on with the button placed: starting at 10, a width of 80 and a space of 4 put
        // the next button at 94. Hidden buttons take no room.
        row << TPBTabPlace{button, left};
        left += widths[size_t(button)] + space;
    };
    if (visible[pbbPictures])
        place(pbbPictures);
    if (visible[pbbBackGnd])
        place(pbbBackGnd);
    else if (visible[pbbCoverBkgnd])
        place(pbbCoverBkgnd);
    if (visible[pbbDeco])
        place(pbbDeco);
    if (visible[pbbLayout])
        place(pbbLayout);
    else if (visible[pbbCoverLayout])
        place(pbbCoverLayout);
    return row;
}

TPBTabSelection SelectTab(int requested, const TPBTabInputs& in, const TPBTabVisibility& visible)
{
    // An unavailable tab falls through to the next choice: backgrounds, then layouts, then photos,
    // then none. Asking for 0 with backgrounds and layouts hidden gives the pictures page and
    // index 2. While shown equals pbbCount no page has been found yet.
    int t = requested;
    int shown = pbbCount;
    const int coverBackground = in.PhotoBook && !in.CoverEditable ? pbbCoverBkgnd : pbbBackGnd;
    const bool onCoverPage = in.CurrentPageIndex == 0 && in.FirstIsCoverPage;
    if (t == pbtBackgrounds) {
        const int page = onCoverPage ? coverBackground : pbbBackGnd;
        if (visible[size_t(page)])
            shown = page;
        else
            t = pbtLayouts;
    }
    if (t == pbtLayouts && shown == pbbCount) {
        const int page = onCoverPage ? pbbCoverLayout : pbbLayout;
        if (visible[size_t(page)])
            shown = page;
        else
            t = pbtPhotos;
    }
    if (t >= pbtEffects && shown == pbbCount) {
        if (visible[pbbDeco])
            shown = pbbDeco;
        else
            t = pbtPhotos;
    }
    if (t == pbtPhotos && shown == pbbCount) {
        if (visible[pbbPictures])
            shown = pbbPictures;
        else
            t = pbtNone;
    }
    return {shown, t};
}

int DefaultTabIndex(int setting)
{
    // Negative settings and 4 also end at none, so effects cannot be the starting tab.
    return setting >= pbtNone || setting < 0 ? pbtNone : setting;
}

int TabButtonOfOverrideKey(const QByteArray& key)
{
    const QByteArray k = key.toLower();
    if (k == "backgrounds")
        return pbbBackGnd;
    if (k == "layouts")
        return pbbLayout;
    if (k == "cover_layouts")
        return pbbCoverLayout;
    if (k == "images")
        return pbbPictures;
    if (k == "effects")
        return pbbDeco;
    return pbbCount;
}

TTextEditMapping TextElementMapping(bool autoText, bool fixedFont)
{
    if (autoText)
        return {2, 19};
    if (fixedFont)
        return {1, 31};
    return {0, 31};
}

TTextEditMapping VectorPanelMapping()
{
    return {2, 3};
}

QString UnknownEditorText(const QByteArray& className)
{
    return QStringLiteral("Unknown editor:") + QString::fromUtf8(className);
}

} // namespace woc
