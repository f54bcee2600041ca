/*
 * Turns the exchange settings document into plain fields, then answers lookups from them. The
 * constructor does the reading in one walk over the root's children, and the order of those
 * elements decides the result. Each WIPE element is read into local values first and copied to the
 * fields only after its servers and operator were found. The const methods afterwards join the
 * client name or scan ProductGroups, so they depend on nothing but the fields and their arguments.
 */
#include "ordering/wipe/wipe_protocol_config.h"

#include "app/order/protocol_host.h"
#include "app/order/store_location.h"
#include "foundation/xml/app_info.h"
#include "foundation/xml/value_types.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"

namespace woc {

namespace {

// A missing part of the WIPE protocol settings.
constexpr int32_t kMissingSettingCode = 102;
constexpr int32_t kMissingSettingCategory = 3;

// Letter case is ignored, and nodes that are not elements, such as text or comments between the
// tags, do not match.
bool IsNamed(const TXMLNode& node, const char* name)
{
    return node.IsElement() && node.NodeName().compare(name, Qt::CaseInsensitive) == 0;
}

TXMLNode ChildNamed(const TXMLNode& parent, const char* name)
{
    for (TXMLNode child = parent.FirstChild(); !child.IsNull(); child = child.NextSibling())
        if (IsNamed(child, name))
            return child;
    return {};
}

// The text passed in brings its own quotes, so the message reads: "operator" not defined for WIPE
// protocol_config. Raised from the constructor, it leaves the caller without a configuration
// object.
[[noreturn]] void RaiseMissing(const char* what)
{
    throw EAppException(kMissingSettingCode, kMissingSettingCategory,
                        QStringLiteral("%1 not defined for WIPE protocol_config").arg(QLatin1String(what)));
}

} // namespace

TWIPEProtocolConfig::TWIPEProtocolConfig(const TXMLDocument* document)
    : ClientName(kWIPEClientName), ClientVersion(GetAppInfo().FileVersion)
{
    // Without a document the server list stays empty and the operator id stays 0, and nothing is
    // raised. A document with no element of type "wipe" ends the same way, except that its product
    // groups are still read.
    if (!document)
        return;
    const TXMLNode root = document->DocumentElement();
    for (TXMLNode element = root.FirstChild(); !element.IsNull(); element = element.NextSibling()) {
        if (IsNamed(element, "protocol_config")) {
            if (GetAttrWideStrDef(element, "type", {}).compare(QLatin1String("wipe"), Qt::CaseInsensitive) != 0)
                continue;
            // Both parts are checked before anything is taken, so a faulty element changes nothing.
            const TXMLNode servers = ChildNamed(element, "servers");
            TWIPEServerList serverList;
            for (TXMLNode server = servers.FirstChild(); !server.IsNull(); server = server.NextSibling()) {
                if (!IsNamed(server, "server"))
                    continue;
                // An address of 300 characters keeps its first 255.
                serverList.push_back({GetAttrStrDef(server, "service_url", {}).left(kWIPEMaxURLLength),
                                      GetAttrStrDef(server, "upload_url", {}).left(kWIPEMaxURLLength)});
            }
            // This check is what makes Servers.front() below valid.
            if (serverList.empty())
                RaiseMissing("\"servers/server\"");
            const TXMLNode operatorNode = ChildNamed(element, "operator");
            if (operatorNode.IsNull())
                RaiseMissing("\"operator\"");
            TWIPEOperator op;
            op.ID = GetAttrIntDef(operatorNode, "id", 0);
            op.Locale = GetAttrStrDef(operatorNode, "locale", {});
            // Exactly "true": other spellings leave the alternative account data off.
            op.SupportsUserAccAltData =
                GetAttrWideStrDef(operatorNode, "supports_useracc_alt_data", {}) == QLatin1String("true");

            WIPEVersion = GetAttrStrDef(element, "version", {});
            Servers = std::move(serverList);
            CurrentServer = Servers.front();
            // Taken over last, together with the version and servers, so these fields come from
            // the same element.
            Operator = op;
        } else if (IsNamed(element, "product_group_xchg")) {
            ProductGroups.clear();
            // A group without a class id is kept with class 0.
            for (TXMLNode group = element.FirstChild(); !group.IsNull(); group = group.NextSibling())
                if (IsNamed(group, "group"))
                    ProductGroups.push_back(
                        {GetAttrStrDef(group, "id", {}), GetAttrIntDef(group, "product_class_id", 0)});
            // The groups close the WIPE settings: what follows them is not read.
            break;
        }
    }
}

QByteArray TWIPEProtocolConfig::GetClientName(const QByteArray& affiliateID, const QByteArray& externalBranchID) const
{
    // With affiliate 12 and branch 7 the result is "quelmo QRW_12_7"; with only the branch it is
    // "quelmo QRW_7", since an empty part drops its underscore too.
    QByteArray name = ClientName;
    if (!affiliateID.isEmpty())
        name += '_' + affiliateID;
    if (!externalBranchID.isEmpty())
        name += '_' + externalBranchID;
    return name;
}

QByteArray TWIPEProtocolConfig::GetClientName(const IProtocolHost* host) const
{
    return GetClientName(host ? host->AffiliateID() : QByteArray(), CurrentStoreExternalBranchID());
}

int32_t TWIPEProtocolConfig::GetProductClassID(const QByteArray& productGroupID) const
{
    for (const TWIPEXchgProductGroup& group : ProductGroups)
        if (group.GroupID == productGroupID)
            return group.ProductClassID;
    return kWIPEUnknownProductClassID;
}

// A class without groups gives an empty list, which the shipping charges rely on: they then write
// an empty group id or no record, depending on the rule.
QList<QByteArray> TWIPEProtocolConfig::GetProductGroups(int32_t productClassID) const
{
    QList<QByteArray> groups;
    for (const TWIPEXchgProductGroup& group : ProductGroups)
        if (group.ProductClassID == productClassID)
            groups << group.GroupID;
    return groups;
}

} // namespace woc
