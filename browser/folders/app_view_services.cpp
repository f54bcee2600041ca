#include "browser/folders/app_view_services.h"

#include "app/core/reg_configuration.h"
#include "app/core/woc_app.h"
#include "browser/folders/folder_image_view.h"
#include "browser/folders/folder_tree.h"
#include "browser/folders/frame_image_rotation_control.h"
#include "browser/folders/tree_view_server.h"
#include "foundation/log/program_folders.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/text/utf8_text.h"

#include <QDir>

#include <exception>

namespace woc {

TAppViewServices::TAppViewServices(TWOCApp& app) : m_app(app) {}
TAppViewServices::~TAppViewServices() = default;

ITreeViewServer* TAppViewServices::MakeTreeViewServer()
{
    if (Server == nullptr) {
        Server = std::make_unique<TTreeViewServer>();
        OfferCustomerFoldersOnly();
    }
    return Server.get();
}

void TAppViewServices::OfferCustomerFoldersOnly()
{
    // The folders the program runs on (its program, data and temporary folders) are no photo
    // sources; the lab's sample photos in the data folder are.
    const QString data = m_app.Resources != nullptr ? m_app.Resources->GetDataFolderPath() : QString();
    QStringList own{GetExeFolder()};
    QStringList samples;
    if (!data.isEmpty()) {
        own << data;
        samples << QDir(data).filePath(QStringLiteral("Samples"));
    }
    try {
        own << GetTempFolder();
    } catch (const std::exception&) {
        // Without a temporary folder there is none to leave out.
    }
    TWOCShellTreeView::ProgramFolders = own;
    TWOCShellTreeView::SampleFolders = samples;
}

void TAppViewServices::MakeRotationBar(QWidget* panel, IImageViewEx* view)
{
    // Only a folder view scans its pictures for orientation tags.
    auto* folderView = dynamic_cast<TImageViewEx*>(view);
    if (panel == nullptr || folderView == nullptr)
        return;
    auto* bar = new TFrameImageRotationControl(panel, m_app);
    bar->AttachImageView(folderView);
    bar->UpdateBar();
}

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
