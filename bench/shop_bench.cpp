/** @file The shop with 250 goods on an 800 x 600 screen: opening it (its list built and drawn, with the bill) and one scroll step, beside a memcpy of the frame. */
// bench-links: gumps_game sample_install_writer
#include "client/data/map_manager.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/game/shop_gump.h"
#include "client/world/object_manager.h"
#include "client/world/tile_data.h"
#include "client/world/world_objects.h"

#include "bench/sample_gump_scene.h"

#include "bench/frame_anchor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr uint16_t kBackpack = 0x0E75;
constexpr uint32_t kVendor = 0x303, kGoods = 0x40000310, kBought = 0x40000311;
constexpr int kGoodsCount = 240, kBoughtCount = 10;

/** The vendor's 250 goods: 240 for sale (bottles and gems in turn), 10 bought back. */
void stock()
{
    for (int i = 0; i < kGoodsCount + kBoughtCount; ++i) {
        ContainerItemRecord r;
        r.serial = 0x40010000u + static_cast<uint32_t>(i);
        r.graphic = i % 2 == 0 ? 0x0F0E : 0x0F10;
        r.amount = static_cast<uint16_t>(1 + i % 50);
        r.container = i < kGoodsCount ? kGoods : kBought;
        r.x = static_cast<uint16_t>(20 + i % 100);
        r.y = 40;
        CDynamicObj* item = CObjectManager::HandleContainerItem(r);
        item->price = static_cast<uint32_t>(5 + i);
        item->priceText = i % 2 == 0 ? "a bottle of fine ink" : "a small gem";
    }
}

/** The sample install's art and fonts, the back buffer, the managers, the world with a vendor, made once. */
struct Scene {
    Scene()
    {
        benchscene::StartSampleGumpScene("kz_shop_bench", kWidth, kHeight);
        CGumpManager::RegisterGumpFactory(48, MakeShopGump);
        // The tile data of the backpack only: the containers need it, the goods do not.
        TileData::MutableItem(kBackpack).flags |= TILE_CONTAINER;
        MapManager::CenterX = 100;
        MapManager::CenterY = 100;
        CObjectManager::CreatePlayer(1, 400)->PlaceAt(100, 100, 0);
        ObjectRecord r;
        r.serial = kVendor;
        r.graphic = 400;
        r.x = 101;
        r.y = 100;
        vendor = dynamic_cast<CMobile*>(CObjectManager::HandleMove(r));
        CObjectManager::FindOrMakeObject(kGoods, kBackpack, 0)->EquipOn(vendor, 26);
        CObjectManager::FindOrMakeObject(kBought, kBackpack, 0)->EquipOn(vendor, 27);
        stock();
    }
    CMobile* vendor = nullptr;
};

Scene& scene()
{
    static Scene s;
    return s;
}

KZ_BENCHMARK_FRAME_MEMCPY(kWidth, kHeight);

/** The shop opened for the vendor: the window, its bill, the goods' list built and drawn. */
void BM_ShopOpen250(benchmark::State& state)
{
    Scene& s = scene();
    for (auto _ : state) {
        CGump* shop = CGumpManager::OpenGump(s.vendor, 48, nullptr, 1, 0);
        benchmark::DoNotOptimize(shop);
        // Closing empties the vendor's containers: the goods come again, outside the measure.
        state.PauseTiming();
        CGumpManager::DestroyGump(shop);
        stock();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ShopOpen250)->Unit(benchmark::kMillisecond)->Repetitions(30)->ReportAggregatesOnly(true);

/** One scroll step of the open shop (down, then up on the next step): the list drawn again from the next good. */
void BM_ShopScrollStep250(benchmark::State& state)
{
    Scene& s = scene();
    auto* shop = static_cast<CShopGump*>(CGumpManager::OpenGump(s.vendor, 48, nullptr, 1, 0));
    int step = 0;
    for (auto _ : state) {
        if ((step++ & 1) == 0)
            shop->ScrollDown();
        else
            shop->ScrollUp();
        benchmark::ClobberMemory();
    }
    // What was measured: the goods listed and the window's size (0 would mean no art was drawn).
    state.counters["goods"] = static_cast<double>(shop->Goods().size());
    state.counters["width"] = shop->width;
    CGumpManager::DestroyGump(shop);
    stock();
}
BENCHMARK(BM_ShopScrollStep250)->Unit(benchmark::kMillisecond)->Repetitions(30)->ReportAggregatesOnly(true);

} // namespace
