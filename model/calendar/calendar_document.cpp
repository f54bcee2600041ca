// The calendar document: its parameters, its file form and the generation of its grids.

#include "model/calendar/calendar_document.h"

#include "foundation/errors/woc_error.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/text/date_format.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/xml_doc.h"
#include "model/calendar/calendar_grid.h"
#include "model/elements/vector_graphic.h"
#include "model/elements/vector_panel_def.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace woc {

namespace {

// Parameter names match in any case, so "startyear" from a document finds StartYear. The constant
// side is read as Latin-1, which is enough for the ASCII names used here.
bool SameName(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// A stored or chosen month: only 1..12 are months.
bool TryMonth(const QString& text, int32_t& month)
{
    int32_t value = 0;
    if (!TryStrToInt32(text, value) || value < 1 || value > 12)
        return false;
    // The output is written only after the range check, so on "13", "0" or plain text the caller's
    // variable keeps what it held.
    month = value;
    return true;
}

// Years the grids can show; anything else would make every later rebuild fail.
bool TryYear(const QString& text, int32_t& year)
{
    int32_t value = 0;
    if (!TryStrToInt32(text, value) || value < 1 || value > 9999)
        return false;
    year = value;
    return true;
}

// "true"/"false" in any case, or a number (0 false, any other true).
bool TryBoolText(const QString& text, bool& value)
{
    // Surrounding blanks are dropped first, so " True " counts as true.
    const QString t = text.trimmed();
    if (t.compare(u"true", Qt::CaseInsensitive) == 0) {
        value = true;
        return true;
    }
    if (t.compare(u"false", Qt::CaseInsensitive) == 0) {
        value = false;
        return true;
    }
    // The number is tried last: "2" gives true and "0" false. For text such as "yes" the result is
    // false with value untouched, and the caller picks its own fallback.
    int32_t number = 0;
    if (TryStrToInt32(t, number)) {
        value = number != 0;
        return true;
    }
    return false;
}

// A required whole number; the message names the parameter.
int32_t RequiredInteger(const QString& text, const char* name)
{
    // Used for declared defaults, where a bad number must stop the read. Values stored in a
    // document go through TryYear and TryMonth instead, which reject without throwing.
    int32_t value = 0;
    if (!TryStrToInt32(text, value))
        throw std::invalid_argument(QStringLiteral("'%1' is not a valid integer value for %2")
                                        .arg(text, QLatin1String(name))
                                        .toStdString());
    return value;
}

// Calls f for the vector panel of every area that has one, in page order and then area order. The
// global font and drawing style setters push their value into the document through it.
template <class F>
void ForEachPanel(TMultiPageDef& document, F&& f)
{
    for (int p = 0; p < document.Pages.Count(); ++p) {
        TPageDef* page = document.Pages.GetItem(p);
        for (int a = 0; a < page->PrintDefs.Count(); ++a) {
            TPrintDef* area = page->PrintDefs.GetItem(a);
            if (area->VectorPanel)
                f(*area->VectorPanel);
        }
    }
}

} // namespace

TCalendarDocument::TCalendarDocument() = default;
TCalendarDocument::~TCalendarDocument() = default;

// The provider replaces the system clock for the default start month and year and for the offered
// choices. An empty function brings the system date back.
void TCalendarDocument::SetTodayProvider(std::function<QDate()> today)
{
    m_today = std::move(today);
}

QDate TCalendarDocument::Today() const
{
    return m_today ? m_today() : QDate::currentDate();
}

// ---- Overrides ----

int TCalendarDocument::GetPageCount() const
{
    return Pages.Count();
}

// Fills the fields only: grids and panels are not touched here, so the parameters show up in them
// after RebuildCalendarGrids and ApplyGlobalFont.
void TCalendarDocument::ReadXML(const TXMLNode& node, int64_t& version)
{
    // The base read stands outside the try block, so its exceptions pass on as they are; only
    // failures of the calendar's own part become kErrorReadDocument.
    TMultiPageDef::ReadXML(node, version);
    try {
        TXMLNode values;
        if (node.HasChildNodes())
            values = node.FindChild("param_values");
        // Called even when there is no param_values element: with a null node it still sets every
        // parameter to its default.
        ReadParamValues(values);
        BindingType = GetAttrStrDef(node, "binding_type", {});
        // A document without the attribute counts as having a cover page, which shifts the month
        // captions by one page.
        HasCoverPage = GetAttrBoolDef(node, "has_cover_page", true);
    } catch (const std::exception& e) {
        throw EWOCException::CreateCode(kErrorReadDocument, "ProductDef.TCalendarDocument.ReadXML",
                                        QByteArray(e.what()));
    }
}

void TCalendarDocument::WriteXML(const TXMLNode& node, bool writeVersion)
{
    try {
        TMultiPageDef::WriteXML(node, writeVersion);
        SetAttrStr(node, "binding_type", BindingType, true);
        SetAttrBool(node, "has_cover_page", HasCoverPage, false);
        WriteParamValues(TXMLNode(node).AddChild("param_values"));
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "ProductDef.TCalendarDocument.WriteXML");
    }
}

QByteArray TCalendarDocument::GetDocumentClass() const
{
    return "TCalendarDocument";
}

// The node named by GetRootNodeName wins; "calendar_document" is tried only when that one is
// absent. The result may be null if neither is there.
TXMLNode TCalendarDocument::FindRootNode(const TXMLDocument& document) const
{
    const TXMLNode top = document.DocumentNode();
    TXMLNode root = top.FindChild(GetRootNodeName());
    if (root.IsNull())
        root = top.FindChild("calendar_document");
    return root;
}

bool TCalendarDocument::IsBookDocument() const
{
    return true;
}

// The cover, if there is one, is page 0 and gets the translated "Title"; the other pages count
// months on from StartMonth. The last argument is ignored.
void TCalendarDocument::GetPageCaption(int index, QString& caption, bool)
{
    if (index == 0 && HasCoverPage) {
        caption = GetResourceManager().TranslateText("Title");
        return;
    }
    // Gives a zero-based month. With a cover and StartMonth 11, page 1 gives 1 + 0 + 11 - 2 = 10,
    // November, and page 3 gives 12 % 12 = 0, January. Without a cover the added 1 makes page 0
    // the start month.
    const int shifted = (index + (HasCoverPage ? 0 : 1) + StartMonth - 2) % 12;
    // The % operator keeps the sign of a negative sum, so 12 is added to bring the result back to
    // 0..11 before it becomes a month of 1..12 and indexes the name table.
    const int month = (shifted < 0 ? shifted + 12 : shifted) + 1;
    caption = GetLocaleNameTables().LongMonthNames[size_t(month - 1)];
}

// Margin and the text box paddings are not written; each read takes them afresh from the parameter
// declarations.
void TCalendarDocument::WriteParamValues(const TXMLNode& node)
{
    auto write = [&](const QByteArray& name, const QByteArray& value) {
        TXMLNode param = TXMLNode(node).AddChild("param");
        SetAttrStr(param, "name", name, false);
        SetAttrStr(param, "value", value, false);
    };
    write("StartYear", QByteArray::number(StartYear));
    write("StartMonth", QByteArray::number(StartMonth));
    write("GlobalDrawingStyle", GlobalDrawingStyle);
    write("GlobalGridStyle", GlobalGridStyle);
    write("GlobalFontName", GlobalFontName);
    write("GlobalFontSize", QByteArray::number(GlobalFontSize));
}

// Works in two passes: first every parameter gets its default, then the stored params overwrite
// those they hold a usable value for. A default that is no whole number, or a start year or month
// out of range, throws, and ReadXML reports it as a read error.
void TCalendarDocument::ReadParamValues(const TXMLNode& node)
{
    QString text;
    GetParamDefault(QStringLiteral("StartYear"), text);
    const int32_t year = RequiredInteger(text, "StartYear");
    if (year < 1 || year > 9999)
        throw std::invalid_argument(QStringLiteral("%1 is not a year for StartYear").arg(year).toStdString());
    StartYear = year;
    // The clearing matters before each call: GetParamDefault leaves text alone for a declared name
    // that has neither a default value nor a built-in one, and the previous parameter's text would
    // then be taken for this one.
    text.clear();
    GetParamDefault(QStringLiteral("StartMonth"), text);
    const int32_t month = RequiredInteger(text, "StartMonth");
    // The month names and the grids know months 1..12 only.
    if (month < 1 || month > 12)
        throw std::invalid_argument(QStringLiteral("%1 is not a month for StartMonth").arg(month).toStdString());
    StartMonth = uint8_t(month);
    text.clear();
    GetParamDefault(QStringLiteral("GlobalDrawingStyle"), text);
    GlobalDrawingStyle = WideToUtf8(text);
    text.clear();
    GetParamDefault(QStringLiteral("GlobalGridStyle"), text);
    GlobalGridStyle = WideToUtf8(text);
    text.clear();
    GetParamDefault(QStringLiteral("GlobalFontName"), text);
    GlobalFontName = WideToUtf8(text);
    text.clear();
    GetParamDefault(QStringLiteral("GlobalFontSize"), text);
    GlobalFontSize = RequiredInteger(text, "GlobalFontSize");
    text.clear();
    GetParamDefault(QStringLiteral("Margin"), text);
    Margin = float(ParseFloatDotOrComma(text, 1.0));
    // Pairs each declaration name with the member it fills, so the four paddings share one loop; a
    // padding falls back to 0.0, the margin above to 1.0.
    const std::pair<const char*, double*> paddings[] = {{"TextBoxPaddingLeft", &TextBoxPaddingLeft},
                                                        {"TextBoxPaddingTop", &TextBoxPaddingTop},
                                                        {"TextBoxPaddingRight", &TextBoxPaddingRight},
                                                        {"TextBoxPaddingBottom", &TextBoxPaddingBottom}};
    for (const auto& [name, field] : paddings) {
        text.clear();
        GetParamDefault(QLatin1String(name), text);
        *field = ParseFloatDotOrComma(text, 0.0);
    }
    // Without stored params the defaults set above stand.
    if (node.IsNull() || !node.HasChildNodes())
        return;
    // NextSibling steps over nodes of any kind, so text and comments between the params have to be
    // skipped. If a name occurs twice, the later usable value wins.
    for (TXMLNode param = node.FindChild("param"); !param.IsNull(); param = param.NextSibling()) {
        if (!param.IsElement())
            continue;
        ReadParamValue(GetAttrStrDef(param, "name", {}), GetAttrWideStrDef(param, "value", {}));
    }
}

// Takes over one stored param. A year or month out of range, an empty style or an unknown name is
// ignored, so the default set before stays and the document still opens.
void TCalendarDocument::ReadParamValue(const QByteArray& name, const QString& value)
{
    const QString key = QString::fromUtf8(name);
    if (SameName(key, "StartYear")) {
        int32_t year = 0;
        if (TryYear(value, year))
            StartYear = year;
    } else if (SameName(key, "StartMonth")) {
        int32_t month = 0;
        if (TryMonth(value, month))
            StartMonth = uint8_t(month);
    } else if (SameName(key, "GlobalDrawingStyle")) {
        if (!value.isEmpty())
            GlobalDrawingStyle = WideToUtf8(value);
    } else if (SameName(key, "GlobalGridStyle")) {
        if (!value.isEmpty())
            GlobalGridStyle = WideToUtf8(value);
    }
    // The font parameters are written for the lab only: the template's fonts stay in force.
}

// Sets a parameter by its declaration id and rebuilds the grids. An id without a declaration
// changes nothing and skips the rebuild; an unusable year or month keeps the old one.
void TCalendarDocument::SetParamValue(int declarationId, const QString& value)
{
    const TParamDeclaration* declaration = ParamDeclarations ? ParamDeclarations->FindById(declarationId) : nullptr;
    if (!declaration)
        return;
    const QString name = Utf8ToWide(declaration->Name);
    if (SameName(name, "StartYear")) {
        int32_t year = 0;
        if (TryYear(value, year))
            StartYear = year;
    } else if (SameName(name, "StartMonth")) {
        int32_t month = 0;
        if (TryMonth(value, month))
            StartMonth = uint8_t(month);
    } else if (SameName(name, "GlobalDrawingStyle")) {
        // Goes through the setter rather than the field, so graphics already in the panels take
        // the style too.
        SetGlobalDrawingStyle(WideToUtf8(value));
    } else if (SameName(name, "GlobalGridStyle")) {
        GlobalGridStyle = WideToUtf8(value);
    }
    RebuildCalendarGrids();
}

// The caller owns the list, which is empty rather than null for a name without choices. Entries
// carry the declaration's target, or ptDocument when the name is not declared.
std::unique_ptr<TParamChoiceList> TCalendarDocument::GetParamChoices(const QString& name)
{
    auto list = std::make_unique<TParamChoiceList>();
    const TParamDeclaration* declaration =
        ParamDeclarations ? ParamDeclarations->FindByName(WideToUtf8(name)) : nullptr;
    const TParamTarget target = declaration ? declaration->Target : ptDocument;
    const QDate today = Today();
    if (SameName(name, "StartYear")) {
        // Ten years starting with the current one: in 2024 the choices run from 2024 to 2033.
        for (int year = today.year(); year < today.year() + 10; ++year)
            list->Add(QString::number(year), QByteArray::number(year), target);
    } else if (SameName(name, "StartMonth")) {
        for (int month = 1; month <= 12; ++month) {
            // The caption is the plain number unless the declaration has a format; then the first
            // of that month in the current year is formatted with it. The stored value is the
            // number either way.
            QString caption = QString::number(month);
            if (declaration && !declaration->Format.isEmpty())
                caption = Utf8ToWide(FormatDateTimeText(declaration->Format,
                                                        QDateTime(QDate(today.year(), month, 1), QTime(0, 0))));
            list->Add(caption, QByteArray::number(month), target);
        }
    } else if (SameName(name, "GlobalDrawingStyle")) {
        // The part of the product id after its last dot decides which styles are offered: "a.b.c"
        // gives "c". Without a dot lastIndexOf returns -1, so mid(0) takes the whole id.
        const int dot = int(ProductId.lastIndexOf('.'));
        const QByteArray suffix = ProductId.mid(dot + 1);
        for (const auto& style : GetDrawingStyleList()) {
            if (style->IsWhiteListed(suffix))
                list->Add(Utf8ToWide(style->DisplayName), style->Name, target);
        }
    } else if (SameName(name, "GlobalGridStyle")) {
        list->Add(QStringLiteral("{rect_per_day}"), "rect_per_day", target);
        list->Add(QStringLiteral("{rect_per_day_two_weeks}"), "rect_per_day_two_weeks", target);
    }
    return list;
}

// An undeclared name clears the text, even for names with a built-in default below. For a declared
// one its own default value comes first, then the built-in; if there is neither, text keeps what
// the caller passed in.
void TCalendarDocument::GetParamDefault(const QString& name, QString& text)
{
    const TParamDeclaration* declaration =
        ParamDeclarations ? ParamDeclarations->FindByName(WideToUtf8(name)) : nullptr;
    if (!declaration) {
        text.clear();
        return;
    }
    if (!declaration->DefaultValue.isEmpty()) {
        text = Utf8ToWide(declaration->DefaultValue);
        return;
    }
    // The start month and year belong together: up to June the calendar starts next month, from
    // July on with next January. March 2024 gives month 4 of 2024, September 2024 gives month 1 of
    // 2025.
    const QDate today = Today();
    if (SameName(name, "StartYear"))
        text = QString::number(today.year() + (today.month() >= 7 ? 1 : 0));
    else if (SameName(name, "StartMonth"))
        text = QString::number(today.month() < 7 ? today.month() + 1 : 1);
    else if (SameName(name, "GlobalFontName"))
        text = QStringLiteral("Arial");
    else if (SameName(name, "GlobalFontSize"))
        text = QStringLiteral("8");
    else if (SameName(name, "GlobalDrawingStyle"))
        text = QStringLiteral("Standard");
    else if (SameName(name, "GlobalGridStyle"))
        text = QStringLiteral("rect_per_day");
    else if (SameName(name, "GlobalCalendarWeekFormatString"))
        text.clear();
}

// Answers the current value of four parameters; for any other name, the font ones included, text
// stays as the caller passed it.
void TCalendarDocument::GetParamValue(const QString& name, QString& text)
{
    if (SameName(name, "StartYear"))
        text = QString::number(StartYear);
    else if (SameName(name, "StartMonth"))
        text = QString::number(StartMonth);
    else if (SameName(name, "GlobalDrawingStyle"))
        text = Utf8ToWide(GlobalDrawingStyle);
    else if (SameName(name, "GlobalGridStyle"))
        text = Utf8ToWide(GlobalGridStyle);
}

// ---- Non-virtual operations ----

int TCalendarDocument::GetStartDayOfWeek()
{
    QString text;
    GetParamDefault(QStringLiteral("StartDayOfWeek"), text);
    int32_t day = 0;
    if (!TryStrToInt32(text, day))
        day = 0;
    return std::clamp(day, 0, 6);
}

bool TCalendarDocument::GetUseShortDayNames()
{
    // Like the week start, this is read from the declaration only; a missing or unreadable value
    // means short names.
    QString text;
    GetParamDefault(QStringLiteral("UseShortDayNames"), text);
    bool value = true;
    return TryBoolText(text, value) ? value : true;
}

// Reading a document sets only the two font fields; this call carries them into the panels.
void TCalendarDocument::ApplyGlobalFont()
{
    SetGlobalFontName(GlobalFontName);
    SetGlobalFontSize(GlobalFontSize);
}

void TCalendarDocument::SetGlobalFontName(const QByteArray& name)
{
    GlobalFontName = name;
    ForEachPanel(*this, [&](TVectorPanelDef& panel) { panel.SetFontName(name, false); });
}

void TCalendarDocument::SetGlobalFontSize(int32_t size)
{
    GlobalFontSize = size;
    ForEachPanel(*this, [&](TVectorPanelDef& panel) { panel.SetFontSize(size, false); });
}

// Reaches only the graphics that exist now. The name is also kept in the field, from which
// RebuildCalendarGrids styles the graphics it makes later.
void TCalendarDocument::SetGlobalDrawingStyle(const QByteArray& name)
{
    GlobalDrawingStyle = name;
    ForEachPanel(*this, [&](TVectorPanelDef& panel) {
        if (panel.VectorGraphic)
            panel.VectorGraphic->SetDefaultDrawingStyleName(name);
    });
}

void TCalendarDocument::RebuildCalendarGrids()
{
    // Working copies that move on page by page; StartMonth and StartYear themselves stay
    // unchanged, so a rebuild can be repeated.
    int month = StartMonth;
    int year = StartYear;
    if (Pages.Count() == 0)
        return;
    QString weekFormat;
    GetParamDefault(QStringLiteral("GlobalCalendarWeekFormatString"), weekFormat);
    const bool rightToLeft = ReadDirection == 1;
    const bool shortNames = GetUseShortDayNames();
    const int weekStart = GetStartDayOfWeek();
    for (int p = 0; p < Pages.Count(); ++p) {
        TPageDef* page = Pages.GetItem(p);
        // Tells whether the page shows a month of its own. A page without any vector panel, such
        // as a cover with texts only, gets the current month's texts but does not use the month
        // up.
        bool gridMade = false;
        for (int a = 0; a < page->PrintDefs.Count(); ++a) {
            TPrintDef* area = page->PrintDefs.GetItem(a);
            if (TVectorPanelDef* panel = area->VectorPanel.get()) {
                // A panel's own grid type goes before the document's global one.
                const QByteArray kind = panel->GridType.isEmpty() ? GlobalGridStyle : panel->GridType;
                // The paddings are handed over in the order bottom, right, top, left, the reverse
                // of their declaration names in ReadParamValues. Since all are plain numbers, a
                // swap would go unnoticed by the compiler.
                panel->SetVectorGraphic(CreateCalendarGrid(month, year, kind, TextBoxPaddingBottom,
                                                           TextBoxPaddingRight, TextBoxPaddingTop, TextBoxPaddingLeft,
                                                           Margin, rightToLeft, shortNames, weekStart,
                                                           WideToUtf8(weekFormat)));
                // The graphic has just been replaced, so the global style must be set on the new
                // one; there may be none to set it on.
                if (panel->VectorGraphic)
                    panel->VectorGraphic->SetDefaultDrawingStyleName(GlobalDrawingStyle);
                panel->TransferName =
                    Utf8ToWide(FillTransferName(panel->TransferNameTemplate, LanguageCode, month, year));
                gridMade = true;
            }
            // Runs for areas without a panel too, and takes the first of the page's month as its
            // date.
            area->UpdateAutoTexts(QDate(year, month, 1));
        }
        // One month per page: every area of a page shows the page's month, whichever order
        // its grid and text areas come in.
        if (gridMade && ++month > 12) {
            month = 1;
            ++year;
        }
    }
}

// Replaces every occurrence of the three placeholders and leaves other text as it is. The month is
// padded to two digits so that names sort by month: "{ISOLanguage}_{Year}_{Month}" with "de",
// March and 2025 gives "de_2025_03".
QByteArray TCalendarDocument::FillTransferName(const QByteArray& nameTemplate, const QByteArray& languageCode,
                                               int month, int year)
{
    QByteArray name = nameTemplate;
    name.replace("{ISOLanguage}", languageCode);
    name.replace("{Year}", QByteArray::number(year));
    name.replace("{Month}", QByteArray::number(month).rightJustified(2, '0'));
    return name;
}

} // namespace woc
