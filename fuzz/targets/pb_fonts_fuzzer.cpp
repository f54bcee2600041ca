// The font list of a product's data ("PBFonts.dat") in any stored form: read with every family
// taken as installed and with none, then looked up by name.
#include "fuzz/fuzz_target.h"

#include "editor/photobook/pb_definitions.h"
#include "foundation/xml/xml_dom.h"

#include <exception>

WOC_FUZZ_TARGET(pb_fonts)
{
    woc::fuzz::EnsureFuzzEnvironment();
    const std::unique_ptr<woc::TXMLDocument> document = woc::fuzz::ReadDataFileDocument(data, size);
    if (!document)
        return 0;
    for (const bool installed : {true, false}) {
        woc::TFontAttrList list;
        try {
            woc::ReadPBFonts(*document, [installed](const QString&) { return installed; }, list);
        } catch (const std::exception&) {
            // a size or switch that is no number or Boolean is the reader's documented error
        }
        for (int i = 0; i < list.Count(); ++i) {
            const woc::TFontAttr* font = list.GetItem(i);
            (void)font->GetSize(font->Count() - 1);
            (void)list.FindByName(font->Name);
        }
    }
    (void)woc::ParseFontSizeList(QString::fromUtf8(woc::fuzz::InputBytes(data, size)));
    return 0;
}
