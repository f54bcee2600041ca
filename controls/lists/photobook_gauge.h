#pragma once
// The page-count gauge of the photo book wizard and the prints set-up: a horizontal bar with the
// pages already added, the pages still to add and the pages beyond the format's maximum, price
// marks with the price of each page range above the bar, page-number labels below it and an
// optional colour legend.
//
// The bar's colours come from the gauge picture, read by pixel columns: column 0 the pages added,
// 1 the pages not yet added, 2 the surplus pages, 3 the rest of the scale (at least four columns
// wide; its height is the bar's inner height). The mark picture, when set, replaces the drawn
// ticks; its pixels of the colour 0xAABFC5 are transparent.
//
// Two owner settings would break the drawing and are made harmless here: a scale whose MaxValue
// is not above MinValue draws the bar full in the colour of the state at that value, and a
// fixed-interval tick spacing of 0 or less draws no ticks (a stepping loop would never end).
//
// Main thread only. Colours are 0x00BBGGRR values.

#include "controls/base/ec_photobook_gauge_style.h"
#include "imaging/files/image_utils.h"

#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

namespace woc {

class TPriceMark {
public:
    TPriceMark(int32_t position, int64_t price) : Position(position), Price(price) {}
    int32_t Position = 0; // a page count on the gauge's scale
    int64_t Price = 0;    // currency: the price x 10000
};

// The marks in the order they were added.
class TPriceMarkList {
public:
    void Add(int32_t position, int64_t price);
    int Count() const { return static_cast<int>(m_items.size()); }
    const TPriceMark& GetItem(int index) const { return *m_items.at(static_cast<size_t>(index)); }
    void Clear() { m_items.clear(); }
    // The index of the first mark at the position; -1 when none.
    int IndexOfPosition(int32_t position) const;

private:
    std::vector<std::unique_ptr<TPriceMark>> m_items;
};

enum class TValueLabelMode { lmAccordingToPriceMarks, lmFixedInterval };

// One run of the bar in one picture column, in page values.
struct TGaugeSegment {
    int Column = 0;
    int32_t From = 0;
    int32_t To = 0;
    bool operator==(const TGaugeSegment&) const = default;
};

// The runs of the bar for the pages added (position1), the pages planned (position2) and the
// format's maximum page count, on a scale from minValue to maxValue.
std::vector<TGaugeSegment> GaugeSegments(int32_t minValue, int32_t maxValue, int32_t position1, int32_t position2,
                                         int32_t maxPosition);

// What one paint drew, for whoever checks the drawing: texts with their boxes, ticks and
// brackets with their x, the bar's segments in pixels.
struct TGaugePaintRecord {
    struct TText {
        QString Text;
        QRect Box;
        TColor Color = 0;
    };
    struct TTick {
        int X = 0;
        bool Above = false; // a price mark (else a value mark below the bar)
        bool Filled = false;
        TColor Color = 0;
    };
    struct TBracket {
        int FromX = 0;
        int ToX = 0;
    };
    struct TRun {
        int Column = 0;
        int Left = 0;
        int Right = 0; // exclusive
    };
    QRect Bar;
    std::vector<TRun> Runs;
    std::vector<TText> ValueLabels;
    std::vector<TText> PriceLabels; // the prices and "Min."/"Max." above the bar
    std::vector<TText> LegendTexts;
    std::vector<TTick> Ticks;
    std::vector<TBracket> Brackets;
};

class TPhotobookGauge : public QWidget, public IPhotobookGaugeLook {
    Q_OBJECT
public:
    explicit TPhotobookGauge(QWidget* parent = nullptr);
    ~TPhotobookGauge() override;

    // The "photobook_gauge" style the skin gives the gauge; a changed name applies it.
    const QByteArray& Style() const;
    void SetStyle(const QByteArray& name);
    void ApplyStyle();

    int32_t GetMinValue() const { return MinValue; }
    void SetMinValue(int32_t value);
    int32_t GetMaxValue() const { return MaxValue; }
    void SetMaxValue(int32_t value);
    bool GetShowMinMaxLabels() const { return ShowMinMaxLabels; }
    void SetShowMinMaxLabels(bool value) override;
    bool GetShowPriceLabels() const { return ShowPriceLabels; }
    void SetShowPriceLabels(bool value) override;
    bool GetShowValueLabels() const { return ShowValueLabels; }
    void SetShowValueLabels(bool value) override;
    bool GetShowLegendText() const { return ShowLegendText; }
    void SetShowLegendText(bool value) override;
    TValueLabelMode GetValueLabelMode() const { return ValueLabelMode; }
    void SetValueLabelMode(TValueLabelMode value);
    bool GetShowValueTicks() const { return ShowValueTicks; }
    void SetShowValueTicks(bool value) override;
    int32_t GetTickInterval() const { return TickInterval; }
    void SetTickInterval(int32_t value) override;
    int32_t GetPosition1() const { return Position1; }
    void SetPosition1(int32_t value);
    int32_t GetPosition2() const { return Position2; }
    void SetPosition2(int32_t value);
    int32_t GetMinPosition() const { return MinPosition; }
    void SetMinPosition(int32_t value);
    int32_t GetMaxPosition() const { return MaxPosition; }
    void SetMaxPosition(int32_t value);
    TColor GetBorderColor() const { return BorderColor; }
    void SetBorderColor(TColor value) override;
    TColor GetMinLabelColor() const { return MinLabelColor; }
    // Stores only; the next paint uses it.
    void SetMinLabelColor(TColor value) override;
    TColor GetLabelColor() const { return LabelColor; }
    void SetLabelColor(TColor value) override;
    TColor GetLabelDisabledColor() const { return LabelDisabledColor; }
    void SetLabelDisabledColor(TColor value) override;
    int32_t GetBorderWidth() const { return BorderWidth; }
    void SetBorderWidth(int32_t value) override;
    bool GetTransparent() const { return Transparent; }
    void SetTransparent(bool value) override;
    // Added to the page numbers below the bar.
    int32_t ExtraPages = 0;

    void AddPriceMark(int32_t position, int64_t price);
    void ClearPriceMarks();
    const TPriceMarkList& GetPriceMarks() const { return PriceMarks; }
    // Appended directly to the page numbers below the bar.
    void SetValueLabelSuffix(const QString& suffix);
    const QString& GetValueLabelSuffix() const { return ValueLabelSuffix; }
    // With exactly one price mark, its value label reads "Max." (set by the owner).
    bool SingleMarkIsMax = false;

    // The pictures (null ones remove them).
    void SetGaugePicture(const QImage& picture);
    void SetMarkPicture(const QImage& picture);
    // The styler's pictures: the gauge's as it is, the mark's with its transparent colour.
    void SetGaugePictures(TECPictureResource* gauge, TECPictureResource* mark) override;
    // true: value labels at the tick interval; false: at the price marks.
    void SetValueLabelFixedInterval(bool value) override;

    // The three legend texts; an empty one leaves its entry out.
    QString LegendAdded;
    QString LegendNotAdded;
    QString LegendSurplus;

    // Draws the gauge as paintEvent does, onto any painter of the widget's size.
    void Paint(QPainter& canvas, TGaugePaintRecord* record = nullptr);
    // The bar of the last paint.
    QRect GetBarRect() const { return BarRect; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class Painter;

    void Changed();

    int32_t MinValue = 0;
    int32_t MaxValue = 100;
    bool ShowMinMaxLabels = true;
    bool ShowPriceLabels = true;
    bool ShowValueLabels = true;
    bool ShowLegendText = true;
    TValueLabelMode ValueLabelMode = TValueLabelMode::lmAccordingToPriceMarks;
    bool ShowValueTicks = false;
    int32_t TickInterval = 0;
    int32_t Position1 = 0;
    int32_t Position2 = 0;
    int32_t MinPosition = 0;
    int32_t MaxPosition = 0;
    TColor BorderColor = 0x754410;
    TColor MinLabelColor = 0x3DAA32;
    TColor LabelColor = 0x754410;
    TColor LabelDisabledColor = 0xC7C7C7;
    int32_t BorderWidth = 1;
    bool Transparent = false;
    TPriceMarkList PriceMarks;
    QString ValueLabelSuffix;
    QImage GaugePicture;
    QImage MarkPicture; // with the transparent colour made transparent
    std::unique_ptr<TECPhotobookGaugeStyler> m_styler;
    QRect BarRect;
};

} // namespace woc
