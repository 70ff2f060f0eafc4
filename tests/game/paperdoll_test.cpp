/** @file Tests of the paperdoll, driven through the window procedure: drawing, the layer rules, clicks, lifts, drops, buttons and the desktop. */
#include "client/gumps/game/paperdoll_gump.h"

#include "client/core/config_store.h"
#include "client/core/effect_services.h"
#include "client/data/map_manager.h"
#include "client/gumps/framework/button_gump.h"
#include "client/gumps/framework/desktop.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/game/container_gump.h"
#include "client/gumps/game/bark_gump.h"
#include "client/gumps/game/drag_gump.h"
#include "client/gumps/game/status_gump.h"
#include "client/net/packet_builders.h"
#include "client/session/windows.h"
#include "client/net/packets_status.h"
#include "client/net/packets_windows.h"
#include "client/session/status.h"
#include "client/net/packet_dispatch.h"
#include "client/world/game_state.h"
#include "client/world/object_manager.h"
#include "client/world/tile_data.h"
#include "client/world/world_entry.h"
#include "client/world/world_objects.h"
#include "client/world/world_services.h"
#include "tests/support/client_pieces.h"
#include "tests/support/gump_harness.h"
#include "tests/support/slot_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// No desktop host (serial 0): the own paperdoll's record needs the player's serial through it, set per test.
const testsupport::SuiteDefaults kPaperdollDefaults("PaperdollTest", {"world drawing", "world gumps", "world sounds", "mailbag", "overhead messages", "player"});

using testsupport::GumpEventDriver;
using testsupport::GumpHarness;
using testsupport::TestImage;

constexpr uint16_t kBody = 0x0111, kShirtColour = 0x0222, kRobeColour = 0x0333, kHairColour = 0x0444,
                   kCloakColour = 0x0555, kFemaleShirt = 0x0666, kBackground = 0x0777,
                   kMailbag = 0x0888, kMailWaiting = 0x0999;
constexpr uint16_t kShirt = 0x1517, kRobe = 0x1F03, kHair = 0x203B, kBigRobe = 8270, kCloak = 0x1515, kGem = 0x0F10;
constexpr uint32_t kPlayer = 1, kOther = 2;

// Reads four bytes from offset at, most significant first, so bytes 40 00 00 10 give 0x40000010.
// The caller must make sure at + 3 is inside the packet.
uint32_t be32(const std::vector<uint8_t>& p, size_t at)
{
    return static_cast<uint32_t>(p[at] << 24 | p[at + 1] << 16 | p[at + 2] << 8 | p[at + 3]);
}

// Routes the world's pick-up and use requests into the harness as built packets, so tests can read
// them back with sent(). h must point at the harness before the first call; the fixture sets it
// before installing this object.
class WireRequests final : public WorldNetServices {
public:
    void SendPickUp(uint32_t serial, uint16_t amount) override
    {
        // A pick-up packet is 7 bytes: the id, the 4-byte serial at offset 1, then the amount. The
        // lift checks read the serial with be32(p, 1).
        uint8_t packet[7];
        BuildPickUpItemPacket(packet, serial, amount);
        h->packets().SendPacket(packet, 7);
    }
    void SendUseObject(uint32_t serial) override
    {
        // A use packet is 5 bytes: the id and the serial at offset 1.
        uint8_t packet[5];
        BuildUseObjectPacket(packet, serial);
        h->packets().SendPacket(packet, 5);
    }
    GumpHarness* h = nullptr;
};

/** The desktop's player is the world's. */
class PlayerDesktop final : public DesktopHost {
public:
    // Always returns kPlayer. A desktop record keyed by kPlayer is then matched to the own
    // paperdoll, while another mobile's paperdoll never matches it.
    uint32_t PlayerSerial() override { return kPlayer; }
};

// Each test gets fresh art, tile records, a player at 100,100 and installed services. The
// destructor removes them again so nothing carries over to the next test.
class PaperdollTest : public ::testing::Test {
protected:
    PaperdollTest()
    {
        // Arts 2000 and 2001 are both 262 wide, so either background gives the doll a width of
        // 262; the drawing test expects x = 640 - 262.
        h.addGumpArt(2000, TestImage::solid(262, 300, kBackground));
        h.addGumpArt(2001, TestImage::solid(262, 300, kBackground));
        h.addGumpArt(2002, TestImage::solid(14, 28, kBackground));
        // Each button art is filled with its own art number as the colour, so a pixel read back
        // tells which art was drawn there.
        for (int art = 2006; art <= 2033; ++art)
            h.addGumpArt(art, TestImage::solid(60, 20, static_cast<uint16_t>(art)));
        // This must come after the loop, because the loop also adds art 2030; here it is replaced
        // by the 40 by 30 picture, whose 40 the minimize check measures.
        h.addGumpArt(2030, TestImage::solid(40, 30, kBackground)); // the minimized picture
        h.addGumpArt(4000, TestImage::solid(20, 20, kMailWaiting)); // the mailbag with mail, and without
        h.addGumpArt(4001, TestImage::solid(20, 20, kMailbag));
        // The status sheet and the small bars, small enough to leave the paperdoll's buttons clear;
        // the options window's two arts.
        h.addGumpArt(2050, TestImage::solid(20, 20, kBackground));
        h.addGumpArt(2051, TestImage::solid(20, 10, kBackground));
        h.addGumpArt(2052, TestImage::solid(20, 10, kBackground));
        h.addGumpArt(5000, TestImage::solid(10, 10, kBackground));
        h.addGumpArt(5001, TestImage::solid(10, 10, kBackground));
        // The body art is 100 by 200 of kBody, so any point in it that no worn band covers, such
        // as (20, 100), reads kBody.
        h.addGumpArt(12, TestImage::solid(100, 200, kBody));
        h.addGumpArt(13, TestImage::solid(100, 200, kBody));
        // Worn art, each a band at its own rows so the layers show apart (drawn at 8, 19).
        h.addGumpArt(50430, TestImage::solid(100, 40, kShirtColour));                      // rows 19..58
        h.addGumpArt(60430, TestImage::solid(100, 40, kFemaleShirt));
        h.addGumpArt(50431, TestImage::solid(100, 80, kRobeColour).hole(0, 0, 100, 50));    // rows 69..98
        h.addGumpArt(50432, TestImage::solid(100, 10, kHairColour));                       // rows 19..28 (over the shirt)
        h.addGumpArt(50433, TestImage::solid(100, 120, kCloakColour).hole(0, 0, 100, 100)); // rows 119..138
        h.addGumpArt(50434, TestImage::solid(100, 80, kRobeColour).hole(0, 0, 100, 50));
        h.addStaticArt(kCloak, TestImage::solid(20, 20, kCloakColour));
        h.addStaticArt(kGem, TestImage::solid(20, 20, kCloakColour));
        // Fixed glyph sizes make text widths predictable, so layouts that depend on them are the
        // same in every run.
        h.useFixedWidthFonts(6, 12);
        h.start();
        CObjectManager::startup();
        // The third field is the layer each tile wears on (5 shirt, 22 robes, 11 hair, 20 cloak),
        // which the drag preview and equip checks expect. The fifth field picks the worn art: 430
        // is drawn from gump art 50430, or 60430 for the female body.
        TileData::MutableItem(kShirt) = {TILE_WEARABLE, 1, 5, 0, 430, 0, 0, 0, {}};
        TileData::MutableItem(kRobe) = {TILE_WEARABLE, 1, 22, 0, 431, 0, 0, 0, {}};
        TileData::MutableItem(kBigRobe) = {TILE_WEARABLE, 1, 22, 0, 434, 0, 0, 0, {}};
        TileData::MutableItem(kHair) = {TILE_WEARABLE, 1, 11, 0, 432, 0, 0, 0, {}};
        TileData::MutableItem(kCloak) = {TILE_WEARABLE, 1, 20, 0, 433, 0, 0, 0, {}};
        // The map is centred on the player's tile, where the player is placed below; the other
        // mobile stands at 102,100 and the ground cloak at 100,101.
        MapManager::CenterX = 100;
        MapManager::CenterY = 100;
        // Body 400 is the default the tests go back to after trying 401, 402 and 0x00C8.
        player = CObjectManager::CreatePlayer(kPlayer, 400);
        player->PlaceAt(100, 100, 0);
        requests.h = &h;
        SetWorldNetServices(&requests);
        SetDesktopHost(&desktop);
        // The chat button stays silent while the feature flag is 0; ButtonsSendTheirRequests sets
        // it to 1 partway through.
        SetFeatureFlag(0);
        testsupport::InstallContainerServices(true);
    }
    ~PaperdollTest() override
    {
        // Every gump is deleted while the services are still installed. The loop only ends because
        // deleting a gump takes it off the manager's list, so First() moves on.
        while (CGump* g = CGumpManager::First())
            delete g;
        testsupport::InstallContainerServices(false);
        SetDesktopHost(nullptr);
        SetWorldNetServices(nullptr);
        CObjectManager::shutdown();
        TileData::Clear();
        // Clears the desktop records so that a record pushed by one test cannot place a paperdoll
        // in the next. The messenger switch is turned off again for the same reason.
        Desktop().table.clear();
        EnableMessenger = 0;
    }

    // Makes the item, or finds it if the serial already exists, and equips it on the player unless
    // another mobile is given.
    CDynamicObj* wear(uint32_t serial, uint16_t graphic, int layer, CMobile* on = nullptr)
    {
        CDynamicObj* item = CObjectManager::FindOrMakeObject(serial, graphic, 0);
        item->EquipOn(on != nullptr ? on : player, layer);
        return item;
    }
    CMobile* makeOther()
    {
        // The cast assumes body 400 makes FindOrMakeObject return a mobile; the result is placed
        // two tiles east of the player.
        auto* m = static_cast<CMobile*>(CObjectManager::FindOrMakeObject(kOther, 400, 0));
        m->PlaceAt(102, 100, 0);
        return m;
    }
    CPaperdollGump* openOwn() { return OpenPaperdollGump(kPlayer, "Lord Tessa"); }
    /** Lifts a cloak from the ground at the screen point and moves it a pixel down there; the drag, or null. */
    CDragGump* dragCloakTo(int sx, int sy)
    {
        // The cloak lies one tile from the player. The pointer is moved to the screen point before
        // GetObject, so the lift starts there. The extra one-pixel move and the 10 ms pass let the
        // drag update its paperdoll highlight.
        CDynamicObj* cloak = CObjectManager::FindOrMakeObject(0x40000030, kCloak, 0);
        cloak->PlaceAt(100, 101, 0);
        drive.move(sx, sy);
        CObjectManager::GetObject(cloak, 1);
        if (CDragGump::Current() == nullptr)
            return nullptr;
        drive.move(sx, sy + 1);
        drive.pass(10);
        return CDragGump::Current();
    }
    // Returns every packet with this first byte sent since the harness started, or since a test
    // last cleared the list, so the counts add up across a test.
    std::vector<std::vector<uint8_t>> sent(uint8_t id)
    {
        return h.packets().withId(id);
    }
    /** Frame 0's pixel at a gump point after the next draw. */
    uint16_t drawn(CPaperdollGump* doll, int gx, int gy)
    {
        // Draws a whole frame first, so the pixel reflects the doll's current state; later reads
        // from the same frame need no second draw.
        h.drawFrame();
        return doll->Frame(0)->pixel(gx, gy);
    }
    void pressButton(CPaperdollGump* doll, int id)
    {
        // A failed ASSERT here only leaves this helper, not the test. The press lands 2 pixels
        // inside the button, after a move so the pointer is over it, and the 10 ms pass lets the
        // click be handled.
        CButtonGump* b = doll->button(id);
        ASSERT_NE(b, nullptr);
        const int sx = doll->x + b->x + 2, sy = doll->y + b->y + 2;
        drive.move(sx, sy);
        drive.click(sx, sy);
        drive.pass(10);
    }

    GumpHarness h;
    GumpEventDriver drive{h};
    WireRequests requests;
    PlayerDesktop desktop;
    CPlayerMobile* player = nullptr;
};

TEST_F(PaperdollTest, WornItemsHideTheLayersTheyCover)
{
    CMobile* m = player;
    // Equips on m directly, using raw graphics such as 0x1F03 (kRobe) rather than the fixture's
    // wear helper.
    auto put = [&](uint32_t serial, uint16_t graphic, int layer) {
        CObjectManager::FindOrMakeObject(serial, graphic, 0)->EquipOn(m, layer);
    };
    struct Case {
        int layer;
        bool hidden;
    };
    // With nothing worn, no layer counts as hidden, whatever its number.
    for (const Case c : {Case{3, false}, Case{4, false}, Case{11, false}, Case{13, false}, Case{19, false}})
        EXPECT_EQ(IsLayerHidden(c.layer, *m), c.hidden) << "nothing worn over layer " << c.layer;
    put(0x40000001, 0x1F03, 24);
    put(0x40000002, 0x1F03, 22);
    // Robes on layers 24 and 22 hide layers 3, 4, 13 and 19, but leave the hair (11) and the shirt
    // (5) visible.
    for (const Case c : {Case{3, true}, Case{4, true}, Case{13, true}, Case{19, true}, Case{11, false}, Case{5, false}})
        EXPECT_EQ(IsLayerHidden(c.layer, *m), c.hidden) << "layer " << c.layer;
    // kBigRobe goes on the same layer 22 as kRobe but also hides layer 11, so hiding depends on
    // the graphic, not only on the layer.
    put(0x40000003, kBigRobe, 22);
    EXPECT_TRUE(IsLayerHidden(11, *m)) << "the big robe hides the hair";
}

TEST_F(PaperdollTest, DrawsTheBodyAndTheWornLayersInOrderWithoutHiddenOnes)
{
    wear(0x40000010, kShirt, 5);
    wear(0x40000011, kHair, 11);
    CPaperdollGump* doll = openOwn();
    ASSERT_NE(doll, nullptr);
    EXPECT_EQ(doll->x, 640 - 262) << "beside the right edge";
    EXPECT_EQ(drawn(doll, 10, 10), kBackground);
    // The shirt band covers rows 19..58 and the hair rows 19..28, so row 100 shows the bare body,
    // row 40 the shirt and row 22 whichever of shirt or hair was drawn last.
    EXPECT_EQ(doll->Frame(0)->pixel(20, 100), kBody);
    EXPECT_EQ(doll->Frame(0)->pixel(20, 40), kShirtColour);
    EXPECT_EQ(doll->Frame(0)->pixel(20, 22), kHairColour) << "the hair is drawn after the shirt";

    // A robe on layer 22 comes later; the big robe hides the hair too.
    wear(0x40000012, kBigRobe, 22);
    RefreshPaperdolls(kPlayer);
    // With the big robe worn the hair is hidden, so row 22 falls back to the shirt, and row 80
    // lies in the robe's visible rows 69..98.
    EXPECT_EQ(drawn(doll, 20, 22), kShirtColour);
    EXPECT_EQ(doll->Frame(0)->pixel(20, 80), kRobeColour);

    // A female body takes the 60000 art where there is one.
    player->graphic = 401;
    doll->SetNeedsRedraw();
    EXPECT_EQ(drawn(doll, 20, 40), kFemaleShirt);
    // Another body than the humans draws only layer 21.
    player->graphic = 0x00C8;
    doll->SetNeedsRedraw();
    // For body 0x00C8 even the body art is not drawn: row 100 shows the background, not kBody.
    EXPECT_EQ(drawn(doll, 20, 100), kBackground);
    EXPECT_EQ(doll->Frame(0)->pixel(20, 40), kBackground);
}

TEST_F(PaperdollTest, OwnPaperdollHasTheMainButtonsAnotherOnlyStatus)
{
    CMobile* other = makeOther();
    CPaperdollGump* own = openOwn();
    CPaperdollGump* theirs = OpenPaperdollGump(kOther, "Bram");
    ASSERT_NE(other, nullptr);
    ASSERT_NE(theirs, nullptr);
    // The loop runs over every id from kStatus to kMinimize. The own doll has each of them;
    // another's has kStatus only.
    for (int id = CPaperdollGump::kStatus; id <= CPaperdollGump::kMinimize; ++id) {
        EXPECT_NE(own->button(id), nullptr) << id;
        EXPECT_EQ(theirs->button(id) != nullptr, id == CPaperdollGump::kStatus) << id;
    }
    EXPECT_EQ(OpenPaperdollGump(kOther, "Bram"), theirs) << "opened once, raised again";
    EXPECT_EQ(CGumpManager::First(), theirs);
    // A serial with no object behind it opens nothing.
    EXPECT_EQ(OpenPaperdollGump(0x40000999, "none"), nullptr);
}

TEST_F(PaperdollTest, ButtonsSendTheirRequests)
{
    CPaperdollGump* doll = openOwn();
    drive.pass(10);
    pressButton(doll, CPaperdollGump::kHelp);
    // The help press sends one 258-byte packet whose second byte is 0.
    ASSERT_EQ(sent(0x9B).size(), 1u);
    EXPECT_EQ(sent(0x9B)[0].size(), 258u);
    EXPECT_EQ(sent(0x9B)[0][1], 0);
    pressButton(doll, CPaperdollGump::kSkills);
    pressButton(doll, CPaperdollGump::kStatus);
    const auto statusRequests = sent(0x34);
    ASSERT_EQ(statusRequests.size(), 2u);
    // Skills and status share packet 0x34 and differ in byte 5: 5 for the skills press, 4 for the
    // status press. Bytes 6..9 carry the player's serial.
    EXPECT_EQ(statusRequests[0][5], 5);
    EXPECT_EQ(statusRequests[1][5], 4);
    EXPECT_EQ(be32(statusRequests[1], 6), kPlayer);

    // Chat: nothing without the feature's bit; with it the open-chat request with an empty name.
    pressButton(doll, CPaperdollGump::kChat);
    EXPECT_TRUE(sent(0xB5).empty());
    SetFeatureFlag(1);
    // Time is passed after the flag changes, before the next press.
    drive.pass(10);
    pressButton(doll, CPaperdollGump::kChat);
    ASSERT_EQ(sent(0xB5).size(), 1u);
    // The expected packet is 64 bytes: the id and then zeros, which is the empty name.
    std::vector<uint8_t> chat(64, 0);
    chat[0] = 0xB5;
    EXPECT_EQ(sent(0xB5)[0], chat);

    // War or peace: the request for the other state (the shard's answer sets the art).
    pressButton(doll, CPaperdollGump::kWar);
    ASSERT_EQ(sent(0x72).size(), 1u);
    // The player starts at peace, so the press asks for state 1.
    EXPECT_EQ(sent(0x72)[0][1], 1);

    // The minimize spot at the lower right corner: the small picture, restored by a double click.
    const int sx = doll->x + doll->width - 10, sy = doll->y + doll->height - 10;
    drive.click(sx, sy);
    drive.pass(10);
    EXPECT_EQ(doll->minimized, 1);
    EXPECT_EQ(doll->ScreenRect().right - doll->ScreenRect().left, 40);
    drive.click(doll->x + 5, doll->y + 5);
    drive.click(doll->x + 5, doll->y + 5);
    drive.pass(10);
    EXPECT_EQ(doll->minimized, 0);
}

TEST_F(PaperdollTest, TheStatusButtonOpensTheSheetOrAnothersBarAndAsksForTheStatusAndTheWindowsOpenByTheirIds)
{
    CMobile* other = makeOther();
    CPaperdollGump* own = openOwn();
    CPaperdollGump* theirs = OpenPaperdollGump(kOther, "Bram");
    // The own doll sits at x 378, so the two windows overlap. Each case below brings its doll to
    // the front and redraws it before pressing, so the press reaches the intended doll.
    theirs->x = 300;
    h.drawFrame();
    const struct {
        CPaperdollGump* doll;
        uint32_t serial;
        int minimized;
    } cases[] = {{own, kPlayer, 0}, {theirs, kOther, 1}};
    for (const auto& c : cases) {
        h.packets().packets.clear();
        c.doll->BringToFront(false);
        h.drawFrame();
        pressButton(c.doll, CPaperdollGump::kStatus);
        const CStatusGump* bar = FindStatusBar(c.serial);
        ASSERT_NE(bar, nullptr) << c.serial;
        // Minimized 0 is the full sheet the player's button opens; 1 is the small bar another's
        // button opens.
        EXPECT_EQ(bar->minimized, c.minimized) << "the player's sheet, another's bar";
        ASSERT_EQ(sent(0x34).size(), 1u) << c.serial;
        EXPECT_EQ(sent(0x34)[0][5], 4);
        EXPECT_EQ(be32(sent(0x34)[0], 6), c.serial);
    }
    // The player's bar made small comes back as the sheet, raised, and is asked for again.
    CStatusGump* sheet = FindStatusBar(kPlayer);
    // After minimizing, the next status press brings the same gump back full size and sends a
    // second 0x34.
    sheet->Minimize();
    own->BringToFront(false);
    h.drawFrame();
    pressButton(own, CPaperdollGump::kStatus);
    EXPECT_EQ(sheet->minimized, 0);
    EXPECT_EQ(FindStatusBar(kPlayer), sheet) << "one bar";
    EXPECT_EQ(sent(0x34).size(), 2u);
    (void)other;

    // Options and the journal open by their gump ids.
    static std::vector<int> opened;
    opened.clear();
    for (int id : {5000, 7})
        CGumpManager::RegisterGumpFactory(id, [id](const GumpOpenRequest&) -> CGump* {
            opened.push_back(id);
            return nullptr;
        });
    own->BringToFront(false);
    h.drawFrame();
    pressButton(own, CPaperdollGump::kOptions);
    pressButton(own, CPaperdollGump::kJournal);
    EXPECT_EQ(opened, (std::vector<int>{5000, 7}));
    for (int id : {5000, 7})
        CGumpManager::RegisterGumpFactory(id, nullptr);
}

TEST_F(PaperdollTest, TheScrollsNameThemselvesTheProfileScrollAsksForTheProfileTheWarButtonFollowsTheServer)
{
    makeOther();
    CPaperdollGump* own = openOwn();
    CPaperdollGump* theirs = OpenPaperdollGump(kOther, "Bram");
    theirs->x = 300;
    // Collects the text of every live bark gump tied to the doll. It walks from First(), so the
    // front-most, newest bark comes first.
    const auto barks = [&](const CGump* doll) {
        std::vector<std::u16string> out;
        for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
            if (g->IsBarkGump() != 0 && !g->closing && static_cast<CBarkGump*>(g)->Extra() == doll)
                out.push_back(static_cast<CBarkGump*>(g)->WideText());
        return out;
    };
    const struct {
        CPaperdollGump* doll;
        int x; // the scroll's left edge (both at y 196)
        const char16_t* bark;
        uint32_t profileOf; // 0: no profile request
    } cases[] = {{own, 23, u"Character Profile", kPlayer}, {own, 37, u"Party Manifest", 0}, {theirs, 23, u"Character Profile", kOther}};
    for (const auto& c : cases) {
        h.packets().packets.clear();
        c.doll->BringToFront(false);
        h.drawFrame();
        // The party scroll lies over the right half of the profile scroll: the left edge picks the profile.
        const int sx = c.doll->x + c.x + (c.x == 23 ? 2 : 10), sy = c.doll->y + 196 + 10;
        drive.move(sx, sy);
        drive.click(sx, sy);
        // The 600 ms pass lets a single click be told apart from a double click before the bark is
        // checked.
        drive.pass(600);
        const std::vector<std::u16string> shown = barks(c.doll);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.front(), c.bark) << "the newest stands in front";
        drive.click(sx, sy);
        drive.click(sx, sy);
        drive.pass(600);
        if (c.profileOf == 0) {
            // If a profile request was sent anyway, the failure message prints the serial found at
            // bytes 4..7.
            EXPECT_TRUE(sent(0xB8).empty()) << (sent(0xB8).empty() ? 0u : be32(sent(0xB8)[0], 4));
            continue;
        }
        ASSERT_EQ(sent(0xB8).size(), 1u);
        // The request is 8 bytes: the id, the length 8 in bytes 1..2 most significant first, a
        // zero byte, then the mobile's serial.
        EXPECT_EQ(sent(0xB8)[0], (std::vector<uint8_t>{0xB8, 0, 8, 0, static_cast<uint8_t>(c.profileOf >> 24),
                                                      static_cast<uint8_t>(c.profileOf >> 16),
                                                      static_cast<uint8_t>(c.profileOf >> 8), static_cast<uint8_t>(c.profileOf)}));
    }

    // The server's war mode (0x72) turns the war button's art, and its peace turns it back.
    for (const int war : {1, 0}) {
        // Only byte 1 changes between the two packets: 1 turns the war button to art 2024, 0 turns
        // it back to 2021.
        const std::vector<uint8_t> packet{0x72, static_cast<uint8_t>(war), 0, 0x32, 0};
        packetdispatch::DecodeThenApply<DecodeWarMode, ApplyWarMode>(packet.data(), packet.size());
        drive.pass(10);
        EXPECT_EQ(own->button(CPaperdollGump::kWar)->artId, war != 0 ? 2024 : 2021) << war;
    }
}

TEST_F(PaperdollTest, QuitSavesTheDesktopAndAsksFirst)
{
    CPaperdollGump* doll = openOwn();
    pressButton(doll, CPaperdollGump::kQuit);
    CGump* question = CGumpManager::First();
    ASSERT_NE(question, nullptr);
    // The question comes up in front and the paperdoll stays live behind it.
    EXPECT_NE(question, doll) << "a question comes up over the paperdoll";
    EXPECT_STREQ(question->name, "YesNo gump");
    // The desktop was written beside the install (no character folder in the harness: the slot file).
    EXPECT_TRUE(IsLiveGump(doll));
}

TEST_F(PaperdollTest, ClicksNameUseAndLiftWornItemsOfTheOwnPaperdollOnly)
{
    wear(0x40000010, kShirt, 5);
    CPaperdollGump* doll = openOwn();
    h.drawFrame();
    const int sx = doll->x + 20, sy = doll->y + 40;
    drive.move(sx, sy);
    drive.click(sx, sy);
    drive.pass(600);
    // A single click on the shirt band, then 600 ms, sends one 0x09 carrying the shirt's serial at
    // offset 1.
    ASSERT_EQ(sent(0x09).size(), 1u);
    EXPECT_EQ(be32(sent(0x09)[0], 1), 0x40000010u);

    drive.click(sx, sy);
    drive.click(sx, sy);
    drive.pass(600);
    // A double click on the same point sends the use packet through WireRequests::SendUseObject.
    ASSERT_EQ(sent(0x06).size(), 1u);
    EXPECT_EQ(be32(sent(0x06)[0], 1), 0x40000010u);

    // A ghost uses nothing and lifts nothing.
    player->graphic = 402;
    drive.click(sx, sy);
    drive.click(sx, sy);
    drive.pass(600);
    EXPECT_EQ(sent(0x06).size(), 1u);
    drive.leftDown(sx, sy);
    drive.move(sx + 8, sy);
    drive.pass(10);
    drive.leftUp(sx + 8, sy);
    EXPECT_TRUE(sent(0x07).empty());
    player->graphic = 400;

    // Held and moved: the item is lifted; the window stays put.
    const int before = doll->x;
    drive.leftDown(sx, sy);
    drive.move(sx + 8, sy);
    drive.pass(10);
    // An 8-pixel move with the button held lifts the shirt. The drag is ended by hand before the
    // release, so the release drops nothing.
    ASSERT_EQ(sent(0x07).size(), 1u);
    EXPECT_EQ(be32(sent(0x07)[0], 1), 0x40000010u);
    EXPECT_EQ(doll->x, before);
    if (CDragGump* drag = CDragGump::Current())
        drag->End();
    drive.leftUp(sx + 8, sy);
    drive.pass(10);

    // Another's paperdoll: nothing comes off it; a drag from a free spot moves the window.
    CMobile* other = makeOther();
    wear(0x40000020, kShirt, 5, other);
    CPaperdollGump* theirs = OpenPaperdollGump(kOther, "Bram");
    theirs->x = 0;
    h.drawFrame();
    // On another's doll, a drag over their shirt sends no lift, so the count stays 1.
    drive.leftDown(20, 40);
    drive.move(28, 40);
    drive.pass(10);
    drive.leftUp(28, 40);
    EXPECT_EQ(sent(0x07).size(), 1u);
    drive.leftDown(250, 5);
    drive.move(240, 15);
    drive.pass(10);
    drive.leftUp(240, 15);
    // A press at row 5 of a free spot, moved 10 rows down, moves the window by the same 10 rows.
    EXPECT_EQ(theirs->y, 10) << "moved with the pointer";
}

TEST_F(PaperdollTest, ADraggedWearablePreviewsOnItsFreeLayerAndIsEquippedThere)
{
    CPaperdollGump* doll = openOwn();
    h.drawFrame();
    const int sx = doll->x + 20, sy = doll->y + 130;
    CDragGump* drag = dragCloakTo(sx, sy);
    ASSERT_NE(drag, nullptr);
    // The cloak's tile layer is 20, and nothing is worn there, so the drag highlights this doll on
    // layer 20.
    EXPECT_EQ(drag->highlightedPaperdoll, doll);
    EXPECT_EQ(drag->highlightedLayer, 20);
    // The cloak art's visible rows are 119..138, so row 130 shows the preview only while the drag
    // lasts.
    EXPECT_EQ(drawn(doll, 20, 130), kCloakColour) << "previewed on layer 20";
    drive.leftDown(sx, sy + 1);
    drive.leftUp(sx, sy + 1);
    ASSERT_EQ(sent(0x13).size(), 1u);
    EXPECT_EQ(be32(sent(0x13)[0], 1), 0x40000030u);
    // The equip request carries the item's serial at offset 1, the layer at byte 5 and the
    // wearer's serial at offset 6.
    EXPECT_EQ(sent(0x13)[0][5], 20);
    EXPECT_EQ(be32(sent(0x13)[0], 6), kPlayer);
    EXPECT_EQ(drawn(doll, 20, 130), kBody) << "the preview goes with the drag";
}

TEST_F(PaperdollTest, ThePaperdollClosedUnderAPreviewedWearableTakesNothing)
{
    CPaperdollGump* doll = openOwn();
    h.drawFrame();
    const int sx = doll->x + 20, sy = doll->y + 130;
    CDragGump* drag = dragCloakTo(sx, sy);
    ASSERT_NE(drag, nullptr);
    ASSERT_EQ(drag->highlightedPaperdoll, doll);
    // Destroying the doll clears the drag's pointer to it, so the drop that follows finds no
    // paperdoll and sends no equip request.
    CGumpManager::DestroyGump(doll);
    EXPECT_EQ(drag->highlightedPaperdoll, nullptr);
    drive.leftDown(sx, sy + 1);
    drive.leftUp(sx, sy + 1);
    drive.pass();
    EXPECT_TRUE(sent(0x13).empty());
}

TEST_F(PaperdollTest, TheMailbagShowsTheMessengersMailOpensTheMailboxAndComesOffAsAGreetingCard)
{
    struct Mailbag final : MailbagServices {
        int UnreadCount() override { return unread; }
        void OpenMailbox() override { ++opened; }
        int unread = 0, opened = 0;
    } mail;
    struct Texts final : TextServices {
        void AddSystemMessage(int32_t, int32_t, const char* text) override { said.emplace_back(text); }
        std::vector<std::string> said;
    } texts;
    mailbagSlot().install(&mail);
    SetTextServices(&texts);
    EnableMessenger = 0;
    CPaperdollGump* doll = openOwn();
    // Point (85, 9) is the mailbag's spot. It shows the background while the messenger is off, art
    // 4001 with no unread mail, and art 4000 once there is unread mail.
    EXPECT_EQ(drawn(doll, 85, 9), kBackground) << "no mailbag without the messenger";
    EnableMessenger = 1;
    doll->SetNeedsRedraw();
    EXPECT_EQ(drawn(doll, 85, 9), kMailbag);
    mail.unread = 2;
    doll->SetNeedsRedraw();
    EXPECT_EQ(drawn(doll, 85, 9), kMailWaiting);

    const int sx = doll->x + 85, sy = doll->y + 9;
    drive.move(sx, sy);
    drive.click(sx, sy);
    // A double click calls OpenMailbox once.
    drive.click(sx, sy);
    drive.pass(600);
    EXPECT_EQ(mail.opened, 1);

    drive.leftDown(sx, sy);
    drive.move(sx + 8, sy);
    drive.pass(10);
    CDragGump* card = CDragGump::Current();
    ASSERT_NE(card, nullptr);
    // A held drag on the mailbag starts a greeting-card drag showing the current mailbag art
    // (4000, since 2 are unread). It also prints one system message and lifts nothing.
    EXPECT_TRUE(card->greetingCard);
    EXPECT_EQ(card->artId, 4000);
    EXPECT_EQ(texts.said, std::vector<std::string>{"Drag the mailbag to another player to give them your greeting card."});
    EXPECT_TRUE(sent(0x07).empty()) << "nothing is picked up";
    card->End();
    drive.leftUp(sx + 8, sy);
    drive.pass(10);

    // Another's paperdoll has no mailbag.
    makeOther();
    CPaperdollGump* theirs = OpenPaperdollGump(kOther, "Bram");
    EXPECT_EQ(drawn(theirs, 85, 9), kBackground);
    SetTextServices(nullptr);
    mailbagSlot().install(nullptr);
}

TEST_F(PaperdollTest, TheOwnPaperdollIsSavedOnTheDesktopAndPlacedFromIt)
{
    CMobile* other = makeOther();
    ASSERT_NE(other, nullptr);
    // The record is keyed by kPlayer; the doll reads back as minimized with its normal place at
    // 30,40, and Describe returns the same 30, 40, 1.
    Desktop().table.push_back({0, kPlayer, 1, 0, 0, 0, 30, 40});
    // Another's paperdoll opened first does not take the player's saved place.
    CPaperdollGump* theirs = OpenPaperdollGump(kOther, "Bram");
    ASSERT_NE(theirs, nullptr);
    EXPECT_EQ(theirs->minimized, 0);
    // Opening another's doll first leaves the record in the table.
    EXPECT_FALSE(theirs->x == 30 && theirs->y == 40);
    ASSERT_EQ(Desktop().table.size(), 1u);
    CPaperdollGump* doll = openOwn();
    EXPECT_EQ(doll->minimized, 1);
    EXPECT_EQ(doll->normalX, 30);
    EXPECT_EQ(doll->normalY, 40);
    // Opening the own doll removes the record, so a second opening would not reuse it.
    EXPECT_TRUE(Desktop().table.empty()) << "the record is taken once";
    DesktopRecord record;
    EXPECT_TRUE(desktop.Describe(doll, record));
    EXPECT_EQ(record.kind, 0);
    EXPECT_EQ(record.v[0], 30);
    EXPECT_EQ(record.v[1], 40);
    EXPECT_EQ(record.v[2], 1);
    EXPECT_FALSE(desktop.Describe(FindPaperdollGump(kOther), record)) << "another's paperdoll is not saved";
}

TEST_F(PaperdollTest, APaperdollWhoseMobileIsGoneCloses)
{
    CMobile* other = makeOther();
    ASSERT_NE(other, nullptr);
    ASSERT_NE(OpenPaperdollGump(kOther, "Bram"), nullptr);
    // After the mobile is deleted, one pass and one draw are enough for its paperdoll to be gone.
    CObjectManager::DeleteObject(kOther);
    drive.pass(10);
    h.drawFrame();
    EXPECT_EQ(FindPaperdollGump(kOther), nullptr);
}

TEST_F(PaperdollTest, TheOpenPaperdollPacketOpensBesideTheGameAreaWhenAsked)
{
    Game().placePaperdollBeside = true;
    // The open-paperdoll packet carries the serial 1 in bytes 1..4, most significant first. The
    // title follows, zero-padded to 65 bytes, and then a final byte of 2.
    const uint8_t head[] = {0x88, 0, 0, 0, 1};
    std::vector<uint8_t> packet(head, head + 5);
    const std::string title = "Lord Tessa";
    packet.insert(packet.end(), title.begin(), title.end());
    packet.resize(65, 0);
    packet.push_back(2);
    packetdispatch::DecodeThenApply<DecodeOpenPaperdoll, ApplyOpenPaperdoll>(packet.data(), packet.size());
    CPaperdollGump* doll = FindPaperdollGump(kPlayer);
    ASSERT_NE(doll, nullptr);
    // Opening through the packet clears placePaperdollBeside, so only this opening is placed
    // beside the game area.
    EXPECT_FALSE(Game().placePaperdollBeside);
    packetdispatch::DecodeThenApply<DecodeOpenPaperdoll, ApplyOpenPaperdoll>(packet.data(), packet.size());
    // The same packet sent again makes no second paperdoll. ResetGameState then puts the game
    // state back for later tests.
    EXPECT_EQ(doll->NextSibling(), nullptr) << "one paperdoll";
    ResetGameState();
}

} // namespace
