// Calendar documents: parameters with their built-in defaults on a given day, stored values,
// choices, page captions, the file form, and the grids generated month by month into the demo
// calendar (a grid area followed by a text area on every month page).

#include "common/test_util.h"
#include "foundation/errors/woc_error.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/text/date_format.h"
#include "foundation/text/utf8_string_list.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"
#include "model/calendar/calendar_document.h"
#include "model/documents/photo_book_def.h"
#include "model/elements/label_def.h"
#include "model/elements/vector_graphic.h"
#include "model/elements/vector_panel_def.h"

#include <QFile>

#include <gtest/gtest.h>

namespace woc {
namespace {

const QByteArray kDeclarations = R"(<param_declarations>
  <param name="StartYear"/><param name="StartMonth"/><param name="GlobalFontSize"/>
  <param name="GlobalDrawingStyle"/><param name="GlobalGridStyle"/><param name="GlobalFontName"/>
</param_declarations>)";

std::unique_ptr<TCalendarDocument> Read(const QByteArray& text, QDate today = QDate(2026, 7, 15))
{
    auto xml = TXMLDocument::Parse(text);
    auto document = std::make_unique<TCalendarDocument>();
    document->SetTodayProvider([today] { return today; });
    int64_t version = 11000;
    const TXMLNode root = document->FindRootNode(*xml);
    EXPECT_FALSE(root.IsNull());
    document->LoadFrom(root, {}, version, -1, -1, {});
    return document;
}

std::unique_ptr<TCalendarDocument> DemoCalendar()
{
    QFile file(test::DemoDataPath("Documents/DemoCalendar.pcf"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    auto document = Read(file.readAll(), QDate(2026, 8, 1));
    int id = 1;
    for (int i = 0; i < document->ParamDeclarations->Count(); ++i)
        document->ParamDeclarations->GetItem(i)->Id = id++;
    document->LanguageCode = "de";
    return document;
}

int IdOf(const TCalendarDocument& document, const QByteArray& name)
{
    return document.ParamDeclarations->FindByName(name)->Id;
}

QString MonthName(int month)
{
    return GetLocaleNameTables().LongMonthNames[size_t(month - 1)];
}

class CalendarDocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved.swap(GetDrawingStyleList());
        QFile file(test::DemoDataPath("VPStyles.dat"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        LoadDrawingStyles(GetDrawingStyleList(), *TXMLDocument::Parse(file.readAll()));
    }
    void TearDown() override { saved.swap(GetDrawingStyleList()); }

    TDrawingStyleList saved;
};

TEST_F(CalendarDocumentTest, BuiltInDefaultsFollowToday)
{
    struct Case {
        QDate today;
        int year, month;
    };
    for (const Case& c : {Case{QDate(2026, 7, 15), 2027, 1}, Case{QDate(2026, 3, 15), 2026, 4},
                          Case{QDate(2026, 6, 30), 2026, 7}, Case{QDate(2026, 12, 1), 2027, 1}}) {
        SCOPED_TRACE(c.today.toString(Qt::ISODate).toStdString());
        auto document = Read("<product_def>" + kDeclarations + "</product_def>", c.today);
        EXPECT_EQ(document->StartYear, c.year);
        EXPECT_EQ(document->StartMonth, c.month);
        EXPECT_EQ(document->GlobalFontName, "Arial");
        EXPECT_EQ(document->GlobalFontSize, 8);
        EXPECT_EQ(document->GlobalDrawingStyle, "Standard");
        EXPECT_EQ(document->GlobalGridStyle, "rect_per_day");
        EXPECT_FLOAT_EQ(document->Margin, 1.0f);
        EXPECT_TRUE(document->HasCoverPage);
        EXPECT_EQ(document->GetStartDayOfWeek(), 0);
        EXPECT_TRUE(document->GetUseShortDayNames());
    }
}

TEST_F(CalendarDocumentTest, StoredValuesOverrideDefaultsExceptFontsAndNonNumbers)
{
    auto document = Read(R"(<product_def><param_declarations>
        <param name="StartYear"/><param name="StartMonth" default_value="5"/><param name="GlobalFontSize"/>
        <param name="GlobalFontName"/><param name="GlobalDrawingStyle"/>
        <param name="StartDayOfWeek" default_value="9"/><param name="UseShortDayNames" default_value="False"/>
        <param name="TextBoxPaddingTop" default_value="1,5"/></param_declarations>
      <param_values><param name="StartYear" value="2031"/><param name="StartMonth" value="May"/>
        <param name="GlobalFontName" value="Courier New"/><param name="GlobalFontSize" value="20"/>
        <param name="GlobalDrawingStyle" value=""/><param name="GlobalGridStyle" value="day_list"/>
      </param_values></product_def>)");
    EXPECT_EQ(document->StartYear, 2031);
    EXPECT_EQ(document->StartMonth, 5) << "a month that is no number keeps the default";
    EXPECT_EQ(document->GlobalFontName, "Arial") << "font parameters are not read back";
    EXPECT_EQ(document->GlobalFontSize, 8);
    EXPECT_EQ(document->GlobalDrawingStyle, "Standard") << "an empty style keeps the default";
    EXPECT_EQ(document->GlobalGridStyle, "day_list");
    EXPECT_EQ(document->GetStartDayOfWeek(), 6) << "held to Sunday";
    EXPECT_FALSE(document->GetUseShortDayNames());
    EXPECT_DOUBLE_EQ(document->TextBoxPaddingTop, 1.5);

    // Stored months and years the calendar cannot show keep the defaults.
    struct Case {
        const char* name;
        const char* value;
    };
    for (const Case& c : {Case{"StartMonth", "13"}, Case{"StartYear", "0"}, Case{"StartYear", "10000"},
                          Case{"StartYear", "-2027"}}) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        auto outside = Read("<product_def>" + kDeclarations + "<param_values><param name=\"" + c.name + "\" value=\""
                            + c.value + "\"/></param_values></product_def>");
        EXPECT_EQ(outside->StartMonth, 1);
        EXPECT_EQ(outside->StartYear, 2027);
    }
}

TEST_F(CalendarDocumentTest, MissingOrBrokenRequiredDefaultsCannotBeRead)
{
    for (const QByteArray& declarations :
         {QByteArray("<param_declarations><param name=\"StartYear\"/><param name=\"StartMonth\"/></param_declarations>"),
          QByteArray("<param_declarations><param name=\"StartYear\" default_value=\"soon\"/><param name=\"StartMonth\"/>"
                     "<param name=\"GlobalFontSize\"/></param_declarations>"),
          QByteArray("<param_declarations><param name=\"StartYear\"/><param name=\"StartMonth\" default_value=\"13\"/>"
                     "<param name=\"GlobalFontSize\"/></param_declarations>"),
          QByteArray("<param_declarations><param name=\"StartYear\" default_value=\"0\"/><param name=\"StartMonth\"/>"
                     "<param name=\"GlobalFontSize\"/></param_declarations>")}) {
        SCOPED_TRACE(declarations.toStdString());
        try {
            Read("<product_def>" + declarations + "</product_def>");
            FAIL() << "read";
        } catch (const EWOCException& e) {
            EXPECT_EQ(e.Code(), kErrorReadDocument);
        }
    }
}

TEST_F(CalendarDocumentTest, PageCaptionsNameTheMonthsWithAndWithoutCover)
{
    const QByteArray stored = "<param_values><param name=\"StartMonth\" value=\"11\"/></param_values>";
    auto withCover = Read("<product_def>" + kDeclarations + stored + "</product_def>");
    auto withoutCover =
        Read("<product_def has_cover_page=\"false\">" + kDeclarations + stored + "</product_def>");
    QString caption;
    withCover->GetPageCaption(0, caption, true);
    EXPECT_EQ(caption, QStringLiteral("Title"));
    // The cover's caption is a text of the program, in the user's language.
    GetResourceManager().OnTranslate = [](const QByteArray& key) -> QString {
        return "<" + QString::fromUtf8(key) + ">";
    };
    withCover->GetPageCaption(0, caption, true);
    GetResourceManager().OnTranslate = nullptr;
    EXPECT_EQ(caption, QStringLiteral("<Title>"));
    const int coverMonths[] = {11, 12, 1};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        withCover->GetPageCaption(i + 1, caption, false);
        EXPECT_EQ(caption, MonthName(coverMonths[i]));
        withoutCover->GetPageCaption(i, caption, false);
        EXPECT_EQ(caption, MonthName(coverMonths[i]));
    }
}

TEST_F(CalendarDocumentTest, FileFormRoundTrips)
{
    auto document = Read("<product_def has_cover_page=\"false\" binding_type=\"wire\">" + kDeclarations
                         + "<param_values><param name=\"StartYear\" value=\"2028\"/>"
                           "<param name=\"GlobalGridStyle\" value=\"rect_per_day_two_weeks\"/></param_values>"
                           "</product_def>");
    TXMLDocument xml;
    const TXMLNode root = xml.AddChild("product_def");
    document->SaveTo(root, {});
    const QByteArray text = xml.Save(true);
    EXPECT_TRUE(text.contains("has_cover_page=\"false\"")) << text.toStdString();
    EXPECT_TRUE(text.contains("document_class=\"TCalendarDocument\""));
    const qsizetype values = text.indexOf("<param_values>");
    ASSERT_GT(values, text.indexOf("<param_declarations>"));
    const char* order[] = {"StartYear", "StartMonth", "GlobalDrawingStyle", "GlobalGridStyle", "GlobalFontName",
                           "GlobalFontSize"};
    qsizetype at = values;
    for (const char* name : order) {
        SCOPED_TRACE(name);
        const qsizetype next = text.indexOf(QByteArray(QByteArray("name=\"") + name + "\""), at);
        EXPECT_GT(next, at);
        at = next;
    }

    auto again = Read(text);
    EXPECT_FALSE(again->HasCoverPage);
    EXPECT_EQ(again->BindingType, "wire");
    EXPECT_EQ(again->StartYear, 2028);
    EXPECT_EQ(again->GlobalGridStyle, "rect_per_day_two_weeks");

    // An old file with its own root element.
    auto old = Read("<calendar_document>" + kDeclarations + "</calendar_document>");
    EXPECT_EQ(old->GetDocumentClass(), "TCalendarDocument");
}

TEST_F(CalendarDocumentTest, ChoicesOfTheParameters)
{
    struct Case {
        QByteArray productId;
        QStringList styles;
    };
    for (const Case& c : {Case{"Calendars.WallA4", {"Standard", "Classic"}}, Case{"Desk", {"Standard", "Nordic"}},
                          Case{"Calendars.Poster", {}}}) {
        SCOPED_TRACE(c.productId.toStdString());
        auto document = Read("<product_def product_id=\"" + c.productId + "\">" + kDeclarations + "</product_def>");
        auto list = document->GetParamChoices(QStringLiteral("globaldrawingstyle"));
        QStringList values;
        for (int i = 0; i < list->Count(); ++i)
            values << QString::fromUtf8(list->GetItem(i).Value);
        EXPECT_EQ(values, c.styles);
    }
    // A choice shows the style's display name and sets its name.
    auto styles = Read("<product_def product_id=\"Calendars.WallA4\">" + kDeclarations + "</product_def>")
                      ->GetParamChoices(QStringLiteral("GlobalDrawingStyle"));
    ASSERT_EQ(styles->Count(), 2);
    EXPECT_EQ(styles->GetCaption(1), QStringLiteral("Classic blue"));
    EXPECT_EQ(styles->GetItem(1).Value, "Classic");
    EXPECT_EQ(styles->GetItem(1).Target, ptDocument);

    auto document = Read(R"(<product_def><param_declarations><param name="StartYear"/>
        <param name="StartMonth" format="mmmm" target="CurrentPage"/><param name="GlobalFontSize"/>
        </param_declarations></product_def>)",
                         QDate(2026, 3, 15));
    auto years = document->GetParamChoices(QStringLiteral("StartYear"));
    ASSERT_EQ(years->Count(), 10);
    EXPECT_EQ(years->GetCaption(0), QStringLiteral("2026"));
    EXPECT_EQ(years->GetItem(9).Value, "2035");
    auto months = document->GetParamChoices(QStringLiteral("StartMonth"));
    ASSERT_EQ(months->Count(), 12);
    EXPECT_EQ(months->GetCaption(8), MonthName(9));
    EXPECT_EQ(months->GetItem(8).Value, "9");
    EXPECT_EQ(months->GetItem(8).Target, ptCurrentPage);
    auto grids = document->GetParamChoices(QStringLiteral("GlobalGridStyle"));
    EXPECT_EQ(grids->Captions(), (QStringList{"{rect_per_day}", "{rect_per_day_two_weeks}"}));
    EXPECT_EQ(grids->GetItem(1).Value, "rect_per_day_two_weeks");
    EXPECT_EQ(document->GetParamChoices(QStringLiteral("Margin"))->Count(), 0);
}

TEST_F(CalendarDocumentTest, TransferNameTemplate)
{
    EXPECT_EQ(TCalendarDocument::FillTransferName("{ISOLanguage}_{Year}_{Month}", "de", 9, 2027), "de_2027_09");
    EXPECT_EQ(TCalendarDocument::FillTransferName("{Month}{Month}-{year}", "de", 12, 2027), "1212-{year}");
    EXPECT_EQ(TCalendarDocument::FillTransferName("grid", "de", 9, 2027), "grid");
}

TEST_F(CalendarDocumentTest, GridsFollowTheMonthsPageByPage)
{
    auto document = DemoCalendar();
    ASSERT_EQ(document->GetPageCount(), 13);
    document->SetParamValue(IdOf(*document, "StartYear"), QStringLiteral("2027"));
    document->SetParamValue(IdOf(*document, "StartMonth"), QStringLiteral("9"));
    for (int page = 1; page < 13; ++page) {
        SCOPED_TRACE(page);
        const int month = (9 + page - 2) % 12 + 1;
        const int year = month >= 9 ? 2027 : 2028;
        const TPageDef* def = document->Pages.GetItem(page);
        ASSERT_EQ(def->PrintDefs.Count(), 2);
        const TVectorPanelDef* panel = def->PrintDefs.GetItem(0)->VectorPanel.get();
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(panel->VectorGraphic, nullptr);
        EXPECT_EQ(panel->TransferName, QStringLiteral("de_%1_%2").arg(year).arg(month, 2, 10, QChar(u'0')));
        EXPECT_EQ(panel->VectorGraphic->DefaultDrawingStyleName, "Standard");
        // The text area after the grid area shows the page's own month.
        const TLabelDef* label = def->PrintDefs.GetItem(1)->LabelDefs.GetItem(0);
        ASSERT_EQ(label->Text->Count(), 1);
        EXPECT_EQ(label->Text->GetWide(0), MonthName(month) + QStringLiteral(" %1").arg(year));
    }
    // The template's week format: September 2027 begins in ISO week 35.
    const auto& september = document->Pages.GetItem(1)->PrintDefs.GetItem(0)->VectorPanel->VectorGraphic;
    bool weekFound = false;
    for (const auto& element : september->Elements) {
        const auto* text = dynamic_cast<const TTextElement*>(element.get());
        if (text && text->Tag == 57) {
            EXPECT_EQ(text->Text, QStringLiteral("CW 35"));
            weekFound = true;
            break;
        }
    }
    EXPECT_TRUE(weekFound);
    QString caption;
    document->GetPageCaption(1, caption, false);
    EXPECT_EQ(caption, MonthName(9));
    // The cover's year label shows the start.
    const TLabelDef* year = document->Pages.GetItem(0)->PrintDefs.GetItem(0)->LabelDefs.GetItem(1);
    EXPECT_EQ(year->Text->GetWide(0), QStringLiteral("2027"));
}

TEST_F(CalendarDocumentTest, SettingParametersRebuildsOnlyForKnownDeclarations)
{
    auto document = DemoCalendar();
    const TVectorPanelDef* panel = document->Pages.GetItem(1)->PrintDefs.GetItem(0)->VectorPanel.get();
    document->SetParamValue(999, QStringLiteral("2030"));
    EXPECT_EQ(panel->VectorGraphic, nullptr) << "an unknown id changes nothing";

    document->SetParamValue(IdOf(*document, "GlobalGridStyle"), QStringLiteral("day_list_kelvo"));
    ASSERT_NE(panel->VectorGraphic, nullptr);
    EXPECT_EQ(document->GlobalGridStyle, "day_list_kelvo");
    document->SetParamValue(IdOf(*document, "GlobalDrawingStyle"), QStringLiteral("Classic"));
    EXPECT_EQ(panel->VectorGraphic->DefaultDrawingStyleName, "Classic");
    QString value;
    document->GetParamValue(QStringLiteral("GlobalDrawingStyle"), value);
    EXPECT_EQ(value, QStringLiteral("Classic"));

    // A month or year the calendar cannot show is refused; the grids stay buildable.
    const int startMonth = document->StartMonth;
    const int startYear = document->StartYear;
    const std::pair<const char*, const char*> refused[] = {
        {"StartMonth", "0"}, {"StartMonth", "13"}, {"StartYear", "0"}, {"StartYear", "10000"}};
    for (const auto& [name, value] : refused) {
        SCOPED_TRACE(std::string(name) + "=" + value);
        document->SetParamValue(IdOf(*document, name), QString::fromLatin1(value));
        EXPECT_EQ(document->StartMonth, startMonth);
        EXPECT_EQ(document->StartYear, startYear);
    }
    EXPECT_NO_THROW(document->RebuildCalendarGrids());

    document->GlobalFontName = "Times New Roman";
    document->GlobalFontSize = 11;
    document->ApplyGlobalFont();
    EXPECT_EQ(panel->FontName, "Times New Roman");
    EXPECT_EQ(panel->FontSize, 11);
}

TEST_F(CalendarDocumentTest, PageOffersTheDocumentStylesForItself)
{
    auto document = DemoCalendar();
    // A month page (it holds a grid): the document's styles, each picked for the page alone.
    auto choices = document->Pages.GetItem(1)->GetParamChoices(QStringLiteral("localdrawingstyle"));
    ASSERT_NE(choices, nullptr);
    ASSERT_EQ(choices->Count(), 2);
    EXPECT_EQ(choices->GetCaption(1), QStringLiteral("Classic blue"));
    EXPECT_EQ(choices->GetItem(1).Value, "Classic");
    for (int i = 0; i < choices->Count(); ++i)
        EXPECT_EQ(choices->GetItem(i).Target, ptCurrentPage);
    EXPECT_EQ(document->GetParamChoices(QStringLiteral("GlobalDrawingStyle"))->GetItem(0).Target, ptDocument)
        << "the document's own choices are its own";
    // The cover holds no grid; other names have no choices on a page.
    EXPECT_EQ(document->Pages.GetItem(0)->GetParamChoices(QStringLiteral("LocalDrawingStyle")), nullptr);
    EXPECT_EQ(document->Pages.GetItem(1)->GetParamChoices(QStringLiteral("GlobalDrawingStyle")), nullptr);
    // A document that gives parameters no meaning has no choices.
    TPhotoBookDef book;
    EXPECT_EQ(static_cast<TMultiPageDef&>(book).GetParamChoices(QStringLiteral("StartYear")), nullptr);
}

TEST_F(CalendarDocumentTest, PageDrawingStyleRebuildsTheGridsAndKeepsTheStyle)
{
    auto document = DemoCalendar();
    document->RebuildCalendarGrids();
    // Changed behind the document's back: only a rebuild shows it.
    document->StartMonth = 5;
    TPageDef* page = document->Pages.GetItem(3);
    page->SetParamValue(IdOf(*document, "LocalDrawingStyle"), QStringLiteral("Nordic"));
    for (int p = 1; p < 13; ++p) {
        SCOPED_TRACE(p);
        const TVectorPanelDef* panel = document->Pages.GetItem(p)->PrintDefs.GetItem(0)->VectorPanel.get();
        ASSERT_NE(panel->VectorGraphic, nullptr);
        EXPECT_EQ(panel->VectorGraphic->DrawingStyleName, p == 3 ? QByteArray("Nordic") : QByteArray());
        const int month = (5 + p - 2) % 12 + 1;
        EXPECT_EQ(panel->TransferName,
                  QStringLiteral("de_%1_%2").arg(month >= 5 ? 2027 : 2028).arg(month, 2, 10, QChar(u'0')));
    }
}

} // namespace
} // namespace woc
