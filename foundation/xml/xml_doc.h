#pragma once
// The XML document wrapper and the XML helpers every XML file and message of the program goes
// through: reading and saving documents in their protected stored forms, the typed attribute
// readers and writers whose rules on absent attributes, number texts and skipped defaults bind
// every XML vocabulary of the program, and a few tree operations.

#include "foundation/xml/xml_dom.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>

class QIODevice;

namespace woc {

// A present attribute (or text) whose text does not convert to the number or Boolean asked for.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Owner of one XML document with element and attribute helpers; the request and response
// documents of the order protocols derive from it.
class TXMLDoc {
public:
    // A new empty document that indents its text by two blanks per level.
    TXMLDoc();
    virtual ~TXMLDoc();
    TXMLDoc(const TXMLDoc&) = delete;
    TXMLDoc& operator=(const TXMLDoc&) = delete;

    // The document's XML text as lines, the declaration first; callers insert lines (a document
    // type line) or join them to post the text.
    QByteArrayList GetXMLLines() const;
    // The first child of `parent` with exactly that name, or none.
    TXMLNode FindChildNode(const TXMLNode& parent, const QByteArray& name) const;
    // The child's text when it exists and holds only text; else empty.
    QString GetChildText(const TXMLNode& parent, const QByteArray& name) const;
    // True when the child exists, holds only text and that text is "true", "yes" or "1" in any case.
    bool GetChildBool(const TXMLNode& parent, const QByteArray& name) const;
    // Appends a new element (with the text unless it is empty) to `parent`; none without a parent.
    // The byte text is marked UTF-8 or ANSI.
    TXMLNode AddElement(const TXMLNode& parent, const QByteArray& name, const QByteArray& text);
    TXMLNode AddElementW(const TXMLNode& parent, const QByteArray& name, const QString& text);
    // Sets the attribute (an existing one ends with the new value); nothing without a node.
    void AddAttribute(const TXMLNode& node, const QByteArray& name, const QString& value);
    TXMLNode FindAttributeNode(const TXMLNode& node, const QByteArray& name) const;
    // The attribute's text when present (an empty value gives an empty text), else the default.
    QString GetAttributeDef(const TXMLNode& node, const QByteArray& name, const QString& def) const;
    // The attribute's text as an integer when present (EConvertError when it is not one), else
    // the default.
    int32_t GetAttributeInt(const TXMLNode& node, const QByteArray& name, int32_t def) const;

    std::unique_ptr<TXMLDocument> Document;
};

// ---- Reading and writing documents ----

// Reads a document from a stream in any stored form (plain, scrambled, zip-packed, DES). An empty
// passphrase means the default one. When the text does not parse and the passphrase differs from
// the old passphrase, reading starts once more with the old one. A missing stream gives none.
// Failures raise EWOCException with the tag "XMLUTils2.ReadXMLDocument".
std::unique_ptr<TXMLDocument> ReadXMLDocument(QIODevice* stream, const QByteArray& passphrase = {});
// Opens the file (placeholders expanded) and reads it with the default passphrase; failures of
// the reading raise EWOCException tagged "XMLUtils2.ReadXMLDocument (<file name as given>)".
// A file that cannot be opened raises std::runtime_error before that.
std::unique_ptr<TXMLDocument> ReadXMLDocumentFromFile(const QString& fileName);
// Writes the document as UTF-8, version 1.0, optionally re-indented, optionally protected with
// the default passphrase (scrambled behind the short scramble head, or DES behind the DES head).
// The file is replaced only once everything was written, so a failed save keeps the previous
// file. A document without a top element is not written (it could not be read back). Failures
// raise EWOCException tagged "XMLUtils2.SaveXMLDocument".
void SaveXMLDocument(TXMLDocument& document, const QString& fileName, bool protect, bool reindent, bool des);

// Transforms the source file with the XSL style sheet file and writes the result to the target,
// replacing it whole, as UTF-8 with the mark. Both inputs may be in any stored form; their text
// is UTF-8 when it has the mark or names "UTF-8" within its first 100 bytes, else ANSI. A file
// that cannot be read or parsed raises EWOCException tagged "XSLRXD (<file name as given>)"; a
// failing transformation raises EXMLDocError with the transformer's text; a target that cannot
// be written raises std::runtime_error and keeps its previous content.
void TransformXmlFile(const QString& sourceFile, const QString& styleSheetFile, const QString& targetFile);

// The document's serialised text in its encoding; empty for an empty document.
QByteArray GetXMLText(const TXMLDocument& document);
// Re-indents a UTF-8 XML text (one element per line, two blanks per level), keeping the
// declaration's version, standalone and encoding; the result is UTF-8.
QByteArray FormatXMLUtf8(const QByteArray& text);
// Makes the declaration at the head of the text name the encoding; a text without declaration
// gets one in front.
QByteArray SetXMLEncodingDecl(const QByteArray& text, const QByteArray& encoding);

// ---- Typed attribute readers (absent attribute -> the default) ----

// Integer texts as the program writes and reads them: optional blanks in front, a sign, decimal
// digits or hexadecimal after "$" or "0x". Raise EConvertError (an empty text included).
int32_t StrToInt32(const QString& text);
int64_t StrToInt64(const QString& text);
bool TryStrToInt32(const QString& text, int32_t& value);
bool TryStrToInt64(const QString& text, int64_t& value);

int32_t GetAttrIntDef(const TXMLNode& node, const QByteArray& name, int32_t def);
int64_t GetAttrInt64Def(const TXMLNode& node, const QByteArray& name, int64_t def);
// As GetAttrInt64Def, but no node or any error gives the default.
int64_t GetAttrInt64Safe(const TXMLNode& node, const QByteArray& name, int64_t def);
// An empty or unreadable text gives the default.
double GetAttrFloatDef(const TXMLNode& node, const QByteArray& name, double def);
// The value as an ANSI byte string (characters outside the code page are lost).
QByteArray GetAttrStrDef(const TXMLNode& node, const QByteArray& name, const QByteArray& def);
QByteArray GetAttrStrSafe(const TXMLNode& node, const QByteArray& name, const QByteArray& def);
QString GetAttrWideStrDef(const TXMLNode& node, const QByteArray& name, const QString& def);
// "true"/"false" in any case, or a number (0 false); other text raises EConvertError.
bool GetAttrBoolDef(const TXMLNode& node, const QByteArray& name, bool def);

// ---- Typed attribute writers ----
// With `skipDefault` set, a value equal to the type's default (0, |x| <= 1e-12, empty text, false)
// writes nothing and leaves an attribute that is already there.

void SetAttrInt(const TXMLNode& node, const QByteArray& name, int32_t value, bool skipDefault = false);
// Rounded half away from zero to `decimals` (0 to 255), then at most 5 significant digits:
// "12.35", "1234.6", "297", "1.2346E5".
void SetAttrFloat(const TXMLNode& node, const QByteArray& name, double value, int decimals, bool skipDefault = false);
// The byte text is marked UTF-8 or ANSI.
void SetAttrStr(const TXMLNode& node, const QByteArray& name, const QByteArray& value, bool skipDefault = false);
void SetAttrWideStr(const TXMLNode& node, const QByteArray& name, const QString& value, bool skipDefault = false);
void SetAttrBool(const TXMLNode& node, const QByteArray& name, bool value, bool skipDefault = false);

// The text SetAttrFloat writes.
QString FormatAttrFloat(double value, int decimals);

// ---- Other helpers ----

// A decimal text with "." or "," as separator; empty, unreadable or above 1e25 gives the default.
double ParseFloatDotOrComma(const QString& text, double def);
// The node's value; the default without a node or when the value cannot be read (an element
// holding anything but a single text, an empty element).
QString GetNodeValueWDef(const TXMLNode& node, const QString& def);
// Deletes, depth first, every descendant that has neither children nor attributes.
void RemoveEmptyXMLNodes(const TXMLNode& node);
// The most nodes the expansion of master links may copy in one document: far above what any
// product file needs, far below what links that fan out (a master holding two links to the next
// master, level after level) would make.
inline constexpr int64_t kMaxMasterLinkNodes = 50000;
inline constexpr char kMasterLinksTooLarge[] = "master links expand to too many elements";

// Replaces every "link" element below the node by a copy of the "master" element it names; the
// expanded element moves to the end of its parent's children. Raises std::runtime_error
// "master <name> not found" for a link without master, and kMasterLinksTooLarge when the copies
// would pass kMaxMasterLinkNodes nodes; after an error the node's children are as they were.
void ResolveMasterLinks(const TXMLNode& node);

} // namespace woc
