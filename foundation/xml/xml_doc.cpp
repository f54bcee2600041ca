/*
 * Reads, writes and edits XML held in TXMLDocument, and converts attribute texts to and from
 * numbers, booleans and strings. On reading, the stored bytes are first decoded with a passphrase
 * and then parsed; on saving, the document becomes text, gets its encoding declaration, is
 * optionally scrambled and then replaces the target file. The integer readers share one digit
 * parser, and the decimal readers share one locale-free parser that is tried with a dot and then
 * with a comma. Float attributes are written through one formatter that keeps five significant
 * digits. Links to master elements are expanded in place under a depth limit and a node budget,
 * and a failed expansion puts the former children back.
 */
#include "foundation/xml/xml_doc.h"

#include "foundation/errors/woc_error.h"
#include "foundation/files/path_macros.h"
#include "foundation/text/string_utils.h"
#include "foundation/log/log.h"
#include "foundation/text/utf8_text.h"
#include "foundation/files/file_replace.h"
#include "foundation/text/utf8_string_list.h"
#include "foundation/xml/stored_data.h"

#include <QBuffer>
#include <QFile>


#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace woc {

namespace {

// Handed to EWOCException::CreateFromException when a read or save fails, so that the error
// carries the name of the operation.
const QByteArray kReadTag("XMLUTils2.ReadXMLDocument");
const QByteArray kSaveTag("XMLUtils2.SaveXMLDocument");

// Quotes the text exactly as it was given, blanks included, so that a stray trailing blank can be
// seen in the message.
[[noreturn]] void ThrowInvalidInteger(const QString& text)
{
    throw EConvertError(("'" + text + "' is not a valid integer value").toUtf8().toStdString());
}

// Accepts ASCII digits only, unlike QChar::isDigit, which also takes the decimal digits of other
// scripts. Without `hex` a letter gives -1, which makes a decimal text such as "12A" fail as a
// whole.
int DigitValue(QChar c, bool hex)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (hex && u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (hex && u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Digits of an integer text into a magnitude; false on bad text or overflow of 64 bits.
bool ParseIntegerText(const QString& text, bool& negative, bool& hex, quint64& magnitude)
{
    // Blanks are skipped at the front only: " 12" converts, while in "12 " the last blank reaches
    // DigitValue and the text is refused.
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    hex = false;
    // The sign comes before the prefix, so "-$10" is -16 and "$-10" does not convert.
    if (i < n && text[i] == u'$') {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    // Refuses a text without digits: an empty one, a lone sign, or a bare "$" or "0x". A single
    // "0" gets past, because the prefix test above needs a second character.
    if (i >= n)
        return false;
    magnitude = 0;
    const quint64 base = hex ? 16 : 10;
    for (; i < n; ++i) {
        const int digit = DigitValue(text[i], hex);
        if (digit < 0)
            return false;
        // Tests for overflow before multiplying, since the unsigned product would wrap unnoticed.
        // With 1844674407370955161 read so far, a next digit 5 still fits (the sum is 2^64 - 1),
        // while 6 is refused.
        if (magnitude > (std::numeric_limits<quint64>::max() - static_cast<quint64>(digit)) / base)
            return false;
        magnitude = magnitude * base + static_cast<quint64>(digit);
    }
    return true;
}

// A decimal number with the given separator: blanks around, a sign, digits with at most one
// separator, an optional exponent. Anything else does not convert. No locale is involved.
bool TextToFloat(const QString& text, QChar separator, double& value)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto isBlank = [&](qsizetype k) { return text[k] == u' ' || text[k] == u'\t'; };
    auto isDigit = [&](qsizetype k) { return text[k] >= u'0' && text[k] <= u'9'; };
    while (i < n && isBlank(i))
        ++i;
    // Collects an ASCII copy with '.' as the separator, because that is the one form
    // std::from_chars reads.
    std::string normal;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        normal += static_cast<char>(text[i++].unicode());
    // Counts the digits on both sides of the separator together: "5." and ".5" convert, a lone "."
    // does not.
    int digits = 0;
    for (; i < n && isDigit(i); ++i, ++digits)
        normal += static_cast<char>(text[i].unicode());
    if (i < n && text[i] == separator) {
        normal += '.';
        for (++i; i < n && isDigit(i); ++i, ++digits)
            normal += static_cast<char>(text[i].unicode());
    }
    if (digits == 0)
        return false;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        normal += 'e';
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            normal += static_cast<char>(text[i++].unicode());
        // An exponent mark needs at least one digit after it, so "1e" and "1e+" are refused rather
        // than read as 1.
        int exponentDigits = 0;
        for (; i < n && isDigit(i); ++i, ++exponentDigits)
            normal += static_cast<char>(text[i].unicode());
        if (exponentDigits == 0)
            return false;
    }
    while (i < n && isBlank(i))
        ++i;
    // Leftover characters refuse the whole text. With '.' as separator "1,5" stops at the comma
    // and fails, which lets ParseFloatDotOrComma try again with ','.
    if (i != n)
        return false;
    // std::from_chars takes a leading minus but no plus, so a plus is stepped over. `normal`
    // cannot be empty here, as at least one digit was found.
    const char* first = normal.data() + (normal[0] == '+' ? 1 : 0);
    const auto [end, error] = std::from_chars(first, normal.data() + normal.size(), value);
    // A number beyond the range of a double, such as "1e999", is reported as an error by
    // from_chars and does not convert.
    return error == std::errc() && end == normal.data() + normal.size() && std::isfinite(value);
}

// `present` lets the typed readers tell a missing attribute, which takes the default, from one
// that is there with an empty value.
QString AttrText(const TXMLNode& node, const QByteArray& name, bool& present)
{
    const std::optional<QString> value = node.Attribute(name);
    present = value.has_value();
    return value.value_or(QString());
}

// Of several names that differ only in case, the first in attribute order wins; the result is a
// null node when none matches.
TXMLNode FindAttrIgnoringCase(const TXMLNode& node, const char* name)
{
    const int count = node.AttributeCount();
    for (int i = 0; i < count; ++i) {
        const TXMLNode attr = node.AttributeNode(i);
        if (attr.NodeName().compare(name, Qt::CaseInsensitive) == 0)
            return attr;
    }
    return {};
}

// A missing attribute and an empty one both give an empty text.
QString AttrValueIgnoringCase(const TXMLNode& node, const char* name)
{
    const TXMLNode attr = FindAttrIgnoringCase(node, name);
    return attr.IsNull() ? QString() : attr.NodeValue();
}

// The nearest "master" element whose "mid" is `id`: among the children of `level`, then of its
// parent, and so on up to the document node.
TXMLNode FindMaster(TXMLNode level, const QString& id)
{
    // Searching outwards from the link means that a master on a nearer level hides one with the
    // same id further out.
    for (; level; level = level.ParentNode()) {
        for (TXMLNode c = level.FirstChild(); c; c = c.NextSibling()) {
            if (!c.IsElement() || c.NodeName().compare("master", Qt::CaseInsensitive) != 0)
                continue;
            // A master without a "mid" attribute is passed over, even when the wanted id is empty.
            const TXMLNode mid = FindAttrIgnoringCase(c, "mid");
            if (!mid.IsNull() && mid.NodeValue().compare(id, Qt::CaseInsensitive) == 0)
                return c;
        }
    }
    return {};
}

// Leaves out the two attributes that describe the master itself: its id and the name its expansion
// gets. Other attributes are set by name, so when two sources are copied in turn the later one
// decides.
void CopyAttributesExceptIds(const TXMLNode& from, TXMLNode& to)
{
    const int count = from.AttributeCount();
    for (int i = 0; i < count; ++i) {
        const TXMLNode attr = from.AttributeNode(i);
        const QByteArray name = attr.NodeName();
        if (name.compare("orgname", Qt::CaseInsensitive) == 0 || name.compare("mid", Qt::CaseInsensitive) == 0)
            continue;
        to.SetAttribute(name, attr.NodeValue());
    }
}

// Inserts ` encoding="..."` after the version pseudo-attribute of a declaration that names none.
QByteArray InsertEncodingPseudoAttribute(const QByteArray& text, const QByteArray& encoding)
{
    if (!text.startsWith("<?xml"))
        return text;
    const qsizetype end = text.indexOf("?>");
    if (end < 0)
        return text;
    // Without a usable version the insertion point is just before "?>". Otherwise it is right
    // after the closing quote of the version, because XML wants the encoding between version and
    // standalone. In `<?xml version="1.0"?>` "version=" starts at 6, its quotes stand at 14 and
    // 18, and the encoding goes in at 19.
    qsizetype at = end;
    const qsizetype version = text.indexOf("version=", 0);
    if (version >= 0 && version < end) {
        const char quote = text.at(version + 8);
        const qsizetype close = text.indexOf(quote, version + 9);
        if (close > 0 && close < end)
            at = close + 1;
    }
    return text.left(at) + " encoding=\"" + encoding + '"' + text.mid(at);
}

// The encoding that the declaration at the head of a text names, or empty.
QByteArray DeclaredEncoding(const QByteArray& text)
{
    if (!text.startsWith("<?xml"))
        return {};
    // Both positions are looked up in the whole text, so the comparison with `end` is what keeps
    // an "encoding=" in the document body from being taken for the declaration's.
    const qsizetype end = text.indexOf("?>");
    const qsizetype at = text.indexOf("encoding=");
    if (end < 0 || at < 0 || at > end || at + 9 >= text.size())
        return {};
    const char quote = text.at(at + 9);
    if (quote != '"' && quote != '\'')
        return {};
    const qsizetype close = text.indexOf(quote, at + 10);
    if (close < 0 || close > end)
        return {};
    // The value starts after the nine characters of "encoding=" and the quote. For
    // `encoding="UTF-8"` the closing quote is at + 15, which gives a length of 5.
    return text.mid(at + 10, close - at - 10);
}

} // namespace

// ---- TXMLDoc ----

TXMLDoc::TXMLDoc() : Document(std::make_unique<TXMLDocument>())
{
    // GetXMLText follows this flag, so the text and lines of a document made here come out
    // indented unless the flag is changed.
    Document->AutoIndent = true;
}

TXMLDoc::~TXMLDoc() = default;

QByteArrayList TXMLDoc::GetXMLLines() const
{
    QByteArrayList lines;
    if (!Document)
        return lines;
    // Splitting at LF and cutting one CR per line handles both kinds of line break: "a\r\nb\n"
    // gives "a", "b" and an empty last piece.
    lines = GetXMLText(*Document).split('\n');
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    // Drops the empty piece left behind the final line break. Just one is removed, so blank lines
    // before it stay.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

TXMLNode TXMLDoc::FindChildNode(const TXMLNode& parent, const QByteArray& name) const
{
    return parent.FindChild(name);
}

QString TXMLDoc::GetChildText(const TXMLNode& parent, const QByteArray& name) const
{
    const TXMLNode child = parent.FindChild(name);
    // A child that is no text element, for instance one that holds further elements, gives an
    // empty text instead of having its value read.
    return child.IsTextElement() ? child.NodeValue() : QString();
}

bool TXMLDoc::GetChildBool(const TXMLNode& parent, const QByteArray& name) const
{
    return IsTrueText(WideToUtf8(GetChildText(parent, name)));
}

TXMLNode TXMLDoc::AddElement(const TXMLNode& parent, const QByteArray& name, const QByteArray& text)
{
    return AddElementW(parent, name, Utf8ToWide(text));
}

TXMLNode TXMLDoc::AddElementW(const TXMLNode& parent, const QByteArray& name, const QString& text)
{
    if (!Document || parent.IsNull())
        return {};
    // TXMLNode is a handle: the temporary copy refers to the same node, so the child is added to
    // the caller's tree although `parent` is const.
    TXMLNode node = TXMLNode(parent).AddChild(name);
    if (!text.isEmpty())
        node.SetText(text);
    return node;
}

void TXMLDoc::AddAttribute(const TXMLNode& node, const QByteArray& name, const QString& value)
{
    // Does nothing without a document or a node, so a null result of AddElementW can be passed on
    // unchecked.
    if (!Document || node.IsNull())
        return;
    TXMLNode(node).SetAttribute(name, value);
}

TXMLNode TXMLDoc::FindAttributeNode(const TXMLNode& node, const QByteArray& name) const
{
    return node.FindAttribute(name);
}

QString TXMLDoc::GetAttributeDef(const TXMLNode& node, const QByteArray& name, const QString& def) const
{
    return node.Attribute(name).value_or(def);
}

int32_t TXMLDoc::GetAttributeInt(const TXMLNode& node, const QByteArray& name, int32_t def) const
{
    const std::optional<QString> value = node.Attribute(name);
    // The default stands for a missing attribute only. One that is there but empty or unreadable
    // raises EConvertError through StrToInt32.
    return value ? StrToInt32(*value) : def;
}

// ---- Reading and writing ----

std::unique_ptr<TXMLDocument> ReadXMLDocument(QIODevice* stream, const QByteArray& passphrase)
{
    if (!stream)
        return nullptr;
    // Holds the passphrase of the current attempt. The loop makes at most two: the first with the
    // caller's, the second with the previous one. A parse error while `used` already equals the
    // previous passphrase is final.
    QByteArray used = passphrase;
    for (;;) {
        try {
            // Owns a buffer that DecodeStoredData may hand back; it has to live until `plain`, a
            // bare pointer, has been read.
            std::unique_ptr<QBuffer> decoded;
            QIODevice* plain = DecodeStoredData(stream, used, decoded);
            return TXMLDocument::Parse(plain->readAll());
        } catch (const EXMLParseError& e) {
            // A file scrambled under the previous passphrase is read on one more attempt.
            const QByteArray old = GetOldPassphrase();
            if (used == old)
                throw EWOCException::CreateFromException(e, kReadTag);
            used = old;
        } catch (const std::exception& e) {
            // Errors other than a parse error end the read at once, since they do not hint at a
            // wrong passphrase.
            throw EWOCException::CreateFromException(e, kReadTag);
        }
    }
}

std::unique_ptr<TXMLDocument> ReadXMLDocumentFromFile(const QString& fileName)
{
    // The file is opened under the expanded name, while the error tag below shows the name as the
    // caller gave it. A failure to open is thrown outside the try block and so carries no tag.
    QFile file(ExpandPathMacros(fileName));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("Cannot open file \"%1\". %2").arg(file.fileName(), file.errorString()).toUtf8().toStdString());
    try {
        return ReadXMLDocument(&file, {});
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, WideToUtf8(QStringLiteral("XMLUtils2.ReadXMLDocument (") + fileName + u')'));
    }
}

namespace {

// Loads one input of a transformation as text and parses that. Unlike ReadXMLDocument it makes a
// single decoding attempt, with an empty passphrase and no second try under the previous one.
std::unique_ptr<TXMLDocument> ReadTransformInput(const QString& fileName)
{
    try {
        QFile file(ExpandPathMacros(fileName));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(QStringLiteral("Cannot open file \"%1\". %2")
                                         .arg(file.fileName(), file.errorString())
                                         .toUtf8()
                                         .toStdString());
        std::unique_ptr<QBuffer> decoded;
        QIODevice* plain = DecodeStoredData(&file, {}, decoded);
        const QByteArray bytes = plain->readAll();
        // Chooses the decoding in three steps: a byte order mark means UTF-8 and its three bytes
        // are cut off; the letters "UTF-8" in any case within the first 100 bytes mean UTF-8 too;
        // everything else is taken as ANSI text.
        QString text;
        if (HasUtf8Bom(bytes))
            text = QString::fromUtf8(bytes.mid(3));
        else if (bytes.left(100).toUpper().contains("UTF-8"))
            text = QString::fromUtf8(bytes);
        else
            text = AnsiToWide(bytes);
        // The text is parsed as decoded, whatever encoding its declaration names.
        return TXMLDocument::Parse(text.toUtf8(), true);
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, WideToUtf8(QStringLiteral("XSLRXD (") + fileName + u')'));
    }
}

} // namespace

void TransformXmlFile(const QString& sourceFile, const QString& styleSheetFile, const QString& targetFile)
{
    // Both inputs are read and transformed before the target is touched, so a failure in either
    // leaves an existing target file as it was.
    const std::unique_ptr<TXMLDocument> source = ReadTransformInput(sourceFile);
    const std::unique_ptr<TXMLDocument> sheet = ReadTransformInput(styleSheetFile);
    const QString result = TransformXMLDocument(*source, *sheet);
    // The result is written as UTF-8 with a byte order mark, and each line, the last one included,
    // ends in a single LF.
    QByteArray out = "\xEF\xBB\xBF";
    for (const QString& line : SplitTextLines(result)) {
        out += line.toUtf8();
        out += '\n';
    }
    QString error;
    if (!ReplaceFileContent(ExpandPathMacros(targetFile), out, &error))
        throw std::runtime_error(error.toUtf8().toStdString());
}

// Builds the complete file content in memory before writing. `des` matters only together with
// `protect`, where it picks DES instead of the XOR scrambling; `reindent` overrides the document's
// own AutoIndent flag.
void SaveXMLDocument(TXMLDocument& document, const QString& fileName, bool protect, bool reindent, bool des)
{
    try {
        // Without a top element the file would be refused when read back ("Start tag expected"):
        // the save fails instead, and an existing file stays as it was.
        if (document.DocumentElement().IsNull())
            throw std::runtime_error(QStringLiteral("Cannot save \"%1\": the XML document has no root element")
                                         .arg(fileName)
                                         .toUtf8()
                                         .toStdString());
        // These two calls change the caller's document, and the values remain set after the save.
        document.SetVersion("1.0");
        document.SetEncoding("UTF-8");
        QByteArray text;
        if (reindent) {
            // Indented at once where reading it back could change nothing: no blank text for
            // the reparse to drop, no character reference and no control character (which would
            // not read back: the save fails on them there). A large cart's save spent a third of
            // its time on the reparse.
            if (!document.HasBlankText())
                text = document.Save(true);
            // The cast matters where char is signed: the bytes of a multi-byte UTF-8 character
            // would be negative and count as control characters.
            const auto control = [](char c) { return uchar(c) < 0x20 && c != '\t' && c != '\n' && c != '\r'; };
            // `text` is still empty when the document holds blank text, so that case takes the
            // reparse as well.
            if (text.isEmpty() || text.contains("&#") || std::any_of(text.cbegin(), text.cend(), control))
                text = FormatXMLUtf8(GetXMLText(document));
        } else {
            text = GetXMLText(document);
        }
        // Has to happen before the scrambling, because the declaration is searched for in the
        // plain text.
        text = SetXMLEncodingDecl(text, "UTF-8");
        if (protect) {
            const QByteArray key = GetDefaultPassphrase();
            // A missing key makes the save fail; the file is not written unprotected instead.
            if (key.isEmpty())
                throw std::runtime_error("No passphrase for protected data files is configured "
                                         "(DataFileKey in Install.cfg)");
            if (des) {
                // Encrypts the bytes in place. The head is put in front afterwards and so stays in
                // plain form, ahead of the encrypted content.
                DESEncryptBuffer(key, text.data(), text.size());
                text.prepend(DESHead());
            } else {
                XorCryptBuffer(key, text.data(), text.size());
                text.prepend(ShortScrambleHead());
            }
        }
        // The target is replaced only after everything was written (copies of a save cut off
        // earlier are cleared on the way).
        QString error;
        if (!ReplaceFileContent(ExpandPathMacros(fileName), text, &error))
            throw std::runtime_error(error.toUtf8().toStdString());
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, kSaveTag);
    }
}

QByteArray GetXMLText(const TXMLDocument& document)
{
    // The document's own flag decides on indentation, not the caller.
    return document.Save(document.AutoIndent);
}

QByteArray FormatXMLUtf8(const QByteArray& text)
{
    const std::unique_ptr<TXMLDocument> doc = TXMLDocument::Parse(text, true);
    // Remembers the declared name before it is cleared on the document. The output stays UTF-8
    // bytes, and the name is put back into the declaration as text only, without converting
    // anything.
    const QByteArray encoding = DeclaredEncoding(text);
    doc->SetEncoding({});
    QByteArray out = doc->Save(true);
    if (!encoding.isEmpty())
        out = InsertEncodingPseudoAttribute(out, encoding);
    return out;
}

// Handles three cases: no declaration, where a new one is put on a line of its own in front; a
// declaration with an encoding, whose value is replaced; and one without, where the encoding is
// added at its end. The rest of the text is not touched.
QByteArray SetXMLEncodingDecl(const QByteArray& text, const QByteArray& encoding)
{
    const qsizetype close = text.startsWith("<?") ? text.indexOf("?>", 1) : -1;
    if (close < 0) {
        const QByteArray decl = "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>";
        return text.isEmpty() ? decl : decl + '\n' + text;
    }
    QByteArray head = text.left(close + 2);
    const QByteArray rest = text.mid(close + 2);
    const qsizetype at = head.indexOf("encoding=\"");
    if (at >= 0) {
        // `encoding="` is ten characters long, so the search for the closing quote starts behind
        // the opening one.
        const qsizetype quote = head.indexOf('"', at + 10);
        const QByteArray after = quote >= 0 ? head.mid(quote + 1) : QByteArray();
        // The part before `at` normally ends in a blank already, so the result has two blanks
        // before "encoding", which XML permits.
        head = head.left(at) + " encoding=\"" + encoding + '"' + after;
    } else {
        // Cuts off "?>" and writes it again after the new pseudo-attribute.
        head = head.chopped(2) + " encoding=\"" + encoding + "\" ?>";
    }
    return head + rest;
}

// ---- Integer texts ----

bool TryStrToInt64(const QString& text, int64_t& value)
{
    bool negative = false;
    bool hex = false;
    quint64 magnitude = 0;
    if (!ParseIntegerText(text, negative, hex, magnitude))
        return false;
    if (hex) {
        // Hexadecimal texts cover the whole 64-bit pattern.
        const auto bits = static_cast<int64_t>(magnitude);
        // The subtraction is done unsigned, where wrapping is defined: "$FFFFFFFFFFFFFFFF" and
        // "-$1" both give -1.
        value = negative ? static_cast<int64_t>(0 - magnitude) : bits;
        return true;
    }
    if (negative) {
        // The negative range reaches one further than the positive: "-9223372036854775808"
        // converts, and without its minus it does not. Negating unsigned avoids an int64_t that
        // cannot hold 2^63.
        if (magnitude > static_cast<quint64>(std::numeric_limits<int64_t>::max()) + 1)
            return false;
        value = static_cast<int64_t>(0 - magnitude);
        return true;
    }
    if (magnitude > static_cast<quint64>(std::numeric_limits<int64_t>::max()))
        return false;
    value = static_cast<int64_t>(magnitude);
    return true;
}

// Follows the same rules as TryStrToInt64 for 32 bits, and likewise leaves `value` alone on
// failure.
bool TryStrToInt32(const QString& text, int32_t& value)
{
    bool negative = false;
    bool hex = false;
    quint64 magnitude = 0;
    if (!ParseIntegerText(text, negative, hex, magnitude))
        return false;
    if (hex) {
        // "$FFFFFFFF" is -1, as colour numbers are written.
        if (magnitude > 0xFFFFFFFFull)
            return false;
        const auto bits = static_cast<uint32_t>(magnitude);
        // A minus negates the 32-bit pattern, so "-$FFFFFFFF" is 1.
        value = static_cast<int32_t>(negative ? 0u - bits : bits);
        return true;
    }
    if (negative) {
        if (magnitude > 0x80000000ull)
            return false;
        // Widened before negating, because 2147483648 does not fit a positive int32_t while
        // -2147483648 does.
        value = static_cast<int32_t>(0 - static_cast<int64_t>(magnitude));
        return true;
    }
    if (magnitude > 0x7FFFFFFFull)
        return false;
    value = static_cast<int32_t>(magnitude);
    return true;
}

int32_t StrToInt32(const QString& text)
{
    int32_t value = 0;
    if (!TryStrToInt32(text, value))
        ThrowInvalidInteger(text);
    return value;
}

int64_t StrToInt64(const QString& text)
{
    int64_t value = 0;
    if (!TryStrToInt64(text, value))
        ThrowInvalidInteger(text);
    return value;
}

// ---- Typed readers ----

int32_t GetAttrIntDef(const TXMLNode& node, const QByteArray& name, int32_t def)
{
    bool present = false;
    const QString text = AttrText(node, name, present);
    // Only a missing attribute takes the default; an empty or malformed one raises EConvertError.
    return present ? StrToInt32(text) : def;
}

int64_t GetAttrInt64Def(const TXMLNode& node, const QByteArray& name, int64_t def)
{
    bool present = false;
    const QString text = AttrText(node, name, present);
    return present ? StrToInt64(text) : def;
}

// The forgiving counterpart of GetAttrInt64Def: a null node, a missing attribute and an unreadable
// text all give the default.
int64_t GetAttrInt64Safe(const TXMLNode& node, const QByteArray& name, int64_t def)
{
    if (node.IsNull())
        return def;
    bool present = false;
    const QString text = AttrText(node, name, present);
    int64_t value = 0;
    return present && TryStrToInt64(text, value) ? value : def;
}

double GetAttrFloatDef(const TXMLNode& node, const QByteArray& name, double def)
{
    bool present = false;
    const QString text = AttrText(node, name, present);
    if (!present || text.isEmpty())
        return def;
    // An unreadable number falls back to the default here, where the integer reader GetAttrIntDef
    // would raise.
    return ParseFloatDotOrComma(text, def);
}

QByteArray GetAttrStrDef(const TXMLNode& node, const QByteArray& name, const QByteArray& def)
{
    bool present = false;
    const QString text = AttrText(node, name, present);
    // The attribute's text comes back as ANSI bytes, while the default is returned unconverted.
    return present ? WideToAnsi(text) : def;
}

QByteArray GetAttrStrSafe(const TXMLNode& node, const QByteArray& name, const QByteArray& def)
{
    if (node.IsNull())
        return def;
    try {
        return GetAttrStrDef(node, name, def);
    } catch (const std::exception&) {
        return def;
    }
}

QString GetAttrWideStrDef(const TXMLNode& node, const QByteArray& name, const QString& def)
{
    return node.Attribute(name).value_or(def);
}

// Tries the words, then an integer, then a decimal number with a dot; a number other than zero is
// true. So "$0" is false and "0.5" is true, while "0,5" and an empty value raise EConvertError.
bool GetAttrBoolDef(const TXMLNode& node, const QByteArray& name, bool def)
{
    bool present = false;
    const QString text = AttrText(node, name, present);
    if (!present)
        return def;
    if (text.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(u"false", Qt::CaseInsensitive) == 0)
        return false;
    int64_t number = 0;
    if (TryStrToInt64(text, number))
        return number != 0;
    double real = 0;
    if (TextToFloat(text, u'.', real))
        return real != 0;
    throw EConvertError(("'" + text + "' is not a valid boolean value").toUtf8().toStdString());
}

// ---- Typed writers ----

namespace {
// Declared ahead because SetAttrFloat uses it before its definition further down.
int FormatAttrFloatTo(double value, int decimals, char* out);
} // namespace

void SetAttrInt(const TXMLNode& node, const QByteArray& name, int32_t value, bool skipDefault)
{
    // Skipping writes nothing and does not remove an attribute that is already there. The reader
    // has to use 0 as its default for the value to come back; the other writers follow the same
    // pattern with their own defaults.
    if (skipDefault && value == 0)
        return;
    TXMLNode(node).SetAttribute(name, QString::number(value));
}

void SetAttrFloat(const TXMLNode& node, const QByteArray& name, double value, int decimals, bool skipDefault)
{
    // Looks at the value before rounding: 0.001 with two decimals is not skipped and is written as
    // "0".
    if (skipDefault && std::fabs(value) <= 1e-12)
        return;
    // Ample room: the longest texts, such as "-1.2346E-100", have 12 characters. No terminating
    // zero is written, so the returned length is needed.
    char text[32];
    const int length = FormatAttrFloatTo(value, decimals, text);
    if (length < 0)
        TXMLNode(node).SetAttribute(name, FormatAttrFloat(value, decimals));
    else
        TXMLNode(node).SetAttribute(name, QString::fromLatin1(text, length));
}

void SetAttrStr(const TXMLNode& node, const QByteArray& name, const QByteArray& value, bool skipDefault)
{
    if (skipDefault && value.isEmpty())
        return;
    // The value is taken as UTF-8 bytes.
    TXMLNode(node).SetAttribute(name, Utf8ToWide(value));
}

void SetAttrWideStr(const TXMLNode& node, const QByteArray& name, const QString& value, bool skipDefault)
{
    if (skipDefault && value.isEmpty())
        return;
    TXMLNode(node).SetAttribute(name, value);
}

void SetAttrBool(const TXMLNode& node, const QByteArray& name, bool value, bool skipDefault)
{
    if (skipDefault && !value)
        return;
    TXMLNode(node).SetAttribute(name, value ? QStringLiteral("true") : QStringLiteral("false"));
}

namespace {

// FormatAttrFloat's text into `out` (room for 32 bytes) and its length, -1 when the digits could
// not be made. On the stack: a save writes one for every coordinate of every element.
int FormatAttrFloatTo(double value, int decimals, char* out)
{
    const auto put = [out](const char* text) {
        const int length = int(std::strlen(text));
        std::memcpy(out, text, size_t(length));
        return length;
    };
    // NaN and the infinities are dealt with first, since the digit work below needs a finite
    // number. ParseFloatDotOrComma does not read these words, so GetAttrFloatDef gives its default
    // for them.
    if (std::isnan(value))
        return put("NAN");
    if (std::isinf(value))
        return put(value > 0 ? "INF" : "-INF");
    // The upper bound keeps the scale finite, as 10^255 lies well within the range of a double.
    decimals = std::clamp(decimals, 0, 255);

    // Round to the decimals, half away from zero.
    double magnitude = std::fabs(value);
    const double scale = std::pow(10.0, decimals);
    // Adding 0.5 and cutting off rounds half upwards, and working on the magnitude makes that away
    // from zero: 0.125 with two decimals becomes 12.5, then 13, then 0.13. The product may
    // overflow to infinity, in which case the magnitude is left as it is.
    const double scaled = magnitude * scale;
    if (std::isfinite(scaled) && scaled < 9007199254740992.0) // beyond 2^53 there is nothing to round
        magnitude = std::trunc(scaled + 0.5) / scale;
    // A value that rounds to zero is written without a sign, so -0.001 with two decimals gives "0"
    // and not "-0".
    if (magnitude == 0)
        return put("0");

    // 17 significant digits identify the double; round them to 5, half away from zero.
    // "d.dddddddddddddddde+XX", free of any locale.
    char buf[40];
    // One byte of the buffer is held back for the terminating zero that strchr and atoi rely on.
    const auto [bufEnd, error] = std::to_chars(buf, buf + sizeof buf - 1, magnitude, std::chars_format::scientific, 16);
    if (error != std::errc())
        return -1;
    *bufEnd = '\0';
    int exponent = std::atoi(std::strchr(buf, 'e') + 1);
    // The first five digits (buf[1] is the point), rounded by the sixth.
    char five[5] = {buf[0], buf[2], buf[3], buf[4], buf[5]};
    int fiveSize = 5;
    // Carries a rounding up through trailing nines. For 9.99996 with five decimals the first five
    // digits are all 9 and the sixth rounds up: they turn to zeros, the first becomes 1 and the
    // exponent goes from 0 to 1, giving "10".
    if (buf[6] >= '5') {
        int i = 4;
        while (i >= 0 && five[i] == '9') {
            five[i] = '0';
            --i;
        }
        if (i < 0) {
            five[0] = '1';
            ++exponent;
        } else {
            five[i] = static_cast<char>(five[i] + 1);
        }
    }
    // Drops trailing zeros but keeps at least one digit; where they belong to the integer part,
    // they are filled in again below.
    while (fiveSize > 1 && five[fiveSize - 1] == '0')
        --fiveSize;

    char* at = out;
    if (value < 0)
        *at++ = '-';
    // Uses the exponent form for more than five integer digits or for magnitudes below 0.00001:
    // 123456 becomes "1.2346E5", while 12345 stays as it is. Five digits are kept in total, so
    // 1234.56 with two decimals becomes "1234.6".
    if (exponent + 1 > 5 || magnitude < 0.00001) {
        *at++ = five[0];
        if (fiveSize > 1) {
            *at++ = '.';
            at = std::copy(five + 1, five + fiveSize, at);
        }
        *at++ = 'E';
        // Written without a plus sign or leading zeros: "E5", "E-6".
        at = std::to_chars(at, out + 32, exponent).ptr;
    } else if (exponent >= 0) {
        // Positions beyond the kept digits are filled with zeros: 12000 is held as "12" with
        // exponent 4 and comes out as five characters.
        for (int i = 0; i < exponent + 1; ++i)
            *at++ = i < fiveSize ? five[i] : '0';
        if (fiveSize > exponent + 1) {
            *at++ = '.';
            at = std::copy(five + exponent + 1, five + fiveSize, at);
        }
    } else {
        *at++ = '0';
        *at++ = '.';
        // Puts the zeros between the point and the first digit: 0.05 has exponent -2 and needs
        // one.
        at = std::fill_n(at, -exponent - 1, '0');
        at = std::copy(five, five + fiveSize, at);
    }
    return int(at - out);
}

} // namespace

QString FormatAttrFloat(double value, int decimals)
{
    char text[32];
    const int length = FormatAttrFloatTo(value, decimals, text);
    return length < 0 ? QString::number(value, 'g', 5) : QString::fromLatin1(text, length);
}

// ---- Other helpers ----

double ParseFloatDotOrComma(const QString& text, double def)
{
    if (text.isEmpty())
        return def;
    // Values above this limit count as unreadable and give the default; there is no such limit for
    // negative numbers.
    constexpr double kUnreadable = 1e25;
    double value = 0;
    if (TextToFloat(text, u'.', value) && value <= kUnreadable)
        return value;
    // Reached when the dot reading failed: "1,5" gives 1.5 here. A text with both marks, such as
    // "1.234,5", fails both readings and gives the default.
    if (TextToFloat(text, u',', value) && value <= kUnreadable)
        return value;
    return def;
}

// The default also covers a value that cannot be read, because exceptions from NodeValue are
// swallowed.
QString GetNodeValueWDef(const TXMLNode& node, const QString& def)
{
    if (node.IsNull())
        return def;
    if (node.IsElement() && !node.HasChildNodes())
        return def; // the value of an empty element is null
    try {
        return node.NodeValue();
    } catch (const std::exception&) {
        return def;
    }
}

// Cleans the children before testing their parent, so an element that becomes empty on the way
// goes too. Called on a in `<a><b><c/></b></a>` it removes c, then b; the node passed in stays.
void RemoveEmptyXMLNodes(const TXMLNode& node)
{
    TXMLNode parent = node;
    TXMLNode child = parent.LastChild();
    while (child) {
        // Fetched before the child may be removed, as its sibling links are of no use afterwards.
        const TXMLNode previous = child.PreviousSibling();
        RemoveEmptyXMLNodes(child);
        if (!child.HasChildNodes() && !child.HasAttributes())
            parent.RemoveChild(child);
        child = previous;
    }
}

namespace {

// Links inside masters that link back would expand for ever; the parser nests no deeper.
constexpr int kMaxLinkDepth = 256;

// The nodes of a subtree, counted only as far as the limit: counting a large expanded master
// again for every link to it would cost more than the copy the budget refuses.
int64_t CountNodesUpTo(const TXMLNode& node, int64_t limit)
{
    int64_t count = 1;
    // Each child gets only what is left of the limit, so the result exceeds a limit of zero or
    // more by at most one: a subtree of 1000 nodes with limit 10 gives 11, enough for the caller
    // to see that it does not fit.
    for (TXMLNode c = node.FirstChild(); c && count <= limit; c = c.NextSibling())
        count += CountNodesUpTo(c, limit - count);
    return count;
}

// Takes the nodes a copy would make from the budget; raises before the copy when it is spent.
void SpendLinkBudget(int64_t& budget, int64_t nodes)
{
    // The budget is one counter passed by reference through the whole recursion, so all links of a
    // run draw on it together. Using it up exactly is still allowed.
    budget -= nodes;
    if (budget < 0)
        throw std::runtime_error(kMasterLinksTooLarge);
}

void ResolveMasterLinksAt(const TXMLNode& node, int depth, int64_t& budget)
{
    // The depth grows with each descent, including one into an expanded element. A master that
    // links to itself nests another copy at each step until this limit or the budget ends it.
    if (depth > kMaxLinkDepth)
        throw std::runtime_error("master links are nested too deeply");
    TXMLNode walked = node;
    TXMLNode child = walked.FirstChild();
    while (child) {
        // Whatever is not a link is walked in depth, master elements included; those stay in the
        // tree, with the links inside them expanded as well.
        if (child.NodeName().compare("link", Qt::CaseInsensitive) != 0) {
            ResolveMasterLinksAt(child, depth + 1, budget);
            child = child.NextSibling();
            continue;
        }
        const TXMLNode master = FindMaster(walked, AttrValueIgnoringCase(child, "mref"));
        if (master.IsNull())
            throw std::runtime_error(
                ("master " + AttrValueIgnoringCase(child, "master") + " not found").toUtf8().toStdString());

        // Children are listed before the new element exists, in case the master holds the link.
        const QList<TXMLNode> masterChildren = master.ChildNodes();
        const QList<TXMLNode> linkChildren = child.ChildNodes();
        // Starts at 1 for the element that replaces the link. A master with three childless
        // children and a link without children cost 4.
        int64_t copied = 1;
        for (const TXMLNode& c : masterChildren)
            copied += CountNodesUpTo(c, budget - copied);
        for (const TXMLNode& c : linkChildren)
            copied += CountNodesUpTo(c, budget - copied);
        // Charged before anything is added to the tree, so an oversized copy is never begun.
        SpendLinkBudget(budget, copied);
        TXMLNode expanded = walked.AddChild(AttrValueIgnoringCase(master, "orgname").toUtf8());
        // The order sets the precedence: the master's attributes go on first and the link's after
        // them, so a width of 20 on the link replaces the master's 10. Children are not merged;
        // those of the link follow those of the master.
        CopyAttributesExceptIds(master, expanded);
        for (const TXMLNode& c : masterChildren)
            expanded.AppendClone(c);
        CopyAttributesExceptIds(child, expanded);
        for (const TXMLNode& c : linkChildren)
            expanded.AppendClone(c);

        // The next child takes the link's place; the expanded element is walked when reached.
        const TXMLNode next = child.NextSibling();
        // `next` was read after the expansion had been added and before the link goes. For a link
        // in last place it is the expanded element itself; read any earlier it would be null, and
        // links inside the expansion would stay unresolved.
        walked.RemoveChild(child);
        child = next;
    }
}

} // namespace

// Replaces the links below `node` in place; masters may also lie outside it, as the search climbs
// to the document node.
void ResolveMasterLinks(const TXMLNode& node)
{
    if (node.IsNull())
        return;
    // The children as they were, kept in a document of their own: a failure puts them back, so
    // that nothing stays half resolved.
    TXMLDocument saved;
    // The element is merely a holder for the copies, as a document takes a single top element.
    TXMLNode keep = saved.AddChild("saved");
    for (TXMLNode c = node.FirstChild(); c; c = c.NextSibling())
        keep.AppendClone(c);
    // Each call starts with a full budget, shared by all links found below the node.
    int64_t budget = kMaxMasterLinkNodes;
    try {
        ResolveMasterLinksAt(node, 0, budget);
    } catch (...) {
        TXMLNode target = node;
        // Clears whatever the failed run left before the copies go back in. Only children need
        // restoring, since the node's own attributes are not changed. The restored children are
        // new nodes, so handles taken to the former ones no longer point into the tree.
        while (TXMLNode last = target.LastChild())
            target.RemoveChild(last);
        for (TXMLNode c = keep.FirstChild(); c; c = c.NextSibling())
            target.AppendClone(c);
        // Passes the same exception on once the children are back in place.
        throw;
    }
}

} // namespace woc
