// The HTML price list: layouts, shipping wording, row styles and escaping, checked against whole
// documents for small product sets; and the two text helpers beside it.
#include "ordering/shared/html_price_list_generator.h"

#include "app/core/language_texts.h"
#include "app/core/price_texts.h"
#include "app/core/woc_app.h"
#include "foundation/text/utf8_text.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>


namespace woc {
namespace {

// Feeds small hand-built product sets to the price list generator and compares the HTML it
// returns, mostly line by line. Row, Product and Delivery build the input, MakeGenerator sets up a
// table of four columns, Lines runs the generator and Golden fills in the expected text. Part of
// the outcome comes from application settings, which SetUp puts at known values and some tests
// change before they generate. Row colours follow one count over the rows of a document, so a row
// added or dropped shifts the colours of those after it. The last two tests cover a version
// comparison and a Base64 decoder.
class PriceListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The expected prices have a decimal point, so the default locale is pinned to C. Price
        // settings and language texts are cleared for the same reason: formats or wording left
        // behind by another test would change the whole document.
        QLocale::setDefault(QLocale::c());
        SetPriceTextSettings({});
        ClearLanguageTexts();
        m_app.Settings.SetValue("priceListColumnFormat", "true");
        m_app.Settings.SetValue("shippingfee_display_mode", "Always");
    }
    // Goes back to the system locale, not to a default that was in force before SetUp ran.
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    // A generator with two discount columns and two fixed columns of a 400 pixel table.
    static THTMLPriceListGenerator MakeGenerator(const TPriceListProducts& products)
    {
        THTMLPriceListGenerator generator;
        generator.SetProducts(products);
        generator.DiscountColumns = 2;
        generator.FixedColumns = 2;
        generator.TableWidth = 400;
        // A quarter of 400 makes a share of 100 pixels; the first column takes two shares and the
        // others one each. The widths 200, 100, 100, 100 in the separator rows come from this.
        generator.ColumnFraction = 0.25f;
        generator.SetRowColor(0, QStringLiteral("#eeeeee"));
        generator.SetRowColor(1, QStringLiteral("#ffffff"));
        return generator;
    }

    // The document's lines.
    static QStringList Lines(THTMLPriceListGenerator& generator)
    {
        QByteArray text;
        generator.Generate(text);
        // Lines end in CR LF, which the split removes. No line break follows the closing html tag,
        // so the list has no empty last entry.
        return Utf8ToWide(text).split(QStringLiteral("\r\n"));
    }

    static void ExpectLines(const QStringList& actual, const QStringList& expected)
    {
        // Compares one joined string instead of list entries, so a mismatch shows as a diff of
        // lines, and a missing or extra line fails as well.
        EXPECT_EQ(actual.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    }

    // The generator is not handed this object, yet its output follows the settings made here, so
    // it reaches them through state shared by the application. Each test has a fresh fixture and
    // thus a fresh instance.
    TWOCApp m_app;
};

// prices[0] is the normal price and prices[i] the price from level i on, so a tiered row has one
// price more than it has levels. A level pairs that index with the quantity it starts at: prices
// {0.19, 0.15} with level {1, 50} mean 0.19 up to 49 pieces and 0.15 from 50. marks may be shorter
// than prices; the prices beyond its end count as unmarked.
TPriceInformation Row(const QString& name, std::vector<float> prices, TPriceListDiscountLevel levels,
                      std::vector<bool> marks = {})
{
    TPriceInformation row;
    row.Name = name;
    for (size_t i = 0; i < prices.size(); ++i)
        row.Prices.push_back({prices[i], i < marks.size() && marks[i]});
    row.Levels = std::move(levels);
    return row;
}

// group is the id that the group filter matches, title the heading shown in the table; the two may
// differ. tiered chooses between prices by quantity and packs. Handling fees, deliveries and the
// package flag stay as constructed until a test sets them.
TPriceListProduct Product(const QString& group, const QString& title, bool tiered, TPriceInformationList rows)
{
    TPriceListProduct product;
    product.SubgroupName = title;
    product.Group.GroupId = group;
    product.Tiered = tiered;
    product.PriceRows = std::move(rows);
    return product;
}

// Without thresholds there is a single price. With the threshold {50} and two prices, the first
// holds below an order value of 50 and the second from there on. With thresholds {0, 1, 2} each of
// the three prices has its own step. ShowSource lets the name carry the words for an online or a
// CD order, and a test that wants the bare name turns it off.
TDeliveryInformation Delivery(const QString& name, bool online, TDiscountThresholds thresholds, TPriceList prices)
{
    TDeliveryInformation delivery;
    delivery.Name = name;
    delivery.Online = online;
    delivery.Visible = true;
    delivery.ShowSource = true;
    delivery.Thresholds = std::move(thresholds);
    delivery.Prices = std::move(prices);
    return delivery;
}

// Compared character by character, down to the missing space after the last colon, so a change to
// the generator's style text has to be made here too.
const QString kBorder = QStringLiteral(
    "style=\"BORDER-TOP-STYLE: none; BORDER-BOTTOM: gray 0.75pt solid; BORDER-RIGHT-STYLE: none; "
    "BORDER-LEFT-STYLE:none\"");

// Fills the placeholders of a golden line: {B} the border style, {E} the space and euro sign after a price.
QStringList Golden(std::initializer_list<const char*> lines)
{
    // The lines are read as UTF-8 because some expect umlauts. Just the exact texts {B} and {E}
    // are replaced, so the braces of a style sheet pass through untouched.
    QStringList out;
    for (const char* line : lines)
        out.append(QString::fromUtf8(line)
                       .replace(QStringLiteral("{B}"), kBorder)
                       .replace(QStringLiteral("{E}"), QStringLiteral("&nbsp;&euro;")));
    return out;
}

// The first two rows step at 50 and 100 and share a header. For 13x18 the price from 50 equals the
// normal 0.49, so that step is dropped and Normal and 100 remain. The steps now differ from those
// above, so a separator and a new header come before the row. One of the two level columns is then
// unused, and a filler cell with a colspan of 1 closes both the header and the row.
TEST_F(PriceListTest, ColumnLayoutSharesOneHeaderAndStartsAnotherForOtherSteps)
{
    TPriceListProducts products = {Product(
        QStringLiteral("Prints"), QStringLiteral("Prints"), true,
        {Row(QStringLiteral("9x13"), {0.19f, 0.15f, 0.12f}, {{1, 50}, {2, 100}}),
         Row(QStringLiteral("10x15"), {0.25f, 0.20f, 0.16f}, {{1, 50}, {2, 100}}),
         Row(QStringLiteral("13x18"), {0.49f, 0.49f, 0.39f}, {{1, 50}, {2, 100}})})};
    auto generator = MakeGenerator(products);
    ExpectLines(Lines(generator), Golden({
             "<html><body><table width=\"100%\" cellspacing=\"0\">",
             "<tr  bgcolor=\"#eeeeee\" ><td colspan=\"4\"></td></tr>",
             "<tr  bgcolor=\"#ffffff\"  align=\"left\"><th valign=\"top\" {B}>Prints</th>",
             "<th align=\"right\" valign=\"top\" {B}>Normal:</th>",
             "<th align=\"right\" valign=\"top\" {B}>From 50 reprints</th>",
             "<th align=\"right\" valign=\"top\" {B}>From 100 reprints</th>",
             "</tr>",
             "<tr  bgcolor=\"#eeeeee\" ><td colspan=\"1\">9x13</td>",
             "<td align=\"right\">0.19{E}</td>",
             "<td align=\"right\">0.15{E}</td>",
             "<td align=\"right\">0.12{E}</td>",
             "<tr  bgcolor=\"#ffffff\" ><td colspan=\"1\">10x15</td>",
             "<td align=\"right\">0.25{E}</td>",
             "<td align=\"right\">0.20{E}</td>",
             "<td align=\"right\">0.16{E}</td>",
             "<tr  bgcolor=\"#eeeeee\" ><td width=200><br></td><td width=100><br></td><td width=100><br></td><td width=100><br></td></tr>",
             "<tr  bgcolor=\"#ffffff\" ><td colspan=\"1\" {B}>",
             "<th align=\"right\" valign=\"top\" {B}>Normal:</th>",
             "<th align=\"right\" valign=\"top\" {B}>From 100 reprints</th>",
             "<td colspan=1 {B}></td>",
             "</td></tr><tr  bgcolor=\"#eeeeee\" ><td colspan=\"1\">13x18</td>",
             "<td align=\"right\">0.49{E}</td>",
             "<td align=\"right\">0.39{E}</td>",
             "<td colspan=1></td>",
             "<tr  bgcolor=\"#ffffff\" ><td width=200><br></td><td width=100><br></td><td width=100><br></td><td width=100><br></td></tr>",
             "</table></body></html>"}));
}

// Prints alone would fit into columns, yet the four levels of A3 turn both products into rows,
// although the column setting is on. A range ends one below the next start: a level at 50 gives
// "From 1 to 49", and a level at 2 leaves a single piece before it, worded "1 Item". The last
// level has no upper end.
TEST_F(PriceListTest, AFourLevelRowSwitchesTheWholeListToRows)
{
    // The mark on the third A3 price turns the 7.00 cell gray. Prints has no marked price and
    // still gets its discount notice, unlike in the column layout, where the notice depends on a
    // mark.
    TPriceListProducts products = {
        Product(QStringLiteral("Prints"), QStringLiteral("Prints"), true,
                {Row(QStringLiteral("9x13"), {0.19f, 0.15f}, {{1, 50}})}),
        Product(QStringLiteral("Posters"), QStringLiteral("Posters"), true,
                {Row(QStringLiteral("A3"), {9.0f, 8.0f, 7.0f, 6.0f, 5.0f}, {{1, 2}, {2, 5}, {3, 10}, {4, 20}},
                     {false, false, true})})};
    auto generator = MakeGenerator(products);
    // Four level columns and two fixed ones make the colspan of 6. So the switch to rows does not
    // come from a lack of columns. The filler cell under Prints spans 4 - 1 = 3 columns; Posters
    // uses its four levels and gets none.
    generator.DiscountColumns = 4;
    ExpectLines(Lines(generator), Golden({
             "<html><body><table width=\"100%\" cellspacing=\"0\">",
             "<tr  bgcolor=\"#eeeeee\" ><td colspan=\"6\"></td></tr>",
             "<tr  bgcolor=\"#ffffff\" ><td colspan=\"6\" style=\"color:Gray\">If you order more than 50 prints in one format, you are eligible to receive a discounted price.</td></tr>",
             "<tr  bgcolor=\"#eeeeee\" ><td width=200><br></td><td width=100><br></td><td width=100><br></td><td width=100><br></td><td width=100><br></td><td width=100><br></td></tr>",
             "<tr  bgcolor=\"#ffffff\"  align=\"left\"><th colspan=\"6\" valign=\"top\">Prints</th>",
             "<tr  bgcolor=\"#eeeeee\" ><td width=200><br></td><td width=100><br></td><td width=100><br></td><td width=100><br></td><td width=100><br></td><td width=100><br></td></tr>",
             "<td colspan=\"3\"></td>",
             "</tr>",
             "<tr  bgcolor=\"#ffffff\" ><th align=\"left\" colspan=\"5\" valign=\"bottom\" {B}>9x13</th><th align=\"right\" {B}>Price:</th></tr>",
             "<tr  bgcolor=\"#eeeeee\" ><td align=\"left\" colspan=\"5\">From 1 to 49 reprints:</td><td align=\"right\">0.19{E}</td></tr>",
             "<tr  bgcolor=\"#ffffff\" ><td align=\"left\" colspan=\"5\">From 50 reprints:</td><td align=\"right\">0.15{E}</td></tr>",
             "<tr  bgcolor=\"#eeeeee\" ><td width=200><br></td><td width=100><br></td><td width=100><br></td><td width=100><br></td><td width=100><br></td><td width=100><br></td></tr>",
             "<tr  bgcolor=\"#ffffff\" ><td width=200><br></td><td width=100><br></td><td width=100><br></td><td width=100><br></td><td width=100><br></td><td width=100><br></td></tr>",
             "<tr  bgcolor=\"#eeeeee\" ><td colspan=\"6\" style=\"color:Gray\">If you order more than 2 prints in one format, you are eligible to receive a discounted price.</td></tr>",
             "<tr  bgcolor=\"#ffffff\" ><td width=200><br></td><td width=100><br></td><td width=100><br></td><td width=100><br></td><td width=100><br></td><td width=100><br></td></tr>",
             "<tr  bgcolor=\"#eeeeee\"  align=\"left\"><th colspan=\"6\" valign=\"top\">Posters</th>",
             "<tr  bgcolor=\"#ffffff\" ><td width=200><br></td><td width=100><br></td><td width=100><br></td><td width=100><br></td><td width=100><br></td><td width=100><br></td></tr>",
             "</tr>",
             "<tr  bgcolor=\"#eeeeee\" ><th align=\"left\" colspan=\"5\" valign=\"bottom\" {B}>A3</th><th align=\"right\" {B}>Price:</th></tr>",
             "<tr  bgcolor=\"#ffffff\" ><td align=\"left\" colspan=\"5\">1 Item:</td><td align=\"right\">9.00{E}</td></tr>",
             "<tr  bgcolor=\"#eeeeee\" ><td align=\"left\" colspan=\"5\">From 2 to 4 reprints:</td><td align=\"right\">8.00{E}</td></tr>",
             "<tr  bgcolor=\"#ffffff\" ><td align=\"left\" colspan=\"5\">From 5 to 9 reprints:</td><td align=\"right\" style=\"color:Gray\">7.00{E}</td></tr>",
             "<tr  bgcolor=\"#eeeeee\" ><td align=\"left\" colspan=\"5\">From 10 to 19 reprints:</td><td align=\"right\">6.00{E}</td></tr>",
             "<tr  bgcolor=\"#ffffff\" ><td align=\"left\" colspan=\"5\">From 20 reprints:</td><td align=\"right\">5.00{E}</td></tr>",
             "<tr  bgcolor=\"#eeeeee\" ><td width=200><br></td><td width=100><br></td><td width=100><br></td><td width=100><br></td><td width=100><br></td><td width=100><br></td></tr>",
             "<tr  bgcolor=\"#ffffff\" ><td width=200><br></td><td width=100><br></td><td width=100><br></td><td width=100><br></td><td width=100><br></td><td width=100><br></td></tr>",
             "</table></body></html>"}));
}

// A product that is not tiered reads its levels as pack limits. The level at 10 ends the first
// pack at 9 photos, and the level at 20 ends the second at 19. The last price, 0.25, is no pack
// but the price of each image beyond the largest one.
TEST_F(PriceListTest, PackProductsListTheirPacks)
{
    TPriceListProduct pocket = Product(QStringLiteral("Pocket"), QStringLiteral("Pocket prints"), false,
                                       {Row(QStringLiteral("Pocket 6x8"), {2.99f, 4.99f, 0.25f}, {{1, 10}, {2, 20}})});
    // Fees are given in hundredths of the currency, so 150 is listed as 1.50. The fee of 0.01 is
    // too small to be listed and takes no row, so the colours run on as if it were not there. The
    // name is plain text, and its angle brackets must come out escaped.
    pocket.Handling = {{0.01f, QStringLiteral("Nothing to list")}, {150.0f, QStringLiteral("Cutting <fee>")}};
    auto generator = MakeGenerator({pocket});
    ExpectLines(Lines(generator), Golden({
             "<html><body><table width=\"100%\" cellspacing=\"0\">",
             "<tr  bgcolor=\"#eeeeee\" ><td colspan=\"4\"></td></tr>",
             "<tr  bgcolor=\"#ffffff\"  align=\"left\"><th valign=\"top\" colspan=\"3\" {B}>Pocket prints</th><th align=\"right\" {B}>Price:</th>",
             "</tr>",
             "<tr  bgcolor=\"#eeeeee\" ><td colspan=\"3\">9-pack (1 till 9 photos)</td><td align=\"right\">2.99{E}</td></tr>",
             "<tr  bgcolor=\"#ffffff\" ><td colspan=\"3\">19-pack (10 till 19 photos)</td><td align=\"right\">4.99{E}</td></tr>",
             "<tr  bgcolor=\"#eeeeee\" ><td colspan=\"3\">Each additional image</td><td align=\"right\">0.25{E}</td></tr>",
             "<tr  bgcolor=\"#ffffff\" ><td colspan=\"3\">Cutting &lt;fee&gt;</td><td align=\"right\">1.50{E}</td></tr>",
             "<tr  bgcolor=\"#eeeeee\" ><td width=200><br></td><td width=100><br></td><td width=100><br></td><td width=100><br></td></tr>",
             "</table></body></html>"}));
}

// The online and the CD version of Post cost the same and become one row without an order type.
// Courier is the same kind of pair, but here just the first pair is merged, so it keeps two rows
// that need their order type to be told apart.
TEST_F(PriceListTest, OneOnlineAndDiscTwinIsShownOnce)
{
    // With one price and no levels there is no Normal column: the heading and the name span three
    // columns, and the last one is headed "Price:".
    TPriceListProduct prints = Product(QStringLiteral("Prints"), QStringLiteral("Prints"), true,
                                       {Row(QStringLiteral("9x13"), {0.19f}, {})});
    prints.Deliveries = {Delivery(QStringLiteral("Post"), true, {}, {3.95f}),
                         Delivery(QStringLiteral("Post"), false, {}, {3.95f}),
                         Delivery(QStringLiteral("Courier"), true, {}, {9.9f}),
                         Delivery(QStringLiteral("Courier"), false, {}, {9.9f})};
    auto generator = MakeGenerator({prints});
    ExpectLines(Lines(generator), Golden({
             "<html><body><table width=\"100%\" cellspacing=\"0\">",
             "<tr  bgcolor=\"#eeeeee\" ><td colspan=\"4\"></td></tr>",
             "<tr  bgcolor=\"#ffffff\"  align=\"left\"><th colspan=3 valign=\"top\" {B}>Prints</th><th align=\"right\" {B}>Price:</th>",
             "</tr>",
             "<tr  bgcolor=\"#eeeeee\" ><td colspan=\"3\">9x13</td>",
             "<td align=\"right\">0.19{E}</td>",
             "<tr  bgcolor=\"#ffffff\" ><td colspan=\"3\">Shipping costs per order (Post)</td><td align=\"right\">3.95{E}</td></tr>",
             "<tr  bgcolor=\"#eeeeee\" ><td colspan=\"3\">Shipping costs per order (Courier Online-order)</td><td align=\"right\">9.90{E}</td></tr>",
             "<tr  bgcolor=\"#ffffff\" ><td colspan=\"3\">Shipping costs per order (Courier CD order)</td><td align=\"right\">9.90{E}</td></tr>",
             "<tr  bgcolor=\"#eeeeee\" ><td width=200><br></td><td width=100><br></td><td width=100><br></td><td width=100><br></td></tr>",
             "</table></body></html>"}));
}

// Prices collapse when the steps between neighbours are equal. Post goes 4.90, 5.90, 6.90, a step
// of 1.00 each time, and becomes a base price plus 1.00 for each additional product. Express ends
// at 7.90, so its steps are 1.00 and 2.00, and its three prices keep a cell each.
TEST_F(PriceListTest, EqualShippingStepsCollapseIntoOneCell)
{
    TPriceListProduct books = Product(QStringLiteral("Books"), QStringLiteral("Photo books"), true,
                                      {Row(QStringLiteral("A4"), {29.95f}, {})});
    // Free has one threshold for two prices and is not collapsed: 4.90 gets the row with the name,
    // and 0.00 a second row that starts at an order value of 50.
    books.Deliveries = {Delivery(QStringLiteral("Post"), true, {0.0f, 1.0f, 2.0f}, {4.9f, 5.9f, 6.9f}),
                        Delivery(QStringLiteral("Express"), true, {0.0f, 1.0f, 2.0f}, {4.9f, 5.9f, 7.9f}),
                        Delivery(QStringLiteral("Free"), false, {50.0f}, {4.9f, 0.0f})};
    // Index 2 is Free. Its name now stands alone, while the two online deliveries keep the words
    // for an online order.
    books.Deliveries[2].ShowSource = false;
    auto generator = MakeGenerator({books});
    generator.CollapseShippingLevels = true;
    ExpectLines(Lines(generator), Golden({
             "<html><body><table width=\"100%\" cellspacing=\"0\">",
             "<tr  bgcolor=\"#eeeeee\" ><td colspan=\"4\"></td></tr>",
             "<tr  bgcolor=\"#ffffff\"  align=\"left\"><th colspan=3 valign=\"top\" {B}>Photo books</th><th align=\"right\" {B}>Price:</th>",
             "</tr>",
             "<tr  bgcolor=\"#eeeeee\" ><td colspan=\"3\">A4</td>",
             "<td align=\"right\">29.95{E}</td>",
             "<tr  bgcolor=\"#ffffff\" ><td>Shipping costs per order (Post Online-order)</td><td align=\"right\">4.90{E}<br> + 1.00{E} for each additional product</td></tr>",
             "<tr  bgcolor=\"#eeeeee\" ><td>Shipping costs per order (Express Online-order)</td><td align=\"right\">4.90{E}</td><td align=\"right\">5.90{E}</td><td align=\"right\">7.90{E}</td></tr>",
             "<tr  bgcolor=\"#ffffff\" ><td colspan=\"3\">Shipping costs per order (Free)</td><td align=\"right\">4.90{E}</td></tr>",
             "<tr  bgcolor=\"#eeeeee\" ><td colspan=\"3\" width=\"180\">Shipping costs per order<br/>from 50.00{E} order value</td><td align=\"right\">0.00{E}</td></tr>",
             "<tr  bgcolor=\"#ffffff\" ><td width=200><br></td><td width=100><br></td><td width=100><br></td><td width=100><br></td></tr>",
             "</table></body></html>"}));
}

// The filter compares group ids, so Books falls out and the heading of the group that stays can be
// any text. Angle brackets and a bare ampersand are escaped, but the dash entity already present
// in the row's name is kept; escaping its ampersand again would show the entity's code to the
// reader instead of a dash.
TEST_F(PriceListTest, GroupFilterAndStyleSheetAndEscaping)
{
    TPriceListProducts products = {
        Product(QStringLiteral("Prints"), QStringLiteral("<b>&"), true, {Row(QStringLiteral("A &ndash; B"), {0.19f}, {})}),
        Product(QStringLiteral("Books"), QStringLiteral("Books"), true, {Row(QStringLiteral("A4"), {29.95f}, {})})};
    auto generator = MakeGenerator(products);
    generator.SetGroupFilter({QStringLiteral("Prints")});
    // With a style sheet the document gets a doctype and a head that declares its charset, and the
    // rows carry class names in place of the two colours from MakeGenerator.
    generator.StyleSheet = QStringLiteral(".odd { color: red }");
    // The percent signs check that the text is copied as it stands. Taken as a format, %s would
    // ask for an argument that is not there.
    generator.BottomText = QStringLiteral("100% Qualit\u00e4t %s");
    QByteArray text;
    generator.Generate(text);
    // The bytes open with the UTF-8 byte order mark, yet the first expected line begins at the
    // doctype, so Utf8ToWide has to drop the mark.
    EXPECT_TRUE(text.startsWith("\xEF\xBB\xBF"));
    ExpectLines(Utf8ToWide(text).split(QStringLiteral("\r\n")), Golden({
             "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"><html><head><META http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"><style>.odd { color: red }</style></head><body><table width=\"100%\" cellspacing=\"0\">",
             "<tr  class=\"header\" ><td colspan=\"4\"></td></tr>",
             "<tr  class=\"group_header\"  align=\"left\"><th colspan=3 valign=\"top\" {B}>&lt;b&gt;&amp;</th><th align=\"right\" {B}>Price:</th>",
             "</tr>",
             "<tr  class=\"even\" ><td colspan=\"3\">A &ndash; B</td>",
             "<td align=\"right\">0.19{E}</td>",
             "<tr  class=\"separator\" ><td width=200><br></td><td width=100><br></td><td width=100><br></td><td width=100><br></td></tr>",
             "</table><p  class=\"bottom_text\" >100% Qualität %s</p></body></html>"}));
}

// A header is shared within a product but not carried into the next one: Large prints steps at 20
// and 40 and gets its own. Cards has one level for two level columns, so a filler of 2 - 1 = 1
// column comes before its Normal header, and the name cell below spans two columns to line up with
// it. A second header inside one product has its filler at the end instead.
TEST_F(PriceListTest, EachProductStartsItsColumnHeadersAfresh)
{
    TPriceListProducts products = {
        Product(QStringLiteral("Prints"), QStringLiteral("Prints"), true,
                {Row(QStringLiteral("9x13"), {0.19f, 0.15f, 0.12f}, {{1, 50}, {2, 100}})}),
        Product(QStringLiteral("Large"), QStringLiteral("Large prints"), true,
                {Row(QStringLiteral("20x30"), {0.20f, 0.12f, 0.10f}, {{1, 20}, {2, 40}})}),
        Product(QStringLiteral("Cards"), QStringLiteral("Cards"), true,
                {Row(QStringLiteral("Card"), {1.0f, 0.9f}, {{1, 10}})})};
    auto generator = MakeGenerator(products);
    ExpectLines(Lines(generator), Golden({
             "<html><body><table width=\"100%\" cellspacing=\"0\">",
             "<tr  bgcolor=\"#eeeeee\" ><td colspan=\"4\"></td></tr>",
             "<tr  bgcolor=\"#ffffff\"  align=\"left\"><th valign=\"top\" {B}>Prints</th>",
             "<th align=\"right\" valign=\"top\" {B}>Normal:</th>",
             "<th align=\"right\" valign=\"top\" {B}>From 50 reprints</th>",
             "<th align=\"right\" valign=\"top\" {B}>From 100 reprints</th>",
             "</tr>",
             "<tr  bgcolor=\"#eeeeee\" ><td colspan=\"1\">9x13</td>",
             "<td align=\"right\">0.19{E}</td>",
             "<td align=\"right\">0.15{E}</td>",
             "<td align=\"right\">0.12{E}</td>",
             "<tr  bgcolor=\"#ffffff\" ><td width=200><br></td><td width=100><br></td><td width=100><br></td><td width=100><br></td></tr>",
             "<tr  bgcolor=\"#eeeeee\"  align=\"left\"><th valign=\"top\" {B}>Large prints</th>",
             "<th align=\"right\" valign=\"top\" {B}>Normal:</th>",
             "<th align=\"right\" valign=\"top\" {B}>From 20 reprints</th>",
             "<th align=\"right\" valign=\"top\" {B}>From 40 reprints</th>",
             "</tr>",
             "<tr  bgcolor=\"#ffffff\" ><td colspan=\"1\">20x30</td>",
             "<td align=\"right\">0.20{E}</td>",
             "<td align=\"right\">0.12{E}</td>",
             "<td align=\"right\">0.10{E}</td>",
             "<tr  bgcolor=\"#eeeeee\" ><td width=200><br></td><td width=100><br></td><td width=100><br></td><td width=100><br></td></tr>",
             "<tr  bgcolor=\"#ffffff\"  align=\"left\"><th valign=\"top\" {B}>Cards</th>",
             "<td colspan=\"1\"></td>",
             "<th align=\"right\" valign=\"top\" {B}>Normal:</th>",
             "<th align=\"right\" valign=\"top\" {B}>From 10 reprints</th>",
             "</tr>",
             "<tr  bgcolor=\"#eeeeee\" ><td colspan=\"2\">Card</td>",
             "<td align=\"right\">1.00{E}</td>",
             "<td align=\"right\">0.90{E}</td>",
             "<tr  bgcolor=\"#ffffff\" ><td width=200><br></td><td width=100><br></td><td width=100><br></td><td width=100><br></td></tr>",
             "</table></body></html>"}));
}

// Builds the same page twice, once by hand and once through GeneratePriceListPage, and expects
// equal lines. Width, filter, style sheet and the number of level columns come in through the
// call. HeaderText is set on the generator beforehand and has to survive it.
TEST_F(PriceListTest, ThePricesPagesParametersFillTheGeneratorAndTheProtocolsOwnFieldsStay)
{
    TPriceListProducts products = {
        Product(QStringLiteral("Prints"), QStringLiteral("Prints"), true,
                {Row(QStringLiteral("10x15"), {0.25f, 0.20f, 0.16f}, {{1, 50}, {2, 100}})}),
        Product(QStringLiteral("Posters"), QStringLiteral("Posters"), false,
                {Row(QStringLiteral("A2"), {9.99f}, {})})};
    TPriceListParams params;
    params.Width = 400;
    params.GroupFilter = {QStringLiteral("Prints")};
    params.StyleSheet = QStringLiteral("td { color: navy }");

    // The two fixed columns and the level columns share the width, as a generator filled by hand:
    // the first column takes two shares, so four columns take five.
    THTMLPriceListGenerator expected = MakeGenerator(products);
    // Five shares of 400 x 0.2 = 80 pixels give the widths 160, 80, 80 and 80, which fill the 400
    // exactly. The 0.25 from MakeGenerator would add up to 500.
    expected.ColumnFraction = 0.2f;
    expected.SetGroupFilter(params.GroupFilter);
    expected.StyleSheet = params.StyleSheet;
    expected.HeaderText = QStringLiteral("<p>Lab prices</p>");

    THTMLPriceListGenerator generator;
    // Colour 1 stays unset here without a difference in the result, since rows carry classes
    // instead of colours once there is a style sheet.
    generator.SetRowColor(0, QStringLiteral("#eeeeee"));
    generator.HeaderText = QStringLiteral("<p>Lab prices</p>");
    const QString html = GeneratePriceListPage(generator, params, products, 2);
    ExpectLines(html.split(QStringLiteral("\r\n")), Lines(expected));
    EXPECT_TRUE(html.contains(QStringLiteral("<p>Lab prices</p>")));
    EXPECT_TRUE(html.contains(params.StyleSheet));
    EXPECT_FALSE(html.contains(QStringLiteral("Posters"))) << "the group filter holds";

    // The columns fit the width the page gives: a wider table hides its last column (the highest
    // discount and every shipping price) in a view that does not scroll sideways.
    for (const int32_t levels : {1, 2, 3, 5}) {
        THTMLPriceListGenerator page;
        const QString text = GeneratePriceListPage(page, params, products, levels);
        // Separator rows hold a width cell for each column on one line, so the first of them shows
        // the whole layout. If no line matches, value(0) gives an empty string and the cell count
        // below fails, where a plain index would be out of range.
        const QString separator = text.split(QStringLiteral("\r\n")).filter(QStringLiteral("<td width=")).value(0);
        int total = 0;
        static const QRegularExpression widthPattern(QStringLiteral("<td width=(\\d+)>"));
        for (auto match = widthPattern.globalMatch(separator); match.hasNext();)
            total += match.next().captured(1).toInt();
        // The two fixed columns come on top of the levels, so 5 levels make 7 cells.
        EXPECT_EQ(separator.count(QStringLiteral("<td width=")), levels + 2) << levels;
        EXPECT_LE(total, params.Width) << levels << " level columns: " << separator.toStdString();
        // The lower bound allows each of the levels + 3 shares to lose up to a pixel to rounding.
        // With 3 levels a share is 400 / 6, about 66.7, and a total from 394 to 400 passes. A much
        // narrower table would fail here.
        EXPECT_GE(total, params.Width - levels - 3) << levels;
    }
}

TEST_F(PriceListTest, KeyAccountNoticePackageAndSortedShippingRows)
{
    // The price of a package comes from its handling fee: the row itself costs 0 and the fee is
    // 2500 hundredths, so the list shows 25.00 beside the set's name and no separate row for "Set
    // price".
    TPriceListProduct wedding = Product(QStringLiteral("Sets"), QStringLiteral("Wedding"), true,
                                        {Row(QStringLiteral("Wedding set"), {0.0f}, {})});
    wedding.Package = true;
    // ShowKeyAccountInfo puts this text in a row ahead of the products. It is plain text, so its
    // angle brackets are escaped.
    wedding.Group.Description = QStringLiteral("Your <key account> prices");
    wedding.Handling = {{2500.0f, QStringLiteral("Set price")}};
    TPriceListProduct prints = Product(QStringLiteral("Prints"), QStringLiteral("Prints"), true,
                                       {Row(QStringLiteral("9x13"), {0.19f}, {})});
    prints.Handling = {{150.0f, QStringLiteral("Cutting")}};
    // HideZero drops Pick-up, whose one price is 0. Courier costs 5.90 at first, so its level
    // above 30.00 stays in the list although the price there is 0 too: the mode looks for free
    // deliveries, not for free levels.
    prints.Deliveries = {Delivery(QStringLiteral("Pick-up"), true, {}, {0.0f}),
                         Delivery(QStringLiteral("Courier"), false, {30.0f}, {5.9f, 0.0f})};
    auto generator = MakeGenerator({wedding, prints});
    generator.StyleSheet = QStringLiteral("td { color: navy }");
    generator.ShowKeyAccountInfo = true;
    // Takes the shipping rows out of the products and gathers them in one section at the end, with
    // a heading and row classes of its own. As the heading already says that these are shipping
    // charges, the rows name just the delivery and its order type.
    generator.SeparateShippingInfo = true;
    generator.ShowShippingInfoHeader = true;
    generator.SortedDeliveryCharges = true;
    m_app.Settings.SetValue("shippingfee_display_mode", "HideZero");
    QStringList lines = Lines(generator);
    lines.removeFirst(); // the document's head with the style sheet
    // The classes even and odd fit one count from 0 over the rows, headings and separators
    // included: the empty header is row 0, "Wedding set" row 4, "9x13" row 6 and "Cutting" row 7.
    ExpectLines(lines, Golden({
             "<tr  class=\"header\" ><td colspan=\"4\"></td></tr>",
             "<tr  class=\"ka_description\" ><td colspan=\"4\">Your &lt;key account&gt; prices</td></tr>",
             "<tr  class=\"separator\" ><td width=200><br></td><td width=100><br></td><td width=100><br></td><td width=100><br></td></tr>",
             "<tr  class=\"group_header\"  align=\"left\"><th colspan=3 valign=\"top\" {B}>Wedding</th><th align=\"right\" {B}>Price:</th>",
             "</tr>",
             "<tr  class=\"even\" ><td colspan=\"3\">Wedding set</td><td align=\"right\">25.00{E}</td></tr>",
             "<tr  class=\"group_header\"  align=\"left\"><th colspan=3 valign=\"top\" {B}>Prints</th><th align=\"right\" {B}>Price:</th>",
             "</tr>",
             "<tr  class=\"even\" ><td colspan=\"3\">9x13</td>",
             "<td align=\"right\">0.19{E}</td>",
             "<tr  class=\"odd\" ><td colspan=\"3\">Cutting</td><td align=\"right\">1.50{E}</td></tr>",
             "<tr  class=\"separator\" ><td width=200><br></td><td width=100><br></td><td width=100><br></td><td width=100><br></td></tr>",
             "<tr  class=\"group_header\"  align=\"left\"><th colspan=\"4\" align=\"left\">Shipping charges per order</th>",
             "<tr  class=\"shipping_even\" ><td colspan=\"3\">Courier CD order</td><td align=\"right\">5.90{E}</td></tr>",
             "<tr  class=\"shipping_odd\" ><td colspan=\"3\" width=\"180\"> &nbsp; above an order value of 30.00{E}</td><td align=\"right\">0.00{E}</td></tr>",
             "<tr  class=\"separator\" ><td width=200><br></td><td width=100><br></td><td width=100><br></td><td width=100><br></td></tr>",
             "</table></body></html>"}));
}

// Off removes handling fees and deliveries alike, HideZero just the delivery that costs nothing,
// and Always neither. The fee of 0.01 stays out in each of the three modes, so that limit does not
// depend on the setting.
TEST_F(PriceListTest, ShippingFeeDisplayModeDecidesOnHandlingAndShippingRows)
{
    TPriceListProduct prints = Product(QStringLiteral("Prints"), QStringLiteral("Prints"), true,
                                       {Row(QStringLiteral("9x13"), {0.19f}, {})});
    prints.Handling = {{150.0f, QStringLiteral("Cutting")}, {0.01f, QStringLiteral("A hundredth")}};
    prints.Deliveries = {Delivery(QStringLiteral("Pick-up"), true, {}, {0.0f}),
                         Delivery(QStringLiteral("Post"), false, {}, {3.95f})};
    struct Case {
        const char* mode;
        bool handling;
        bool freeDelivery;
        bool paidDelivery;
    };
    const Case cases[] = {
        {"Off", false, false, false},
        {"HideZero", true, false, true},
        {"Always", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        m_app.Settings.SetValue("shippingfee_display_mode", c.mode);
        auto generator = MakeGenerator({prints});
        QByteArray text;
        generator.Generate(text);
        const QString html = Utf8ToWide(text);
        // The brackets around the name tie the match to the full text of a cell.
        EXPECT_EQ(html.contains(QStringLiteral(">Cutting<")), c.handling);
        EXPECT_FALSE(html.contains(QStringLiteral("A hundredth"))) << "fees of 0.01 cents or less are never listed";
        EXPECT_EQ(html.contains(QStringLiteral("Pick-up")), c.freeDelivery);
        EXPECT_EQ(html.contains(QStringLiteral("Post")), c.paidDelivery);
    }
}

// The notice names a single quantity for the whole product, so both rows have to start their
// discount there; with 50 and 100 it is left out. It also needs a marked price, and one is enough:
// the mark sits on the second price of the first row, while the second row has none.
TEST_F(PriceListTest, DiscountNoticeOnlyWhenEveryRowsDiscountStartsAlike)
{
    struct Case {
        const char* name;
        int secondStart;
        bool marked;
        bool notice;
    };
    const Case cases[] = {
        {"same start, a marked price", 50, true, true},
        {"other start", 100, true, false},
        {"no marked price", 50, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPriceListProducts products = {Product(
            QStringLiteral("Prints"), QStringLiteral("Prints"), true,
            {Row(QStringLiteral("9x13"), {0.19f, 0.15f}, {{1, 50}}, {false, c.marked}),
             Row(QStringLiteral("10x15"), {0.25f, 0.20f}, {{1, c.secondStart}})})};
        auto generator = MakeGenerator(products);
        QByteArray text;
        generator.Generate(text);
        EXPECT_EQ(Utf8ToWide(text).contains(QStringLiteral("If you order more than 50 prints")), c.notice);
    }
}

// Parts are compared as numbers from the left, so 5.10 is above 5.9 and 1.02 equals 1.2, and the
// first difference decides: 6 beats 5.99.99. A part that is not a number counts as 0, which makes
// 5.x equal to 5.0. If the parts agree but one string has more of them, the longer one is higher
// even when the rest is 0: 5.2 is below 5.2.0, and an empty string is below "0".
TEST(PriceListHelpers, VersionStringsCompareByNumericParts)
{
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"5.2", "5.2", 0},       {"5.2", "5.2.0", -1},  {"5.2.0", "5.2", 1},   {"5.10", "5.9", 1},
        {"5.9", "5.10", -1},     {"6", "5.99.99", 1},   {"5.x", "5.0", 0},     {"5.x", "5.1", -1},
        {"", "", 0},             {"", "0", -1},         {"1.02", "1.2", 0},    {"10.0.1", "10.0.0", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(CompareVersionStrings(c.a, c.b), c.expected);
    }
}

// Padding may be missing: the third case leaves 7 valid characters, and their 42 bits give 5 bytes
// with 2 bits to spare. The minus and the underscore, digits in the URL variant of Base64, are
// skipped here like a space or a line break. Input without a valid character gives an empty
// result, not a failure.
TEST(PriceListHelpers, Base64SkipsCharactersOutsideItsAlphabet)
{
    struct Case {
        QByteArray text;
        QByteArray expected;
    };
    const Case cases[] = {
        {"SGFsbG8=", "Hallo"},
        {"SGFs\r\nbG8=", "Hallo"},
        {"S G*F-s_b.G8", "Hallo"},
        {"TWFu", "Man"},
        {"TWE=", "Ma"},
        {"TQ==", "M"},
        {"", ""},
        {"!!!", ""},
        {QByteArray("w6TDtsO8").repeated(20) + "\n" + "w6TDtsO8", QByteArray("\xC3\xA4\xC3\xB6\xC3\xBC").repeated(21)},
    };
    // The last case is 160 characters, a line break and 8 more. These are 21 groups of 8
    // characters at 6 bytes each, so 126 bytes must come out, with nothing lost or added at the
    // break.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(DecodeBase64Text(c.text), c.expected);
    }
}

} // namespace
} // namespace woc
