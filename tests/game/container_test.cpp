/** @file Tests of the container gump, the drag gump and the stack amount gump, driven through the window procedure. */
#include "client/gumps/game/bark_gump.h"
#include "client/session/world.h"
#include "client/gumps/game/container_gump.h"
#include "client/gumps/game/drag_gump.h"
#include "client/gumps/game/paperdoll_gump.h"
#include "client/gumps/game/speech_display.h"
#include "client/gumps/game/stack_amount_gump.h"

#include "client/core/config_store.h"
#include "client/data/data_settings.h"
#include "client/data/gump_art.h"
#include "client/data/map_manager.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/game/world_view.h"
#include "client/gumps/game/world_view_services.h"
#include "client/gumps/login/login_flow.h"
#include "client/net/packet_builders.h"
#include "client/render/text_manager.h"
#include "client/world/draw_item.h"
#include "client/world/game_state.h"
#include "client/world/object_manager.h"
#include "client/world/tile_data.h"
#include "client/world/world_draw_services.h"
#include "client/world/world_objects.h"
#include "client/world/world_services.h"
#include "tests/support/client_pieces.h"
#include "tests/support/gump_fixtures.h"
#include "tests/support/gump_harness.h"
#include "tests/support/slot_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The defaults these tests mean: no desktop host is there (serial 0, nothing sent); draw items take the default
// screen rectangle; the world's objects come and go without the game windows.
const testsupport::SuiteDefaults kContainerTestDefaults("ContainerTest", {"desktop host", "world drawing", "world gumps"});

using testsupport::GumpEventDriver;
using testsupport::GumpHarness;
using testsupport::TestImage;

constexpr uint16_t kBackpack = 0x0E75;   // gump 60
constexpr uint16_t kCoins = 0x0EED;      // a stackable pile graphic
constexpr uint16_t kGem = 0x0F10;
constexpr uint16_t kSmallChest = 2711;   // gump 77: content 64 x 56
constexpr uint16_t kTable = 0x0B3F;
constexpr uint16_t kBigItem = 0x0C00;
constexpr uint16_t kShirt = 0x1517;
// Serial of the backpack that the fixture puts on the ground. putIn uses it as the default
// container, and the tests expect it as the target of drops into the backpack.
constexpr uint32_t kPack = 0x40000010;
constexpr uint16_t kRed = 0x7C00;
constexpr uint16_t kGreen = 0x03E0;
constexpr uint16_t kPackBackground = 0x2111; // red, green and blue bits: a second 565 conversion changes it

// Records every sound the world plays, in order, so a test can compare the whole sequence: {72}
// after opening, and {72, 88} after opening and closing.
class RecordingSounds final : public WorldSoundServices {
public:
    void PlaySound(int32_t sound) override { played.push_back(sound); }
    std::vector<int32_t> played;
};

/** The world's use and pick-up requests on the main connection (the program's come with the net handlers). */
class WireRequests final : public WorldNetServices {
public:
    // Writes the serial into a five-byte use packet and sends it on the main connection, so the
    // harness's packet log sees the request.
    void SendUseObject(uint32_t serial) override
    {
        uint8_t packet[5];
        BuildUseObjectPacket(packet, serial);
        SendOnMainConnection(packet);
    }
    // Writes the serial and amount into a seven-byte pick-up packet. The stack test reads the
    // amount back as a big-endian 16-bit value at offset 5, so 60 coins arrive as 00 3C.
    void SendPickUp(uint32_t serial, uint16_t amount) override
    {
        uint8_t packet[7];
        BuildPickUpItemPacket(packet, serial, amount);
        SendOnMainConnection(packet);
    }
};

/** A stand-in for the world view: a drop target whose objects come from the draw services' pick. */
class FakeWorldView final : public CGump {
public:
    // Spans 0..639 by 0..479 from the origin, so points such as 300, 300 land on it wherever no
    // other gump covers them.
    FakeWorldView() : CGump(0, 0, 0, nullptr, 1, 640, 480) { AttachToParent(nullptr); }
    // The Map kind together with AcceptsDrop is what makes a release over this gump count as a
    // drop onto the world, which the tests steer through PickDraw.
    GumpTraits Traits() const override { return {GumpKind::Map, GumpFlag::AcceptsDrop}; }
    // Takes gump-local coordinates, so every point of its rectangle is a hit.
    bool HitTest(int px, int py) override { return px >= 0 && py >= 0 && px < width && py < height; }
    void Draw(const GumpCanvas&) override {}
};

/** A stand-in for the paperdoll: shows a mobile, takes drops. */
class FakePaperdoll final : public CGump {
public:
    // Shows the given mobile at 20, 200 in a 200 by 250 rectangle. The paperdoll test adds the
    // worn art's offsets to doll->x and doll->y.
    explicit FakePaperdoll(CMobile* mobile) : CGump(20, 200, 0, mobile, 1, 200, 250) { AttachToParent(nullptr); }
    GumpTraits Traits() const override { return {GumpKind::Paperdoll, GumpFlag::AcceptsDrop}; }
    bool HitTest(int px, int py) override { return px >= 0 && py >= 0 && px < width && py < height; }
    void Draw(const GumpCanvas&) override {}
};

/** Every point picks one item; an object with a serial only while the world still has it. */
class PickDraw final : public WorldDrawServices {
public:
    // Ignores the point and the third argument. With a serial set, it returns the item only while
    // the object manager still finds that serial as the same object. Once the item has been lifted
    // out of the world, the pick yields nothing. With serial 0 (static tables, or items given
    // without a serial) it always returns the picked item.
    CDrawItem* PickAt(int32_t, int32_t, int) override
    {
        if (serial != 0 && CObjectManager::FindObject(serial) != picked)
            return nullptr;
        return picked;
    }
    // Sets the item and the serial together. Leaving itemSerial at 0 turns the liveness check off.
    void pick(CDrawItem* item, uint32_t itemSerial = 0)
    {
        picked = item;
        serial = itemSerial;
    }
    CDrawItem* picked = nullptr;
    uint32_t serial = 0;
};

// One drop request as decoded from a 0x08 packet by drops(). Coordinates are 0xFFFF for "anywhere
// in the container", and the target is 0xFFFFFFFF for the ground.
struct Drop {
    uint32_t serial, target;
    uint16_t x, y;
    int8_t z;
};

// Reads four bytes at offset at, most significant first. For example, 40 00 00 10 gives
// 0x40000010, which is kPack.
uint32_t be32(const std::vector<uint8_t>& p, size_t at)
{
    return static_cast<uint32_t>(p[at] << 24 | p[at + 1] << 16 | p[at + 2] << 8 | p[at + 3]);
}
// Reads two bytes, most significant first. For example, 00 64 gives 100.
uint16_t be16(const std::vector<uint8_t>& p, size_t at)
{
    return static_cast<uint16_t>(p[at] << 8 | p[at + 1]);
}

// Each test gets a fresh harness, art set, tile data, player and backpack. The destructor undoes
// all of them, so no state leaks between tests.
class ContainerTest : public ::testing::Test {
protected:
    // Art and fonts are registered before h.start(). After that come the object manager and tile
    // flags, then the world services. The backpack is created last, after its graphic is flagged
    // as a container and the services are installed.
    ContainerTest()
    {
        // Gump 60 is the backpack window, 200 by 180. Its colour has bits in all three channels,
        // which lets the 565 test tell one conversion from two.
        h.addGumpArt(60, TestImage::solid(200, 180, kPackBackground));
        h.addGumpArt(80, TestImage::solid(40, 30, 0x0012));
        h.addGumpArt(2140, TestImage::solid(200, 60, 0x0013));
        h.addGumpArt(2117, TestImage::solid(10, 10, 0x0014));
        h.addGumpArt(2118, TestImage::solid(10, 10, 0x0015));
        h.addGumpArt(2141, TestImage::solid(20, 15, 0x0016));
        h.addGumpArt(2142, TestImage::solid(20, 15, 0x0017));
        // Three coin graphics in a row, all 20 by 10 and red, so the pile looks the same whichever
        // of them is chosen for an amount.
        h.addStaticArt(kCoins, TestImage::solid(20, 10, kRed));
        h.addStaticArt(kCoins + 1, TestImage::solid(20, 10, kRed));
        h.addStaticArt(kCoins + 2, TestImage::solid(20, 10, kRed));
        h.addStaticArt(kGem, TestImage::solid(20, 20, kGreen));
        // 70 by 70, larger than the small chest's 64 by 56 content area but smaller than the
        // backpack's, so the world-drop cases can tell the two apart.
        h.addStaticArt(kBigItem, TestImage::solid(70, 70, kGreen));
        h.addStaticArt(0, TestImage::solid(4, 4, kGreen));
        h.addStaticArt(kShirt, TestImage::solid(20, 20, kGreen));
        h.addGumpArt(50000 + 430, TestImage::solid(40, 40, kGreen)); // the shirt worn: 8..47, 19..58
        h.addGumpArt(50000 + 422, TestImage::solid(30, 30, kGreen).hole(0, 0, 30, 10)); // the backpack worn
        // Fixed-width 6 by 12 glyphs make text measurements in the stack and label tests
        // predictable.
        h.useFixedWidthFonts(6, 12);
        h.start();
        CObjectManager::startup();
        TileData::MutableItem(kBackpack).flags = TILE_CONTAINER;
        TileData::MutableItem(kSmallChest).flags = TILE_CONTAINER;
        // Only the coins are stackable. That is why pressing and dragging a pile opens the stack
        // amount gump rather than lifting at once.
        TileData::MutableItem(kCoins).flags = TILE_STACKABLE;
        TileData::MutableItem(kTable).flags = TILE_SURFACE;
        // The table's height of 6 is added to its z for a drop on top: z 2 gives 8, and z 1 gives
        // 7.
        TileData::MutableItem(kTable).height = 6;
        // The 5 and 430 in this record correspond to the layer the paperdoll test expects and to
        // the worn art registered at 50000 + 430.
        TileData::MutableItem(kShirt) = {TILE_WEARABLE, 1, 5, 0, 430, 0, 0, 0, {}};
        // Pairs the backpack graphic with the worn art at 50000 + 422, which the paperdoll test
        // uses for the backpack on the player.
        TileData::MutableItem(kBackpack).animationId = 422;
        // The player stands at 100, 100 and the backpack at 101, 100, one cell off. Tables at 103
        // and 104 then fall just inside and just outside reach.
        MapManager::CenterX = 100;
        MapManager::CenterY = 100;
        player = CObjectManager::CreatePlayer(1, 400);
        player->PlaceAt(100, 100, 0);
        SetWorldSoundServices(&sounds);
        SetWorldDrawServices(&draw);
        SetWorldNetServices(&requests);
        // Container services go in after the world's draw, sound and net services. The world-view
        // test reinstalls them in this same order.
        testsupport::InstallContainerServices(true);
        pack = static_cast<CContainerObj*>(CObjectManager::HandleMove(worldItem(kPack, kBackpack, 101, 100)));
    }
    // Deleting each gump must take it out of the manager's list, or this loop would never end. The
    // services are then removed, and the world services are cleared so the next test installs its
    // own.
    ~ContainerTest() override
    {
        while (CGump* g = CGumpManager::First())
            delete g;
        testsupport::InstallContainerServices(false);
        CObjectManager::shutdown();
        TileData::Clear();
        SetWorldSoundServices(nullptr);
        SetWorldDrawServices(nullptr);
        SetWorldNetServices(nullptr);
    }

    // A ground item at x, y with z 0 and no hue. HandleMove turns it into a world object.
    static ObjectRecord worldItem(uint32_t serial, uint16_t graphic, int x, int y, uint16_t amount = 1)
    {
        ObjectRecord r;
        r.serial = serial;
        r.graphic = graphic;
        r.amount = amount;
        r.x = static_cast<uint16_t>(x);
        r.y = static_cast<uint16_t>(y);
        return r;
    }
    // A container item at x, y inside into, which is the backpack unless a test names a corpse or
    // bank box. It returns whatever object HandleContainerItem makes or updates.
    CDynamicObj* putIn(uint32_t serial, uint16_t graphic, int x, int y, uint16_t amount = 1, uint16_t hue = 0,
                       uint32_t into = kPack)
    {
        ContainerItemRecord r;
        r.serial = serial;
        r.graphic = graphic;
        r.amount = amount;
        r.x = static_cast<uint16_t>(x);
        r.y = static_cast<uint16_t>(y);
        r.container = into;
        r.hue = hue;
        return CObjectManager::HandleContainerItem(r);
    }
    // Opens gump 60 for the given container, or the backpack when none is given. The tests open
    // every container with gump 60 this way.
    CContainerGump* open(CContainerObj* c = nullptr)
    {
        return static_cast<CContainerGump*>(CGumpManager::OpenGump(c != nullptr ? c : pack, 60, nullptr, 1, 0));
    }
    /** The screen point of a gump point. */
    static std::pair<int, int> at(const CGump* g, int gx, int gy) { return {g->x + gx, g->y + gy}; }

    // Every packet the harness has logged whose first byte is id, oldest first. The tests clear
    // the log between cases.
    std::vector<std::vector<uint8_t>> sent(uint8_t id)
    {
        return h.packets().withId(id);
    }
    std::vector<Drop> drops()
    {
        std::vector<Drop> out;
        // Each 0x08 packet is read at fixed offsets: serial at 1, x at 5, y at 7, z at 9 as a
        // signed byte, and target at 10.
        for (const auto& p : sent(0x08))
            out.push_back({be32(p, 1), be32(p, 10), be16(p, 5), be16(p, 7), static_cast<int8_t>(p[9])});
        return out;
    }
    /** Lifts an item the way the world does and puts the pointer at a screen point. */
    CDragGump* lift(CDynamicObj* item, int sx, int sy, uint16_t amount = 1)
    {
        // The pointer is placed first so the drag gump starts under it. Tests that drop at once
        // then press and release at that same point.
        drive.move(sx, sy);
        // Same path as a pick-up in the world: it sends the request and returns the new drag gump,
        // or nullptr when none was made.
        CObjectManager::GetObject(item, amount);
        return CDragGump::Current();
    }

    GumpHarness h;
    // Declared after h, so it is constructed after the harness it wraps.
    GumpEventDriver drive{h};
    RecordingSounds sounds;
    PickDraw draw;
    WireRequests requests;
    CPlayerMobile* player = nullptr;
    CContainerObj* pack = nullptr;
};

TEST_F(ContainerTest, OpeningDrawsTheFirstItemOnTopAndPicksItThere)
{
    // Each new item goes to the head of the contents list, so the gem ends up second. Its 20 by 20
    // picture covers 60..79 by 80..99.
    putIn(0x40000021, kGem, 60, 80);  // older: second in the list
    // The coins cover 65..84 by 85..94, so 70, 88 lies in both pictures and 61, 81 only in the
    // gem.
    putIn(0x40000022, kCoins, 65, 85); // newer: first in the list, overlapping
    CContainerGump* g = open();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(pack->openGump, g);
    // Opening plays sound 72 once.
    EXPECT_EQ(sounds.played, std::vector<int32_t>{72});
    const GumpBitmap* b = g->Frame(0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->pixel(70, 88), kRed);   // the overlap shows the first item
    EXPECT_EQ(b->pixel(61, 81), kGreen); // the other one outside the overlap
    EXPECT_EQ(b->pixel(5, 5), kPackBackground);   // the background art
    // GetItemAt takes gump coordinates and picks the same item that is drawn on top, so drawing
    // and hit testing agree.
    EXPECT_EQ(g->GetItemAt(70, 88)->GetSerial(), 0x40000022u);
    EXPECT_EQ(g->GetItemAt(61, 81)->GetSerial(), 0x40000021u);
    EXPECT_EQ(g->GetItemAt(5, 5), nullptr);
}

TEST_F(ContainerTest, InA565DisplayTheBackgroundAndTheItemsAreEachConvertedOnce)
{
    // Both the global flag and the data settings are switched. They are restored before any
    // ASSERT, because a failed ASSERT returns early.
    use565 = 1;
    kzdata::dataSettings().use565 = true;
    putIn(0x40000021, kGem, 60, 80);
    const GumpBitmap* b = open()->Frame(0);
    use565 = 0;
    kzdata::dataSettings().use565 = false;
    ASSERT_NE(b, nullptr);
    // Comparing with a single Convert555To565 catches a background or item converted twice, since
    // kPackBackground changes again on a second pass.
    EXPECT_EQ(b->pixel(5, 5), Convert555To565(kPackBackground));
    EXPECT_EQ(b->pixel(61, 81), Convert555To565(kGreen));
}

TEST_F(ContainerTest, TheOpenContainerPacketOpensTheGumpOnce)
{
    // Packet 0x24 with the backpack's serial 40 00 00 10 and gump 60 as a big-endian 16-bit value.
    const uint8_t openPack[] = {0x24, 0x40, 0x00, 0x00, 0x10, 0x00, 60};
    packetdispatch::DecodeThenApply<DecodeOpenContainer, ApplyOpenContainer>(openPack, sizeof openPack);
    auto* g = dynamic_cast<CContainerGump*>(CGumpManager::First());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->object, pack);
    EXPECT_EQ(g->gumpArt, 60);
    // The same packet again must raise the open gump, so the manager still holds exactly one gump.
    packetdispatch::DecodeThenApply<DecodeOpenContainer, ApplyOpenContainer>(openPack, sizeof openPack);
    EXPECT_EQ(g->NextSibling(), nullptr) << "the open one is raised, not opened twice";
}

TEST_F(ContainerTest, AnItemOutsideTheContentAreaIsPutBackInside)
{
    open();
    // Placed while the gump is open, so it is clamped against gump 60's content area as it
    // arrives.
    CDynamicObj* gem = putIn(0x40000021, kGem, 180, 10);
    // Content area of gump 60: 44, 65 to 186, 159; the 20 x 20 gem ends one pixel inside it.
    EXPECT_EQ(gem->locX, 186 - 1 - 20);
    // y 10 lies above the top edge 65, so it is moved to 66.
    EXPECT_EQ(gem->locY, 66);
}

TEST_F(ContainerTest, ClicksNameUseAndLiftItems)
{
    putIn(0x40000021, kGem, 60, 80);
    CContainerGump* g = open();
    const auto [sx, sy] = at(g, 65, 85);

    // The pointer is moved before the click so the press lands on the gem.
    drive.move(sx, sy);
    drive.click(sx, sy);
    // 100 ms after the click, still within the double-click time, no name request (0x09) has gone
    // out. It goes after 600 ms in all.
    drive.pass(100);
    EXPECT_TRUE(sent(0x09).empty()) << "a single click waits for the double-click time";
    drive.pass(500);
    ASSERT_EQ(sent(0x09).size(), 1u);
    EXPECT_EQ(be32(sent(0x09)[0], 1), 0x40000021u);

    // Two clicks within the double-click time make a use request (0x06) and no second name
    // request.
    drive.click(sx, sy);
    drive.click(sx, sy);
    drive.pass(600);
    ASSERT_EQ(sent(0x06).size(), 1u);
    EXPECT_EQ(be32(sent(0x06)[0], 1), 0x40000021u);
    EXPECT_EQ(sent(0x09).size(), 1u) << "a double click names nothing";

    drive.move(sx, sy);
    drive.leftDown(sx, sy);
    // Five one-pixel moves with a millisecond each move the held pointer far enough to start a
    // drag. This sends the pick-up (0x07) and takes the gem out of the world.
    for (int i = 1; i <= 5; ++i) {
        drive.move(sx + i, sy);
        drive.pass(1);
    }
    ASSERT_EQ(sent(0x07).size(), 1u);
    EXPECT_EQ(be32(sent(0x07)[0], 1), 0x40000021u);
    ASSERT_NE(CDragGump::Current(), nullptr);
    EXPECT_EQ(CObjectManager::FindObject(0x40000021), nullptr) << "the lifted item leaves the container";

    // Released inside the container again: it drops there, centred on the pointer.
    drive.leftUp(sx + 5, sy);
    ASSERT_EQ(drops().size(), 1u);
    const Drop d = drops()[0];
    EXPECT_EQ(d.serial, 0x40000021u);
    EXPECT_EQ(d.target, kPack);
    // The drop centres the 20 by 20 gem on the pointer. The release at gump x 70 gives 70 - 10 =
    // 60, and y 85 gives 75.
    EXPECT_EQ(d.x, 65 + 5 - 10);
    EXPECT_EQ(d.y, 85 - 10);
    // The drag gump is only gone after a frame has been drawn following the release.
    h.drawFrame();
    EXPECT_EQ(CDragGump::Current(), nullptr);
}

TEST_F(ContainerTest, AClickResolvesOnItsTimeWhileThePointerIsElsewhere)
{
    putIn(0x40000021, kGem, 60, 80);
    putIn(0x40000022, kCoins, 120, 120);
    CContainerGump* g = open();
    const auto [gx, gy] = at(g, 65, 85);
    const auto [cx, cy] = at(g, 125, 125);

    drive.click(gx, gy);
    // 5, 400 is outside the 200 by 180 backpack gump, and no world view was made in this test.
    drive.move(5, 400); // off the gump: no window there
    drive.pass(600);
    ASSERT_EQ(sent(0x09).size(), 1u) << "named on time for the item pressed";
    EXPECT_EQ(be32(sent(0x09)[0], 1), 0x40000021u);

    // Back over it, a quick press is a click of its own, never a double click with the old one.
    drive.click(cx, cy);
    drive.pass(600);
    EXPECT_TRUE(sent(0x06).empty());
    ASSERT_EQ(sent(0x09).size(), 2u);
    EXPECT_EQ(be32(sent(0x09)[1], 1), 0x40000022u);
}

TEST_F(ContainerTest, DropsIntoAContainerJoinMatchingStacksOnly)
{
    // A pile of 40 coins with no hue at 100, 100. The dropped piles are 20 by 10.
    putIn(0x40000030, kCoins, 100, 100, 40, 0);
    CContainerGump* g = open();
    struct Case {
        const char* what;
        uint16_t hue;
        int gx, gy;
        Drop expected;
    };
    const Case cases[] = {
        {"same hue joins the stack at its place", 0, 105, 105, {0x40000040, 0x40000030, 100, 100, 0}},
        {"another hue drops beside it", 0x21, 105, 105, {0x40000040, kPack, 105 - 10, 105 - 5, 0}},
        {"near the edge the drop stays in the content area", 0, 185, 158, {0x40000040, kPack, 186 - 20, 159 - 10, 0}},
    };
    for (const Case& c : cases) {
        // The log is cleared so each case sees only its own drop.
        h.packets().packets.clear();
        // Each case lays the same serial on the ground again as a pile of 5, so it can be lifted
        // afresh.
        CDynamicObj* loose = CObjectManager::HandleMove(worldItem(0x40000040, kCoins, 101, 101, 5));
        loose->hue = c.hue;
        const auto [sx, sy] = at(g, c.gx, c.gy);
        // The pointer is already at the case's point inside the open backpack gump, so the release
        // there is a drop into it.
        CDragGump* drag = lift(loose, sx, sy, 5);
        ASSERT_NE(drag, nullptr) << c.what;
        drive.leftDown(sx, sy);
        drive.leftUp(sx, sy);
        ASSERT_EQ(drops().size(), 1u) << c.what;
        const Drop d = drops()[0];
        EXPECT_EQ(d.serial, c.expected.serial) << c.what;
        EXPECT_EQ(d.target, c.expected.target) << c.what;
        EXPECT_EQ(d.x, c.expected.x) << c.what;
        EXPECT_EQ(d.y, c.expected.y) << c.what;
        // After the drop and a frame, no drag may remain, or the next case's lift would fail.
        h.drawFrame();
        EXPECT_EQ(CDragGump::Current(), nullptr) << c.what;
    }
}

TEST_F(ContainerTest, DropsOnTheWorldFollowReachSizeAndSurface)
{
    // Made for the test. Every release in it falls on this gump, and PickDraw says what lies
    // underneath.
    new FakeWorldView();
    auto* chest = CObjectManager::HandleMove(worldItem(0x40000050, kSmallChest, 101, 101));
    // 3 cells east of the player at 100, 100, with z 2 plus height 6 giving a top at 8.
    auto* near = NewStaticObj(kTable);
    near->locX = 103;
    near->locY = 100;
    near->z = 2;
    // 4 cells east: one cell too far.
    auto* far = NewStaticObj(kTable);
    far->locX = 104;
    far->locY = 100;
    struct Case {
        const char* what;
        CDrawItem* under;
        uint16_t graphic;
        bool accepted;
        Drop expected;
    };
    const Case cases[] = {
        {"a chest whose content area is smaller than the picture", chest, kBigItem, false, {}},
        {"the same chest takes a small item", chest, kGem, true, {0x40000060, 0x40000050, 0xFFFF, 0xFFFF, 0}},
        {"the backpack on the ground", pack, kBigItem, true, {0x40000060, kPack, 0xFFFF, 0xFFFF, 0}},
        {"a table 3 cells away: on its top", near, kGem, true, {0x40000060, 0xFFFFFFFF, 103, 100, 8}},
        {"a table 4 cells away is out of reach", far, kGem, false, {}},
    };
    for (const Case& c : cases) {
        h.packets().packets.clear();
        sounds.played.clear();
        // Only the pointer is set here, with serial 0, so each case's target is returned
        // unchecked.
        draw.picked = c.under;
        // Every dragged item lies at 100, 101 under serial 0x40000060, replacing the previous
        // case's item.
        CDynamicObj* item = CObjectManager::HandleMove(worldItem(0x40000060, c.graphic, 100, 101));
        CDragGump* drag = lift(item, 300, 300);
        ASSERT_NE(drag, nullptr) << c.what;
        drive.leftDown(300, 300);
        drive.leftUp(300, 300);
        h.drawFrame();
        if (!c.accepted) {
            EXPECT_TRUE(drops().empty()) << c.what;
            // A refused drop plays kDropRefusedSound, sends no 0x08 and keeps the drag gump.
            EXPECT_EQ(sounds.played, std::vector<int32_t>{kDropRefusedSound}) << c.what;
            EXPECT_EQ(CDragGump::Current(), drag) << c.what << ": the item stays on the pointer";
            // The refused drag is ended by hand, and a frame is drawn, before the next case lifts
            // again.
            drag->End();
            h.drawFrame();
            continue;
        }
        ASSERT_EQ(drops().size(), 1u) << c.what;
        const Drop d = drops()[0];
        EXPECT_EQ(d.target, c.expected.target) << c.what;
        EXPECT_EQ(d.x, c.expected.x) << c.what;
        EXPECT_EQ(d.y, c.expected.y) << c.what;
        EXPECT_EQ(d.z, c.expected.z) << c.what;
        EXPECT_EQ(CDragGump::Current(), nullptr) << c.what;
    }
    draw.picked = nullptr;
    // The static tables are released once PickDraw no longer points at them.
    near->Release();
    far->Release();
}

TEST_F(ContainerTest, ADropPastTheWorldsSeamNamesTheWrappedCell)
{
    // The view places the cells past the seam beyond the world's edge; the server knows them by
    // their own coordinates.
    new FakeWorldView();
    struct Case {
        const char* what;
        int playerX, playerY, tableX, tableY;
        uint16_t x, y;
    };
    // The world wraps at x 5120 and y 4096: 5121 becomes 1, -1 becomes 5119, 4096 becomes 0, and
    // -2, -1 becomes 5118, 4095.
    const Case cases[] = {
        {"east of x 5119", 5118, 100, 5121, 100, 1, 100},
        {"west of x 0", 1, 100, -1, 100, 5119, 100},
        {"south of y 4095", 100, 4094, 100, 4096, 100, 0},
        {"north of y 0 and west of x 0 at once", 1, 1, -2, -1, 5118, 4095},
    };
    for (const Case& c : cases) {
        h.packets().packets.clear();
        // The map centre and the player move together so each table stands within reach of the
        // player.
        MapManager::CenterX = c.playerX;
        MapManager::CenterY = c.playerY;
        player->PlaceAt(c.playerX, c.playerY, 0);
        // A new table per case, released again at the end of the case.
        auto* table = NewStaticObj(kTable);
        table->locX = static_cast<int16_t>(c.tableX);
        table->locY = static_cast<int16_t>(c.tableY);
        draw.picked = table;
        CDynamicObj* item = CObjectManager::HandleMove(worldItem(0x40000060, kGem, c.playerX, c.playerY));
        ASSERT_NE(lift(item, 300, 300), nullptr) << c.what;
        drive.leftDown(300, 300);
        drive.leftUp(300, 300);
        h.drawFrame();
        ASSERT_EQ(drops().size(), 1u) << c.what;
        EXPECT_EQ(drops()[0].x, c.x) << c.what;
        EXPECT_EQ(drops()[0].y, c.y) << c.what;
        draw.picked = nullptr;
        table->Release();
    }
}

TEST_F(ContainerTest, AGreetingCardDroppedOnAMobileIsGivenAndLeavesThePointerWhereverItFalls)
{
    struct Mailbag final : MailbagServices {
        // Records each serial and name the card was given to.
        void GreetingCardGiven(uint32_t serial, const std::string& name) override { given.emplace_back(serial, name); }
        std::vector<std::pair<uint32_t, std::string>> given;
    } mail;
    mailbagSlot().install(&mail);
    new FakeWorldView();
    // A mobile made with graphic 400, the same as the player's.
    auto* other = static_cast<CMobile*>(CObjectManager::FindOrMakeObject(0x00000202, 400, 0));
    // 9 cells from the player, far beyond the 4 cells that put a table out of reach.
    other->PlaceAt(109, 100, 0); // far off: a card needs no reach
    // Party slot 1 supplies the name "Bram" that the mailbag hook expects.
    Game().party.members[1] = {0x00000202, "Bram"};
    CContainerGump* gump = open();
    // Moves the backpack gump to 400, 0, so the last case's pointer at 450, 50 lies over it.
    gump->x = 400, gump->y = 0;
    struct Case {
        const char* what;
        CDrawItem* under;
        int x, y;
        bool given;
    };
    const Case cases[] = {
        {"a mobile in the world", other, 300, 300, true},
        {"an item in the world", pack, 300, 300, false},
        {"nothing in the world", nullptr, 300, 300, false},
        {"a container window", other, 450, 50, false},
    };
    for (const Case& c : cases) {
        h.packets().packets.clear();
        mail.given.clear();
        draw.picked = c.under;
        drive.move(c.x, c.y);
        // The card drag is made directly with graphic 4001 rather than lifted from the world.
        // greetingCard switches it to the card's drop rules.
        auto* card = new CDragGump(4001);
        card->greetingCard = true;
        drive.leftDown(c.x, c.y);
        drive.leftUp(c.x, c.y);
        h.drawFrame();
        // In every case the card leaves the pointer, and no 0x08 drop is sent.
        EXPECT_EQ(CDragGump::Current(), nullptr) << c.what;
        EXPECT_TRUE(drops().empty()) << c.what;
        if (!c.given) {
            EXPECT_TRUE(sent(0xBB).empty()) << c.what;
            EXPECT_TRUE(mail.given.empty()) << c.what;
            continue;
        }
        // The 0xBB packet carries the mobile's serial 00 00 02 02 twice, at offsets 1 and 5.
        EXPECT_EQ(sent(0xBB), (std::vector<std::vector<uint8_t>>{{0xBB, 0, 0, 2, 2, 0, 0, 2, 2}})) << c.what;
        EXPECT_EQ(mail.given, (std::vector<std::pair<uint32_t, std::string>>{{0x00000202, "Bram"}})) << c.what;
    }
    draw.picked = nullptr;
    // The party and the mailbag hook are cleared so later tests start without them.
    Game().party.clear();
    mailbagSlot().install(nullptr);
}

TEST_F(ContainerTest, APaperdollTakesAWearableOnAFreeLayerOrAnItemIntoAWornContainer)
{
    auto* doll = new FakePaperdoll(player);
    // Gump-local 20, 30 lies inside the worn shirt art's 8..47 by 19..58.
    const int shirtX = doll->x + 20, shirtY = doll->y + 30;  // over the shirt's art
    const int packX = doll->x + 100, packY = doll->y + 100; // nothing worn there

    // A free layer: the drag previews the shirt there, the drop equips it.
    CDynamicObj* shirt = CObjectManager::HandleMove(worldItem(0x40000090, kShirt, 100, 101));
    CDragGump* drag = lift(shirt, shirtX, shirtY);
    ASSERT_NE(drag, nullptr);
    // Held over a free layer, the drag previews the shirt on that paperdoll and layer.
    EXPECT_EQ(drag->highlightedPaperdoll, doll);
    EXPECT_EQ(drag->highlightedLayer, 5);
    drive.leftDown(shirtX, shirtY);
    drive.leftUp(shirtX, shirtY);
    ASSERT_EQ(sent(0x13).size(), 1u);
    // The equip request 0x13 carries the item serial at 1, the layer at 5 and the player's serial,
    // 1, at 6.
    const std::vector<uint8_t> equip = sent(0x13)[0];
    EXPECT_EQ(be32(equip, 1), 0x40000090u);
    EXPECT_EQ(equip[5], 5);
    EXPECT_EQ(be32(equip, 6), 1u);
    h.drawFrame();

    // The layer taken: no preview, and the drop there is refused.
    CDynamicObj* worn = CObjectManager::FindOrMakeObject(0x40000091, kShirt, 0);
    // With a shirt already on layer 5, the second shirt has no free layer.
    worn->EquipOn(player, 5);
    CDynamicObj* second = CObjectManager::HandleMove(worldItem(0x40000092, kShirt, 100, 101));
    drag = lift(second, shirtX, shirtY);
    EXPECT_EQ(drag->highlightedPaperdoll, nullptr);
    drive.leftDown(shirtX, shirtY);
    drive.leftUp(shirtX, shirtY);
    // The equip count stays at one: the drop is refused with a sound.
    EXPECT_EQ(sent(0x13).size(), 1u);
    EXPECT_EQ(sounds.played.back(), kDropRefusedSound);
    drag->End();
    h.drawFrame();

    // A worn backpack takes the item as a container does; outside its art nothing is hit.
    CDynamicObj* wornPack = CObjectManager::FindOrMakeObject(0x40000093, kBackpack, 0);
    // Layer 21 shows the worn backpack art placed at 8, 19. Its top 10 rows are cut out.
    wornPack->EquipOn(player, 21);
    // Offset 15, 20 into the worn backpack art, below the 10 cut-out rows, so the point hits the
    // pack.
    const int inPackX = doll->x + 8 + 15, inPackY = doll->y + 19 + 20;
    CDynamicObj* gem = CObjectManager::HandleMove(worldItem(0x40000094, kGem, 100, 101));
    drag = lift(gem, packX, packY);
    drive.leftDown(packX, packY);
    drive.leftUp(packX, packY);
    // Released at gump 100, 100, where nothing is worn, no drop is sent and the drag stays.
    EXPECT_TRUE(drops().empty());
    // The pointer is moved and a millisecond passes so the drag gump sees the new target before
    // the press.
    drive.move(inPackX, inPackY);
    drive.pass(1);
    drive.leftDown(inPackX, inPackY);
    drive.leftUp(inPackX, inPackY);
    ASSERT_EQ(drops().size(), 1u);
    EXPECT_EQ(drops()[0].target, 0x40000093u);
    // A drop into a worn container names no place: x is 0xFFFF.
    EXPECT_EQ(drops()[0].x, 0xFFFF);
}

TEST_F(ContainerTest, AnItemGoesFromTheWorldViewIntoTheBackpackAndBackOntoTheGround)
{
    // The real world view under the container gump, the services in the program's order.
    testsupport::InstallContainerServices(false);
    testsupport::InstallWorldView(true);
    testsupport::InstallContainerServices(true);
    CContainerGump* g = open();
    ASSERT_NE(MapGump(), nullptr);
    CDynamicObj* gem = CObjectManager::HandleMove(worldItem(0x40000060, kGem, 101, 101));
    // The pick is tied to the gem's serial, so it stops returning the gem once it has been lifted.
    draw.pick(gem, gem->serial);

    // Out of the world: pressed on the world view, dragged and released over the backpack.
    const auto [cx, cy] = at(g, 100, 100);
    // The press at 20, 300 on the world view lifts the gem (0x07). The release over the backpack
    // gump drops it there (0x08).
    drive.drag(20, 300, cx, cy);
    ASSERT_EQ(sent(0x07).size(), 1u);
    ASSERT_EQ(drops().size(), 1u);
    EXPECT_EQ(drops()[0].target, kPack);
    h.drawFrame();
    EXPECT_EQ(CDragGump::Current(), nullptr);

    // The server puts it in the backpack; it goes back out onto a table beside the player.
    putIn(0x40000060, kGem, 90, 90);
    auto* table = NewStaticObj(kTable);
    table->locX = 102;
    table->locY = 101;
    table->z = 1;
    // With no serial, the table is picked at every point.
    draw.pick(table);
    const auto [gx, gy] = at(g, 95, 95);
    drive.drag(gx, gy, 20, 300);
    ASSERT_EQ(sent(0x07).size(), 2u);
    ASSERT_EQ(drops().size(), 2u);
    // A ground drop names target 0xFFFFFFFF, the table's cell at x 102, and z 1 + 6 = 7.
    EXPECT_EQ(drops()[1].target, 0xFFFFFFFFu);
    EXPECT_EQ(drops()[1].x, 102);
    EXPECT_EQ(drops()[1].z, 7);
    h.drawFrame();
    draw.picked = nullptr;
    table->Release();
    // The same reinstall order as at the start, so the fixture's teardown finds container services
    // installed.
    testsupport::InstallContainerServices(false);
    testsupport::InstallWorldView(false);
    testsupport::InstallContainerServices(true);
}

TEST_F(ContainerTest, AnItemTheServerPlacedAgainLeavesThePointerQuietly)
{
    new FakeWorldView();
    CDynamicObj* gem = CObjectManager::HandleMove(worldItem(0x40000060, kGem, 100, 101));
    ASSERT_NE(lift(gem, 300, 300), nullptr);
    // A move for the lifted serial means the server has placed it again. The drag then ends with
    // no drop and no sound.
    CObjectManager::HandleMove(worldItem(0x40000060, kGem, 100, 101)); // the server put it back
    drive.leftDown(300, 300);
    drive.leftUp(300, 300);
    h.drawFrame();
    EXPECT_TRUE(drops().empty());
    EXPECT_TRUE(sounds.played.empty());
    EXPECT_EQ(CDragGump::Current(), nullptr);

    // A refused pick-up puts the item back and ends the drag.
    ASSERT_NE(lift(CObjectManager::FindObject(0x40000060), 300, 300), nullptr);
    // Packet 0x27 with a reason byte: the server refuses the pick-up.
    const uint8_t refused[] = {0x27, 0};
    packetdispatch::DecodeThenApply<DecodePickUpRejected, ApplyPickUpRejected>(refused, sizeof refused);
    drive.pass(1);
    h.drawFrame();
    EXPECT_EQ(CDragGump::Current(), nullptr);
    // After the refusal the gem is back in the world.
    EXPECT_NE(CObjectManager::FindObject(0x40000060), nullptr);
}

TEST_F(ContainerTest, TheStackGumpTakesDigitsWithinTheStack)
{
    CDynamicObj* coins = putIn(0x40000030, kCoins, 100, 100, 120);
    CContainerGump* g = open();
    const auto [sx, sy] = at(g, 105, 105);
    drive.move(sx, sy);
    // Pressing on a stackable pile and dragging five pixels opens the stack amount gump instead of
    // sending a pick-up.
    drive.leftDown(sx, sy);
    for (int i = 1; i <= 5; ++i) {
        drive.move(sx + i, sy);
        drive.pass(1);
    }
    drive.leftUp(sx + 5, sy);
    auto* stack = dynamic_cast<CStackGump*>(CGumpManager::First());
    ASSERT_NE(stack, nullptr);
    EXPECT_TRUE(sent(0x07).empty());
    // The gump starts at the whole stack of 120.
    EXPECT_EQ(stack->amount, 120);

    struct Key {
        uint16_t key;
        const char* text;
        int amount;
    };
    const Key keys[] = {
        {'0', "", 1}, // the first key replaces the text, and a leading 0 is not added
        {'5', "5", 5},
        {'0', "50", 50},
        {'0', "50", 50}, // 500 is more than the stack holds
        {8, "5", 5},
        {'0', "50", 50},
    };
    for (const Key& k : keys) {
        drive.typeChar(k.key);
        EXPECT_EQ(stack->amountText, k.text) << "after key " << k.key;
        EXPECT_EQ(stack->amount, k.amount) << "after key " << k.key;
    }
    // A track range of 0 leaves the amount at 120.
    stack->OnThumbMove(0, 0, nullptr); // an empty track range
    EXPECT_EQ(stack->amount, 120);
    stack->OnThumbMove(0, 136, nullptr);
    EXPECT_EQ(stack->amount, 1) << "never less than 1";
    // Thumb 68 of 136 is half the track, giving 120 * 68 / 136 = 60, and the text follows.
    stack->OnThumbMove(68, 136, nullptr);
    EXPECT_EQ(stack->amount, 60);
    EXPECT_EQ(stack->amountText, "60");

    // Enter (13) sends the pick-up for the chosen 60 and starts the drag.
    drive.typeChar(13);
    ASSERT_EQ(sent(0x07).size(), 1u);
    EXPECT_EQ(be32(sent(0x07)[0], 1), 0x40000030u);
    EXPECT_EQ(be16(sent(0x07)[0], 5), 60);
    EXPECT_NE(CDragGump::Current(), nullptr);
    (void)coins;
}

TEST_F(ContainerTest, TheStackGumpsCaretGoesWithTheFocus)
{
    putIn(0x40000030, kCoins, 100, 100, 120);
    // Gump 49 on the coins opens the stack amount gump directly, without a drag.
    auto* stack = dynamic_cast<CStackGump*>(CGumpManager::OpenGump(CObjectManager::FindObject(0x40000030), 49, nullptr, 0, 0));
    ASSERT_NE(stack, nullptr);
    ASSERT_EQ(CGumpManager::Focus(), stack);
    // Pixels are copied while the gump has the focus, so the caret is drawn in them.
    const std::vector<uint16_t> focused(stack->Frame(0)->pixels.begin(), stack->Frame(0)->pixels.end());
    CGumpManager::KillFocus();
    const std::vector<uint16_t> unfocused(stack->Frame(0)->pixels.begin(), stack->Frame(0)->pixels.end());
    EXPECT_NE(unfocused, focused) << "the caret is wiped";
    // Redrawing the amount without the focus gives the same pixels as after KillFocus.
    stack->DrawAmount();
    EXPECT_TRUE(std::equal(unfocused.begin(), unfocused.end(), stack->Frame(0)->pixels.begin()))
        << "as drawn without the focus";
    stack->OnLButtonDown(5, 5); // a click takes the focus, and the caret, back
    EXPECT_TRUE(std::equal(focused.begin(), focused.end(), stack->Frame(0)->pixels.begin()));
}

TEST_F(ContainerTest, TheStackGumpClosesWhenItsItemGoes)
{
    putIn(0x40000030, kCoins, 100, 100, 120);
    CGump* stack = CGumpManager::OpenGump(CObjectManager::FindObject(0x40000030), 49, nullptr, 0, 0);
    ASSERT_NE(stack, nullptr);
    // The item is deleted while its stack gump is open. The gump closes after the next tick and
    // frame without sending a pick-up.
    CObjectManager::DeleteObject(0x40000030);
    drive.pass(1);
    h.drawFrame();
    EXPECT_FALSE(IsLiveGump(stack));
    EXPECT_TRUE(sent(0x07).empty());
}

TEST_F(ContainerTest, ClosingForgetsContentsExceptACorpsesAndTheBankBoxItself)
{
    putIn(0x40000021, kGem, 60, 80);
    CContainerGump* g = open();
    const auto [sx, sy] = at(g, 10, 10);
    // A right click on the background, gump 10, 10, where no item lies, closes the window.
    drive.rightClick(sx, sy);
    h.drawFrame();
    EXPECT_EQ(pack->openGump, nullptr);
    EXPECT_EQ(pack->contents.head, nullptr);
    EXPECT_EQ(CObjectManager::FindObject(0x40000021), nullptr);
    // Sound 88 is played on closing, after the opening sound 72.
    EXPECT_EQ(sounds.played, (std::vector<int32_t>{72, 88}));

    // The bank box, worn on layer 29: closing its gump forgets the box and empties the slot.
    CDynamicObj* bank = CObjectManager::FindOrMakeObject(0x40000070, kBackpack, 0);
    // Layer 29 holds the bank box. The tests expect it emptied once the box's gump closes.
    bank->EquipOn(player, 29);
    putIn(0x40000071, kGem, 60, 80, 1, 0, 0x40000070);
    CContainerGump* bankGump = open(static_cast<CContainerObj*>(bank));
    ASSERT_NE(bankGump, nullptr);
    CGumpManager::DestroyGump(bankGump);
    h.drawFrame();
    EXPECT_EQ(CObjectManager::FindObject(0x40000070), nullptr);
    EXPECT_EQ(CObjectManager::FindObject(0x40000071), nullptr);
    EXPECT_EQ(player->layers[29], nullptr);

    // A corpse keeps what it holds.
    CDynamicObj* corpse = CObjectManager::HandleMove(worldItem(0x40000080, 0x2006, 101, 100));
    putIn(0x40000081, kGem, 60, 80, 1, 0, 0x40000080);
    CGumpManager::DestroyGump(open(static_cast<CContainerObj*>(corpse)));
    h.drawFrame();
    EXPECT_NE(CObjectManager::FindObject(0x40000081), nullptr);

    // The container going first closes its gump, which then leaves it alone.
    open();
    // The container is deleted while its gump is open. The gump closes, and since this test made
    // no other gump, the manager ends empty.
    CObjectManager::DeleteObject(kPack);
    h.drawFrame();
    EXPECT_EQ(CGumpManager::First(), nullptr);
}

TEST_F(ContainerTest, AWindowHeldByItsBackgroundFollowsThePointerPastTheDoubleClickTime)
{
    CContainerGump* g = open();
    const int x0 = g->x, y0 = g->y;
    const auto [sx, sy] = at(g, 10, 10);
    drive.move(sx, sy);
    drive.leftDown(sx, sy);
    // 700 ms of holding passes the double-click time before the pointer moves.
    drive.pass(700);
    // Ten moves of 3, 2 pixels carry the window 30, 20 along with the pointer. No pick-up is sent,
    // since the press was on the background.
    for (int i = 1; i <= 10; ++i) {
        drive.move(sx + 3 * i, sy + 2 * i);
        drive.pass(1);
    }
    drive.leftUp(sx + 30, sy + 20);
    EXPECT_EQ(g->x - x0, 30);
    EXPECT_EQ(g->y - y0, 20);
    EXPECT_TRUE(sent(0x07).empty());
}

TEST_F(ContainerTest, AStepClosesTheBankBoxAndContainersOutOfReach)
{
    CContainerGump* packGump = open();
    CDynamicObj* bank = CObjectManager::FindOrMakeObject(0x40000070, kBackpack, 0);
    bank->EquipOn(player, 29);
    CContainerGump* bankGump = open(static_cast<CContainerObj*>(bank));
    ASSERT_NE(bankGump, nullptr);
    // The same call a step makes. The bank box closes regardless of distance.
    worldGumps().CloseContainersOutOfReach();
    h.drawFrame();
    EXPECT_FALSE(IsLiveGump(bankGump)) << "every step closes the bank box";
    EXPECT_EQ(player->layers[29], nullptr) << "and forgets it";
    EXPECT_TRUE(IsLiveGump(packGump)) << "the backpack beside the player stays open";
    // At 105, 100 the backpack at 101, 100 is four cells away.
    player->MoveTo(105, 100, 0);
    worldGumps().CloseContainersOutOfReach();
    h.drawFrame();
    EXPECT_FALSE(IsLiveGump(packGump)) << "four cells away it is out of reach";
}

TEST_F(ContainerTest, ALabelOverAnItemInsideReadsYouSeeAndGoesWithTheWindow)
{
    // Unicode fonts, the text manager and the speech display are set up for the label, and torn
    // down in reverse order at the end.
    testsupport::ScopedUnicodeFonts fonts(7, 12, 5);
    TextManager::startup();
    testsupport::InstallSpeechDisplay(true);
    CDynamicObj* corpse = CObjectManager::HandleMove(worldItem(0x40000080, 0x2006, 101, 100));
    putIn(0x40000081, kGem, 60, 80, 1, 0, 0x40000080);
    CContainerGump* g = open(static_cast<CContainerObj*>(corpse));
    const auto [sx, sy] = at(g, 65, 85);
    // The click on the gem records where the window was pressed. The label is later placed there.
    drive.click(sx, sy);
    // The name reply for the gem arrives as unicode speech.
    DisplayUnicodeSpeech(0x40000081, kGem, 6, 0x3B2, 3, "ENU", "gem", u"a gem");
    CDynamicObj* gem = CObjectManager::FindObject(0x40000081);
    CBarkGump* label = gem->overheadMessages;
    ASSERT_NE(label, nullptr);
    // An item inside a container is labelled with "You see: " in front of its name.
    EXPECT_EQ(TextManager::Newest()->wideText, u"You see: a gem");
    // The label's Extra points back at the container gump, so closing the gump takes the label
    // with it.
    EXPECT_EQ(label->Extra(), g);
    // It stands where the window was pressed.
    EXPECT_LE(label->x, sx);
    EXPECT_GE(label->x + label->width, sx);
    // The label's bottom sits on the pressed point's y, and its width spans the pressed x.
    EXPECT_EQ(label->y + label->height, sy);
    CGumpManager::DestroyGump(g);
    h.drawFrame();
    EXPECT_FALSE(IsLiveGump(label)) << "the corpse keeps its contents, not their labels";
    EXPECT_NE(CObjectManager::FindObject(0x40000081), nullptr);
    testsupport::InstallSpeechDisplay(false);
    TextManager::shutdown();
}

} // namespace
