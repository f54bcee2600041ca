#include "browser/folders/app_view_services.h"

#include "app/core/reg_configuration.h"
#include "app/core/woc_app.h"
#include "browser/folders/tree_view_server.h"
#include "foundation/text/utf8_text.h"

namespace woc {

TAppViewServices::TAppViewServices() = default;
TAppViewServices::~TAppViewServices() = default;

ITreeViewServer* TAppViewServices::MakeTreeViewServer()
{
    if (Server == nullptr)
        Server = std::make_unique<TTreeViewServer>();
    return Server.get();
}

void TAppViewServices::MakeRotationBar(QWidget*, IImageViewEx*) {}

void TAppViewServices::FreeTreeViewServer()
{
    Server.reset();
}

void StoreTreeViewPath(TWOCApp& app, TAppViewServices& services)
{
    if (app.TreeViewServer == nullptr)
        return;
    if (services.TreeServer() != nullptr && app.TreeViewServer == services.TreeServer() && app.RegConfig != nullptr)
        app.RegConfig->WriteElement("LastTreeViewPath", WideToUtf8(services.TreeServer()->GetRememberedPath()));
    app.TreeViewServer = nullptr;
    services.FreeTreeViewServer();
}

} // namespace woc
