// The virtual scroll box over many rows, each a small frame like a print row (a picture label,
// a caption, two buttons and a count box): the time from adding the rows until the visible ones
// hold their real controls, and the rows made per second while the box is scrolled a page at a
// time, each page waited for. One line per measure. Run with QT_QPA_PLATFORM=offscreen.
//
//   bench_scroll_box [rows] [pages]     (defaults: 10000 rows, 200 pages)

#include "controls/lists/virtual_scroll_box.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

QWidget* MakeRow(QWidget* parent, int index)
{
    auto* row = new QFrame(parent);
    row->resize(400, 120);
    auto* picture = new QLabel(row);
    picture->setGeometry(8, 8, 100, 100);
    auto* caption = new QLabel(row);
    caption->setGeometry(120, 8, 200, 20);
    auto* more = new QPushButton(QStringLiteral("More"), row);
    more->setGeometry(120, 40, 80, 24);
    auto* remove = new QPushButton(QStringLiteral("Remove"), row);
    remove->setGeometry(210, 40, 80, 24);
    auto* count = new QSpinBox(row);
    count->setGeometry(120, 72, 80, 24);
    caption->setText(QStringLiteral("Print %1").arg(index));
    return row;
}

void SetCaption(QWidget* row, int index)
{
    if (auto* caption = row->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        caption->setText(QStringLiteral("Print %1").arg(index));
}

bool VisibleRowsReal(const woc::TVirtualScrollBox& box)
{
    const woc::TVirtualBoxRange range = box.Range();
    for (int i = range.VisibleFirst; i <= range.VisibleLast; ++i)
        if (!box.Element(i)->HasRealControl())
            return false;
    return true;
}

// Serves events until the visible rows are real; false after 10 s.
bool ServeUntilReal(const woc::TVirtualScrollBox& box)
{
    QElapsedTimer timer;
    timer.start();
    while (!VisibleRowsReal(box)) {
        if (timer.elapsed() > 10000)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int pages = argc > 2 ? std::atoi(argv[2]) : 200;

    woc::TVirtualScrollBox box;
    box.resize(420 + 20, 800);
    box.SetRowWidth(420);
    box.SetLineHeight(120);
    box.MaxElementCount = 20;
    box.ScrollToLastAddedElement = false;
    long made = 0;
    long reused = 0;
    QElapsedTimer timer;
    double firstCall = -1;
    double inFactory = 0;
    box.OnCreateBoxElement = [&](woc::TVirtualBoxElement& element, QWidget*& control) {
        if (firstCall < 0)
            firstCall = double(timer.nsecsElapsed()) / 1e6;
        QElapsedTimer own;
        own.start();
        if (control) {
            ++reused;
            SetCaption(control, element.Index);
        } else {
            control = MakeRow(box.Content(), element.Index);
        }
        ++made;
        inFactory += double(own.nsecsElapsed()) / 1e6;
    };
    box.show();
    // The first widget of a process loads fonts and the style; that is not the box's time.
    delete MakeRow(box.Content(), -1);
    QCoreApplication::processEvents();

    // Keeps the waits below awake when no call comes.
    QTimer tick;
    tick.start(10);
    timer.start();
    box.BeginElementUpdate();
    for (int i = 0; i < rows; ++i)
        box.AddElement(nullptr);
    box.EndElementUpdate();
    const double added = double(timer.nsecsElapsed()) / 1e6;
    if (!ServeUntilReal(box)) {
        std::fprintf(stderr, "the first rows were not made\n");
        return 1;
    }
    const double first = double(timer.nsecsElapsed()) / 1e6;
    std::printf("scroll box, %d rows: first %d rows real after %.2f ms (rows added in %.2f ms, first row asked for "
                "after %.2f ms, %.2f ms in the row factory)\n",
                rows, box.Range().VisibleLast - box.Range().VisibleFirst + 1, first, added, firstCall, inFactory);

    // Let the generator finish the rows around the first page, then scroll.
    QElapsedTimer settle;
    settle.start();
    while (box.IsGenerating() && settle.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    made = 0;
    reused = 0;
    QScrollBar* bar = box.verticalScrollBar();
    timer.restart();
    for (int page = 1; page <= pages && bar->value() < bar->maximum(); ++page) {
        bar->setValue(page * box.ClientHeight());
        if (!ServeUntilReal(box)) {
            std::fprintf(stderr, "page %d was not made\n", page);
            return 1;
        }
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    std::printf("scroll box, scrolling %d pages of %d px: %.0f rows made per second (%ld rows, %ld of them on "
                "pooled controls, in %.3f s)\n",
                pages, box.ClientHeight(), seconds > 0 ? double(made) / seconds : 0.0, made, reused, seconds);
    return 0;
}
