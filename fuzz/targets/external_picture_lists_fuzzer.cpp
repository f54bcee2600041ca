// Picture lists handed to the program: the input as an XML image list (any stored form) and as
// the lines of a "-import" list file given on the command line. Folders named in them are read
// without subfolders (no dialog answers).
#include "fuzz/fuzz_target.h"

#include "app/core/woc_app.h"
#include "app/main/command_line.h"
#include "foundation/xml/xml_dom.h"

#include <QFile>

WOC_FUZZ_TARGET(external_picture_lists)
{
    woc::fuzz::EnsureFuzzEnvironment();
    static woc::TWOCApp* const app = new woc::TWOCApp();
    if (const std::unique_ptr<woc::TXMLDocument> document = woc::fuzz::ReadDataFileDocument(data, size)) {
        woc::ResetExternalPictureList();
        woc::ImportImageListXml(*app, document->DocumentElement());
    }
    const QString listFile = woc::fuzz::ScratchFolder() + QStringLiteral("/picture-list.txt");
    QFile file(listFile);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(woc::fuzz::InputBytes(data, size));
        file.close();
        for (const char* mode : {"-import", "-DISEimport"})
            (void)woc::ProcessCommandLine(*app, {QStringLiteral("fuzz"), QString::fromLatin1(mode),
                                                 QStringLiteral("-F"), listFile});
    }
    woc::FreeExternalPictureList();
    return 0;
}
