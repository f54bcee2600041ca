/*
 * Makes the online update's controller on first use and ties it to the program. MakeEnvironment
 * copies some values once and wraps the rest in callbacks that look up the program's objects when
 * they are called, so parts installed or replaced later are still found. The Install methods,
 * InstallGetter and CanPlaceOrderHook hand out functions that reach the controller through
 * Controller(), which creates it if needed. Those functions and the callbacks refer to this object
 * or the application object, so both must outlive their use. Finish withdraws the getter and then
 * destroys the controller.
 */
#include "ordering/update/update_setup.h"

#include "app/cart/cart.h"
#include "app/cart/managed_cart_items.h"
#include "app/catalogue/product_item.h"
#include "app/core/app_services.h"
#include "app/core/language_texts.h"
#include "app/core/modal_dialogs.h"
#include "app/core/reg_configuration.h"
#include "app/core/woc_app.h"
#include "app/main/app_services_impl.h"
#include "app/main/app_startup.h"
#include "app/order/cart_handling.h"
#include "app/order/order_interface.h"
#include "app/order/order_workflow.h"
#include "app/order/store_location.h"
#include "foundation/files/file_utils.h"
#include "foundation/files/path_macros.h"
#include "foundation/log/debug_config.h"
#include "foundation/log/program_folders.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/messages/progress.h"
#include "foundation/net/ina.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/text/utf8_text.h"
#include "foundation/ui/url_opener.h"

#include <QDir>
#include <QFileInfo>

namespace woc {

namespace {

constexpr char kStartupModeValue[] = "CustomUpdateAtStartupMode";
constexpr int kMrOK = 1;

QString SettingPath(const TWOCApp& app, const char* key)
{
    const QByteArray value = app.Settings.Value(QByteArray(key));
    return value.isEmpty() ? QString() : ExpandPathMacros(Utf8ToWide(value));
}

} // namespace

TUpdateSetup::TUpdateSetup(TWOCApp& app, QString programFolder, THooks hooks)
    : m_app(app), m_programFolder(std::move(programFolder)), m_hooks(std::move(hooks))
{
}

TUpdateSetup::~TUpdateSetup()
{
    // The installed getter holds this object's address, so it has to be withdrawn before the
    // object goes.
    Finish();
}

// Answers without creating the controller, which a call of Controller() would do.
bool TUpdateSetup::HasController() const
{
    return m_controller != nullptr;
}

// The values MakeEnvironment copies are those of the first call; a later change of "updateurl",
// for example, does not reach a controller already made. No lock guards the creation, so calls
// must not come from two threads at once.
TUpdateClass& TUpdateSetup::Controller()
{
    if (!m_controller)
        m_controller = std::make_unique<TUpdateClass>(MakeEnvironment());
    return *m_controller;
}

TUpdateEnvironment TUpdateSetup::MakeEnvironment()
{
    TWOCApp& app = m_app;
    const TSettingsList& settings = app.Settings;
    TUpdateEnvironment env;
    env.UpdateURL = settings.Value("updateurl");
    env.RestartBehaviour = settings.Value("update_restart_behaviour");
    env.NewInstallerURL = settings.Value("new_installer_url");
    env.CheckCriticalInstallerFile = SettingPath(app, "check_critical_new_installer_url");
    env.CheckInstallerFile = SettingPath(app, "check_new_installer_url");
    env.Language = app.LanguageISO;
    env.ProgramFolder = m_programFolder;
    env.DataFolder = app.DataFolder;
    // A language data folder exists only with a language; without one "{DataLng}" is the data
    // folder itself, which the request lists already.
    const QByteArray languageExt = GetResourceManager().LanguageExt();
    if (!languageExt.isEmpty()) {
        const QString folder = ExpandPathMacros(QStringLiteral("{DataLng}"));
        // An answer equal to the macro itself means that nothing was put in for it. In that case,
        // or when the folder does not exist, LanguageFolder stays empty.
        if (folder != QStringLiteral("{DataLng}") && QFileInfo(folder).isDir())
            env.LanguageFolder = folder;
    }
    env.TempFolder = GetTempFolder();
    env.ProductVersion = app.AppInfo.ProductVersion;
    env.IsAdmin = app.RegConfig != nullptr && app.RegConfig->IsAdmin;
    env.ShopUpdateMode = app.ShopUpdateMode;
    env.CustomUpdateAtStartupMode = app.RegConfig ? app.RegConfig->GetIntValue(kStartupModeValue, -1) : -1;
    // Reads the value anew at each call, so a mode written through SetCustomUpdateAtStartupMode
    // counts at once. -1 stands for a missing value as well as a missing configuration.
    env.ReadCustomUpdateAtStartupMode = [&app] {
        return app.RegConfig ? app.RegConfig->GetIntValue(kStartupModeValue, -1) : -1;
    };

    auto operatorID = [&app]() -> int32_t { return app.OrderInterface ? app.OrderInterface->GetOperatorID() : 0; };
    env.OperatorID = operatorID;
    const QString languageFolder = IncludeTrailingSlash(env.LanguageFolder);
    const QString programFolder = IncludeTrailingSlash(m_programFolder);
    // The program folder, language folder and language key are captured by value, as they were
    // when the controller was made. Settings, operator, store and data folder are read again for
    // each request.
    env.RequestInfo = [&app, operatorID, programFolder, languageFolder, languageExt] {
        TUpdateRequestInfo info;
        const TSettingsList& values = app.Settings;
        info.UpdateDtd = values.Value("updatedtd");
        info.ResourceLanguage = QString::fromLatin1(languageExt);
        info.UpdateOperator = values.Value("updateoperator");
        info.OperatorID = operatorID();
        info.UpdateSoftware = values.Value("updatesoftware");
        info.Locale = values.Value("locale");
        info.ProductVersion = app.AppInfo.ProductVersion;
        info.FileVersion = app.AppInfo.FileVersion;
        info.DebugMode = IsDebugMode();
        info.TestOverrideVersion = values.Value("update_test_override_version");
        // The store of the store location (a shop update's given store); "-1" is sent as none.
        info.ExternalStoreId = CurrentStoreExternalBranchID();
        info.AffiliateID = app.AffiliateID;
        info.ProgramFolder = programFolder;
        info.DataFolder = IncludeTrailingSlash(app.DataFolder);
        info.LanguageFolder = languageFolder;
        // Uses info.OperatorID, so it must come after that field is filled; the operator is part
        // of what the cache file's name is made from.
        info.CacheFile = GetUpdateCacheFileName(QString::fromUtf8(app.AppTitle), info.OperatorID);
        return info;
    };
    env.CheckInternetConnection = [&app](bool silent) {
        return app.Services != nullptr && app.Services->CheckInternetConnection(silent);
    };
    // The main window answers 1 when its selection dialog ran. Without one nobody chose: what
    // the server proposed is not fetched, as when the dialog is closed without a choice.
    env.ChooseGroups = [](TUpdateGroupList& groups) {
        // The message carries the address of the caller's list, so the receiver changes that list
        // itself. It has to be sent, not posted, because the choice is needed when this call
        // returns.
        const intptr_t shown = SendWOCMessage(QByteArray(kMainWindowReceiverName), kUpdateSelectionMessage, 0,
                                              reinterpret_cast<intptr_t>(&groups));
        if (shown != 1)
            groups.ClearSelection();
    };
    env.Notice = [](int kind, const QString& text) {
        // The receiver gets the address of this copy, which lives only until the lambda returns;
        // it must not keep the pointer.
        QString copy = text;
        SendWOCMessage(QByteArray(kMainWindowReceiverName), kUpdateNoticeMessage, kind,
                       reinterpret_cast<intptr_t>(&copy));
    };
    env.ShowDialog = [&app](const TUpdateDialog& dialog) {
        std::vector<TAppMsgDlgBtn> buttons;
        if (dialog.YesNo)
            buttons = {TAppMsgDlgBtn::bYes, TAppMsgDlgBtn::bNo};
        else
            buttons = {TAppMsgDlgBtn::bOK};
        // The width goes before the height here, the reverse of their order in TUpdateDialog.
        const int answer =
            app.ShowMessageDialogW(dialog.Text, mlLeft, static_cast<uint8_t>(dialog.Kind), buttons, dialog.Width,
                                   dialog.Height);
        return answer == kMrYes || answer == kMrOK;
    };
    env.ReadRegistryText = [&app](const QByteArray& name) {
        return app.RegConfig ? app.RegConfig->GetElement(name, QByteArray()) : QByteArray();
    };
    // Without a registry configuration the value is dropped, and the reader above answers empty
    // text for it.
    env.WriteRegistryText = [&app](const QByteArray& name, const QByteArray& value) {
        if (app.RegConfig)
            app.RegConfig->WriteElement(name, value);
    };
    env.IsProductPageActive = [&app] { return app.IsProductPageActive(); };
    env.BringModalDialogToFront = [] { BringModalDialogToFront(true); };
    // The order workflow the program installs on the application object, asked when the call
    // comes (it may be installed after the controller was made).
    env.StartProductUpdate = m_hooks.StartProductUpdate;
    // A hook given at construction takes precedence over the order workflow. The default looks the
    // workflow up at each call and does nothing while there is none; Login and
    // RestoreSequenceCallback below follow the same pattern.
    if (!env.StartProductUpdate)
        env.StartProductUpdate = [&app](int nextStep, bool progress) {
            if (app.OrderWorkflow)
                app.OrderWorkflow->StartProductUpdate(nextStep, progress);
        };
    env.Login = m_hooks.Login;
    if (!env.Login)
        env.Login = [&app](int nextStep) {
            if (app.OrderWorkflow)
                app.OrderWorkflow->Login(nextStep);
        };
    env.RestoreSequenceCallback = m_hooks.RestoreSequenceCallback;
    if (!env.RestoreSequenceCallback)
        env.RestoreSequenceCallback = [&app] {
            if (app.OrderInterface)
                app.OrderInterface->RestoreSequenceCallback();
        };
    env.OrderThreadCount = [&app] { return app.OrderInterface ? app.OrderInterface->ThreadCount() : 0; };
    env.IsProtocolAborted = [&app] { return app.OrderInterface && app.OrderInterface->IsAborted(); };
    env.RefreshCart = [&app] {
        // False means that no items were removed, which also holds when there is no cart or
        // catalogue to work on.
        if (!app.Cart || !app.Products)
            return false;
        // The new list is built from the cart's present fixed items, so it must be complete before
        // SetFixedItemList replaces them.
        TFixedManagedCartItemList fixed = CreateFixedItemList(*app.Products, &app.Cart->FixedItems);
        app.Cart->SetFixedItemList(std::move(fixed));
        QStringList removed;
        return app.Cart->RefreshProducts(*app.Products, removed);
    };
    env.RecalculateCart = m_hooks.RecalculateCart;
    if (!env.RecalculateCart)
        env.RecalculateCart = [&app] { TCartHandling(app).RecalculateCart(true); };
    env.PostToMainWindow = [&app](int message, intptr_t wParam) {
        PostWOCMessage(app.MainWindowHandle, message, wParam);
    };
    // The page is looked up when the message is posted, so it goes to the page current then, not
    // the one where the run began.
    env.PostToCurrentPage = [&app](int message, intptr_t wParam) {
        PostWOCMessage(app.CurrentPage, message, wParam);
    };
    // The cancel callback can come after Finish has destroyed the controller. It therefore tests
    // m_controller and does not call Controller(), which would make a new one just to cancel
    // nothing.
    env.Progress = [this](uint8_t kind, const QByteArray& caption) {
        PostAppProgress(kind, caption, [this](QObject*) {
            if (m_controller)
                m_controller->CancelRun();
        }, -1);
    };
    env.CheckServerURL = [](const QByteArray& url) { return CheckServerURL(url); };
    env.OpenURL = [](const QByteArray& url) { OpenUrlWithShell(QString::fromUtf8(url)); };
    // The text serves as a lookup key and must hold Latin-1 characters only; others are lost in
    // toLatin1 and the key would no longer match.
    env.Translate = [](const QString& text) { return TranslateText(text.toLatin1()); };
    return env;
}

void TUpdateSetup::Install(TStartupParts& parts)
{
    parts.StartPriceUpdateRun = [this] { Controller().StartPriceUpdateRun(); };
    // The cast keeps the low eight bits: flags of 0x103 arrive as 0x03. The controller is made
    // when one of these functions is first called, not when they are installed.
    parts.StartUpdate = [this](uint32_t flags, bool wait) { Controller().StartUpdate(static_cast<uint8_t>(flags), wait); };
    parts.StartPriceListUpdate = [this] { Controller().StartPriceListUpdate(nullptr); };
    parts.GetCustomUpdateAtStartupMode = [this] { return Controller().GetCustomUpdateAtStartupMode(); };
    // Writes straight to the configuration and needs no controller. Without a configuration the
    // mode is not kept.
    parts.SetCustomUpdateAtStartupMode = [this](int mode) {
        if (m_app.RegConfig)
            m_app.RegConfig->WriteElementInt(kStartupModeValue, mode);
    };
}

void TUpdateSetup::Install(TAppServices& services)
{
    services.Hooks.StartPriceListUpdate = [this] { Controller().StartPriceListUpdate(nullptr); };
    services.Hooks.StartUpdate = [this](uint32_t flags) { Controller().StartUpdate(static_cast<uint8_t>(flags), false); };
}

void TUpdateSetup::InstallGetter()
{
    // Lets Finish clear the getter only if this object installed one.
    m_getterInstalled = true;
    SetUpdateControllerGetter([this]() -> IUpdateController* { return &Controller(); });
}

void TUpdateSetup::Finish()
{
    // The getter goes first, so that nobody can ask for the controller while it is being
    // destroyed. A second call finds the flag cleared and the pointer empty and does nothing,
    // which lets the destructor follow an explicit Finish.
    if (m_getterInstalled) {
        SetUpdateControllerGetter({});
        m_getterInstalled = false;
    }
    m_controller.reset();
}

std::function<bool()> TUpdateSetup::CanPlaceOrderHook()
{
    return [this] { return Controller().CanPlaceOrder(); };
}

} // namespace woc
