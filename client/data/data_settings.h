/** @file What the data readers take from the configuration and the install: folders and the data settings. */
#pragma once

#include "platform/fs/mapped_file.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kzdata {

/**
 * The settings the data readers depend on. Start-up fills them from the key store and kz.cfg
 * before the readers start; tests set them directly.
 */
struct DataSettings {
    std::string hdPath;      // the install folder (data path)
    std::string cdPath;      // the data-source folder of a partial install; empty when none
    bool maxHd = true;       // HdUsage "max": every file mapped from the install folder
    int32_t cacheSize = 0;   // CacheSize, in units of 1,000,000 bytes
    bool useVerData = true;  // UseVerData
    bool use565 = false;     // the display packs pixels 5-6-5
    int32_t instance = 0;    // report instance number: selects cache0.kz or cache1.kz
};

DataSettings& dataSettings();

/** The install folder joined with a file name ("./name" when no folder is set). */
std::string DataPath(const std::string& name);
/** The data-source folder joined with a file name; empty when no such folder is set. */
std::string CdDataPath(const std::string& name);

/** The whole content of a file of the install folder, or nothing when it cannot be read. */
std::optional<std::vector<uint8_t>> ReadDataFile(const std::string& name);

/** A data file's bytes, mapped where the file can be mapped, else read into memory. */
class DataFileView {
public:
    explicit DataFileView(std::unique_ptr<platform::MappedFile> mapped) : mapped_(std::move(mapped)) {}
    explicit DataFileView(std::vector<uint8_t> copy) : copy_(std::move(copy)) {}

    const uint8_t* data() const { return mapped_ ? mapped_->data() : copy_.data(); }
    size_t size() const { return mapped_ ? mapped_->size() : copy_.size(); }

private:
    std::unique_ptr<platform::MappedFile> mapped_;
    std::vector<uint8_t> copy_;
};

/**
 * The content of a file of the install folder, as ReadDataFile gives it, mapped where it can be:
 * a large file costs no copy. A file read Whole (start-up reads it through once) has its pages
 * mapped in one call; one read Scattered maps only the pages read.
 */
std::optional<DataFileView> ViewDataFile(const std::string& name,
                                         platform::MappedFile::Reading reading = platform::MappedFile::Reading::Whole);

/** Ends the program with an exit code (a missing remap table, a cache that cannot hold a request). */
[[noreturn]] void EndProgram(int code);

} // namespace kzdata
