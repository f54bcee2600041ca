/*
 * Translates between the program's codes and those of the ordering protocol, and builds the names,
 * option entries and login texts that orders need. The functions keep no state between calls; the
 * running numbers of document names belong to the caller. Unknown payment codes and price models
 * raise EWIPEMappingError, while delivery codes fall back to a marker value. Both payment
 * directions search one table, so a new row serves both.
 */
#include "ordering/wipe/wipe_helpers.h"

#include "app/cart/product_cart_item.h"
#include "app/catalogue/product_options.h"
#include "app/order/protocol_host.h"
#include "foundation/errors/woc_error.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"
#include "model/calendar/calendar_document.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <array>
#include <utility>

namespace woc {

namespace {

// WIPE payment id, program payment type.
constexpr std::array<std::pair<int32_t, int32_t>, 10> kPaymentTable{{
    {1, 4},
    {2, 3},
    {3, 1},
    {4, 2},
    {6, 5},
    {9, 7},
    {10, 8},
    {13, 9},
    {17, 10},
    {100, 11},
}};


} // namespace

// Two ids share the online kind, so the id cannot be recovered from the kind. An empty id matches
// neither test and raises.
int32_t PriceModelKind(const QByteArray& priceModelID)
{
    if (priceModelID == "default" || priceModelID == "wipe")
        return kWIPEPriceModelOnline;
    if (priceModelID == "wipe_cd")
        return kWIPEPriceModelCD;
    throw EWIPEMappingError("Unsupported WIPE PriceModelID: " + priceModelID.toStdString());
}

// A range check and a cast, which works only while the enum values run without gaps and equal the
// shipping ids: 3 passes, 0 and 5 give dtUnknown.
TDeliveryType ShippingIDToDeliveryType(int32_t shippingID)
{
    return shippingID >= dtPostalDelivery && shippingID <= dtDHLExpress ? static_cast<TDeliveryType>(shippingID)
                                                                         : dtUnknown;
}

int32_t DeliveryTypeToShippingID(TDeliveryType deliveryType)
{
    return deliveryType >= dtPostalDelivery && deliveryType <= dtDHLExpress ? static_cast<int32_t>(deliveryType)
                                                                            : kWIPEAnyShippingID;
}

int32_t WIPEPaymentIDToPaymentType(int32_t wipePaymentID)
{
    for (const auto& [wipeID, paymentType] : kPaymentTable)
        if (wipeID == wipePaymentID)
            return paymentType;
    throw EWIPEMappingError("Unknown WIPEPaymentID: " + std::to_string(wipePaymentID));
}

// Searches the same table by its second column: type 5 gives id 6. If a type stood in two rows,
// the first would win.
int32_t PaymentTypeToWIPEPaymentID(int32_t paymentType)
{
    for (const auto& [wipeID, type] : kPaymentTable)
        if (type == paymentType)
            return wipeID;
    throw EWIPEMappingError("Unknown CommonPaymentType");
}

// QUuid writes lower-case digits, hence the conversion.
QByteArray NewGUIDText() { return QUuid::createUuid().toByteArray(QUuid::WithBraces).toUpper(); }

QString PictureFileName(int32_t number, bool jpeg2000)
{
    return QStringLiteral("File_%1.%2").arg(number).arg(jpeg2000 ? QStringLiteral("jp2") : QStringLiteral("jpg"));
}

QString WrittenPictureName(const QString& written, const QString& photoFile, const char* tag)
{
    const QFileInfo file(written);
    // Also false for a folder or an empty path, so those raise too.
    if (!file.isFile())
        throw EWOCException::CreateCode(kErrorPicturePreparation, tag, "no picture file was written",
                                        photoFile.isEmpty() ? written : photoFile);
    return file.fileName();
}

// Only looks and creates nothing, so the caller must write the file before asking again or it gets
// the same name. With files 0 and 2 present the result is number 1.
QString FreeItemConfName(const QString& folder)
{
    const QDir dir(folder);
    for (int n = 0;; ++n) {
        const QString name = QStringLiteral("ItemConf_%1.pcf").arg(n);
        if (!QFileInfo::exists(dir.filePath(name)))
            return name;
    }
}

// For tiers 50, 10 and 100, starting at -1 gives 10, then 50, then 100, then null. Because the
// comparison is strict, a walk visits only the first of several equal quantities.
std::shared_ptr<wipe::TProductPrice> NextPriceTier(int32_t quantity, const wipe::TProductPriceArray& tiers)
{
    std::shared_ptr<wipe::TProductPrice> next;
    for (const std::shared_ptr<wipe::TProductPrice>& tier : tiers)
        if (tier && tier->quantity > quantity && (!next || tier->quantity < next->quantity))
            next = tier;
    return next;
}

bool CropFlagText(int32_t fittingMode, QByteArray& text)
{
    switch (fittingMode) {
    case 2:
        text = "true";
        return true;
    case 1:
        text = "false";
        return true;
    default:
        // Keeps a flag left over from an earlier print from being taken for this one's.
        text.clear();
        return false;
    }
}

void AddOptionNode(const TXMLNode& node, const QByteArray& name, const QByteArray& value)
{
    // The temporary copy allows AddChild on a const reference; it acts as a handle, so the child
    // lands in the caller's tree.
    TXMLNode option = TXMLNode(node).AddChild("option");
    SetAttrStr(option, "name", name);
    SetAttrStr(option, "value", value);
}

void AddOptionNodes(const TXMLNode& node, const TOptionList& options)
{
    for (int i = 0; i < options.Count(); ++i)
        AddOptionNode(node, options.GetItem(i)->Name, options.GetItem(i)->Value);
}

void AddAdditionalParam(wipe::TOrderPosition& position, const QByteArray& name, const QByteArray& value)
{
    auto param = std::make_shared<wipe::TAdditionalParam>();
    param->name = name;
    param->value = value;
    position.additionalParams.push_back(std::move(param));
}

// Appends without clearing, so a second call with the same options doubles them.
void AddOptionParams(wipe::TOrderPosition& position, const TOptionList& options)
{
    for (int i = 0; i < options.Count(); ++i)
        AddAdditionalParam(position, options.GetItem(i)->Name, options.GetItem(i)->Value);
}

QByteArray ExtractAngleAddress(const QByteArray& text)
{
    const QString decoded = Utf8ToWide(text);
    const qsizetype open = decoded.indexOf(QLatin1Char('<'));
    if (open < 0)
        return text;
    // Searching from behind the "<" ignores an earlier ">": "a>b<c>" gives "c".
    const qsizetype close = decoded.indexOf(QLatin1Char('>'), open + 1);
    if (close < 0)
        return text;
    return WideToUtf8(decoded.mid(open + 1, close - open - 1));
}

// The address comes back whole only if the client id has no "<" and the address no ">".
QByteArray MakeDummyMailAddress(const QByteArray& address, const QByteArray& clientID)
{
    return WideToUtf8(QStringLiteral("User") + Utf8ToWide(clientID) + QLatin1Char('<') + Utf8ToWide(address)
                      + QLatin1Char('>'));
}

QString NameDocumentForTransfer(TMultiPageDef& document, const TCartItemData& item, IProtocolHost* host,
                                int32_t& calendars, int32_t& photoBooks)
{
    // Both casts must succeed; a calendar in another kind of item is named and counted as a photo
    // book.
    auto* calendar = dynamic_cast<TCalendarDocument*>(&document);
    if (calendar && dynamic_cast<const TProductCartItemData*>(&item)) {
        // Raised before use, so a count starting at 0 gives calendar1.pcf. Names stay distinct
        // only if the same counters are passed for the whole order.
        ++calendars;
        if (host)
            host->LoadVPStyles(true);
        // Comes after the styles are loaded because the grids are drawn from them; without a host
        // it uses those already present.
        calendar->RebuildCalendarGrids();
        return QStringLiteral("calendar%1.pcf").arg(calendars);
    }
    ++photoBooks;
    return QStringLiteral("photobook%1.pbf").arg(photoBooks);
}

} // namespace woc
