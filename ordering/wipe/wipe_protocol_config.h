#pragma once
// The WIPE settings of the exchange settings file (XChg.dat): who the program is towards the
// server, where the server is, which operator (lab) it serves, and which shop product class
// each product group of the catalogue belongs to.
//
// Read once when the protocol is initialised; plain values afterwards, read by every worker.

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <vector>

namespace woc {

class IProtocolHost;
class TXMLDocument;

// The client name every request carries before the affiliate and branch suffixes.
inline constexpr char kWIPEClientName[] = "quelmo QRW";
// Server addresses are cut to this many characters.
inline constexpr int kWIPEMaxURLLength = 255;
// What GetProductClassID answers for a group without product class; it matches no class.
inline constexpr int32_t kWIPEUnknownProductClassID = -1234567890;

struct TWIPEServer {
    QByteArray ServiceURL; // requests are posted here
    QByteArray UploadURL;  // image files are uploaded here
};
using TWIPEServerList = std::vector<TWIPEServer>;

struct TWIPEOperator {
    int32_t ID = 0;
    QByteArray Locale;
    bool SupportsUserAccAltData = false;
};

struct TWIPEXchgProductGroup {
    QByteArray GroupID;         // a product group id of the catalogue
    int32_t ProductClassID = 0; // a product class of the shop model
};
using TWIPEXchgProductGroupList = std::vector<TWIPEXchgProductGroup>;

class TWIPEProtocolConfig {
public:
    // Reads the configuration from the document's top-level elements, in order: the
    // "protocol_config" elements of type "wipe" (a later one replaces an earlier one), then
    // "product_group_xchg", after which nothing more is read. Without a document only the client
    // name and version are set. A WIPE "protocol_config" without a server or an operator raises
    // EAppException (code 102, category 3) naming what is missing: no request could be sent.
    explicit TWIPEProtocolConfig(const TXMLDocument* document);

    // ClientName, then "_" and the affiliate id when there is one, then "_" and the store's
    // external branch id when there is one.
    QByteArray GetClientName(const QByteArray& affiliateID, const QByteArray& externalBranchID) const;
    // The same with the host's affiliate id (none without a host) and the external branch id of
    // the program's store location ("-1" when no store is configured, so it is normally appended).
    QByteArray GetClientName(const IProtocolHost* host) const;
    // The product class of the first group whose id equals the text exactly (letter case
    // counts); kWIPEUnknownProductClassID when there is none.
    int32_t GetProductClassID(const QByteArray& productGroupID) const;
    // The ids of all groups of the product class, in file order.
    QList<QByteArray> GetProductGroups(int32_t productClassID) const;

    QByteArray ClientName;
    QByteArray ClientVersion;
    QByteArray WIPEVersion;
    TWIPEServer CurrentServer; // the first of Servers
    TWIPEServerList Servers;
    TWIPEOperator Operator;
    TWIPEXchgProductGroupList ProductGroups;
};

} // namespace woc
