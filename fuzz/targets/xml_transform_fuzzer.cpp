// Saved DVD shows from outside turned into their play-order file by the shipped style sheet:
// decoded in any stored form, parsed and transformed, the result written.
#include "fuzz/fuzz_target.h"

#include "foundation/xml/xml_doc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>

namespace {

// The sheet in the source tree, beside which the fuzzer is built.
QString ShippedSheet()
{
    return QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../../data/DVDSildravo/pbf2photoshoworder.xsl"));
}

} // namespace

WOC_FUZZ_TARGET(xml_transform)
{
    woc::fuzz::EnsureFuzzEnvironment();
    static const QString sheet = ShippedSheet();
    const QString source = QDir(woc::fuzz::ScratchFolder()).filePath(QStringLiteral("show.pbf"));
    const QString target = QDir(woc::fuzz::ScratchFolder()).filePath(QStringLiteral("photoshowOrder1.xml"));
    {
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    try {
        woc::TransformXmlFile(source, sheet, target);
    } catch (const std::exception&) {
        // unreadable or unparsable sources and failed transformations are documented errors
    }
    return 0;
}
