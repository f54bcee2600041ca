#pragma once
// The store location file "ShopIni.dat" of a copy installed in a lab's store: the store the
// installation belongs to, read once at start-up and written back when the customer chooses
// another store.
//
//   <Tlocations>
//     <locations>
//       <locationID>12</locationID>
//       <externalBranchID>4711</externalBranchID>
//       <locationName>Fotostudio am Markt</locationName>
//       ...
//     </locations>
//   </Tlocations>
//
// The document element's name is not checked. Field elements are matched case-sensitively; a
// repeated one overwrites, unknown and empty ones are ignored. Texts are kept whole (marked UTF-8
// when they need it). Written scrambled.

#include "app/order/order_records.h"

#include <memory>

namespace woc {

class TXMLDocument;

inline constexpr char kShopIniFile[] = "ShopIni.dat";

// Takes the fields the document names into the store; the others keep their values.
void ReadStoreLocation(const TXMLDocument& document, TWOCPickupStore& store);
// A document with every field of the store, in their order (an empty field gives an empty
// element).
std::unique_ptr<TXMLDocument> MakeStoreLocationDocument(const TWOCPickupStore& store);

// The external branch id of the program's store location, for readers on any thread (the order
// protocols' workers name the store to the server). The order workflow publishes it each time
// its store location changes; "-1" (no store) until then.
void PublishStoreExternalBranchID(const QByteArray& externalBranchID);
QByteArray CurrentStoreExternalBranchID();

} // namespace woc
