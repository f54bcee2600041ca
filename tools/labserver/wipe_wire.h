#pragma once
// The WIPE side's XML: a small reader of request envelopes and a writer of answers, on their own
// so the server does not share the client's code (a fault there must not hide itself here).
//
// The reader knows elements, attributes, text, character and entity references, CDATA,
// comments and processing instructions; anything else raises TWireError. Names compare as the
// wire rules say: class and property names ignoring letter case.

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace woc::labserver {

class TWireError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TWireNode {
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Attributes;
    std::string Text; // the element's own text, references resolved
    std::vector<std::unique_ptr<TWireNode>> Children;

    // The attribute's value; empty when missing.
    std::string Attribute(const std::string& name) const;
    // The first child element of the name (ignoring case); none when missing.
    const TWireNode* Child(const std::string& name) const;
    // All child elements of the name (ignoring case), in order.
    std::vector<const TWireNode*> ChildrenNamed(const std::string& name) const;
    // The child's text; empty when missing.
    std::string ChildText(const std::string& name) const;
    // "True"/"False" in any case, or a number (0 is false); false when missing or anything else.
    bool ChildBool(const std::string& name) const;
    // A decimal number; the default when missing or not a number.
    long ChildInt(const std::string& name, long def) const;
};

// The document's top element. Raises TWireError.
std::unique_ptr<TWireNode> ParseWireXML(const std::string& text);

bool EqualIgnoringCase(const std::string& a, const std::string& b);

// Builds an answer: elements in the order they are added.
class TWireWriter {
public:
    // Opens an element (closed by Close).
    TWireWriter& Open(const std::string& name);
    TWireWriter& Close();
    // An element with escaped text.
    TWireWriter& Field(const std::string& name, const std::string& text);
    TWireWriter& Field(const std::string& name, long value);
    TWireWriter& Flag(const std::string& name, bool value);
    // The declaration and the written elements.
    std::string Text() const;

private:
    std::string m_text;
    std::vector<std::string> m_open;
};

} // namespace woc::labserver
