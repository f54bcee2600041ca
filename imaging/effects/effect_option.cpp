/*
 * Holds an option's slider range and values, and lets the upper range shrink and grow again with
 * the picture size. The list owns its options on the heap.
 */
#include "imaging/effects/effect_option.h"

#include "foundation/text/utf8_text.h"

#include <algorithm>
#include <cmath>

namespace woc {

TEffectOption::TEffectOption(const QString& displayName, int32_t steps, int32_t rangeLow, int32_t rangeHigh,
                             int32_t defaultValue)
    : Steps(steps),
      Value(defaultValue),
      DisplayName(displayName),
      RangeLow(rangeLow),
      RangeHigh(rangeHigh),
      DefaultValue(defaultValue),
      PreviewValue(defaultValue)
{
}

// SliderStyle, Hint, Hide and the two range-limit fields keep their own values, so a size limit
// does not pass to the target.
void TEffectOption::Assign(const TEffectOption& other)
{
    Steps = other.Steps;
    Value = other.Value;
    DisplayName = other.DisplayName;
    RangeLow = other.RangeLow;
    RangeHigh = other.RangeHigh;
    DefaultValue = other.DefaultValue;
    PreviewValue = other.PreviewValue;
    Choice = other.Choice;
}

void TEffectOption::SetDefault(int32_t n)
{
    DefaultValue = n;
    Value = n;
    PreviewValue = n;
}

void TEffectOption::SetBound(int index, int32_t n)
{
    if (index == 0)
        RangeLow = n;
    else if (index == 1)
        RangeHigh = n;
}

uint8_t TEffectOption::ValueAsByte() const
{
    // Out-of-range values are not clamped: 300 gives 0, not 255.
    return Value >= 0 && Value <= 255 ? static_cast<uint8_t>(Value) : 0;
}

void TEffectOption::SetDisplayNameText(const QByteArray& text)
{
    DisplayName = Utf8ToWide(text);
}

void TEffectOption::LimitRangeHigh(int32_t width, int32_t height)
{
    if (!(LimitRangeHighRel > 0))
        return;
    // Each limit starts from the first range, so a larger picture can widen it again. With
    // fraction 0.1 and range 100, 640x480 gives 64, and 2000x1500 afterwards gives 100.
    if (OriginalRangeHigh == 0)
        OriginalRangeHigh = RangeHigh;
    const double limit = std::nearbyint(LimitRangeHighRel * std::max(width, height));
    RangeHigh = limit < OriginalRangeHigh ? static_cast<int32_t>(limit) : OriginalRangeHigh;
}

TEffectOption& TEffectOptionList::Add(std::unique_ptr<TEffectOption> option)
{
    m_items.push_back(std::move(option));
    // The reference survives later additions, but not Clear.
    return *m_items.back();
}

TEffectOption& TEffectOptionList::Add(const TEffectOption& option)
{
    // Copies every field, unlike Assign.
    return Add(std::make_unique<TEffectOption>(option));
}

} // namespace woc
