#pragma once
// Message 1185 to the main window: show the payment provider's page at an address (wParam 1),
// or close it (wParam 0). The message carries its own copy of the address, so the sender may
// go on and change or drop its text while the message waits in the queue.

#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"

#include <QByteArray>

namespace woc {

class TPaymentPageMessage : public TWOCMessage {
public:
    TPaymentPageMessage(bool show, const QByteArray& url)
        : TWOCMessage(kPaymentPageMessage, show ? 1 : 0, 0), URL(url)
    {
    }
    const QByteArray URL;
};

// Posts the message to the main window (nothing without one). Any thread.
void PostPaymentPageMessage(bool show, const QByteArray& url);

} // namespace woc
