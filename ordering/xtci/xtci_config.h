#pragma once
// The XTCI settings of the exchange settings file: the program's identity towards the lab's
// servers, the order servers and the key accounts (the lab's accounts under which groups of
// products are sold and priced).
//
//   <protocol_config type="xtci" version="2.1" client_id="4711">
//     <servers use_ssl="1"><server controller_url="127.0.0.1:8443/xtci" dtd_url="https://.../dtd"/></servers>
//     <keyaccounts master_key_account_id="100">
//       <ka id="100" groupids="Prints|PrintsPanorama" maxorderitems="999"/>
//     </keyaccounts>
//   </protocol_config>
//
// Only the first protocol_config of type "xtci" counts. The configuration belongs to the
// protocol object; server discovery, key-account selection and the price-list loading change it
// from worker threads (the protocol serialises discovery; the rest relies on the order interface
// running one price-list operation at a time).

#include <QByteArray>
#include <QByteArrayList>

#include <cstdint>
#include <vector>

namespace woc {

class TXMLDocument;

// Longest controller and DTD address kept; longer ones are cut.
inline constexpr int kXTCIServerTextMax = 255;

struct TXTCIServer {
    QByteArray ControllerURL; // without scheme
    QByteArray DtdURL;        // ends with "/"
};
using TXTCIServerList = std::vector<TXTCIServer>;

// A server record from the texts of a file or an answer: both cut to 255 characters, the DTD
// folder with "/" appended (also when it already ends with one: the servers expect the text so).
TXTCIServer MakeXTCIServer(const QByteArray& controllerUrl, const QByteArray& dtdUrl);

struct TXTCIKeyAccount {
    QByteArray Id;
    QByteArrayList GroupIds; // empty pieces kept
    int32_t Discounted = 0;  // from the transfer list
    int32_t MaxOrderItems = 0;
};
using TXTCIKeyAccountList = std::vector<TXTCIKeyAccount>;

class TXTCIProtocolConfig {
public:
    // Reads the first xtci protocol_config of the document; none leaves the configuration
    // without servers and key accounts. Raises on a missing servers or keyaccounts element, a
    // missing or non-numeric client_id or maxorderitems.
    explicit TXTCIProtocolConfig(const TXMLDocument* exchangeSettings);

    // The first key account one of whose group ids equals the group id (any case); empty when none.
    QByteArray GetKeyAccountIdOfGroup(const QByteArray& groupId) const;
    // Copies that account; the record stays as it was when none matches.
    void GetKeyAccountOfGroup(const QByteArray& groupId, TXTCIKeyAccount& account) const;
    // The account with exactly this id becomes current; nothing changes when none has it.
    void SelectKeyAccount(const QByteArray& keyAccountId);

    QByteArray SoftwareName = "quelmo QRW";
    QByteArray SoftwareVersion;
    QByteArray ProtocolVersion;
    TXTCIServer CurrentServer; // empty controller URL: discovery has not run or failed
    TXTCIServerList Servers;
    bool UseSSL = true;
    TXTCIKeyAccountList KeyAccounts;
    TXTCIKeyAccount CurrentKeyAccount;
    int32_t ClientId = 0;
    int32_t MasterKeyAccountId = -1;
};

} // namespace woc
