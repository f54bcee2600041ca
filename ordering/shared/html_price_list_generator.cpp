/*
 * Turns price data into one HTML table: per product a title row, price rows or tiered columns,
 * then handling and shipping charges, with a header above the products and an optional bottom text
 * below. GeneratePriceListPage copies the parameters into the generator, loads the products and
 * group filter and calls Generate, which reads the settings, picks the layout for the whole list
 * and sends each product that passes the filter through AddProduct. The Add methods append pieces
 * to m_lines, which Generate joins into UTF-8 text. RowCounter carries the alternating row look
 * from row to row, and ColumnSet carries the visible price columns from the headers to the price
 * rows. AddShippingRows changes flags in Products, so load the products again before a second
 * Generate. Version comparison and Base64 decoding stand apart from this flow.
 */
#include "ordering/shared/html_price_list_generator.h"

#include "app/core/app_settings.h"
#include "app/core/language_texts.h"
#include "app/core/price_texts.h"
#include "app/core/settings_source.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/xml_doc.h"

#include <algorithm>
#include <cmath>

namespace woc {

namespace {

// A translatable fixed text of the price list.
QString Res(const char* text)
{
    return TranslateText(QByteArray(text));
}

QString Price(float value)
{
    return FormatPrice(true, true, value);
}

QString Fmt(const QString& format, const TVarRecArray& args)
{
    return FormatWide(format, args);
}

// The format goes through Latin-1, so a literal passed here must not hold characters outside that
// set; texts that may, such as translations, use the QString overload.
QString Fmt(const char* format, const TVarRecArray& args)
{
    return FormatWide(QString::fromLatin1(format), args);
}

// These defaults are whole attributes, ready to stand inside a tag. Generate uses them when the
// setting is empty; otherwise it wraps the setting's value in style="..." itself, so a setting
// holds only the CSS.
const QString kDefaultExclusiveStyle = QStringLiteral("style=\"color:Gray\"");
const QString kDefaultBorderStyle = QStringLiteral(
    "style=\"BORDER-TOP-STYLE: none; BORDER-BOTTOM: gray 0.75pt solid; BORDER-RIGHT-STYLE: none; "
    "BORDER-LEFT-STYLE:none\"");

int MinQuantity(const TPriceInformation& row, int level)
{
    // A row from a server may carry more prices than levels; a missing level starts at 0.
    return level >= 0 && level < static_cast<int>(row.Levels.size()) ? row.Levels[static_cast<size_t>(level)].MinQuantity
                                                                       : 0;
}

// The quantity range of price k of a row (k before its last price).
void PriceRange(const TPriceInformation& row, int k, int& from, int& to)
{
    // With levels starting at 10 and 50, k = 0 gives 1 to 9 and k = 1 gives 10 to 49. The last
    // price has no upper end, so callers label it separately and never pass its index.
    from = k == 0 ? 1 : MinQuantity(row, k - 1);
    to = MinQuantity(row, k) - 1;
}

// The step of prices rising in equal steps (each difference within 0.01 of the first non-zero
// one); false when they do not, or do not rise at all.
bool EqualPriceStep(const TPriceList& prices, float& step)
{
    bool found = false;
    for (size_t i = 1; i < prices.size(); ++i) {
        const float difference = prices[i] - prices[i - 1];
        if (!found) {
            // Equal prices at the start are passed over, but not later ones: 2, 2, 3, 4 gives a
            // step of 1, while 2, 3, 3 fails because its last difference is 0. Fewer than two
            // prices leave nothing found. step may already be written when the result is false, so
            // use it only on true.
            if (difference != 0.0f) {
                step = difference;
                found = true;
            }
        } else if (std::fabs(difference - step) > 0.01f) {
            return false;
        }
    }
    return found;
}

// The comparison ignores case. Every other value, the empty one included, counts as left to right.
// The result only steers how AddShippingRows puts a delivery name in parentheses.
bool IsRightToLeft(const QByteArray& bidiMode)
{
    for (const char* name : {"RightToLeft", "RightToLeftNoAlign", "RightToLeftReadingOnly"}) {
        if (bidiMode.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

// Escapes data for use as cell text, one character at a time, but keeps a ready-made "&ndash;":
// "5&ndash;9 & <b>" becomes "5&ndash;9 &amp; &lt;b&gt;". Other entities in the input get their
// ampersand escaped and so show literally. Quotes pass unchanged, so the result is not meant for
// attribute values.
QString EscapePriceListText(const QString& text)
{
    static const QString kDash = QStringLiteral("&ndash;");
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'<')
            out += QStringLiteral("&lt;");
        else if (c == u'>')
            out += QStringLiteral("&gt;");
        else if (c == u'&' && QStringView(text).mid(i, kDash.size()) == kDash) {
            out += kDash;
            // The loop's own ++i takes the last character of the entity, hence one less here.
            i += kDash.size() - 1;
        } else if (c == u'&')
            out += QStringLiteral("&amp;");
        else
            out += c;
    }
    return out;
}

THTMLPriceListGenerator::THTMLPriceListGenerator() : THTMLPriceListGenerator(ApplicationSettingsSource()) {}

// Only the address is kept, and the settings are read during Generate, so the source must outlive
// the generator.
THTMLPriceListGenerator::THTMLPriceListGenerator(const ISettingsSource& settings) : m_settings(&settings) {}

// Sets one of the two alternating background colors; other indexes are ignored. The colors show
// only while StyleSheet is empty, because otherwise rows get CSS classes.
void THTMLPriceListGenerator::SetRowColor(int index, const QString& color)
{
    if (index == 0 || index == 1)
        RowColors[static_cast<size_t>(index)] = color;
}

void THTMLPriceListGenerator::SetProducts(const TPriceListProducts& products)
{
    Products = products;
}

void THTMLPriceListGenerator::SetGroupFilter(const QStringList& list)
{
    GroupFilter = list;
}

// Picks the color by the lowest bit of RowCounter and does not advance it. The callers do that,
// after they have read the old value.
QString THTMLPriceListGenerator::ColorStyle()
{
    return Fmt(" bgcolor=\"%s\" ", {RowColors[static_cast<size_t>(RowCounter & 1)]});
}

// Gives a row its attribute: a class of the given name with a style sheet, the alternating color
// without one. Each call counts as one row in both cases, so call it exactly once per row; a
// second call would shift the odd and even look of the rows after it.
QString THTMLPriceListGenerator::NamedStyle(const QString& name)
{
    const QString style =
        StyleSheet.isEmpty() ? ColorStyle() : QString(QStringLiteral(" class=\"") + name + QStringLiteral("\" "));
    ++RowCounter;
    return style;
}

QString THTMLPriceListGenerator::RowStyle()
{
    const QString style = StyleSheet.isEmpty() ? ColorStyle()
                          : (RowCounter & 1) ? QStringLiteral(" class=\"odd\" ")
                                             : QStringLiteral(" class=\"even\" ");
    ++RowCounter;
    return style;
}

QString THTMLPriceListGenerator::ShippingStyle()
{
    const QString style = StyleSheet.isEmpty() ? ColorStyle()
                          : (RowCounter & 1) ? QStringLiteral(" class=\"shipping_odd\" ")
                                             : QStringLiteral(" class=\"shipping_even\" ");
    ++RowCounter;
    return style;
}

// Adds an empty row whose cells carry the pixel widths for the table's columns. The first cell
// gets two shares, the others one, each rounded down. With 3 discount and 2 fixed columns, a width
// of 600 and a fraction of 1/6, that is 200 and four times 100, together 600. As it takes a style,
// it also advances the odd and even count.
void THTMLPriceListGenerator::AddSeparatorRow()
{
    QString line = Fmt("<tr %s>", {NamedStyle(QStringLiteral("separator"))});
    const int cells = DiscountColumns + FixedColumns;
    const double unit = static_cast<double>(TableWidth) * static_cast<double>(ColumnFraction);
    for (int i = 0; i < cells; ++i) {
        const int width = static_cast<int>(std::floor(i == 0 ? unit * 2 : unit));
        line += Fmt("<td width=%d><br></td>", {width});
    }
    line += QStringLiteral("</tr>");
    m_lines.append(line);
}

// Builds the whole page and replaces the content of text. The settings are read afresh on each
// run, so a changed setting shows at the next call without a new generator.
void THTMLPriceListGenerator::Generate(QByteArray& text)
{
    m_lines.clear();
    const ISettingsSource& settings = *m_settings;
    bool column = settings.SettingValue("priceListColumnFormat").compare("true", Qt::CaseInsensitive) == 0;
    const QString exclusive = Utf8ToWide(settings.SettingValue("priceList_ExclusivePriceColor"));
    ExclusivePriceStyle = exclusive.isEmpty() ? kDefaultExclusiveStyle : QStringLiteral("style=\"%1\"").arg(exclusive);
    const QString border = Utf8ToWide(settings.SettingValue("priceList_BorderStyle"));
    BorderStyle = border.isEmpty() ? kDefaultBorderStyle : QStringLiteral("style=\"%1\"").arg(border);
    // Mode 0 leaves out handling and shipping charges. Mode 1 shows them, except a delivery's
    // first charge when it is 0; other values show that one too.
    m_displayMode = ParseDisplayMode(settings.SettingValue("shippingfee_display_mode"), 2);
    m_rightToLeft = IsRightToLeft(settings.SettingValue("bidimode"));

    if (!StyleSheet.isEmpty()) {
        m_lines.append(QStringLiteral(
                           "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"><html><head><META "
                           "http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"><style>")
                       + StyleSheet + QStringLiteral("</style></head><body><table width=\"100%\" cellspacing=\"0\">"));
    } else {
        m_lines.append(QStringLiteral("<html><body><table width=\"100%\" cellspacing=\"0\">"));
    }
    // The header texts go in unescaped, so they may hold HTML. They are passed as an argument, not
    // as part of the format, so a percent sign in them is harmless.
    m_lines.append(Fmt("<tr %s><td colspan=\"%d\">%s</td></tr>",
                       {NamedStyle(QStringLiteral("header")), DiscountColumns + FixedColumns, QString(HeaderPrefix + HeaderText)}));

    // A price row with more levels than the columns can take switches the whole list to rows.
    bool anyMarked = false;
    // Both results hold for the list as a whole, and this pass also looks at products the group
    // filter drops below. One row with four levels is enough to take the column layout from every
    // product, and one marked price is enough to allow the discount note in each title.
    for (const TPriceListProduct& product : Products) {
        for (const TPriceInformation& row : product.PriceRows) {
            if (row.Levels.size() > 3)
                column = false;
            for (const TPriceEntry& price : row.Prices)
                anyMarked = anyMarked || price.Marked;
        }
    }

    for (TPriceListProduct& product : Products) {
        // An empty filter lets every product through.
        if (!GroupFilter.isEmpty() && !GroupFilter.contains(product.Group.GroupId))
            continue;
        AddProduct(product, column, anyMarked);
    }

    // The bottom text is the lab's HTML, appended as it is: never read as a format.
    if (!BottomText.isEmpty())
        m_lines.append(Fmt("</table><p %s>", {NamedStyle(QStringLiteral("bottom_text"))}) + BottomText
                       + QStringLiteral("</p></body></html>"));
    else
        m_lines.append(QStringLiteral("</table></body></html>"));

    text = WideToUtf8(m_lines.join(QStringLiteral("\r\n")));
    m_lines.clear();
}

// Writes one product in a fixed order: description, title, column headers, prices, handling,
// shipping. levels is the highest level count among the product's rows, so a row with fewer levels
// must be checked against its own sizes later on.
void THTMLPriceListGenerator::AddProduct(TPriceListProduct& product, bool column, bool anyMarked)
{
    const int cols = DiscountColumns;
    int levels = 0;
    for (const TPriceInformation& row : product.PriceRows)
        levels = std::max(levels, static_cast<int>(row.Levels.size()));

    if (ShowKeyAccountInfo && !product.Group.Description.isEmpty()) {
        m_lines.append(Fmt("<tr %s><td colspan=\"%d\">%s</td></tr>", {NamedStyle(QStringLiteral("ka_description")),
                                                                   cols + 2,
                                                                   EscapePriceListText(product.Group.Description)}));
        AddSeparatorRow();
    }
    // In the column layout AddTitleRow leaves its last row open so that AddColumnHeaders can add
    // cells to it. The closing tag therefore comes only after both calls; another row added
    // between them would break the table.
    AddTitleRow(product, levels, column, anyMarked);
    if (column)
        AddColumnHeaders(product, levels);
    m_lines.append(QStringLiteral("</tr>"));

    if (product.Package) {
        // A package has one price: its first handling entry.
        if (product.PriceRows.empty() || product.Handling.empty())
            return;
        // Handling prices are divided by 100 before formatting, while row prices are passed as
        // they are: a handling price of 250 is printed as 2.5. The name cell spans what the levels
        // leave over, so DiscountColumns must not be smaller than levels.
        m_lines.append(Fmt("<tr %s><td colspan=\"%d\">%s</td><td align=\"right\">%s</td></tr>",
                           {RowStyle(), cols - levels + 1, EscapePriceListText(product.PriceRows.front().Name),
                            Price(product.Handling.front().Price / 100)}));
        return;
    }

    AddPriceRows(product, levels, column);
    if (m_displayMode != 0) {
        for (const THandlingInformation& handling : product.Handling) {
            // The limit applies to the value before the division by 100. It drops handling entries
            // that cost nothing without testing a float for exact zero.
            if (handling.Price > 0.01f)
                m_lines.append(Fmt("<tr %s><td colspan=\"%d\">%s</td><td align=\"right\">%s</td></tr>",
                                   {RowStyle(), cols + 1, EscapePriceListText(handling.Text), Price(handling.Price / 100)}));
        }
        if (SeparateShippingInfo)
            AddSeparatorRow();
        if (ShowShippingInfoHeader)
            m_lines.append(Fmt("<tr %s align=\"left\"><th colspan=\"%d\" align=\"left\">%s</th>",
                               {NamedStyle(QStringLiteral("group_header")), cols + FixedColumns,
                                Res("Shipping charges per order")}));
        AddShippingRows(product);
    }
    AddSeparatorRow();
}

// Chooses the title by product kind. Without levels, or when the product is not tiered, the title
// shares its row with a single "Price:" heading. A tiered product gets a title cell and a
// "Normal:" heading in the column layout, or a title across the full width in the row layout,
// where AddPriceRows writes the price headings row by row.
void THTMLPriceListGenerator::AddTitleRow(const TPriceListProduct& product, int levels, bool column, bool anyMarked)
{
    const int cols = DiscountColumns;
    const QString title = EscapePriceListText(product.SubgroupName);
    if (levels < 1) {
        m_lines.append(Fmt("<tr %s align=\"left\"><th colspan=%d valign=\"top\" %s>%s</th><th align=\"right\" %s>%s</th>",
                           {NamedStyle(QStringLiteral("group_header")), cols + FixedColumns - 1, BorderStyle, title,
                            BorderStyle, Res("Price:")}));
        return;
    }
    if (anyMarked && !product.PriceRows.empty()) {
        const TPriceListDiscountLevel& first = product.PriceRows.front().Levels;
        // The note names one quantity for the whole product, so it appears only if all rows start
        // their first level at the same quantity. A single row without levels, or one starting at
        // 20 where the others start at 10, suppresses it.
        const bool sameStart = std::all_of(product.PriceRows.begin(), product.PriceRows.end(), [&](const auto& row) {
            return !first.empty() && !row.Levels.empty() && row.Levels.front().MinQuantity == first.front().MinQuantity;
        });
        if (sameStart) {
            m_lines.append(Fmt("<tr %s><td colspan=\"%d\" %s>%s</td></tr>",
                               {NamedStyle(QStringLiteral("discount_info")), cols + 2, ExclusivePriceStyle,
                                Fmt(Res("If you order more than %d prints in one format, you are eligible to receive a "
                                        "discounted price."),
                                    {first.front().MinQuantity})}));
            AddSeparatorRow();
        }
    }
    if (!product.Tiered) {
        m_lines.append(Fmt("<tr %s align=\"left\"><th valign=\"top\" colspan=\"%d\" %s>%s</th><th align=\"right\" %s>%s</th>",
                           {NamedStyle(QStringLiteral("group_header")), cols + 1, BorderStyle, title, BorderStyle,
                            Res("Price:")}));
        return;
    }
    if (column) {
        m_lines.append(Fmt("<tr %s align=\"left\"><th valign=\"top\" %s>%s</th>",
                           {NamedStyle(QStringLiteral("group_header")), BorderStyle, title}));
    } else {
        m_lines.append(Fmt("<tr %s align=\"left\"><th colspan=\"%d\" valign=\"top\">%s</th>",
                           {NamedStyle(QStringLiteral("group_header")), cols + 2, title}));
        AddSeparatorRow();
    }
    if (levels != cols)
        m_lines.append(Fmt("<td colspan=\"%d\"></td>", {cols - levels}));
    if (column)
        m_lines.append(Fmt("<th align=\"right\" valign=\"top\" %s>%s</th>", {BorderStyle, Res("Normal:")}));
}

void THTMLPriceListGenerator::AddColumnHeaders(const TPriceListProduct& product, int levels)
{
    // Every product starts its headers afresh: what the product before it left must not hide
    // or add columns.
    ColumnSet.reset();
    if (!product.Tiered || levels < 1 || product.PriceRows.empty())
        return;
    const TPriceInformation& first = product.PriceRows.front();
    float comparison = 0;
    int count = 1;
    for (int k = 0; k < levels && k + 1 < static_cast<int>(first.Prices.size()) && k + 1 < 256; ++k) {
        // Price 0 is the normal price under its own heading, so level k belongs to price k + 1.
        // The loop conditions keep that index inside both the price list and the 256 bits of
        // ColumnSet.
        const float price = first.Prices[static_cast<size_t>(k + 1)].Price;
        if (price == comparison)
            continue;
        m_lines.append(Fmt("<th align=\"right\" valign=\"top\" %s>%s</th>",
                           {BorderStyle, Fmt(Res("From %d reprints"), {MinQuantity(first, k)})}));
        ColumnSet.set(static_cast<size_t>(k + 1));
        ++count;
        comparison = price;
    }
    // count includes the "Normal:" column. With 3 discount columns, 3 levels and two headings it
    // is 3, and the filler spans 3 + 2 - 3 - 1 = 1 column. When each discount column has a
    // heading, count is 4 and the test fails, which avoids a span of 0.
    if (levels > 1 && DiscountColumns >= count)
        m_lines.append(Fmt("<td colspan=%d %s></td>", {DiscountColumns + FixedColumns - count - 1, BorderStyle}));
}

// Prints the rows in one of three layouts: prices side by side for tiered products in columns, a
// block with one line per quantity range for tiered products in rows, and pack sizes for the
// others. Hidden rows and rows without prices are skipped and do not count as the first row.
void THTMLPriceListGenerator::AddPriceRows(const TPriceListProduct& product, int levels, bool column)
{
    const int cols = DiscountColumns;
    bool firstRow = true;
    for (const TPriceInformation& row : product.PriceRows) {
        if (row.Hidden || row.Prices.empty())
            continue;
        const int n = static_cast<int>(row.Prices.size());
        const QString name = EscapePriceListText(row.Name);

        if (product.Tiered && (column || levels < 1)) {
            // The first printed row uses the columns set by AddColumnHeaders. Each later row works
            // out its own set and compares it with that of the row printed before it. Prices 0.30,
            // 0.30, 0.25, 0.25 set only bit 2; after a row with bits 1 and 3 this differs, so the
            // row gets new headings. The new set stays in ColumnSet for the next comparison.
            const std::bitset<256> remembered = ColumnSet;
            int count = 1;
            if (!firstRow) {
                ColumnSet.reset();
                float comparison = row.Prices[0].Price;
                const int rowLevels = static_cast<int>(row.Levels.size());
                for (int k = 0; k < rowLevels && k + 1 < n && k + 1 < 256; ++k) {
                    const float price = row.Prices[static_cast<size_t>(k + 1)].Price;
                    if (price != comparison) {
                        comparison = price;
                        ColumnSet.set(static_cast<size_t>(k + 1));
                        ++count;
                    }
                }
            }
            if (firstRow || ColumnSet == remembered) {
                m_lines.append(Fmt("<tr %s><td colspan=\"%d\">%s</td>", {RowStyle(), cols - levels + 1, name}));
            } else {
                // Other price steps than the row before: a header of their own.
                AddSeparatorRow();
                m_lines.append(Fmt("<tr %s><td colspan=\"%d\" %s>", {RowStyle(), cols - levels + 1, BorderStyle}));
                m_lines.append(Fmt("<th align=\"right\" valign=\"top\" %s>%s</th>", {BorderStyle, Res("Normal:")}));
                for (int k = 0; k < levels && k + 1 < 256; ++k) {
                    if (ColumnSet.test(static_cast<size_t>(k + 1)))
                        m_lines.append(Fmt("<th align=\"right\" valign=\"top\" %s>%s</th>",
                                           {BorderStyle, Fmt(Res("From %d reprints"), {MinQuantity(row, k)})}));
                }
                if (levels >= 2 && cols >= count)
                    m_lines.append(Fmt("<td colspan=%d %s></td>", {cols + FixedColumns - count - 1, BorderStyle}));
                m_lines.append(Fmt("</td></tr><tr %s><td colspan=\"%d\">%s</td>", {RowStyle(), cols - levels + 1, name}));
            }
            m_lines.append(Fmt("<td align=\"right\">%s</td>", {Price(row.Prices[0].Price)}));
            count = 1;
            for (int k = 1; k <= levels && k < 256; ++k) {
                // levels is the product's maximum, so a row with fewer prices needs the check
                // against n before its price is read. Only columns with a heading get a cell; a
                // price equal to the one before it is covered by the lower level's column.
                if (k < n && ColumnSet.test(static_cast<size_t>(k))) {
                    m_lines.append(Fmt("<td align=\"right\">%s</td>", {Price(row.Prices[static_cast<size_t>(k)].Price)}));
                    ++count;
                }
            }
            if (levels >= 2 && cols >= count)
                m_lines.append(Fmt("<td colspan=%d></td>", {cols + FixedColumns - count - 1}));
        } else if (product.Tiered) {
            m_lines.append(Fmt("<tr %s><th align=\"left\" colspan=\"%d\" valign=\"bottom\" %s>%s</th><th align=\"right\" "
                               "%s>%s</th></tr>",
                               {NamedStyle(QStringLiteral("ka_description")), cols + 1, BorderStyle, name, BorderStyle,
                                Res("Price:")}));
            if (n == 1) {
                m_lines.append(Fmt("<tr %s><td align=\"left\" colspan=\"%d\">%s</td><td align=\"right\">%s</td></tr>",
                                   {RowStyle(), cols + 1, Res("Normal:"), Price(row.Prices[0].Price)}));
            } else if (!row.Levels.empty()) {
                // A full row has one price more than it has levels. Taking the smaller count
                // handles data that does not match: 5 prices with 2 levels show 3 lines, and 2
                // prices with 4 levels show 2. At least 2 lines remain here, so the last label's k
                // - 1 is a valid level index.
                const int shown = std::min(n, static_cast<int>(row.Levels.size()) + 1);
                for (int k = 0; k < shown; ++k) {
                    QString label;
                    if (k < shown - 1) {
                        int from = 0;
                        int to = 0;
                        PriceRange(row, k, from, to);
                        // A range of one quantity gets the singular text: a first level at 2 makes
                        // the first range 1 to 1, shown as "1 Item".
                        label = from == to ? Fmt(Res("%d Item"), {from}) : Fmt(Res("From %d to %d reprints"), {from, to});
                    } else {
                        label = Fmt(Res("From %d reprints"), {MinQuantity(row, k - 1)});
                    }
                    const TPriceEntry& price = row.Prices[static_cast<size_t>(k)];
                    m_lines.append(Fmt("<tr %s><td align=\"left\" colspan=\"%d\">%s:</td>", {RowStyle(), cols + 1, label})
                                   + (price.Marked ? Fmt("<td align=\"right\" %s>%s</td></tr>",
                                                         {ExclusivePriceStyle, Price(price.Price)})
                                                   : Fmt("<td align=\"right\">%s</td></tr>", {Price(price.Price)})));
                }
            }
            AddSeparatorRow();
        } else {
            const int shown = std::min(n, static_cast<int>(row.Levels.size()) + 1);
            for (int k = 0; k < shown; ++k) {
                QString label;
                if (k < shown - 1) {
                    int from = 0;
                    int to = 0;
                    PriceRange(row, k, from, to);
                    // With levels at 11 and 21 and three prices, the labels are "10-pack (1 till
                    // 10 photos)", "20-pack (11 till 20 photos)" and "Each additional image". A
                    // row without levels shows only its first price, under the last of these
                    // labels.
                    label = Fmt(Res("%d-pack (%d till %d photos)"), {to, from, to});
                } else {
                    label = Res("Each additional image");
                }
                const TPriceEntry& price = row.Prices[static_cast<size_t>(k)];
                m_lines.append(Fmt("<tr %s><td colspan=\"%d\">%s</td>", {RowStyle(), cols + 1, label})
                               + (price.Marked ? Fmt("<td align=\"right\" %s>%s</td></tr>",
                                                     {ExclusivePriceStyle, Price(price.Price)})
                                               : Fmt("<td align=\"right\">%s</td></tr>", {Price(price.Price)})));
            }
        }
        firstRow = false;
    }
}

// Writes the shipping charges in two passes: the first joins an online and a disc delivery with
// equal prices and sets the flags, the second prints the deliveries still visible. The flags are
// written into the product itself, which is why it is not passed as const.
void THTMLPriceListGenerator::AddShippingRows(TPriceListProduct& product)
{
    TDeliveryInformationList& deliveries = product.Deliveries;
    // One online delivery and its disc twin with the same prices are shown once, without the
    // order kind.
    for (size_t i = 0; i < deliveries.size(); ++i) {
        TDeliveryInformation& delivery = deliveries[i];
        TDeliveryInformation* twin = nullptr;
        for (size_t j = 0; j < deliveries.size() && !twin; ++j) {
            // A twin must already be visible, of the other order kind and equal in its prices;
            // names and thresholds are not compared. The search stops after the first pair, so
            // deliveries not reached by then keep the visibility they were loaded with.
            const TDeliveryInformation& other = deliveries[j];
            if (j != i && other.Visible && other.Online != delivery.Online && other.Prices == delivery.Prices)
                twin = &deliveries[j];
        }
        if (twin) {
            delivery.ShowSource = false;
            twin->Visible = false;
            break;
        }
        delivery.Visible = true;
    }
    // Counted after the joining, because the delivery's name is added to the general text only if
    // more than one delivery is left to tell apart.
    const auto visibleCount = std::count_if(deliveries.begin(), deliveries.end(), [](const auto& d) { return d.Visible; });

    const int cols = DiscountColumns;
    for (const TDeliveryInformation& delivery : deliveries) {
        if (!delivery.Visible || delivery.Prices.empty())
            continue;
        const size_t n = delivery.Prices.size();
        const float firstThreshold = delivery.Thresholds.empty() ? 0.0f : delivery.Thresholds.front();
        // When the first threshold is 0, the line with the price levels further down already
        // begins with the first charge, so a separate row for it would show it twice.
        const bool zeroStart = n >= 2 && !delivery.Thresholds.empty() && firstThreshold == 0.0f;
        QString label = EscapePriceListText(delivery.Name);
        if (delivery.ShowSource)
            label += Res(delivery.Online ? " Online-order" : " CD order");
        if (!SortedDeliveryCharges) {
            QString text = Res("Shipping costs per order");
            if (visibleCount > 1)
                text += QStringLiteral(" ") + ParenthesizeWithDirMark(label, m_rightToLeft);
            label = text;
        }
        if (!zeroStart && !(m_displayMode == 1 && delivery.Prices.front() == 0.0f))
            m_lines.append(Fmt("<tr %s><td colspan=\"%d\">%s</td><td align=\"right\">%s</td></tr>",
                               {ShippingStyle(), cols + 1, label, Price(delivery.Prices.front())}));
        if (n < 2)
            continue;
        // With prices 4.95 and 0 and a first threshold of 30, the row above shows 4.95 and this
        // one shows 0 for orders from 30 upwards.
        if (firstThreshold > 0) {
            const QString from = Fmt(Res(SortedDeliveryCharges ? " &nbsp; above an order value of %s"
                                                               : "Shipping costs per order<br/>from %s order value"),
                                     {Price(firstThreshold)});
            m_lines.append(Fmt("<tr %s><td colspan=\"%d\" width=\"180\">%s</td><td align=\"right\">%s</td></tr>",
                               {ShippingStyle(), cols + 1, from, Price(delivery.Prices[1])}));
            continue;
        }
        QString line = Fmt("<tr %s><td>%s</td>", {ShippingStyle(), label});
        float step = 0;
        // Prices 3, 4, 5 become a single cell, "3 + 1 for each additional product". If the steps
        // differ, or collapsing is off, each price gets a cell of its own.
        if (CollapseShippingLevels && EqualPriceStep(delivery.Prices, step)) {
            line += Fmt("<td align=\"right\">%s</td>",
                        {Fmt(Res("%s<br> + %s for each additional product"), {Price(delivery.Prices.front()), Price(step)})});
        } else {
            for (const float price : delivery.Prices)
                line += Fmt("<td align=\"right\">%s</td>", {Price(price)});
        }
        m_lines.append(line + QStringLiteral("</tr>"));
    }
}

// Compares part by part as numbers, so "1.10" is higher than "1.9". If the parts are equal so far,
// the string that runs out first is lower: "1.2" comes before "1.2.0". A part that does not
// convert counts as 0. Returns 1, 0 or -1.
int CompareVersionStrings(const QByteArray& a, const QByteArray& b)
{
    QByteArray left = a;
    QByteArray right = b;
    // Cuts the first part off the text it is given. Each round shortens both strings, so the loop
    // comes to an end.
    const auto takePart = [](QByteArray& text) {
        const qsizetype dot = text.indexOf('.');
        const QByteArray part = dot < 0 ? text : text.left(dot);
        text = dot < 0 ? QByteArray() : text.mid(dot + 1);
        int32_t value = 0;
        return TryStrToInt32(QString::fromLatin1(part), value) ? value : 0;
    };
    while (true) {
        if (left.isEmpty() && right.isEmpty())
            return 0;
        if (left.isEmpty())
            return -1;
        if (right.isEmpty())
            return 1;
        const int32_t l = takePart(left);
        const int32_t r = takePart(right);
        if (l != r)
            return l > r ? 1 : -1;
    }
}

// Decodes leniently: characters outside the alphabet, such as line breaks, are skipped, and
// missing padding is accepted. Bits left over at the end that fill no byte are dropped.
QByteArray DecodeBase64Text(const QByteArray& text)
{
    const auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+')
            return 62;
        if (c == '/')
            return 63;
        return -1;
    };
    QByteArray out;
    uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        if (c == '=') {
            // Padding ends a group: the bits still held complete no byte.
            bits = 0;
            count = 0;
            continue;
        }
        const int v = value(c);
        if (v < 0)
            continue;
        // count is the number of bits not yet written out. "QUI=" gives 16 and 20, which is 12
        // bits: the upper 8 are 65, "A", and 4 remain. With 8 for "I" there are 10 bits, giving
        // 66, "B", and the "=" drops the last 2. Bits already used stay in the value, but the mask
        // cuts them off and the unsigned shift lets them run out at the top.
        bits = (bits << 6) | static_cast<uint32_t>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.append(static_cast<char>((bits >> count) & 0xFF));
        }
    }
    return out;
}

// Sets up the generator for one page and returns the finished HTML. Row colors, header texts and
// the bottom text are not touched here, so the caller sets those on the generator beforehand.
// levelColumns must not be negative and should cover the highest level count in the rows, since
// the cell spans are computed from it.
QString GeneratePriceListPage(THTMLPriceListGenerator& generator, const TPriceListParams& params,
                              const TPriceListProducts& rows, int32_t levelColumns)
{
    generator.StyleSheet = params.StyleSheet;
    // The two fixed columns are the name and the normal price. Several spans in the Add methods
    // use a literal 2 or 1 for them, so changing this number alone would leave rows of unequal
    // width.
    generator.FixedColumns = 2;
    generator.DiscountColumns = levelColumns;
    // The separator row gives the first column two shares and each other column one: with
    // levelColumns + 2 columns that is levelColumns + 3 shares of the width. Fewer shares made the
    // table wider than its view, whose last column (the highest discount, every shipping price)
    // then lay outside it.
    generator.ColumnFraction = 1.0f / static_cast<float>(levelColumns + 3);
    generator.TableWidth = params.Width;
    generator.SetProducts(rows);
    generator.SetGroupFilter(params.GroupFilter);
    generator.ShowKeyAccountInfo = params.ShowKeyAccountInfo;
    generator.SeparateShippingInfo = params.SeparateShippingInfo;
    generator.ShowShippingInfoHeader = params.ShowShippingInfoHeader;
    generator.SortedDeliveryCharges = params.SortedDeliveryCharges;
    generator.CollapseShippingLevels = params.CollapseShippingLevels;
    QByteArray text;
    generator.Generate(text);
    return Utf8ToWide(text);
}

} // namespace woc
