/** @file The anchor the window benches report against: one copy of a whole 16-bit frame. */
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace benchframe {

/** Copies a width x height frame of 16-bit pixels once per iteration. */
inline void MemcpyFrame(benchmark::State& state, int width, int height)
{
    std::vector<uint16_t> source(static_cast<size_t>(width) * static_cast<size_t>(height), 0x1234);
    std::vector<uint16_t> destination(source.size());
    for (auto _ : state) {
        std::memcpy(destination.data(), source.data(), source.size() * 2);
        benchmark::ClobberMemory();
    }
}

} // namespace benchframe

/** Registers BM_MemcpyFrame (the name scripts/bench.sh reads) for a width x height frame. */
#define KZ_BENCHMARK_FRAME_MEMCPY(width, height)                                                              \
    void BM_MemcpyFrame(benchmark::State& state) { benchframe::MemcpyFrame(state, width, height); }          \
    BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMillisecond)->Repetitions(30)->ReportAggregatesOnly(true)
