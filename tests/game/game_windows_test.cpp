/** @file The windows game packets open: signs and the hue picker. */
#include "client/gumps/game/game_windows.h"

#include "client/gumps/framework/draggable_gump.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/hue_gumps.h"
#include "client/gumps/framework/input_control.h"
#include "client/world/game_state.h"
#include "client/world/world_objects.h"
#include "tests/support/gump_harness.h"
#include "tests/support/slot_check.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using testsupport::GumpHarness;
using testsupport::TestImage;

// Art 900 is the 60x40 image the sign is opened with. The hue picker's background art is added
// alongside it.
class GameWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        harness.addGumpArt(900, TestImage::solid(60, 40, 0x0500));
        harness.addGumpArt(CHueGump::kBackgroundArt, TestImage::solid(270, 180, 0x0111));
        harness.addCursorArt(8, 8, 0, 0);
        harness.useFixedWidthFonts(4, 6, 4);
        harness.start();
    }

    // Walks the top-level gumps from First() along their siblings. Gumps already marked closing
    // are skipped, so a window being torn down is not counted as open.
    static std::vector<CGump*> openGumps()
    {
        std::vector<CGump*> out;
        for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
            if (!g->closing)
                out.push_back(g);
        return out;
    }

    GumpHarness harness;
};

TEST_F(GameWindowsTest, ASignOpensAtItsPlaceAndAHuePickerOncePerItem)
{
    // The sign opens at (100, 100) and takes its width, 60, from art 900.
    OpenSignGump(0, 900, "The Leaky Bucket");
    std::vector<CGump*> open = openGumps();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0]->IsSignGump(), 1);
    EXPECT_EQ(open[0]->x, 100);
    EXPECT_EQ(open[0]->y, 100);
    EXPECT_EQ(open[0]->width, 60);

    // The second request for the same item serial opens no second picker.
    OpenHuePickerGump(0x40001234, 0x0102, 0x0EFF);
    OpenHuePickerGump(0x40001234, 0x0102, 0x0EFF);
    open = openGumps();
    ASSERT_EQ(open.size(), 2u);
    // Of the two open windows, exactly one is the hue picker; the other is the sign.
    EXPECT_EQ(open[0]->IsHueGump() + open[1]->IsHueGump(), 1);
}

} // namespace
