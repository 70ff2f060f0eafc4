/** @file Tests of the spellbook and the spell icons through the window procedure: the spell list from the book's contents, the index pages, tabs and corners, casting, icons dragged out and cast, the last spell, the desktop's records. */
#include "client/gumps/game/spellbook_gump.h"

#include "client/data/map_manager.h"
#include "client/gumps/framework/desktop.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/gumps/game/spell_tables.h"
#include "client/world/object_manager.h"
#include "client/world/tile_data.h"
#include "client/world/world_objects.h"
#include "client/world/world_services.h"
#include "tests/support/client_pieces.h"
#include "tests/support/gump_harness.h"
#include "tests/support/slot_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

const testsupport::SuiteDefaults kSpellbookDefaults("SpellbookTest", {"world drawing", "world gumps"});

using testsupport::GumpEventDriver;
using testsupport::GumpHarness;
using testsupport::TestImage;
using Bytes = std::vector<uint8_t>;

// The book's contents get serials counting up from the book's own serial plus 0x100, so these two
// books and kOtherBook + 1 have item serials that don't collide.
constexpr uint32_t kBook = 0x40000300, kOtherBook = 0x40000301;
// The constructor marks this graphic's tile as a container, which the dynamic_cast in book() needs
// to return a container object.
constexpr uint16_t kSpellbook = 3834;
// The marker art is filled with kMarkerColour alone, so one frame pixel reading that colour shows
// the last-spell marker was drawn.
constexpr uint16_t kPageColour = 0x0210, kMarkerColour = 0x03E0, kIconColour = 0x7C1F;
// A click at 48 + kLine + 2 lands on the second listed line and one at 48 + 2 on the first.
constexpr int kLine = 12; // the fixed fonts' line height

// Records every sound id in call order, so tests can count the opening sound plus one sound per
// page turn.
class CountingSounds final : public WorldSoundServices {
public:
    void PlaySound(int32_t sound) override { played.push_back(sound); }
    std::vector<int32_t> played;
};

class SpellbookTest : public ::testing::Test {
protected:
    // All art and the fixed-width fonts are added before h.start(); the object manager, tile flag,
    // player and services are set up after it.
    SpellbookTest()
    {
        h.addGumpArt(CSpellbookGump::kBookArt, TestImage::solid(380, 200, kPageColour));
        h.addGumpArt(CSpellbookGump::kMinimizedArt, TestImage::solid(30, 30, kPageColour));
        h.addGumpArt(CSpellbookGump::kPreviousArt, TestImage::solid(16, 16, 0x0001));
        h.addGumpArt(CSpellbookGump::kNextArt, TestImage::solid(16, 16, 0x0001));
        for (int tab = 0; tab < 8; ++tab)
            h.addGumpArt(CSpellbookGump::kFirstTabArt + tab, TestImage::solid(20, 15, 0x0002));
        h.addGumpArt(CSpellbookGump::kMarkerArt, TestImage::solid(8, 8, kMarkerColour));
        h.addGumpArt(CSpellbookGump::kMarkerLineArt, TestImage::solid(8, 4, kMarkerColour));
        h.addGumpArt(CSpellbookGump::kRuleArt, TestImage::solid(10, 2, 0x0003));
        // Each spell gets a 44x44 icon; the drag test expects the icon window 48 wide.
        for (int spell = 0; spell < kSpellCount; ++spell)
            h.addGumpArt(CSpellbookGump::kFirstIconArt + spell, TestImage::solid(44, 44, kIconColour));
        h.addCursorArt(8, 8, 0, 0);
        h.useFixedWidthFonts(6, kLine, 10);
        h.start();
        CObjectManager::startup();
        TileData::MutableItem(kSpellbook).flags = TILE_CONTAINER;
        MapManager::CenterX = 100;
        MapManager::CenterY = 100;
        // The player stands at the map centre, and book() places each book one tile east at
        // 101,100.
        CObjectManager::CreatePlayer(1, 400)->PlaceAt(100, 100, 0);
        SetWorldSoundServices(&sounds);
        testsupport::InstallSpellbookServices(true);
        // With no last spell, a newly opened book starts at its first page, as the third book in
        // the casting test does.
        LastCastSpell() = -1;
    }
    // Teardown runs in reverse of setup; the loop ends only because deleting a gump takes it out
    // of the manager's list.
    ~SpellbookTest() override
    {
        while (CGump* g = CGumpManager::First())
            delete g;
        testsupport::InstallSpellbookServices(false);
        CObjectManager::shutdown();
        TileData::Clear();
        SetWorldSoundServices(nullptr);
        LastCastSpell() = -1;
    }

    /** A spellbook in the world holding objects of these amounts (spell numbers). */
    CContainerObj* book(uint32_t serial, const std::vector<uint16_t>& amounts)
    {
        ObjectRecord r;
        r.serial = serial;
        r.graphic = kSpellbook;
        r.amount = 1;
        r.x = 101;
        r.y = 100;
        auto* b = dynamic_cast<CContainerObj*>(CObjectManager::HandleMove(r));
        // One contained object per amount, whose amount is read as a spell number; duplicates and
        // numbers outside 1-64 are still added.
        uint32_t next = serial + 0x100;
        for (uint16_t amount : amounts)
            putSpell(serial, next++, amount);
        return b;
    }
    static void putSpell(uint32_t into, uint32_t serial, uint16_t amount)
    {
        ContainerItemRecord r;
        r.serial = serial;
        r.graphic = 0x1F2E;
        r.amount = amount;
        r.container = into;
        CObjectManager::HandleContainerItem(r);
    }
    CSpellbookGump* open(CContainerObj* b)
    {
        // The window is looked up by the book's serial afterwards, so a null result means no
        // spellbook window exists for that book.
        CGumpManager::OpenGump(b, 0xFFFF, nullptr, 1, 0);
        return FindSpellbookGump(b->serial);
    }
    // Keeps packets whose first byte is 0x12 and that have at least 5 bytes, writing byte 3, a
    // space, then bytes 4 up to but not including the last one. A cast from kBook gives "39 35 "
    // and the serial. Clearing the packets means each call sees only those sent since the previous
    // one.
    std::vector<std::string> commands()
    {
        std::vector<std::string> out;
        for (const Bytes& p : h.packets().packets)
            if (p[0] == 0x12 && p.size() >= 5)
                out.push_back(std::to_string(p[3]) + " " + std::string(p.begin() + 4, p.end() - 1));
        h.packets().packets.clear();
        return out;
    }
    // The 600 units that pass after the click keep it apart from the next click.
    void singleClick(const CGump* g, int gx, int gy)
    {
        d.click(g->x + gx, g->y + gy);
        d.pass(600);
    }
    void doubleClick(const CGump* g, int gx, int gy)
    {
        d.click(g->x + gx, g->y + gy);
        d.click(g->x + gx, g->y + gy);
        d.pass(600);
    }
    // Counts windows not being closed for which the given member predicate is true, as with
    // IsSpellbookGump or IsSpellIconGump.
    int booksAndIcons(int (CGump::*kind)() const)
    {
        int n = 0;
        for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
            n += !g->closing ? (g->*kind)() : 0;
        return n;
    }

    GumpHarness h;
    // Declared after h, so h is built first and d can be constructed from it.
    GumpEventDriver d{h};
    CountingSounds sounds;
};

TEST_F(SpellbookTest, TheBookListsItsSpellsByCircleAndItsTabsCornersAndNamesTurnThePages)
{
    // Numbers outside 1-64 are no spells; the book's order is its contents' order (by number).
    CSpellbookGump* g = open(book(kBook, {33, 1, 70, 9, 3, 0, 20}));
    ASSERT_NE(g, nullptr);
    // 70 and 0 are dropped and the rest sorted.
    EXPECT_EQ(g->spells(), (std::vector<int>{1, 3, 9, 20, 33}));
    // 8 index pages plus one page per spell: 8 + 5 = 13.
    EXPECT_EQ(g->totalPages(), 13);
    EXPECT_EQ(g->currentPage(), 1);
    EXPECT_EQ(sounds.played, std::vector<int32_t>{CSpellbookGump::kBookSound});
    const int x0 = g->x, y0 = g->y;
    // (640 - 380) / 2 = 130.
    EXPECT_EQ(x0, (640 - 380) / 2) << "centred on the play area";

    struct Click {
        const char* what;
        bool doubleClick;
        int x, y;
        int page;
    };
    // Page pairs start on odd pages. Spell 3 is the second line of page 1's list and sits on page
    // 10, so clicking it shows pair 9. With 13 pages, next goes 9 to 11 to 13, and pair 13 is the
    // last. Of these eleven clicks, nine turn a page; the last-page click and the line past the
    // list do not.
    const std::vector<Click> clicks = {
        {"the fourth tab: circles 3 and 4", false, 164 + 5, 175 + 5, 3},
        {"the fifth tab", false, 227 + 5, 175 + 5, 5},
        {"the second tab: circles 1 and 2", false, 93 + 5, 175 + 5, 1},
        {"a spell name: its page pair", false, 62 + 3, 48 + kLine + 2, 9},
        {"next", false, 321 + 3, 8 + 3, 11},
        {"next, onto the last pair", false, 321 + 3, 8 + 3, 13},
        {"past the last page nothing turns", false, 321 + 3, 8 + 3, 13},
        {"previous", false, 50 + 3, 8 + 3, 11},
        {"a double click on previous: the first page", true, 50 + 3, 8 + 3, 1},
        {"a line past the listed spells", false, 62 + 3, 48 + 5 * kLine, 1},
        {"a double click on next: the last pair", true, 321 + 3, 8 + 3, 13},
    };
    for (const Click& c : clicks) {
        SCOPED_TRACE(c.what);
        c.doubleClick ? doubleClick(g, c.x, c.y) : singleClick(g, c.x, c.y);
        EXPECT_EQ(g->currentPage(), c.page);
    }
    EXPECT_EQ(g->x, x0);
    EXPECT_EQ(g->y, y0);
    EXPECT_TRUE(commands().empty()) << "turning casts nothing";
    EXPECT_EQ(sounds.played.size(), 10u) << "the opening and each of the nine turns";

    // A spell joins the book: the window follows its contents.
    putSpell(kBook, 0x40000777, 64);
    // Adding spell 64 to the book's contents updates the open window without reopening it, giving
    // 14 pages.
    EXPECT_EQ(g->spells().back(), 64);
    EXPECT_EQ(g->totalPages(), 14);
}

TEST_F(SpellbookTest, ABookWithoutSpellsHasOnlyItsIndexPages)
{
    CSpellbookGump* g = open(book(kBook, {}));
    ASSERT_NE(g, nullptr);
    // With no spells, only the 8 index pages remain; the tab at x 332 shows pair 7, the last one.
    EXPECT_EQ(g->totalPages(), 8);
    singleClick(g, 332 + 5, 175 + 5);
    EXPECT_EQ(g->currentPage(), 7);
    singleClick(g, 321 + 3, 8 + 3);
    EXPECT_EQ(g->currentPage(), 7) << "no spell pages to turn to";
    // book() is called again with the same serial, and the existing window is returned rather than
    // a second one.
    EXPECT_EQ(open(book(kBook, {})), g) << "opening an open book raises it";
    EXPECT_EQ(booksAndIcons(&CGump::IsSpellbookGump), 1);
}

TEST_F(SpellbookTest, CastingFromTheBookMinimizesItAndTheNextBookOpensAtTheLastSpell)
{
    CSpellbookGump* g = open(book(kBook, {2, 35}));
    ASSERT_NE(g, nullptr);
    singleClick(g, 227 + 5, 175 + 5); // circles 5 and 6
    // Circle 5 begins at spell 33, and spell 33 is not in this book, so the first line on page 5
    // is spell 35.
    doubleClick(g, 62 + 3, 48 + 2);   // spell 35, the fifth circle's first
    EXPECT_EQ(commands(), std::vector<std::string>{"39 35 " + std::to_string(kBook)});
    // LastCastSpell holds the zero-based index: spell 35 is 34.
    EXPECT_EQ(LastCastSpell(), 34);
    EXPECT_EQ(g->minimized, 1);
    doubleClick(g, 5, 5);
    EXPECT_EQ(g->minimized, 0) << "a double click restores it";
    delete g;

    CSpellbookGump* other = open(book(kOtherBook, {1, 35, 40}));
    ASSERT_NE(other, nullptr);
    // Spell index 34 is in circle 5, so this book opens at pair 5 even though it also holds spell
    // 1.
    EXPECT_EQ(other->currentPage(), 5) << "the last spell's circle";
    h.drawFrame();
    EXPECT_EQ(h.framePixel(other->x + 184 + 2, other->y + 2 + 2), kMarkerColour) << "and the last spell marked";
    delete other;
    CSpellbookGump* third = open(book(kOtherBook + 1, {1}));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->currentPage(), 1) << "a book without the last spell opens at its first page";
}

TEST_F(SpellbookTest, ASpellIconIsDraggedOutOnceCastFromAndClosed)
{
    CSpellbookGump* g = open(book(kBook, {7, 12}));
    ASSERT_NE(g, nullptr);
    doubleClick(g, 321 + 3, 8 + 3);
    // A double click on next jumps to the last pair: 8 index pages plus spells 7 and 12 give 10
    // pages, so pair 9.
    ASSERT_EQ(g->currentPage(), 9);
    // Press on the right page's icon (spell 12) and move away: the icon comes out under the pointer.
    const int px = g->x + 225 + 10, py = g->y + 40 + 10;
    d.move(px, py);
    d.leftDown(px, py);
    d.move(px + 3, py);
    d.pass(10);
    d.move(px + 8, py + 2);
    d.pass(10);
    // FindSpellIcon also takes the zero-based index: spell 12 is 11.
    CSpellIconGump* icon = FindSpellIcon(11);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(MouseManager::Capture(), icon);
    // 44 rounded up to the next multiple of 8 is 48.
    EXPECT_EQ(icon->width, 48) << "the picture's width raised to a multiple of 8";
    d.move(px + 60, py + 50);
    d.pass(10);
    // The icon's left edge is the pointer's x minus half its width, so 24 to the left here.
    EXPECT_EQ(icon->x, px + 60 - icon->width / 2) << "carried by its centre";
    EXPECT_EQ(icon->y, py + 50 - icon->height / 2);
    d.leftUp(px + 60, py + 50);
    EXPECT_NE(MouseManager::Capture(), icon);
    d.pass(600);

    // A second drag of the same spell raises the icon that is out.
    d.move(px, py);
    d.leftDown(px, py);
    d.move(px + 8, py);
    d.pass(10);
    d.leftUp(px + 8, py);
    // Dragging the same spell again does not add a second icon window; the existing one is moved
    // to the top of the manager's list.
    EXPECT_EQ(booksAndIcons(&CGump::IsSpellIconGump), 1);
    EXPECT_EQ(CGumpManager::First(), FindSpellIcon(11));
    d.pass(600);

    icon = FindSpellIcon(11);
    doubleClick(icon, 5, 5);
    // Casting from the icon sends a different packet from the book's: byte 86 and the one-based
    // spell number, with no book serial.
    EXPECT_EQ(commands(), std::vector<std::string>{"86 12"});
    EXPECT_EQ(LastCastSpell(), 11);
    // A right click closes only the icon; the book's window stays open.
    d.rightClick(icon->x + 5, icon->y + 5);
    d.pass();
    EXPECT_EQ(FindSpellIcon(11), nullptr);
    EXPECT_NE(FindSpellbookGump(kBook), nullptr) << "the book stays";
}

TEST_F(SpellbookTest, TheDesktopWritesIconsAndBooksAndOpensIconsOfSpellsOnly)
{
    CSpellbookGump* g = open(book(kBook, {4}));
    ASSERT_NE(g, nullptr);
    g->ShowPage(3);
    // OpenSpellIconAt takes one-based numbers: 0 and 65 open nothing, and 64 is the highest
    // accepted.
    EXPECT_EQ(OpenSpellIconAt(10, 20, 0), nullptr);
    EXPECT_EQ(OpenSpellIconAt(10, 20, 65), nullptr);
    CSpellIconGump* icon = OpenSpellIconAt(10, 20, 64);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(OpenSpellIconAt(30, 40, 64), icon) << "one icon a spell";
    DesktopRecord r;
    ASSERT_TRUE(DescribeSpellWindow(icon, r));
    EXPECT_EQ(r.kind, 8);
    // An icon's record is kind 8 with its x, y and one-based spell number.
    EXPECT_EQ((std::vector<int64_t>{r.v[0], r.v[1], r.v[2]}), (std::vector<int64_t>{10, 20, 64}));
    DesktopRecord b;
    ASSERT_TRUE(DescribeSpellWindow(g, b));
    EXPECT_EQ(b.kind, 5);
    EXPECT_EQ((std::vector<int64_t>{b.v[0], b.v[1], b.v[2], b.v[3], b.v[4]}),
              (std::vector<int64_t>{g->x, g->y, 0, 3, kBook}));
    DesktopRecord none;
    CGump plain(0, 0, 0, nullptr, 1, 10, 10);
    // Windows that are neither books nor icons produce no record.
    EXPECT_FALSE(DescribeSpellWindow(&plain, none));

    // The book goes from the world: its window closes.
    CObjectManager::DeleteObject(kBook);
    d.pass();
    EXPECT_EQ(FindSpellbookGump(kBook), nullptr);

    // A book the restored desktop waits for opens at its saved page.
    Desktop().queue = {kOtherBook};
    // While this book's serial is queued, its table entry's page, 7, takes the place of the
    // default first page.
    Desktop().table = {{5, kOtherBook, 0, 7, 0, 0, 40, 50}};
    CSpellbookGump* restored = open(book(kOtherBook, {4}));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->currentPage(), 7);
    // The desktop state is cleared so the queued entry does not carry over into later tests.
    Desktop() = DesktopState{};
}

} // namespace
