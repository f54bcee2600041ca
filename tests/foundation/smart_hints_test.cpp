/*
 * Tests help hints that are read from an XML file: parsing, activation limits, placement beside a
 * widget and the drawing of the text. The fixture writes the hint file and a bubble image into a
 * temporary directory and registers {Data} for it, all before a test asks for the shared manager,
 * which reads the file. The tests then look up a hint by name, change its fields, show it through
 * the manager and inspect its bounds, window and rendered image. TearDown frees the manager so
 * that no hints carry over into the next test. The placement rules are static functions and are
 * checked with plain numbers, without the fixture.
 */
#include "foundation/ui/smart_hints.h"

#include "foundation/files/path_macros.h"
#include "foundation/xml/xml_doc.h"

#include "common/test_util.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

namespace woc {
namespace {

// Several entries are odd on purpose. The identifier of SHChild has spaces around it and names its
// master in lower case, two hints have no usable identifier, SHDup appears twice, and SHLoop and
// SHLoop2 name each other as master, which must not keep the parser running forever.
const QByteArray kHintFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<smarthints>
  <!-- hints of the demo lab -->
  <hint identifier="SHBase" autohide_interval="3000" max_activation_count="2">
    <Margins left="4" right="-4" top="2" bottom="-2"/>
    <Text horizontal_align="CENTER" vertical_align="middle" fontname="Tahoma" fontsize="14" fontunit="pt">Base text</Text>
  </hint>
  <hint identifier=" SHChild ">
    <MasterNode nodename="shbase"/>
    <Text fontsize="9" fontunit="mm">Child text</Text>
  </hint>
  <hint identifier="SHPlain"/>
  <hint identifier="SHWithFont"><Font name="ignored"/></hint>
  <hint identifier="  ">no name</hint>
  <hint>no identifier</hint>
  <hint identifier="SHDup"><Text>first</Text></hint>
  <hint identifier="SHDup"><Text>second</Text></hint>
  <hint identifier="SHBubble">
    <Background filename="{Data}\Hints\Bubble.PNG"/>
    <Text vertical_align="bottom" fontunit="px">In the bubble</Text>
  </hint>
  <hint identifier="SHLoop"><MasterNode nodename="SHLoop2"/></hint>
  <hint identifier="SHLoop2"><MasterNode nodename="SHLoop"/></hint>
</smarthints>
)";

// The offscreen platform cannot raise windows and says so whenever a tool-tip window is shown;
// that notice is dropped, everything else goes to the previous handler.
QtMessageHandler g_previousHandler = nullptr;

void DropRaiseNotice(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // The whole text has to match, so any other warning still gets through.
    if (message == u"This plugin does not support raise()")
        return;
    // This function is already in force before SetUp has stored the returned handler, so the
    // pointer can still be null.
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

class SmartHintsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_previousHandler = qInstallMessageHandler(DropRaiseNotice);
        // A failed ASSERT in SetUp skips the test body, but gtest still calls TearDown, so the
        // handler set above is put back.
        ASSERT_TRUE(m_dir.isValid());
        QString folder;
        // Has to come before the hint file is parsed, because the background path of SHBubble
        // starts with this macro.
        RegisterPathMacro(folder, QStringLiteral("{Data}"), m_dir.path());
        QDir().mkpath(m_dir.path() + "/hints");
        QImage bubble(200, 100, QImage::Format_ARGB32);
        bubble.fill(qRgba(255, 255, 200, 255));
        // Folder and file are in lower case, while the hint file says Hints\Bubble.PNG with a
        // backslash. On a case-sensitive file system the image is found only if the lookup evens
        // out both.
        ASSERT_TRUE(bubble.save(m_dir.path() + "/hints/bubble.png"));
        QFile file(m_dir.path() + "/SmartHint.dat");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is closed at the end of SetUp, so the content is complete on disk before the
        // test body runs.
        file.write(kHintFile);
    }
    void TearDown() override
    {
        // The manager is shared; without this the next test would see hints, with the changes made
        // to them, from a directory that is gone.
        FreeSmartHintManager();
        SetSmartHintAnchor(nullptr);
        ClearPathMacros();
        // Comes last, so notices raised while the hints are cleaned up are still filtered.
        qInstallMessageHandler(g_previousHandler);
    }

    static QRect Desktop()
    {
        return QGuiApplication::primaryScreen()->availableGeometry();
    }

    QTemporaryDir m_dir;
};

TEST_F(SmartHintsTest, TheHintFileParsesWithMastersDefaultsAndSkippedElements)
{
    TSmartHintManager& manager = GetSmartHintManager();
    QByteArrayList names;
    for (const auto& hint : manager.Hints)
        names.append(hint->Name);
    // Nine of the eleven hint elements remain, in the order of the file. The blank identifier and
    // the absent one are skipped, but both SHDup entries are kept.
    EXPECT_EQ(names, (QByteArrayList{"SHBase", "SHChild", "SHPlain", "SHWithFont", "SHDup", "SHDup", "SHBubble",
                                     "SHLoop", "SHLoop2"}));

    const TSmartHint* base = manager.FindHint("SHBase");
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->AutoHideInterval, 3000);
    EXPECT_EQ(base->MaxActivationCount, 2);
    EXPECT_EQ(base->Margins.Left, 4);
    EXPECT_EQ(base->Margins.Bottom, -2);
    EXPECT_EQ(base->Text, "Base text");
    EXPECT_EQ(base->FontName, "Tahoma");
    EXPECT_EQ(base->FontSize, 14);
    EXPECT_EQ(base->FontUnit, TSmartHintFontUnit::Point);
    EXPECT_EQ(base->Alignment, shaCenter | shaMiddle);
    // The file gives no position, so this is the default: 1 places the hint to the right of its
    // anchor.
    EXPECT_EQ(base->Position, 1);
    EXPECT_TRUE(base->Background.isNull());

    // The master's definition first, then the hint's own children.
    const TSmartHint* child = manager.FindHint("SHChild");
    ASSERT_NE(child, nullptr);
    // Interval, count and margins come from the master SHBase, as the hint does not set them
    // itself.
    EXPECT_EQ(child->AutoHideInterval, 3000);
    EXPECT_EQ(child->MaxActivationCount, 2);
    EXPECT_EQ(child->Margins.Right, -4);
    EXPECT_EQ(child->Text, "Child text");
    EXPECT_EQ(child->FontSize, 9);
    EXPECT_EQ(child->FontUnit, TSmartHintFontUnit::Millimeter);
    // The hint's own Text element replaces the master's text settings as a whole. What it leaves
    // out goes back to the defaults, so the font is Arial and not Tahoma, and the alignment is
    // left and top, not centred.
    EXPECT_EQ(child->FontName, "Arial");
    EXPECT_EQ(child->Alignment, shaLeft | shaTop);

    // Neither hint sets max_activation_count. The element without children ends up with 0, the one
    // with a child element with -1, and the two values act differently when the hint is shown.
    EXPECT_EQ(manager.FindHint("SHPlain")->MaxActivationCount, 0);
    EXPECT_EQ(manager.FindHint("SHWithFont")->MaxActivationCount, -1);
    // With duplicate names the first in the file is found.
    EXPECT_EQ(manager.FindHint("SHDup")->Text, "first");
    // Lookup by name is case-sensitive here, unlike the nodename of a master.
    EXPECT_EQ(manager.FindHint("shbase"), nullptr);
    EXPECT_FALSE(manager.HasHint("SHNone"));

    const TSmartHint* bubble = manager.FindHint("SHBubble");
    EXPECT_EQ(bubble->Background.size(), QSize(200, 100));
    // A hint with a background image has to keep its text within that image.
    EXPECT_TRUE(bubble->LimitToImage);
    EXPECT_EQ(bubble->FontUnit, TSmartHintFontUnit::Pixel);
    EXPECT_EQ(bubble->Alignment, shaLeft | shaBottom);
}

TEST_F(SmartHintsTest, WithoutTheFileThereAreNoHints)
{
    // Must happen before the manager is first asked for, since that is when the file is read.
    QFile::remove(m_dir.path() + "/SmartHint.dat");
    TSmartHintManager& manager = GetSmartHintManager();
    EXPECT_TRUE(manager.Hints.empty());
    QWidget anchor;
    EXPECT_FALSE(manager.ShowHint(&anchor, "SHBase"));
    EXPECT_FALSE(manager.HideHint("SHBase"));
}

TEST_F(SmartHintsTest, ActivationCountsGateTheShowing)
{
    TSmartHintManager& manager = GetSmartHintManager();
    QWidget anchor;
    anchor.setGeometry(50, 50, 80, 30);
    anchor.show();

    TSmartHint* once = manager.FindHint("SHPlain"); // maximum 0
    // The file gives this hint no text, so the test supplies one.
    once->Text = QStringLiteral("Once");
    EXPECT_TRUE(manager.ShowHint(&anchor, "SHPlain"));
    EXPECT_TRUE(once->IsShowing());
    // The anchor is held only while the hint shows; hiding it clears the pointer.
    EXPECT_EQ(once->Anchor, &anchor);
    EXPECT_TRUE(manager.HideHint("SHPlain"));
    EXPECT_FALSE(once->IsShowing());
    EXPECT_EQ(once->Anchor, nullptr);
    // Raises the count to 1, above the maximum of 0, and from then on the hint stays hidden.
    once->IncreaseActivationCount();
    EXPECT_TRUE(manager.ShowHint(&anchor, "SHPlain")); // the hint exists ...
    EXPECT_FALSE(once->IsShowing());                  // ... but is not shown any more

    TSmartHint* always = manager.FindHint("SHWithFont"); // unlimited
    always->Text = QStringLiteral("Always");
    // With a maximum of -1 the count does not matter, however high it gets.
    for (int i = 0; i < 3; ++i)
        always->IncreaseActivationCount();
    manager.ShowHint(&anchor, "SHWithFont");
    EXPECT_TRUE(always->IsShowing());
    // The anchor is a local widget, so the hint is hidden before that widget is destroyed.
    always->Hide();
}

TEST_F(SmartHintsTest, ActionsShowTheirHintBesideTheAnchorAndAutoHideEnds)
{
    TSmartHintManager& manager = GetSmartHintManager();
    QWidget anchor;
    anchor.setGeometry(100, 120, 60, 20);
    anchor.show();
    // ExecuteAction is not given a widget; the hint is placed beside the anchor set here. TearDown
    // resets it, because this widget does not outlive the test.
    SetSmartHintAnchor(&anchor);

    TSmartHint* hint = manager.FindHint("SHBase");
    // Shortened from the 3000 in the file so that the wait below is brief. It is set before the
    // action shows the hint.
    hint->AutoHideInterval = 30;
    manager.ExecuteAction("SHBase");
    ASSERT_TRUE(hint->IsShowing());
    const QPoint anchorTopLeft = anchor.mapToGlobal(QPoint(0, 0));
    // 60 is the width of the anchor and 5 the gap; the top edges line up.
    EXPECT_EQ(hint->Bounds().topLeft(), QPoint(anchorTopLeft.x() + 60 + 5, anchorTopLeft.y()));
    EXPECT_EQ(hint->Window()->geometry(), hint->Bounds());
    EXPECT_TRUE(hint->Window()->windowFlags() & Qt::WindowStaysOnTopHint);
    // The hint must not take the keyboard focus away from the window the user is working in.
    EXPECT_TRUE(hint->Window()->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(test::WaitUntil([hint] { return !hint->IsShowing(); }));
    EXPECT_EQ(hint->Anchor, nullptr);

    manager.ExecuteCommand("NoSuchCommand");
    EXPECT_FALSE(hint->IsShowing());
}

TEST(SmartHintPlacement, BesideTheAnchorWithAFivePixelGap)
{
    // Edges are meant as position plus size. QRect::right() would give 149 here, one less than the
    // 150 the placement counts from.
    const QRect anchor(100, 200, 50, 20); // right edge 150, bottom edge 220
    const QSize size(30, 10);
    // The sides are numbered left, right, above, below. Left is 100 - 30 - 5 = 65, right 150 + 5 =
    // 155, above 200 - 10 - 5 = 185 and below 220 + 5 = 225. The other coordinate is that of the
    // anchor.
    EXPECT_EQ(TSmartHint::PlaceBesideAnchor(anchor, 0, size), QPoint(65, 200));
    EXPECT_EQ(TSmartHint::PlaceBesideAnchor(anchor, 1, size), QPoint(155, 200));
    EXPECT_EQ(TSmartHint::PlaceBesideAnchor(anchor, 2, size), QPoint(100, 185));
    EXPECT_EQ(TSmartHint::PlaceBesideAnchor(anchor, 3, size), QPoint(100, 225));
}

TEST(SmartHintPlacement, KeptOnTheDesktop)
{
    const QRect desktop(0, 0, 800, 600);
    struct TCase {
        QRect Hint;
        QPoint Expected;
    };
    // The far edge is corrected first and the lower limit of 0 has the last word. The 900 wide
    // hint would move to 800 - 900 = -100 and is brought back to 0, so its top left corner stays
    // visible.
    const std::vector<TCase> cases = {
        {QRect(790, 10, 100, 50), QPoint(700, 10)},   // past the right edge: ends at it
        {QRect(10, 580, 100, 50), QPoint(10, 550)},   // past the bottom edge
        {QRect(-20, -5, 100, 50), QPoint(0, 0)},      // left and top at least 0
        {QRect(0, 0, 900, 700), QPoint(0, 0)},        // larger than the desktop
        {QRect(300, 200, 100, 50), QPoint(300, 200)}, // inside
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TSmartHint::KeepOnDesktop(c.Hint, desktop), c.Expected) << c.Hint.x() << "," << c.Hint.y();
}

TEST_F(SmartHintsTest, AHintRightOfAControlAtTheScreenEdgeEndsAtTheEdge)
{
    const QRect desktop = Desktop();
    QWidget anchor;
    // Leaves about ten pixels to the right of the anchor, five of which go to the gap, so the long
    // text cannot fit there.
    anchor.setGeometry(desktop.right() - 60, desktop.top() + 100, 50, 20);
    anchor.show();
    TSmartHintManager& manager = GetSmartHintManager();
    TSmartHint* hint = manager.FindHint("SHDup");
    hint->Text = QStringLiteral("A hint that is wider than the space right of the control");
    ASSERT_TRUE(manager.ShowHint(&anchor, "SHDup"));
    const QRect bounds = hint->Bounds();
    EXPECT_GT(bounds.width(), 10);
    // Computed from position and width, because QRect::right() is one less than the actual edge.
    EXPECT_EQ(bounds.x() + bounds.width(), desktop.x() + desktop.width());
    // Only the horizontal position is corrected; the hint still lines up with the top of the
    // anchor, which it now overlaps.
    EXPECT_EQ(bounds.y(), anchor.mapToGlobal(QPoint(0, 0)).y());
    manager.HideHint("SHDup");
}

TEST_F(SmartHintsTest, TheFontShrinksUntilTheTextFitsTheBackground)
{
    TSmartHintManager& manager = GetSmartHintManager();
    TSmartHint* hint = manager.FindHint("SHBubble");
    // Far too large for the 200 x 100 image, so the hint has to reduce it.
    hint->FontSize = 40;
    hint->Text = QStringLiteral("A long help text that cannot fit into a bubble of two hundred by one hundred "
                                "pixels at forty pixels, so the hint makes its font smaller until it does.");
    // A hint can also be shown without an anchor.
    ASSERT_TRUE(manager.ShowHint(nullptr, "SHBubble"));
    EXPECT_EQ(hint->Rendered.size(), QSize(200, 100));
    EXPECT_EQ(hint->Bounds().size(), QSize(200, 100));
    const int32_t size = hint->RenderedFontSize();
    EXPECT_GT(size, 1);
    EXPECT_LT(size, 40);

    // The chosen size fits, one more does not.
    const int flags = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignBottom;
    const double dpi = hint->Rendered.logicalDpiY();
    // Measures with the hint's own font, text box and resolution. The 0.01 allows for
    // floating-point error in the measured rectangle.
    const auto fits = [&](int32_t fontSize) {
        const QRectF needed =
            QFontMetricsF(hint->MakeFont(fontSize, dpi), &hint->Rendered).boundingRect(hint->TextBox(), flags, hint->Text);
        return needed.height() <= hint->TextBox().height() + 0.01 && needed.width() <= hint->TextBox().width() + 0.01;
    };
    EXPECT_TRUE(fits(size));
    // Shows that the hint stopped at the largest size that fits and did not shrink further than
    // needed.
    EXPECT_FALSE(fits(size + 1));

    // The text is drawn in black on the background.
    bool dark = false;
    for (int y = 0; y < 100 && !dark; ++y) {
        for (int x = 0; x < 200 && !dark; ++x)
            dark = qGray(hint->Rendered.pixel(x, y)) < 60;
    }
    EXPECT_TRUE(dark);
    manager.HideHint("SHBubble");
}

TEST_F(SmartHintsTest, ATextHintTakesTheSizeOfItsTextWhateverItsAlignment)
{
    TSmartHintManager& manager = GetSmartHintManager();
    TSmartHint* hint = manager.FindHint("SHBase"); // centred in both directions
    // Without margins the text box covers the whole image, which makes the comparison of the two
    // below exact.
    hint->Margins = {};
    ASSERT_TRUE(manager.ShowHint(nullptr, "SHBase"));
    const QSize size = hint->Rendered.size();
    EXPECT_GT(size.width(), 20);
    EXPECT_LT(size.width(), 400);
    EXPECT_GT(size.height(), 5);
    EXPECT_EQ(hint->TextBox(), QRectF(QPointF(0, 0), QSizeF(size)));
    // There is no background image to fit into, so the font keeps the size from the file.
    EXPECT_EQ(hint->RenderedFontSize(), 14);
    bool dark = false;
    for (int y = 0; y < size.height() && !dark; ++y) {
        // A fully transparent pixel can have a grey value of 0, so without the alpha check an
        // empty image would count as dark text.
        for (int x = 0; x < size.width() && !dark; ++x)
            dark = qAlpha(hint->Rendered.pixel(x, y)) > 128 && qGray(hint->Rendered.pixel(x, y)) < 100;
    }
    EXPECT_TRUE(dark);
    manager.HideHint("SHBase");
}

TEST_F(SmartHintsTest, TheDemoLabsHintFileParses)
{
    // A manager of its own, loaded directly from the given path, so the fixture's hint file plays
    // no part here.
    TSmartHintManager manager;
    manager.LoadFromFile(test::DemoDataPath("smarthint.dat"));
    ASSERT_EQ(manager.Hints.size(), 5u);
    const TSmartHint* insert = manager.FindHint("InsertProductAction");
    ASSERT_NE(insert, nullptr);
    EXPECT_EQ(insert->MaxActivationCount, 3);
    EXPECT_EQ(insert->AutoHideInterval, 8000);
    EXPECT_EQ(insert->Margins.Left, 14);
    EXPECT_FALSE(insert->Text.isEmpty());
    EXPECT_EQ(manager.FindHint("SHSmartPreview")->MaxActivationCount, 0);
    EXPECT_EQ(manager.FindHint("AddToCartAction")->FontUnit, TSmartHintFontUnit::Point);
}

} // namespace
} // namespace woc
