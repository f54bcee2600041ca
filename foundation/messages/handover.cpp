#include "foundation/messages/handover.h"

#include <QMetaObject>
#include <QObject>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace woc {

namespace {

struct TCallState {
    std::mutex Lock;
    std::condition_variable Changed;
    bool Finished = false; // the queued call is gone, run or dropped
    bool Ran = false;
};

// Held only by the queued call: it goes when Qt frees the call, after running it or when
// dropping it with its receiver, and then releases the waiting thread.
struct TCallTicket {
    explicit TCallTicket(std::shared_ptr<TCallState> state) : State(std::move(state)) {}
    TCallTicket(const TCallTicket&) = delete;
    TCallTicket& operator=(const TCallTicket&) = delete;
    ~TCallTicket()
    {
        {
            std::lock_guard guard(State->Lock);
            State->Finished = true;
        }
        State->Changed.notify_all();
    }
    std::shared_ptr<TCallState> State;
};

} // namespace

bool CallInThreadAndWait(QObject* context, const std::function<void()>& call)
{
    auto state = std::make_shared<TCallState>();
    auto ticket = std::make_shared<TCallTicket>(state);
    HandOver(state.get());
    QMetaObject::invokeMethod(
        context,
        [ticket, token = state.get(), &call] {
            TakeOver(token);
            call();
            std::lock_guard guard(ticket->State->Lock);
            ticket->State->Ran = true;
        },
        Qt::QueuedConnection);
    ticket.reset(); // the queued call holds the last reference now

    std::unique_lock guard(state->Lock);
    state->Changed.wait(guard, [&] { return state->Finished; });
    return state->Ran;
}

} // namespace woc
