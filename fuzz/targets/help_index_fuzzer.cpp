// The help's topic index (Help/index.dat of the design resources, which a lab may supply): read
// as a document, then every context and page link of it looked up.
#include "fuzz/fuzz_target.h"

#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"
#include "ui/pages/help_frame.h"

#include <QBuffer>

#include <exception>

WOC_FUZZ_TARGET(help_index)
{
    woc::fuzz::EnsureFuzzEnvironment();
    QByteArray bytes = woc::fuzz::InputBytes(data, size);
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadOnly);
    try {
        const std::unique_ptr<woc::TXMLDocument> document = woc::ReadXMLDocument(&stream);
        if (!document)
            return 0;
        woc::THelpIndex index;
        index.Read(*document);
        for (const woc::THelpLinkObject& link : index.Links()) {
            for (const int32_t context : link.Contexts)
                (void)index.FindContext(context);
            (void)index.FindLink(link.Ref);
            (void)woc::THelpIndex::IsShellLink(link.Ref);
        }
        (void)index.FindContext(0);
    } catch (const std::exception&) {
        // A damaged index is refused by the reader: the help stays empty.
    }
    return 0;
}
