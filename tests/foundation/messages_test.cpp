/*
 * Sends and posts numbered messages to a QObject that records the arguments and the thread it ran
 * on. A send waits for the receiver's Result, even from another thread, while a post is queued
 * until the receiver's events are processed. Receivers can also be addressed by a registered name.
 */
#include "foundation/messages/messages.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <thread>

namespace woc {
namespace {

class Receiver : public QObject {
public:
    int received = 0;
    intptr_t lastW = 0, lastL = 0;
    Qt::HANDLE handledOn = nullptr;

protected:
    bool event(QEvent* e) override
    {
        if (auto* m = AsWOCMessage(e, 1398)) {
            ++received;
            lastW = m->WParam;
            lastL = m->LParam;
            handledOn = QThread::currentThreadId();
            m->Result = 4;
            return true;
        }
        return QObject::event(e);
    }
};

TEST(Messages, SendReturnsTheReceiversResult)
{
    Receiver r;
    EXPECT_EQ(SendWOCMessage(&r, 1398, 7, 9), 4);
    EXPECT_EQ(r.received, 1);
    EXPECT_EQ(r.lastW, 7);
    EXPECT_EQ(r.lastL, 9);
    EXPECT_EQ(SendWOCMessage(static_cast<QObject*>(nullptr), 1398), 0);
}

TEST(Messages, SendFromAWorkerRunsOnTheReceiversThread)
{
    Receiver r;
    std::atomic<intptr_t> result{-1};
    std::thread worker([&] { result = SendWOCMessage(&r, 1398, 1, 2); });
    // The worker waits in its send until this thread, where r lives, handles the message, so
    // joining straight away would hang. The result starts at -1 and the handler's 4 ends the loop.
    while (result == -1)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    worker.join();
    EXPECT_EQ(result, 4);
    EXPECT_EQ(r.handledOn, QThread::currentThreadId());
}

TEST(Messages, PostIsDeliveredLaterAndNamedReceiversResolve)
{
    Receiver r;
    EXPECT_EQ(SendWOCMessage(QByteArray("AppMessageWindow"), 1398), 0);
    SetNamedReceiver("AppMessageWindow", &r);
    EXPECT_TRUE(PostWOCMessage(QByteArray("AppMessageWindow"), 1398, 3, 0));
    EXPECT_EQ(r.received, 0);
    QCoreApplication::sendPostedEvents(&r);
    EXPECT_EQ(r.received, 1);
    EXPECT_EQ(r.lastW, 3);
    // The name is cleared while r still lives, and a lookup then gives null.
    SetNamedReceiver("AppMessageWindow", nullptr);
    EXPECT_EQ(GetNamedReceiver("AppMessageWindow"), nullptr);
}

TEST(Messages, RegisteredNumbersAreStablePerName)
{
    const int a = RegisterWOCMessage("WOC_CommandLine");
    EXPECT_EQ(a, RegisterWOCMessage("WOC_CommandLine"));
    EXPECT_NE(a, RegisterWOCMessage("WOC_PictureImport"));
    EXPECT_GE(a, kFirstWOCMessage);
}

} // namespace
} // namespace woc
