/** @file The contrast rule of the window-text checks: a line in an outline of its own is judged against that outline, and a line over the world must have one. */
#include "client/gumps/framework/gump.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/game/bark_gump.h"
#include "tests/support/gump_harness.h"
#include "tests/support/window_text_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// A 3 x 5 bar of fill on a clear window in front of a window of light art, outlined or not
// after it was drawn: an outlined line reads when its fill stands out from its outline, whatever
// lies behind; a plain one is judged against the art.
TEST(WindowTextRules, AnOutlinedLineIsJudgedAgainstItsOutline)
{
    constexpr uint16_t kLight = 0x6F7B, kWhite = 0x7FFF, kDarkGrey = 0x2108;
    struct Case {
        const char* name;
        uint16_t fill;
        bool outlined;
        bool readable;
    };
    const Case cases[] = {
        {"white in an outline", kWhite, true, true},
        {"white without one", kWhite, false, false},
        {"dark grey in an outline", kDarkGrey, true, false},
        {"dark grey without one", kDarkGrey, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::GumpHarness h;
        h.start();
        auto* back = new CGump(10, 10, 0, nullptr, 1, 40, 20);
        GumpBitmap* art = back->MakeFrame(0, 40, 20);
        std::fill(art->pixels.begin(), art->pixels.end(), kLight);
        back->AttachToParent(nullptr);
        auto* label = new CGump(10, 10, 0, nullptr, 1, 40, 20);
        GumpBitmap* frame = label->MakeFrame(0, 40, 20);
        label->AttachToParent(nullptr);
        ASSERT_EQ(CGumpManager::First(), label);
        PixelSurface surface{frame->pixels.data(), frame->stride(), frame->width, frame->height};
        testsupport::LineRecorder recorder;
        const TextLineDraw line{&surface, BlitRect{10, 5, 13, 10}, BlitRect{0, 0, 40, 20}, u"l", false};
        recorder.beforeLine(line);
        for (int y = 5; y < 10; ++y)
            for (int x = 10; x < 13; ++x)
                frame->pixels[static_cast<size_t>(y) * frame->stride() + x] = c.fill;
        recorder.afterLine(line);
        if (c.outlined)
            OutlineTextPixels(frame->pixels.data(), frame->width, frame->height, frame->stride(), 1);
        const auto problems = testsupport::WindowTextProblems(recorder.lines);
        EXPECT_EQ(problems.empty(), c.readable) << (problems.empty() ? std::string() : problems.begin()->second);
        while (CGump* g = CGumpManager::First())
            delete g;
    }
}

// A 5 x 7 bar on a clear window with only the world behind it: it reads only in an outline, drawn
// round it after it or as the bar's own edge, of a colour that stands apart from its fill.
TEST(WindowTextRules, ALineOverTheWorldReadsOnlyInAnOutlineApartFromItsInk)
{
    constexpr uint16_t kWhite = 0x7FFF, kNearWhite = 0x6318, kBlack = 1;
    enum Outline { None, After, Border };
    struct Case {
        const char* name;
        uint16_t fill;
        Outline outline;
        uint16_t ring;
        bool readable;
    };
    const Case cases[] = {
        {"white without an outline", kWhite, None, 0, false},
        {"white in a black outline", kWhite, After, kBlack, true},
        {"white in a near-white outline", kWhite, After, kNearWhite, false},
        {"white with a black edge of its own", kWhite, Border, kBlack, true},
        {"white with a near-white edge of its own", kWhite, Border, kNearWhite, false},
        {"dark grey with a white edge of its own", 0x0421, Border, kWhite, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::GumpHarness h;
        h.start();
        auto* label = new CGump(10, 10, 0, nullptr, 1, 40, 20);
        GumpBitmap* frame = label->MakeFrame(0, 40, 20);
        label->AttachToParent(nullptr);
        PixelSurface surface{frame->pixels.data(), frame->stride(), frame->width, frame->height};
        testsupport::LineRecorder recorder;
        const TextLineDraw line{&surface, BlitRect{10, 5, 15, 12}, BlitRect{0, 0, 40, 20}, u"l", false};
        recorder.beforeLine(line);
        for (int y = 5; y < 12; ++y)
            for (int x = 10; x < 15; ++x) {
                const bool edge = y == 5 || y == 11 || x == 10 || x == 14;
                frame->pixels[static_cast<size_t>(y) * frame->stride() + x] = c.outline == Border && edge ? c.ring : c.fill;
            }
        recorder.afterLine(line);
        if (c.outline == After)
            OutlineTextPixels(frame->pixels.data(), frame->width, frame->height, frame->stride(), c.ring);
        const auto problems = testsupport::WindowTextProblems(recorder.lines);
        EXPECT_EQ(problems.empty(), c.readable) << (problems.empty() ? std::string() : problems.begin()->second);
        while (CGump* g = CGumpManager::First())
            delete g;
    }
}

} // namespace
