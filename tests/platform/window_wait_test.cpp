/** @file The main loop's wait: the null and the SDL window end it on a message, a wake-up or a ready socket. */
#include "platform/net/socket_wait.h"
#include "platform/net/tcp_socket.h"
#include "platform/sdl/sdl_window.h"
#include "platform/window/null_window.h"

#include "tests/support/fake_translation_helper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

using Kind = platform::WindowMessage::Kind;
using Steady = std::chrono::steady_clock;

// Far longer than any wait below should take: a wait that runs out fails its test.
constexpr uint32_t kLongWait = 20000;
constexpr auto kEndedEarly = std::chrono::seconds(10);

/** The windows under test: the null twin and the SDL backend under SDL's dummy video driver. */
std::unique_ptr<platform::Window> makeWindow(bool sdl)
{
    if (!sdl) {
        auto window = std::make_unique<platform::NullWindow>();
        window->open("wait", 64, 48);
        return window;
    }
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    auto window = std::make_unique<platform::SdlWindow>();
    if (!window->open("wait", 64, 48))
        return nullptr;
    return window;
}

/** Drains what the window has queued, so that a wait has nothing to return for at once. */
void drain(platform::Window& window)
{
    platform::WindowMessage m;
    while (window.pollMessage(m)) {
    }
}

class WindowWaitTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        window_ = makeWindow(GetParam());
        ASSERT_NE(window_, nullptr);
        drain(*window_);
    }

    /** Waits kLongWait on the window while `other` runs on another thread; the time the wait took. */
    template <class F>
    Steady::duration waitWhile(F&& other, const platform::SocketWaitList& sockets = {})
    {
        const Steady::time_point begin = Steady::now();
        std::thread thread(std::forward<F>(other));
        window_->waitMessage(kLongWait, sockets);
        const Steady::duration took = Steady::now() - begin;
        thread.join();
        return took;
    }

    std::unique_ptr<platform::Window> window_;
};

TEST_P(WindowWaitTest, AQueuedMessageEndsTheWaitAtOnce)
{
    window_->postMessage(platform::WindowMessage::of(Kind::Paint));
    const Steady::time_point begin = Steady::now();
    window_->waitMessage(kLongWait, {});
    EXPECT_LT(Steady::now() - begin, kEndedEarly);
    platform::WindowMessage m;
    ASSERT_TRUE(window_->pollMessage(m));
    EXPECT_EQ(m.kind, Kind::Paint);
}

TEST_P(WindowWaitTest, AMessagePostedOrAWakeUpFromAnotherThreadEndsTheWait)
{
    EXPECT_LT(waitWhile([this] { window_->postMessage(platform::WindowMessage::of(Kind::MusicNotify)); }),
              kEndedEarly);
    platform::WindowMessage m;
    ASSERT_TRUE(window_->pollMessage(m));
    EXPECT_EQ(m.kind, Kind::MusicNotify);

    EXPECT_LT(waitWhile([this] { window_->wake(); }), kEndedEarly);
    EXPECT_FALSE(window_->pollMessage(m)); // a wake-up brings no message
}

TEST_P(WindowWaitTest, AReadySocketEndsTheWaitAndAShortTimeOutRunsOut)
{
    testsupport::FakeTranslationHelper helper(testsupport::FakeTranslationHelper::Mode::Normal);
    auto socket = platform::makeTcpSocket();
    socket->setBlocking(true);
    ASSERT_EQ(socket->connect(0x7F000001, helper.port()).status, platform::NetStatus::Ok);
    socket->setBlocking(false);
    platform::SocketWaitList sockets;
    sockets.add(*socket, false);
    ASSERT_FALSE(sockets.empty());

    // Nothing to read yet: a short wait runs out.
    window_->waitMessage(5, sockets);
    EXPECT_FALSE(socket->readable());

    // The helper's reply makes the socket readable.
    const std::vector<uint8_t> request = {7, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 'h', 0, 'i', 0, 0, 0};
    EXPECT_LT(waitWhile([&] { socket->send(request.data(), request.size()); }, sockets), kEndedEarly);
    EXPECT_TRUE(socket->readable());

    // A fake socket has no handle to wait on: the list stays empty.
    platform::FakeTcpSocket fake;
    platform::SocketWaitList fakes;
    fakes.add(fake, true);
    EXPECT_TRUE(fakes.empty());
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowWaitTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) { return param.param ? "Sdl" : "Null"; });

} // namespace
