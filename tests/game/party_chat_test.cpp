/** @file Tests of the party chat window: the party's messages open it while the player is in the party, lines come in the party hue's colour, senders outside the party are shown plainly. */
#include "client/gumps/game/party_chat_gump.h"

#include "client/core/config_store.h"
#include "client/data/hue_manager.h"
#include "client/data/map_manager.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/net/packets_extended.h"
#include "client/session/extended.h"
#include "client/world/game_state.h"
#include "client/world/object_manager.h"
#include "client/world/world_objects.h"
#include "tests/support/gump_fixtures.h"
#include "tests/support/gump_harness.h"
#include "tests/support/slot_check.h"
#include "tools/formats/data_formats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Suite-wide defaults from the test support, keyed by this suite's name and naming four areas.
// Being a namespace-scope object, it is constructed before any test of the suite runs.
const testsupport::SuiteDefaults kPartyChatDefaults("PartyChatTest", {"world drawing", "world gumps", "texts", "world sounds"});

using testsupport::GumpHarness;
using testsupport::TestImage;

// kPlayer is the serial of the player the fixture creates. kFriend is the member that joinParty()
// names Bob. kStranger is never put in the party, so its messages show how a sender outside the
// party is printed.
constexpr uint32_t kPlayer = 1, kFriend = 0x20, kStranger = 0x21;

class PartyChatTest : public ::testing::Test {
protected:
    // fonts is declared before h, so it is constructed before the harness and destroyed after it.
    PartyChatTest() : fonts(6, 12, 6)
    {
        // Each art id the window may draw is given a plain 12 by 12 image, so drawing finds art
        // for every id.
        for (int art : {250, 251, 252, 253, 254, 2703})
            h.addGumpArt(art, TestImage::solid(12, 12, 0x0101));
        h.addGumpArt(256, TestImage::solid(12, 4, 0x0202));
        h.addGumpArt(2700, TestImage::solid(8, 4, 0x0303));
        h.addGumpArt(2701, TestImage::solid(4, 8, 0x0303));
        h.useFixedWidthFonts(6, 12);
        h.start();
        // Colour 30 of hue h (entry h - 1): a colour of its own for each hue.
        std::vector<formats::HueEntry> entries(200);
        // Only colour 30 of each entry is set. Hue 144 reads entry 143, which gets 0x0400 + 143 +
        // 1 = 0x0490. The expected colour is therefore always 0x0400 plus the hue number.
        for (size_t i = 0; i < entries.size(); ++i)
            entries[i].colors[30] = static_cast<uint16_t>(0x0400 + i + 1);
        // The entries go through the hue file encoder and are loaded from memory, the same way as
        // a hue file.
        const formats::Bytes file = formats::encodeHues(entries);
        HueManager::LoadFrom(file.data(), file.size());
        CObjectManager::startup();
        MapManager::CenterX = 100;
        MapManager::CenterY = 100;
        // The player sits at the map centre set just above, so the world around it is the one
        // being drawn.
        CObjectManager::CreatePlayer(kPlayer, 400)->PlaceAt(100, 100, 0);
        // The hue that party lines are drawn in; the first test reads its colour back as 0x0400 +
        // 144.
        PartyMessageColor = 144;
    }
    ~PartyChatTest() override
    {
        // First() is taken again after every delete, so the loop ends only once deleting a gump
        // removes it from the manager.
        while (CGump* g = CGumpManager::First())
            delete g;
        CObjectManager::shutdown();
        ResetGameState();
        // A null, zero-length load replaces the hues loaded in the constructor before the next
        // test.
        HueManager::LoadFrom(nullptr, 0);
    }

    // Fills the party slots directly instead of through a packet: Bob (kFriend) in slot 0 and the
    // player, Ann, in slot 1.
    static void joinParty()
    {
        PartyState& party = Game().party;
        party.members[0].serial = kFriend;
        std::strcpy(party.members[0].name, "Bob");
        party.members[1].serial = kPlayer;
        std::strcpy(party.members[1].name, "Ann");
    }
    // Builds the extended-command party packet in memory and applies it, skipping the byte
    // decoder.
    static void partyMessage(uint8_t operation, uint32_t sender, const std::u16string& text)
    {
        ExtendedCommandPacket p;
        p.sub = kExtendedParty;
        p.party.operation = operation;
        p.party.serial = sender;
        p.party.text = text;
        ApplyExtendedCommand(p);
    }
    // Returns the text of every chat line in order, or an empty list when no party chat window
    // exists.
    static std::vector<std::u16string> lines()
    {
        std::vector<std::u16string> out;
        if (PartyChatGump* window = FindPartyChatGump())
            for (const ChatTextBox::Line& line : window->Text()->Lines())
                out.push_back(line.text);
        return out;
    }

    testsupport::ScopedUnicodeFonts fonts;
    GumpHarness h;
};

TEST_F(PartyChatTest, AMessageInAPartyOpensTheWindowThenAppendsInThePartyColour)
{
    joinParty();
    // Being in the party does not open the window by itself; the first message does.
    ASSERT_EQ(FindPartyChatGump(), nullptr);
    partyMessage(kPartyTellAll, kFriend, u"hello");
    PartyChatGump* window = FindPartyChatGump();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->x, 1);
    EXPECT_EQ(window->y, 1);
    EXPECT_EQ(window->width, PartyChatGump::kWidth);
    partyMessage(kPartyTell, kFriend, u"just you");
    // kStranger is not a member, so its text is added without the "[name]: " prefix that members
    // get.
    partyMessage(kPartyTellOther, kStranger, u"who am I");
    EXPECT_EQ(FindPartyChatGump(), window);
    EXPECT_EQ(lines(), (std::vector<std::u16string>{u"[Bob]: hello", u"[Bob]: just you", u"who am I"}));
    // Hue 144 is entry 143: its text colour, not the hue number.
    EXPECT_EQ(window->Text()->Lines().back().colour, 0x0400 + 144);
    // The colour is read when each message arrives, so the next line takes the colour of hue 5,
    // which is 0x0405.
    PartyMessageColor = 5;
    partyMessage(kPartyTellAll, kFriend, u"later");
    EXPECT_EQ(window->Text()->Lines().back().colour, 0x0400 + 5);
}

TEST_F(PartyChatTest, OutsideAPartyNoWindowOpens)
{
    partyMessage(kPartyTellAll, kFriend, u"hello");
    EXPECT_EQ(FindPartyChatGump(), nullptr);
    // Outside a party, asking for the window opens nothing and returns null.
    EXPECT_EQ(OpenPartyChatGump(), nullptr);
    joinParty();
    PartyChatGump* window = OpenPartyChatGump();
    ASSERT_NE(window, nullptr);
    // Leaving the party keeps an open window: it is raised, not made again.
    ResetGameState();
    EXPECT_EQ(OpenPartyChatGump(), window);
    // The close button removes the window at once; no event pass is needed before the check.
    window->HandleButtonPress(PartyChatGump::kClose);
    EXPECT_EQ(FindPartyChatGump(), nullptr);
}

TEST_F(PartyChatTest, ARightClickOnItsLinesClosesTheWindow)
{
    joinParty();
    partyMessage(kPartyTellAll, kFriend, u"hello");
    PartyChatGump* window = FindPartyChatGump();
    ASSERT_NE(window, nullptr);
    // The point (10, 10) inside the text box is turned into screen coordinates, so the right-click
    // lands on the lines themselves and not on the frame.
    int px = 10, py = 10;
    window->Text()->GumpToScreenCoords(px, py);
    testsupport::GumpEventDriver events{h};
    events.rightClick(px, py);
    // The check comes after pass(), not straight after the click.
    events.pass();
    EXPECT_EQ(FindPartyChatGump(), nullptr);
}

} // namespace
