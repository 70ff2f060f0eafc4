/** @file Message boxes shown by SDL. */
#include "platform/sdl/sdl_message_box.h"

#include "platform/exit/exit.h"
#include "platform/sdl/x11_guard.h"

#include <SDL.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include <pthread.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace platform {

namespace {

bool headless()
{
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver != nullptr && std::strcmp(driver, "dummy") == 0)
        return true;
    const char* current = SDL_GetCurrentVideoDriver();
    return current != nullptr && std::strcmp(current, "dummy") == 0;
}

// SDL shows a box on X in a copy of the process (a fork) and waits for that copy to end. The
// copy must end when the program does and must never run the program's exit code, and a close
// request must not wait for someone to answer the box. The copy tells the program its process
// id through a page both share.
struct SharedBoxState {
    std::atomic<pid_t> copy{0};      // the box's copy while it shows, 0 otherwise
    std::atomic<bool> ending{false}; // a close request came: a copy made from now on ends at once
};
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

SharedBoxState* g_shared = nullptr;
// Set while a box is being shown: the fork made by this thread is the box's copy.
std::atomic<bool> g_armed{false};
pthread_t g_boxThread;
pid_t g_program = 0;

/** In the copy, right after the fork: ties its life to the program's and stops it from catching signals. */
void onForkInCopy()
{
    if (!g_armed.load() || !pthread_equal(pthread_self(), g_boxThread))
        return; // another fork (a started program keeps its own signals and life)
    x11guard::markBoxCopy();
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != g_program)
        ::_exit(1); // the program ended before the line above
    g_shared->copy.store(::getpid());
    if (g_shared->ending.load())
        ::_exit(1); // the request came before the program could see this copy: see onTermination
}

/** Run by every close request (inside the signal handler): ends the box's copy, so the wait for it ends. */
void onTermination()
{
    if (g_shared == nullptr)
        return;
    // The order matters against onForkInCopy's: either the copy sees ending or this sees the copy.
    g_shared->ending.store(true);
    const pid_t copy = g_shared->copy.load();
    if (copy > 0)
        ::kill(copy, SIGKILL);
}

/** Sets up the shared page and the fork handler once; false when the page cannot be had. */
bool prepare()
{
    static const bool ready = [] {
        void* page = ::mmap(nullptr, sizeof(SharedBoxState), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (page == MAP_FAILED)
            return false;
        g_shared = new (page) SharedBoxState();
        g_program = ::getpid();
        if (::pthread_atfork(nullptr, nullptr, onForkInCopy) != 0)
            return false;
        setTerminationHook(onTermination);
        return true;
    }();
    return ready;
}

/** One box at a time: the shared page holds one copy. */
std::mutex& boxMutex()
{
    static std::mutex m;
    return m;
}

/** Shows the box through SDL; false when it could not be shown (or a close request ended it). */
bool showThroughSdl(const std::string& caption, const std::string& text, Uint32 flags)
{
    std::lock_guard<std::mutex> lock(boxMutex());
    if (terminationRequested() || !prepare())
        return false;
    // A box shown before the window exists is the first to load the X library, in the copy.
    x11guard::installIoErrorHandler(true);
    g_boxThread = pthread_self();
    g_armed.store(true);
    const bool shown = SDL_ShowSimpleMessageBox(flags, caption.c_str(), text.c_str(), nullptr) == 0;
    g_armed.store(false);
    g_shared->copy.store(0);
    return shown;
}

} // namespace

int SdlMessageBoxSink::show(const std::string& caption, const std::string& text, BoxIcon icon)
{
    if (!headless()) {
        Uint32 flags = 0;
        switch (icon) {
        case BoxIcon::Information: flags = SDL_MESSAGEBOX_INFORMATION; break;
        case BoxIcon::Warning: flags = SDL_MESSAGEBOX_WARNING; break;
        case BoxIcon::Error: flags = SDL_MESSAGEBOX_ERROR; break;
        case BoxIcon::None: break;
        }
        if (showThroughSdl(caption, text, flags))
            return 1;
    }
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
    return 1;
}

} // namespace platform
