/** @file The chat window's text area holding 256 lines of wrapped text on an 800 x 600 screen: a line added with the view at the bottom (the oldest dropped) and one scroll step, beside a memcpy of the frame. */
// bench-links: gumps_framework sample_install_writer
#include "client/data/unicode_font.h"
#include "client/gumps/framework/chat_widgets.h"
#include "client/gumps/framework/gump_manager.h"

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

/** The chat window's parts that a new line touches: the text area and its scroll bar, the thumb following the view. */
class ChatArea final : public CChatFrameGump {
public:
    ChatArea()
    {
        width = 640;
        height = 480;
        box = new ChatTextBox(this, true, false, 256, 1, 0);
        bar = new ChatScrollBar(this);
        box->SetRect(4, 44, 400, 300);
        bar->Place(404, 44, 300);
        AttachToParent(nullptr);
    }
    void ScrollChanged(int position, int total, int) override
    {
        if (bar != nullptr && box != nullptr) {
            const int low = std::min(total, box->height);
            bar->SetThumb(position - low, total - low);
        }
    }
    ChatTextBox* box = nullptr;
    ChatScrollBar* bar = nullptr;
};

std::u16string line(int i)
{
    const std::string text = "User" + std::to_string(i % 7) + ": this is chat line " + std::to_string(i) +
                             ", long enough to wrap onto a second row of the text area when it is drawn";
    return std::u16string(text.begin(), text.end());
}

/** The sample install's art and Unicode fonts, the managers, and the text area filled with 256 lines. */
struct Scene {
    Scene()
    {
        benchscene::StartSampleGumpScene("kz_chat_bench", kWidth, kHeight);
        const std::filesystem::path install = std::filesystem::temp_directory_path() / "kz_chat_bench" / "install";
        const char* const names[3] = {"unifont.mul", "unifont1.mul", "unifont2.mul"};
        for (int i = 0; i < 3; ++i) {
            std::ifstream in(install / names[i], std::ios::binary);
            fonts[i].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (!fonts[i].empty())
                setUnicodeFontData(i, fonts[i].data(), fonts[i].size());
        }
        area = new ChatArea();
        for (int i = 0; i < 256; ++i)
            area->box->AddLine(line(i), 0x7FE0, 0x3DE0, 0, 4, "enu");
    }
    std::vector<uint8_t> fonts[3];
    ChatArea* area = nullptr;
};

Scene& scene()
{
    static Scene s;
    return s;
}

KZ_BENCHMARK_FRAME_MEMCPY(kWidth, kHeight);

/** A wrapped line added to the full text area at the bottom: measured, the oldest dropped, the view drawn again. */
void BM_ChatAddLine256(benchmark::State& state)
{
    ChatTextBox* box = scene().area->box;
    box->ScrollTo(box->TotalHeight());
    int i = 256;
    for (auto _ : state) {
        box->AddLine(line(i++), 0x7FE0, 0x3DE0, 0, 4, "enu");
        benchmark::ClobberMemory();
    }
    state.counters["lines"] = static_cast<double>(box->Lines().size());
    state.counters["rows"] = static_cast<double>(box->TotalHeight() / ChatTextBox::kRowHeight);
}
BENCHMARK(BM_ChatAddLine256)->Unit(benchmark::kMillisecond)->Repetitions(30)->ReportAggregatesOnly(true);

/** One scroll step of the full text area (up, then down on the next step): the view drawn again. */
void BM_ChatScrollStep256(benchmark::State& state)
{
    ChatTextBox* box = scene().area->box;
    box->ScrollTo(box->TotalHeight());
    int step = 0;
    for (auto _ : state) {
        box->ScrollStep((step++ & 1) != 0);
        benchmark::ClobberMemory();
    }
    state.counters["lines"] = static_cast<double>(box->Lines().size());
}
BENCHMARK(BM_ChatScrollStep256)->Unit(benchmark::kMillisecond)->Repetitions(30)->ReportAggregatesOnly(true);

} // namespace
