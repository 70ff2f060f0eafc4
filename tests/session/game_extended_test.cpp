/** @file The extended command packet applied: walk keys by connection, gump closes, the party and its status requests, the map, and the item property windows (with the delete that closes them). */
#include "tests/session/session_fixture.h"

#include "client/core/config_store.h"
#include "client/core/effect_services.h"
#include "client/core/unicode_string.h"
#include "client/data/language_manager.h"
#include "client/data/map_manager.h"
#include "client/world/map_view.h"
#include "client/world/object_manager.h"
#include "client/world/tile_data.h"
#include "client/world/walk.h"
#include "tests/support/data_fixtures.h"
#include "tools/formats/data_formats.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/game/item_prop_gump.h"
#include "client/gumps/login/login_state.h"
#include "client/world/messenger_store.h"
#include "client/net/client_sock.h"
#include "client/render/text_manager.h"
#include "tests/support/client_pieces.h"
#include "tests/support/gump_harness.h"
#include "tests/support/gump_fixtures.h"

namespace {

using namespace gametest;

// kAlly and kAlly2 become mobiles in the fixture's constructor. kAbsent never gets an object, so
// it stands for a serial the world does not know.
constexpr uint32_t kAlly = 0x20, kAlly2 = 0x21, kAbsent = 0x77;

// Each test starts with the player and two more known mobiles. The helpers build 0xBF packets and
// read back both the party table and the status requests the handler sent on the fixture's
// connection.
class ExtendedPackets : public GameHandlerTest {
protected:
    ExtendedPackets()
    {
        addMobile(kAlly);
        // Unlike kAlly, kAlly2 is given explicit arguments; the later tests only rely on both
        // serials being findable.
        addMobile(kAlly2, 102, 100);
    }
    // Only the id and the sub-command are written here. Every caller appends its own body, so a
    // test can also build a body that is cut short or malformed.
    static Pkt ext(uint16_t sub) { return Pkt(0xBF).u16(sub); }
    static Bytes members(std::initializer_list<uint32_t> serials)
    {
        // The body is kind 1, a one-byte count, then the serials. The count is the list size, so a
        // list of 12 sends 12 even though the table keeps fewer.
        Pkt p = ext(6).u8(1).u8(static_cast<uint32_t>(serials.size()));
        for (uint32_t s : serials)
            p.u32(s);
        return p;
    }
    // Every slot of the table is returned, empty ones included. An empty slot reads as 0, which is
    // why the expectations are ten-entry vectors padded with zeros.
    std::vector<uint32_t> partySerials() const
    {
        std::vector<uint32_t> out;
        for (const PartyMember& m : Game().party.members)
            out.push_back(m.serial);
        return out;
    }
    /** Serials of the status requests (0x34 type 4) sent, in order. */
    std::vector<uint32_t> statusRequests() const
    {
        // A status request matches only if it has exactly ten bytes, id 0x34 and a 4 at byte 5.
        // Its serial is read big-endian from bytes 6 to 9, so bytes 00 00 00 20 give kAlly.
        std::vector<uint32_t> out;
        for (const Bytes& p : connection.sent)
            if (p.size() == 10 && p[0] == 0x34 && p[5] == 4)
                out.push_back(static_cast<uint32_t>(p[6] << 24 | p[7] << 16 | p[8] << 8 | p[9]));
        return out;
    }
};

TEST_F(ExtendedPackets, WalkKeysGoToThePlayerOrTheSession)
{
    // Sub-command 1 carries five keys. On the active connection they go straight to the player, in
    // the order sent.
    dispatch(ext(1).u32(11).u32(12).u32(13).u32(14).u32(15));
    EXPECT_EQ(player->walkKeys, (std::array<uint32_t, 5>{11, 12, 13, 14, 15}));

    // On a connection other than the active one the keys wait in its session.
    CServerSession& session = AddServerSession(CreateConnection(), "other");
    // From here on the handler sees the second session as the current one, while the player still
    // belongs to the first.
    SetCurrentServerSession(&session);
    dispatch(ext(1).u32(21).u32(22).u32(23).u32(24).u32(25));
    EXPECT_EQ(session.walkKeys, (std::array<uint32_t, 5>{21, 22, 23, 24, 25}));
    // Sub-command 2 carries a single extra key. On this session it must leave the stored keys
    // untouched, so the first key is still 21.
    dispatch(ext(2).u32(99));
    EXPECT_EQ(session.walkKeys[0], 21u); // one more key is for the main connection only
    // A map change arriving on the other session is recorded on that session only. The game's own
    // map index stays at 0.
    dispatch(ext(8).u8(2));
    EXPECT_EQ(session.mapIndex, 2);
    EXPECT_EQ(Game().mapIndex, 0);
    // Drops the added session so later tests run with the single fixture connection again.
    ResetConnectionState();
}

TEST_F(ExtendedPackets, GumpCloseAndMap)
{
    // The close record is written in decimal as gump id, a slash, then button. 0x4444 is 17476,
    // hence "17476/7".
    dispatch(ext(4).u32(0x4444).u32(7));
    EXPECT_EQ(messageGumps.closed, std::vector<std::string>{"17476/7"});
    dispatch(ext(8).u8(2));
    EXPECT_EQ(Game().mapIndex, 2);
    // The map manager follows the game's index. Resetting it to 0 afterwards keeps later tests on
    // the map they assume.
    EXPECT_EQ(MapManager::MapIndex(), 2);
    MapManager::SetMap(0);
}

TEST_F(ExtendedPackets, AMapChangeEndsTheEffectsUnderWayAndTheSameMapAgainKeepsThem)
{
    // Only DestroyMissileGumps is overridden, so `ended` counts how often a map change ended the
    // effects under way.
    struct CountingEffects final : EffectServices {
        int ended = 0;
        void DestroyMissileGumps() override { ++ended; }
    } counting;
    SetEffectServices(&counting);
    dispatch(ext(8).u8(2));
    EXPECT_EQ(counting.ended, 1);
    dispatch(ext(8).u8(2)); // the map the player is on already
    EXPECT_EQ(counting.ended, 1);
    // Going back to map 0 is a real change again, so the count rises to 2.
    dispatch(ext(8).u8(0));
    EXPECT_EQ(counting.ended, 2);
    // Uninstalled before `counting` goes out of scope, so no one is left holding a pointer to a
    // dead object.
    SetEffectServices(nullptr);
}

TEST_F(ExtendedPackets, AMapChangeTakesTheOldMapsLandStaticsAndWalkAway)
{
    // Map 0's land and a wall around the player; map 2 (fewer blocks a column) reads other blocks there.
    testsupport::TempDir dir;
    testsupport::DataInstall data(dir.path(), 64);
    // Every cell from 70 to 129 on both axes gets land graphic 3, a square centred on the player's
    // cell at 100,100.
    for (uint32_t y = 70; y < 130; ++y)
        for (uint32_t x = 70; x < 130; ++x) data.map().setCell(x, y, 3, 0);
    // 101>>3 is 12, so the block index is 12*512+12 = 6156. The wall sits at 101&7 = 5 on both
    // axes inside that block, i.e. at cell 101,101.
    data.indexed(2).add((101 >> 3) * 512 + (101 >> 3), formats::encodeStatics({{testsupport::G_WALL, 101 & 7, 101 & 7, 0, 0}}));
    data.write();
    // While the cache is in scope, map and statics reads come from this temporary install.
    testsupport::ScopedDataCache cache(data.folder());
    player->PlaceAt(100, 100, 0);
    MapView::SetCenter(100, 100, 0);
    // The wall must be in the world before the change, or its absence afterwards would prove
    // nothing.
    ASSERT_NE(CObjectManager::FindObjectSpanningZ(101, 101, 5), nullptr);
    // A table bucket can chain several draw items, not all of them land. The lambda therefore
    // checks both the kind and the exact coordinates before returning a tile.
    const auto landAt = [](int32_t x, int32_t y) -> const CLandTile* {
        for (CDrawItem* item = DrawMapThingie::table[static_cast<size_t>(DrawMapThingie::CellIndex(x, y))];
             item != nullptr; item = item->nextDraw)
            if (item->IsLand() && item->locX == x && item->locY == y) return static_cast<const CLandTile*>(item);
        return nullptr;
    };
    ASSERT_NE(landAt(100, 100), nullptr);
    EXPECT_EQ(landAt(100, 100)->landGraphic, 3);
    // A step in flight and a blocked flag are set so the test can see that the map change clears
    // the walk state.
    Walk::State().count = 1; // a step on its way
    Walk::State().blocked = true;

    dispatch(ext(8).u8(2));
    EXPECT_EQ(MapManager::MapIndex(), 2);
    EXPECT_EQ(CObjectManager::FindObjectSpanningZ(101, 101, 5), nullptr) << "the old map's wall is gone";
    const CLandTile* land = landAt(100, 100);
    ASSERT_NE(land, nullptr) << "the view is built again around the player";
    // The rebuilt tile must carry the new map's land id with its top bit masked off. It must also
    // differ from the 3 written for map 0.
    EXPECT_EQ(land->landGraphic, MapManager::GetLandTileId(100, 100) & 0x7FFF);
    EXPECT_NE(land->landGraphic, 3);
    EXPECT_EQ(Walk::State().count, 0);
    EXPECT_FALSE(Walk::State().blocked);
    // The player object survives the change and is still listed in the world.
    EXPECT_EQ(World().player, player);
    EXPECT_EQ(player->inList, 1);

    // The same map again changes nothing.
    Walk::State().count = 1;
    // A second change to map 2 counts as no change, so the step in flight survives.
    dispatch(ext(8).u8(2));
    EXPECT_EQ(Walk::State().count, 1);
    Walk::State().count = 0;

    // The other packet that changes the map: back on map 0, its land and its one wall.
    dispatch(Pkt(0x76).zeros(6).u8(0).zeros(8));
    EXPECT_EQ(MapManager::MapIndex(), 0);
    ASSERT_NE(landAt(100, 100), nullptr);
    EXPECT_EQ(landAt(100, 100)->landGraphic, 3);
    // Counting walls at 101,101 over the whole world list shows the reload added exactly one, not
    // a duplicate of an earlier copy.
    int walls = 0;
    for (CObj* o = World().world.head; o != nullptr; o = o->worldLinks.next)
        walls += o->graphic == testsupport::G_WALL && o->locX == 101 && o->locY == 101;
    EXPECT_EQ(walls, 1);
}

TEST_F(ExtendedPackets, PartyMemberListsAndLeader)
{
    // The player heads the list, which makes the player the leader. The unknown serial still takes
    // a slot, with the placeholder name the test expects.
    dispatch(members({kPlayerSerial, kAlly, kAbsent}));
    EXPECT_EQ(partySerials(), (std::vector<uint32_t>{kPlayerSerial, kAlly, kAbsent, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_STREQ(Game().party.members[2].name, "<Not Vevovo>");
    EXPECT_TRUE(Game().party.leader);
    // One status request goes out for every listed member, in list order, including the player and
    // the unknown serial.
    EXPECT_EQ(statusRequests(), (std::vector<uint32_t>{kPlayerSerial, kAlly, kAbsent}));

    // Another leader; a list of 12 fills the ten entries.
    connection.sent.clear();
    // Twelve serials are sent but the table has ten entries. Serials 11 and 12 are neither stored
    // nor asked for.
    dispatch(members({kAlly, kPlayerSerial, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(partySerials(), (std::vector<uint32_t>{kAlly, kPlayerSerial, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_FALSE(Game().party.leader);
    EXPECT_EQ(statusRequests(), (std::vector<uint32_t>{kAlly, kPlayerSerial, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST_F(ExtendedPackets, PartyMemberLeaves)
{
    dispatch(members({kAlly, kPlayerSerial, kAlly2}));
    connection.sent.clear();
    // A plain member leaves: the rest stay listed and are asked for again.
    dispatch(ext(6).u8(2).u8(2).u32(kAlly2).u32(kAlly).u32(kPlayerSerial));
    EXPECT_EQ(partySerials(), (std::vector<uint32_t>{kAlly, kPlayerSerial, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(statusRequests(), (std::vector<uint32_t>{kAlly, kPlayerSerial}));

    // The player leaving ends the party: nobody is asked for.
    connection.sent.clear();
    // The player is the one leaving, so the whole table is emptied and the leader flag drops, even
    // though kAlly is still named as remaining.
    dispatch(ext(6).u8(2).u8(1).u32(kPlayerSerial).u32(kAlly));
    EXPECT_EQ(partySerials(), std::vector<uint32_t>(10, 0));
    EXPECT_FALSE(Game().party.leader);
    EXPECT_TRUE(statusRequests().empty());
}

TEST_F(ExtendedPackets, PartyInvitation)
{
    // Kind 7 only records who invited and that an answer is pending; nothing is sent back.
    dispatch(ext(6).u8(7).u32(kAlly));
    EXPECT_EQ(Game().party.inviter, kAlly);
    EXPECT_TRUE(Game().party.invitationPending);
}

TEST_F(ExtendedPackets, MalformedPacketsChangeNothing)
{
    // Each sample is a complete packet. The loop below hands over its prefixes and checks that
    // none of them leaves any trace in the log, the sent requests, the party table or the walk
    // keys.
    const Bytes samples[] = {
        ext(1).u32(1).u32(2).u32(3).u32(4).u32(5),
        ext(2).u32(1),
        ext(3).zeros(128),
        ext(4).u32(1).u32(2),
        members({kAlly, kAlly2}),
        ext(6).u8(2).u8(1).u32(kAlly).u32(kAlly2),
        ext(6).u8(3).u32(kAlly).utf16z(u"text"),
        ext(6).u8(7).u32(kAlly),
        ext(8).u8(2),
    };
    for (const Bytes& sample : samples) {
        SCOPED_TRACE(hex(sample));
        dispatchEveryPrefix(sample);
        EXPECT_TRUE(log.calls.empty());
        EXPECT_TRUE(statusRequests().empty());
        EXPECT_EQ(partySerials(), std::vector<uint32_t>(10, 0));
        EXPECT_EQ(player->walkKeys, (std::array<uint32_t, 5>{}));
    }
    // A member count past the packet and an unterminated message are dropped whole.
    dispatch(ext(6).u8(1).u8(3).u32(kAlly).u32(kAlly2));
    // The message text has no terminating zero, so the handler drops the packet whole.
    dispatch(ext(6).u8(3).u32(kAlly).u16('h').u16('i'));
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(partySerials(), std::vector<uint32_t>(10, 0));
}


// ---- Item properties --------------------------------------------------------------------------

class ItemPropertyWindows : public ExtendedPackets {
protected:
    // kTitle is the title number every properties() packet carries. The other two numbers are what
    // the windows show for a crafter and for an unidentified item.
    static constexpr uint32_t kTitle = 1050000, kCraftedBy = 1037009, kUnidentified = 1038000;
    ItemPropertyWindows()
    {
        // The gump harness and the text manager must be up before the speech display is installed,
        // since the windows are shown as texts over their items.
        harness.start();
        TextManager::startup();
        testsupport::InstallSpeechDisplay(true);
    }
    ~ItemPropertyWindows() override
    {
        // The objects go (and their texts with them) while the speech display is still there.
        CObjectManager::shutdown();
        // Teardown runs in the reverse order of setup.
        testsupport::InstallSpeechDisplay(false);
        TextManager::shutdown();
    }

    // Looks up the numbered text and copies exactly GetLength() units, so the expected strings
    // match the windows' text units.
    static std::u16string numbered(uint32_t number)
    {
        const CUnicodeString text = GetClilocString(static_cast<int32_t>(number));
        return std::u16string(text.GetStringBuffer(), static_cast<size_t>(text.GetLength()));
    }
    /** 0xBF 0x10 for the serial: the entries (number, value) and the end mark. */
    static Pkt properties(uint32_t serial, std::initializer_list<std::pair<uint32_t, uint16_t>> entries)
    {
        // Entries are written as a four-byte number and a two-byte value. Each test appends the
        // closing value itself, 0xFFFFFFFF or 0xFFFFFFFC, and that choice changes what the window
        // shows.
        Pkt p = ext(0x10).u32(serial).u32(kTitle);
        for (const auto& [number, value] : entries)
            p.u32(number).u16(value);
        return p;
    }
    /** The live property windows, front first. */
    static std::vector<CItemPropGump*> windows()
    {
        // Windows already marked closing are skipped. A closed window therefore stops counting at
        // once, before the gump manager removes it.
        std::vector<CItemPropGump*> out;
        for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
            if (auto* w = dynamic_cast<CItemPropGump*>(g); w != nullptr && !g->closing)
                out.push_back(w);
        return out;
    }

    testsupport::GumpHarness harness;
    testsupport::ScopedUnicodeFonts fonts{7, 12, 5};
};

TEST_F(ItemPropertyWindows, AWindowOverTheItemNamesItsCrafterAndTheFirstTenProperties)
{
    CDynamicObj* sword = addItem(0x40000100, 0x0F5E);
    // The 0xFFFFFFFD entry carries a two-byte length and raw text instead of a value, giving the
    // crafter name "Ann".
    Pkt p = ext(0x10).u32(sword->GetSerial()).u32(kTitle).u32(0xFFFFFFFD).u16(3).raw("Ann");
    // Twelve entries, 1060000 to 1060011. The second one has value 0xFFFF and the others carry
    // their own index as their value.
    for (uint32_t i = 0; i < 12; ++i)
        p.u32(1060000 + i).u16(i == 1 ? 0xFFFF : i);
    dispatch(p.u32(0xFFFFFFFF));

    const std::vector<CItemPropGump*> shown = windows();
    ASSERT_EQ(shown.size(), 1u);
    CItemPropGump& window = *shown[0];
    EXPECT_EQ(window.Speaker(), sword);
    EXPECT_EQ(sword->overheadMessages, &window) << "it joins the item's overhead texts";
    EXPECT_EQ(window.Title(), numbered(kTitle));
    // Traced: crafter text, " Ann [", then entry 0 as "name: 0", then entry 1 as its name alone.
    // Each further entry adds "/name: digit"; since i stays below 10, u'0'+i is a single digit.
    std::u16string expected = numbered(kCraftedBy) + u" Ann [" + numbered(1060000) + u": 0/" + numbered(1060001);
    for (uint32_t i = 2; i < 10; ++i)
        expected += u"/" + numbered(1060000 + i) + u": " + static_cast<char16_t>(u'0' + i);
    EXPECT_EQ(window.Details(), expected + u"]") << "a value of 0xFFFF shows none; the eleventh and twelfth are left out";
    EXPECT_EQ(window.Lifetime(), 4000u);
    // The journal's newest line is the same details text, so the window's text also lands in the
    // journal.
    const JournalEntry* last = TextManager::Newest();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->wideText, expected + u"]");
}

TEST_F(ItemPropertyWindows, AStackIsTitledWithItsAmount)
{
    // The numbered title is one text for every amount: a stack's count leads it, as its name label had it.
    constexpr uint16_t kCoins = 0x0EED, kShirt = 0x1517;
    // Only the coins are stackable, so only they may show an amount in the title.
    TileData::MutableItem(kCoins).flags = TILE_STACKABLE;
    struct Case {
        uint16_t graphic;
        uint16_t amount;
        std::u16string lead;
    };
    // The cases cover a stack of 60, a single coin, 60 of a graphic that is not stackable, and the
    // largest amount a u16 holds. Only the stackable ones above one get a lead.
    const Case cases[] = {{kCoins, 60, u"60 "}, {kCoins, 1, u""}, {kShirt, 60, u""}, {kCoins, 65535, u"65535 "}};
    // A new serial for each case gives each case its own item and window. windows()[0] is then
    // always the newest.
    uint32_t serial = 0x40000120;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "graphic " << c.graphic << " amount " << c.amount);
        CDynamicObj* stack = addItem(serial, c.graphic);
        stack->amount = c.amount;
        dispatch(properties(serial++, {{1060000, 5}}).u32(0xFFFFFFFF));
        // Without this guard the indexing below would read from an empty vector.
        if (windows().empty()) {
            ADD_FAILURE() << "no window";
            continue;
        }
        EXPECT_EQ(windows()[0]->Title(), c.lead + numbered(kTitle));
        EXPECT_EQ(windows()[0]->WideText(), c.lead + numbered(kTitle) + u" " + windows()[0]->Details());
    }
    // Clears the tile flags so the stackable mark does not reach later tests.
    TileData::Clear();
}

TEST_F(ItemPropertyWindows, UnidentifiedItemsShowTheMarkAloneAndUnknownOrUnopenedItemsShowNothing)
{
    CDynamicObj* ring = addItem(0x40000101, 0x108A);
    // The 0xFFFFFFFC ending makes the item unidentified. Its entry is then dropped and the details
    // hold only the bracketed mark.
    dispatch(properties(ring->GetSerial(), {{1060000, 5}}).u32(0xFFFFFFFC));
    ASSERT_EQ(windows().size(), 1u);
    EXPECT_EQ(windows()[0]->Details(), u"[" + numbered(kUnidentified) + u"]");
    EXPECT_FALSE(windows()[0]->identified);

    // A title alone has no second line.
    CDynamicObj* plain = addItem(0x40000102, 0x108A, 102, 101);
    // With no entries and no crafter, the details stay empty rather than showing empty brackets.
    dispatch(properties(plain->GetSerial(), {}).u32(0xFFFFFFFF));
    ASSERT_EQ(windows().size(), 2u);
    EXPECT_EQ(windows()[0]->Details(), u"");

    // No object, or an item in a container whose window is closed: no window stays, and the journal has nothing.
    const int32_t lines = TextManager::Count();
    // This serial has no object, so no window should stay and nothing should reach the journal.
    dispatch(properties(kAbsent, {{1060000, 5}}).u32(0xFFFFFFFF));
    CObjectManager::HandleMove(item(0x30, 0x0E75, 103, 101));
    CObjectManager::HandleContainerItem(contained(0x31, 0x0F0E, 0x40000030));
    dispatch(properties(0x40000031, {{1060000, 5}}).u32(0xFFFFFFFF));
    // Running the update lets any window made for these two packets be settled before counting.
    // The count must still be the two from before.
    CGumpManager::Update();
    EXPECT_EQ(windows().size(), 2u);
    EXPECT_EQ(TextManager::Count(), lines);
}

TEST_F(ItemPropertyWindows, DeletingAnObjectClosesItsWindowsAndAPartyMemberOnlyLosesItsWornItemsAndWindows)
{
    testsupport::InstallWorldView(true);
    CMobile* ally = static_cast<CMobile*>(CObjectManager::FindObject(kAlly));
    // A 0x2E worn item on layer 5 of kAlly, so the delete below can be seen removing it.
    dispatch(Pkt(0x2E).u32(0x40000110).u16(0x1517).u8(0).u8(5).u32(kAlly).u16(0));
    ASSERT_NE(ally->layers[5], nullptr);
    CDynamicObj* stranger = CObjectManager::FindObject(kAlly2);
    // Two windows go over kAlly and one over kAlly2, so closing can be told apart per object.
    dispatch(properties(kAlly, {{1060000, 1}}).u32(0xFFFFFFFF));
    dispatch(properties(kAlly, {{1060001, 2}}).u32(0xFFFFFFFF));
    dispatch(properties(kAlly2, {{1060000, 3}}).u32(0xFFFFFFFF));
    ASSERT_EQ(windows().size(), 3u);

    // The party table of the 0xBF party list decides who stays.
    dispatch(members({kAlly, kPlayerSerial}));
    // Deleting a member keeps the mobile but removes its worn item and closes both of its windows.
    // Only kAlly2's window is left.
    dispatch(Pkt(0x1D).u32(kAlly));
    EXPECT_EQ(CObjectManager::FindObject(kAlly), ally) << "a party member stays known";
    EXPECT_EQ(ally->layers[5], nullptr);
    EXPECT_EQ(CObjectManager::FindObject(0x40000110), nullptr);
    ASSERT_EQ(windows().size(), 1u);
    EXPECT_EQ(windows()[0]->Speaker(), stranger);

    // kAlly2 is not in the party, so the delete removes the object and closes its last window.
    dispatch(Pkt(0x1D).u32(kAlly2));
    EXPECT_EQ(CObjectManager::FindObject(kAlly2), nullptr);
    EXPECT_TRUE(windows().empty());
    // Closing windows are settled before the world view is uninstalled.
    CGumpManager::Update();
    testsupport::InstallWorldView(false);
}

} // namespace

namespace {

/** The message line as the mail sees it. */
struct MailLine final : MessengerHost {
    // While installed in the slot, everything the mail sends comes here instead of a real line.
    MailLine() { messengerHostSlot().install(this); }
    ~MailLine() override { messengerHostSlot().install(nullptr); }
    size_t SendCommand(int type, std::u16string_view text) override
    {
        sent.emplace_back(type, std::u16string(text));
        // Returns the byte size of the text as two-byte units plus two. Five characters give 12.
        return text.size() * 2 + 2;
    }
    std::vector<std::pair<int, std::u16string>> sent;
};

} // namespace

TEST_F(ExtendedPackets, ServerMailIsSentAtOnceWithItsAddressAsSenderNumber)
{
    MailLine line;
    // The character and shard names make up the sender's name, "Tessa of Brindle".
    CopyConfigText(loginState().characterName, "Tessa");
    CopyConfigText(ShardName, "Brindle");
    // Sub-command 3 carries four 32-byte fields: address, name, subject and body. They are sent on
    // at once as a single command.
    dispatch(ext(3).field("help@desk", 32).field("Help Desk", 32).field("Stuck", 32).field("I am stuck", 32));
    ASSERT_EQ(line.sent.size(), 1u);
    EXPECT_EQ(line.sent[0].first, 7);
    const std::u16string domain(kMessengerMailDomain);
    // The address is the sender as well, with "@" and the mail domain appended.
    EXPECT_EQ(line.sent[0].second, u"To: <help@desk> \"Help Desk\" (dummy)\r\nFrom: <help@desk@" + domain +
                                       u"> \"Tessa of Brindle\"\r\nSubject: Stuck\r\n\r\nI am stuck");
    // Resets the login state and the shard name so later tests don't inherit them.
    loginState() = LoginState{};
    ShardName[0] = '\0';
}
