#include "fuzz/fuzz_target.h"

#include "foundation/xml/stored_data.h"
#include "foundation/xml/xml_doc.h"

#include <QBuffer>

#include <QApplication>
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
    // A widget application (offscreen): the renderer's texts need the font database, and the
    // page builder makes real controls.
    static QApplication* const app = new QApplication(argc, argv);
    (void)app;
    QImageReader::setAllocationLimit(kFuzzImageAllocationLimitMB);
}

std::unique_ptr<TXMLDocument> ReadDataFileDocument(const uint8_t* data, size_t size)
{
    static const bool keyed = [] {
        SetDataFileCipherKeys("FuzzLabKey", "FuzzOldKey");
        return true;
    }();
    (void)keyed;
    QByteArray bytes = InputBytes(data, size);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        std::unique_ptr<TXMLDocument> document = ReadXMLDocument(&buffer);
        if (document && !document->IsEmpty())
            return document;
    } catch (const std::exception&) {
        // not a document in any stored form
    }
    return nullptr;
}

} // namespace woc::fuzz
