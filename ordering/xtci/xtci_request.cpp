#include "ordering/xtci/xtci_request.h"

#include "foundation/xml/xml_dom.h"

namespace woc {

TXTCIRequest::TXTCIRequest(const QByteArray& rootName, const QByteArray& dtdBase)
    : m_rootName(rootName), m_dtdBase(dtdBase)
{
    Document->SetEncoding("UTF-8");
    Root = Document->AddChild(rootName);
}

QByteArray TXTCIRequest::GetXMLText() const
{
    // The serialiser writes the declaration and the root; the DOCTYPE line goes between them.
    // It is text only: no document type node, so nothing ever tries to load the DTD.
    QByteArrayList lines = GetXMLLines();
    const QByteArray doctype = "<!DOCTYPE " + m_rootName + " SYSTEM \"" + m_dtdBase + m_rootName + ".dtd\">";
    lines.insert(lines.isEmpty() ? 0 : 1, doctype);
    return lines.join('\n') + '\n';
}

void TXTCIRequest::AddItem(const QByteArray& name, const QString& value)
{
    AddElementW(Root, name, value);
}

void TXTCIRequest::AddAttr(const QByteArray& name, const QString& value)
{
    Root.SetAttribute(name, value);
}

void TXTCISessionRequest::AddStatistics(const QByteArray& name, const QString& value)
{
    TXMLNode statistics = Root.FindChild("statistics");
    if (statistics.IsNull())
        statistics = Root.AddChild("statistics");
    AddElementW(statistics, name, value);
}

} // namespace woc
