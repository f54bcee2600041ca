// The styled control base: border sides, the back buffer's growth rule, the background modes and
// the three-slice skin drawing.
#include "controls/base/ec_control.h"

#include <QBuffer>
#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

namespace woc::test {
namespace {

// The base control with a style step that does nothing, so borders and sizes stay as a test sets
// them. Notes records each border notification, false before a change and true after it, and Paint
// lets a test supply known pixels.
class TTestControl : public TBorderedECControl {
public:
    explicit TTestControl(QWidget* parent = nullptr) : TBorderedECControl(parent) {}
    void ApplyStyle() override {}
    void BordersChanged(TPropertyRect* sender, bool after) override
    {
        Notes.push_back(after);
        TBorderedECControl::BordersChanged(sender, after);
    }
    // When set, paints instead of the base background.
    std::function<void(QPainter&)> Paint;
    void PaintBackground(QPainter& painter) override
    {
        if (Paint)
            Paint(painter);
        else
            TBorderedECControl::PaintBackground(painter);
    }
    std::vector<bool> Notes;
};

// The value is clamped first and then compared with the stored one. From 0, a -3 becomes 0 and
// nobody is told; from 4, the same -3 is a real change to 0 and gives one before and after pair.
TEST(BordersRect, SidesAreClampedAndOnlyChangesNotify)
{
    struct Case {
        int start;
        int value;
        int stored;
        bool notifies;
    } cases[] = {
        {0, 5, 5, true},
        {0, -3, 0, false}, // clamped to 0 = unchanged
        {4, -3, 0, true},
        {7, 7, 7, false},
        {0, 2147483647, 2147483647, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " -> " << c.value);
        TTestControl control;
        control.Borders().SetRect(c.start, 0, 0, 0);
        // SetRect() above may notify too, so its notes are cleared to leave those of SetSide()
        // alone.
        control.Notes.clear();
        control.Borders().SetSide(0, c.value);
        EXPECT_EQ(control.Borders().Left(), c.stored);
        EXPECT_EQ(control.Notes, (c.notifies ? std::vector<bool>{false, true} : std::vector<bool>{}));
    }
    TTestControl control;
    control.Borders().SetSide(4, 9); // outside the sides: ignored
    control.Borders().SetSide(-1, 9);
    EXPECT_TRUE(control.Notes.empty());
    // A rect without an owning control is not clamped: -8 stays -8. The lower limit of 0 belongs
    // to a control's borders, not to the rect type itself.
    TPropertyRect plain;
    plain.SetSide(1, -8);
    EXPECT_EQ(plain.Top(), -8);
}

// Four sides change, but the owner hears one pair only, so it never reacts to a half-copied rect.
// The notes are those of the destination, the control whose borders change.
TEST(BordersRect, AssignNotifiesTheDestinationOwnerAroundTheCopy)
{
    TTestControl source, destination;
    source.Borders().SetRect(1, 2, 3, 4);
    destination.Notes.clear();
    source.Borders().AssignTo(destination.Borders());
    EXPECT_EQ(destination.Notes, (std::vector<bool>{false, true}));
    EXPECT_EQ(destination.Borders().Bottom(), 4);
    EXPECT_EQ(destination.Borders().Left(), 1);
}

// The image is filled with the sentinel first, so pixels the widget did not paint can be
// recognised. Passing no render flags keeps Qt from drawing the window background or the children
// over them.
QImage Render(QWidget& widget, QRgb sentinel)
{
    QImage image(widget.size(), QImage::Format_RGB32);
    image.fill(sentinel);
    widget.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

TEST(ECControl, BufferGrowsWithSlackAndShrinksOnlyPastIt)
{
    TTestControl control;
    control.Paint = [](QPainter& p) { p.fillRect(QRect(0, 0, 500, 500), Qt::gray); };
    control.resize(100, 50);
    // Going through bmNone drops the buffer made at construction, so the new one starts at 100 x
    // 50 with no resizes counted.
    control.SetBufferMethod(bmNone);
    control.SetBufferMethod(bmBuffer);
    control.show();
    // The steps depend on their order, as each starts from the buffer the last one left, and
    // resizes is a running total. At 105 x 55 a buffer of 125 x 75 is exactly 20 too big and
    // stays; at 104 x 54 it is 21 too big and is cut to 124 x 74.
    struct Step {
        QSize size;
        QSize buffer;
        int resizes;
    } steps[] = {
        {{100, 50}, {100, 50}, 0}, // fits exactly
        {{90, 40}, {100, 50}, 0},  // shrinking within 20 keeps it
        {{105, 55}, {125, 75}, 1}, // one resize to the size + 20
        {{125, 75}, {125, 75}, 1}, // growing into the slack keeps it
        {{104, 54}, {124, 74}, 2}, // more than 20 too big
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.size.width() << "x" << s.size.height());
        control.resize(s.size);
        Render(control, 0);
        EXPECT_EQ(control.BufferSize(), s.buffer);
        EXPECT_EQ(control.BufferResizeCount(), s.resizes);
        EXPECT_EQ(control.StaleFlags(), 0u);
    }
}

TEST(ECControl, BufferMethodVclDropsTheBufferForDoubleBuffering)
{
    TTestControl control;
    EXPECT_TRUE(control.HasBuffer());
    control.SetBufferMethod(bmVCL);
    EXPECT_FALSE(control.HasBuffer());
    EXPECT_TRUE(control.DoubleBuffered());
    control.SetBufferMethod(bmNone);
    EXPECT_FALSE(control.DoubleBuffered());
}

TEST(ECControl, AlphaParentCopiesTheParentsBufferOrLeavesTheTargetAlone)
{
    const QRgb sentinel = qRgb(1, 2, 3);
    for (bool parentBuffered : {true, false}) {
        SCOPED_TRACE(parentBuffered ? "buffered parent" : "parent without buffer");
        TTestControl parent;
        parent.resize(60, 60);
        parent.SetBufferMethod(parentBuffered ? bmBuffer : bmNone);
        parent.Paint = [](QPainter& p) {
            p.fillRect(QRect(0, 0, 60, 60), Qt::green);
            p.fillRect(QRect(10, 10, 5, 5), Qt::red);
        };
        auto* child = new TTestControl(&parent);
        child->setGeometry(10, 10, 20, 20);
        // Without a buffer of its own the child paints straight onto the target, so the sentinel
        // can show through when there is nothing to copy.
        child->SetBufferMethod(bmNone);
        child->SetBackPainting(bpAlphaParent);
        parent.show();
        // The parent has to be painted first, since the child copies what the parent's buffer
        // holds at that moment.
        Render(parent, 0);
        const QImage image = Render(*child, sentinel);
        if (parentBuffered) {
            // The child sits at (10, 10), so its pixel (0, 0) is the parent's (10, 10), in the red
            // square. Its (6, 6) is the parent's (16, 16), past the square's last column 14, and
            // so green.
            EXPECT_EQ(image.pixel(0, 0), QColor(Qt::red).rgb());
            EXPECT_EQ(image.pixel(6, 6), QColor(Qt::green).rgb());
        } else {
            EXPECT_EQ(image.pixel(0, 0), sentinel);
            EXPECT_EQ(image.pixel(19, 19), sentinel);
        }
    }
}

// The plain widget between the two controls knows nothing of stale flags, so the refresh has to
// look through it to reach the inner control.
TEST(ECControl, ChildrenUnderPlainWidgetsAreInvalidatedToo)
{
    TTestControl top;
    top.show();
    Render(top, 0);
    auto* plain = new QWidget(&top);
    auto* inner = new TTestControl(plain);
    inner->SetBufferMethod(bmNone);
    QImage image(10, 10, QImage::Format_RGB32);
    inner->render(&image);
    // Painting clears the flags a new control starts with; without this the checks below could
    // pass on old flags.
    ASSERT_EQ(inner->StaleFlags(), 0u);
    top.RefreshContent();
    EXPECT_EQ(inner->StaleFlags(), uint32_t(TECControl::sfContent));
    top.RefreshAll();
    EXPECT_EQ(inner->StaleFlags(), uint32_t(TECControl::sfContent | TECControl::sfSize));
}

// Skin values hold red in the lowest byte and blue in the highest, the reverse of Qt's order:
// 0x12, 0x34, 0x56 becomes 0x563412. The two special values stand for no colour of their own and
// give an invalid QColor.
TEST(ECControl, ColourValuesConvert)
{
    EXPECT_EQ(SkinColor(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(SkinColor(0xFF0000), QColor(0, 0, 255));
    EXPECT_FALSE(SkinColor(kNoColor).isValid());
    EXPECT_FALSE(SkinColor(kParentColorValue).isValid());
    EXPECT_EQ(SkinColorValue(QColor(0x12, 0x34, 0x56)), 0x563412u);
}

// A 30 x 10 picture: red, green and blue bands of ten columns; the bands at the ends with the
// given alpha.
QByteArray ThreeBandPicture(const char* format, int endAlpha)
{
    // Opaque bands are stored without an alpha channel, so the table covers pictures with and
    // without one.
    QImage image(30, 10, endAlpha < 255 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int x = 0; x < 30; ++x)
        for (int y = 0; y < 10; ++y) {
            const int a = x < 10 || x >= 20 ? endAlpha : 255;
            image.setPixel(x, y, x < 10 ? qRgba(255, 0, 0, a) : x < 20 ? qRgba(0, 255, 0, a) : qRgba(0, 0, 255, a));
        }
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return data;
}

TEST(ECControl, SkinPictureKeepsTheEndsAndStretchesTheMiddle)
{
    // For alpha 128 over white, a channel of 255 gives (32640 + 255 + 32385) >> 8 = 255 and a
    // channel of 0 gives (0 + 255 + 32385) >> 8 = 127. Red over white is therefore (255, 127,
    // 127).
    struct Case {
        const char* format;
        int endAlpha;
        QRgb left;
        QRgb right;
    } cases[] = {
        {"PNG", 255, qRgb(255, 0, 0), qRgb(0, 0, 255)},
        {"BMP", 255, qRgb(255, 0, 0), qRgb(0, 0, 255)},
        // blended over white: (s x a + 255 + (255 - a) x d) >> 8
        {"PNG", 128, qRgb(255, 127, 127), qRgb(127, 127, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " alpha " << c.endAlpha);
        TECPictureResource picture(QStringLiteral("bands"));
        picture.Picture.LoadFromData(ThreeBandPicture(c.format, c.endAlpha));
        ASSERT_FALSE(picture.Picture.IsEmpty());
        TTestControl control;
        control.resize(100, 10);
        // Borders of 10 match the end bands, so those keep their width and the ten green columns
        // stretch over 80. Columns 9, 10, 89 and 90 are probed because scaling across a seam would
        // mix the colours there first.
        control.Borders().SetRect(10, 0, 10, 0);
        control.Paint = [&](QPainter& p) {
            p.fillRect(QRect(0, 0, 100, 10), Qt::white);
            control.DrawSkinPicture(p, QRect(0, 0, 100, 10), &picture);
        };
        control.show();
        const QImage image = Render(control, 0);
        for (int x : {0, 5, 9})
            EXPECT_EQ(QColor(image.pixel(x, 5)), QColor(c.left)) << x;
        for (int x : {10, 50, 89})
            EXPECT_EQ(QColor(image.pixel(x, 5)), QColor(0, 255, 0)) << x;
        for (int x : {90, 99})
            EXPECT_EQ(QColor(image.pixel(x, 5)), QColor(c.right)) << x;
    }
}

TEST(ECControl, NoPictureDrawsNothing)
{
    TTestControl control;
    control.resize(20, 20);
    control.Paint = [&](QPainter& p) {
        p.fillRect(QRect(0, 0, 20, 20), Qt::white);
        control.DrawSkinPicture(p, QRect(0, 0, 20, 20), nullptr);
    };
    control.show();
    EXPECT_EQ(QColor(Render(control, 0).pixel(10, 10)), QColor(Qt::white));
}

} // namespace
} // namespace woc::test
