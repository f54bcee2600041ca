// The mask painter over a designer area: where the mask lands inside the page control, and which
// month names are written above which print areas.
#include "app/cart/product_mask_painter.h"
#include "model/documents/product_documents.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPaintEngine>
#include <QPainter>

#include <gtest/gtest.h>

namespace woc {
namespace {

// A paint device that records the pictures and texts drawn on it.
class TRecordingEngine : public QPaintEngine {
public:
    struct TText {
        QString Text;
        QPointF Baseline;
    };
    // QPainter becomes active only if the engine's begin returns true, so without this nothing
    // would be drawn or recorded.
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    // Keeps the target rectangle alone, since the test asks where the mask lands and not what it
    // shows.
    void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override { Pictures.push_back(r); }
    void drawImage(const QRectF& r, const QImage&, const QRectF&, Qt::ImageConversionFlags) override
    {
        Pictures.push_back(r);
    }
    // Qt hands over the point on the text's baseline, not its top left corner, so expected
    // positions have to include the font's ascent.
    void drawTextItem(const QPointF& p, const QTextItem& item) override { Texts.push_back({item.text(), p}); }
    Type type() const override { return QPaintEngine::User; }

    std::vector<QRectF> Pictures;
    std::vector<TText> Texts;
};

class TRecordingDevice : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return &Engine; }
    // The device is 400 x 300, larger than the 200 x 100 page client area, so only a negative
    // position can cut the mask. The fixed 96 dpi keeps font metrics independent of the screen.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return 400;
        case PdmHeight:
            return 300;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // Qt expects this ratio as a fixed-point integer; for a ratio of 1 that is the scale
            // itself.
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
        }
    }
    // Mutable because paintEngine() is const in Qt's interface yet has to return a pointer to a
    // changeable engine.
    mutable TRecordingEngine Engine;
};

// An area control of the designer: an offset inside its page control and the month areas.
class TFakeArea : public IMaskPageArea {
public:
    explicit TFakeArea(QPainter& painter) : m_painter(painter) {}
    QPainter& Canvas() override { return m_painter; }
    QPoint OffsetInPageControl() const override { return Offset; }
    int PageClientWidth() const override { return 200; }
    int PageClientHeight() const override { return 100; }
    bool IsPageControl() const override { return PageControl; }
    std::vector<TPrintAreaControl> PrintAreaControls() const override { return Controls; }

    QPoint Offset;
    bool PageControl = true;
    std::vector<TPrintAreaControl> Controls;

private:
    // Held by reference, so the painter has to outlive the area.
    QPainter& m_painter;
};

TEST(ProductMaskPainterTest, MaskAtTheAreasOffsetAndMonthNamesAboveTheMonthAreas)
{
    // The expected month names are English, so the default locale is fixed for the run of the rows
    // and set back to the system's at the end.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Row {
        const char* name;
        bool calendarPage;
        bool pageControl;
        bool monthNames;
        QPoint offset;
        bool namesWritten;
    };
    // The first row meets all three conditions for month names; each other row drops exactly one
    // of them, so a wrong result points at that condition.
    const std::vector<Row> rows = {
        {"calendar page on the page control", true, true, true, {0, 0}, true},
        {"month names not asked for", true, true, false, {0, 0}, false},
        {"an area inside the page control", true, false, true, {30, 40}, false},
        {"a page that is no calendar", false, true, true, {0, 0}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TProductMultiPageDef document;
        auto owned = std::make_unique<TProductPageDef>(&document);
        // The document takes over the page below; the raw pointer stays good because the object
        // itself does not move.
        TProductPageDef* page = owned.get();
        document.InsertPage(std::move(owned), -1);
        page->PageMaskFile = "wall.png";
        page->IsCalendarPage = row.calendarPage;
        // Stands in for loading the mask, so wall.png need not exist. Its 20 x 10 size differs
        // from the page's, which shows that the mask is stretched.
        TProductMaskPainter painter([](const QString&) {
            QImage mask(20, 10, QImage::Format_ARGB32);
            mask.fill(Qt::transparent);
            return mask;
        });

        TRecordingDevice device;
        int ascent = 0;
        {
            // The inner block ends the painter before the records are read and before the device
            // goes.
            QPainter canvas(&device);
            ascent = QFontMetrics(canvas.font(), &device).ascent();
            TFakeArea area(canvas);
            area.Offset = row.offset;
            area.PageControl = row.pageControl;
            // Each entry is usage, left and top. Usage 103 gives March and 112 December; 100 and 0
            // name no month and must leave no text.
            area.Controls = {{103, 20, 50}, {112, 120, 50}, {100, 20, 80}, {0, 120, 80}};
            painter.PaintOnArea(area, row.monthNames, nullptr, page);
        }
        // The mask covers the page control's client area, seen from the area (the painter
        // hands on only the part on the device).
        ASSERT_EQ(device.Engine.Pictures.size(), 1u);
        // With the offset 30, 40 the mask runs from -30, -40 to 170, 60, and the part left on the
        // device is 0, 0, 170 x 60.
        EXPECT_EQ(device.Engine.Pictures[0],
                  QRectF(-row.offset.x(), -row.offset.y(), 200, 100).intersected(QRectF(0, 0, 400, 300)));
        if (!row.namesWritten) {
            EXPECT_TRUE(device.Engine.Texts.empty());
            continue;
        }
        // Only the areas with a month in their usage, at their left, 16 pixels above their top.
        ASSERT_EQ(device.Engine.Texts.size(), 2u);
        EXPECT_EQ(device.Engine.Texts[0].Text, QStringLiteral("March"));
        // The text's top is at 50 - 16 = 34; adding the ascent gives the recorded baseline.
        EXPECT_EQ(device.Engine.Texts[0].Baseline, QPointF(20, 50 - 16 + ascent));
        EXPECT_EQ(device.Engine.Texts[1].Text, QStringLiteral("December"));
        EXPECT_EQ(device.Engine.Texts[1].Baseline, QPointF(120, 50 - 16 + ascent));
    }
    QLocale::setDefault(QLocale::system());
}

} // namespace
} // namespace woc
