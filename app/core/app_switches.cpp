// The small answers the application object gives from the settings list and the registry
// configuration: registry-key placeholders, the order value limits, the default photo book
// fonts, the vector panel styles and the switch readers. Main thread.
#include "app/core/woc_app.h"

#include "app/core/reg_configuration.h"
#include "foundation/errors/woc_error.h"
#include "foundation/files/path_macros.h"
#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"
#include "foundation/net/ina.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/value_types.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"
#include "imaging/fonts/woc_font.h"
#include "model/documents/multi_page_def.h"
#include "model/elements/vector_graphic.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include <cmath>
#include <limits>

namespace woc {

namespace {

// Disguises the operator id in the registry key names; the settings are found under the masked
// number, so the value never changes. Not a secret.
constexpr uint64_t kOperatorIdMask = 0x5A3C96E1F00DBA57ULL;

constexpr char kOperatorPlaceholder[] = "{Operator-ID}";
constexpr char kLocalePlaceholder[] = "{Locale}";
// Both loops of ReplaceRegistryKeyPlaceholders walk this table, so a key added here is tested and
// rewritten alike.
const char* const kRegistryKeySettings[] = {"regmainkey", "regacckey", "regverkey"};

constexpr uint8_t kAlignLeft = 0;
// The font XML stores the alignment one higher, so that 0 there can mean "not given": centre (2)
// is written as 3 and read back as 2.
constexpr uint8_t kAlignCenter = 2;

// Searches in lower-cased copies but cuts in the text itself, so the rest of the text keeps its
// case; lower-casing keeps the byte count, so the offsets agree. The pattern must not be empty: it
// would be found at every position and the loop would not end.
QByteArray ReplaceIgnoringCase(QByteArray text, const QByteArray& pattern, const QByteArray& value)
{
    qsizetype from = 0;
    while (true) {
        const qsizetype at = QByteArray(text).toLower().indexOf(pattern.toLower(), from);
        if (at < 0)
            return text;
        text.replace(at, pattern.size(), value);
        // Going on behind the inserted value keeps a value that contains the pattern from being
        // replaced again without end.
        from = at + value.size();
    }
}

} // namespace

// ---- Settings ----

QByteArray TWOCApp::GetSettingDef(const QByteArray& name, const QByteArray& def) const
{
    // An empty value counts as a missing one, so a key set to nothing in a settings file gives the
    // default too.
    const QByteArray value = Settings.Value(name);
    return value.isEmpty() ? def : value;
}

bool TWOCApp::GetBoolSetting(const QByteArray& name, bool def) const
{
    return ParseBoolSetting(Settings.Value(name), def);
}

int32_t TWOCApp::GetIntSetting(const QByteArray& name, int32_t def) const
{
    return ReadIntSetting(Settings, name, def);
}

// ---- Registry-key placeholders ----

bool TWOCApp::ReadWipeOperator(int64_t& operatorId, QString& locale)
{
    // Falls back to the global manager as long as the application has no resource manager of its
    // own.
    TECResourceManager& resources = Resources != nullptr ? *Resources : GetResourceManager();
    std::unique_ptr<TXMLDocument> document;
    // A file that cannot be read or parsed is logged and then treated like a missing one: both
    // reach the test below without a document.
    try {
        if (resources.ResourceExists(QStringLiteral("XChg.dat"))) {
            std::unique_ptr<QBuffer> stream = resources.GetResourceStream(QStringLiteral("XChg.dat"));
            document = ReadXMLDocument(stream.get());
        }
    } catch (const std::exception& e) {
        LogMessage(QByteArray("XChg.dat: ") + e.what());
        document.reset();
    }
    if (!document || !document->DocumentElement()) {
        if (IsDebugMode())
            ShowMessageDialog("could not read from Xchg.dat", mlLeft, mkInformation, {TAppMsgDlgBtn::bOK}, 0, 0);
        return false;
    }
    // The first "wipe" configuration that has an operator element decides; later ones are not
    // looked at, even if its id is 0 or its locale is empty.
    for (const TXMLNode& child : document->DocumentElement().ChildNodes()) {
        if (!child.IsElement() || child.NodeName().compare("protocol_config", Qt::CaseInsensitive) != 0 ||
            child.GetAttribute("type").compare(QLatin1String("wipe"), Qt::CaseInsensitive) != 0)
            continue;
        const TXMLNode wipeOperator = child.FindChild("operator");
        if (!wipeOperator)
            continue;
        operatorId = GetAttrInt64Safe(wipeOperator, "id", 0);
        locale = wipeOperator.GetAttribute("locale");
        // Both outputs are already assigned when this gives false, so a caller may use them only
        // after true.
        return operatorId != 0 && !locale.isEmpty();
    }
    return false;
}

// Rewrites the registry key settings in the list itself, so it has to run before anything reads
// these keys to open the registry.
void TWOCApp::ReplaceRegistryKeyPlaceholders()
{
    // The exchange file is opened and parsed only when one of the values holds a placeholder; a
    // list without any costs three lookups.
    bool any = false;
    for (const char* key : kRegistryKeySettings) {
        const QByteArray value = Settings.Value(key);
        any = any || value.contains(kOperatorPlaceholder) || value.contains(kLocalePlaceholder);
    }
    if (!any)
        return;
    int64_t operatorId = 0;
    QString locale;
    if (!ReadWipeOperator(operatorId, locale)) {
        if (IsDebugMode())
            ShowMessageDialog("Replace AppIni PlaceHolder: Protocol is not supported or operator element was not "
                              "found! Only WIPE is supported!",
                              mlLeft, mkInformation, {TAppMsgDlgBtn::bOK}, 0, 0);
        // The settings stay as they are here, placeholders included; only debug mode tells the
        // user.
        return;
    }
    // The exclusive-or works on the unsigned bits and the result is printed as a signed number.
    // The top bit of the mask is clear, so a positive id stays positive and a negative one keeps
    // its minus sign. The text becomes part of key names, so its format must stay as stable as the
    // mask.
    const QByteArray masked =
        QByteArray::number(static_cast<qint64>(static_cast<uint64_t>(operatorId) ^ kOperatorIdMask));
    const QByteArray localeText = WideToUtf8(locale);
    for (const char* key : kRegistryKeySettings) {
        QByteArray value = Settings.Value(key);
        value = ReplaceIgnoringCase(value, kOperatorPlaceholder, masked);
        value = ReplaceIgnoringCase(value, kLocalePlaceholder, localeText);
        Settings.SetValue(key, value);
    }
}

// ---- Order value limits ----

bool TWOCApp::CheckOrderValueLimits()
{
    // Limits are whole ten-thousandths: "500.01" becomes 5000100. Rounding removes the binary
    // remainder of the multiplication, and a missing key gives 0, which means no limit.
    const auto limit = [this](const QByteArray& key) {
        return static_cast<int64_t>(std::nearbyint(ReadFloatSetting(Settings, key, 0) * 10000.0));
    };
    const int64_t soft = limit("soft_order_value_limitation");
    const int64_t hard = limit("hard_order_value_limitation");
    double total = 0;
    // Without a limit the total is not even asked for, so a missing OrderTotalFunc does not matter
    // then.
    if (soft <= 0 && hard <= 0)
        return true;
    // A total that cannot be computed gives the same false as an exceeded limit; only the log
    // tells them apart.
    if (!OrderTotalFunc || !OrderTotalFunc(total)) {
        LogMessage("CheckOrderValueLimits: the order total could not be computed");
        return false;
    }
    // The total arrives in single precision (500.01 as 500.0100098): compared in the limits'
    // own unit, so a total equal to the limit passes.
    const int64_t scaled = static_cast<int64_t>(std::llround(total * 10000.0));
    // The hard limit comes first, so a total above both limits gets the error and no question.
    // Only a total above the limit fails: with a limit of 500 (5000000), 500.00 passes and 500.01
    // (5000100) does not.
    if (hard > 0 && scaled > hard) {
        ShowMessageDialogW(QStringLiteral("The order value has exceeded the maximum of %1 €. Orders that have "
                                          "crossed this line cannot be worked on.")
                               .arg(double(hard) / 10000.0, 0, 'f', 2),
                           mlLeft, mkError, {TAppMsgDlgBtn::bOK}, 0, 0);
        return false;
    }
    if (soft > 0 && scaled > soft) {
        // Above the soft limit the user's answer is the result: only Yes lets the order go on.
        return ShowMessageDialogW(QStringLiteral("Your order has a high order value of %1. Would you like to still "
                                                 "proceed wih your order?")
                                      .arg(total, 0, 'f', 2),
                                  mlLeft, mkConfirmation, {TAppMsgDlgBtn::bYes, TAppMsgDlgBtn::bNo}, 0, 0, {},
                                  "MsgBrokeSoftOrderValueLimitation") == kMrYes;
    }
    return true;
}

// ---- Default fonts ----

void TWOCApp::LoadDefaultFont(TWOCFont& font, uint8_t& alignment, int slot, const TWOCFont& fallback)
{
    // Stays in force when the stored font carries no alignment.
    alignment = kAlignCenter;
    try {
        // There are two stored fonts: slot 0 and, for every other number, the second one. Without
        // a registry configuration the text is empty, which leads to the fallback font.
        const QString text = RegConfig ? RegConfig->ReadDefaultFontXml(slot != 0) : QString();
        std::unique_ptr<TXMLDocument> document = TXMLDocument::Parse(text.toUtf8(), true);
        TXMLNode element = document ? document->DocumentElement() : TXMLNode();
        // The font element may be the root itself or a child of another root.
        if (element && element.NodeName() != "font")
            element = element.FindChild("font");
        // Throwing sends a missing font down the same path as unreadable XML, so the fallback is
        // applied in one place.
        if (!element)
            throw std::runtime_error("No default Font was found.");
        const TColor color = static_cast<TColor>(GetAttrIntDef(element, "color", 0));
        // A missing name is taken from the settings and then from the built-in "Arial"; the size
        // works the same way, down to 12.
        const QString name = GetAttrWideStrDef(element, "name", QString::fromUtf8(GetSettingDef("default_font_name", "Arial")));
        const int32_t size = GetAttrIntDef(element, "size", GetIntSetting("default_font_size", 12));
        const int32_t storedAlignment = GetAttrIntDef(element, "alignment", 0);
        const int32_t style = GetAttrIntDef(element, "style", 0);
        font.SetColor(color);
        font.SetName(WideToUtf8(name));
        font.SetSize(size);
        // The mask drops bits that are no known font style, as the number comes from stored text.
        font.SetStyle(static_cast<TFontStyles>(style & (fsBold | fsItalic | fsUnderline | fsStrikeOut)));
        // Undoes the shift of SaveDefaultFont: 1 becomes 0 and 3 becomes 2, while 0 or a missing
        // attribute keeps the centre.
        if (storedAlignment > 0)
            alignment = static_cast<uint8_t>(storedAlignment - 1);
    } catch (const std::exception& e) {
        LogMessage(QByteArray("LoadDefaultFont: ") + e.what());
        // Overwrites whatever the setters above may already have changed, so the caller gets a
        // complete font in either case.
        font.CopyFrom(fallback);
        alignment = kAlignCenter;
    }
}

// Writes the attributes LoadDefaultFont reads. An empty name or a size of 0 is left out, so that
// loading takes the default of the settings for it.
void TWOCApp::SaveDefaultFont(const TWOCFont& font, uint8_t alignment, int slot)
{
    TXMLDocument document;
    TXMLNode root = document.AddChild("font");
    root.SetAttribute("color", QString::fromLatin1("$" + ColorToHexStr(font.GetColor())));
    const QString name = Utf8ToWide(font.GetName());
    if (!name.isEmpty())
        root.SetAttribute("name", name);
    if (const int size = font.GetSize(); size != 0)
        root.SetAttribute("size", QString::number(size));
    root.SetAttribute("alignment", QString::number(int(alignment) + 1));
    root.SetAttribute("style", QString::number(int(font.GetStyle())));
    if (RegConfig)
        RegConfig->WriteDefaultFontXml(QString::fromUtf8(document.Save(false)), slot != 0);
}

void TWOCApp::LoadVPStyles(bool onlyWhenEmpty)
{
    // With onlyWhenEmpty a list that already has styles is kept, so repeated calls do not read the
    // file again.
    if (onlyWhenEmpty && !GetDrawingStyleList().empty())
        return;
    TECResourceManager& resources = Resources != nullptr ? *Resources : GetResourceManager();
    const QString name = QStringLiteral("VPStyles.dat");
    // The file is optional: without it the style list stays as it is and nothing is logged.
    if (!resources.ResourceExistsInRoot(name, rrData))
        return;
    std::unique_ptr<QBuffer> stream = resources.GetRootStream(name, rrData);
    std::unique_ptr<TXMLDocument> document = ReadXMLDocument(stream.get());
    if (document)
        LoadDrawingStyles(GetDrawingStyleList(), *document);
}

// ---- Switches ----

int TWOCApp::ReadLayoutRecalcMode()
{
    // A missing value means "compatibility" without a word; an unknown one gives the same mode but
    // leaves a warning in the log.
    const QByteArray value = Settings.Value("layout_recalc_mode");
    int mode = 0;
    if (value.compare("whenever_necessary", Qt::CaseInsensitive) == 0)
        mode = 1;
    else if (!value.isEmpty() && value.compare("compatibility", Qt::CaseInsensitive) != 0)
        LogMessage("Warning! AppIni: Switch has invalid value: layout_recalc_mode");
    // Passes on one of two fixed spellings, so letter case and invalid text of the settings file
    // end here.
    SetLayoutRecalcMode(mode == 1 ? QByteArray("whenever_necessary") : QByteArray("compatibility"));
    return mode;
}

void TWOCApp::SetVirtualSaveMode(const QByteArray& value)
{
    // Blanks around the word and its letter case do not matter, but any other text, the empty one
    // included, raises and leaves VirtualSaveMode unchanged.
    const QByteArray mode = value.trimmed().toLower();
    if (mode == "none")
        VirtualSaveMode = 0;
    else if (mode == "session")
        VirtualSaveMode = 1;
    else if (mode == "option")
        VirtualSaveMode = 2;
    else
        throw EWOCException::CreateCode(kErrorGeneral, "TWA.SVSM", "virtual_save_mode: " + value);
}

bool TWOCApp::IsDirectPrintingEnabled() const
{
    // The second key counts only when the first is empty. An unreadable first value gives false
    // without a look at the second.
    const QByteArray first = Settings.Value("directprinting_enabled");
    return ParseBoolSetting(first.isEmpty() ? Settings.Value("homeprinting_enabled") : first, false);
}

QByteArray TWOCApp::GetImageFormatSet() const
{
    // The extended set needs the user's "ExtTypes" flag in the registry configuration; without a
    // configuration the standard set applies.
    if (RegConfig && RegConfig->GetBoolValue("ExtTypes", false)) {
        // Fewer than two characters cannot name a file extension, so such a value counts as not
        // set and the built-in list is used.
        const QByteArray set = Settings.Value("img_format_set_extended");
        return set.size() < 2 ? QByteArray(".jpg,.jpeg,.bmp,.tif,.tiff,.png,.jp2,.gif") : set;
    }
    const QByteArray set = Settings.Value("img_format_set_standard");
    return set.size() < 2 ? QByteArray(".jpg,.jpeg") : set;
}

bool TWOCApp::IsCouponShown() const
{
    // Only the exact text "0" hides the coupon; a missing key leaves it shown.
    return Settings.Value("show_coupon") != "0";
}

void TWOCApp::ApplyDiscRecorderSettings(uint8_t& multisessionMode, bool& discChanged, bool& allowDVD) const
{
    // The mode is 1 when multisession is allowed and 2 when it is not. All three outputs are set
    // on every call.
    multisessionMode = GetBoolSetting("cd_burn_allow_multisession", true) ? 1 : 2;
    discChanged = false;
    allowDVD = GetBoolSetting("cd_burn_allow_dvd", true);
}

void TWOCApp::ApplyMinConstraints(QWidget& widget) const
{
    // Each dimension is handled alone: an empty key leaves the widget's own minimum in place.
    if (const QByteArray height = Settings.Value("min_constraints_height"); !height.isEmpty())
        widget.setMinimumHeight(StrToInt32(QString::fromLatin1(height)));
    if (const QByteArray width = Settings.Value("min_constraints_width"); !width.isEmpty())
        widget.setMinimumWidth(StrToInt32(QString::fromLatin1(width)));
}

void TWOCApp::HidePriceLabels(const std::vector<QWidget*>& labels) const
{
    // This only hides. Labels hidden earlier are not brought back when prices are shown.
    if (Settings.Value("show_prices") != "0")
        return;
    for (QWidget* label : labels)
        if (label != nullptr)
            label->hide();
}

void TWOCApp::ApplyZoomSliderVisibility(QWidget& slider) const
{
    slider.setVisible(Settings.Value("active_zoom_slider") != "0");
}

int32_t TWOCApp::GetDiscountQuantityDiff() const
{
    return GetIntSetting("discount_quantity_diff", 3);
}

int32_t TWOCApp::GetShippingRebatePriceDiff() const
{
    return GetIntSetting("shipping_rebate_price_diff", 1);
}

bool TWOCApp::IsJpeg2000ControlsShown() const
{
    return GetBoolSetting("jp2k_show_controls", true);
}

bool TWOCApp::UseStaticPriceListPage() const
{
    // Mode 3 asks for the static page outright, 255 leaves the choice to the setting, and every
    // other mode gives false.
    if (PricelistMode == 3)
        return true;
    return PricelistMode == 255 && !GetBoolSetting("show_dynamic_pricelist", true);
}

int32_t TWOCApp::GetMaxPicturesPerPrintDef() const
{
    return GetIntSetting("pb_max_pictures_per_printdef", 36);
}

void TWOCApp::ApplyTransportTimeout() const
{
    // The read time-out (no byte for that long) and the deadline of a whole request; a negative
    // value would make every transfer time out at once: it is ignored, as is a value below 10
    // outside debug mode.
    const auto apply = [this](const char* setting, void (*set)(int)) {
        // The default 0 stands for "not set" and leaves the time-out of the transfer code
        // untouched.
        const int32_t seconds = GetIntSetting(setting, 0);
        if (seconds <= 0)
            return;
        // For example 5 seconds take effect only in debug mode, while 10 become 10000 ms
        // everywhere.
        if (seconds >= 10 || IsDebugMode()) {
            // The product is formed in 64 bits and capped: 3000000 seconds are 3000000000 ms, more
            // than an int holds, and would otherwise turn negative.
            const int64_t ms = int64_t(seconds) * 1000;
            set(static_cast<int>(std::min<int64_t>(ms, std::numeric_limits<int>::max())));
        }
    };
    apply("ina_read_time_out_in_seconds", &SetINAReadTimeout);
    apply("ina_request_time_out_in_seconds", &SetINARequestTimeout);
}

bool TWOCApp::IsPasswordRetrievalWithQuestion() const
{
    return GetBoolSetting("password_retrieval_with_security_question", true);
}

bool TWOCApp::IsPrintTransferOptimized() const
{
    // The settings file wins over the registry configuration, and without either the transfer is
    // optimized.
    if (const QByteArray value = Settings.Value("transfer_prints_optimized"); !value.isEmpty())
        return ParseBoolSetting(value, true);
    // Presence is tested apart from the value, because the false default of the read would
    // otherwise hide the true below.
    if (RegConfig && RegConfig->HasValue("OptimizePrintsForTransfer"))
        return RegConfig->GetBoolValue("OptimizePrintsForTransfer", false);
    return true;
}

// The answers are 1 for asking, 2 for off and 0 for the forced check, which a missing key gives as
// well.
int TWOCApp::GetFileAssociationCheckMode() const
{
    const QByteArray value = Settings.Value("file_extension_association_check");
    const auto is = [&value](const char* text) { return value.compare(text, Qt::CaseInsensitive) == 0; };
    if (is("Ask") || is("True") || is("1"))
        return 1;
    if (is("Off") || is("False") || is("0"))
        return 2;
    return 0; // "Force", and anything else
}

int32_t TWOCApp::GetMinPasswordLength() const
{
    return GetIntSetting("min_password_length", 0);
}

bool TWOCApp::IsMailDomainFilterActive(bool onlineOrder) const
{
    return onlineOrder && !Settings.Value("save_to_onlinearchive_with_excluding_maildomain").isEmpty();
}

bool TWOCApp::IsLoginInExcludedMailDomain(bool onlineOrder) const
{
    // The filter test has to come first: every text contains the empty one, so without a
    // configured domain every login would match.
    return IsMailDomainFilterActive(onlineOrder) &&
           LoginName.contains(Settings.Value("save_to_onlinearchive_with_excluding_maildomain"));
}

void TWOCApp::ReadExpoMode(const std::function<void(const QString&)>& setExpoModeFolder) const
{
    try {
        QFile file(ExpandPathMacros(QStringLiteral("{Data}\\ExpoMode.dat")));
        if (!file.open(QIODevice::ReadOnly))
            return;
        // The first line of the file is the folder; anything after it is ignored.
        QString folder = Utf8ToWide(file.readLine().trimmed());
        const QFileInfo info(folder);
        // The mode stays off, without a log entry, unless the folder exists and can be written to.
        if (folder.isEmpty() || !info.isDir() || !info.isWritable())
            return;
        // The callback can count on a closing slash and append file names directly.
        if (!folder.endsWith(u'/'))
            folder += u'/';
        if (setExpoModeFolder)
            setExpoModeFolder(folder);
    } catch (const std::exception& e) {
        LogMessage(QByteArray("ReadExpoMode: ") + e.what());
    }
}

} // namespace woc
