/** @file Tests of the status bars, the target markers and the pointer arrow, driven through the window procedure and their packets. */
#include "client/gumps/game/status_gump.h"
#include "client/gumps/game/target_marker_gump.h"

#include "client/core/app.h"
#include "client/core/config_store.h"
#include "client/data/map_manager.h"
#include "client/gumps/framework/button_gump.h"
#include "client/gumps/framework/desktop.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/input_control.h"
#include "client/gumps/framework/macros.h"
#include "client/gumps/game/target_answers.h"
#include "client/net/packet_builders.h"
#include "client/net/packet_dispatch.h"
#include "client/net/packet_fields.h"
#include "client/net/packets_status.h"
#include "client/net/packets_world.h"
#include "client/render/draw_grid.h"
#include "client/render/graphic_manager.h"
#include "client/session/status.h"
#include "client/session/world.h"
#include "client/world/game_state.h"
#include "client/world/object_manager.h"
#include "client/world/world_objects.h"
#include "tests/support/gump_harness.h"
#include "tests/support/maker_fakes.h"
#include "tests/support/slot_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// A namespace-scope object, so it is built before any test runs; it gets this suite's name and
// five area names as strings.
const testsupport::SuiteDefaults kStatusDefaults("StatusBarTest",
                                                 {"world drawing", "world gumps", "world sounds", "desktop host", "texts"});

using testsupport::GumpEventDriver;
using testsupport::GumpHarness;
using testsupport::TestImage;

// Each test image is one solid value, so a single pixel read tells which art was drawn there:
// kFill against kBack shows how far a bar is filled, and kPoisoned shows the fill drawn after the
// flags change.
constexpr uint16_t kSheet = 0x0101, kBarArt = 0x0202, kFill = 0x0303, kBack = 0x0404, kMarker = 0x0505, kPoisoned = 0x0606;
// Serial of the player mobile the fixture creates; tests also put it in party index 0 and return
// it from the desktop host.
constexpr uint32_t kPlayer = 1;

// Reads the bytes at at..at+3 as one big-endian value, so 00 00 00 11 gives 0x11; callers check
// the packet is long enough first, as closedReports does with its size test.
uint32_t be32(const std::vector<uint8_t>& p, size_t at)
{
    return static_cast<uint32_t>(p[at] << 24 | p[at + 1] << 16 | p[at + 2] << 8 | p[at + 3]);
}

// Writes each field big-endian over the byte width at the same position in widths, so both lists
// need the same length; be({0, 0x10}, {2, 4}) gives 00 00 00 00 00 10. Only the low n bytes of a
// field are kept, so 0x1234 at width 1 writes 34.
std::vector<uint8_t> be(std::initializer_list<uint32_t> fields, std::initializer_list<int> widths)
{
    std::vector<uint8_t> out;
    auto w = widths.begin();
    for (uint32_t v : fields) {
        const int n = *w++;
        // i counts down from n - 1, so the most significant kept byte goes out first.
        for (int i = n - 1; i >= 0; --i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    return out;
}

// Every test starts with registered solid-colour arts, fixed-width 6 x 12 fonts, a started harness
// and object manager, the map centred on 100,100 and the player standing there; other mobiles come
// from mobile(), one cell east at 101,100.
class StatusBarTest : public ::testing::Test {
protected:
    StatusBarTest()
    {
        // The small-bar arts are 150 x 54, which the snapping tests count on: a bar at a->x + 150
        // and a->y lies against a's right edge, and one at a->y + 54 lies below it.
        h.addGumpArt(2050, TestImage::solid(264, 140, kSheet));
        h.addGumpArt(2051, TestImage::solid(150, 54, kBarArt));
        h.addGumpArt(2055, TestImage::solid(150, 54, kBarArt));
        h.addGumpArt(2052, TestImage::solid(150, 54, kBarArt));
        // Background and fill arts share one 109 x 11 size, so the fill test reads filled columns
        // against background columns over a width of 109.
        for (int art : {2053, 40})
            h.addGumpArt(art, TestImage::solid(109, 11, kBack));
        for (int art : {2054, 2057, 41})
            h.addGumpArt(art, TestImage::solid(109, 11, kFill));
        // The flags test expects this art's value to replace kFill in the health row once the
        // mobile's flags become 0x04.
        h.addGumpArt(2056, TestImage::solid(109, 11, kPoisoned));
        for (int art : {2360, 2361, 2362})
            h.addGumpArt(art, TestImage::solid(10, 10, kFill));
        h.addGumpArt(4200, TestImage::solid(40, 12, kMarker));
        h.addGumpArt(4201, TestImage::solid(34, 6, kFill));
        // Each of the eight arrow arts 4500 to 4507 is filled with its own number, so the arrow
        // tests can name the expected art directly.
        for (int art = 4500; art < 4508; ++art)
            h.addGumpArt(art, TestImage::solid(24, 24, static_cast<uint16_t>(art)));
        h.useFixedWidthFonts(6, 12);
        h.start();
        // Started after the harness; the player is made here so every test has serial kPlayer
        // present.
        CObjectManager::startup();
        MapManager::CenterX = 100;
        MapManager::CenterY = 100;
        player = CObjectManager::CreatePlayer(kPlayer, 400);
        player->PlaceAt(100, 100, 0);
    }
    // Deletes the first gump until none is left; the loop only ends because deleting a gump takes
    // it off the manager's list. Gumps go before the object manager shuts down and the game state
    // is reset for the next test.
    ~StatusBarTest() override
    {
        while (CGump* g = CGumpManager::First())
            delete g;
        CObjectManager::shutdown();
        ResetGameState();
    }

    // Finds the object of that serial or makes one, and puts it at 101,100 on every call, so
    // calling it for a known serial, even kPlayer, moves that mobile there.
    CMobile* mobile(uint32_t serial)
    {
        auto* m = static_cast<CMobile*>(CObjectManager::FindOrMakeObject(serial, 400, 0));
        m->PlaceAt(101, 100, 0);
        return m;
    }
    // Every packet the harness recorded with that id, in the order sent; tests clear
    // h.packets().packets to count only what one step sends.
    std::vector<std::vector<uint8_t>> sent(uint8_t id)
    {
        return h.packets().withId(id);
    }
    /** The status-bar-closed reports (0xBF 12), by serial. */
    std::vector<uint32_t> closedReports()
    {
        // Keeps 0xBF packets whose bytes 3 and 4 are 0 and 12 and reads the serial at bytes 5..8;
        // the size check of 9 keeps be32 inside the packet.
        std::vector<uint32_t> out;
        for (const auto& p : sent(0xBF))
            if (p.size() >= 9 && p[3] == 0 && p[4] == 12)
                out.push_back(be32(p, 5));
        return out;
    }
    // Feeds raw bytes to a decoder and applier pair the way incoming network data is handled, so
    // each test builds its packet byte by byte.
    template <auto Decode, auto Apply> void dispatch(const std::vector<uint8_t>& packet)
    {
        packetdispatch::DecodeThenApply<Decode, Apply>(packet.data(), packet.size());
    }
    /** A status packet (0x11) without statistics: the name, 40 of 80 hits and the rename flag. */
    std::vector<uint8_t> statusPacket(uint32_t serial, std::string name, bool rename)
    {
        std::vector<uint8_t> p{0x11};
        // The leading 0 holds the two length bytes until the end, when the packet's size is known.
        const auto head = be({0, serial}, {2, 4});
        p.insert(p.end(), head.begin(), head.end());
        // Pads a short name with NULs to exactly 30 bytes and cuts a longer one to 30.
        name.resize(30, '\0');
        p.insert(p.end(), name.begin(), name.end());
        const auto tail = be({40, 80, rename ? 1u : 0u, 0}, {2, 2, 1, 1});
        p.insert(p.end(), tail.begin(), tail.end());
        // The length counts the whole packet, id and length bytes included: 43 gives bytes 00 2B.
        p[1] = static_cast<uint8_t>(p.size() >> 8);
        p[2] = static_cast<uint8_t>(p.size());
        return p;
    }
    // Builds the 9-byte 0xA1 packet as id, serial, maximum, current, matching the argument order,
    // so hitsPacket(0x10, 100, 25) sets 25 of 100.
    void hitsPacket(uint32_t serial, uint16_t maximum, uint16_t hits)
    {
        std::vector<uint8_t> p{0xA1};
        const auto rest = be({serial, maximum, hits}, {4, 2, 2});
        p.insert(p.end(), rest.begin(), rest.end());
        dispatch<DecodeHitsUpdate, ApplyStatusPairs>(p);
    }

    // Declared before drive, whose initializer takes it; members are built in declaration order.
    GumpHarness h;
    /** Opens the bars of 0x10 and 0x11 apart, then drags the second one by the mouse against the first's right side. */
    std::pair<CStatusGump*, CStatusGump*> snapSecondBarBesideFirst()
    {
        CStatusGump* a = OpenStatusBar(*mobile(0x10), true);
        CStatusGump* b = OpenStatusBar(*mobile(0x11), true);
        a->x = 100, a->y = 100;
        b->x = 400, b->y = 300;
        // Drawn once with both bars at their new places before the first pointer event.
        h.drawFrame();
        drive.move(b->x + 5, b->y + 5);
        drive.leftDown(b->x + 5, b->y + 5);
        drive.move(245, 110);
        drive.pass(10);
        drive.leftUp(245, 110);
        drive.pass(600);
        return {a, b};
    }
    // Drives window-procedure events and the passing of time against h.
    GumpEventDriver drive{h};
    CPlayerMobile* player = nullptr;
};

TEST_F(StatusBarTest, OtherBarsTakeTenSlotsAndTheEleventhReusesTheLast)
{
    // Slots 10 to 19 go to other mobiles' bars in opening order; the eleventh other bar takes slot
    // 19 from the tenth, 0x109.
    CStatusGump* own = OpenStatusBar(*player, true);
    EXPECT_EQ(own->slot(), -1) << "the player's bar takes no slot";
    std::vector<CStatusGump*> bars;
    for (uint32_t s = 0; s < 10; ++s)
        bars.push_back(OpenStatusBar(*mobile(0x100 + s), true));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(bars[static_cast<size_t>(i)]->slot(), 10 + i);
    CStatusGump* eleventh = OpenStatusBar(*mobile(0x200), true);
    EXPECT_EQ(eleventh->slot(), 19);
    EXPECT_EQ(StatusBarInSlot(19), eleventh);
    // The displaced bar is checked only after a pass, so its closing may come later than the
    // opening call.
    drive.pass(10);
    EXPECT_EQ(FindStatusBar(0x109), nullptr) << "the bar in the last slot gave way";

    // Party members: 0-9, and an eleventh member's bar reuses slot 9 the same way.
    for (uint32_t s = 0; s < 11; ++s) {
        // For s = 10 the index s % 10 is 0, so serial 0x30A replaces 0x300 in party index 0, yet
        // its bar's expected slot is 9, not 0.
        Game().party.members[s % 10].serial = 0x300 + s;
        CStatusGump* bar = OpenStatusBar(*mobile(0x300 + s), true);
        EXPECT_EQ(bar->slot(), s < 10 ? static_cast<int>(s) : 9) << s;
        EXPECT_TRUE(bar->partyBar());
    }
}

TEST_F(StatusBarTest, ABarFillsByValueOverMaximumAndFullWhenTheMaximumIsZeroOrBelow)
{
    CStatusGump* bar = OpenStatusBar(*mobile(0x10), true);
    bar->mobileName = "Orc";
    struct Case {
        uint16_t value, maximum;
        int filledEnd; // first bar column (from x 34) not filled
    };
    // Expected ends follow 109 columns times value over maximum: 50 of 100 gives 54.5, and 54
    // filled columns means 34..87 are fill and 88 is background; 150 of 100 stops at all 109, 0 of
    // 0 fills all 109, and 0 of 100 fills none.
    for (const Case c : {Case{50, 100, 54}, Case{0, 0, 109}, Case{150, 100, 109}, Case{0, 100, 0}, Case{100, 100, 109}}) {
        bar->SetBar(0, c.value, c.maximum);
        bar->Redraw();
        // Frame 1 is the small bar's image, read at row 40, where bar 0 is expected.
        const GumpBitmap* small = bar->Frame(1);
        // The fill pixel is read only when some column is filled, and the background pixel only
        // when the bar isn't full, since column 34 + 109 lies past the bar.
        if (c.filledEnd > 0) {
            EXPECT_EQ(small->pixel(34 + c.filledEnd - 1, 40), kFill) << c.value << "/" << c.maximum;
        }
        if (c.filledEnd < 109) {
            EXPECT_EQ(small->pixel(34 + c.filledEnd, 40), kBack) << c.value << "/" << c.maximum;
        }
    }
}

TEST_F(StatusBarTest, SmallBarsSnapToFreeSidesAndMoveCloseAsAGroup)
{
    CStatusGump* a = OpenStatusBar(*mobile(0x10), true);
    CStatusGump* b = OpenStatusBar(*mobile(0x11), true);
    a->x = 100, a->y = 100;
    struct Case {
        int dx, dy, side;
    };
    // With a at 100,100: b at +100,+10 overlaps a's right part and snaps right, and +10,+40 snaps
    // below; +160,0 leaves a 10-pixel gap after a's right edge at 250 and +0,+60 a 6-pixel gap
    // under a's bottom at 154, and neither snaps.
    for (const Case c : {Case{100, 10, CStatusGump::kRight}, Case{-100, 5, CStatusGump::kLeft},
                         Case{10, 40, CStatusGump::kBelow}, Case{-5, -40, CStatusGump::kAbove}, Case{160, 0, 0},
                         Case{0, 60, 0}}) {
        b->x = a->x + c.dx, b->y = a->y + c.dy;
        EXPECT_EQ(b->FindSnap(*a), c.side) << c.dx << "," << c.dy;
    }

    // Dragged over a's right half: b lands against a's right edge and joins it.
    b->x = 400, b->y = 300;
    drive.move(410, 310);
    drive.leftDown(410, 310);
    // The press is 10,10 inside b and the pointer goes to 210,115, so b's corner would be at
    // 200,105, over a's right half; the release puts it at 250,100.
    drive.move(410 - 400 + 100 + 100, 310 - 300 + 100 + 5);
    drive.pass(10);
    drive.leftUp(210, 115);
    EXPECT_EQ(b->x, a->x + 150);
    EXPECT_EQ(b->y, a->y);
    ASSERT_NE(a->group(), 0);
    EXPECT_EQ(a->group(), b->group());
    EXPECT_EQ(a->neighbour(CStatusGump::kRight), b);
    // That side is taken now.
    CStatusGump* c = OpenStatusBar(*mobile(0x12), true);
    // c at a->x + 100 would snap to a's right, as in the first case above, but b holds that side
    // now.
    c->x = a->x + 100, c->y = a->y;
    EXPECT_EQ(c->FindSnap(*a), 0);

    // Moving one moves both.
    drive.move(a->x + 5, a->y + 5);
    drive.leftDown(a->x + 5, a->y + 5);
    drive.move(a->x + 25, a->y + 35);
    drive.pass(10);
    drive.leftUp(a->x + 5, a->y + 5);
    EXPECT_EQ(a->x, 120);
    EXPECT_EQ(b->x, 270);
    EXPECT_EQ(b->y, 130);

    // A right click closes the group, and each other mobile's close is reported once.
    drive.rightClick(b->x + 5, b->y + 5);
    drive.pass(10);
    EXPECT_EQ(FindStatusBar(0x10), nullptr);
    EXPECT_EQ(FindStatusBar(0x11), nullptr);
    EXPECT_NE(FindStatusBar(0x12), nullptr);
    EXPECT_EQ(closedReports(), (std::vector<uint32_t>{0x11, 0x10}));
}

TEST_F(StatusBarTest, TheBarSnappedToClosingWhileTheOtherIsHeldJoinsNothing)
{
    CStatusGump* a = OpenStatusBar(*mobile(0x10), true);
    CStatusGump* b = OpenStatusBar(*mobile(0x11), true);
    a->x = 100, a->y = 100;
    b->x = 400, b->y = 300;
    drive.move(410, 310);
    drive.leftDown(410, 310);
    // With the press 10,10 inside b, the pointer at 210,105 puts b's corner near 200,95, and b is
    // pulled to a's right edge while still held, as the assertion checks.
    drive.move(210, 105);
    drive.pass(10);
    ASSERT_EQ(b->x, a->x + 150) << "held against a's right edge";
    // a is destroyed between the drag and the release, so the release must not join b to a bar
    // that is gone.
    CGumpManager::DestroyGump(a);
    drive.leftUp(210, 105);
    drive.pass();
    EXPECT_EQ(b->group(), 0);
    EXPECT_EQ(b->neighbour(CStatusGump::kLeft), nullptr);
}

TEST_F(StatusBarTest, ASnappedBarLinksTheMembersThatLineUpAndTheHeadKeepsTheGroupsExtremes)
{
    // An L of three bars (150 x 54): A, B at its right, C below it; D is dropped near a point.
    const auto dropAt = [&](CStatusGump* bar, int tx, int ty) {
        // The press is 5,5 inside the bar and the pointer ends 5,5 past tx,ty, so the bar's corner
        // goes to tx,ty before any snapping.
        const int gx = bar->x + 5, gy = bar->y + 5;
        drive.move(gx, gy);
        drive.leftDown(gx, gy);
        drive.move(tx + 5, ty + 5);
        drive.pass(10);
        drive.leftUp(tx + 5, ty + 5);
        drive.pass(600);
    };
    using S = CStatusGump;
    struct Link {
        char from;
        int side;
        char to; // 0: none
    };
    struct Case {
        const char* what;
        int dropX, dropY, landX, landY;
        std::vector<Link> links;
        int left, right, top, bottom; // the extremes' x or y
    };
    // For the first case: C is at 200,154 and B at 350,100, so C's right edge and B's bottom edge
    // meet at 350,154, where D lands linked to both. In the third D lands at 50,100 left of A; its
    // bottom at y 154 spans x 50 to 200, where C starts, so no second link forms. The fourth puts
    // D at 100 - 54 = 46 above B.
    const std::vector<Case> cases = {
        {"at C's right, under B", 340, 158, 350, 154,
         {{'C', S::kRight, 'D'}, {'D', S::kLeft, 'C'}, {'B', S::kBelow, 'D'}, {'D', S::kAbove, 'B'}}, 200, 350, 100, 154},
        {"under B, at C's right", 355, 150, 350, 154,
         {{'B', S::kBelow, 'D'}, {'D', S::kAbove, 'B'}, {'C', S::kRight, 'D'}, {'D', S::kLeft, 'C'}}, 200, 350, 100, 154},
        {"at A's left: nothing lines up", 60, 95, 50, 100,
         {{'A', S::kLeft, 'D'}, {'D', S::kRight, 'A'}, {'D', S::kBelow, 0}, {'C', S::kLeft, 0}}, 50, 350, 100, 154},
        {"above B", 352, 52, 350, 46,
         {{'B', S::kAbove, 'D'}, {'D', S::kBelow, 'B'}, {'D', S::kLeft, 0}, {'A', S::kAbove, 0}}, 200, 350, 46, 154},
    };
    // Each case opens four bars for new serials, so no case's bars belong to mobiles an earlier
    // case used.
    uint32_t next = 0x100;
    for (const Case& c : cases) {
        std::map<char, CStatusGump*> bar;
        for (char id : {'A', 'B', 'C', 'D'})
            bar[id] = OpenStatusBar(*mobile(next++), true);
        // The drops below take B from 340,105 to 350,100 against A's right, and C from 205,150 to
        // 200,154 under A.
        bar['A']->x = 200, bar['A']->y = 100;
        bar['D']->x = 450, bar['D']->y = 350;
        bar['B']->x = 450, bar['B']->y = 250;
        bar['C']->x = 100, bar['C']->y = 350;
        h.drawFrame();
        dropAt(bar['B'], 340, 105);
        dropAt(bar['C'], 205, 150);
        ASSERT_EQ(bar['A']->neighbour(S::kRight), bar['B']) << c.what;
        ASSERT_EQ(bar['A']->neighbour(S::kBelow), bar['C']) << c.what;
        EXPECT_EQ(bar['C']->groupHead(), bar['A']) << "the bar first snapped to heads the group";
        dropAt(bar['D'], c.dropX, c.dropY);
        EXPECT_EQ(bar['D']->x, c.landX) << c.what;
        EXPECT_EQ(bar['D']->y, c.landY) << c.what;
        EXPECT_EQ(bar['D']->group(), bar['A']->group()) << c.what;
        for (const Link& l : c.links)
            EXPECT_EQ(bar[l.from]->neighbour(l.side), l.to != 0 ? bar[l.to] : nullptr)
                << c.what << ": " << l.from << " side " << l.side;
        // The extremes are member bars, checked by their corner's x or y, not their edges: the
        // right extreme's x is 350 although that bar reaches 500.
        ASSERT_NE(bar['B']->extreme(S::kLeft), nullptr) << c.what;
        EXPECT_EQ(bar['B']->extreme(S::kLeft)->x, c.left) << c.what;
        EXPECT_EQ(bar['B']->extreme(S::kRight)->x, c.right) << c.what;
        EXPECT_EQ(bar['B']->extreme(S::kAbove)->y, c.top) << c.what;
        EXPECT_EQ(bar['B']->extreme(S::kBelow)->y, c.bottom) << c.what;

        // The head leaves: the next member heads, nothing points at it, the extremes are found again.
        bar['A']->Ungroup();
        CStatusGump* head = bar['B']->groupHead();
        ASSERT_NE(head, nullptr) << c.what;
        EXPECT_NE(head, bar['A']);
        for (char id : {'B', 'C', 'D'}) {
            EXPECT_EQ(bar[id]->groupHead(), head) << c.what;
            for (int side : {S::kLeft, S::kRight, S::kAbove, S::kBelow})
                EXPECT_NE(bar[id]->neighbour(side), bar['A']) << c.what;
        }
        EXPECT_EQ(bar['A']->group(), 0);
        // D leaves too: B and C are left, whatever D was.
        bar['D']->Ungroup();
        EXPECT_EQ(bar['B']->extreme(S::kLeft)->x, 200) << c.what;
        EXPECT_EQ(bar['B']->extreme(S::kRight)->x, 350) << c.what;
        EXPECT_EQ(bar['B']->extreme(S::kAbove)->y, 100) << c.what;
        EXPECT_EQ(bar['B']->extreme(S::kBelow)->y, 154) << c.what;
        // Down to one member, the group is gone.
        bar['B']->Ungroup();
        EXPECT_EQ(bar['C']->group(), 0) << c.what;
        EXPECT_EQ(bar['C']->groupHead(), nullptr) << c.what;
        // Destroying and passing clears the bars before the next case builds its own.
        for (auto& [id, b] : bar)
            CGumpManager::DestroyGump(b);
        drive.pass(10);
    }
}

TEST_F(StatusBarTest, AGroupDraggedAgainstTheScreensEdgeKeepsItsShape)
{
    const auto bars = snapSecondBarBesideFirst();
    CStatusGump* a = bars.first;
    CStatusGump* b = bars.second;
    ASSERT_EQ(a->neighbour(CStatusGump::kRight), b);
    // A pulled far right and down: the right-most member keeps 50 pixels on the screen, the group its shape.
    drive.move(a->x + 5, a->y + 5);
    drive.leftDown(a->x + 5, a->y + 5);
    // Pulling a by 600,600 would put it at 700,700; the group stops with b, its right-most member,
    // at 590,430, 50 pixels inside a 640 x 480 screen, and a keeps its place 150 to b's left at
    // the same y.
    drive.move(a->x + 5 + 600, a->y + 5 + 600);
    drive.pass(10);
    drive.leftUp(a->x + 5, a->y + 5);
    EXPECT_EQ(b->x, 640 - 50);
    EXPECT_EQ(b->y, 480 - 50);
    EXPECT_EQ(b->x - a->x, 150);
    EXPECT_EQ(b->y, a->y);
}

TEST_F(StatusBarTest, ThePointerOverABarHighlightsItsMobileUntilItLeavesOrTheBarCloses)
{
    CStatusGump* a = OpenStatusBar(*mobile(0x10), true);
    CStatusGump* b = OpenStatusBar(*mobile(0x11), true);
    a->x = 100, a->y = 100;
    b->x = 300, b->y = 100;
    h.drawFrame();
    const struct {
        int x, y;
        uint32_t highlighted;
    } steps[] = {{105, 105, 0x10}, {305, 105, 0x11}, {500, 400, 0}, {110, 120, 0x10}};
    for (const auto& s : steps) {
        drive.move(s.x, s.y);
        drive.pass(10);
        EXPECT_EQ(player->highlightedStatus, s.highlighted) << s.x << "," << s.y;
    }
    // a is closed while the pointer still lies over it, so the highlight must be cleared by the
    // close, not by a pointer move.
    CGumpManager::DestroyGump(a);
    drive.pass(10);
    EXPECT_EQ(player->highlightedStatus, 0u) << "a closed bar highlights nothing";
}

TEST_F(StatusBarTest, AMobilesNewFlagsRedrawItsBarAlsoWhenTheyComeWithAQueuedStep)
{
    mobile(0x10);
    struct Case {
        const char* what;
        uint8_t id;
        uint32_t serial;
        int healthY; // the health bar's row in the small bar
    };
    // The player's small bar is expected to draw health at row 12 and another mobile's at row 38,
    // so each case reads its own row.
    for (const Case c : {Case{"the player moving (0x77)", 0x77, kPlayer, 12}, Case{"another coming back (0x78) a cell away", 0x78, 0x10, 38}}) {
        CStatusGump* bar = OpenStatusBar(*mobile(c.serial), true);
        // mobile(kPlayer) just moved the player to 101,100; putting it back at 100,100 makes the
        // moving packet name the player's current cell.
        if (c.serial == kPlayer)
            player->PlaceAt(100, 100, 0);
        bar->mobileName = "Someone";
        bar->SetBar(0, 10, 10);
        h.drawFrame();
        EXPECT_EQ(bar->Frame(1)->pixel(40, c.healthY + 5), kFill) << c.what;
        std::vector<uint8_t> p{c.id};
        // 0x78 carries two length bytes after the id, written once the packet is complete; 0x77
        // has none.
        if (c.id == 0x78)
            p.insert(p.end(), {0, 0});
        // Fields: serial, 400, x 100, y 100, two one-byte zeros, a two-byte zero, flags 0x04 and a
        // final byte 1.
        const auto fields = be({c.serial, 400, 100, 100, 0, 0, 0, 0x04, 1}, {4, 2, 2, 2, 1, 1, 2, 1, 1});
        p.insert(p.end(), fields.begin(), fields.end());
        if (c.id == 0x78) {
            // Four zero bytes end the 0x78 packet; its length of 23 fits in byte 2 alone.
            p.insert(p.end(), {0, 0, 0, 0});
            p[2] = static_cast<uint8_t>(p.size());
            dispatch<DecodeMobileIncoming, ApplyMobileIncoming>(p);
        } else {
            dispatch<DecodeMobileMoving, ApplyMobileMoving>(p);
        }
        // Another mobile takes the flags with its queued step.
        const auto* shown = static_cast<const CMobile*>(CObjectManager::FindObject(c.serial));
        // The flags may arrive with a step still queued, so time is passed and movement updated,
        // up to 20 times, until the mobile shows 0x04; only then is the bar's colour checked.
        for (int i = 0; i < 20 && shown->statusFlags != 0x04; ++i) {
            drive.pass(100);
            CObjectManager::UpdateMovement();
        }
        drive.pass(10);
        h.drawFrame();
        EXPECT_EQ(bar->Frame(1)->pixel(40, c.healthY + 5), kPoisoned) << c.what;
    }
}

TEST_F(StatusBarTest, TheSheetsMinimizeSpotMakesItSmallOnTheGridOnlyWithAutoArrange)
{
    CStatusGump* own = OpenStatusBar(*player, false);
    CStatusGump* theirs = OpenStatusBar(*mobile(0x10), false);
    own->x = 300, own->y = 200;
    theirs->x = 300, theirs->y = 20;
    const struct {
        CStatusGump* bar;
        uint8_t arrange;
        int x, y; // -1: anywhere but the next grid slot
    } cases[] = {{own, 1, 16, 16}, {theirs, 0, -1, -1}};
    for (const auto& c : cases) {
        AutoArrangeMinimized = c.arrange;
        // Raised so the click 250,120 inside the sheet lands on its minimize spot.
        c.bar->BringToFront(false);
        h.drawFrame();
        drive.click(c.bar->x + 250, c.bar->y + 120);
        drive.pass(10);
        EXPECT_EQ(c.bar->minimized, 1) << int{c.arrange};
        if (c.x >= 0) {
            EXPECT_EQ(c.bar->x, c.x);
            EXPECT_EQ(c.bar->y, c.y);
        } else {
            EXPECT_FALSE(c.bar->x == 112 && c.bar->y == 16) << "no grid slot without AutoArrangeMinimized";
        }
    }
    // AutoArrangeMinimized is global and outlives this test, so it is set back to 1.
    AutoArrangeMinimized = 1;
}

TEST_F(StatusBarTest, APressAnswersATargetCursorWithTheBarsMobileAndAltTakesABarOutOfItsGroup)
{
    const auto bars = snapSecondBarBesideFirst();
    CStatusGump* a = bars.first;
    CStatusGump* b = bars.second;
    ASSERT_EQ(a->group(), b->group());
    ASSERT_NE(a->group(), 0);

    // The server's target cursor: a press on a bar answers it with that bar's mobile.
    Game().target.answersClicks = true;
    Game().target.targetId = 9;
    drive.click(b->x + 5, b->y + 5);
    drive.pass(600);
    const auto answers = sent(0x6C);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(be32(answers[0], 7), 0x11u);
    Game().target.answersClicks = false;

    // Alt held at the release: the bar leaves the group (of two: the group is gone) and moves alone.
    h.window().setModifiers({.alt = true});
    drive.move(b->x + 5, b->y + 5);
    drive.leftDown(b->x + 5, b->y + 5);
    drive.move(b->x + 5, b->y + 100);
    drive.pass(10);
    drive.leftUp(b->x + 5, b->y + 5);
    h.window().setModifiers({});
    drive.pass(600);
    EXPECT_EQ(b->group(), 0);
    EXPECT_EQ(a->group(), 0);
    EXPECT_EQ(a->neighbour(CStatusGump::kRight), nullptr);
    // a's x is kept to show that dragging b 300 down afterwards leaves a where it was.
    const int ax = a->x;
    drive.move(b->x + 5, b->y + 5);
    drive.leftDown(b->x + 5, b->y + 5);
    drive.move(b->x + 5, b->y + 300);
    drive.pass(10);
    drive.leftUp(b->x + 5, b->y + 5);
    EXPECT_EQ(a->x, ax) << "no longer moved with it";
}

TEST_F(StatusBarTest, ABarWhoseMobileLeavesClosesUnlessItIsAPartyMembersWhichStays)
{
    Game().party.members[0].serial = kPlayer;
    Game().party.members[1].serial = 0x20;
    CStatusGump* member = OpenStatusBar(*mobile(0x20), true);
    CStatusGump* other = OpenStatusBar(*mobile(0x10), true);
    member->mobileName = "Ally";
    other->mobileName = "Orc";
    // Both mobiles are deleted together; the checks come after two passes.
    for (uint32_t serial : {0x20u, 0x10u})
        CObjectManager::DeleteObject(serial);
    drive.pass(10);
    drive.pass(10);
    EXPECT_EQ(FindStatusBar(0x10), nullptr);
    EXPECT_EQ(FindStatusBar(0x20), member) << "a party member's bar stays while the member is out of sight";
    EXPECT_EQ(member->mobile(), nullptr);
    // The member's bar keeps its name but has no mobile, and a frame is drawn this way.
    h.drawFrame(); // drawn without its mobile
}

TEST_F(StatusBarTest, TheCloseReportSkipsThePlayerAndMobilesWithAMarker)
{
    CMobile* orc = mobile(0x10);
    CStatusGump* own = OpenStatusBar(*player, true);
    CStatusGump* theirs = OpenStatusBar(*orc, true);
    // A combatant marker on 0x10 is shown before both bars close, so neither close is reported:
    // one bar is the player's, the other's mobile has the marker.
    ShowCombatantGump(0x10);
    CGumpManager::DestroyGump(own);
    CGumpManager::DestroyGump(theirs);
    EXPECT_TRUE(closedReports().empty());
    // The marker closing with no bar open reports it.
    CloseTargetGump(CTargetGump::kCombatant);
    EXPECT_EQ(closedReports(), std::vector<uint32_t>{0x10});
}

TEST_F(StatusBarTest, AQuickCastAnswersTheNextTargetCursorWithTheMember)
{
    Game().party.members[0].serial = kPlayer;
    Game().party.members[1].serial = 0x20;
    CStatusGump* bar = OpenStatusBar(*mobile(0x20), true);
    bar->x = 200, bar->y = 200;
    h.drawFrame();
    // The spot 18,22 inside the bar sends a 0x12 command whose type byte and two text bytes the
    // test fixes, and marks the bar as waiting for the cast's cursor.
    drive.click(200 + 18, 200 + 22);
    drive.pass(10);
    const auto casts = sent(0x12);
    ASSERT_EQ(casts.size(), 1u);
    EXPECT_EQ(casts[0][3], 86);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&casts[0][4]), 2), "29");
    EXPECT_TRUE(bar->castTarget);
    // The server's target cursor arrives: the next pass answers it with the member.
    Game().target.answersClicks = true;
    Game().target.targetId = 7;
    // The answer goes out on the next pass, and castTarget is cleared with it, so only one 0x6C is
    // sent.
    drive.pass(10);
    const auto answers = sent(0x6C);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(be32(answers[0], 7), 0x20u);
    EXPECT_FALSE(bar->castTarget);
}

// A quick cast waits for the cursor it brings: a cast that brings none (it failed), or a cursor of
// another kind, leaves every later cursor to the player.
TEST_F(StatusBarTest, AQuickCastEndsWithItsCursorOrWithoutOne)
{
    Game().party.members[0].serial = kPlayer;
    Game().party.members[1].serial = 0x20;
    CStatusGump* bar = OpenStatusBar(*mobile(0x20), true);
    bar->x = 200, bar->y = 200;
    h.drawFrame();
    const struct {
        const char* what;
        uint32_t waited;   // after the press, before the cursor
        uint8_t cursorType;
        size_t answers;    // 0x6C sent with the member
    } cases[] = {
        {"the cast's object cursor at once", 0, 0, 1},
        {"no cursor for longer than the wait: the later cursor is another's", CStatusGump::kQuickCastWait + 100, 0, 0},
        {"a ground cursor is not the cast's", 0, 1, 0},
    };
    // Each case resets the cursor flag, clears the recorded packets and starts a new quick cast;
    // target ids grow from 21 so every cursor is a new one.
    uint32_t id = 20;
    for (const auto& c : cases) {
        Game().target.answersClicks = false;
        drive.pass(10);
        h.packets().packets.clear();
        drive.click(200 + 18, 200 + 22);
        drive.pass(10);
        ASSERT_TRUE(bar->castTarget) << c.what;
        // The second case waits kQuickCastWait + 100 before the cursor, longer than the bar waits,
        // so the claim has run out and the cursor is left to the player.
        drive.pass(c.waited);
        Game().target.answersClicks = true;
        Game().target.targetId = ++id;
        Game().target.cursorType = c.cursorType;
        drive.pass(10);
        EXPECT_EQ(sent(0x6C).size(), c.answers) << c.what;
        EXPECT_FALSE(bar->castTarget) << c.what;
        // The next cursor after that is never the member's.
        Game().target.targetId = ++id;
        Game().target.cursorType = 0;
        drive.pass(10);
        EXPECT_EQ(sent(0x6C).size(), c.answers) << c.what;
    }
    // Game() state outlives the test, so the target state is reset to its defaults.
    Game().target = {};
}

// A quick cast that fizzled (no cursor) leaves no claim on a cursor the player's own later cast or
// command brings; of two quick casts in a row only the later one's claim stands.
TEST_F(StatusBarTest, AQuickCastsClaimEndsWithALaterCastOrCommand)
{
    Game().party.members[0].serial = kPlayer;
    Game().party.members[1].serial = 0x20;
    Game().party.members[2].serial = 0x30;
    CStatusGump* first = OpenStatusBar(*mobile(0x20), true);
    first->x = 200, first->y = 200;
    CStatusGump* second = OpenStatusBar(*mobile(0x30), true);
    second->x = 200, second->y = 300;
    h.drawFrame();
    const struct {
        const char* what;
        std::function<void()> meanwhile;
        std::vector<uint32_t> answered; // the serials the cursor is answered with
    } cases[] = {
        {"nothing: the cast's cursor", [] {}, {0x20}},
        {"a spell cast from an icon",
         [] {
             // A text command packet with the same type byte as the quick cast's, built and sent
             // outside any bar, counts as the player's own cast.
             uint8_t packet[32];
             BuildTextCommandPacket(packet, 86, "4", 1);
             gamepackets::sendBuilt(packet);
         },
         {}},
        {"a macro's skill", [] { MacroHost().TextCommand(36, "21 0"); }, {}},
        {"a heal on the other member's bar", [this] { drive.click(200 + 18, 300 + 22); }, {0x30}},
        {"a targeted command of the player's begun", [] { BeginTargetedCommand("go", 2, 0); }, {}},
    };
    uint32_t id = 40;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Game().target = {};
        drive.pass(10);
        drive.click(200 + 18, 200 + 22);
        drive.pass(10);
        c.meanwhile();
        drive.pass(10);
        // Packets are cleared after the meanwhile step, so a 0x12 it sent doesn't count against
        // the check that no command ran on the member.
        h.packets().packets.clear();
        Game().target.answersClicks = true;
        Game().target.targetId = ++id;
        // Three passes give a claim the chance to answer twice; one answer at most is expected.
        for (int i = 0; i < 3; ++i)
            drive.pass(10);
        std::vector<uint32_t> answered;
        for (const auto& answer : sent(0x6C))
            answered.push_back(be32(answer, 7));
        EXPECT_EQ(answered, c.answered);
        EXPECT_TRUE(sent(0x12).empty()) << "no command of the player's ran on the member";
        EXPECT_FALSE(first->castTarget);
        EXPECT_FALSE(second->castTarget);
        // The open cursor is cancelled so the next case starts without it.
        SendTargetCancel();
    }
    Game().target = {};
}

TEST_F(StatusBarTest, ARenamableMobilesBarOpensItsNameFieldAndEnterAsksForTheNewName)
{
    std::vector<std::string> messages;
    // The maker records each message text and returns no gump, so a refusal can be checked by its
    // text without opening anything.
    testsupport::InstallMessageGumpMaker([&](const char* text, CGump*, int, int, int) -> CGump* {
        messages.push_back(text);
        return nullptr;
    });
    CStatusGump* bar = OpenStatusBar(*mobile(0x10), true);
    bar->x = 200, bar->y = 200;
    // A status without the rename flag opens no field; one with it opens a field holding the name,
    // and a repeat keeps that same field.
    dispatch<DecodeMobileStatus, ApplyMobileStatus>(statusPacket(0x10, "Rex", false));
    EXPECT_EQ(bar->renameField(), nullptr);
    dispatch<DecodeMobileStatus, ApplyMobileStatus>(statusPacket(0x10, "Rex", true));
    CInputControlGump* field = bar->renameField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->Text(), "Rex");
    EXPECT_EQ(CGumpManager::Focus(), nullptr) << "the typed line keeps the keys until the field is clicked";
    dispatch<DecodeMobileStatus, ApplyMobileStatus>(statusPacket(0x10, "Rex", true));
    EXPECT_EQ(bar->renameField(), field) << "one field at a time";

    struct Case {
        std::string typed;
        std::string sent; // empty: refused
    };
    const std::string longName(40, 'a');
    // A space and a digit are refused; 40 letters are cut to 29, so the 30-byte name in the packet
    // ends with at least one NUL.
    for (const Case& c : {Case{"Fido", "Fido"}, Case{"Lord Fido", ""}, Case{"Fi9do", ""}, Case{longName, std::string(29, 'a')}}) {
        h.packets().packets.clear();
        messages.clear();
        h.drawFrame();
        // The field sits 13,12 inside the bar; the click lands 4 pixels into it and gives it the
        // keys.
        drive.click(bar->x + 13 + 4, bar->y + 12 + 4);
        ASSERT_EQ(CGumpManager::Focus(), field) << c.typed;
        // Emptied so each case types its whole name from scratch.
        field->SetText("");
        for (char ch : c.typed)
            drive.typeChar(static_cast<uint8_t>(ch));
        drive.typeChar(13);
        const auto renames = sent(0x75);
        if (c.sent.empty()) {
            EXPECT_TRUE(renames.empty()) << c.typed;
            EXPECT_EQ(messages, std::vector<std::string>{"Unacceptable name."}) << c.typed;
            continue;
        }
        // The rename packet is 35 bytes: 0x75, the serial 0x10 in four bytes, then the 30-byte
        // NUL-padded name.
        std::vector<uint8_t> expected{0x75, 0, 0, 0, 0x10};
        std::string name = c.sent;
        name.resize(30, '\0');
        expected.insert(expected.end(), name.begin(), name.end());
        ASSERT_EQ(renames.size(), 1u) << c.typed;
        EXPECT_EQ(renames[0], expected) << c.typed;
        EXPECT_TRUE(messages.empty()) << c.typed;
        EXPECT_EQ(CGumpManager::Focus(), nullptr) << "the keys go back to the typed line";
    }
    // Removed so the recording maker doesn't outlive this test's messages vector.
    testsupport::InstallMessageGumpMaker(nullptr);
}

// The name field is begun on the full sheet and the sheet is then put away to its small bar: the
// field that still shows over the small bar, caret and all, keeps taking the keys.
TEST_F(StatusBarTest, ANameFieldBegunOnTheFullSheetKeepsTheKeysInTheSmallBar)
{
    CStatusGump* own = OpenStatusBar(*player, false);
    // Moving by the offsets from the current corner puts the sheet's corner at 200,200.
    own->MoveBy(200 - own->x, 200 - own->y, true, nullptr, true);
    dispatch<DecodeMobileStatus, ApplyMobileStatus>(statusPacket(kPlayer, "Tess", true));
    CInputControlGump* field = own->renameField();
    ASSERT_NE(field, nullptr);
    h.drawFrame();
    drive.click(own->x + 13 + 4, own->y + 12 + 4);
    ASSERT_EQ(CGumpManager::Focus(), field);
    // Minimized while the field holds the keys; the field must then lie within the small bar's
    // width.
    own->Minimize();
    h.drawFrame();
    EXPECT_LE(field->x + field->width, own->minimizedWidth) << "the field lies inside the small bar";
    field->SetText("");
    h.packets().packets.clear();
    for (char ch : std::string("Bo\r"))
        drive.typeChar(static_cast<uint8_t>(ch));
    const auto renames = sent(0x75);
    ASSERT_EQ(renames.size(), 1u) << "the keys reach the field the small bar shows";
    // A string built from byte 5 stops at the first NUL of the padding, so it holds just the typed
    // name.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(renames[0].data()) + 5), "Bo");
}

// A name typed in a bar's field, then the server changes the bar under it: a newer status of the
// mobile (renamable or not) or another mobile's status leaves the typed name in place, and Enter
// asks for it for the bar's own mobile; the mobile going closes the bar and nothing is sent.
TEST_F(StatusBarTest, ANameTypedInTheFieldOutlivesTheStatusChangingUnderIt)
{
    struct Row {
        const char* meanwhile;
        std::function<void()> change;
        bool barStays;
    };
    const std::vector<Row> rows = {
        {"a newer status of the mobile, still renamable",
         [&] { dispatch<DecodeMobileStatus, ApplyMobileStatus>(statusPacket(0x10, "Max", true)); }, true},
        {"a newer status of the mobile, no longer renamable",
         [&] { dispatch<DecodeMobileStatus, ApplyMobileStatus>(statusPacket(0x10, "Max", false)); }, true},
        {"another mobile's status", [&] {
             mobile(0x11);
             dispatch<DecodeMobileStatus, ApplyMobileStatus>(statusPacket(0x11, "Ann", true));
         }, true},
        {"the mobile deleted", [] { CObjectManager::DeleteObject(0x10); }, false},
    };
    // Each row opens a new bar for 0x10, types "Fido" into its focused field, then applies its
    // change.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.meanwhile);
        CStatusGump* bar = OpenStatusBar(*mobile(0x10), true);
        bar->x = 200, bar->y = 200;
        dispatch<DecodeMobileStatus, ApplyMobileStatus>(statusPacket(0x10, "Rex", true));
        ASSERT_NE(bar->renameField(), nullptr);
        h.drawFrame();
        drive.click(bar->x + 13 + 4, bar->y + 12 + 4);
        ASSERT_EQ(CGumpManager::Focus(), bar->renameField());
        bar->renameField()->SetText("");
        for (char ch : std::string("Fido"))
            drive.typeChar(static_cast<uint8_t>(ch));
        // Cleared after typing and before the change, so only what follows the change is counted.
        h.packets().packets.clear();
        row.change();
        drive.pass(10);
        drive.pass(10);
        if (!row.barStays) {
            EXPECT_EQ(FindStatusBar(0x10), nullptr);
            EXPECT_TRUE(sent(0x75).empty());
            continue;
        }
        ASSERT_EQ(FindStatusBar(0x10), bar);
        ASSERT_NE(bar->renameField(), nullptr);
        EXPECT_EQ(bar->renameField()->Text(), "Fido") << "the typed name is kept";
        // A change may move the keys off the field; it is clicked again then, so Enter reaches the
        // field either way.
        if (CGumpManager::Focus() != bar->renameField()) {
            h.drawFrame();
            drive.click(bar->x + 13 + 4, bar->y + 12 + 4);
        }
        drive.typeChar(13);
        const auto renames = sent(0x75);
        ASSERT_EQ(renames.size(), 1u);
        // Bytes 1..4 of the rename packet hold the serial it names.
        EXPECT_EQ(be32(renames[0], 1), 0x10u) << "the bar's own mobile";
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(renames[0].data()) + 5), "Fido");
        // Every gump is deleted so the next row's bar, field and focus start fresh.
        while (CGump* g = CGumpManager::First())
            delete g;
    }
}

TEST_F(StatusBarTest, StatusPacketsFillTheBarsAndTheMarkers)
{
    mobile(0x10);
    CStatusGump* bar = OpenStatusBar(*mobile(0x10), false);
    CTargetGump* marker = ShowCombatantGump(0x10);
    ASSERT_NE(marker, nullptr);
    // Showing the marker sends one 0x34 request; the answer is built below in the same 43-byte
    // shape as statusPacket.
    EXPECT_EQ(sent(0x34).size(), 1u) << "a marker asks for the status";
    std::vector<uint8_t> status{0x11};
    const auto head = be({0, 0x10}, {2, 4});
    status.insert(status.end(), head.begin(), head.end());
    std::string name = "Grunt";
    name.resize(30, '\0');
    status.insert(status.end(), name.begin(), name.end());
    const auto tail = be({40, 80, 0, 0}, {2, 2, 1, 1});
    status.insert(status.end(), tail.begin(), tail.end());
    status[1] = static_cast<uint8_t>(status.size() >> 8);
    status[2] = static_cast<uint8_t>(status.size());
    dispatch<DecodeMobileStatus, ApplyMobileStatus>(status);
    EXPECT_EQ(bar->mobileName, "Grunt");
    EXPECT_EQ(bar->value[0], 40);
    EXPECT_EQ(bar->maximum[0], 80);
    EXPECT_EQ(marker->hits, 40);
    EXPECT_EQ(marker->maxHits, 80);

    // The hits update carries 25 of 100 and changes the bar's value and the marker's maximum
    // alike.
    hitsPacket(0x10, 100, 25);
    EXPECT_EQ(bar->value[0], 25);
    EXPECT_EQ(marker->maxHits, 100);

    // A status for a serial that names no object closes every marker.
    status[4] = 0x7F;
    dispatch<DecodeMobileStatus, ApplyMobileStatus>(status);
    drive.pass(10);
    EXPECT_EQ(FindTargetGump(0x10), nullptr);
}

TEST_F(StatusBarTest, AMobileComingBackWithAnOpenBarIsAskedForItsStatusAgain)
{
    mobile(0x10);
    mobile(0x11);
    OpenStatusBar(*mobile(0x10), true);
    auto incoming = [&](uint32_t serial) {
        // A 23-byte 0x78 packet placing the serial at 101,100 with a 4-byte zero tail; its length
        // is written in by hand.
        std::vector<uint8_t> p{0x78, 0, 23};
        const auto fields = be({serial, 400, 101, 100, 0, 0, 0, 0, 1, 0}, {4, 2, 2, 2, 1, 1, 2, 1, 1, 4});
        p.insert(p.end(), fields.begin(), fields.end());
        dispatch<DecodeMobileIncoming, ApplyMobileIncoming>(p);
    };
    incoming(0x11);
    EXPECT_TRUE(sent(0x34).empty()) << "no bar, no request";
    incoming(0x10);
    ASSERT_EQ(sent(0x34).size(), 1u);
    // Byte 5 of the request is 4 and bytes 6..9 the serial.
    EXPECT_EQ(sent(0x34)[0][5], 4);
    EXPECT_EQ(be32(sent(0x34)[0], 6), 0x10u);
}

TEST_F(StatusBarTest, MarkersReplaceTheirOwnKindAndCloseWithTheirMobile)
{
    mobile(0x10);
    mobile(0x11);
    ShowCombatantGump(0x10);
    // A last-target marker for 0x11 replaces the one for 0x10 and sets the last target serial,
    // while the combatant marker of 0x10 is left alone.
    ShowLastTargetGump(0x10);
    ShowLastTargetGump(0x11);
    drive.pass(10);
    EXPECT_EQ(FindTargetGump(0x11)->kind(), CTargetGump::kLastTarget);
    EXPECT_EQ(FindTargetGump(0x10)->kind(), CTargetGump::kCombatant) << "the combatant's marker stays";
    EXPECT_EQ(Game().target.lastSerial, 0x11u);
    // Deleting 0x11 closes its marker; the check comes after two passes.
    CObjectManager::DeleteObject(0x11);
    drive.pass(10);
    drive.pass(10);
    EXPECT_EQ(FindTargetGump(0x11), nullptr);
}

TEST_F(StatusBarTest, TheDesktopKeepsThePlayersBarOnly)
{
    class PlayerDesktop final : public DesktopHost {
    public:
        uint32_t PlayerSerial() override { return kPlayer; }
    } desktop;
    // The host reports kPlayer as the player, so only that bar is described; it is removed at the
    // end because the local host goes out of scope.
    SetDesktopHost(&desktop);
    // Brings back the player's bar small at 50,60; Describe then gives kind 1 with 50, 60 and 1.
    RestoreStatusBar(50, 60, true);
    CStatusGump* own = FindStatusBar(kPlayer);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->minimized, 1);
    CStatusGump* theirs = OpenStatusBar(*mobile(0x10), true);
    theirs->x = 400;
    DesktopRecord r;
    ASSERT_TRUE(desktop.Describe(own, r));
    EXPECT_EQ(r.kind, 1);
    EXPECT_EQ(r.v[0], 50);
    EXPECT_EQ(r.v[1], 60);
    EXPECT_EQ(r.v[2], 1);
    EXPECT_FALSE(desktop.Describe(theirs, r));
    // A double click on the player's small bar brings the sheet back.
    h.drawFrame();
    // Two clicks at one spot make the double click that opens the sheet again.
    drive.click(own->x + 5, own->y + 5);
    drive.click(own->x + 5, own->y + 5);
    drive.pass(10);
    EXPECT_EQ(own->minimized, 0);
    SetDesktopHost(nullptr);
}

TEST(PointerArrow, DirectionsAndArts)
{
    struct Case {
        int dx, dy, direction, art;
    };
    // DirectionToPoint256 counts 256 steps clockwise from north: east 64, south 128, west 192;
    // just west of due north gives 248 and north-east 32. The cases map 248 to art 4500, 0 to
    // 4501, 32 to 4502, 64 to 4503, 128 to 4505 and 192 to 4507.
    for (const Case c : {Case{0, -5, 0, 4501}, Case{5, 0, 64, 4503}, Case{0, 5, 128, 4505}, Case{-5, 0, 192, 4507},
                         Case{-1, -5, 248, 4500}, Case{5, -5, 32, 4502}}) {
        const int d = DirectionToPoint256(10, 10, 10 + c.dx, 10 + c.dy);
        EXPECT_EQ(d, c.direction) << c.dx << "," << c.dy;
        EXPECT_EQ(PointerArrowArt(d), c.art) << d;
    }
}

TEST_F(StatusBarTest, ThePointerArrowPointsTheNearerWayAcrossTheWorldsSeam)
{
    g_bInGame = true;
    struct Case {
        const char* what;
        int16_t playerX, playerY;
        uint16_t x, y; // as the server names the place
        int art;
        int side; // where the arrow stands from the player's cell on the screen: 1 right, -1 left
    } const cases[] = {
        {"5 east across x 5119", 5118, 100, 3, 100, 4503, 1},
        {"5 west across x 0", 1, 100, 5116, 100, 4507, -1},
        {"5 south across y 4095", 100, 4094, 100, 3, 4505, -1},
        {"5 north across y 0", 100, 1, 100, 4092, 4501, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapManager::CenterX = c.playerX;
        MapManager::CenterY = c.playerY;
        player->PlaceAt(c.playerX, c.playerY, 0);
        // The view follows the player: it stands in the middle of the game area.
        const GumpRect area = CGumpManager::GameArea();
        // The scroll puts the player's cell in the middle of the game area, using the mapping the
        // test assumes: 22 pixels per step, screen x from x - y plus the map width, screen y from
        // x + y plus 20.
        DrawGrid::scrollX = (c.playerX - c.playerY + MapManager::MapWidth()) * 22 - (area.right - area.left) / 2;
        DrawGrid::scrollY = (c.playerX + c.playerY) * 22 + 20 - (area.bottom - area.top) / 2;
        std::vector<uint8_t> show{0xBA, 1};
        const auto at = be({c.x, c.y}, {2, 2});
        show.insert(show.end(), at.begin(), at.end());
        dispatch<DecodePointerArrow, ApplyPointerArrow>(show);
        CPointerGump* arrow = PointerGump();
        ASSERT_NE(arrow, nullptr);
        EXPECT_EQ(arrow->shownArt(), c.art);
        int32_t px = 0, py = 0;
        GraphicManager::TileToScreen(c.playerX, c.playerY, px, py);
        // from is the arrow's centre in the game area less the player's screen x; the cases expect
        // east and north on the right, south and west on the left.
        const int32_t from = arrow->x + arrow->width / 2 - area.left - px;
        EXPECT_GT(from * c.side, 0) << "the arrow stands " << from << " from the player";
        // Byte 1 set to 0 hides the arrow before the next case.
        show[1] = 0;
        dispatch<DecodePointerArrow, ApplyPointerArrow>(show);
        drive.pass(10);
    }
}

TEST_F(StatusBarTest, ThePointerArrowPointsFromTheEdgeFlashesAndAnswers)
{
    g_bInGame = true;
    std::vector<uint8_t> show{0xBA, 1};
    // The place 100,40 lies 60 cells north of the player at 100,100; the arrow shows the north art
    // but stays inside the game area.
    const auto at = be({100, 40}, {2, 2});
    show.insert(show.end(), at.begin(), at.end());
    dispatch<DecodePointerArrow, ApplyPointerArrow>(show);
    CPointerGump* arrow = PointerGump();
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->shownArt(), 4501) << "due north of the player";
    const GumpRect area = CGumpManager::GameArea();
    EXPECT_GE(arrow->y, area.top);
    EXPECT_LE(arrow->x + arrow->width, area.right);
    bool flashed = false;
    // Eleven passes of 10 are expected to show at least one flash.
    for (int i = 0; i < 11; ++i) {
        drive.pass(10);
        flashed = flashed || arrow->flashing();
    }
    EXPECT_TRUE(flashed);
    h.drawFrame();
    // A click and then a right click each send a 0xBF whose byte 4 is 7; byte 5 is 0 for the click
    // and 1 for the right click.
    drive.click(arrow->x + 12, arrow->y + 12);
    drive.rightClick(arrow->x + 12, arrow->y + 12);
    std::vector<uint8_t> replies;
    for (const auto& p : sent(0xBF))
        if (p.size() >= 6 && p[4] == 7)
            replies.push_back(p[5]);
    EXPECT_EQ(replies, (std::vector<uint8_t>{0, 1}));
    EXPECT_TRUE(IsLiveGump(arrow)) << "a right click keeps it";
    // Byte 1 set to 0 turns the same packet into a hide, after which no arrow is left.
    show[1] = 0;
    dispatch<DecodePointerArrow, ApplyPointerArrow>(show);
    drive.pass(10);
    EXPECT_EQ(PointerGump(), nullptr);
}

} // namespace
