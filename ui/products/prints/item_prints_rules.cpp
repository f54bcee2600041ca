/*
 * Turns plain values into what a print's frame displays, touching neither a window nor the cart.
 * The problem marker and the fitting menu state are worked out afresh from their input structs on
 * each call. FittingActionTarget and FittingMenuState belong together: the ratio and mode an
 * action sets are what the menu later recognises as its checked entry. The price lines walk the
 * steps in the order given.
 */
#include "ui/products/prints/item_prints_rules.h"

#include "app/core/language_texts.h"
#include "foundation/text/utf8_text.h"

#include <cmath>

namespace woc {

TProblemMarker ShowProblemButton(const TProblemMarkerInput& in)
{
    TProblemMarker marker;
    const bool qualityCounts = in.QualityLevel >= 3 && !in.IgnoreResolutionProblem;
    const bool ratioCounts = in.RatioMismatch && !in.IgnoreRatioProblem;
    if (!qualityCounts && !ratioCounts)
        return marker;
    marker.Shown = true;
    const bool anyPresent = in.LowQuality || in.RatioMismatch;
    // Acceptance looks at both problems, even one whose setting ignores it. With low quality
    // accepted and a ratio mismatch not accepted, the marker keeps the "ImageProblem" picture.
    const bool allAccepted = (!in.LowQuality || in.QualityAccepted) && (!in.RatioMismatch || in.RatioAccepted);
    if (anyPresent && allAccepted) {
        marker.Hint = TranslateText("Print has problem (ignored)");
        marker.Picture = "ImageProblemIgnored";
    } else {
        marker.Hint = TranslateText("Print has problem");
        marker.Picture = "ImageProblem";
    }
    return marker;
}

namespace {

bool Near(double a, double b)
{
    return std::fabs(a - b) <= 0.02;
}

// A format of this side ratio among the alternatives: a fixed one close to it, or a variable
// one whose range of ratios takes it.
bool Available(const std::vector<TAlternativeFormat>& formats, double ratio)
{
    for (const TAlternativeFormat& f : formats) {
        if (!f.VariableLength) {
            if (Near(f.AspectRatio, ratio))
                return true;
        } else if (f.Width > 0 && f.MaxWidth > 0) {
            // The ratio is height over width, so the shortest width gives the larger bound. Height
            // 10 with widths 12 to 20 spans 0.5 to 0.83 and takes both 0.666 and 0.75.
            const double a = f.Height / f.Width, b = f.Height / f.MaxWidth;
            if (ratio >= std::min(a, b) && ratio <= std::max(a, b))
                return true;
        }
    }
    return false;
}

} // namespace

TFittingMenuState FittingMenuState(const TFittingMenuInput& in)
{
    bool classical, digital, fitIn, fillIn;
    if (in.FittingExplicit) {
        classical = in.ClassicMenuItem;
        digital = in.DigitalMenuItem;
        fitIn = in.FitInSupport;
        fillIn = in.FillInSupport;
    } else {
        classical = fillIn = in.CutEnabled;
        digital = in.Cut43Enabled;
        fitIn = in.AddBordersEnabled;
    }
    // TargetRatio is long over short while the ratios compared here are short over long, hence the
    // reciprocal: 1.5 becomes 0.667 and 1.33 becomes 0.752, both within the tolerance of Near.
    // Without a ratio r stays 0 and none of the three fixed-ratio entries is checked.
    double r = 0;
    if (in.FixedWidth)
        r = in.ProductAspectRatio;
    else if (in.TargetRatio > 0)
        r = 1.0 / double(in.TargetRatio);
    const bool has23 = Available(in.Alternatives, 0.666);
    const bool has34 = Available(in.Alternatives, 0.75);

    TFittingMenuState s;
    s.Classical = classical && fillIn && has23;
    s.Digital = digital && fillIn && has34;
    s.Adjust = classical && fitIn && has23;
    s.Variable = in.MainHasVariableFormat;
    s.ClassicalChecked = Near(r, 0.66) && (in.FittingMode == 2 || in.FittingMode == 3);
    s.DigitalChecked = Near(r, 0.75) && in.FittingMode == 2;
    s.AdjustChecked = Near(r, 0.66) && in.FittingMode == 1;
    s.VariableChecked = !s.ClassicalChecked && !s.DigitalChecked && !s.AdjustChecked && in.FittingMode == 3;
    s.ForAllSubmenu = s.Classical || s.Digital || s.Adjust || s.Variable;
    s.CorrectionSeparator = in.CorrectionVisible && s.ForAllSubmenu;
    return s;
}

TFittingTarget FittingActionTarget(TFittingAction action)
{
    switch (action) {
    case faClassical:
        return {1.5f, 2};
    case faDigital:
        return {1.33f, 2}; // the menu's 4:3 is 1.33, not 4/3
    case faAdjust:
        return {1.5f, 1};
    case faVariable:
        break;
    }
    return {0.0f, 3};
}

QStringList PriceStepLines(float unitPrice, const std::vector<TPriceStep>& steps,
                           const std::function<QString(float)>& format)
{
    QStringList lines;
    float running = unitPrice;
    const QString text = TranslateText("from %d prints %s per print");
    for (size_t i = 0; i < steps.size(); ++i) {
        const TPriceStep& step = steps[i];
        // The first of several steps is judged against the second, later ones against the lowest
        // price so far. With unit price 0.20 and steps at 0.20, 0.15 and 0.18, the third is left
        // out because running is already 0.15.
        const bool shown = i == 0 && steps.size() >= 2 ? steps[0].UnitPrice > steps[1].UnitPrice
                                                       : running >= step.UnitPrice;
        if (shown) {
            if (step.MinQuantity > 0)
                lines << FormatWide(text, {step.MinQuantity, format(step.UnitPrice)});
            else if (i + 1 < steps.size())
                lines << FormatWide(text, {steps[i + 1].MinQuantity - 1, format(step.UnitPrice)});
        }
        running = std::min(running, step.UnitPrice);
    }
    return lines;
}

QString JoinHintLines(const QStringList& lines)
{
    return lines.join(QStringLiteral("\n\r"));
}

} // namespace woc
