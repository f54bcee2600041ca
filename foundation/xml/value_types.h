#pragma once
// Small value types and list classes shared across the program: boxed values, the centre-and-size
// position of a picture and its relative variant ("relative_position_data" in product files), an
// integer list, owning and non-owning named lists, a stack with a size limit, a list spanning
// several lists, and a few conversion helpers.

#include "foundation/xml/xml_dom.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <stdexcept>
#include <vector>

namespace woc {

// The error of a list used wrongly (an index outside it, a refused duplicate).
class EListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An exception with a message, a category and an error code. Categories: 2 a missing name in a
// TClassList (code 1), 3 a missing attribute of the protocol exchange settings.
class EAppException : public std::runtime_error {
public:
    EAppException(int32_t code, int32_t category, const QString& message)
        : std::runtime_error(message.toStdString()), ErrorCode(code), Category(category), Message(message)
    {
    }
    static EAppException Create(int32_t code, int32_t category, const QString& message)
    {
        return EAppException(code, category, message);
    }
    int32_t ErrorCode;
    int32_t Category;
    QString Message;
};

struct TIntegerObject {
    explicit TIntegerObject(int32_t value = 0) : Value(value) {}
    int32_t Value;
};

struct TStringObject {
    explicit TStringObject(const QByteArray& text = {}) : Text(text) {}
    QByteArray Text;
};

// Size and centre of a rectangle, in the caller's unit (millimetres in the product model).
struct TPositionData {
    double HSize = 0;
    double VSize = 0;
    double HCenter = 0;
    double VCenter = 0;
};
std::unique_ptr<TPositionData> CopyPositionData(const TPositionData& source);
double GetPositionLeft(const TPositionData& position);
double GetPositionTop(const TPositionData& position);

// The same four values as ratios of the frame; XML node "relative_position_data".
class TRelativePositionData {
public:
    TRelativePositionData() = default;
    // Reads hsize_ratio, vsize_ratio, hcenter_ratio, vcenter_ratio (default 0).
    static std::unique_ptr<TRelativePositionData> CreateFromXML(const TXMLNode& node);
    // Appends a "relative_position_data" child with the four ratios (2 decimals, zeros skipped).
    void SaveToXML(const TXMLNode& parent) const;
    std::unique_ptr<TRelativePositionData> Clone() const;
    void Assign(const TRelativePositionData& source);

    double HSizeRatio = 0;
    double VSizeRatio = 0;
    double HCenterRatio = 0;
    double VCenterRatio = 0;
};

class TIntegerList {
public:
    void AddValue(int32_t value);
    // -1 for an index outside the list.
    int32_t GetValue(qsizetype index) const;
    // Nothing for an index outside the list.
    void DeleteValue(qsizetype index);
    void Clear();
    qsizetype Count() const { return static_cast<qsizetype>(m_items.size()); }

private:
    std::vector<std::unique_ptr<TIntegerObject>> m_items;
};

// A wide string list whose entries own their objects: deleting an entry frees its object.
template <class T>
class TObjectsOwningStringList {
public:
    qsizetype Add(const QString& text) { return AddObject(text, nullptr); }
    qsizetype AddObject(const QString& text, std::unique_ptr<T> object)
    {
        m_strings.append(text);
        m_objects.push_back(std::move(object));
        return Count() - 1;
    }
    void Delete(qsizetype index)
    {
        CheckIndex(index);
        m_strings.removeAt(index);
        m_objects.erase(m_objects.begin() + index);
    }
    void Clear()
    {
        m_strings.clear();
        m_objects.clear();
    }
    qsizetype Count() const { return m_strings.size(); }
    const QString& Strings(qsizetype index) const
    {
        CheckIndex(index);
        return m_strings.at(index);
    }
    T* Objects(qsizetype index) const
    {
        CheckIndex(index);
        return m_objects[static_cast<size_t>(index)].get();
    }
    // Replaces (and frees) the entry's object.
    void SetObject(qsizetype index, std::unique_ptr<T> object)
    {
        CheckIndex(index);
        m_objects[static_cast<size_t>(index)] = std::move(object);
    }
    // Case-insensitive, -1 when absent.
    qsizetype IndexOf(const QString& text) const
    {
        for (qsizetype i = 0; i < m_strings.size(); ++i)
            if (m_strings[i].compare(text, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }

private:
    void CheckIndex(qsizetype index) const
    {
        if (index < 0 || index >= Count())
            throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    }
    QStringList m_strings;
    std::vector<std::unique_ptr<T>> m_objects;
};

// One EXIF property item of a picture: identifier, type and value bytes.
struct TPropertyItem {
    uint32_t Id = 0;
    uint16_t Type = 0;
    QByteArray Value;   // the value bytes, numbers little-endian; its size is the item's length

    int32_t Length() const { return int32_t(Value.size()); }
};
using TPropertyItemList = std::vector<TPropertyItem>;

// All property items of a picture as one record: their total byte size (16 bytes of header per
// item plus the values), their count and the items.
struct TPropertyItemsData {
    int32_t BufferSize = 0;
    int32_t Count = 0;
    TPropertyItemList Items;
};

// The orientation of one image file whose orientation is not the normal value 1: the
// orientation item's id, length and type, and all items of the file as read.
struct TPropertyItemDataWrapper {
    QString FileName; // without folder
    QString FilePath;
    int32_t PropId = 0;
    int32_t PropLength = 0;
    int32_t PropType = 0;
    TPropertyItemsData PropertyItems;
    int32_t Orientation = 1;
};

class TOrientationFileList {
public:
    void Add(std::unique_ptr<TPropertyItemDataWrapper> item);
    // Appends a copy of each entry.
    void AppendCopies(const TOrientationFileList& list);
    // The first entry whose file name equals the file-name part of the path (ignoring case).
    qsizetype IndexOfFile(const QString& path) const;
    bool ContainsFile(const QString& path) const { return IndexOfFile(path) >= 0; }
    qsizetype Count() const { return static_cast<qsizetype>(m_items.size()); }
    TPropertyItemDataWrapper* Item(qsizetype index) const { return m_items.at(static_cast<size_t>(index)).get(); }
    void Delete(qsizetype index);
    void Clear() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<TPropertyItemDataWrapper>> m_items;
};

// A stack that holds at most `Limit` items: pushing beyond it frees the oldest (bottom) ones.
template <class T>
class TLimitedStack {
public:
    explicit TLimitedStack(int32_t limit = 10) : m_limit(limit) {}
    virtual ~TLimitedStack() { Clear(); }
    TLimitedStack(const TLimitedStack&) = delete;
    TLimitedStack& operator=(const TLimitedStack&) = delete;

    virtual void PushItem(std::unique_ptr<T> item)
    {
        m_items.push_back(std::move(item));
        Trim();
    }
    // The top item, handed to the caller; none when empty.
    virtual std::unique_ptr<T> PopItem()
    {
        if (m_items.empty())
            return nullptr;
        std::unique_ptr<T> item = std::move(m_items.back());
        m_items.pop_back();
        return item;
    }
    // The top item, kept by the stack; none when empty.
    virtual T* PeekItem() const { return m_items.empty() ? nullptr : m_items.back().get(); }

    void SetLimit(int32_t limit)
    {
        m_limit = limit;
        Trim();
    }
    int32_t Limit() const { return m_limit; }
    // True once items were dropped for the limit.
    bool Dropped() const { return m_dropped; }
    void Clear() { m_items.clear(); }
    qsizetype Count() const { return static_cast<qsizetype>(m_items.size()); }
    // Items from the bottom (0, the oldest) to the top.
    T* Item(qsizetype index) const { return m_items.at(static_cast<size_t>(index)).get(); }

private:
    void Trim()
    {
        while (static_cast<int64_t>(m_items.size()) > std::max<int32_t>(m_limit, 0)) {
            m_items.pop_front();
            m_dropped = true;
        }
    }
    std::deque<std::unique_ptr<T>> m_items;
    int32_t m_limit;
    bool m_dropped = false;
};

// Several owned lists addressed as one sequence; the parts stay their owners'.
template <class T>
class TMultiPartList {
public:
    using Part = std::vector<std::unique_ptr<T>>;

    explicit TMultiPartList(Part* firstPart = nullptr)
    {
        if (firstPart)
            AddPart(firstPart);
    }
    void AddPart(Part* part) { m_parts.push_back(part); }
    qsizetype PartCount() const { return static_cast<qsizetype>(m_parts.size()); }
    Part* GetPart(qsizetype index) const { return m_parts.at(static_cast<size_t>(index)); }
    qsizetype GetTotalCount() const
    {
        qsizetype total = 0;
        for (const Part* p : m_parts)
            total += static_cast<qsizetype>(p->size());
        return total;
    }
    // Index 0 is the first item of the first part; raises EListError "Invalid Index <n>" outside.
    T* GetItem(qsizetype index) const
    {
        if (index >= 0) {
            qsizetype i = index;
            for (const Part* p : m_parts) {
                if (i < static_cast<qsizetype>(p->size()))
                    return (*p)[static_cast<size_t>(i)].get();
                i -= static_cast<qsizetype>(p->size());
            }
        }
        throw EListError("Invalid Index " + std::to_string(index));
    }

private:
    std::vector<Part*> m_parts;
};

namespace detail {
// The order of the sorted name lists: byte-wise, ignoring ASCII letter case.
int CompareNamesIgnoringCase(const QByteArray& a, const QByteArray& b);
} // namespace detail

// A sorted name-to-value registry (names ignoring case) that refuses a second entry of a name.
// It does not free anything; the values are typically class references or factories.
template <class T>
class TClassList {
public:
    // Raises EListError for a name that is already there.
    void Add(const QByteArray& name, T value)
    {
        const auto it = LowerBound(name);
        if (it != m_entries.end() && detail::CompareNamesIgnoringCase(it->Name, name) == 0)
            throw EListError("String list does not allow duplicates");
        m_entries.insert(it, {name, std::move(value)});
    }
    qsizetype IndexOf(const QByteArray& name) const
    {
        const auto it = LowerBound(name);
        if (it != m_entries.end() && detail::CompareNamesIgnoringCase(it->Name, name) == 0)
            return it - m_entries.begin();
        return -1;
    }
    // Raises EAppException (code 1, category 2, the name as message) for a missing name.
    const T& GetObjectByName(const QByteArray& name) const
    {
        const qsizetype i = IndexOf(name);
        if (i < 0)
            throw EAppException(1, 2, QString::fromUtf8(name));
        return m_entries[static_cast<size_t>(i)].Value;
    }
    qsizetype Count() const { return static_cast<qsizetype>(m_entries.size()); }
    const QByteArray& Name(qsizetype index) const { return m_entries.at(static_cast<size_t>(index)).Name; }
    const T& Object(qsizetype index) const { return m_entries.at(static_cast<size_t>(index)).Value; }

private:
    struct Entry {
        QByteArray Name;
        T Value;
    };
    typename std::vector<Entry>::const_iterator LowerBound(const QByteArray& name) const
    {
        return std::lower_bound(m_entries.begin(), m_entries.end(), name, [](const Entry& e, const QByteArray& n) {
            return detail::CompareNamesIgnoringCase(e.Name, n) < 0;
        });
    }
    std::vector<Entry> m_entries;
};

// A sorted name-to-object list (names ignoring case) that ignores a second entry of a name: the
// first stays. Objects added by pointer stay their owners'; objects handed over are owned.
template <class T>
class TObjList {
public:
    void AddNamedObject(const QByteArray& name, T* object) { Insert(name, object, nullptr); }
    // A refused duplicate is freed at once.
    void AddNamedObject(const QByteArray& name, std::unique_ptr<T> object)
    {
        T* raw = object.get();
        Insert(name, raw, std::move(object));
    }
    T* FindByName(const QByteArray& name) const
    {
        const auto it = LowerBound(name);
        if (it != m_entries.end() && detail::CompareNamesIgnoringCase(it->Name, name) == 0)
            return it->Object;
        return nullptr;
    }
    qsizetype Count() const { return static_cast<qsizetype>(m_entries.size()); }
    const QByteArray& Name(qsizetype index) const { return m_entries.at(static_cast<size_t>(index)).Name; }
    T* Object(qsizetype index) const { return m_entries.at(static_cast<size_t>(index)).Object; }
    void Clear() { m_entries.clear(); }

private:
    struct Entry {
        QByteArray Name;
        T* Object;
        std::unique_ptr<T> Owned;
    };
    typename std::vector<Entry>::const_iterator LowerBound(const QByteArray& name) const
    {
        return std::lower_bound(m_entries.begin(), m_entries.end(), name, [](const Entry& e, const QByteArray& n) {
            return detail::CompareNamesIgnoringCase(e.Name, n) < 0;
        });
    }
    void Insert(const QByteArray& name, T* object, std::unique_ptr<T> owned)
    {
        const auto it = LowerBound(name);
        if (it != m_entries.end() && detail::CompareNamesIgnoringCase(it->Name, name) == 0)
            return;
        m_entries.insert(it, Entry{name, object, std::move(owned)});
    }
    std::vector<Entry> m_entries;
};

// ---- Thin helpers ----

bool IsSameText(const QString& a, const QString& b);
bool IsSameText(const QByteArray& a, const QByteArray& b);
// The command-line parameter (0: the program); empty outside the list.
QString GetParamStr(int index);

struct TDoublePoint {
    double X = 0;
    double Y = 0;
};
struct TExtendedPoint {
    long double X = 0;
    long double Y = 0;
};
TDoublePoint MakeDoublePoint(float x, float y);
TExtendedPoint MakeExtendedPoint(long double x, long double y);

// A colour number with its system colour (high bit set, the low byte a system colour index)
// resolved through the application's palette to 0x00BBGGRR; other values come back unchanged.
uint32_t ResolveSystemColor(uint32_t color);
// Six upper-case hexadecimal digits of a colour (0x00BBGGRR, system colours resolved first):
// blue, green, red from left to right.
QByteArray ColorToHexStr(uint32_t color);

// The scale origin of a picture as stored in "diversify_scale_ox"/"diversify_scale_oy": stored
// 0 -> 0, 2 -> 1, else 2; and back 0 -> 0, 1 -> 2, 2 -> 1, else -1. Both axes use this pair.
int32_t ScaleOriginFromXML(int32_t stored);
int32_t ScaleOriginToXML(int32_t value);

} // namespace woc
