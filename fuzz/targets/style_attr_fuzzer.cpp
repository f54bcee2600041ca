// Design configuration attributes: every attribute of the document through the readers and
// every keyword parser.
#include "fuzz/fuzz_target.h"

#include "foundation/resources/style_attr_parsers.h"
#include "foundation/xml/xml_doc.h"

#include <exception>

namespace {

// Walks the parsed document depth first and passes the attributes of each visited element to the
// typed readers, and their values to every keyword parser, whatever the attribute is called. Try
// wraps the calls one by one, so a value refused by one parser still reaches the next. A single
// budget of 2000 elements bounds the whole walk, and with it the depth of the recursion.
constexpr int kMaxElements = 2000;

template <typename F>
void Try(F&& f)
{
    try {
        f();
    } catch (const std::exception&) {
        // unknown keywords and numbers that are none are documented errors
    }
}

void ReadAttributes(const woc::TXMLNode& node)
{
    const int count = node.AttributeCount();
    for (int i = 0; i < count; ++i) {
        const QByteArray name = node.AttributeNode(i).NodeName();
        const QByteArray value = woc::ReadStyleAttr(node, name);
        Try([&] { (void)woc::ReadStyleAttrStr(node, name, "def"); });
        Try([&] { (void)woc::ReadStyleAttrInt(node, name, 7); });
        Try([&] { (void)woc::ReadStyleAttrBool(node, name, true); });
        (void)woc::StyleAttrIsSet(node, name);
        Try([&] { (void)woc::StrToBackPainting(value); });
        Try([&] { (void)woc::StrToStyleBool(value); });
        Try([&] { (void)woc::StrToBufferMethod(value); });
        Try([&] { (void)woc::StrToCenterDrawing(value); });
        Try([&] { (void)woc::StrToFillStyle(value); });
        Try([&] { (void)woc::StrToResizeDirection(value); });
        Try([&] { (void)woc::StrToValueLabelMode(value); });
        // The conversion to Qt runs only for keywords that StrToPenStyle accepts, as a throw skips
        // it.
        Try([&] { (void)woc::PenStyleToQt(woc::StrToPenStyle(value)); });
        Try([&] { (void)woc::StrToIndivImageUsage(value); });
        Try([&] { (void)woc::StrToFillMode(value); });
        Try([&] { (void)woc::StrToFillSpace(value); });
        Try([&] { (void)woc::StrToStyleAlign(value); });
        Try([&] { (void)woc::StrToStyleVAlign(value); });
        Try([&] { (void)woc::StrToUseCaption(value); });
        Try([&] { (void)woc::StrToSplitterPosition(value); });
    }
}

// Reads the children of node, not node itself. The budget is shared by reference across all
// levels: with 1 left, the next element is read, then its subtree and its later siblings are
// skipped.
void Walk(const woc::TXMLNode& node, int& budget)
{
    for (woc::TXMLNode child = node.FirstChild(); child && budget > 0; child = child.NextSibling()) {
        // Text, comments and other non-element nodes are passed over without using up budget.
        if (!child.IsElement())
            continue;
        --budget;
        ReadAttributes(child);
        Walk(child, budget);
    }
}

} // namespace

WOC_FUZZ_TARGET(style_attr)
{
    woc::fuzz::EnsureFuzzEnvironment();
    std::unique_ptr<woc::TXMLDocument> document;
    try {
        document = woc::TXMLDocument::Parse(woc::fuzz::InputBytes(data, size));
    } catch (const std::exception&) {
        return 0;
    }
    if (!document || document->IsEmpty())
        return 0;
    int budget = kMaxElements;
    // Starts at the document node rather than the root element, because Walk would otherwise leave
    // out the root's own attributes.
    Walk(document->DocumentNode(), budget);
    return 0;
}
