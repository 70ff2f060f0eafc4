/** @file Tests of the changed rectangles between the frame on the screen and the next one. */
#include "platform/window/frame_changes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::FrameRect;
using platform::ShownFrame;

constexpr int kWidth = 40;
constexpr int kHeight = 60;
// With a pitch of 48 and a width of 40, every row carries 8 padding entries; pixels are found at y
// * kPitch + x, and the padding must never be reported as changed.
constexpr int kPitch = 48; // rows further apart than their width, as a locked surface may give

struct Frame {
    // Padding included, every entry starts at 0x1234; the buffer holds 48 * 60 = 2880 entries.
    std::vector<uint16_t> pixels = std::vector<uint16_t>(static_cast<size_t>(kPitch) * kHeight, 0x1234);
    uint16_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * kPitch + x]; }
};

// Formats each rectangle as "x,y WxH;" and joins them, giving an empty string for no rectangles,
// so that whole results compare as strings.
std::string describe(const std::vector<FrameRect>& rects)
{
    std::string text;
    for (const FrameRect& r : rects)
        text += std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
                std::to_string(r.height) + ";";
    return text;
}

// Uses half-open bounds: a rectangle at x 5 of width 16 covers columns 5 through 20.
bool covered(const std::vector<FrameRect>& rects, int x, int y)
{
    for (const FrameRect& r : rects)
        if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height)
            return true;
    return false;
}

TEST(ShownFrame, GivesTheRectanglesOfTheChangedPixels)
{
    struct Pixel {
        int x;
        int y;
    };
    const struct {
        const char* name;
        std::vector<Pixel> changed;
        std::string rects;
    } cases[] = {
        {"nothing changed", {}, ""},
        {"one pixel", {{7, 9}}, "7,9 1x1;"},
        {"the first and the last pixel of the frame", {{0, 0}, {39, 59}}, "0,0 1x1;39,59 1x1;"},
        {"rows that follow each other make one rectangle as wide as both",
         {{5, 10}, {20, 11}, {12, 12}},
         "5,10 16x3;"},
        {"a row between them unchanged keeps two rectangles", {{5, 10}, {5, 12}}, "5,10 1x1;5,12 1x1;"},
        {"a whole row", {{0, 30}, {39, 30}}, "0,30 40x1;"},
    };
    // Each case uses a fresh ShownFrame, so its first take returns the whole frame. For rows 10 to
    // 12 changed at x 5, 20 and 12, the band spans columns 5 through 20 (width 16) and 3 rows.
    for (const auto& c : cases) {
        Frame frame;
        ShownFrame shown;
        EXPECT_EQ(describe(shown.take(frame.pixels.data(), kPitch, kWidth, kHeight)), "0,0 40x60;")
            << c.name << ": the first frame is sent whole";
        for (const Pixel& p : c.changed)
            frame.at(p.x, p.y) = 0x7C00;
        EXPECT_EQ(describe(shown.take(frame.pixels.data(), kPitch, kWidth, kHeight)), c.rects) << c.name;
        // A third take of the same pixels finds no change, which shows that the second take stored
        // the changed frame.
        EXPECT_TRUE(shown.take(frame.pixels.data(), kPitch, kWidth, kHeight).empty())
            << c.name << ": the changed frame is the one kept";
    }
}

TEST(ShownFrame, KeepsTheFrameItWasGivenWholeAfterASizeChangeOrWhenToldToForget)
{
    Frame frame;
    ShownFrame shown;
    shown.take(frame.pixels.data(), kPitch, kWidth, kHeight);
    frame.at(3, 4) = 1;
    shown.take(frame.pixels.data(), kPitch, kWidth, kHeight);
    // After a take, pixels() is packed at the frame's width: it is read at y * kWidth + x, while
    // the source frame is read through its pitch.
    ASSERT_EQ(shown.width(), kWidth);
    ASSERT_EQ(shown.height(), kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_EQ(shown.pixels()[y * kWidth + x], frame.at(x, y)) << x << "," << y;

    // After forget, the next take reports the whole frame again, as it does for a first frame.
    shown.forget();
    EXPECT_EQ(describe(shown.take(frame.pixels.data(), kPitch, kWidth, kHeight)), "0,0 40x60;");
    // A change of height also resends the whole frame, now at 40x59, and the kept height follows
    // it.
    EXPECT_EQ(describe(shown.take(frame.pixels.data(), kPitch, kWidth, kHeight - 1)), "0,0 40x59;");
    EXPECT_EQ(shown.height(), kHeight - 1);
    // A null buffer and a pitch smaller than the width (rows that would overlap) are both refused
    // with no rectangles.
    EXPECT_TRUE(shown.take(nullptr, kPitch, kWidth, kHeight).empty());
    EXPECT_TRUE(shown.take(frame.pixels.data(), kWidth - 1, kWidth, kHeight).empty()) << "rows overlapping";
}

TEST(ShownFrame, ManySeparateChangesAreCappedAndStillAllCovered)
{
    Frame frame;
    ShownFrame shown;
    shown.take(frame.pixels.data(), kPitch, kWidth, kHeight);
    // A change on every other row: 30 bands, more than the rectangles given.
    for (int y = 0; y < kHeight; y += 2)
        frame.at((y * 7) % kWidth, y) = 0x03E0;
    // The changed pixel of row y sits at (y * 7) % 40; row 6, for example, changes column 2. These
    // 30 separate bands exceed the cap, so some of them must be merged.
    const std::vector<FrameRect> rects = shown.take(frame.pixels.data(), kPitch, kWidth, kHeight);
    EXPECT_EQ(rects.size(), ShownFrame::kMaxRects);
    // Capping must not drop any change: every changed pixel lies in some rectangle, and every
    // rectangle stays inside the 40x60 frame.
    for (int y = 0; y < kHeight; y += 2)
        EXPECT_TRUE(covered(rects, (y * 7) % kWidth, y)) << "row " << y << ": " << describe(rects);
    for (const FrameRect& r : rects) {
        EXPECT_GE(r.x, 0);
        EXPECT_LE(r.x + r.width, kWidth);
        EXPECT_LE(r.y + r.height, kHeight);
    }
}

} // namespace
