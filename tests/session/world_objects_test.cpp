/** @file Entering the world and the world's objects applied: object records, equipment layers, deletes, a login confirm on another connection, seasons, the view during a step, the player's walk, the world's requests. */
#include "client/core/player_files.h"
#include "client/data/seasonal_art.h"
#include "client/net/packet_table.h"
#include "client/world/game_state.h"
#include "client/world/map_view.h"
#include "client/world/tile_data.h"
#include "client/core/config_store.h"
#include "client/data/data_files.h"
#include "tools/formats/world_formats.h"
#include "client/render/world_drawing.h"
#include "client/world/object_manager.h"
#include "client/world/pace_table.h"
#include "client/world/walk.h"
#include "client/world/weather_manager.h"
#include "client/data/map_manager.h"
#include "client/net/packets_status.h"
#include "client/session/status.h"
#include "client/session/walk_services.h"
#include "tests/session/login_fixture.h"
#include "tests/support/packet_handoff.h"
#include "tests/support/slot_check.h"

namespace {

// The defaults these tests mean: no overhead messages show; the weather has nothing to show.
const testsupport::SuiteDefaults kWorldObjectsDefaults("WorldObjects", {"overhead messages", "weather", "system barks"});
// A step refreshes the player's texts over its head, which these tests leave undrawn.
const testsupport::SuiteDefaults kPlayerWalkDefaults("PlayerWalk", {"overhead messages"});
// A step across the seam refreshes the player's texts over its head, which these tests leave undrawn.
const testsupport::SuiteDefaults kSeamMovesDefaults("SeamMoves", {"overhead messages", "weather", "system barks", "effects"});

using testsupport::Bytes;
using testsupport::ServerPacket;

// Adds the "Brindle" session on the fixture's plain connection, gives the player serial 0x101 and
// marks the world entered, so world packets are applied as if in game.
class WorldObjects : public nettest::PlainConnectionWorld {
protected:
    WorldObjects()
    {
        session = &AddServerSession(connection, "Brindle");
        player->SetSerial(0x101);
        WorldEntry().entered = true;
    }

    static void dispatch(const Bytes& packet) { testsupport::HandToHandler(packet); }
    static Bytes unicodeSpeech(uint32_t serial, uint8_t type, const std::u16string& text)
    {
        return testsupport::ScriptedShard::UnicodeSpeechPacket(serial, 400, type, 0x3B2, 3, "enu", "Tessa", text);
    }
    CServerSession* session = nullptr;
};

TEST_F(WorldObjects, ObjectInfoPutsAnItemInTheWorldButNeverThePlayer)
{
    // The checks read back each field the record set, including a negative z.
    dispatch(ServerPacket(PKT_ObjectInfo).bytes({0xC0, 0, 0, 0x11, 0x0E, 0xC4, 0, 7, 0, 101, 0x80, 101, 0xFE, 0x00, 0x21}).done());
    CDynamicObj* object = CObjectManager::FindObject(0x40000011);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->graphic, 0x0EC4);
    EXPECT_EQ(object->amount, 7);
    EXPECT_EQ(object->hue, 0x21);
    EXPECT_EQ(object->z, -2);
    EXPECT_EQ(object->locX, 101);
    // A packet whose flags and length disagree is dropped whole.
    dispatch(ServerPacket(PKT_ObjectInfo).bytes({0x40, 0, 0, 0x12, 0x0E, 0xC4, 0, 101, 0x80, 101, 5}).done());
    EXPECT_EQ(CObjectManager::FindObject(0x40000012), nullptr);
    // This record names the player. The player stays the same object at x 100, so object
    // information never moves it.
    dispatch(ServerPacket(PKT_ObjectInfo).bytes({0, 0, 1, 1, 0x0E, 0xC4, 0, 101, 0, 101, 5}).done());
    EXPECT_EQ(CObjectManager::FindObject(0x101), player);
    EXPECT_EQ(player->locX, 100) << "the player is never moved by object information";
}

TEST_F(WorldObjects, EquipmentOutsideTheLayersIsIgnored)
{
    // Three worn items arrive, on layers 5, 30 and 200. Only layer 5 is kept, and the other two
    // items are never created. The 0x8000 bit in the second graphic makes a hue word follow its
    // layer. The u8(3) before the list is the highlight class read back below.
    dispatch(ServerPacket(PKT_MobileIncoming)
                 .u32(0x202).u16(400).u16(101).u16(101).u8(0).u8(2).u16(0).u8(0).u8(3)
                 .u32(0x40000010).u16(0x1517).u8(5)
                 .u32(0x40000011).u16(0x8000 | 0x1518).u8(30).u16(0x21)
                 .u32(0x40000012).u16(0x1519).u8(200)
                 .u32(0)
                 .done());
    auto* mobile = static_cast<CMobile*>(CObjectManager::FindObject(0x202));
    ASSERT_NE(mobile, nullptr);
    EXPECT_EQ(mobile->GetHighlightClass(), 3);
    ASSERT_NE(mobile->layers[5], nullptr);
    EXPECT_EQ(mobile->layers[5]->GetSerial(), 0x40000010u);
    EXPECT_EQ(CObjectManager::FindObject(0x40000011), nullptr);
    EXPECT_EQ(CObjectManager::FindObject(0x40000012), nullptr);
}

TEST_F(WorldObjects, CorpseEquipmentShowsOnlyTheNamedItemsInsideTheCorpseLookedUpByTheirSerials)
{
    constexpr uint32_t kCorpse = 0x40000020, kOutside = 0x40000021, kInside = 0x40000022, kLater = 0x40000023;
    // item and contained take the low part of the serial: 0x20 here is kCorpse, and 0x22 is
    // kInside.
    ObjectRecord body = item(0x20, 0x2006, 101, 101, 400);
    auto* corpse = static_cast<CCorpse*>(CObjectManager::HandleMove(body));
    ASSERT_NE(corpse, nullptr);
    ASSERT_EQ(corpse->IsCorpse(), 1);
    CObjectManager::HandleMove(item(0x21, 0x1517, 102, 101));
    CObjectManager::HandleContainerItem(contained(0x22, 0x1518, kCorpse));
    // Layer 1 names an item lying on the ground, layer 5 one inside the corpse, and layer 6 one
    // not yet known; a layer of 0 ends the list.
    dispatch(ServerPacket(PKT_CorpseEquipment)
                 .u32(kCorpse)
                 .u8(1).u32(kOutside)
                 .u8(5).u32(kInside)
                 .u8(6).u32(kLater)
                 .u8(0)
                 .done());
    EXPECT_EQ(corpse->LayerItem(1), nullptr) << "an item lying outside the corpse is not worn by it";
    EXPECT_EQ(corpse->LayerItem(5), CObjectManager::FindObject(kInside));
    EXPECT_EQ(corpse->LayerItem(6), nullptr);
    // An item named by the list but arriving later takes its layer when it comes into the corpse.
    CObjectManager::HandleContainerItem(contained(0x23, 0x1519, kCorpse));
    EXPECT_EQ(corpse->LayerItem(6), CObjectManager::FindObject(kLater)) << "an item that comes after the list";

    // Each named item goes while the corpse stays; drawing the corpse reads none of them.
    for (const uint32_t serial : {kOutside, kInside, kLater}) {
        dispatch(ServerPacket(PKT_DeleteObject).u32(serial).done());
        ASSERT_EQ(CObjectManager::FindObject(serial), nullptr);
        (void)WorldDrawing::SpriteOf(*corpse);
    }
    EXPECT_EQ(corpse->LayerItem(5), nullptr);
    EXPECT_EQ(corpse->LayerItem(6), nullptr);
}

TEST_F(WorldObjects, DeletingAPartyMemberKeepsTheMemberAndReleasesItsWornItems)
{
    dispatch(ServerPacket(PKT_MobileIncoming)
                 .u32(0x202).u16(400).u16(101).u16(101).u8(0).u8(2).u16(0).u8(0).u8(3)
                 .u32(0x40000010).u16(0x1517).u8(5)
                 .u32(0x40000011).u16(0x1518).u8(25)
                 .u32(0)
                 .done());
    auto* member = static_cast<CMobile*>(CObjectManager::FindObject(0x202));
    ASSERT_NE(member, nullptr);
    ASSERT_NE(member->layers[25], nullptr);
    // Adding 0x202 to the party makes the delete below keep the mobile itself.
    gumps.party.insert(0x202);
    dispatch(ServerPacket(PKT_DeleteObject).u32(0x202).done());
    ASSERT_EQ(CObjectManager::FindObject(0x202), member) << "a party member stays known";
    for (const size_t layer : {size_t{5}, size_t{25}})
        EXPECT_EQ(member->layers[layer], nullptr) << layer;
    EXPECT_EQ(CObjectManager::FindObject(0x40000010), nullptr);
    EXPECT_EQ(CObjectManager::FindObject(0x40000011), nullptr);
}

TEST_F(WorldObjects, APlayerUpdateStopsTheWeatherOnlyForThePlayer)
{
    WeatherManager::startup();
    // Starts rain, the state the first update must leave alone.
    WeatherManager::HandleWeather(0, 30, 20);
    auto update = [](uint32_t serial) {
        return ServerPacket(PKT_PlayerUpdate)
            .u32(serial).u16(400).u8(0).u16(0).u8(0).u16(40).u16(41).u16(0).u8(2).u8(5)
            .done();
    };
    // The update carries x 40 and y 41. Only the player's serial applies them and stops the
    // weather.
    dispatch(update(0x202));
    EXPECT_EQ(WeatherManager::State().state, WeatherState::kRain) << "another serial changes nothing";
    dispatch(update(0x101));
    EXPECT_EQ(player->locX, 40);
    EXPECT_EQ(WeatherManager::State().state, WeatherState::kNone);
}

TEST_F(WorldObjects, ANewcomerInSightIsAskedForItsName)
{
    auto incoming = [](uint32_t serial, uint16_t graphic, uint8_t flags) {
        return ServerPacket(PKT_MobileIncoming).u32(serial).u16(graphic).u16(101).u16(101).u8(0).u8(2).u16(0).u8(flags)
            .u8(3).u32(0).done();
    };
    // The setting is saved and restored so this test's changes do not leak into others.
    const uint8_t saved = ShowIncomingNames;
    ShowIncomingNames = 1;
    // Only the first sighting of 0x301 asks for a name. The repeat, the hidden 0x302, the player
    // and 0x303 with the setting off send nothing, leaving one request naming 0x301.
    dispatch(incoming(0x301, 400, 0));
    dispatch(incoming(0x301, 400, 0));    // known by now
    dispatch(incoming(0x302, 400, 0x80)); // hidden
    dispatch(incoming(0x101, 400, 0));    // the player
    ShowIncomingNames = 0;
    dispatch(incoming(0x303, 400, 0));
    ShowIncomingNames = saved;
    const std::vector<Bytes> out = sent();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], (Bytes{0x09, 0, 0, 0x03, 0x01}));
}

TEST_F(WorldObjects, ALoginConfirmOnAnotherConnectionOnlyFillsItsRecord)
{
    CClientSock* other = CreateConnection();
    other->Connect(0x7F000001, 2594);
    CServerSession& second = AddServerSession(other, "Farwater");
    // With Farwater current, the confirm is filed to that session's record. The current session is
    // cleared again before the checks.
    SetCurrentServerSession(&second);
    WorldEntry().entered = false;
    dispatch(ServerPacket(PKT_LoginConfirm)
                 .u32(0x555).u32(0).u16(401).u16(40).u16(41).u16(2).u8(3).u8(0).u32(0).u16(0).u16(0).u16(0).u16(0)
                 .bytes(Bytes(6, 0))
                 .done());
    SetCurrentServerSession(nullptr);
    EXPECT_EQ(second.playerSerial, 0x555);
    EXPECT_EQ(second.x, 40);
    EXPECT_EQ(second.savedData["confirmed"], 1);
    EXPECT_TRUE(texts.has("Login confirm on Farwater"));
    EXPECT_FALSE(WorldEntry().entered);
    EXPECT_EQ(player->serial, 0x101u);
    EXPECT_TRUE(sent().empty()) << "no enter-world requests";
}

TEST_F(WorldObjects, ARefusedPickUpPutsTheItemBackAndSeasonsFollowTheirConnection)
{
    dispatch(ServerPacket(PKT_ObjectInfo).u32(0x40000020).u16(0x0E75).u16(101).u16(101).u8(0).done());
    CDynamicObj* bag = CObjectManager::FindObject(0x40000020);
    ASSERT_NE(bag, nullptr);
    // The record describes a knife of 3 taken from the bag; with pickUpPending set, a rejection
    // has something to put back.
    PickUpRecord& record = World().pickUp;
    record = PickUpRecord{};
    record.serial = 0x40000021;
    record.graphic = 0x0EC4;
    record.amount = 3;
    record.x = 20;
    record.y = 30;
    record.container = 0x40000020;
    World().pickUpPending = true;
    dispatch({PKT_PickUpRejected, 0});
    CDynamicObj* knife = CObjectManager::FindObject(0x40000021);
    ASSERT_NE(knife, nullptr);
    EXPECT_EQ(knife->parent, bag) << "back in the container it came from";
    EXPECT_EQ(knife->amount, 3);
    EXPECT_FALSE(World().pickUpPending);
    dispatch({PKT_PickUpRejected, 0});
    EXPECT_EQ(CObjectManager::FindObject(0x40000021), knife) << "nothing pending: nothing happens";

    // Seasons: 5 and above become 0; season 4 needs the setting; another connection keeps its own.
    dispatch({PKT_Season, 2, 1});
    EXPECT_EQ(SeasonValue, 2);
    dispatch({PKT_Season, 9, 1});
    EXPECT_EQ(SeasonValue, 0);
    dispatch({PKT_Season, 4, 1});
    EXPECT_EQ(SeasonValue, 0);
    CClientSock* other = CreateConnection();
    other->Connect(0x7F000001, 2594);
    CServerSession& second = AddServerSession(other, "Farwater");
    SetCurrentServerSession(&second);
    // The other connection's season lands in its saved data, and the shown SeasonValue stays 0.
    dispatch({PKT_Season, 3, 1});
    SetCurrentServerSession(nullptr);
    EXPECT_EQ(second.savedData["season"], 3);
    EXPECT_EQ(SeasonValue, 0);
}

TEST_F(WorldObjects, StepFramesMoveTheViewWithThePlayer)
{
    player->MoveTo(30, 30, 0);
    player->direction = 2; // already facing east: the step moves
    MapManager::CenterX = 30;
    MapManager::CenterY = 30;
    // RequestWalk takes the direction, run flag and a third argument.
    ASSERT_TRUE(RequestWalk(3, 0, true)); // east, walking: four frames a cell
    UpdatePlayerWalk();
    UpdatePlayerWalk();
    using F = testsupport::CountingDraw::Follow;
    // The view follows each frame. The first two frames stay on cell (30, 30) with offsets growing
    // 5 then 11; the fourth lands on (31, 30) with zero offsets and the last field set.
    EXPECT_EQ(draw.follows, (std::vector<F>{{30, 30, 5, 5, false}, {30, 30, 11, 11, false}}));
    EXPECT_EQ(player->inList, 1) << "listed again after each frame";
    UpdatePlayerWalk();
    UpdatePlayerWalk();
    EXPECT_EQ(draw.follows.back(), (F{31, 30, 0, 0, true}));
}

TEST_F(WorldObjects, AStepAcrossTheSeamEndsWithThePlayerOnTheCentreWhicheverComesFirstItsAcknowledgementOrItsLastFrame)
{
    // Past the seam the player stands at x 5120 until the acknowledgement moves the view and
    // everything in it by the wrap width: then at 0, where the centre is.
    for (const bool acknowledgedFirst : {false, true}) {
        SCOPED_TRACE(acknowledgedFirst ? "acknowledged first" : "animated first");
        Walk::State() = WalkState{};
        player->MoveTo(5119, 30, 0);
        player->direction = 2;
        MapManager::CenterX = 5119;
        MapManager::CenterY = 30;
        ASSERT_TRUE(RequestWalk(3, 0, true));
        const uint8_t sequence = Walk::State().queue[0].sequence;
        // Acknowledged first, the four frames then carry the step over the seam. Otherwise the
        // player sits at 5120 until the acknowledgement arrives.
        if (acknowledgedFirst) HandleWalkAck(sequence);
        for (int frame = 0; frame < 4; ++frame) UpdatePlayerWalk();
        if (!acknowledgedFirst) {
            EXPECT_EQ(player->locX, 5120) << "one cell east of the centre, before the seam's shift";
            HandleWalkAck(sequence);
        }
        // Whichever order was taken, the queue is empty and the player stands on the wrapped
        // centre (0, 30).
        EXPECT_EQ(Walk::State().count, 0);
        EXPECT_EQ(MapManager::CenterX, 0);
        EXPECT_EQ(player->locX, 0);
        EXPECT_EQ(player->locY, 30);
    }
}

/**
 * The player at (5119, 30) beside the seam, in winter with the tree canopies off, and around it
 * an object of each kind the view holds placed: an item in a draw list, a tree the winter leaves
 * out of every draw list, a mobile, and a multi with its pieces; the server names the cells past
 * the seam by their wrapped numbers.
 */
class SeamMoves : public WorldObjects {
protected:
    // Graphics for the knife, tree and wall tiles; kShed is the multi index the shed is stored
    // under.
    static constexpr uint16_t kKnife = 0x0EC4, kTree = 0x0CE0, kWall = 0x0006;
    static constexpr int32_t kShed = 5;
    // Builds and loads tile data for the three graphics and stores multi 5 as two wall pieces.
    // SeasonValue 3 with TreeCanopies 0 gives the winter the class comment describes.
    SeamMoves()
    {
        formats::TileDataWriter tiles;
        tiles.item(kKnife, {.name = "knife"});
        tiles.item(kTree, {.flags = 0x20000, .height = 20, .name = "tree"});
        tiles.item(kWall, {.height = 20, .name = "wall"});
        const formats::Bytes bytes = tiles.bytes();
        TileData::LoadFrom(bytes.data(), bytes.size());
        map.install().indexed(FILE_MULTI).add(kShed, formats::encodeMulti({{kWall, 0, 0, 0, 0}, {kWall, 1, 1, 0, 1}}));
        map.open();
        SeasonValue = 3;
        TreeCanopies = 0;
        player->MoveTo(5119, 30, 0);
        player->direction = 2;
        MapManager::CenterX = 5119;
        MapManager::CenterY = 30;
    }
    ~SeamMoves() override
    {
        // Restores season 0 and clears the tile table so later fixtures do not read this one.
        SeasonValue = 0;
        TileData::Clear();
    }
    /** Places the object of the serial at the server's cell (x, y). */
    static CDynamicObj* place(uint32_t serial, uint16_t graphic, uint16_t x, uint16_t y)
    {
        ObjectRecord r;
        r.serial = serial;
        r.graphic = graphic;
        r.x = x;
        r.y = y;
        r.direction = 2;
        return CObjectManager::HandleMove(r);
    }
    static Bytes playerUpdate(uint16_t x, uint16_t y)
    {
        // A 0x20 packet with x and y big-endian at bytes 11–14; the other bytes stay fixed.
        return {0x20, 0, 0, 0x01, 0x01, 0x01, 0x90, 0, 0, 0, 0, static_cast<uint8_t>(x >> 8), static_cast<uint8_t>(x),
                static_cast<uint8_t>(y >> 8), static_cast<uint8_t>(y), 0, 0, 2, 0};
    }
    static Bytes facet(uint8_t index)
    {
        // A 16-byte packet with the facet index at byte 7 and every other byte after the id zero.
        Bytes p(16, 0);
        p[0] = PKT_Id76;
        p[7] = index;
        return p;
    }
};

TEST_F(SeamMoves, EveryWayTheCentreCrossesTheSeamHoldsEveryPlacedObjectAgainBesideThePlayer)
{
    // A facet change releases every listed object (the server sends the new facet's): the
    // objects are placed after it, and the server then puts the player across the seam.
    struct Move {
        const char* label;
        std::function<void()> go;
        // Runs before the objects are placed; by default it does nothing.
        std::function<void()> before = [] {};
    };
    const Move moves[] = {
        {"a step east onto x 0",
         [] {
             // Acknowledges before animating, so the fourth frame finishes the step and moves the
             // centre to x 0.
             ASSERT_TRUE(RequestWalk(3, 0, true));
             HandleWalkAck(Walk::State().queue[0].sequence);
             for (int frame = 0; frame < 4; ++frame) UpdatePlayerWalk();
             ASSERT_EQ(MapManager::CenterX, 0);
         }},
        {"the server putting the player at x 2 (0x20)", [] { dispatch(playerUpdate(2, 30)); }},
        {"the server refusing a step with the player at x 2 (0x21)", [] { dispatch({0x21, 0, 0, 2, 0, 30, 2, 0}); }},
        {"a facet change, then the player put at x 2", [] { dispatch(playerUpdate(2, 30)); },
         [] {
             dispatch(facet(2));
             dispatch(facet(0));
         }},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.label);
        // Each move starts from the same centre and a cleared walk, since the previous move left
        // the centre past the seam.
        Walk::State() = WalkState{};
        MapView::SetCenter(5119, 30, 0);
        player->MoveTo(5119, 30, 0);
        m.before();
        // Server cells: west of the seam at 5117 and 5118, east of it at 1 and 2.
        struct Placed {
            uint32_t serial;
            uint16_t graphic, x, y;
        };
        const Placed placed[] = {{0x40000031, kKnife, 5117, 31}, {0x40000032, kTree, 1, 31}, {0x33, 400, 5118, 29},
                                 {0x40000034, static_cast<uint16_t>(0x4000 + kShed), 2, 28}};
        for (const Placed& p : placed) ASSERT_NE(place(p.serial, p.graphic, p.x, p.y), nullptr);
        ASSERT_EQ(CObjectManager::FindObject(0x40000031)->inList, 1) << "the knife is listed";
        ASSERT_EQ(CObjectManager::FindObject(0x40000032)->inList, 0) << "the winter leaves the tree out of the lists";
        ASSERT_NE(CObjectManager::FindObject(0x40000034)->multiComponents, nullptr);
        // Counts are taken just before the move, so any object let go or lost from the world shows
        // up as a difference.
        const size_t objects = World().objects.count, world = World().world.count, pieces = World().multiComponents.count;
        m.go();
        ASSERT_NE(MapManager::CenterX, 5119);
        // Runs any pending movement before the checks, so every object has reached its final cell.
        CObjectManager::UpdateMovement();
        EXPECT_EQ(World().objects.count, objects) << "an object was let go";
        EXPECT_EQ(World().world.count, world) << "a placed object left the world";
        EXPECT_EQ(World().multiComponents.count, pieces);
        for (const Placed& p : placed) {
            const CDynamicObj* o = CObjectManager::FindObject(p.serial);
            EXPECT_NE(o, nullptr) << "let go: " << std::hex << p.serial;
            if (o == nullptr) continue;
            // HeldCell gives the cell the server's (x, y) should occupy around the new centre, and
            // every placed object must stand there.
            const MapPoint held = MapManager::HeldCell(MapManager::CenterX, MapManager::CenterY, p.x, p.y);
            EXPECT_EQ(o->locX, held.x) << std::hex << p.serial;
            EXPECT_EQ(o->locY, held.y) << std::hex << p.serial;
        }
        // Whatever else is placed (the multi's pieces, the player) stands beside the centre too.
        for (const CObj* o = World().world.head; o != nullptr; o = o->worldLinks.next)
            EXPECT_LE(std::abs(o->locX - MapManager::CenterX), 8) << "graphic " << o->graphic << " at " << o->locX;
        for (const CObj* o = World().multiComponents.head; o != nullptr; o = o->multiCompLinks.next)
            EXPECT_EQ(o->offMap, 0) << "a piece left the map at " << o->locX;
        // Deletes the placed objects so the next move starts from the same counts.
        for (const Placed& p : placed)
            if (CObjectManager::FindObject(p.serial) != nullptr) CObjectManager::DeleteObject(p.serial);
    }
}

TEST_F(SeamMoves, AFacetOrSeasonChangeLetsGoTheObjectsOutOfTheDrawListsAsTheListedOnes)
{
    const struct {
        const char* label;
        Bytes packet;
    } changes[] = {
        {"a facet change", facet(2)},
        {"a season change", {PKT_Season, 0, 1}},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.label);
        // Both objects are placed fresh in each round, and the tree starts out of the draw lists.
        ASSERT_NE(place(0x40000041, kKnife, 5117, 31), nullptr);
        ASSERT_NE(place(0x40000042, kTree, 5118, 31), nullptr);
        ASSERT_EQ(CObjectManager::FindObject(0x40000042)->inList, 0) << "the winter leaves the tree out of the lists";
        dispatch(c.packet);
        EXPECT_EQ(CObjectManager::FindObject(0x40000041), nullptr) << "the listed knife stays";
        EXPECT_EQ(CObjectManager::FindObject(0x40000042), nullptr) << "the unlisted tree stays";
        // The player survives the change and stays on the map.
        EXPECT_NE(World().player, nullptr);
        EXPECT_EQ(World().player->offMap, 0);
        // Facet 0 and winter are restored so the next change starts from the fixture's settings;
        // anything left is deleted.
        dispatch(facet(0));
        SeasonValue = 3;
        for (uint32_t serial : {0x40000041u, 0x40000042u})
            if (CObjectManager::FindObject(serial) != nullptr) CObjectManager::DeleteObject(serial);
    }
}

/** The player's walk over the network's walk services: the player at (30, 30) facing east on flat ground. */
/** The walk's view of the pointer and the sound: settable, and the fall sounds it was asked to play. */
class FakeWalkClient final : public WalkClient {
public:
    // nearCenter decides whether a step asked with run -1 runs, and each sound request is recorded
    // for the fall check.
    bool PointerNearCenter() override { return nearCenter; }
    void PlaySoundIfOn(int32_t sound) override { sounds.push_back(sound); }
    bool nearCenter = true;
    std::vector<int32_t> sounds;
};

// Installs the fake walk client and puts the player and centre at (30, 30, 0) facing east. The
// destructor removes the client, resets the pace table and ends any follow.
class PlayerWalk : public WorldObjects {
protected:
    FakeWalkClient client;
    PlayerWalk()
    {
        walkClientSlot().install(&client);
        player->MoveTo(30, 30, 0);
        player->direction = 2;
        MapManager::CenterX = 30;
        MapManager::CenterY = 30;
        MapManager::CenterZ = 0;
    }
    ~PlayerWalk() override
    {
        walkClientSlot().reset();
        PaceTable::Reset();
        Game().following = false;
    }
    size_t sentWithId(uint8_t id)
    {
        // Counts the sent packets whose first byte is the id.
        size_t n = 0;
        for (const Bytes& packet : sent())
            n += packet[0] == id ? 1 : 0;
        return n;
    }
    // A walk acknowledgement for the sequence.
    static Bytes ack(uint8_t sequence) { return {0x22, sequence, 0}; }
    /** Packet 0x20: the player put at (x, y, z) facing east. */
    Bytes playerUpdate(uint16_t x, uint16_t y, int8_t z)
    {
        // Fixed bytes up to offset 10, then x and y big-endian, two zeros, direction 2 and z.
        Bytes p = {0x20, 0, 0, 0x01, 0x01, 0x01, 0x90, 0, 0, 0, 0};
        p.insert(p.end(), {static_cast<uint8_t>(x >> 8), static_cast<uint8_t>(x), static_cast<uint8_t>(y >> 8),
                           static_cast<uint8_t>(y), 0, 0, 2, static_cast<uint8_t>(z)});
        return p;
    }
    /** Frames until the player's cell changes (at most 20). */
    int framesToMove()
    {
        // Gives the frame number on which the player's cell changed, or -1 if 20 frames pass
        // without a move.
        const int32_t x = player->locX, y = player->locY;
        for (int frame = 1; frame <= 20; ++frame) {
            UpdatePlayerWalk();
            if (player->locX != x || player->locY != y)
                return frame;
        }
        return -1;
    }
};

TEST_F(PlayerWalk, APlayerUpdateAnswersTheResyncSoThatTheNextDesyncAsksAgain)
{
    for (int desync = 1; desync <= 2; ++desync) {
        // Acknowledging sequence 0x77, which no queued step has, makes the client send one 0x22
        // resync. The count of 0x22 packets therefore equals the round number.
        ASSERT_TRUE(RequestWalk(3, 0, true)) << desync;
        dispatch(ack(0x77)); // no step has this sequence
        EXPECT_EQ(sentWithId(0x22), static_cast<size_t>(desync)) << "a resync for every desync";
        EXPECT_TRUE(Walk::State().resyncSent);
        EXPECT_FALSE(RequestWalk(3, 0, true)) << "blocked until the server puts the player somewhere";
        // The player update clears both the resync flag and the block, so the second round's
        // desync asks again.
        dispatch(playerUpdate(30, 30, 0));
        EXPECT_FALSE(Walk::State().resyncSent) << desync;
        EXPECT_FALSE(Walk::State().blocked);
    }
    // A rejected step (0x21) unblocks the walk but answers no resync.
    ASSERT_TRUE(RequestWalk(3, 0, true));
    dispatch(ack(0x78));
    // The rejection unblocks the walk, but resyncSent stays set.
    dispatch({0x21, 0, 0, 30, 0, 30, 2, 0});
    EXPECT_FALSE(Walk::State().blocked);
    EXPECT_TRUE(Walk::State().resyncSent);
}

TEST_F(PlayerWalk, StepsTakeThePaceOfTheBodyAndAdvanceTheFramesItIsDrawnFrom)
{
    // The table holds two entries per body, the walk pace then the run pace, with 4 frames for
    // every body but 400.
    std::vector<uint8_t> pace(2 * PaceTable::kBodies, 4);
    pace[2 * 400] = 6; // body 400 walks a cell in 6 frames and runs it in 3
    pace[2 * 400 + 1] = 3;
    PaceTable::LoadFrom(pace.data(), pace.size());
    // From frame 3, the first step frame gives 4. framesToMove counts 5 more, so 6 frames in all,
    // ending at 3 + 6 = 9.
    player->idle = 1;
    player->walkFrame = 3;

    ASSERT_TRUE(RequestWalk(3, 0, true));
    UpdatePlayerWalk();
    EXPECT_EQ(player->idle, 0) << "walking";
    EXPECT_EQ(player->walkFrame, 4);
    EXPECT_EQ(framesToMove(), 5) << "the sixth frame ends the step";
    EXPECT_EQ(player->walkFrame, 9) << "one walk frame per step frame";
    // Sequence 0 acknowledges the first step. With nothing queued, the next frame stands the
    // player and returns walkFrame to 3.
    dispatch(ack(0));
    EXPECT_EQ(Walk::State().count, 0);
    player->walkFrame = 7;
    UpdatePlayerWalk();
    EXPECT_EQ(player->idle, 1) << "standing once no step is queued";
    EXPECT_EQ(player->walkFrame, 3);

    // A step asked with run -1 runs while the pointer lies outside the walk ellipse.
    client.nearCenter = false;
    ASSERT_TRUE(RequestWalk(3, -1, true));
    const std::vector<Bytes> all = sent();
    // The step packet's direction byte is 2 with the 0x80 run bit, and the run pace of 3 frames
    // applies.
    ASSERT_EQ(all.back()[0], 0x02);
    EXPECT_EQ(all.back()[1], 2 | 0x80);
    EXPECT_EQ(framesToMove(), 3);
    client.nearCenter = true;
    // Sequence 1 acknowledges the running step. With the pointer near the centre again, the next
    // step walks and its byte is plain 2.
    dispatch(ack(1));
    ASSERT_TRUE(RequestWalk(3, -1, true));
    EXPECT_EQ(sent().back()[1], 2);
}

TEST_F(PlayerWalk, WhileTheServerLeadsAStepWaitsForItsAcknowledgementAndAFallSaysOuch)
{
    const std::vector<int32_t>& sounds = client.sounds;
    CObjectManager::HandleMove(mobile(0x22, 400, 33, 30));
    // While the player follows 0x22, the game records the follow and the player's own following
    // field stays 0.
    ApplyFollow(FollowPacket{.follower = 0x0101, .followed = 0x22});
    ASSERT_TRUE(Game().following);
    EXPECT_EQ(player->following, 0) << "the player's own follow state is the world view's";

    ASSERT_TRUE(RequestWalk(3, 0, true));
    const int32_t frame = player->walkFrame;
    // While following, frames do not advance the step until it is acknowledged; after the
    // acknowledgement it takes the default 4 frames.
    for (int i = 0; i < 3; ++i)
        UpdatePlayerWalk();
    EXPECT_EQ(player->walkFrame, frame) << "not shown before it is acknowledged";
    EXPECT_EQ(Walk::State().framesDone, 0);
    dispatch(ack(0));
    EXPECT_EQ(framesToMove(), 4);

    // Off a ledge 30 high: the fall lengthens the step and ends in "ouch!" and a fall sound.
    ApplyFollow(FollowPacket{});
    EXPECT_FALSE(Game().following);
    player->MoveTo(31, 30, 30);
    MapManager::CenterX = 31;
    MapManager::CenterZ = 30;
    ASSERT_TRUE(RequestWalk(3, 0, true));
    // A fall of 30 adds 30 / 11 = 2, times 2, giving 4 + 4 = 8 frames. One sound between 340 and
    // 344 is asked for.
    EXPECT_EQ(framesToMove(), 4 + 30 / 11 * 2);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_GE(sounds[0], 340);
    EXPECT_LE(sounds[0], 344);
}

TEST_F(WorldObjects, UsesAndPickUpsFromTheWorldGoOutOnTheConnection)
{
    dispatch(ServerPacket(PKT_ObjectInfo).u32(0x40000020).u16(0x0E75).u16(101).u16(101).u8(0).done());
    dispatch(ServerPacket(PKT_ObjectInfo).u32(0x40000021).u16(0x0EC4).u16(102).u16(101).u8(0).done());
    // Double-clicking the bag sends a use naming its serial. Picking up the knife sends its serial
    // followed by a two-byte 1; other packets are filtered out.
    CObjectManager::DoubleClick(CObjectManager::FindObject(0x40000020));
    CObjectManager::GetObject(CObjectManager::FindObject(0x40000021), 0);
    std::vector<Bytes> out;
    for (const Bytes& p : sent())
        if (p[0] == PKT_UseObject || p[0] == PKT_PickUpItem)
            out.push_back(p);
    EXPECT_EQ(out, (std::vector<Bytes>{{PKT_UseObject, 0x40, 0, 0, 0x20}, {PKT_PickUpItem, 0x40, 0, 0, 0x21, 0, 1}}));
}

} // namespace
