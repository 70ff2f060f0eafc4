/** @file The sample install's world files read back through the world's readers. */
#include "client/world/multi.h"
#include "client/world/object_manager.h"
#include "client/world/pace_table.h"
#include "client/world/tile_data.h"
#include "client/world/world_objects.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tools/sample_install/write_art_files.h"
#include "tools/sample_install/write_data_files.h"
#include "tools/sample_install/write_world_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

formats::Bytes readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return formats::Bytes(std::istreambuf_iterator<char>(in), {});
}

TEST(SampleInstallWorld, TileDataMultiAndPaceTableReadBack)
{
    testsupport::TempDir dir;
    const sampleinstall::Layout layout(dir.path());
    std::string error;
    ASSERT_TRUE(sampleinstall::writeInstallFolders(layout, error)) << error;
    ASSERT_TRUE(sampleinstall::writeDataFiles(layout, error)) << error;

    const formats::Bytes tiles = readFile(layout.install / "tiledata.mul");
    ASSERT_EQ(tiles.size(), TileData::kFileSize);
    TileData::LoadFrom(tiles.data(), tiles.size());
    // Every graphic the sample draws has its tile data.
    for (uint16_t land : {3, 113, 168, 220}) EXPECT_NE(TileData::Land(land).name[0], 0) << land;
    for (uint16_t g : {0x0CCA, 0x0CCB, 0x0CCC, 0x0CCD, 0x1363, 0x0B22}) EXPECT_NE(TileData::Item(g).name[0], 0) << g;
    EXPECT_TRUE(CObjectManager::IsContainerGraphic(sampleinstall::kSampleBackpack));
    EXPECT_EQ(TileData::Item(sampleinstall::kSampleBackpack).quality, 21);
    EXPECT_STREQ(FormatTileName(sampleinstall::kSampleBackpack, false), "a backpack");
    // The torch the local shard's night puts in the hand: a light source worn on layer 2, giving light 1.
    const uint16_t torch = sampleinstall::kSampleTorch;
    EXPECT_TRUE(IsLightSourceGraphic(torch, TileData::ItemFlags(torch)));
    EXPECT_EQ(TileData::Item(torch).quality, 2);
    EXPECT_EQ(TileData::Item(torch).lightId, 1);

    testsupport::ScopedDataCache cache(layout.install);
    const std::vector<MultiRecord> house = ReadMultiRecords(sampleinstall::kSampleHouseMulti);
    ASSERT_EQ(house.size(), 50u);
    for (size_t i = 1; i < house.size(); ++i) {
        EXPECT_EQ(house[i].flags, 1u);
        EXPECT_NE(TileData::Item(house[i].graphic).name[0], 0) << house[i].graphic;
    }

    const formats::Bytes pace = readFile(layout.install / "animinfo.mul");
    PaceTable::LoadFrom(pace.data(), pace.size());
    EXPECT_EQ(PaceTable::GetWalkPace(400), 5);
    EXPECT_EQ(PaceTable::GetRunPace(17), 2);
    PaceTable::Reset();
    TileData::Clear();
}

} // namespace

namespace {

// The pond lies in hills: its rim slopes down to the water rather than standing as a cliff, so
// that the sloped cells at its edge are drawn as banks and not as tall thin spikes of water.
TEST(SampleInstallWorld, ThePondsBanksSlopeGentlyToTheWater)
{
    testsupport::TempDir dir;
    const sampleinstall::Layout layout(dir.path());
    std::string error;
    ASSERT_TRUE(sampleinstall::writeInstallFolders(layout, error)) << error;
    ASSERT_TRUE(sampleinstall::writeDataFiles(layout, error)) << error;
    const formats::Bytes map = readFile(layout.install / "map0.mul");
    // Blocks of 8 x 8 cells, column by column (512 blocks a column): a 4-byte header, then each
    // cell's land tile (16 bits) and z (signed byte), row by row.
    const auto cell = [&map](int32_t x, int32_t y) {
        const size_t at = static_cast<size_t>((x / 8) * 512 + y / 8) * 196 + 4 + static_cast<size_t>((y % 8) * 8 + x % 8) * 3;
        return std::pair<uint16_t, int32_t>{static_cast<uint16_t>(map.at(at) | map.at(at + 1) << 8), static_cast<int8_t>(map.at(at + 2))};
    };
    constexpr uint16_t kWater = 168;
    int32_t waterCells = 0;
    for (int32_t x = 1; x < 63; ++x)
        for (int32_t y = 1; y < 127; ++y) {
            const auto [tile, z] = cell(x, y);
            if (tile != kWater) continue;
            ++waterCells;
            for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, -1}, {1, -1}, {-1, 1}})
                EXPECT_LE(std::abs(cell(x + dx, y + dy).second - z), 4) << "beside the water at " << x << ", " << y;
        }
    EXPECT_GT(waterCells, 0);
}

} // namespace
