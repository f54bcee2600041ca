/*
 * Builds option lists and looks them up by name with a linear search or by index. Names and value
 * lists sit in two parallel vectors, so an index from AddOption is good for both.
 */
#include "app/catalogue/product_options.h"

#include "app/catalogue/product_item.h"

namespace woc {

TPaperType::TPaperType(const TProductItem& product) : Id(product.Id), DisplayName(product.DisplayName) {}

int TExtProductOptions::AddOption(const QByteArray& name)
{
    // Both vectors must grow together; IndexOf searches the names, and its result is used to index
    // the values.
    m_names.push_back(name);
    m_values.push_back(std::make_unique<QStringList>());
    return Count() - 1;
}

int TExtProductOptions::AddIntegerRange(const QByteArray& name, int first, int last)
{
    const int index = AddOption(name);
    // From 3 to 5 this appends "3", "4" and "5".
    for (int value = first; value <= last; ++value)
        m_values.back()->append(QString::number(value));
    return index;
}

int TExtProductOptions::IndexOf(const QByteArray& name) const
{
    for (size_t i = 0; i < m_names.size(); ++i) {
        // If a name was added twice, the first one is found.
        if (m_names[i].compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

bool TExtProductOptions::HasOption(const QByteArray& name) const
{
    return IndexOf(name) >= 0;
}

QStringList* TExtProductOptions::FindOption(const QByteArray& name)
{
    const int index = IndexOf(name);
    return index >= 0 ? m_values[static_cast<size_t>(index)].get() : nullptr;
}

const QStringList* TExtProductOptions::FindOption(const QByteArray& name) const
{
    const int index = IndexOf(name);
    return index >= 0 ? m_values[static_cast<size_t>(index)].get() : nullptr;
}

QStringList* TExtProductOptions::GetOptionValues(int index)
{
    // at() throws std::out_of_range for a bad index; a negative one turns into a huge size_t and
    // throws too.
    return m_values.at(static_cast<size_t>(index)).get();
}

const QStringList* TExtProductOptions::GetOptionValues(int index) const
{
    return m_values.at(static_cast<size_t>(index)).get();
}

} // namespace woc
