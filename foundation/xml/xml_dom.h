#pragma once
// The XML document object model of the program: a document that owns its tree, and node handles
// into it. The parser and serialiser beneath are libxml2; only xml_dom.cpp includes it.
//
// A TXMLNode is a light handle (like a DOM interface pointer without reference counting): it stays
// valid while its document lives and the node is in it. Attribute and child order are kept as read
// and as written. Names are UTF-8 byte strings, values wide strings.

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

struct _xmlNode;
struct _xmlDoc;

namespace woc {

class TXMLDocument;

// A document that is not well-formed (or not decodable in its declared encoding).
class EXMLParseError : public std::runtime_error {
public:
    EXMLParseError(const std::string& message, int line, int column)
        : std::runtime_error(message), Line(line), Column(column)
    {
    }
    int Line;
    int Column;
};

// Misuse of the object model (reading the value of an element with mixed content, a second
// document element, an unknown output encoding).
class EXMLDocError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Node kinds, numbered as the DOM numbers them.
enum class TXMLNodeType {
    Unknown = 0,
    Element = 1,
    Attribute = 2,
    Text = 3,
    CData = 4,
    EntityRef = 5,
    Entity = 6,
    ProcessingInstruction = 7,
    Comment = 8,
    Document = 9,
    DocumentType = 10,
    DocumentFragment = 11,
    Notation = 12,
};

class TXMLNode {
public:
    TXMLNode() = default;
    explicit TXMLNode(_xmlNode* node) : m_node(node) {}

    bool IsNull() const { return m_node == nullptr; }
    explicit operator bool() const { return m_node != nullptr; }
    friend bool operator==(const TXMLNode& a, const TXMLNode& b) { return a.m_node == b.m_node; }
    _xmlNode* Handle() const { return m_node; }

    TXMLNodeType NodeType() const;
    bool IsElement() const { return NodeType() == TXMLNodeType::Element; }
    // Qualified name of elements and attributes; "#text", "#cdata-section", "#comment",
    // "#document" for the others, a processing instruction's target.
    QByteArray NodeName() const;
    TXMLDocument* OwnerDocument() const;
    // The parent node (the element of an attribute; the document node above the top element).
    TXMLNode ParentNode() const;

    // The value: the text of a text, CDATA, comment or processing-instruction node, the value of
    // an attribute. An element's value is its text when it holds a single text (IsTextElement),
    // empty when it holds nothing; any other element raises EXMLDocError.
    QString NodeValue() const;
    void SetNodeValue(const QString& value);
    // An element whose only child is one text or CDATA node.
    bool IsTextElement() const;
    // All text below the node, concatenated.
    QString Text() const;
    // Replaces an element's children by one text node (none for an empty text).
    void SetText(const QString& text);

    bool HasChildNodes() const;
    int ChildCount() const;
    TXMLNode Child(int index) const; // none when out of range
    QList<TXMLNode> ChildNodes() const;
    TXMLNode FirstChild() const;
    TXMLNode LastChild() const;
    TXMLNode NextSibling() const;
    TXMLNode PreviousSibling() const;
    // The first child whose NodeName is exactly `name`, or none.
    TXMLNode FindChild(const QByteArray& name) const;
    // A new element appended as the last child.
    TXMLNode AddChild(const QByteArray& name);
    TXMLNode AddText(const QString& text);
    TXMLNode AddComment(const QString& text);
    // A deep copy of `source` (from any document) appended as the last child.
    TXMLNode AppendClone(const TXMLNode& source);
    // Deletes a child and its subtree; handles to them become invalid.
    void DeleteChild(int index);
    void RemoveChild(const TXMLNode& child);

    bool HasAttributes() const;
    int AttributeCount() const;
    TXMLNode AttributeNode(int index) const; // none when out of range
    TXMLNode FindAttribute(const QByteArray& name) const;
    bool HasAttribute(const QByteArray& name) const { return !FindAttribute(name).IsNull(); }
    // The value, or nullopt when the attribute is absent.
    std::optional<QString> Attribute(const QByteArray& name) const;
    QString GetAttribute(const QByteArray& name, const QString& def = {}) const;
    // Adds the attribute at the end, or replaces the value of an existing one in place.
    void SetAttribute(const QByteArray& name, const QString& value);
    bool RemoveAttribute(const QByteArray& name);

private:
    _xmlNode* m_node = nullptr;
};

class TXMLDocument {
public:
    // An empty document, version "1.0", no encoding named.
    TXMLDocument();
    ~TXMLDocument();
    TXMLDocument(const TXMLDocument&) = delete;
    TXMLDocument& operator=(const TXMLDocument&) = delete;

    // Parses a document; the encoding is detected from a byte-order mark or the declaration.
    // Whitespace-only text between elements is dropped. No network or external entity access;
    // a document that declares any entity (the program's documents declare none) is refused.
    // With `forceUtf8` the bytes are read as UTF-8 whatever the declaration names.
    // Raises EXMLParseError.
    static std::unique_ptr<TXMLDocument> Parse(const QByteArray& data, bool forceUtf8 = false);

    bool IsEmpty() const; // no node at all
    TXMLNode DocumentNode() const;
    TXMLNode DocumentElement() const;
    // Makes the top element; raises EXMLDocError when there is one already.
    TXMLNode AddChild(const QByteArray& name);

    QByteArray Version() const;
    void SetVersion(const QByteArray& version);
    QByteArray Encoding() const; // empty when the declaration names none
    void SetEncoding(const QByteArray& encoding);
    // -1: not named, 0: "no", 1: "yes".
    int Standalone() const;
    void SetStandalone(int standalone);

    // Serialised in the document's encoding (UTF-8 when none is named), beginning with the
    // declaration line; indented by two blanks per level when `indent`. Empty for an empty
    // document. Raises EXMLDocError for an encoding that cannot be written.
    QByteArray Save(bool indent) const;
    // Serialised in the given encoding, which the declaration then names.
    QByteArray SaveAs(const QByteArray& encoding, bool indent) const;
    // Some text node holds white space only (the kind a parse without blanks drops).
    bool HasBlankText() const;

    // Whether GetXMLText indents by itself (set for documents made by TXMLDoc).
    bool AutoIndent = false;

    _xmlDoc* Handle() const { return m_doc; }

private:
    explicit TXMLDocument(_xmlDoc* doc);
    _xmlDoc* m_doc = nullptr;
};

// Transforms the source document with the XSL 1.0 style sheet document and returns the result
// text (a declaration in it names UTF-8). The sheet may read no other file or document, write no
// file, make no folder and reach no network: a sheet that tries fails. Raises EXMLDocError with
// the transformer's own text.
QString TransformXMLDocument(const TXMLDocument& source, const TXMLDocument& styleSheet);

// The XML text of one node and its subtree, without declaration, as UTF-8 (what a container
// read from a message keeps of its element); empty for no node.
QByteArray GetNodeXML(const TXMLNode& node);

} // namespace woc
