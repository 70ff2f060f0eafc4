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
        {"login_shards", [] { OpenShardScreen(); }, 0x9d38cfc3b9d232c7ull},
        {"login_characters", [] { OpenCharacterScreen(); }, 0x1700aed31a4af5a7ull},
        {"login_professions", [] { NewCharacterCallback(nullptr); }, 0xb2f8201668f2447full},
        {"login_warrior", [] { loginState().profession->ChooseButton(1); }, 0x26b4ba0ada40d9cfull},
        {"login_appearance", [] { loginState().profession->HandleButtonPress(CProfessionGump::kArrow); }, 0xf8eeecacf60d29f9ull},
        {"login_city", [] {
             loginState().creation->nameField->SetText("Rowan");
             loginState().creation->NameCheck();
         }, 0xc9ffbd1549687b60ull},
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
