/*
 * Reads the small part of XML that the WIPE side needs into a tree of nodes, and writes answers in
 * the same form. ParseWireXML runs a recursive parser once over the text and hands back the top
 * node, which owns its children; malformed input ends in a TWireError and no tree. The node's
 * lookups then read fields by name, mostly ignoring case, and treat a missing field like an empty
 * one. In the other direction TWireWriter appends to one text and keeps a stack of open names, so
 * each Open needs its Close before Text() is taken.
 */
#include "wipe_wire.h"

#include <cctype>
#include <cstdlib>

namespace woc::labserver {

namespace {

// Bytes from 0x80 up are let through so that UTF-8 letters can stand in names. The cast is needed
// because isalnum is undefined for negative values, which such bytes are where char is signed.
bool IsNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == ':' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// Writes one code point as one to four bytes. Zero, the surrogates and values above 0x10FFFF are
// refused, as they are no characters that XML text in UTF-8 can hold.
void AppendUtf8(std::string& out, unsigned long code)
{
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        throw TWireError("invalid character reference");
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        // Two bytes: 0xF6 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x36 = 0xB6.
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        // Three bytes: 0x20AC becomes E2 82 AC.
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Each method starts at m_pos and leaves it just behind what it has read. The position never
// passes the end of the text, which StartsWith relies on.
class TParser {
public:
    explicit TParser(const std::string& text) : m_text(text) {}

    std::unique_ptr<TWireNode> Document()
    {
        // A leading byte order mark is skipped; it would otherwise count as text before the top
        // element.
        if (m_text.compare(0, 3, "\xEF\xBB\xBF") == 0)
            m_pos = 3;
        SkipMisc();
        if (!Peek('<'))
            throw TWireError("no top element");
        std::unique_ptr<TWireNode> top = Element(0);
        SkipMisc();
        if (m_pos != m_text.size())
            throw TWireError("text after the top element");
        return top;
    }

private:
    // False at the end of the text, so callers need no bounds check of their own.
    bool Peek(char c) const { return m_pos < m_text.size() && m_text[m_pos] == c; }
    bool StartsWith(const char* s) const { return m_text.compare(m_pos, std::char_traits<char>::length(s), s) == 0; }
    void Expect(char c)
    {
        if (!Peek(c))
            throw TWireError(std::string("expected '") + c + "'");
        ++m_pos;
    }
    void SkipSpace()
    {
        while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos])))
            ++m_pos;
    }
    // The document type ends at the first ">", so one with declarations inside is refused by what
    // follows, and a document cannot define entities of its own.
    void SkipPast(const char* end)
    {
        const size_t found = m_text.find(end, m_pos);
        if (found == std::string::npos)
            throw TWireError("unterminated markup");
        m_pos = found + std::char_traits<char>::length(end);
    }
    // Blanks, comments, processing instructions and a document type outside the top element.
    void SkipMisc()
    {
        for (;;) {
            SkipSpace();
            if (StartsWith("<?"))
                SkipPast("?>");
            else if (StartsWith("<!--"))
                SkipPast("-->");
            else if (StartsWith("<!DOCTYPE"))
                SkipPast(">");
            else
                return;
        }
    }
    // Throws when it reads nothing, so the loops that call it cannot stand still.
    std::string Name()
    {
        const size_t start = m_pos;
        while (m_pos < m_text.size() && IsNameChar(m_text[m_pos]))
            ++m_pos;
        if (m_pos == start)
            throw TWireError("expected a name");
        return m_text.substr(start, m_pos - start);
    }
    void Reference(std::string& out)
    {
        Expect('&');
        const size_t end = m_text.find(';', m_pos);
        // At most 10 characters may stand between "&" and ";". The longest useful form,
        // "#x10FFFF", has 8, and a stray "&" is caught early instead of swallowing text up to some
        // distant ";".
        if (end == std::string::npos || end - m_pos > 10)
            throw TWireError("unterminated reference");
        const std::string ref = m_text.substr(m_pos, end - m_pos);
        m_pos = end + 1;
        if (ref == "lt")
            out += '<';
        else if (ref == "gt")
            out += '>';
        else if (ref == "amp")
            out += '&';
        else if (ref == "quot")
            out += '"';
        else if (ref == "apos")
            out += '\'';
        else if (ref.size() > 2 && ref[0] == '#' && (ref[1] == 'x' || ref[1] == 'X'))
            AppendUtf8(out, Number(ref.substr(2), 16));
        else if (ref.size() > 1 && ref[0] == '#')
            AppendUtf8(out, Number(ref.substr(1), 10));
        else
            throw TWireError("unknown entity " + ref);
    }
    static unsigned long Number(const std::string& digits, int base)
    {
        char* end = nullptr;
        const unsigned long value = std::strtoul(digits.c_str(), &end, base);
        // strtoul accepts a sign and stops quietly at the first odd character, so both are checked
        // here: "12a" in base 10 and "-1" are refused.
        if (digits.empty() || *end != '\0' || digits[0] == '-' || digits[0] == '+')
            throw TWireError("invalid character reference");
        return value;
    }
    std::unique_ptr<TWireNode> Element(int depth)
    {
        // Bounds the recursion and so the stack. The top element is depth 0, which makes 65 levels
        // the deepest that pass.
        if (depth > 64)
            throw TWireError("elements nested too deep");
        Expect('<');
        auto node = std::make_unique<TWireNode>();
        node->Name = Name();
        for (;;) {
            SkipSpace();
            if (StartsWith("/>")) {
                m_pos += 2;
                return node;
            }
            if (Peek('>')) {
                ++m_pos;
                break;
            }
            std::string name = Name();
            SkipSpace();
            Expect('=');
            SkipSpace();
            if (!Peek('"') && !Peek('\''))
                throw TWireError("unquoted attribute");
            const char quote = m_text[m_pos++];
            std::string value;
            // Ends at the same quote that began the value, so the other kind may appear inside.
            while (!Peek(quote)) {
                if (m_pos >= m_text.size() || Peek('<'))
                    throw TWireError("unterminated attribute");
                if (Peek('&'))
                    Reference(value);
                else
                    value += m_text[m_pos++];
            }
            ++m_pos;
            // Repeated attributes are all kept; Attribute() returns the first.
            node->Attributes.emplace_back(std::move(name), std::move(value));
        }
        for (;;) {
            if (m_pos >= m_text.size())
                throw TWireError("unterminated element " + node->Name);
            // The longer markers have to be tested before the plain "<" further down, which would
            // take an end tag, a comment or CDATA for a child element.
            if (StartsWith("</")) {
                m_pos += 2;
                // The end tag must match in case, although lookups in the finished tree ignore it.
                if (Name() != node->Name)
                    throw TWireError("mismatched end of " + node->Name);
                SkipSpace();
                Expect('>');
                return node;
            }
            if (StartsWith("<!--")) {
                SkipPast("-->");
            } else if (StartsWith("<![CDATA[")) {
                // Skips the 9 characters of the marker. The content is copied raw, so "&amp;" in
                // it stays as five characters.
                m_pos += 9;
                const size_t end = m_text.find("]]>", m_pos);
                if (end == std::string::npos)
                    throw TWireError("unterminated CDATA");
                node->Text += m_text.substr(m_pos, end - m_pos);
                m_pos = end + 3;
            } else if (StartsWith("<?")) {
                SkipPast("?>");
            } else if (Peek('<')) {
                node->Children.push_back(Element(depth + 1));
            } else if (Peek('&')) {
                Reference(node->Text);
            } else {
                // Text around children is joined into one string, blanks included: "a<b/>c" leaves
                // "ac".
                node->Text += m_text[m_pos++];
            }
        }
    }

    // A reference, so the text has to outlive the parser. The nodes hold copies and do not depend
    // on it.
    const std::string& m_text;
    size_t m_pos = 0;
};

// Replaces character by character, so an "&" that it has written itself is not escaped again. The
// apostrophe can stay, since the result is used as element text.
std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

// Works byte by byte; in the default C locale letters outside ASCII have to match exactly.
bool EqualIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Attribute names are compared exactly, unlike those of children.
std::string TWireNode::Attribute(const std::string& name) const
{
    for (const auto& [key, value] : Attributes)
        if (key == name)
            return value;
    return {};
}

// Looks at direct children and returns the first match. The pointer belongs to this node and lives
// as long as it does.
const TWireNode* TWireNode::Child(const std::string& name) const
{
    for (const auto& child : Children)
        if (EqualIgnoringCase(child->Name, name))
            return child.get();
    return nullptr;
}

std::vector<const TWireNode*> TWireNode::ChildrenNamed(const std::string& name) const
{
    std::vector<const TWireNode*> found;
    for (const auto& child : Children)
        if (EqualIgnoringCase(child->Name, name))
            found.push_back(child.get());
    return found;
}

std::string TWireNode::ChildText(const std::string& name) const
{
    const TWireNode* child = Child(name);
    return child ? child->Text : std::string();
}

// Numbers count as well: "1" is true and "0" false. Any other word, such as "yes", falls back to 0
// and is false.
bool TWireNode::ChildBool(const std::string& name) const
{
    const std::string text = ChildText(name);
    if (EqualIgnoringCase(text, "true"))
        return true;
    if (EqualIgnoringCase(text, "false") || text.empty())
        return false;
    return ChildInt(name, 0) != 0;
}

// The whole text has to be a number: "12x" gives the default, not 12.
long TWireNode::ChildInt(const std::string& name, long def) const
{
    const std::string text = ChildText(name);
    if (text.empty())
        return def;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    return *end == '\0' ? value : def;
}

std::unique_ptr<TWireNode> ParseWireXML(const std::string& text)
{
    return TParser(text).Document();
}

TWireWriter& TWireWriter::Open(const std::string& name)
{
    m_text += "<" + name + ">";
    m_open.push_back(name);
    return *this;
}

// Ends the element opened last. There must be one, as back() on an empty stack is undefined.
TWireWriter& TWireWriter::Close()
{
    m_text += "</" + m_open.back() + ">";
    m_open.pop_back();
    return *this;
}

// The text is escaped but the name is not, so names have to be plain XML names.
TWireWriter& TWireWriter::Field(const std::string& name, const std::string& text)
{
    if (text.empty())
        m_text += "<" + name + "/>";
    else
        m_text += "<" + name + ">" + Escape(text) + "</" + name + ">";
    return *this;
}

TWireWriter& TWireWriter::Field(const std::string& name, long value)
{
    return Field(name, std::to_string(value));
}

TWireWriter& TWireWriter::Flag(const std::string& name, bool value)
{
    return Field(name, std::string(value ? "True" : "False"));
}

// Does not close what is still open, so call it after the last Close.
std::string TWireWriter::Text() const
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + m_text;
}

} // namespace woc::labserver
