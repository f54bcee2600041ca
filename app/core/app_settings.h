#pragma once
// The settings list: every option that differs from one lab or edition to another, read once at
// start-up from the settings files and read by key, each reader with its own default.
//
// Sources, in reading order (a later XML file overwrites an earlier one):
//   1 "AppIni.dat" of root 0 (the program folder), unless debug mode is on without ReadAppDirIni
//   2 "AppIni.dat" of root 1 (the resource folder or its archive)
//   3 "AppIni.dat" of root 3 (the data folder), once the first two told where it is
//   4 "TestIni.dat" of root 0
//   5 "AppIni.txt" in the program folder: its lines are appended, so they add keys but never
//     change a key an XML file set (lookups find the first line)
//   6, 7 "AppIni.dat" of roots 2 and 4 (the language variants), only when "AppRgn.dat" exists
//     in root 3; they overwrite everything before them.

#include "foundation/xml/name_value_list.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace woc {

class TECResourceManager;

using TSettingsList = TNameValueList;

// ---- Sources ----

// Reads one XML settings file of one resource root into the list (overwriting); false when the
// root does not hold it. A file that does not parse raises.
bool ReadSettingsFromRoot(TSettingsList& settings, TECResourceManager& resources, const QString& name, int root);
// Appends the name=value lines of a plain settings text (outside input): a name already in the
// list keeps its value; lines without "=" are skipped.
void AppendSettingsLines(TSettingsList& settings, const char* data, size_t size);
void AppendSettingsLines(TSettingsList& settings, const QByteArray& text);

struct TSettingsSourceOptions {
    // The folder of "AppIni.txt" (the program folder, which is the current folder at start).
    QString TextFileFolder;
};
// Reads the seven sources in order (debug switches from Debug.cfg).
void LoadSettingsSources(TSettingsList& settings, TECResourceManager& resources,
                         const TSettingsSourceOptions& options);
// Sources 6 and 7 alone (the start-up reads them after the regional settings).
void ReadLanguageSettingsSources(TSettingsList& settings, TECResourceManager& resources);

// ---- Value readers ----

// Decimal text; empty or malformed gives the default.
int32_t ReadIntSetting(const TSettingsList& settings, const QByteArray& key, int32_t def);
// "true"/"false" in any letter case, or a number (0 false); anything else gives the default.
bool ReadBoolSetting(const TSettingsList& settings, const QByteArray& key, bool def);
bool ParseBoolSetting(const QByteArray& value, bool def);
// "." then "," as decimal separator; malformed or above 1e25 gives the default.
double ReadFloatSetting(const TSettingsList& settings, const QByteArray& key, double def);
// The value equals the text (exactly, or ignoring case).
bool SettingEquals(const TSettingsList& settings, const QByteArray& key, const QByteArray& text, bool ignoreCase);
// Display modes of fees: "Always" 2, "HideZero" 1, "Off" 0, compared exactly.
int ParseDisplayMode(const QByteArray& value, int def);
int ReadDisplayModeSetting(const TSettingsList& settings, const QByteArray& key, int def);

// ---- The start-up keys ----

enum class TSSLVersionSetting : int8_t { TransportDefault = -1, SSLv2 = 0, SSLv23 = 1, SSLv3 = 2 };

struct TStartupSettings {
    QByteArray datafolderregkey;
    bool use_translated_date_time_consts = false;
    bool font_compatibility_check = false;
    int32_t grouping_menu_visibility = 511;
    int32_t sorting_menu_visibility = 63;
    QByteArray bidimode;
    TSSLVersionSetting ssl_version = TSSLVersionSetting::TransportDefault;
    QByteArray GlobalXOrKey;
    QByteArray OldKey;
    int32_t cart_handling_mode = 1;
    int32_t cart_support_compound_orders = 0;
    QByteArray default_iso_country;
    QByteArray default_iso_language;
    bool LoadLanguageFiles = false;
    int32_t minsplashtime = 1000;
    int32_t minsplashoverlap = 1000;
    bool use_lzw = true;
    bool pb_can_rotate = false;
    bool pb_prevent_overlapp = true;
    bool enable_cp1252_charset = false;
    bool reverse_dialog_button_order = false;
    int32_t default_font_size = 12;
    QByteArray default_font_name;
    bool pb_wizard_can_change_photobook_format = true;
    QByteArray regmainkey;
    QByteArray regverkey;
    QByteArray regacckey;
    bool show_exttypes_imageview = false;
    bool jp2k_default = false;
    int32_t image_ratio_format_mode = 0;
    double image_ratio_34 = 0.75;
    double image_ratio_34_tolerance = 0.004;
    double image_ratio_23 = 0.666;
    double image_ratio_23_tolerance = 0.006;
    QByteArray price_list_row_color_1 = "#FFFFFF";
    QByteArray price_list_row_color_2 = "#FFFFFF";
    int32_t window_restoration_behavior = 2;
    // -1: keep the default protocol number given to the application object.
    int32_t web_protocol = -1;
    QByteArray languagecode;
    QByteArray locale;
    int32_t prices_check_after_x_days = 0;
    QByteArray affiliateid;
    int32_t form_based_payment_popup_location = 0;
    QByteArray external_help_filename; // empty: the program file name with ".chm"
    QByteArray external_help_path_registry_key;
    bool external_help_context_sensitive = true;
    QByteArray virtual_save_mode = "none";
    bool usedevcheck = false;
    bool block_treeview_oncreate = false;
    QByteArray price_info_star;
    int32_t show_tour = 1;
    int32_t pb_max_text_length = 3800;
    bool disable_orderfinish = false;
    int32_t pricelist_mode = -1;
    bool extended_picture_formats_supported = false;
    bool transfer_exif_data = false;
    bool abort_order_on_exif_corruption = false;
    bool show_product_configuration_error_message_only_in_debug_mode = false;
};
TStartupSettings ReadStartupSettings(const TSettingsList& settings);

// Print fitting defaults of `printsformatadjusting`.
enum class TPrintFitting : uint8_t { Off = 0, DefaultAddBorders = 1, DefaultCut = 2, AutoCut = 3,
                                     AutoAddBorders = 4, DefaultCutPaper = 5 };

struct TPrintOrderSettings {
    TPrintFitting printsformatadjusting = TPrintFitting::DefaultCut;
    bool printfitting_addborders_enabled = false;
    bool printfitting_cut_enabled = true;
    bool printfitting_cut43_enabled = false;
    int32_t format_compare_sensitivity_mm = 5;
    int basefee_display_mode = 0;
    int shippingfee_display_mode = 2;
    int32_t pb_pagethumb_selection_color = -1;
    bool jp2k_compression_highquality = false;
    int32_t order_files_jpg_quality = 90;
    std::array<int32_t, 4> prints_shadow_overlaps{5, 5, 7, 7};
    bool pb_showpictureborder = true;
    QList<QByteArray> image_dvd_themes;
    int32_t image_dvd_default_theme = 0;
    int32_t image_dvd_default_duration = 5;
    double line_spacing_factor = 1.125;
    bool login_with_dummyaccount = false;
    bool dynamic_delivery_type_assignment = false;
};
// `protocolReportsBaseFees` false forces the base fee display off.
TPrintOrderSettings ReadPrintOrderSettings(const TSettingsList& settings, bool protocolReportsBaseFees = true);

// ---- Menu visibility ----

// The group and sort actions of the picture views, bit 1 first.
extern const std::array<const char*, 9> kGroupingMenuActions;
extern const std::array<const char*, 6> kSortingMenuActions;
// For each action of the table, whether bit n (counted from 1) of the mask shows it.
std::vector<bool> MenuVisibility(uint32_t mask, size_t actionCount);

// A row colour of the price list: "$00BBGGRR" (nine characters) becomes "#RRGGBB"; empty
// becomes "#FFFFFF"; anything else stays.
QByteArray PriceListRowColorToHTML(const QByteArray& value);

} // namespace woc
