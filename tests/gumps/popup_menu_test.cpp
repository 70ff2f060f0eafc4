/** @file Tests of the popup menu: rows at the pointer, a greyed row never chosen, a right click on it or a press beside it closes without a choice. */
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/popup_menu.h"
#include "tests/support/gump_harness.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class PopupMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fixed-width glyphs 6 wide and 8 high make the menu's width predictable: the eight
        // letters of "Farwater" need 48 pixels.
        harness.useFixedWidthFonts(6, 8);
        harness.start();
    }

    // A menu counts as open only if it is a top-level gump not marked closing; one that is closing
    // may still be in the list.
    bool menuOpen() const
    {
        for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
            if (dynamic_cast<CPopupMenuGump*>(g) != nullptr && !g->closing)
                return true;
        return false;
    }
    // Clicks the centre of the row's rectangle, then lets one frame pass so the menu can act on
    // the click.
    void clickRow(const CPopupMenuGump& menu, int row)
    {
        const GumpRect r = menu.RowRect(row);
        events.click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        events.pass();
    }

    testsupport::GumpHarness harness;
    testsupport::GumpEventDriver events{harness};
    std::vector<int> chosen;
};

TEST_F(PopupMenuTest, OpensAtThePointerAndAClickOnARowChoosesItOnce)
{
    events.move(120, 90);
    CPopupMenuGump* menu = ShowPopupMenuAtPointer({{"Brindle", false}, {"Farwater", false}},
                                                  [this](int index) { chosen.push_back(index); });
    EXPECT_EQ(menu->x, 120);
    EXPECT_EQ(menu->y, 90);
    EXPECT_GE(menu->width, 8 * 6) << "as wide as its longest row";
    clickRow(*menu, 1);
    EXPECT_EQ(chosen, std::vector<int>{1});
    EXPECT_FALSE(menuOpen());
}

TEST_F(PopupMenuTest, AGreyedRowIsNotChosenAndARightClickClosesWithoutAChoice)
{
    events.move(600, 470); // near the corner: the menu is moved onto the screen
    CPopupMenuGump* menu = ShowPopupMenuAtPointer({{"Brindle", true}, {"Farwater (connecting)", true}},
                                                  [this](int index) { chosen.push_back(index); });
    EXPECT_LE(menu->x + menu->width, 640);
    EXPECT_LE(menu->y + menu->height, 480);
    // Both rows are greyed, so neither click calls back, and the menu stays open.
    clickRow(*menu, 0);
    clickRow(*menu, 1);
    EXPECT_TRUE(chosen.empty());
    ASSERT_TRUE(menuOpen());
    const GumpRect r = menu->RowRect(0);
    // A right click on a row closes the menu without calling back.
    events.rightClick(r.left + 2, r.top + 2);
    events.pass();
    EXPECT_FALSE(menuOpen());
    EXPECT_TRUE(chosen.empty());
}

TEST_F(PopupMenuTest, APressOfEitherButtonBesideTheMenuClosesItWithoutAChoice)
{
    // The menu is opened twice, once for each button. Each press falls 20 pixels right of the
    // menu's edge.
    for (const bool right : {true, false}) {
        events.move(200, 150);
        CPopupMenuGump* menu = ShowPopupMenuAtPointer({{"Brindle", false}, {"Farwater", false}},
                                                      [this](int index) { chosen.push_back(index); });
        // A frame passes before the press, so the menu is in place when the press arrives.
        events.pass();
        const int bx = menu->x + menu->width + 20, by = menu->y + 5;
        if (right)
            events.rightClick(bx, by);
        else
            events.click(bx, by);
        events.pass();
        EXPECT_FALSE(menuOpen()) << (right ? "right" : "left");
    }
    EXPECT_TRUE(chosen.empty());
}

} // namespace
