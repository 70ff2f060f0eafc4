/** @file Tests of the service slots through which the core calls the gump manager, mouse, input line, macros, music and sound. */
#include "client/core/app.h"
#include "client/core/config_store.h"
#include "client/core/main_window.h"
#include "platform/platform.h"
#include "tests/core/service_fakes.h"
#include "tests/support/slot_check.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

// Each test starts with an empty config store, the clock at 50000, a reset game tick and no game
// in progress; the platform is scoped to the test.
class CoreServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetConfigStore();
        platform_.clock().setTick(50000);
        ResetGameTickState();
        g_bInGame = false;
    }

    platform::ScopedPlatform platform_;
};

TEST_F(CoreServicesTest, TheCoreRunsAloneOnTheServicesThatDoNothing)
{
    // Names the seven slots this test reaches without a fake, so their defaults serve without
    // failing it.
    testsupport::ExpectDefaults({"gumps", "input line", "macros", "music", "sound", "mouse manager", "game tick"});
    platform_.clock().advance(100);
    // One call is expected to count one tick, whatever the passes do.
    GameTick(0); // both passes, drawing through the gump manager that draws nothing
    DispatchTypedKey('a');
    DispatchTypedKey(27);
    EnterTargetMode();
    CancelTargetMode();
    MainWndProc(platform::WindowMessage::of(platform::WindowMessage::Kind::MusicNotify));
    EXPECT_EQ(gumpManager().FocusedControl(), nullptr);
    EXPECT_FALSE(inputLine().PromptOpen());
    EXPECT_TRUE(macros().MacroKeys().empty());
    EXPECT_FALSE(musicManager().IsEnabled());
    EXPECT_FALSE(mouseManager().TakeCursorRedraw());
    EXPECT_EQ(GameTickCount, 1u);
}

TEST_F(CoreServicesTest, TheGameTickCallsEachInstalledServiceInItsPass)
{
    testsupport::ScopedServiceFakes fakes;
    // Two lets the three world passes below show the count-down and its floor: 2 to 1, then 1 to
    // 0, then 0 stays.
    fakes.macros.waitCounter = 2;

    platform_.clock().advance(80); // the interface pass and the world pass
    GameTick(0);
    EXPECT_EQ(fakes.mouse.updates(), 1);
    EXPECT_EQ(fakes.gumps.updates, 1);
    EXPECT_EQ(fakes.music.updates, 1);
    EXPECT_EQ(fakes.sound.updates, 1);
    EXPECT_EQ(fakes.macros.updates, 1);
    EXPECT_EQ(fakes.macros.waitCounter, 1);
    EXPECT_EQ(fakes.gumps.draws, 1);
    EXPECT_EQ(fakes.gumps.desktopQueueSteps, 1);

    // Only the interface pass runs, so music stays at one update and the wait counter at 1.
    platform_.clock().advance(40); // the interface pass only
    GameTick(0);
    EXPECT_EQ(fakes.mouse.updates(), 2);
    EXPECT_EQ(fakes.gumps.updates, 2);
    EXPECT_EQ(fakes.music.updates, 1);
    EXPECT_EQ(fakes.macros.waitCounter, 1);

    // With the queue stopped and GameTick given 1, the draws and queue steps must stay at one.
    fakes.gumps.desktopQueueStopped = true;
    for (int i = 0; i < 2; ++i) {
        platform_.clock().advance(80);
        GameTick(1); // no drawing; the wait counter stops at zero
    }
    EXPECT_EQ(fakes.gumps.draws, 1);
    EXPECT_EQ(fakes.gumps.desktopQueueSteps, 1);
    EXPECT_EQ(fakes.macros.waitCounter, 0);
}

TEST_F(CoreServicesTest, InstallingNothingPutsTheDefaultBack)
{
    testsupport::FakeGumpManager gumps;
    testsupport::FakeInputLine input;
    // Installed by hand, without ScopedServiceFakes, so the test clears both slots itself.
    SetGumpServices(&gumps);
    SetInputLineServices(&input);
    input.promptOpen = true;
    DispatchTypedKey(27); // answers the prompt
    EXPECT_EQ(input.promptReplies, 1);

    // Installing null puts the defaults back; the fakes still live but get no calls, so updates
    // stay 0 and nothing is typed.
    SetGumpServices(nullptr);
    SetInputLineServices(nullptr);
    testsupport::ExpectDefaults({"gumps", "input line", "macros", "music", "sound", "mouse manager", "game tick"});
    platform_.clock().advance(80);
    GameTick(0);
    DispatchTypedKey('x');
    EXPECT_EQ(gumps.updates, 0);
    EXPECT_TRUE(input.typed.empty());
}

TEST(ServiceSlots, ASlotGivesWhatIsInstalledAndOtherwiseItsDefaultWhichFailsATestThatDidNotExpectIt)
{
    ServiceSlot<SoundServices>& slot = soundServicesSlot();
    ASSERT_EQ(ServiceSlotBase::Find("sound"), &slot);
    ASSERT_FALSE(slot.installed());
    // Using a default that was not expected adds a nonfatal failure naming the slot; the macro
    // catches it so this test passes.
    EXPECT_NONFATAL_FAILURE(soundManager().Update(), "the service slot \"sound\"");

    testsupport::FakeSound first;
    testsupport::FakeSound second;
    // install returns the service it replaces: null the first time, then the first fake.
    EXPECT_EQ(slot.install(&first), nullptr);
    EXPECT_EQ(slot.install(&second), &first);
    EXPECT_EQ(&soundManager(), &second);
    soundManager().Update();
    EXPECT_EQ(second.updates, 1);
    slot.reset();
    EXPECT_FALSE(slot.installed());

    // Said to be expected, the default serves without a failure (until the test ends).
    testsupport::ExpectDefaults({"music"});
    musicManager().Update();
    EXPECT_TRUE(ServiceSlotBase::Find("music")->defaultExpected());
    // An unknown slot name is itself reported as a nonfatal failure.
    EXPECT_NONFATAL_FAILURE(testsupport::ExpectDefaults({"no such slot"}), "no service slot is named");
}

} // namespace
