// Stored form layouts (Forms.dat): read through the resource manager's design reload into the
// layout cache and written back as the designer writes them. (Applying them needs widgets, which
// the fuzz environment does not make; the control tests cover it.)
#include "fuzz/fuzz_target.h"

#include "controls/base/form_config.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/xml/xml_dom.h"

#include <QDir>
#include <QFile>

#include <exception>

WOC_FUZZ_TARGET(form_layouts)
{
    woc::fuzz::EnsureFuzzEnvironment();
    const QString project = woc::fuzz::ScratchFolder() + QStringLiteral("/form_layouts");
    QDir().mkpath(project + QStringLiteral("/Data"));
    QFile file(project + QStringLiteral("/Data/Forms.dat"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(woc::fuzz::InputBytes(data, size));
    file.close();

    woc::TFormLayoutList layouts;
    woc::SetFormLayoutList(&layouts);
    try {
        woc::TECResourceManager manager;
        manager.SetProjectDirectory(project);
        manager.SetDataFolder(QStringLiteral("Data"));
        manager.SetResourceFile(QStringLiteral("Resources"));
        manager.ReloadDesign();
        woc::TXMLDocument document;
        woc::TXMLNode root = document.AddChild("FormConfig");
        for (woc::TFormConfig* config : layouts.Configs()) {
            woc::TXMLNode form = root.AddChild("form");
            if (config->FormProperties)
                config->FormProperties->WriteAttributes(form);
            for (const auto& list : config->Controls) {
                woc::TXMLNode control = form.AddChild("control");
                list->WriteAttributes(control);
                list->HasChanges();
            }
        }
        document.Save(true);
    } catch (const std::exception&) {
        // values that are no numbers and unparsable files are documented errors of the reload
    }
    woc::SetFormLayoutList(nullptr);
    return 0;
}
