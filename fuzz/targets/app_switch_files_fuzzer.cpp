// Files the application object's switches read: the input as the exchange settings
// "XChg.dat" (the WIPE operator behind the registry-key placeholders) and as the exhibition
// file "ExpoMode.dat" in a scratch data folder.
#include "fuzz/fuzz_target.h"

#include "app/core/woc_app.h"
#include "foundation/files/path_macros.h"
#include "foundation/resources/ec_resource_manager.h"

#include <QDir>
#include <QFile>

// The folder tree, resource manager and application object are built on the first input and kept
// for the life of the process. From one input to the next only the two files and the regmainkey
// value are set anew, and then the placeholder replacement and the exhibition reader run on them.
WOC_FUZZ_TARGET(app_switch_files)
{
    woc::fuzz::EnsureFuzzEnvironment();
    static const QString root = woc::fuzz::ScratchFolder() + QStringLiteral("/switches");
    static woc::TECResourceManager* const resources = [] {
        QDir().mkpath(root + QStringLiteral("/Data"));
        auto* manager = new woc::TECResourceManager();
        manager->SetDesignMode(true);
        manager->SetProjectDirectory(root + u'/');
        manager->SetDataFolder(QStringLiteral("Data"));
        manager->ResolveRoots();
        QString folder;
        woc::RegisterPathMacro(folder, QStringLiteral("{Data}"), root + QStringLiteral("/Data"));
        return manager;
    }();
    static woc::TWOCApp* const app = [] {
        auto* made = new woc::TWOCApp();
        made->Resources = resources;
        return made;
    }();
    const QByteArray input = woc::fuzz::InputBytes(data, size);
    // Both files get the same bytes, and Truncate drops the tail that a longer earlier input would
    // leave behind.
    for (const char* name : {"XChg.dat", "ExpoMode.dat"}) {
        QFile file(root + QStringLiteral("/Data/") + QString::fromLatin1(name));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(input);
    }
    resources->ResolveRoots();
    // Set again for each input, so both placeholders are in the key whatever the run before left
    // in Settings.
    app->Settings.SetValue("regmainkey", "Software\\{Operator-ID}\\{Locale}");
    app->ReplaceRegistryKeyPlaceholders();
    app->ReadExpoMode([](const QString&) {});
    return 0;
}
