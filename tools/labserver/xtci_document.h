#pragma once
// The lab server's reader of XTCI request texts: just enough XML for what the client posts
// (declaration, DOCTYPE line, elements with attributes and text, the five predefined entities).
// Anything else is refused with a reason.

#include <map>
#include <string>
#include <vector>

namespace woc::labserver {

struct TXtciNode {
    std::string Name;
    std::map<std::string, std::string> Attributes;
    std::string Text;
    std::vector<TXtciNode> Children;

    const TXtciNode* Child(const std::string& name) const;
    std::string ChildText(const std::string& name) const;
    std::vector<std::string> ChildNames() const;
};

struct TXtciDocument {
    std::string DoctypeRoot;   // the document type the DOCTYPE line names
    std::string DoctypeSystem; // its system identifier
    TXtciNode Root;
};

// False with the reason when the text is not a request as the client writes it: the
// declaration first, then the DOCTYPE line, then one root element.
bool ReadXtciDocument(const std::string& text, TXtciDocument& document, std::string& reason);

// Text escaped for an element or attribute value.
std::string XmlEscape(const std::string& text);

} // namespace woc::labserver
