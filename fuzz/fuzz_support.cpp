#include "fuzz/fuzz_target.h"

#include <QCoreApplication>
#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>


namespace woc::fuzz {

namespace {

// Valid pictures above this many megabytes are left alone by Qt's readers in the fuzz process;
// the program's own decoders have their own caps.
constexpr int kFuzzImageAllocationLimitMB = 64;

QTemporaryDir& Scratch()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/woc_fuzz_XXXXXX"));
    return dir;
}

} // namespace

QString ScratchFolder()
{
    return Scratch().path();
}

void EnsureFuzzEnvironment()
{
    if (QCoreApplication::instance())
        return;
    // Settings and caches written by readers go to the scratch folder, never to the user's.
    const QByteArray home = ScratchFolder().toUtf8();
    qputenv("XDG_CONFIG_HOME", home + "/config");
    qputenv("XDG_DATA_HOME", home + "/data");
    qputenv("XDG_CACHE_HOME", home + "/cache");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "woc_fuzz";
    static char* argv[] = {name, nullptr};
    // Never destroyed: at exit it would go after Qt's own globals, which its destructor uses.
    static QCoreApplication* const app = new QCoreApplication(argc, argv);
    (void)app;
    QImageReader::setAllocationLimit(kFuzzImageAllocationLimitMB);
}

} // namespace woc::fuzz
