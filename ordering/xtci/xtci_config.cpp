/*
 * Reads the XTCI section of the exchange settings and finds the key account that a product group
 * belongs to. The constructor takes the first protocol_config element of type "xtci", then its
 * servers and key accounts; without a document, root or such element it stops with only
 * SoftwareVersion set. Once the element is found, a missing required part raises an exception
 * instead. The first account starts as the current one, and SelectKeyAccount replaces it by a copy
 * of another; the group lookups leave it unchanged.
 */
#include "ordering/xtci/xtci_config.h"

#include "foundation/errors/woc_error.h"
#include "foundation/xml/app_info.h"
#include "foundation/xml/value_types.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"

namespace woc {

namespace {

bool SameName(const TXMLNode& node, const char* name)
{
    return node.IsElement() && node.NodeName().compare(name, Qt::CaseInsensitive) == 0;
}

TXMLNode RequiredChild(const TXMLNode& parent, const char* name)
{
    const TXMLNode child = parent.FindChild(name);
    if (child.IsNull())
        throw EWOCException::CreateCode(kErrorGeneral, "XTCI.TXTCIProtocolConfig.Create",
                                        QByteArray("protocol_config has no element ") + name);
    return child;
}

} // namespace

// Both texts are cut to kXTCIServerTextMax bytes. The slash is added before the cut, so it counts
// towards that length.
TXTCIServer MakeXTCIServer(const QByteArray& controllerUrl, const QByteArray& dtdUrl)
{
    return TXTCIServer{controllerUrl.left(kXTCIServerTextMax), QByteArray(dtdUrl + '/').left(kXTCIServerTextMax)};
}

TXTCIProtocolConfig::TXTCIProtocolConfig(const TXMLDocument* exchangeSettings)
{
    SoftwareVersion = GetAppInfo().FileVersion;
    if (!exchangeSettings)
        return;
    const TXMLNode top = exchangeSettings->DocumentElement();
    if (top.IsNull())
        return;
    TXMLNode config;
    for (const TXMLNode& child : top.ChildNodes()) {
        if (SameName(child, "protocol_config")
            && child.GetAttribute("type").compare(QLatin1String("xtci"), Qt::CaseInsensitive) == 0) {
            config = child;
            break;
        }
    }
    if (config.IsNull())
        return;

    ProtocolVersion = GetAttrStrDef(config, "version", {});
    if (!config.HasAttribute("client_id"))
        throw EConvertError("protocol_config: client_id missing");
    ClientId = StrToInt32(config.GetAttribute("client_id"));

    const TXMLNode servers = RequiredChild(config, "servers");
    const TXMLNode accounts = RequiredChild(config, "keyaccounts");

    // An unreadable use_ssl value is treated like a missing one: SSL stays on.
    try {
        UseSSL = GetAttrBoolDef(servers, "use_ssl", true);
    } catch (const EConvertError&) {
        UseSSL = true;
    }
    for (const TXMLNode& child : servers.ChildNodes()) {
        if (SameName(child, "server"))
            Servers.push_back(MakeXTCIServer(GetAttrStrDef(child, "controller_url", {}),
                                             GetAttrStrDef(child, "dtd_url", {})));
    }

    int32_t master = -1;
    // A missing or non-numeric master id becomes -1 and does not stop the loading, unlike
    // client_id and maxorderitems.
    MasterKeyAccountId = TryStrToInt32(accounts.GetAttribute("master_key_account_id"), master) ? master : -1;
    for (const TXMLNode& child : accounts.ChildNodes()) {
        if (!SameName(child, "ka"))
            continue;
        TXTCIKeyAccount account;
        account.Id = GetAttrStrDef(child, "id", {});
        // One account can serve several groups: "10|11" gives the ids "10" and "11".
        account.GroupIds = GetAttrStrDef(child, "groupids", {}).split('|');
        if (!child.HasAttribute("maxorderitems"))
            throw EConvertError("ka: maxorderitems missing");
        account.MaxOrderItems = StrToInt32(child.GetAttribute("maxorderitems"));
        KeyAccounts.push_back(account);
    }
    if (!KeyAccounts.empty())
        CurrentKeyAccount = KeyAccounts.front();
}

// The first account listing the group wins, in file order; an unlisted group gives an empty id.
QByteArray TXTCIProtocolConfig::GetKeyAccountIdOfGroup(const QByteArray& groupId) const
{
    for (const TXTCIKeyAccount& account : KeyAccounts)
        for (const QByteArray& id : account.GroupIds)
            if (id.compare(groupId, Qt::CaseInsensitive) == 0)
                return account.Id;
    return {};
}

// When no account lists the group, the result keeps what the caller put in, so it needs a sensible
// value beforehand.
void TXTCIProtocolConfig::GetKeyAccountOfGroup(const QByteArray& groupId, TXTCIKeyAccount& result) const
{
    for (const TXTCIKeyAccount& account : KeyAccounts)
        for (const QByteArray& id : account.GroupIds)
            if (id.compare(groupId, Qt::CaseInsensitive) == 0) {
                result = account;
                return;
            }
}

// Ids must match exactly, including case, unlike the group lookups. An unknown id leaves the
// current account as it was.
void TXTCIProtocolConfig::SelectKeyAccount(const QByteArray& keyAccountId)
{
    for (const TXTCIKeyAccount& account : KeyAccounts)
        if (account.Id == keyAccountId) {
            CurrentKeyAccount = account;
            return;
        }
}

} // namespace woc
