/** @file The world tests' set-up: tile data written by the builder, the object manager started on it, a player, and recording services. */
#pragma once

#include "client/world/body_kind.h"
#include "client/world/draw_item.h"
#include "client/world/object_manager.h"
#include "client/world/tile_data.h"
#include "client/world/world_draw_services.h"
#include "client/world/world_services.h"

#include "client/data/map_manager.h"
#include "tests/world/world_fixture.h"
#include "tools/formats/world_formats.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace testsupport {

/** Graphics of the test tile data. */
enum TestGraphic : uint16_t {
    G_BACKPACK = 0x0E75,  // container
    G_SPELLBOOK = 3834,   // container
    G_BOOKCASE = 11000,   // container keeping ascending x
    G_DRAWERS = 4006,     // container keeping descending y
    G_GOLD = 3821,        // stackable pile
    G_ARROW = 0x0F3F,     // stackable
    G_MAP = 0x14EB,       // map item
    G_CANDLE = 0x0A0F,    // light source
    G_FIRE = 0x0DE3,      // animated
    G_TREE = 0x0CE0,      // foliage
    G_KNIFE = 0x0EC4,     // plain item
    G_HEAVY = 0x1000,     // weight 200
    G_WALL = 0x0006,      // height 20
    G_SCROLL = 3827,
};

/** The tile data every world test starts with. */
inline formats::TileDataWriter testTileData()
{
    // Every TestGraphic except G_SCROLL gets an item entry, plus land tile 3. Name patterns such
    // as "%s%" and "%ves/fe%" hold the plural parts FormatTileName reads.
    formats::TileDataWriter t;
    t.item(G_BACKPACK, {.flags = 0x200000 | 0x4000, .weight = 3, .name = "backpack"});
    t.item(G_SPELLBOOK, {.flags = 0x200000 | 0x4000, .weight = 3, .name = "spellbook"});
    t.item(G_BOOKCASE, {.flags = 0x200000, .weight = 255, .name = "bookcase"});
    t.item(G_DRAWERS, {.flags = 0x200000, .weight = 255, .name = "drawers"});
    t.item(G_GOLD, {.flags = 0x800, .name = "gold coin%s%"});
    t.item(G_ARROW, {.flags = 0x800 | 0x8000, .weight = 1, .name = "arrow%s/%"});
    t.item(G_MAP, {.flags = 0x100000 | 0x4000, .weight = 1, .name = "map"});
    t.item(G_CANDLE, {.flags = 0x800000, .weight = 1, .light = 29, .name = "candle"});
    t.item(G_FIRE, {.flags = 0x1000000, .weight = 255, .height = 3, .name = "fire"});
    t.item(G_TREE, {.flags = 0x20000, .weight = 255, .height = 20, .name = "tree"});
    t.item(G_KNIFE, {.flags = 0x400000 | 0x4000, .weight = 1, .quality = 1, .name = "kni%ves/fe%"});
    t.item(G_HEAVY, {.weight = 200, .name = "anvil"});
    t.item(G_WALL, {.flags = 0x40, .weight = 255, .height = 20, .name = "wall"});
    t.land(3, {.flags = 0, .texture = 3, .name = "grass"});
    return t;
}

// Records each call the world makes to the window services. Tests set party, stackGumpOpens and
// courseGump beforehand to choose the answers.
class RecordingGumps : public WorldGumpServices {
public:
    bool IsPartyMember(uint32_t serial) override { return party.count(serial) != 0; }
    void ForgetObject(CDynamicObj&) override { ++forgotten; }
    void DeleteGump(CGump*) override { ++gumpsDeleted; }
    void RefreshPaperdolls(CMobile&) override { ++paperdollRefreshes; }
    bool OpenStackGump(CObj&) override
    {
        ++stackGumps;
        // Counted even when the answer is false.
        return stackGumpOpens;
    }
    CGump* FindCourseGump(CObj&) override { return courseGump; }
    void BringToFront(CGump*) override { ++broughtToFront; }
    void CreateDragGump() override { ++dragGumps; }
    void StartScrollTarget(int32_t type) override { scrollTargets.push_back(type); }
    // Recorded by container serial, one entry per call, so repeated changes show as repeats.
    void ContentsChanged(CContainerObj& container, CObj*) override { contentsChanged.push_back(container.serial); }
    void ShowSystemMessage(const char* text) override { messages.emplace_back(text); }
    std::vector<std::string> messages;
    std::set<uint32_t> party;
    int forgotten = 0, gumpsDeleted = 0, paperdollRefreshes = 0, stackGumps = 0, broughtToFront = 0, dragGumps = 0;
    bool stackGumpOpens = true;
    CGump* courseGump = nullptr;
    std::vector<int32_t> scrollTargets;
    /** The containers whose open gump was told of a change, by serial. */
    std::vector<uint32_t> contentsChanged;
};

// Records sends in call order instead of sending them.
class RecordingNet : public WorldNetServices {
public:
    void SendUseObject(uint32_t serial) override { used.push_back(serial); }
    void SendPickUp(uint32_t serial, uint16_t amount) override { pickedUp.push_back({serial, amount}); }
    std::vector<uint32_t> used;
    std::vector<std::pair<uint32_t, uint16_t>> pickedUp;
};

class CountingDraw : public WorldDrawServices {
public:
    // Counts the add, then passes it on to the base behaviour, so items still reach the draw list.
    void AddToDrawList(CDrawItem& item) override
    {
        ++adds;
        WorldDrawServices::AddToDrawList(item);
    }
    void InvalidateLightArea(const CDrawItem&) override { ++lightAreas; }
    // Returns picked whatever the coordinates, so a test chooses what a pick finds.
    CDrawItem* PickAt(int32_t, int32_t, int) override { return picked; }
    void FollowPlayerStep(int32_t x, int32_t y, int32_t offsetX, int32_t offsetY, bool moved) override
    {
        follows.push_back({x, y, offsetX, offsetY, moved});
    }
    // Compared whole through the defaulted ==, so EXPECT_EQ can check a list of steps.
    struct Follow {
        int32_t x, y, offsetX, offsetY;
        bool moved;
        bool operator==(const Follow&) const = default;
    };
    CDrawItem* picked = nullptr;
    std::vector<Follow> follows;
    int adds = 0;
    int lightAreas = 0;
};

// Carries no kItemSerialBit: the player is a mobile serial.
inline constexpr uint32_t kPlayerSerial = 0x00000001;

/** The object manager on the test tile data, the view centred on the player at (100, 100, 0). */
class WorldTest : public ::testing::Test {
protected:
    // Members are built before this body runs, so the InstallSandbox has already started the file
    // manager. The services, clock, random source and body table are all set before
    // CObjectManager::startup.
    WorldTest()
    {
        install.write("tiledata.mul", testTileData().bytes());
        MapManager::SetMap(0);
        MapManager::CenterX = 100;
        MapManager::CenterY = 100;
        DrawMapThingie::Clear();
        SetWorldDrawServices(&draw);
        SetWorldGumpServices(&gumps);
        SetWorldNetServices(&net);
        // A fixed tick keeps time-dependent behaviour repeatable.
        worldClock.setTick(100000);
        World().clock = &worldClock;
        World().random = &worldRandom;
        InitBodyKindTable();
        CObjectManager::startup();
        player = CObjectManager::CreatePlayer(kPlayerSerial, 400);
        // Placing the player puts it in the world list, which is why the tests count it among the
        // world's objects.
        player->PlaceAt(100, 100, 0);
    }
    // Runs before the members are destroyed, so the object manager shuts down while the recorders
    // still exist and before the file manager stops. The services are reset so no later test
    // reaches this test's recorders.
    ~WorldTest() override
    {
        CObjectManager::shutdown();
        World().clock = nullptr;
        World().random = nullptr;
        TileData::Clear();
        DrawMapThingie::Clear();
        SetWorldDrawServices(nullptr);
        SetWorldGumpServices(nullptr);
        SetWorldNetServices(nullptr);
    }

    // Sets kItemSerialBit so tests can pass small numbers. Coordinates are cut to 16 bits, and the
    // defaults place the item one step from the player.
    static ObjectRecord item(uint32_t serial, uint16_t graphic, int32_t x = 101, int32_t y = 101, uint16_t amount = 1)
    {
        ObjectRecord r;
        r.serial = serial | kItemSerialBit;
        r.graphic = graphic;
        r.amount = amount;
        r.x = static_cast<uint16_t>(x);
        r.y = static_cast<uint16_t>(y);
        return r;
    }
    // The serial is used unchanged, since mobiles carry no item bit.
    static ObjectRecord mobile(uint32_t serial, uint16_t body, int32_t x, int32_t y, uint8_t direction = 0)
    {
        ObjectRecord r;
        r.serial = serial;
        r.graphic = body;
        r.x = static_cast<uint16_t>(x);
        r.y = static_cast<uint16_t>(y);
        r.direction = direction;
        return r;
    }
    // Only the item's own serial gets the item bit. The container serial is taken as given, so an
    // item container must be passed with kItemSerialBit already set.
    static ContainerItemRecord contained(uint32_t serial, uint16_t graphic, uint32_t container, int32_t x = 0,
                                         int32_t y = 0, uint16_t amount = 1)
    {
        ContainerItemRecord r;
        r.serial = serial | kItemSerialBit;
        r.graphic = graphic;
        r.container = container;
        r.x = static_cast<uint16_t>(x);
        r.y = static_cast<uint16_t>(y);
        r.amount = amount;
        return r;
    }

    InstallSandbox install;
    CountingDraw draw;
    RecordingGumps gumps;
    RecordingNet net;
    /** The world's clock and its random source (idle animations). */
    platform::ManualClock worldClock;
    // Seeded with 1 so idle animations repeat from run to run.
    platform::Random worldRandom{1};
    CPlayerMobile* player = nullptr;
};

} // namespace testsupport
