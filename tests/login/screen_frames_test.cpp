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
        {"login_shards", [] { OpenShardScreen(); }, 0x78e97fed08013c9full},
        {"login_characters", [] { OpenCharacterScreen(); }, 0x3ca86e6dcf6a6bf7ull},
        {"login_professions", [] { NewCharacterCallback(nullptr); }, 0x75b36c288acf0dbfull},
        {"login_warrior", [] { loginState().profession->ChooseButton(1); }, 0xfff7e6130ce611dbull},
        {"login_appearance", [] { loginState().profession->HandleButtonPress(CProfessionGump::kArrow); }, 0x8b0b8c5781ef8559ull},
        {"login_city", [] {
             loginState().creation->nameField->SetText("Rowan");
             loginState().creation->NameCheck();
         }, 0x319ef7c9d2116263ull},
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
