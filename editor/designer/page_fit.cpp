/*
 * Computes margins first, then tries the page at full width and falls back to full height when
 * that is too tall. The final scale comes from the rounded pixel width, so it matches the bounds
 * really used.
 */
#include "editor/designer/page_fit.h"

#include "foundation/text/small_helpers.h"

#include <cmath>

namespace woc {

TPageFitResult FitPage(const TPageFitInput& in)
{
    TPageFitResult out;
    if (in.PageWidth <= 0 || in.PageHeight <= 0)
        return out;
    out.MarginScale = std::nearbyint(in.PresentAreaWidth / in.PageWidth * 100) / 100;
    if (out.MarginScale > 0 && in.PixelPerMM > 0) {
        out.ScaledExtraSpaceH = static_cast<int>(std::ceil(in.ExtraSpaceH / in.PixelPerMM * out.MarginScale)) + 5;
        out.ScaledExtraSpaceW = static_cast<int>(std::ceil(in.ExtraSpaceW / in.PixelPerMM * out.MarginScale)) + 5;
    } else {
        out.ScaledExtraSpaceH = in.ExtraSpaceH;
        out.ScaledExtraSpaceW = in.ExtraSpaceW;
    }
    const int mh = out.ScaledExtraSpaceH;
    const int mw = out.ScaledExtraSpaceW;
    const int cw = in.ClientWidth;
    const int ch = in.ClientHeight;
    // Page 200×100, client width 1000 and margin 10 give 980 / 200 * 100 = 490 pixels of height.
    const int fitWidthHeight = RoundToInt((cw - 2.0 * mw) / in.PageWidth * in.PageHeight);
    int left, top, width, height;
    if (ch - 2 * mh - in.FooterHeight < fitWidthHeight) {
        height = ch - 2 * mh - in.FooterHeight;
        width = RoundToInt(height / in.PageHeight * in.PageWidth);
        top = mh;
        left = (cw - width) / 2;
    } else {
        left = mw;
        width = cw - 2 * mw;
        height = fitWidthHeight;
        top = (ch - fitWidthHeight) / 2;
    }
    // Centring ignored the footer: client height 600, footer 80, margin 10 and height 490 give top
    // 55, which moves up to 20.
    if (ch - mh - in.FooterHeight < top + height)
        top = ch - mh - in.FooterHeight - height;
    out.Bounds = QRect(left, top, width, height);
    out.Scale = width / in.PageWidth;
    return out;
}

} // namespace woc
