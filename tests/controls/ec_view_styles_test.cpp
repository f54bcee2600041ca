// The skins of the picture grid and the page-count gauge through fake views, and the hint
// window: style values reaching the views, the wheel step, header painting and decoded hints.
#include "controls/base/ec_hint_window.h"
#include "controls/base/ec_image_view_style.h"
#include "controls/base/ec_photobook_gauge_style.h"
#include "controls/lists/photobook_gauge.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/text/utf8_text.h"

#include "skin_fixture.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <optional>

namespace woc::test {
namespace {

// Keeps each look and each scroll step in the order of the calls, so a test can check how often
// the styler called the view as well as what it passed.
class TFakeGrid : public IThumbnailLookView {
public:
    bool IsStyled() const override { return true; }
    void ApplyLook(const TThumbnailLook& look) override { Looks.push_back(look); }
    void SetAutomaticDrag() override {}
    void ScrollVerticallyBy(int pixels) override { Scrolled.push_back(pixels); }
    std::vector<TThumbnailLook> Looks;
    std::vector<int> Scrolled;
};

using ImageViewStyleTest = SkinTest;

// Within the range 0 to 2 the grid's value is 2 minus the style's, so 0 gives 2 and 2 gives 0. The
// values 7 and -1 lie outside that range and end up at 2, the same as style value 0.
TEST_F(ImageViewStyleTest, ArrangementIsCountedTheOtherWayRound)
{
    struct Case {
        int styleValue, gridValue;
    } cases[] = {{0, 2}, {1, 1}, {2, 0}, {7, 2}, {-1, 2}};
    for (const Case& c : cases) {
        TECImageViewStyle style;
        style.ImageArrangement = c.styleValue;
        EXPECT_EQ(ImageViewLookFromStyle(style).Arrangement, c.gridValue) << c.styleValue;
    }
}

TEST_F(ImageViewStyleTest, NamedStyleReachesTheGridAndAnEmptyOneKeepsItsDefaults)
{
    // The borders are given as left 3, right 4, top 1, bottom 2: four different numbers, so a
    // mix-up of two sides shows in the margins checked below.
    ReadSheet(R"(<imageview style="Grid" image_arrangement="0" image_size="96" image_columns_count="4"
        bg_color="#102030" selection_rect_fill_color="#010203" selection_rect_border_color="#040506"
        focus_frame_pen_style="solid" shadow_enable="false" smooth_scrolling="false" border_left="3"
        border_right="4" border_top="1" border_bottom="2"/>)");
    TFakeGrid grid;
    QWidget widget;
    TECImageViewStyler styler(&grid, &widget);
    styler.ApplyStyle(); // no name: the grid keeps its own look
    EXPECT_TRUE(grid.Looks.empty());
    EXPECT_EQ(styler.HeaderBorders(), QMargins());

    // The sheet spells the name "Grid", so this also checks that letter case does not matter.
    // SetStyle hands over the look by itself; no further ApplyStyle call is needed.
    styler.SetStyle("grid");
    // Must stop the test on failure, because the next line reads element 0.
    ASSERT_EQ(grid.Looks.size(), 1u);
    // A reference into the vector, good only until another look is pushed. Its last use comes
    // before the second SetStyle below.
    const TThumbnailLook& look = grid.Looks[0];
    // The sheet's image_arrangement="0" arrives already converted, as 2 - 0 = 2.
    EXPECT_EQ(look.Arrangement, 2);
    EXPECT_EQ(look.ImageSize, 96);
    EXPECT_EQ(look.ImageColumns, 4);
    EXPECT_EQ(look.BgColor, 0x302010u); // stored as 0x00BBGGRR
    EXPECT_EQ(look.SelectionRectFillColor, 0x030201u);
    EXPECT_EQ(look.SelectionRectBorderColor, 0x060504u);
    EXPECT_EQ(look.FocusFramePenStyle, 0);
    EXPECT_FALSE(look.ShadowEnabled);
    EXPECT_FALSE(look.SmoothScrolling);
    // QMargins takes left, top, right, bottom, which is not the order of the attributes in the
    // sheet.
    EXPECT_EQ(styler.HeaderBorders(), QMargins(3, 1, 4, 2));

    styler.SetStyle("grid"); // the same name again changes nothing
    EXPECT_EQ(grid.Looks.size(), 1u);
    // The common look has no cell size or colours of its own.
    EXPECT_FALSE(GetThumbnailLook(false).ImageSize.has_value());
    // Unset values are empty optionals and not zeros, since 0 is a colour of its own: black.
    EXPECT_FALSE(GetThumbnailLook(false).BgColor.has_value());
}

TEST_F(ImageViewStyleTest, WheelNotchScrollsTwentyPixels)
{
    // The steps are delta * 20 / 120, rounded to the nearest pixel. 60 gives 10, and 15 gives 2.5,
    // which has to become 3; an integer division would give 2. The sign is kept, so -120 gives
    // -20.
    struct Case {
        int delta, pixels;
    } cases[] = {{120, 20}, {-120, -20}, {240, 40}, {60, 10}, {15, 3}, {0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ImageViewWheelPixels(c.delta), c.pixels) << c.delta;
    TFakeGrid grid;
    TECImageViewStyler styler(&grid, nullptr);
    // The whole step goes to the view in one call; comparing the complete vector would also catch
    // a second call. The styler has no widget here, so wheel handling must do without one.
    EXPECT_TRUE(styler.WheelEvent(-120));
    EXPECT_EQ(grid.Scrolled, std::vector<int>{-20});
}

TEST_F(ImageViewStyleTest, HeaderCaptionElidesByTheGroupingCriterion)
{
    QFont font;
    // A size in pixels keeps the metrics independent of the screen's resolution.
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    const QString path = QStringLiteral("/home/someone/pictures/holidays/2026/summer/IMG_0042.jpg");
    // The room is measured from the caption hoped for, in the same font, plus 2 pixels of slack. A
    // fixed number would fit or not depending on the font installed.
    const int width = metrics.horizontalAdvance(QStringLiteral("/home/.../IMG_0042.jpg")) + 2;

    // With criterion 1 the text is shortened in the middle like a path: the file name stays whole
    // and dots stand for folders before it. Only the ends are checked, because how much of the
    // front survives depends on the font.
    const QString byPath = ElideGroupCaption(metrics, path, width, 1);
    EXPECT_TRUE(byPath.endsWith(QStringLiteral("/IMG_0042.jpg"))) << byPath.toStdString();
    EXPECT_TRUE(byPath.contains(QStringLiteral("..."))) << byPath.toStdString();
    EXPECT_TRUE(byPath.startsWith(QStringLiteral("/h"))) << byPath.toStdString();
    EXPECT_LE(metrics.horizontalAdvance(byPath), width);

    // With criterion 0 the same text loses its tail, so the beginning stays and the file name
    // goes.
    const QString byDate = ElideGroupCaption(metrics, path, width, 0);
    EXPECT_FALSE(byDate.contains(QStringLiteral("IMG_0042"))) << byDate.toStdString();
    EXPECT_TRUE(byDate.startsWith(QStringLiteral("/home"))) << byDate.toStdString();
    EXPECT_LE(metrics.horizontalAdvance(byDate), width);

    // A text that fits comes back unchanged, without dots, even though it has no slash for
    // criterion 1 to work with.
    EXPECT_EQ(ElideGroupCaption(metrics, QStringLiteral("short"), width, 1), QStringLiteral("short"));
}

TEST_F(ImageViewStyleTest, HeaderPictureKeepsItsEdgesAndStretchesTheMiddle)
{
    // 3 red columns, 4 green, 2 blue.
    WritePicture("Header.png", QSize(9, 6), [](int x, int) {
        // Columns 0 to 2 are red, 3 to 6 green and 7 to 8 blue. This matches border_left="3" and
        // border_right="2" in the sheet below, which leaves the 4 green columns as the middle: 3 +
        // 4 + 2 = 9.
        return x < 3 ? qRgb(255, 0, 0) : x < 7 ? qRgb(0, 255, 0) : qRgb(0, 0, 255);
    });
    ReadSheet(R"(<imageview style="Grid" header_image_id="Header.png" border_left="3" border_right="2"/>)");
    TFakeGrid grid;
    TECImageViewStyler styler(&grid, nullptr);
    styler.SetStyle("Grid");
    ASSERT_NE(styler.HeaderPicture(), nullptr);

    // Much wider and taller than the 9 x 6 picture, so stretched and unstretched parts can be told
    // apart. Whatever the header leaves alone stays white.
    QImage image(100, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The block ends the painter before the pixels are read.
        QPainter painter(&image);
        styler.PaintGroupHeader(painter, QRect(0, 0, 100, 20), QByteArray(), 0);
    }
    // The left edge covers x 0 to 2 and the right edge x 98 to 99 (100 - 2 = 98), both at their
    // own size. The middle fills x 3 to 97 over all 20 rows.
    EXPECT_EQ(image.pixel(0, 3), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(2, 5), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(3, 10), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(97, 19), qRgb(0, 255, 0)); // the middle stretches over the whole header
    EXPECT_EQ(image.pixel(98, 0), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(99, 5), qRgb(0, 0, 255));
    // Row 10 lies below the picture's 6 rows, so the left edge leaves it white, while the middle
    // at (3, 10) is painted.
    EXPECT_EQ(image.pixel(0, 10), qRgb(255, 255, 255)); // the edges are not scaled

    styler.SetStyle(QByteArray()); // no style: the picture goes
    EXPECT_EQ(styler.HeaderPicture(), nullptr);

    // Without a header picture the header is filled with the background colour.
    ReadSheet(R"(<imageview style="Plain" bg_color="#102030"/>)");
    styler.SetStyle("Plain");
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        styler.PaintGroupHeader(painter, QRect(0, 0, 100, 20), QByteArray(), 0);
    }
    // The style stores this colour as 0x302010, so painting has to swap the bytes back; without
    // that the red part would be 0x30 here. Two opposite corners show that the whole rectangle is
    // filled.
    EXPECT_EQ(image.pixel(0, 0), qRgb(0x10, 0x20, 0x30));
    EXPECT_EQ(image.pixel(99, 19), qRgb(0x10, 0x20, 0x30));
}

// Writes the calls of all setters into one list, so a test can compare their order as well as
// their values.
class TFakeGauge : public IPhotobookGaugeLook {
public:
    // A bool is written as a number, so the entry reads minmax=0 or minmax=1.
    void SetShowMinMaxLabels(bool v) override { Log << QStringLiteral("minmax=%1").arg(v); }
    void SetShowPriceLabels(bool v) override { Log << QStringLiteral("price=%1").arg(v); }
    void SetShowValueLabels(bool v) override { Log << QStringLiteral("value=%1").arg(v); }
    void SetShowLegendText(bool v) override { Log << QStringLiteral("legend=%1").arg(v); }
    void SetValueLabelFixedInterval(bool v) override { Log << QStringLiteral("fixed=%1").arg(v); }
    void SetShowValueTicks(bool v) override { Log << QStringLiteral("ticks=%1").arg(v); }
    void SetTickInterval(int v) override { Log << QStringLiteral("interval=%1").arg(v); }
    // Colours are written as six hex digits padded with zeros, so the bytes can be read off in
    // order: 0x332211 becomes border=332211.
    void SetBorderColor(uint32_t v) override { Log << QStringLiteral("border=%1").arg(v, 6, 16, QLatin1Char('0')); }
    void SetMinLabelColor(uint32_t v) override { Log << QStringLiteral("min=%1").arg(v, 6, 16, QLatin1Char('0')); }
    void SetLabelColor(uint32_t v) override { Log << QStringLiteral("label=%1").arg(v, 6, 16, QLatin1Char('0')); }
    void SetLabelDisabledColor(uint32_t v) override { Log << QStringLiteral("dis=%1").arg(v, 6, 16, QLatin1Char('0')); }
    void SetBorderWidth(int v) override { Log << QStringLiteral("width=%1").arg(v); }
    void SetTransparent(bool v) override { Log << QStringLiteral("transparent=%1").arg(v); }
    void SetGaugePictures(TECPictureResource* gauge, TECPictureResource* mark) override
    {
        // A null picture is written as "-". The name is copied into the text during the call, so
        // the log can still be read after the picture is gone.
        Log << QStringLiteral("pictures=%1,%2").arg(gauge ? gauge->Name : QStringLiteral("-"),
                                                    mark ? mark->Name : QStringLiteral("-"));
    }
    QStringList Log;
};

using GaugeStyleTest = SkinTest;

TEST_F(GaugeStyleTest, NamedStyleSetsEverySettingThenRetakesThePictures)
{
    WritePicture("Gauge.png", QSize(4, 4), [](int, int) { return qRgb(1, 2, 3); });
    ReadSheet(R"(<photobook_gauge style="Pages" show_min_max_labels="false" show_price_labels="true"
        show_value_labels="false" show_legend_text="true" value_label_mode="fixed_interval"
        show_value_ticks="true" tick_interval="5" border_color="#112233" min_label_color="#445566"
        label_color="#778899" label_disabled_color="#AABBCC" border_width="2" transparent="true"
        gauge_image_id="Gauge.png"/>)");
    TFakeGauge gauge;
    {
        // The styler lives in an inner block so that it is destroyed while the gauge and its log
        // still exist.
        TECPhotobookGaugeStyler styler(&gauge, nullptr);
        styler.ApplyStyle();
        EXPECT_TRUE(gauge.Log.isEmpty()); // no name, the gauge's own settings stay
        styler.SetStyle("pages");
        // The order counts: all plain settings first, then both pictures cleared, then the new
        // ones set, so the gauge lets go of its old pictures before it gets others. Colours arrive
        // with the blue byte highest: #112233 becomes 332211. The sheet names no mark picture,
        // hence the "-" at the end.
        EXPECT_EQ(gauge.Log, (QStringList{"minmax=0", "price=1", "value=0", "legend=1", "fixed=1", "ticks=1",
                                          "interval=5", "border=332211", "min=665544", "label=998877",
                                          "dis=ccbbaa", "width=2", "transparent=1", "pictures=-,-",
                                          "pictures=Gauge.png,-"}));
        // From here on the log holds only what the styler's destructor does.
        gauge.Log.clear();
    }
    // Going, the styler takes its pictures back from the gauge first.
    EXPECT_EQ(gauge.Log, QStringList{"pictures=-,-"});
}

TEST_F(GaugeStyleTest, TheGaugeTakesItsStyleByName)
{
    WritePicture("Gauge.png", QSize(8, 8), [](int, int) { return qRgb(1, 2, 3); });
    ReadSheet(R"(<photobook_gauge style="Pages" show_min_max_labels="false" value_label_mode="fixed_interval"
        tick_interval="5" border_color="#112233" border_width="2" gauge_image_id="Gauge.png"/>)");
    TPhotobookGauge gauge;
    gauge.resize(300, 60);
    gauge.SetMinValue(0);
    gauge.SetMaxValue(100);
    gauge.SetPosition1(60);
    // Paints the gauge afresh on white and counts the pixels that have exactly the picture's
    // colour. Painting is ended before the count. The RGB32 canvas gives opaque pixels, which is
    // what qRgb compares equal to.
    const auto paintedColours = [&gauge] {
        QImage canvas(gauge.size(), QImage::Format_RGB32);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        gauge.Paint(painter);
        painter.end();
        int found = 0;
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x)
                found += canvas.pixel(x, y) == qRgb(1, 2, 3);
        return found;
    };
    // The state before any style, so that the checks after SetStyle show a change and not a
    // default.
    EXPECT_TRUE(gauge.GetShowMinMaxLabels());
    EXPECT_EQ(paintedColours(), 0);

    gauge.SetStyle("pages");
    EXPECT_EQ(gauge.Style(), "pages");
    EXPECT_FALSE(gauge.GetShowMinMaxLabels());
    EXPECT_EQ(gauge.GetValueLabelMode(), TValueLabelMode::lmFixedInterval);
    EXPECT_EQ(gauge.GetTickInterval(), 5);
    EXPECT_EQ(gauge.GetBorderColor(), 0x332211u);
    EXPECT_EQ(gauge.GetBorderWidth(), 2);
    EXPECT_GT(paintedColours(), 0); // the style's gauge picture is drawn
}

TEST(HintText, MarkedUtf8AndAnsiAreDecoded)
{
    // The literals are split before the "e" because a hex escape takes every hex digit that
    // follows: \x9Fe would be read as one number too large for a char.
    struct Case {
        const char* name;
        QByteArray hint;
        QString text;
    } cases[] = {
        {"marked UTF-8", QByteArray("\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F" "e"), QStringLiteral("Grüße")},
        {"plain ASCII", QByteArray("Page 3"), QStringLiteral("Page 3")},
        {"ANSI", QByteArray("Gr\xFC\xDF" "e"), QStringLiteral("Grüße")},
        {"marked but broken is shown raw", QByteArray("\xEF\xBB\xBF\xC3"), QString::fromLatin1("\xEF\xBB\xBF\xC3")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same bytes go through both functions, the second time widened to one character per
        // byte. Without the mark the tool tip text stays as it is. In the broken case a lone \xC3
        // starts a sequence that never ends, so both give back every byte as a character, mark
        // included.
        EXPECT_EQ(DecodeHintText(c.hint), c.text);
        EXPECT_EQ(ToolTipDisplayText(QString::fromLatin1(c.hint)), c.hint.startsWith("\xEF\xBB\xBF") ? c.text : QString::fromLatin1(c.hint));
    }
    // A real wide text that happens to start like the mark is not decoded again.
    const QString wide = QStringLiteral("\u00EF\u00BB\u00BF\u4E2D");
    // The last character is above 0xFF, so this text cannot be bytes widened one by one, although
    // its first three characters look like the mark.
    EXPECT_EQ(ToolTipDisplayText(wide), wide);
}

TEST(HintWindow, SizedToTheWidestLine)
{
    TECHintWindow window;
    QFont font;
    font.setPixelSize(12);
    window.setFont(font);
    const QFontMetrics metrics(font);
    // Mixes CR LF and LF line ends: three lines, the middle one the widest. The non-ASCII letter
    // makes the width wrong if the bytes are measured before decoding.
    const QByteArray hint("\xEF\xBB\xBF" "short\r\nthe much longer line \xC3\xA4\nmid");
    const QString text = QString::fromUtf8(hint.mid(3));
    const int widest = metrics.horizontalAdvance(QStringLiteral("the much longer line ä"));

    // Only the left of the given rectangle shows in the result; its 300 x 5 size is replaced by
    // the size of the text plus 5 each way.
    const QRect rect = window.ActivateHint(QRect(10, 20, 300, 5), hint);
    EXPECT_EQ(window.HintText(), text);
    EXPECT_EQ(rect.left(), 10);
    EXPECT_EQ(rect.width(), widest + 5);
    EXPECT_EQ(rect.height(), 3 * metrics.lineSpacing() + 5);

    window.setLayoutDirection(Qt::RightToLeft);
    const QRect rtl = window.ActivateHint(QRect(10, 20, 300, 5), QByteArray("abc"));
    // Right to left, the window moves right by its own full width: for a text 18 pixels wide the
    // left is 10 + 18 + 5 = 33 and the width 23.
    EXPECT_EQ(rtl.left(), 10 + metrics.horizontalAdvance(QStringLiteral("abc")) + 5);
    EXPECT_EQ(rtl.width(), metrics.horizontalAdvance(QStringLiteral("abc")) + 5);

    window.SetHintText(QStringLiteral("one\ntwo two"));
    // SetHintText sizes the window itself, with 6 pixels added each way where the rectangle from
    // ActivateHint has 5.
    EXPECT_EQ(window.size(), QSize(metrics.horizontalAdvance(QStringLiteral("two two")) + 6, 2 * metrics.lineSpacing() + 6));
}

TEST(HintWindow, MarkedToolTipsAreShownDecodedAndTheDragHintUsesTheWindow)
{
    InstallHintWindow(QCoreApplication::instance());
    TECHintWindow* window = ApplicationHintWindow();
    ASSERT_NE(window, nullptr);
    InstallHintWindow(QCoreApplication::instance()); // once only
    EXPECT_EQ(ApplicationHintWindow(), window);

    QWidget widget;
    // Each byte becomes one character, the form in which a marked hint sits in a tool tip before
    // it is decoded.
    widget.setToolTip(QString::fromLatin1("\xEF\xBB\xBF\xC3\xA9t\xC3\xA9"));
    // Sent straight to the widget, so the test needs no hovering mouse and no delay. The same
    // event serves all three tool tips.
    QHelpEvent event(QEvent::ToolTip, QPoint(1, 1), QPoint(100, 100));
    EXPECT_TRUE(QApplication::sendEvent(&widget, &event));
    EXPECT_EQ(QToolTip::text(), QStringLiteral("été"));
    QToolTip::hideText();
    // A plain tool tip is left to Qt.
    widget.setToolTip(QStringLiteral("plain"));
    QApplication::sendEvent(&widget, &event);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("plain"));
    QToolTip::hideText();

    // A rich-text hint of a lab's page is laid out as a page: thirty tables nested behind end
    // tags in attribute values would keep the tip's layout busy for good.
    widget.setToolTip(QStringLiteral("<table title=\"</table>\"><tr><td>").repeated(30) + QStringLiteral("Prints"));
    QApplication::sendEvent(&widget, &event);
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("This page cannot be shown: it is nested too deeply.")))
        << QToolTip::text().toStdString();
    QToolTip::hideText();

    // Hiding with no drag hint on show must do no harm.
    HideDragHint();
    EXPECT_FALSE(window->isVisible());
    ShowDragHint(QPoint(5, 6), QByteArray("Drop here"));
    EXPECT_EQ(window->HintText(), QStringLiteral("Drop here"));
    EXPECT_EQ(window->geometry().topLeft(), QPoint(5, 6));
    // The window is shared by the whole application, so it is put away before other tests run.
    HideDragHint();
}

} // namespace
} // namespace woc::test
