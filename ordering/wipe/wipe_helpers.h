#pragma once
// What the WIPE operations and the CD order file share: the tables between the program's codes
// and WIPE's (price models, delivery types, payment types), and small helpers for names,
// price tiers, order parameters and the dummy-account address.
//
// Plain functions; any thread.

#include "app/order/order_records.h"
#include "ordering/wipe/wipe_containers.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>

namespace woc {

class IProtocolHost;
class TCartItemData;
class TMultiPageDef;
class TOptionList;
class TXMLNode;

// A code the tables do not know. The callers wrap it under their own tags.
class EWIPEMappingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Price model kinds: what the program's shipping charges records keep.
inline constexpr int32_t kWIPEPriceModelOnline = 1;
inline constexpr int32_t kWIPEPriceModelCD = 2;
// DeliveryTypeToShippingID of a delivery type without shipping id; lookups that say so take it
// for any shipping id.
inline constexpr int32_t kWIPEAnyShippingID = -999999;

// "default" and "wipe" give kWIPEPriceModelOnline, "wipe_cd" kWIPEPriceModelCD (letter case
// counts); any other id raises "Unsupported WIPE PriceModelID: <id>".
int32_t PriceModelKind(const QByteArray& priceModelID);

// Shipping ids 1 to 4 are the delivery types of the same number (postal delivery, pickup at the
// store, DHL, DHL express); any other gives dtUnknown.
TDeliveryType ShippingIDToDeliveryType(int32_t shippingID);
// Delivery types 1 to 4 give the shipping id of the same number, any other kWIPEAnyShippingID.
int32_t DeliveryTypeToShippingID(TDeliveryType deliveryType);

// WIPE payment ids to the program's payment types and back (1 4, 2 3, 3 1, 4 2, 6 5, 9 7,
// 10 8, 13 9, 17 10, 100 11). Unknown codes raise "Unknown WIPEPaymentID: <id>" and
// "Unknown CommonPaymentType"; payment type 6 has no WIPE id.
int32_t WIPEPaymentIDToPaymentType(int32_t wipePaymentID);
int32_t PaymentTypeToWIPEPaymentID(int32_t paymentType);

// A new GUID in registry form: braces, upper-case hexadecimal digits in groups of 8-4-4-4-12.
QByteArray NewGUIDText();
// "File_<number>.jp2" for JPEG 2000 pictures, "File_<number>.jpg" otherwise.
QString PictureFileName(int32_t number, bool jpeg2000);
// The name a prepared picture goes by in an order: that of the file preparation wrote (what
// CalculatePicture returns), which may differ from the planned one (a photo copied as it is
// keeps its own extension, a JPEG 2000 file that could not be saved became JPEG). Taken with its
// letter case: on a file system that tells "File_1.JPG" from "File_1.jpg" only the written name
// finds the file. When no file was written (a photo without size) it raises code 604 under the
// tag, naming the photo's file: the lab must never get a list naming a file that is not there.
QString WrittenPictureName(const QString& written, const QString& photoFile, const char* tag);
// "ItemConf_<n>.pcf" with the smallest n from 0 up whose file the folder does not hold.
QString FreeItemConfName(const QString& folder);
// The name an item's document travels under in an order: "calendar<n>.pcf" for a product item's
// calendar, whose grids are rebuilt from the current drawing styles first (the host loads them
// when it has none); else "photobook<n>.pbf". The matching count goes up by one.
QString NameDocumentForTransfer(TMultiPageDef& document, const TCartItemData& item, IProtocolHost* host,
                                int32_t& calendars, int32_t& photoBooks);
// Of the tiers whose quantity is above the given one, the one with the smallest quantity (the
// first of equal ones); none when there is none. Walking from -1 lists the tiers ascending.
std::shared_ptr<wipe::TProductPrice> NextPriceTier(int32_t quantity, const wipe::TProductPriceArray& tiers);
// The crop flag of a print's fitting mode: 2 (fill) gives "true", 1 (fit) "false"; any other
// mode has none (false, text emptied).
bool CropFlagText(int32_t fittingMode, QByteArray& text);

// Appends <option name="..." value="..."/> (both written even when empty).
void AddOptionNode(const TXMLNode& node, const QByteArray& name, const QByteArray& value);
void AddOptionNodes(const TXMLNode& node, const TOptionList& options);
// Appends a TAdditionalParam to the position's additional parameters.
void AddAdditionalParam(wipe::TOrderPosition& position, const QByteArray& name, const QByteArray& value);
void AddOptionParams(wipe::TOrderPosition& position, const TOptionList& options);

// The text between "<" and the next ">" after it (marked UTF-8 when it leaves ASCII); the input
// unchanged when it holds no such pair.
QByteArray ExtractAngleAddress(const QByteArray& text);
// "User<client id><<address>>", the server login of a customer without an account of their own;
// ExtractAngleAddress gives the address back.
QByteArray MakeDummyMailAddress(const QByteArray& address, const QByteArray& clientID);

} // namespace woc
