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

// The ticket as the queued call holds it. Run or dropped, the call ends in the receiving thread:
// everything the caller did before queuing it, the ticket's making included, is taken over before
// the ticket goes.
struct TCallEnd {
    TCallEnd(const void* token, std::unique_ptr<TCallTicket> ticket) : Token(token), Ticket(std::move(ticket)) {}
    TCallEnd(TCallEnd&&) = default;
    ~TCallEnd() { TakeOver(Token); }
    const void* Token;
    std::unique_ptr<TCallTicket> Ticket;
};

} // namespace

bool CallInThreadAndWait(QObject* context, const std::function<void()>& call)
{
    auto state = std::make_shared<TCallState>();
    // Owned by the queued call alone, so that it goes with the call, in the receiving thread.
    TCallEnd end(state.get(), std::make_unique<TCallTicket>(state));
    HandOver(state.get());
    PostCall(context, [end = std::move(end), &call] {
        TakeOver(end.Token);
        call();
        std::lock_guard guard(end.Ticket->State->Lock);
        end.Ticket->State->Ran = true;
    });

    std::unique_lock guard(state->Lock);
    state->Changed.wait(guard, [&] { return state->Finished; });
    return state->Ran;
}

} // namespace woc
