/*
 * Converts containers to XML elements and back by walking the property tables their classes
 * publish, so no container type is named here. Both directions recurse: an object or array
 * property leads to another call on the nested container, while a scalar ends the descent as text.
 * For sending, a serializer builds a tree in its own document and a request clones that tree under
 * its root. For receiving, a response parses the text and exposes the payload element, which a
 * deserializer can then turn into a container.
 */
#include "ordering/wipe/swp_serializer.h"

#include "foundation/text/utf8_text.h"

#include <QIODevice>

namespace woc {

namespace {

std::string Qualified(const TWIPEClassInfo& info, const QByteArray& name)
{
    return QByteArray(info.ClassName + '.' + name).toStdString();
}

[[noreturn]] void RaiseNoClass(const QByteArray& name)
{
    throw ESWPError("No class for WIPE container found: " + name.toStdString()
                    + ". Probably this class was not registered.");
}

// An element holding elements; a child with only text (or nothing) is a value.
bool HasElementChildren(const TXMLNode& node)
{
    // The first child alone decides, so an element that starts with a text node counts as a value
    // even when elements follow.
    const TXMLNode first = node.FirstChild();
    return !first.IsNull() && first.IsElement();
}

QByteArray ItemClassName(const QByteArray& arrayTypeName)
{
    // The suffix is cut by its length of five characters: "TRowArray" gives "TRow", and a name
    // without the suffix is used as it is.
    QByteArray name = arrayTypeName;
    if (name.endsWith("Array"))
        name.chop(5);
    return name;
}

} // namespace

// ---- TSWPSerializer ----

TSWPSerializer::TSWPSerializer(const TWIPEContainer& container)
{
    m_doc.Document->SetEncoding("UTF-8");
    Top = m_doc.Document->AddChild(container.ClassName());
    Serialize(&container, Top);
}

void TSWPSerializer::Serialize(const TWIPEContainer* object, const TXMLNode& element)
{
    if (!object)
        return;
    TXMLNode parent = element;
    const TWIPEClassInfo& info = object->ClassInfo();
    for (const TWIPEPropertyInfo* property : info.AllProperties()) {
        switch (property->Kind) {
        case TWIPEPropertyKind::Object: {
            const TXMLNode child = parent.AddChild(property->Name);
            // The child element is added before the object is fetched, so a null object still
            // leaves its empty element behind.
            const TWIPEContainerPtr nested = property->GetObject(*object);
            Serialize(nested.get(), child);
            break;
        }
        case TWIPEPropertyKind::Array: {
            const TWIPEMethodInfo* getter = info.FindMethod("Get" + property->Name);
            if (!getter || !getter->Get)
                throw ESWPError("Get-Method not found for array-property: " + Qualified(info, property->Name));
            // An empty array writes no element at all, whereas a null item writes an empty one and
            // so keeps its place among the others.
            for (const TWIPEContainerPtr& item : getter->Get(*object)) {
                const TXMLNode child = parent.AddChild(property->Name);
                Serialize(item.get(), child);
            }
            break;
        }
        default: {
            TXMLNode child = parent.AddChild(property->Name);
            const QString text = property->GetText(*object);
            if (!text.isEmpty())
                child.SetText(text);
            break;
        }
        }
    }
}

// ---- TSWPDeserializer ----

TSWPDeserializer::TSWPDeserializer(const TXMLNode& element)
{
    const QByteArray name = element.NodeName();
    // A node that is not an element gets no lookup and ends in the same error as an unknown class
    // name.
    const TWIPEClassInfo* info = element.IsElement() ? FindWIPEContainerClass(name) : nullptr;
    if (!info)
        RaiseNoClass(name);
    TWIPEContainerPtr result = info->Create();
    Deserialize(element, *result);
    // The source text is kept for the top container alone; nested ones are filled by the
    // recursion, which does not set it.
    result->XmlText = GetNodeXML(element);
    Result = std::move(result);
}

void TSWPDeserializer::Deserialize(const TXMLNode& element, TWIPEContainer& object)
{
    const TWIPEClassInfo& info = object.ClassInfo();
    TXMLNode child = element.FirstChild();
    while (!child.IsNull()) {
        const QByteArray name = child.NodeName();
        const TWIPEPropertyInfo* property = child.IsElement() ? info.FindProperty(name) : nullptr;
        if (!property) {
            child = child.NextSibling();
            continue;
        }
        if (!HasElementChildren(child)) {
            // A value; an object or array property given no elements keeps what it has.
            if (property->IsScalar()) {
                // A conversion error is replaced by one that names the class and property, and it
                // ends the whole read.
                try {
                    property->SetText(object, child.NodeValue());
                } catch (const std::exception&) {
                    throw ESWPError("Could not set value for property: " + Qualified(info, name));
                }
            }
            child = child.NextSibling();
            continue;
        }
        if (property->Kind == TWIPEPropertyKind::Array) {
            const QByteArray itemClassName = ItemClassName(property->TypeName);
            const TWIPEClassInfo* itemClass = FindWIPEContainerClass(itemClassName);
            if (!itemClass)
                RaiseNoClass(itemClassName);
            TWIPEContainerArray items;
            TXMLNode last = child;
            // The run starts at the first sibling that holds elements and ends at the first node
            // with another name. An empty element inside the run still becomes an item, with its
            // properties as created. For siblings Row, Row, Note, the setter gets two items and
            // reading goes on at Note.
            for (TXMLNode item = child; !item.IsNull() && item.NodeName() == name; item = item.NextSibling()) {
                TWIPEContainerPtr entry = itemClass->Create();
                Deserialize(item, *entry);
                items.push_back(std::move(entry));
                last = item;
            }
            // The accessor name uses the property's declared spelling, because the element's own
            // may differ in letter case.
            const TWIPEMethodInfo* setter = info.FindMethod("Set" + property->Name);
            if (!setter || !setter->Set)
                throw ESWPError("Set-Method not found for array-property: " + Qualified(info, property->Name));
            setter->Set(object, items);
            // Continuing behind the last collected sibling keeps the items from being read again
            // as a new, shorter array.
            child = last.NextSibling();
            continue;
        }
        if (property->Kind == TWIPEPropertyKind::Object) {
            // A fresh object is filled and then handed over, so a repeated element replaces the
            // earlier object instead of merging with it, and a failure inside leaves the property
            // untouched.
            TWIPEContainerPtr nested = property->ObjectClass().Create();
            Deserialize(child, *nested);
            property->SetObject(object, std::move(nested));
        }
        // A scalar property given elements is left as it is.
        child = child.NextSibling();
    }
}

// ---- TSWPRequest ----

TSWPRequest::TSWPRequest(const QByteArray& action, const TSWPSerializer& payload)
{
    Document->SetEncoding("UTF-8");
    Root = Document->AddChild("wipeRequest");
    Root.SetAttribute("action", Utf8ToWide(action));
    // The payload's element belongs to the serializer's document, so the request takes a copy and
    // does not depend on the serializer afterwards.
    Root.AppendClone(payload.Top);
}

QByteArray TSWPRequest::XMLText() const { return GetXMLText(*Document); }

// ---- TSWPResponse ----

TSWPResponse::TSWPResponse(const QByteArray& text) { Load(text); }

TSWPResponse::TSWPResponse(QIODevice& stream) { Load(stream.readAll()); }

void TSWPResponse::Load(const QByteArray& text)
{
    Document = TXMLDocument::Parse(text);
    // Taking the last node passes over a declaration or comment that stands before the root
    // element.
    Root = Document->DocumentNode().LastChild();
    Payload = Root.FirstChild();
}

} // namespace woc
