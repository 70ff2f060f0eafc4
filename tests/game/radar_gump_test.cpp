/** @file The radar: where each cell of the land lands in the picture, which static or object colours it, the light, the player's blinking dot, the timed redraw and the server's opening and closing. */
#include "client/gumps/game/radar_gump.h"

#include "client/data/map_manager.h"
#include "client/data/radar_colours.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/net/packet_dispatch.h"
#include "client/session/session.h"
#include "client/world/object_manager.h"
#include "client/world/world_entry.h"
#include "client/world/world_objects.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/gump_harness.h"
#include "tests/support/packet_writer.h"
#include "tests/support/slot_check.h"
#include "tests/support/packet_handoff.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {

// Ties the suite name RadarGumpTest to three group labels held by SuiteDefaults.
const testsupport::SuiteDefaults kRadarDefaults("RadarGumpTest", {"world drawing", "world gumps", "system barks"});

using testsupport::GumpHarness;
using testsupport::TestImage;

// Colour of the radar's window in the gump art: only pixels of this colour are expected to be
// painted over, and tile 2 is expected to be drawn in it as well.
constexpr uint16_t kWindow = 0x0421;
// Land tiles: grass and dirt alternate over the map, and tile 2 stands at a single cell; dirt's
// table entry is written as white in useTable.
constexpr uint16_t kGrass = 3, kDirt = 113, kVoid = 2;
// Static graphics: a rock, a tree, and 0xC100, whose index 0x4000 + 0xC100 the first test expects
// to fall past the colour table and be skipped.
constexpr uint16_t kTree = 0x0CCA, kRock = 0x1363, kHighGraphic = 0xC100;

/** The colour table: each entry a colour of its own (the low bit clear, as the radar sets it). */
uint16_t tableColour(uint32_t index)
{
    // Multiplies by a fixed odd constant, wrapping at 32 bits, keeps 15 bits with bit 0 cleared by
    // the 0x7FFE mask, then ORs in 0x0400 so no entry is zero; index 0 gives 0x0400. Because bit 0
    // is clear, the tests can write an expected colour as tableColour(i) | 1.
    return static_cast<uint16_t>(((index * 2654435761u) >> 8) & 0x7FFE) | 0x0400;
}

class RadarGumpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A 20 x 20 radar: 10 x 10 cells; its window a diamond of the window colour.
        TestImage art = TestImage::solid(20, 20, 0x2108);
        // Two diamonds of radius 9, centred on (9, 9) and (9, 10), together cover every pixel a 10
        // x 10 grid of two-pixel-tall cells reaches; a corner such as (0, 0) lies at distances 18
        // and 19 and stays 0x2108.
        for (int py = 0; py < 20; ++py)
            for (int px = 0; px < 20; ++px)
                if (std::abs(px - 9) + std::abs(py - 9) <= 9 || std::abs(px - 9) + std::abs(py - 10) <= 9)
                    art.set(px, py, kWindow);
        // 5010 is both this art's id and the id each test opens the radar by.
        harness.addGumpArt(5010, art);
        harness.addCursorArt(8, 8, 0, 0);
        harness.useFixedWidthFonts(4, 6, 4);
        formats::MapWriter& map = harness.data().map();
        // Columns 0..15 and rows 0..39, all at height 10; an even x + y gives grass, so (5, 15) is
        // grass and (4, 15) is dirt.
        for (uint32_t y = 0; y < 40; ++y)
            for (uint32_t x = 0; x < 16; ++x)
                map.setCell(x, y, (x + y) % 2 == 0 ? kGrass : kDirt, 10);
        // With the area's corner at (3, 15), world cell (9, 21) is column 6, row 6.
        map.setCell(9, 21, kVoid, 10);
        // Statics of block (1, 2) (cells 8..15, 16..23): a rock lower than the land, a tree as
        // high, a graphic past the colour table.
        harness.data().indexed(2).add(1 * 512 + 2, formats::encodeStatics({{kRock, 1, 4, 5, 0}, {kTree, 2, 4, 10, 1500},
                                                                           {kHighGraphic, 3, 4, 40, 0}}));
        harness.start();
        MapManager::startup();
        CObjectManager::startup();
        // Zero light leaves colours unshaded; the light test raises it to 16, and TearDown sets it
        // back.
        WorldEntry().globalLightLevel = 0;
        player = CObjectManager::CreatePlayer(1, 400);
        // At (8, 20) with a 20-wide picture, the area's corner is (8 - 20 / 4, 20 - 20 / 4) = (3,
        // 15), so world cell (x, y) is column x - 3, row y - 15.
        player->PlaceAt(8, 20, 0);
        // The table is written before every test; the test without a table removes the file again
        // before building its radar.
        useTable(true);
    }
    void TearDown() override
    {
        // Deletes the first gump until none is left; the loop ends only if deleting a gump takes
        // it off the manager's list.
        while (CGump* g = CGumpManager::First())
            delete g;
        CObjectManager::shutdown();
        // Loads the colour table from no data, so the next test does not start with this test's
        // colours.
        RadarColours::LoadFrom(nullptr, 0);
        WorldEntry().globalLightLevel = 0;
    }

    /** Writes radarcol.mul (or takes it away) for the next radar. */
    void useTable(bool present)
    {
        const std::filesystem::path file = harness.sandbox().dir().path() / "hd" / "radarcol.mul";
        if (!present) {
            std::filesystem::remove(file);
            return;
        }
        std::vector<uint8_t> bytes;
        // One 16-bit entry per index, written low byte first; dirt's entry is pure white, so the
        // first test can check how the radar pales white.
        for (uint32_t i = 0; i < RadarColours::kEntries; ++i) {
            const uint16_t c = i == kDirt ? 0x7FFF : tableColour(i);
            bytes.push_back(static_cast<uint8_t>(c));
            bytes.push_back(static_cast<uint8_t>(c >> 8));
        }
        // The temporary stream is closed, and its bytes written, at the end of this statement,
        // before any radar is built.
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    CRadarGump* open()
    {
        // Goes through the gump manager, so the factory registered for 5010 builds the radar; the
        // cast assumes that factory is MakeRadarGump.
        return static_cast<CRadarGump*>(CGumpManager::OpenGump(nullptr, 5010, nullptr, 0, 0));
    }

    GumpHarness harness;
    CPlayerMobile* player = nullptr;
};

TEST_F(RadarGumpTest, EachCellLandsOnItsDiagonalInItsTilesColour)
{
    CGumpManager::RegisterGumpFactory(5010, MakeRadarGump);
    CRadarGump* radar = open();
    ASSERT_NE(radar, nullptr);
    ASSERT_EQ(radar->columns(), 10);
    ASSERT_EQ(radar->rows(), 10);
    // The area's corner is the player less (w / 4, h / 4): (3, 15).
    const uint16_t grass = static_cast<uint16_t>(tableColour(kGrass) | 1), pale = 0x7BDE | 1;
    const struct {
        const char* what;
        int column, row;
        uint16_t colour;
    } cells[] = {
        {"grass", 2, 0, grass},
        {"dirt's white is pale", 1, 0, pale},
        {"tile 2 takes the window colour", 6, 6, kWindow},
        {"a rock lower than the land leaves the land", 6, 5, pale},
        {"a tree as high as the land covers it, its hue past 1024 ignored", 7, 5,
         static_cast<uint16_t>(tableColour(0x4000 + kTree) | 1)},
        {"a graphic past the table is skipped", 8, 5, pale},
    };
    const GumpBitmap* picture = radar->picture();
    for (const auto& c : cells) {
        EXPECT_EQ(radar->cellColour(c.column, c.row), c.colour) << c.what;
        // Cell (column, row) lands at x = 9 - row + column, y = row + column and fills that pixel
        // and the one below it; cell (2, 0) covers (11, 2) and (11, 3).
        const int px = 20 / 2 - 1 - c.row + c.column, py = c.row + c.column;
        EXPECT_EQ(picture->pixel(px, py), c.colour) << c.what << ": the picture";
        EXPECT_EQ(picture->pixel(px, py + 1), c.colour) << c.what << ": the pixel below";
    }
    // Heights are expected with 128 added: the tree's z of 10 reads as 138.
    EXPECT_EQ(radar->cellHeight(7, 5), 10 + 128);
    EXPECT_EQ(picture->pixel(0, 0), 0x2108) << "pixels outside the window colour are kept";
    CGumpManager::UnregisterGumpFactory(5010);
}

TEST_F(RadarGumpTest, AnObjectInTheWorldCoversTheLandAndTheLightDarkensEverything)
{
    CGumpManager::RegisterGumpFactory(5010, MakeRadarGump);
    ObjectRecord record;
    record.serial = 0x40000001;
    record.graphic = kRock;
    record.x = 5;
    record.y = 16;
    record.z = 20;
    // A world object at (5, 16), which is column 2, row 1, at z 20 above the land's 10. It is
    // coloured from table entry 0x4000 plus its graphic, as a static is.
    CObjectManager::HandleMove(record);
    CRadarGump* radar = open();
    EXPECT_EQ(radar->cellColour(2, 1), static_cast<uint16_t>(tableColour(0x4000 + kRock) | 1));
    const uint16_t lit = radar->cellColour(2, 0);
    // Light 16 is expected to scale each 5-bit channel by 16 / 32, so a red of 30 becomes 15, with
    // bit 0 still set; Render has to run before the new light shows.
    WorldEntry().globalLightLevel = 16;
    radar->Render();
    const uint16_t dark = radar->cellColour(2, 0);
    EXPECT_EQ(dark & 1, 1);
    EXPECT_EQ((dark >> 10) & 31, ((lit >> 10) & 31) * 16 / 32) << "red halved";
    EXPECT_EQ((dark >> 5) & 31, ((lit >> 5) & 31) * 16 / 32) << "green halved";
    CGumpManager::UnregisterGumpFactory(5010);
}

TEST_F(RadarGumpTest, WithoutAColourTableTheCellsAreBlackAndTheDotBlinksEveryFifthUpdate)
{
    useTable(false);
    // Built by calling the factory directly rather than through the gump manager.
    auto* radar = static_cast<CRadarGump*>(MakeRadarGump({nullptr, 5010, 20, 20, 0, 0, 0}));
    // With no table every cell is 1: black with bit 0 set, which keeps it apart from 0.
    EXPECT_EQ(radar->cellColour(1, 0), 1) << "black, never transparent";
    const GumpBitmap* picture = radar->picture();
    const int dx = radar->dotX(), dy = radar->dotY();
    EXPECT_EQ(picture->pixel(dx, dy), 0x7FFF) << "white right after drawing";
    std::vector<uint16_t> seen;
    // Updates 1 to 4 keep the dot white, the 5th turns it to the black cell under it, and the 10th
    // turns it back: it flips on every fifth update.
    for (int update = 1; update <= 10; ++update) {
        radar->Update();
        seen.push_back(picture->pixel(dx, dy));
    }
    EXPECT_EQ(seen, (std::vector<uint16_t>{0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 1, 1, 1, 1, 1, 0x7FFF}));
    EXPECT_GT(harness.logCount("cannot open file 'radarcol.mul'"), 0u);
}

TEST_F(RadarGumpTest, TheMapIsDrawnAgainEvery500MsAndTheServerOpensAndClosesIt)
{
    CGumpManager::RegisterGumpFactory(5010, MakeRadarGump);
    CGumpManager::RegisterGumpFactory(5011, MakeRadarGump);
    // Starts from an empty handler table with only the session's handlers in it, so the packets
    // below reach those handlers.
    ResetPacketHandlers();
    InstallSessionHandlers();
    const auto dispatch = testsupport::HandToHandler;
    // Packet 0x24 with 1 and gump 5010 opens the radar, which Current then returns.
    dispatch(testsupport::Pkt(0x24).u32(1).u16(5010));
    CRadarGump* radar = CRadarGump::Current();
    ASSERT_NE(radar, nullptr);
    const int renders = radar->renders();
    // 499 ms after opening, no redraw happens; the 500th millisecond brings exactly one, as the
    // renders count shows.
    harness.clock().advance(499);
    radar->Update();
    EXPECT_EQ(radar->renders(), renders);
    harness.clock().advance(1);
    radar->Update();
    EXPECT_EQ(radar->renders(), renders + 1);

    // A 0 in the same field closes the radar. The close takes effect only at the manager's next
    // Update, which is why that call comes before Current is checked.
    dispatch(testsupport::Pkt(0x24).u32(0).u16(5010));
    CGumpManager::Update();
    EXPECT_EQ(CRadarGump::Current(), nullptr);
    // Clears the handlers again so they do not carry into later tests.
    ResetPacketHandlers();
    CGumpManager::UnregisterGumpFactory(5011);
    CGumpManager::UnregisterGumpFactory(5010);
}

} // namespace
