// The only unit that includes libxml2 and libxslt.
#include "foundation/xml/xml_dom.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include <climits>
#include <mutex>

namespace woc {

namespace {

// The pointer lives only as long as the byte array, so a call such as X(text.toUtf8()) holds until
// the end of that full expression. libxml2 reads it as a C string, up to the first zero byte.
const xmlChar* X(const QByteArray& text) { return reinterpret_cast<const xmlChar*>(text.constData()); }

// Copies the text; a null pointer gives an empty array, so absent and empty strings look alike to
// callers.
QByteArray Bytes(const xmlChar* text)
{
    return text ? QByteArray(reinterpret_cast<const char*>(text)) : QByteArray();
}

QString Wide(const xmlChar* text)
{
    return text ? QString::fromUtf8(reinterpret_cast<const char*>(text)) : QString();
}

// Takes a string that libxml2 allocated for the caller.
QString TakeWide(xmlChar* text)
{
    // The copy has to be made before the libxml2 string is released.
    QString result = Wide(text);
    if (text)
        xmlFree(text);
    return result;
}

void SilentGenericError(void*, const char*, ...) {}

// Runs before the first use of the library in the document constructor, Parse, GetNodeXML and the
// transformation; repeated calls cost one flag check.
void EnsureLibxml()
{
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        // Errors reach callers as exceptions; nothing is printed to stderr.
        xmlThrDefSetGenericErrorFunc(nullptr, SilentGenericError);
        // The call above sets the default for threads that come later; this one sets the handler
        // of the thread running now.
        xmlSetGenericErrorFunc(nullptr, SilentGenericError);
    });
}

xmlAttr* AsAttr(xmlNode* node) { return reinterpret_cast<xmlAttr*>(node); }

// No document the program reads needs an entity of its own (the lab's answers, its cached
// data and the shipped files declare none), while nested internal entities read as text grow
// without a bound the parser watches. A declaration ends the parse.
constexpr char kEntityDeclarationRefused[] = "The XML document declares entities, which are not accepted";

// Set by the refusal for the parse running on this thread.
thread_local bool t_entityRefused = false;

// Stands in for the parser's own entity handler, so the declared entity is not recorded. Clearing
// wellFormed makes Parse reject the document, and the thread flag tells it which message to use.
// Predefined entities such as &amp; need no declaration and stay usable.
void RefuseEntityDeclaration(void* context, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
    ctxt->wellFormed = 0;
    t_entityRefused = true;
    xmlStopParser(ctxt);
}

// Nodes whose children are their own (entity references share the entity's tree; DTDs hold
// declarations).
bool HasOwnChildren(const xmlNode* node)
{
    switch (node->type) {
    case XML_ELEMENT_NODE:
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE:
    case XML_DOCUMENT_FRAG_NODE:
        return true;
    // Attributes end here too, although libxml2 keeps their value in child text nodes: that value
    // is read through NodeValue and does not show up as a child.
    default:
        return false;
    }
}

// The start of the child walks below; a null node or a kind without children of its own gives
// null, so those loops simply do not run.
xmlNode* FirstOwnChild(const xmlNode* node) { return node && HasOwnChildren(node) ? node->children : nullptr; }

// Prefix and local name are stored apart by the parser: prefix "xs" and name "element" give
// "xs:element". A default namespace has no prefix and leaves the local name alone.
QByteArray QualifiedName(const xmlChar* name, const xmlNs* ns)
{
    if (ns && ns->prefix)
        return Bytes(ns->prefix) + ':' + Bytes(name);
    return Bytes(name);
}

QByteArray AttrName(const xmlAttr* attr) { return QualifiedName(attr->name, attr->ns); }

// Whether the attribute's qualified name is `name`, without building it: a lookup runs for every
// attribute written or read, over every attribute the element already has.
bool AttrNameIs(const xmlAttr* attr, const QByteArray& name)
{
    // For "xml:lang" the sizes are 3 + 1 + 4 = 8. The size test comes first, so the index of the
    // colon is in range and prefix and local part cannot overlap.
    const QByteArrayView local(reinterpret_cast<const char*>(attr->name));
    if (attr->ns == nullptr || attr->ns->prefix == nullptr)
        return local == QByteArrayView(name);
    const QByteArrayView prefix(reinterpret_cast<const char*>(attr->ns->prefix));
    return name.size() == prefix.size() + 1 + local.size() && name.startsWith(prefix) && name.at(prefix.size()) == ':'
           && name.endsWith(local);
}

// Guards the creation of elements and attributes, since the libxml2 constructors take the name as
// given. One colon is accepted ("a:b"); a blank inside or a digit in front raises.
void CheckName(const QByteArray& name)
{
    if (name.isEmpty() || xmlValidateQName(X(name), 0) != 0)
        throw EXMLDocError("Invalid XML name: \"" + name.toStdString() + "\"");
}

// Looks the converter up only to prove that it exists, then releases it. Doing this before the
// dump gives an error that names the encoding.
void CheckEncoding(const QByteArray& encoding)
{
    xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(encoding.constData());
    if (!handler)
        throw EXMLDocError("Unsupported XML encoding: \"" + encoding.toStdString() + "\"");
    xmlCharEncCloseFunc(handler);
}

// Shared by Save and SaveAs. An encoding passed in wins over the document's own one, and UTF-8
// comes last; a document without any node gives an empty text.
QByteArray Dump(xmlDoc* doc, const QByteArray& encoding, bool indent)
{
    if (!doc->children)
        return {};
    // A document that names no encoding is written as UTF-8 (the XML default) and its
    // declaration keeps naming none.
    const bool named = !encoding.isEmpty() || doc->encoding;
    const QByteArray used = !encoding.isEmpty() ? encoding : doc->encoding ? Bytes(doc->encoding) : QByteArray("UTF-8");
    CheckEncoding(used);
    xmlChar* mem = nullptr;
    int size = 0;
    // The buffer is allocated by libxml2 and stays null on failure; it is copied and then freed
    // with xmlFree.
    xmlDocDumpFormatMemoryEnc(doc, &mem, &size, used.constData(), indent ? 1 : 0);
    if (!mem)
        throw EXMLDocError("The XML document could not be written");
    QByteArray out(reinterpret_cast<const char*>(mem), size);
    xmlFree(mem);
    // The removed piece, the leading blank included, is 17 characters long, so <?xml version="1.0"
    // encoding="UTF-8"?> becomes <?xml version="1.0"?>. The test against the end of the
    // declaration keeps the same words further down in the document untouched.
    if (!named && out.startsWith("<?xml")) {
        const qsizetype end = out.indexOf("?>");
        const qsizetype at = out.indexOf(" encoding=\"UTF-8\"");
        if (at > 0 && at < end)
            out.remove(at, 17);
    }
    return out;
}

// The document owns these strings and frees them with xmlFree, so the new value has to be a
// libxml2 copy. An empty value stores null, which Dump reads as "names no encoding".
void ReplaceString(const xmlChar*& field, const QByteArray& value)
{
    if (field)
        xmlFree(const_cast<xmlChar*>(field));
    field = value.isEmpty() ? nullptr : xmlStrdup(X(value));
}

} // namespace

// ---- TXMLNode ----

TXMLNodeType TXMLNode::NodeType() const
{
    if (!m_node)
        return TXMLNodeType::Unknown;
    switch (m_node->type) {
    case XML_ELEMENT_NODE: return TXMLNodeType::Element;
    case XML_ATTRIBUTE_NODE: return TXMLNodeType::Attribute;
    case XML_TEXT_NODE: return TXMLNodeType::Text;
    case XML_CDATA_SECTION_NODE: return TXMLNodeType::CData;
    case XML_ENTITY_REF_NODE: return TXMLNodeType::EntityRef;
    case XML_ENTITY_NODE: return TXMLNodeType::Entity;
    case XML_PI_NODE: return TXMLNodeType::ProcessingInstruction;
    case XML_COMMENT_NODE: return TXMLNodeType::Comment;
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE: return TXMLNodeType::Document;
    case XML_DOCUMENT_TYPE_NODE:
    case XML_DTD_NODE: return TXMLNodeType::DocumentType;
    case XML_DOCUMENT_FRAG_NODE: return TXMLNodeType::DocumentFragment;
    case XML_NOTATION_NODE: return TXMLNodeType::Notation;
    default: return TXMLNodeType::Unknown;
    }
}

QByteArray TXMLNode::NodeName() const
{
    if (!m_node)
        return {};
    switch (m_node->type) {
    case XML_ELEMENT_NODE: return QualifiedName(m_node->name, m_node->ns);
    case XML_ATTRIBUTE_NODE: return AttrName(AsAttr(m_node));
    case XML_TEXT_NODE: return QByteArrayLiteral("#text");
    case XML_CDATA_SECTION_NODE: return QByteArrayLiteral("#cdata-section");
    case XML_COMMENT_NODE: return QByteArrayLiteral("#comment");
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE: return QByteArrayLiteral("#document");
    case XML_DOCUMENT_FRAG_NODE: return QByteArrayLiteral("#document-fragment");
    // For a processing instruction this is its target.
    default: return Bytes(m_node->name);
    }
}

// Finds the wrapper through the _private pointer that both TXMLDocument constructors set; a
// libxml2 document without a wrapper gives null.
TXMLDocument* TXMLNode::OwnerDocument() const
{
    if (!m_node)
        return nullptr;
    xmlDoc* doc = m_node->type == XML_DOCUMENT_NODE ? reinterpret_cast<xmlDoc*>(m_node) : m_node->doc;
    return doc ? static_cast<TXMLDocument*>(doc->_private) : nullptr;
}

// The parent of the root element is the document node, and the parent of an attribute is the
// element that carries it.
TXMLNode TXMLNode::ParentNode() const
{
    return TXMLNode(m_node ? m_node->parent : nullptr);
}

// True for exactly one child, which is text or CDATA: first and last child are the same node. <a/>
// and <a>x<b/></a> both give false.
bool TXMLNode::IsTextElement() const
{
    return m_node && m_node->type == XML_ELEMENT_NODE && m_node->children && m_node->children == m_node->last
        && (m_node->children->type == XML_TEXT_NODE || m_node->children->type == XML_CDATA_SECTION_NODE);
}

QString TXMLNode::NodeValue() const
{
    if (!m_node)
        return {};
    switch (m_node->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
        return Wide(m_node->content);
    case XML_ATTRIBUTE_NODE:
        // An attribute value may be spread over several child nodes, so libxml2 joins them into a
        // new string that TakeWide frees.
        return TakeWide(xmlNodeGetContent(m_node));
    case XML_ELEMENT_NODE:
        if (!m_node->children)
            return {};
        if (IsTextElement())
            return Wide(m_node->children->content);
        // Text mixed with elements or comments, or a lone child element, has no single value.
        // Text() reads such elements without raising.
        throw EXMLDocError("Element \"" + NodeName().toStdString() + "\" does not contain a single text node");
    default:
        return {};
    }
}

void TXMLNode::SetNodeValue(const QString& value)
{
    if (!m_node)
        return;
    const QByteArray utf8 = value.toUtf8();
    switch (m_node->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
        xmlNodeSetContent(m_node, X(utf8)); // stored as it is for these kinds
        break;
    case XML_ATTRIBUTE_NODE: {
        // The value is written through the owning element: libxml2 finds the attribute by name and
        // namespace and replaces its content, so this handle stays valid. An attribute without an
        // element is left as it is.
        xmlAttr* attr = AsAttr(m_node);
        if (attr->parent)
            xmlSetNsProp(attr->parent, attr->ns, attr->name, X(utf8));
        break;
    }
    case XML_ELEMENT_NODE:
        SetText(value);
        break;
    default:
        break;
    }
}

// Joins the text of all descendants of an element: <a>x<b>y</b></a> gives "xy", where NodeValue
// raises.
QString TXMLNode::Text() const
{
    if (!m_node)
        return {};
    return TakeWide(xmlNodeGetContent(m_node));
}

void TXMLNode::SetText(const QString& text)
{
    if (!m_node)
        return;
    // Other kinds go to SetNodeValue, which sends only elements back here; this split by kind
    // keeps the two methods from calling each other endlessly.
    if (m_node->type != XML_ELEMENT_NODE) {
        SetNodeValue(text);
        return;
    }
    // Removes child elements as well as text, so handles to them are invalid afterwards;
    // attributes stay. Each node is unlinked before it is freed, which also moves m_node->children
    // on to the next one and ends the loop.
    while (xmlNode* child = m_node->children) {
        xmlUnlinkNode(child);
        xmlFreeNode(child);
    }
    // The text node takes raw text, so "&" and "<" need no escaping here; they are escaped when
    // the document is written. An empty text leaves the element without children.
    if (!text.isEmpty())
        xmlAddChild(m_node, xmlNewDocText(m_node->doc, X(text.toUtf8())));
}

bool TXMLNode::HasChildNodes() const { return FirstOwnChild(m_node) != nullptr; }

int TXMLNode::ChildCount() const
{
    int n = 0;
    for (xmlNode* c = FirstOwnChild(m_node); c; c = c->next)
        ++n;
    return n;
}

// Walks from the first child, so a loop over indexes costs quadratic time; ChildNodes or
// NextSibling avoid that. An index past the end gives a null node.
TXMLNode TXMLNode::Child(int index) const
{
    if (index < 0)
        return {};
    xmlNode* c = FirstOwnChild(m_node);
    for (; c && index > 0; c = c->next)
        --index;
    return TXMLNode(c);
}

// The list is a snapshot: children may be added or removed while going through it, but the handle
// of a removed child must not be used again.
QList<TXMLNode> TXMLNode::ChildNodes() const
{
    QList<TXMLNode> list;
    for (xmlNode* c = FirstOwnChild(m_node); c; c = c->next)
        list.append(TXMLNode(c));
    return list;
}

TXMLNode TXMLNode::FirstChild() const { return TXMLNode(FirstOwnChild(m_node)); }

TXMLNode TXMLNode::LastChild() const
{
    return TXMLNode(m_node && HasOwnChildren(m_node) ? m_node->last : nullptr);
}

TXMLNode TXMLNode::NextSibling() const
{
    if (!m_node)
        return {};
    // Attributes form a list of their own, so the neighbour of an attribute is another attribute
    // and not a child element.
    if (m_node->type == XML_ATTRIBUTE_NODE)
        return TXMLNode(reinterpret_cast<xmlNode*>(AsAttr(m_node)->next));
    return TXMLNode(m_node->next);
}

TXMLNode TXMLNode::PreviousSibling() const
{
    if (!m_node)
        return {};
    if (m_node->type == XML_ATTRIBUTE_NODE)
        return TXMLNode(reinterpret_cast<xmlNode*>(AsAttr(m_node)->prev));
    return TXMLNode(m_node->prev);
}

// Compares the qualified name exactly, case included. As NodeName serves other kinds too, "#text"
// finds the first text child.
TXMLNode TXMLNode::FindChild(const QByteArray& name) const
{
    for (xmlNode* c = FirstOwnChild(m_node); c; c = c->next)
        if (TXMLNode(c).NodeName() == name)
            return TXMLNode(c);
    return {};
}

TXMLNode TXMLNode::AddChild(const QByteArray& name)
{
    if (!m_node)
        return {};
    // The document wrapper adds the root itself, because it has to refuse a second one.
    if (m_node->type == XML_DOCUMENT_NODE) {
        TXMLDocument* doc = OwnerDocument();
        return doc ? doc->AddChild(name) : TXMLNode();
    }
    if (!HasOwnChildren(m_node))
        throw EXMLDocError("Cannot add an element to a node of this kind");
    CheckName(name);
    // No namespace is looked up: a name such as "a:b" is stored whole as the local name, and
    // NodeName gives it back unchanged.
    xmlNode* child = xmlNewDocNode(m_node->doc, nullptr, X(name), nullptr);
    return TXMLNode(xmlAddChild(m_node, child));
}

// After a merge the returned node is the older one with both texts: adding "ab" and then "cd"
// leaves one node "abcd".
TXMLNode TXMLNode::AddText(const QString& text)
{
    if (!m_node || m_node->type != XML_ELEMENT_NODE)
        return {};
    // Appending beside an existing text node merges the two.
    return TXMLNode(xmlAddChild(m_node, xmlNewDocText(m_node->doc, X(text.toUtf8()))));
}

TXMLNode TXMLNode::AddComment(const QString& text)
{
    // A comment may also stand directly below the document node, beside the root element.
    if (!m_node || !HasOwnChildren(m_node))
        return {};
    xmlNode* comment = xmlNewDocComment(m_node->doc, X(text.toUtf8()));
    return TXMLNode(xmlAddChild(m_node, comment));
}

TXMLNode TXMLNode::AppendClone(const TXMLNode& source)
{
    if (!m_node || !source.m_node || !HasOwnChildren(m_node))
        return {};
    switch (source.m_node->type) {
    case XML_ELEMENT_NODE:
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
    case XML_ENTITY_REF_NODE:
        break;
    default:
        throw EXMLDocError("Only elements and character data can be copied");
    }
    // Comments and processing instructions may be repeated at the top of a document, but an
    // element only once.
    if (m_node->type == XML_DOCUMENT_NODE && source.m_node->type == XML_ELEMENT_NODE
        && xmlDocGetRootElement(reinterpret_cast<xmlDoc*>(m_node)))
        throw EXMLDocError("Only one root element allowed");
    // The deep copy is finished before it is linked in, so the source may come from another
    // document or even be this node itself.
    xmlNode* copy = xmlDocCopyNode(source.m_node, m_node->doc, 1);
    if (!copy)
        throw EXMLDocError("The node could not be copied");
    // A copied text merges with a text node at the end, as in AddText.
    return TXMLNode(xmlAddChild(m_node, copy));
}

void TXMLNode::DeleteChild(int index)
{
    // An index out of range gives a null child, which RemoveChild ignores.
    RemoveChild(Child(index));
}

void TXMLNode::RemoveChild(const TXMLNode& child)
{
    // An attribute also has the element as its parent, so it must be ruled out by kind: it is
    // released differently, through RemoveAttribute.
    if (!m_node || !child.m_node || child.m_node->parent != m_node || child.m_node->type == XML_ATTRIBUTE_NODE)
        return;
    // Frees the whole subtree; every handle into it is invalid afterwards. Unlinking comes first
    // because xmlFreeNode does not repair the neighbours' pointers.
    xmlUnlinkNode(child.m_node);
    xmlFreeNode(child.m_node);
}

bool TXMLNode::HasAttributes() const
{
    return m_node && m_node->type == XML_ELEMENT_NODE && m_node->properties;
}

int TXMLNode::AttributeCount() const
{
    if (!m_node || m_node->type != XML_ELEMENT_NODE)
        return 0;
    int n = 0;
    for (xmlAttr* a = m_node->properties; a; a = a->next)
        ++n;
    return n;
}

TXMLNode TXMLNode::AttributeNode(int index) const
{
    if (!m_node || m_node->type != XML_ELEMENT_NODE || index < 0)
        return {};
    xmlAttr* a = m_node->properties;
    for (; a && index > 0; a = a->next)
        --index;
    // The attribute travels as a plain node pointer, and its kind field tells methods to turn it
    // back with AsAttr.
    return TXMLNode(reinterpret_cast<xmlNode*>(a));
}

TXMLNode TXMLNode::FindAttribute(const QByteArray& name) const
{
    if (!m_node || m_node->type != XML_ELEMENT_NODE)
        return {};
    for (xmlAttr* a = m_node->properties; a; a = a->next)
        if (AttrNameIs(a, name))
            return TXMLNode(reinterpret_cast<xmlNode*>(a));
    return {};
}

// Keeps an absent attribute apart from an empty one: x="" gives an empty text, so GetAttribute
// falls back to its default only when x is missing.
std::optional<QString> TXMLNode::Attribute(const QByteArray& name) const
{
    const TXMLNode attr = FindAttribute(name);
    if (attr.IsNull())
        return std::nullopt;
    return attr.NodeValue();
}

QString TXMLNode::GetAttribute(const QByteArray& name, const QString& def) const
{
    return Attribute(name).value_or(def);
}

void TXMLNode::SetAttribute(const QByteArray& name, const QString& value)
{
    if (!m_node || m_node->type != XML_ELEMENT_NODE)
        return;
    const QByteArray utf8 = value.toUtf8();
    const TXMLNode existing = FindAttribute(name);
    if (!existing.IsNull()) {
        // Replaces the value in place with the stored name and namespace, so the attribute keeps
        // its position and its prefix and is not doubled.
        xmlAttr* attr = AsAttr(existing.m_node);
        xmlSetNsProp(m_node, attr->ns, attr->name, X(utf8));
        return;
    }
    CheckName(name);
    // A prefixed name is stored whole, without a namespace. AttrNameIs compares the full local
    // name in that case, so a later lookup still finds it.
    xmlNewProp(m_node, X(name), X(utf8));
}

bool TXMLNode::RemoveAttribute(const QByteArray& name)
{
    const TXMLNode attr = FindAttribute(name);
    if (attr.IsNull())
        return false;
    xmlRemoveProp(AsAttr(attr.m_node));
    // The attribute is already freed here; handles to it are invalid.
    return true;
}

// ---- TXMLDocument ----

TXMLDocument::TXMLDocument()
{
    EnsureLibxml();
    m_doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    if (!m_doc)
        throw std::bad_alloc();
    // OwnerDocument gets back to this object through the pointer, so the object has to stay at its
    // address as long as the tree lives.
    m_doc->_private = this;
}

// Takes over a finished libxml2 document, which must not be null; the destructor frees it.
TXMLDocument::TXMLDocument(_xmlDoc* doc) : m_doc(doc)
{
    m_doc->_private = this;
}

TXMLDocument::~TXMLDocument()
{
    // Frees the whole tree, so node handles must not be used after their document is gone.
    if (m_doc)
        xmlFreeDoc(m_doc);
}

std::unique_ptr<TXMLDocument> TXMLDocument::Parse(const QByteArray& data, bool forceUtf8)
{
    EnsureLibxml();
    // The parser takes the size as an int; a larger one would be cut by the cast below.
    if (data.size() > INT_MAX)
        throw EXMLParseError("The XML document is too large", 0, 0);
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt)
        throw std::bad_alloc();
    // No network access, and blank text the parser takes for mere indentation is dropped. Errors
    // are not reported through callbacks but stay readable in the context, where the failure
    // branch fetches them.
    int options = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    // For data that is already UTF-8 while its declaration may still name another encoding: the
    // declared one is ignored.
    if (forceUtf8)
        options |= XML_PARSE_IGNORE_ENC;
    // The handler belongs to this context alone and has to be in place before reading starts. The
    // flag is cleared because an earlier parse on this thread may have left it set.
    ctxt->sax->entityDecl = RefuseEntityDeclaration;
    t_entityRefused = false;
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt, data.constData(), static_cast<int>(data.size()), nullptr,
                                      forceUtf8 ? "UTF-8" : nullptr, options);
    // The document counts only when a tree came back and the context is still marked well-formed.
    if (!doc || !ctxt->wellFormed) {
        std::string message = "The XML document is not well-formed";
        int line = 0;
        int column = 0;
        if (t_entityRefused) {
            // A refusal is no syntax error of the parser, so its line comes from the current
            // input; the column stays 0.
            line = ctxt->input ? ctxt->input->line : 0;
            message = "Line " + std::to_string(line) + ": " + kEntityDeclarationRefused;
        } else if (const xmlError* err = xmlCtxtGetLastError(ctxt); err && err->message) {
            line = err->line;
            column = err->int2;
            QByteArray text = QByteArray(err->message).trimmed();
            message = "Line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + text.toStdString();
        }
        if (doc)
            xmlFreeDoc(doc);
        // The error record belongs to the context, so its text has to be copied before this call.
        xmlFreeParserCtxt(ctxt);
        throw EXMLParseError(message, line, column);
    }
    xmlFreeParserCtxt(ctxt);
    return std::unique_ptr<TXMLDocument>(new TXMLDocument(doc));
}

// A document holding just a comment is not empty, although DocumentElement gives a null node for
// it.
bool TXMLDocument::IsEmpty() const { return m_doc->children == nullptr; }

TXMLNode TXMLDocument::DocumentNode() const { return TXMLNode(reinterpret_cast<xmlNode*>(m_doc)); }

TXMLNode TXMLDocument::DocumentElement() const { return TXMLNode(xmlDocGetRootElement(m_doc)); }

TXMLNode TXMLDocument::AddChild(const QByteArray& name)
{
    if (xmlDocGetRootElement(m_doc))
        throw EXMLDocError("Only one root element allowed");
    CheckName(name);
    xmlNode* root = xmlNewDocNode(m_doc, nullptr, X(name), nullptr);
    // Comments or instructions added earlier stay in front of the new root.
    xmlDocSetRootElement(m_doc, root);
    return TXMLNode(root);
}

QByteArray TXMLDocument::Version() const { return Bytes(m_doc->version); }

void TXMLDocument::SetVersion(const QByteArray& version) { ReplaceString(m_doc->version, version); }

QByteArray TXMLDocument::Encoding() const { return Bytes(m_doc->encoding); }

void TXMLDocument::SetEncoding(const QByteArray& encoding) { ReplaceString(m_doc->encoding, encoding); }

// libxml2 has two negative values, for a missing declaration and for one that does not mention
// standalone; both are reported as -1.
int TXMLDocument::Standalone() const { return m_doc->standalone < 0 ? -1 : m_doc->standalone; }

void TXMLDocument::SetStandalone(int standalone) { m_doc->standalone = standalone < 0 ? -1 : (standalone ? 1 : 0); }

QByteArray TXMLDocument::Save(bool indent) const { return Dump(m_doc, {}, indent); }

bool TXMLDocument::HasBlankText() const
{
    // Walked without recursion: a deep document does not run the stack out.
    xmlNode* node = m_doc->children;
    while (node) {
        // CDATA does not count, and neither does text with any other character in it.
        if (node->type == XML_TEXT_NODE && xmlIsBlankNode(node))
            return true;
        if (node->type == XML_ELEMENT_NODE && node->children) {
            node = node->children;
            continue;
        }
        // Climbs until a node has a following sibling. In <a><b>x</b><c/></a> the walk goes from x
        // up to b and on to c; from c it climbs to a, whose parent is the document, so the node
        // becomes null and the walk ends.
        while (node && !node->next)
            node = node->parent && node->parent != reinterpret_cast<xmlNode*>(m_doc) ? node->parent : nullptr;
        if (node)
            node = node->next;
    }
    return false;
}

// The given encoding overrides the document's own for this text only; an empty one behaves like
// Save.
QByteArray TXMLDocument::SaveAs(const QByteArray& encoding, bool indent) const
{
    return Dump(m_doc, encoding, indent);
}

QByteArray GetNodeXML(const TXMLNode& node)
{
    if (node.IsNull())
        return {};
    EnsureLibxml();
    xmlBuffer* buffer = xmlBufferCreate();
    if (!buffer)
        throw EXMLDocError("The XML node could not be written");
    xmlSaveCtxt* context = xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_NO_DECL | XML_SAVE_AS_XML);
    if (!context) {
        xmlBufferFree(buffer);
        throw EXMLDocError("The XML node could not be written");
    }
    // libxml2 writes characters above ASCII in attributes as character references when the
    // document names no encoding; the text is UTF-8 either way, so it is named for the write.
    xmlDoc* doc = node.Handle()->doc;
    // The document itself is changed during the write, so no other thread may use it meanwhile.
    const bool unnamed = doc && !doc->encoding;
    if (unnamed)
        doc->encoding = xmlStrdup(X("UTF-8"));
    xmlSaveTree(context, node.Handle());
    // Closing flushes the pending output and frees the save context; the buffer is complete only
    // from here on.
    xmlSaveClose(context);
    // Back to null, so that Dump still treats the document as naming no encoding.
    if (unnamed) {
        xmlFree(const_cast<xmlChar*>(doc->encoding));
        doc->encoding = nullptr;
    }
    QByteArray out(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    return out;
}

// ---- XSL transformation ----

namespace {

// The transformer reports through callbacks; the texts of the running transformation are
// collected per thread and become the exception's text.
thread_local QByteArray* t_xsltErrors = nullptr;

void CollectXsltError(void*, const char* format, ...)
{
    if (!t_xsltErrors)
        return;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    // The result is the length the full message would have, which can exceed the buffer; hence the
    // limit of 1023 characters on what is appended. The total is tested before appending, so it
    // can reach at most 4095 + 1023 = 5118 bytes.
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n > 0 && t_xsltErrors->size() < 4096)
        t_xsltErrors->append(buffer, std::min<int>(n, int(sizeof buffer) - 1));
}

// Style sheets are data; what they may touch is only the source document. The forbidding
// preferences also bind the loading of imported and included sheets, which uses the defaults.
xsltSecurityPrefsPtr ForbiddingPrefs()
{
    // Built once and shared by all transformations; it is not freed, as the library's defaults
    // keep pointing to it.
    static xsltSecurityPrefsPtr prefs = [] {
        xsltInit();
        xsltSecurityPrefsPtr p = xsltNewSecurityPrefs();
        if (!p)
            throw std::bad_alloc();
        for (xsltSecurityOption option : {XSLT_SECPREF_READ_FILE, XSLT_SECPREF_WRITE_FILE, XSLT_SECPREF_CREATE_DIRECTORY,
                                          XSLT_SECPREF_READ_NETWORK, XSLT_SECPREF_WRITE_NETWORK})
            xsltSetSecurityPrefs(p, option, xsltSecurityForbid);
        xsltSetDefaultSecurityPrefs(p);
        xsltSetGenericErrorFunc(nullptr, CollectXsltError);
        return p;
    }();
    return prefs;
}

// Directs the messages of this thread into its own text while it lives. The former target comes
// back at the end, so scopes may nest. The thread pointer refers to a member, so the object must
// stay where it was created.
struct TErrorScope {
    QByteArray text;
    QByteArray* previous;
    TErrorScope() : previous(t_xsltErrors) { t_xsltErrors = &text; }
    ~TErrorScope() { t_xsltErrors = previous; }
    std::string Message(const char* fallback) const
    {
        const QByteArray trimmed = text.trimmed();
        return trimmed.isEmpty() ? std::string(fallback) : trimmed.toStdString();
    }
};

} // namespace

QString TransformXMLDocument(const TXMLDocument& source, const TXMLDocument& styleSheet)
{
    EnsureLibxml();
    static std::once_flag once;
    // Has to happen before the sheet is parsed, since imported and included sheets are loaded
    // during that step.
    std::call_once(once, [] { (void)ForbiddingPrefs(); });
    // Declared ahead of the parsing so that compile messages are collected too, and alive until
    // the last exception text is built.
    TErrorScope errors;

    // The sheet object takes its document over; the caller's document stays untouched.
    xmlDocPtr sheetCopy = xmlCopyDoc(styleSheet.Handle(), 1);
    if (!sheetCopy)
        throw std::bad_alloc();
    xsltStylesheetPtr style = xsltParseStylesheetDoc(sheetCopy);
    if (!style) {
        // After a failed parse the copy still belongs to this function; after a successful one
        // xsltFreeStylesheet frees it along with the sheet.
        xmlFreeDoc(sheetCopy);
        throw EXMLDocError(errors.Message("The style sheet is not a valid XSL style sheet"));
    }
    // The result is written as UTF-8 whatever the sheet's output names.
    if (style->encoding)
        xmlFree(style->encoding);
    // Allocated by libxml2 because the sheet frees it. The conversion from UTF-8 at the end
    // depends on this setting.
    style->encoding = xmlStrdup(X("UTF-8"));

    xsltTransformContextPtr context = xsltNewTransformContext(style, source.Handle());
    if (!context) {
        xsltFreeStylesheet(style);
        throw std::bad_alloc();
    }
    xsltSetCtxtSecurityPrefs(ForbiddingPrefs(), context);
    xsltSetTransformErrorFunc(context, nullptr, CollectXsltError);
    xmlDocPtr result = xsltApplyStylesheetUser(style, source.Handle(), nullptr, nullptr, nullptr, context);
    // A result tree may exist although the run failed, for example after xsl:message with
    // terminate="yes", so the state counts as well. It must be read before the context is freed.
    const bool failed = !result || context->state == XSLT_STATE_ERROR || context->state == XSLT_STATE_STOPPED;
    xsltFreeTransformContext(context);
    if (failed) {
        if (result)
            xmlFreeDoc(result);
        xsltFreeStylesheet(style);
        throw EXMLDocError(errors.Message("The XSL transformation failed"));
    }
    xmlChar* text = nullptr;
    int length = 0;
    // The sheet is still needed here for its output settings, so result and sheet are freed only
    // afterwards.
    const int saved = xsltSaveResultToString(&text, &length, result, style);
    xmlFreeDoc(result);
    xsltFreeStylesheet(style);
    if (saved < 0) {
        if (text)
            xmlFree(text);
        throw EXMLDocError(errors.Message("The result of the XSL transformation could not be written"));
    }
    // An empty result leaves the pointer null and gives an empty text, not an error.
    QString out = text ? QString::fromUtf8(reinterpret_cast<const char*>(text), length) : QString();
    if (text)
        xmlFree(text);
    return out;
}

} // namespace woc
