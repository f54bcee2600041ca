// The zoom combo of a page in a scroll box: the list between the fit and the largest zoom, typed
// values against the bounds, the fit mode that fills the parent, centring of a larger zoom, and
// the rounding of halves to even.
#include "editor/photobook/zoom_machine.h"

#include "app/core/woc_app.h"
#include "common/scripted_dialogs.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/text/small_helpers.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

namespace woc::test {
namespace {

class ZoomMachineTest : public ::testing::Test {
protected:
    void SetUp() override { InstallScriptedDialogs(App, Asked, {1}); }

    // A parent of the given size holding the zoomed control, and an editable combo beside it.
    std::unique_ptr<TZoomMachine> Make(QSize parentSize, float pageWidth, float pageHeight)
    {
        Parent.resize(parentSize);
        Control = new QWidget(&Parent);
        SetBounds(Control, QRect(0, 0, 10, 10));
        Combo = new QComboBox(&Host);
        Combo->setEditable(true);
        auto machine = std::make_unique<TZoomMachine>(Control, pageWidth, pageHeight, Combo);
        machine->UpdateZoomList(true);
        return machine;
    }

    QStringList Items() const
    {
        QStringList items;
        for (int i = 0; i < Combo->count(); ++i)
            items << Combo->itemText(i);
        return items;
    }

    // Types the text and presses Enter in the combo's edit.
    void Type(const QString& text)
    {
        Combo->setEditText(text);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(Combo->lineEdit(), &press);
    }

    void Choose(const QString& text)
    {
        const int index = Combo->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        Combo->setCurrentIndex(index);
        Combo->activated(index); // as a user's choice emits it
    }

    TWOCApp App;
    std::vector<TAskedDialog> Asked;
    QWidget Parent;
    QWidget Host;
    QWidget* Control = nullptr;
    QComboBox* Combo = nullptr;
};

TEST_F(ZoomMachineTest, ListHoldsFitThenPresetsAboveFitUpToLargestThenWholePage)
{
    struct Case {
        QSize Parent;
        float Width, Height;
        int Fit, Largest;
        QStringList Items;
    };
    const Case cases[] = {
        {{800, 600}, 1000, 700, 80, 200, {"80%", "100%", "150%", "Whole page size"}},
        // A small page: every preset up to 250 is below its largest zoom but at or under the fit.
        {{800, 600}, 200, 150, 400, 1000, {"400%", "Whole page size"}},
        // A large page: the largest zoom drops the upper presets.
        {{800, 600}, 4000, 3000, 20, 50, {"20%", "25%", "50%", "Whole page size"}},
    };
    for (const Case& c : cases) {
        auto zoom = Make(c.Parent, c.Width, c.Height);
        EXPECT_EQ(zoom->FitZoom(), c.Fit);
        EXPECT_EQ(zoom->LargestZoom(), c.Largest);
        EXPECT_EQ(Items(), c.Items);
        EXPECT_EQ(Combo->currentIndex(), 0);
        EXPECT_TRUE(zoom->FitMode());
        EXPECT_EQ(Control->geometry(), QRect(QPoint(0, 0), c.Parent));
        delete Control;
        delete Combo;
    }
    EXPECT_TRUE(Asked.empty());
}

TEST_F(ZoomMachineTest, TypedValuesAreCheckedAgainstTheBoundsAndTheFit)
{
    // Fit 20: the lower bound is the fit, below the preset limit of 25.
    auto large = Make({800, 600}, 4000, 3000);
    Type(QStringLiteral("22"));
    EXPECT_TRUE(Asked.empty());
    EXPECT_EQ(large->CurrentZoom(), 22);
    EXPECT_FALSE(large->FitMode());
    EXPECT_EQ(Control->size(), QSize(880, 660));
    Type(QStringLiteral("10"));
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0].Text, QStringLiteral("The quantityt must be between 20 and 50."));
    EXPECT_EQ(large->CurrentZoom(), 22);
    Type(QStringLiteral("60%"));
    ASSERT_EQ(Asked.size(), 2u);
    EXPECT_EQ(Asked[1].Text, QStringLiteral("The quantityt must be between 20 and 50."));
    delete Control;
    delete Combo;
    Asked.clear();

    // Fit 80: 50 lies within the bounds but below the fit.
    auto page = Make({800, 600}, 1000, 700);
    Type(QStringLiteral("50"));
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0].Text, QStringLiteral("In this view it cannot be zoomed smaller than 80."));
    EXPECT_EQ(page->CurrentZoom(), 80);
    EXPECT_TRUE(page->FitMode());
    Asked.clear();
    Type(QStringLiteral("abc"));
    ASSERT_FALSE(Asked.empty());
    EXPECT_EQ(Asked[0].Text, QStringLiteral("Not a valid value."));
    EXPECT_EQ(page->CurrentZoom(), 80);
}

TEST_F(ZoomMachineTest, LargerZoomCentresTheControlAndWholePageReturnsToTheFit)
{
    // Fit min(400, 100) = 100; 150 % of a 200 x 300 page is 300 x 450, centred in 800.
    auto zoom = Make({800, 300}, 200, 300);
    Choose(QStringLiteral("150%"));
    EXPECT_EQ(zoom->CurrentZoom(), 150);
    EXPECT_FALSE(zoom->FitMode());
    EXPECT_EQ(Control->geometry(), QRect(250, 0, 300, 450));
    EXPECT_EQ(Combo->currentText(), QStringLiteral("150%"));

    Choose(QStringLiteral("Whole page size"));
    EXPECT_EQ(zoom->CurrentZoom(), 100);
    EXPECT_TRUE(zoom->FitMode());
    EXPECT_EQ(Control->geometry(), QRect(0, 0, 800, 300));
    EXPECT_EQ(Combo->currentIndex(), 0);

    // A parent grown past the zoom in use goes back to the fit on the next rebuild.
    Choose(QStringLiteral("250%"));
    EXPECT_EQ(zoom->CurrentZoom(), 250);
    Parent.resize(2000, 2000);
    zoom->UpdateZoomList(false);
    EXPECT_EQ(zoom->FitZoom(), 667);
    EXPECT_EQ(zoom->CurrentZoom(), 667);
    EXPECT_TRUE(zoom->FitMode());
    EXPECT_TRUE(Asked.empty());
}

TEST_F(ZoomMachineTest, HalvesRoundToEven)
{
    const std::pair<double, int> cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {62.5, 62}, {63.5, 64}, {-0.5, 0}, {2.4999, 2}};
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(RoundToInt(value), expected) << value;
    // 250 / 400 = 62.5 % fits the width.
    auto zoom = Make({250, 1000}, 400, 200);
    EXPECT_EQ(zoom->FitZoom(), 62);
}

} // namespace
} // namespace woc::test
