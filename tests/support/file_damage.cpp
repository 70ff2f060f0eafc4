/** @file The ways a file is damaged, written over a file's name. */
#include "tests/support/file_damage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

#include <sys/stat.h>

namespace testsupport {

namespace {

// Lays the word's bytes out low byte first, repeating every 4 bytes, so 0x7FFFFFFF gives FF FF FF
// 7F FF FF FF 7F and so on; a size that is not a multiple of 4 ends part way through a word.
std::vector<uint8_t> repeatedWord(size_t size, uint32_t word)
{
    std::vector<uint8_t> out(size);
    for (size_t i = 0; i < size; ++i)
        out[i] = static_cast<uint8_t>(word >> (8 * (i % 4)));
    return out;
}

} // namespace

void writeFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes, bool append)
{
    // Without append the file is truncated; with it the bytes go after what is already there; a
    // file that cannot be opened is left as it is, with no error.
    std::ofstream out(path, std::ios::binary | std::ios::out | (append ? std::ios::app : std::ios::trunc));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<FileDamage> fileDamages(const std::vector<size_t>& cuts)
{
    using Bytes = std::vector<uint8_t>;
    // The six fixed damages come first, then one per cut in the order the cuts were given.
    std::vector<FileDamage> damages = {
        {"a pipe", [](const auto& path, const Bytes&) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"a folder", [](const auto& path, const Bytes&) { std::filesystem::create_directories(path / "inside"); }},
        {"every word INT_MAX",
         [](const auto& path, const Bytes& b) { writeFileBytes(path, repeatedWord(b.size(), 0x7FFFFFFF)); }},
        {"every word UINT32_MAX",
         [](const auto& path, const Bytes& b) { writeFileBytes(path, repeatedWord(b.size(), 0xFFFFFFFF)); }},
        {"its head over and over (offsets naming one place)",
         [](const auto& path, const Bytes& b) {
             // Repeats the first 16 bytes (or all of them, if fewer) up to the original size; an
             // empty file gives an empty file, and the loop never runs.
             Bytes same(b.size());
             for (size_t i = 0; i < same.size(); ++i)
                 same[i] = b[i % std::min<size_t>(b.size(), 16)];
             writeFileBytes(path, same);
         }},
        {"far larger than its kind",
         [](const auto& path, const Bytes& b) {
             writeFileBytes(path, b);
             // Grows the file to 2^40 bytes, zero-filled past the written bytes.
             std::filesystem::resize_file(path, uintmax_t{1} << 40);
         }},
    };
    for (size_t cut : cuts)
        damages.push_back({"cut at " + std::to_string(cut), [cut](const auto& path, const Bytes& b) {
                               // A cut past the end keeps the whole file.
                               writeFileBytes(path, Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(std::min(cut, b.size()))));
                           }});
    return damages;
}

std::vector<size_t> spreadCuts(std::vector<size_t> cuts, size_t most)
{
    if (cuts.size() <= most)
        return cuts;
    // Takes evenly spaced indexes, then appends the last cut, so the result has most + 1 entries;
    // for 30 cuts and most 24 the indexes are 0, 1, 2, 3, 5, ..., 28, then 29.
    std::vector<size_t> spread;
    for (size_t i = 0; i < most; ++i)
        spread.push_back(cuts[i * cuts.size() / most]);
    spread.push_back(cuts.back());
    return spread;
}

std::vector<size_t> lineCuts(const std::vector<uint8_t>& bytes, size_t most)
{
    // Cuts at 0, after each newline, and after each byte at a multiple of 4 below 256 (1, 5, ...,
    // 253); for "ab\ncd" that gives 0, 1 and 3.
    std::vector<size_t> cuts{0};
    for (size_t at = 0; at < bytes.size(); ++at)
        if (bytes[at] == '\n' || (at < 256 && at % 4 == 0))
            cuts.push_back(at + 1);
    return spreadCuts(cuts, most);
}

void withinSeconds(int seconds, const std::string& what, const std::function<void()>& step)
{
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    std::thread watch([&] {
        std::unique_lock<std::mutex> held(lock);
        // The predicate covers a wake-up that comes before the wait or for no reason; a step still
        // running when time is up can't be cancelled, so the whole program aborts.
        if (!ended.wait_for(held, std::chrono::seconds(seconds), [&] { return done; })) {
            std::fprintf(stderr, "%s did not end within %d seconds\n", what.c_str(), seconds);
            std::abort();
        }
    });
    step();
    {
        // done is set under the lock so the watcher cannot check it and then sleep through the
        // notify.
        std::lock_guard<std::mutex> held(lock);
        done = true;
    }
    ended.notify_one();
    watch.join();
}

} // namespace testsupport
