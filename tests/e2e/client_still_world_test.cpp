/** @file The whole client in a still world with figures while its clock jumps as on a busy machine: every frame presented shows the game area as a whole redraw of the same state draws it, with every figure in it, at either game size; and walking in a window larger than its game area, every frame after a scroll shows the whole window as a whole redraw leaves it. */
#include "tests/e2e/client_harness.h"

#include "client/core/display_mode.h"
#include "client/data/art_blit.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/render/draw_grid.h"
#include "client/render/draw_manager.h"
#include "client/render/lights.h"
#include "client/world/object_manager.h"
#include "client/world/walk.h"
#include "client/world/world_objects.h"
#include "platform/random/random.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

/**
 * The play area drawn whole from the cell lists into a buffer of its own (pitch ScreenWidth), as
 * a whole-view redraw draws it: cleared, every item that touches it, then the lights.
 */
std::vector<uint16_t> playAreaRedrawnWhole()
{
    const BlitRect area = DrawManager::PlayArea();
    std::vector<uint16_t> pixels(static_cast<size_t>(ScreenWidth) * static_cast<size_t>(area.bottom), 0);
    uint16_t* const target = GetBlitTarget();
    const int32_t pitch = GetBlitPitch();
    const BlitRect targetRect = GetBlitTargetRect();
    SetBlitTarget(pixels.data(), ScreenWidth, area.right, area.bottom);
    DrawGrid::DrawRectScanningEveryCell(area);
    Lights::DrawLights(area);
    SetBlitTarget(target, pitch, targetRect.right, targetRect.bottom);
    return pixels;
}

/** A screen pixel the world does not own in the frame: under a window other than the world view's, or near the pointer. */
bool coveredOnScreen(int x, int y)
{
    int px = 0, py = 0;
    MouseManager::GetPosition(px, py);
    if (std::abs(x - px) < 64 && std::abs(y - py) < 64)
        return true;
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (std::strcmp(g->name, "map gump") != 0 && x >= g->x && x < g->x + g->width && y >= g->y &&
            y < g->y + g->height)
            return true;
    return false;
}

/** Pixels of the play area in the frame shown that differ from the whole redraw (what windows and the pointer cover aside). */
int differingPixels(const std::vector<uint16_t>& shown)
{
    const std::vector<uint16_t> whole = playAreaRedrawnWhole();
    const BlitRect area = DrawManager::PlayArea();
    int differ = 0;
    for (int y = 0; y < area.bottom; ++y)
        for (int x = 0; x < area.right; ++x) {
            const int sx = x + ViewScrollX;
            const int sy = y + ViewScrollY;
            if (shown[static_cast<size_t>(sy) * static_cast<size_t>(ScreenWidth) + static_cast<size_t>(sx)] !=
                    whole[static_cast<size_t>(y) * static_cast<size_t>(ScreenWidth) + static_cast<size_t>(x)] &&
                !coveredOnScreen(sx, sy))
                ++differ;
        }
    return differ;
}

/** The game area's size the client shows, "WxH". */
std::string playAreaSize()
{
    const BlitRect area = DrawManager::PlayArea();
    return std::to_string(area.right) + "x" + std::to_string(area.bottom);
}

void expectEveryFrameUnderAJumpingClockIsTheWholeRedraw(int playWidth, int playHeight)
{
    testsupport::ShardSettings settings;
    settings.objects = testsupport::DefaultShardObjects(settings);
    testsupport::AddShardVendor(settings);
    e2e::ClientRun client(settings);
    std::ofstream(client.layout().install / "kz.cfg", std::ios::binary | std::ios::app)
        << "GamePlayWindowSize=" << playWidth << "x" << playHeight << "\r\n";
    std::string area;
    // The idle gestures draw from the world's own sequence: the same run every time.
    platform::Random gestures(7);
    constexpr int kFrames = 600;
    bool watching = false;
    int frames = 0;
    int framesDiffering = 0;
    int framesMissingAFigure = 0;
    int framesWithAGesture = 0;
    uint32_t clockSequence = 1;

    client.enterWorld(u"tester", u"secret");
    client.then("settled", [&, settled = 0]() mutable { return ++settled > 40; }, [&] {
        World().random = &gestures;
        area = playAreaSize();
        // The pointer rests in a corner of the game area, away from the figures.
        client.moveTo(2, ScreenHeight - 3);
        watching = true;
    });
    client.then("watched", [&] { return frames >= kFrames; });
    // A busy machine: most passes come soon, some late, now and then one after a long stall.
    client.afterSteps = [&] {
        if (!watching)
            return;
        clockSequence = clockSequence * 1103515245u + 12345u;
        const uint32_t r = (clockSequence >> 16) % 100;
        client.msPerPass = r < 60 ? 5 + r / 2 : r < 90 ? 70 + 3 * (r - 60) : 300 + 60 * (r - 90);
    };
    client.afterPresent() = [&] {
        if (!watching)
            return;
        ++frames;
        if (differingPixels(client.window().lastFrame()) != 0)
            ++framesDiffering;
        bool gesture = false;
        bool missing = false;
        for (CDynamicObj* o = World().objects.head; o != nullptr; o = o->objectLinks.next)
            if (o->IsMobile() != 0 && o->inList != 0) {
                const auto* mobile = static_cast<const CMobile*>(o);
                gesture = gesture || mobile->playingAction != 0;
                // A figure drawn from no frame has an empty rectangle at its anchor.
                missing = missing || mobile->rect.left >= mobile->rect.right || mobile->rect.top >= mobile->rect.bottom;
            }
        framesWithAGesture += gesture ? 1 : 0;
        framesMissingAFigure += missing ? 1 : 0;
    };
    EXPECT_EQ(client.run(20000), 0);
    World().random = nullptr;
    EXPECT_EQ(client.stoppedAt(), "");
    EXPECT_GE(frames, kFrames);
    // The figures rested long enough to play their idle gestures, and each frame showed them.
    EXPECT_GT(framesWithAGesture, 0);
    EXPECT_EQ(framesMissingAFigure, 0);
    EXPECT_EQ(framesDiffering, 0);
    EXPECT_EQ(area, std::to_string(playWidth) + "x" + std::to_string(playHeight)) << "the game area watched";
}

TEST(ClientStillWorld, EveryFramePresentedUnderAJumpingClockIsTheWholeRedrawWithEveryFigureAt640By480)
{
    expectEveryFrameUnderAJumpingClockIsTheWholeRedraw(640, 480);
}

TEST(ClientStillWorld, EveryFramePresentedUnderAJumpingClockIsTheWholeRedrawWithEveryFigureAt800By600)
{
    expectEveryFrameUnderAJumpingClockIsTheWholeRedraw(800, 600);
}

} // namespace

namespace {

/**
 * Screen pixels of the frame shown that differ from a whole redraw over the whole window: the
 * game area as the whole redraw draws it, black around it (what windows and the pointer cover
 * aside). The first one is kept.
 */
int differingPixelsOverTheWindow(const std::vector<uint16_t>& shown, int& firstX, int& firstY)
{
    const std::vector<uint16_t> whole = playAreaRedrawnWhole();
    const BlitRect area = DrawManager::PlayArea();
    int differ = 0;
    for (int sy = 0; sy < ScreenHeight; ++sy)
        for (int sx = 0; sx < ScreenWidth; ++sx) {
            const int x = sx - ViewScrollX;
            const int y = sy - ViewScrollY;
            const bool play = x >= 0 && x < area.right && y >= 0 && y < area.bottom;
            const uint16_t expected =
                play ? whole[static_cast<size_t>(y) * static_cast<size_t>(ScreenWidth) + static_cast<size_t>(x)] : 0;
            if (shown[static_cast<size_t>(sy) * static_cast<size_t>(ScreenWidth) + static_cast<size_t>(sx)] != expected &&
                !coveredOnScreen(sx, sy) && differ++ == 0) {
                firstX = sx;
                firstY = sy;
            }
        }
    return differ;
}

/**
 * With the game area's frame on, the back buffer is the window's: a window larger than the game
 * area holds it at its corner.
 */
void expectAWalkOutAndBackPresentsTheWholeRedrawOverTheWholeWindow(int playWidth, int playHeight, int windowWidth,
                                                                  int windowHeight)
{
    testsupport::ShardSettings settings;
    settings.objects = testsupport::DefaultShardObjects(settings);
    e2e::ClientRun client(settings);
    std::ofstream(client.layout().install / "kz.cfg", std::ios::binary | std::ios::app)
        << "AllowWindowResize=on\r\nGamePlayWindowSize=" << playWidth << "x" << playHeight << "\r\n";
    std::string area;
    bool watching = false;
    int scrolls = 0;
    int framesDiffering = 0;
    std::string firstDifference;
    uint32_t offset = 0;

    client.enterWorld(u"tester", u"secret");
    int ringPixels = 0, playPixels = 0;
    client.then("in the world", [&, settled = 0]() mutable { return ++settled > 20; }, [&] {
        platform::WindowMessage size = platform::WindowMessage::of(platform::WindowMessage::Kind::Size);
        size.width = windowWidth;
        size.height = windowHeight;
        client.window().postMessage(size);
    });
    // The new back buffer holds nothing yet: the view is drawn again whole, as the options' Apply draws it.
    client.then("resized", [&] { return ScreenWidth == windowWidth; }, [] { DrawManager::RedrawAll(); });
    client.then("settled", [&, settled = 0]() mutable { return ++settled > 20; }, [&] {
        ringPixels = ScreenWidth * ScreenHeight;
        playPixels = DrawManager::PlayArea().right * DrawManager::PlayArea().bottom;
        offset = ViewBufferOffset;
        area = playAreaSize();
        watching = true;
        // Below and right of the player at the game area's centre, then above and left of it.
        client.rightDown(playWidth / 2 + 100, playHeight / 2 + 90);
    });
    // Out down and to the right, then back up and to the left.
    client.then("walked out", [&] { return client.shard().stepsAccepted() >= 4; }, [&] { client.rightUp(playWidth / 2 + 100, playHeight / 2 + 90); });
    client.then("stood", [] { return Walk::State().count == 0 && Walk::State().unacknowledged == 0; },
                [&] { client.rightDown(playWidth / 2 - 100, playHeight / 2 - 90); });
    client.then("walked back", [&] { return client.shard().stepsAccepted() >= 8; }, [&] { client.rightUp(playWidth / 2 - 100, playHeight / 2 - 90); });
    client.then("stood again", [] { return Walk::State().count == 0 && Walk::State().unacknowledged == 0; });
    client.afterPresent() = [&] {
        if (!watching || ViewBufferOffset == offset)
            return;
        offset = ViewBufferOffset;
        ++scrolls;
        int x = -1, y = -1;
        const int differ = differingPixelsOverTheWindow(client.window().lastFrame(), x, y);
        if (differ != 0 && framesDiffering++ == 0)
            firstDifference = std::to_string(differ) + " pixels, the first at " + std::to_string(x) + ", " +
                              std::to_string(y) + " (scroll " + std::to_string(scrolls) + ")";
    };
    EXPECT_EQ(client.run(4000), 0);
    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_EQ(client.shard().stepsRejected(), 0);
    // The window is larger than the game area, so that the scrolls carry the world past its edges.
    EXPECT_GT(ringPixels, playPixels);
    EXPECT_GT(scrolls, 20);
    EXPECT_EQ(framesDiffering, 0) << firstDifference;
    EXPECT_EQ(area, std::to_string(playWidth) + "x" + std::to_string(playHeight)) << "the game area watched";
}

TEST(ClientStillWorld, AWalkOutAndBackPresentsAfterEveryScrollTheWholeRedrawOverTheWholeWindowAt640By480)
{
    expectAWalkOutAndBackPresentsTheWholeRedrawOverTheWholeWindow(640, 480, 800, 600);
}

TEST(ClientStillWorld, AWalkOutAndBackPresentsAfterEveryScrollTheWholeRedrawOverTheWholeWindowAt800By600)
{
    expectAWalkOutAndBackPresentsTheWholeRedrawOverTheWholeWindow(800, 600, 1000, 750);
}

} // namespace
