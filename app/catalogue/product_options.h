#pragma once
// The small values that hang on the products of the catalogue: an option (name and value the
// order passes on as a parameter of the order position), a paper type (one choice of paper for
// prints), and the extended options (named lists of values, such as the start months a
// calendar offers).
//
// Made while the catalogue is read; not changed afterwards.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace woc {

class TProductItem;

class TOption {
public:
    TOption(const QByteArray& name, const QByteArray& value) : Name(name), Value(value) {}
    QByteArray Name;
    QByteArray Value;
};

// Does not own its options: they stay with their products.
class TOptionList {
public:
    void Add(TOption* option) { m_items.push_back(option); }
    int Count() const { return static_cast<int>(m_items.size()); }
    TOption* GetItem(int index) const { return m_items.at(static_cast<size_t>(index)); }

private:
    std::vector<TOption*> m_items;
};

class TPaperType {
public:
    // Id and display name of the catalogue node.
    explicit TPaperType(const TProductItem& product);
    QByteArray Id;
    QString DisplayName;
};

// Owns its paper types.
class TPaperTypeList {
public:
    void Add(std::unique_ptr<TPaperType> paperType) { m_items.push_back(std::move(paperType)); }
    int Count() const { return static_cast<int>(m_items.size()); }
    TPaperType* GetItem(int index) const { return m_items.at(static_cast<size_t>(index)).get(); }

private:
    std::vector<std::unique_ptr<TPaperType>> m_items;
};

// Option names, each with its list of values in order; names compared ignoring case.
class TExtProductOptions {
public:
    TExtProductOptions() = default;
    TExtProductOptions(const TExtProductOptions&) = delete;
    TExtProductOptions& operator=(const TExtProductOptions&) = delete;

    // Appends an option with no values; returns its index.
    int AddOption(const QByteArray& name);
    // Appends an option whose values are the decimal texts of first to last (none when last is
    // below first).
    int AddIntegerRange(const QByteArray& name, int first, int last);
    bool HasOption(const QByteArray& name) const;
    // The values of the option, or none.
    QStringList* FindOption(const QByteArray& name);
    const QStringList* FindOption(const QByteArray& name) const;
    QStringList* GetOptionValues(int index);
    const QStringList* GetOptionValues(int index) const;
    int Count() const { return static_cast<int>(m_names.size()); }
    const QByteArray& Name(int index) const { return m_names.at(static_cast<size_t>(index)); }

private:
    int IndexOf(const QByteArray& name) const;

    std::vector<QByteArray> m_names;
    std::vector<std::unique_ptr<QStringList>> m_values;
};

} // namespace woc
