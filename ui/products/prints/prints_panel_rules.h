#pragma once
// Window-free rules of the prints page's option panels: the bulk quantity field (left empty for
// "leave every quantity"), the enabled states of its buttons, which keys it takes, and the order in
// which the option panels stack from the bottom up. The page's panels fill their controls from
// them.

#include <QChar>
#include <QString>

#include <vector>

namespace woc {

// The text after a step of the Increase (+1) or Decrease (-1) button: "0" becomes empty; anything
// else its number (0 for none) plus the step, then normalised as after typing.
QString BulkQuantityStep(const QString& text, int step);
// The text after the customer changed it: no whole number, or below 1, becomes empty.
QString BulkQuantityAfterChange(const QString& text);
// A typed character passes: digits and backspace, and a digit only while fewer than three
// characters stand outside the selection.
bool AcceptBulkQuantityKey(QChar key, int lengthOutsideSelection);

struct TBulkControls {
    bool Decrease = false, Increase = false, Apply = false;
    bool operator==(const TBulkControls&) const = default;
};
// `formatIndex` 0 is "unchanged" (leave every format).
TBulkControls BulkApplyControls(const QString& quantityText, int formatIndex, int maxQuantity);

// One option panel as the stack sees it.
struct TStackPanel {
    int Tag = 0;
    bool Visible = true;
    bool BottomAligned = true;
};
// The panels in stacking order, lowest first, by index into `panels`: per Tag from 1 up, the
// first panel with it, when it is shown and bottom-aligned. The lowest one hides its separator.
std::vector<int> StackOrder(const std::vector<TStackPanel>& panels);

} // namespace woc
