// Linked into every program and test of the ThreadSanitizer build only (cmake/woc.cmake).
//
// QProcess starts its child with clone(CLONE_VM | CLONE_VFORK): the child runs on the parent's
// memory until it executes the program. The tool's clone interceptor takes every clone for a
// fork and redoes its own state for the child (thread list, locks, descriptor table) - in the
// memory the parent shares. The parent then carries that state on: its lock history is lost
// (accesses under one mutex are reported as races) and it counts as a multi-threaded fork, so
// its next thread start is refused and the process ends. A child sharing the memory is no fork:
// such a clone goes straight to the C library. The child's own calls come from Qt, whose calls
// the suppressions already keep out of the tool. Every other clone still goes to the tool.
#include <cstdarg>
#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

namespace {

using TClone = int (*)(int (*)(void*), void*, int, void*, ...);

TClone Next(void* library)
{
    return reinterpret_cast<TClone>(::dlsym(library, "clone"));
}

} // namespace

// The program's own definition comes before the tool's and the C library's for every caller.
extern "C" int clone(int (*function)(void*), void* stack, int flags, void* argument, ...)
{
    // The optional arguments are passed on as they came; the C library reads only the ones
    // `flags` asks for (Qt's pidfd pointer among them).
    va_list more;
    va_start(more, argument);
    pid_t* parentTid = va_arg(more, pid_t*);
    void* tls = va_arg(more, void*);
    pid_t* childTid = va_arg(more, pid_t*);
    va_end(more);

    static const TClone tool = Next(RTLD_NEXT);
    static const TClone library = Next(::dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD));
    const TClone target = (flags & CLONE_VM) != 0 && library != nullptr ? library : tool;
    return target(function, stack, flags, argument, parentTid, tls, childTid);
}
