// make_demo_documents <source.xml> <target> <data folder>
//
// Writes a demo product document the way the program stores it: the authored source is read as
// the document class it names (a photo book, else a general product) and saved through the
// document's own file writer, in the plain form (DisableEncrypting). Only the program record of
// the written file is made independent of where the tool ran.

#include "foundation/files/path_macros.h"
#include "foundation/log/debug_config.h"
#include "foundation/xml/app_info.h"
#include "foundation/xml/xml_doc.h"
#include "imaging/server/meta_data_source.h"
#include "model/documents/photo_book_def.h"
#include "model/documents/product_documents.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>

#include <exception>
#include <memory>

namespace {

int Run(const QStringList& args);

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int result = Run(app.arguments());
    // The metadata database (read for the sizes of the pictures) saves on release, before the
    // program's statics go.
    woc::FreeMetaDataSource();
    return result;
}

namespace {

int Run(const QStringList& args)
{
    QTextStream err(stderr);
    if (args.size() != 4) {
        err << "usage: make_demo_documents <source.xml> <target> <data folder>\n";
        return 2;
    }
    try {
        QString dataFolder;
        woc::RegisterPathMacro(dataFolder, QStringLiteral("{Data}"), QDir(args[3]).absolutePath());

        QTemporaryDir settings;
        QFile debug(QDir(settings.path()).filePath(QStringLiteral("Debug.cfg")));
        if (!settings.isValid() || !debug.open(QIODevice::WriteOnly)) {
            err << "cannot write the switches file\n";
            return 1;
        }
        debug.write("DisableEncrypting=1\n");
        debug.close();
        woc::LoadDebugConfig(debug.fileName());

        QFile source(args[1]);
        if (!source.open(QIODevice::ReadOnly)) {
            err << "cannot read " << args[1] << '\n';
            return 1;
        }
        const bool isBook = source.readAll().contains("document_class=\"TPhotoBookDef\"");
        source.close();
        std::unique_ptr<woc::TMultiPageDef> document;
        if (isBook)
            document = std::make_unique<woc::TPhotoBookDef>();
        else
            document = std::make_unique<woc::TProductMultiPageDef>();
        int64_t version = 10000;
        if (!document->LoadFromFile(args[1], args[1], version, -1, -1, {})) {
            err << args[1] << " is no product document\n";
            return 1;
        }
        if (!document->SaveTo(args[2], {}, false)) {
            err << "the save of " << args[2] << " was stopped\n";
            return 1;
        }

        // The program record names the program by its file name, not by the tool's path.
        const std::unique_ptr<woc::TXMLDocument> written = woc::ReadXMLDocumentFromFile(args[2]);
        const woc::TXMLNode info = written ? written->DocumentElement().FindChild("app_info") : woc::TXMLNode();
        if (info.IsNull()) {
            err << args[2] << " was written without its program record\n";
            return 1;
        }
        woc::TXMLNode(info).SetAttribute("exe_name", QString::fromUtf8(woc::GetAppInfo().OriginalFilename));
        woc::SaveXMLDocument(*written, args[2], false, true, false);
    } catch (const std::exception& e) {
        err << "make_demo_documents: " << e.what() << '\n';
        return 1;
    }
    return 0;
}

} // namespace
