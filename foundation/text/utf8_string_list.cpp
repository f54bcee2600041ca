/*
 * Keeps a list of strings as UTF-8 bytes without a mark and moves between that form and wide text.
 * Input passes through WideToPlainUtf8 and output through PlainUtf8ToWide, so the codec in
 * utf8_text does the byte work. Adding goes through AddItem, which applies the sorted and
 * duplicates rules, while Find, IndexOfWide and Sort share Compare and so agree on order and case.
 * The guarded calls work only while a TUnlock on the same list is alive. The free functions split
 * a text into lines and hand them to Assign.
 */
#include "foundation/text/utf8_string_list.h"

#include "foundation/text/utf8_text.h"

namespace woc {

QByteArray WideToPlainUtf8(const QString& text)
{
    // WideToUtf8 puts a mark before text with characters above 127; it comes off again here
    // because items are stored without one.
    return StripUtf8Bom(WideToUtf8(text));
}

QString PlainUtf8ToWide(const QByteArray& text)
{
    // The mark is forced on because Utf8ToWide reads unmarked bytes as Windows-1252. Bytes that
    // already begin with EF BB BF get a second mark, so the first character decodes as U+FEFF
    // instead of vanishing.
    return Utf8ToWide(AddUtf8Bom(text, true));
}

// Each pass takes one line and then at most one CR followed by at most one LF. "a\r\n\r\nb" gives
// "a", "", "b"; "a\n\rb" gives the same three, because LF before CR counts as two line ends.
QStringList SplitTextLines(const QString& text)
{
    QStringList lines;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const qsizetype start = i;
        while (i < n && text[i] != u'\r' && text[i] != u'\n')
            ++i;
        lines.append(text.mid(start, i - start));
        if (i < n && text[i] == u'\r')
            ++i;
        if (i < n && text[i] == u'\n')
            ++i;
    }
    return lines;
}

// TUTF8StringList ----------------------------------------------------------------------------------

TUTF8StringList& TUTF8StringList::operator=(const TUTF8StringList& other)
{
    if (this != &other)
        Assign(other);
    return *this;
}

// The count is above zero only while a TUnlock lives. It is a counter and not a flag, so nested
// unlocks on one list do not close it too early.
void TUTF8StringList::CheckUnlocked() const
{
    if (m_unlockCount <= 0)
        throw EDeprecatedMethodException();
}

void TUTF8StringList::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw std::out_of_range(QStringLiteral("List index out of bounds (%1)").arg(index).toStdString());
}

// Both sides are decoded first, so that case folding works on characters and not on UTF-8 bytes.
int TUTF8StringList::Compare(const QByteArray& a, const QByteArray& b) const
{
    return PlainUtf8ToWide(a).compare(PlainUtf8ToWide(b), m_caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

// Needs the items to be in Compare order. When the text is absent, index is the place that keeps
// the order.
bool TUTF8StringList::Find(const QString& text, int& index) const
{
    const QByteArray key = WideToPlainUtf8(text);
    int low = 0;
    int high = Count() - 1;
    bool found = false;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const int c = Compare(m_items[mid].Text, key);
        if (c < 0) {
            low = mid + 1;
        } else {
            high = mid - 1;
            if (c == 0) {
                found = true;
                // Without accepted duplicates one hit is enough: low = mid ends the loop, as high
                // is already mid - 1. With Accept the search goes on to the left and ends on the
                // first of the equal items.
                if (m_duplicates != TDuplicates::Accept)
                    low = mid;
            }
        }
    }
    index = low;
    return found;
}

// Duplicates are looked for only in a sorted list; an unsorted one appends whatever comes. An
// ignored duplicate returns the index of the item already there, and the new object is dropped.
int TUTF8StringList::AddItem(const QByteArray& plainUtf8, const QVariant& object)
{
    int index = Count();
    if (m_sorted) {
        if (Find(PlainUtf8ToWide(plainUtf8), index)) {
            if (m_duplicates == TDuplicates::Ignore)
                return index;
            if (m_duplicates == TDuplicates::Error)
                throw std::invalid_argument("String list does not allow duplicates");
        }
    }
    m_items.insert(m_items.begin() + index, TItem{plainUtf8, object});
    return index;
}

int TUTF8StringList::Add(const QByteArray& text)
{
    CheckUnlocked();
    return AddItem(text, QVariant());
}

int TUTF8StringList::AddObject(const QByteArray& text, const QVariant& object)
{
    CheckUnlocked();
    return AddItem(text, object);
}

void TUTF8StringList::AddStrings(const TUTF8StringList& source)
{
    CheckUnlocked();
    // Get checks the counter of the list it is called on, so the source needs an unlock of its own
    // besides the one checked above.
    const TUnlock unlockSource(source);
    for (int i = 0; i < source.Count(); ++i)
        AddObject(source.Get(i), source.GetObject(i));
}

QByteArray TUTF8StringList::Get(int index) const
{
    CheckUnlocked();
    CheckIndex(index);
    return m_items[index].Text;
}

int TUTF8StringList::AddWide(const QString& text)
{
    const TUnlock unlock(*this);
    return Add(WideToPlainUtf8(text));
}

int TUTF8StringList::AddUtf8(const QByteArray& text)
{
    const TUnlock unlock(*this);
    // The mark decides the reading: marked bytes are UTF-8 already and only lose the mark, others
    // go from Windows-1252 through wide text to UTF-8.
    if (HasUtf8Bom(text))
        return Add(StripUtf8Bom(text));
    return Add(WideToPlainUtf8(AnsiToWide(text)));
}

void TUTF8StringList::InsertWide(int index, const QString& text)
{
    if (m_sorted)
        throw std::logic_error("Operation not allowed on sorted list");
    // An index equal to Count() is allowed and appends.
    if (index < 0 || index > Count())
        throw std::out_of_range(QStringLiteral("List index out of bounds (%1)").arg(index).toStdString());
    m_items.insert(m_items.begin() + index, TItem{WideToPlainUtf8(text), QVariant()});
}

QString TUTF8StringList::GetWide(int index) const
{
    const TUnlock unlock(*this);
    return PlainUtf8ToWide(Get(index));
}

// Items are joined as bytes and decoded once. A list with one empty item gives CR LF, only a list
// without items gives an empty text.
QString TUTF8StringList::GetWideText() const
{
    QByteArray text;
    for (const TItem& item : m_items)
        text += item.Text + "\r\n";
    return text.isEmpty() ? QString() : PlainUtf8ToWide(text);
}

QByteArray TUTF8StringList::GetUtf8Text() const
{
    if (m_items.empty())
        return {};
    QByteArray text;
    for (const TItem& item : m_items)
        text += item.Text + "\r\n";
    // The forced mark makes SetUtf8Text read the result as UTF-8 again. An item that itself
    // contains a line break comes back as several items.
    return AddUtf8Bom(text, true);
}

// The lines pass through AddItem, so a sorted list orders them anew and applies its duplicates
// rule.
void TUTF8StringList::SetWideText(const QString& text)
{
    WideListToUtf8List(SplitTextLines(text), *this);
}

void TUTF8StringList::SetUtf8Text(const QByteArray& text)
{
    SetWideText(Utf8ToWide(text));
}

void TUTF8StringList::Assign(const TUTF8StringList& source)
{
    // Clearing the items below would empty the source too if it were this list.
    if (&source == this)
        return;
    const TUnlock unlock(*this);
    const TUnlock unlockSource(source);
    m_items.clear();
    m_sorted = source.m_sorted;
    m_caseSensitive = source.m_caseSensitive;
    m_duplicates = source.m_duplicates;
    // Items are appended directly, without AddItem: they already stand in the source's order, and
    // the source's rules have just been taken over.
    for (int i = 0; i < source.Count(); ++i)
        m_items.push_back(TItem{source.Get(i), source.GetObject(i)});
}

// Keeps this list's own sorted, case and duplicates settings, unlike the overload above. With
// TDuplicates::Error a repeated line in a sorted list throws and leaves the lines added so far.
void TUTF8StringList::Assign(const QList<QByteArray>& plainUtf8Lines)
{
    const TUnlock unlock(*this);
    m_items.clear();
    for (const QByteArray& line : plainUtf8Lines)
        AddItem(line, QVariant());
}

void TUTF8StringList::Delete(int index)
{
    CheckIndex(index);
    m_items.erase(m_items.begin() + index);
}

QVariant TUTF8StringList::GetObject(int index) const
{
    CheckIndex(index);
    return m_items[index].Object;
}

void TUTF8StringList::PutObject(int index, const QVariant& object)
{
    CheckIndex(index);
    m_items[index].Object = object;
}

int TUTF8StringList::IndexOfWide(const QString& text) const
{
    // The binary search is valid only in a sorted list; otherwise every item is compared until the
    // first match.
    if (m_sorted) {
        int index = 0;
        return Find(text, index) ? index : -1;
    }
    const QByteArray key = WideToPlainUtf8(text);
    for (int i = 0; i < Count(); ++i) {
        if (Compare(m_items[i].Text, key) == 0)
            return i;
    }
    return -1;
}

QList<QByteArray> TUTF8StringList::Utf8Items() const
{
    QList<QByteArray> items;
    for (const TItem& item : m_items)
        items.append(item.Text);
    return items;
}

void TUTF8StringList::SetSorted(bool sorted)
{
    // Sorting happens only on the change from unsorted to sorted. Switching it off leaves the
    // items where they are, and equal items already present are kept.
    if (sorted && !m_sorted)
        Sort();
    m_sorted = sorted;
}

void TUTF8StringList::SetCaseSensitive(bool caseSensitive)
{
    m_caseSensitive = caseSensitive;
    // The case rule is part of the order, so Find would miss items if a sorted list were not
    // sorted again.
    if (m_sorted)
        Sort();
}

void TUTF8StringList::Sort()
{
    // A stable sort keeps equal items, such as "a" and "A" without case sensitivity, in their
    // earlier order; objects move along with their texts.
    std::stable_sort(m_items.begin(), m_items.end(),
                     [this](const TItem& a, const TItem& b) { return Compare(a.Text, b.Text) < 0; });
}

void CopyUtf8StringList(const TUTF8StringList& source, TUTF8StringList& target)
{
    target.Assign(source);
}

// Line helpers ----------------------------------------------------------------------------------------

void WideListToUtf8List(const QStringList& list, QList<QByteArray>& target)
{
    QList<QByteArray> lines;
    lines.reserve(list.size());
    for (const QString& item : list)
        lines.append(WideToPlainUtf8(item));
    target = lines;
}

void WideListToUtf8List(const QStringList& list, TUTF8StringList& target)
{
    QList<QByteArray> lines;
    WideListToUtf8List(list, lines);
    target.Assign(lines);
}

void WideTextToUtf8Lines(const QString& text, TUTF8StringList& target)
{
    WideListToUtf8List(SplitTextLines(text), target);
}

void WideTextToUtf8Lines(const QString& text, QList<QByteArray>& target)
{
    WideListToUtf8List(SplitTextLines(text), target);
}

void Utf8TextToUtf8Lines(const QByteArray& text, TUTF8StringList& target)
{
    // Decoding to wide text first lets all line helpers share SplitTextLines; the lines are then
    // encoded again.
    WideTextToUtf8Lines(PlainUtf8ToWide(text), target);
}

void Utf8TextToUtf8Lines(const QByteArray& text, QList<QByteArray>& target)
{
    WideTextToUtf8Lines(PlainUtf8ToWide(text), target);
}

} // namespace woc
