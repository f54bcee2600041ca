/*
 * Provides independent helpers for filter matching, rounding, bit tests, scroll bar geometry,
 * aspect-ratio fitting and median selection. None keeps state between calls; results come back by
 * value or through reference parameters, and MedianOfBytes also reorders its caller's array. The
 * rounding relies on std::nearbyint, which follows the current floating-point rounding mode, by
 * default halves to even.
 */
#include "foundation/text/small_helpers.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

#include <cmath>
#include <limits>

namespace woc {

bool TextMatchesAnyFilter(const QStringList& filters, const QString& text)
{
    // No filters means no restriction. An empty string inside a non-empty list also matches, since
    // every text contains it.
    if (filters.isEmpty())
        return true;
    const QString lowerText = text.toLower();
    for (const QString& f : filters) {
        if (lowerText.contains(f.toLower()))
            return true;
    }
    return false;
}

int RoundToInt(double value)
{
    // NaN fails both range comparisons below, so it must be caught before the cast; infinities are
    // caught by the limits.
    if (std::isnan(value))
        return 0;
    const double r = std::nearbyint(value);
    if (r >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (r <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(r);
}

double RoundToDecimals(uint8_t decimals, double value)
{
    // With 2 decimals, 0.125 becomes 12.5, then 12, then 0.12.
    const double factor = std::pow(10.0, decimals);
    return std::nearbyint(value * factor) / factor;
}

double TruncateToDecimals(uint8_t digits, double value)
{
    const double factor = std::pow(10.0, digits);
    const double scaled = value * factor;
    const double nearest = std::nearbyint(scaled);
    // 0.29 x 100 is 28.999999999999996 in binary; the decimal product is 29.
    if (std::fabs(scaled - nearest) <= 1e-9 * std::fmax(1.0, std::fabs(scaled)))
        return nearest / factor;
    // Cuts toward zero: at 2 digits 1.239 gives 1.23 and -1.239 gives -1.23.
    return std::trunc(scaled) / factor;
}

bool SameFloatWithin(double a, double b, float tolerance)
{
    return std::fabs(a - b) <= static_cast<double>(tolerance);
}

bool ByteToBool(uint8_t value) { return value != 0; }

bool IsBitSet(uint32_t value, int bitNumber)
{
    const unsigned shift = static_cast<unsigned>(bitNumber - 1) & 31u;
    return (value & (1u << shift)) != 0;
}

namespace {

void FillScrollBarInfo(const QScrollBar* bar, TScrollBarInfo& info)
{
    if (!bar)
        return;
    const QPoint topLeft = bar->mapToGlobal(QPoint(0, 0));
    info.Left = topLeft.x();
    info.Top = topLeft.y();
    info.Width = bar->width();
    info.Height = bar->height();
    info.Visible = bar->isVisible();
}

} // namespace

void GetScrollBarState(const QWidget* window, TScrollBarState& state)
{
    // Reset first, so that a reused record keeps no old values when the cast below yields null.
    state = TScrollBarState{};
    const auto* area = qobject_cast<const QAbstractScrollArea*>(window);
    if (!area)
        return;
    FillScrollBarInfo(area->horizontalScrollBar(), state.Horizontal);
    FillScrollBarInfo(area->verticalScrollBar(), state.Vertical);
}

bool SameRectangle(const QRect& a, const QRect& b)
{
    return a.left() == b.left() && a.top() == b.top() && a.right() == b.right() && a.bottom() == b.bottom();
}

void ScaleSizeToFit(double ratioWidth, double ratioHeight, int boxWidth, int boxHeight, int& width, int& height)
{
    width = 0;
    height = 0;
    // The negated tests also turn away NaN, which a plain <= 0 would let through.
    if (!(ratioWidth > 0) || !(ratioHeight > 0) || boxWidth <= 0 || boxHeight <= 0)
        return;
    const double ratio = ratioWidth / ratioHeight;
    // A shape relatively wider than the box is limited by the box width: 4 to 3 in 100 x 100 gives
    // 100 x 75.
    if (ratio > static_cast<double>(boxWidth) / boxHeight) {
        width = boxWidth;
        height = static_cast<int>(std::nearbyint(boxWidth / ratio));
    } else {
        height = boxHeight;
        width = static_cast<int>(std::nearbyint(ratio * boxHeight));
    }
}

uint8_t MedianOfBytes(uint8_t* values, int highIndex)
{
    if (!values || highIndex < 0)
        return 0;
    // For the values 9, 1, 5, 3 highIndex is 3 and k is 2, which selects 5.
    const int k = (highIndex + 1) / 2;
    int left = 0;
    int right = highIndex;
    while (left < right) {
        // The pivot comes from the range itself, so the strict comparisons below stop both scans
        // before they leave it.
        const uint8_t pivot = values[(left + right) / 2];
        int i = left;
        int j = right;
        do {
            while (values[i] < pivot)
                ++i;
            while (pivot < values[j])
                --j;
            if (i <= j) {
                std::swap(values[i], values[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        // Only the part holding k is searched further. When k lies between j and i, both bounds
        // move, left passes right and the loop ends.
        if (j < k)
            left = i;
        if (k < i)
            right = j;
    }
    return values[k];
}

} // namespace woc
