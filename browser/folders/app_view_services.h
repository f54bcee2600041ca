#pragma once
// The browser's side of the application object's picture views: it makes and owns the one
// folder tree server, and at the end of the program stores the folder last chosen under the
// desktop (LastTreeViewPath, UTF-8) and frees the server.
//
// Main thread.

#include "app/core/picture_views.h"

#include <memory>

namespace woc {

class TTreeViewServer;
class TWOCApp;

class TAppViewServices : public IAppViewServices {
public:
    // The rotation bars it makes store their choices through `app`, which outlives the services.
    explicit TAppViewServices(TWOCApp& app);
    ~TAppViewServices() override;
    TAppViewServices(const TAppViewServices&) = delete;
    TAppViewServices& operator=(const TAppViewServices&) = delete;

    // The server, made on the first call and kept until FreeTreeViewServer. Making it tells the
    // folder trees which of the program's folders they leave out.
    ITreeViewServer* MakeTreeViewServer() override;
    // A rotation bar in the panel, bound to the view when it is a folder view.
    void MakeRotationBar(QWidget* panel, IImageViewEx* view) override;

    TTreeViewServer* TreeServer() const { return Server.get(); }
    void FreeTreeViewServer();

private:
    void OfferCustomerFoldersOnly();

    TWOCApp& m_app;
    std::unique_ptr<TTreeViewServer> Server;
};

// When the application has a tree server: its remembered folder goes into the registry
// configuration as LastTreeViewPath (UTF-8), the application forgets the server and the services
// free it.
void StoreTreeViewPath(TWOCApp& app, TAppViewServices& services);

} // namespace woc
