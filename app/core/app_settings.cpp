/*
 * Collects settings from several files into one list of names and values, then turns that list
 * into typed structures. The list has to be filled first, by LoadSettingsSources, because
 * ReadStartupSettings and ReadPrintOrderSettings look at nothing but the list they are given. The
 * order of the sources matters: a line of the text file sets a name only if it is still unset at
 * that point. The readers between the two halves turn one value into a number, a flag or a display
 * mode and fall back to the caller's default when the value doesn't parse.
 */
#include "app/core/app_settings.h"

#include "foundation/files/file_utils.h"
#include "foundation/log/debug_config.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/text/small_helpers.h"
#include "foundation/xml/settings_file.h"
#include "foundation/xml/xml_doc.h"

#include <QFile>

namespace woc {

namespace {

QByteArray Value(const TSettingsList& settings, const QByteArray& key)
{
    return settings.Value(key);
}

// An empty value counts as not set and gives the default; a value of blanks does not, so a caller
// that cares must trim.
QByteArray TextSetting(const TSettingsList& settings, const QByteArray& key, const QByteArray& def = {})
{
    const QByteArray value = Value(settings, key);
    return value.isEmpty() ? def : value;
}

} // namespace

// ---- Sources ----

bool ReadSettingsFromRoot(TSettingsList& settings, TECResourceManager& resources, const QString& name, int root)
{
    // A root without the file gives no stream and leaves the list as it was. The callers here
    // ignore the result, which makes each of these files optional.
    std::unique_ptr<QBuffer> stream = resources.GetRootStream(name, root);
    if (!stream)
        return false;
    std::unique_ptr<TXMLDocument> document = ReadXMLDocument(stream.get());
    ReadXMLAsIni(settings, *document, true);
    return true;
}

void AppendSettingsLines(TSettingsList& settings, const char* data, size_t size)
{
    if (data == nullptr || size == 0)
        return;
    // Wraps the caller's bytes without copying them, so they must stay valid until the call
    // returns.
    const QByteArray text = QByteArray::fromRawData(data, qsizetype(size));
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        // The last line may lack its line feed. It then ends at the end of the text, and the next
        // start lies past the end, which stops the loop.
        if (end < 0)
            end = text.size();
        QByteArray line = text.mid(start, end - start);
        start = end + 1;
        // Files with Windows line ends leave a carriage return here, which would otherwise become
        // part of the value.
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype eq = line.indexOf('=');
        // Skips lines without "=" and lines with nothing before it. Only the first "=" divides:
        // "a=b=c" sets "a" to "b=c". Blanks around the name and the value are kept.
        if (eq <= 0)
            continue;
        const QByteArray name = line.left(eq);
        // First line wins: a name the XML files set keeps its value.
        if (settings.HasName(name))
            continue;
        settings.SetValue(name, line.mid(eq + 1));
    }
}

void AppendSettingsLines(TSettingsList& settings, const QByteArray& text)
{
    AppendSettingsLines(settings, text.constData(), size_t(text.size()));
}

void ReadLanguageSettingsSources(TSettingsList& settings, TECResourceManager& resources)
{
    // AppRgn.dat in the data root works as a switch: without it neither language folder is read,
    // even if an AppIni.dat lies there. Its content is not looked at here.
    if (!resources.ResourceExistsInRoot(QStringLiteral("AppRgn.dat"), rrData))
        return;
    ReadSettingsFromRoot(settings, resources, QStringLiteral("AppIni.dat"), rrResourcesLanguage);
    ReadSettingsFromRoot(settings, resources, QStringLiteral("AppIni.dat"), rrDataLanguage);
}

void LoadSettingsSources(TSettingsList& settings, TECResourceManager& resources, const TSettingsSourceOptions& options)
{
    const QString appIni = QStringLiteral("AppIni.dat");
    // The program folder's own AppIni.dat is left out in one case only: debug mode is on and
    // reading it is not asked for. TestIni.dat below comes from the same folder but is read in
    // either mode.
    if (!(IsDebugMode() && !IsReadAppDirIni()))
        ReadSettingsFromRoot(settings, resources, appIni, rrProgram);
    ReadSettingsFromRoot(settings, resources, appIni, rrResources);
    ReadSettingsFromRoot(settings, resources, appIni, rrData);
    ReadSettingsFromRoot(settings, resources, QStringLiteral("TestIni.dat"), rrProgram);
    // Comes after the four XML files, so the text file can add names but can't change one they
    // set. The language files follow it and so have no part in that test. An empty folder option
    // or a file that can't be opened skips this step.
    if (!options.TextFileFolder.isEmpty()) {
        QFile text(IncludeTrailingSlash(options.TextFileFolder) + QStringLiteral("AppIni.txt"));
        if (text.open(QIODevice::ReadOnly))
            AppendSettingsLines(settings, text.readAll());
    }
    ReadLanguageSettingsSources(settings, resources);
}

// ---- Value readers ----

int32_t ReadIntSetting(const TSettingsList& settings, const QByteArray& key, int32_t def)
{
    bool ok = false;
    // The whole trimmed value must be a decimal number that fits an int: "12px", an empty value
    // and an overflowing number all give the default.
    const int32_t value = Value(settings, key).trimmed().toInt(&ok);
    return ok ? value : def;
}

bool ParseBoolSetting(const QByteArray& value, bool def)
{
    // Trimming and lower case let " TRUE " count as true. Text that is neither word is tried as a
    // number, where any value but zero is true: "2" and "-1" give true, "0" gives false, while
    // "yes" or an empty value gives the default.
    const QByteArray text = value.trimmed().toLower();
    if (text == "true")
        return true;
    if (text == "false")
        return false;
    bool ok = false;
    const qlonglong number = text.toLongLong(&ok);
    return ok ? number != 0 : def;
}

bool ReadBoolSetting(const TSettingsList& settings, const QByteArray& key, bool def)
{
    return ParseBoolSetting(Value(settings, key), def);
}

double ReadFloatSetting(const TSettingsList& settings, const QByteArray& key, double def)
{
    return ParseFloatDotOrComma(QString::fromLatin1(Value(settings, key)), def);
}

// Compares the value untrimmed, so "true " does not equal "true", although ParseBoolSetting would
// accept it.
bool SettingEquals(const TSettingsList& settings, const QByteArray& key, const QByteArray& text, bool ignoreCase)
{
    const QByteArray value = Value(settings, key);
    return ignoreCase ? value.compare(text, Qt::CaseInsensitive) == 0 : value == text;
}

// The words must match exactly, letter case included, so "always" gives the default. The results
// rank from 0 for off through 1 for hiding zero to 2 for always shown.
int ParseDisplayMode(const QByteArray& value, int def)
{
    if (value == "Always")
        return 2;
    if (value == "HideZero")
        return 1;
    if (value == "Off")
        return 0;
    return def;
}

int ReadDisplayModeSetting(const TSettingsList& settings, const QByteArray& key, int def)
{
    return ParseDisplayMode(Value(settings, key), def);
}

// ---- The start-up keys ----

TStartupSettings ReadStartupSettings(const TSettingsList& s)
{
    TStartupSettings r;
    r.datafolderregkey = Value(s, "datafolderregkey");
    r.use_translated_date_time_consts = ReadBoolSetting(s, "use_translated_date_time_consts", false);
    r.font_compatibility_check = ReadBoolSetting(s, "font_compatibility_check", false);
    // 511 has the lowest nine bits set, one for each entry of kGroupingMenuActions, and 63 has the
    // lowest six set for kSortingMenuActions. An action added to either array needs a larger
    // default here if it is to be visible from the start.
    r.grouping_menu_visibility = ReadIntSetting(s, "grouping_menu_visibility", 511);
    r.sorting_menu_visibility = ReadIntSetting(s, "sorting_menu_visibility", 63);
    r.bidimode = Value(s, "bidimode");
    // Exact texts only; with any other value, or none, the member keeps the initial value its
    // structure gives it.
    const QByteArray ssl = Value(s, "ssl_version");
    if (ssl == "2")
        r.ssl_version = TSSLVersionSetting::SSLv2;
    else if (ssl == "23")
        r.ssl_version = TSSLVersionSetting::SSLv23;
    else if (ssl == "3")
        r.ssl_version = TSSLVersionSetting::SSLv3;
    r.GlobalXOrKey = Value(s, "GlobalXOrKey");
    r.OldKey = Value(s, "OldKey");
    r.cart_handling_mode = ReadIntSetting(s, "cart_handling_mode", 1);
    r.cart_support_compound_orders = ReadIntSetting(s, "cart_support_compound_orders", 0);
    r.default_iso_country = Value(s, "default_iso_country");
    r.default_iso_language = Value(s, "default_iso_language");
    // Only the word "true", in any letter case, switches this on. Unlike the ReadBoolSetting keys
    // around it, "1" leaves it off; reverse_dialog_button_order and usedevcheck work the same way.
    r.LoadLanguageFiles = SettingEquals(s, "LoadLanguageFiles", "true", true);
    r.minsplashtime = ReadIntSetting(s, "minsplashtime", 1000);
    r.minsplashoverlap = ReadIntSetting(s, "minsplashoverlap", 1000);
    r.use_lzw = ReadBoolSetting(s, "use_lzw", true);
    r.pb_can_rotate = ReadBoolSetting(s, "pb_can_rotate", false);
    r.pb_prevent_overlapp = ReadBoolSetting(s, "pb_prevent_overlapp", true);
    r.enable_cp1252_charset = ReadBoolSetting(s, "enable_cp1252_charset", false);
    r.reverse_dialog_button_order = SettingEquals(s, "reverse_dialog_button_order", "True", true);
    r.default_font_size = ReadIntSetting(s, "default_font_size", 12);
    r.default_font_name = Value(s, "default_font_name");
    r.pb_wizard_can_change_photobook_format = ReadBoolSetting(s, "pb_wizard_can_change_photobook_format", true);
    r.regmainkey = Value(s, "regmainkey");
    r.regverkey = Value(s, "regverkey");
    r.regacckey = Value(s, "regacckey");
    r.show_exttypes_imageview = ReadBoolSetting(s, "show_exttypes_imageview", false);
    r.jp2k_default = ReadBoolSetting(s, "jp2k_default", false);
    r.image_ratio_format_mode = ReadIntSetting(s, "image_ratio_format_mode", 0);
    r.image_ratio_34 = ReadFloatSetting(s, "image_ratio_34", 0.75);
    r.image_ratio_34_tolerance = ReadFloatSetting(s, "image_ratio_34_tolerance", 0.004);
    r.image_ratio_23 = ReadFloatSetting(s, "image_ratio_23", 0.666);
    r.image_ratio_23_tolerance = ReadFloatSetting(s, "image_ratio_23_tolerance", 0.006);
    // Converted while reading, so these two members hold a colour ready for HTML and are never
    // empty: a missing value becomes white.
    r.price_list_row_color_1 = PriceListRowColorToHTML(Value(s, "price_list_row_color_1"));
    r.price_list_row_color_2 = PriceListRowColorToHTML(Value(s, "price_list_row_color_2"));
    r.window_restoration_behavior = ReadIntSetting(s, "window_restoration_behavior", 2);
    // The names are compared with letter case, and the member takes the protocol's number. An
    // unknown name leaves the structure's initial value in place.
    const QByteArray protocol = Value(s, "web_protocol");
    if (protocol == "WIPE")
        r.web_protocol = 5;
    else if (protocol == "XTCI")
        r.web_protocol = 0;
    else if (protocol == "MerloWIPE")
        r.web_protocol = 6;
    r.languagecode = Value(s, "languagecode");
    r.locale = Value(s, "locale");
    r.prices_check_after_x_days = ReadIntSetting(s, "prices_check_after_x_days", 0);
    r.affiliateid = Value(s, "affiliateid");
    r.form_based_payment_popup_location = ReadIntSetting(s, "form_based_payment_popup_location", 0);
    r.external_help_filename = Value(s, "external_help_filename");
    r.external_help_path_registry_key = Value(s, "external_help_path_registry_key");
    r.external_help_context_sensitive = ReadBoolSetting(s, "external_help_context_sensitive", true);
    r.virtual_save_mode = TextSetting(s, "virtual_save_mode").trimmed();
    // The default is set after trimming, so a value made of blanks also ends up as "none".
    if (r.virtual_save_mode.isEmpty())
        r.virtual_save_mode = "none";
    r.usedevcheck = SettingEquals(s, "usedevcheck", "true", true);
    r.block_treeview_oncreate = ReadBoolSetting(s, "block_treeview_oncreate", false);
    r.price_info_star = Value(s, "price_info_star");
    r.show_tour = ReadIntSetting(s, "show_tour", 1);
    r.pb_max_text_length = ReadIntSetting(s, "pb_max_text_length", 3800);
    r.disable_orderfinish = ReadBoolSetting(s, "disable_orderfinish", false);
    r.pricelist_mode = ReadIntSetting(s, "pricelist_mode", -1);
    r.extended_picture_formats_supported = ReadBoolSetting(s, "extended_picture_formats_supported", false);
    r.transfer_exif_data = ReadBoolSetting(s, "transfer_exif_data", false);
    r.abort_order_on_exif_corruption = ReadBoolSetting(s, "abort_order_on_exif_corruption", false);
    r.show_product_configuration_error_message_only_in_debug_mode =
        ReadBoolSetting(s, "show_product_configuration_error_message_only_in_debug_mode", false);
    return r;
}

// Works like ReadStartupSettings, except that the caller also says whether the protocol in use
// reports base fees, which can overrule one of the settings.
TPrintOrderSettings ReadPrintOrderSettings(const TSettingsList& s, bool protocolReportsBaseFees)
{
    TPrintOrderSettings r;
    static const std::array<std::pair<const char*, TPrintFitting>, 6> fittings = {{
        {"off", TPrintFitting::Off},
        {"defaultaddborders", TPrintFitting::DefaultAddBorders},
        {"defaultcut", TPrintFitting::DefaultCut},
        {"autocut", TPrintFitting::AutoCut},
        {"autoaddborders", TPrintFitting::AutoAddBorders},
        {"defaultcutpaper", TPrintFitting::DefaultCutPaper},
    }};
    const QByteArray fitting = Value(s, "printsformatadjusting");
    // Runs through the whole table without stopping, which does no harm because the names differ
    // from each other. A value that matches none, including an empty one, leaves the initial
    // fitting of the structure.
    for (const auto& [name, value] : fittings) {
        if (fitting.compare(name, Qt::CaseInsensitive) == 0)
            r.printsformatadjusting = value;
    }
    r.printfitting_addborders_enabled = ReadBoolSetting(s, "printfitting_addborders_enabled", false);
    r.printfitting_cut_enabled = ReadBoolSetting(s, "printfitting_cut_enabled", true);
    r.printfitting_cut43_enabled = ReadBoolSetting(s, "printfitting_cut43_enabled", false);
    r.format_compare_sensitivity_mm = ReadIntSetting(s, "format_compare_sensitivity_mm", 5);
    // Without base fees from the protocol the mode is fixed at 0, off, whatever the setting says.
    r.basefee_display_mode = protocolReportsBaseFees ? ReadDisplayModeSetting(s, "basefee_display_mode", 0) : 0;
    r.shippingfee_display_mode = ReadDisplayModeSetting(s, "shippingfee_display_mode", 2);
    r.pb_pagethumb_selection_color = ReadIntSetting(s, "pb_pagethumb_selection_color", -1);
    r.jp2k_compression_highquality = ReadBoolSetting(s, "jp2k_compression_highquality", false);
    r.order_files_jpg_quality = ReadIntSetting(s, "order_files_jpg_quality", 90);
    const QList<QByteArray> overlaps = Value(s, "prints_shadow_overlaps").split(',');
    // The list counts only with exactly four items, so "1,2,3" is ignored as a whole. Within four
    // items each stands alone: "4,x,6,8" sets the first, third and fourth and leaves the second at
    // its initial value.
    if (overlaps.size() == 4) {
        for (size_t i = 0; i < 4; ++i) {
            bool ok = false;
            const int32_t v = overlaps[qsizetype(i)].trimmed().toInt(&ok);
            if (ok)
                r.prints_shadow_overlaps[i] = v;
        }
    }
    r.pb_showpictureborder = ReadBoolSetting(s, "pb_showpictureborder", true);
    const QByteArray themes = Value(s, "image_dvd_themes");
    // Splitting an empty value would give a list with one empty item, and so a theme without a
    // name.
    if (!themes.isEmpty()) {
        for (const QByteArray& theme : themes.split(','))
            r.image_dvd_themes.append(theme.trimmed());
    }
    r.image_dvd_default_theme = ReadIntSetting(s, "image_dvd_default_theme", 0);
    r.image_dvd_default_duration = ReadIntSetting(s, "image_dvd_default_duration", 5);
    r.line_spacing_factor = ReadFloatSetting(s, "line_spacing_factor", 1.125);
    r.login_with_dummyaccount = ReadBoolSetting(s, "login_with_dummyaccount", false);
    r.dynamic_delivery_type_assignment = ReadBoolSetting(s, "dynamic_delivery_type_assignment", false);
    return r;
}

// ---- Menu visibility ----

const std::array<const char*, 9> kGroupingMenuActions = {
    "ActionGroupOccasion", "ActionGroupRecordDate", "ActionGroupYear",
    "ActionGroupDirectory", "ActionGroupCamera", "ActionGroupImageSize",
    "ActionGroupFileSize", "ActionGroupAspectRatio", "ActionGroupEXIFOrientation"};
// The place in the array is what ties an action to its bit, so moving an entry would change the
// meaning of sorting_menu_visibility values already in settings files.
const std::array<const char*, 6> kSortingMenuActions = {
    "ActionSortFileName", "ActionSortFileSize", "ActionSortImageSize",
    "ActionSortAspectRatio", "ActionSortModifiedDate", "ActionSortRecordDate"};

std::vector<bool> MenuVisibility(uint32_t mask, size_t actionCount)
{
    std::vector<bool> visible(actionCount);
    // Bit positions are passed counted from 1, so entry 0 of the result belongs to position 1.
    // Bits of the mask beyond actionCount are not looked at.
    for (size_t i = 0; i < actionCount; ++i)
        visible[i] = IsBitSet(mask, int(i) + 1);
    return visible;
}

QByteArray PriceListRowColorToHTML(const QByteArray& value)
{
    if (value.isEmpty())
        return "#FFFFFF";
    // A "$" with eight hex digits holds blue, green and red in that order after two leading
    // digits, which are dropped; HTML wants red first. "$00112233" becomes "#332211". A value of
    // any other shape, such as a colour name or a finished "#" colour, is returned unchanged.
    if (value.size() == 9 && value.startsWith('$'))
        return '#' + value.mid(7, 2) + value.mid(5, 2) + value.mid(3, 2);
    return value;
}

} // namespace woc
