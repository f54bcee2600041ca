#pragma once
// Fitting a page into the designer's client area: the pixel bounds of the page control and the
// designer's scale. Kept free of widgets so the arithmetic can be checked on its own.

#include <QRect>

namespace woc {

struct TPageFitInput {
    // The page in millimetres.
    double PageWidth = 0;
    double PageHeight = 0;
    // The designer's client size and footer band, in pixels.
    int ClientWidth = 0;
    int ClientHeight = 0;
    int FooterHeight = 0;
    // The margins in screen pixels at 100 %, and the screen's pixels per millimetre.
    int ExtraSpaceH = 0;
    int ExtraSpaceW = 0;
    double PixelPerMM = 96 / 25.4;
    // The page control's client width before this layout (it sets the scale of the margins).
    int PresentAreaWidth = 0;
};

struct TPageFitResult {
    // The scale the margins are computed at, rounded to two decimals.
    double MarginScale = 0;
    int ScaledExtraSpaceH = 0;
    int ScaledExtraSpaceW = 0;
    QRect Bounds;
    // Pixels per millimetre of the fitted page, exact.
    double Scale = 0;
};

// Fits by width when the page's height then fits above the footer band, else by height; the
// page never covers the footer band. Nothing is fitted for a page without size.
TPageFitResult FitPage(const TPageFitInput& input);

} // namespace woc
