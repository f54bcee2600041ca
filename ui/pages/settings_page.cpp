/*
 * Builds the settings page with its four tabs, fills it from the lab's configuration and writes it
 * back on OK. The constructor creates the pages and controls, sets their visibility by the
 * settings and connects the change signals last. A refresh message runs OnShow, which reads the
 * registry and fills the controls while m_loading keeps those changes from counting as the user's.
 * After that FormChange marks an edited control by raising its Tag number. OK passes the whole
 * frame to TSettingsStorage and afterwards stores the device detection choice and the pictures
 * folder itself; Cancel closes without writing.
 */
#include "ui/pages/settings_page.h"

#include "app/core/app_message_box.h"
#include "app/catalogue/product_item.h"
#include "app/core/action_table.h"
#include "app/core/language_texts.h"
#include "app/core/picture_views.h"
#include "app/core/reg_configuration.h"
#include "app/core/update_controller.h"
#include "app/core/woc_app.h"
#include "app/order/input_validation.h"
#include "app/order/settings_storage.h"
#include "browser/devices/dev_check_handler.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_text_controls.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/messages/progress.h"
#include "foundation/text/utf8_text.h"
#include "foundation/ui/form_utils.h"
#include "foundation/ui/url_opener.h"
#include "ordering/wipe/payment_page_message.h"
#include "ui/shell/shell_styles.h"

#include <QDialog>
#include <QHideEvent>
#include <QKeySequence>
#include <QMenu>
#include <QShortcut>
#include <QStandardPaths>

#include <memory>

namespace woc {

namespace {

// Qt property that holds a control's number. FormChange raises it by kSettingsTagChanged on the
// first edit; the three device detection radio buttons use it for the state they stand for.
constexpr char kTagProperty[] = "Tag";
constexpr int kWidth = 560;
constexpr int kHeight = 470;
// The page covers 84 to 404 (84 + 320) and the tabs stand directly above it from 52 (84 - 32). The
// bottom row starts at 470 - 46 = 424, so a higher page must also make room there.
constexpr int kPageTop = 84;
constexpr int kTabHeight = 32;
constexpr int kPageHeight = 320;
// Shown with one button of every kind, so a designer sees them all placed.
constexpr char kInfoBoxDesignerText[] =
    "DESIGNER: You can only change style and vertical position (top) of the Buttons. Visibility and horizontal "
    "position (left) of the buttons is automatically set, as well as the size of the dialog itself.";

// Runs a handler and logs a std::exception under the given name instead of letting it out. Qt does
// not support exceptions that leave a slot or an event handler, so handlers that may throw are
// wrapped in this. Other thrown types are not caught.
template <class F>
void Guarded(const char* where, F&& act)
{
    try {
        act();
    } catch (const std::exception& e) {
        LogMessage(QByteArray(where) + ": " + e.what());
    }
}

void SelectItemText(TECComboBox* combo, const QString& text)
{
    // findText gives -1 for a text that is not in the list, and index -1 leaves the combo without
    // a selection. A stored undo count of 7 therefore shows an empty box, as the list has only 1,
    // 5, 10, 15, 20 and 25.
    combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly));
}

// A caption in the lab's language: the lab's texts name it by the design text, which stays
// where they do not.
QByteArray Caption(const char* key)
{
    return LanguageTextOrKey(QByteArray(key)).toUtf8();
}

} // namespace

// May be null, so callers test the result before they use it.
TWOCApp* TSettingsFrame::App() const
{
    return m_services.App();
}

// Null when there is no application or it has no configuration yet. The application keeps
// ownership; the pointer is only for use on the spot.
TRegConfiguration* TSettingsFrame::Config() const
{
    TWOCApp* app = App();
    return app ? app->RegConfig.get() : nullptr;
}

// A missing setting and a missing application both give an empty text, so the comparison at the
// caller decides the default: "show_tour" counts as on unless it is "0", "usedevcheck" as off
// unless it is "true".
QByteArray TSettingsFrame::TextSetting(const char* name) const
{
    TWOCApp* app = App();
    return app ? app->GetSettingDef(name, QByteArray()) : QByteArray();
}

// Stores the start state and, for an administrator, adjusts the autorun entry to match. State 2
// with a known program turns the entry on, states 0 and 1 turn it off even with an empty program
// name, and state 2 without a program leaves the entry alone. Without administrator rights only
// "DD State" is written.
void StoreDeviceDetectionStart(TRegConfiguration& config, int state, const QString& detectorProgram)
{
    config.OpenRegistry(QByteArray(), true);
    config.WriteElementInt("DD State", state);
    // No program known: an entry cannot be made, but one left from before still goes.
    if (config.IsAdmin && (state != 2 || !detectorProgram.isEmpty()))
        config.SetAutorun(QString::fromLatin1(kDeviceDetectionRunName), detectorProgram, state == 2);
    config.CloseRegistry();
}

// Returns the text unchanged when it is a plain decimal number, otherwise "0". "8080" stays, and
// so does "08"; an empty text, "-5", "80a" and a number too long for 64 bits all become "0". Since
// "0" is itself accepted, repairing twice changes nothing, and FormChange relies on that to end
// its recursion.
QString RepairProxyPort(const QString& text)
{
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    // Digits only: the field takes no sign, blank or other number form.
    for (QChar c : text)
        if (!c.isDigit() || c.unicode() > 127)
            ok = false;
    return ok && value >= 0 ? text : QStringLiteral("0");
}

TSettingsFrame::TSettingsFrame(TPageServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("SettingsFrame"));
    MarkAsFrame(this, QStringLiteral("TSettingsFrame"));
    resize(kWidth, kHeight);
    // Held while the controls are made and released by hand further down, before
    // RefreshButtonLooks runs and the tab widths are read.
    auto building = std::make_unique<TFormBuildGuard>(this);

    BackgroundPanel = MakeBackgroundPanel(this);
    HeaderButton = MakeHeaderButton(BackgroundPanel, "Settings", "Settings");

    const auto button = [this](QWidget* parent, const char* name, const char* style, const char* caption,
                               const QRect& bounds) {
        return MakeButton(parent, name, style, caption, bounds, "Grey");
    };
    // Tabs standing on the page they show, one beside the other.
    constexpr int tabTop = kPageTop - kTabHeight;
    OrderTabButton = button(BackgroundPanel, "OrderTabButton", "Grey", "Order", QRect(10, tabTop, 120, kTabHeight));
    ConnectTabButton =
        button(BackgroundPanel, "ConnectTabButton", "Grey", "Internet", QRect(130, tabTop, 120, kTabHeight));
    UpdateTabButton =
        button(BackgroundPanel, "UpdateTabButton", "Grey", "Software", QRect(250, tabTop, 120, kTabHeight));
    DevDetectionTabButton = button(BackgroundPanel, "DevDetectionTabButton", "Grey", "Device Detection",
                                   QRect(370, tabTop, 168, kTabHeight));
    // The order has to match the order in which the pages are made below: ShowTab uses one index
    // for both lists, and it treats 0 as the order page and 3 as device detection.
    m_tabButtons = {OrderTabButton, ConnectTabButton, UpdateTabButton, DevDetectionTabButton};
    for (int i = 0; i < 4; ++i)
        m_tabButtons[size_t(i)]->OnClick = [this, i](QObject*) { Guarded("TSettingsFrame.TabClick", [this, i] { ShowTab(i); }); };

    PageControl = new TECPanel(BackgroundPanel);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->SetStyle(PickStyle("panel", "Box", "Standard"));
    SetBounds(PageControl, QRect(10, kPageTop, kWidth - 20, kPageHeight));
    // Each call appends to m_pages, so the order of the four calls below fixes the tab indexes.
    // All pages share the same bounds, and ShowTab leaves just one of them visible.
    const auto page = [this](const char* name) {
        auto* p = new TECPanel(PageControl);
        p->setObjectName(QString::fromLatin1(name));
        p->SetStyle(PickStyle("panel", "Box", "Standard"));
        SetBounds(p, QRect(0, 0, kWidth - 20, kPageHeight));
        m_pages.push_back(p);
        return p;
    };
    OrderPage = page("OrderPage");
    ConnectPage = page("ConnectPage");
    UpdatePage = page("UpdatePage");
    DevDetectionPage = page("DevDetectionPage");
    // The build methods use the pages as parents of their controls, so they can only run once all
    // four pages exist.
    BuildOrderPage();
    BuildConnectPage();
    BuildUpdatePage();
    BuildDevDetectionPage();

    // The row is laid out from both edges. OK starts at 560 - 218 = 342 and ends at 442, Cancel
    // follows after a gap of 8 at 450 and ends 10 before the right edge. The debug button ends at
    // 118 + 190 = 308, which leaves 34 free before OK.
    const int bottom = kHeight - 46;
    HelpButton = button(BackgroundPanel, "HelpButton", "Bottom_Blank", "Help", QRect(10, bottom, 100, 34));
    DebugDlgButton =
        button(BackgroundPanel, "DebugDlgButton", "Bottom_Blank", "Debug: Dialoge anpassen", QRect(118, bottom, 190, 34));
    OKButton = button(BackgroundPanel, "OKButton", "Bottom_Blank", "OK", QRect(kWidth - 10 - 100 - 8 - 100, bottom, 100, 34));
    OKButton->SetStyle(PickStyle("button", "Bottom_Blank", "Green"));
    OKButton->SetDefault(true);
    CancelButton = button(BackgroundPanel, "CancelButton", "Bottom_Blank", "Cancel", QRect(kWidth - 10 - 100, bottom, 100, 34));
    CancelButton->SetCancel(true);
    HelpButton->OnClick = [this](QObject*) {
        Guarded("TSettingsFrame.HelpButtonClick", [this] {
            if (TWOCApp* app = App())
                app->ExecuteAction(kActHelp, QStringLiteral("2"));
        });
    };
    OKButton->OnClick = [this](QObject*) { Guarded("TSettingsFrame.OKButtonClick", [this] { OKButtonClick(); }); };
    CancelButton->OnClick = [this](QObject*) { CancelButtonClick(); };

    // Only for adjusting the dialogs' layouts while designing.
    DebugDlgButton->setVisible(IsDebugMode());
    auto* debugMenu = new QMenu(this);
    debugMenu->setObjectName(QStringLiteral("DebugDlgPopupMenu"));
    // The lambda keeps the argument as a bare pointer and reads it only when the entry is chosen,
    // so callers must pass string literals or other text that outlives the menu. The same holds
    // for the text of progressAction.
    const auto debugAction = [this, debugMenu](const char* caption, int32_t action, const char* argument) {
        QObject::connect(debugMenu->addAction(QString::fromUtf8(caption)), &QAction::triggered, debugMenu,
                         [this, action, argument] {
                             if (TWOCApp* app = App())
                                 app->ExecuteAction(action, QString::fromLatin1(argument));
                         });
    };
    // The progress window in each of its looks; its Cancel ends it as it ends any progress.
    const auto progressAction = [debugMenu](const char* caption, uint8_t kind, const char* text) {
        QObject::connect(debugMenu->addAction(QString::fromUtf8(caption)), &QAction::triggered, debugMenu,
                         [kind, text] { PostAppProgress(kind, QByteArray(text), {}, 0.0f); });
    };
    progressAction("Progress-Dlg - ImageView", 10, "psLoadImageView");
    progressAction("Progress-Dlg - Dateioperation", 9, "psCartAction");
    progressAction("Progress-Dlg - Serverkomm.", 3, "psNetProgress");
    QObject::connect(debugMenu->addAction(QStringLiteral("Info-Dialog anpassen")), &QAction::triggered, debugMenu,
                     [this] {
                         TWOCApp* app = App();
                         if (!app)
                             return;
                         // Collects the button kinds by counting through their numeric values,
                         // which relies on the enum running without gaps from bYes to bSkip. A
                         // kind added after bSkip would not appear in this dialog.
                         std::vector<TAppMsgDlgBtn> every;
                         for (int kind = int(TAppMsgDlgBtn::bYes); kind <= int(TAppMsgDlgBtn::bSkip); ++kind)
                             every.push_back(static_cast<TAppMsgDlgBtn>(kind));
                         app->ShowMessageDialogW(QString::fromLatin1(kInfoBoxDesignerText), mlLeft, mkInformation,
                                                 every, 1024, 0);
                     });
    debugAction("Passwort vergessen", kActForgottenPassword, "");
    debugAction("AutoSave-Dlg", kActAutoSaveDialog, "");
    debugAction("OnlineUpdate-Item", kActItemUpdate, "TFrameItemUpdate");
    debugAction("Rotation-InfoBar", kActItemUpdate, "TFrameImageRotationControl");
    // The payment page as the lab's payment opens it, without an address to go to.
    QObject::connect(debugMenu->addAction(QStringLiteral("OnlinePayment-Dlg (FormBasedPayment)")), &QAction::triggered,
                     debugMenu, [] { PostPaymentPageMessage(true, QByteArray()); });
    // The import is started first and the settings close afterwards with the same result as
    // Cancel, so edits made on the page are not stored.
    QObject::connect(debugMenu->addAction(QStringLiteral("ImageImport (DeviceDetection)")), &QAction::triggered, this,
                     [this] {
                         if (TWOCApp* app = App())
                             app->ExecuteAction(kActDeviceImport, QString());
                         CloseDialog(2);
                     });
    DebugDlgButton->OnClick = [this, debugMenu](QObject*) {
        debugMenu->popup(DebugDlgButton->mapToGlobal(QPoint(0, DebugDlgButton->height())));
    };

    // Ctrl+Alt+V shows the file version. The context limits the shortcut to times when the
    // keyboard focus is in this frame or one of its children, so it does not act in other windows.
    auto* versionKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_V), this);
    versionKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(versionKey, &QShortcut::activated, this, [this] { Guarded("TSettingsFrame.FileVersion", [this] { ShowFileVersion(); }); });

    // Kept as a replaceable function and called only on OK, so the detector's path is looked up
    // when it is needed. OKButtonClick also accepts an empty function and then passes on an empty
    // path.
    DetectorProgram = [] { return DefaultDevCheckEndpoints().DetectorProgram; };

    // Visibility by the settings.
    const bool jp2k = m_services.BoolSetting("jp2k_show_controls", true);
    JPG2000->setVisible(jp2k);
    JPG2000InfoButton->hide();
    ShowTour->setVisible(TextSetting("show_tour") != "0");
    AutoDisconnect->setVisible(m_services.BoolSetting("support_auto_disconnect", false));
    const bool customPath = m_services.BoolSetting("supportcustomownpicturespath", true);
    // The casts give the braced list a single element type; with three different control classes
    // the loop would not compile.
    for (QWidget* w : {static_cast<QWidget*>(CustomPathLabel), static_cast<QWidget*>(CustomPicturePathEdit),
                       static_cast<QWidget*>(CustomPathButton)})
        w->setVisible(customPath);
    // Only the tab button is hidden; the page keeps its index 3. As this is the last button in the
    // row, hiding it leaves no gap between the others.
    DevDetectionTabButton->setVisible(TextSetting("usedevcheck").compare("true", Qt::CaseInsensitive) == 0);

    if (TWOCApp* app = App()) {
        VersionLabel->SetLabelCaption(app->AppInfo.ProductVersion);
        FileVersionLabel->SetLabelCaption(app->AppInfo.FileVersion);
        if (!(IsDebugMode() && app->AppInfo.LegalCopyright.isEmpty()))
            CopyrightLabel->SetLabelCaption(app->AppInfo.LegalCopyright);
        // The print formats of the catalogue (the list is hidden in the designed layout).
        TProductItem* prints = nullptr;
        // FindByFullId hands the item back through its second argument, so the pointer is tested
        // as well as the result. Without a "Prints" group the format list simply stays empty.
        if (app->Products && app->Products->FindByFullId("Prints", prints) && prints && prints->Children) {
            QStringList names;
            QList<intptr_t> objects;
            for (int i = 0; i < prints->Children->GetCount(); ++i) {
                TProductItem* item = prints->Children->GetItem(i);
                names << item->DisplayName;
                // Names and addresses are added in step, so entry i of one list belongs to entry i
                // of the other. The combo gets the items' plain addresses as numbers and does not
                // own them; they are of use only as long as the catalogue's items live.
                objects << reinterpret_cast<intptr_t>(item);
            }
            StdFormat->AssignWideItems(names, objects);
        }
        QuelmoLinkButton->SetCaption(app->GetSettingDef("websiteurl", QByteArray()));
    }
    // Connected only after the controls have their lists and first values, because m_loading is
    // not set here and filling them later would mark them as edited.
    ConnectChanges();
    ShowTab(0);
    building.reset();
    RefreshButtonLooks(this);
    // The tab buttons take their captions' widths: one row, close together.
    int x = 10;
    // Runs after the looks are refreshed, since it reads the final widths. A first tab 90 wide
    // would put the second at 10 + 90 + 4 = 104.
    for (TECButton* tab : m_tabButtons) {
        tab->move(x, tab->y());
        x += tab->width() + 4;
    }
}

TSettingsFrame::~TSettingsFrame() = default;

void TSettingsFrame::BuildOrderPage()
{
    const auto label = [this](const char* name, const char* style, const char* caption, const QRect& bounds) {
        return MakeLabel(OrderPage, name, style, Caption(caption), bounds);
    };
    // The tag must be set before ConnectChanges, as FormChange adds its mark to whatever number it
    // finds there.
    const auto combo = [this](const char* name, int tag, const QRect& bounds) {
        auto* c = new TECComboBox(OrderPage);
        c->setObjectName(QString::fromLatin1(name));
        c->SetStyle("Standard");
        c->setProperty(kTagProperty, tag);
        SetBounds(c, bounds);
        return c;
    };
    const auto check = [this](const char* name, const char* caption, const QRect& bounds) {
        auto* c = new TECCheckBox(OrderPage);
        c->setObjectName(QString::fromLatin1(name));
        c->SetStyle("Standard");
        c->SetCaption(Caption(caption));
        c->setProperty(kTagProperty, 6);
        SetBounds(c, bounds);
        return c;
    };
    constexpr int lx = 12, cx = 300, cw = 220;
    label("PhotosTitle", "Title", "Photos", QRect(lx, 8, 240, 20));
    // Label and list take the same place as the default quantity below, so only one of the two
    // pairs can be shown at a time. The hidden ones are still created because ConnectChanges and
    // FillControls use them without a null test.
    StdFormatLabel = label("StdFormatLabel", "Standard", "Standard format default for orders:", QRect(lx, 32, 280, 20));
    StdFormat = combo("StdFormat", 7, QRect(cx, 30, cw, 24));
    StdFormatLabel->hide();
    StdFormat->hide();
    StdQuantityLabel = label("StdQuantityLabel", "Standard", "Default quantity of prints per photo:", QRect(lx, 32, 280, 20));
    StdQuantity = combo("StdQuantity", 1, QRect(cx, 30, 80, 24));
    // The entries are the bare numbers because FillControls selects by text: a stored 3 is looked
    // up as "3".
    for (int i = 1; i <= 10; ++i)
        StdQuantity->addItem(QString::number(i));
    ExtTypes = check("ExtTypes", "Display BMP, TIFF, PNG, JP2 formats in folders.", QRect(lx, 60, 500, 20));
    JPG2000 = check("JPG2000", "Enable Automatic JPG2000 Compression.", QRect(lx, 82, 420, 20));
    JPG2000InfoButton = new TECButton(OrderPage);
    JPG2000InfoButton->setObjectName(QStringLiteral("JPG2000InfoButton"));
    JPG2000InfoButton->SetStyle(PickStyle("button", "InfoBar_Link", "Grey"));
    JPG2000InfoButton->SetCaption("info");
    SetBounds(JPG2000InfoButton, QRect(440, 80, 60, 22));
    JPG2000InfoButton->OnClick = [this](QObject*) {
        Guarded("TSettingsFrame.JPG2000InfoButtonClick", [this] {
            if (TWOCApp* app = App())
                app->ShowJpeg2000Help();
        });
    };

    label("GeneralTitle", "Title", "General", QRect(lx, 110, 240, 20));
    UndoLevelsLabel = label("UndoLevelsLabel", "Standard", "Number of undo steps when editing images:", QRect(lx, 134, 280, 20));
    UndoLevels = combo("UndoLevels", 1, QRect(cx, 132, 80, 24));
    for (int n : {1, 5, 10, 15, 20, 25})
        UndoLevels->addItem(QString::number(n));
    // Shares its place with ShowTour in the next statement and is hidden for that reason; it still
    // takes part in loading and in change marking.
    ShowUpselling = check("ShowUpselling", "Show savings tips", QRect(lx, 160, 300, 20));
    ShowUpselling->hide();
    ShowTour = check("ShowTour", "Show introduction when starting the application", QRect(lx, 160, 500, 20));
    CustomPathLabel = label("CustomPathLabel", "Standard", "'My Pictures' folder:", QRect(lx, 186, 160, 20));
    CustomPicturePathEdit = new TECEdit(OrderPage);
    CustomPicturePathEdit->setObjectName(QStringLiteral("CustomPicturePathEdit"));
    CustomPicturePathEdit->SetStyle("Standard");
    CustomPicturePathEdit->setToolTip(QStringLiteral("Here you can select an alternative path for My pictures"));
    SetBounds(CustomPicturePathEdit, QRect(lx + 164, 184, 250, 24));
    CustomPathButton = new TECButton(OrderPage);
    CustomPathButton->setObjectName(QStringLiteral("CustomPathButton"));
    CustomPathButton->SetStyle(PickStyle("button", "Bottom_Blank", "Grey"));
    CustomPathButton->SetCaption("Browse");
    SetBounds(CustomPathButton, QRect(lx + 420, 182, 96, 28));
    CustomPathButton->OnClick = [this](QObject*) {
        Guarded("TSettingsFrame.CustomPathButtonClick", [this] { CustomPathButtonClick(); });
    };
    ResetMessagesLabel = label("ResetMessagesLabel", "Standard", kResetMessagesText, QRect(lx, 214, 330, 40));
    ResetMessagesLabel->WordWrap = true;
    ResetMessageButton = new TECButton(OrderPage);
    ResetMessageButton->setObjectName(QStringLiteral("ResetMessageButton"));
    ResetMessageButton->SetStyle(PickStyle("button", "Bottom_Blank", "Grey"));
    ResetMessageButton->SetCaption("Enable all messages");
    SetBounds(ResetMessageButton, QRect(cx + 46, 216, 170, 28));
    ResetMessageButton->OnClick = [this](QObject*) {
        Guarded("TSettingsFrame.ResetMessageButtonClick", [this] { ResetMessageButtonClick(); });
    };

    // The transfer mode group lies over the photobook group that follows and is hidden as a whole.
    // While it is hidden, OKButtonClick does not touch the stored transfer mode.
    OptimizeImageForTransferTitleLabel =
        label("OptimizeImageForTransferTitleLabel", "Title", "Image Transfer Mode:", QRect(lx, 260, 200, 20));
    DoOptimizePrintRadioButton = new TECRadioButton(OrderPage);
    DoOptimizePrintRadioButton->setObjectName(QStringLiteral("DoOptimizePrintRadioButton"));
    DoOptimizePrintRadioButton->SetStyle("Standard");
    DoOptimizePrintRadioButton->SetCaption("Optimize image for order");
    SetBounds(DoOptimizePrintRadioButton, QRect(lx, 282, 240, 20));
    DoNotOptimizePrintRadioButton = new TECRadioButton(OrderPage);
    DoNotOptimizePrintRadioButton->setObjectName(QStringLiteral("DoNotOptimizePrintRadioButton"));
    DoNotOptimizePrintRadioButton->SetStyle("Standard");
    DoNotOptimizePrintRadioButton->SetCaption("Transfer original image");
    SetBounds(DoNotOptimizePrintRadioButton, QRect(lx + 250, 282, 240, 20));
    for (QWidget* w : {static_cast<QWidget*>(OptimizeImageForTransferTitleLabel),
                       static_cast<QWidget*>(DoOptimizePrintRadioButton),
                       static_cast<QWidget*>(DoNotOptimizePrintRadioButton)})
        w->hide();

    label("PhotobookTitle", "Title", "Photobook", QRect(lx, 258, 240, 20));
    PBAutoSaveIntervalLabel = label("PBAutoSaveIntervalLabel", "Standard", "Autosave interval:", QRect(lx, 284, 200, 20));
    // Left empty here; FillControls adds the entries each time the page is loaded.
    PBAutoSaveInterval = combo("PBAutoSaveInterval", 11, QRect(lx + 164, 282, 150, 24));
    ShowPhotobookWizard = check("ShowPhotobookWizard", "Show Photobook Wizard.", QRect(cx + 30, 284, 220, 20));
}

void TSettingsFrame::BuildConnectPage()
{
    const auto label = [this](const char* name, const char* style, const char* caption, const QRect& bounds) {
        return MakeLabel(ConnectPage, name, style, Caption(caption), bounds);
    };
    const auto edit = [this](const char* name, int tag, const QRect& bounds) {
        auto* e = new TECEdit(ConnectPage);
        e->setObjectName(QString::fromLatin1(name));
        e->SetStyle("Standard");
        e->setProperty(kTagProperty, tag);
        SetBounds(e, bounds);
        return e;
    };
    label("ProxyTitle", "Title", "Connect via Proxy Server", QRect(12, 8, 300, 20));
    UseProxyServer = new TECCheckBox(ConnectPage);
    UseProxyServer->setObjectName(QStringLiteral("UseProxyServer"));
    UseProxyServer->SetStyle("Standard");
    UseProxyServer->SetCaption("Use Proxy Server");
    UseProxyServer->setProperty(kTagProperty, 6);
    SetBounds(UseProxyServer, QRect(12, 34, 300, 20));
    HostnameLabel = label("HostnameLabel", "Standard", "Host name:", QRect(30, 64, 110, 20));
    ProxyHostname = edit("ProxyHostname", 4, QRect(150, 62, 260, 24));
    PortLabel = label("PortLabel", "Standard", "Port:", QRect(30, 94, 110, 20));
    ProxyPort = edit("ProxyPort", 3, QRect(150, 92, 70, 24));
    // At most five characters, so a number typed here is never too long for RepairProxyPort to
    // convert.
    ProxyPort->setMaxLength(5);
    ProxyPort->setText(QStringLiteral("0"));
    UserLabel = label("UserLabel", "Standard", "User:", QRect(30, 124, 110, 20));
    ProxyLogin = edit("ProxyLogin", 4, QRect(150, 122, 260, 24));
    PassLabel = label("PassLabel", "Standard", "Code word:", QRect(30, 154, 110, 20));
    ProxyPassword = edit("ProxyPassword", 8, QRect(150, 152, 260, 24));
    ProxyPassword->setEchoMode(QLineEdit::Password);
    AutoDisconnect = new TECCheckBox(ConnectPage);
    AutoDisconnect->setObjectName(QStringLiteral("AutoDisconnect"));
    AutoDisconnect->SetStyle("Standard");
    AutoDisconnect->SetCaption("Disconnect Internet connection once order process has been completed.");
    AutoDisconnect->setProperty(kTagProperty, 6);
    SetBounds(AutoDisconnect, QRect(12, 196, 510, 20));

    // The filters change the key through the reference before it reaches the field. Text set by
    // other means does not pass through them, which is why the port is also checked by
    // RepairProxyPort when its text changes.
    ProxyPort->OnWideKeyPress = [](QObject*, char16_t& key) { key = FilterDigitKey(key); };
    for (TECEdit* e : {ProxyHostname, ProxyLogin, ProxyPassword})
        e->OnWideKeyPress = [](QObject*, char16_t& key) { FilterKeyPressChar(key, 4); };
}

void TSettingsFrame::BuildUpdatePage()
{
    const auto label = [this](const char* name, const char* style, const char* caption, const QRect& bounds) {
        return MakeLabel(UpdatePage, name, style, Caption(caption), bounds);
    };
    label("VersionTitle", "Title", "Version", QRect(12, 8, 300, 20));
    label("ProductVersionTitle", "Standard", "Product Version:", QRect(12, 34, 150, 20));
    VersionLabel = label("VersionLabel", "Standard", "", QRect(170, 34, 340, 20));
    label("FileVersionTitle", "Standard", "Software Version:", QRect(12, 58, 150, 20));
    FileVersionLabel = label("FileVersionLabel", "Standard", "", QRect(170, 58, 340, 20));
    CopyrightLabel = label("CopyrightLabel", "Small", "xxx", QRect(12, 84, 500, 20));
    label("UpdateTitle", "Title", "Update", QRect(12, 118, 300, 20));
    RegisterButton = new TECButton(UpdatePage);
    RegisterButton->setObjectName(QStringLiteral("RegisterButton"));
    RegisterButton->SetStyle(PickStyle("button", "Bottom_Blank", "Grey"));
    RegisterButton->SetCaption("Search Internet for Update");
    SetBounds(RegisterButton, QRect(12, 144, 240, 30));
    RegisterButton->OnClick = [](QObject*) {
        Guarded("TSettingsFrame.SoftwareUpdateButtonClick", [] {
            // Without an update controller the click does nothing.
            if (IUpdateController* update = GetUpdateController())
                update->StartUpdate(0, false);
        });
    };
    UpdateAutoModeLabel = label("UpdateAutoModeLabel", "Standard", "Check for Update automatically:", QRect(12, 188, 240, 20));
    UpdateAutoModeCombo = new TECComboBox(UpdatePage);
    UpdateAutoModeCombo->setObjectName(QStringLiteral("UpdateAutoModeCombo"));
    UpdateAutoModeCombo->SetStyle("Standard");
    UpdateAutoModeCombo->setProperty(kTagProperty, 12);
    // The order is fixed: FillControls uses the controller's mode 0, 1 or 2 directly as the index,
    // so a new entry may only go at the end, and the range test there must grow with it.
    UpdateAutoModeCombo->addItems({QStringLiteral("Never"), QStringLiteral("Ask for confirmation"), QStringLiteral("Always")});
    SetBounds(UpdateAutoModeCombo, QRect(260, 186, 200, 24));
    QuelmoLinkButton = new TECButton(UpdatePage);
    QuelmoLinkButton->setObjectName(QStringLiteral("QuelmoLinkButton"));
    QuelmoLinkButton->SetStyle(PickStyle("button", "InfoBar_Link", "Grey"));
    SetBounds(QuelmoLinkButton, QRect(12, 240, 300, 24));
    QuelmoLinkButton->OnClick = [this](QObject*) {
        Guarded("TSettingsFrame.QuelmoLinkButtonClick", [this] { QuelmoLinkButtonClick(); });
    };
}

void TSettingsFrame::BuildDevDetectionPage()
{
    auto* title = new TECLabel(DevDetectionPage);
    title->setObjectName(QStringLiteral("DevDetectionTitle"));
    title->SetStyle(PickStyle("label", "Title", "Standard"));
    title->WordWrap = true;
    title->SetLabelCaption("Define start behavior for detection of external devices like cameras");
    SetBounds(title, QRect(12, 8, 510, 40));
    const auto radio = [this](const char* name, const char* caption, int tag, int top) {
        auto* r = new TECRadioButton(DevDetectionPage);
        r->setObjectName(QString::fromLatin1(name));
        r->SetStyle("Standard");
        r->SetCaption(caption);
        r->setProperty(kTagProperty, tag);
        SetBounds(r, QRect(24, top, 400, 20));
        return r;
    };
    // The tag is the state value itself: FillControls compares it with the stored "DD State" and
    // OKButtonClick reads it back. These buttons are not connected to FormChange, because the
    // added change mark would turn the tag into a different state.
    ddNeverRadioButton = radio("ddNeverRadioButton", "Never.", 0, 56);
    ddAppRunningRadioButton = radio("ddAppRunningRadioButton", "When software is started.", 1, 82);
    ddAlwaysRadioButton = radio("ddAlwaysRadioButton", "When Windows is started.", 2, 108);
}

// Connects the edited controls to FormChange, each lambda holding its own copy of the control's
// pointer. The pictures folder and the radio buttons are left out, since OKButtonClick reads them
// directly without needing a mark.
void TSettingsFrame::ConnectChanges()
{
    for (TECComboBox* c : {StdFormat, StdQuantity, UndoLevels, PBAutoSaveInterval, UpdateAutoModeCombo})
        connect(c, &QComboBox::currentIndexChanged, this, [this, c] { FormChange(c); });
    for (TECCheckBox* c : {JPG2000, ExtTypes, ShowUpselling, ShowPhotobookWizard, ShowTour, AutoDisconnect})
        connect(c, &QCheckBox::toggled, this, [this, c] { FormChange(c); });
    // Connected apart from the other check boxes because it also has to enable or grey out the
    // proxy fields; UseProxyServerClick calls FormChange itself.
    connect(UseProxyServer, &QCheckBox::toggled, this, [this] { UseProxyServerClick(); });
    for (TECEdit* e : {ProxyHostname, ProxyPort, ProxyLogin, ProxyPassword})
        connect(e, &QLineEdit::textChanged, this, [this, e] { FormChange(e); });
    connect(ProxyPort, &QLineEdit::editingFinished, this, [this] {
        const QString repaired = RepairProxyPort(ProxyPort->text());
        if (repaired != ProxyPort->text())
            ProxyPort->setText(repaired);
    });
}

// The refresh message is what loads the stored values; the constructor alone does not. It is
// reported as handled even when loading fails, in which case the error is logged.
bool TSettingsFrame::event(QEvent* e)
{
    if (AsWOCMessage(e, kPageRefreshMessage)) {
        Guarded("TSettingsFrame.OnShow", [this] { OnShow(); });
        return true;
    }
    return QWidget::event(e);
}

void TSettingsFrame::hideEvent(QHideEvent* event)
{
    // Leaving the page ends any key the configuration still holds open.
    if (TRegConfiguration* config = Config())
        config->CloseRegistry();
    QWidget::hideEvent(event);
}

// Loads the configuration afresh and returns to the first tab. Without a configuration the
// controls are left as they are.
void TSettingsFrame::OnShow()
{
    TRegConfiguration* config = Config();
    if (config == nullptr)
        return;
    config->ReadRegistry();
    // Set before the first control is filled, since setting a value emits the same signals as an
    // edit by the user. The flag must also be cleared when filling throws; otherwise FormChange
    // would ignore all later edits.
    m_loading = true;
    try {
        FillControls(*config);
    } catch (...) {
        m_loading = false;
        throw;
    }
    m_loading = false;
    ShowTab(0);
}

// Puts the stored values into the controls and is meant to run with m_loading set. It can run many
// times on one frame, so it must not depend on the controls being fresh.
void TSettingsFrame::FillControls(TRegConfiguration& configRef)
{
    TRegConfiguration* config = &configRef;
    SelectItemText(StdFormat, Utf8ToWide(config->Value("StdFormat")));
    SelectItemText(StdQuantity, QString::number(config->GetIntValue("StdQuantity", 1)));
    SelectItemText(UndoLevels, QString::number(config->GetIntValue("UndoLevels", 10)));
    // Emptied first because the page can be loaded repeatedly and the entries would otherwise pile
    // up. The quotes keep texts with blanks together as one entry.
    PBAutoSaveInterval->clear();
    PBAutoSaveInterval->addItems(SplitStrictCommaText(
        QStringLiteral("\"Don't ask\",\"Every 5 min\",\"Every 15 min\",\"Every 30 min\"")));
    // The entries are matched by position with the application's AutoSaveIntervals: a stored value
    // found there at index 2 selects "Every 15 min". Both lists must keep the same order. An
    // unknown value gives -1 and selects nothing.
    if (TWOCApp* app = App())
        PBAutoSaveInterval->setCurrentIndex(
            static_cast<int>(app->AutoSaveIntervals.indexOf(QString::fromUtf8(config->Value("PBAutoSaveInterval")))));
    // The object name doubles as the name of the stored value, so renaming one of these controls
    // would read a different setting. A value that is missing counts as off.
    for (TECCheckBox* c : {JPG2000, ExtTypes, ShowUpselling, ShowPhotobookWizard, ShowTour, UseProxyServer, AutoDisconnect})
        c->setChecked(config->GetBoolValue(c->objectName().toLatin1(), false));
    ProxyHostname->setText(Utf8ToWide(config->Value("ProxyHostname")));
    ProxyPort->setText(Utf8ToWide(config->Value("ProxyPort")));
    ProxyLogin->setText(Utf8ToWide(config->Value("ProxyLogin")));
    ProxyPassword->setText(Utf8ToWide(config->GetProxyPassword()));

    IUpdateController* update = GetUpdateController();
    // -1 stands for no controller or no mode to choose and hides both label and list. Modes 0 to 2
    // select their entry; a value outside that range, such as 5, shows the list with nothing
    // selected.
    const int mode = update ? update->GetCustomUpdateAtStartupMode() : -1;
    UpdateAutoModeLabel->setVisible(mode != -1);
    UpdateAutoModeCombo->setVisible(mode != -1);
    UpdateAutoModeCombo->setCurrentIndex(mode >= 0 && mode <= 2 ? mode : -1);

    // Without a path of its own the field shows the system's pictures folder. OKButtonClick stores
    // whatever the field holds, so this default is written too when the user confirms.
    QString pictures = config->GetElementW("MyPicturesPath", QString());
    if (pictures.isEmpty())
        pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    CustomPicturePathEdit->setText(pictures);

    const bool optimize = config->HasValue("OptimizePrintsForTransfer")
        ? config->GetBoolValue("OptimizePrintsForTransfer", true)
        : true;
    DoOptimizePrintRadioButton->setChecked(optimize);
    DoNotOptimizePrintRadioButton->setChecked(!optimize);

    const int state = config->GetIntValue("DD State", 0);
    // A state outside 0 to 2 matches none of the tags, so this loop checks no button for it.
    for (TECRadioButton* r : {ddNeverRadioButton, ddAppRunningRadioButton, ddAlwaysRadioButton})
        r->setChecked(r->property(kTagProperty).toInt() == state);

    // Called explicitly because setChecked emits no signal when the box already has that value,
    // and the proxy fields would then keep their earlier state.
    EnableProxyFields();
}

// Marks a control as edited by the user. The port is repaired before the m_loading test, so a bad
// stored value is corrected during loading as well, but without being marked.
void TSettingsFrame::FormChange(QObject* control)
{
    if (control == ProxyPort) {
        const QString repaired = RepairProxyPort(ProxyPort->text());
        if (repaired != ProxyPort->text()) {
            // For example "80a" becomes "0": the nested call finds nothing to repair and does the
            // marking, and this outer call stops so that the work is not done twice.
            ProxyPort->setText(repaired); // comes back here with the repaired text
            return;
        }
    }
    if (m_loading || control == nullptr)
        return;
    const int tag = control->property(kTagProperty).toInt();
    // Adds the mark only once. A tag of 1 becomes 1 + kSettingsTagChanged and stays there through
    // later edits, so the original number can still be recovered. This needs the unmarked tags to
    // be smaller than kSettingsTagChanged.
    if (tag < kSettingsTagChanged)
        control->setProperty(kTagProperty, tag + kSettingsTagChanged);
}

void TSettingsFrame::EnableProxyFields()
{
    const bool on = UseProxyServer->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(HostnameLabel), static_cast<QWidget*>(ProxyHostname),
                       static_cast<QWidget*>(PortLabel), static_cast<QWidget*>(ProxyPort),
                       static_cast<QWidget*>(UserLabel), static_cast<QWidget*>(ProxyLogin),
                       static_cast<QWidget*>(PassLabel), static_cast<QWidget*>(ProxyPassword)})
        w->setEnabled(on);
}

void TSettingsFrame::UseProxyServerClick()
{
    EnableProxyFields();
    FormChange(UseProxyServer);
}

// Shows one page and gives its button the active look; an index outside the list is ignored. What
// depends on the current state is refreshed before the page appears: the message count for tab 0
// and the allowed choices for tab 3.
void TSettingsFrame::ShowTab(int index)
{
    if (index < 0 || index >= static_cast<int>(m_pages.size()))
        return;
    if (index == 0)
        RefreshMessagesText();
    if (index == 3)
        PrepareDeviceDetectionOptions();
    m_tab = index;
    for (int i = 0; i < static_cast<int>(m_pages.size()); ++i) {
        m_pages[size_t(i)]->setVisible(i == index);
        m_tabButtons[size_t(i)]->SetStyle(PickStyle("button", i == index ? "PageTabActive" : "PageTab", "Grey"));
    }
}

// Enables the reset button only when there are stored answers to forget, and otherwise adds a
// second line saying that all messages are shown. The text is rebuilt from the constant each time,
// so that line cannot be added twice.
void TSettingsFrame::RefreshMessagesText()
{
    TRegConfiguration* config = Config();
    const bool none = config == nullptr || config->GetMessageAnswerCount() == 0;
    ResetMessageButton->setEnabled(!none);
    QString text = QString::fromLatin1(kResetMessagesText);
    if (none)
        text += QLatin1Char('\n') + QString::fromLatin1(kAllMessagesShownText);
    ResetMessagesLabel->SetWideCaption(text);
}

// Offers only what the user may change. Without administrator rights the start with Windows is
// disabled, matching StoreDeviceDetectionStart, which adjusts the autorun entry for administrators
// only. If the detector's state is already 2, such a user finds all three choices disabled; with
// state 1 the first two stay open.
void TSettingsFrame::PrepareDeviceDetectionOptions()
{
    TWOCApp* app = App();
    const bool admin = app && app->RegConfig && app->RegConfig->IsAdmin;
    // Enabled again on each call, because an earlier one may have disabled them.
    ddNeverRadioButton->setEnabled(true);
    ddAppRunningRadioButton->setEnabled(true);
    ddAlwaysRadioButton->setEnabled(admin);
    // A detector started with the session by someone else's choice stays as it is.
    if (app && app->DevCheck && app->DevCheck->State == 2 && !admin)
        for (TECRadioButton* r : {ddNeverRadioButton, ddAppRunningRadioButton, ddAlwaysRadioButton})
            r->setEnabled(false);
}

// Stores the page and closes it with result 1. Without a configuration there is nothing to write
// to and the page just closes.
void TSettingsFrame::OKButtonClick()
{
    TWOCApp* app = App();
    if (app == nullptr || !app->RegConfig) {
        CloseDialog(1);
        return;
    }
    TRegConfiguration& config = *app->RegConfig;
    if (DoOptimizePrintRadioButton->isVisible()) {
        const bool optimize = DoOptimizePrintRadioButton->isChecked();
        // Written only when the value is missing or differs from the choice, so an unchanged
        // setting causes no write.
        if (!config.HasValue("OptimizePrintsForTransfer") || config.GetBoolValue("OptimizePrintsForTransfer", true) != optimize)
            config.WriteElementBool("OptimizePrintsForTransfer", optimize);
    }
    try {
        // Done ahead of the device detection and the pictures folder: when the storage refuses a
        // value, the return below keeps the dialog open and neither of those two has been written
        // yet.
        TSettingsStorage(*app).SaveSettingsFrame(*this);
    } catch (const std::exception& e) {
        // A value the storage refused: the user sees why and may correct it.
        app->ShowMessageDialogW(QString::fromUtf8(e.what()), mlLeft, mkError, {TAppMsgDlgBtn::bOK}, 0, 0);
        return;
    }

    // Remains -1 when none of the buttons is checked, and the stored state and the detector are
    // then left alone. A disabled button that is checked still counts.
    int state = -1;
    for (TECRadioButton* r : {ddNeverRadioButton, ddAppRunningRadioButton, ddAlwaysRadioButton})
        if (r->isChecked())
            state = r->property(kTagProperty).toInt();
    if (state >= 0) {
        // The registry keeps the choice for later starts, while SetActive passes it to the
        // detector object of this session, if there is one.
        StoreDeviceDetectionStart(config, state, DetectorProgram ? DetectorProgram() : QString());
        if (app->DevCheck)
            app->DevCheck->SetActive(state);
    }

    if (m_services.BoolSetting("supportcustomownpicturespath", true)) {
        const QString pictures = CustomPicturePathEdit->text();
        config.WriteElementW("MyPicturesPath", pictures);
        // The folder view gets the new path at once, in addition to the stored value.
        if (app->TreeViewServer)
            app->TreeViewServer->SetPicturesFolder(pictures);
    }
    CloseDialog(1);
}

void TSettingsFrame::CancelButtonClick()
{
    CloseDialog(2);
}

// Ends the surrounding dialog with the result, or only hides the frame when its window is not a
// dialog. OK gives 1 and Cancel 2; neither is zero, so a caller has to compare with 1 to tell them
// apart. Hiding the frame also closes an open registry key through hideEvent.
void TSettingsFrame::CloseDialog(int result)
{
    if (auto* dialog = qobject_cast<QDialog*>(window()))
        dialog->done(result);
    else
        hide();
}

// Forgets the stored answers first, then refreshes the rotation control and this page.
// RefreshMessagesText comes last so that it counts the answers after the reset and can disable the
// button.
void TSettingsFrame::ResetMessageButtonClick()
{
    TWOCApp* app = App();
    if (app && app->RegConfig)
        app->RegConfig->ResetMessageAnswers();
    if (app)
        app->RefreshRotationControl();
    RefreshMessagesText();
}

void TSettingsFrame::CustomPathButtonClick()
{
    const QString folder =
        ShowFolderDialog(this, QString::fromUtf8(kChoosePicturesPathTitle), CustomPicturePathEdit->text());
    // An empty result means that no folder was chosen, and the present path stays. A chosen folder
    // only goes into the field; it is stored on OK.
    if (!folder.isEmpty())
        CustomPicturePathEdit->setText(folder);
}

void TSettingsFrame::QuelmoLinkButtonClick()
{
    // Reads the address from the setting again instead of taking the button's caption. An empty
    // address or one that IsOpenableUrl rejects is not opened, and the click has no effect.
    const QString address = Utf8ToWide(TextSetting("websiteurl"));
    if (IsOpenableUrl(address))
        OpenUrlWithShell(address);
}

void TSettingsFrame::ShowFileVersion()
{
    if (TWOCApp* app = App())
        app->ShowMessageDialogW(Utf8ToWide(app->AppTitle) + QStringLiteral(" FileVersion: ")
                                    + Utf8ToWide(app->AppInfo.FileVersion),
                                mlLeft, mkInformation, {TAppMsgDlgBtn::bOK}, 0, 0);
}

} // namespace woc
