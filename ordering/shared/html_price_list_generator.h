#pragma once
// The HTML price list the prices page shows. The protocol turns the catalogue into product rows
// with their prices, discount levels, handling fees and shipping charges, fills a generator and
// takes its text; the generator only lays the rows out: a column per discount level, one row per
// quantity range or pack rows, the wording of shipping charges and the alternating row styles.
// It never asks a server or the catalogue.
//
// Names, descriptions and fee texts come from the catalogue and the servers: they are escaped
// where they enter a row ("&ndash;", which the protocols put between two names, is kept). The
// header and bottom texts and the style sheet are the lab's own HTML and go in as they are.
//
// A generator is made for one price list: fill it, call Generate once, drop it.

#include "app/order/price_list_types.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <bitset>
#include <cstdint>

namespace woc {

class ISettingsSource;

class THTMLPriceListGenerator {
public:
    // Reads the installed application object's settings.
    THTMLPriceListGenerator();
    // Reads the price list's looks from the settings (which outlive the generator).
    explicit THTMLPriceListGenerator(const ISettingsSource& settings);

    // Index 0 or 1; other indexes are ignored.
    void SetRowColor(int index, const QString& color);
    // The generator works on its own copy (shipping rows are merged while generating).
    void SetProducts(const TPriceListProducts& products);
    void SetGroupFilter(const QStringList& list);

    // The whole HTML document: UTF-8 behind its mark when any character is above 127, else ANSI.
    // Reads the settings "priceListColumnFormat", "priceList_ExclusivePriceColor",
    // "priceList_BorderStyle", "shippingfee_display_mode" and "bidimode" of the application
    // object (their defaults without one).
    void Generate(QByteArray& text);

    std::array<QString, 2> RowColors{QStringLiteral("#ffffff"), QStringLiteral("#ffffff")};
    QString StyleSheet; // CSS; empty for none
    QString BottomText;
    QString HeaderText;
    QString HeaderPrefix;
    int32_t DiscountColumns = 0;
    int32_t FixedColumns = 0;
    TPriceListProducts Products;
    QStringList GroupFilter;
    int32_t TableWidth = 0;
    float ColumnFraction = 1.0f;
    bool ShowKeyAccountInfo = false;
    bool SeparateShippingInfo = false;
    bool ShowShippingInfoHeader = false;
    bool SortedDeliveryCharges = false;
    bool CollapseShippingLevels = false;
    int32_t RowCounter = 0;
    QString ExclusivePriceStyle;
    QString BorderStyle;
    // Bit k + 1 set: discount level k has a column.
    std::bitset<256> ColumnSet;

private:
    QString NamedStyle(const QString& name);
    QString RowStyle();
    QString ShippingStyle();
    QString ColorStyle();
    void AddSeparatorRow();
    void AddProduct(TPriceListProduct& product, bool column, bool anyMarked);
    void AddTitleRow(const TPriceListProduct& product, int levels, bool column, bool anyMarked);
    void AddColumnHeaders(const TPriceListProduct& product, int levels);
    void AddPriceRows(const TPriceListProduct& product, int levels, bool column);
    void AddShippingRows(TPriceListProduct& product);

    const ISettingsSource* m_settings;
    QStringList m_lines;
    int m_displayMode = 2;
    bool m_rightToLeft = false;
};

// The part of a price list every protocol fills alike: the prices page's parameters (style
// sheet, width, group filter, key account and shipping options), the rows with their discount
// level columns after the two fixed columns; then generates and answers the page as text. Row
// colours and the header and bottom texts stay the protocol's, set on the generator before.
QString GeneratePriceListPage(THTMLPriceListGenerator& generator, const TPriceListParams& params,
                              const TPriceListProducts& rows, int32_t levelColumns);

// Compares dotted version texts part by part as integers (a part that is no number counts as 0);
// a text that runs out first is the smaller ("5.2" < "5.2.0"). -1, 0 or 1.
int CompareVersionStrings(const QByteArray& a, const QByteArray& b);
// Standard Base64; characters outside the alphabet are skipped.
QByteArray DecodeBase64Text(const QByteArray& text);

// The text with "<", ">" and "&" escaped, an "&ndash;" entity kept.
QString EscapePriceListText(const QString& text);

} // namespace woc
