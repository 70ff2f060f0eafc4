/** @file The popup menus (the shard menu of ".sw", the page queue's command menu) drawn with the sample's art, hues and fonts: every row reads. */
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/popup_menu.h"
#include "client/gumps/game/page_queue_gump.h"
#include "tests/support/gump_harness.h"
#include "tests/support/sample_install_suite.h"
#include "tests/support/slot_check.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_text_checks.h"
#include "tools/sample_install/sample_install.h"

#include <gtest/gtest.h>

#include <functional>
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
    const std::pair<const char*, std::function<void()>> menus[] = {
        {"shard menu",
         [] { new CPopupMenuGump({{"Brindle", false}, {"Farwater (connecting)", true}}, 100, 100, nullptr); }},
        {"page commands", [] { OpenPageCommandMenu(); }},
    };
    for (const auto& [name, open] : menus) {
        SCOPED_TRACE(name);
        testsupport::LineRecorder recorder;
        open();
        h.drawFrame();
        EXPECT_FALSE(recorder.lines.empty());
        for (const auto& [key, problem] : testsupport::WindowTextProblems(recorder.lines))
            ADD_FAILURE() << problem;
        while (CGump* g = CGumpManager::First())
            delete g;
    }
}

} // namespace
