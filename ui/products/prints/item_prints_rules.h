#pragma once
// The print item frame's rules that need no window: whether a print shows its problem marker
// and which, which fitting entries its menu offers and checks, what each entry sets, and the
// price lines of its extended hint. The frame fills its controls from them.

#include "app/cart/cart_item_data.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace woc {

// ---- Problem marker ----
struct TProblemMarkerInput {
    int32_t QualityLevel = 0; // of five levels; 3 and above is low quality
    bool IgnoreResolutionProblem = false; // pwiz_ignore_resolution_problem
    bool IgnoreRatioProblem = false;      // pwiz_ignore_ratio_problem
    bool LowQuality = false;              // the print's own tests
    bool RatioMismatch = false;
    bool QualityAccepted = false;         // the customer's marks from the prints wizard
    bool RatioAccepted = false;
};
struct TProblemMarker {
    bool Shown = false;
    QString Hint;       // "Print has problem" or "Print has problem (ignored)"
    QByteArray Picture; // skin picture "ImageProblem" or "ImageProblemIgnored"
};
TProblemMarker ShowProblemButton(const TProblemMarkerInput& input);

// ---- Fitting entries ----
// One of the print's alternative formats: side ratio (short over long) of a fixed format, or
// the height and the shortest and longest width of a variable one.
struct TAlternativeFormat {
    bool VariableLength = false;
    double AspectRatio = 0;
    double Height = 0, Width = 0, MaxWidth = 0;
};
struct TFittingMenuInput {
    bool FittingExplicit = false; // the product gives fill_in_support itself
    bool ClassicMenuItem = false, DigitalMenuItem = false, FitInSupport = false, FillInSupport = false;
    bool CutEnabled = true, Cut43Enabled = false, AddBordersEnabled = false; // settings otherwise
    bool FixedWidth = true;
    double ProductAspectRatio = 0;
    float TargetRatio = 0;
    uint8_t FittingMode = 0;
    bool MainHasVariableFormat = false;
    std::vector<TAlternativeFormat> Alternatives;
    bool CorrectionVisible = false;
};
struct TFittingMenuState {
    // Visible (the single entries and their "for all" twins alike).
    bool Classical = false, Digital = false, Adjust = false, Variable = false;
    bool ClassicalChecked = false, DigitalChecked = false, AdjustChecked = false, VariableChecked = false;
    bool ForAllSubmenu = false;
    bool CorrectionSeparator = false;
    bool operator==(const TFittingMenuState&) const = default;
};
TFittingMenuState FittingMenuState(const TFittingMenuInput& input);

// What a fitting entry sets: the target ratio first, then the fitting.
enum TFittingAction : uint8_t { faClassical, faDigital, faAdjust, faVariable };
struct TFittingTarget {
    float TargetRatio;
    uint8_t FittingMode;
};
TFittingTarget FittingActionTarget(TFittingAction action);

// ---- Extended hint ----
// The price-step lines ("from %d prints %s per print"), each with its price formatted by
// `format`, for a print of the unit price.
QStringList PriceStepLines(float unitPrice, const std::vector<TPriceStep>& steps,
                           const std::function<QString(float)>& format);
// The hint's lines separated the way the frame shows them: LF then CR.
QString JoinHintLines(const QStringList& lines);

} // namespace woc
