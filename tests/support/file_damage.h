/** @file Every way a file can be damaged (a pipe, a folder, the largest words, one place named over and over, far too large, cut short), and a step that must end in time. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

/** A file damaged in one way, as a hostile install or a failing disk leaves it. */
struct FileDamage {
    std::string what;
    std::function<void(const std::filesystem::path&, const std::vector<uint8_t>&)> apply;
};

/**
 * Every way a file of these bytes can be damaged: a pipe, a folder, every word INT_MAX, every word
 * UINT32_MAX, its head over and over, a sparse file of 1 TB that begins with the bytes, and the
 * bytes cut at each of cuts.
 */
std::vector<FileDamage> fileDamages(const std::vector<size_t>& cuts);

/**
 * Where a file of no fixed record may be cut: the start, after each line, every 4 bytes of its
 * head; at most `most` of them, spread over the file, the last kept.
 */
std::vector<size_t> lineCuts(const std::vector<uint8_t>& bytes, size_t most = 24);

/** At most `most` of the cuts, spread over them, the last kept. */
std::vector<size_t> spreadCuts(std::vector<size_t> cuts, size_t most = 24);

/** Writes (or with append, adds) the bytes to the file. */
void writeFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes, bool append = false);

/** Runs a step that must end within the time: one that waits (on a pipe, say) ends the test program with the reason. */
void withinSeconds(int seconds, const std::string& what, const std::function<void()>& step);

} // namespace testsupport
