#pragma once
// The application object: one instance, reachable from everywhere through GetWOCApp(), holding
// the settings list, the registry configuration, the cart, the catalogue, the order interface
// and the main window, and the two message-dialog entry points every part calls.
//
// This is the object's skeleton: its fields and the services the catalogue and cart build on.
// The start-up sequence that fills it comes later; tests make one directly, install a dialog
// fake and a clock, and fill what they need.
//
// Objects whose classes live in units built later (catalogue, cart, order interface, regional
// settings, validation rules, stock backgrounds, feature restrictions, device check, data
// module) are held through TOwnedPtr: an owning pointer whose deleter the creator supplies, so
// this header needs only their declarations.
//
// Main thread.

#include "app/core/app_settings.h"
#include "app/core/price_texts.h"
#include "foundation/errors/woc_error.h"
#include "foundation/ui/form_utils.h"
#include "foundation/xml/app_info.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QAbstractButton;
class QAction;
class QBuffer;
class QComboBox;
class QLabel;
class QToolButton;
class QWidget;

namespace woc {

class IAppServices;
class IDiscRecorderState;
class TActionTable;
class TProductItem;
class TRegConfiguration;
class TWOCMessage;
class IDirectPrintDialog;
class IAppViewServices;
class ITreeViewServer;
class IImageViewEx;
class IPhotoBookEditor;

class TECResourceManager;
class TProductItemList;
class TCart;
class IOrderInterface;
class TRegionalSettingsList;
class TValidatableFieldsList;
class TBackgroundList;
class TPatentRestrictions;
class TDevCheckHandler;
class TPrjComps;
class TOrderWorkflow;
class TCartItemData;

// An owning pointer to an object of a class this unit need not know; the creator, which knows
// the class, passes the deleter: TOwnedPtr<TCart>(cart, [](TCart* c) { delete c; }).
template <class T>
using TOwnedPtr = std::unique_ptr<T, void (*)(T*)>;
template <class T>
TOwnedPtr<T> NoOwnedPtr()
{
    return TOwnedPtr<T>(nullptr, [](T*) {});
}

// Buttons with captions of their own are TCustomButtonRec of foundation/ui/form_utils.h
// (caption as byte text, modal result): one record for both dialogs.

// Kinds of the message dialog.
enum TAppMsgDlgKind : uint8_t { mkWarning = 0, mkError = 1, mkInformation = 2, mkConfirmation = 3, mkAdvice = 4 };
// Layouts: 0..2 the text as an HTML body (left, centred, right), 3 an HTML document, 4 an HTML file.
enum TAppMsgDlgLayout : uint8_t { mlLeft = 0, mlCenter = 1, mlRight = 2, mlHtml = 3, mlHtmlFile = 4 };
// Text from outside the program (a file name, a reader's reason) as the text of a message laid
// out 0..2: those layouts read the text as HTML, so "<" and "&" are escaped and line breaks kept,
// and nothing of the text is lost or taken for markup.
QString PlainMessageText(const QString& text);
// Modal results.
constexpr int kMrCancel = 2;
constexpr int kMrRetry = 4;
constexpr int kMrYes = 6;
constexpr int kMrNo = 7;
constexpr int kMrSave = 100;
constexpr int kMrDontSave = 101;

struct TMessageDialogParams {
    QByteArray Title;
    uint8_t Layout = mlLeft;
    uint8_t Kind = mkInformation;
    std::vector<TAppMsgDlgBtn> Buttons;
    int32_t Width = 0;  // applied above 100
    int32_t Height = 0; // applied above 100
    QByteArray CheckBoxCaption;
    QByteArray DontShowKey;
    std::vector<TCustomButtonRec> CustomButtons;
};

using TDialogCallback = std::function<int(const QByteArray& text, const TMessageDialogParams& params)>;
using TDialogCallbackW = std::function<int(const QString& text, const TMessageDialogParams& params)>;
// The main window's page dispatcher: the action number and its argument list; false for numbers
// it does not know.
using TActionCallback = std::function<bool(int32_t action, const QStringList& arguments)>;
using TTextCallback = std::function<QString(const QByteArray& key)>;
using TCartChangedCallback = std::function<void()>;

// The base of the application object; it declares no virtual operations.
class TWOCCommonBase {
public:
    TWOCCommonBase() = default;
    ~TWOCCommonBase() = default;
    TWOCCommonBase(const TWOCCommonBase&) = delete;
    TWOCCommonBase& operator=(const TWOCCommonBase&) = delete;
};

class TWOCFont; // default fonts of the photo book

class TWOCApp : public TWOCCommonBase {
public:
    struct TOptions {
        uint8_t DefaultProtocolNumber = 5;
        // The clock of date rules (business days); empty: the system clock.
        std::function<QDateTime()> Clock;
        // Whether a path lies on a fixed drive; empty: IsFixedDrivePath.
        std::function<bool(const QString& path)> FixedDriveQuery;
    };

    // Becomes the process-wide application object. Makes the settings list; nothing else.
    TWOCApp();
    explicit TWOCApp(TOptions options);
    ~TWOCApp();

    // Reads the settings sources in order (see app_settings.h) through the resource manager.
    void LoadSettings(TECResourceManager& resources, const QString& programFolder);

    // ---- Settings answers, registry-key placeholders and switches (app_switches.cpp) ----
    // The value; the default when it is empty.
    QByteArray GetSettingDef(const QByteArray& name, const QByteArray& def) const;
    // "0"/"1" or "False"/"True" in any letter case, else the default.
    bool GetBoolSetting(const QByteArray& name, bool def) const;
    // A text that is no integer gives the default.
    int32_t GetIntSetting(const QByteArray& name, int32_t def) const;
    // The operator of the first WIPE protocol entry of "XChg.dat" that has one: true when its id
    // is not 0 and it names a locale.
    bool ReadWipeOperator(int64_t& operatorId, QString& locale);
    // "{Operator-ID}" (masked) and "{Locale}" in "regmainkey", "regacckey" and "regverkey".
    void ReplaceRegistryKeyPlaceholders();
    // The soft and hard order value limits; true when the order may be sent. The total comes
    // from OrderTotalFunc; a total that cannot be had does not pass.
    bool CheckOrderValueLimits();
    // Slot 0 and 1: the two default photo book fonts. Any failure gives the fallback font.
    void LoadDefaultFont(TWOCFont& font, uint8_t& alignment, int slot, const TWOCFont& fallback);
    void SaveDefaultFont(const TWOCFont& font, uint8_t alignment, int slot);
    void LoadVPStyles(bool onlyWhenEmpty);
    int ReadLayoutRecalcMode();
    void SetVirtualSaveMode(const QByteArray& value);
    bool IsDirectPrintingEnabled() const;
    QByteArray GetImageFormatSet() const;
    bool IsCouponShown() const;
    // Multisession mode (1 allowed, 2 not), the disc-change mark (cleared), DVDs allowed.
    void ApplyDiscRecorderSettings(uint8_t& multisessionMode, bool& discChanged, bool& allowDVD) const;
    void ApplyMinConstraints(QWidget& widget) const;
    void HidePriceLabels(const std::vector<QWidget*>& labels) const;
    void ApplyZoomSliderVisibility(QWidget& slider) const;
    int32_t GetDiscountQuantityDiff() const;
    int32_t GetShippingRebatePriceDiff() const;
    bool IsJpeg2000ControlsShown() const;
    bool UseStaticPriceListPage() const;
    int32_t GetMaxPicturesPerPrintDef() const;
    void ApplyTransportTimeout() const;
    bool IsPasswordRetrievalWithQuestion() const;
    bool IsPrintTransferOptimized() const;
    // 0 force, 1 ask, 2 off.
    int GetFileAssociationCheckMode() const;
    int32_t GetMinPasswordLength() const;
    bool IsMailDomainFilterActive(bool onlineOrder) const;
    bool IsLoginInExcludedMailDomain(bool onlineOrder) const;
    // The exhibition folder named by "{Data}\ExpoMode.dat", handed to the setter (the order
    // interface's SetExpoModeFolder) when it exists and is writable.
    void ReadExpoMode(const std::function<void(const QString&)>& setExpoModeFolder) const;

    // The design resources the placeholders and styles are read from; none: the process-wide
    // manager.
    TECResourceManager* Resources = nullptr;
    // The order total with shipping and payment fee; false when it cannot be computed.
    std::function<bool(double& total)> OrderTotalFunc;
    uint8_t VirtualSaveMode = 0; // 0 none, 1 session, 2 option

    // ---- Message dialogs ----
    // The installed dialog's answer; 0 and nothing shown while none is installed. Any thread may ask:
    // the dialog runs in the main thread and the caller waits for it.
    int ShowMessageDialog(const QByteArray& text, uint8_t layout, uint8_t kind, std::vector<TAppMsgDlgBtn> buttons,
                          int32_t width, int32_t height, const QByteArray& checkBoxCaption = {},
                          const QByteArray& dontShowKey = {}, const std::vector<TCustomButtonRec>& customButtons = {});
    int ShowMessageDialogW(const QString& text, uint8_t layout, uint8_t kind, std::vector<TAppMsgDlgBtn> buttons,
                           int32_t width, int32_t height, const QByteArray& checkBoxCaption = {},
                           const QByteArray& dontShowKey = {}, const std::vector<TCustomButtonRec>& customButtons = {});
    // The dialogs under a title of the caller's own instead of the application's.
    int ShowTitledMessageDialog(const QByteArray& title, const QByteArray& text, uint8_t layout, uint8_t kind,
                                std::vector<TAppMsgDlgBtn> buttons, int32_t width = 0, int32_t height = 0);
    int ShowTitledMessageDialogW(const QByteArray& title, const QString& text, uint8_t layout, uint8_t kind,
                                 std::vector<TAppMsgDlgBtn> buttons, int32_t width = 0, int32_t height = 0);
    // Reverses the buttons when ReverseDialogButtons is set and there are two or more.
    void ArrangeDialogButtons(std::vector<TAppMsgDlgBtn>& buttons) const;

    // ---- Actions, page hooks and notices (woc_app_actions.cpp, woc_app_notices.cpp) ----
    // Fills ActionTable with the program's named actions.
    void BuildActionTable();
    // Runs a call text: a named action, else a web address ("://" at position 1 to 6) opened
    // with the shell; false for the address and for unknown names.
    bool ExecuteActionText(const QString& callText);
    // The same for a byte text (ANSI, or marked UTF-8).
    bool ExecuteActionTextA(const QByteArray& callText);
    // Performs the application's own numbers and hands the others to ActionCallback; false when
    // refused or when no ActionCallback is installed for a number that needs it.
    bool ExecuteAction(int32_t action, const QString& arguments);
    bool ParseActionText(const QString& callText, int32_t& action, QString& arguments) const;
    bool ComposeActionText(int32_t action, const QString& arguments, QString& callText) const;
    QString NormalizeActionText(const QString& callText) const;
    bool HandleHtmlLink(const QByteArray& linkText);
    // Asks the current page (message 1126, wParam the reason) whether it may be left.
    bool CanLeavePage(int32_t reason);
    bool CanAddProductById(const QByteArray& fullId);
    // CanAddProductById and the quantity limit of the product's group (max_products_count).
    bool CanAddProductNamed(const QByteArray& fullId);
    // The lab's limit of pieces per top-level group (max_products_count, default 99) and the
    // pieces the cart holds of the product's group (fixed items aside). Every place that adds or
    // changes pieces keeps to it, as entering a product does.
    int32_t GroupPieceLimit() const;
    int32_t GroupPieces(const QByteArray& fullId) const;
    // "With %s you can order a maximum of %d pieces. " for the product's group.
    void ShowGroupPieceLimit(const QByteArray& fullId);
    void ReturnAfterAddProduct();
    bool NoCartRefreshDueToUpdate(const TCartItemData* item);
    void StartDeviceImport();
    void EditCartItem(TCartItemData* item, bool newDocument);
    void OpenPhotobookFile(const QString& fileName, bool newDocument);
    void ShowImageRotationWizard();
    void ShowPrintsWizard(int32_t number);
    // Page viewer hooks.
    QByteArray ExpandViewerText(const QByteArray& text) const;
    bool IsCatalogueLoaded() const;
    bool IsKnownProduct(const QString& fullId) const;
    QString ExpandDesignText(const QByteArray& text) const;
    // The picture preview of a view (an IThumbViewItems or IImageViewSelection).
    void ShowPicturePreview(QObject* view, bool force);
    void UpdatePicturePreview(QObject* view, bool force);
    void HidePicturePreview();

    bool CheckCDRecorder(bool shortForm);
    void ShowJpeg2000Help();
    bool QuerySaveOnExit();
    // The handler file users call for a missing picture file: answer 4 retry, 2 cancel.
    void ReportMissingFile(const QString& fileName, int& answer);
    void SetMissingFileReported(bool flag);
    bool WaitForBlankCD();
    // The taskbar window's menu and move hook have no counterpart on the desktops we run on.
    void InstallApplicationWindowHook();
    void ShowMainForm();

    // ---- Pages, application messages and picture views (woc_app_pages.cpp, woc_app_views.cpp,
    // woc_app_services.cpp) ----
    // Message 1398: the current page first when no modal dialog is open (an answer above 0
    // wins), else the error dialog.
    void HandleAppMessage(TWOCMessage& message);
    using TPageFactory = std::function<QWidget*(QWidget* host)>;
    // Shows a page frame in the host panel, making it once into `page` (client-aligned there by
    // its property "Align", for the form geometry); nullptr when the current page refused to be
    // left (`leaveRefused` then true).
    QWidget* ShowPage(QWidget* hostPanel, QPointer<QWidget>& page, int32_t reason, bool checkLeave,
                      const TPageFactory& makePage, bool* leaveRefused = nullptr);
    void LeavePage();
    bool IsProductPageActive();
    // A design resource's whole content; raises as the resource manager does when missing.
    QByteArray LoadResourceText(const QString& name) const;
    std::unique_ptr<QBuffer> OpenResourceStream(const QString& name) const;
    bool IsFontCompatibilityCheckOn() const { return FontCompatibilityCheck; }
    // Home printing of a saved photo book through the installed direct print dialog maker; the
    // dialog is shown only when it could be prepared, and freed in every case.
    void ShowDirectPrintDialog(const QString& documentFile, int32_t currentPage, double printScale);
    // Picture views and the folder tree.
    ITreeViewServer* GetTreeViewServer();
    void ApplyDefaultTreeLocation();
    // The tree view bound to the server; opening a folder in it (pending until one is bound).
    void RegisterTreeView(QWidget* treeView, bool openRememberedPath);
    bool IsRegisteredTreeView(const QWidget* treeView);
    bool ShowFolderInTree(const QString& folder);
    // The picture-source button: caption and icon of the tree's root, its menu and its entries.
    void UpdateSourceButton(QAbstractButton* button);
    void BuildSourceMenu(QToolButton* button);
    void SourceMenuClick(QObject* sender);
    // The count label is a plain or a styled label (IECLabel).
    void UpdateSelectionCaptions(IImageViewEx* view, QWidget* countLabel, QAbstractButton* removeButton,
                                 QAbstractButton* addButton, QAction* removeAction, QAction* addAction);
    void AddRotationBar(QWidget* panel, IImageViewEx* view);
    // With `horizontal_separation_of_imageview_and_treeview`: the tree on top, the splitter (our
    // own, with its "Style" and "Align" properties) below it, the control filling the rest.
    void ApplyViewSeparation(QWidget* treeView, QWidget* splitter, QWidget* control);
    void ClearAvailableInDesignMode(QWidget* control);
    QString TranslateSourceCaption(const char* caption) const;
    void SetActiveImageView(IImageViewEx* view);
    void ApplyViewGrouping(bool force);
    void NotifyViewSettingsChanged();
    void NotifySourceChanged();
    QString GetImageHintText(const QString& fileName, const QString& hint) const;
    void DrawFileUsageMark(const QString& fileName, int left, class QPainter& canvas, int top, int width, int height) const;
    void RefreshRotationControl();
    // Installed by the units that own them (tests: fakes).
    IAppViewServices* ViewServices = nullptr;
    IPhotoBookEditor* PhotoBookEditor = nullptr;
    std::function<std::unique_ptr<IDirectPrintDialog>()> MakeDirectPrintDialog;
    ITreeViewServer* TreeViewServer = nullptr;
    IImageViewEx* ActiveImageView = nullptr;

    std::unique_ptr<TActionTable> ActionTable;
    bool PicturePreviewShown = false;
    // Installed by the program entry (tests: fakes); none installed means none available.
    IAppServices* Services = nullptr;
    std::function<IDiscRecorderState*()> GetDiscRecorder;

    // ---- Quality rating ----
    int32_t GetQualityLevel(int32_t widthMM, int32_t heightMM, int32_t levels, int32_t pixelHeight,
                            int32_t pixelWidth, float correctionFactor, float dotsPerMM) const;
    void GetQualityWarning(int32_t widthMM, int32_t heightMM, QByteArray& text, QImage& picture, bool& warn,
                           int32_t pixelHeight, int32_t pixelWidth, float correctionFactor, float dotsPerMM) const;

    // ---- Prices (through the installed price source) ----
    void GetPriceList(const TProductItem* product, TPriceListEntries& list) const;
    void GetEffectivePriceList(const TProductItem* product, TPriceListEntries& list) const;

    TOrderWorkflow* OrderWorkflow = nullptr; // installed by the program; none: no order yet
    // The one-shot request to abort the running order operation: the protocol takes it over
    // into its own abort flag at its next check and clears it. Any thread.
    std::atomic<bool> AbortRequest{false};
    std::function<void()> ProgressCancelCallback;
    // The application's clock.
    QDateTime Now() const;

    // ---- Fields ----
    TSettingsList Settings;
    TOwnedPtr<TProductItemList> Products;
    TOwnedPtr<TCart> Cart;
    std::unique_ptr<TRegConfiguration> RegConfig;
    TOwnedPtr<IOrderInterface> OrderInterface; // the implementation the program installs
    uint8_t ProtocolNumber = 5; // 0 XTCI, 5 WIPE, 6 the Merlo variant of WIPE
    TOwnedPtr<TRegionalSettingsList> RegionalSettings;
    TOwnedPtr<TValidatableFieldsList> ValidationRules;
    TOwnedPtr<TBackgroundList> Backgrounds;
    TOwnedPtr<TPatentRestrictions> PatentRestrictions;
    TAppInfo AppInfo;
    std::unique_ptr<QObject> DebugEvents;
    TOwnedPtr<TDevCheckHandler> DevCheck;
    QImage PictureAddedMark;
    QImage WarningMark;
    QWidget* MainForm = nullptr;
    QObject* MainWindowHandle = nullptr;
    TOwnedPtr<TPrjComps> DataModule;
    QString UserName;
    QByteArray AppTitle = "Vantilo";
    QByteArray LoginName;
    QByteArray ClientID;
    QByteArray AffiliateID;
    QByteArray CountryISO;
    QByteArray LanguageISO;
    QString HelpFile;
    bool HelpFileExists = false;
    bool HelpContextSensitive = true;
    QString DataFolder;
    bool PriceUpdateMode = false;
    // The order's pictures go as JPEG 2000 (registry value and administrator rights).
    bool OrderJpeg2000 = false;
    bool ShopUpdateMode = false;
    QStringList AutoSaveIntervals;
    bool ReverseDialogButtons = false;
    bool FontCompatibilityCheck = false;
    bool WizardCanChangeFormat = true;
    // Silent mode (a book generated from the command line): the editors ask nothing, and every
    // question counts as answered Yes.
    bool IsSilent = false;
    bool SkipTour = false;
    uint8_t PricelistMode = 255; // -1 stored in a byte
    TActionCallback ActionCallback;
    TTextCallback TextCallback;
    TDialogCallback DialogCallback;
    TDialogCallbackW DialogCallbackW;
    TCartChangedCallback CartChangedCallback;
    bool CartModified = false;
    bool MainWindowReady = false;
    QWidget* CurrentPage = nullptr;
    QWidget* PreviousPage = nullptr;
    bool MissingFileReported = false;

private:
    void PicturePreviewStep(int32_t action, QObject* view, bool force);
    TMessageDialogParams MakeParams(uint8_t layout, uint8_t kind, std::vector<TAppMsgDlgBtn> buttons, int32_t width,
                                    int32_t height, const QByteArray& checkBoxCaption, const QByteArray& dontShowKey,
                                    const std::vector<TCustomButtonRec>& customButtons) const;

    std::function<QDateTime()> m_clock;
    std::function<bool(const QString& path)> m_fixedDriveQuery;
    // The number of the other programs' "do not auto-play" request, registered at start.
    int AutoPlayMessage = 0;
};

// The process-wide application object; nullptr before it is made and after it is freed.
TWOCApp* GetWOCApp();

} // namespace woc
