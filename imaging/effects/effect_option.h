#pragma once
// The numeric options of an image effect: one slider each in the photo editor, configured by the
// effect's class and then by the effect file.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace woc {

class TEffectOption {
public:
    TEffectOption() = default;
    // An option at its default: Value and PreviewValue start at the default.
    TEffectOption(const QString& displayName, int32_t steps, int32_t rangeLow, int32_t rangeHigh,
                  int32_t defaultValue);

    int32_t Steps = 0;         // slider steps
    int32_t Value = 0;         // current value
    QString DisplayName;
    int32_t RangeLow = 0;
    int32_t RangeHigh = 0;
    int32_t DefaultValue = 0;
    uint8_t Choice = 0;        // discrete choice (rotation: 0 clockwise, 1 counter-clockwise)
    QByteArray SliderStyle;    // style name of the slider control
    QString Hint;
    bool Hide = false;         // not shown
    int32_t PreviewValue = 0;  // the value used for preview tiles
    // Above 0: RangeHigh is limited to this fraction of the larger picture side (SetImageSize).
    double LimitRangeHighRel = 0;
    // RangeHigh before the first such limitation; 0 until then.
    int32_t OriginalRangeHigh = 0;

    // Copies Steps, Value, DisplayName, RangeLow, RangeHigh, DefaultValue, PreviewValue and Choice
    // (a copy must turn a picture the same way as its original).
    void Assign(const TEffectOption& other);
    // DefaultValue, Value and PreviewValue := n.
    void SetDefault(int32_t n);
    // index 0 sets RangeLow, 1 RangeHigh; other indexes nothing.
    void SetBound(int index, int32_t n);
    void ResetToDefault() { Value = DefaultValue; }
    // Value when it lies in 0..255, else 0.
    uint8_t ValueAsByte() const;
    // Decodes a marked UTF-8 or ANSI text into DisplayName.
    void SetDisplayNameText(const QByteArray& text);
    // RangeHigh := min(OriginalRangeHigh, round(LimitRangeHighRel * max(width, height))) when
    // LimitRangeHighRel is above 0; OriginalRangeHigh is taken the first time.
    void LimitRangeHigh(int32_t width, int32_t height);
};

// The owning list of an effect's options.
class TEffectOptionList {
public:
    int Count() const { return static_cast<int>(m_items.size()); }
    TEffectOption& operator[](int index) { return *m_items.at(static_cast<size_t>(index)); }
    const TEffectOption& operator[](int index) const { return *m_items.at(static_cast<size_t>(index)); }
    TEffectOption& Add(std::unique_ptr<TEffectOption> option);
    TEffectOption& Add(const TEffectOption& option);
    void Clear() { m_items.clear(); }

    auto begin() { return m_items.begin(); }
    auto end() { return m_items.end(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<std::unique_ptr<TEffectOption>> m_items;
};

} // namespace woc
