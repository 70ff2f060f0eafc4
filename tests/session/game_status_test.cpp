/** @file Mobile status and combat packets applied: status blocks, bars, deaths, worn items, war mode, combatant, animations and following. */
#include "tests/session/session_fixture.h"

#include "client/data/def_tables.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/game/bark_gump.h"
#include "client/gumps/game/drag_gump.h"
#include "client/gumps/game/speech_display.h"
#include "client/render/graphic_manager.h"
#include "client/render/text_manager.h"
#include "tests/support/client_pieces.h"
#include "tests/support/gump_harness.h"
#include "tests/support/maker_fakes.h"
#include "tests/support/slot_check.h"
#include "tests/support/packet_handoff.h"

namespace {

// The defaults these tests mean: no overhead messages show.
const testsupport::SuiteDefaults kStatusPacketsDefaults("StatusPackets", {"overhead messages"});

using namespace gametest;

// kOther becomes a known mobile in the fixture. kAbsent never gets an object.
constexpr uint32_t kOther = 0x10;
constexpr uint32_t kAbsent = 0x77;

class StatusPackets : public GameHandlerTest {
protected:
    StatusPackets() { other = addMobile(kOther); }

    // A kind-0 block ends after the rename flag. Any other kind appends the rest: extra 7,
    // strength 60, dexterity 45, intelligence 30, two more values, mana 10, max mana 15, gold
    // 0x12345, another value, then weight 100.
    static Bytes status(uint32_t serial, const std::string& name, uint8_t kind, bool rename = false)
    {
        Pkt p(0x11);
        p.u32(serial).field(name, 30).u16(40).u16(50).u8(rename ? 1 : 0).u8(kind);
        if (kind != 0)
            p.u8(7).u16(60).u16(45).u16(30).u16(20).u16(25).u16(10).u16(15).u32(0x12345).u16(9).u16(100);
        return p;
    }

    CMobile* other = nullptr;
};

TEST_F(StatusPackets, StatusBlockFillsTheGameStatusAndThePlayersStatistics)
{
    // StatReport on: every statistic that changes on the player gives a message.
    StatReport = 1;
    // From these values the block gives +10 strength, dexterity unchanged at 45, and -5
    // intelligence. That yields exactly two messages.
    player->strength = 50;
    player->dexterity = 45;
    player->intelligence = 35;
    dispatch(status(kPlayerSerial, "Hero", 1, true));
    const StatusBlock& b = Game().status;
    EXPECT_STREQ(b.name, "Hero");
    EXPECT_EQ(b.extra, 7);
    EXPECT_EQ(b.mana, 10);
    EXPECT_EQ(b.maxMana, 15);
    EXPECT_EQ(b.weight, 100);
    EXPECT_EQ(b.gold, 0x12345u);
    EXPECT_EQ(player->strength, 60);
    EXPECT_EQ(player->intelligence, 30);
    // Strength, then intelligence (dexterity did not change).
    EXPECT_EQ(log.calls, (std::vector<std::string>{
                                 "message Your strength has changed by 10.  It is now 60. hue 368 font 3",
                                 "message Your intelligence has changed by -5.  It is now 30. hue 368 font 3",
                             }));
}

TEST_F(StatusPackets, StatusCases)
{
    struct Case {
        const char* what;
        Bytes packet;
        int32_t strengthBefore;
        uint8_t statReport;
        // The game's status block afterwards: serial, name, strength, gold.
        uint32_t serial;
        std::string name;
        uint16_t blockStrength;
        uint32_t gold;
        int32_t strengthAfter;
    };
    // The expected block fields show that a kind-0 block zeroes strength and gold, and that a
    // block for another or unknown serial is kept whole. The player's strength changes only in the
    // player's own full blocks.
    const Case cases[] = {
        {"first status after the player is made: no message", status(kPlayerSerial, "Hero", 1), -1, 1,
         kPlayerSerial, "Hero", 60, 0x12345, 60},
        {"stat report off", status(kPlayerSerial, "Hero", 1), 50, 0, kPlayerSerial, "Hero", 60, 0x12345, 60},
        {"kind 0 keeps the player's statistics and zeroes the block's", status(kPlayerSerial, "Hero", 0), 50, 1,
         kPlayerSerial, "Hero", 0, 0, 50},
        {"another mobile's statistics stay off the player", status(kOther, "Orc", 1), 50, 1, kOther, "Orc", 60,
         0x12345, 50},
        {"an unknown serial's block is kept", status(kAbsent, "Ghost", 1), 50, 1, kAbsent, "Ghost", 60, 0x12345, 50},
        {"a 30-character name is cut to 29", status(kOther, std::string(30, 'n'), 0), 50, 1, kOther,
         std::string(29, 'n'), 0, 0, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.calls.clear();
        // Resetting strength for each case keeps one case's result from becoming the next case's
        // starting value.
        player->strength = c.strengthBefore;
        StatReport = c.statReport;
        dispatch(c.packet);
        // None of the cases may report a change, whether because report is off, the player is new,
        // the block is kind 0 or the serial is someone else's.
        EXPECT_TRUE(log.calls.empty()); // no stat message
        EXPECT_EQ(player->strength, c.strengthAfter);
        const StatusBlock& b = Game().status;
        EXPECT_EQ(b.serial, c.serial);
        EXPECT_EQ(std::string(b.name), c.name);
        EXPECT_EQ(b.strength, c.blockStrength);
        EXPECT_EQ(b.gold, c.gold);
    }
}

TEST_F(StatusPackets, StatusNameReachesThePartyTable)
{
    // Slot 3 already holds kOther, so the status name is copied into that slot.
    Game().party.members[3].serial = kOther;
    dispatch(status(kOther, "Ally", 0));
    EXPECT_STREQ(Game().party.members[3].name, "Ally");
}

TEST_F(StatusPackets, BarPairs)
{
    struct Case {
        Bytes packet;
        std::array<int32_t, 6> playerPairs;
    };
    // The player's record keeps only the pairs its packet carried; another mobile's leave it alone.
    const Case cases[] = {
        {Pkt(0x2D).u32(kPlayerSerial).u16(100).u16(90).u16(80).u16(70).u16(60).u16(50), {90, 100, 70, 80, 50, 60}},
        {Pkt(0xA1).u32(kPlayerSerial).u16(100).u16(33), {33, 100, 0, 0, 0, 0}},
        {Pkt(0xA2).u32(kPlayerSerial).u16(20).u16(5), {0, 0, 5, 20, 0, 0}},
        {Pkt(0xA3).u32(kPlayerSerial).u16(30).u16(6), {0, 0, 0, 0, 6, 30}},
        {Pkt(0xA1).u32(kOther).u16(10).u16(9), {}},
        {Pkt(0xA1).u32(kAbsent).u16(10).u16(9), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.packet));
        // Zeroed before each case, so the unchanged pairs must read 0.
        player->statusPairs = {};
        dispatch(c.packet);
        EXPECT_EQ(player->statusPairs, c.playerPairs);
    }
}

TEST_F(StatusPackets, DeathAndItsMessageClose)
{
    // War mode is on and nothing is requested yet. AtWar answers from the player's flag, so the
    // death handler sees the player at war and asks for peace.
    player->warMode = 1;
    AppSession().warModeRequested = -1;
    struct AtWar final : PlayerServices {
        CPlayerMobile* player = nullptr;
        bool InWarMode() override { return player->warMode != 0; }
    } atWar;
    atWar.player = player;
    playerServicesSlot().install(&atWar);
    // Byte 0 means death: dead, the fade starts at step 1, a song plays and a 0x72 with 0 goes
    // out.
    dispatch(Pkt(0x2C).u8(0));
    EXPECT_TRUE(Game().dead);
    EXPECT_EQ(GraphicManager::DeathFadeStep(), 1);
    EXPECT_EQ(music.songs, std::vector<std::string>{"42/1/1"});
    ASSERT_FALSE(connection.sent.empty());
    EXPECT_EQ(connection.sent.back()[0], 0x72); // peace asked for
    EXPECT_EQ(connection.sent.back()[1], 0);

    GraphicManager::SetDeathFadeStep(0);
    connection.sent.clear();
    music.songs.clear();
    // Byte 1 while already dead leaves dead set here. No fade, song or packet follows.
    dispatch(Pkt(0x2C).u8(1));
    EXPECT_TRUE(Game().dead); // the frame's death sequence ends it
    EXPECT_EQ(GraphicManager::DeathFadeStep(), 0);
    EXPECT_TRUE(music.songs.empty());
    EXPECT_TRUE(connection.sent.empty());
    playerServicesSlot().reset();
}

// The defaults these tests mean: no song plays.
const testsupport::SuiteDefaults kDeathScreenDefaults("DeathScreen", {"music"});

/** The death screen over the real windows: no world, only the gump list. */
class DeathScreen : public ::testing::Test {
protected:
    // Only the windows are real here; no world exists. The fonts, text manager and speech display
    // must exist before any text gump is made.
    DeathScreen()
    {
        harness.useFixedWidthFonts(6, 10, 4);
        harness.start();
        TextManager::startup();
        testsupport::InstallSpeechDisplay(true);
        // A plain window stands for the message window: only its place as the modal one counts here.
        testsupport::InstallMessageGumpMaker(
            [](const char*, CGump*, int, int, int) { return new CGump(200, 200, 0, nullptr, 0, 40, 20); });
        // Game state and handlers are reset before installing the session handlers, so earlier
        // suites leave nothing behind.
        ResetGameState();
        ResetPacketHandlers();
        InstallSessionHandlers();
        testsupport::InstallWalkServices(true);
    }
    ~DeathScreen() override
    {
        testsupport::InstallMessageGumpMaker(nullptr);
        testsupport::InstallSpeechDisplay(false);
        TextManager::shutdown();
        ResetPacketHandlers();
        ResetGameState();
        GraphicManager::SetDeathFadeStep(0);
    }
    // Hands the packet straight to its handler, without any fixture connection.
    static void dispatch(const Bytes& packet) { testsupport::HandToHandler(packet); }
    // A window marked closing counts as gone, as does one no longer in the live list.
    static bool live(const CGump* gump) { return gump != nullptr && IsLiveGump(gump) && !gump->closing; }

    testsupport::GumpHarness harness;
};

TEST_F(DeathScreen, TheResurrectionAnswerClosesTheWindowsAndTheMessageADeathAlsoTheDragAndTheTexts)
{
    // Attached at the top level, so it stands for an ordinary open window.
    auto* window = new CGump(20, 20, 0, nullptr, 0, 40, 40);
    window->AttachToParent(nullptr);
    CGump* message = CGumpManager::ShowMessageGump("A notice", nullptr, 1, 0, 0);
    auto* drag = new CDragGump(1);
    CGump* text = TextManager::AddSystemMessage(0, 3, "A system line");
    ASSERT_TRUE(live(window));
    ASSERT_TRUE(live(message));
    ASSERT_TRUE(live(text));
    // The message window must be the modal one before the test starts.
    ASSERT_EQ(CGumpManager::Modal(), message);
    ASSERT_EQ(CDragGump::Current(), drag);

    // The resurrection answer closes the window and the message. It keeps the drag and the text
    // and leaves the player alive with no fade.
    dispatch(Pkt(0x2C).u8(1));
    EXPECT_FALSE(live(window));
    EXPECT_FALSE(live(message));
    EXPECT_EQ(CDragGump::Current(), drag);
    EXPECT_TRUE(live(text));
    EXPECT_FALSE(Game().dead);
    EXPECT_EQ(GraphicManager::DeathFadeStep(), 0);

    message = CGumpManager::ShowMessageGump("Another notice", nullptr, 1, 0, 0);
    ASSERT_TRUE(live(message));
    // A death also takes the drag and the system text, sets dead and starts the fade.
    dispatch(Pkt(0x2C).u8(0));
    EXPECT_FALSE(live(message));
    EXPECT_TRUE(CDragGump::Current() == nullptr || CDragGump::Current()->closing);
    EXPECT_FALSE(live(text));
    EXPECT_TRUE(Game().dead);
    EXPECT_EQ(GraphicManager::DeathFadeStep(), 1);
}

TEST_F(StatusPackets, WornItems)
{
    DefTables::Unload();
    // Fields in order: item, graphic, a zero byte, layer, wearer, hue.
    auto worn = [](uint32_t item, uint16_t graphic, uint8_t layer, uint32_t wearer, uint16_t hue) {
        return Pkt(0x2E).u32(item).u16(graphic).u8(0).u8(layer).u32(wearer).u16(hue).done();
    };
    const uint32_t knife = 0x40000100, pack = 0x40000101;
    // The two top bits are set on the graphic; the stored graphic must lose them.
    dispatch(worn(knife, 0xC000 | testsupport::G_KNIFE, 1, kPlayerSerial, 0x21));
    CDynamicObj* k = CObjectManager::FindObject(knife);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->graphic, testsupport::G_KNIFE); // only the low 14 bits count
    EXPECT_EQ(player->layers[1], k);
    EXPECT_EQ(k->hue, 0x21);

    // A backpack graphic makes a container object on the wearer's layer 21.
    dispatch(worn(pack, testsupport::G_BACKPACK, 21, kOther, 0));
    EXPECT_NE(dynamic_cast<CContainerObj*>(CObjectManager::FindObject(pack)), nullptr);
    EXPECT_EQ(other->layers[21], CObjectManager::FindObject(pack));

    // A known item on another wearer keeps its graphic and takes the hue; on the player it takes both.
    dispatch(worn(knife, testsupport::G_ARROW, 2, kOther, 0x30));
    EXPECT_EQ(k->graphic, testsupport::G_KNIFE);
    EXPECT_EQ(k->hue, 0x30);
    EXPECT_EQ(other->layers[2], k);
    dispatch(worn(knife, testsupport::G_ARROW, 1, kPlayerSerial, 0x31));
    EXPECT_EQ(k->graphic, testsupport::G_ARROW);
    EXPECT_EQ(player->layers[1], k);

    // Layers past the slots, absent wearers, mobiles and items worn by themselves change nothing.
    const size_t objects = World().bySerial.size();
    dispatch(worn(0x40000102, testsupport::G_KNIFE, 30, kPlayerSerial, 0));
    dispatch(worn(0x40000103, testsupport::G_KNIFE, 1, kAbsent, 0));
    // The serial is a mobile's, so it cannot be worn as an item.
    dispatch(worn(kOther, testsupport::G_KNIFE, 1, kPlayerSerial, 0));
    dispatch(worn(kOther, testsupport::G_KNIFE, 1, kOther, 0));
    EXPECT_EQ(World().bySerial.size(), objects);
    EXPECT_EQ(player->layers[1], k);
}

TEST_F(StatusPackets, CombatAndFollowState)
{
    // The second serial of 0x2F becomes the face serial.
    dispatch(Pkt(0x2F).u32(5).u32(kOther).u8(0));
    EXPECT_EQ(Game().faceSerial, kOther);
    dispatch(Pkt(0x30).u32(kOther));
    EXPECT_EQ(Game().attackTarget, kOther);
    // An unknown serial clears the attack target to 0, while 0x31 below clears it outright.
    dispatch(Pkt(0x30).u32(kAbsent));
    EXPECT_EQ(Game().attackTarget, 0u);
    dispatch(Pkt(0x30).u32(kOther));
    dispatch(Pkt(0x31));
    EXPECT_EQ(Game().attackTarget, 0u);

    // 0x72 sets war mode from the first byte and keeps the three bytes after it in the session.
    dispatch(Pkt(0x72).u8(1).u8(0x20).u8(0x21).u8(0x22));
    EXPECT_EQ(player->warMode, 1);
    EXPECT_EQ(AppSession().warModeBytes[0], 0x20);
    EXPECT_EQ(AppSession().warModeBytes[2], 0x22);

    dispatch(Pkt(0xAA).u32(kOther));
    EXPECT_EQ(Game().combatant, kOther);
    // Unlike the attack target, the combatant is kept even for an unknown serial.
    dispatch(Pkt(0xAA).u32(kAbsent));
    EXPECT_EQ(Game().combatant, kAbsent);

    // 0x15 sets the server's following flag only: the player's own follow state and the serial
    // it follows are the world view's follow command's, neither set nor cleared here.
    player->following = 1;
    player->followedSerial = kAbsent;
    dispatch(Pkt(0x15).u32(kPlayerSerial).u32(kOther));
    EXPECT_TRUE(Game().following);
    EXPECT_EQ(Game().speakerLabel, "???");
    EXPECT_EQ(player->followedSerial, kAbsent);
    dispatch(Pkt(0x15).u32(0).u32(0));
    EXPECT_FALSE(Game().following);
    EXPECT_EQ(Game().speakerLabel, "YOU");
    EXPECT_EQ(player->following, 1);
    EXPECT_EQ(player->followedSerial, kAbsent);
    player->following = 0;
    // With the player's own flag off and a followed serial that is unknown, the server flag stays
    // off.
    dispatch(Pkt(0x15).u32(kPlayerSerial).u32(kAbsent));
    EXPECT_FALSE(Game().following);
}

TEST_F(StatusPackets, AnimationsReachTheMobile)
{
    // Action 12 starts playing at once on the known mobile.
    dispatch(Pkt(0x6E).u32(kOther).u16(12).u16(7).u16(2).u8(1).u8(1).u8(3));
    EXPECT_EQ(other->action, 12);
    EXPECT_EQ(other->playingAction, 1);
    // 0xAF links the new corpse serial to the mobile that died.
    dispatch(Pkt(0xAF).u32(kOther).u32(0x40000500).u32(0));
    EXPECT_TRUE(IsDeathLinked(0x40000500, other->serial));
}

TEST_F(StatusPackets, ThePlayersDeathKeepsThePlayerFoundByItsSerial)
{
    constexpr uint32_t kCorpse = 0x40000501;
    const size_t mobiles = World().mobiles.count;
    // The player's own death keeps the player's serial on the object and in lookups. Only the
    // death link carries the marked serial.
    dispatch(Pkt(0xAF).u32(kPlayerSerial).u32(kCorpse).u32(0));
    EXPECT_EQ(player->serial, kPlayerSerial);
    EXPECT_EQ(CObjectManager::FindObject(kPlayerSerial), player);
    EXPECT_TRUE(IsDeathLinked(0, kPlayerSerial | kDyingSerialBit)) << "the death link names the marked serial";
    EXPECT_EQ(player->dying, 1);
    // The next record for the player's serial is the player's, not a second mobile's.
    dispatch(Pkt(0x77).u32(kPlayerSerial).u16(402).u16(100).u16(100).u8(0).u8(2).u16(0).u8(0).u8(1));
    EXPECT_EQ(World().mobiles.count, mobiles);
    EXPECT_EQ(CObjectManager::FindObject(kPlayerSerial), player);
}

TEST_F(StatusPackets, AnAnimationArrivingWhileASequenceRecordsBecomesANode)
{
    // 0x7B with 0 makes later animations get recorded instead of played.
    dispatch(Pkt(0x7B).u8(0));
    // The node string lists the fields as 5/3, then the last byte 2, then 1/0/0. The mobile itself
    // does not start playing.
    dispatch(Pkt(0x6E).u32(kOther).u16(5).u16(3).u16(1).u8(0).u8(0).u8(2));
    EXPECT_EQ(other->playingAction, 0);
    EXPECT_EQ(effects.animations, std::vector<std::string>{std::to_string(kOther) + " 5/3/2/1/0/0"});
}

} // namespace
