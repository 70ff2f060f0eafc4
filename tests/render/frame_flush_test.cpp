#include "render_fixture.h"

#include "client/core/display_mode.h"
#include "client/core/app.h"
#include "client/core/config_store.h"
#include "client/core/gump_services.h"
#include "client/core/main_window.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/render/scene_state.h"
#include "platform/platform.h"
#include "platform/window/null_window.h"
#include "tests/support/slot_check.h"

#include <random>
#include <string>

namespace {

// The defaults these tests mean: the frame counts the connection as present and shows no death text; no gumps
// are open; no mouse manager runs; no placement preview shows.
const testsupport::SuiteDefaults kFrameTestDefaults("FrameTest", {"frame", "gumps", "mouse manager", "placement preview"});

// The defaults these tests mean: no placement preview shows.
const testsupport::SuiteDefaults kFlushTestDefaults("FlushTest", {"placement preview"});

using rendertest::pending;

/**
 * A world whose pixel at world (x, y) tells where it is: one item in the real draw grid that
 * paints every world pixel the flush hands it; the view scroll is the grid's.
 */
struct SelfDescribingWorld {
    static uint16_t value(int32_t worldX, int32_t worldY)
    {
        return static_cast<uint16_t>(((worldY & 0x7F) << 8 | (worldX & 0xFF)) | 0x8000);
    }

    SelfDescribingWorld()
    {
        DrawGrid::scrollX = 100;
        DrawGrid::scrollY = 200;
    }

    /** The view moves so that the content moves by (dx, dy) on the screen. */
    void scroll(int32_t dx, int32_t dy)
    {
        DrawGrid::scrollX -= dx;
        DrawGrid::scrollY -= dy;
        DrawManager::ScrollView(dx, dy);
    }

    rendertest::GridItem item{[](const WorldRect& clip) {
        for (int32_t y = clip.top; y < clip.bottom; ++y)
            for (int32_t x = clip.left; x < clip.right; ++x)
                rendertest::GridItem::put(x, y, value(x, y));
    }};
};

/** A 5-5-5 pixel as the light pass darkens it by a level: each channel c becomes c x (32 - level) / 32. */
uint16_t shaded(uint16_t pixel, int32_t level)
{
    const auto channel = [&](int shift) { return (((pixel >> shift) & 31) * (32 - level) / 32) << shift; };
    return static_cast<uint16_t>(channel(10) | channel(5) | channel(0));
}

/** A night for one test: the global light level set, no dark-night rule, monochrome light; put back after. */
struct Night {
    explicit Night(int32_t level) : darkNights(DarkNights), colored(ColoredLighting)
    {
        Scene().lights.globalLevel = level;
        Scene().lights.personalLevel = 0;
        DarkNights = 0;
        ColoredLighting = 0;
    }
    ~Night()
    {
        Scene().lights.globalLevel = 0;
        DarkNights = darkNights;
        ColoredLighting = colored;
    }
    Night(const Night&) = delete;
    Night& operator=(const Night&) = delete;
    const uint8_t darkNights;
    const uint8_t colored;
};

class FlushTest : public rendertest::RingTest {
protected:
    void expectWholeView(const std::string& when)
    {
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x)
                ASSERT_EQ(at(x, y), SelfDescribingWorld::value(x + DrawGrid::scrollX, y + DrawGrid::scrollY))
                    << when << " at " << x << ", " << y;
    }
};

TEST_F(FlushTest, EachPendingRectangleIsClearedDrawnAndLitOnceThenTheListIsEmpty)
{
    std::fill(BackBuffer.begin(), BackBuffer.end(), uint16_t{0x1234});
    ViewBufferOffset = W * H - (5 * W + 6); // a rectangle across the wrap point is drawn in pieces
    // Paints only each piece's first row: the rest must come out cleared, not stale.
    rendertest::GridItem item([](const WorldRect& clip) {
        for (int32_t x = clip.left; x < clip.right; ++x)
            rendertest::GridItem::put(x, clip.top, 0x7FFF);
    });
    mark({2, 3, 10, 8});
    ASSERT_EQ(pending().size(), 4u);
    DrawManager::RedrawDirtyRects();
    EXPECT_EQ(item.draws, 4);
    EXPECT_TRUE(pending().empty());
    for (int32_t y = 0; y < H; ++y) {
        for (int32_t x = 0; x < W; ++x) {
            const bool inside = x >= 2 && x < 10 && y >= 3 && y < 8;
            const bool firstRowOfAPiece = (y == 3) || (y == 5 && x >= 6) || (y == 6 && x < 6);
            const uint16_t expected = !inside ? 0x1234 : firstRowOfAPiece ? 0x7FFF : 0;
            ASSERT_EQ(at(x, y), expected) << x << ", " << y;
        }
    }
}

TEST_F(FlushTest, EveryPieceIsDrawnAndLitThroughABaseInsideTheBufferItAddresses)
{
    ViewBufferOffset = W * H - (5 * W + 6); // the wrap point is row 5, column 6
    rendertest::GridItem item([](const WorldRect& clip) {
        // The base itself lies in memory of the buffer it addresses, whichever side of the wrap
        // point the piece lies on (never before the buffer's start).
        uint16_t* base = GetBlitTarget();
        ASSERT_EQ(GetBlitPitch(), W);
        const volatile uint16_t first = base[0];
        (void)first;
        for (int32_t y = clip.top; y < clip.bottom; ++y)
            for (int32_t x = clip.left; x < clip.right; ++x)
                rendertest::GridItem::put(x, y, static_cast<uint16_t>(0x4000 | y << 6 | x));
    });
    // In the dark the light pass darkens what the world drew, in the same surface, once.
    const Night night(8);
    mark({2, 3, 10, 8});
    DrawManager::RedrawDirtyRects();
    EXPECT_EQ(item.draws, 4);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const bool inside = x >= 2 && x < 10 && y >= 3 && y < 8;
            const uint16_t lit = shaded(static_cast<uint16_t>(0x4000 | y << 6 | x), 8);
            ASSERT_EQ(at(x, y), inside ? lit : 0) << x << ", " << y;
        }
}

TEST_F(FlushTest, AfterAnySeriesOfScrollsAndMarksTheRingHoldsTheWholeViewAsIfDrawnFromScratch)
{
    SelfDescribingWorld world;
    DrawManager::RedrawAll();
    DrawManager::RedrawDirtyRects();
    expectWholeView("first frame");

    std::mt19937 random(5);
    std::uniform_int_distribution<int32_t> step(-7, 7);
    std::uniform_int_distribution<int32_t> coord(-3, 18);
    for (int frame = 0; frame < 200; ++frame) {
        const int scrolls = frame % 3;
        for (int s = 0; s < scrolls; ++s)
            world.scroll(step(random), step(random));
        // Marks that change nothing in the world must not disturb the view either.
        for (int m = 0; m < frame % 4; ++m) {
            const int32_t left = coord(random);
            const int32_t top = coord(random);
            mark({left, top, left + 5, top + 4});
        }
        DrawManager::RedrawDirtyRects();
        expectWholeView("frame " + std::to_string(frame));
    }
}

TEST_F(FlushTest, AroundAGameAreaSmallerThanTheScreenTheRingStaysBlackThroughEveryScroll)
{
    // The ring is the whole screen; a scroll moves its every pixel, those the world drew too.
    struct Case {
        int32_t screenWidth, screenHeight;
    };
    for (const Case c : {Case{800, 600}, Case{640, 600}, Case{800, 480}}) {
        SCOPED_TRACE("a 640 x 480 game area on " + std::to_string(c.screenWidth) + " x " + std::to_string(c.screenHeight));
        useRing(c.screenWidth, c.screenHeight);
        SelfDescribingWorld world;
        DrawManager::RedrawAll();
        DrawManager::RedrawDirtyRects();
        std::mt19937 random(11);
        std::uniform_int_distribution<int32_t> step(-44, 44);
        for (int frame = 0; frame < 16; ++frame) {
            // Out and back: the world's pixels are carried past every edge of the game area.
            const int32_t dx = step(random);
            const int32_t dy = step(random);
            world.scroll(dx, dy);
            DrawManager::RedrawDirtyRects();
            world.scroll(-dx, -dy / 2);
            DrawManager::RedrawDirtyRects();
            int differ = 0;
            int firstX = -1, firstY = -1;
            for (int32_t y = 0; y < c.screenHeight; ++y)
                for (int32_t x = 0; x < c.screenWidth; ++x) {
                    const bool play = x < 640 && y < 480;
                    const uint16_t expected =
                        play ? SelfDescribingWorld::value(x + DrawGrid::scrollX, y + DrawGrid::scrollY) : 0;
                    if (at(x, y) != expected && differ++ == 0) {
                        firstX = x;
                        firstY = y;
                    }
                }
            ASSERT_EQ(differ, 0) << "frame " << frame << ", the first at " << firstX << ", " << firstY;
        }
    }
}

TEST_F(FlushTest, ThePreviewIsPlacedBeforeTheRectanglesAndClearedAfterWithTheBigList)
{
    std::vector<std::string> calls;
    struct Preview final : PlacementPreviewServices {
        std::vector<std::string>* calls = nullptr;
        std::function<void()> marked;
        bool Active() override { return true; }
        void Place() override { calls->push_back("place"); }
        void Clear() override
        {
            calls->push_back(DrawManager::BigListFlag() ? "clear with the big list" : "clear");
            marked();
        }
    } preview;
    preview.calls = &calls;
    preview.marked = [this] { mark({1, 1, 2, 2}); }; // the preview's own rectangles are drawn in the next frame
    rendertest::GridItem world([&](const WorldRect&) { calls.push_back("draw"); });
    mark({0, 0, 4, 4});
    placementPreviewSlot().install(&preview);
    DrawManager::RedrawDirtyRects();
    placementPreviewSlot().reset();
    EXPECT_EQ(calls, (std::vector<std::string>{"place", "draw", "clear with the big list"}));
    EXPECT_FALSE(DrawManager::BigListFlag());
    EXPECT_EQ(pending().size(), 1u);
}

/** The client's frame path on the null window: the flush, the gump pass that presents, the screen. */
class FrameTest : public ::testing::Test {
protected:
    static constexpr int32_t W = 32;
    static constexpr int32_t H = 24;

    void SetUp() override
    {
        ResetConfigStore();
        AllowWindowResize = 1;
        window_.setDesktop({W, H, 32});
        SetCurrentPlaySize(W, H);
        ASSERT_TRUE(CreateMainWindow(window_));
        ASSERT_EQ(BackBuffer.size(), static_cast<size_t>(W * H));
        SetGumpServices(&CGumpManager::services());
        DrawManager::ResetDirtyState();
    }
    void TearDown() override
    {
        SetCurrentPlaySize(640, 480);
        SetGumpServices(nullptr);
        SetMainConnection(nullptr);
        DrawManager::ResetDirtyState();
        frameServicesSlot().reset();
        GraphicManager::SetDeathFadeStep(0);
        GraphicManager::SetGameAreaCorner(0, 0);
        ReleaseMainWindow();
        DeleteMouseTimerLock();
    }

    platform::ScopedPlatform platform_;
    platform::NullWindow window_;
};

class RecordingConnection final : public CPacketSink {
public:
    bool SendPacket(const uint8_t* bytes, size_t length) override
    {
        sent.emplace_back(bytes, bytes + length);
        return true;
    }
    bool PastLoginPhase() const override { return true; }
    std::vector<std::vector<uint8_t>> sent;
};

TEST_F(FrameTest, TheFrameReachesTheScreenFromTheRingAtTheGameAreaCorner)
{
    SelfDescribingWorld world;
    DrawManager::RedrawAll();
    world.scroll(5, -3); // the ring's offset is no longer 0
    ASSERT_EQ(GraphicManager::DrawFrame(), 1);
    ASSERT_EQ(window_.presentCount(), 1);
    const std::vector<uint16_t>& frame = window_.lastFrame();
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            ASSERT_EQ(frame[static_cast<size_t>(y * W + x)], SelfDescribingWorld::value(x + DrawGrid::scrollX, y + DrawGrid::scrollY))
                << x << ", " << y;

    // The game area moved on the screen: the same world, shifted by the corner.
    GraphicManager::SetGameAreaCorner(3, 2);
    GraphicManager::DrawFrame();
    const std::vector<uint16_t>& moved = window_.lastFrame();
    for (int32_t y = 2; y < H; ++y)
        for (int32_t x = 3; x < W; ++x)
            ASSERT_EQ(moved[static_cast<size_t>(y * W + x)],
                      SelfDescribingWorld::value(x - 3 + DrawGrid::scrollX, y - 2 + DrawGrid::scrollY))
                << x << ", " << y;
}

TEST_F(FrameTest, EveryFramePresentedFromTheWrittenRectanglesShowsTheWholeRing)
{
    // Every drawing of a piece paints the frame's number into the world: a piece drawn but left
    // out of the present would show an older number on the screen.
    uint16_t number = 0;
    rendertest::GridItem world([&number](const WorldRect& clip) {
        for (int32_t y = clip.top; y < clip.bottom; ++y)
            for (int32_t x = clip.left; x < clip.right; ++x)
                rendertest::GridItem::put(x, y, static_cast<uint16_t>(SelfDescribingWorld::value(x, y) ^ (number & 7) << 12));
    });
    auto expectTheRing = [this](const std::string& when) {
        const std::vector<uint16_t>& frame = window_.lastFrame();
        const int64_t total = int64_t{W} * H;
        const int64_t first = ((ViewBufferOffset - (int64_t{ViewScrollY} * W + ViewScrollX)) % total + total) % total;
        for (int32_t i = 0; i < W * H; ++i)
            ASSERT_EQ(frame[static_cast<size_t>(i)], BackBuffer[static_cast<size_t>((first + i) % total)])
                << when << " at " << i % W << ", " << i / W;
    };
    const PresentCopyCounts before = PresentCopyCountsSoFar();
    DrawManager::RedrawAll();
    GraphicManager::DrawFrame();
    expectTheRing("the first frame");

    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> coord(-4, 34);
    std::uniform_int_distribution<int32_t> step(-5, 5);
    std::uniform_int_distribution<int32_t> corner(0, 8);
    for (int frame = 0; frame < 60; ++frame) {
        ++number;
        std::string what;
        switch (frame % 8) {
        case 3: {
            const int32_t dx = step(random);
            const int32_t dy = step(random);
            DrawGrid::scrollX -= dx;
            DrawGrid::scrollY -= dy;
            DrawManager::ScrollView(dx, dy);
            what = "a scroll";
            break;
        }
        case 5:
            // Rectangles of the world past the screen's edges then make whole frames.
            GraphicManager::SetGameAreaCorner(corner(random), corner(random) * 3 / 4);
            DrawManager::RedrawAll();
            what = "the game area moved";
            break;
        case 6:
            GraphicManager::SetDeathFadeStep(20); // one darkened frame
            what = "a step of the death fade";
            break;
        case 7:
            GraphicManager::SetDeathFadeStep(0);
            DrawManager::RedrawAll();
            what = "the view redrawn";
            break;
        default:
            for (int m = 0; m <= frame % 3; ++m) {
                const int32_t left = coord(random);
                const int32_t top = coord(random);
                const BlitRect r{left, top, left + 1 + frame % 5, top + 1 + frame % 4};
                DrawManager::DirtyRect(&r);
            }
            what = "small rectangles";
        }
        ASSERT_EQ(GraphicManager::DrawFrame(), 1);
        expectTheRing("frame " + std::to_string(frame) + ", " + what);
    }
    EXPECT_GE(PresentCopyCountsSoFar().partial - before.partial, 20u) << "most small rectangles are copied alone";
    EXPECT_EQ(PresentCopyCountsSoFar().mismatches, before.mismatches);
}

TEST_F(FrameTest, WithoutAGameConnectionNothingIsDrawn)
{
    struct NotConnected final : FrameServices {
        bool HasGameConnection() override { return false; }
    } notConnected;
    frameServicesSlot().install(&notConnected);
    EXPECT_EQ(GraphicManager::DrawFrame(), 0);
    EXPECT_EQ(window_.presentCount(), 0);
}

TEST_F(FrameTest, TheDeathFadeDarkensShowsTheTextAtStepFifteenAndReportsAfterTheLastStep)
{
    RecordingConnection connection;
    SetMainConnection(&connection);
    struct DeathText final : FrameServices {
        int texts = 0;
        void ShowDeathText() override { ++texts; }
    } deathText;
    int& texts = deathText.texts;
    frameServicesSlot().install(&deathText);
    rendertest::GridItem world;
    const int& worldDraws = world.draws;
    ViewBufferOffset = 77;
    std::fill(BackBuffer.begin(), BackBuffer.end(), uint16_t{0x7FFF});

    GraphicManager::SetDeathFadeStep(1);
    for (int frame = 1; frame <= 14; ++frame)
        GraphicManager::DrawFrame();
    EXPECT_EQ(texts, 0);
    EXPECT_EQ(BackBuffer[0], (17 << 10) | (17 << 5) | 17);
    GraphicManager::DrawFrame(); // the 15th darkened frame
    EXPECT_EQ(texts, 1);
    for (int frame = 16; frame <= 30; ++frame)
        GraphicManager::DrawFrame();
    EXPECT_TRUE(connection.sent.empty());
    EXPECT_EQ(worldDraws, 0);
    GraphicManager::DrawFrame(); // the 31st: black, then the view is redrawn and the status sent
    EXPECT_EQ(GraphicManager::DeathFadeStep(), 0);
    EXPECT_EQ(connection.sent, (std::vector<std::vector<uint8_t>>{{0x2C, 0x02}}));
    EXPECT_TRUE(DrawManager::FullRedrawPending());
    EXPECT_EQ(window_.presentCount(), 31);
    GraphicManager::DrawFrame();
    EXPECT_EQ(worldDraws, 1);
}

} // namespace
