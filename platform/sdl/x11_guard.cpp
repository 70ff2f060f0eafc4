/** @file The handler of lost X connections, reached through the X library that SDL loads. */
#include "platform/sdl/x11_guard.h"

#include "platform/exit/exit.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include <X11/Xlib.h>

#include <dlfcn.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

namespace platform::x11guard {

namespace {

// The functions come from the library SDL loaded (dlsym), so the program does not link it.
using SetIoErrorHandler = XIOErrorHandler (*)(XIOErrorHandler);
using SetErrorHandler = XErrorHandler (*)(XErrorHandler);
using IoErrorExitHandler = void (*)(Display* display, void* data);
using SetIoErrorExitHandler = void (*)(Display* display, IoErrorExitHandler, void* data);

std::atomic<bool> g_boxCopy{false};
std::atomic<void*> g_windowDisplay{nullptr};
std::atomic<bool> g_windowDisplayLost{false};
std::atomic<bool> g_haveMainThread{false};
pthread_t g_mainThread;
SetIoErrorExitHandler g_setExitHandler = nullptr;
SetErrorHandler g_setErrorHandler = nullptr;

/** Keeps the library going after a lost connection: the connection stays marked dead. */
void carryOn(Display*, void*) {}

int onIoError(Display* display)
{
    if (g_boxCopy.load())
        ::_exit(1); // a box's copy of the program: nothing of the program's may run here
    requestTermination();
    if (display != nullptr && static_cast<void*>(display) == g_windowDisplay.load() && g_setExitHandler != nullptr) {
        if (!g_windowDisplayLost.exchange(true)) {
            // carryOn follows and the main loop sees the close request. Should the connection have
            // died under a call of SDL's that waits for an answer, that call never returns: the
            // process then ends without its exit list once the main loop has had ample time.
            std::thread([] {
                std::this_thread::sleep_for(std::chrono::seconds(3));
                platform::exitProcess(1);
            }).detach();
        }
        return 0;
    }
    // A connection without carryOn (SDL's second one, which wakes the main loop from other
    // threads): the library would call exit() once this returns. The main thread ends the
    // process through the exit list; another thread gives the main loop its second to do it
    // (the close request is recorded), then ends the process without it.
    if (g_haveMainThread.load() && !pthread_equal(pthread_self(), g_mainThread)) {
        const timespec step{0, 10 * 1000 * 1000};
        for (int i = 0; i < 100; ++i)
            ::nanosleep(&step, nullptr);
        platform::exitProcess(1);
    }
    platform::exit(1);
}

/**
 * A request the server refused. The library's own handler would print it and call exit(); here
 * it is printed and the program closes as its window's close button does (a display going away
 * refuses the window's last requests before the connection drops).
 */
int onProtocolError(Display*, XErrorEvent* error)
{
    if (g_boxCopy.load())
        ::_exit(1);
    std::fprintf(stderr, "X error %d on request %d.%d: closing.\n", error->error_code, error->request_code,
                 error->minor_code);
    std::fflush(stderr);
    requestTermination();
    return 0;
}

std::mutex& installMutex()
{
    static std::mutex m;
    return m;
}

bool g_installed = false;

} // namespace

bool installIoErrorHandler(bool loadLibrary)
{
    std::lock_guard<std::mutex> lock(installMutex());
    if (g_installed)
        return true;
    void* library = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (library == nullptr && loadLibrary)
        library = ::dlopen("libX11.so.6", RTLD_LAZY);
    if (library == nullptr)
        return false;
    // The handle stays open for the life of the process: the handler lives in the library.
    auto setHandler = reinterpret_cast<SetIoErrorHandler>(::dlsym(library, "XSetIOErrorHandler"));
    if (setHandler == nullptr)
        return false;
    g_setExitHandler = reinterpret_cast<SetIoErrorExitHandler>(::dlsym(library, "XSetIOErrorExitHandler"));
    g_setErrorHandler = reinterpret_cast<SetErrorHandler>(::dlsym(library, "XSetErrorHandler"));
    setHandler(onIoError);
    if (g_setErrorHandler != nullptr)
        g_setErrorHandler(onProtocolError);
    g_installed = true;
    return true;
}

void guardWindowDisplay(void* display)
{
    if (display == nullptr || !installIoErrorHandler(false))
        return;
    g_mainThread = pthread_self();
    g_haveMainThread.store(true);
    g_windowDisplay.store(display);
    if (g_setExitHandler != nullptr)
        g_setExitHandler(static_cast<Display*>(display), carryOn, nullptr);
    // Again, in place of the one SDL put in when it opened the display, which ends the process
    // through the library's own handler.
    if (g_setErrorHandler != nullptr)
        g_setErrorHandler(onProtocolError);
}

bool windowDisplayLost()
{
    return g_windowDisplayLost.load();
}

void markBoxCopy()
{
    g_boxCopy.store(true);
}

} // namespace platform::x11guard
