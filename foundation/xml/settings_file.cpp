/*
 * Turns an XML settings document into key/value pairs. The readers for byte and wide lists share
 * one template, which accepts a document only when its top element is "ini", rewrites HTML colours
 * in the tree and then walks the elements recursively in document order. An element ends up as a
 * list entry or as a value in the registry store, whose key path comes from the list being filled.
 * So "regmainkey" has to be in the list before the first registry element is reached.
 */
#include "foundation/xml/settings_file.h"

#include "foundation/log/debug_config.h"

#include "foundation/errors/woc_error.h"
#include "foundation/files/registry.h"
#include "foundation/log/program_folders.h"
#include "foundation/log/log.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/xml_doc.h"

#include <QFile>

#include <mutex>

namespace woc {

namespace {


// The list flavours: byte lists keep values as marked UTF-8 when needed.
QByteArray ToListText(const QString& text, const QByteArray*) { return WideToUtf8(text); }
QString ToListText(const QString& text, const QString*) { return text; }
QString FromListText(const QByteArray& text) { return Utf8ToWide(text); }
QString FromListText(const QString& text) { return text; }

bool IsIdElement(const QByteArray& name)
{
    return name == "value" || name == "locvalue" || name == "text";
}

// The missing key path is handled before the try block, so its debug-mode exception reaches the
// caller. Standard exceptions raised inside the block are only logged, and reading goes on with
// the next element.
void WriteRegistryValue(const TXMLNode& element, const QString& keyPath, const QByteArray& tag)
{
    const QString name = element.HasAttribute("id") ? element.GetAttribute("id")
                                                    : QString::fromUtf8(element.NodeName());
    const QString type = element.GetAttribute("write_to_registry_type");
    const QString value = GetNodeValueWDef(element, {});

    if (keyPath.isEmpty()) {
        if (IsDebugMode())
            throw EWOCException::CreateCode(kErrorGeneral, tag, "Error processing reg_type-switch.",
                                            QStringLiteral("Node value is to be written to registry, but regmainkey "
                                                           "is not yet specified. This should be fixed before any "
                                                           "further configuration is done."),
                                            true);
        LogMessage("Warning parsing Ini-File: Node value is to be written to registry, but regmainkey is not yet "
                   "specified.");
        return;
    }

    // The key path only names a group inside the program's own store.
    TRegistry registry;
    try {
        if (!registry.OpenKey(keyPath, true))
            throw ERegistryException("open failed");
        if (type == u"int") {
            // Text that is no 32-bit number is not written, so a value already stored under that
            // name stays. A type other than "int", an empty one included, is written as a string.
            int32_t number = 0;
            if (TryStrToInt32(value, number))
                registry.WriteInteger(name, number);
        } else {
            registry.WriteString(name, value);
        }
        if (!registry.LastWriteSucceeded())
            throw ERegistryException("write failed");
    } catch (const std::exception&) {
        LogMessage("Error writing value to registry as specified in AppIni.");
    }
    registry.CloseKey();
}

// Text is QByteArray or QString, taken from the return type of the list's Value; decltype does not
// run the call. Groups are flattened: the recursion fills the same list, so a key inside a group
// is the same key as one outside it.
template <class List>
void ReadIniChildren(List& list, const TXMLNode& parent, bool useIds, const QByteArray& tag)
{
    using Text = std::decay_t<decltype(list.Value({}))>;
    for (TXMLNode child = parent.FirstChild(); child; child = child.NextSibling()) {
        // Only elements carry settings; comments and stray text do not.
        if (!child.IsElement())
            continue;
        const QByteArray name = child.NodeName();
        if (name == "group") {
            ReadIniChildren(list, child, useIds, tag);
        } else if (child.HasAttribute("write_to_registry_type")) {
            // The key path is looked up anew for each registry element, so a later "regmainkey"
            // redirects the elements after it, and one left in the list by an earlier file also
            // counts.
            WriteRegistryValue(child, FromListText(list.Value(ToListText(QStringLiteral("regmainkey"),
                                                                         static_cast<const Text*>(nullptr)))),
                               tag);
        } else if (useIds && IsIdElement(name)) {
            if (child.HasAttribute("id")) {
                list.SetValue(ToListText(child.GetAttribute("id"), static_cast<const Text*>(nullptr)),
                              ToListText(GetNodeValueWDef(child, {}), static_cast<const Text*>(nullptr)));
            } else if (IsDebugMode()) {
                throw EWOCException::CreateCode(kErrorGeneral, tag, "Error parsing Ini-File.",
                                                QStringLiteral("Node has no ID. This should be fixed before any "
                                                               "further configuration is done."),
                                                true);
            } else {
                LogMessage("Warning parsing Ini-File: Skipped node without ID.");
            }
        } else {
            // With ids off, "value" elements land here too, so several of them share the key
            // "value" and their ids go unread.
            list.SetValue(ToListText(QString::fromUtf8(name), static_cast<const Text*>(nullptr)),
                          ToListText(GetNodeValueWDef(child, {}), static_cast<const Text*>(nullptr)));
        }
    }
}

template <class List>
void ReadIni(List& list, TXMLDocument& document, bool useIds, const QByteArray& tag)
{
    const TXMLNode root = document.DocumentElement();
    if (root.IsNull() || root.NodeName() != "ini")
        return;
    // Changes the caller's document in place. It must come before the walk, so that the list and
    // the registry receive the converted text.
    ConvertHTMLColorsInTree(root);
    ReadIniChildren(list, root, useIds, tag);
}

} // namespace

void ReadXMLAsIni(TNameValueList& list, TXMLDocument& document, bool useIds)
{
    ReadIni(list, document, useIds, "XMLUtils2.ReadXMLAsIni");
}

TNameValueList ReadXMLAsIni(TXMLDocument& document, bool useIds)
{
    TNameValueList list;
    ReadXMLAsIni(list, document, useIds);
    return list;
}

void ReadXMLAsIniW(TWideNameValueList& list, TXMLDocument& document, bool useIds)
{
    ReadIni(list, document, useIds, "XMLUtils2.ReadXMLAsIniW");
}

void ReadXMLFileAsIniW(TWideNameValueList& list, const QString& fileName)
{
    if (!QFile::exists(fileName))
        return;
    const std::unique_ptr<TXMLDocument> document = ReadXMLDocumentFromFile(fileName);
    if (document)
        ReadXMLAsIniW(list, *document, true);
}

QString HTMLColorToColorText(const QString& text)
{
    if (text.size() != 7 || !text.startsWith(u'#'))
        return text;
    const QString result = QStringLiteral("$00") + text.mid(5, 2) + text.mid(3, 2) + text.mid(1, 2);
    // The number test weeds out text that only looks like a colour: "#FF8000" becomes "$000080FF"
    // and is accepted, while "#GG8000" gives "$000080GG", which is no number, so the input is
    // returned as it was.
    int32_t number = 0;
    return TryStrToInt32(result, number) ? result : text;
}

void ColorTextToHTML(QByteArray& text)
{
    // "$000080FF" becomes "#FF8000": positions 7, 5 and 3 hold red, green and blue, and the
    // leading pair is dropped. Length and first character are tested, the digits are not.
    if (text.size() == 9 && text.startsWith('$'))
        text = '#' + text.mid(7, 2) + text.mid(5, 2) + text.mid(3, 2);
}

void ConvertHTMLColorsInTree(const TXMLNode& node)
{
    if (node.IsNull() || node.NodeType() == TXMLNodeType::Comment)
        return;
    TXMLNode n = node;
    if (n.NodeType() == TXMLNodeType::Attribute || n.NodeType() == TXMLNodeType::Text) {
        const QString value = n.NodeValue();
        const QString converted = HTMLColorToColorText(value);
        if (converted != value)
            n.SetNodeValue(converted);
    }
    const int count = n.AttributeCount();
    for (int i = 0; i < count; ++i) {
        TXMLNode attr = n.AttributeNode(i);
        const QString value = attr.NodeValue();
        const QString converted = HTMLColorToColorText(value);
        if (converted != value)
            attr.SetNodeValue(converted);
    }
    for (TXMLNode child = n.FirstChild(); child; child = child.NextSibling())
        ConvertHTMLColorsInTree(child);
}


} // namespace woc
