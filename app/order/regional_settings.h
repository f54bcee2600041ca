#pragma once
// The regions of "AppRgn.dat": per country the language, the extension of the language files,
// the locale and the region's own input rules.
//
//   <regions>
//     <region cntr_code="49" country="DE" language="de" lng_code="1031" ext="de" locale="de_DE">
//       <zip maxlength="5" regexp="^[0-9]{5}$"/>   (the region's input rules)
//     </region>
//   </regions>
//
// Read once at start-up and kept for the program's life; main thread.

#include <QByteArray>

#include <memory>
#include <vector>

namespace woc {

class TECResourceManager;
class TValidatableFieldsList;
class TXMLDocument;
class TXMLNode;

inline constexpr char kRegionalSettingsFile[] = "AppRgn.dat";

class TRegionalSettings {
public:
    // Reads the attributes (missing ones empty). An empty language or country is taken from a
    // five-character locale ("fr_CH": "fr", "CH"). The element's children are the region's
    // input rules.
    explicit TRegionalSettings(const TXMLNode& region);
    ~TRegionalSettings();
    TRegionalSettings(const TRegionalSettings&) = delete;
    TRegionalSettings& operator=(const TRegionalSettings&) = delete;

    QByteArray Language;
    QByteArray CountryCode;  // cntr_code
    QByteArray Ext;          // extension of the region's language files
    QByteArray LanguageCode; // lng_code
    QByteArray Locale;
    QByteArray Country;      // ISO code
    // The region's own input rules; none when the element has no children.
    std::shared_ptr<TValidatableFieldsList> Validation;
};

class TRegionalSettingsList {
public:
    TRegionalSettingsList();
    ~TRegionalSettingsList();
    TRegionalSettingsList(const TRegionalSettingsList&) = delete;
    TRegionalSettingsList& operator=(const TRegionalSettingsList&) = delete;

    // One region per "region" child (any letter case) of the top-level element "regions";
    // without that element the list stays empty. Replaces what was read before.
    void Read(const TXMLDocument& document);
    // Reads "AppRgn.dat" through the resource manager; false (and an empty list) when no root
    // holds it. A file that does not parse raises.
    bool Load(TECResourceManager& resources);

    // The first region whose country equals the code ignoring case; nullptr when none. In
    // debug mode every further region of the code is reported in the message dialog.
    TRegionalSettings* FindByCountryCode(const QByteArray& isoCode) const;

    int Count() const { return static_cast<int>(m_items.size()); }
    TRegionalSettings* Item(int index) const { return m_items.at(static_cast<size_t>(index)).get(); }

private:
    std::vector<std::unique_ptr<TRegionalSettings>> m_items;
};

} // namespace woc
