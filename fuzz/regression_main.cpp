// The fuzz targets' regression run, linked without libFuzzer: feeds every file of the given
// folders (and files) to one target once. A blow-up shows as a sanitizer report, an allocation
// above ASan's max_allocation_size_mb, or the test's time-out.
//
//   fuzz_regression <target> <folder or file>...
//   fuzz_regression --list

#include "fuzz/fuzz_target.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>
#include <map>
#include <string>

namespace woc::fuzz {

namespace {

std::map<std::string, TFuzzEntry>& Targets()
{
    static std::map<std::string, TFuzzEntry> targets;
    return targets;
}

QStringList InputFiles(const QString& path)
{
    const QFileInfo info(path);
    if (info.isFile())
        return {info.filePath()};
    QStringList files;
    QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

} // namespace

bool RegisterTarget(const char* name, TFuzzEntry entry)
{
    return Targets().emplace(name, entry).second;
}

} // namespace woc::fuzz

extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}

int main(int argc, char** argv)
{
    using namespace woc::fuzz;
    if (argc >= 2 && std::string(argv[1]) == "--list") {
        for (const auto& [name, entry] : Targets())
            std::printf("%s\n", name.c_str());
        return 0;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <target> <folder or file>...\n", argv[0]);
        return 2;
    }
    const auto target = Targets().find(argv[1]);
    if (target == Targets().end()) {
        std::fprintf(stderr, "no fuzz target %s\n", argv[1]);
        return 2;
    }
    EnsureFuzzEnvironment();
    int count = 0;
    for (int i = 2; i < argc; ++i) {
        const QStringList files = InputFiles(QString::fromLocal8Bit(argv[i]));
        if (files.isEmpty()) {
            std::fprintf(stderr, "no input in %s\n", argv[i]);
            return 2;
        }
        for (const QString& fileName : files) {
            QFile file(fileName);
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(fileName));
                return 2;
            }
            const QByteArray data = file.readAll();
            target->second(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()));
            ++count;
        }
    }
    std::printf("%s: %d inputs run\n", argv[1], count);
    return 0;
}
