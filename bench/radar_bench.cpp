/** @file The radar on an 800 x 600 back buffer: opening it (a full render of the land, statics and objects around the player) and its timed refresh, beside a memcpy of the frame. */
// bench-links: gumps_game sample_install_writer
#include "client/data/map_manager.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/game/radar_gump.h"
#include "client/world/object_manager.h"
#include "client/world/world_objects.h"
#include "tools/formats/data_formats.h"
#include "tools/sample_install/sample_install.h"
#include "tools/sample_install/write_game_windows.h"

#include "bench/frame_anchor.h"
#include "bench/sample_gump_scene.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr uint32_t kPlayer = 1;
constexpr int kObjects = 300;
/** The larger radar: 300 x 300, 150 x 150 cells. */
constexpr uint32_t kLargeRadar = 5011;

constexpr uint32_t kBlocksWide = 32, kBlocksHigh = 512;
constexpr uint16_t kPlayerX = 128, kPlayerY = 128;

/**
 * Land of its own, wider than the sample's (256 cells, so that the radar's 150 columns around
 * the player stay on the written map): varied tiles and heights, and in every block three statics.
 */
bool writeWideWorld(const sampleinstall::Layout& layout, std::string& error)
{
    formats::MapWriter map(kBlocksWide, kBlocksHigh);
    for (uint32_t y = 0; y < 256; ++y)
        for (uint32_t x = 0; x < kBlocksWide * 8; ++x)
            map.setCell(x, y, static_cast<uint16_t>((x * 7 + y * 3) % 5 == 0 ? 113 : 3), static_cast<int8_t>((x + y) % 9));
    formats::IndexedFileWriter statics;
    statics.reserve(kBlocksWide * kBlocksHigh);
    for (uint32_t bx = 0; bx < kBlocksWide; ++bx)
        for (uint32_t by = 0; by < 32; ++by)
            statics.add(bx * kBlocksHigh + by, formats::encodeStatics({{0x0CCA, 1, 2, 5, 0}, {0x1363, 4, 4, 0, 0}, {0x0519, 6, 1, 12, 0}}));
    return sampleinstall::writeWholeFile(layout.install / "map0.mul", map.bytes(), error) &&
           sampleinstall::writeWholeFile(layout.install / "map0.digest", formats::buildDigestTable(map.bytes()), error) &&
           sampleinstall::writeWholeFile(layout.install / "staidx0.mul", statics.indexBytes(), error) &&
           sampleinstall::writeWholeFile(layout.install / "statics0.mul", statics.dataBytes(), error);
}

/** A world around the player 128 cells from the map's corner, 300 items lying about within the radar's reach. */
struct Scene {
    Scene()
    {
        benchscene::StartSampleGumpScene("kz_radar_bench", kWidth, kHeight, [](const sampleinstall::Layout& layout, std::string& error) {
            return sampleinstall::writeGameWindowFiles(layout, error) && writeWideWorld(layout, error); // radarcol.mul, the land
        });
        CGumpManager::RegisterGumpFactory(kLargeRadar, MakeRadarGump);
        MapManager::SetMap(0);
        MapManager::CenterX = kPlayerX;
        MapManager::CenterY = kPlayerY;
        CObjectManager::CreatePlayer(kPlayer, 400)->PlaceAt(kPlayerX, kPlayerY, 0);
        for (int i = 0; i < kObjects; ++i) {
            CDynamicObj* item = CObjectManager::FindOrMakeObject(0x40000100u + static_cast<uint32_t>(i), static_cast<uint16_t>(0x0E75 + i % 8), 0);
            item->PlaceAt(static_cast<uint16_t>(kPlayerX - 70 + (i * 37) % 140), static_cast<uint16_t>(kPlayerY - 70 + (i * 53) % 140),
                          static_cast<int8_t>(i % 20));
        }
    }
};

Scene& scene()
{
    static Scene s;
    return s;
}

KZ_BENCHMARK_FRAME_MEMCPY(kWidth, kHeight);

/** Opens the large radar (its art, the colour table, the map around the player, the picture) and closes it. */
void BM_RadarOpenFullRender(benchmark::State& state)
{
    scene();
    int cells = 0;
    for (auto _ : state) {
        auto* radar = static_cast<CRadarGump*>(CGumpManager::OpenGump(nullptr, kLargeRadar, nullptr, 0, 0));
        cells = radar != nullptr ? radar->columns() * radar->rows() : 0;
        delete radar;
        benchmark::ClobberMemory();
    }
    state.counters["cells"] = cells; // 0 would mean the window never opened
}
BENCHMARK(BM_RadarOpenFullRender)->Unit(benchmark::kMillisecond)->Repetitions(30)->ReportAggregatesOnly(true);

/** What the open radar does every 500 ms: the map built again around the player and the picture composed. */
void BM_RadarTimedRefresh(benchmark::State& state)
{
    scene();
    auto* radar = static_cast<CRadarGump*>(CGumpManager::OpenGump(nullptr, kLargeRadar, nullptr, 0, 0));
    if (radar == nullptr) {
        state.SkipWithError("the radar did not open");
        return;
    }
    for (auto _ : state) {
        radar->Render();
        benchmark::ClobberMemory();
    }
    state.counters["renders"] = radar->renders();
    delete radar;
}
BENCHMARK(BM_RadarTimedRefresh)->Unit(benchmark::kMillisecond)->Repetitions(30)->ReportAggregatesOnly(true);

} // namespace
