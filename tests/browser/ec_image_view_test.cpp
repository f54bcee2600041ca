// The styled picture grid: a named "imageview" style reaches the grid through its setters, a
// grid without a style takes the common look, and the focus frame's stored pen styles.
#include "browser/folders/ec_image_view.h"

#include "controls/skin_fixture.h"
#include "imaging/server/abstract_image.h"

#include <QCoreApplication>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace woc::test {
namespace {

using ECImageViewTest = SkinTest;

TEST_F(ECImageViewTest, ANamedStyleSetsTheGridAndTheCommonLookPassesItBy)
{
    // The sheet must be read before SetStyle looks a style up. It spells the name "Grid" and the
    // test asks for "grid", so the lookup ignores letter case.
    ReadSheet(R"(<imageview style="Grid" image_arrangement="0" image_size="96" image_columns_count="4"
        image_spacing_x="7" bg_color="#102030" show_captions="true"/>)");
    QWidget page;
    auto* view = new TECImageView(&page);
    EXPECT_EQ(view->BorderStyle(), 0);
    EXPECT_FALSE(view->IsStyled());
    SetupThumbnailImageView(view, {}, true); // no style: the common look of three columns
    EXPECT_EQ(view->ColumnCount(), 3);
    EXPECT_EQ(view->DragMode, TImageView::dmAutomatic);

    view->SetStyle("grid");
    EXPECT_TRUE(view->IsStyled());
    // The sheet's image_arrangement 0 reads back as 2, so the numbers in a sheet are not the
    // view's own arrangement values.
    EXPECT_EQ(view->Arrangement(), 2);
    EXPECT_EQ(view->ColumnCount(), 4);
    EXPECT_EQ(view->ImageSpacingX(), 7);
    EXPECT_EQ(view->CellWidth(), 96);
    // The colour is held with red in the lowest byte: #102030 has red 10, green 20 and blue 30,
    // which reads back as 0x302010.
    EXPECT_EQ(view->Color(), 0x302010u);
    EXPECT_TRUE(view->ShowCaptions());

    // On a view without a style the same function gave three columns, so the four that remain show
    // that it passed this one by.
    SetupThumbnailImageView(view, {}, false); // styled: left alone
    EXPECT_EQ(view->ColumnCount(), 4);

    // A reloaded design is taken again.
    ReadSheet(R"(<imageview style="Grid" image_columns_count="5"/>)");
    // SetStyle is not called again: the view picks the new column count up from the reloaded sheet
    // by the style name it holds.
    EXPECT_EQ(view->ColumnCount(), 5);
}

// A picture with a size and a name but no pixels. Each loading method gives an empty image, which
// is enough for a test of layout and scrolling.
class TPicture : public TAbstractImage {
public:
    explicit TPicture(const QString& name) : Name(name)
    {
        Width = 400;
        Height = 300;
    }
    QImage GetBitmap(int32_t) override { return {}; }
    QImage GetBitmapAsync(int32_t, QObject*, intptr_t, int32_t) override { return {}; }
    void Preload(int32_t, QObject*, intptr_t, int32_t) override {}
    std::unique_ptr<TAbstractImage> Clone() const override { return std::make_unique<TPicture>(Name); }
    QImage LoadFittedBitmap(int, int) override { return {}; }
    QString GetName() const override { return Name; }
    QString Name;
};

TEST_F(ECImageViewTest, AWheelNotchScrollsTwentyPixels)
{
    TECImageView view;
    view.resize(300, 300);
    TAbstractImageList pictures;
    for (int i = 0; i < 60; ++i)
        pictures.Add(std::make_unique<TPicture>(QStringLiteral("/p/%1.jpg").arg(i)));
    view.SetImages(pictures, true);
    view.SetArrangement(2);
    view.show();
    // Starts well away from the top, so a notch in either direction has room to move.
    view.ScrollTo(0, 1000);
    ASSERT_EQ(view.VertOffset(), 1000);
    // Each step goes on from the offset the last one left: 1000 + 20 = 1020, then back to 1000,
    // then two notches at once (240 = 2 x 120) to 960.
    for (const auto& [delta, offset] : {std::pair{-120, 1020}, std::pair{120, 1000}, std::pair{240, 960}}) {
        SCOPED_TRACE(delta);
        QWheelEvent wheel(QPointF(50, 50), view.mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&view, &wheel);
        EXPECT_TRUE(wheel.isAccepted());
        EXPECT_EQ(view.VertOffset(), offset);
    }
}

TEST(FocusFramePen, StoredPenStylesBecomeQtPens)
{
    // The stored values 0 to 5 each have a pen of their own; 9 stands for a value outside that
    // range, which falls back to the dotted line.
    const std::pair<int, Qt::PenStyle> cases[] = {
        {0, Qt::SolidLine},     {1, Qt::DashLine}, {2, Qt::DotLine}, {3, Qt::DashDotLine},
        {4, Qt::DashDotDotLine}, {5, Qt::NoPen},    {9, Qt::DotLine},
    };
    for (const auto& [stored, pen] : cases)
        EXPECT_EQ(FocusFramePenFromStyle(stored), pen) << stored;
}

} // namespace
} // namespace woc::test
