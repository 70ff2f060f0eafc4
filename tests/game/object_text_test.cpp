/** @file Tests of the popup help text window: the language rule, where it opens, the persistent and sticky rules, the help text's font, and texts for unknown objects. */
#include "client/gumps/game/object_text_gump.h"

#include "client/core/app.h"
#include "client/core/config_files.h"
#include "client/core/config_io.h"
#include "client/core/config_store.h"
#include "client/core/options.h"
#include "client/data/map_manager.h"
#include "client/gumps/framework/desktop.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/net/packets_world.h"
#include "client/session/world.h"
#include "client/world/game_state.h"
#include "client/world/object_manager.h"
#include "tests/support/config_fixtures.h"
#include "tests/support/gump_fixtures.h"
#include "tests/support/gump_harness.h"
#include "tests/support/slot_check.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const testsupport::SuiteDefaults kObjectTextDefaults("ObjectTextTest", {"world drawing", "world gumps", "world sounds"});

using testsupport::GumpEventDriver;
using testsupport::GumpHarness;
using testsupport::TestImage;

// The serial of the one object the fixture makes. Help texts for it open a window, while a serial
// with no object, such as 0x40000999, opens none.
constexpr uint32_t kLamp = 0x40000010;

class ObjectTextTest : public ::testing::Test {
protected:
    ObjectTextTest() : fonts(8, 12, 3)
    {
        for (int art : {250, 251, 252, 253, 254})
            h.addGumpArt(art, TestImage::solid(12, 12, 0x0101));
        h.addGumpArt(256, TestImage::solid(12, 4, 0x0202));
        h.addGumpArt(2700, TestImage::solid(8, 4, 0x0303));
        h.addGumpArt(2701, TestImage::solid(4, 8, 0x0303));
        h.useFixedWidthFonts(6, 12);
        h.start();
        CObjectManager::startup();
        MapManager::CenterX = 100;
        MapManager::CenterY = 100;
        CObjectManager::FindOrMakeObject(kLamp, 0x0A22, 0);
        // Help is on and counted as set by the configuration, so the language check leaves it
        // alone. Persistent is on and sticky is off, which is the case most tests start from.
        PopupHelpEnabled = 1;
        PopupHelpEnabledGiven = 1;
        PopupHelpPersistant = 1;
        PopupHelpSticky = 0;
        // The help font (1) and the chat font (2) differ, so the layout test can tell which font
        // measured the text.
        PopupHelpTextFont = 1;
        ChatFontNumber = 2;
        // The stored sticky position starts at 0,0, which the sticky test expects for its first
        // window.
        Desktop().objectText = {0, 0};
        // Resets the language check so that it can run again once in each test.
        ResetClientLanguageCheck();
        // The pointer rests at 300,200, and a window that is not sticky is centred there.
        GumpEventDriver(h).move(300, 200);
    }
    ~ObjectTextTest() override
    {
        // The loop ends only because deleting a gump unlinks it from the manager's list.
        while (CGump* g = CGumpManager::First())
            delete g;
        CObjectManager::shutdown();
        // Globals outlive the test, so each popup help setting goes back to the state the next
        // fixture expects.
        ResetGameState();
        PopupHelpEnabledGiven = 0;
        PopupHelpEnabled = 1;
        PopupHelpPersistant = 1;
        PopupHelpSticky = 0;
        ResetClientLanguageCheck();
    }
    // Builds a help text packet and applies it as if the server had sent it.
    static void helpText(uint32_t serial, const std::u16string& text)
    {
        HelpTextPacket p;
        p.serial = serial;
        p.text = text;
        ApplyHelpText(p);
    }
    // The manager keeps one help window slot. The cast relies on that slot holding a
    // CObjectTextGump.
    static CObjectTextGump* window() { return static_cast<CObjectTextGump*>(CGumpManager::helpTextGump); }

    testsupport::ScopedUnicodeFonts fonts;
    GumpHarness h;
};

TEST_F(ObjectTextTest, TheLanguageDecidesUnlessTheConfigurationSaid)
{
    struct Case {
        const char* language;
        uint8_t given, before, expected;
    };
    // With the setting not given, English in any letter case turns help off and any other
    // language, "Englisch" too, turns it on. With the setting given, the value before is kept:
    // {"German", 1, 0} stays 0.
    const Case cases[] = {
        {"English", 0, 1, 0}, {"ENGLISH", 0, 1, 0}, {"english", 0, 1, 0}, {"German", 0, 0, 1},
        {"Englisch", 0, 0, 1}, {"English", 1, 1, 1}, {"German", 1, 0, 0},
    };
    for (const Case& c : cases) {
        PopupHelpEnabledGiven = c.given;
        PopupHelpEnabled = c.before;
        ApplyClientLanguage(c.language);
        EXPECT_EQ(PopupHelpEnabled, c.expected) << c.language << " given " << int(c.given);
    }
    // An English client without the setting shows no help window, and the check runs once.
    PopupHelpEnabledGiven = 0;
    PopupHelpEnabled = 1;
    // The first help text runs the check. The English client set in the last loop case switches
    // help off, so no window opens.
    helpText(kLamp, u"A lamp");
    EXPECT_EQ(window(), nullptr);
    EXPECT_EQ(PopupHelpEnabled, 0);
    PopupHelpEnabled = 1;
    // Help was switched back on by hand and the window opens, so the check did not run a second
    // time.
    helpText(kLamp, u"A lamp");
    EXPECT_NE(window(), nullptr);
}

TEST_F(ObjectTextTest, TheLanguagesRuleIsNoChangeOfThePlayersAndHoldsForEveryLogin)
{
    // Swaps in an in-memory file store for this test. On leaving scope it restores the store, the
    // in-game flag and the config state, because logIn changes them.
    struct Files {
        MemoryConfigFileStore store;
        Files() { SetConfigFileStore(&store); }
        ~Files()
        {
            SetConfigFileStore(nullptr);
            g_bInGame = false;
            ResetConfigStore();
            ResetConfigRunState(true);
        }
    } files;
    // The reads' colour and display hooks, and the macros the log-out loads.
    testsupport::ExpectDefaults({"config effects", "macros"});
    const std::string kz = testsupport::configText({"AcctID=acct", "SoundVol=200"});
    const std::string copyPath = "Desktop/acct/Shard/Tessa/kz.cfg";
    // Sets account, shard and character, then reads kz.cfg while in game. That read also picks up
    // the character's copy under Desktop/acct/Shard/<who>.
    const auto logIn = [](const char* who) {
        CopyConfigText(AcctID, "acct");
        CopyConfigText(ShardName, "Shard");
        CopyConfigText(PlayerName, who);
        g_bInGame = true;
        CharacterCopyAwaitsReading();
        ASSERT_TRUE(ReadConfig("kz.cfg", true));
    };
    // Tessa's copy leaves the setting alone, or sets it while the language is first looked at.
    for (const bool copySetsIt : {false, true}) {
        SCOPED_TRACE(copySetsIt ? "her copy sets it" : "no file sets it");
        const std::string copy = copySetsIt ? testsupport::configText({"Music=off", "PopupHelpEnabled=on"})
                                            : testsupport::configText({"Music=off"});
        files.store.replace("kz.cfg", kz);
        files.store.replace(copyPath, copy);
        ResetConfigStore();
        ResetConfigRunState(true);
        ASSERT_TRUE(ReadConfig("kz.cfg", true));
        logIn("Tessa");
        ApplyClientLanguage("English"); // the first help text of the run
        // Only a copy that names the setting keeps help on. Otherwise the English client turns it
        // off.
        EXPECT_EQ(PopupHelpEnabled, copySetsIt ? 1 : 0);
        SaveConfigOptions();
        // Saving leaves the copy exactly as it was, so the value chosen by the language never
        // becomes the player's setting.
        EXPECT_EQ(files.store.read(copyPath), copy);
        // A log-out, then a character without a copy: as a fresh English client, no help window.
        g_bInGame = false;
        DropCharacterSettings();
        EXPECT_EQ(PopupHelpEnabled, 0);
        logIn("Bob");
        // Bob has no copy, so the language rule holds for his login too.
        EXPECT_EQ(PopupHelpEnabled, 0);
        SaveConfigOptions();
        g_bInGame = false;
        EXPECT_EQ(files.store.read("kz.cfg"), kz);
    }
}

TEST_F(ObjectTextTest, OpensCentredOnThePointerAndKeepsOrReplacesTheOpenOne)
{
    helpText(0x40000999, u"Nothing here");
    EXPECT_EQ(window(), nullptr);
    helpText(kLamp, u"A lamp");
    CObjectTextGump* first = window();
    ASSERT_NE(first, nullptr);
    // With the pointer at 300,200, x is 300 - kWidth/2 and y is 200 - kHeight/2.
    EXPECT_EQ(first->x, 300 - CObjectTextGump::kWidth / 2);
    EXPECT_EQ(first->y, 200 - CObjectTextGump::kHeight / 2);
    EXPECT_EQ(first->width, CObjectTextGump::kWidth);
    // Persistent: the open window stays and the new text is not shown.
    helpText(kLamp, u"Another text");
    EXPECT_EQ(window(), first);
    EXPECT_EQ(first->Text()->GetText(), u"A lamp");
    // Otherwise the new text replaces it.
    PopupHelpPersistant = 0;
    helpText(kLamp, u"Another text");
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(window()->Text()->GetText(), u"Another text");
    CGumpManager::DestroyGump(window());
    // Destroying the window clears the manager's slot.
    EXPECT_EQ(CGumpManager::helpTextGump, nullptr);
}

TEST_F(ObjectTextTest, StickyOpensWhereTheLastWindowWasDragged)
{
    PopupHelpSticky = 1;
    PopupHelpPersistant = 0;
    helpText(kLamp, u"A lamp");
    ASSERT_NE(window(), nullptr);
    // Sticky windows open at the stored position, which the fixture set to 0,0.
    EXPECT_EQ(window()->x, 0);
    EXPECT_EQ(window()->y, 0);
    window()->OnLButtonDown(10, 10);
    window()->OnDrag(40, 30);
    window()->OnLButtonUp(40, 30);
    // A press at 10,10 and a drag to 40,30 moves the window by 30,20. On release the new place is
    // stored.
    EXPECT_EQ(Desktop().objectText, (std::array<int32_t, 2>{30, 20}));
    helpText(kLamp, u"Again");
    EXPECT_EQ(window()->x, 30);
    EXPECT_EQ(window()->y, 20);
}

TEST_F(ObjectTextTest, TheHelpTextIsLaidOutInItsOwnFontOnly)
{
    // Twenty characters: two rows in the help font (font 1, 8 pixels), one in the chat font (font 2, 3 pixels).
    helpText(kLamp, u"abcdefghijklmnopqrst");
    ASSERT_NE(window(), nullptr);
    // The twenty characters wrap to two rows only if they are measured in the help font.
    EXPECT_EQ(window()->Text()->Lines()[0].height, 2 * ChatTextBox::kRowHeight);
    // The help font is switched off again once the layout is done.
    EXPECT_FALSE(HelpTextFontOn());
    // The line takes the help text colour with the top bit masked off by 0x7FFF.
    EXPECT_EQ(window()->Text()->Lines()[0].colour, static_cast<uint16_t>(PopupHelpTextColor & 0x7FFF));
}

} // namespace
