/** @file The journal window with its 100 lines of mixed 8-bit and 16-bit text on an 800 x 600 screen: one scroll step and a full redraw, beside a memcpy of the frame. */
// bench-links: gumps_game sample_install_writer
#include "client/data/unicode_font.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/game/journal_gump.h"
#include "client/render/text_manager.h"

#include "bench/sample_gump_scene.h"

#include "bench/frame_anchor.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

/** The sample's art and fonts (the Unicode ones too, when written), a full journal and its window, made once. */
struct Scene {
    Scene()
    {
        benchscene::StartSampleGumpScene("kz_journal_bench", kWidth, kHeight);
        const std::filesystem::path install = std::filesystem::temp_directory_path() / "kz_journal_bench" / "install";
        const char* files[] = {"unifont.mul", "unifont1.mul", "unifont2.mul"};
        for (int font = 0; font < kUnicodeFontCount; ++font) {
            std::ifstream in(install / files[font], std::ios::binary);
            unicode[font].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (!unicode[font].empty())
                setUnicodeFontData(font, unicode[font].data(), unicode[font].size());
        }
        TextManager::startup();
        for (int i = 0; i < TextManager::kMaxLines; ++i) {
            if (i % 2 == 0) {
                const std::string line = "Bram: line " + std::to_string(i) + " of the journal, long enough to wrap once or twice";
                TextManager::AddJournalLine(line.c_str(), 0x35 + i % 20);
            } else {
                const std::u16string line = u"Vera: a wide line " + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) +
                                            u" with more words than one row holds";
                TextManager::AddUnicodeJournalLine(line.c_str(), 0x59);
            }
        }
        journal = new CTextGump(100, 50);
        journal->AttachToParent(nullptr);
        journal->Redraw();
    }
    std::vector<uint8_t> unicode[kUnicodeFontCount];
    CTextGump* journal = nullptr;
};

Scene& scene()
{
    static Scene s;
    return s;
}

KZ_BENCHMARK_FRAME_MEMCPY(kWidth, kHeight);

/** One scroll step (6 pixels down, then up on the next step) and the window drawn again. */
void BM_JournalScrollStep100(benchmark::State& state)
{
    CTextGump* journal = scene().journal;
    journal->OnThumbMove(journal->TrackLength() / 2, journal->TrackLength(), nullptr);
    int step = 0;
    for (auto _ : state) {
        if ((step++ & 1) == 0)
            journal->ScrollDown();
        else
            journal->ScrollUp();
        journal->Redraw();
        benchmark::ClobberMemory();
    }
    state.counters["lines"] = TextManager::Count();
}
BENCHMARK(BM_JournalScrollStep100)->Unit(benchmark::kMillisecond)->Repetitions(30)->ReportAggregatesOnly(true);

/** The whole window drawn again at the end of the journal: the column, the title and the lines that show. */
void BM_JournalRedraw100(benchmark::State& state)
{
    CTextGump* journal = scene().journal;
    journal->ScrollToEnd();
    for (auto _ : state) {
        journal->Redraw();
        benchmark::ClobberMemory();
    }
    state.counters["width"] = journal->width;
}
BENCHMARK(BM_JournalRedraw100)->Unit(benchmark::kMillisecond)->Repetitions(30)->ReportAggregatesOnly(true);

} // namespace
