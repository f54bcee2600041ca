// The splitter, the resource link and the long string: splitter picture pieces and drag sizes as
// tables, real drags resizing the neighbouring aligned control within its limits, the splitter's
// painting, the standard font of the link and its layout fold-in, which acts in design mode only.
#include "controls/base/ec_res_link.h"
#include "controls/base/ec_splitter.h"
#include "controls/base/form_config.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/log/debug_config.h"

#include "skin_fixture.h"

#include <QFile>
#include <QTest>

namespace woc::test {
namespace {

// A piece is the start and length in the picture, then the start and length in the control. For a
// picture of 10 with a centre of 4 the ends are (10 - 4) / 2 = 3 long, and on a control of 20 they
// stretch to (20 - 4) / 2 = 8. Where the control's length does not divide evenly the last piece
// takes the rest: 21 - 8 - 4 = 9. A control shorter than the centre shows the centre alone,
// squeezed to fit, and an empty picture or control gives no pieces.
TEST(SplitterPieces, EndsStretchAroundACentreOfFixedSize)
{
    using P = TSplitterPiece;
    struct Case {
        const char* name;
        int picture, centre, control;
        std::vector<P> pieces;
    } cases[] = {
        {"no centre: one stretch", 10, 0, 50, {{0, 10, 0, 50}}},
        {"centre as long as the picture: one stretch", 10, 10, 50, {{0, 10, 0, 50}}},
        {"even ends", 10, 4, 20, {{0, 3, 0, 8}, {3, 4, 8, 4}, {7, 3, 12, 8}}},
        // 3.5 rounds to 4: the end piece is the last 4 pixels, never past the picture's end.
        {"odd ends rounded up", 11, 4, 20, {{0, 4, 0, 8}, {3, 4, 8, 4}, {7, 4, 12, 8}}},
        // 2.5 and 8.5 round down to even.
        {"odd ends rounded down", 9, 4, 21, {{0, 2, 0, 8}, {3, 4, 8, 4}, {7, 2, 12, 9}}},
        {"control shorter than the centre", 10, 4, 3, {{3, 4, 0, 3}}},
        {"empty picture", 0, 0, 50, {}},
        {"empty control", 10, 4, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pieces = SplitterPieces(c.picture, c.centre, c.control);
        EXPECT_EQ(pieces, c.pieces);
        // Checked apart from the table, so that a new case whose expected pieces read beyond the
        // picture fails as well.
        for (const P& piece : pieces)
            EXPECT_LE(piece.SourceStart + piece.SourceLength, c.picture);
    }
}

// Dragging right or down enlarges a left or top control and shrinks a right or bottom one: 100 -
// (-50) = 150 for alRight. The maximum is applied before the minimum, so 20 with a maximum of 10
// and a minimum of 30 ends at 30. With snapping, a size at or below the minimum becomes 0: 100 -
// 70 = 30 snaps, 100 - 69 = 31 stays.
TEST(SplitterDrag, SizeFollowsTheDragWithinItsLimits)
{
    struct Case {
        const char* name;
        TAlign align;
        int start, drag, min, max;
        bool snap;
        int size;
    } cases[] = {
        {"left grows to the right", alLeft, 100, 50, 30, 365, false, 150},
        {"right grows to the left", alRight, 100, -50, 30, 365, false, 150},
        {"bottom shrinks downwards", alBottom, 100, 40, 30, 365, false, 60},
        {"held at the maximum", alTop, 100, 1000, 30, 365, false, 365},
        {"held at the minimum", alLeft, 100, -1000, 30, 365, false, 30},
        {"snaps to nothing", alLeft, 100, -1000, 30, 365, true, 0},
        {"snaps at the minimum itself", alLeft, 100, -70, 30, 365, true, 0},
        {"just above the minimum stays", alLeft, 100, -69, 30, 365, true, 31},
        {"minimum wins over a smaller maximum", alLeft, 20, 0, 30, 10, false, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SplitterDragSize(c.align, c.start, c.drag, c.min, c.max, c.snap), c.size);
    }
}

// The window owns the three widgets, and the raw pointers are only valid after Build. A test that
// builds again has to delete the old widgets first, or they would go on taking part in the layout.
class SplitterTest : public SkinTest {
protected:
    SplitterTest() { window.resize(400, 300); }

    // The control aligned `align`, 100 deep, the splitter beside it, a client-aligned rest.
    void Build(TAlign align)
    {
        ReadSheet(R"(<splitter style="H" position="horizontal"/><splitter style="V" position="vertical"/>)");
        control = new QWidget(&window);
        control->setObjectName(QStringLiteral("Control"));
        control->resize(100, 100);
        SetAlign(control, align);
        splitter = new TECSplitter(&window);
        // Off, so that a drag below the minimum stops at 30 instead of closing the control; the
        // snapping test turns it on after Build.
        splitter->SetAutoSnap(false);
        // Placed past the control, as a form places it, so the aligning keeps their order; the
        // alignment before the style, as a form sets them.
        const QPoint beyond = align == alLeft ? QPoint(150, 0) : align == alTop ? QPoint(0, 150) : QPoint(0, 0);
        SetBounds(splitter, QRect(beyond, splitter->size()));
        SetAlign(splitter, align);
        splitter->SetStyle(align == alTop || align == alBottom ? "H" : "V");
        // Gets what the other two leave: beside a left-aligned control of 100 and the splitter of
        // 5 that is 400 - 105 = 295 wide.
        client = new QWidget(&window);
        SetAlign(client, alClient);
        window.show();
        // Mouse events and geometry are only meaningful once the window is up. A failure here
        // leaves Build but not the calling test.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Presses in the splitter, moves halfway and then all the way, releases there; each event goes
    // to the splitter where it is by then.
    void Drag(QPoint delta)
    {
        const QPoint start = splitter->rect().center();
        // The target is kept in global coordinates because the splitter itself moves during the
        // drag. Pressed at local x 2 and dragged by 40, the end point is local x 42 at first, but
        // 22 once the splitter has moved by 20; reusing the first local point would add the
        // movement twice.
        const QPoint global = splitter->mapToGlobal(start);
        QTest::mousePress(splitter, Qt::LeftButton, {}, start);
        QTest::mouseMove(splitter, splitter->mapFromGlobal(global + delta / 2));
        QTest::mouseMove(splitter, splitter->mapFromGlobal(global + delta));
        QTest::mouseRelease(splitter, Qt::LeftButton, {}, splitter->mapFromGlobal(global + delta));
    }

    QWidget window;
    QWidget* control = nullptr;
    TECSplitter* splitter = nullptr;
    QWidget* client = nullptr;
};

TEST_F(SplitterTest, DraggingResizesTheNeighbourWithinItsLimits)
{
    // Limits: MinSize 30 for the control, and 30 left for the client: 400 - 30 - 5 = 365 wide,
    // 300 - 30 - 5 = 265 high.
    struct Case {
        const char* name;
        TAlign align;
        QPoint drag;
        QRect control, splitter, client;
    } cases[] = {
        {"left", alLeft, {40, 0}, {0, 0, 140, 300}, {140, 0, 5, 300}, {145, 0, 255, 300}},
        {"right", alRight, {-40, 0}, {260, 0, 140, 300}, {255, 0, 5, 300}, {0, 0, 255, 300}},
        {"top", alTop, {0, 40}, {0, 0, 400, 140}, {0, 140, 400, 5}, {0, 145, 400, 155}},
        {"bottom", alBottom, {0, 40}, {0, 240, 400, 60}, {0, 235, 400, 5}, {0, 0, 400, 235}},
        {"left held at the maximum", alLeft, {1000, 0}, {0, 0, 365, 300}, {365, 0, 5, 300}, {370, 0, 30, 300}},
        {"left held at the minimum", alLeft, {-1000, 0}, {0, 0, 30, 300}, {30, 0, 5, 300}, {35, 0, 365, 300}},
        {"top held at the maximum", alTop, {0, 1000}, {0, 0, 400, 265}, {0, 265, 400, 5}, {0, 270, 400, 30}},
        {"across the length does nothing", alLeft, {0, 80}, {0, 0, 100, 300}, {100, 0, 5, 300}, {105, 0, 295, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.hide();
        // The cases share the fixture's window, so the widgets of the last case go before new ones
        // are built. Direct children are enough, as they delete their own children; listing nested
        // ones too would delete those twice.
        qDeleteAll(window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
        Build(c.align);
        // Without the right neighbour the geometries below would fail for a reason that is hard to
        // see, so the case stops here.
        ASSERT_EQ(splitter->FindControl(), control);
        int moved = 0;
        // Set after Build, so the placing and aligning there are not counted.
        splitter->OnMoved = [&](QObject* sender) {
            EXPECT_EQ(sender, splitter);
            ++moved;
        };
        Drag(c.drag);
        EXPECT_EQ(control->geometry(), c.control);
        EXPECT_EQ(splitter->geometry(), c.splitter);
        EXPECT_EQ(client->geometry(), c.client);
        // The rectangle is that of an untouched left-aligned control, which only the drag along
        // the splitter's length leaves behind. Every other case expects one call for the whole
        // drag, although Drag sends two moves.
        EXPECT_EQ(moved, c.control == QRect(0, 0, 100, 300) ? 0 : 1);
    }
}

TEST_F(SplitterTest, SnappedAwayControlIsStillFoundAndDraggedBack)
{
    Build(alLeft);
    splitter->SetAutoSnap(true);
    // 100 - 80 = 20 is below the minimum of 30, so the control snaps to a width of 0 and the
    // splitter ends at the window's edge.
    Drag({-80, 0});
    EXPECT_EQ(control->width(), 0);
    EXPECT_EQ(splitter->x(), 0);
    // A control without width has to count as a neighbour still, or the user could not bring it
    // back.
    ASSERT_EQ(splitter->FindControl(), control);
    // This drag starts from the size 0, so the control gets 0 + 60, and the client begins after
    // the splitter at 60 + 5 = 65.
    Drag({60, 0});
    EXPECT_EQ(control->width(), 60);
    EXPECT_EQ(client->geometry(), QRect(65, 0, 335, 300));
}

TEST_F(SplitterTest, WithoutANeighbourOrAlignmentADragChangesNothing)
{
    Build(alLeft);
    control->hide(); // hidden controls are not resized
    EXPECT_EQ(splitter->FindControl(), nullptr);
    // Read after the hiding, so that only a change made by the drag can show.
    const QRect before = client->geometry();
    Drag({50, 0});
    EXPECT_EQ(client->geometry(), before);
    SetAlign(splitter, alNone);
    EXPECT_EQ(splitter->FindControl(), nullptr);
    // The cursor goes by the alignment, not by the style: the style is still the upright "V" here,
    // and alLeft brings the other cursor back below.
    EXPECT_EQ(splitter->cursor().shape(), Qt::SplitVCursor);
    SetAlign(splitter, alLeft);
    EXPECT_EQ(splitter->cursor().shape(), Qt::SplitHCursor);
}

TEST_F(SplitterTest, PaintsByItsStyle)
{
    // A picture 1 wide and 10 long: 3 red, a centre of 4 green, 3 blue.
    WritePicture("split.png", {1, 10}, [](int, int y) {
        return y < 3 ? qRgb(255, 0, 0) : y < 7 ? qRgb(0, 255, 0) : qRgb(0, 0, 255);
    });
    // A colour that no case paints; where it is still found afterwards, the splitter has painted
    // nothing.
    const QRgb sentinel = qRgb(1, 2, 3);
    const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255);
    struct Case {
        const char* name;
        const char* attributes;
        // The two columns are the first and last of the 5 pixels of width, so the picture, 1 wide,
        // must be stretched across. Without a centre its 10 pixels fill 100, 10 each: red to 29,
        // green to 69, blue from 70.
        std::vector<std::pair<int, QRgb>> rows; // y and colour, at x 0 and 4
    } cases[] = {
        {"colour, no back painting: nothing", R"(fill_style="color" back_painting="none" color="#FF0000")",
         {{0, sentinel}, {99, sentinel}}},
        {"colour filled", R"(fill_style="color" back_painting="fillcolor" color="#0000FF")", {{0, blue}, {99, blue}}},
        {"parent's colour", R"(fill_style="color" back_painting="parentcolor" color="#0000FF")",
         {{0, qRgb(10, 200, 30)}, {99, qRgb(10, 200, 30)}}},
        // 100 long: the ends take 48 pixels each around the 4 of the centre.
        {"picture", R"(fill_style="image" back_image_id="split.png" center_size="4")",
         {{0, red}, {47, red}, {48, green}, {51, green}, {52, blue}, {99, blue}}},
        {"picture without a centre", R"(fill_style="image" back_image_id="split.png")",
         {{0, red}, {29, red}, {30, green}, {69, green}, {70, blue}, {99, blue}}},
        {"image style without a picture: nothing", R"(fill_style="image")", {{50, sentinel}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadSheet(QByteArray(R"(<splitter style="S" position="vertical" )") + c.attributes + "/>");
        QWidget parent;
        QPalette palette = parent.palette();
        // Differs from the blue in the "parentcolor" case, so taking the splitter's own colour
        // there would be noticed.
        palette.setColor(QPalette::Window, QColor(10, 200, 30));
        parent.setPalette(palette);
        parent.resize(200, 100);
        auto* split = new TECSplitter(&parent);
        split->SetStyle("S");
        // The rows in the table are worked out for a length of 100.
        ASSERT_EQ(split->size(), QSize(5, 100));
        // Only what the splitter paints itself, on the sentinel.
        QImage image(split->size(), QImage::Format_RGB32);
        image.fill(sentinel);
        // The empty flags replace Qt's default ones, which would draw the window background over
        // the sentinel and make an unpainted splitter look painted.
        split->render(&image, {}, {}, QWidget::RenderFlags());
        for (const auto& [y, colour] : c.rows) {
            EXPECT_EQ(image.pixel(0, y), colour) << "y " << y;
            EXPECT_EQ(image.pixel(4, y), colour) << "y " << y;
        }
    }
}

// The style's size sets the thickness alone: the height goes from 3 to 8 while the width of 120
// stays. The second sheet has to reach the splitter without another SetStyle.
TEST_F(SplitterTest, HorizontalStyleSetsTheHeightAndAReloadRestyles)
{
    ReadSheet(R"(<splitter style="S" position="horizontal" size="8"/>)");
    QWidget parent;
    auto* split = new TECSplitter(&parent);
    split->resize(120, 3);
    split->SetStyle("S");
    EXPECT_EQ(split->size(), QSize(120, 8));
    ReadSheet(R"(<splitter style="S" position="horizontal" size="12"/>)");
    EXPECT_EQ(split->size(), QSize(120, 12));
}

// ---- The resource link and the long string ---------------------------------------------------

class ResLinkTest : public SkinTest {
protected:
    ResLinkTest() { SetFormLayoutList(&Layouts); }
    // The list registered in the constructor is a member of this fixture, so it is taken out
    // before it is destroyed. The debug settings are global too and would carry over into later
    // tests.
    ~ResLinkTest() override
    {
        SetFormLayoutList(nullptr);
        ResetDebugConfig();
    }

    TFormLayoutList Layouts;
};

TEST_F(ResLinkTest, ControlsWithoutAFontOfTheirOwnTakeTheStandardFont)
{
    ReadSheet(R"(<font style="Standard" name="Arial" size="15"/>)");
    const auto* standard = dynamic_cast<const TStyleSheetFontStyle*>(FindStyleData("font", "Standard", false));
    ASSERT_NE(standard, nullptr);
    const QFont expected = standard->ToQFont();
    QWidget form;
    auto* panel = new QWidget(&form);
    auto* inner = new QWidget(panel);
    auto* own = new QWidget(&form);
    QFont ownFont = own->font();
    // Setting a size on the widget itself is what makes this font its own; the link must leave it
    // at 7.
    ownFont.setPixelSize(7);
    own->setFont(ownFont);
    // If the size were the expected one already, the checks after the link would prove nothing.
    ASSERT_NE(inner->font().pixelSize(), expected.pixelSize());

    new TECResLink(&form);
    // Created after the link has done its work, so it has to get the standard font by way of its
    // panel.
    auto* later = new QWidget(panel);
    for (QWidget* w : {panel, inner, later}) {
        EXPECT_EQ(w->font().pixelSize(), expected.pixelSize());
        EXPECT_EQ(w->font().family(), expected.family());
    }
    EXPECT_EQ(own->font().pixelSize(), 7);
}

TEST_F(ResLinkTest, WithoutAStandardFontOneIsMadeWithTheDefaults)
{
    ReadSheet("");
    QWidget form;
    new TECResLink(&form);
    EXPECT_NE(FindStyleData("font", "Standard", false), nullptr);
}

// Folding in applies the stored layout to the form, drops it from the cache and saves the file
// without it. A failed save does not undo the first two: the box stays moved and the entry is gone
// from the cache, but the file still has it. Cancelling changes nothing, run mode does not ask at
// all, and an owner that is not a form gets one message and keeps its place.
TEST_F(ResLinkTest, LayoutIsFoldedIntoTheFormInDesignModeOnly)
{
    const QString warning =
        QStringLiteral("Attention! The native design of the form will be overwritten! Only for design experts!");
    struct Case {
        const char* name;
        bool designMode;
        bool form;
        // What the scripted dialog returns: 1 confirms and 2 cancels.
        int answer;
        bool plainFile; // else protected, and no key is configured for that
        bool folded;    // applied to the form and dropped from the cache
        QStringList asked; // the beginnings of the dialogs' texts
        bool stillInFile;
    } cases[] = {
        {"design mode, confirmed", true, true, 1, true, true, {warning}, false},
        {"design mode, confirmed, file not writable", true, true, 1, false, true,
         {warning, QStringLiteral("Error while saving the file: ")}, true},
        {"design mode, cancelled", true, true, 2, true, false, {warning}, true},
        {"run mode", false, true, 1, true, false, {}, true},
        {"owner not a form", true, false, 1, true, false, {QStringLiteral("Owner has wrong type.")}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier case may have switched encrypting off, and the case with the protected file
        // needs it on.
        ResetDebugConfig();
        if (c.plainFile) {
            WriteFile(DataPath("Debug.cfg"), "DisableEncrypting=1\n");
            LoadDebugConfig(DataPath("Debug.cfg"));
        }
        ReadSheet("");
        QWidget form;
        if (c.form)
            MarkAsForm(&form, QStringLiteral("TLinkForm"));
        form.resize(300, 200);
        auto* box = new QWidget(&form);
        box->setObjectName(QStringLiteral("Box"));
        SetBounds(box, QRect(10, 10, 40, 20));
        auto* link = new TECResLink(&form);
        // Written only now: the layout reaches the form through the link's own reload.
        WriteFile(DataPath("Forms.dat"),
                  R"(<FormConfig><form name="TLinkForm"><control name="Box" left="50" top="60"/></form></FormConfig>)");
        Manager.SetDesignMode(c.designMode);
        Asked.clear();
        InstallScriptedDialogs(App, Asked, {c.answer});

        // Setting the trigger does the whole work before it returns, dialogs included, and the
        // trigger still reads true afterwards.
        link->SetTriggerApplyFormConfig(true);
        EXPECT_TRUE(link->TriggerApplyFormConfig());
        QStringList asked;
        for (const TAskedDialog& dialog : Asked)
            asked << dialog.Text;
        // Stops the case on a different number of dialogs, since the loop below uses one index for
        // both lists.
        ASSERT_EQ(asked.size(), c.asked.size()) << asked.join(QStringLiteral(" / ")).toStdString();
        for (int i = 0; i < asked.size(); ++i)
            EXPECT_TRUE(asked[i].startsWith(c.asked[i])) << asked[i].toStdString();
        EXPECT_EQ(box->pos(), c.folded ? QPoint(50, 60) : QPoint(10, 10));
        // In design mode a layout that was not folded in must still be in the cache, also when the
        // owner is not a form. For run mode the cache's content is left open.
        if (c.designMode) {
            EXPECT_EQ(Layouts.Find(QStringLiteral("TLinkForm")) == nullptr, c.folded);
        }
        // Reads the file afresh in design mode, whatever mode the case ran in, so the last check
        // shows what was really saved and not what the cache held.
        Manager.SetDesignMode(true);
        Manager.ReloadDesign();
        EXPECT_EQ(Layouts.Find(QStringLiteral("TLinkForm")) != nullptr, c.stillInFile);
    }
}

TEST(LongString, SettingTheTextCopiesTheList)
{
    // Has to outlive the string object, which is its child on the stack and must leave it before
    // it is destroyed.
    QObject form;
    TECLongString text(&form);
    EXPECT_EQ(GetOwner(&text), &form);
    QByteArrayList lines{"first", "zweite \xC3\xA4"};
    text.SetText(lines);
    // The caller's list changes after the call; the control must keep "first".
    lines[0] = "changed";
    EXPECT_EQ(text.Text(), QByteArrayList({"first", "zweite \xC3\xA4"}));
    // As a form sets it.
    ASSERT_TRUE(text.setProperty("Text", QVariant::fromValue(QByteArrayList{"a", "", "c"})));
    // The empty string in the middle must survive, as it is a line of its own. The setProperty
    // above returns true only for a declared property; a misspelt name would create a dynamic one
    // and return false.
    EXPECT_EQ(text.property("Text").value<QByteArrayList>(), QByteArrayList({"a", "", "c"}));
}

} // namespace
} // namespace woc::test
