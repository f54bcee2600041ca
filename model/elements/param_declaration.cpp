/*
 * Turns the parameter declarations of a document into objects and back, one "param" node for each.
 * The declaration list owns its entries, appends what it reads and finds entries by name or id
 * with a linear search in list order. The id is not kept in the XML, so it has to be given anew
 * after every read. The choice list keeps captions and value items in two containers that must
 * grow together, because one index addresses both.
 */
#include "model/elements/param_declaration.h"

#include "foundation/xml/xml_doc.h"

#include <stdexcept>

namespace woc {

TParamTarget ParamTargetFromText(const QByteArray& text)
{
    if (text.compare("CurrentPage", Qt::CaseInsensitive) == 0)
        return ptCurrentPage;
    if (text.compare("SelectedElements", Qt::CaseInsensitive) == 0)
        return ptSelectedElements;
    return ptDocument;
}

QByteArray ParamTargetToText(TParamTarget target)
{
    switch (target) {
    case ptCurrentPage:
        return "CurrentPage";
    case ptSelectedElements:
        return "SelectedElements";
    // The document target is written as empty text, which reads back as ptDocument. A target text
    // that was not recognised on reading is therefore lost when the declaration is written again.
    default:
        return QByteArray();
    }
}

TParamDeclaration::TParamDeclaration(const TXMLNode& node)
{
    ReadXML(node);
}

void TParamDeclaration::ReadXML(const TXMLNode& node)
{
    DisplayName = GetAttrStrDef(node, "dispname", QByteArray());
    // Reading into an existing object also drops a number it was given before.
    Id = -1;
    Name = GetAttrStrDef(node, "name", QByteArray());
    DefaultValue = GetAttrStrDef(node, "default_value", QByteArray());
    IsUIParam = GetAttrBoolDef(node, "is_ui_param", true);
    Target = ParamTargetFromText(GetAttrStrDef(node, "target", QByteArray()));
    Format = GetAttrStrDef(node, "format", QByteArray());
}

void TParamDeclaration::WriteXML(const TXMLNode& node) const
{
    TXMLNode param = TXMLNode(node).AddChild("param");
    SetAttrStr(param, "dispname", DisplayName, true);
    SetAttrStr(param, "name", Name, true);
    SetAttrStr(param, "default_value", DefaultValue, true);
    // Always written: a reader's default is true.
    SetAttrBool(param, "is_ui_param", IsUIParam);
    SetAttrStr(param, "target", ParamTargetToText(Target), true);
    SetAttrStr(param, "format", Format, true);
}

TParamDeclaration* TParamDeclarationList::GetItem(int index) const
{
    if (index < 0 || index >= Count())
        throw std::out_of_range("List index out of bounds");
    return m_items[index].get();
}

int TParamDeclarationList::Add(std::unique_ptr<TParamDeclaration> item)
{
    // The list takes ownership. Each declaration is its own heap object, so pointers from GetItem
    // or the Find methods stay good when the vector grows, but not after Clear.
    m_items.push_back(std::move(item));
    return Count() - 1;
}

void TParamDeclarationList::ReadFrom(const TXMLNode& node)
{
    if (node.IsNull() || !node.HasChildNodes())
        return;
    TXMLNode child = node.FindChild("param");
    for (; !child.IsNull(); child = child.NextSibling()) {
        // Comments and text between the declarations are no declarations.
        if (child.IsElement())
            Add(std::make_unique<TParamDeclaration>(child));
    }
}

void TParamDeclarationList::WriteTo(const TXMLNode& node) const
{
    for (const auto& item : m_items)
        item->WriteXML(node);
}

TParamDeclaration* TParamDeclarationList::FindByName(const QByteArray& name) const
{
    for (const auto& item : m_items) {
        if (item->Name.compare(name, Qt::CaseInsensitive) == 0)
            return item.get();
    }
    return nullptr;
}

TParamDeclaration* TParamDeclarationList::FindById(int32_t id) const
{
    // Freshly read declarations all carry -1, so an id identifies one entry only after numbering;
    // a search for -1 gives the first unnumbered one.
    for (const auto& item : m_items) {
        if (item->Id == id)
            return item.get();
    }
    return nullptr;
}

int TParamDeclarationList::CountUIParams() const
{
    int count = 0;
    for (const auto& item : m_items)
        count += item->IsUIParam ? 1 : 0;
    return count;
}

void TParamChoiceList::Add(const QString& caption, const QByteArray& value, TParamTarget target)
{
    TParamComboItemObject item(value);
    item.Target = target;
    m_captions << caption;
    m_items.push_back(item);
}

void TParamChoiceList::SetTargets(TParamTarget target)
{
    for (TParamComboItemObject& item : m_items)
        item.Target = target;
}

} // namespace woc
