// A WIPE server answer (and the shop model file, which keeps one): the envelope, the container
// read by the wire rules, and the container written back.
#include "fuzz/fuzz_target.h"

#include "foundation/xml/xml_dom.h"
#include "ordering/wipe/swp_serializer.h"
#include "ordering/wipe/wipe_containers.h"

#include <exception>

WOC_FUZZ_TARGET(wipe_answer)
{
    woc::fuzz::EnsureFuzzEnvironment();
    static const bool prepared = [] {
        woc::RegisterWIPEContainerClasses();
        return true;
    }();
    (void)prepared;
    try {
        const woc::TSWPResponse response(woc::fuzz::InputBytes(data, size));
        const woc::TSWPDeserializer reader(response.Payload);
        const woc::TSWPSerializer writer(*reader.Result);
        (void)woc::GetNodeXML(writer.Top);
    } catch (const woc::EXMLParseError&) {
        // not XML
    } catch (const woc::ESWPError&) {
        // no registered class, an unconvertible value
    }
    return 0;
}
