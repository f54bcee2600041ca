// The order workflow's customer services: the customer record, the card and account checks, the
// payment choice, the shipping charges, the store location and the address HTML.
#include "app/order/order_workflow.h"

#include "app/core/app_settings.h"
#include "app/core/language_texts.h"
#include "app/core/reg_configuration.h"
#include "app/core/woc_app.h"
#include "app/order/order_interface.h"
#include "app/order/price_list_types.h"
#include "app/order/shipping_info_html.h"
#include "app/order/store_location.h"
#include "foundation/files/path_macros.h"
#include "foundation/log/debug_config.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"

#include <QComboBox>
#include <QFile>

namespace woc {

namespace {

// Text of nothing but white space counts as blank, so a field filled with spaces fails the
// presence checks below.
bool Blank(const QByteArray& text)
{
    return Utf8ToWide(text).trimmed().isEmpty();
}

// Counts UTF-16 units after decoding, not bytes, and does not trim: spaces typed inside or around
// the text count too.
int Length(const QByteArray& text)
{
    return int(Utf8ToWide(text).size());
}

// Gives def for empty text, for anything that is not a plain decimal number and for a value too
// large for int; "07" gives 7.
int NumberOr(const QByteArray& text, int def)
{
    bool ok = false;
    const int value = Utf8ToWide(text).trimmed().toInt(&ok);
    return ok ? value : def;
}

} // namespace

// The first failed test decides the result, so missing data is reported before a short number, and
// a short number before an expired card. Today comes in as a parameter, which keeps the check free
// of any clock.
int32_t CheckCreditCard(const TWOCCreditCardData& card, const QDate& today)
{
    // Two-digit years below 50 move into this century: "27" becomes 2027. An unreadable year is
    // -1, becomes 1999 and so ends as expired; "99" stays 99 and ends the same way.
    int year = NumberOr(card.ValidYear, -1);
    if (year < 50)
        year += 2000;
    if (Blank(card.Brand) || Blank(card.Holder) || Blank(card.Number) || Blank(card.ValidationCode)
        || Blank(card.ValidMonth) || Blank(card.ValidYear))
        return kCardDataMissing;
    if (IsBirthdayCardType(card.Brand) && Length(card.BirthDate) < 8)
        return kCardBirthDateInvalid;
    if (Length(card.Number) < (AllowsShortCardNumber(card.Brand) ? 14 : 15))
        return kCardNumberTooShort;
    // The card is still good in its last month: 06/2027 passes on 30 June 2027 and fails on 1
    // July. The month matters only in the current year, where an unreadable one (-1) counts as
    // expired.
    if (year < today.year() || (year == today.year() && NumberOr(card.ValidMonth, -1) < today.month()))
        return kCardExpired;
    return Length(card.ValidationCode) > 2 ? kCardOk : kCardCodeTooShort;
}

// Tests only that the four fields are filled in; the form of the account number and bank code is
// not looked at.
bool CheckDebitData(const TWOCDebitData& debit)
{
    return !Blank(debit.Holder) && !Blank(debit.AccountNumber) && !Blank(debit.BankName) && !Blank(debit.BankCode);
}

// ---- Customer record ----

void TOrderWorkflow::LoadUserData()
{
    if (m_app.RegConfig)
        m_app.RegConfig->LoadUserData(User);
}

// Resets the record in memory only; nothing is written through RegConfig here.
void TOrderWorkflow::ClearUserData()
{
    User.UserId.clear();
    User.EMailAddress.clear();
    User.Login.clear();
    User.Password.clear();
    User.SecurityQuestion.clear();
    User.SecurityAnswer.clear();
    User.CustomerCardId.clear();
    User.Imei.clear();
    User.FavoriteLocationId.clear();
    User.AcceptNewsletter = false;
    User.SeparateShippingAddress = false;
    User.LoggedIn = false;
    User.AcceptPromotion = false;
    // The qualifier is needed: inside the class the plain name finds the member of the same name,
    // which takes no argument.
    woc::ClearUserAddresses(User);
}

void TOrderWorkflow::ClearUserAddresses()
{
    woc::ClearUserAddresses(User);
}

void TOrderWorkflow::SaveLoginData()
{
    if (m_app.RegConfig)
        m_app.RegConfig->SaveLogin(User);
}

void TOrderWorkflow::ForgetUserData()
{
    if (m_app.RegConfig)
        m_app.RegConfig->ForgetUserData(User);
}

int32_t TOrderWorkflow::CheckCreditCard(const TWOCCreditCardData& card) const
{
    // Takes the date from the application object's clock and hands over to the free function;
    // without the qualifier the name would find this one-argument member.
    return woc::CheckCreditCard(card, m_app.Now().date());
}

// ---- Payment and shipping ----

void TOrderWorkflow::FillPaymentTypes(QComboBox& box)
{
    // Fills the box with the payment types that allow the order's chosen delivery type.
    // PaymentTypeCodes runs parallel to the box, one code per item in the same order, so whatever
    // skips an item must skip its code too.
    const TDeliveryType chosen = Order.ShippingCharges.DeliveryType;
    const bool dynamic = ReadBoolSetting(m_app.Settings, "dynamic_delivery_type_assignment", false);
    const int preferred = ReadIntSetting(m_app.Settings, "payment_type_default", 0);
    // This holds back repainting only; the box still sends its selection signals while it is
    // cleared and filled.
    box.setUpdatesEnabled(false);
    box.clear();
    PaymentTypeCodes.clear();
    int selected = 0;
    for (const TWOCPaymentInfo& info : PaymentInfos) {
        const uint8_t type = info.PaymentType;
        if (type == kPaymentFreeOrder)
            continue;
        if (std::find(info.DeliveryTypes.begin(), info.DeliveryTypes.end(), chosen) == info.DeliveryTypes.end())
            continue;
        // Without the dynamic assignment setting only these types are listed; 4 and 6, for
        // example, are left out even if their delivery types match.
        const bool offered = type == 1 || type == 2 || type == 3 || type == 5 || (type >= 7 && type <= 11);
        if (!dynamic && !offered)
            continue;
        // The count before the item is added is the index it will get. If the preferred type is
        // not listed, selected stays 0, the first item.
        if (type == preferred)
            selected = box.count();
        // The code first: adding the first item selects it, and a page that reads the code of the
        // selected item on that signal must find it.
        PaymentTypeCodes.append(QString::number(type));
        box.addItem(Utf8ToWide(info.Name));
    }
    box.setCurrentIndex(box.count() > 0 ? selected : -1);
    box.setUpdatesEnabled(true);
}

// Compares names without regard to case. An unknown name yields the credit card type, and if
// several entries share a name the last one wins, since the loop does not stop at a match.
uint8_t TOrderWorkflow::PaymentTypeByName(const QByteArray& name) const
{
    uint8_t type = kPaymentCreditCard;
    const QString wanted = Utf8ToWide(name);
    for (const TWOCPaymentInfo& info : PaymentInfos)
        if (Utf8ToWide(info.Name).compare(wanted, Qt::CaseInsensitive) == 0)
            type = info.PaymentType;
    return type;
}

bool TOrderWorkflow::SupportsShippingAddress(TDeliveryType deliveryType)
{
    return Interface() && Interface()->SupportsShippingAddress(deliveryType);
}

// Refills the workflow's own ShippingCharges list; SelectShippingCharges searches the list held in
// the order instead.
void TOrderWorkflow::FetchShippingCharges()
{
    if (Interface())
        Interface()->GetShippingChargesList(ShippingCharges);
}

// An entry must match both the delivery type already chosen and the price model of the order's
// kind, online or CD. The first match replaces the whole charges record; without one the order
// keeps the charges it had.
void TOrderWorkflow::SelectShippingCharges()
{
    const TDeliveryType chosen = Order.ShippingCharges.DeliveryType;
    const int32_t kind = Order.OnlineOrder ? kPriceModelOnline : kPriceModelCD;
    for (const TWOCShippingCharges& charges : Order.ShippingChargesList) {
        if (charges.DeliveryType == chosen && charges.PriceModelKind == kind) {
            Order.ShippingCharges = charges;
            return;
        }
    }
}

// ---- Store location ----

QString TOrderWorkflow::ShopIniPath() const
{
    return ExpandPathMacros(QStringLiteral("{Data}\\") + QLatin1String(kShopIniFile));
}

void TOrderWorkflow::ReadShopIni()
{
    // "-1" stands for an id that is not set. Resetting both first keeps ids from an earlier read
    // from making this a store installation when the file is gone or unreadable.
    IsStoreInstallation = false;
    StoreLocation.locationID = "-1";
    StoreLocation.externalBranchID = "-1";
    // Looked for where it is read: a copy only in another resource root is no store file.
    const QString path = ShopIniPath();
    if (QFile::exists(path)) {
        const std::unique_ptr<TXMLDocument> document = ReadXMLDocumentFromFile(path);
        if (document)
            ReadStoreLocation(*document, StoreLocation);
    }
    // One known id is enough to make this a store installation. The branch id is published either
    // way, even when it is still "-1".
    if (StoreLocation.locationID != "-1" || StoreLocation.externalBranchID != "-1")
        IsStoreInstallation = true;
    PublishStoreExternalBranchID(StoreLocation.externalBranchID);
}

// The new store takes effect in memory and is published at once, but reaches the file only under
// the conditions in WriteStoreLocation. IsStoreInstallation is not changed here.
void TOrderWorkflow::SetStoreLocation(const TWOCPickupStore& store)
{
    StoreLocation = store;
    PublishStoreExternalBranchID(StoreLocation.externalBranchID);
    WriteStoreLocation();
}

void TOrderWorkflow::WriteStoreLocation()
{
    // Only replaces an existing file and never creates one, so a computer without a store file
    // does not turn into a store installation. The document is built anew from StoreLocation, not
    // edited from the old contents.
    const QString path = ShopIniPath();
    if (!IsStoreInstallation || !QFile::exists(path))
        return;
    const std::unique_ptr<TXMLDocument> document = MakeStoreLocationDocument(StoreLocation);
    SaveXMLDocument(*document, path, true, true, false);
}

bool TOrderWorkflow::IsStoreChoiceNeeded() const
{
    // Outside a store installation the customer must choose even from a single store; inside one,
    // only when two or more are offered.
    return !IsStoreInstallation || PickupStores.size() > 1;
}

bool TOrderWorkflow::IsStoreSearchNeeded() const
{
    return Order.DeliveryType == dtPickupAtStore && IsStoreChoiceNeeded();
}

// Counterpart of IsStoreChoiceNeeded: in a store installation with exactly one offered store, that
// store is taken without asking. With an empty list the order's pickup store stays as it was.
void TOrderWorkflow::TakeOfferedStore()
{
    if (!IsStoreChoiceNeeded() && !PickupStores.empty())
        Order.PickupStore = PickupStores.front();
}

// ---- Address HTML ----

QByteArray TOrderWorkflow::BuildShippingInfoHtml(bool withBilling)
{
    // Prefers the application's own resources and falls back to the global manager when there are
    // none.
    TECResourceManager& resources = m_app.Resources ? *m_app.Resources : GetResourceManager();
    const QString name = QLatin1String(kShippingInfoTemplate);
    const QString htmlTemplate = resources.ResourceExists(name)
                                     ? ExpandTextTags(Utf8ToWide(resources.GetResourceBytes(name)), ttFile)
                                     : QString();
    // A lab without its own template still shows where the order goes: the plain address table.
    if (htmlTemplate.trimmed().isEmpty())
        return BuildAddressHtml(withBilling);
    // The source holds pointers to the workflow's user and pickup store, not copies, so it must
    // not outlive this call.
    TShippingInfoSource source{&User, Order.ShippingCharges.DeliveryType, &Order.PickupStore,
                               Features().BillingAddress, withBilling};
    return WideToUtf8(FillShippingInfoTemplate(htmlTemplate, source));
}

QByteArray TOrderWorkflow::BuildAddressHtml(bool withBilling)
{
    TShippingInfoSource source{&User, Order.ShippingCharges.DeliveryType, &Order.PickupStore,
                               Features().BillingAddress, withBilling};
    return WideToUtf8(MakeAddressHtml(source));
}

} // namespace woc
