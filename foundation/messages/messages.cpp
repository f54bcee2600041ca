/*
 * Moves numbered messages between objects and threads as Qt events. Sending dispatches at once
 * when the receiver lives on the calling thread and otherwise runs the dispatch on the receiver's
 * thread and waits; posting gives a heap event to Qt's queue. The name table for receivers and the
 * one for run-time message numbers share one lock, and the overloads taking a name look the
 * receiver up and then use the same two paths.
 */
#include "foundation/messages/messages.h"

#include "foundation/messages/handover.h"

#include <QCoreApplication>
#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <mutex>

namespace woc {

namespace {

std::mutex& RegistryLock()
{
    static std::mutex lock;
    return lock;
}

// QPointer turns null when its object is destroyed, so a name whose window has died yields nullptr
// instead of a dangling pointer.
QHash<QByteArray, QPointer<QObject>>& Receivers()
{
    static QHash<QByteArray, QPointer<QObject>> receivers;
    return receivers;
}

QHash<QByteArray, int>& RegisteredMessages()
{
    static QHash<QByteArray, int> messages;
    return messages;
}

} // namespace

TWOCMessage::TWOCMessage(int msg, intptr_t wParam, intptr_t lParam)
    : QEvent(static_cast<QEvent::Type>(msg)), WParam(wParam), LParam(lParam)
{
    Q_ASSERT(msg >= kFirstWOCMessage && msg <= kLastWOCMessage);
}

TWOCMessage::~TWOCMessage()
{
    TakeOver(this);
}

int RegisterWOCMessage(const QByteArray& name)
{
    // Lookup and registration stay under one lock, so two threads asking for the same new name get
    // one number.
    std::lock_guard guard(RegistryLock());
    auto& messages = RegisteredMessages();
    auto it = messages.find(name);
    if (it != messages.end())
        return it.value();
    const int msg = QEvent::registerEventType();
    messages.insert(name, msg);
    return msg;
}

TWOCMessage* AsWOCMessage(QEvent* e, int msg)
{
    if (!e)
        return nullptr;
    TakeOver(e); // a message posted by another thread
    if (msg != 0 && e->type() != static_cast<QEvent::Type>(msg))
        return nullptr;
    // The number alone does not prove the class: an event of another class under the same number
    // gives nullptr here.
    return dynamic_cast<TWOCMessage*>(e);
}

intptr_t SendWOCMessage(QObject* receiver, int msg, intptr_t wParam, intptr_t lParam)
{
    if (!receiver)
        return 0;
    TWOCMessage message(msg, wParam, lParam);
    return SendWOCMessage(receiver, message);
}

intptr_t SendWOCMessage(QObject* receiver, TWOCMessage& message)
{
    if (!receiver)
        return 0;
    if (receiver->thread() == QThread::currentThread()) {
        QCoreApplication::sendEvent(receiver, &message);
    } else {
        // The receiver's thread handles it; a receiver deleted meanwhile drops the call
        // and releases the waiting sender with result 0.
        CallInThreadAndWait(receiver, [receiver, &message] { QCoreApplication::sendEvent(receiver, &message); });
    }
    return message.Result;
}

bool PostWOCMessage(QObject* receiver, int msg, intptr_t wParam, intptr_t lParam)
{
    if (!receiver)
        return false;
    return PostWOCMessage(receiver, NewPostedEvent<TWOCMessage>(msg, wParam, lParam));
}

bool PostWOCMessage(QObject* receiver, TWOCMessage* message)
{
    if (!receiver) {
        delete message;
        return false;
    }
    // This must come before postEvent: once queued, the message may be handled and freed by the
    // receiver's thread, so nothing touches it afterwards.
    HandOver(message); // taken over where the receiver unwraps it
    QCoreApplication::postEvent(receiver, message);
    return true;
}

void SetNamedReceiver(const QByteArray& name, QObject* receiver)
{
    std::lock_guard guard(RegistryLock());
    if (receiver)
        Receivers().insert(name, receiver);
    else
        Receivers().remove(name);
}

QObject* GetNamedReceiver(const QByteArray& name)
{
    std::lock_guard guard(RegistryLock());
    return Receivers().value(name).data();
}

intptr_t SendWOCMessage(const QByteArray& receiverName, int msg, intptr_t wParam, intptr_t lParam)
{
    return SendWOCMessage(GetNamedReceiver(receiverName), msg, wParam, lParam);
}

bool PostWOCMessage(const QByteArray& receiverName, int msg, intptr_t wParam, intptr_t lParam)
{
    return PostWOCMessage(GetNamedReceiver(receiverName), msg, wParam, lParam);
}

} // namespace woc
