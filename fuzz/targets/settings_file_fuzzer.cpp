// Settings and language text files read as key/value lists.
#include "fuzz/fuzz_target.h"

#include "foundation/xml/settings_file.h"
#include "foundation/xml/xml_dom.h"

#include <exception>

WOC_FUZZ_TARGET(settings_file)
{
    woc::fuzz::EnsureFuzzEnvironment();
    try {
        std::unique_ptr<woc::TXMLDocument> document = woc::TXMLDocument::Parse(woc::fuzz::InputBytes(data, size));
        if (!document || document->IsEmpty())
            return 0;
        woc::TWideNameValueList wide;
        woc::ReadXMLAsIniW(wide, *document);
        woc::TNameValueList plain;
        woc::ReadXMLAsIni(plain, *document, false);
        if (!document->DocumentElement().IsNull())
            woc::ConvertHTMLColorsInTree(document->DocumentElement());
    } catch (const std::exception&) {
        // a parse error, or a missing id in debug mode
    }
    return 0;
}
