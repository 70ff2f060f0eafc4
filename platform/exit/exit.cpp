/** @file The exit list and the replaceable process-exit hook. */
#include "platform/exit/exit.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <signal.h>
#include <unistd.h>

namespace platform {

namespace {

// Set by every close request and cleared by takeTerminationRequest, while g_ending stays set once
// any request has arrived.
volatile std::sig_atomic_t g_terminationRequested = 0;
// Lock-free, so the signal handler may read and write them.
std::atomic<bool> g_ending{false};
std::atomic<void (*)()> g_terminationHook{nullptr};
// The build fails where either atomic would need a lock, which a signal handler could not take.
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<void (*)()>::is_always_lock_free);

extern "C" void onTerminationSignal(int)
{
    requestTermination();
}

} // namespace

void catchTerminationSignals()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls cut short by these signals resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

void requestTermination()
{
    // A signal may land between a failing call and the errno check of the code it interrupts, and
    // the hook may change errno, so errno is restored after the hook runs.
    const int savedErrno = errno;
    g_terminationRequested = 1;
    g_ending.store(true);
    if (void (*hook)() = g_terminationHook.load())
        hook();
    errno = savedErrno;
}

bool terminationRequested()
{
    return g_ending.load();
}

void setTerminationHook(void (*hook)())
{
    g_terminationHook.store(hook);
}

bool takeTerminationRequest()
{
    // Several requests before one call yield a single true.
    if (g_terminationRequested == 0)
        return false;
    g_terminationRequested = 0;
    return true;
}

namespace {

std::mutex& hookMutex()
{
    static std::mutex m;
    return m;
}

std::function<void(int)>& hookSlot()
{
    static std::function<void(int)> hook;
    return hook;
}

[[noreturn]] void defaultExit(int code)
{
    std::fflush(nullptr);
    ::_exit(code);
}

struct ExitList {
    std::mutex mutex;
    std::vector<std::function<void()>> entries;
    bool running = false;
};

ExitList& exitList()
{
    static ExitList list;
    return list;
}

} // namespace

[[noreturn]] void exitProcess(int code)
{
    // The hook is copied under the lock and called outside it, so a hook that throws or replaces
    // the hook does not leave the mutex held.
    std::function<void(int)> hook;
    {
        std::lock_guard<std::mutex> guard(hookMutex());
        hook = hookSlot();
    }
    if (!hook)
        defaultExit(code);
    hook(code);
    // A hook that returns would let the caller run on past a point it believed final.
    std::abort();
}

void setExitHook(std::function<void(int)> hook)
{
    std::lock_guard<std::mutex> guard(hookMutex());
    hookSlot() = std::move(hook);
}

ScopedExitHook::ScopedExitHook()
    : ScopedExitHook([](int code) { throw ExitRequested{code}; })
{
}

ScopedExitHook::ScopedExitHook(std::function<void(int)> hook)
{
    std::lock_guard<std::mutex> guard(hookMutex());
    // Taking the slot whole lets the destructor restore exactly what was there, an empty default
    // included.
    previous_ = std::move(hookSlot());
    hookSlot() = std::move(hook);
}

ScopedExitHook::~ScopedExitHook()
{
    setExitHook(std::move(previous_));
}

void atExit(std::function<void()> fn)
{
    // Dropping an empty function keeps runExitList from calling one, which would throw
    // std::bad_function_call.
    if (!fn)
        return;
    ExitList& list = exitList();
    std::lock_guard<std::mutex> guard(list.mutex);
    list.entries.push_back(std::move(fn));
}

void runExitList()
{
    ExitList& list = exitList();
    {
        std::lock_guard<std::mutex> guard(list.mutex);
        if (list.running)
            return;
        list.running = true;
    }
    // Clears running on every way out, a throwing shutdown included, so a later call can run what
    // is left.
    struct Done {
        ExitList& list;
        ~Done()
        {
            std::lock_guard<std::mutex> guard(list.mutex);
            list.running = false;
        }
    } done{list};
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard<std::mutex> guard(list.mutex);
            if (list.entries.empty())
                break;
            // Taking from the back gives newest-first order, and calling outside the lock lets a
            // shutdown register more.
            fn = std::move(list.entries.back());
            list.entries.pop_back();
        }
        fn();
    }
}

[[noreturn]] void exit(int code)
{
    runExitList();
    exitProcess(code);
}

void resetExitList()
{
    ExitList& list = exitList();
    std::lock_guard<std::mutex> guard(list.mutex);
    list.entries.clear();
}

} // namespace platform
