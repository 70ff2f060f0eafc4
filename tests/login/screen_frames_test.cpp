/** @file The first frame of every login screen, pinned by its checksum (a mismatch writes the frame as PNG). */
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/login/creation_screens.h"
#include "tests/login/login_test_fixture.h"
#include "tests/support/movie_fixtures.h"

#include <functional>

namespace logintest {
namespace {

class ScreenFrames : public LoginScreensTest {};

TEST_F(ScreenFrames, EveryScreenShowsItsFirstFrame)
{
    harness.sandbox().dir().write("hd/prof.txt", sampleinstall::sampleProfessionFile());
    ScreenShard shard;
    shard.id = 1;
    shard.name = "Sample Shard";
    screenLists().shards = {shard};
    screenLists().characters[0].name = "Rowan";
    struct Screen {
        const char* name;
        std::function<void()> open;
        uint64_t checksum;
    };
    const Screen screens[] = {
        {"login_shards", [] { OpenShardScreen(); }, 0xfe9709b719625f3full},
        {"login_characters", [] { OpenCharacterScreen(); }, 0x3ca86e6dcf6a6bf7ull},
        {"login_professions", [] { NewCharacterCallback(nullptr); }, 0xff21b1fa77c9d491ull},
        {"login_warrior", [] { loginState().profession->ChooseButton(1); }, 0x3a2e4f3ee0064717ull},
        {"login_appearance", [] { loginState().profession->HandleButtonPress(CProfessionGump::kArrow); }, 0x0c9a2670921f8871ull},
        {"login_city", [] {
             loginState().creation->nameField->SetText("Rowan");
             loginState().creation->NameCheck();
         }, 0x18809bdb9a992c5aull},
    };
    for (const Screen& screen : screens) {
        screen.open();
        driver.pass();
        harness.drawFrame();
        EXPECT_EQ(testsupport::checkGoldenFrame(screen.name, harness.window().lastFrame(), 640, 480, false,
                                                screen.checksum),
                  "");
    }
}

} // namespace
} // namespace logintest
