/** @file The skills window with 50 skills in 12 groups, every group open, on an 800 x 600 screen: a full redraw and one drag step, beside a memcpy of the frame. */
// bench-links: gumps_game sample_install_writer
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/game/skill_groups.h"
#include "client/gumps/game/skill_gump.h"
#include "client/world/game_state.h"

#include "bench/sample_gump_scene.h"

#include "bench/frame_anchor.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

/** The sample's art and fonts, 50 named skills spread over 12 groups, and the window, made once. */
struct Scene {
    Scene()
    {
        benchscene::StartSampleGumpScene("kz_skills_bench", kWidth, kHeight);
        SkillNameTable& names = SkillNames();
        names.count = SkillNameTable::kSkills;
        for (size_t i = 0; i < names.count; ++i) {
            std::snprintf(names.names[i].name, sizeof names.names[i].name, "Skill number %02zu of the list", (i * 37) % 50);
            names.names[i].used = static_cast<uint8_t>(i % 2);
            Game().skills.values[i] = {static_cast<uint16_t>(i * 19), static_cast<uint16_t>(i * 17), static_cast<uint8_t>(i % 3)};
        }
        names.SortByName();
        ResetSkillGroups();
        SkillData::SkillGroupFile& file = SkillGroups().file;
        file.count = SkillGroupTable::kMostGroups;
        for (int32_t g = 1; g < file.count; ++g)
            std::snprintf(file.names[static_cast<size_t>(g)].data(), file.names[0].size(), "Group %d", g);
        for (size_t i = 0; i < file.groups.size(); ++i)
            file.groups[i] = static_cast<int32_t>(i % static_cast<size_t>(file.count));
        window = new CSkillGump(100, 20);
        window->AttachToParent(nullptr);
        window->Resize(window->width, 560, 0);
        for (int32_t g = 0; g < file.count; ++g)
            window->SetExpanded(g, true);
        window->Redraw();
    }
    CSkillGump* window = nullptr;
};

Scene& scene()
{
    static Scene s;
    return s;
}

KZ_BENCHMARK_FRAME_MEMCPY(kWidth, kHeight);

/** The whole window drawn again: the column, the rows that show with their buttons, the total. */
void BM_SkillsRedraw50(benchmark::State& state)
{
    CSkillGump* w = scene().window;
    for (auto _ : state) {
        w->Redraw();
        benchmark::ClobberMemory();
    }
    state.counters["rows"] = static_cast<double>(w->VisibleRows().size());
}
BENCHMARK(BM_SkillsRedraw50)->Unit(benchmark::kMillisecond)->Repetitions(30)->ReportAggregatesOnly(true);

/** A skill held and moved between two groups' rows: each step finds the target and draws the window again. */
void BM_SkillsDragStep50(benchmark::State& state)
{
    CSkillGump* w = scene().window;
    const int x = CSkillGump::kListLeft + 26;
    const int firstSkillY = w->RowTop(1) + 5;
    w->OnLButtonDown(x, firstSkillY);
    w->OnDrag(x, firstSkillY + 8);
    int step = 0;
    for (auto _ : state) {
        // Over the next group's header, then back over the first skills.
        const int y = (step++ & 1) == 0 ? w->RowTop(6) + 5 : w->RowTop(2) + 5;
        w->OnDrag(x, y);
        w->Redraw();
        benchmark::ClobberMemory();
    }
    state.counters["dragging"] = w->DraggingSkill() ? 1 : 0;
}
BENCHMARK(BM_SkillsDragStep50)->Unit(benchmark::kMillisecond)->Repetitions(30)->ReportAggregatesOnly(true);

} // namespace
