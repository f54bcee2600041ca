// The geometry layer under plain QWidgets (offscreen): aligning order and ties, anchors when the
// parent grows, constraints under aligning, deferred aligning and the owner relation.
#include "controls/geometry/control_geometry.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QWidget>

#include <memory>
#include <vector>

namespace woc {
namespace {

// One control of a case, with both rectangles in the parent's coordinates. Hidden stands last so
// that rows can leave it out.
struct TChildSpec {
    const char* Name;
    TAlign Align;
    QRect Start;
    QRect Expected;
    bool Hidden = false;
};

struct TAlignCase {
    const char* Title;
    std::vector<TChildSpec> Children; // in creation order
};

TEST(ControlGeometryTest, AlignsKindByKindByPositionWithTiesInCreationOrder)
{
    // The first case, in a 200 x 100 parent: the tops take 10 and 20 from above and the bottom 15
    // from below, which leaves y 30 to 85. Left and right then take 30 and 40 of the width, and
    // the client gets 130 x 55. In the second case Outer ends at the right edge (190 + 10) and so
    // goes before Inner, which ends at 120.
    const std::vector<TAlignCase> cases = {
        {"every kind once, two tops tied at 0",
         {{"Bottom", alBottom, {0, 0, 50, 15}, {0, 85, 200, 15}},
          {"Top1", alTop, {0, 0, 50, 10}, {0, 0, 200, 10}},
          {"Top2", alTop, {0, 0, 50, 20}, {0, 10, 200, 20}},
          {"Client", alClient, {0, 0, 5, 5}, {30, 30, 130, 55}},
          {"Right", alRight, {0, 0, 40, 5}, {160, 30, 40, 55}},
          {"Left", alLeft, {0, 0, 30, 5}, {0, 30, 30, 55}}}},
        {"position wins over creation order",
         {{"Lower", alTop, {0, 50, 10, 10}, {0, 5, 200, 10}},
          {"Upper", alTop, {0, 5, 10, 5}, {0, 0, 200, 5}},
          {"Outer", alRight, {190, 0, 10, 10}, {190, 15, 10, 85}},
          {"Inner", alRight, {100, 0, 20, 10}, {170, 15, 20, 85}}}},
        {"bottoms stack from the edge, a hidden one takes no room",
         {{"Hidden", alBottom, {0, 95, 10, 50}, {0, 95, 10, 50}, true},
          {"B1", alBottom, {0, 90, 10, 10}, {0, 90, 200, 10}},
          {"B2", alBottom, {0, 60, 10, 20}, {0, 70, 200, 20}}}},
    };
    for (const TAlignCase& c : cases) {
        SCOPED_TRACE(c.Title);
        QWidget parent;
        parent.resize(200, 100);
        std::vector<QWidget*> children;
        for (const TChildSpec& spec : c.Children) {
            auto* child = new QWidget(&parent);
            child->setObjectName(QString::fromLatin1(spec.Name));
            child->setGeometry(spec.Start);
            // The parent is never shown, so isVisible() is false for its other children too, and
            // yet they align: what counts is the explicit hide. This child's lower edge (95 + 50)
            // is the lowest of its case, so it would go first if it took part.
            if (spec.Hidden)
                child->hide();
            children.push_back(child);
        }
        {
            // With a pass after each call, Lower would move to y 0 before Upper, starting at 5,
            // was aligned, and would then stay ahead of it.
            TAlignLock lock(&parent); // every child has its alignment before the one pass
            for (size_t i = 0; i < children.size(); ++i)
                SetAlign(children[i], c.Children[i].Align);
        }
        for (size_t i = 0; i < children.size(); ++i)
            EXPECT_EQ(children[i]->geometry(), c.Children[i].Expected) << c.Children[i].Name;
    }
}

TEST(ControlGeometryTest, ReadsTheAlignPropertyAsFormsWriteIt)
{
    QWidget parent;
    parent.resize(120, 80);
    auto* child = new QWidget(&parent);
    child->setGeometry(7, 7, 10, 12);
    Realign(&parent); // the parent aligns from now on
    // No SetAlign here: setting the plain property must itself bring the pass. The child keeps its
    // height of 12 and takes position and width from the parent.
    child->setProperty("Align", QStringLiteral("alTop"));
    EXPECT_EQ(GetAlign(child), alTop);
    EXPECT_EQ(child->geometry(), QRect(0, 0, 120, 12));
    // Case does not matter in a name, but the "al" prefix does.
    EXPECT_EQ(StringToAlign(QStringLiteral("ALCLIENT")), alClient);
    EXPECT_FALSE(StringToAlign(QStringLiteral("top")).has_value());
    EXPECT_EQ(AlignToString(alCustom), QStringLiteral("alCustom"));
}

// A parent that narrows the room for aligning by 4 at the sides and 6 above and below, and puts
// custom-aligned children into the upper right corner of the rectangle it is handed.
class TBorderedParent : public QWidget, public IAlignClient {
public:
    void AdjustClientRect(QRect& rect) const override { rect.adjust(4, 6, -4, -6); }
    void CustomAlignPosition(QWidget*, QRect& bounds, const QRect& alignRect) override
    {
        bounds.moveTopRight(alignRect.topRight());
    }
};

TEST(ControlGeometryTest, AlignsInsideTheParentsClientRectAndAsksItForCustomPlaces)
{
    TBorderedParent parent;
    parent.resize(100, 60);
    auto* top = new QWidget(&parent);
    top->resize(10, 8);
    auto* custom = new QWidget(&parent);
    custom->setGeometry(0, 0, 20, 5);
    auto* client = new QWidget(&parent);
    SetAlign(top, alTop);
    SetAlign(custom, alCustom);
    SetAlign(client, alClient);
    // The border leaves (4, 6, 92, 48) of 100 x 60. The top takes 8 of that height, so the client
    // gets 40 from y 14.
    EXPECT_EQ(top->geometry(), QRect(4, 6, 92, 8));
    EXPECT_EQ(client->geometry(), QRect(4, 14, 92, 40));
    // Placed in what the top left over: the right edge is at 4 + 92 = 96, and 96 - 20 = 76. It
    // takes no room from the client, which lies under it.
    EXPECT_EQ(custom->geometry(), QRect(76, 14, 20, 5));
}

struct TAnchorCase {
    const char* Title;
    TAnchors Anchors;
    QRect Placed;   // in a 400 x 300 parent
    QRect InGrown;  // after the parent became 500 x 350
};

TEST(ControlGeometryTest, AnchorsKeepTheDistancesTakenWhenPlaced)
{
    // A child anchored right only keeps its distance to that edge: 400 - 380 = 20, so in 500 it
    // starts at 500 - 20 - 80 = 400. Anchored on both sides it takes the whole growth as width:
    // 380 + 100 = 480.
    const std::vector<TAnchorCase> cases = {
        {"left and top stay", akLeft | akTop, {300, 20, 80, 20}, {300, 20, 80, 20}},
        {"right alone follows the edge", akRight | akTop, {300, 20, 80, 20}, {400, 20, 80, 20}},
        {"left and right stretch", akLeft | akRight | akTop, {10, 20, 380, 20}, {10, 20, 480, 20}},
        {"bottom alone follows the edge", akLeft | akBottom, {10, 250, 80, 20}, {10, 300, 80, 20}},
        {"top and bottom stretch", akLeft | akTop | akBottom, {10, 10, 80, 280}, {10, 10, 80, 330}},
        // Centre 200 of 400 -> 250 of 500; centre 150 of 300 -> 175 of 350.
        {"neither keeps the centre in proportion", 0, {150, 140, 100, 20}, {200, 165, 100, 20}},
    };
    for (const bool byQtResize : {false, true}) {
        for (const TAnchorCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.Title << (byQtResize ? " (window resized)" : " (SetBounds)"));
            QWidget parent;
            parent.resize(400, 300);
            auto* child = new QWidget(&parent);
            SetBounds(child, c.Placed);
            SetAnchors(child, c.Anchors);
            if (byQtResize) {
                // Qt holds back the resize event of a hidden widget until it is shown, so without
                // this the layer would not hear of the plain resize.
                parent.show();
                parent.resize(500, 350);
            } else {
                SetBounds(&parent, QRect(0, 0, 500, 350));
            }
            EXPECT_EQ(child->geometry(), c.InGrown);
            // Back to the old size: back to the place it was given.
            SetBounds(&parent, QRect(0, 0, 400, 300));
            EXPECT_EQ(child->geometry(), c.Placed);
        }
    }
}

TEST(ControlGeometryTest, AControlMovedByPlainCallsIsReadAgainstTheLastPass)
{
    QWidget parent;
    parent.resize(400, 300);
    auto* child = new QWidget(&parent);
    SetBounds(child, QRect(300, 0, 50, 10));
    SetAnchors(child, akRight | akTop);
    child->move(250, 0); // not through the layer
    SetBounds(&parent, QRect(0, 0, 450, 300));
    // After the move the right edge is at 300, which is 100 from the edge of the last pass's width
    // of 400, so in 450 the child starts at 450 - 100 - 50 = 300. The distance from before the
    // move (50) would give 350; measuring against the new width would leave it at 250.
    EXPECT_EQ(child->x(), 300);
}

TEST(ControlGeometryTest, ConstraintsClampEverySizeAlsoUnderAligning)
{
    QWidget parent;
    parent.resize(200, 100);
    auto* thin = new QWidget(&parent);
    thin->resize(10, 10);
    // The order is minimum width, minimum height, maximum width, maximum height, and 0 sets no
    // limit: this control still grows to the full 200 in width.
    SetConstraints(thin, {0, 30, 0, 0}); // at least 30 high
    auto* next = new QWidget(&parent);
    next->resize(10, 5);
    auto* client = new QWidget(&parent);
    SetConstraints(client, {0, 0, 100, 40});
    {
        TAlignLock lock(&parent);
        SetAlign(thin, alTop);
        // Starts below the other top, so that position puts it second.
        next->move(0, 50);
        SetAlign(next, alTop);
        SetAlign(client, alClient);
    }
    EXPECT_EQ(thin->geometry(), QRect(0, 0, 200, 30));
    EXPECT_EQ(next->geometry(), QRect(0, 30, 200, 5)); // after the clamped height
    // The room left is 200 x 65 from y 35; the maximum cuts it to 100 x 40, and the control stays
    // at the upper left of that room.
    EXPECT_EQ(client->geometry(), QRect(0, 35, 100, 40));

    client->resize(500, 500); // a plain call is clamped too
    EXPECT_EQ(client->size(), QSize(100, 40));
    // Smaller bounds are within the limits and must not change them.
    SetBounds(client, QRect(0, 0, 5, 5));
    EXPECT_EQ(GetConstraints(client), (TSizeConstraints{0, 0, 100, 40}));
}

TEST(ControlGeometryTest, AligningWaitsWhileLockedOrWhileTheFormIsBuilt)
{
    QWidget form;
    MarkAsForm(&form, QStringLiteral("TFormTest"));
    form.resize(300, 200);
    auto* panel = new QWidget(&form);
    auto* inner = new QWidget(panel);
    inner->setGeometry(3, 3, 4, 4);
    {
        TFormBuildGuard building(&form);
        SetAlign(panel, alClient);
        SetAlign(inner, alClient);
        // The guard is on the form, yet it holds back the aligning inside the panel as well.
        EXPECT_TRUE(IsAlignDisabled(panel));
        EXPECT_EQ(inner->geometry(), QRect(3, 3, 4, 4));
        // 100 x 30 is the size Qt gives a child widget that was never sized, so the panel is still
        // untouched.
        EXPECT_EQ(panel->size(), QSize(100, 30));
    }
    // Outer first: the panel fills the form, then the inner control fills the panel.
    EXPECT_EQ(panel->geometry(), QRect(0, 0, 300, 200));
    EXPECT_EQ(inner->geometry(), QRect(0, 0, 300, 200));

    {
        // Locks nest: the closing brace releases `again` and then `outer`, and the pass with the
        // new form size has run by the next check. The last line shows that no lock is left
        // counted.
        TAlignLock outer(&form);
        TAlignLock again(&form);
        SetBounds(&form, QRect(0, 0, 320, 220));
        EXPECT_EQ(panel->size(), QSize(300, 200));
    }
    EXPECT_EQ(panel->size(), QSize(320, 220));
    EXPECT_FALSE(IsAlignDisabled(&form));
}

TEST(ControlGeometryTest, RemovingOrHidingAnAlignedChildRealigns)
{
    QWidget parent;
    parent.resize(100, 100);
    auto* top = new QWidget(&parent);
    top->resize(10, 20);
    auto* client = new QWidget(&parent);
    SetAlign(top, alTop);
    SetAlign(client, alClient);
    EXPECT_EQ(client->geometry(), QRect(0, 20, 100, 80));
    // The hidden control keeps its height of 20, so showing it again takes the same strip from the
    // client. Neither step needs a visible parent.
    top->hide();
    EXPECT_EQ(client->geometry(), QRect(0, 0, 100, 100));
    top->show();
    EXPECT_EQ(client->geometry(), QRect(0, 20, 100, 80));
    // Deleting the child is enough: the parent realigns without any further call into the layer.
    delete top;
    EXPECT_EQ(client->geometry(), QRect(0, 0, 100, 100));
}

TEST(ControlGeometryTest, FindComponentLooksUpOwnedComponentsNotChildren)
{
    QWidget form;
    auto* panel = new QWidget(&form);
    panel->setObjectName(QStringLiteral("Panel"));
    auto* label = new QWidget(panel);
    label->setObjectName(QStringLiteral("CaptionLabel"));
    auto* stray = new QWidget(&form);
    stray->setObjectName(QStringLiteral("Stray"));
    // The object tree and the ownership differ on purpose from here on: the label is a child of
    // the panel but a component of the form, and Stray gets no owner at all.
    SetOwner(panel, &form);
    SetOwner(label, &form); // owned by the form, parented in the panel

    EXPECT_EQ(FindComponent(&form, QStringLiteral("captionlabel")), label);
    EXPECT_EQ(FindComponent(&form, QStringLiteral("Panel")), panel);
    EXPECT_EQ(FindComponent(&form, QStringLiteral("Stray")), nullptr); // a child, not owned
    EXPECT_EQ(FindComponent(panel, QStringLiteral("CaptionLabel")), nullptr);
    EXPECT_EQ(GetOwner(label), &form);
    EXPECT_EQ(label->parentWidget(), panel); // lifetime stays with the Qt parent

    // A component has one owner at a time, so the new owner takes it off the form's list.
    SetOwner(label, panel); // moves to the other owner
    EXPECT_EQ(FindComponent(&form, QStringLiteral("CaptionLabel")), nullptr);
    EXPECT_EQ(FindComponent(panel, QStringLiteral("CaptionLabel")), label);
    delete label;
    EXPECT_EQ(FindComponent(panel, QStringLiteral("CaptionLabel")), nullptr);
    // The panel alone is left: the label had changed owner before it was deleted, and Stray was
    // never on the list.
    EXPECT_EQ(GetComponents(&form), QList<QObject*>({panel}));
}

TEST(ControlGeometryTest, FormWalksStopAtFramesAndPaintedControls)
{
    QWidget form;
    MarkAsForm(&form, QStringLiteral("TFormMain"));
    auto* panel = new QWidget(&form);
    panel->setObjectName(QStringLiteral("Panel"));
    auto* inPanel = new QWidget(panel);
    inPanel->setObjectName(QStringLiteral("InPanel"));
    auto* frame = new QFrame(&form);
    frame->setObjectName(QStringLiteral("Frame"));
    MarkAsFrame(frame, QStringLiteral("TFramePhotoBook"));
    auto* inFrame = new QWidget(frame);
    inFrame->setObjectName(QStringLiteral("InFrame"));
    auto* image = new QWidget(&form);
    image->setObjectName(QStringLiteral("Image"));
    // Marks the image as painted rather than windowed, which makes it a leaf for the walk although
    // it has a child widget.
    SetWindowedControl(image, false);
    auto* inImage = new QWidget(image);
    inImage->setObjectName(QStringLiteral("InImage"));

    QStringList visited;
    ForEachFormControl(&form, [&](QWidget* w) { visited << w->objectName(); });
    // Parents come before their children. The frame and the image are visited themselves, but
    // InFrame and InImage are not; the form is not part of its own walk.
    EXPECT_EQ(visited, QStringList({"Panel", "InPanel", "Frame", "Image"}));
    EXPECT_EQ(GetFormKind(frame), TFormKind::Frame);
    EXPECT_EQ(GetFormClassName(frame), QStringLiteral("TFramePhotoBook"));
    EXPECT_TRUE(frame->property("isFrame").toBool());
    // A widget marked neither as form nor as frame answers with its Qt class name.
    EXPECT_EQ(GetFormClassName(panel), QStringLiteral("QWidget"));
    EXPECT_TRUE(IsWindowedControl(panel));
    EXPECT_FALSE(IsFormOrFrame(panel));
}

} // namespace
} // namespace woc
