/** @file Tests of the object manager: records, look-up, container items, movement, the world reset, pick-up and use. */
#include "client/world/object_manager.h"
#include "client/world/pace_table.h"
#include "client/world/path_manager.h"
#include "client/world/tile_data.h"
#include "tests/support/temp_dir.h"
#include "tests/support/terrain_fixtures.h"
#include "tests/world/world_test_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace testsupport;

// The world fixture supplies the player, the world clock and the recorders for gumps, net and draw
// that these tests read.
class ObjectManagerTest : public WorldTest {};

TEST_F(ObjectManagerTest, RecordsMakeTheClassTheirGraphicAsksFor)
{
    struct Case {
        const char* name;
        ObjectRecord record;
        int corpse, map, container, mobile;
    };
    // A corpse graphic and a mobile count as containers too.
    const Case cases[] = {
        {"corpse", item(1, 0x2006), 1, 0, 1, 0},   {"map", item(2, G_MAP), 0, 1, 0, 0},
        {"container", item(3, G_BACKPACK), 0, 0, 1, 0}, {"generic", item(4, G_KNIFE), 0, 0, 0, 0},
        {"mobile", mobile(5, 17, 101, 101), 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        CDynamicObj* o = CObjectManager::HandleMove(c.record);
        ASSERT_NE(o, nullptr) << c.name;
        EXPECT_EQ(CObjectManager::FindObject(c.record.serial), o) << c.name;
        EXPECT_EQ(o->IsCorpse(), c.corpse) << c.name;
        EXPECT_EQ(o->IsMapItem(), c.map) << c.name;
        EXPECT_EQ(o->IsContainer(), c.container) << c.name;
        EXPECT_EQ(o->IsMobile(), c.mobile) << c.name;
        EXPECT_EQ(o->offMap, 0) << c.name;
    }
    EXPECT_EQ(World().objects.count, 6u); // each once, and the player
    EXPECT_EQ(CObjectManager::FindObject(kPlayerSerial), player);
    // A serial never sent finds nothing.
    EXPECT_EQ(CObjectManager::FindObject(0x12345), nullptr);
}

TEST_F(ObjectManagerTest, AnUpdateMovesTheItemAndNormalizesItsHue)
{
    ObjectRecord r = item(7, G_KNIFE, 101, 101);
    CDynamicObj* o = CObjectManager::HandleMove(r);
    r.x = 103;
    // The stored hue is not the record's raw value: 0x0BB8 comes back as 1.
    r.hue = 0x0BB8;
    // Status flag 0x20 makes the item movable.
    r.statusFlags = 0x20;
    EXPECT_EQ(CObjectManager::HandleMove(r), o);
    EXPECT_EQ(o->locX, 103);
    EXPECT_EQ(o->hue, 1);
    EXPECT_EQ(o->IsMovable(), 1);
    // The world holds the item and the player, since the update moved the item and made no second
    // one.
    EXPECT_EQ(World().world.count, 2u);
    // Moved out of the update range: released in the same call.
    r.x = 100 + 19;
    EXPECT_EQ(CObjectManager::HandleMove(r), nullptr);
    EXPECT_EQ(CObjectManager::FindObject(r.serial), nullptr);
    // A new item 20 cells away is never kept, so the call returns null.
    EXPECT_EQ(CObjectManager::HandleMove(item(8, G_KNIFE, 80, 100)), nullptr);
}

TEST_F(ObjectManagerTest, CoordinatesWrapOnlyNearTheSeam)
{
    const int32_t w = MapManager::WrapWidth();
    MapManager::CenterX = 5;
    player->MoveTo(5, 100, 0);
    // With the centre at 5, x w-3 lies just across the seam and wraps to -3.
    CDynamicObj* o = CObjectManager::HandleMove(item(9, G_KNIFE, w - 3, 100));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->locX, -3);
    // With the centre outside the wrap width nothing wraps (and the item is far away).
    MapManager::CenterX = w + 10;
    player->MoveTo(w + 10, 100, 0);
    // Without wrapping, x 3 is far from w+10, so the item is refused.
    EXPECT_EQ(CObjectManager::HandleMove(item(10, G_KNIFE, 3, 100)), nullptr);
}

TEST_F(ObjectManagerTest, MobileStepsQueueAndPlay)
{
    // Twenty pace entries, each pairing 4 and 2; the test reads 4 as the walk pace.
    const formats::Bytes pace = formats::encodePaceTable(std::vector<std::pair<int8_t, int8_t>>(20, {4, 2}));
    PaceTable::LoadFrom(pace.data(), pace.size());
    auto* m = static_cast<CMobile*>(CObjectManager::HandleMove(mobile(0x20, 17, 101, 101, 2)));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->queueCount, 0); // the record equals the mobile
    CObjectManager::HandleMove(mobile(0x20, 17, 102, 101, 2));
    CObjectManager::HandleMove(mobile(0x20, 17, 102, 101, 2)); // equal to the last queued step
    EXPECT_EQ(m->queueCount, 1);
    // The first pass takes the queued step, placing the mobile on 102 with one of its 4 frames
    // spent.
    CObjectManager::UpdateMovement();
    EXPECT_EQ(m->locX, 102);
    EXPECT_EQ(m->framesLeft, 3); // walk pace 4, one frame passed
    // The drawn offset shrinks with the frames left: 22 × 3 / 4 = 16 pixels.
    EXPECT_EQ(m->stepOffsetX, 22 * 3 / 4); // direction 2: down and right
    EXPECT_EQ(m->stepOffsetY, 22 * 3 / 4);
    // Three more frames reach zero frames left and zero offset.
    for (int i = 0; i < 3; ++i) CObjectManager::UpdateMovement();
    EXPECT_EQ(m->framesLeft, 0);
    EXPECT_EQ(m->stepOffsetX, 0);
    // Two cells at once: a jump with no step frames; the direction byte's high bits never index a table.
    CObjectManager::HandleMove(mobile(0x20, 17, 104, 103, 0x7A));
    CObjectManager::UpdateMovement();
    EXPECT_EQ(m->locX, 104);
    EXPECT_EQ(m->framesLeft, 0);
    // The jump keeps the direction byte 0x7A as given.
    EXPECT_EQ(m->direction, 0x7A);
    // A full queue places the mobile at once.
    for (int i = 1; i <= 4; ++i) CObjectManager::HandleMove(mobile(0x20, 17, 104 + i, 103, 2));
    EXPECT_EQ(m->queueCount, 4);
    // A fifth record empties the queue and puts the mobile straight on 110,105 with one frame
    // left. The test expects direction 2 from the record's 0x82.
    CObjectManager::HandleMove(mobile(0x20, 17, 110, 105, 0x82));
    EXPECT_EQ(m->queueCount, 0);
    EXPECT_EQ(m->locX, 110);
    EXPECT_EQ(m->locY, 105);
    EXPECT_EQ(m->framesLeft, 1);
    EXPECT_EQ(m->direction, 2);
    // Restores the shared pace table for other tests.
    PaceTable::Reset();
}

TEST_F(ObjectManagerTest, AStepIsDrawnAtTheHeightOfTheBridgeItCrossesOrOfItsFall)
{
    const formats::Bytes pace = formats::encodePaceTable(std::vector<std::pair<int8_t, int8_t>>(20, {4, 2}));
    PaceTable::LoadFrom(pace.data(), pace.size());
    // A bridge of height 8 sloping down toward direction 2: its top (half its height) is 4.
    constexpr uint16_t kBridge = 0x0F00;
    TileData::MutableItem(kBridge).flags = 0x400 | 0x40000000;
    TileData::MutableItem(kBridge).height = 8;
    // The bridge stands on the cell the mobile steps onto.
    CObjectManager::HandleMove(item(0x300, kBridge, 102, 101));
    auto* m = static_cast<CMobile*>(CObjectManager::HandleMove(mobile(0x30, 17, 101, 101, 2)));
    ASSERT_NE(m, nullptr);
    // The step's record ends at height 4, the bridge top.
    CObjectManager::HandleMove([] {
        ObjectRecord r = mobile(0x30, 17, 102, 101, 2);
        r.z = 4;
        return r;
    }());
    // Frames left 3 (seen on the cell it leaves), then 2, 1 and 0 on the bridge, walked backwards.
    std::vector<int32_t> heights;
    for (int i = 0; i < 4; ++i) {
        CObjectManager::UpdateMovement();
        heights.push_back(m->drawZ);
    }
    // The first two passes draw at 0; the next two climb by 2 to the top at 4.
    EXPECT_EQ(heights, (std::vector<int32_t>{0, 0, 2, 4}));

    // A fall of 30: 4 + (30 / 11) x 2 = 8 frames a tile, held for two frames, then down evenly.
    const auto at = [](int32_t x, int32_t z) {
        ObjectRecord r = mobile(0x30, 17, x, 101, 2);
        r.z = static_cast<int8_t>(z);
        return r;
    };
    // From 102 to 105 is three cells, so this is a jump with no step frames.
    CObjectManager::HandleMove(at(105, 30));
    CObjectManager::UpdateMovement(); // a jump: no step frames
    EXPECT_EQ(m->drawZ, 30);
    // A one-cell step down from 30 to 0 takes the 8 frames worked out above.
    CObjectManager::HandleMove(at(106, 0));
    heights.clear();
    for (int i = 0; i < 8; ++i) {
        CObjectManager::UpdateMovement();
        heights.push_back(m->drawZ);
    }
    // After the two held frames, the remaining six drop 30 evenly, 5 a frame.
    EXPECT_EQ(heights, (std::vector<int32_t>{30, 30, 25, 20, 15, 10, 5, 0}));
    PaceTable::Reset();
}

TEST_F(ObjectManagerTest, WithoutAClockOfItsOwnTheWorldRunsOnThePlatformsClock)
{
    // As in the running client: a mobile that stopped falls idle after two seconds of the platform's time.
    World().clock = nullptr;
    install.platformClock().setTick(50000);
    auto* m = static_cast<CMobile*>(CObjectManager::HandleMove(mobile(0x21, 17, 101, 101)));
    // Exactly 2000 ms later the mobile is not yet idle; it turns idle only past 2000.
    install.platformClock().advance(2000);
    CObjectManager::UpdateMovement();
    EXPECT_EQ(m->idle, 0);
    install.platformClock().advance(1);
    CObjectManager::UpdateMovement();
    EXPECT_EQ(m->idle, 1);
    // An idle mobile's walk frame reads 3.
    EXPECT_EQ(m->walkFrame, 3);
}

TEST_F(ObjectManagerTest, MobilesFallIdleAndLeaveTheRange)
{
    auto* m = static_cast<CMobile*>(CObjectManager::HandleMove(mobile(0x21, 17, 101, 101)));
    auto* friendly = static_cast<CMobile*>(CObjectManager::HandleMove(mobile(0x22, 17, 102, 101)));
    // Party membership is what keeps 0x22 when it leaves the range.
    gumps.party.insert(0x22);
    // 2001 ms is one past the idle threshold.
    worldClock.advance(2001);
    CObjectManager::UpdateMovement();
    EXPECT_EQ(m->idle, 1);
    EXPECT_EQ(m->walkFrame, 3);
    // The player walks away: the stranger goes, the party member is kept off the map.
    player->MoveTo(130, 100, 0);
    CObjectManager::UpdateMovement();
    EXPECT_EQ(CObjectManager::FindObject(0x21), nullptr);
    EXPECT_EQ(CObjectManager::FindObject(0x22), friendly);
    EXPECT_EQ(friendly->offMap, 1);
    // The kept member is off the map and not live, yet still found by serial.
    EXPECT_EQ(friendly->live, 0);
    // Back in range the member's record puts it on the map again where it stands now, and it moves.
    player->MoveTo(100, 100, 0);
    CObjectManager::HandleMove(mobile(0x22, 17, 104, 101));
    CObjectManager::UpdateMovement();
    EXPECT_EQ(friendly->offMap, 0);
    EXPECT_EQ(friendly->live, 1);
    EXPECT_NE(friendly->inList, 0);
    EXPECT_EQ(friendly->locX, 104);
    CObjectManager::HandleMove(mobile(0x22, 17, 103, 101));
    CObjectManager::UpdateMovement();
    // The member, back on the map, takes the next step as well.
    EXPECT_EQ(friendly->locX, 103);
}

TEST_F(ObjectManagerTest, AFigureAtRestHoldsItsPoseWhileItsFrameCounterRunsAndALightInTheRightHandWalksWithTheLight)
{
    struct Case {
        const char* name;
        uint16_t body;
        int32_t lightLayer; // 0: nothing held
        bool counterRuns;   // the frame counter advances each tick at rest
        bool poseChanges;   // the action and frame shown at rest change from tick to tick
        int32_t walkAction; // the action shown while it walks
    };
    // Only a light in the right hand changes the walk action, to 2; a light in the left hand keeps
    // the counter running at rest; the creature body 13 also changes pose at rest.
    const Case cases[] = {
        {"human, light in the left hand", 400, 2, true, false, 0},
        {"human, light in the right hand", 400, 1, false, false, 2},
        {"human, empty hands", 400, 0, false, false, 0},
        {"creature that moves at rest", 13, 0, true, true, 0},
    };
    // Each case takes fresh serials so no mobile or candle of an earlier case is reused.
    uint32_t serial = 0x30;
    for (const Case& c : cases) {
        auto* m = static_cast<CMobile*>(CObjectManager::HandleMove(mobile(++serial, c.body, 101, 101)));
        // The candle is equipped on the case's layer.
        if (c.lightLayer != 0) CObjectManager::HandleMove(item(++serial, G_CANDLE))->EquipOn(m, c.lightLayer);
        int32_t act = 0, frame = 0;
        m->StateAction(act, frame);
        EXPECT_EQ(act, c.walkAction) << c.name;
        // Falling idle changes the pose even on the resting step's counter: the figure is listed again.
        m->walkFrame = 3;
        const int addsBefore = draw.adds;
        worldClock.advance(2001);
        CObjectManager::UpdateMovement();
        ASSERT_EQ(m->idle, 1) << c.name;
        EXPECT_GT(draw.adds, addsBefore) << c.name;
        std::set<std::pair<int32_t, int32_t>> poses;
        std::set<int32_t> counters;
        // Four more ticks show whether the counter runs and whether the shown pose changes at
        // rest.
        for (int i = 0; i < 4; ++i) {
            CObjectManager::UpdateMovement();
            m->StateAction(act, frame);
            poses.insert({act, frame});
            counters.insert(m->walkFrame);
        }
        EXPECT_EQ(counters.size() > 1, c.counterRuns) << c.name;
        EXPECT_EQ(poses.size() > 1, c.poseChanges) << c.name;
        // Released so the next case's mobile stands alone at 101,101.
        m->Release();
    }
}

TEST_F(ObjectManagerTest, APartyMemberKeptOffTheMapGoesWithTheWorldAndOneInViewStaysDrawnOverAMapChange)
{
    auto* kept = static_cast<CMobile*>(CObjectManager::HandleMove(mobile(0x22, 17, 102, 101)));
    auto* near = static_cast<CMobile*>(CObjectManager::HandleMove(mobile(0x23, 17, 101, 102)));
    gumps.party = {0x22, 0x23};
    // At 130 both members are out of range and are kept off the map, no longer live.
    player->MoveTo(130, 100, 0);
    CObjectManager::UpdateMovement();
    ASSERT_EQ(kept->live, 0);
    player->MoveTo(100, 100, 0);

    // The map change's purge takes every listed item; the member in view is listed again and moves.
    DrawMapThingie::PurgeAll();
    // The purge unlists even the member in view.
    ASSERT_EQ(near->inList, 0);
    CObjectManager::HandleMove(mobile(0x23, 17, 101, 103));
    // Twenty passes are enough to finish the step, so the member must be listed again.
    for (int i = 0; i < 20; ++i) CObjectManager::UpdateMovement();
    EXPECT_NE(near->inList, 0) << "a member on the map is drawn";
    EXPECT_EQ(near->locY, 103);

    // A world reset takes the member kept off the map: the next mobile of its serial is made anew.
    CObjectManager::DeleteAllButPlayer();
    EXPECT_EQ(CObjectManager::FindObject(0x22), nullptr);
    // With the party cleared, the new 0x22 is a plain mobile and must be made on the map.
    gumps.party.clear();
    CDynamicObj* again = CObjectManager::HandleMove(mobile(0x22, 17, 101, 101));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->offMap, 0);
    EXPECT_NE(again->inList, 0);
}

TEST_F(ObjectManagerTest, FollowingSearchesAPathOnceTheMobileIsMoreThanThreeCellsAway)
{
    testsupport::TempDir dir;
    testsupport::WalkMap map(dir.path());
    map.fillLand(0, 0, 15, 63, 0); // cells past x 15 have no land: nothing walks there
    map.open();
    // The path manager is started over the walk map opened just above.
    PathManager::startup();
    MapManager::CenterX = MapManager::CenterY = 4;
    player->MoveTo(4, 4, 0);
    player->following = 1;
    player->followedSerial = 0x25;
    CObjectManager::HandleMove(mobile(0x25, 17, 7, 4));
    EXPECT_FALSE(PathManager::State().active); // within 3 cells
    CObjectManager::HandleMove(mobile(0x25, 17, 8, 4));
    // 8 - 4 = 4 cells, past the three allowed, so a path search begins.
    ASSERT_TRUE(PathManager::State().active);
    // The goal lies within one cell of the followed mobile.
    EXPECT_NEAR(PathManager::State().goal->x, 8, 1);
    EXPECT_EQ(PathManager::State().current->x, 4);
    // x 20 lies past the land that ends at 15, so the search fails, stops and reports it.
    CObjectManager::HandleMove(mobile(0x25, 17, 20, 4));
    EXPECT_FALSE(PathManager::State().active);
    EXPECT_EQ(gumps.messages, std::vector<std::string>{"Can't get there (follow)"});
    // Stops the path manager and closes the map so later tests see neither.
    PathManager::shutdown();
    map.close();
}

TEST_F(ObjectManagerTest, ContainerItemsThatWouldBreakTheChainAreIgnored)
{
    CDynamicObj* pack = CObjectManager::HandleMove(item(0x30, G_BACKPACK));
    CDynamicObj* inner = CObjectManager::HandleContainerItem(contained(0x31, G_BACKPACK, pack->serial));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->parent, pack);
    EXPECT_TRUE(inner->IsInside(pack));
    struct Case {
        const char* name;
        ContainerItemRecord record;
    };
    // An unknown holder, a non-container holder, the item itself, and the item's own holder. The
    // last would put the pack inside the backpack it already holds, closing a loop.
    const Case refused[] = {
        {"unknown container", contained(0x40, G_KNIFE, 0x77777777)},
        {"not a container", contained(0x41, G_KNIFE, CObjectManager::HandleMove(item(0x32, G_KNIFE))->serial)},
        {"itself", contained(0x31, G_KNIFE, inner->serial)},
        {"its holder", contained(0x30, G_KNIFE, inner->serial)},
    };
    for (const Case& c : refused) EXPECT_EQ(CObjectManager::HandleContainerItem(c.record), nullptr) << c.name;
    // An item record carrying the player's serial is refused, and the player stays as it was.
    ContainerItemRecord asPlayer = contained(0, G_KNIFE, pack->serial);
    asPlayer.serial = kPlayerSerial;
    EXPECT_EQ(CObjectManager::HandleContainerItem(asPlayer), nullptr);
    EXPECT_EQ(CObjectManager::FindObject(kPlayerSerial), player);
    EXPECT_EQ(CObjectManager::FindObject(0x31 | kItemSerialBit), inner);
    // The same serial again replaces the old item; a mobile is a container too.
    CDynamicObj* again = CObjectManager::HandleContainerItem(contained(0x31, G_KNIFE, pack->serial, 3, 4));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(CObjectManager::FindObject(0x31 | kItemSerialBit), again);
    EXPECT_EQ(again->locX, 3);
    // The player, as a mobile, accepts an item directly.
    EXPECT_NE(CObjectManager::HandleContainerItem(contained(0x33, G_KNIFE, kPlayerSerial)), nullptr);
}

TEST_F(ObjectManagerTest, ContainersNestNoDeeperThanTheMostLevelsAndDeeplyNestedOnesGoWithoutRecursion)
{
    // The server's records: a container in each, the one past the most levels refused.
    uint32_t holder = CObjectManager::HandleMove(item(0x1000, G_BACKPACK))->serial;
    // Each level's backpack goes into the previous one, reaching exactly kMostNesting levels.
    for (uint32_t level = 1; level <= CObjectManager::kMostNesting; ++level) {
        CDynamicObj* next = CObjectManager::HandleContainerItem(contained(0x1000 + level, G_BACKPACK, holder));
        ASSERT_NE(next, nullptr) << "level " << level;
        holder = next->serial;
    }
    // One level more is refused, and nothing of that serial is made.
    EXPECT_EQ(CObjectManager::HandleContainerItem(contained(0x2000, G_KNIFE, holder)), nullptr);
    EXPECT_EQ(CObjectManager::FindObject(0x2000 | kItemSerialBit), nullptr);
    // Deleting the outermost backpack must take the whole chain with it.
    ASSERT_TRUE(CObjectManager::DeleteObject(0x1000 | kItemSerialBit));

    // Nested far deeper by hand (each made outside the last), all let go with the outermost.
    constexpr uint32_t kLevels = 30000;
    CDynamicObj* inner = CObjectManager::HandleMove(item(0x3000, G_BACKPACK));
    for (uint32_t level = 1; level < kLevels; ++level) {
        CDynamicObj* outer = CObjectManager::HandleMove(item(0x3000 + level, G_BACKPACK));
        ASSERT_NE(outer, nullptr);
        // Each existing backpack goes into a newly made one, so the last one made is outermost,
        // 30000 levels above 0x3000.
        inner->AddToContainer(static_cast<CContainerObj*>(outer), 0, 0, 0);
        inner = outer;
    }
    ASSERT_TRUE(CObjectManager::DeleteObject(inner->serial));
    // Deleting the outermost must also have freed the innermost at the bottom.
    EXPECT_EQ(CObjectManager::FindObject(0x3000 | kItemSerialBit), nullptr);
}

TEST_F(ObjectManagerTest, AnItemLeavingItsContainerByPickUpOrDeletionIsShownGone)
{
    CDynamicObj* pack = CObjectManager::HandleMove(item(0x60, G_BACKPACK));
    CObjectManager::HandleContainerItem(contained(0x61, G_KNIFE, pack->serial));
    CObjectManager::HandleContainerItem(contained(0x62, G_KNIFE, pack->serial));
    gumps.contentsChanged.clear();
    // An amount of 0 on a single item picks it up, and the pack is reported changed once.
    CObjectManager::GetObject(CObjectManager::FindObject(0x61 | kItemSerialBit), 0);
    EXPECT_EQ(gumps.contentsChanged, std::vector<uint32_t>{pack->serial}) << "picked up";
    EXPECT_TRUE(CObjectManager::DeleteObject(0x62 | kItemSerialBit));
    // Deletion reports the pack again, and the pack ends up empty.
    EXPECT_EQ(gumps.contentsChanged, (std::vector<uint32_t>{pack->serial, pack->serial})) << "deleted";
    EXPECT_EQ(static_cast<CContainerObj*>(pack)->contents.count, 0u);
}

TEST_F(ObjectManagerTest, WorldResetKeepsThePlayerAndItsHighLayers)
{
    CObjectManager::HandleMove(item(0x50, G_KNIFE));
    CObjectManager::HandleMove(mobile(0x51, 17, 101, 102));
    CDynamicObj* pack = CObjectManager::HandleMove(item(0x52, G_BACKPACK));
    CDynamicObj* bank = CObjectManager::HandleMove(item(0x53, G_BACKPACK));
    // The backpack goes on layer 21 and the second backpack, the bank, on layer 29.
    pack->EquipOn(player, 21);
    bank->EquipOn(player, 29);
    CObjectManager::HandleContainerItem(contained(0x54, G_KNIFE, bank->serial));
    // An item put inside the player itself belongs to the world that goes.
    CObjectManager::HandleContainerItem(contained(0x55, G_KNIFE, kPlayerSerial));
    CObjectManager::DeleteAllButPlayer();
    EXPECT_EQ(CObjectManager::FindObject(0x55 | kItemSerialBit), nullptr);
    EXPECT_EQ(player->contents.count, 0u);
    EXPECT_EQ(World().world.count, 0u); // the player is off the map too
    EXPECT_EQ(player->offMap, 1);
    EXPECT_EQ(player->layers[21], nullptr);
    EXPECT_EQ(CObjectManager::FindObject(0x52 | kItemSerialBit), nullptr);
    // Layers 26..29 are not part of the reset: the bank box and its contents stay.
    EXPECT_EQ(player->layers[29], bank);
    EXPECT_NE(CObjectManager::FindObject(0x54 | kItemSerialBit), nullptr);
    // The player, the bank and its knife remain.
    EXPECT_EQ(World().objects.count, 3u);
    // Only the player is left among the mobiles.
    EXPECT_EQ(World().mobiles.count, 1u);
}

TEST_F(ObjectManagerTest, ALogOutLeavesThePlayerAloneAndRemembersNothingOfTheSession)
{
    // Each case leaves one thing of a session behind; the log-out's reset takes it, the player stays.
    struct Case {
        const char* name;
        std::function<void()> fill;
    };
    const Case cases[] = {
        {"an item", [] { CObjectManager::HandleMove(item(0x70, G_KNIFE)); }},
        {"an item inside the player", [] { CObjectManager::HandleContainerItem(contained(0x7A, G_KNIFE, kPlayerSerial)); }},
        {"the bank box and its contents",
         [this] {
             CDynamicObj* bank = CObjectManager::HandleMove(item(0x71, G_BACKPACK));
             bank->EquipOn(player, 29);
             CObjectManager::HandleContainerItem(contained(0x72, G_KNIFE, bank->serial));
         }},
        {"a mobile kept off the map",
         [] {
             CDynamicObj* m = CObjectManager::HandleMove(mobile(0x73, 17, 101, 102));
             m->RemoveFromWorld();
             m->live = 0;
         }},
        {"a death link", [] { AddDeathLink(0x74 | kItemSerialBit, 0x75, 2, 0); }},
        {"a kept message", [] { World().savedMessages.push_back({0x76, "Hail", 3, 0, 0, 0, 5000}); }},
        {"a pick-up", [] { World().pickUp.serial = 0x77 | kItemSerialBit, World().pickUpPending = true; }},
        {"the last used object",
         [] { World().lastUsedSerial = 0x78 | kItemSerialBit, World().lastUsedGraphic = G_KNIFE; }},
        {"the opponent", [] { World().opponentSerial = 0x79; }},
    };
    // Before any case the session holds only the player.
    EXPECT_TRUE(CObjectManager::SessionIsFresh()) << "the player alone";
    for (const Case& c : cases) {
        // Each case starts with the player back on the map, since the reset before took it off.
        player->PlaceAt(100, 100, 0);
        c.fill();
        EXPECT_FALSE(CObjectManager::SessionIsFresh()) << c.name;
        CObjectManager::ResetSession();
        EXPECT_TRUE(CObjectManager::SessionIsFresh()) << c.name;
        EXPECT_EQ(CObjectManager::FindObject(kPlayerSerial), player) << c.name;
        EXPECT_EQ(World().objects.count, 1u) << c.name;
        // Unlike the world reset, the log-out also takes the bank box on layer 29.
        EXPECT_EQ(player->layers[29], nullptr) << c.name;
    }
}

TEST_F(ObjectManagerTest, PickUpKeepsSerialsAndOpensTheStackGumpForStacks)
{
    CDynamicObj* pack = CObjectManager::HandleMove(item(0x60, G_BACKPACK));
    // The last argument is the amount: one arrow alone and a stack of two.
    CDynamicObj* one = CObjectManager::HandleContainerItem(contained(0x61, G_ARROW, pack->serial, 0, 0, 1));
    CDynamicObj* two = CObjectManager::HandleContainerItem(contained(0x62, G_ARROW, pack->serial, 0, 0, 2));
    // An amount of 0 on a stack opens the stack gump and sends nothing.
    CObjectManager::GetObject(two, 0);
    EXPECT_EQ(gumps.stackGumps, 1);
    EXPECT_TRUE(net.pickedUp.empty());
    // When the stack gump fails to open, the pick-up logs and sends nothing.
    gumps.stackGumpOpens = false;
    CObjectManager::GetObject(two, 0);
    EXPECT_NE(install.log().find("CObjectManager::GetObject: Prevented client crash"), std::string::npos);

    CObjectManager::GetObject(one, 0);
    ASSERT_EQ(net.pickedUp.size(), 1u);
    // The network record carries the item serial and the amount 1.
    EXPECT_EQ(net.pickedUp[0], std::make_pair(0x61u | kItemSerialBit, uint16_t{1}));
    EXPECT_EQ(gumps.dragGumps, 1);
    EXPECT_TRUE(World().pickUpPending);
    EXPECT_EQ(World().pickUp.container, pack->serial);
    // The picked item leaves the world at once, before any answer.
    EXPECT_EQ(CObjectManager::FindObject(0x61 | kItemSerialBit), nullptr);
    // The container may go before the server answers: the record names it only by serial.
    const uint32_t packSerial = pack->serial;
    pack->Release();
    EXPECT_EQ(World().pickUp.container, packSerial);
    EXPECT_EQ(CObjectManager::FindObject(World().pickUp.container), nullptr);

    // Out of reach: nothing.
    CDynamicObj* far = CObjectManager::HandleMove(item(0x63, G_KNIFE, 110, 100));
    CObjectManager::GetObject(far, 0);
    EXPECT_EQ(net.pickedUp.size(), 1u);
    // Worn items remember the mobile and the layer; a part of a stack picks up directly.
    CDynamicObj* knife = CObjectManager::HandleMove(item(0x64, G_KNIFE));
    knife->EquipOn(player, 1);
    CObjectManager::GetObject(knife, 0);
    EXPECT_EQ(World().pickUp.wornOn, kPlayerSerial);
    EXPECT_EQ(World().pickUp.layer, 1);
    // A heap of 50 arrows.
    CDynamicObj* heap = CObjectManager::HandleMove(item(0x65, G_ARROW, 101, 101, 50));
    // Asking for 20 picks up that part directly, with no stack gump.
    CObjectManager::GetObject(heap, 20);
    EXPECT_EQ(net.pickedUp.back().second, 20);
}

TEST_F(ObjectManagerTest, DoubleClickUsesOrTargetsOrRaisesTheCourse)
{
    CDynamicObj* knife = CObjectManager::HandleMove(item(0x70, G_KNIFE));
    CDynamicObj* scroll = CObjectManager::HandleMove(item(0x71, G_SCROLL));
    CDynamicObj* map = CObjectManager::HandleMove(item(0x72, G_MAP));
    // The knife is used over the network. The scroll instead opens a target and becomes the last
    // used object.
    CObjectManager::DoubleClick(knife);
    CObjectManager::DoubleClick(scroll);
    EXPECT_EQ(net.used, std::vector<uint32_t>{knife->serial});
    EXPECT_EQ(gumps.scrollTargets, std::vector<int32_t>{1});
    EXPECT_EQ(World().lastUsedSerial, scroll->serial);
    CObjectManager::DoubleClick(map); // no course gump open: used
    EXPECT_EQ(net.used.size(), 2u);
    // Any non-null course gump stands for an open one.
    gumps.courseGump = reinterpret_cast<CGump*>(&gumps);
    // With a course gump open, the map is not used; the gump is brought to the front.
    CObjectManager::DoubleClick(map);
    EXPECT_EQ(net.used.size(), 2u);
    EXPECT_EQ(gumps.broughtToFront, 1);
    // A null object must be ignored without effect.
    CObjectManager::DoubleClick(nullptr);
}

TEST_F(ObjectManagerTest, ThePickUnderAPointMustBeAnObject)
{
    // Nothing picked under the point gives null.
    EXPECT_EQ(CObjectManager::GetObjAtScreenLoc(5, 5), nullptr);
    CDynamicObj* knife = CObjectManager::HandleMove(item(0x75, G_KNIFE));
    draw.picked = knife;
    EXPECT_EQ(CObjectManager::GetObjAtScreenLoc(5, 5), knife);
    // A land tile under the point is not an object, so the look-up returns null and logs it.
    CLandTile* land = NewLandTile(3, 100, 100, 0);
    draw.picked = land;
    EXPECT_EQ(CObjectManager::GetObjAtScreenLoc(5, 5), nullptr);
    EXPECT_NE(install.log().find("CObjectManager::GetObjAtScreenLoc: either pointer 'pItem' is not valid"), std::string::npos);
    land->Release();
}

TEST_F(ObjectManagerTest, TileDataWriteBackChecksTheGroupAndRebuildsLights)
{
    const std::string path = install.installFile("tiledata.mul");
    // Reads the whole tiledata file as it stands on disk.
    const auto fileBytes = [&] {
        std::ifstream in(path, std::ios::binary);
        return formats::Bytes(std::istreambuf_iterator<char>(in), {});
    };
    const formats::Bytes original = fileBytes();
    formats::TileDataWriter t = testTileData();
    // Flags 0x800000 put the item on the world's light list once the group is loaded.
    t.item(G_KNIFE, {.flags = 0x800000, .weight = 1, .name = "lamp"});
    // Item groups hold 32 entries, so G_KNIFE lies in group G_KNIFE / 32.
    const uint32_t g = G_KNIFE / 32;
    const formats::Bytes group = t.itemGroup(g, 0x11223344);
    // These group indices are refused.
    for (int32_t bad : {-1, 1024, 5000}) EXPECT_FALSE(CObjectManager::SetItemTileData(bad, group.data(), group.size())) << bad;
    // Item group g is addressed as 512 + g. A buffer one byte short of a group is refused, and the
    // file stays untouched.
    EXPECT_FALSE(CObjectManager::SetItemTileData(512 + static_cast<int32_t>(g), group.data(), group.size() - 1));
    EXPECT_EQ(fileBytes(), original);

    CDynamicObj* knife = CObjectManager::HandleMove(item(0x80, G_KNIFE));
    EXPECT_EQ(World().lights.count, 0u);
    ASSERT_TRUE(CObjectManager::SetItemTileData(512 + static_cast<int32_t>(g), group.data(), group.size()));
    EXPECT_STREQ(TileData::Item(G_KNIFE).name, "lamp");
    // Loading the group rebuilds the lights, so the knife already in the world joins the list.
    EXPECT_EQ(World().lights.head, knife);
    const formats::Bytes written = fileBytes();
    ASSERT_EQ(written.size(), original.size());
    // The group is written back in place at the item part's offset plus g group sizes, and the
    // file keeps its length.
    const size_t at = TileData::kItemPartOffset + g * TileData::kItemGroupSize;
    EXPECT_EQ(formats::Bytes(written.begin() + static_cast<long>(at), written.begin() + static_cast<long>(at + group.size())), group);

    // A land group below 512 goes to the land part.
    t.land(5, {.texture = 77, .name = "sand"});
    const formats::Bytes land = t.landGroup(0);
    // Index 0 addresses land group 0.
    ASSERT_TRUE(CObjectManager::SetItemTileData(0, land.data(), land.size()));
    EXPECT_EQ(TileData::Land(5).textureId, 77);
    EXPECT_STREQ(TileData::Land(5).name, "sand");
}

TEST_F(ObjectManagerTest, TileDataReloadedFromAShorterFileKeepsNothingOfTheOldTables)
{
    ASSERT_TRUE(CObjectManager::LoadTileData());
    ASSERT_EQ(TileData::ItemFlags(G_BACKPACK), 0x200000u | 0x4000u);
    TileData::MutableItem(0x3FFF).height = 9; // an entry the shorter file does not reach

    // The land part and the item groups before the backpack's: its group lies past the end.
    constexpr uint16_t kLamp = 0x0100;
    formats::TileDataWriter t;
    t.land(5, {.texture = 77, .name = "sand"});
    t.item(kLamp, {.flags = 0x800000, .weight = 1, .name = "lamp"});
    formats::Bytes bytes = t.bytes();
    // Cuts the file at the start of the backpack's group, so that group and every later one are
    // absent.
    bytes.resize(TileData::kItemPartOffset + (G_BACKPACK / 32) * TileData::kItemGroupSize);
    install.write("tiledata.mul", bytes);
    ASSERT_TRUE(CObjectManager::LoadTileData());

    EXPECT_EQ(TileData::Land(5).textureId, 77);
    EXPECT_STREQ(TileData::Item(kLamp).name, "lamp");
    // The backpack's entry keeps nothing of the old table: no flags and an empty name.
    EXPECT_EQ(TileData::ItemFlags(G_BACKPACK), 0u);
    EXPECT_STREQ(TileData::Item(G_BACKPACK).name, "");
    // The far entry changed in memory is cleared to 0.
    EXPECT_EQ(TileData::Item(0x3FFF).height, 0);

    // An empty file empties the tables.
    install.write("tiledata.mul", formats::Bytes{});
    ASSERT_TRUE(CObjectManager::LoadTileData());
    EXPECT_EQ(TileData::ItemFlags(kLamp), 0u);
    EXPECT_EQ(TileData::Land(5).textureId, 0);
}

TEST_F(ObjectManagerTest, KeptTileDataReadsEachGroupWhenFirstAskedForAsAWholeLoadWould)
{
    formats::TileDataWriter t = testTileData();
    // The last entry, 0x3FFF, has every field set, so a lazy read of the final group is checked in
    // full.
    t.item(0x3FFF, {.flags = 0x40, .weight = 7, .value = 0x01020304, .animation = 5, .hue = 6, .light = 8, .height = 4,
                    .name = "last"});
    t.land(0x3FFF, {.flags = 0x80, .texture = 9, .name = "edge"});
    const formats::Bytes bytes = t.bytes();
    install.write("tiledata.mul", bytes);
    ASSERT_TRUE(CObjectManager::LoadTileData());

    // Before their groups were ever read: a group the server replaces keeps the server's entries,
    // and an entry changed in place keeps the change and the rest of the file's entry.
    formats::TileDataWriter server;
    server.item(G_KNIFE, {.flags = 0x800000, .weight = 1, .name = "lamp"});
    const formats::Bytes group = server.itemGroup(G_KNIFE / 32, 0);
    // The knife's group is replaced by the server before the file's copy was ever read.
    ASSERT_TRUE(TileData::SetItemGroup(G_KNIFE / 32, group.data(), group.size()));
    // The tree's entry is changed in place before its group was read.
    TileData::MutableItem(G_TREE).weight = 9;
    EXPECT_STREQ(TileData::Item(G_KNIFE).name, "lamp");
    EXPECT_EQ(TileData::Item(G_KNIFE).flags, 0x800000u);
    EXPECT_EQ(TileData::Item(G_TREE).weight, 9);
    // The tree keeps its new weight and takes the rest, height 20 and name, from the file.
    EXPECT_EQ(TileData::Item(G_TREE).height, 20);
    EXPECT_STREQ(TileData::Item(G_TREE).name, "tree");

    // Snapshots every entry through the lazy reads, for comparison with a full load.
    std::vector<ItemTileEntry> items;
    std::vector<LandTileEntry> lands;
    for (int32_t id = 0; id < TileData::kEntries; ++id) {
        items.push_back(TileData::Item(id));
        lands.push_back(TileData::Land(id));
    }
    // A whole load of the same bytes.
    TileData::LoadFrom(bytes.data(), bytes.size());
    for (int32_t id = 0; id < TileData::kEntries; ++id) {
        const ItemTileEntry& item = TileData::Item(id);
        const ItemTileEntry& kept = items[static_cast<size_t>(id)];
        // Every entry except the knife's replaced group and the changed tree must match the full
        // load field by field.
        if (id / 32 != G_KNIFE / 32 && id != G_TREE) {
            ASSERT_EQ(kept.flags, item.flags) << id;
            ASSERT_EQ(kept.weight, item.weight) << id;
            ASSERT_EQ(kept.quality, item.quality) << id;
            ASSERT_EQ(kept.value, item.value) << id;
            ASSERT_EQ(kept.animationId, item.animationId) << id;
            ASSERT_EQ(kept.hue, item.hue) << id;
            ASSERT_EQ(kept.lightId, item.lightId) << id;
            ASSERT_EQ(kept.height, item.height) << id;
            ASSERT_STREQ(kept.name, item.name) << id;
        }
        ASSERT_EQ(lands[static_cast<size_t>(id)].flags, TileData::Land(id).flags) << id;
        ASSERT_EQ(lands[static_cast<size_t>(id)].textureId, TileData::Land(id).textureId) << id;
        ASSERT_STREQ(lands[static_cast<size_t>(id)].name, TileData::Land(id).name) << id;
    }
    // The last entries came through the lazy read intact.
    EXPECT_EQ(items[0x3FFF].value, 0x01020304u);
    EXPECT_STREQ(lands[0x3FFF].name, "edge");
}

TEST_F(ObjectManagerTest, MissingTileDataIsLogged)
{
    // A fresh file manager: one that opened the file before treats its loss as fatal.
    FileManager::shutdown();
    FileManager::startup();
    // With the file gone, loading fails, logs the open error and leaves the backpack with no
    // flags.
    std::filesystem::remove(install.installFile("tiledata.mul"));
    EXPECT_FALSE(CObjectManager::LoadTileData());
    EXPECT_NE(install.log().find("CObjectManager::SetItemTileData: cannot open 'tiledata.mul'."), std::string::npos);
    EXPECT_EQ(TileData::ItemFlags(G_BACKPACK), 0u);
}

} // namespace

namespace {

/** A wall 20 high on one cell; nothing else stands anywhere. */
class OneWall final : public CellSource {
public:
    OneWall(int32_t x, int32_t y) : x_(x), y_(y) {}
    // Only the one cell yields a thing; every other cell has nothing to visit.
    void VisitCell(int32_t x, int32_t y, CellVisitor& visitor) override
    {
        if (x != x_ || y != y_)
            return;
        CellThing wall;
        wall.flags = TILE_IMPASSABLE;
        // Top and height are both 20, a wall standing from the ground.
        wall.top = wall.height = 20;
        visitor.Visit(wall);
    }

private:
    int32_t x_, y_;
};

} // namespace

TEST_F(ObjectManagerTest, TheReachCheckWantsThreeCellsAndALineOfSightOverTheWalls)
{
    // The wall stands between the player at 100,100 and 102,100.
    OneWall wall(101, 100);
    Terrain::SetCellSource(&wall);
    struct Case {
        const char* what;
        int32_t x, y;
        bool reached;
    };
    // Behind the wall the line is blocked. Beside it and next to the player the line is clear.
    // Four cells away is past the three allowed.
    const Case cases[] = {
        {"behind the wall", 102, 100, false},
        {"beside the wall", 102, 102, true},
        {"next to the player, the wall beyond it", 100, 101, true},
        {"four cells away", 104, 103, false},
    };
    uint32_t serial = 20;
    for (const Case& c : cases) {
        const CDynamicObj* o = CObjectManager::HandleMove(item(serial++, G_KNIFE, c.x, c.y));
        ASSERT_NE(o, nullptr) << c.what;
        EXPECT_EQ(IsObjectInReach(o), c.reached) << c.what;
    }
    // Clears the cell source so later tests see no wall.
    Terrain::SetCellSource(nullptr);
}
