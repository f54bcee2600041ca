#pragma once
// Small numeric and geometric helpers shared by several subsystems.

#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <utility>

class QWidget;

namespace woc {

// True when `filters` is empty or any entry, lower-cased, occurs in the lower-cased text.
bool TextMatchesAnyFilter(const QStringList& filters, const QString& text);

// The nearest integer, halves to the even neighbour, kept inside the int range (NaN gives 0), so
// that a wild value cannot make the conversion undefined.
int RoundToInt(double value);

// The value rounded to `decimals` places, halves to the even neighbour.
double RoundToDecimals(uint8_t decimals, double value);
// The value cut (not rounded) to `digits` places: the whole part of value x 10^digits divided
// again. A product that is a whole number but for binary representation error (0.29 x 100)
// counts as that whole number.
double TruncateToDecimals(uint8_t digits, double value);

// |a - b| <= tolerance.
bool SameFloatWithin(double a, double b, float tolerance);
bool ByteToBool(uint8_t value);
// Bit (number - 1) of the value; bit numbers are taken modulo 32 (33 tests bit 0).
bool IsBitSet(uint32_t value, int bitNumber);

// Position (screen coordinates) and size of a window's two scroll bars.
struct TScrollBarInfo {
    int32_t Height = 0;
    int32_t Width = 0;
    bool Visible = false;
    int32_t Left = 0;
    int32_t Top = 0;
};
struct TScrollBarState {
    TScrollBarInfo Horizontal;
    TScrollBarInfo Vertical;
};
// Clears the record and fills each half from the widget's scroll bar; a widget without scroll
// bars (not a scroll area) leaves the halves zero.
void GetScrollBarState(const QWidget* window, TScrollBarState& state);

// Equal left, top, right and bottom.
bool SameRectangle(const QRect& a, const QRect& b);

// The largest size of the given aspect ratio inside the box, rounded half to even. A ratio or
// box without area gives 0 x 0.
void ScaleSizeToFit(double ratioWidth, double ratioHeight, int boxWidth, int boxHeight, int& width,
                    int& height);

// The value that would stand at index (highIndex + 1) / 2 of the sorted array (for an even
// count the upper middle), found by quickselect; the array is reordered and holds the result at
// that index afterwards.
uint8_t MedianOfBytes(uint8_t* values, int highIndex);

template <class T>
void SwapBitmapRefs(T& a, T& b)
{
    std::swap(a, b);
}

} // namespace woc
