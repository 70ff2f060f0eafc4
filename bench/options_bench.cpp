/** @file The options window on an 800 x 600 screen with the sample's description: opened on its largest tab, and one scroll step, beside a memcpy of the frame. */
// bench-links: gumps_game sample_install_writer
#include "client/data/unicode_font.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/option_description.h"
#include "client/gumps/game/options_gump.h"
#include "tools/sample_install/write_options_art.h"

#include "bench/sample_gump_scene.h"

#include "bench/frame_anchor.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

/** The sample's art and fonts and its options description, read once; the tab with the most items. */
struct Scene {
    Scene()
    {
        benchscene::StartSampleGumpScene("kz_options_bench", kWidth, kHeight);
        const std::filesystem::path install = std::filesystem::temp_directory_path() / "kz_options_bench" / "install";
        const char* files[] = {"unifont.mul", "unifont1.mul", "unifont2.mul"};
        for (int font = 0; font < kUnicodeFontCount; ++font) {
            std::ifstream in(install / files[font], std::ios::binary);
            unicode[font].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (!unicode[font].empty())
                setUnicodeFontData(font, unicode[font].data(), unicode[font].size());
        }
        entries = sampleinstall::optionsDescription();
        description = ParseOptionDescription([this](int n) -> const std::u16string* {
            return n >= 0 && static_cast<size_t>(n) < entries.size() ? &entries[static_cast<size_t>(n)] : nullptr;
        });
        std::map<int, int> counts;
        for (const OptionItemSpec& item : description.items)
            if (item.tab != OptionsGump::kMacroPage && item.tab != OptionsGump::kFilterPage && ++counts[item.tab] > counts[largestTab])
                largestTab = item.tab;
    }
    std::vector<uint8_t> unicode[kUnicodeFontCount];
    std::vector<std::u16string> entries;
    OptionDescription description;
    int largestTab = 0;
};

Scene& scene()
{
    static Scene s;
    return s;
}

KZ_BENCHMARK_FRAME_MEMCPY(kWidth, kHeight);

/** The window made (its items, tabs, filter page and scroll bar), shown on its largest tab, and closed. */
void BM_OptionsOpenLargestTab(benchmark::State& state)
{
    Scene& s = scene();
    for (auto _ : state) {
        auto* options = new OptionsGump(s.description);
        options->AttachToParent(nullptr);
        options->SetTab(s.largestTab);
        benchmark::ClobberMemory();
        delete options;
    }
    state.counters["tab"] = s.largestTab;
}
BENCHMARK(BM_OptionsOpenLargestTab)->Unit(benchmark::kMillisecond)->Repetitions(30)->ReportAggregatesOnly(true);

/** One scroll step on the largest tab (down, then up on the next step), the window drawn again. */
void BM_OptionsScrollStep(benchmark::State& state)
{
    Scene& s = scene();
    auto* options = new OptionsGump(s.description);
    options->AttachToParent(nullptr);
    options->SetTab(s.largestTab);
    int step = 0;
    for (auto _ : state) {
        options->ScrollBy((step++ & 1) == 0 ? 1 : 0);
        benchmark::ClobberMemory();
    }
    state.counters["items"] = options->scrollMaximum + 1;
    delete options;
}
BENCHMARK(BM_OptionsScrollStep)->Unit(benchmark::kMillisecond)->Repetitions(30)->ReportAggregatesOnly(true);

} // namespace
