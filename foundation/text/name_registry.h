#pragma once
// A process-wide table of things found by name: protocol classes, container classes, page
// editor classes, managed cart item classes, widget factories. One template instead of a static
// map and a lock written again for each kind.
//
// Names compare ignoring ASCII letter case unless the registry is made case-sensitive (class
// names of Qt's meta-objects). What a second registration of a name does is the kind's own rule:
// refused (Add returns false and keeps the first), or the new value replaces the old (Set).
// Every call takes the registry's lock, so lookups on worker threads may run beside a
// registration on the main thread; values are handed out as copies.
//
// Usage:
//   TNameRegistry<TProtocolClass>& Protocols()
//   {
//       static TNameRegistry<TProtocolClass> registry;
//       return registry;
//   }
//   if (!Protocols().Add("2", MakeXTCI)) ... // the name is taken
//   if (const auto found = Protocols().Find("2")) (*found)();

#include <QByteArray>
#include <QByteArrayList>

#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace woc {

template <class T>
class TNameRegistry {
public:
    explicit TNameRegistry(Qt::CaseSensitivity cs = Qt::CaseInsensitive) : m_case(cs) {}
    TNameRegistry(const TNameRegistry&) = delete;
    TNameRegistry& operator=(const TNameRegistry&) = delete;

    // Adds the name; false (and the first value kept) when the name is taken.
    bool Add(const QByteArray& name, T value)
    {
        std::lock_guard guard(m_lock);
        return m_items.try_emplace(Key(name), name, std::move(value)).second;
    }
    // Adds the name or replaces its value.
    void Set(const QByteArray& name, T value)
    {
        std::lock_guard guard(m_lock);
        m_items.insert_or_assign(Key(name), std::pair<QByteArray, T>(name, std::move(value)));
    }
    // Removes the name; false when it was not there.
    bool Remove(const QByteArray& name)
    {
        std::lock_guard guard(m_lock);
        return m_items.erase(Key(name)) > 0;
    }
    // Removes the name only while it holds a value equal to `value` (a kind that unregisters
    // what it registered, never another's).
    bool RemoveIf(const QByteArray& name, const T& value)
    {
        std::lock_guard guard(m_lock);
        const auto it = m_items.find(Key(name));
        if (it == m_items.end() || !(it->second.second == value))
            return false;
        m_items.erase(it);
        return true;
    }
    std::optional<T> Find(const QByteArray& name) const
    {
        std::lock_guard guard(m_lock);
        const auto it = m_items.find(Key(name));
        if (it == m_items.end())
            return std::nullopt;
        return it->second.second;
    }
    bool Contains(const QByteArray& name) const
    {
        std::lock_guard guard(m_lock);
        return m_items.count(Key(name)) > 0;
    }
    // The names as registered, ordered by their keys.
    QByteArrayList Names() const
    {
        std::lock_guard guard(m_lock);
        QByteArrayList names;
        for (const auto& item : m_items)
            names << item.second.first;
        return names;
    }
    bool IsEmpty() const
    {
        std::lock_guard guard(m_lock);
        return m_items.empty();
    }

private:
    QByteArray Key(const QByteArray& name) const { return m_case == Qt::CaseInsensitive ? name.toLower() : name; }

    const Qt::CaseSensitivity m_case;
    mutable std::mutex m_lock;
    std::map<QByteArray, std::pair<QByteArray, T>> m_items; // by key: the name as given, the value
};

} // namespace woc
