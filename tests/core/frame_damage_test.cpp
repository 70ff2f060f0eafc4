/** @file Tests of the record of back-buffer writes and of the present's copy that follows it. */
#include "client/core/frame_damage.h"

#include "client/core/display_mode.h"
#include "tests/core/report_sandbox.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using framedamage::Rect;

// Prints each rectangle as "{left,top,right,bottom} ". A failed comparison then shows readable
// rectangles, and their order is compared as well.
std::string show(const std::vector<Rect>& rects)
{
    std::string out;
    for (const Rect& r : rects)
        out += "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
               std::to_string(r.bottom) + "} ";
    return out;
}

// Copies the recorded rectangles into a vector that can be compared and printed.
std::vector<Rect> recorded()
{
    const auto rects = framedamage::Rects();
    return {rects.begin(), rects.end()};
}

/** A W x H back buffer, a view corner and ring offset of 0, put back afterwards. */
class FrameDamageTest : public ::testing::Test {
protected:
    static constexpr int W = 16;
    static constexpr int H = 12;

    // ScreenWidth, ScreenHeight, the back buffer, the ring offset and the view scroll are globals
    // shared by every test. SetUp sets them for a 16 x 12 screen with the view at the ring's
    // start, and clears the record.
    void SetUp() override
    {
        ScreenWidth = W;
        ScreenHeight = H;
        CreateBackBufferDIB(W, H);
        ViewBufferOffset = 0;
        ViewScrollX = ViewScrollY = 0;
        framedamage::Clear();
    }
    // Puts the globals back to a 640 x 480 screen with no back buffer, so later tests do not
    // inherit the small screen.
    void TearDown() override
    {
        ViewBufferOffset = 0;
        ViewScrollX = ViewScrollY = 0;
        DeleteBackBufferBitmap();
        ScreenWidth = 640;
        ScreenHeight = 480;
    }

    testsupport::ReportSandbox sandbox_; // the debug build's comparison reports what it finds
};

// The view scroll of (2, 1) moves only play-area rectangles. For example, {10,8,14,11} becomes
// {12,9,16,12}, reaching both screen edges exactly. Screen rectangles are clipped to 0..16 by
// 0..12, so {-5,-5,3,2} becomes {0,0,3,2}.
TEST_F(FrameDamageTest, RectanglesAreCutToTheScreenAndThePlayAreaIsPlacedAtTheViewsCorner)
{
    ViewScrollX = 2;
    ViewScrollY = 1;
    struct Case {
        const char* what;
        bool playArea;
        Rect added;
        bool whole;
        std::vector<Rect> expected;
    };
    // A play-area rectangle pushed past an edge marks the whole frame instead of being clipped.
    // {12,0,15,2} moves to a right edge of 17, past 16. {0,10,3,12} moves to a bottom of 13, past
    // 12. Empty rectangles, where left equals right or top equals bottom, record nothing.
    const Case cases[] = {
        {"inside the screen", false, {3, 4, 8, 6}, false, {{3, 4, 8, 6}}},
        {"over the top-left corner", false, {-5, -5, 3, 2}, false, {{0, 0, 3, 2}}},
        {"over the bottom-right corner", false, {10, 10, 40, 40}, false, {{10, 10, 16, 12}}},
        {"empty", false, {5, 5, 5, 9}, false, {}},
        {"right of the screen", false, {20, 0, 30, 5}, false, {}},
        {"play area at the corner", true, {0, 0, 4, 3}, false, {{2, 1, 6, 4}}},
        {"play area up to the screen's edges", true, {10, 8, 14, 11}, false, {{12, 9, 16, 12}}},
        // Past the right edge the frame's run of pixels goes on in the next row: no rectangle.
        {"play area past the right edge", true, {12, 0, 15, 2}, true, {}},
        {"play area past the bottom edge", true, {0, 10, 3, 12}, true, {}},
        {"empty play area", true, {4, 4, 4, 8}, false, {}},
    };
    for (const Case& c : cases) {
        // Clearing per case keeps one case's rectangles or whole-frame mark from carrying into the
        // next.
        framedamage::Clear();
        if (c.playArea)
            framedamage::AddPlayArea(c.added.left, c.added.top, c.added.right, c.added.bottom);
        else
            framedamage::AddScreen(c.added.left, c.added.top, c.added.right, c.added.bottom);
        EXPECT_EQ(framedamage::Whole(), c.whole) << c.what;
        EXPECT_EQ(show(recorded()), show(c.expected)) << c.what;
    }
}

// kMaxRects rectangles fit. The next one marks the whole frame and drops everything recorded.
// While whole, further adds record nothing, and Clear resets both the mark and the list.
TEST_F(FrameDamageTest, OneRectanglePastTheRoomMarksTheWholeFrameUntilThePresent)
{
    for (size_t i = 0; i < framedamage::kMaxRects; ++i)
        framedamage::AddScreen(0, 0, 1, 1);
    EXPECT_FALSE(framedamage::Whole());
    EXPECT_EQ(recorded().size(), framedamage::kMaxRects);
    framedamage::AddScreen(1, 1, 2, 2);
    EXPECT_TRUE(framedamage::Whole());
    EXPECT_TRUE(recorded().empty());
    framedamage::AddScreen(1, 1, 2, 2); // nothing more to record
    EXPECT_TRUE(recorded().empty());
    framedamage::Clear();
    EXPECT_FALSE(framedamage::Whole());
    EXPECT_TRUE(recorded().empty());
}

/**
 * The copy into a surface of the screen's size with a wider pitch (its padding must stay
 * untouched), the back buffer holding a pattern no two pixels share.
 */
class PresentCopyTest : public FrameDamageTest {
protected:
    // A pitch of 19 leaves 3 padding pixels at the end of each surface row, and the copy must
    // never write them.
    static constexpr int Pitch = W + 3;
    static constexpr uint16_t kPadding = 0xDEAD;

    void SetUp() override
    {
        FrameDamageTest::SetUp();
        // Each of the 192 back-buffer pixels gets a different value, so any pixel copied from the
        // wrong place shows up.
        for (size_t i = 0; i < BackBuffer.size(); ++i)
            BackBuffer[i] = static_cast<uint16_t>(0x0400 + i);
        pixels_.assign(static_cast<size_t>(Pitch) * H, kPadding);
        // The surface's first copy is whole whatever was recorded.
        framedamage::MarkWhole();
    }

    platform::FrameSurface surface(platform::PixelLayout layout = platform::PixelLayout::Rgb555)
    {
        platform::FrameSurface s;
        s.pixels = pixels_.data();
        s.pitchPixels = Pitch;
        s.width = W;
        s.height = H;
        s.layout = layout;
        return s;
    }

    /** The frame a whole copy gives: the ring from the view's start, the padding untouched. */
    static std::vector<uint16_t> wholeFrame(bool convert = false)
    {
        const int64_t total = int64_t{W} * H;
        // first is the ring index shown at screen (0, 0): the ring offset minus the scroll's row
        // and column. The double modulo keeps it in 0..191 even when the difference is negative,
        // because % keeps the dividend's sign. For example, offset 83 with scroll (2, 1) gives 83
        // - 18 = 65.
        const int64_t first = ((ViewBufferOffset - (int64_t{ViewScrollY} * W + ViewScrollX)) % total + total) % total;
        std::vector<uint16_t> frame(static_cast<size_t>(Pitch) * H, kPadding);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const uint16_t p = BackBuffer[static_cast<size_t>((first + y * W + x) % total)];
                // The 565 form keeps the low 5 bits and moves the rest up one bit. For example,
                // 0x7FFF becomes 0x001F | 0xFFC0 = 0xFFDF, which test RectanglesWidenedTo565
                // checks.
                frame[static_cast<size_t>(y * Pitch + x)] =
                    convert ? static_cast<uint16_t>((p & 0x1F) | ((p & 0xFFE0) << 1)) : p;
            }
        return frame;
    }

    /** Changes the back buffer's pixel at screen (x, y) as presented from the view's start. */
    static void write(int x, int y, uint16_t value)
    {
        const int64_t total = int64_t{W} * H;
        const int64_t first = ((ViewBufferOffset - (int64_t{ViewScrollY} * W + ViewScrollX)) % total + total) % total;
        BackBuffer[static_cast<size_t>((first + y * W + x) % total)] = value;
    }

    std::vector<uint16_t> pixels_;
};

TEST_F(PresentCopyTest, OnlyTheRecordedRectanglesAreCopiedAcrossTheRingsEnd)
{
    // Here first is 192 - 69 = 123, so the rectangle recorded below runs across the ring's end and
    // its copy must wrap.
    ViewBufferOffset = W * H - (4 * W + 5); // screen row 3 crosses the ring's end at column 5
    ASSERT_TRUE(CopyBackBufferToSurface(surface(), false)) << "the first copy is whole";
    ASSERT_EQ(pixels_, wholeFrame());
    // Writes columns 1 to 8 of rows 2 to 4, the area AddScreen(1, 2, 9, 5) covers with its
    // exclusive right and bottom edges.
    for (int y = 2; y < 5; ++y)
        for (int x = 1; x < 9; ++x)
            write(x, y, static_cast<uint16_t>(0x7000 + y * W + x));
    write(12, 8, 0x7FFF); // written but not recorded: the surface keeps what it showed
    framedamage::AddScreen(1, 2, 9, 5);
    const PresentCopyCounts before = PresentCopyCountsSoFar();
    EXPECT_FALSE(CopyBackBufferToSurface(surface(), false));
    std::vector<uint16_t> expected = wholeFrame();
    // The expected frame keeps the surface's old pixel at (12, 8), because only recorded areas are
    // copied.
    expected[static_cast<size_t>(8 * Pitch + 12)] = pixels_[static_cast<size_t>(8 * Pitch + 12)];
    EXPECT_EQ(pixels_, expected);
    EXPECT_NE(pixels_[static_cast<size_t>(8 * Pitch + 12)], 0x7FFF);
    EXPECT_EQ(PresentCopyCountsSoFar().partial, before.partial + 1);
#ifndef NDEBUG
    // The debug build's comparison with a whole copy finds the write nobody recorded.
    EXPECT_EQ(PresentCopyCountsSoFar().mismatches, before.mismatches + 1);
#endif
    EXPECT_FALSE(framedamage::Whole());
    EXPECT_TRUE(recorded().empty()) << "the record is emptied by the copy";

    // Nothing recorded: nothing copied, and the surface keeps the frame.
    write(3, 3, 0x0123);
    framedamage::AddScreen(3, 3, 4, 4);
    EXPECT_FALSE(CopyBackBufferToSurface(surface(), false));
    // (12, 8) still holds what the surface showed before, since no copy since has covered that
    // pixel.
    expected = wholeFrame();
    expected[static_cast<size_t>(8 * Pitch + 12)] = pixels_[static_cast<size_t>(8 * Pitch + 12)];
    EXPECT_EQ(pixels_, expected);
}

TEST_F(PresentCopyTest, AWholeFrameIsTheRingFromTheViewsStartWhetherTheSurfaceRowsArePaddedOrNot)
{
    // With scroll (2, 1) the frame starts at ring index 83 - 18 = 65, the second pixel of ring row
    // 4. So every frame row is taken from the middle of one ring row into the next.
    ViewBufferOffset = 5 * W + 3;
    ViewScrollX = 2;
    ViewScrollY = 1; // the frame starts at 5 x W + 3 - (W + 2), inside a row
    ASSERT_TRUE(CopyBackBufferToSurface(surface(), false));
    EXPECT_EQ(pixels_, wholeFrame());
    // The packed surface has one extra element past W x H that must keep its padding value. This
    // checks that a pitch equal to the width writes nothing beyond the frame.
    std::vector<uint16_t> packed(static_cast<size_t>(W) * H + 1, kPadding);
    platform::FrameSurface unpadded = surface();
    unpadded.pixels = packed.data();
    unpadded.pitchPixels = W;
    // This copy is also whole, since the surface's pixels and pitch differ from the last copy.
    ASSERT_TRUE(CopyBackBufferToSurface(unpadded, false));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            ASSERT_EQ(packed[static_cast<size_t>(y * W + x)], pixels_[static_cast<size_t>(y * Pitch + x)]) << x << ", " << y;
    EXPECT_EQ(packed.back(), kPadding) << "nothing past the frame";
}

TEST_F(PresentCopyTest, RectanglesWidenedTo565AsTheWholeFrameIs)
{
    const platform::FrameSurface s = surface(platform::PixelLayout::Rgb565);
    // The first copy with conversion is whole. The two 1 x 1 rectangles at opposite corners must
    // then be widened the same way as the whole frame.
    ASSERT_TRUE(CopyBackBufferToSurface(s, true));
    write(0, 0, 0x7FFF);
    write(15, 11, 0x001F);
    framedamage::AddScreen(0, 0, 1, 1);
    framedamage::AddScreen(15, 11, 16, 12);
    EXPECT_FALSE(CopyBackBufferToSurface(s, true));
    EXPECT_EQ(pixels_, wholeFrame(true));
    EXPECT_EQ(pixels_[0], 0xFFDF);
}

// Each case first brings the surface in step with two copies. It then makes one change and bumps
// every back-buffer pixel without recording anything. Only a whole copy then makes the surface
// match wholeFrame, so a true result and a matching frame show the change was noticed.
TEST_F(PresentCopyTest, AnyChangeOfTheSurfaceTheBufferOrTheViewsPlaceCopiesTheWholeFrame)
{
    std::vector<uint16_t> other(pixels_.size(), kPadding);
    struct Case {
        const char* what;
        std::function<platform::FrameSurface(platform::FrameSurface)> change;
        bool convert = false;
    };
    const Case cases[] = {
        {"a write that cannot say where", [](platform::FrameSurface s) { framedamage::MarkWhole(); return s; }},
        {"a scroll of the ring", [](platform::FrameSurface s) { ViewBufferOffset += 7; return s; }},
        {"the game area moved", [](platform::FrameSurface s) { ViewScrollX = 1; return s; }},
        {"the game area moved down", [](platform::FrameSurface s) { ViewScrollY = 2; return s; }},
        {"a new back buffer", [](platform::FrameSurface s) { CreateBackBufferDIB(W, H); return s; }},
        {"another surface", [&](platform::FrameSurface s) { s.pixels = other.data(); return s; }},
        {"another layout", [](platform::FrameSurface s) { s.layout = platform::PixelLayout::Rgb565; return s; }},
        {"the conversion", [](platform::FrameSurface s) { return s; }, true},
    };
    for (const Case& c : cases) {
        ViewBufferOffset = 3;
        ViewScrollX = ViewScrollY = 0;
        other.assign(pixels_.size(), kPadding);
        // This is true for every case because SetUp, and then the MarkWhole ending each case,
        // leave the whole frame marked.
        ASSERT_TRUE(CopyBackBufferToSurface(surface(), false)) << c.what; // in step with the surface
        CopyBackBufferToSurface(surface(), false);
        const platform::FrameSurface s = c.change(surface());
        for (size_t i = 0; i < BackBuffer.size(); ++i)
            BackBuffer[i] = static_cast<uint16_t>(BackBuffer[i] + 1); // nothing recorded
        EXPECT_TRUE(CopyBackBufferToSurface(s, c.convert)) << c.what;
        // The shown pixels are read from whichever surface the case gave. For "another surface"
        // that is the other buffer.
        const std::vector<uint16_t> shown(s.pixels, s.pixels + pixels_.size());
        EXPECT_EQ(shown, wholeFrame(c.convert)) << c.what;
        // Marks the whole frame so the next case's first copy is whole, whatever this case left.
        framedamage::MarkWhole();
    }
}

} // namespace
