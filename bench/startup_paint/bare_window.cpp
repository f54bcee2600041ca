// The reference of the start bench: a bare Qt main window of the program's size, nothing read and
// nothing built in it. It prints the system's monotonic clock (ms) at its first paint, then ends.

#include <QApplication>
#include <QMainWindow>
#include <QPaintEvent>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

class TBareWindow : public QMainWindow {
protected:
    void paintEvent(QPaintEvent* event) override
    {
        QMainWindow::paintEvent(event);
        if (m_painted)
            return;
        m_painted = true;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::printf("PAINTED %.3f\n", double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6);
        std::fflush(stdout);
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }

private:
    bool m_painted = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TBareWindow window;
    window.resize(800, 600);
    window.show();
    return app.exec();
}
