// Text labels of product files: read in both text versions, laid out with the installed fonts
// and written back.
#include "fuzz/fuzz_target.h"

#include "foundation/xml/xml_doc.h"
#include "foundation/text/utf8_string_list.h"
#include "model/elements/label_def.h"

#include <QDate>

#include <exception>

WOC_FUZZ_TARGET(label_def)
{
    woc::fuzz::EnsureFuzzEnvironment();
    const std::unique_ptr<woc::TXMLDocument> document = woc::fuzz::ReadDataFileDocument(data, size);
    if (!document)
        return 0;
    for (const int64_t start : {int64_t(10000), int64_t(11000)}) {
        try {
            woc::TLabelDef label(nullptr);
            int64_t version = start;
            label.ReadXML(document->DocumentElement(), version);
            label.UpdateAutoText(QDate(2008, 3, 14));
            label.UpdateLines();
            (void)label.GetLineOrigin(label.Lines->Count());
            auto out = woc::TXMLDocument::Parse("<label_def/>");
            label.WriteXML(out->DocumentElement(), true);
        } catch (const std::exception&) {
            // conversion errors of attribute texts
        }
    }
    return 0;
}
