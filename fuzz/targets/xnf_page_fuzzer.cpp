// XNF page files: read and built into a viewer's controls (tables, globals, radio groups,
// product panels and their containers, HTML areas), laid out at two sizes, with the navigation
// marked, locked and the page rebuilt. HTML areas fetch nothing here. Documented failures (the
// XML reader's, the page errors) end the input.
#include "fuzz/fuzz_target.h"

#include "controls/base/ec_html.h"
#include "controls/styles/design_error_prompt.h"
#include "controls/styles/style_kinds.h"
#include "controls/styles/style_registry.h"
#include "controls/xnf/xnf_viewer.h"

#include <QDir>
#include <QFile>

#include <exception>

WOC_FUZZ_TARGET(xnf_page)
{
    woc::fuzz::EnsureFuzzEnvironment();
    const QString folder = woc::fuzz::ScratchFolder() + QStringLiteral("/xnf_page");
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/Page.xnf");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(woc::fuzz::InputBytes(data, size));
    file.close();

    woc::TStyleRegistry registry;
    woc::RegisterStyleKinds(registry);
    woc::TDesignErrorPrompt prompt;
    woc::SetStyleRegistry(&registry);
    woc::SetDesignErrorReporter(&prompt);
    woc::SetHTMLDownloader([](const QString&, QByteArray&) { return false; });
    {
        woc::TXNFViewer viewer;
        viewer.OnProductsLoaded = [] { return true; };
        viewer.OnCheckProductAvailability = [](const QString& id) { return !id.startsWith(QLatin1Char('x')); };
        viewer.RestoreStoredParams = true;
        viewer.resize(640, 480);
        try {
            viewer.LoadXNFFile(path);
            viewer.SetCurrentAction(QStringLiteral("Browse()"));
            viewer.resize(200, 100);
            viewer.LockNavigation();
            viewer.UnlockNavigation();
            viewer.ReloadPage();
        } catch (const std::exception&) {
            // unreadable files and the page errors are documented failures of the loading
        }
    }
    woc::SetHTMLDownloader({});
    woc::SetDesignErrorReporter(nullptr);
    woc::SetStyleRegistry(nullptr);
    return 0;
}
