// The application object's side of named actions: running call texts, the numbers it performs
// itself, the hand-off of all others to the main window, the canonical call texts, the links of
// HTML pages, the page viewer hooks and the picture preview.

#include "app/core/woc_app.h"

#include "app/core/action_table.h"
#include "app/core/app_services.h"
#include "app/core/language_texts.h"
#include "app/core/reg_configuration.h"
#include "foundation/log/debug_config.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/text/utf8_text.h"
#include "foundation/ui/url_opener.h"

#include <QFileInfo>
#include <QWidget>

namespace woc {

namespace {

using B = TAppMsgDlgBtn;

constexpr char kDetailsPage[] = "{Data}\\Details.xnf";
constexpr char kOverviewPage[] = "{Data}\\Overview.xnf";

// Trimming makes a setting that holds only spaces count as empty, which the isEmpty tests on the
// terms and service settings rely on when they choose between a web page and a fallback.
QString SettingText(const TSettingsList& settings, const QByteArray& key)
{
    return Utf8ToWide(settings.Value(key)).trimmed();
}

} // namespace

// Until this has run, ParseActionText and ComposeActionText fail, so call texts are not recognised
// as actions. ExecuteAction works on numbers and does not need the table.
void TWOCApp::BuildActionTable()
{
    ActionTable = std::make_unique<TActionTable>(MakeStandardActionTable());
}

bool TWOCApp::ParseActionText(const QString& callText, int32_t& action, QString& arguments) const
{
    // The woc:: prefix is needed: inside the class the plain name finds this member, which hides
    // the free function. Without a table, action and arguments keep the caller's values.
    return ActionTable != nullptr && woc::ParseActionText(*ActionTable, callText, action, arguments);
}

bool TWOCApp::ComposeActionText(int32_t action, const QString& arguments, QString& callText) const
{
    if (ActionTable == nullptr) {
        callText.clear();
        return false;
    }
    return woc::ComposeActionText(*ActionTable, action, arguments, callText);
}

// Parses the text, replaces shorthand forms by the page they stand for and composes it again, so a
// browse action without arguments comes back naming the overview page. Text that does not parse is
// returned unchanged.
QString TWOCApp::NormalizeActionText(const QString& callText) const
{
    int32_t action = 0;
    QString arguments;
    if (!ParseActionText(callText, action, arguments))
        return callText;
    if (action == kActBrowse && arguments.isEmpty())
        arguments = QString::fromLatin1(kOverviewPage);
    // Any arguments of the prices action are dropped here. The target is the same details page
    // that ExecuteAction browses to for price list mode 3.
    if (action == kActPrices && Services != nullptr && Services->UseStaticPriceListPage()) {
        action = kActBrowse;
        arguments = QString::fromLatin1(kDetailsPage);
    }
    QString normalized;
    ComposeActionText(action, arguments, normalized);
    return normalized;
}

bool TWOCApp::ExecuteActionText(const QString& callText)
{
    int32_t action = 0;
    QString arguments;
    if (ParseActionText(callText, action, arguments))
        return ExecuteAction(action, arguments);
    // Links may carry a web address in place of an action; only web and mail addresses go out.
    if (LooksLikeAddress(callText) || IsMailLink(callText))
        OpenUrlWithShell(callText);
    return false;
}

bool TWOCApp::ExecuteActionTextA(const QByteArray& callText)
{
    return ExecuteActionText(Utf8ToWide(callText));
}

// Some cases call this method again with another number, so a request can pass through two cases
// before it reaches ActionCallback. True means the number was dealt with, not that something
// visible happened: storing a photo book without Services does nothing and still gives true.
bool TWOCApp::ExecuteAction(int32_t action, const QString& arguments)
{
    const QStringList list = SplitActionArguments(arguments);
    // value(0) gives an empty string when there are no arguments, where indexing would be out of
    // range.
    const QString first = list.value(0);
    // Passes on the action number as received, with the split list rather than the raw text. The
    // test is needed because calling an empty std::function throws.
    auto handOn = [&] { return ActionCallback ? ActionCallback(action, list) : false; };
    auto openSetting = [&](const char* key) { OpenUrlWithShell(SettingText(Settings, key)); };

    switch (action) {
    case kActNewPhotobook: {
        const QByteArray productId = WideToUtf8(first);
        // Both questions come before NewActiveProduct, so a refusal leaves the active product as
        // it was. The product is checked first; when it is refused, the current page is not asked
        // at all.
        if (!CanAddProductNamed(productId) || !CanLeavePage(0))
            return false;
        if (Services != nullptr)
            Services->NewActiveProduct(productId);
        // The edit action has no case in this switch and goes to ActionCallback. It carries no
        // arguments, so the product has to be made active beforehand.
        return ExecuteAction(kActEditPhotobook, QString());
    }
    case kActOpenPhotobook:
        // The first argument is either an existing file or a product id. For a file the product
        // check is skipped, and with it the piece limit and its message.
        if ((!first.isEmpty() && QFileInfo(first).isFile()) || CanAddProductNamed(WideToUtf8(first)))
            return handOn();
        return false;
    case kActStorePhotobook:
        if (Services != nullptr)
            Services->StoreEditedPhotobook();
        return true;
    case kActPrices: {
        // The field's default of 255 matches none of the modes tested below, so the
        // show_dynamic_pricelist setting then decides between the main window and the details
        // page. Mode 1 shows nothing and counts as handled.
        const int mode = PricelistMode;
        if (mode == 1)
            return true;
        if (mode == 3)
            return ExecuteAction(kActBrowse, QString::fromLatin1(kDetailsPage));
        if (mode == 4) {
            openSetting("pricelist_url");
            return true;
        }
        if (mode == 0 || mode == 2 || ReadBoolSetting(Settings, "show_dynamic_pricelist", true))
            return handOn();
        return ExecuteAction(kActBrowse, QString::fromLatin1(kDetailsPage));
    }
    case kActOrderMain:
        // The current page may take over the request by answering 1, and the main window then
        // hears nothing of it. The two marker texts, sent by kActIncludePhotobook and
        // NoCartRefreshDueToUpdate, skip that question; they are compared with the whole argument
        // text, so anything added to them defeats the match.
        if (arguments != QLatin1String("SuppressJumpToCartMsg") && arguments != QLatin1String("NoCartRefreshDueToUpdate")
            && CurrentPage != nullptr && SendWOCMessage(CurrentPage, kGoToCartQueryMessage) == 1)
            return true;
        return handOn();
    case kActWebsite:
    case kActOpenWebsite:
        openSetting("websiteurl");
        return true;
    case kActSellingTerms:
        // The order of preference is the web link, then the help topic, then the main window.
        if (!SettingText(Settings, "terms_link").isEmpty()) {
            openSetting("terms_link");
            return true;
        }
        if (const QString topic = SettingText(Settings, "terms_help_topic"); !topic.isEmpty())
            return ExecuteAction(kActHelp, topic);
        return handOn();
    case kActServiceDescription:
        if (!SettingText(Settings, "service_description").isEmpty()) {
            openSetting("service_description");
            return true;
        }
        return handOn();
    case kActOrganizing:
        if (Services != nullptr)
            Services->StartOrganizing();
        return true;
    case kActUpdatePrices:
        // Nothing is sent or started unless the connection check passes, and the main window gets
        // its message before the update starts.
        if (Services != nullptr && Services->CheckInternetConnection(false)) {
            SendWOCMessage(MainWindowHandle, kSettingsChangedMessage);
            Services->StartPriceListUpdate();
        }
        return true;
    case kActProductsDatViewer:
        if (IsDebugMode())
            ShowMessageDialog("invalid function", mlLeft, mkError, {B::bOK}, 0, 0);
        return true;
    case kActUpdateApplication:
        if (Services != nullptr)
            Services->StartUpdate(0);
        return true;
    case kActOpenKandrosa:
        openSetting("kandrosaurl");
        return true;
    case kActIncludePhotobook:
        // The book is stored before the order action runs, and the result of storing does not hold
        // the order action back.
        ExecuteAction(kActStorePhotobook, QString());
        return ExecuteAction(kActOrderMain, QStringLiteral("SuppressJumpToCartMsg"));
    default:
        return handOn();
    }
}

bool TWOCApp::CanLeavePage(int32_t reason)
{
    // A page without an object name is not asked and can be left.
    if (CurrentPage == nullptr || CurrentPage->objectName().isEmpty())
        return true;
    // An answer of 0 permits leaving; any other value refuses.
    return SendWOCMessage(CurrentPage, kCanLeavePageMessage, reason) == 0;
}

bool TWOCApp::CanAddProductById(const QByteArray& fullId)
{
    TAppProductInfo product;
    // The lookup serves only to prove that the id is known; the product data is not used. Cart
    // compatibility is checked only for known products.
    if (Services == nullptr || !Services->FindProduct(fullId, product))
        return false;
    return Services->CheckCartCompatibility(fullId);
}

bool TWOCApp::CanAddProductNamed(const QByteArray& fullId)
{
    if (!CanAddProductById(fullId))
        return false;
    // The comparison is strict because it asks for room for one more piece: with a limit of 99, a
    // group holding 98 passes, and one holding 99 is refused with the message.
    if (GroupPieces(fullId) < GroupPieceLimit())
        return true;
    ShowGroupPieceLimit(fullId);
    return false;
}

int32_t TWOCApp::GroupPieceLimit() const
{
    return ReadIntSetting(Settings, "max_products_count", 99);
}

int32_t TWOCApp::GroupPieces(const QByteArray& fullId) const
{
    return Services != nullptr ? Services->GetGroupQuantity(fullId) : 0;
}

void TWOCApp::ShowGroupPieceLimit(const QByteArray& fullId)
{
    // The result of the lookup is ignored, so the message appears even for an unknown product,
    // with the name left at its initial value.
    TAppProductInfo product;
    if (Services != nullptr)
        Services->FindProduct(fullId, product);
    ShowMessageDialogW(QStringLiteral("With %1 you can order a maximum of %2 pieces. ").arg(product.Name).arg(GroupPieceLimit()),
                       mlLeft, mkInformation, {B::bOK}, 275, 300);
}

bool TWOCApp::HandleHtmlLink(const QByteArray& linkText)
{
    // Only the first colon separates, so later ones stay in the argument. "ShowHelp: intro.htm"
    // gives the name "showhelp" and the argument "intro.htm"; the name ignores letter case, the
    // argument keeps it.
    const qsizetype colon = linkText.indexOf(':');
    const QByteArray name = (colon < 0 ? linkText : linkText.left(colon)).trimmed().toLower();
    const QByteArray argument = colon < 0 ? QByteArray() : linkText.mid(colon + 1).trimmed();
    if (name == "terms")
        ExecuteAction(kActSellingTerms, QString());
    else if (name == "service")
        ExecuteAction(kActServiceDescription, QString());
    else if (name == "showhelp")
        ExecuteAction(kActHelp, Utf8ToWide(argument));
    else if (name == "kandrosa")
        ExecuteAction(kActOpenKandrosa, QString());
    else
        return false;
    // True says the name was recognised, whatever the action itself returned.
    return true;
}

void TWOCApp::ReturnAfterAddProduct()
{
    TAppProductInfo group;
    const bool found = Services != nullptr && Services->FindProduct(Services->LastGroupId(), group);
    // An unknown group leads to the overview just as the setting does, since there is no group
    // page to return to.
    if (ReadBoolSetting(Settings, "frame_order_add_product_always_return_to_overview", false) || !found) {
        ExecuteAction(kActBrowse, QString());
        return;
    }
    // The group's own page file takes precedence over the generated group view.
    if (!group.FileName.isEmpty())
        ExecuteAction(kActBrowse, group.FileName);
    else if (group.EditKind == 1)
        ExecuteAction(kActViewGroup, Utf8ToWide(group.FullId));
}

// True means the item is open in the photo book editor and the order action was issued with its
// marker, which keeps the current page from being asked about going to the cart.
bool TWOCApp::NoCartRefreshDueToUpdate(const TCartItemData* item)
{
    if (Services == nullptr || item == nullptr || !Services->IsEditedInPhotobookEditor(item))
        return false;
    ExecuteAction(kActOrderMain, QStringLiteral("NoCartRefreshDueToUpdate"));
    return true;
}

void TWOCApp::StartDeviceImport()
{
    ExecuteAction(kActDeviceImport, QString());
}

void TWOCApp::EditCartItem(TCartItemData* item, bool newDocument)
{
    // This must come before the edit action, which does not say which item is meant.
    if (Services != nullptr)
        Services->MakeActiveProduct(item, newDocument);
    ExecuteAction(kActEditPhotobook, QString());
}

void TWOCApp::OpenPhotobookFile(const QString& fileName, bool newDocument)
{
    if (Services != nullptr)
        Services->SetActiveProductFile(fileName, newDocument);
    ExecuteAction(kActEditPhotobook, QString());
}

void TWOCApp::ShowImageRotationWizard()
{
    const int32_t view = Services != nullptr ? Services->CurrentImageViewNumber() : 0;
    ExecuteAction(kActImageRotationWizard, QString::number(view));
}

void TWOCApp::ShowPrintsWizard(int32_t number)
{
    ExecuteAction(kActPrintsWizard, QString::number(number));
}

QByteArray TWOCApp::ExpandViewerText(const QByteArray& text) const
{
    return ExpandTextTagsUtf8(text, ttNone);
}

bool TWOCApp::IsCatalogueLoaded() const
{
    return Services != nullptr && Services->IsCatalogueLoaded();
}

bool TWOCApp::IsKnownProduct(const QString& fullId) const
{
    TAppProductInfo product;
    // IsCatalogueLoaded is false without Services, so the pointer is not null when FindProduct is
    // reached.
    return IsCatalogueLoaded() && Services->FindProduct(WideToUtf8(fullId), product);
}

QString TWOCApp::ExpandDesignText(const QByteArray& text) const
{
    return ExpandTextTags(Utf8ToWide(text), ttLang);
}

void TWOCApp::PicturePreviewStep(int32_t action, QObject* view, bool force)
{
    // The view is recognised by the interface it implements. A null view or one with neither
    // interface leaves the file empty, and no action is run. In a thumbnail view a selected item
    // wins over the focused one.
    QString file;
    if (const auto* thumbs = dynamic_cast<const IThumbViewItems*>(view)) {
        file = thumbs->SelectedItemFile();
        if (file.isEmpty())
            file = thumbs->FocusedItemFile();
    } else if (const auto* images = dynamic_cast<const IImageViewSelection*>(view)) {
        file = images->FirstSelectedFileImage();
    }
    // Force overrides the user's registry choice. Without force and without RegConfig, no preview
    // action is run.
    if (!file.isEmpty() && (force || (RegConfig != nullptr && RegConfig->GetBoolValue("ShowPicturePreview", true))))
        ExecuteAction(action, QuoteActionArgument(file) + QStringLiteral(";|200|;|200|"));
    // The preview window must not keep the keyboard from the main window.
    if (MainForm != nullptr)
        MainForm->activateWindow();
}

void TWOCApp::ShowPicturePreview(QObject* view, bool force)
{
    PicturePreviewStep(kActPicturePreviewOpen, view, force);
    // Set even when the view had no picture to show, so that a later UpdatePicturePreview still
    // acts once a picture is selected.
    PicturePreviewShown = true;
}

void TWOCApp::UpdatePicturePreview(QObject* view, bool force)
{
    if (PicturePreviewShown)
        PicturePreviewStep(kActPicturePreviewUpdate, view, force);
}

void TWOCApp::HidePicturePreview()
{
    // The flag keeps the close action from being sent when no preview was requested or it was
    // already hidden.
    if (!PicturePreviewShown)
        return;
    ExecuteAction(kActPicturePreviewClose, QString());
    PicturePreviewShown = false;
}

} // namespace woc
