// The main window's action dispatcher: the frame every action runs in, and the cases.
#include "ui/shell/main_form.h"

#include "app/cart/cart_commands.h"
#include "app/core/action_table.h"
#include "app/core/language_texts.h"
#include "app/core/modal_dialogs.h"
#include "app/core/woc_app.h"
#include "app/core/xnf_viewer_port.h"
#include "controls/base/ec_panel.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/text/utf8_text.h"
#include "foundation/ui/form_utils.h"
#include "foundation/xml/xml_doc.h"
#include "ordering/pages/prices_frame.h"
#include "ui/shell/html_page.h"
#include "ui/shell/page_registry.h"

#include <algorithm>
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QThread>

namespace woc {

// The language text of an action whose page, dialog or editor is not part of this build.
inline constexpr char kNotAvailableTextKey[] = "ActionNotAvailable";

// Actions 3, 6, 7 and 63 may take a while: the navigation bar and the cursor show it, and both
// come back however the action ends.
class TNavigationFreeze {
public:
    TNavigationFreeze(TMainForm& form, bool freeze) : m_form(form), m_freeze(freeze)
    {
        if (!m_freeze)
            return;
        m_form.m_navigationFrozen = true;
        SetBarEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TNavigationFreeze() { Release(); }
    TNavigationFreeze(const TNavigationFreeze&) = delete;
    TNavigationFreeze& operator=(const TNavigationFreeze&) = delete;

    void Release()
    {
        if (!m_freeze)
            return;
        m_freeze = false;
        m_form.m_navigationFrozen = false;
        SetBarEnabled(!m_form.m_navigationLocked);
        QApplication::restoreOverrideCursor();
    }

private:
    void SetBarEnabled(bool enabled)
    {
        if (m_form.XNFNavigation == nullptr)
            return;
        if (auto* marks = dynamic_cast<INavigationMarks*>(m_form.XNFNavigation))
            marks->SetButtonsEnabled(enabled);
        else if (QWidget* bar = m_form.XNFNavigation->Widget())
            bar->setEnabled(enabled);
    }

    TMainForm& m_form;
    bool m_freeze;
};

namespace {

bool Is(const QString& item, const char* word)
{
    return item.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

int ToIntDef(const QString& text, int def)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : def;
}

// The help context a page or dialog declares (its "HelpContext" property), the widget's own or
// that of the first page shown inside it (a preview over the photo book page, not one closed
// before); -1 when none does.
int HelpContextIn(const QWidget* widget)
{
    if (widget == nullptr)
        return -1;
    if (const QVariant own = widget->property("HelpContext"); own.isValid())
        return own.toInt();
    for (const QWidget* inner : widget->findChildren<QWidget*>())
        if (const QVariant context = inner->property("HelpContext"); context.isValid() && inner->isVisibleTo(widget))
            return context.toInt();
    return -1;
}

} // namespace

// Closes with OK the open dialog that holds the named page. The workflow asks for it when the
// lab has answered; the dialog need not be the active window then (a notice may be on top).
// Only the page's own window: the main window is a dialog too and owns every other dialog, so
// a search of its children finds the page as well.
void CloseDialogHolding(const QString& pageName)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (dialog == nullptr || !dialog->isVisible())
            continue;
        const QList<QWidget*> pages = dialog->findChildren<QWidget*>(pageName);
        if (std::any_of(pages.begin(), pages.end(), [dialog](QWidget* page) { return page->window() == dialog; }))
            dialog->done(1);
    }
}

// Help asked for without a topic (F1, a help button without number) is about what the customer
// looks at: the open modal dialog, else the page shown.
int TMainForm::CurrentHelpContext() const
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && modal != m_helpDialog.data())
        if (const int context = HelpContextIn(modal); context >= 0)
            return context;
    return HelpContextIn(m_app.CurrentPage);
}

bool TMainForm::DispatchAction(int32_t action, const QStringList& arguments)
{
    bool known = false;
    const int32_t outerAction = m_action;
    m_action = action;
    {
        m_progress->OnProgress(kAppProgressHide, -1.0f);
        TNavigationFreeze freeze(*this, action == kActAddProduct || action == kActOpenPhotobook
                                            || action == kActEditPhotobook || action == kActOpenPhotoCollage);
        try {
            bool ended = false;
            known = RunAction(action, arguments, ended);
            if (!ended)
                ReleaseLeftPhotobookPage();
        } catch (const std::exception& e) {
            // The action is dropped; the log keeps why (a command-line book of an unknown product ends here).
            LogMessage(QByteArray("Action ") + QByteArray::number(action) + " failed: " + e.what());
            if (IsDebugMode())
                ShowMessage(Utf8ToWide(e.what()), mkError);
        } catch (...) {
            LogMessage(QByteArray("Action ") + QByteArray::number(action) + " failed");
        }
    }
    try {
        MarkLocation();
        m_host->RemoveMarkedCartItems();
    } catch (const std::exception& e) {
        LogMessage(QByteArray("After action ") + QByteArray::number(action) + ": " + e.what());
    }
    m_action = outerAction;
    return known;
}

void TMainForm::ReleaseLeftPhotobookPage()
{
    QPointer<QWidget>& book = m_pages["tframephotobook"];
    if (!book || m_app.PreviousPage != book.data())
        return;
    m_app.PreviousPage = nullptr;
    delete book.data();
}

void TMainForm::NotAvailable(const QByteArray& className, int32_t action)
{
    LogMessage("Action " + QByteArray::number(action) + ": " + className + " is not available");
    // What the program offers by itself while it starts (the tour) is only logged: nobody asked.
    // The user's requests come once the message loop runs.
    if (!isVisible() || QThread::currentThread()->loopLevel() == 0)
        return;
    QString text = GetLanguageText(kNotAvailableTextKey);
    if (text.isEmpty())
        text = QStringLiteral("This function is not available in this version of the program.");
    ShowMessage(text, mkInformation);
}

QWidget* TMainForm::ShowNamedPage(const QByteArray& className, int32_t entryMode, bool checkLeave)
{
    QPointer<QWidget>& slot = m_pages[className.toLower()];
    std::optional<TShellFrameMaker> maker;
    if (!slot) {
        maker = ShellPageClasses().Find(className);
        if (!maker) {
            NotAvailable(className, m_action);
            return nullptr;
        }
    }
    // The page goes into MainFrame on the geometry layer, not into a layout.
    return m_app.ShowPage(nullptr, slot, entryMode, checkLeave, [&](QWidget*) {
        QWidget* page = (*maker)(MainFrame);
        if (page->parentWidget() != MainFrame)
            page->setParent(MainFrame);
        if (page->objectName().isEmpty())
            page->setObjectName(QString::fromLatin1(className.mid(1)));
        SetAlign(page, alClient);
        return page;
    });
}

QDialog* TMainForm::MakeDialogForm()
{
    if (const auto maker = ShellDialogClasses().Find("TDialogForm"))
        if (QDialog* dialog = (*maker)(this))
            return dialog;
    return new TUnicodeForm(this, QStringLiteral("TDialogForm"));
}

int TMainForm::ShowNamedFrame(const QByteArray& className, int layoutMode, bool sizeable)
{
    const auto maker = ShellFrameClasses().Find(className);
    if (!maker) {
        NotAvailable(className, m_action);
        return 0;
    }
    return ShowFrameInDialog([this] { return MakeDialogForm(); }, *maker, true, layoutMode, sizeable);
}

int TMainForm::ShowNamedDialog(const QByteArray& className, QObject* subject, const QStringList& arguments)
{
    const auto maker = ShellDialogClasses().Find(className);
    if (!maker) {
        NotAvailable(className, m_action);
        return 0;
    }
    std::unique_ptr<QDialog> dialog((*maker)(this));
    if (!dialog)
        return 0;
    if (auto* prepared = dynamic_cast<IShellDialog*>(dialog.get()); prepared && !prepared->PrepareShow(subject, arguments))
        return 0;
    return ShowModalDialog(dialog.get(), true);
}

bool TMainForm::RunAction(int32_t action, const QStringList& args, bool& ended)
{
    const QString first = args.value(0);
    switch (action) {
    case kActBrowse:
        ShowBrowsePage(args);
        return true;
    case kActAddProduct:
    case kActViewGroup:
        ShowProduct(action, args);
        return true;
    case kActOpenPhotobook:
        OpenPhotobook(args);
        return true;
    case kActEditPhotobook:
        m_host->ClearSkipMark();
        ShowNamedPage("TFramePhotoBook", 0);
        return true;
    case kActHelp:
        ShowHelp(args);
        return true;
    case kActSettings:
        ShowNamedFrame("TSettingsFrame", 2);
        if (m_app.CurrentPage)
            PostWOCMessage(m_app.CurrentPage, kPageRefreshMessage, 4);
        return true;
    case kActPrices:
        ShowFrameInDialog([this] { return MakeDialogForm(); },
                          [](QWidget* parent) { return new TPricesFrame(parent); }, true, 2, false);
        setEnabled(true);
        return true;
    case kActOrderMain:
        if (ShowOrderMain(args))
            ReleaseLeftPhotobookPage();
        return true;
    case kActLogin:
        ShowNamedPage("TFrameLogin", 0);
        return true;
    case kActOrderOverview:
        ShowOrderOverview(args);
        return true;
    case kActRegister:
        ShowNamedPage("TFrameRegister", 0);
        return true;
    case kActCDOrder:
        if (m_app.CurrentPage != nullptr && m_app.CurrentPage == Page("TFrameCDBurn")) {
            ended = true;
            return true;
        }
        ShowNamedPage("TFrameCDBurn", 0);
        return true;
    case kActProductInfo:
        if (IsDebugMode())
            ShowMessage(QStringLiteral("Neukompilierung mit Bedingung USESPRODUCTINFOFRAME erforderlich."), mkInformation);
        return true;
    case kActUpselling:
        if (Is(first, "Open") && ShowNamedDialog("TUpsellingForm", nullptr, {args.value(1)}) == 5)
            m_app.ExecuteAction(kActOrderMain, QString());
        return true;
    case kActOrderConfirmation:
        ShowNamedPage("TFrameOrderConfirmation", 0);
        return true;
    case kActForgottenPassword: // closed once the lab has sent the new password
        OpenOrCloseFrame(first, "TForgotPwdFrame", QStringLiteral("ForgotPwdFrame"));
        return true;
    case kActSellingTerms:
        ShowNamedFrame("TSellingTermsFrame", 2);
        return true;
    case kActCardCodeHelp:
        ShowNamedFrame("TCVCInfoFrame", 2);
        return true;
    case kActEditUserData: // closed once the server took the changed data
        OpenOrCloseFrame(first, "TEditUserDataFrame", QStringLiteral("EditUserDataFrame"));
        return true;
    case kActPicturePreviewOpen:
    case kActPicturePreviewUpdate:
        ShowPicturePreview(action, first);
        return true;
    case kActPicturePreviewClose:
        delete m_previewDialog.data();
        return true;
    case kActAppTour:
        setEnabled(true);
        ShowNamedDialog("TAppTourForm", nullptr, {});
        return true;
    case kActStoreSearch:
        ShowNamedPage("TFrameStoreSearch", 0);
        return true;
    case kActDeliveryData:
        ShowNamedPage("TFrameEditDeliveryInfo", 0);
        return true;
    case kActDeviceImport:
        StartImageImport();
        return true;
    case kActCDBackup:
        ShowNamedFrame("TCDBackupFrame", 2);
        return true;
    case kActPhotobookWizard:
        RunPhotobookWizard(args);
        return true;
    case kActSetupPrints:
        m_host->SelectActiveItemProduct();
        ShowNamedPage("TFrameSetupPrints", 0);
        return true;
    case kActButtonPanelAnimation:
        ended = !SlideButtonPanel(args);
        return true;
    case kActOpenPhotoCollage:
    case kActOpenPhotoProduct:
        OpenDocument(action, args);
        return true;
    case kActAutoSaveDialog:
        ShowAutoSaveDialog();
        return true;
    case kActClose:
        close();
        return true;
    case kActLoadCartFile:
        LoadCartFile(first);
        return true;
    case kActImageRotationWizard:
    case kActPrintsWizard:
        ended = !ShowWizardOf(action, args);
        return true;
    case kActItemUpdate:
        if (args.size() == 1 && (Is(first, "TFrameItemUpdate") || Is(first, "TFrameImageRotationControl")))
            ShowNamedFrame(first.toLatin1(), 3);
        return true;
    case kActInHouseProduction:
        InhouseProduction();
        return true;
    case kActGenerateBook:
        m_host->GenerateBook(first);
        return true;
    case kActJumpTarget:
        if (m_app.CurrentPage != nullptr && m_app.CurrentPage == Page("TFramePhotoBook")
            && (Is(first, "Cart") || Is(first, "Preview")))
            m_host->PhotobookJump(first);
        return true;
    case kActPhotobookEditorFrame:
        ShowNamedPage("TFramePhotoBook", 0);
        return true;
    default:
        return false;
    }
}

void TMainForm::OpenOrCloseFrame(const QString& how, const QByteArray& frameClass, const QString& frameName)
{
    if (Is(how, "Open"))
        ShowNamedFrame(frameClass, 2);
    else if (Is(how, "Close"))
        CloseDialogHolding(frameName);
}

void TMainForm::ShowPicturePreview(int32_t action, const QString& file)
{
    if (action == kActPicturePreviewUpdate && (!m_previewDialog || !m_previewDialog->isVisible()))
        return;
    if (!m_previewDialog) {
        const auto maker = ShellDialogClasses().Find("TPicPreview");
        if (!maker) {
            NotAvailable("TPicPreview", action);
            return;
        }
        m_previewDialog = (*maker)(this);
    }
    if (auto* preview = dynamic_cast<IShellDialog*>(m_previewDialog.data()))
        preview->PrepareShow(nullptr, {file});
    m_previewDialog->show();
}

void TMainForm::ShowAutoSaveDialog()
{
    if (m_autoSaveOpen)
        return;
    m_autoSaveOpen = true;
    ShowNamedDialog("TPBAutoSaveDialog", nullptr, {});
    m_autoSaveOpen = false;
}

void TMainForm::LoadCartFile(const QString& fileName)
{
    if (!m_host->QuerySaveCart())
        return;
    if (QWidget* page = ShowNamedPage("TFrameOrderMain", 0)) {
        ReleaseLeftPhotobookPage();
        m_host->LoadCart(fileName);
        PostWOCMessage(page, kPageRefreshMessage, 0);
    }
}

bool TMainForm::ShowWizardOf(int32_t action, const QStringList& args)
{
    // The view or cart item comes as the number the live registry handed out, never as an address.
    if (action == kActImageRotationWizard && args.size() != 1)
        return false;
    const QString first = args.value(0);
    QObject* subject = FindLiveObject(ParseLiveObjectNumber(first));
    if (subject == nullptr) {
        LogMessage("Action " + QByteArray::number(action) + ": no live object " + first.toUtf8());
        return true;
    }
    ShowNamedDialog(action == kActImageRotationWizard ? "TImageRotationDialog" : "TPrintsWizardDialog", subject, args);
    return true;
}

void TMainForm::ShowCartNotice()
{
    if (!m_app.GetBoolSetting("info_on_enter_overview", false) || m_host->IsCartEmpty())
        return;
    if (m_app.CurrentPage == nullptr || m_app.CurrentPage != Page("TFrameSetupPrints"))
        return;
    ShowMessage(QStringLiteral("Your order has been added to the shopping cart. From there you can continue with "
                               "your order."),
                mkInformation, 340, 270);
}

void TMainForm::ShowBrowsePage(const QStringList& args)
{
    m_app.HidePicturePreview();
    const QString file = args.value(0);
    if (args.isEmpty() || QFileInfo(file).suffix().compare(QLatin1String("xnf"), Qt::CaseInsensitive) == 0) {
        if (args.isEmpty()) {
            ShowCartNotice();
            ShellValues().XNFFile = QStringLiteral("{Data}\\Overview.xnf");
        } else {
            ShellValues().XNFFile = file;
            m_currentPageFile = file;
        }
        // The page reads its file when it is entered.
        SetXNFPageFile(ShellValues().XNFFile);
        if (QWidget* page = ShowNamedPage("TImportXNFFileFrame", 0)) {
            Realign(page);
            if (page->isVisible())
                page->setFocus(Qt::OtherFocusReason);
        }
        return;
    }
    if (args.size() < 2)
        ShowCartNotice();
    ShellValues().HtmlHelpContext = args.size() >= 2 ? ToIntDef(args.value(1), 0) : 0;
    ShellValues().HtmlFile = file;
    m_currentPageFile = file;
    SetHtmlHelpContext(ShellValues().HtmlHelpContext);
    if (auto* browser = dynamic_cast<TFrameBrowser*>(ShowNamedPage("TFrameBrowser", 0)))
        browser->ShowFile(WideToUtf8(file));
}

void TMainForm::ShowProduct(int32_t action, const QStringList& args)
{
    const QByteArray key = WideToUtf8(args.value(0));
    const TShellProductType type = m_host->ProductType(key);
    // The prints page holds the prints already in the cart: at the lab's limit of pieces it still
    // opens, so that they can be changed or taken out; adding more is refused on the page.
    if (!(type == ptPrints ? m_host->IsProductAllowed(key) : m_host->CheckProductAllowed(key)))
        return;
    switch (type) {
    case ptPrints:
        m_host->ClearActiveCartItem();
        m_host->SetCurrentProduct(key);
        if (QWidget* page = ShowNamedPage("TFrameSetupPrints", 0); page && args.size() > 1)
            if (auto* prints = dynamic_cast<IShellPage*>(page))
                prints->SelectFolder(args.value(1));
        break;
    case ptProduct:
        m_host->OpenProductPage(action, key);
        break;
    case ptCartItem:
        m_host->EditActiveCartItem();
        break;
    case ptUnknown:
        break;
    }
}

void TMainForm::OpenPhotobook(const QStringList& args)
{
    const QString first = args.value(0);
    if (args.size() == 1 && m_host->IsProductAllowed(WideToUtf8(first))) {
        m_host->OpenPhotobookWithDialog(this);
        return;
    }
    if (!QFileInfo(first).isFile())
        return;
    QByteArray product;
    try {
        product = m_host->DocumentProductId(first);
    } catch (const std::exception& e) {
        // A damaged book names itself and what is wrong; the file stays as it is.
        ReportDamagedFile(LanguageTextOrKey("photo book"), first, DamagedFileReason(e));
        return;
    }
    if (!m_host->CheckProductAllowed(product))
        return;
    if (Is(args.value(1), "CmdLineCall")) {
        m_host->AddAndEditPhotobookRef(first);
        return;
    }
    m_host->OpenPhotobookFile(first, QFileInfo(first).suffix().compare(QLatin1String("pbd"), Qt::CaseInsensitive) == 0);
}

void TMainForm::OpenDocument(int32_t action, const QStringList& args)
{
    const bool collage = action == kActOpenPhotoCollage;
    // A file that cannot be read (cut off, not XML) is told as the editor would tell it; the
    // action's own frame would only log it.
    auto invalid = [&](const QString& file, const std::exception& e) {
        LogMessage("The document " + WideToUtf8(file) + " could not be read: " + e.what());
        if (collage)
            ShowMessage(LanguageTextOrKey("The collage file is not valid and could not be loaded."), mkError);
        else
            ShowMessage(LanguageTextOrKey("The photo product file is not valid and could not be loaded."), mkError,
                        290, 340);
    };
    auto readProduct = [&](const QString& file, QByteArray& product) {
        try {
            product = m_host->DocumentProductId(file);
            return true;
        } catch (const std::exception& e) {
            invalid(file, e);
            return false;
        }
    };
    auto open = [&](const QString& file) {
        try {
            if (collage)
                m_host->OpenCollageFile(file);
            else
                m_host->OpenPhotoProductFile(file);
        } catch (const std::exception& e) {
            invalid(file, e);
        }
    };
    QByteArray product;
    if (args.isEmpty()) {
        const QString file = m_host->ChooseFile(
            this, collage ? LanguageTextOrKey("Picture collage file") + QStringLiteral(" (*.pcf)")
                          : LanguageTextOrKey("Photo Product Files") + QStringLiteral(" (*.ppd *.pbf *.pcf)"));
        if (!file.isEmpty() && readProduct(file, product) && m_host->CheckProductAllowed(product))
            open(file);
        else if (!collage)
            m_host->ClearCartRemovalMarks();
        return;
    }
    const QString file = args.value(0);
    if (!QFileInfo(file).isFile() || !readProduct(file, product))
        return;
    const bool onBookPage = m_app.CurrentPage != nullptr && m_app.CurrentPage == Page("TFramePhotoBook");
    if (onBookPage && Is(args.value(1), "CmdLineCall")) {
        if (QFileInfo(file) == QFileInfo(m_host->EditedDocumentFile())
            || file.compare(m_host->EditedDocumentFile(), Qt::CaseInsensitive) == 0) {
            ShowMessage(QStringLiteral("The product %1 is already open and currently edited.")
                            .arg(QFileInfo(file).fileName()),
                        mkInformation);
            return;
        }
        if (collage && !m_host->CatalogueHolds(product))
            return;
        if (!collage && !m_host->CheckProductAllowed(product))
            return;
        // The document handed over takes the edited one's place: a changed one is offered for
        // saving first, as leaving the page does, and stays when the customer cancels.
        if (!m_host->SaveAndCloseEditedDocument())
            return;
        if (!m_host->EditCartItemOfFile(file))
            open(file);
        return;
    }
    if (m_host->CheckProductAllowed(product))
        open(file);
}

void TMainForm::ShowHelp(const QStringList& args)
{
    // No compiled help viewer here: the program's own help dialog serves every topic. A topic
    // that is no number raises before anything changes: the action is dropped and an open help
    // stays as it is, rather than showing a page nobody asked for.
    const int topic = args.isEmpty() ? CurrentHelpContext() : StrToInt32(args.value(0));
    QRect oldBounds;
    if (m_helpDialog) {
        oldBounds = m_helpDialog->geometry();
        delete m_helpDialog.data();
    }
    ShellValues().HelpTopic = topic;
    const auto maker = ShellFrameClasses().Find("THelpFrame");
    if (!maker) {
        NotAvailable("THelpFrame", kActHelp);
        return;
    }
    // Asked from a modal dialog, the help must take input above it: a window beside it would be
    // shown but blocked until that dialog closes, with no way to close or read it meanwhile.
    const bool aboveModal = QApplication::activeModalWidget() != nullptr;
    QDialog* dialog = nullptr;
    ShowFrameInDialog(
        [this, aboveModal] {
            QDialog* made = MakeDialogForm();
            if (aboveModal)
                made->setWindowModality(Qt::ApplicationModal);
            return made;
        },
        *maker, false, 2, true, &dialog);
    m_helpDialog = dialog;
    if (dialog && oldBounds.isValid())
        dialog->setGeometry(oldBounds);
}

bool TMainForm::ShowOrderMain(const QStringList& args)
{
    const int32_t entry = Is(args.value(0), "NoCartRefreshDueToUpdate") ? 8 : 0;
    QWidget* before = m_app.CurrentPage;
    QWidget* page = ShowNamedPage("TFrameOrderMain", entry);
    return page != nullptr && page != before;
}

void TMainForm::ShowOrderOverview(const QStringList& args)
{
    const bool onStoreSearch = m_app.CurrentPage != nullptr && m_app.CurrentPage == Page("TFrameStoreSearch");
    if (!onStoreSearch && Is(args.value(0), "AfterLogin") && m_host->NeedsStoreChoice()) {
        ShowNamedPage("TFrameStoreSearch", 0);
        return;
    }
    m_host->TakeOfferedStore();
    if (QWidget* page = ShowNamedPage("TFrameOrderOverview", 0); page && args.size() >= 2 && Is(args.value(0), "ShowError"))
        if (auto* overview = dynamic_cast<IShellDialog*>(page))
            overview->PrepareShow(nullptr, args);
}

void TMainForm::StartImageImport()
{
    if (IsModalDialogOpen()) {
        // It runs when the dialog closes (1125) or the program is activated.
        m_pendingImport = true;
        return;
    }
    m_pendingImport = false;
    const bool available = ShellFrameClasses().Find("TImageImportFrame").has_value();
    ShowNamedFrame("TImageImportFrame", 2);
    if (m_app.CurrentPage)
        PostWOCMessage(m_app.CurrentPage, kPageRefreshMessage, 4);
    if (available)
        ImageImportFinished();
}

void TMainForm::RunPhotobookWizard(const QStringList& args)
{
    const bool implicitMode = args.size() == 1 && Is(args.value(0), "implicit");
    if (!implicitMode && !m_app.WizardCanChangeFormat) {
        ShowMessage(QStringLiteral("invalid function"), mkInformation);
        return;
    }
    MainFrame->setEnabled(false);
    struct TEnableAgain {
        QWidget* Frame;
        ~TEnableAgain() { Frame->setEnabled(true); }
    } enableAgain{MainFrame};
    m_host->RunPhotobookWizard(implicitMode);
}

bool TMainForm::SlideButtonPanel(const QStringList& args)
{
    if (m_slideRunning)
        return false;
    const bool hide = Is(args.value(0), "Hide");
    if (hide ? m_buttonPanelState == 2 : m_buttonPanelState == 1)
        return false;
    if (!m_animator) {
        m_animator = std::make_unique<TControlMoveAnimator>(ButtonPanel);
        m_animator->Factor = 0.05;
        m_animator->OnFinished = [this](TControlMoveAnimator*, int) { SlideFinished(); };
    }
    m_slideRunning = true;
    if (hide) {
        // Loose from the top edge, so no aligning pass puts it back while it slides.
        SetAlign(ButtonPanel, alNone);
        ButtonPanel->raise();
        m_buttonPanelState = 2;
        m_animator->Start(0, 2, ButtonPanel->height() + 5);
    } else {
        SetAlign(MainFrame, alNone);
        SetAlign(ButtonPanel, alNone);
        m_buttonPanelState = 1;
        m_animator->Start(0, 1, ButtonPanel->height() + 5);
    }
    return true;
}

void TMainForm::SlideFinished()
{
    if (m_buttonPanelState == 2) {
        SetBounds(MainFrame, rect());
        SetAlign(MainFrame, alClient);
    } else {
        SetAlign(ButtonPanel, alTop);
        SetAlign(MainFrame, alClient);
        ButtonPanel->setEnabled(true);
    }
    if (m_app.CurrentPage)
        PostWOCMessage(m_app.CurrentPage, kButtonPanelSlidMessage);
    m_slideRunning = false;
}

void TMainForm::InhouseProduction()
{
    if (ShowNamedFrame("TFrameInhouseProduction", 2) != 1)
        return;
    const QString folder = m_host->InhouseOutputFolder();
    m_host->WriteOrderToFolder(folder);
    m_progress->OnProgress(kAppProgressHide, -1.0f);
    ShowMessage(QStringLiteral("The order was written to: %1").arg(folder), mkInformation);
    m_host->EmptyCart();
    m_app.ExecuteAction(kActBrowse, QString());
}

} // namespace woc
