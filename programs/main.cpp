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
#include "ui/products/prints/frame_setup_prints.h"
#include "ui/products/print/direct_print_dialog.h"
#include "ui/products/common/product_windows.h"
#include "ui/shell/dialog_buttons.h"
#include "ui/shell/gui_test_socket.h"
#include "ui/shell/main_form.h"
#include "ui/shell/program_forms.h"
#include "ui/shell/splash_window.h"
#include "ui/shell/woc_application.h"

#include <QApplication>
#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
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

using namespace woc;

// Each step below puts one part of the program in place when it is made and takes it out again
// when it goes, so the steps end in the reverse order of their start, with no list of undo calls
// to keep in step with the list of installs.

// The Debug.cfg switches, read once for the run, and the GUI tests' socket when they ask for it:
// open from the start on, so a test sees the windows of the start-up too.
std::unique_ptr<TGuiTestServer> ReadDebugSwitches()
{
    LoadDebugConfig();
    // Whether the previews may draw in 3D, once for the whole run.
    Init3DPresence();
    return IsGuiTestSocketEnabled() ? StartGuiTestServer() : nullptr;
}

// The look: the styles the design files describe and the prompt for their errors (the start-up
// reads the design once the settings are known), the stored form layouts applied to pages,
// dialogs and frames as they are built, the property "Align" acting everywhere, the program's
// hint window, missing skin pictures told through the dialog service, and the program's own plain
// look where a lab design cannot be read.
class TLookStep {
public:
    explicit TLookStep(QApplication& qapp)
    {
        RegisterStyleKinds(m_styles);
        SetStyleRegistry(&m_styles);
        SetDesignErrorReporter(&m_designErrors);
        SetFormLayoutList(&m_formLayouts);
        m_formLayouts.SetKnownForms(ProgramFormClasses());
        // The stored layout, then the closing buttons in the desktop's order and their roles' looks.
        SetFormLayoutApplier([](QWidget* formOrFrame, int mode) {
            ApplyStoredFormLayout(formOrFrame, mode);
            ArrangeDialogButtons(formOrFrame);
        });
        // Every modal dialog, also one made without a stored layout, the same way.
        SetModalDialogPreparer([](QDialog* form) { ArrangeDialogButtons(form); });
        m_alignWatch.emplace();
        // Tool tips, hints as UTF-8 byte strings included, and the designer's drag hint.
        InstallHintWindow(&qapp);
        // The control draws without the missing picture.
        SetResourceWarningHandler([](const QString& text) {
            if (TWOCApp* app = GetWOCApp())
                app->ShowMessageDialogW(text, mlLeft, mkWarning, {TAppMsgDlgBtn::bOK}, 0, 0);
            else
                LogWide(text);
        });
        SetBuiltInDesign(kBuiltInDesign);
        GetResourceManager().SetDesignMode(false);
        GetResourceManager().ResolveRoots();
    }
    ~TLookStep()
    {
        SetResourceWarningHandler({});
        SetModalDialogPreparer({});
        SetFormLayoutApplier({});
        SetFormLayoutList(nullptr);
        SetDesignErrorReporter(nullptr);
        SetStyleRegistry(nullptr);
    }
    TLookStep(const TLookStep&) = delete;
    TLookStep& operator=(const TLookStep&) = delete;

private:
    TStyleRegistry m_styles;
    TDesignErrorPrompt m_designErrors;
    TFormLayoutList m_formLayouts;
    std::optional<TAlignWatch> m_alignWatch;
};

// The model's part: order pictures cut out of photos and the photo book's cover thumbnail drawn
// through the render engine, the error layer's report window for drawing failures, the pictures of
// the order protocols and order files prepared through the model, the catalogue's product pages
// read through the page model, the protocols' classes registered before the order interface asks
// for one, and the cart's managed item classes (the image DVD) before the first cart is read.
class TModelStep {
public:
    TModelStep()
    {
        InstallPictureExtractor();
        InstallGDIErrorInfoForm();
        SetCoverThumbnailRenderer([](TPageDef* page, int width, int height) {
            float work = 0;
            return RenderToBitmap(page, width, height, false, 0, true, GetSharedRenderInfo(0), work);
        });
        SetPicturePreparer(&m_picturePreparer);
        InstallModelCataloguePages();
        InitializeWIPEUnit();
        RegisterXTCIClasses();
        RegisterBuiltInManagedCartItemClasses();
    }
    ~TModelStep()
    {
        SetCoverThumbnailRenderer({});
        SetPicturePreparer(nullptr);
        FinalizeWIPEUnit();
        QuillmarFree();
    }
    TModelStep(const TModelStep&) = delete;
    TModelStep& operator=(const TModelStep&) = delete;

private:
    TModelPicturePreparer m_picturePreparer;
};

// The application services: cart handling, the product check before an add, the order total and
// the connection check; the product limit, the static price page and the design actions' active
// product; carts opened and saved, and designed products saved, where the user chooses in the
// platform's file dialogs.
class TServicesStep {
public:
    explicit TServicesStep(TWOCApp& app) : m_app(app), m_services(app)
    {
        app.Services = &m_services;
        InstallCartServices(app, m_services);
        InstallProductServices(app, m_services);
        InstallCartFileDialogs();
        InstallProductSaveFileDialog();
    }
    ~TServicesStep()
    {
        SetCartFileChooser(nullptr);
        UninstallProductServices(m_services);
        UninstallCartServices(m_app, m_services);
        m_app.Services = nullptr;
    }
    TServicesStep(const TServicesStep&) = delete;
    TServicesStep& operator=(const TServicesStep&) = delete;

    TAppServices& Services() { return m_services; }

private:
    TWOCApp& m_app;
    TAppServices m_services;
};

// The order side: the order file names the store of the order workflow's store location; the
// Merlo login sends the application's order through the order workflow; the order interface and
// its protocol read the application's settings list and name its state to the lab through the
// host.
class TOrderStep {
public:
    explicit TOrderStep(TWOCApp& app) : m_app(app), m_merloHost(app), m_settings(app.Settings), m_protocolHost(app)
    {
        SetOrderXMLStoreBranchSource(CurrentStoreExternalBranchID);
    }
    ~TOrderStep() { SetOrderXMLStoreBranchSource({}); }
    TOrderStep(const TOrderStep&) = delete;
    TOrderStep& operator=(const TOrderStep&) = delete;

    // The start-up's maker of the order interface for the protocol it reads from the settings.
    void Install(TStartupParts& parts, TUpdateSetup& update)
    {
        parts.MakeOrderInterface = [this, &update](TWOCApp&, uint8_t protocol, int32_t days, const QByteArray& locale,
                                                   const QByteArray& languageCode) -> std::unique_ptr<IOrderInterface> {
            TWOCOrderInterface::THooks hooks;
            hooks.CanPlaceOrder = update.CanPlaceOrderHook();
            hooks.Settings = &m_settings;
            hooks.Host = &m_protocolHost;
            // A store installation asks the order data for its store.
            hooks.ClearCDOrderMark = [] { SetOrderConfirmationMark(false); };
            hooks.HasStoreLocations = [&app = m_app] { return app.OrderWorkflow && app.OrderWorkflow->IsStoreInstallation; };
            auto orders = std::make_unique<TWOCOrderInterface>(protocol, days, locale, languageCode, GetResourceManager(),
                                                               std::move(hooks));
            InstallMerloOrderHost(orders->Protocol(), &m_merloHost);
            return orders;
        };
        // The order workflow asks whether the order interface runs a product update now.
        parts.IsProductUpdateRunning = [&app = m_app] {
            const auto* orders = dynamic_cast<const TWOCOrderInterface*>(app.OrderInterface.get());
            return orders != nullptr && orders->ProductUpdateBusy();
        };
        // The one disc recorder: order discs go into ISO images while no writer is found.
        m_app.GetDiscRecorder = []() -> IDiscRecorderState* { return GetDiscRecorder(); };
        parts.FreeDiscRecorder = [] { FreeDiscRecorder(); };
    }

private:
    TWOCApp& m_app;
    TMerloAppOrderHost m_merloHost;
    const TSettingsListSource m_settings;
    TAppProtocolHost m_protocolHost;
};

// The picture views: every page viewer shows real XNF pages; the folder tree server and the
// picture views' services, the tree's remembered folder stored at the end; pictures handed over on
// the command line make the bound folder tree read its folders again; the folder tree's import
// command hands its device or volume to the device handler, and the attached cameras and scanners
// show in the computer's "Scanners and Cameras" folder.
class TViewStep {
public:
    explicit TViewStep(TWOCApp& app) : m_app(app), m_viewServices(app)
    {
        InstallXNFViewerMaker(&app);
        app.ViewServices = &m_viewServices;
        SetCommandLineHost(&m_commandLineHost);
        InstallFolderTreeImport(app);
        InstallScannersAndCamerasFolder();
    }
    ~TViewStep()
    {
        SetCommandLineHost(nullptr);
        TWOCShellTreeView::IsImportDevice = {};
        TWOCShellTreeView::ImportPictures = {};
        RemoveScannersAndCamerasFolder();
        m_app.ViewServices = nullptr;
        InstallXNFViewerMaker(nullptr);
    }
    TViewStep(const TViewStep&) = delete;
    TViewStep& operator=(const TViewStep&) = delete;

    void Install(TStartupParts& parts)
    {
        parts.StoreTreeViewPath = [this](TWOCApp& owner) { StoreTreeViewPath(owner, m_viewServices); };
    }

private:
    // The command line's calls run as the application's actions; its pictures refresh the folder
    // tree bound to the tree view server.
    class TCommandLineHost final : public ICommandLineHost {
    public:
        explicit TCommandLineHost(TWOCApp& app) : m_app(app) {}
        bool ExecuteActionText(const QString& callText) override { return m_app.ExecuteActionText(callText); }
        bool ExecuteAction(int32_t action, const QString& arguments) override
        {
            return m_app.ExecuteAction(action, arguments);
        }
        void RefreshFolderTree() override
        {
            auto* server = dynamic_cast<TTreeViewServer*>(m_app.TreeViewServer);
            if (server == nullptr)
                return;
            if (auto* tree = qobject_cast<TWOCShellTreeView*>(server->BoundTreeView()))
                tree->RefreshFolders();
        }

    private:
        TWOCApp& m_app;
    };

    TWOCApp& m_app;
    TAppViewServices m_viewServices;
    TCommandLineHost m_commandLineHost{m_app};
};

// The windows the start-up makes: the shell's pages (XNF and HTML pages, in-house production,
// selling terms), dialogs and progress window; the product pages (prints set-up, photo book) and
// windows (picture preview, auto-save question, slide show bar); home printing of a saved photo
// book; the main window and the lab's start picture, which frees itself once the start is done.
void InstallWindows(TWOCApp& app, TStartupParts& parts)
{
    InstallShellPages(app);
    InstallProductPages(app);
    InstallProductWindows(app);
    app.MakeDirectPrintDialog = [&app] { return MakeDirectPrintDialog(app); };
    parts.MakeMainWindow = [](TWOCApp& owner) -> QWidget* {
        // Folder trees made from now on refuse selections until their page binds them.
        TWOCShellTreeView::BlockSelectionOnCreate = ReadBoolSetting(owner.Settings, "block_treeview_oncreate", false);
        return new TMainForm(owner);
    };
    parts.MakeSplash = [&app]() -> QWidget* { return new TSplashForm(app); };
}

// The organizer's data module: action 48 opens the organizer (or the lab's own manager); it goes
// at the end once the pages that reach it are gone. Action 70 names the active image view by its
// number in the live registry.
void InstallOrganizer(TWOCApp& app, TAppServices& services, TStartupParts& parts)
{
    CreateApplicationOrganizer(app);
    services.Hooks.StartOrganizing = [] {
        if (TCtxOrganizing* organizer = GetCtxOrganizing())
            organizer->OpenOrganizer();
    };
    parts.FreeOrganizer = [] { FreeCtxOrganizing(); };
    services.Hooks.CurrentImageViewNumber = [&app] {
        auto* view = dynamic_cast<QObject*>(app.ActiveImageView);
        return view != nullptr ? RegisterLiveObject(view) : 0;
    };
}

// The desktop's associations of the program's documents name this program file; the device
// detector's hand-off (only with usedevcheck "true") opens the import on arrivals.
void InstallDesktop(TWOCApp& app, TStartupParts& parts, const QString& programFile)
{
    parts.HandleExtAssocSwitch = [programFile](const QStringList& args) {
        return HandleExtAssocSwitch(args, programFile);
    };
    parts.AreFileAssociationsSet = [programFile] { return AreFileAssociationsSet(programFile); };
    parts.RegisterFileAssociations = [programFile] { RegisterFileAssociations(programFile); };
    parts.StartDeviceCheck = [&app] { StartDeviceCheck(app); };
}

// Editing: the picture editing dialog of the editing engine, the photo browser's pictures edited
// in their files; in debug mode the run-time form designer sees the application's keys and
// clicks; the layout cache draws through the image servers, so it is emptied and its thread
// stopped first at the end.
void InstallEditing(TWOCApp& app, TStartupParts& parts)
{
    parts.RegisterEditDialog = [&app](TBaseImageEdit* engine) {
        RegisterEditPictureDialog(app, engine);
        TPhotoDefAccess access = PhotoDefAccess();
        access.ImageInfoFileName = [](TImageInfo* info) {
            const auto* image = info != nullptr ? dynamic_cast<const TAbstractFileImage*>(info->GetImageData()) : nullptr;
            return image != nullptr ? image->GetFileName() : QString();
        };
        SetPhotoDefAccess(std::move(access));
    };
    parts.MakeDebugEvents = [](TWOCApp& owner) { return MakeRuntimeFormDesignerHook(owner); };
    parts.ClearEditorCaches = [] { FreeLayoutCache(); };
}

// The start-up fills the application object and the message loop runs while the main window is
// up (a request to end during the start-up ends the program once the start-up is done); then the
// windows and threads are taken apart, and no worker asks the customer anything more.
int RunStartup(QApplication& qapp, TWOCApp& app, TStartupParts parts, const QStringList& arguments,
               const QString& programFile, TUpdateSetup& update)
{
    TAppStartup startup(app, GetResourceManager(), std::move(parts), arguments, programFile);
    int exitCode = 0;
    try {
        if (startup.Run() == TStartupOutcome::Run)
            exitCode = g_endRequested ? 0 : qapp.exec();
        else
            exitCode = startup.ExitCode();
    } catch (const std::exception& e) {
        LogMessage(QByteArray("The start failed: ") + e.what());
        std::fprintf(stderr, "photoorder: %s\n", e.what());
        exitCode = 1;
    }
    MarkProgramEnding();
    update.Finish();
    startup.Shutdown();
    // The image and directory servers' threads end with the objects that used them.
    FreeServers();
    return exitCode;
}

int RunApplication(TWOCApplication& qapp, const QStringList& arguments)
{
    const std::unique_ptr<TGuiTestServer> guiTests = ReadDebugSwitches();
    TWOCApp app;
    const TLookStep look(qapp);
    const TModelStep model;
    TServicesStep services(app);
    // The online update: its controller is made on first use, after the settings are read.
    TUpdateSetup update(app, GetExeFolder());
    update.Install(services.Services());
    update.InstallGetter();
    TOrderStep orders(app);
    TViewStep views(app);

    TStartupParts parts;
    InstallWindows(app, parts);
    InstallOrganizer(app, services.Services(), parts);
    orders.Install(parts, update);
    views.Install(parts);
    update.Install(parts);
    const QString programFile = GetExeFileName();
    InstallDesktop(app, parts, programFile);
    InstallEditing(app, parts);
    return RunStartup(qapp, app, std::move(parts), arguments, programFile, update);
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
    // Picture files alone (a file manager opening them with the program) go to the running
    // program's picture clipboard; when none takes them, the start goes on as any other.
    {
        QStringList pictures = gate.Arguments();
        if (!pictures.isEmpty() && pictures.first() == QString::fromLatin1(woc::kUpdaterToken))
            pictures.removeFirst();
        pictures = woc::PictureFileArguments(pictures);
        if (!pictures.isEmpty() && woc::HandPicturesToRunningInstance(gate.ServerName(), pictures)) {
            std::fputs("photoorder: handed the pictures over to the running instance.\n", stderr);
            return 0;
        }
    }
    if (!gate.ConfirmLoaderStart(QString::fromLatin1(woc::kUpdaterProgramName), woc::kUpdaterToken)) {
        // Started from a terminal, the program would end without a word.
        std::fputs(qPrintable(gate.EndNotice() + u'\n'), stderr);
        return 0;
    }

    woc::LogMessage(QByteArray("photoorder started: ") + woc::WideToUtf8(woc::GetExeFileName()));
    // The designer's own cursor pictures, for the designer and every drag alike, read when the
    // first drag or designer area asks for a cursor.
    woc::InstallDesignerCursors();
    woc::RegisterBookWizardInput();
    InstallEndSignals(&app);
    QStringList arguments = gate.Arguments();
    // The updater's token is no argument of the start-up.
    if (!arguments.isEmpty() && arguments.first() == QString::fromLatin1(woc::kUpdaterToken))
        arguments.removeFirst();
    return RunApplication(app, arguments);
}
