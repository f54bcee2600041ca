// A WIPE server answer (and the shop model file, which keeps one): the envelope, the container
// read by the wire rules, its answer code checked, a user answer read into the user record, and
// the container written back.
#include "fuzz/fuzz_target.h"

#include "app/core/settings_source.h"
#include "foundation/errors/woc_error.h"
#include "foundation/xml/xml_dom.h"
#include "ordering/wipe/swp_serializer.h"
#include "ordering/wipe/wipe_containers.h"
#include "ordering/wipe/wipe_protocol.h"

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
        try {
            woc::CheckWIPEError(dynamic_cast<const woc::wipe::TWIPEMainContainer*>(reader.Result.get()));
        } catch (const woc::EWOCException&) {
            // a server error code
        }
        if (const auto user = reader.ResultAs<woc::wipe::TUser>()) {
            woc::TWOCUser record;
            static const woc::TWIPE protocol(woc::TProtocolContext{&woc::EmptySettingsSource(), nullptr});
            protocol.ReadUserContainer(*user, record, true);
        }
        const woc::TSWPSerializer writer(*reader.Result);
        (void)woc::GetNodeXML(writer.Top);
    } catch (const woc::EXMLParseError&) {
        // not XML
    } catch (const woc::ESWPError&) {
        // no registered class, an unconvertible value
    } catch (const woc::EWOCException&) {
        // a product price outside the valid range refuses the answer
    }
    return 0;
}
