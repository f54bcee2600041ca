/*
 * Turns keys, values and document measurements into the lines and code numbers of the order text.
 * Both forms of Add end in the same removal of line breaks, so a value stays on the line of its
 * key. The other functions keep no state and depend on their arguments alone.
 */
#include "ordering/xtci/order_txt_lines.h"

#include "model/elements/model_helpers.h"
#include "ordering/shared/html_price_list_generator.h"

#include <cmath>

namespace woc {

QString StripLineBreaks(const QString& text)
{
    if (!text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')))
        return text;
    QString result = text;
    result.remove(QLatin1Char('\r'));
    result.remove(QLatin1Char('\n'));
    return result;
}

void TOrderTxtLines::Add(const QString& line)
{
    m_lines.append(StripLineBreaks(line));
}

void TOrderTxtLines::Add(const QString& key, const QString& value)
{
    Add(key + QLatin1Char('=') + value);
}

QString NumberedKey(const char* pattern, int number, bool blankForFirst)
{
    QString key = QString::fromLatin1(pattern);
    key.replace(QLatin1Char('*'), blankForFirst && number == 1 ? QString() : QString::number(number));
    return key;
}

int32_t AlColorCode(int64_t colorNumber)
{
    struct TEntry {
        int64_t Color;
        int32_t Code;
    };
    static constexpr TEntry kTable[] = {
        {0x000000, 1}, {0xFF0000, 2}, {0x0000FF, 3}, {0x330000, 4}, {0xFFFFCC, 5},
        {0x0099CC, 6}, {0x76B900, 7}, {0x808080, 8}, {0x621E37, 9}, {0xE1E2BA, 10},
    };
    for (const TEntry& entry : kTable)
        if (entry.Color == colorNumber)
            return entry.Code;
    return 0;
}

int32_t AlPositioning(const QByteArray& programVersion, const QByteArray& sinceVersion, bool noCoverBackgrounds)
{
    if (noCoverBackgrounds)
        return 2;
    // Only a strictly older program gets 1; a version equal to sinceVersion gets 2.
    return CompareVersionStrings(programVersion, sinceVersion) < 0 ? 1 : 2;
}

int32_t AlBookPageValue(int pageIndex, int32_t areaTag, bool innerCoverShift)
{
    const int32_t right = (areaTag & 2) != 0 ? 1 : 0;
    // Page index 3 gives 4 for a left area and 5 for a right one. Index 0 would give -2 or -1 and
    // is raised to 0 before the shift is added, so a shifted index 0 gives 2.
    int32_t value = std::max(0, 2 * (pageIndex - 1) + right);
    if (innerCoverShift)
        value += 2;
    return value;
}

int32_t AlFontCode(const QString& fontName)
{
    static const char* const kFonts[] = {"Arial", "Times New Roman", "Courier New", "Tahoma", "Verdana",
                                         "Elegant-Script"};
    for (int i = 0; i < 6; ++i)
        if (fontName == QLatin1String(kFonts[i]))
            return i + 1;
    return 0;
}

int32_t AlTitlePosition(int32_t labelTag)
{
    // Tags 1 and 2 pass unchanged, 0 and below become 1, and 3 and above become 2.
    return labelTag <= 0 ? 1 : (labelTag >= 3 ? 2 : labelTag);
}

TAlTextBox AlTextBox(int fontPoints, int lineCount, double vCenter, double vSize)
{
    TAlTextBox box;
    // points x 376 is exact, so a whole product (125 pt: 47) is not pushed up by the binary
    // error of 0.376.
    box.LineHeight = static_cast<int32_t>(std::ceil(fontPoints * 376 / 1000.0));
    box.TextHeight = lineCount * box.LineHeight;
    // With 20 points a line is ceil(7.52) = 8 high, so 3 lines take 24. In a label 40 high centred
    // at 100 the result is 100 - (40 - 24) / 2 = 92.
    const double top = box.TextHeight != vSize ? vCenter - (vSize - box.TextHeight) / 2 : vCenter;
    box.PosY = Round(top);
    return box;
}

bool IsStockBackgroundFile(const QString& fileName)
{
    QString path = fileName;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path.contains(QLatin1String("Data/Images/Backgrounds"), Qt::CaseInsensitive);
}

} // namespace woc
