/** @file The fighting style window: its exclusive mode toggles, the sliders they enable, the step spots, apply and the settings kept for the next window. */
#include "client/gumps/game/fighting_gump.h"

#include "client/core/app.h"
#include "client/gumps/framework/button_gump.h"
#include "client/gumps/framework/desktop.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/thumb_gump.h"
#include "tests/support/gump_harness.h"
#include "tests/support/slot_check.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using testsupport::GumpEventDriver;
using testsupport::GumpHarness;
using testsupport::TestImage;

// Each test gets its own harness holding the fighting window's art, its minimized art, the art ids
// 2111 to 2130, a cursor and fixed-width fonts. The stored fighting settings are reset on both
// sides of the test.
class FightingGumpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        harness.addGumpArt(CFightingGump::kArt, TestImage::solid(300, 210, 0x0111));
        harness.addGumpArt(CFightingGump::kMinimizedArt, TestImage::solid(40, 20, 0x0222));
        // Each id from 2111 to 2130 gets a 40x16 image with its own colour, 0x0300 plus the id.
        for (int art = 2111; art <= 2130; ++art)
            harness.addGumpArt(art, TestImage::solid(40, 16, static_cast<uint16_t>(0x0300 + art)));
        // 2117 and 2118 are given again after the loop, at 10x14.
        harness.addGumpArt(2117, TestImage::solid(10, 14, 0x0444));
        harness.addGumpArt(2118, TestImage::solid(10, 14, 0x0445));
        harness.addCursorArt(8, 8, 0, 0);
        harness.useFixedWidthFonts(4, 6, 4);
        harness.start();
        // The settings are cleared after start, so a window opens from the defaults unless the
        // test assigns settings before opening it, as the second and third tests do.
        CurrentFightingSettings() = {};
    }
    // Cleared again so that settings a test applied cannot reach the next test's window.
    void TearDown() override { CurrentFightingSettings() = {}; }

    // Keeps only the sent packets whose first byte is 0x72, the request Apply sends. Empty packets
    // are skipped first so p[0] is never read from an empty buffer.
    std::vector<std::vector<uint8_t>> warRequests()
    {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& p : harness.packets().packets)
            if (!p.empty() && p[0] == 0x72)
                out.push_back(p);
        return out;
    }
    void clickChild(const CGump* child)
    {
        // The point (2,2) in the child's own coordinates is turned into screen coordinates, so the
        // click lands just inside the child's top-left corner whatever the window's position.
        int sx = 2, sy = 2;
        child->GumpToScreenCoords(sx, sy);
        driver.click(sx, sy);
        // The driver is run for one pass after the click, before the caller checks any state.
        driver.pass();
    }

    GumpHarness harness;
    // Declared after the harness it takes, so the harness is already built when the driver is
    // constructed.
    GumpEventDriver driver{harness};
};

TEST_F(FightingGumpTest, TheModeTogglesAreExclusiveAndTheFirstEnablesTheSliders)
{
    auto* window = static_cast<CFightingGump*>(OpenFightingStyleGump(20, 20, false));
    ASSERT_NE(window, nullptr);
    // A second open at another place hands back the same window instead of making a new one.
    EXPECT_EQ(OpenFightingStyleGump(50, 50, false), window) << "one window at a time";
    CButtonGump* custom = window->modeOneToggle();
    CButtonGump* normal = window->modeZeroToggle();

    // Each click: the toggles' states and whether the sliders are enabled after it.
    const struct {
        const char* what;
        CButtonGump* clicked;
        // The State() each toggle must show after the click. The custom value also says whether
        // both sliders must be enabled and visible.
        int custom, normal;
    } clicks[] = {
        {"mode 0 stays on", normal, 0, 1},
        {"mode 1 turns mode 0 off", custom, 1, 0},
        {"the one on stays on", custom, 1, 0},
        {"mode 0 back", normal, 0, 1},
    };
    // Under the default settings mode 0 is on, so the sliders start disabled.
    EXPECT_FALSE(window->SlidersEnabled());
    // The toggles act as one exclusive pair. Clicking the toggle that is already on leaves it on,
    // and only the other toggle's click switches the mode.
    for (const auto& c : clicks) {
        clickChild(c.clicked);
        EXPECT_EQ(custom->State(), c.custom) << c.what;
        EXPECT_EQ(normal->State(), c.normal) << c.what;
        EXPECT_EQ(window->SlidersEnabled(), c.custom == 1) << c.what;
        EXPECT_EQ(window->slider(0)->visible, c.custom) << c.what;
        EXPECT_EQ(window->slider(1)->visible, c.custom) << c.what;
    }

    // With mode 0 the step spots do nothing.
    const int before = window->slider(0)->x;
    // With mode 0 on, a step of +1 on slider 0 leaves its thumb where it was.
    window->Step(0, 1);
    EXPECT_EQ(window->slider(0)->x, before);
}

TEST_F(FightingGumpTest, TheSlidersStepWithinTheirTrackAndApplySendsTheirValuesInTheWarRequest)
{
    // Mode 1 with value1 0 and a third field of 100, which slider 1 shows as its value. Mode 1
    // makes the sliders enabled from the start.
    CurrentFightingSettings() = {1, 0, 100};
    auto* window = static_cast<CFightingGump*>(OpenFightingStyleGump(20, 20, false));
    ASSERT_TRUE(window->SlidersEnabled());
    EXPECT_EQ(window->SliderValue(0), 0);
    EXPECT_EQ(window->SliderValue(1), 100);

    // Stepping is clamped at both ends of the track: -1 at value 0 and +1 at value 100 change
    // nothing.
    window->Step(0, -1);
    EXPECT_EQ(window->SliderValue(0), 0) << "already at its start";
    window->Step(1, 1);
    EXPECT_EQ(window->SliderValue(1), 100) << "already at its end";
    const int start = window->slider(0)->x;
    for (int i = 0; i < 10; ++i)
        window->Step(0, 1);
    // Each step moves the thumb exactly one pixel.
    EXPECT_EQ(window->slider(0)->x, start + 10) << "one pixel a step";
    const int range = window->slider(0)->maxX - window->slider(0)->minX;
    // The value is the pixels moved times 100 over the track's pixel length, with integer
    // division. On a 90-pixel track, ten steps give 1000 / 90 = 11.
    EXPECT_EQ(window->SliderValue(0), 10 * 100 / range);

    window->Apply();
    const auto requests = warRequests();
    ASSERT_EQ(requests.size(), 1u);
    // Five bytes: 0x72, the war mode byte read from PlayerInWarMode(), mode 1, slider 0's value,
    // then slider 1's value of 100.
    EXPECT_EQ(requests[0], (std::vector<uint8_t>{0x72, static_cast<uint8_t>(PlayerInWarMode() ? 1 : 0), 1,
                                                 static_cast<uint8_t>(10 * 100 / range), 100}));
    // Apply also stores the new value in the settings the next window reads.
    EXPECT_EQ(CurrentFightingSettings().value1, 10 * 100 / range);

    // The next window starts from the stored settings.
    CGumpManager::DestroyGump(window);
    // After one pass of the driver, the destroyed window is no longer the current one.
    driver.pass();
    EXPECT_EQ(CFightingGump::Current(), nullptr);
    // A fresh window reads the settings stored by Apply, so both the slider position and the
    // enabled mode carry over.
    auto* next = static_cast<CFightingGump*>(OpenFightingStyleGump(20, 20, false));
    EXPECT_EQ(next->SliderValue(0), 10 * 100 / range);
    EXPECT_TRUE(next->SlidersEnabled());
}

TEST_F(FightingGumpTest, TheResetButtonTurnsModeZeroOnAndApplyAndCloseCloses)
{
    CurrentFightingSettings() = {1, 40, 60};
    auto* window = static_cast<CFightingGump*>(OpenFightingStyleGump(20, 20, false));
    // The bottom buttons: close (25), apply (88), reset (151), apply and close (213).
    const auto buttonAt = [&](int bx) -> CGump* {
        for (CGump* c = window->FirstChild(); c != nullptr; c = c->NextSibling())
            if (c->IsButtonGump() != 0 && c->x == bx && c->y >= 177)
                return c;
        return nullptr;
    };
    // Reset (x 151) turns mode 0 on and disables the sliders, but sends no request by itself.
    clickChild(buttonAt(151));
    EXPECT_FALSE(window->SlidersEnabled());
    EXPECT_EQ(window->modeZeroToggle()->State(), 1);
    EXPECT_TRUE(warRequests().empty()) << "reset alone sends nothing";
    // Apply and close (x 213) sends exactly one request, closes the window and stores mode 0.
    clickChild(buttonAt(213));
    EXPECT_EQ(CFightingGump::Current(), nullptr);
    const auto requests = warRequests();
    ASSERT_EQ(requests.size(), 1u);
    // The third byte of the request carries the mode.
    EXPECT_EQ(requests[0][2], 0) << "mode 0";
    EXPECT_EQ(CurrentFightingSettings().mode, 0);
}

TEST_F(FightingGumpTest, ASavedDesktopReopensItMinimizedAndADoubleClickRestoresIt)
{
    // The last argument opens the window minimized, as a saved desktop does. The sliders are
    // hidden while it is minimized.
    auto* window = static_cast<CFightingGump*>(OpenFightingStyleGump(200, 120, true));
    EXPECT_EQ(window->minimized, 1);
    EXPECT_EQ(window->slider(0)->visible, 0);
    testsupport::ExpectDefaults({"desktop host"});
    DesktopRecord record;
    // The desktop record keeps kind 7, the window's position as v[0] and v[1], and the minimized
    // flag as v[2].
    ASSERT_TRUE(desktopHost().Describe(window, record));
    EXPECT_EQ(record.kind, 7);
    EXPECT_EQ(record.v[0], 200);
    EXPECT_EQ(record.v[1], 120);
    EXPECT_EQ(record.v[2], 1);
    // A double click restores the window in place: it is no longer minimized and x is still 200.
    window->OnDoubleClick(1, 1);
    EXPECT_EQ(window->minimized, 0);
    EXPECT_EQ(window->x, 200);
}

} // namespace
