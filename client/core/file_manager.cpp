/** @file The file manager: install and CD paths, search paths and the table of opened files. */
#include "client/core/file_manager.h"

#include "client/core/kz_report.h"
#include "client/core/memory_manager.h"

#include "platform/fs/mapped_file.h"
#include "platform/fs/path.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace FileManager {

namespace {

// Linux paths use "/"; names given with "\\" are normalised by platform::openFile.
constexpr const char* kPathSeparator = "/";

// Finds and opens data files through an ordered list of search paths built from the install
// entries of the key store. It also keeps a table of every name opened so far, with its open
// streams and statistics. All functions share one State that is created on first use, and the
// opening and path functions start the manager themselves when nothing has. open tries the table
// first, then every search path with the name as given, then every path with its letter case
// resolved on disk. openAbsolute uses the name as the path. A record is keyed on the given name,
// compared ignoring ASCII case, and stays after close so that later opens reuse its resolved path.
// load and map are built on open and close.
struct OpenFileRecord {
    // The name as the caller passed it. recordNamed matches it ignoring ASCII case.
    std::string givenName;
    // The full path that opened. Later opens of the same name and map use it without searching
    // again.
    std::string actualName;
    // The mode of the most recent open.
    std::string accessMode;
    // Every stream handed out for this name and not yet given back. A second open of the
    // same name adds a stream instead of closing the first holder's one.
    std::vector<FILE*> streams;
    // Counts every open, reopens included. Closing never lowers it.
    int32_t timesOpened = 0;
    // Bytes on disk, measured again at each open.
    int32_t size = 0;
    // Counts read calls on any of this record's streams.
    int32_t numReads = 0;

    bool isOpen() const { return !streams.empty(); }
    bool holds(FILE* stream) const
    {
        return std::find(streams.begin(), streams.end(), stream) != streams.end();
    }
};

// Process-wide manager state.
struct State {
    // Set at the start of startup and cleared by shutdown.
    bool started = false;
    // The install folder with its trailing separator. It has no value before startup and after
    // shutdown.
    std::optional<std::string> hdPath;
    // Has a value only when the key store gives a non-empty CD folder, and then ends in "client/".
    std::optional<std::string> cdPath;
    std::vector<std::string> searchPaths;
    std::vector<OpenFileRecord> openFiles;
    // Streams that were still held when the table was cleared by shutdown; close() still
    // accepts them so their holders can give them back.
    std::vector<FILE*> orphans;
};

State& state()
{
    // A function-local static, built on the first call.
    static State s;
    return s;
}

char foldAscii(char c)
{
    // Only A-Z are folded. Every other byte, non-ASCII ones included, must match exactly.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(const std::string& a, const char* b)
{
    // The lengths must match first. "Data/Map.bin" equals "data/map.BIN", but not "data/map.bin2".
    const size_t length = std::char_traits<char>::length(b);
    if (a.size() != length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (foldAscii(a[i]) != foldAscii(b[i]))
            return false;
    return true;
}

int32_t sizeOnDisk(const std::string& path)
{
    const auto size = platform::fileSize(path);
    if (!size)
        return 0;
    // An unreadable size counts as 0, which load treats as a failure. Larger sizes are clamped, so
    // a 3 GB file records 2147483647.
    return static_cast<int32_t>(std::min<uint64_t>(*size, std::numeric_limits<int32_t>::max()));
}

OpenFileRecord* recordHolding(FILE* stream)
{
    // The first record whose open streams include this one. A stream that has been closed is in no
    // record.
    for (auto& record : state().openFiles)
        if (record.holds(stream))
            return &record;
    return nullptr;
}

OpenFileRecord* recordNamed(const char* givenName)
{
    // A linear search in which the first match wins.
    for (auto& record : state().openFiles)
        if (equalsIgnoringCase(record.givenName, givenName))
            return &record;
    return nullptr;
}

void logSearchPaths(const char* heading)
{
    KZReport::message("%s", heading);
    for (const auto& path : state().searchPaths)
        KZReport::message(" %s\n", path.c_str());
}

/** Starts the manager when nobody did; the warning names the entry point that had to. */
void ensureStarted(const char* function)
{
    if (state().started)
        return;
    // After the warning the start runs in full, so a caller that skipped startup still gets the
    // paths.
    KZReport::warning("%s: had to startup FileManager. KZ startup code needs to be re-designed!\n", function);
    startup();
}

void setHDPath()
{
    platform::KeyStore& keys = *platform::current().keyStore;
    // A missing install key or a missing ExePath value is reported as fatal.
    if (!keys.keyExists(INSTALL_KEY))
        KZReport::fatal("Tavorn Vevovo does not appear to be installed correctly on your system. Please "
                        "re-install KZ by running the setup.exe program located on your KZ CD-ROM\n");
    const auto exePath = keys.getString(INSTALL_KEY, "ExePath");
    if (!exePath)
        KZReport::fatal("Tavorn Vevovo does not appear to be installed correctly on your system. Please "
                        "re-install KZ by running the setup.exe program located on your KZ CD-ROM.\n");
    // The folder of the program: everything after the last separator goes, the separator stays.
    const size_t cut = exePath->find_last_of("/\\");
    // "/opt/game/client" gives "/opt/game/". A path with no separator gives an empty folder.
    state().hdPath = cut == std::string::npos ? std::string() : exePath->substr(0, cut + 1);
    KZReport::message("FileManager::setHDPath: set HDPath to '%s'\n", state().hdPath->c_str());
}

void addRecord(const char* givenName, const std::string& actualName, const char* mode, FILE* stream)
{
    // Each length is checked before the record is built.
    if (std::char_traits<char>::length(givenName) > MAX_FILENAME_LENGTH)
        KZReport::fatal("FileManager::addFile: strlen(given_filename) > SearchPathInfo::MAX_PATH_LENGTH. KZ "
                        "startup code needs to be re-designed so we can allocate memory here!\n");
    if (actualName.size() > MAX_FILENAME_LENGTH)
        KZReport::fatal("FileManager::addFile: strlen(actual_filename) > SearchPathInfo::MAX_PATH_LENGTH. KZ "
                        "startup code needs to be re-designed so we can allocate memory here!\n");
    if (std::char_traits<char>::length(mode) > MAX_ACCESS_MODE_LENGTH)
        KZReport::fatal("FileManager::addFile: strlen(access_mode) > SearchPathInfo::MAX_ACCESS_MODE_LENGTH. KZ "
                        "startup code needs to be re-designed so we can allocate memory here!\n");
    OpenFileRecord record;
    record.givenName = givenName;
    record.actualName = actualName;
    record.accessMode = mode;
    record.streams.push_back(stream);
    record.timesOpened = 1;
    record.size = sizeOnDisk(actualName);
    state().openFiles.push_back(std::move(record));
    KZReport::message("FileManager::addOpenFile: file '%s' added to list. size is %d.\n", givenName,
                      state().openFiles.back().size);
    // Checked after the push, so the table is reported as fatal once it holds MAX_OPEN_FILES
    // records.
    if (state().openFiles.size() > static_cast<size_t>(MAX_OPEN_FILES - 1))
        KZReport::fatal("FileManager::addOpenFile: numOpenFiles >= MAX_OPEN_FILES. KZ startup code needs to be "
                        "re-designed so we can allocate memory here!\n");
}

/** Reopens a name already in the table; null when it has no record. */
FILE* reopenKnown(const char* function, const char* name, const char* mode)
{
    // A known name is reopened at its recorded path rather than searched for again. A file once
    // found on a later search path keeps being read from there.
    OpenFileRecord* record = recordNamed(name);
    if (!record)
        return nullptr;
    // The earlier holder keeps its stream, and the new caller gets a separate one.
    if (record->isOpen())
        KZReport::warning("%s: file '%s' currently open. opening another stream for the new caller.\n", function,
                          name);
    FILE* stream = platform::openFile(record->actualName, mode);
    if (!stream)
        KZReport::fatal("%s: file '%s' was opened before, but cannot be opened again. check for illegal access "
                        "mode.\n",
                        function, name);
    // The record takes the new mode and measures the size again, since a writing mode may have
    // changed the file.
    record->accessMode = mode;
    record->streams.push_back(stream);
    record->size = sizeOnDisk(record->actualName);
    ++record->timesOpened;
    KZReport::message("%s: file '%s' now open %d times.\n", function, name, record->timesOpened);
    return stream;
}

/** The first steps of both opens: the lazy start, then a new stream of a name already in the table. */
FILE* openFromTable(const char* function, const char* name, const char* mode)
{
    KZReport::message("%s: begin. filename='%s'\n", function, name);
    ensureStarted(function);
    FILE* stream = reopenKnown(function, name, mode);
    KZReport::message("%s: finished searching list of opened files.\n", function);
    return stream;
}

FILE* atStart(const char* function, FILE* stream)
{
    KZReport::message("%s: seeking to start of file.\n", function);
    return stream;
}

} // namespace

void startup()
{
    KZReport::message("FileManager::startup: starting...\n");
    State& s = state();
    // A second startup does nothing.
    if (s.started)
        return;
    // Set before the paths are read so that a lazy start from inside does not recurse.
    s.started = true;
    // The order sets the search priority: the install folder, then the CD folder (which setCDPath
    // adds when it is set), then the install tutorial folder, then the CD tutorial folder.
    setHDPath();
    addSearchPath(s.hdPath->c_str());
    setCDPath();
    addSearchPath((*s.hdPath + "tutorial" + kPathSeparator).c_str());
    // Most installs have no CD folder: then there is no CD tutorial folder either.
    if (s.cdPath)
        addSearchPath((*s.cdPath + "tutorial" + kPathSeparator).c_str());
    logSearchPaths("FileManager::startup: search paths are:\n");
}

void shutdown()
{
    KZReport::message("FileManager::shutdown: stopping...\n");
    State& s = state();
    if (s.started) {
        // Every stream still held goes to orphans before the table is emptied, so its holder can
        // still close it.
        reportOpenFiles();
        for (const auto& record : s.openFiles)
            s.orphans.insert(s.orphans.end(), record.streams.begin(), record.streams.end());
        s.hdPath.reset();
        s.cdPath.reset();
        s.searchPaths.clear();
        s.openFiles.clear();
        // After this, the next function that calls ensureStarted reads the paths again.
        s.started = false;
    }
    KZReport::message("FileManager::shutdown: stopped.\n");
}

bool isStarted()
{
    return state().started;
}

void addSearchPath(const char* path)
{
    ensureStarted("FileManager::addSearchPath");
    // The length is checked before the path is stored and the count after, so reaching
    // MAX_SEARCH_PATHS is reported as fatal.
    if (std::char_traits<char>::length(path) >= MAX_PATH_LENGTH)
        KZReport::fatal("FileManager::addSearchPath: strlen(new_path) >= SearchPathInfo::MAX_PATH_LENGTH. KZ startup "
                        "code needs to be re-designed so we can allocate memory here!\n");
    // The path is appended, so it is tried after every path already listed.
    state().searchPaths.emplace_back(path);
    if (state().searchPaths.size() >= static_cast<size_t>(MAX_SEARCH_PATHS))
        KZReport::fatal("FileManager::addSearchPath: numSearchPaths >= MAX_SEARCH_PATHS. KZ startup code needs to be "
                        "re-designed so we can allocate memory here!\n");
    logSearchPaths("FileManager::addSearchPath: search paths are:\n");
}

void dropSearchPath(const char* path)
{
    std::vector<std::string>& paths = state().searchPaths;
    // The search runs from the back, so the most recently added equal entry is removed. Only one
    // entry goes, and a path not in the list changes nothing.
    for (auto it = paths.rbegin(); it != paths.rend(); ++it) {
        if (*it != path) continue;
        // std::next(it).base() is the forward iterator to the element that it points at.
        paths.erase(std::next(it).base());
        logSearchPaths("FileManager::dropSearchPath: search paths are:\n");
        return;
    }
}

const char* getHDPath()
{
    ensureStarted("FileManager::getHDPath");
    // The lazy start runs first, so this is reached only when the start itself set no path.
    if (!state().hdPath)
        KZReport::fatal("FileManager::getHDPath: HDPath is not set. maybe you have not called FileManager::startup?\n");
    return state().hdPath->c_str();
}

const char* getCDPath()
{
    ensureStarted("FileManager::getCDPath");
    if (!state().cdPath)
        KZReport::fatal("FileManager::getCDPath: CDPath is not set. maybe you have not called FileManager::startup?\n");
    return state().cdPath->c_str();
}

bool isCDPathSet()
{
    return state().cdPath.has_value();
}

void setCDPath()
{
    // An over-long value is fatal. A missing or empty one leaves cdPath unset, so isCDPathSet
    // stays false and no CD folder is searched.
    const auto value = platform::current().keyStore->getString(INSTALL_KEY, "InstCDPath");
    if (value && value->size() >= MAX_CD_PATH_LENGTH)
        KZReport::fatal("FileManager::setCDPath: temp >= MAX_CD_PATH_LENGTH.\n");
    if (!value || value->empty()) {
        KZReport::error("FileManager::setCDPath: CDPath not set\n");
        return;
    }
    // No separator is inserted, so the value must already end in one: "/media/cd/" gives
    // "/media/cd/client/".
    state().cdPath = *value + "client" + kPathSeparator;
    KZReport::message("FileManager::setCDPath: set CDPath to '%s'\n", state().cdPath->c_str());
    addSearchPath(state().cdPath->c_str());
}

FILE* open(const char* name, const char* mode)
{
    // A name already in the table returns at once, without a search-path pass.
    if (FILE* stream = openFromTable("FileManager::open", name, mode))
        return atStart("FileManager::open", stream);

    KZReport::message("FileManager::open: looking for file with name 'as-is' on all search paths.\n");
    // Exact-name pass over the paths in order. The first that opens wins and is recorded under the
    // given name.
    for (const auto& path : state().searchPaths) {
        const std::string full = path + name;
        KZReport::message("FileManager::open: trying to open '%s' with mode '%s'.\n", full.c_str(), mode);
        if (FILE* found = platform::openFile(full, mode)) {
            addRecord(name, full, mode, found);
            KZReport::message("FileManager::open: opened '%s' with mode '%s'.\n", full.c_str(), mode);
            return atStart("FileManager::open", found);
        }
    }

    KZReport::warning("FileManager::open: failed to open '%s' with given mode '%s' on any of paths in searchPaths.\n",
                      name, mode);
    KZReport::warning("FileManager::open ('fuzzy find'): looking for '%s' on searchPaths, but ignoring case.\n", name);
    // The second pass resolves letter case on disk, path by path. Because both passes go in
    // search-path order, an exact match on a later path beats a case-resolved match on an earlier
    // one.
    for (const auto& path : state().searchPaths) {
        const auto resolved = platform::resolveCase(path + name);
        if (!resolved)
            continue;
        if (FILE* found = platform::openFile(*resolved, mode)) {
            addRecord(name, *resolved, mode, found);
            KZReport::message("FileManager::open: opened '%s' with mode '%s'.\n", resolved->c_str(), mode);
            return atStart("FileManager::open", found);
        }
    }
    KZReport::warning("FileManager::open: failed to open '%s' with given mode '%s' on any of paths in searchPaths, "
                      "even by ignoring case.\n",
                      name, mode);
    // Null only after both passes fail on every path.
    return nullptr;
}

FILE* openAbsolute(const char* name, const char* mode)
{
    if (FILE* stream = openFromTable("FileManager::openAbsolute", name, mode))
        return atStart("FileManager::openAbsolute", stream);

    KZReport::message("FileManager::openAbsolute: looking for file with name 'as-is'.\n");
    KZReport::message("FileManager::openAbsolute: trying to open '%s' with mode '%s'.\n", name, mode);
    // The name serves both as the path and as the record's key.
    if (FILE* found = platform::openFile(name, mode)) {
        addRecord(name, name, mode, found);
        KZReport::message("FileManager::openAbsolute: opened '%s' with mode '%s'.\n", name, mode);
        return atStart("FileManager::openAbsolute", found);
    }
    KZReport::warning("FileManager::openAbsolute: failed to open '%s'.\n", name);
    return nullptr;
}

int seek(FILE* stream, long offset, int whence)
{
    // Only streams held by a record may be sought. Orphaned and unknown streams are reported as
    // fatal.
    if (!stream || !recordHolding(stream))
        KZReport::fatal("FileManager::seek: trying to seek into unopened or unknown file!\n");
    return std::fseek(stream, offset, whence);
}

size_t read(void* buffer, size_t itemSize, size_t count, FILE* stream)
{
    // Every record holding the stream counts the read. A stream outside the table is still read
    // from.
    for (auto& record : state().openFiles)
        if (record.holds(stream))
            ++record.numReads;
    const size_t itemsRead = std::fread(buffer, itemSize, count, stream);
    // A short read is only warned about. The caller gets the count actually read.
    if (itemsRead != count)
        KZReport::warning("FileManager::read: items_read(%d) != count(%d)\n", static_cast<int>(itemsRead),
                          static_cast<int>(count));
    return itemsRead;
}

size_t write(const void* buffer, size_t itemSize, size_t count, FILE* stream)
{
    // Writes are neither counted nor checked.
    return std::fwrite(buffer, itemSize, count, stream);
}

void close(FILE* stream)
{
    if (!stream)
        return;
    if (OpenFileRecord* record = recordHolding(stream)) {
        KZReport::message("FileManager::close: closing file '%s'.\n", record->actualName.c_str());
        // The stream leaves its record before fclose. The record stays, so later opens of the name
        // reuse its path.
        record->streams.erase(std::find(record->streams.begin(), record->streams.end(), stream));
        std::fclose(stream);
        return;
    }
    auto& orphans = state().orphans;
    // Streams left over from shutdown are also closed here, once each.
    if (auto it = std::find(orphans.begin(), orphans.end(), stream); it != orphans.end()) {
        orphans.erase(it);
        std::fclose(stream);
        return;
    }
    // An unknown stream is not closed.
    KZReport::warning("FileManager::close: trying to close unopened or unknown file!\n");
}

int32_t load(const char* name, unsigned char** buffer, size_t capacity)
{
    // If *buffer is null, length bytes are allocated through MemoryManager, and capacity caps that
    // length unless it is 0. A non-null *buffer must hold capacity bytes. The call returns the
    // length, or 0 on failure.
    FILE* stream = open(name, "rb");
    if (!stream) {
        KZReport::warning("FileManager::load: failed to load '%s'.\n", name);
        return 0;
    }
    const OpenFileRecord* record = recordHolding(stream);
    if (!record) {
        std::fclose(stream);
        KZReport::fatal("FileManager::getOpenFileSize: file not found.\n");
    }
    // The size is the one measured when the file was opened, not read from the stream.
    const int32_t length = record->size;
    // An empty or unmeasurable file fails with 0.
    if (length < 1) {
        KZReport::error("FileManager::load: len=%d.\n", length);
        close(stream);
        KZReport::warning("FileManager::load: failed to load '%s'.\n", name);
        return 0;
    }
    const bool allocated = *buffer == nullptr;
    // Example: capacity 4096 and a 10000-byte file: nothing is allocated and 0 is returned.
    if (allocated && capacity != 0 && static_cast<size_t>(length) > capacity) {
        // Far larger than its reader can use (a sparse file, a wrong file of that name): not allocated whole.
        KZReport::error("FileManager::load: file '%s' is %d bytes, more than the %d its reader takes.\n", name, length,
                        static_cast<int>(std::min<size_t>(capacity, std::numeric_limits<int32_t>::max())));
        close(stream);
        KZReport::warning("FileManager::load: failed to load '%s'.\n", name);
        return 0;
    }
    if (allocated) {
        KZReport::message("FileManager::load: file '%s'. allocating %d bytes of memory\n", name, length);
        *buffer = static_cast<unsigned char*>(MemoryManager::GetMem(length, "FileManager::load"));
    } else if (static_cast<size_t>(length) > capacity) {
        // The caller's buffer is too small: reading the whole file would run past its end.
        KZReport::error("FileManager::load: file '%s' is %d bytes, larger than the buffer of %d bytes.\n", name,
                        length, static_cast<int>(std::min<size_t>(capacity, std::numeric_limits<int32_t>::max())));
        close(stream);
        KZReport::warning("FileManager::load: failed to load '%s'.\n", name);
        return 0;
    }
    const size_t loaded = read(*buffer, 1, static_cast<size_t>(length), stream);
    // A short read frees only a buffer that this call allocated, then is reported as fatal.
    if (loaded != static_cast<size_t>(length)) {
        close(stream);
        if (allocated) {
            MemoryManager::FreeMem(*buffer);
            *buffer = nullptr;
        }
        KZReport::fatal("FileManager::load: file '%s'. loaded(%d) != len(%d)\n", name, static_cast<int>(loaded),
                        length);
    }
    close(stream);
    return length;
}

std::unique_ptr<platform::MappedFile> map(const char* name, platform::MappedFile::Reading reading)
{
    // The file is opened only to resolve its path through the table and search paths. It is then
    // closed and the recorded path is mapped read-only.
    FILE* stream = open(name, "rb");
    if (stream == nullptr)
        return nullptr;
    const OpenFileRecord* record = recordHolding(stream);
    const std::string path = record != nullptr ? record->actualName : std::string();
    close(stream);
    // A stream with no record gives no path, and so no mapping.
    return path.empty() ? nullptr : platform::MappedFile::openReadOnly(path, nullptr, reading);
}

void reportOpenFiles()
{
    KZReport::message("FileManager::reportOpenFiles:\n");
    KZReport::message(" open timesOpened         size numreads            givenName actualName\n");
    for (const auto& record : state().openFiles)
        KZReport::message(record.isOpen() ? "  yes %11d %12d %8d %20s %s\n" : "   no %11d %12d %8d %20s %s\n",
                          record.timesOpened, record.size, record.numReads, record.givenName.c_str(),
                          record.actualName.c_str());
}

OpenFileInfo openFileInfo(const char* givenName)
{
    OpenFileInfo info;
    // With no record for the name, info keeps its defaults. actualName points into the record's
    // string, so it is valid only until the table next changes.
    if (const OpenFileRecord* record = recordNamed(givenName)) {
        info.found = true;
        info.open = record->isOpen();
        info.timesOpened = record->timesOpened;
        info.size = record->size;
        info.numReads = record->numReads;
        info.openStreams = static_cast<int>(record->streams.size());
        info.actualName = record->actualName.c_str();
    }
    return info;
}

int numSearchPaths()
{
    return static_cast<int>(state().searchPaths.size());
}

const char* searchPath(int index)
{
    // An out-of-range index gives null. The returned pointer is valid while the list stays
    // unchanged.
    if (index < 0 || index >= numSearchPaths())
        return nullptr;
    return state().searchPaths[static_cast<size_t>(index)].c_str();
}

} // namespace FileManager
