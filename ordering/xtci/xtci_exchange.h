#pragma once
// The steps every XTCI call after the session makes, in one place: open the session as the call
// needs it, make the request with the session id first, send it, raise the answer's error, read
// the answer, and raise any failure again under the call's tag. Nothing is sent once the protocol
// is aborted, and an answer that comes back after a cancel is not read.
//
// Usage:
//   const TXTCIAnswer answer = XTCIExchange<TXTCICountryListRequest>(
//       *this, {"XTCI.TXTCI.GetCountryList"}, [](auto&) {},
//       [&](TXTCIResponse& response) { response.ReadCountryList(list); });
//
// The worker thread of the protocol.

#include "foundation/errors/woc_error.h"
#include "foundation/text/utf8_text.h"
#include "ordering/xtci/xtci_protocol.h"
#include "ordering/xtci/xtci_config.h"
#include "ordering/xtci/xtci_response.h"

#include <type_traits>

namespace woc {

// The session a call needs before its request.
enum class TXTCISessionUse {
    Current, // the one there is (a call inside a running order)
    Open,    // opened when there is none
    Renew,   // a new one (login, registration, password)
};

// What becomes of a failure besides being raised under the tag.
enum class TXTCIFailure {
    Raise,        // raised again under the tag
    RaiseAndKeep, // kept as the last error too, then raised
    KeepOnly,     // kept as the last error, not raised (a call whose failure changes nothing)
};

struct TXTCIExchangeSteps {
    const char* Tag;
    TXTCISessionUse Session = TXTCISessionUse::Open;
    bool ShowProgress = true;
    // An answer error the call expects ("already logged in", "no credit cards"): not raised,
    // and the answer not read.
    int32_t ToleratedCode = 0;
    TXTCIFailure Failure = TXTCIFailure::Raise;
};

enum class TXTCIAnswer {
    None,      // nothing sent or read: aborted, or no answer
    Tolerated, // the answer carried the tolerated error
    Read,
};

// Runs the steps with a `Request` made from the current server's DTD folder (and the protocol
// where the request type takes it); `fill(Request&)` adds the call's items after the session id,
// `read(TXTCIResponse&)` takes what the call needs from an answer without error.
template <class Request, class Fill, class Read>
TXTCIAnswer XTCIExchange(TXTCI& xtci, const TXTCIExchangeSteps& steps, Fill&& fill, Read&& read)
{
    try {
        if (steps.Session != TXTCISessionUse::Current) {
            xtci.CreateSession(steps.Session == TXTCISessionUse::Renew, steps.ShowProgress);
            if (xtci.IsAborted())
                return TXTCIAnswer::None;
        }
        auto request = [&] {
            if constexpr (std::is_constructible_v<Request, QByteArray, TXTCI&>)
                return Request(xtci.DtdBase(), xtci);
            else
                return Request(xtci.DtdBase());
        };
        Request made = request();
        made.SetOcsid(Utf8ToWide(xtci.GetSessionId()));
        fill(made);
        const auto response = xtci.SendXTCIRequest(xtci.XtciConfig->UseSSL, made, steps.ShowProgress);
        if (!response || xtci.IsAborted())
            return TXTCIAnswer::None;
        if (steps.ToleratedCode != 0) {
            TWOCError error;
            response->ReadErrorRecord(error);
            if (error.Code == steps.ToleratedCode)
                return TXTCIAnswer::Tolerated;
        }
        response->CheckError();
        read(*response);
        return TXTCIAnswer::Read;
    } catch (...) {
        if (steps.Failure == TXTCIFailure::Raise)
            ReraiseTagged(steps.Tag);
        const TWOCError error = SetLastWOCErrorFromException(std::current_exception(), steps.Tag);
        if (steps.Failure == TXTCIFailure::RaiseAndKeep)
            throw EWOCException::CreateFromError(error);
        return TXTCIAnswer::None;
    }
}

} // namespace woc
