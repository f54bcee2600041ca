// Entry of the photo-ordering client.
//
// It passes the start-up gate (one instance per program and user; started by the updater
// program, in debug mode or for maintenance), sets up what the foundation offers (locale names,
// the private temporary folder, the debug switches of Debug.cfg beside the program, the logs),
// opens the GUI tests' socket when Debug.cfg asks for it, installs the implementations app/
// declares (order interface, protocols, application services, the main window) and the style
// registry with its design-error prompt, lets the start-up fill the application object, runs the
// message loop and takes everything apart again in order.
#include "app/cart/cart_commands.h"
#include "app/cart/managed_cart_items.h"
#include "app/catalogue/model_catalogue_pages.h"
#include "app/core/file_associations.h"
#include "app/core/loader_token.h"
#include "app/core/modal_dialogs.h"
#include "app/core/picture_views.h"
#include "app/core/settings_source.h"
#include "app/core/startup_gate.h"
#include "app/core/woc_app.h"
#include "app/main/app_services_impl.h"
#include "app/main/app_startup.h"
#include "app/main/cart_services.h"
#include "app/main/product_services.h"
#include "app/order/order_confirmation.h"
#include "app/order/order_workflow.h"
#include "app/order/protocol_host.h"
#include "app/order/store_location.h"
#include "app/core/app_settings.h"
#include "app/main/command_line.h"
#include "browser/organizer/organizer_ports.h"
#include "browser/devices/camera_folder.h"
#include "browser/disc/disc_recorder.h"
#include "browser/devices/dev_check_handler.h"
#include "browser/folders/app_view_services.h"
#include "browser/folders/folder_tree.h"
#include "browser/folders/tree_view_server.h"
#include "browser/grid/image_info.h"
#include "imaging/editor/base_image_edit.h"
#include "controls/base/ec_hint_window.h"
#include "controls/base/form_config.h"
#include "controls/designer/runtime_form_designer.h"
#include "controls/geometry/control_geometry.h"
#include "controls/styles/builtin_design.h"
#include "controls/styles/design_error_prompt.h"
#include "controls/styles/style_kinds.h"
#include "controls/styles/style_registry.h"
#include "controls/xnf/xnf_viewer.h"
#include "editor/photobook/layout_cache.h"
#include "editor/designer/designer_cursors.h"
#include "editor/wizard/book_wizard_input.h"
#include "editor/preview/render3d_presence.h"
#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"
#include "foundation/log/program_folders.h"
#include "foundation/threads/program_end.h"
#include "foundation/resources/design_fallback.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/text/date_format.h"
#include "foundation/text/utf8_text.h"
#include "foundation/ui/gdi_error_info_form.h"
#include "imaging/server/image_server.h"
#include "model/documents/photo_book_def.h"
#include "model/layout/quillmar.h"
#include "model/pages/page_def.h"
#include "model/render/area_render.h"
#include "ordering/base/model_picture_preparer.h"
#include "ordering/base/woc_order_interface.h"
#include "ordering/update/update_setup.h"
#include "ordering/wipe/merlo_order_host.h"
#include "ordering/wipe/order_xml_generator.h"
#include "ordering/wipe/wipe_unit.h"
#include "ordering/xtci/xtci_protocol.h"
#include "ui/pages/edit_picture_dialog.h"
#include "ui/pages/shell_pages.h"
#include "ui/products/frame_setup_prints.h"
#include "ui/products/direct_print_dialog.h"
#include "ui/products/product_windows.h"
#include "ui/shell/gui_test_socket.h"
#include "ui/shell/main_form.h"
#include "ui/shell/splash_window.h"
#include "ui/shell/woc_application.h"

#include <QApplication>
#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A request to end (SIGTERM from the session or a service manager, SIGINT from a terminal) ends
// the program the way closing its main window does: the message loop returns and everything is
// taken apart and stored in order. The handler only writes a byte; the main thread reads it.
int g_endSignalPipe[2] = {-1, -1};
std::atomic<bool> g_endRequested{false};

void EndSignalHandler(int)
{
    g_endRequested = true;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_endSignalPipe[1], &byte, 1);
}

void InstallEndSignals(QObject* owner)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_endSignalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_endSignalPipe[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t read = ::read(g_endSignalPipe[0], &byte, 1);
        woc::LogMessage("The program was asked to end");
        woc::MarkProgramEnding();
        QCoreApplication::exit(0);
    });
    struct sigaction action {};
    action.sa_handler = EndSignalHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

int RunApplication(woc::TWOCApplication& qapp, const QStringList& arguments)
{
    using namespace woc;
    // The GUI tests' socket, only with its Debug.cfg switch; open from the start on, so a test
    // sees the windows of the start-up too.
    LoadDebugConfig();
    // Whether the previews may draw in 3D, once for the whole run.
    Init3DPresence();
    std::unique_ptr<TGuiTestServer> guiTests;
    if (IsGuiTestSocketEnabled())
        guiTests = StartGuiTestServer();
    // The styles the design files describe, and the prompt for their errors; the start-up
    // reads the design once the settings are known.
    TStyleRegistry styles;
    RegisterStyleKinds(styles);
    SetStyleRegistry(&styles);
    TDesignErrorPrompt designErrors;
    SetDesignErrorReporter(&designErrors);
    // The stored form layouts the design reload reads, applied to pages, dialogs and frames as
    // they are built.
    TFormLayoutList formLayouts;
    SetFormLayoutList(&formLayouts);
    SetFormLayoutApplier(ApplyStoredFormLayout);
    // The pages, dialogs and frames of the application core align their controls through the
    // property "Align"; the form geometry acts on it everywhere.
    TAlignWatch alignWatch;
    // Tool tips, hints as UTF-8 byte strings included, and the designer's drag hint show in the
    // program's hint window.
    InstallHintWindow(&qapp);
    // Missing or empty skin pictures are told through the dialog service; the control draws
    // without the picture.
    SetResourceWarningHandler([](const QString& text) {
        if (TWOCApp* app = GetWOCApp())
            app->ShowMessageDialogW(text, mlLeft, mkWarning, {TAppMsgDlgBtn::bOK}, 0, 0);
        else
            LogWide(text);
    });
    TECResourceManager& resources = GetResourceManager();
    // A lab design that cannot be read gives way to the program's own plain look.
    SetBuiltInDesign(kBuiltInDesign);
    resources.SetDesignMode(false);
    resources.ResolveRoots();

    // Order pictures cut out of photos, and the photo book's cover thumbnail, draw through the
    // render engine.
    InstallPictureExtractor();
    // The error layer's report window for drawing failures.
    InstallGDIErrorInfoForm();
    SetCoverThumbnailRenderer([](TPageDef* page, int width, int height) {
        float work = 0;
        return RenderToBitmap(page, width, height, false, 0, true, GetSharedRenderInfo(0), work);
    });
    // The order protocols and order files prepare their pictures through the model.
    TModelPicturePreparer picturePreparer;
    SetPicturePreparer(&picturePreparer);
    // The catalogue reads its product pages through the page model.
    InstallModelCataloguePages();
    // The protocols register their classes before the order interface asks for one.
    InitializeWIPEUnit();
    RegisterXTCIClasses();
    // The cart's managed item classes (the image DVD) before the first cart is read or made.
    RegisterBuiltInManagedCartItemClasses();

    TWOCApp app;
    TAppServices services(app);
    app.Services = &services;
    // Cart handling, the product check before an add, the order total and the connection check
    // through the services.
    InstallCartServices(app, services);
    // The product limit, the static price page and the design actions' active product.
    InstallProductServices(app, services);
    // Designed products are saved where the user chooses in the platform's file dialog.
    InstallProductSaveFileDialog();
    // Every page viewer (the prices page, the main window's pages) shows real XNF pages.
    InstallXNFViewerMaker(&app);
    // The order file names the store of the order workflow's store location.
    SetOrderXMLStoreBranchSource(CurrentStoreExternalBranchID);
    // The online update: its controller is made on first use, after the settings are read.
    TUpdateSetup update(app, GetExeFolder());
    update.Install(services);
    update.InstallGetter();

    // The Merlo login sends the application's order through the order workflow.
    TMerloAppOrderHost merloHost(app);
    // The order interface and its protocol read the application's settings list.
    const TSettingsListSource appSettings(app.Settings);
    // ... and the application's state it names to the lab through the host.
    TAppProtocolHost protocolHost(app);

    TStartupParts parts;
    // The one disc recorder: order discs go into ISO images while no writer is found.
    app.GetDiscRecorder = []() -> IDiscRecorderState* { return GetDiscRecorder(); };
    parts.FreeDiscRecorder = [] { FreeDiscRecorder(); };
    // The shell's pages (XNF and HTML pages, in-house production, selling terms), its dialogs and
    // its progress window.
    InstallShellPages();
    // The product pages: the prints set-up page and the photo book page.
    InstallProductPages();
    // The picture preview, the auto-save question and the slide show's control bar.
    InstallProductWindows();
    // Home printing of a saved photo book through the installed printers.
    app.MakeDirectPrintDialog = [] { return MakeDirectPrintDialog(); };
    parts.MakeMainWindow = [](TWOCApp& owner) -> QWidget* {
        // Folder trees made from now on refuse selections until their page binds them.
        TWOCShellTreeView::BlockSelectionOnCreate = ReadBoolSetting(owner.Settings, "block_treeview_oncreate", false);
        return new TMainForm(owner);
    };
    // The folder tree server and the picture views' services; the tree's remembered folder is
    // stored at the end.
    TAppViewServices viewServices;
    app.ViewServices = &viewServices;
    parts.StoreTreeViewPath = [&viewServices](TWOCApp& owner) { StoreTreeViewPath(owner, viewServices); };
    // Pictures handed over on the command line: the bound folder tree reads its folders again.
    SetCommandLineHost({{}, {}, [&app] {
                            auto* server = dynamic_cast<TTreeViewServer*>(app.TreeViewServer);
                            if (server == nullptr)
                                return;
                            if (auto* tree = qobject_cast<TWOCShellTreeView*>(server->BoundTreeView()))
                                tree->RefreshFolders();
                        }});
    // The organizer's data module: action 48 opens the organizer (or the lab's own manager); it
    // goes at the end once the pages that reach it are gone.
    CreateApplicationOrganizer(app);
    services.Hooks.StartOrganizing = [] {
        if (TCtxOrganizing* organizer = GetCtxOrganizing())
            organizer->OpenOrganizer();
    };
    parts.FreeOrganizer = [] { FreeCtxOrganizing(); };
    // Action 70 names the active image view by its number in the live registry.
    services.Hooks.CurrentImageViewNumber = [&app] {
        auto* view = dynamic_cast<QObject*>(app.ActiveImageView);
        return view != nullptr ? RegisterLiveObject(view) : 0;
    };
    // The lab's start picture with the step line; it frees itself once the start is done.
    parts.MakeSplash = []() -> QWidget* { return new TSplashForm(); };
    parts.MakeOrderInterface = [&app, &resources, &update, &merloHost, &appSettings, &protocolHost](TWOCApp&, uint8_t protocol, int32_t days,
                                                                 const QByteArray& locale, const QByteArray& languageCode)
        -> std::unique_ptr<IOrderInterface> {
        TWOCOrderInterface::THooks hooks;
        hooks.CanPlaceOrder = update.CanPlaceOrderHook();
        hooks.Settings = &appSettings;
        hooks.Host = &protocolHost;
        // A store installation asks the order data for its store.
        hooks.ClearCDOrderMark = [] { SetOrderConfirmationMark(false); };
        hooks.HasStoreLocations = [&app] { return app.OrderWorkflow && app.OrderWorkflow->IsStoreInstallation; };
        auto orders = std::make_unique<TWOCOrderInterface>(protocol, days, locale, languageCode, resources, std::move(hooks));
        InstallMerloOrderHost(orders->Protocol(), &merloHost);
        return orders;
    };
    update.Install(parts);
    // The desktop's associations of the program's documents name this program file.
    const QString programFile = GetExeFileName();
    parts.HandleExtAssocSwitch = [programFile](const QStringList& args) {
        return HandleExtAssocSwitch(args, programFile);
    };
    parts.AreFileAssociationsSet = [programFile] { return AreFileAssociationsSet(programFile); };
    parts.RegisterFileAssociations = [programFile] { RegisterFileAssociations(programFile); };
    // The order workflow asks whether the order interface runs a product update now.
    parts.IsProductUpdateRunning = [&app] {
        const auto* orders = dynamic_cast<const TWOCOrderInterface*>(app.OrderInterface.get());
        return orders != nullptr && orders->ProductUpdateBusy();
    };
    // Debug mode: the run-time form designer sees the application's keys and clicks.
    parts.MakeDebugEvents = [](TWOCApp&) { return MakeRuntimeFormDesignerHook(); };
    // The device detector's hand-off (only with usedevcheck "true"): arrivals open the import.
    parts.StartDeviceCheck = [&app] { StartDeviceCheck(app); };
    // The folder tree's import command hands its device or volume to the same handler; the
    // attached cameras and scanners show in the computer's "Scanners and Cameras" folder.
    InstallFolderTreeImport(app);
    InstallScannersAndCamerasFolder();
    // The picture editing dialog of the editing engine.
    parts.RegisterEditDialog = [](TBaseImageEdit* engine) {
        RegisterEditPictureDialog(engine);
        // The photo browser's pictures are edited in their files.
        TPhotoDefAccess access = PhotoDefAccess();
        access.ImageInfoFileName = [](TImageInfo* info) {
            const auto* image = info != nullptr ? dynamic_cast<const TAbstractFileImage*>(info->GetImageData()) : nullptr;
            return image != nullptr ? image->GetFileName() : QString();
        };
        SetPhotoDefAccess(std::move(access));
    };
    // The layout cache draws through the image servers: it is emptied and its thread stopped
    // first at the end.
    parts.ClearEditorCaches = [] { FreeLayoutCache(); };
    int exitCode = 0;
    {
        TAppStartup startup(app, resources, std::move(parts), arguments, programFile);
        try {
            // A request to end during the start-up ends the program once the start-up is done.
            if (startup.Run() == TStartupOutcome::Run)
                exitCode = g_endRequested ? 0 : qapp.exec();
            else
                exitCode = startup.ExitCode();
        } catch (const std::exception& e) {
            LogMessage(QByteArray("The start failed: ") + e.what());
            std::fprintf(stderr, "photoorder: %s\n", e.what());
            exitCode = 1;
        }
        // From here on the windows and threads are taken apart: no worker asks the customer more.
        MarkProgramEnding();
        update.Finish();
        startup.Shutdown();
        // The image and directory servers' threads end with the objects that used them.
        FreeServers();
    }
    SetCommandLineHost({});
    TWOCShellTreeView::IsImportDevice = {};
    TWOCShellTreeView::ImportPictures = {};
    RemoveScannersAndCamerasFolder();
    app.ViewServices = nullptr;
    SetOrderXMLStoreBranchSource({});
    InstallXNFViewerMaker(nullptr);
    UninstallProductServices(services);
    UninstallCartServices(app, services);
    app.Services = nullptr;
    SetCoverThumbnailRenderer({});
    SetPicturePreparer(nullptr);
    FinalizeWIPEUnit();
    QuillmarFree();
    SetResourceWarningHandler({});
    SetFormLayoutApplier({});
    SetFormLayoutList(nullptr);
    SetDesignErrorReporter(nullptr);
    SetStyleRegistry(nullptr);
    return exitCode;
}

} // namespace

int main(int argc, char** argv)
{
    // Without a display the program still starts.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // Exceptions that reach the message loop are shown as warnings; the program goes on.
    woc::TWOCApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("photoorder"));

    woc::InitLocaleNameTables();
    try {
        woc::GetTempFolder();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "photoorder: no private temporary folder: %s\n", e.what());
        return 1;
    }

    // The gate holds the instance lock for the life of the process.
    woc::TStartupGate gate;
    if (!gate.ConfirmLoaderStart(QString::fromLatin1(woc::kUpdaterProgramName), woc::kUpdaterToken)) {
        // Started from a terminal, the program would end without a word.
        std::fputs(qPrintable(gate.EndNotice() + u'\n'), stderr);
        return 0;
    }

    woc::LogMessage(QByteArray("photoorder started: ") + woc::WideToUtf8(woc::GetExeFileName()));
    // The designer's own cursor pictures, for the designer and every drag alike.
    woc::RegisterDesignerCursors();
    woc::RegisterBookWizardInput();
    InstallEndSignals(&app);
    QStringList arguments = gate.Arguments();
    // The updater's token is no argument of the start-up.
    if (!arguments.isEmpty() && arguments.first() == QString::fromLatin1(woc::kUpdaterToken))
        arguments.removeFirst();
    return RunApplication(app, arguments);
}
