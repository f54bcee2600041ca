// XML documents in any stored form, then master links resolved and empty nodes dropped, as the
// product and layout readers do.
#include "fuzz/fuzz_target.h"

#include "foundation/xml/stored_data.h"
#include "foundation/xml/xml_doc.h"

#include <QBuffer>

#include <exception>

WOC_FUZZ_TARGET(xml_doc)
{
    woc::fuzz::EnsureFuzzEnvironment();
    static const bool keyed = [] {
        woc::SetDataFileCipherKeys("FuzzLabKey", "FuzzOldKey");
        return true;
    }();
    (void)keyed;
    QByteArray bytes = woc::fuzz::InputBytes(data, size);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        std::unique_ptr<woc::TXMLDocument> document = woc::ReadXMLDocument(&buffer);
        if (!document || document->IsEmpty())
            return 0;
        const woc::TXMLNode top = document->DocumentElement();
        if (top.IsNull())
            return 0;
        woc::ResolveMasterLinks(top);
        woc::RemoveEmptyXMLNodes(top);
        (void)woc::GetXMLText(*document);
    } catch (const std::exception&) {
        // parse errors, missing masters, the link budget: all documented errors
    }
    return 0;
}
