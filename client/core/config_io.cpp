/** @file The configuration and player-side files: found through the file manager, read whole, replaced safely. */
#include "client/core/config_io.h"

#include "client/core/file_manager.h"
#include "client/core/kz_report.h"
#include "platform/fs/path.h"
#include "platform/fs/shared_files.h"

#include <cstdint>
#include <span>
#include <vector>

namespace {

std::string& pinnedFolder()
{
    static std::string folder;
    return folder;
}

bool isPinned() { return !pinnedFolder().empty(); }

ConfigFileStore*& installedStore()
{
    static ConfigFileStore* store = nullptr;
    return store;
}

std::string pinnedPath(std::string_view name) { return pinnedFolder() + platform::normalizeSeparators(name); }

/** The folder part of a path with its separator, or "." for a bare name. */
std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

/** Where the file of that name is written: see ReplaceConfigFileBytes. */
std::optional<std::string> writeTarget(std::string_view name)
{
    if (isPinned()) return pinnedPath(name);
    const std::string given = platform::normalizeSeparators(name);
    const FileManager::OpenFileInfo known = FileManager::openFileInfo(given.c_str());
    if (known.found) return std::string(known.actualName);
    if (FILE* stream = FileManager::open(given.c_str(), "rb")) {
        std::string path = FileManager::openFileInfo(given.c_str()).actualName;
        FileManager::close(stream);
        return path;
    }
    // A new file: where opening it for writing on the search paths would create it.
    for (int i = 0; i < FileManager::numSearchPaths(); ++i) {
        const std::string candidate = platform::normalizeSeparators(FileManager::searchPath(i)) + given;
        if (platform::isDirectory(folderOf(candidate))) return candidate;
    }
    return std::nullopt;
}

/** True when a file of that name is on a search path (or in the pinned folder), readable or not. */
bool configFileExists(std::string_view name)
{
    if (isPinned()) return platform::fileExists(platform::resolveCase(pinnedPath(name)).value_or(pinnedPath(name)));
    const std::string given = platform::normalizeSeparators(name);
    for (int i = 0; i < FileManager::numSearchPaths(); ++i) {
        const std::string candidate = platform::normalizeSeparators(FileManager::searchPath(i)) + given;
        if (platform::fileExists(platform::resolveCase(candidate).value_or(candidate))) return true;
    }
    return false;
}

/** The path the file of that name is read from, when one is there. */
std::optional<std::string> existingPath(std::string_view name)
{
    if (isPinned()) {
        std::string path = platform::resolveCase(pinnedPath(name)).value_or(pinnedPath(name));
        if (platform::fileExists(path)) return path;
        return std::nullopt;
    }
    const std::string given = platform::normalizeSeparators(name);
    const FileManager::OpenFileInfo known = FileManager::openFileInfo(given.c_str());
    if (known.found && platform::fileExists(known.actualName)) return std::string(known.actualName);
    for (int i = 0; i < FileManager::numSearchPaths(); ++i) {
        const std::string candidate = platform::normalizeSeparators(FileManager::searchPath(i)) + given;
        std::string path = platform::resolveCase(candidate).value_or(candidate);
        if (platform::fileExists(path)) return path;
    }
    return std::nullopt;
}

} // namespace

void SetConfigFolder(std::string_view folder)
{
    std::string f = platform::normalizeSeparators(folder);
    if (!f.empty() && f.back() != '/') f += '/';
    pinnedFolder() = f;
}

FILE* OpenConfigFile(std::string_view name, const char* mode)
{
    if (isPinned()) return platform::openFile(pinnedPath(name), mode);
    const std::string given = platform::normalizeSeparators(name);
    // The file manager reopens a name it has seen at the path it found it, and treats a failure
    // there as a broken install. A configuration file the user removed is merely missing.
    const FileManager::OpenFileInfo known = FileManager::openFileInfo(given.c_str());
    if (known.found && !platform::fileExists(known.actualName)) {
        KZReport::message("OpenConfigFile: '%s' is no longer at '%s'.\n", given.c_str(), known.actualName);
        return nullptr;
    }
    // Nor is one the user has since made unreadable: it is refused as it would be at its first read.
    if (known.found) {
        FILE* probe = platform::openFile(known.actualName, mode);
        if (probe == nullptr) {
            KZReport::message("OpenConfigFile: '%s' at '%s' can no longer be opened.\n", given.c_str(),
                              known.actualName);
            return nullptr;
        }
        std::fclose(probe);
    }
    return FileManager::open(given.c_str(), mode);
}

void CloseConfigFile(FILE* stream)
{
    if (stream == nullptr) return;
    if (isPinned()) std::fclose(stream);
    else FileManager::close(stream);
}

ConfigFileRead ReadConfigFileState(std::string_view name, const char* mode)
{
    ConfigFileRead result;
    if (ConfigFileStore* store = installedStore()) {
        if (auto bytes = store->read(platform::normalizeSeparators(name))) {
            result.state = ConfigFileState::Read;
            result.bytes = std::move(*bytes);
        }
        return result;
    }
    // A pipe or device is never opened: opening a pipe waits for a writer that may never come.
    if (const std::optional<std::string> path = existingPath(name); path && !platform::isRegularFile(*path)) {
        KZReport::error("ReadConfigFile: '%s' is not a regular file; not read.\n", path->c_str());
        result.state = ConfigFileState::Refused;
        return result;
    }
    FILE* stream = OpenConfigFile(name, mode);
    if (stream == nullptr) {
        if (configFileExists(name)) {
            KZReport::error("ReadConfigFile: '%.*s' is there but cannot be opened; not read.\n",
                            static_cast<int>(name.size()), name.data());
            result.state = ConfigFileState::Refused;
        }
        return result;
    }
    // A device (/dev/zero), pipe or huge file is no configuration: refused like a damaged one.
    // The open stream says what it reads: no second look up of the name.
    const std::optional<uint64_t> regular = platform::regularFileSize(stream);
    if (!regular || *regular > platform::kMaxConfigFileBytes) {
        std::string path;
        if (isPinned()) path = platform::resolveCase(pinnedPath(name)).value_or(pinnedPath(name));
        else path = FileManager::openFileInfo(platform::normalizeSeparators(name).c_str()).actualName;
        KZReport::error("ReadConfigFile: '%s' is not a regular file of at most %zu bytes; not read.\n", path.c_str(),
                        platform::kMaxConfigFileBytes);
        CloseConfigFile(stream);
        result.state = ConfigFileState::Refused;
        return result;
    }
    const uint64_t size = *regular;
    std::string bytes(static_cast<size_t>(size), '\0');
    const size_t got = bytes.empty() ? 0 : FileManager::read(bytes.data(), 1, bytes.size(), stream);
    const bool failed = std::ferror(stream) != 0;
    CloseConfigFile(stream);
    if (failed) {
        KZReport::error("ReadConfigFile: '%.*s' could not be read whole; not read.\n", static_cast<int>(name.size()),
                        name.data());
        result.state = ConfigFileState::Refused;
        return result;
    }
    bytes.resize(got);
    result.state = ConfigFileState::Read;
    result.bytes = std::move(bytes);
    return result;
}

std::optional<std::string> ReadConfigFile(std::string_view name, const char* mode)
{
    ConfigFileRead read = ReadConfigFileState(name, mode);
    if (read.state != ConfigFileState::Read) return std::nullopt;
    return std::move(read.bytes);
}

std::span<const WrittenFile> ClientWrittenFiles()
{
    static const std::vector<WrittenFile> files = [] {
        std::vector<WrittenFile> out;
        for (const platform::SharedFile& file : platform::SharedWrittenFiles())
            if ((file.writers & platform::kWrittenByClient) != 0) out.push_back({file.name, file.perCharacter, file.text});
        return out;
    }();
    return files;
}

namespace {

/** The holds of ConfigChangeLock on this thread, and what waits for the last to end. */
thread_local int tConfigLockHolds = 0;
thread_local std::vector<std::function<void()>> tWhenUnlocked;

} // namespace

void ConfigChangeLock::whenUnlocked(std::function<void()> what)
{
    if (tConfigLockHolds == 0) what();
    else tWhenUnlocked.push_back(std::move(what));
}

ConfigChangeLock::ConfigChangeLock()
{
    ++tConfigLockHolds;
    if (installedStore() != nullptr) return;
    const std::optional<std::string> target = writeTarget("kz.cfg");
    std::string folder = target ? folderOf(*target) : std::string(".");
    if (!target && !isPinned() && FileManager::numSearchPaths() > 0)
        folder = platform::normalizeSeparators(FileManager::searchPath(0));
    lock_ = platform::FileChangeLock::take(folder);
}

ConfigChangeLock::~ConfigChangeLock()
{
    lock_.reset();
    if (--tConfigLockHolds > 0) return;
    std::vector<std::function<void()>> waiting = std::move(tWhenUnlocked);
    tWhenUnlocked.clear();
    for (const auto& what : waiting) what();
}

bool ConfigFileRefused(std::string_view name)
{
    if (installedStore() != nullptr || !existingPath(name)) return false;
    return ReadConfigFileState(name, "rb").state == ConfigFileState::Refused;
}

namespace {

/**
 * The mode a new file of that name is made with: one of the install's files that holds a
 * password is private from its first byte (every later replacement keeps the mode it has).
 */
unsigned newFileModeOf(std::string_view name)
{
    const std::string normal = platform::normalizeSeparators(name);
    for (const platform::SharedFile& file : platform::SharedWrittenFiles())
        if (file.holdsPassword && !file.perCharacter && normal == file.name) return 0600;
    return 0666;
}

} // namespace

bool ReplaceConfigFileBytes(std::string_view name, std::string_view bytes)
{
    if (ConfigFileStore* store = installedStore()) return store->replace(platform::normalizeSeparators(name), bytes);
    // What could not be read is never written over: it may hold what the player wants back.
    if (ConfigFileRefused(name)) {
        KZReport::error("ReplaceConfigFileBytes: '%.*s' is there but could not be read; it is left as it is.\n",
                        static_cast<int>(name.size()), name.data());
        return false;
    }
    const std::optional<std::string> target = writeTarget(name);
    if (!target) return false;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    return platform::replaceFileAtomically(*target, std::span<const uint8_t>(data, bytes.size()), newFileModeOf(name));
}

bool MakeConfigFolders(std::string_view folder)
{
    if (installedStore() != nullptr) return true;
    if (isPinned()) return platform::makeDirectories(pinnedPath(folder));
    if (FileManager::numSearchPaths() <= 0) return false;
    return platform::makeDirectories(platform::normalizeSeparators(FileManager::searchPath(0)) +
                                     platform::normalizeSeparators(folder));
}

void SetConfigFileStore(ConfigFileStore* store) { installedStore() = store; }

std::optional<std::string> MemoryConfigFileStore::read(const std::string& name)
{
    const auto found = files_.find(name);
    if (found == files_.end()) return std::nullopt;
    return found->second;
}

bool MemoryConfigFileStore::replace(const std::string& name, std::string_view bytes)
{
    files_[name] = std::string(bytes);
    return true;
}
