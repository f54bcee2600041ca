#pragma once
// A list of byte strings whose items are plain UTF-8 (no mark), and the helpers that fill
// such lists from wide or UTF-8 text.
//
// The ambiguous byte-string operations (Add, AddObject, AddStrings, Get) would let ANSI or
// marked text in unnoticed; outside the list's own methods they raise
// EDeprecatedMethodException. Use AddWide/AddUtf8 and GetWide instead.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <stdexcept>
#include <vector>

namespace woc {

class EDeprecatedMethodException : public std::logic_error {
public:
    EDeprecatedMethodException() : std::logic_error("Ambiguous string operation, please use new methods") {}
};

class TUTF8StringList {
public:
    enum class TDuplicates { Ignore, Accept, Error };

    TUTF8StringList() = default;
    TUTF8StringList(const TUTF8StringList& other) { Assign(other); }
    TUTF8StringList& operator=(const TUTF8StringList& other);

    // Guarded byte-string operations (raise EDeprecatedMethodException when called from outside).
    int Add(const QByteArray& text);
    int AddObject(const QByteArray& text, const QVariant& object);
    void AddStrings(const TUTF8StringList& source);
    QByteArray Get(int index) const;

    // Stores the UTF-8 of the wide text; returns the index.
    int AddWide(const QString& text);
    // A marked text is stored without its mark; an unmarked one is read as ANSI.
    int AddUtf8(const QByteArray& text);
    // Inserts the UTF-8 of the wide text at the index (not for a sorted list).
    void InsertWide(int index, const QString& text);
    QString GetWide(int index) const;
    // The items followed each by CR LF, as wide text.
    QString GetWideText() const;
    // The same as marked UTF-8 (marked also when pure ASCII); an empty list gives "".
    QByteArray GetUtf8Text() const;
    // Replaces the items by the lines of the text (broken at CR LF, LF or CR).
    void SetWideText(const QString& text);
    // The text decoded (marked UTF-8 or ANSI), then SetWideText.
    void SetUtf8Text(const QByteArray& text);

    // Copies items and objects.
    void Assign(const TUTF8StringList& source);
    // Takes plain UTF-8 lines as they are.
    void Assign(const QList<QByteArray>& plainUtf8Lines);

    int Count() const { return static_cast<int>(m_items.size()); }
    void Clear() { m_items.clear(); }
    // Raises std::out_of_range ("List index out of bounds (%d)") for a bad index.
    void Delete(int index);
    QVariant GetObject(int index) const;
    void PutObject(int index, const QVariant& object);
    // Index of the item (compared by the list's case rule), -1 when absent.
    int IndexOfWide(const QString& text) const;
    // The items as stored (plain UTF-8).
    QList<QByteArray> Utf8Items() const;

    bool Sorted() const { return m_sorted; }
    void SetSorted(bool sorted);
    TDuplicates Duplicates() const { return m_duplicates; }
    void SetDuplicates(TDuplicates duplicates) { m_duplicates = duplicates; }
    bool CaseSensitive() const { return m_caseSensitive; }
    void SetCaseSensitive(bool caseSensitive);
    // Binary search of a sorted list; `index` is where the item is or would go.
    bool Find(const QString& text, int& index) const;
    void Sort();

private:
    struct TItem {
        QByteArray Text; // plain UTF-8
        QVariant Object;
    };
    // Opens the guarded operations for the life of the object.
    class TUnlock {
    public:
        explicit TUnlock(const TUTF8StringList& list) : m_list(list) { ++m_list.m_unlockCount; }
        ~TUnlock() { --m_list.m_unlockCount; }
        TUnlock(const TUnlock&) = delete;
        TUnlock& operator=(const TUnlock&) = delete;

    private:
        const TUTF8StringList& m_list;
    };

    void CheckUnlocked() const;
    void CheckIndex(int index) const;
    int Compare(const QByteArray& a, const QByteArray& b) const;
    // Adds by the sorted and duplicates rules; the index, or -1 for an ignored duplicate.
    int AddItem(const QByteArray& plainUtf8, const QVariant& object);

    std::vector<TItem> m_items;
    mutable int m_unlockCount = 0;
    bool m_sorted = false;
    bool m_caseSensitive = false;
    TDuplicates m_duplicates = TDuplicates::Ignore;
};

void CopyUtf8StringList(const TUTF8StringList& source, TUTF8StringList& target);

// Plain UTF-8 (no mark) of a wide text, and the reverse.
QByteArray WideToPlainUtf8(const QString& text);
QString PlainUtf8ToWide(const QByteArray& text);
// The lines of a text broken at CR LF, LF or CR (a final line end adds no empty line).
QStringList SplitTextLines(const QString& text);

// Each builds the lines first and then replaces the target's content as a whole.
void WideTextToUtf8Lines(const QString& text, TUTF8StringList& target);
void WideTextToUtf8Lines(const QString& text, QList<QByteArray>& target);
// The text is plain UTF-8 (no mark expected).
void Utf8TextToUtf8Lines(const QByteArray& text, TUTF8StringList& target);
void Utf8TextToUtf8Lines(const QByteArray& text, QList<QByteArray>& target);
void WideListToUtf8List(const QStringList& list, TUTF8StringList& target);
void WideListToUtf8List(const QStringList& list, QList<QByteArray>& target);

} // namespace woc
