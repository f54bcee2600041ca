// The image grid's layout over many pictures: ArrangeCells (counts and row heights), a hit test
// at the last row, a zoom step, and a paint of the grid scrolled to its end, in arrangement 0
// with one column and arrangement 2 on a 1000-pixel client. One line per measure.
//
//   bench_grid_layout [pictures]     (default: 40000)

#include "browser/grid/grid_layout.h"
#include "browser/grid/image_view.h"
#include "imaging/server/abstract_image.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Hands out picture sizes from a vector filled once in the constructor, so a timed step spends
// only a lookup on each size. CellPictureSize does no range check: an index must be at least 0 and
// below CellCount().
class Sizes : public woc::ILayoutContent {
public:
    explicit Sizes(int count)
    {
        // Every third picture is upright; the others are 400 wide and 251 to 300 high, so the
        // heights vary: 3 gives 300 x 400, 4 gives 400 x 296, 49 gives 400 x 251.
        for (int i = 0; i < count; ++i)
            Pictures.push_back(i % 3 == 0 ? QSize(300, 400) : QSize(400, 300 - i % 50));
    }
    int CellCount() const override { return static_cast<int>(Pictures.size()); }
    bool CellPictureSize(int index, int& width, int& height) const override
    {
        width = Pictures[static_cast<size_t>(index)].width();
        height = Pictures[static_cast<size_t>(index)].height();
        return true;
    }
    std::vector<QSize> Pictures;
};

class Plain : public woc::TConcreteBitmapImage {
public:
    // A QImage made from a size has uninitialised pixels; the fill gives the paint defined
    // content.
    Plain() : TConcreteBitmapImage(QImage(64, 48, QImage::Format_RGB32)) { Bitmap.fill(Qt::gray); }
};

template <class F>
double Millis(F&& step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 40000;
    Sizes content(count);
    for (uint8_t arrangement : {uint8_t(0), uint8_t(2)}) {
        woc::TImageGridLayout layout(content);
        layout.ClientWidth = 1000;
        layout.ClientHeight = 700;
        const double arrange = Millis([&] { layout.SetArrangement(arrangement); layout.UpdateCounts(); });
        // Read after UpdateCounts, so it is the height of the arrangement just set. A height of
        // 5000 gives an offset of 4300, which leaves the last 700 pixels in the client.
        layout.VertOffset = layout.GetContentHeight() - layout.ClientHeight;
        int column = 0;
        int row = 0;
        const double hit = Millis([&] { layout.MouseToCell(500, 650, column, row); });
        // Comes after the hit test, which therefore meets the unzoomed layout; Rows() below is
        // read after the zoom.
        const double zoom = Millis([&] { layout.SetZoom(1.5); });
        std::printf("layout arrangement %d, %d pictures, %d rows: arrange %.2f ms, last-row hit %.3f ms, zoom %.2f ms\n",
                    arrangement, count, layout.Rows(), arrange, hit, zoom);
    }

    woc::TAbstractImageList pictures;
    for (int i = 0; i < count; ++i)
        pictures.Add(std::make_unique<Plain>());
    woc::TImageView view;
    view.resize(1000, 700);
    const double set = Millis([&] { view.SetImages(pictures, true); view.SetArrangement(2); view.UpdateCounts(); });
    view.ScrollTo(0, view.GetContentHeight());
    // grab() renders the widget into a pixmap, so no window has to be shown.
    const double paint = Millis([&] { (void)view.grab(); });
    std::printf("view, %d pictures: set and arrange %.2f ms, paint at the end %.2f ms\n", count, set, paint);
    return 0;
}
