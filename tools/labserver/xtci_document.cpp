/*
 * Turns one posted request into a tree of named nodes, or refuses it with a reason, and escapes
 * text for the answers. ReadXtciDocument walks the fixed opening by hand, then hands its position
 * to TScanner::Element, which calls itself for each child and fills the nodes in place. The
 * scanner's methods share one position that only moves forward and one error text; a false from
 * one of them unwinds the whole descent. The lookups on TXtciNode work on the finished tree.
 */
#include "xtci_document.h"

#include <cctype>

namespace woc::labserver {

namespace {

// Keeps a reference, so the text must outlive the scanner. Pos is a byte offset and never passes
// the end, because each step forward follows a successful match.
struct TScanner {
    const std::string& Text;
    size_t Pos = 0;
    std::string Error;

    // Returns false so that callers can leave with "return Fail(...)". The first reason wins,
    // since callers further up may fail as a consequence.
    bool Fail(const std::string& why)
    {
        if (Error.empty())
            Error = why + " at " + std::to_string(Pos);
        return false;
    }
    void SkipBlanks()
    {
        while (Pos < Text.size() && std::isspace(static_cast<unsigned char>(Text[Pos])))
            ++Pos;
    }
    bool StartsWith(const char* s) const { return Text.compare(Pos, std::char_traits<char>::length(s), s) == 0; }
    std::string Name()
    {
        const size_t start = Pos;
        while (Pos < Text.size()
               && (std::isalnum(static_cast<unsigned char>(Text[Pos])) || Text[Pos] == '_' || Text[Pos] == '-'
                   || Text[Pos] == '.' || Text[Pos] == ':'))
            ++Pos;
        return Text.substr(start, Pos - start);
    }
    // Resolves entities in a single pass, so "&amp;lt;" gives "&lt;" and not "<". Numeric
    // references such as "&#10;" end as unknown entities.
    bool Decode(const std::string& raw, std::string& out)
    {
        out.clear();
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '&') {
                out += raw[i];
                continue;
            }
            const size_t end = raw.find(';', i);
            if (end == std::string::npos)
                return Fail("bad entity");
            const std::string entity = raw.substr(i + 1, end - i - 1);
            if (entity == "lt")
                out += '<';
            else if (entity == "gt")
                out += '>';
            else if (entity == "amp")
                out += '&';
            else if (entity == "quot")
                out += '"';
            else if (entity == "apos")
                out += '\'';
            else
                return Fail("unknown entity &" + entity + ";");
            i = end;
        }
        return true;
    }
    // Expects Pos on '<' and leaves it just behind the element. The root has depth 0, so 17 nested
    // levels are read. The node must come in empty, as attributes and children are added to it.
    bool Element(TXtciNode& node, int depth)
    {
        if (depth > 16)
            return Fail("too deep");
        if (Pos >= Text.size() || Text[Pos] != '<')
            return Fail("element expected");
        ++Pos;
        node.Name = Name();
        if (node.Name.empty())
            return Fail("element name expected");
        for (;;) {
            SkipBlanks();
            if (StartsWith("/>")) {
                Pos += 2;
                return true;
            }
            if (StartsWith(">")) {
                ++Pos;
                break;
            }
            const std::string name = Name();
            if (name.empty())
                return Fail("attribute expected");
            SkipBlanks();
            if (!StartsWith("="))
                return Fail("= expected");
            ++Pos;
            SkipBlanks();
            if (Pos >= Text.size() || (Text[Pos] != '"' && Text[Pos] != '\''))
                return Fail("quote expected");
            const char quote = Text[Pos++];
            // The value ends at the same quote sign that opened it, so the other kind may stand
            // inside.
            const size_t end = Text.find(quote, Pos);
            if (end == std::string::npos)
                return Fail("open attribute");
            std::string value;
            if (!Decode(Text.substr(Pos, end - Pos), value))
                return false;
            if (!node.Attributes.emplace(name, value).second)
                return Fail("attribute twice: " + name);
            Pos = end + 1;
        }
        // Text is gathered undecoded from between the children and judged only when the end tag is
        // reached.
        std::string raw;
        for (;;) {
            if (Pos >= Text.size())
                return Fail("open element " + node.Name);
            // The end tag must be tested before the child element below, as both begin with '<'.
            if (StartsWith("</")) {
                Pos += 2;
                if (Name() != node.Name)
                    return Fail("wrong end tag of " + node.Name);
                SkipBlanks();
                if (!StartsWith(">"))
                    return Fail("> expected");
                ++Pos;
                break;
            }
            if (StartsWith("<!") || StartsWith("<?"))
                return Fail("markup inside an element");
            if (Text[Pos] == '<') {
                TXtciNode child;
                if (!Element(child, depth + 1))
                    return false;
                node.Children.push_back(std::move(child));
                continue;
            }
            raw += Text[Pos++];
        }
        // An element with children may hold only blanks besides them, and its Text stays empty.
        if (!node.Children.empty()) {
            for (char c : raw)
                if (!std::isspace(static_cast<unsigned char>(c)))
                    return Fail("mixed content in " + node.Name);
            return true;
        }
        // A leaf's text keeps its leading and trailing blanks.
        return Decode(raw, node.Text);
    }
};

} // namespace

// Compares with letter case and gives the first match. The pointer leads into Children and dies
// when that vector changes.
const TXtciNode* TXtciNode::Child(const std::string& name) const
{
    for (const TXtciNode& child : Children)
        if (child.Name == name)
            return &child;
    return nullptr;
}

std::string TXtciNode::ChildText(const std::string& name) const
{
    const TXtciNode* child = Child(name);
    return child ? child->Text : std::string();
}

std::vector<std::string> TXtciNode::ChildNames() const
{
    std::vector<std::string> names;
    for (const TXtciNode& child : Children)
        names.push_back(child.Name);
    return names;
}

// On failure the document may be partly filled; the caller uses the root's name for its log.
bool ReadXtciDocument(const std::string& text, TXtciDocument& document, std::string& reason)
{
    TScanner s{text, 0, {}};
    if (!s.StartsWith("<?xml ")) {
        reason = "no XML declaration at the start";
        return false;
    }
    const size_t declEnd = text.find("?>");
    if (declEnd == std::string::npos || text.substr(0, declEnd).find("encoding=\"UTF-8\"") == std::string::npos) {
        reason = "the declaration does not name UTF-8";
        return false;
    }
    s.Pos = declEnd + 2;
    if (!s.StartsWith("\n")) {
        reason = "no line break after the declaration";
        return false;
    }
    // Only a bare line feed passes; a carriage return before it is refused.
    ++s.Pos;
    if (!s.StartsWith("<!DOCTYPE ")) {
        reason = "the second line is no DOCTYPE line";
        return false;
    }
    s.Pos += 10;
    document.DoctypeRoot = s.Name();
    if (!s.StartsWith(" SYSTEM \"")) {
        reason = "DOCTYPE without SYSTEM identifier";
        return false;
    }
    s.Pos += 9;
    const size_t quote = text.find('"', s.Pos);
    // Quote, bracket and line feed must follow each other directly, which also rules out an
    // internal subset.
    if (quote == std::string::npos || text.compare(quote, 3, "\">\n") != 0) {
        reason = "DOCTYPE line not closed";
        return false;
    }
    document.DoctypeSystem = text.substr(s.Pos, quote - s.Pos);
    s.Pos = quote + 3;
    if (!s.Element(document.Root, 0)) {
        reason = s.Error;
        return false;
    }
    s.SkipBlanks();
    if (s.Pos != text.size()) {
        reason = "text after the root element";
        return false;
    }
    if (document.DoctypeRoot != document.Root.Name) {
        reason = "the DOCTYPE names " + document.DoctypeRoot + ", the root is " + document.Root.Name;
        return false;
    }
    const std::string dtd = document.Root.Name + ".dtd";
    // Only the ending counts: the root login_request needs an identifier ending in
    // "login_request.dtd". The size test comes first because the subtraction would wrap.
    if (document.DoctypeSystem.size() < dtd.size()
        || document.DoctypeSystem.compare(document.DoctypeSystem.size() - dtd.size(), dtd.size(), dtd) != 0) {
        reason = "the DOCTYPE does not name " + dtd;
        return false;
    }
    return true;
}

// Apostrophes pass unchanged, so attribute values built with this must stand in double quotes.
std::string XmlEscape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace woc::labserver
