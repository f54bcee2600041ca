#pragma once
// The WIPE wire format: containers to XML and back, and the request and answer documents.
//
// Writing: a container becomes an element named like its class; each property, inherited ones
// first, an element named like the property. A nested container is an element of the
// property's name (empty when there is none); an array is one element of the property's name
// per item, without a wrapper, reached through the class's published "Get" accessor; scalars
// are their text (Booleans "True"/"False", byte texts decoded), an empty value an empty element.
//
// Reading: the class of the top element is looked up in the registry ignoring letter case,
// properties likewise; children that name no property are skipped, properties without a child
// keep their zero value. Consecutive siblings of one array property's name (compared exactly)
// make one array, handed over through the published "Set" accessor; a later run of the same
// name replaces it.
//
// Failures raise ESWPError with the wire's messages. Every object here belongs to one thread.

#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"
#include "ordering/wipe/wipe_container.h"

#include <QByteArray>

#include <memory>

class QIODevice;

namespace woc {

class TSWPSerializer {
public:
    // Serializes the container at once; Top is its element in the serializer's own document
    // (UTF-8, indented by two blanks).
    explicit TSWPSerializer(const TWIPEContainer& container);
    TSWPSerializer(const TSWPSerializer&) = delete;
    TSWPSerializer& operator=(const TSWPSerializer&) = delete;

    // Appends the object's properties to the element; nothing for no object.
    static void Serialize(const TWIPEContainer* object, const TXMLNode& element);

    TXMLNode Top;

private:
    TXMLDoc m_doc;
};

class TSWPDeserializer {
public:
    // Makes a container of the class the element names and reads the element into it; Result
    // keeps the element's XML text (UTF-8) in XmlText.
    explicit TSWPDeserializer(const TXMLNode& element);

    // Reads the element's children into the object's properties.
    static void Deserialize(const TXMLNode& element, TWIPEContainer& object);

    // Result as the class the caller expects; none when it is another class.
    template <class T>
    std::shared_ptr<T> ResultAs() const
    {
        return std::dynamic_pointer_cast<T>(Result);
    }

    TWIPEContainerPtr Result;
};

// A request: the root "wipeRequest" with the attribute "action" and the container's element as
// its only child.
class TSWPRequest : public TXMLDoc {
public:
    TSWPRequest(const QByteArray& action, const TSWPSerializer& payload);
    // The text to post: declaration (UTF-8) and the indented request.
    QByteArray XMLText() const;

    TXMLNode Root;
};

// An answer: Root is the last node of the document, Payload the first child of Root (the
// container's element). Raises EXMLParseError for text that does not parse.
class TSWPResponse : public TXMLDoc {
public:
    explicit TSWPResponse(const QByteArray& text);
    explicit TSWPResponse(QIODevice& stream);

    TXMLNode Root;
    TXMLNode Payload;

private:
    void Load(const QByteArray& text);
};

} // namespace woc
