/** @file The interface pass with 30 open windows on an 800 x 600 back buffer, and one mouse move routed through them, beside a memcpy of the frame. */
// bench-links: gumps_framework client_core client_data sample_install_writer
#include "client/gumps/framework/button_gump.h"
#include "client/data/font_manager.h"
#include "client/gumps/framework/gump_manager.h"

#include "bench/sample_gump_scene.h"

#include "bench/frame_anchor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kWindows = 30;

/** A window: the 260 x 180 panel art, three buttons and a line of text in a frame of its own. */
CGump* makeWindow(int i)
{
    auto* window = new CGump((i % 6) * 100, (i / 6) * 90, 0, nullptr, 1, 260, 180);
    window->artId = 2310;
    window->AttachToParent(nullptr);
    for (int b = 0; b < 3; ++b)
        new CButtonGump(20 + b * 40, 140, window, CButtonGump::Push, 0, &CGump::ForwardButtonPress, 2311, 2312, 0);
    auto* label = new CGump(20, 20, 0, nullptr, 1, 200, 20);
    GumpBitmap* frame = label->MakeFrame(0, 200, 20);
    const PixelSurface surface{frame->pixels.data(), frame->stride(), frame->width, frame->height};
    FontManager::DrawString(0, 0, 1, 0, "A window of the interface pass", surface, BlitRect{0, 0, 200, 20});
    label->AttachToParent(window);
    return window;
}

/** The sample install's art and fonts, the back buffer and the managers, made once. */
struct Scene {
    Scene()
    {
        benchscene::StartSampleGumpScene("kz_gump_bench", kWidth, kHeight);
        for (int i = 0; i < kWindows; ++i)
            makeWindow(i);
    }
};

Scene& scene()
{
    static Scene s;
    return s;
}

KZ_BENCHMARK_FRAME_MEMCPY(kWidth, kHeight);

/** Save the backgrounds, draw every window, put the world back (nothing to present to). */
void BM_InterfacePass30Windows(benchmark::State& state)
{
    scene();
    for (auto _ : state) {
        CGumpManager::DrawAllGumps(0, 0, kWidth, kHeight, 1);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_InterfacePass30Windows)->Unit(benchmark::kMillisecond)->Repetitions(30)->ReportAggregatesOnly(true);

/** The pointer moves over the back-most window's corner: every window in front is tried first. */
void BM_MouseMoveThrough30Windows(benchmark::State& state)
{
    scene();
    int step = 0;
    for (auto _ : state) {
        MouseManager::OnMouseMove(5 + (step & 1), 5);
        MouseManager::Update();
        ++step;
    }
}
BENCHMARK(BM_MouseMoveThrough30Windows)->Unit(benchmark::kMillisecond)->Repetitions(30)->ReportAggregatesOnly(true);

} // namespace
