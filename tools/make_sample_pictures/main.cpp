// Writes the demo folder of sample photos (see sample_pictures.h) into the given folder, which
// is emptied first.
//
//   make_sample_pictures <folder>

#include "tools/make_sample_pictures/sample_pictures.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_pictures <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir(folder).removeRecursively();
    QString error;
    const int written = woc::samples::WriteDemoFolder(folder, &error);
    if (written < 0) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("%d files in %s\n", written, qPrintable(folder));
    return 0;
}
