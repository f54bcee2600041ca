// make_effects_dat <source.xml> <target.dat> <Install.cfg>
//
// Writes the effect file in the protected form the program ships it in (DES under the
// installation's data-file key) from its plain XML source. The source must be an "effects"
// document of version 1.0.

#include "foundation/files/install_config.h"
#include "foundation/xml/stored_data.h"
#include "foundation/xml/xml_doc.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <exception>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        err << "usage: make_effects_dat <source.xml> <target.dat> <Install.cfg>\n";
        return 2;
    }
    try {
        QFile source(args[1]);
        if (!source.open(QIODevice::ReadOnly)) {
            err << "cannot read " << args[1] << '\n';
            return 1;
        }
        const std::unique_ptr<woc::TXMLDocument> document = woc::TXMLDocument::Parse(source.readAll());
        const woc::TXMLNode root = document->DocumentElement();
        if (root.IsNull() || root.NodeName() != "effects" || root.GetAttribute("version") != u"1.0") {
            err << args[1] << " is not an effects document of version 1.0\n";
            return 1;
        }
        woc::SetInstallConfigFileForTests(args[3]);
        if (woc::GetDefaultPassphrase().isEmpty()) {
            err << "no DataFileKey in " << args[3] << '\n';
            return 1;
        }
        woc::SaveXMLDocument(*document, args[2], true, true, true);
    } catch (const std::exception& e) {
        err << "make_effects_dat: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
