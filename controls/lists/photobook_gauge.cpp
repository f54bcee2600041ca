/*
 * Draws a horizontal gauge bar whose fill is split at several positions, with value ticks and
 * labels below it, price ticks, labels and brackets above it, and a legend underneath. Setters
 * store the values and ask for a repaint; paintEvent then goes through Paint, which builds a
 * short-lived Painter that reads the control's fields and keeps the geometry of that one paint.
 * BarRectangle has to run first because the later steps use its edges, and ValueMarks before
 * Legend because it decides where the legend starts. Labels are placed in the order of the price
 * marks and dropped when too close to the previous one, so marks belong in ascending position.
 */
#include "controls/lists/photobook_gauge.h"

#include "foundation/resources/ec_resource_manager.h"

#include "app/core/language_texts.h"
#include "app/core/price_texts.h"
#include "imaging/fonts/woc_font.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace woc {

namespace {

// Mark-picture pixels of this colour (0x00BBGGRR) are not drawn.
constexpr TColor kMarkTransparentColor = 0xAABFC5;
// A label is drawn only this far right of the previous one.
constexpr int kLabelGap = 5;

// Returns an ARGB copy in which the key colour is fully transparent; a null picture gives a null
// image. The comparison masks out alpha, so only red, green and blue count. The byte order is
// turned round by ColorToQColor: 0xAABFC5 as 0x00BBGGRR becomes the QRgb key 0xC5BFAA.
QImage WithTransparentColour(const QImage& picture, TColor transparent)
{
    if (picture.isNull())
        return {};
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = ColorToQColor(transparent).rgb() & 0xFFFFFF;
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((line[x] & 0xFFFFFF) == key)
                line[x] = 0;
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Price marks

void TPriceMarkList::Add(int32_t position, int64_t price)
{
    // Marks are appended as given, neither sorted nor checked for duplicates. PriceMarks() treats
    // each pair of neighbours in this list as one price range.
    m_items.push_back(std::make_unique<TPriceMark>(position, price));
}

// Linear search that returns the first of several marks at the same position, or -1. ValueMark
// uses it to decide whether a value gets a label.
int TPriceMarkList::IndexOfPosition(int32_t position) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->Position == position)
            return static_cast<int>(i);
    return -1;
}

// Splits the scale into runs, each naming the pixel column of the gauge picture that fills it.
// With the scale 0 to 100 and positions 30 and 60, a maxPosition of 50 gives column 0 for 0-30, 1
// for 30-50, 2 for 50-60 and 3 for 60-100. A maxPosition of 20 gives 0 for 0-20, 2 for 20-60 and 3
// for 60-100; from 60 upwards there is no column 2. Runs may be empty, which the painter skips.
std::vector<TGaugeSegment> GaugeSegments(int32_t minValue, int32_t maxValue, int32_t position1, int32_t position2,
                                         int32_t maxPosition)
{
    std::vector<TGaugeSegment> runs;
    if (maxPosition < position1) {
        runs.push_back({0, minValue, maxPosition});
        runs.push_back({2, maxPosition, position2});
    } else if (maxPosition < position2) {
        runs.push_back({0, minValue, position1});
        runs.push_back({1, position1, maxPosition});
        runs.push_back({2, maxPosition, position2});
    } else {
        runs.push_back({0, minValue, position1});
        runs.push_back({1, position1, position2});
    }
    runs.push_back({3, position2, maxValue});
    return runs;
}

// ---------------------------------------------------------------------------------------------
// One paint: the bar's geometry and the label edges the steps share.

class TPhotobookGauge::Painter {
public:
    Painter(TPhotobookGauge& gauge, QPainter& canvas, TGaugePaintRecord* record)
        : g(gauge), c(canvas), rec(record), fm(gauge.font()), enabled(gauge.isEnabled())
    {
    }

    void Run()
    {
        c.setFont(g.font());
        c.setRenderHint(QPainter::Antialiasing, false);
        c.setBackgroundMode(Qt::TransparentMode);
        BarRectangle();
        if (!g.GaugePicture.isNull())
            Segments();
        // The fill starts at the bar's outer left edge, so the border has to be drawn after it to
        // stay visible.
        Frame();
        ValueMarks();
        PriceMarks();
        Legend();
    }

private:
    int BW() const { return g.BorderWidth; }
    bool EmptyScale() const { return g.MaxValue <= g.MinValue; }
    int ScaleWidth() const { return right - left - 2 * BW() + 1; }

    // Maps a value to a pixel, rounding towards zero. With left 10, a scale width of 200 and
    // values 0 to 50, the step is 4 and value 25 lands on 110. The subtraction is done in double
    // so that a wide value range cannot overflow int32. An empty scale has no step to divide by,
    // so values from MaxValue up go to the right end and others to the left.
    int X(int32_t v) const
    {
        if (EmptyScale())
            return v >= g.MaxValue ? left + ScaleWidth() : left;
        const double step = double(ScaleWidth()) / (double(g.MaxValue) - double(g.MinValue));
        return left + static_cast<int>(std::trunc(step * (double(v) - double(g.MinValue))));
    }

    TColor Disabled(TColor color) const { return enabled ? color : g.LabelDisabledColor; }

    // Insets the bar on both sides by half the width of the smallest value's number, so that a
    // label centred on an end has room. Right and bottom are exclusive, while QRect's corner
    // constructor takes inclusive corners, hence the -1. The picture's height sets the inner
    // height; without one it is 7 pixels. The control's BarRect is refreshed here, so it reflects
    // the last paint.
    void BarRectangle()
    {
        const int w = fm.horizontalAdvance(QString::number(g.MinValue));
        left = BW() + w / 2 + 1;
        right = g.width() - left;
        top = g.ShowPriceLabels ? fm.height() + BW() + 12 : BW() + 4;
        bottom = g.GaugePicture.isNull() ? top + 2 * BW() + 7 : top + g.GaugePicture.height() + 2 * BW();
        g.BarRect = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
        if (rec != nullptr)
            rec->Bar = g.BarRect;
    }

    // Fills x0 up to but not including x1 by stretching a single pixel column of the gauge
    // picture. Empty or reversed runs are skipped, as are columns the picture is too narrow to
    // have.
    void Run(int column, int x0, int x1)
    {
        if (x1 <= x0 || column >= g.GaugePicture.width())
            return;
        const int h = g.GaugePicture.height();
        c.drawImage(QRect(x0, top + BW(), x1 - x0, h), g.GaugePicture, QRect(column, 0, 1, h));
        if (rec != nullptr)
            rec->Runs.push_back({column, x0, x1});
    }

    void Segments()
    {
        if (EmptyScale()) {
            // No room for a scale: the whole bar in the state at the one value.
            const int column = g.Position1 >= g.MaxValue ? 0 : g.Position2 >= g.MaxValue ? 1 : 3;
            Run(column, left, left + ScaleWidth());
            return;
        }
        for (const TGaugeSegment& s :
             GaugeSegments(g.MinValue, g.MaxValue, g.Position1, g.Position2, g.MaxPosition))
            Run(s.Column, X(std::min(g.MaxValue, s.From)), X(std::min(g.MaxValue, s.To)));
    }

    // Builds the border from nested one-pixel outlines, one for each pixel of BorderWidth; a width
    // of 0 draws nothing.
    void Frame()
    {
        c.setBrush(Qt::NoBrush);
        c.setPen(QPen(ColorToQColor(Disabled(g.BorderColor)), 0));
        for (int i = 0; i < BW(); ++i)
            c.drawRect(QRect(left + i, top + i, right - left - 2 * i - 1, bottom - top - 2 * i - 1)); // outline on the rect's last pixels
    }

    TColor TickColor(int32_t v) const
    {
        if (!enabled)
            return g.LabelDisabledColor;
        return v == g.MinPosition ? g.MinLabelColor : g.LabelColor;
    }

    // A tick from tickTop to tickBottom (exclusive) at x.
    void Tick(int x, int tickTop, int tickBottom, bool filled, TColor color, bool above)
    {
        // A mark picture replaces both drawn forms, so colour and fill then affect only the
        // record. Without one, a filled tick is two pixels wide and starts a pixel higher than the
        // plain line.
        if (!g.MarkPicture.isNull()) {
            c.drawImage(QPoint(x - g.MarkPicture.width() / 2, tickTop - 1), g.MarkPicture);
        } else if (filled) {
            c.fillRect(QRect(QPoint(x - 1, tickTop - 1), QPoint(x, tickBottom - 1)), ColorToQColor(color));
        } else {
            c.setPen(QPen(ColorToQColor(color), 0));
            c.drawLine(QPoint(x, tickTop), QPoint(x, tickBottom - 1));
        }
        if (rec != nullptr)
            rec->Ticks.push_back({x, above, filled, color});
    }

    void Text(int x, int y, const QString& text, TColor color, std::vector<TGaugePaintRecord::TText>* list)
    {
        const QRect box(x, y, fm.horizontalAdvance(text), fm.height());
        c.setPen(ColorToQColor(color));
        c.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
        if (list != nullptr)
            list->push_back({text, box, color});
    }

    // The sum is made in 64 bits, since two large int32 values could overflow.
    QString PageText(int32_t v) const { return QString::number(qint64(g.ExtraPages) + v) + g.ValueLabelSuffix; }

    // Draws the tick for one value and, if a price mark sits exactly there, its label. Switching
    // ticks off therefore also removes the labels. The tick comes last because it is drawn filled
    // only when its label found room.
    void ValueMark(int32_t v, bool maxLabel)
    {
        if (!g.ShowValueTicks)
            return;
        const int x = X(v);
        const int tickTop = bottom + 1;
        const int tickBottom = bottom + 4;
        bool filled = false;
        if (g.ShowValueLabels && g.PriceMarks.IndexOfPosition(v) >= 0) {
            QString text = maxLabel ? QStringLiteral("Max.") : PageText(v);
            int t = fm.horizontalAdvance(text);
            int textLeft = x - t / 2;
            // A label running past the right edge is pushed back to end there, and if it then
            // meets the previous label it shrinks to the bare number. In a control 200 wide, a
            // 40-pixel label centred at 190 moves to 160; with the previous label ending at 158
            // that is too close, so a 16-pixel number is tried at 184 and fits.
            if (textLeft + t > g.width()) {
                textLeft = g.width() - t;
                if (textLeft <= valueRight + kLabelGap) {
                    text = QString::number(v);
                    t = fm.horizontalAdvance(text);
                    textLeft = g.width() - t;
                }
            }
            if (textLeft > valueRight + kLabelGap) {
                Text(textLeft, bottom + 5, text, Disabled(g.LabelColor), rec ? &rec->ValueLabels : nullptr);
                valueRight = textLeft + t;
                // The first label drawn fixes the legend's height; later ones share the same row.
                if (legendTop < 0)
                    legendTop = fm.height() + bottom + 5;
                filled = true;
            }
        }
        Tick(x, tickTop, tickBottom, filled, TickColor(v), false);
    }

    void ValueMarks()
    {
        if (g.ValueLabelMode == TValueLabelMode::lmFixedInterval) {
            if (g.TickInterval <= 0)
                return; // a step of nothing would never reach the end
            // The 64-bit counter cannot wrap when a step goes past the int32 range. MaxValue
            // itself is excluded: 0 to 50 in steps of 20 marks 0, 20 and 40.
            for (int64_t v = g.MinValue; v < g.MaxValue; v += g.TickInterval)
                ValueMark(static_cast<int32_t>(v), false);
            return;
        }
        if (g.PriceMarks.Count() == 1 && g.SingleMarkIsMax) {
            ValueMark(g.PriceMarks.GetItem(0).Position, true);
            return;
        }
        for (int i = 0; i < g.PriceMarks.Count(); ++i)
            ValueMark(g.PriceMarks.GetItem(i).Position, false);
    }

    // Draws a label above the bar when it fits after the previous one; true when drawn.
    bool LabelAbove(int centreX, const QString& text, TColor color)
    {
        const int t = fm.horizontalAdvance(text);
        // Unlike the labels below the bar, these are neither shifted nor shortened; one that
        // doesn't fit is dropped and leaves priceRight unchanged.
        const int textLeft = centreX - t / 2;
        if (textLeft <= priceRight + kLabelGap)
            return false;
        Text(textLeft, top - fm.height() - 6, text, color, rec ? &rec->PriceLabels : nullptr);
        priceRight = textLeft + t;
        return true;
    }

    // Draws a flat brace with its tip pointing up at the price. For marks at x 20 and 60 it runs
    // from 23 to 58 with the tip at 40. The min and max calls keep the points from crossing when
    // the marks are close together.
    void Bracket(int32_t a, int32_t b)
    {
        const int T = top;
        const int s = X(a) + 3;
        const int e = std::max(X(b) - 3, s);
        const int m = s + (e - s) / 2;
        QPolygon line;
        line << QPoint(s, T - 2) << QPoint(std::min(e, X(a) + 5), T - 4) << QPoint(std::max(s, m - 2), T - 4)
             << QPoint(m, T - 6) << QPoint(std::min(e, m + 2), T - 4) << QPoint(std::max(s, e - 2), T - 4)
             << QPoint(e + 1, T - 1);
        c.setPen(QPen(ColorToQColor(Disabled(g.LabelColor)), 0));
        c.drawPolyline(line);
        if (rec != nullptr)
            rec->Brackets.push_back({X(a), X(b)});
    }

    void PriceMark(int32_t position) { Tick(X(position), top - 3, top, true, TickColor(position), true); }

    void PriceMarks()
    {
        const TPriceMarkList& marks = g.PriceMarks;
        if (!g.ShowPriceLabels || marks.Count() == 0)
            return;
        for (int i = 0; i + 1 < marks.Count(); ++i) {
            const TPriceMark& mark = marks.GetItem(i);
            const TPriceMark& next = marks.GetItem(i + 1);
            PriceMark(mark.Position);
            if (mark.Position == g.MinPosition)
                LabelAbove(X(mark.Position), QStringLiteral("Min."), Disabled(g.MinLabelColor));
            const int middle = (X(mark.Position) + X(next.Position)) / 2;
            // Prices are held in ten-thousandths, so 12500 is formatted as 1.25.
            const QString price = FormatPrice(false, false, float(double(mark.Price) / 10000.0));
            // The bracket belongs to the price text, so it is left out when the text had no room.
            if (LabelAbove(middle, price, Disabled(g.LabelColor)))
                Bracket(mark.Position, next.Position);
        }
        // The last mark only closes the range before it: it gets a tick and perhaps "Max.", but
        // its own price is not shown.
        const TPriceMark& last = marks.GetItem(marks.Count() - 1);
        PriceMark(last.Position);
        if (last.Position == g.MaxPosition)
            LabelAbove(X(last.Position), QStringLiteral("Max."), Disabled(g.LabelColor));
    }

    void Legend()
    {
        if (!g.ShowLegendText)
            return;
        // Without any value label the legend moves up to just below the ticks.
        const int y = legendTop >= 0 ? legendTop + 5 : bottom + 8;
        int x = left;
        const QString texts[] = {g.LegendAdded, g.LegendNotAdded, g.LegendSurplus};
        for (int column = 0; column < 3; ++column) {
            const QString& text = texts[column];
            if (text.isEmpty())
                continue;
            // The sample uses the same picture column as the bar's fill and stands on the text's
            // baseline. It is 20 pixels wide with the text 25 in, so a 40-pixel text at x 10 puts
            // the next entry at 80. Empty texts take no space.
            if (!g.GaugePicture.isNull() && column < g.GaugePicture.width()) {
                const int h = g.GaugePicture.height();
                c.drawImage(QRect(x, y + fm.ascent() - h, 20, h), g.GaugePicture, QRect(column, 0, 1, h));
            }
            Text(x + 25, y, text, Disabled(g.LabelColor), rec ? &rec->LegendTexts : nullptr);
            x += fm.horizontalAdvance(text) + 30;
        }
    }

    TPhotobookGauge& g;
    QPainter& c;
    TGaugePaintRecord* rec;
    QFontMetrics fm;
    bool enabled;
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    // Right ends of the last label below and above the bar, tracked separately. They start far to
    // the left so that the first label passes the gap test, with enough room to add kLabelGap
    // without overflow.
    int valueRight = INT_MIN + 1;
    int priceRight = INT_MIN + 1;
    int legendTop = -1;
};

// ---------------------------------------------------------------------------------------------
// The control

TPhotobookGauge::TPhotobookGauge(QWidget* parent) : QWidget(parent)
{
    LegendAdded = TranslateText("added");
    LegendNotAdded = TranslateText("not yet added");
    LegendSurplus = TranslateText("surplus");
    m_styler = std::make_unique<TECPhotobookGaugeStyler>(this, this);
}

TPhotobookGauge::~TPhotobookGauge() = default;

const QByteArray& TPhotobookGauge::Style() const
{
    return m_styler->Style();
}

void TPhotobookGauge::SetStyle(const QByteArray& name)
{
    m_styler->SetStyle(name);
}

void TPhotobookGauge::ApplyStyle()
{
    m_styler->ApplyStyle();
}

// A null resource clears its picture: the bar then has no fill, and ticks are drawn as lines or
// small blocks.
void TPhotobookGauge::SetGaugePictures(TECPictureResource* gauge, TECPictureResource* mark)
{
    SetGaugePicture(gauge ? gauge->Picture.Image() : QImage());
    SetMarkPicture(mark ? mark->Picture.Image() : QImage());
}

void TPhotobookGauge::SetValueLabelFixedInterval(bool value)
{
    SetValueLabelMode(value ? TValueLabelMode::lmFixedInterval : TValueLabelMode::lmAccordingToPriceMarks);
}

// Only schedules a paint, so several setters called in a row normally cost one repaint.
void TPhotobookGauge::Changed()
{
    update();
}

// Values are stored unchecked and in any order, which is why the painter itself has to cope with
// an empty scale or a tick interval of zero or less.
#define WOC_GAUGE_SETTER(Name, Type)   \
    void TPhotobookGauge::Set##Name(Type value) \
    {                                  \
        Name = value;                  \
        Changed();                     \
    }
WOC_GAUGE_SETTER(MinValue, int32_t)
WOC_GAUGE_SETTER(MaxValue, int32_t)
WOC_GAUGE_SETTER(ShowMinMaxLabels, bool)
WOC_GAUGE_SETTER(ShowPriceLabels, bool)
WOC_GAUGE_SETTER(ShowValueLabels, bool)
WOC_GAUGE_SETTER(ShowLegendText, bool)
WOC_GAUGE_SETTER(ValueLabelMode, TValueLabelMode)
WOC_GAUGE_SETTER(ShowValueTicks, bool)
WOC_GAUGE_SETTER(TickInterval, int32_t)
WOC_GAUGE_SETTER(Position1, int32_t)
WOC_GAUGE_SETTER(Position2, int32_t)
WOC_GAUGE_SETTER(MinPosition, int32_t)
WOC_GAUGE_SETTER(MaxPosition, int32_t)
WOC_GAUGE_SETTER(BorderColor, TColor)
WOC_GAUGE_SETTER(LabelColor, TColor)
WOC_GAUGE_SETTER(LabelDisabledColor, TColor)
WOC_GAUGE_SETTER(Transparent, bool)
#undef WOC_GAUGE_SETTER

void TPhotobookGauge::SetMinLabelColor(TColor value)
{
    MinLabelColor = value;
}

void TPhotobookGauge::SetBorderWidth(int32_t value)
{
    // A negative pen width has no meaning; the bar's margin stays at least nothing.
    BorderWidth = std::max(0, value);
    Changed();
}

void TPhotobookGauge::AddPriceMark(int32_t position, int64_t price)
{
    PriceMarks.Add(position, price);
    Changed();
}

void TPhotobookGauge::ClearPriceMarks()
{
    PriceMarks.Clear();
    Changed();
}

void TPhotobookGauge::SetValueLabelSuffix(const QString& suffix)
{
    ValueLabelSuffix = suffix;
    Changed();
}

void TPhotobookGauge::SetGaugePicture(const QImage& picture)
{
    // RGB32 drops any alpha, so the fill is opaque. The picture's height also sets the bar's
    // height at the next paint.
    GaugePicture = picture.isNull() ? QImage() : picture.convertToFormat(QImage::Format_RGB32);
    Changed();
}

void TPhotobookGauge::SetMarkPicture(const QImage& picture)
{
    MarkPicture = WithTransparentColour(picture, kMarkTransparentColor);
    Changed();
}

// Each call uses a new Painter, so label positions start afresh. A record is only appended to,
// never cleared, so pass an empty one for each paint.
void TPhotobookGauge::Paint(QPainter& canvas, TGaugePaintRecord* record)
{
    Painter(*this, canvas, record).Run();
}

void TPhotobookGauge::paintEvent(QPaintEvent*)
{
    try {
        QPainter canvas(this);
        Paint(canvas);
    } catch (...) {
        // A paint that fails leaves the control as it is; nothing crosses the event loop.
    }
}

void TPhotobookGauge::changeEvent(QEvent* event)
{
    // The enabled state selects the colours, and the font determines the label widths and the
    // bar's position.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange)
        update();
    QWidget::changeEvent(event);
}

} // namespace woc
