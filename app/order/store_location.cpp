/*
 * Converts a store record from and to its XML form, and separately holds one branch id that
 * threads can share. Reading and writing both run over the same field table, so element names and
 * record members stay paired. The shared id is not set by reading a document; it changes only
 * through PublishStoreExternalBranchID.
 */
#include "app/order/store_location.h"

#include "foundation/text/utf8_text.h"
#include "foundation/xml/xml_dom.h"

#include <array>
#include <mutex>
#include <utility>

namespace woc {

namespace {

// Guards g_externalBranchID, which is read and written only while this is held.
std::mutex g_branchLock;
QByteArray g_externalBranchID = QByteArrayLiteral("-1");

using TField = QByteArray TWOCPickupStore::*;

// The row order is the order of the written elements. A new field needs its row and a higher
// count.
constexpr std::array<std::pair<const char*, TField>, 14> kFields = {{
    {"locationID", &TWOCPickupStore::locationID},
    {"externalBranchID", &TWOCPickupStore::externalBranchID},
    {"locationName", &TWOCPickupStore::locationName},
    {"street", &TWOCPickupStore::street},
    {"zipCode", &TWOCPickupStore::zipCode},
    {"city", &TWOCPickupStore::city},
    {"country", &TWOCPickupStore::country},
    {"email", &TWOCPickupStore::email},
    {"phoneNumber", &TWOCPickupStore::phoneNumber},
    {"faxNumber", &TWOCPickupStore::faxNumber},
    {"merchantID", &TWOCPickupStore::merchantID},
    {"businessHours", &TWOCPickupStore::businessHours},
    {"summary", &TWOCPickupStore::summary},
    {"details", &TWOCPickupStore::details},
}};

} // namespace

void ReadStoreLocation(const TXMLDocument& document, TWOCPickupStore& store)
{
    const TXMLNode root = document.DocumentElement();
    const TXMLNode locations = root ? root.FindChild("locations") : TXMLNode();
    if (!locations)
        return;
    // Skipped elements leave the member untouched, so an empty element does not clear a value the
    // store already had.
    for (const TXMLNode& child : locations.ChildNodes()) {
        if (!child.IsElement() || !child.IsTextElement())
            continue;
        const QByteArray name = child.NodeName();
        for (const auto& [fieldName, field] : kFields)
            if (name == fieldName)
                store.*field = WideToUtf8(child.NodeValue());
    }
}

std::unique_ptr<TXMLDocument> MakeStoreLocationDocument(const TWOCPickupStore& store)
{
    auto document = std::make_unique<TXMLDocument>();
    document->SetEncoding("UTF-8");
    TXMLNode locations = document->AddChild("Tlocations").AddChild("locations");
    for (const auto& [fieldName, field] : kFields)
        locations.AddChild(fieldName).SetText(Utf8ToWide(store.*field));
    return document;
}

void PublishStoreExternalBranchID(const QByteArray& externalBranchID)
{
    std::lock_guard guard(g_branchLock);
    g_externalBranchID = externalBranchID;
}

// Returns a copy made under the lock, so a later publish does not change what the caller holds.
QByteArray CurrentStoreExternalBranchID()
{
    std::lock_guard guard(g_branchLock);
    return g_externalBranchID;
}

} // namespace woc
