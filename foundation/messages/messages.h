#pragma once
// Window messages between threads and windows.
//
// A message keeps the number the program gives it; it travels as a QEvent whose type is that
// number, carrying wParam, lParam and a result. Posting queues it; sending delivers it at once
// on the receiver's thread and returns the receiver's result (blocking when the receiver lives
// on another thread). Receivers handle messages in their event() override.

#include <QByteArray>
#include <QEvent>
#include <QObject>

#include <cstdint>

namespace woc {

class TWOCMessage : public QEvent {
public:
    TWOCMessage(int msg, intptr_t wParam, intptr_t lParam);
    // Takes a posted message over from its sender: Qt may free it without any receiver
    // unwrapping it (a receiver that ignores it, or one deleted before delivery).
    ~TWOCMessage() override;

    int Msg() const { return static_cast<int>(type()); }

    intptr_t WParam = 0;
    intptr_t LParam = 0;
    intptr_t Result = 0;
};

// The lowest and highest numbers a message may carry (Qt's own events use those below).
constexpr int kFirstWOCMessage = QEvent::User;
constexpr int kLastWOCMessage = QEvent::MaxUser;

// A process-wide message number for a name, the same number for the same name
// (stands in for registered window messages).
int RegisterWOCMessage(const QByteArray& name);

// The message `e` carries, when it is one of ours with number `msg` (or any number for msg = 0).
TWOCMessage* AsWOCMessage(QEvent* e, int msg = 0);

// Delivers the message now and returns the receiver's result; 0 when there is no receiver.
// From another thread the call blocks until the receiver's thread has handled it.
intptr_t SendWOCMessage(QObject* receiver, int msg, intptr_t wParam = 0, intptr_t lParam = 0);
// The same for a message the caller made (a subclass that carries more than wParam and lParam);
// it stays the caller's until the call returns.
intptr_t SendWOCMessage(QObject* receiver, TWOCMessage& message);

// Queues the message for the receiver's thread; false when there is no receiver.
bool PostWOCMessage(QObject* receiver, int msg, intptr_t wParam = 0, intptr_t lParam = 0);
// The same for a message of a subclass, made with NewPostedEvent (handover.h) and taken over
// here (freed when there is no receiver).
bool PostWOCMessage(QObject* receiver, TWOCMessage* message);

// Receivers known by name before (and after) their windows exist, such as
// "AppMessageWindow" or "MainWindow". A name without a receiver gives nullptr.
void SetNamedReceiver(const QByteArray& name, QObject* receiver);
QObject* GetNamedReceiver(const QByteArray& name);

intptr_t SendWOCMessage(const QByteArray& receiverName, int msg, intptr_t wParam = 0, intptr_t lParam = 0);
bool PostWOCMessage(const QByteArray& receiverName, int msg, intptr_t wParam = 0, intptr_t lParam = 0);

} // namespace woc
