// Style sheets (Design.dat): read through the resource manager's design reload into a registry
// of every style kind, then every style looked up as the controls look them up. Design errors
// have no dialog here: they are logged and the reading goes on.
#include "fuzz/fuzz_target.h"

#include "controls/styles/design_error_prompt.h"
#include "controls/styles/style_kinds.h"
#include "controls/styles/style_registry.h"
#include "foundation/resources/ec_resource_manager.h"

#include <QDir>
#include <QFile>

#include <exception>

WOC_FUZZ_TARGET(style_sheet)
{
    woc::fuzz::EnsureFuzzEnvironment();
    const QString project = woc::fuzz::ScratchFolder() + QStringLiteral("/style_sheet");
    QDir().mkpath(project + QStringLiteral("/Data"));
    QFile sheet(project + QStringLiteral("/Data/Design.dat"));
    if (!sheet.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    sheet.write(woc::fuzz::InputBytes(data, size));
    sheet.close();

    woc::TStyleRegistry registry;
    woc::RegisterStyleKinds(registry);
    woc::TDesignErrorPrompt prompt;
    woc::SetStyleRegistry(&registry);
    woc::SetDesignErrorReporter(&prompt);
    try {
        woc::TECResourceManager manager;
        manager.SetProjectDirectory(project);
        manager.SetDataFolder(QStringLiteral("Data"));
        manager.SetResourceFile(QStringLiteral("Resources"));
        manager.SetDesignFile(QStringLiteral("Design.dat"));
        manager.ReloadDesign();
        // A second reload reads on top of retired styles, as F5 does in debug mode.
        manager.ReloadDesign();
    } catch (const std::exception&) {
        // bad values and unparsable form layouts are documented errors of the reload
    }
    for (const QByteArray& kind : registry.KindNames()) {
        for (const QByteArray& name : registry.StyleNames(kind).value_or(QList<QByteArray>()))
            registry.GetStyleData(kind, name);
        registry.GetStyleData(kind, "missing");
    }
    woc::SetDesignErrorReporter(nullptr);
    woc::SetStyleRegistry(nullptr);
    return 0;
}
