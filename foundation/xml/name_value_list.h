#pragma once
// Ordered name=value lists as the settings are kept: names looked up ignoring letter case, an
// existing name replaced in place, a new name appended, an empty value removing the name.

#include <QByteArray>
#include <QHash>
#include <QString>

#include <type_traits>
#include <vector>

namespace woc {

template <class S>
class TBasicNameValueList {
public:
    qsizetype Count() const { return static_cast<qsizetype>(m_entries.size()); }
    bool IsEmpty() const { return m_entries.empty(); }
    const S& Name(qsizetype index) const { return m_entries.at(static_cast<size_t>(index)).Name; }
    const S& ValueFromIndex(qsizetype index) const { return m_entries.at(static_cast<size_t>(index)).Value; }

    // -1 when the name is absent.
    qsizetype IndexOfName(const S& name) const { return m_index.value(Fold(name), -1); }
    bool HasName(const S& name) const { return IndexOfName(name) >= 0; }
    // Empty when the name is absent.
    S Value(const S& name) const
    {
        const qsizetype i = IndexOfName(name);
        return i < 0 ? S() : m_entries[static_cast<size_t>(i)].Value;
    }
    void SetValue(const S& name, const S& value)
    {
        const qsizetype i = IndexOfName(name);
        if (value.isEmpty()) {
            if (i >= 0)
                Delete(i);
            return;
        }
        if (i >= 0) {
            m_entries[static_cast<size_t>(i)].Value = value;
            return;
        }
        m_index.insert(Fold(name), Count());
        m_entries.push_back({name, value});
    }
    void Delete(qsizetype index)
    {
        if (index < 0 || index >= Count())
            return;
        m_entries.erase(m_entries.begin() + index);
        Reindex();
    }
    void Clear()
    {
        m_entries.clear();
        m_index.clear();
    }

private:
    struct Entry {
        S Name;
        S Value;
    };

    static S Fold(const S& name)
    {
        if constexpr (std::is_same_v<S, QString>)
            return name.toCaseFolded();
        else
            return name.toLower();
    }
    void Reindex()
    {
        m_index.clear();
        for (qsizetype i = 0; i < Count(); ++i)
            m_index.insert(Fold(m_entries[static_cast<size_t>(i)].Name), i);
    }

    std::vector<Entry> m_entries;
    QHash<S, qsizetype> m_index; // folded name -> position
};

// Byte-string values: plain bytes, or marked UTF-8 when a character lies above 127.
using TNameValueList = TBasicNameValueList<QByteArray>;
using TWideNameValueList = TBasicNameValueList<QString>;

} // namespace woc
