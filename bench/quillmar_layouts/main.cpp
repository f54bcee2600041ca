// Automatic layouts for 6 photos of mixed shapes on a double page of the demo photo book,
// through the binding and the library as the editor calls them. One line per measure.
//
//   bench_quillmar_layouts [seconds per measure, default 2]

#include "model/layout/quillmar.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>

using namespace woc;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    if (!QuillmarSetLibraryFile(QStringLiteral(WOC_QUILLMAR_LIBRARY)) || QuillmarVersion() < kQuillmarMinVersion) {
        std::fprintf(stderr, "the layout library could not be loaded\n");
        return 1;
    }
    const QString database = QStringLiteral(WOC_DATA_FOLDER "/Products/PhotoBook21x21");
    const float aspects[] = {1.5f, 0.6667f, 1.3333f, 1.0f, 0.75f, 1.7778f};

    TQuillmarRequest request;
    request.SetDatabaseName(database);
    request.SetAreaSize(420, 210);
    request.SetPageFlags(quillmar_layout::kSideDouble);
    request.SetPictureCount(6);

    auto run = [&](const char* name, bool selectAll) {
        QElapsedTimer timer;
        timer.start();
        long calculations = 0, alternatives = 0;
        while (timer.nsecsElapsed() < qint64(seconds * 1e9)) {
            for (int i = 0; i < 6; ++i)  // vary the shapes so no two runs are the same
                request.SetPicture(i, {100 + i, aspects[(i + calculations) % 6]});
            QuillmarStartLayoutCalculation(request);
            const int32_t found = QuillmarFoundLayoutCount(request);
            if (selectAll)
                for (int32_t k = 0; k < found; ++k)
                    QuillmarSelectLayout(request, k);
            alternatives += found;
            ++calculations;
        }
        const double s = timer.nsecsElapsed() / 1e9;
        std::printf("%s: %.0f calculations/s, %.0f ranked layouts/s (%.1f alternatives each)\n", name,
                    calculations / s, alternatives / s, double(alternatives) / calculations);
    };
    run("6 photos, double page", false);
    run("6 photos, double page, every alternative selected", true);
    return 0;
}
