/*
 * Maps action names to numbers and converts between action texts such as "AddProduct(x;y)" and a
 * number with its argument text. The table is a vector sorted by name ignoring case, which lets
 * Add and Find use a binary search. ParseActionText and ComposeActionText work in opposite
 * directions over that table and treat the arguments as one string; SplitActionArguments and
 * QuoteActionArgument deal with the single items in it. Two small tests recognise addresses and
 * mail links.
 */
#include "app/core/action_table.h"

#include <algorithm>

namespace woc {

namespace {

// Add and Find must share this one ordering, or the binary search would miss entries.
int CompareNames(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive);
}

// Blanks in the sense of the list split: every character from 1 to 32.
bool IsBlank(QChar c)
{
    // NUL is left out on purpose: it marks the end of the text, and the loops that skip blanks
    // must stop there.
    return c.unicode() >= 1 && c.unicode() <= 32;
}

} // namespace

void TActionTable::Add(const QString& name, int32_t number)
{
    const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), name,
                                     [](const auto& entry, const QString& n) { return CompareNames(entry.first, n) < 0; });
    // A name already present keeps its first number; the later one is ignored without notice.
    if (at != m_entries.end() && CompareNames(at->first, name) == 0)
        return;
    // Inserting at the lower bound keeps the vector sorted.
    m_entries.insert(at, {name, number});
}

bool TActionTable::Find(const QString& name, int32_t& number) const
{
    const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), name,
                                     [](const auto& entry, const QString& n) { return CompareNames(entry.first, n) < 0; });
    if (at == m_entries.end() || CompareNames(at->first, name) != 0)
        return false;
    number = at->second;
    return true;
}

bool TActionTable::FirstNameOf(int32_t number, QString& name) const
{
    // Searches by number in name order, so of several names for one number the alphabetically
    // first is returned.
    for (const auto& entry : m_entries) {
        if (entry.second == number) {
            name = entry.first;
            return true;
        }
    }
    return false;
}

TActionTable MakeStandardActionTable()
{
    // Several names may share a number: "XMLInfo", "Browse" and "ImportXNF" all mean kActBrowse.
    // Reading accepts each of them, while FirstNameOf gives "Browse", whatever the order here.
    static const std::pair<const char*, int32_t> kEntries[] = {
        {"Back", kActBack},
        {"Nothing", kActNothing},
        {"XMLInfo", kActBrowse},
        {"Browse", kActBrowse},
        {"AddProduct", kActAddProduct},
        {"ViewGroup", kActViewGroup},
        {"NewPhotobook", kActNewPhotobook},
        {"OpenPhotobook", kActOpenPhotobook},
        {"EditPhotobook", kActEditPhotobook},
        {"StartPhotobookWizard", kActPhotobookWizard},
        {"IncludePhotobook", kActIncludePhotobook},
        {"Help", kActHelp},
        {"Settings", kActSettings},
        {"Prices", kActPrices},
        {"OrderMain", kActOrderMain},
        {"Login", kActLogin},
        {"Register", kActRegister},
        {"CDOrder", kActCDOrder},
        {"ProductInfo", kActProductInfo},
        {"ImportXNF", kActBrowse},
        {"Organizing", kActOrganizing},
        {"UpdatePrices", kActUpdatePrices},
        {"ProductsDatViewer", kActProductsDatViewer},
        {"OpenWebsiteInBrowser", kActOpenWebsite},
        {"UpdateApplication", kActUpdateApplication},
        {"OpenPhotoCollage", kActOpenPhotoCollage},
        {"OpenKandrosaInBrowser", kActOpenKandrosa},
        {"ShowAppTour", kActAppTour},
        {"Close", kActClose},
        {"OpenPhotoProduct", kActOpenPhotoProduct},
        {"LoadCartFile", kActLoadCartFile},
    };
    TActionTable table;
    for (const auto& [name, number] : kEntries)
        table.Add(QString::fromLatin1(name), number);
    return table;
}

QStringList SplitActionArguments(const QString& text)
{
    constexpr QChar kDelimiter = QLatin1Char(';');
    constexpr QChar kQuote = QLatin1Char('|');
    QStringList list;
    const qsizetype n = text.size();
    // A NUL ends the text, as the list's text form knows no NUL.
    auto at = [&](qsizetype i) { return i < n ? text.at(i) : QChar(0); };
    qsizetype p = 0;
    while (IsBlank(at(p)))
        ++p;
    // Each round takes one item and then the separator behind it. Blanks separate items just as
    // ";" does, so "a b" gives "a" and "b", while "a;;b" has an empty item in the middle.
    while (!at(p).isNull()) {
        QString item;
        if (at(p) == kQuote) {
            // A quoted item: "||" is one "|", a single "|" closes; an unclosed item takes the rest.
            ++p;
            while (!at(p).isNull()) {
                if (at(p) == kQuote) {
                    // Looking one past the end is fine here, as at() answers NUL there.
                    if (at(p + 1) == kQuote) {
                        item += kQuote;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += at(p);
                ++p;
            }
        } else {
            const qsizetype start = p;
            while (at(p).unicode() > 32 && at(p) != kDelimiter)
                ++p;
            item = text.mid(start, p - start);
        }
        list.append(item);
        while (IsBlank(at(p)))
            ++p;
        if (at(p) == kDelimiter) {
            // A ";" as the very last character stands for one more, empty item: "a;" gives "a" and
            // "". The loop would end without adding it.
            if (at(p + 1).isNull())
                list.append(QString());
            do
                ++p;
            while (IsBlank(at(p)));
        }
    }
    return list;
}

QString QuoteActionArgument(const QString& argument)
{
    // Doubling the inner bars lets SplitActionArguments restore the text: "a|b" becomes "|a||b|"
    // and is read back as "a|b", with blanks and ";" kept inside the item.
    QString quoted = argument;
    quoted.replace(QLatin1String("|"), QLatin1String("||"));
    return QLatin1Char('|') + quoted + QLatin1Char('|');
}

bool ParseActionText(const TActionTable& table, const QString& text, int32_t& number, QString& arguments)
{
    if (text.isEmpty())
        return false;
    QString name;
    QString args;
    const qsizetype open = text.indexOf(QLatin1Char('('));
    if (open >= 0) {
        // An opening bracket requires a closing one as the last character; text after it makes the
        // whole action invalid.
        if (!text.endsWith(QLatin1Char(')')) || text.size() - 1 <= open)
            return false;
        name = text.left(open);
        // In "AddProduct(x;y)" the bracket is at 10 and the size is 15, so 15 - 1 - 11 = 3
        // characters are taken from 11 on: "x;y".
        args = text.mid(open + 1, text.size() - 1 - (open + 1)).trimmed();
    } else {
        name = text;
    }
    int32_t found = 0;
    if (!table.Find(name, found))
        return false;
    // The results are written only on success; after false the caller's number and arguments are
    // unchanged.
    number = found;
    arguments = args;
    return true;
}

bool ComposeActionText(const TActionTable& table, int32_t number, const QString& arguments, QString& text)
{
    QString name;
    if (!table.FirstNameOf(number, name)) {
        // Unlike ParseActionText, a failure here empties the result.
        text.clear();
        return false;
    }
    QString args = arguments.trimmed();
    // Every slash in the arguments becomes a backslash, so composing a parsed text need not give
    // the same text back. The brackets are written even when there are no arguments.
    args.replace(QLatin1Char('/'), QLatin1Char('\\'));
    text = name + QLatin1Char('(') + args + QLatin1Char(')');
    return true;
}

bool LooksLikeAddress(const QString& text)
{
    const qsizetype at = text.indexOf(QLatin1String("://"));
    return at >= 0 && at + 1 <= 6;
}

bool IsMailLink(const QString& text)
{
    return text.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive);
}

} // namespace woc
