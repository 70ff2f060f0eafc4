/** @file The interface pass with the mobile windows open on an 800 x 600 back buffer (the player's dressed paperdoll, 20 status bars of which 10 snapped into one group, the party window), beside a memcpy of the frame. */
// bench-links: gumps_game sample_install_writer
#include "client/data/map_manager.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/gumps/game/paperdoll_gump.h"
#include "client/gumps/game/party_gump.h"
#include "client/gumps/game/status_gump.h"
#include "client/world/game_state.h"
#include "client/world/object_manager.h"
#include "client/world/tile_data.h"
#include "client/world/world_objects.h"
#include "tools/sample_install/write_art_files.h"
#include "tools/sample_install/write_mobile_art.h"
#include "tools/sample_install/write_world_files.h"

#include "bench/sample_gump_scene.h"

#include "bench/frame_anchor.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr uint32_t kPlayer = 1;
constexpr uint32_t kMembers = 0x100, kOthers = 0x200;
constexpr int kMemberCount = 9, kOtherCount = 10;
constexpr int kBarW = 150, kBarH = 54;

void wear(CMobile& on, uint32_t serial, uint16_t graphic, uint8_t layer, uint16_t animation)
{
    ItemTileEntry& tile = TileData::MutableItem(graphic);
    tile.flags |= TILE_WEARABLE;
    tile.quality = layer;
    tile.animationId = animation;
    CObjectManager::FindOrMakeObject(serial, graphic, 0)->EquipOn(&on, layer);
}

CMobile* mobile(uint32_t serial, int cellX)
{
    auto* m = static_cast<CMobile*>(CObjectManager::FindOrMakeObject(serial, 400, 0));
    m->PlaceAt(static_cast<uint16_t>(cellX), 102, 0);
    return m;
}

/** The values a status packet gives a bar: a name and its three pairs. */
void fill(CStatusGump& bar, const std::string& name)
{
    StatusBlock b;
    b.serial = bar.serial();
    std::snprintf(b.name, sizeof b.name, "%s", name.c_str());
    b.hits = 40;
    b.maxHits = 60;
    b.mana = 25;
    b.maxMana = 30;
    b.stamina = 50;
    b.maxStamina = 55;
    bar.SetStatus(b);
}

/** Drags a bar by the mouse, as the player does, so that it lands at (x, y) and snaps there. */
void dragBar(CStatusGump& bar, int x, int y)
{
    const int px = bar.x + 20, py = bar.y + 10;
    MouseManager::OnMouseMove(px, py);
    MouseManager::Update();
    MouseManager::OnLButtonDown(px, py);
    MouseManager::OnMouseMove(x + 20, y + 10);
    MouseManager::Update();
    MouseManager::OnLButtonUp(x + 20, y + 10);
    MouseManager::Update();
}

/** The sample install's art and fonts, the back buffer, the managers, the world and the windows, made once. */
struct Scene {
    Scene()
    {
        benchscene::StartSampleGumpScene("kz_mobile_windows_bench", kWidth, kHeight);
        MapManager::CenterX = 100;
        MapManager::CenterY = 100;
        CPlayerMobile* player = CObjectManager::CreatePlayer(kPlayer, 400);
        player->PlaceAt(100, 100, 0);
        wear(*player, 0x40000001, sampleinstall::kSampleShirt, 5, sampleinstall::kShirtAnimation);
        wear(*player, 0x40000002, sampleinstall::kSamplePants, 4, sampleinstall::kPantsAnimation);
        wear(*player, 0x40000003, sampleinstall::kSampleHair, 11, sampleinstall::kHairAnimation);
        wear(*player, 0x40000004, sampleinstall::kSampleCloak, sampleinstall::kCloakLayer, sampleinstall::kCloakAnimation);
        wear(*player, 0x40000005, sampleinstall::kSampleBackpack, 21, 422);

        // The party: the player leads nine members, whose bars stand in two columns at the left.
        PartyState& party = Game().party;
        party.members[0].serial = kPlayer;
        party.leader = true;
        for (int i = 0; i < kMemberCount; ++i) {
            const uint32_t serial = kMembers + static_cast<uint32_t>(i);
            party.members[static_cast<size_t>(i) + 1].serial = serial;
            std::snprintf(party.members[static_cast<size_t>(i) + 1].name, sizeof party.members[0].name, "Member %d", i + 1);
            CStatusGump* bar = OpenStatusBar(*mobile(serial, 101 + i), true);
            bar->x = i < 5 ? 0 : kBarW;
            bar->y = (i % 5) * kBarH;
            fill(*bar, party.members[static_cast<size_t>(i) + 1].name);
        }
        CStatusGump* own = OpenStatusBar(*player, true);
        own->x = 320;
        own->y = 480;
        fill(*own, "Tester");

        // Ten other mobiles' bars dragged one by one into a block of two columns at the right.
        std::vector<CStatusGump*> others;
        for (int j = 0; j < kOtherCount; ++j) {
            CStatusGump* bar = OpenStatusBar(*mobile(kOthers + static_cast<uint32_t>(j), 90 + j), true);
            fill(*bar, "Orc " + std::to_string(j + 1));
            others.push_back(bar);
        }
        others[0]->x = 480;
        others[0]->y = 40;
        for (int j = 1; j < kOtherCount; ++j) {
            CStatusGump& bar = *others[static_cast<size_t>(j)];
            bar.x = 300;
            bar.y = 400;
            bar.BringToFront(false);
            CGumpManager::DrawAllGumps(0, 0, kWidth, kHeight, 1);
            const CStatusGump& next = *others[static_cast<size_t>(j % 2 == 1 ? j - 1 : j - 2)];
            if (j % 2 == 1)
                dragBar(bar, next.x + kBarW - 5, next.y + 2); // snaps to its right
            else
                dragBar(bar, next.x, next.y + kBarH - 2); // snaps below it
        }
        for (CStatusGump* bar : others)
            grouped += bar->group() != 0 && bar->group() == others[0]->group() ? 1 : 0;

        paperdoll = OpenPaperdollGump(kPlayer, "Tester the Brave");
        paperdoll->x = 300;
        paperdoll->y = 0;
        partyWindow = OpenPartyGump();
        MouseManager::OnMouseMove(kWidth - 2, kHeight - 2);
        MouseManager::Update();
        CGumpManager::DrawAllGumps(0, 0, kWidth, kHeight, 1);
    }
    CPaperdollGump* paperdoll = nullptr;
    PartyGump* partyWindow = nullptr;
    int grouped = 0;
};

Scene& scene()
{
    static Scene s;
    return s;
}

KZ_BENCHMARK_FRAME_MEMCPY(kWidth, kHeight);

/** Save the backgrounds, draw the paperdoll, the 20 bars and the party window, put the world back. */
void BM_InterfacePassMobileWindows(benchmark::State& state)
{
    Scene& s = scene();
    for (auto _ : state) {
        CGumpManager::DrawAllGumps(0, 0, kWidth, kHeight, 1);
        benchmark::ClobberMemory();
    }
    // What was measured: the bars open, those snapped into the group, and the windows' sizes
    // (0 would mean no art was drawn).
    int bars = 0;
    for (int slot = 0; slot < CStatusGump::kSlots; ++slot)
        bars += StatusBarInSlot(slot) != nullptr ? 1 : 0;
    state.counters["bars"] = bars + (FindStatusBar(kPlayer) != nullptr ? 1 : 0);
    state.counters["grouped"] = s.grouped;
    state.counters["paperdoll_w"] = s.paperdoll->width;
    state.counters["party_w"] = s.partyWindow != nullptr ? s.partyWindow->width : 0;
}
BENCHMARK(BM_InterfacePassMobileWindows)->Unit(benchmark::kMillisecond)->Repetitions(30)->ReportAggregatesOnly(true);

} // namespace
