#include "app/main/app_startup.h"

#include "app/cart/cart.h"
#include "app/cart/managed_cart_items.h"
#include "app/cart/photo_book_ref_item.h"
#include "app/cart/print_items.h"
#include "app/catalogue/app_catalogue.h"
#include "app/catalogue/catalogue_price_source.h"
#include "app/catalogue/product_item.h"
#include "app/catalogue/stock_background.h"
#include "app/core/app_settings.h"
#include "app/core/language_texts.h"
#include "app/core/patent_restrictions.h"
#include "app/core/price_texts.h"
#include "app/core/reg_configuration.h"
#include "app/core/woc_app.h"
#include "app/main/command_line.h"
#include "app/main/order_workflow_host.h"
#include "app/main/order_price_source.h"
#include "app/main/prints_base.h"
#include "app/main/prj_comps.h"
#include "app/main/rotation_host.h"
#include "app/main/startup_checks.h"
#include "app/order/cart_handling.h"
#include "app/order/input_validation.h"
#include "app/order/order_interface.h"
#include "app/order/order_totals.h"
#include "app/order/order_workflow.h"
#include "app/order/registration_fields.h"
#include "app/order/regional_settings.h"
#include "app/order/store_location.h"
#include "foundation/resources/design_fallback.h"
#include "foundation/errors/woc_error.h"
#include "foundation/files/file_utils.h"
#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/messages/progress.h"
#include "foundation/resources/design_services.h"
#include "foundation/net/ina.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/text/date_format.h"
#include "foundation/ui/smart_hints.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/app_info.h"
#include "foundation/xml/stored_data.h"
#include "imaging/editor/base_image_edit.h"
#include "imaging/effects/effect_library.h"
#include "imaging/rotation/base_image_transformations.h"
#include "imaging/server/meta_data_source.h"
#include "imaging/server/thumb_view.h"
#include "model/elements/bidi_names.h"
#include "model/elements/deco_def.h"
#include "model/elements/model_helpers.h"
#include "model/elements/photo_def_edit_access.h"
#include "model/elements/label_def.h"
#include "model/elements/vector_panel_def.h"
#include "model/pages/print_def.h"
#include "model/render/area_render.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <exception>

namespace woc {

namespace {

constexpr char kInitializeOrderInterfaceTag[] = "WOC_Cls_2_0.TWOCApp.InitializeOrderInterface";

} // namespace

uint8_t ProtocolNumberOf(const QByteArray& webProtocol, uint8_t defaultNumber)
{
    if (webProtocol == "WIPE")
        return 5;
    if (webProtocol == "XTCI")
        return 0;
    if (webProtocol == "MerloWIPE")
        return 6;
    return defaultNumber;
}

struct TAppStartup::Private {
    TWOCApp& App;
    TECResourceManager& Resources;
    TStartupParts Parts;
    QStringList Arguments;
    QString ProgramFile;
    TStartupArguments Modes;
    // The splash closes itself at its end time; the guard notices when it went.
    QPointer<QWidget> Splash;
    std::unique_ptr<TStartupStepDisplay> Steps;
    QPointer<QWidget> MainWindow;
    std::unique_ptr<QWidget> OwnedMainWindow;
    // The services that remember something between calls: the prints page's last group and the
    // order pages' last sums. The workflow host reaches the first; both outlive it.
    TPrintItemFactory PrintItems;
    TOrderTotals OrderTotals;
    // The prices of the price texts, from the order interface once it exists.
    std::unique_ptr<TOrderInterfacePriceSource> Prices;
    bool CatalogueShown = false; // the price texts' source looks products up in the application's catalogue
    // The prints module the cart opens saved print products with until the prints page makes its own.
    std::unique_ptr<TPrintsBase> PrintsBase;
    // The host keeps the catalogues a product update replaced: it goes after the workflow.
    std::unique_ptr<TOrderWorkflowHost> WorkflowHost;
    std::unique_ptr<TOrderWorkflow> Workflow;
    // The picture editor's settings while the application runs.
    std::unique_ptr<IImageEditSettings> ImageEditSettings;
    // The rotation data module's view of the application, and the picture editing engine.
    std::unique_ptr<TAppRotationHost> RotationHost;
    std::unique_ptr<TBaseImageEdit> ImageEdit;
    bool RegistrationFieldsInstalled = false;
    bool ErrorTextsInstalled = false;
    int64_t StartTime = 0;
    bool WaitCursor = false;

    Private(TWOCApp& app, TECResourceManager& resources, TStartupParts parts, QStringList arguments,
            QString programFile)
        : App(app), Resources(resources), Parts(std::move(parts)), Arguments(std::move(arguments)),
          ProgramFile(std::move(programFile)), PrintItems(app), OrderTotals(app),
          PrintsBase(std::make_unique<TPrintsBase>())
    {
        if (!Parts.Clock)
            Parts.Clock = SystemMilliseconds;
        SetPrintItemFactory(&PrintItems);
    }
    ~Private()
    {
        StopPrices();
        if (CatalogueShown)
            GetCataloguePriceSource().SetCatalogue(nullptr);
        if (GetPrintItemFactory() == &PrintItems)
            SetPrintItemFactory(nullptr);
    }

    void StopPrices()
    {
        if (Prices != nullptr)
            GetCataloguePriceSource().SetPrices(nullptr);
        Prices.reset();
    }

    void HideSplash()
    {
        if (Splash)
            Splash->hide();
    }
};

TAppStartup::TAppStartup(TWOCApp& app, TECResourceManager& resources, TStartupParts parts, QStringList arguments,
                         QString programFile)
    : d(std::make_unique<Private>(app, resources, std::move(parts), std::move(arguments), std::move(programFile)))
{
    d->Modes = ReadStartupArguments(d->Arguments);
}

TAppStartup::~TAppStartup()
{
    FreePictureModules();
    if (d->RegistrationFieldsInstalled)
        SetRequiredRegistrationFieldsSource({});
    if (d->ErrorTextsInstalled)
        SetErrorTextSource({});
    if (d->Workflow != nullptr && d->App.OrderWorkflow == d->Workflow.get())
        d->App.OrderWorkflow = nullptr;
    if (d->ImageEditSettings != nullptr && &ImageEditSettings() == d->ImageEditSettings.get())
        SetImageEditSettings(nullptr);
    if (d->WaitCursor && QGuiApplication::overrideCursor() != nullptr)
        QGuiApplication::restoreOverrideCursor();
    if (d->Splash)
        delete d->Splash.data();
}

QWidget* TAppStartup::Splash() const
{
    return d->Splash.data();
}

QWidget* TAppStartup::MainWindow() const
{
    return d->MainWindow.data();
}

TOrderWorkflow* TAppStartup::OrderWorkflow() const
{
    return d->Workflow.get();
}

TPrintItemFactory& TAppStartup::PrintItems()
{
    return d->PrintItems;
}

TOrderTotals& TAppStartup::OrderTotals()
{
    return d->OrderTotals;
}

void TAppStartup::ShowStartupStep(const QString& text)
{
    if (d->Steps)
        d->Steps->ShowStartupStep(text);
}

void TAppStartup::Terminate(int exitCode)
{
    m_exitCode = exitCode;
    d->HideSplash();
}

TStartupOutcome TAppStartup::Run()
{
    TWOCApp& app = d->App;
    const TStartupArguments& modes = d->Modes;
    app.PriceUpdateMode = modes.PriceUpdateMode;
    app.ShopUpdateMode = modes.ShopUpdateMode;
    LoadDebugConfig();
    MakeDebugEvents(app, d->Parts);
    // Registering or removing the file associations is all such a start does.
    if (d->Parts.HandleExtAssocSwitch && d->Parts.HandleExtAssocSwitch(d->Arguments)) {
        Terminate(0);
        return TStartupOutcome::End;
    }
    app.Resources = &d->Resources;
    InstallDesignTextHooks(app);
    MakeDataModule();

    ShowSplash();
    d->Steps = std::make_unique<TStartupStepDisplay>(d->Splash.data(), IsDebugMode(), d->Parts.Clock, d->Parts.Sleep);
    d->StartTime = d->Parts.Clock();
    app.UserName = qEnvironmentVariable("USER");

    ShowStartupStep(QString::fromLatin1(kStartupStepTexts[0]));
    ReadSettings();
    LoadDesign();
    if (modes.CleanupForDeinstall) {
        CleanupForDeinstall();
        Terminate(0);
        return TStartupOutcome::End;
    }
    ApplyEarlySettings();
    InstallErrorTexts();
    TrustDataFolderCertificates();

    ShowStartupStep(QString::fromLatin1(kStartupStepTexts[1]));
    const TSettingsList& settings = app.Settings;
    MakeRegistryConfiguration();

    ShowStartupStep(QString::fromLatin1(kStartupStepTexts[2]));
    if (!modes.PriceUpdateMode)
        MakeMainWindow();
    // Said once, now that the dialog service is there: the log has the reader's words.
    if (DesignUnreadable())
        app.ShowMessageDialogW(LanguageTextOrKey(kDesignUnreadableText), mlLeft, mkWarning, {TAppMsgDlgBtn::bOK}, 0, 0);

    ShowStartupStep(QString::fromLatin1(kStartupStepTexts[3]));
    app.BuildActionTable();
    app.ProtocolNumber = ProtocolNumberOf(settings.Value("web_protocol"), app.ProtocolNumber);

    ShowStartupStep(QString::fromLatin1(kStartupStepTexts[4]));
    if (!ReadProductDataOrRecover()) {
        Terminate(GetLastWOCError().Code);
        return TStartupOutcome::End;
    }
    ShowStartupStep(QString::fromLatin1(kStartupStepTexts[5]));
    ShowStartupStep(QString::fromLatin1(kStartupStepTexts[6]));
    if (!InitializeProtocols()) {
        Terminate(GetLastWOCError().Code);
        return TStartupOutcome::End;
    }
    app.AffiliateID = ReadAffiliateID(settings.Value("affiliateid"), d->Resources.GetDataFolderPath());

    if (modes.PriceUpdateMode) {
        RunPriceUpdate();
        Terminate(GetLastWOCError().Code);
        return TStartupOutcome::End;
    }
    if (modes.ShopUpdateMode) {
        RunShopUpdate();
        Terminate(GetLastWOCError().Code);
        return TStartupOutcome::End;
    }

    OfferStartupUpdate();
    // The update leaves its marker under the program's name of the version data.
    const QString recordedName = QString::fromUtf8(app.AppInfo.OriginalFilename).trimmed();
    if (!OfferCrucialUpdate(app, recordedName.isEmpty() ? QFileInfo(d->ProgramFile).fileName() : recordedName)) {
        Terminate(0);
        return TStartupOutcome::End;
    }
    PostStartMessages(app);
    FinishSplash(app, d->Splash.data(), d->StartTime, d->Parts.Clock(), IsDebugMode());
    if (d->WaitCursor) {
        d->WaitCursor = false; // FinishSplash gave the cursor back
    }

    d->Workflow->OfferResume();
    // The cart the customer saved when the program last ended comes back.
    TCartHandling(app).RestoreCartOfLastRun();
    ApplyRunningSettings();
    if (!LoadEditingData()) {
        Terminate(1);
        return TStartupOutcome::End;
    }
    CheckFileAssociations();
    ApplyOrderPictureSettings();
    // Hints of actions and commands appear beside the main window.
    SetSmartHintAnchor(app.MainForm);
    LogMessage(kStartupCompleteLogLine);
    return TStartupOutcome::Run;
}

// ---- The steps of Run ----

void MakeDebugEvents(TWOCApp& app, const TStartupParts& parts)
{
    if (IsDebugMode() && parts.MakeDebugEvents)
        app.DebugEvents = parts.MakeDebugEvents(app);
}

void TAppStartup::MakeDataModule()
{
    TWOCApp& app = d->App;
    // Its resource settings switch the manager to run mode; the mode the program entry (or a
    // test's project folder) chose stays.
    const bool designMode = d->Resources.DesignMode();
    app.DataModule = TOwnedPtr<TPrjComps>(new TPrjComps(app), [](TPrjComps* module) { delete module; });
    if (d->Resources.DesignMode() != designMode) {
        d->Resources.SetDesignMode(designMode);
        d->Resources.ResolveRoots();
    }
}

void TAppStartup::ShowSplash()
{
    const TStartupArguments& modes = d->Modes;
    // The splash: not in debug mode nor in a maintenance mode (the update modes, the cleanup).
    if (!d->Parts.MakeSplash || IsDebugMode() || modes.PriceUpdateMode || modes.ShopUpdateMode
        || modes.CleanupForDeinstall)
        return;
    QWidget* splash = d->Parts.MakeSplash();
    if (splash != nullptr && splash->width() != 0) {
        d->Splash = splash;
        splash->show();
        splash->repaint();
    } else {
        delete splash;
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        d->WaitCursor = true;
        QCoreApplication::processEvents();
    }
}

void TAppStartup::MakeRegistryConfiguration()
{
    TWOCApp& app = d->App;
    const TSettingsList& settings = app.Settings;
    app.RegConfig = std::make_unique<TRegConfiguration>(settings.Value("regmainkey"), settings.Value("regacckey"),
                                                        settings.Value("regverkey"), &app.Settings);
    // The lab's setting turns the extended picture types on; the customer's own choice stays
    // when the lab leaves it off.
    const bool extTypes = app.RegConfig->GetElementBool("ExtTypes", false)
                          || ReadBoolSetting(settings, "show_exttypes_imageview", false);
    app.RegConfig->WriteElementBool("ExtTypes", extTypes);
    if (ReadBoolSetting(settings, "jp2k_default", false) && app.RegConfig->FirstRun)
        app.RegConfig->WriteElementBool("JPG2000", true);
    app.LoginName = app.RegConfig->GetElement("LoginName", QByteArray());
    MakeOrderWorkflow();
    InstallRegistrationFieldsSource();
    app.AppInfo = GetAppInfo();
    app.OrderJpeg2000 = app.RegConfig->GetElementBool("JPG2000", false) && app.RegConfig->IsAdmin;
    for (const char* key : {"price_list_row_color_1", "price_list_row_color_2"})
        app.Settings.SetValue(key, PriceListRowColorToHTML(settings.Value(key)));
}

void TAppStartup::RunPriceUpdate()
{
    TWOCApp& app = d->App;
    auto busy = [&app] { return app.OrderInterface != nullptr && app.OrderInterface->ThreadCount() > 0; };
    auto waitWhileBusy = [&busy] {
        while (busy()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(50);
        }
    };
    waitWhileBusy();
    if (d->Parts.StartPriceUpdateRun)
        d->Parts.StartPriceUpdateRun();
    waitWhileBusy();
}

void TAppStartup::RunShopUpdate()
{
    TWOCApp& app = d->App;
    PostAppProgress(3, {}, {}, -1);
    // The shop update is the given store's: the update request names it.
    d->Workflow->StoreLocation.externalBranchID = WideToUtf8(d->Modes.ShopId);
    PublishStoreExternalBranchID(d->Workflow->StoreLocation.externalBranchID);
    if (d->Parts.StartUpdate)
        d->Parts.StartUpdate(32, true);
    PostAppProgress(1, {}, {}, -1);
    d->MainWindow.clear();
    d->OwnedMainWindow.reset();
    app.MainForm = nullptr;
    if (d->Parts.FreeOrganizer)
        d->Parts.FreeOrganizer();
    app.MainWindowHandle = nullptr;
}

void TAppStartup::ApplyRunningSettings()
{
    TWOCApp& app = d->App;
    const TSettingsList& settings = app.Settings;
    // Only the exact word switches the device check on, as the labs' files write it.
    if (SettingEquals(settings, "usedevcheck", "true", false) && d->Parts.StartDeviceCheck)
        d->Parts.StartDeviceCheck();
    TPriceTextSettings prices = GetPriceTextSettings();
    prices.price_info_star = Utf8ToWide(settings.Value("price_info_star"));
    SetPriceTextSettings(prices);
    app.SkipTour = d->Modes.SkipTour;
    OfferTour(app, app.SkipTour);
    SetCheckPrintQuality(MakePrintQualityCheck(app));

    LoadPictureMarks(app);
    app.ClientID = EnsureClientID(*app.RegConfig);
    InstallMissingFileHandler(app);
    SetOrderFinishDisabled(ReadBoolSetting(settings, "disable_orderfinish", false));
    app.PricelistMode = static_cast<uint8_t>(ReadIntSetting(settings, "pricelist_mode", -1));
}

bool TAppStartup::LoadEditingData()
{
    TWOCApp& app = d->App;
    GetMetaDataSource();
    if (!LoadImageEffects(app, d->Resources.GetDataFolderPath()))
        return false;
    d->ImageEditSettings = MakeImageEditSettings(app);
    SetImageEditSettings(d->ImageEditSettings.get());
    InstallPictureEditor();
    MakeRotationModule();
    LoadBookSizeNames();
    // The picture views' group, sort and view choices of the last run.
    if (app.DataModule != nullptr)
        app.DataModule->RestoreViewActions();

    const QString backgrounds = QStringLiteral("Backgrounds.dat");
    if (d->Resources.ResourceExistsInRoot(backgrounds, rrData)) {
        try {
            SetBackgroundList(app, ReadBackgroundList(QStringLiteral("{Data}\\Backgrounds.dat")));
        } catch (const std::exception& e) {
            // Without stock backgrounds the editors offer none; the start goes on.
            LogMessage(QByteArray("The stock backgrounds could not be read: ") + e.what());
        }
    }
    if (app.Products != nullptr)
        CheckProductConfiguration(app, *app.Products);
    return CheckDecoInventory(app);
}

void TAppStartup::ApplyOrderPictureSettings()
{
    const TSettingsList& settings = d->App.Settings;
    SetTransferExifData(ReadBoolSetting(settings, "transfer_exif_data", false));
    SetAbortOrderOnExifCorruption(ReadBoolSetting(settings, "abort_order_on_exif_corruption", false));
    // The order pictures' JPEG quality and JPEG 2000 option.
    SetOrderFilesJpgQuality(ReadIntSetting(settings, "order_files_jpg_quality", 90));
    SetJp2kCompressionHighQuality(ReadBoolSetting(settings, "jp2k_compression_highquality", false));
}

void TAppStartup::CheckFileAssociations()
{
    TWOCApp& app = d->App;
    if (!d->Parts.AreFileAssociationsSet || !d->Parts.RegisterFileAssociations)
        return;
    // Only a user who may change the desktop's registration is asked; all three set: nothing to do.
    if (app.RegConfig == nullptr || !app.RegConfig->IsAdmin || d->Parts.AreFileAssociationsSet())
        return;
    switch (app.GetFileAssociationCheckMode()) {
    case 0:
        break;
    case 1:
        if (app.ShowMessageDialog(kFileAssociationQuestion, mlLeft, mkConfirmation,
                                  {TAppMsgDlgBtn::bYes, TAppMsgDlgBtn::bNo}, 280, 400, {}, kFileAssociationKey)
            != kMrYes)
            return;
        break;
    default:
        return;
    }
    try {
        d->Parts.RegisterFileAssociations();
    } catch (const std::exception& e) {
        // Documents then open through the program's own dialogs only; the start goes on.
        LogMessage(QByteArray("The file associations could not be set: ") + e.what());
    }
}

// The demo lab's design (styles and form layouts) once the settings are known; from now on
// every change of the roots reads it again. A design that cannot be read is logged, the built-in
// look stands in, and the customer is told once the main window is there.
void TAppStartup::LoadDesign()
{
    TECResourceManager& resources = d->Resources;
    // The data module's resource settings named the design file.
    SetDesignLoadingEnabled(true);
    try {
        resources.ReloadDesign();
    } catch (const std::exception& e) {
        LogMessage(QByteArray("Design error: ") + e.what());
    }
    const IStyleRegistry* registry = GetStyleRegistry();
    LogMessage(kDesignStylesLogLine + QByteArray::number(registry ? registry->StyleCount() : 0));
}

void TAppStartup::TrustDataFolderCertificates()
{
    const QString file = IncludeTrailingSlash(d->App.DataFolder) + QString::fromLatin1(kTrustedCertificatesFile);
    QFile certificates(file);
    if (!certificates.open(QIODevice::ReadOnly))
        return;
    SetINATrustedCertificates(certificates.readAll());
    LogMessage(kTrustedCertificatesLogLine + WideToUtf8(file));
}

void TAppStartup::InstallErrorTexts()
{
    // The error messages in the customer's language, where the lab's texts give them.
    SetErrorTextSource([](const QByteArray& key) { return GetLanguageText(key); });
    d->ErrorTextsInstalled = true;
}

void TAppStartup::InstallRegistrationFieldsSource()
{
    // The protocols ask from their workers; the workflow answers from the settings.
    TOrderWorkflow* workflow = d->Workflow.get();
    SetRequiredRegistrationFieldsSource([workflow] { return workflow->GetRequiredRegistrationFields(); });
    d->RegistrationFieldsInstalled = true;
    LogMessage(kRegistrationFieldsLogLine + QByteArray::number(GetRequiredRegistrationFields()));
}

void TAppStartup::MakeRotationModule()
{
    d->RotationHost = std::make_unique<TAppRotationHost>(d->App);
    GetBaseImageTransformations()->SetHost(d->RotationHost.get());
    LogMessage(kRotationModuleLogLine);
}

void TAppStartup::InstallPictureEditor()
{
    SetPhotoDefAccess(MakePhotoDefEditAccess());
    // The engine takes the process-wide effect library and image server when it works.
    d->ImageEdit = std::make_unique<TBaseImageEdit>();
    InstallImageEditEngine(d->ImageEdit.get());
    if (d->Parts.RegisterEditDialog)
        d->Parts.RegisterEditDialog(d->ImageEdit.get());
    LogMessage(kPictureEditorLogLine);
}

void TAppStartup::FreePictureModules()
{
    if (d->ImageEdit != nullptr) {
        InstallImageEditEngine(nullptr);
        d->ImageEdit.reset();
        SetPhotoDefAccess({});
    }
    if (d->RotationHost != nullptr) {
        // The module waits for a running batch; it reached the host until then.
        FreeBaseImageTransformations();
        d->RotationHost.reset();
    }
}

void TAppStartup::ReadSettings()
{
    TWOCApp& app = d->App;
    TECResourceManager& resources = d->Resources;
    const QString appIni = QStringLiteral("AppIni.dat");
    if (!(IsDebugMode() && !IsReadAppDirIni()))
        ReadSettingsFromRoot(app.Settings, resources, appIni, rrProgram);

    const QByteArray regKey = app.Settings.Value("datafolderregkey").trimmed();
    const QString programFolder = resources.Root(rrProgram);
    app.DataFolder = LocateDataFolder(QString::fromLatin1(regKey), programFolder);
    if (!regKey.isEmpty())
        resources.SetDataFolderRegKey(regKey);

    ReadSettingsFromRoot(app.Settings, resources, appIni, rrResources);
    ReadSettingsFromRoot(app.Settings, resources, appIni, rrData);
    ReadSettingsFromRoot(app.Settings, resources, QStringLiteral("TestIni.dat"), rrProgram);

    const THelpFile help = LocateHelpFile(app.Settings.Value("external_help_filename"),
                                          app.Settings.Value("external_help_path_registry_key"),
                                          ReadBoolSetting(app.Settings, "external_help_context_sensitive", true),
                                          d->ProgramFile);
    app.HelpFile = help.FileName;
    app.HelpFileExists = help.Exists;
    app.HelpContextSensitive = help.ContextSensitive;

    QFile text(IncludeTrailingSlash(QDir::currentPath()) + QStringLiteral("AppIni.txt"));
    if (text.open(QIODevice::ReadOnly))
        AppendSettingsLines(app.Settings, text.readAll());

    app.ReplaceRegistryKeyPlaceholders();
    if (ReadBoolSetting(app.Settings, "use_translated_date_time_consts", false))
        InitWideFormatSettings();
    app.PatentRestrictions = TOwnedPtr<TPatentRestrictions>(new TPatentRestrictions(app.Settings),
                                                            [](TPatentRestrictions* p) { delete p; });
    QByteArray saveMode = app.Settings.Value("virtual_save_mode").trimmed();
    app.SetVirtualSaveMode(saveMode.isEmpty() ? QByteArray("none") : saveMode);
    app.FontCompatibilityCheck = ReadBoolSetting(app.Settings, "font_compatibility_check", false);
    if (app.DataModule != nullptr)
        app.DataModule->ApplyMenuVisibility(ReadIntSetting(app.Settings, "grouping_menu_visibility", 511),
                                            ReadIntSetting(app.Settings, "sorting_menu_visibility", 63));
    SetApplicationBiDiMode(NameToBiDiMode(QString::fromLatin1(app.Settings.Value("bidimode").trimmed())));
    // ssl_version may name SSLv2 or SSLv3: the transport speaks TLS 1.2 or later whatever it says.
    app.ApplyTransportTimeout();
    const QByteArray key = app.Settings.Value("GlobalXOrKey");
    const QByteArray oldKey = app.Settings.Value("OldKey");
    if (!key.isEmpty() || !oldKey.isEmpty())
        SetDataFileCipherKeys(key, oldKey);
    app.ReadLayoutRecalcMode();

    app.Cart = TOwnedPtr<TCart>(new TCart(nullptr, static_cast<uint8_t>(ReadIntSetting(app.Settings, "cart_handling_mode", 1)),
                                          static_cast<uint8_t>(ReadIntSetting(app.Settings, "cart_support_compound_orders", 0)),
                                          false),
                                [](TCart* cart) { delete cart; });
    app.CartModified = false;

    SetUpRegionsAndLanguage(app, resources);
    app.ValidationRules = TOwnedPtr<TValidatableFieldsList>(LoadValidationRules(resources).release(),
                                                            [](TValidatableFieldsList* l) { delete l; });
}

void TAppStartup::ApplyEarlySettings()
{
    TWOCApp& app = d->App;
    const TSettingsList& settings = app.Settings;
    for (const char* file : {"ProdTexts.dat", "Texts.dat", "TextsFin.dat", "TextsOp.dat"}) {
        try {
            LoadLanguageTexts(QString::fromLatin1(file));
        } catch (const std::exception& e) {
            // A missing language file leaves its texts to their keys; the start goes on.
            LogMessage(QByteArray("Language file could not be loaded. Message: ") + e.what());
            SetLastWOCError(1, "WOC_Class_2_0.TWOCApp.Create", e.what());
        }
    }
    SetUseLZW(ReadBoolSetting(settings, "use_lzw", true));
    SetPhotoBookCanRotate(ReadBoolSetting(settings, "pb_can_rotate", false));
    SetPhotoBookPreventOverlap(ReadBoolSetting(settings, "pb_prevent_overlapp", true));
    // Photo book references are checked against their family's current definition before an order.
    SetPhotoBookDefinitionChecks(PhotoBookModelChecks());
    TLabelSettings labels = GetLabelSettings();
    labels.EnableCp1252Charset = ReadBoolSetting(settings, "enable_cp1252_charset", false);
    labels.MaxTextLength = ReadIntSetting(settings, "pb_max_text_length", 3800);
    SetLabelSettings(labels);
    // Image DVD items offer the lab's themes and take its default theme and duration.
    TImageDVDCartItemData::SetClassDefaultsFromSettings(settings);
    // The product name is the windows' title, in the lab's words when its texts give one (the
    // demo lab calls it by its own name); the application's name, which names its folders and
    // stores, stays.
    app.AppTitle = WideToUtf8(LanguageTextOrKey("Vantilo"));
    QGuiApplication::setApplicationDisplayName(Utf8ToWide(app.AppTitle));
    app.ReverseDialogButtons = settings.Value("reverse_dialog_button_order").trimmed().compare("True", Qt::CaseInsensitive) == 0;
    app.WizardCanChangeFormat = ReadBoolSetting(settings, "pb_wizard_can_change_photobook_format", true);
    app.LoadVPStyles(false);
}

void TAppStartup::MakeMainWindow()
{
    TWOCApp& app = d->App;
    if (!d->Parts.MakeMainWindow)
        return;
    QWidget* window = d->Parts.MakeMainWindow(app);
    if (window == nullptr)
        return;
    d->OwnedMainWindow.reset(window);
    d->MainWindow = window;
    window->hide();
    app.MainForm = window;
    app.MainWindowHandle = window;
    app.InstallApplicationWindowHook();
    SetUploadProgressWindow(window);
    SetAppProgressWindow(window);
    SetAppMessageWindow(window);
    if (d->Modes.ShopUpdateMode)
        return;
    window->setEnabled(false);
    app.RegConfig->RestoreFormPlacement(window, ReadIntSetting(app.Settings, "window_restoration_behavior", 2));
    if (!d->Modes.GenerateBook)
        window->show();
    QCoreApplication::processEvents();
}

void TAppStartup::MakeOrderWorkflow()
{
    TWOCApp& app = d->App;
    TOrderWorkflowHost::THooks hooks;
    hooks.IsProductUpdateRunning = d->Parts.IsProductUpdateRunning;
    hooks.FreeDiscRecorder = d->Parts.FreeDiscRecorder;
    hooks.PrintItems = &d->PrintItems;
    hooks.ReadProductData = [this] { ReadCatalogueAgain(); };
    d->WorkflowHost = std::make_unique<TOrderWorkflowHost>(app, std::move(hooks));
    d->Workflow = std::make_unique<TOrderWorkflow>(app, *d->WorkflowHost);
    app.OrderWorkflow = d->Workflow.get();
    d->Workflow->ApplyProxySettings();
    d->Workflow->LoadUserData();
    d->Workflow->ReadShopIni();
}

void TAppStartup::ReadCatalogueAgain()
{
    TWOCApp& app = d->App;
    ReadProductData();
    if (app.OrderInterface != nullptr && app.Products != nullptr) {
        app.OrderInterface->LoadProducts(*app.Products, false);
        EnsureXchgData(*app.Products);
    }
}

void TAppStartup::ReadProductData()
{
    TWOCApp& app = d->App;
    std::unique_ptr<TProductItemList> products =
        ReadProductsXML(IncludeTrailingSlash(d->Resources.GetDataFolderPath()) + QStringLiteral("Products.dat"));
    if (app.Cart != nullptr) {
        // The cart lists fixed items of the old catalogue without owning them: they go first.
        for (const auto& fixed : app.Cart->FixedItems)
            app.Cart->RemoveItem(fixed.get());
    }
    // The price texts look the products up in it from now on.
    SetAppCatalogue(app, std::move(products));
    d->CatalogueShown = true;
    if (app.Cart != nullptr)
        app.Cart->FixedItems = CreateFixedItemList(*app.Products, &app.Cart->FixedItems);
    // The customer's standard print format, by default the first format of the prints.
    if (app.RegConfig != nullptr) {
        QByteArray id = "Prints.10";
        QString name = QStringLiteral("10x15");
        TProductItem* prints = nullptr;
        if (app.Products->FindByFullId("Prints", prints) && prints != nullptr) {
            if (const TProductItem* leaf = prints->GetFirstLeafProduct()) {
                id = leaf->GetFullId();
                name = leaf->DisplayName;
            }
        }
        app.RegConfig->ReadStdPrintFormat(id, name);
    }
}

void TAppStartup::InitializeOrderInterface()
{
    TWOCApp& app = d->App;
    try {
        if (app.OrderInterface == nullptr) {
            if (!d->Parts.MakeOrderInterface)
                throw std::runtime_error("Invalid protocol type. Protocol is not implemented!");
            const int32_t days =
                d->Modes.PriceUpdateMode ? 0 : ReadIntSetting(app.Settings, "prices_check_after_x_days", 0);
            std::unique_ptr<IOrderInterface> oi = d->Parts.MakeOrderInterface(
                app, app.ProtocolNumber, days, app.Settings.Value("locale"), app.Settings.Value("languagecode"));
            app.OrderInterface = TOwnedPtr<IOrderInterface>(oi.release(), [](IOrderInterface* p) { delete p; });
        }
        if (app.Products != nullptr) {
            app.OrderInterface->LoadProducts(*app.Products, false);
            EnsureXchgData(*app.Products);
        }
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, kInitializeOrderInterfaceTag);
    }
    // The price texts ("from 0.19 per print") ask the protocol from now on.
    if (d->Prices == nullptr)
        d->Prices = std::make_unique<TOrderInterfacePriceSource>(app);
    GetCataloguePriceSource().SetPrices(d->Prices.get());
    // The workflow is looked up when the order interface calls: it may go first.
    app.OrderInterface->SetConfirmCancelHandler([&app](int32_t reason) {
        if (app.OrderWorkflow != nullptr)
            app.OrderWorkflow->ConfirmCancel(reason);
    });
    app.OrderInterface->SetCancelCompletion([&app](TWOCError& error) {
        if (app.OrderWorkflow != nullptr)
            app.OrderWorkflow->CancelCompleted(error);
    });
    if (!d->Modes.PriceUpdateMode && !d->Modes.ShopUpdateMode) {
        const TWOCError last = GetLastWOCError();
        if (last.Code == 214 && ReadIntSetting(app.Settings, "prices_check_after_x_days", 0) > 0) {
            const int answer =
                app.ShowMessageDialog(GetWOCErrorText(last), mlLeft, mkInformation,
                                      {TAppMsgDlgBtn::bUpdate, TAppMsgDlgBtn::bSkip}, 300, 360);
            if (answer == kMrYes && d->Parts.StartPriceListUpdate)
                d->Parts.StartPriceListUpdate();
        }
    }
}

bool TAppStartup::ReadProductDataOrRecover()
{
    TWOCApp& app = d->App;
    try {
        ReadProductData();
        return true;
    } catch (const std::exception& e) {
        LogMessage(QByteArray("The product data could not be read: ") + e.what());
    }
    d->HideSplash();
    bool protocolsUp = true;
    try {
        InitializeOrderInterface();
    } catch (const std::exception&) {
        protocolsUp = false;
    }
    const bool dialog = static_cast<bool>(app.DialogCallback);
    if (!protocolsUp) {
        if (dialog)
            app.ShowMessageDialog(kProductDataInvalidText, mlLeft, mkError, {TAppMsgDlgBtn::bCancel}, 300, 360);
        return false;
    }
    if (!dialog)
        return false;
    return OfferDataUpdate(kProductDataUpdateText);
}

bool TAppStartup::InitializeProtocols()
{
    TWOCApp& app = d->App;
    try {
        InitializeOrderInterface();
        app.ReadExpoMode([&app](const QString& folder) {
            if (app.OrderInterface != nullptr)
                app.OrderInterface->SetExpoModeFolder(WideToUtf8(folder));
        });
        return true;
    } catch (const std::exception& e) {
        LogMessage(QByteArray("The protocols could not be initialized: ") + e.what());
    }
    d->HideSplash();
    if (!app.DialogCallback)
        return false;
    return OfferDataUpdate(kPriceDataUpdateText);
}

// After data that could not be read: the customer may have the lab's data fetched again; true
// when the update was started.
bool TAppStartup::OfferDataUpdate(const char* text)
{
    const int answer = d->App.ShowMessageDialog(text, mlLeft, mkError,
                                                {TAppMsgDlgBtn::bUpdate, TAppMsgDlgBtn::bCancel}, 300, 360);
    if (answer != kMrYes)
        return false;
    if (d->Parts.StartPriceListUpdate)
        d->Parts.StartPriceListUpdate();
    return true;
}

void TAppStartup::OfferStartupUpdate()
{
    TWOCApp& app = d->App;
    if (IsDebugMode() && !IsStartupUpdateAllowed()) {
        app.ShowMessageDialog(kStartupUpdateDebugText, mlLeft, mkInformation, {TAppMsgDlgBtn::bOK}, 0, 0);
        return;
    }
    const int mode = d->Parts.GetCustomUpdateAtStartupMode ? d->Parts.GetCustomUpdateAtStartupMode() : 0;
    bool start = mode == 2;
    // The update the customer asked for tells its outcome, also that nothing was new; the one
    // that runs at every start does so quietly.
    uint32_t flags = 64;
    if (mode == 1) {
        // The question stands over the start page, made before the product data was read: the
        // page takes its prices first, so that no price behind the question reads as unknown.
        if (app.MainWindowHandle != nullptr)
            SendWOCMessage(app.MainWindowHandle, kReloadNavigationMessage);
        app.RegConfig->DeleteMessageAnswer(kStartupUpdateKey);
        const int answer = app.ShowMessageDialog(kStartupUpdateQuestion, mlLeft, mkConfirmation,
                                                 {TAppMsgDlgBtn::bYes, TAppMsgDlgBtn::bNo}, 260, 400, {},
                                                 kStartupUpdateKey);
        start = answer == kMrYes;
        if (app.RegConfig->HasMessageAnswer(kStartupUpdateKey) && d->Parts.SetCustomUpdateAtStartupMode)
            d->Parts.SetCustomUpdateAtStartupMode(start ? 2 : 0);
        flags = 0;
    }
    if (start && d->Parts.StartUpdate)
        d->Parts.StartUpdate(flags, true);
}

void TAppStartup::Shutdown()
{
    TWOCApp& app = d->App;
    if (d->Parts.ClearEditorCaches)
        d->Parts.ClearEditorCaches();
    // Nothing read at the end reloads the design any more.
    SetDesignLoadingEnabled(false);
    // The remembered folder is a convenience: a store that fails does not stop the shutdown.
    if (d->Parts.StoreTreeViewPath) {
        try {
            d->Parts.StoreTreeViewPath(app);
        } catch (const std::exception& e) {
            LogMessage(QByteArray("Storing the folder tree's place failed: ") + e.what());
        }
    }
    if (app.RegConfig != nullptr)
        app.RegConfig->SaveViewSettings();
    TCartHandling(app).RememberCartAtEnd();
    // Read while the registry is there: the temporary order files go at the very end.
    const QString interruptedOrder = d->Workflow != nullptr ? d->Workflow->InterruptedOrderFolder() : QString();
    // The main window goes before the objects its pages reach, and the hints shown beside it.
    if (d->MainWindow != nullptr && GetSmartHintAnchor() == d->MainWindow.data())
        SetSmartHintAnchor(nullptr);
    FreeSmartHintManager();
    d->MainWindow.clear();
    d->OwnedMainWindow.reset();
    app.MainForm = nullptr;
    app.MainWindowHandle = nullptr;
    // After the pages: a product page may still show a cart item's document.
    if (app.Cart != nullptr && app.Cart->FileName.isEmpty())
        app.Cart->DeleteCartFiles(false);
    SetUploadProgressWindow(nullptr);
    SetAppProgressWindow(nullptr);
    SetAppMessageWindow(nullptr);
    // The order interface waits for its workers when it goes, and they write into the catalogue,
    // the cart and the settings: it goes before them, and the price texts stop asking it.
    d->StopPrices();
    app.OrderInterface.reset();
    // The disc recorder goes after the order interface, whose workers write through it.
    if (d->Parts.FreeDiscRecorder)
        d->Parts.FreeDiscRecorder();
    app.PatentRestrictions.reset();
    app.RegConfig.reset();
    app.Cart.reset();
    app.Settings.Clear();
    SetAppCatalogue(app, nullptr);
    d->CatalogueShown = false;
    // The order interface's workers filled the workflow's records: it goes after them, and the
    // catalogues its host kept with it.
    if (d->Workflow != nullptr)
        d->Workflow->CleanTempOrderFiles(interruptedOrder);
    app.OrderWorkflow = nullptr;
    if (d->RegistrationFieldsInstalled) {
        SetRequiredRegistrationFieldsSource({});
        d->RegistrationFieldsInstalled = false;
    }
    d->Workflow.reset();
    d->WorkflowHost.reset();
    app.RegionalSettings.reset();
    app.ValidationRules.reset();
    SetBackgroundList(app, nullptr);
    app.PictureAddedMark = QImage();
    app.DebugEvents.reset();
    app.AutoSaveIntervals.clear();
    FreeExternalPictureList();
    // The picture modules reach the image server and the metadata: they go first.
    FreePictureModules();
    FreeMetaDataSource();
    // The hooks the start-up installed reach the application object: they go with it.
    GetResourceManager().OnTranslate = nullptr;
    if (d->ErrorTextsInstalled) {
        SetErrorTextSource({});
        d->ErrorTextsInstalled = false;
    }
    GetEffectLibrary().OnTranslate = nullptr;
    SetFileAvailableHandler(nullptr);
    SetCheckPrintQuality(nullptr);
    if (d->ImageEditSettings != nullptr && &ImageEditSettings() == d->ImageEditSettings.get())
        SetImageEditSettings(nullptr);
    d->ImageEditSettings.reset();
}

} // namespace woc
