#pragma once
// Hand-overs between threads that pass through Qt's own locks (posted events, queued calls,
// the end of a QThread). Qt is not built with ThreadSanitizer, so the tool cannot see that
// ordering and reports the data handed over as a race. The code that hands data over states it
// here: everything a thread did before HandOver(token) comes before everything another thread
// does after TakeOver(token). Both do nothing in other builds.
//
// CallInThreadAndWait is the blocking queued call of the thread base and the message layer: its
// wait is a standard mutex and condition variable, which the tool sees, instead of Qt's
// semaphore, which it does not.

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
extern "C" void AnnotateIgnoreWritesBegin(const char* file, int line);
extern "C" void AnnotateIgnoreWritesEnd(const char* file, int line);
#endif

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <utility>

namespace woc {

// Runs `call` in the thread of `context` (queued there) and waits until it has run, or until it
// was dropped because `context` went away first: returns whether it ran. Call it from another
// thread than the context's; `call` must not throw.
bool CallInThreadAndWait(QObject* context, const std::function<void()>& call);

inline void HandOver([[maybe_unused]] const void* token)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(const_cast<void*>(token));
#endif
}

inline void TakeOver([[maybe_unused]] const void* token)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(const_cast<void*>(token));
#endif
}

// Queues `call` to run in the thread of `context` (dropped when `context` goes first), from any
// thread: everything the calling thread did before comes before the call. The call object's making
// is kept off the tool's record, as an event's is (NewPostedEvent): the receiving thread reads it
// after Qt's queue lock, which the tool cannot see, and a report naming Qt's queuing frames could
// only be told apart while the maker's history was still kept.
template <class F>
void PostCall(QObject* context, F&& call)
{
#if defined(__SANITIZE_THREAD__)
    HandOver(context);
    AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
    QMetaObject::invokeMethod(
        context,
        [context, call = std::forward<F>(call)]() mutable {
            TakeOver(context);
            call();
        },
        Qt::QueuedConnection);
    AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
#else
    QMetaObject::invokeMethod(context, std::forward<F>(call), Qt::QueuedConnection);
#endif
}

// Makes an event that another thread's queue delivers. Its making is kept off the tool's record:
// the first to read a posted event can be any event filter of the receiving thread, before the
// receiver could take it over. Only the event's own memory is concerned; what it carries is
// still handed over with HandOver.
template <class T, class... Args>
T* NewPostedEvent(Args&&... args)
{
#if defined(__SANITIZE_THREAD__)
    AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
    T* event = new T(std::forward<Args>(args)...);
    AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
    return event;
#else
    return new T(std::forward<Args>(args)...);
#endif
}

} // namespace woc
