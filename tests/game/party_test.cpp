/** @file Tests of the party window and the party packets' windows: buttons of the leader and of a member, their requests and messages, the member bars. */
#include "client/gumps/game/party_gump.h"
#include "client/gumps/game/status_gump.h"

#include "client/data/map_manager.h"
#include "client/data/text_draw_watch.h"
#include "client/gumps/framework/button_gump.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/input_window.h"
#include "client/gumps/framework/toggle_control_gump.h"
#include "client/net/packet_dispatch.h"
#include "client/net/packets_extended.h"
#include "client/session/extended.h"
#include "client/world/game_state.h"
#include "client/world/object_manager.h"
#include "client/world/world_objects.h"
#include "tests/support/drawn_texts.h"
#include "tests/support/gump_harness.h"
#include "tests/support/slot_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// Suite-wide defaults from the test support, keyed by this suite's name and naming four areas.
const testsupport::SuiteDefaults kPartyDefaults("PartyWindowTest", {"world drawing", "world gumps", "texts", "world sounds"});

using testsupport::GumpEventDriver;
using testsupport::GumpHarness;
using testsupport::TestImage;

// kFriend and kOther are two mobiles beside the player, at (101, 100); the tests list them as
// party members.
constexpr uint32_t kPlayer = 1, kFriend = 0x20, kOther = 0x21;

// Reads four bytes as a big-endian number: bytes 00 00 00 20 at that offset give 0x20, which is
// kFriend.
uint32_t be32(const std::vector<uint8_t>& p, size_t at)
{
    return static_cast<uint32_t>(p[at] << 24 | p[at + 1] << 16 | p[at + 2] << 8 | p[at + 3]);
}

// Sets up a harness with party-window art, a player with two neighbours, and an input line to
// receive tell text. The destructor clears every gump and all world and game state.
class PartyWindowTest : public ::testing::Test {
protected:
    PartyWindowTest()
    {
        // Each art id is given a plain image, so drawing the window and its buttons finds art for
        // every id.
        for (int art : {4029, 4030, 4031, 4017, 4018, 4019, 4014, 4015, 4016, 4008, 4009, 4010, 249, 248, 247, 243, 241, 4002})
            h.addGumpArt(art, TestImage::solid(30, 20, 0x0101));
        h.addGumpArt(1141, TestImage::solid(200, 20, 0x0202));
        for (int art = 2600; art < 2609; ++art)
            h.addGumpArt(art, TestImage::solid(8, 8, 0x0303));
        h.addGumpArt(2051, TestImage::solid(150, 54, 0x0404));
        h.addGumpArt(2052, TestImage::solid(150, 54, 0x0404));
        h.addGumpArt(2050, TestImage::solid(264, 140, 0x0404));
        h.useFixedWidthFonts(6, 12);
        h.start();
        CObjectManager::startup();
        MapManager::CenterX = 100;
        MapManager::CenterY = 100;
        player = CObjectManager::CreatePlayer(kPlayer, 400);
        player->PlaceAt(100, 100, 0);
        // FindOrMakeObject returns a general object. The cast to CMobile assumes that these
        // serials with type 400 make mobiles.
        for (uint32_t s : {kFriend, kOther})
            static_cast<CMobile*>(CObjectManager::FindOrMakeObject(s, 400, 0))->PlaceAt(101, 100, 0);
        // An input window is made only when none exists. The destructor clears the global pointer
        // only if it still points at this fixture's window, so an input window made elsewhere is
        // left in place.
        if (g_pInputWindow == nullptr) {
            line = std::make_unique<CInputWindow>();
            g_pInputWindow = line.get();
        }
    }
    ~PartyWindowTest() override
    {
        while (CGump* g = CGumpManager::First())
            delete g;
        if (g_pInputWindow == line.get())
            g_pInputWindow = nullptr;
        CObjectManager::shutdown();
        ResetGameState();
    }

    // Keeps the sent packets that are 0xBF with 6 at byte 4, which is the party sub-command. Byte
    // 5 is the party operation and the data starts at byte 6, so the size of at least 6 keeps p[5]
    // in range.
    std::vector<std::vector<uint8_t>> partyRequests()
    {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& p : h.packets().packets)
            if (p.size() >= 6 && p[0] == 0xBF && p[4] == 6)
                out.push_back(p);
        return out;
    }
    void press(PartyGump* party, int id)
    {
        // An ASSERT in this helper returns only from press(), not from the test. A missing button
        // therefore shows up as a failure with its id, and the test goes on.
        CButtonGump* b = party->button(id);
        ASSERT_NE(b, nullptr) << id;
        // Button positions are relative to the window, so the window origin is added. The extra 2
        // pixels put the click just inside the button's corner.
        const int sx = party->x + b->x + 2, sy = party->y + b->y + 2;
        drive.click(sx, sy);
        drive.pass(10);
    }
    // Builds the packet a server would send for a member list: 0xBF, a two-byte length,
    // sub-command 0 6, operation 1, a count, then each serial as four big-endian bytes. It is
    // decoded and applied like a received packet.
    void memberList(std::initializer_list<uint32_t> members)
    {
        std::vector<uint8_t> p{0xBF, 0, 0, 0, 6, 1, static_cast<uint8_t>(members.size())};
        for (uint32_t m : members)
            for (int i = 3; i >= 0; --i)
                p.push_back(static_cast<uint8_t>(m >> (8 * i)));
        // Only the low length byte is written. Two members give 7 + 8 = 15 bytes, so p[2] becomes
        // 15 while p[1] stays 0.
        p[2] = static_cast<uint8_t>(p.size());
        packetdispatch::DecodeThenApply<DecodeExtendedCommand, ApplyExtendedCommand>(p.data(), p.size());
    }
    void memberLeft(uint32_t who)
    {
        // The remove-member packet has a fixed length of 11: the 7 header bytes plus one four-byte
        // serial.
        std::vector<uint8_t> p{0xBF, 0, 11, 0, 6, 2, 0};
        for (int i = 3; i >= 0; --i)
            p.push_back(static_cast<uint8_t>(who >> (8 * i)));
        packetdispatch::DecodeThenApply<DecodeExtendedCommand, ApplyExtendedCommand>(p.data(), p.size());
    }

    GumpHarness h;
    // drive is declared after h, so the harness it is built from already exists.
    GumpEventDriver drive{h};
    CPlayerMobile* player = nullptr;
    std::unique_ptr<CInputWindow> line;
};

TEST_F(PartyWindowTest, TheLeaderGetsKickAndAddButtonsAMemberDoesNot)
{
    // The first serial in the list is the leader, so listing the player first makes the player
    // lead.
    memberList({kPlayer, kFriend});
    PartyGump* party = OpenPartyGump();
    EXPECT_TRUE(Game().party.leader);
    EXPECT_NE(party->button(PartyGump::kAdd), nullptr);
    // Kick buttons are numbered from kKick by slot, so kKick + 1 is the button for kFriend in slot
    // 1.
    EXPECT_NE(party->button(PartyGump::kKick + 1), nullptr);
    // Another leads now: the open window loses them.
    memberList({kFriend, kPlayer});
    EXPECT_FALSE(Game().party.leader);
    EXPECT_EQ(party->button(PartyGump::kAdd), nullptr);
    EXPECT_EQ(party->button(PartyGump::kKick + 1), nullptr);
    // OpenPartyGump hands back the window that is already open instead of making a second one.
    EXPECT_EQ(OpenPartyGump(), party) << "one party window";
}

// Each line under the member rows names the button (or box) at its left: it stands within that
// button's height, for the leader and for a member.
TEST_F(PartyWindowTest, EachLineStandsBesideItsOwnButton)
{
    for (const bool leader : {true, false}) {
        SCOPED_TRACE(leader);
        if (leader)
            memberList({kPlayer, kFriend});
        else
            memberList({kFriend, kPlayer});
        // The recorder is made before the frame is drawn, so it sees the texts drawn in that
        // frame.
        testsupport::DrawnTexts recorder;
        PartyGump* party = OpenPartyGump();
        h.drawFrame();
        std::vector<std::pair<std::string, const CGump*>> lines = {
            {"Send the party a message", party->button(PartyGump::kMessage)},
            {"Party CANNOT loot me", party->lootToggle()},
            {leader ? "Disband the party" : "Leave the party", party->button(PartyGump::kLeave)}};
        if (leader)
            lines.push_back({"Add New Member", party->button(PartyGump::kAdd)});
        for (const auto& [text, control] : lines) {
            const std::u16string drawn(text.begin(), text.end());
            ASSERT_TRUE(recorder.has(drawn)) << text;
            ASSERT_NE(control, nullptr) << text;
            // The last time the text was drawn is used, so each line is checked against its place
            // in this window.
            const BlitRect& ink = recorder.last(drawn).ink;
            EXPECT_GE(ink.top, control->y) << text;
            EXPECT_LE(ink.bottom, control->y + control->height) << text;
            EXPECT_GT(ink.left, control->x + control->width) << text;
        }
        // The window is deleted so that the second pass, as a member, opens a fresh window laid
        // out for that role.
        delete party;
    }
}

TEST_F(PartyWindowTest, TellKickLeaveAndOkaySendOrSayWhatTheyShould)
{
    memberList({kPlayer, kFriend});
    PartyGump* party = OpenPartyGump();
    h.drawFrame();
    // Counts are compared with this baseline, so party requests sent before this point do not
    // affect the test.
    const size_t before = partyRequests().size();
    // An empty slot: nothing on the line.
    press(party, PartyGump::kTell + 5);
    EXPECT_TRUE(g_pInputWindow->Line().empty());
    // The tell button of slot 1 writes the slot number plus one and a space, here "2 ", on the
    // input line and switches it to party speech.
    press(party, PartyGump::kTell + 1);
    EXPECT_EQ(g_pInputWindow->Line(), u"2 ");
    EXPECT_EQ(g_pInputWindow->SpeechMode(), CInputWindow::Party);

    // Okay without a change of the loot box sends nothing.
    press(party, PartyGump::kOkay);
    EXPECT_EQ(partyRequests().size(), before);
    // The window is fetched again with OpenPartyGump, which returns the open window or makes a new
    // one, and it is drawn before being pressed.
    party = OpenPartyGump();
    h.drawFrame();
    party->lootToggle()->ticked = 1;
    press(party, PartyGump::kOkay);
    ASSERT_EQ(partyRequests().size(), before + 1);
    // Operation 6 with data byte 1 carries the ticked loot box.
    EXPECT_EQ(partyRequests().back()[5], 6);
    EXPECT_EQ(partyRequests().back()[6], 1);

    party = OpenPartyGump();
    h.drawFrame();
    press(party, PartyGump::kKick + 1);
    ASSERT_EQ(partyRequests().size(), before + 2);
    // Kicking sends operation 2 with the serial of the member in that slot.
    EXPECT_EQ(partyRequests().back()[5], 2);
    EXPECT_EQ(be32(partyRequests().back(), 6), kFriend);
    press(party, PartyGump::kLeave);
    ASSERT_EQ(partyRequests().size(), before + 3);
    // Leave sends the player's own serial; the operation byte is not checked here.
    EXPECT_EQ(be32(partyRequests().back(), 6), kPlayer);

    // Add: not while a target cursor is up.
    Game().target.answersClicks = true;
    press(party, PartyGump::kAdd);
    EXPECT_EQ(partyRequests().size(), before + 3);
    Game().target.answersClicks = false;
    press(party, PartyGump::kAdd);
    ASSERT_EQ(partyRequests().size(), before + 4);
    EXPECT_EQ(partyRequests().back()[5], 1);
    // Add sends operation 1 with serial 0, not a member's serial.
    EXPECT_EQ(be32(partyRequests().back(), 6), 0u);
}

// The loot box ticked outside a party is what the party is told once the player is in one; a
// party left and a new one joined is told again.
TEST_F(PartyWindowTest, ALootChoiceMadeOutsideAPartyIsSentWhenThePartyForms)
{
    PartyGump* party = OpenPartyGump();
    h.drawFrame();
    party->lootToggle()->ticked = 1;
    press(party, PartyGump::kOkay);
    EXPECT_TRUE(partyRequests().empty()) << "no party to tell yet";
    // Counts every loot request with the box ticked that has been sent so far, so resends are
    // caught as well as the first one.
    const auto lootSent = [&] {
        size_t n = 0;
        for (const auto& p : partyRequests())
            n += p[5] == 6 && p[6] == 1 ? 1 : 0;
        return n;
    };
    memberList({kPlayer, kFriend});
    EXPECT_EQ(lootSent(), 1u) << "the party formed: told";
    // A member list that grows the same party does not send the loot choice again.
    memberList({kPlayer, kFriend, kOther});
    EXPECT_EQ(lootSent(), 1u) << "a member more: told once";
    party = OpenPartyGump();
    h.drawFrame();
    // The reopened window shows the choice that is already stored, so Okay finds nothing changed.
    EXPECT_EQ(party->lootToggle()->ticked, 1);
    press(party, PartyGump::kOkay);
    EXPECT_EQ(lootSent(), 1u) << "no change since";
    // The player leaves, and then a list comes in with kFriend leading. The joined party is told
    // the choice again, so the count reaches 2.
    memberLeft(kPlayer);
    memberList({kFriend, kPlayer});
    EXPECT_EQ(lootSent(), 2u) << "a new party is told again";
}

TEST_F(PartyWindowTest, MembersGetBarsThatCloseWithTheParty)
{
    EXPECT_FALSE(Game().party.find(0) != nullptr) << "serial 0 is nobody, even beside empty slots";
    // Bars appear for kFriend and kOther, but not for the player.
    memberList({kPlayer, kFriend, kOther});
    CStatusGump* first = FindStatusBar(kFriend);
    CStatusGump* second = FindStatusBar(kOther);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(first->partyBar());
    EXPECT_EQ(first->minimized, 1);
    EXPECT_LT(first->y, second->y) << "one under the other";
    EXPECT_EQ(FindStatusBar(kPlayer), nullptr);
    // The player leaves: the party is over and the member bars close.
    memberLeft(kPlayer);
    // Time is passed before checking, so the closing of the bars is seen in the tests below.
    drive.pass(10);
    EXPECT_EQ(FindStatusBar(kFriend), nullptr);
    EXPECT_EQ(FindStatusBar(kOther), nullptr);
    EXPECT_EQ(Game().party.find(kFriend), nullptr);
}

} // namespace
