/** @file The client's own notices over the world, drawn with the sample's hues and fonts: each stands in an outline and reads in it. */
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/game/skill_gump.h"
#include "client/render/text_manager.h"
#include "tests/support/client_pieces.h"
#include "tests/support/gump_harness.h"
#include "tests/support/sample_install_suite.h"
#include "tests/support/slot_check.h"
#include "tests/support/window_text_checks.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace {

const testsupport::SuiteDefaults kDefaults("SampleNoticeTexts", {"world drawing", "world gumps"});

class SampleNoticeTexts : public testsupport::SampleInstallSuite {
protected:
    SampleNoticeTexts()
    {
        h.useWrittenInstall(layout->install);
        h.start(800, 600);
        TextManager::startup();
        testsupport::InstallSpeechDisplay(true);
    }
    ~SampleNoticeTexts() override
    {
        while (CGump* g = CGumpManager::First())
            delete g;
        testsupport::InstallSpeechDisplay(false);
        TextManager::shutdown();
    }

    testsupport::GumpHarness h;
};

// Each notice as the client makes it, in the lower left of the game area with only the world behind it.
TEST_F(SampleNoticeTexts, EveryNoticeReadsOverTheWorld)
{
    testsupport::ExpectEachCaseReads({
        {"a skill's change", [] { ReportSkillChange(0, 5); }},
        {"a notice in the windows' dark ink", [] { TextManager::AddSystemMessage(902, 3, "A notice in dark ink"); }},
        {"a notice in a speech hue", [] { TextManager::AddSystemMessage(946, 3, "Switching server!"); }},
    }, [this] { h.drawFrame(); });
}

} // namespace
