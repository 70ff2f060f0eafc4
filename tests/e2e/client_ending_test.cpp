/** @file The client program on a real X display: ended from outside (a termination signal or a lost display ends it within a second, a message box up included, and leaves no process behind), and logged in by the cost script's scripted login. */
#include "tools/sample_install/sample_install.h"

#include "platform/instance/named_instance.h"
#include "platform/process/process.h"
#include "tests/platform/platform_test_env.h"
#include "tests/support/loopback_server.h"
#include "tests/support/sample_install_suite.h"
#include "tests/support/session_transition.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb_display.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using platformtest::ScopedEnv;
using Clock = std::chrono::steady_clock;

/** The file's bytes; empty when it cannot be read, as a /proc entry of a process that ends while it is read. */
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    char chunk[4096];
    // A read that fails (ESRCH for a process gone between the open and the read) ends the bytes
    // instead of throwing out of the stream iterator.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0)
        bytes.append(chunk, static_cast<size_t>(in.gcount()));
    return bytes;
}

/** Polls done() every few milliseconds until it holds or the time is up; gives its last answer. */
template <typename Done>
bool waitFor(std::chrono::milliseconds bound, const Done& done)
{
    const auto deadline = Clock::now() + bound;
    while (Clock::now() < deadline) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

/** The state letter of a process from /proc ('Z' for an unreaped dead one); nullopt when there is none. */
std::optional<char> processState(pid_t pid)
{
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size())
        return std::nullopt;
    return stat[close + 2];
}

bool processGone(pid_t pid)
{
    const auto state = processState(pid);
    return !state || *state == 'Z' || *state == 'X';
}

/** The processes whose parent is pid. */
std::vector<pid_t> childrenOf(pid_t pid)
{
    std::vector<pid_t> children;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string stat = readFile(entry.path() / "stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        // After the name: the state letter, then the parent's id.
        if (std::atoi(stat.c_str() + close + 4) == pid)
            children.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    return children;
}

/** The number of windows on the display's screen that are mapped (a box or the main window showing). */
int viewableWindows(const std::string& displayName)
{
    Display* display = XOpenDisplay(displayName.c_str());
    if (display == nullptr)
        return 0;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    int viewable = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
                ++viewable;
        }
        XFree(children);
    }
    XCloseDisplay(display);
    return viewable;
}

/**
 * Puts the pointer over the first mapped window of the display (the client's, while it is the
 * only one) and types the keys there, as a keyboard would.
 */
bool typeIntoWindow(const std::string& displayName, const std::vector<KeySym>& keys)
{
    Display* display = XOpenDisplay(displayName.c_str());
    if (display == nullptr)
        return false;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    bool typed = false;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor) &&
        XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
        for (unsigned i = 0; i < count && !typed; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
                continue;
            XTestFakeMotionEvent(display, DefaultScreen(display), attributes.x + attributes.width / 2,
                                 attributes.y + attributes.height / 2, CurrentTime);
            for (const KeySym key : keys) {
                const KeyCode code = XKeysymToKeycode(display, key);
                XTestFakeKeyEvent(display, code, True, CurrentTime);
                XTestFakeKeyEvent(display, code, False, CurrentTime);
            }
            typed = true;
        }
        XFree(children);
    }
    XSync(display, False);
    XCloseDisplay(display);
    return typed;
}

/** The client started on a sample install on an X display; whatever is left of it is killed at the end. */
class ClientOnDisplay {
public:
    ClientOnDisplay(const sampleinstall::Layout& layout, const std::string& display)
        : log_(layout.install / "KZReport0.log")
    {
        ScopedEnv config("KZ_CONFIG_HOME", layout.config.string());
        ScopedEnv runtime("KZ_RUNTIME_DIR", layout.run.string());
        ScopedEnv displayName("DISPLAY", display);
        ScopedEnv video("SDL_VIDEODRIVER", "x11");
        ScopedEnv audio("SDL_AUDIODRIVER", "dummy");
        // The X library keeps caches until exit; the client's own leaks are checked headless.
        ScopedEnv sanitizer("ASAN_OPTIONS", "detect_leaks=0");
        const auto id = launcher_.spawn({KZ_CLIENT_BINARY}, layout.install.string());
        if (id)
            pid_ = static_cast<pid_t>(*id);
    }
    ~ClientOnDisplay()
    {
        for (pid_t copy : copies_)
            if (!processGone(copy))
                ::kill(copy, SIGKILL);
        if (pid_ != 0 && launcher_.isRunning(pid_)) {
            ::kill(pid_, SIGKILL);
            launcher_.wait(pid_);
        }
    }
    bool started() const { return pid_ != 0; }
    pid_t pid() const { return pid_; }
    bool running() { return launcher_.isRunning(pid_); }
    std::string log() const { return readFile(log_); }
    /** Remembers the client's children now (a message box's copy) so that the test can see them end. */
    const std::vector<pid_t>& noteCopies()
    {
        copies_ = childrenOf(pid_);
        return copies_;
    }
    bool copiesGone() const
    {
        for (pid_t copy : copies_)
            if (!processGone(copy))
                return false;
        return true;
    }
    std::optional<int> exitCode() { return launcher_.wait(pid_); }

private:
    platform::PosixProcessLauncher launcher_;
    std::filesystem::path log_;
    pid_t pid_ = 0;
    std::vector<pid_t> copies_;
};

using testsupport::SessionTransition;

/** The ways a session ends that come from outside the process. */
const SessionTransition kFromOutside[] = {SessionTransition::TerminationSignal, SessionTransition::LostDisplay};

/**
 * Ends the client by a termination signal or by taking its display away. True when it was gone
 * within a second with code 0; the box's copy must be gone within the same second.
 */
bool EndsWithinASecond(ClientOnDisplay& client, testsupport::XvfbDisplay& xvfb, SessionTransition ending)
{
    const auto from = Clock::now();
    if (ending == SessionTransition::TerminationSignal)
        ::kill(client.pid(), SIGTERM);
    else
        xvfb.stop();
    const bool ended = waitFor(std::chrono::seconds(1), [&] { return !client.running(); });
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from);
    EXPECT_TRUE(ended) << "still running after " << took.count() << " ms";
    EXPECT_TRUE(waitFor(std::chrono::seconds(1) - took, [&] { return client.copiesGone(); }))
        << "the box's copy outlived the client";
    if (!ended)
        return false;
    EXPECT_EQ(client.exitCode(), 0);
    return true;
}

/**
 * With a second client's name held, the client shows its "already running" box before anything
 * else and leaves with code 0 once the box is answered; the box shows in a copy of the process.
 */
TEST(ClientEnding, EndsWithinASecondWithAMessageBoxUpAndLeavesNoCopyBehind)
{
    for (const SessionTransition ending : kFromOutside) {
        SCOPED_TRACE(testsupport::SessionTransitionName(ending));
        testsupport::XvfbDisplay xvfb;
        if (!xvfb.ready())
            GTEST_SKIP() << "no Xvfb";
        const testsupport::WrittenSampleInstall sample;
        ASSERT_TRUE(sample.written) << sample.error;
        const sampleinstall::Layout& layout = sample.layout;
        ScopedEnv runtime("KZ_RUNTIME_DIR", layout.run.string());
        bool taken = false;
        const auto held = platform::NamedInstance::create("Tavorn Vevovo", &taken);
        ASSERT_TRUE(held && held->holdsName());

        ClientOnDisplay client(layout, xvfb.name());
        ASSERT_TRUE(client.started());
        // The box is up once its window shows; its copy is the client's only child then.
        ASSERT_TRUE(waitFor(std::chrono::seconds(60),
                            [&] { return viewableWindows(xvfb.name()) > 0 || !client.running(); }));
        if (!client.running())
            GTEST_SKIP() << "no message box could show on this display (its font comes with xfonts-base)";
        ASSERT_EQ(client.noteCopies().size(), 1u);

        if (!EndsWithinASecond(client, xvfb, ending))
            continue;
        // The end went through the exit list.
        EXPECT_NE(client.log().find("KZReport: stopping..."), std::string::npos) << client.log();
    }
}

/**
 * The client in its main loop on the main menu: the login server's first packet is one the client
 * has no handler for, so the "Unknown Packet" box comes up over the window and the main loop waits
 * on it. A termination signal or the display going away ends the client as closing its window
 * does, within a second, and the box's copy with it.
 */
TEST(ClientEnding, EndsWithinASecondWithABoxUpOverTheMainLoop)
{
    for (const SessionTransition ending : kFromOutside) {
        SCOPED_TRACE(testsupport::SessionTransitionName(ending));
        testsupport::XvfbDisplay xvfb;
        if (!xvfb.ready())
            GTEST_SKIP() << "no Xvfb";
        const testsupport::WrittenSampleInstall sample;
        ASSERT_TRUE(sample.written) << sample.error;
        const sampleinstall::Layout& layout = sample.layout;
        testsupport::LoopbackServer server;
        std::ofstream(layout.install / "login.cfg", std::ios::binary)
            << "LoginServer=127.0.0.1," << server.port() << "\r\n";

        ClientOnDisplay client(layout, xvfb.name());
        ASSERT_TRUE(client.started());
        ASSERT_TRUE(waitFor(std::chrono::seconds(60), [&] {
            return !client.running() ||
                   (client.log().find("WinMain: just before main program loop.") != std::string::npos &&
                    viewableWindows(xvfb.name()) > 0);
        }));
        ASSERT_TRUE(client.running()) << client.log();
        // The password field has the focus; Tab goes to the account; Enter logs in.
        ASSERT_TRUE(typeIntoWindow(xvfb.name(), {XK_p, XK_Tab, XK_a, XK_Return}));
        ASSERT_TRUE(server.accept(60000)) << client.log();
        ASSERT_TRUE(server.readSeed(60000));
        server.sendRaw({0x03, 0x00, 0x05, 0xAA, 0xBB});
        server.flush();
        ASSERT_TRUE(waitFor(std::chrono::seconds(60),
                            [&] { return viewableWindows(xvfb.name()) > 1 || !client.running(); }));
        if (!client.running())
            GTEST_SKIP() << "no message box could show on this display (its font comes with xfonts-base)";
        ASSERT_EQ(client.noteCopies().size(), 1u) << client.log();

        if (!EndsWithinASecond(client, xvfb, ending))
            continue;
        const std::string log = client.log();
        size_t at = 0;
        for (const char* line : {"Unknown Packet: 3", "WinMain: main program loop ended with code 0.",
                                 "CApp::shutdown: begin.", "KZReport: stopping..."}) {
            at = log.find(line, at);
            ASSERT_NE(at, std::string::npos) << "missing or out of order: " << line << "\nlog:\n" << log;
        }
    }
}

/** In the main loop with the window up: the display going away ends the client as closing its window does. */
TEST(ClientEnding, ALostDisplayEndsTheMainLoopThroughTheExitList)
{
    testsupport::XvfbDisplay xvfb;
    if (!xvfb.ready())
        GTEST_SKIP() << "no Xvfb";
    const testsupport::WrittenSampleInstall sample;
    ASSERT_TRUE(sample.written) << sample.error;
    const sampleinstall::Layout& layout = sample.layout;

    ClientOnDisplay client(layout, xvfb.name());
    ASSERT_TRUE(client.started());
    ASSERT_TRUE(waitFor(std::chrono::seconds(60), [&] {
        return !client.running() || (client.log().find("WinMain: just before main program loop.") != std::string::npos &&
                                     viewableWindows(xvfb.name()) > 0);
    }));
    ASSERT_TRUE(client.running()) << client.log();

    const auto from = Clock::now();
    xvfb.stop();
    const bool ended = waitFor(std::chrono::seconds(1), [&] { return !client.running(); });
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from);
    ASSERT_TRUE(ended) << "still running after " << took.count() << " ms";
    EXPECT_EQ(client.exitCode(), 0);
    const std::string log = client.log();
    size_t after = 0;
    for (const char* line : {"WinMain: main program loop ended with code 0.", "CApp::shutdown: begin.",
                             "KZReport: stopping..."}) {
        const size_t at = log.find(line, after);
        ASSERT_NE(at, std::string::npos) << "missing or out of order: " << line << "\nlog:\n" << log;
        after = at;
    }
}

// The cost script's login (bench/anchors/xtest_login.c) types into the screens as a player would.
// The sample keeps the password once logged in, so a second run on the same install finds both
// fields filled: each run still reaches the world, and the password kept is the one typed.
TEST(ClientScriptedLogin, TheCostScriptsLoginReachesTheWorldTwiceOnOneInstall)
{
    testsupport::XvfbDisplay xvfb;
    if (!xvfb.ready())
        GTEST_SKIP() << "no Xvfb";
    const testsupport::WrittenSampleInstall sample;
    ASSERT_TRUE(sample.written) << sample.error;
    const sampleinstall::Layout& layout = sample.layout;
    const std::filesystem::path portFile = sample.dir.path() / "shard.port";
    platform::PosixProcessLauncher shardLauncher;
    const auto shard = shardLauncher.spawn({KZ_SHARD_BINARY, "--install", layout.install.string(), "--port-file",
                                            portFile.string(), "--account", "guest", "--password", "guest"},
                                           sample.dir.path().string());
    ASSERT_TRUE(shard);
    struct Stop {
        platform::PosixProcessLauncher& launcher;
        int64_t id;
        ~Stop()
        {
            ::kill(static_cast<pid_t>(id), SIGKILL);
            launcher.wait(id);
        }
    } stopShard{shardLauncher, *shard};
    ASSERT_TRUE(waitFor(std::chrono::seconds(30), [&] { return !readFile(portFile).empty(); }));
    std::ofstream(layout.install / "login.cfg", std::ios::binary)
        << "LoginServer=127.0.0.1," << readFile(portFile).substr(0, readFile(portFile).find_first_of("\r\n")) << "\r\n";

    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        std::filesystem::remove(layout.install / "KZReport0.log");
        ClientOnDisplay client(layout, xvfb.name());
        ASSERT_TRUE(client.started());
        ASSERT_TRUE(waitFor(std::chrono::seconds(60), [&] {
            return !client.running() || (client.log().find("WinMain: just before main program loop.") != std::string::npos &&
                                         viewableWindows(xvfb.name()) > 0);
        }));
        ASSERT_TRUE(client.running()) << client.log();
        EXPECT_EQ(xvfb.run({KZ_XTEST_LOGIN, "guest", "guest"}, sample.dir.path().string(), {}, 120000), 0) << client.log();
        EXPECT_TRUE(waitFor(std::chrono::seconds(60), [&] { return client.log().find("Entering ") != std::string::npos; }))
            << client.log();
    }
}

} // namespace
