/** @file The popup menus (the shard menu of ".sw", the page queue's command menu) and the shard list drawn with the sample's art, hues and fonts: every row reads, and a greyed row looks greyed. */
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/gumps/framework/popup_menu.h"
#include "client/gumps/game/page_queue_gump.h"
#include "client/gumps/login/login_screens.h"
#include "tests/support/gump_harness.h"
#include "tests/support/sample_install_suite.h"
#include "tests/support/slot_check.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_text_checks.h"
#include "tools/sample_install/sample_install.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>

namespace {

const testsupport::SuiteDefaults kDefaults("SampleMenuTexts", {"world drawing", "world gumps", "texts"});

class SampleMenuTexts : public testsupport::SampleInstallSuite {
protected:
    SampleMenuTexts()
    {
        h.useWrittenInstall(layout->install);
        h.start(800, 600);
    }
    ~SampleMenuTexts() override
    {
        while (CGump* g = CGumpManager::First())
            delete g;
    }

    testsupport::GumpHarness h;
};

// Each menu as the client opens it: its rows, a greyed one among them, read on the menu.
TEST_F(SampleMenuTexts, EveryRowOfAMenuReads)
{
    testsupport::ExpectEachCaseReads({
        {"shard menu",
         [] { new CPopupMenuGump({{"Brindle", false}, {"Farwater (connecting)", true}}, 100, 100, nullptr); }},
        {"page commands", [] { OpenPageCommandMenu(); }},
    }, [this] { h.drawFrame(); });
}

// The shard menu opens at the pointer with its rows beside the pointer's image, not under it.
TEST_F(SampleMenuTexts, TheShardMenuOpensBesideThePointersImage)
{
    testsupport::GumpEventDriver events{h};
    events.move(200, 150);
    h.drawFrame();
    const int cursorWidth = MouseManager::CursorWidth();
    ASSERT_GT(cursorWidth, 0);
    int hotX = 0, hotY = 0;
    MouseManager::HotSpot(MouseManager::GetCursor(), hotX, hotY);
    const CPopupMenuGump* menu = ShowPopupMenuAtPointer({{"Brindle", false}, {"Farwater", false}}, nullptr);
    EXPECT_GE(menu->x, 200 - hotX + cursorWidth) << "the first row starts under the pointer";
    EXPECT_EQ(menu->y, 150);
}

// A row that cannot be chosen is told from the others at a glance: its letters are a pale
// neutral grey where the others are the windows' dark red, and they still read.
TEST_F(SampleMenuTexts, AGreyedRowIsPaleGreyAndStillReads)
{
    testsupport::LineRecorder recorder;
    new CPopupMenuGump({{"Brindle", false}, {"Farwater", true}}, 100, 100, nullptr);
    h.drawFrame();
    std::map<std::string, uint16_t> fill; // each row's most common ink colour
    for (const testsupport::DrawnLine& d : recorder.lines) {
        std::map<uint16_t, int> count;
        for (const auto& [x, y] : d.inked)
            ++count[d.after[static_cast<size_t>(y - d.shown.top) * (d.shown.right - d.shown.left) + (x - d.shown.left)]];
        ASSERT_FALSE(count.empty());
        fill[testsupport::Narrow(d.line.text)] =
            std::max_element(count.begin(), count.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    }
    ASSERT_EQ(fill.size(), 2U);
    const uint16_t enabled = fill["Brindle"], greyed = fill["Farwater"];
    EXPECT_TRUE((greyed >> 10 & 31) == (greyed >> 5 & 31) && (greyed >> 5 & 31) == (greyed & 31))
        << "greyed row in " << testsupport::Rgb(greyed);
    EXPECT_GT(testsupport::Luminance(greyed), 4 * testsupport::Luminance(enabled))
        << testsupport::Rgb(greyed) << " against " << testsupport::Rgb(enabled);
    for (const auto& [key, problem] : testsupport::WindowTextProblems(recorder.lines))
        ADD_FAILURE() << problem;
}

// The shard list: a shard whose index reads negative is listed in the grey of what cannot be
// used; that row reads on the list's parchment as the others do.
TEST_F(SampleMenuTexts, EveryRowOfTheShardListReads)
{
    testsupport::LineRecorder recorder;
    auto* map = new CThalMapGump();
    map->list->AddItem(1, "Brindle", 0);
    map->list->AddItem(2, "Farwater", 995);
    map->list->RenderList();
    map->AttachToParent(nullptr);
    h.drawFrame();
    EXPECT_FALSE(recorder.lines.empty());
    for (const auto& [key, problem] : testsupport::WindowTextProblems(recorder.lines))
        ADD_FAILURE() << problem;
}

} // namespace
