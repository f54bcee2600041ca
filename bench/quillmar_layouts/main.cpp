// Automatic layouts for 6 photos of mixed shapes on a double page of the demo photo book,
// through the binding and the library as the editor calls them. Then the engine called directly,
// on the database's folder as the editor names it against the reference: the same database held
// in memory under a name, so a calculation touches no file at all. The two alternate in short
// turns; their ratio is what looking at the disk costs. One line per measure.
//
//   bench_quillmar_layouts [seconds per measure, default 2]

#include "layout_engine.h"
#include "model/layout/quillmar.h"
#include "model/layout/quillmar_record_layout.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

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

    // The engine itself: the folder's path against the database in memory.
    namespace L = quillmar_layout;
    const QByteArray folder = database.toLocal8Bit();
    const auto inMemory = quillmar::OpenLayoutDatabase(folder.constData());
    if (!inMemory) {
        std::fprintf(stderr, "the demo layout database could not be read\n");
        return 1;
    }
    const char* const memoryName = "<in memory>";
    quillmar::RegisterLayoutDatabase(memoryName, inMemory);
    auto makeRequest = [&](const char* name, std::size_t length) {
        std::vector<uint8_t> record(L::kRequestSize, 0);
        std::copy(name, name + length, record.begin());
        L::PutF32(record.data() + L::kAreaWidthOffset, 420);
        L::PutF32(record.data() + L::kAreaHeightOffset, 210);
        L::PutI32(record.data() + L::kPageFlagsOffset, L::kSideDouble);
        L::PutI32(record.data() + L::kPictureCountOffset, 6);
        return record;
    };
    std::vector<uint8_t> onDisk = makeRequest(folder.constData(), std::size_t(folder.size()));
    std::vector<uint8_t> inRam = makeRequest(memoryName, std::strlen(memoryName));
    double diskSeconds = 0, memorySeconds = 0;
    long diskCount = 0, memoryCount = 0;
    auto turn = [&](std::vector<uint8_t>& record, double& spent, long& count) {
        QElapsedTimer timer;
        timer.start();
        for (int n = 0; n < 2000; ++n, ++count) {
            for (int i = 0; i < 6; ++i) {
                uint8_t* entry = record.data() + L::kPictureEntriesOffset + i * L::kPictureEntrySize;
                L::PutI32(entry + L::kPicId, 100 + i);
                L::PutF32(entry + L::kPicAspect, aspects[(i + count) % 6]);
            }
            quillmar::StartLayoutCalculation(record.data());
        }
        spent += timer.nsecsElapsed() / 1e9;
    };
    QElapsedTimer total;
    total.start();
    while (total.nsecsElapsed() < qint64(2 * seconds * 1e9)) {
        turn(onDisk, diskSeconds, diskCount);
        turn(inRam, memorySeconds, memoryCount);
    }
    quillmar::RegisterLayoutDatabase(memoryName, nullptr);
    const double diskRate = diskCount / diskSeconds, memoryRate = memoryCount / memorySeconds;
    std::printf("engine, database folder: %.0f calculations/s\n", diskRate);
    std::printf("engine, reference (database in memory): %.0f calculations/s\n", memoryRate);
    std::printf("engine, folder / reference: %.2f\n", diskRate / memoryRate);
    return 0;
}
