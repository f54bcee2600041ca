/*
 * Turns the region elements of an XML data file into a list of owned region objects and looks them
 * up by country. Load fetches the file through the resource manager and parses it, Read picks out
 * the elements, and each element builds its own record with optional input rules. Lookups return
 * pointers into the list, so a later Read or Load invalidates them.
 */
#include "app/order/regional_settings.h"

#include "app/core/woc_app.h"
#include "app/order/input_validation.h"
#include "foundation/log/debug_config.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"

#include <QBuffer>

namespace woc {

TRegionalSettings::TRegionalSettings(const TXMLNode& region)
{
    CountryCode = GetAttrStrSafe(region, "cntr_code", {});
    Country = GetAttrStrSafe(region, "country", {});
    Language = GetAttrStrSafe(region, "language", {});
    LanguageCode = GetAttrStrSafe(region, "lng_code", {});
    Ext = GetAttrStrSafe(region, "ext", {});
    Locale = GetAttrStrSafe(region, "locale", {});
    // Explicit attributes win; the locale only fills gaps. For "de_CH", left(2) gives "de" and
    // mid(3, 2) skips the separator to give "CH", while a locale of another length, such as "de",
    // fills nothing.
    if (Locale.size() == 5) {
        if (Language.isEmpty())
            Language = Locale.left(2);
        if (Country.isEmpty())
            Country = Locale.mid(3, 2);
    }
    if (region.HasChildNodes())
        Validation = std::make_shared<TValidatableFieldsList>(region.ChildNodes());
}

TRegionalSettings::~TRegionalSettings() = default;

TRegionalSettingsList::TRegionalSettingsList() = default;
TRegionalSettingsList::~TRegionalSettingsList() = default;

void TRegionalSettingsList::Read(const TXMLDocument& document)
{
    m_items.clear();
    TXMLNode regions;
    for (const TXMLNode& node : document.DocumentNode().ChildNodes()) {
        // This name must match exactly, unlike the region elements below, and the first match is
        // used.
        if (node.IsElement() && node.NodeName() == "regions") {
            regions = node;
            break;
        }
    }
    if (!regions)
        return;
    for (const TXMLNode& node : regions.ChildNodes()) {
        if (node.IsElement() && node.NodeName().compare("region", Qt::CaseInsensitive) == 0)
            m_items.push_back(std::make_unique<TRegionalSettings>(node));
    }
}

bool TRegionalSettingsList::Load(TECResourceManager& resources)
{
    // Cleared here too, since Read is not reached when the file is missing.
    m_items.clear();
    const QString name = QString::fromLatin1(kRegionalSettingsFile);
    if (!resources.ResourceExists(name))
        return false;
    std::unique_ptr<QBuffer> stream = resources.GetResourceStream(name);
    const std::unique_ptr<TXMLDocument> document = ReadXMLDocument(stream.get());
    Read(*document);
    return true;
}

TRegionalSettings* TRegionalSettingsList::FindByCountryCode(const QByteArray& isoCode) const
{
    TRegionalSettings* found = nullptr;
    for (const auto& region : m_items) {
        if (region->Country.compare(isoCode, Qt::CaseInsensitive) != 0)
            continue;
        if (!found) {
            found = region.get();
            // Outside debug mode the first match ends the search; debug mode scans on only to
            // report duplicates, and the result is the same.
            if (!IsDebugMode())
                break;
            continue;
        }
        // A data file with two regions for one country: only the first is ever used.
        if (TWOCApp* app = GetWOCApp()) {
            app->ShowMessageDialog("Debug: Multiple regions for country ISO " + isoCode + " defined", mlLeft,
                                   mkInformation, {TAppMsgDlgBtn::bOK}, 0, 0);
        }
    }
    return found;
}

} // namespace woc
