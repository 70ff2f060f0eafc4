/** @file The tables read at start-up from the install stay as they were read when their files change under the running client. */
#include "client/data/anim_data.h"
#include "client/data/art_image.h"
#include "client/data/cdhd_cache.h"
#include "client/data/data_files.h"
#include "client/data/data_settings.h"
#include "client/data/def_tables.h"
#include "client/data/font_manager.h"
#include "client/data/hue_manager.h"
#include "client/data/map_manager.h"
#include "client/data/radar_colours.h"
#include "client/world/object_manager.h"
#include "client/world/pace_table.h"
#include "client/world/region_manager.h"
#include "client/world/tile_data.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/file_damage.h"
#include "tests/support/font_builder.h"
#include "tests/world/world_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/formats/region_formats.h"
#include "tools/sample_install/sample_install.h"
#include "tools/sample_install/write_data_files.h"
#include "platform/exit/exit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes noise(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes out(size);
    for (uint8_t& b : out)
        b = static_cast<uint8_t>(random());
    return out;
}

void putWords(std::string& out, std::initializer_list<int64_t> words)
{
    for (int64_t w : words)
        out += std::to_string(w) + ",";
}

std::string hueTable()
{
    std::string out;
    for (int32_t hue = 1; hue <= kHueCount; ++hue) {
        const HueEntry* e = HueManager::GetHue(hue);
        for (uint16_t c : e->colors)
            putWords(out, {c});
        putWords(out, {e->tableStart, e->tableEnd});
    }
    for (uint16_t colour : {0x7C00, 0x03E0, 0x001F, 0x1234})
        putWords(out, {HueManager::FindNearestHue(colour)});
    return out;
}

std::string animTable()
{
    std::string out;
    for (int32_t graphic = 0; graphic < kAnimRecords; ++graphic) {
        const AnimTileRecord& r = animCrap::Record(static_cast<uint16_t>(graphic));
        putWords(out, {r.count, r.interval, r.delay, r.current, r.offsets[0], r.offsets[63]});
    }
    return out;
}

std::string digestTable()
{
    std::string out;
    for (int32_t block = 0; block < static_cast<int32_t>(kMapDigestBytes * 2); ++block)
        out += static_cast<char>('a' + MapManager::DigestNibble(block));
    return out;
}

std::string fontTable()
{
    std::string out;
    std::vector<uint16_t> pixels(16 * 16);
    for (int32_t slot = 0; slot < 3; ++slot)
        for (int c = 32; c < 256; ++c) {
            std::fill(pixels.begin(), pixels.end(), uint16_t{0});
            const char text[2] = {static_cast<char>(c), 0};
            FontManager::DrawString(0, 0, slot, 0, text, PixelSurface{pixels.data(), 16, 16, 16}, BlitRect{0, 0, 16, 16});
            for (uint16_t p : pixels)
                putWords(out, {p});
        }
    return out;
}

std::vector<std::optional<testsupport::AsciiFontSpec>> someFonts()
{
    std::vector<std::optional<testsupport::AsciiFontSpec>> fonts(3);
    fonts[0] = testsupport::blockFont(3, 4, 3);
    fonts[2] = testsupport::blockFont(5, 6, 2);
    return fonts;
}

std::string remapTables()
{
    std::string out;
    for (int32_t t = 0; t < DEF_TABLE_COUNT; ++t)
        for (int32_t id = 0; id < 400; ++id)
            if (const DefEntry* e = DefTables::Get(static_cast<DefTableId>(t))->Find(static_cast<uint16_t>(id))) {
                putWords(out, {t, id, e->number});
                for (uint16_t a : e->alternates)
                    putWords(out, {a});
            }
    return out;
}

std::string tileTable()
{
    std::string out;
    for (int32_t id = 0; id < TileData::kEntries; ++id) {
        const LandTileEntry& land = TileData::Land(id);
        const ItemTileEntry& item = TileData::Item(id);
        putWords(out, {land.flags, land.textureId, item.flags, item.weight, item.value, item.hue, item.height});
        out += land.name;
        out += item.name;
    }
    return out;
}

std::string radarTable()
{
    std::string out;
    for (uint32_t i = 0; i < RadarColours::kEntries; ++i)
        putWords(out, {RadarColours::Get(i)});
    return out;
}

std::string paceTable()
{
    std::string out;
    for (int32_t body = 0; body < PaceTable::kBodies; ++body)
        putWords(out, {PaceTable::GetWalkPace(body), PaceTable::GetRunPace(body)});
    return out;
}

std::string regionTable()
{
    std::string out;
    putWords(out, {RegionManager::RegionCount()});
    for (int32_t id = 0; id < RegionManager::kTableSize; ++id)
        if (const CRegionRecord* r = RegionManager::GetRegion(id)) {
            putWords(out, {id, r->values[0], r->values[5], r->extra[2], r->flag, r->last});
            out += r->Name();
            out += r->Text();
        }
    return out;
}

Bytes regionsFile()
{
    std::vector<formats::RegionEntry> entries;
    for (uint16_t id = 0; id < RegionManager::kTableSize; ++id)
        entries.push_back({"Region " + std::to_string(id), static_cast<uint16_t>(id * 7 % 8192),
                           {static_cast<int16_t>(id), 2, 3, 4, 5, static_cast<int16_t>(-id)}, "text", {1, 2, id}, 9, id});
    return formats::encodeRegions(3, entries);
}

void loadRegionsImage(const Bytes& b)
{
    RegionManager::shutdown();
    RegionManager::readRegionsFrom(b.data(), b.size());
}

/**
 * A file read at start-up: its bytes, how it is read from the install and from an image (none:
 * what a read of the unchanged file gives), and all it gives.
 */
struct Table {
    const char* file;
    Bytes bytes;
    std::function<void()> load;
    std::function<void(const Bytes&)> loadImage;
    std::function<std::string()> contents;
};

/** How a file changes after it was read, as a copy by hand, an editor or a full disk does it. */
struct Change {
    const char* what;
    std::function<void(const std::filesystem::path&, const Bytes&)> apply;
};

Bytes remapFile()
{
    const std::string text = "100 {101, 102} 0 # a comment\n200 {} 5\n300 {7} 1x\n";
    return Bytes(text.begin(), text.end());
}

/** Every file read whole into memory at start-up and kept as read, one row each. */
std::vector<Table> tablesReadAtStartUp()
{
    std::vector<Table> tables = {
        {"hues.mul", noise(kHueGroups * (4 + 8 * kHueEntryBytes), 1), [] { HueManager::startup(); },
         [](const Bytes& b) { HueManager::LoadFrom(b.data(), b.size()); }, hueTable},
        {"animdata.mul", noise(kAnimGroups * (4 + 8 * 68), 2), [] { animCrap::LoadAnimData(); },
         [](const Bytes& b) { animCrap::LoadAnimDataFrom(b.data(), b.size()); }, animTable},
        {kMapDigestFile, noise(kMapDigestBytes, 3), [] { MapManager::LoadDigestTable(); },
         [](const Bytes& b) { MapManager::LoadDigestTableFrom(b.data(), b.size()); }, digestTable},
        {"fonts.mul", testsupport::buildFontsMul(someFonts()), [] { FontManager::LoadFonts(); },
         [](const Bytes& b) { FontManager::loadFontsFrom(b.data(), b.size()); }, fontTable},
        {"tiledata.mul", noise(TileData::kFileSize, 4), [] { CObjectManager::LoadTileData(); },
         [](const Bytes& b) { TileData::LoadFrom(b.data(), b.size()); }, tileTable},
        {"radarcol.mul", noise(RadarColours::kEntries * 2, 5), [] { RadarColours::Load(); },
         [](const Bytes& b) { RadarColours::LoadFrom(b.data(), b.size()); }, radarTable},
        {"animinfo.mul", noise(PaceTable::kBodies * 2, 6), [] { PaceTable::Load(); },
         [](const Bytes& b) { PaceTable::LoadFrom(b.data(), b.size()); }, paceTable},
        {RegionManager::kFileName, regionsFile(), [] { RegionManager::startup(); }, loadRegionsImage, regionTable},
    };
    // Every remap table is read by one load; each of their files changes on its own.
    for (int32_t t = 0; t < DEF_TABLE_COUNT; ++t)
        tables.push_back({DefTables::FileName(static_cast<DefTableId>(t)), remapFile(), [] { DefTables::Load(); },
                          nullptr, remapTables});
    return tables;
}

/** Lets go of every table the rows load and puts the data settings back. */
void unloadStartUpTables(const kzdata::DataSettings& saved)
{
    DefTables::Unload();
    FontManager::unloadFonts();
    TileData::Clear();
    RegionManager::shutdown();
    PaceTable::Reset();
    kzdata::dataSettings() = saved;
}

void writeFile(const std::filesystem::path& path, const Bytes& bytes, std::ios::openmode mode = std::ios::trunc)
{
    std::ofstream out(path, std::ios::binary | std::ios::out | mode);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(FilesChangedUnderTheClient, EveryTableReadAtStartUpKeepsWhatWasRead)
{
    testsupport::InstallSandbox install;
    kzdata::DataSettings saved = kzdata::dataSettings();
    kzdata::dataSettings().hdPath = install.installFile("");

    const Bytes remapLines = remapFile();
    std::vector<Table> tables = tablesReadAtStartUp();
    for (int32_t t = 0; t < DEF_TABLE_COUNT; ++t)
        writeFile(install.installFile(DefTables::FileName(static_cast<DefTableId>(t))), remapLines);
    const Change changes[] = {
        {"cut to nothing in place", [](const auto& path, const Bytes&) { std::filesystem::resize_file(path, 0); }},
        {"cut short in place", [](const auto& path, const Bytes&) { std::filesystem::resize_file(path, 100); }},
        {"grown", [](const auto& path, const Bytes&) { writeFile(path, Bytes(5000, 0x5A), std::ios::app); }},
        {"copied over in place",
         [](const auto& path, const Bytes& bytes) { writeFile(path, Bytes(bytes.size(), 0xA5)); }},
        {"replaced by another file",
         [](const auto& path, const Bytes& bytes) {
             const std::filesystem::path other = path.string() + ".new";
             writeFile(other, noise(bytes.size(), 99));
             std::filesystem::rename(other, path);
         }},
        {"made unreadable",
         [](const auto& path, const Bytes&) { std::filesystem::permissions(path, std::filesystem::perms::none); }},
        {"removed", [](const auto& path, const Bytes&) { std::filesystem::remove(path); }},
    };
    for (const Table& table : tables) {
        const std::filesystem::path path = install.installFile(table.file);
        if (table.loadImage)
            table.loadImage(table.bytes);
        else
            table.load();
        const std::string read = table.contents();
        for (const Change& change : changes) {
            SCOPED_TRACE(std::string(table.file) + " " + change.what);
            std::filesystem::remove(path);
            writeFile(path, table.bytes);
            table.load();
            change.apply(path, table.bytes);
            EXPECT_TRUE(table.contents() == read) << "the table differs from what was read at load";
        }
        // Put back: another row's load may read this file too.
        std::filesystem::remove(path);
        writeFile(path, table.bytes);
        if (table.loadImage)
            table.loadImage({});
    }
    unloadStartUpTables(saved);
}

} // namespace

namespace {

/** The sizes of a file's records, where the table has them; the lines of a text file otherwise. */
std::vector<size_t> recordBoundaries(const std::string& file, const Bytes& bytes)
{
    std::map<std::string, std::pair<size_t, size_t>> records = {
        // name: {where the records start, how long each is}
        {"hues.mul", {0, 4 + 8 * kHueEntryBytes}},
        {"animdata.mul", {0, 4 + 8 * 68}},
        {"radarcol.mul", {0, 2}},
        {"animinfo.mul", {0, 2}},
        {"tiledata.mul", {0, TileData::kLandGroupSize}},
        {kMapDigestFile, {0, 1}},
    };
    // And the fixed-size records of the data-file table (indexes, map blocks).
    for (const DataFileInfo& info : g_DataFileInfo)
        if (info.recordSize > 0)
            records[info.name] = {0, static_cast<size_t>(info.recordSize)};
    std::vector<size_t> cuts;
    if (const auto found = records.find(file); found != records.end()) {
        for (size_t at = found->second.first; at <= bytes.size(); at += found->second.second)
            cuts.push_back(at);
        if (file == "tiledata.mul")
            for (size_t at = TileData::kItemPartOffset; at <= bytes.size(); at += TileData::kItemGroupSize)
                cuts.push_back(at);
    } else {
        // Lines, and for the files of no fixed record every 4 bytes of their head.
        return testsupport::lineCuts(bytes);
    }
    // At most 24 cuts, spread over the file: the table runs in the suite.
    return testsupport::spreadCuts(cuts);
}

/** Every way a file can be damaged, for a file of these bytes at that name. */
std::vector<testsupport::FileDamage> damagesOf(const std::string& file, const Bytes& bytes)
{
    return testsupport::fileDamages(recordBoundaries(file, bytes));
}

} // namespace

// Every file read whole at start-up (a row of tablesReadAtStartUp, which every such file of the
// install must have) is read, damaged in each way, without waiting, without a sanitizer's report
// and within the table's bounds; the client goes on with what it could take.
TEST(FilesChangedUnderTheClient, EveryTableFileDamagedEveryWayIsReadWithoutHarm)
{
    testsupport::InstallSandbox install;
    kzdata::DataSettings saved = kzdata::dataSettings();
    kzdata::dataSettings().hdPath = install.installFile("");
    const std::vector<Table> tables = tablesReadAtStartUp();
    for (const Table& table : tables)
        writeFile(install.installFile(table.file), table.bytes);
    for (const Table& table : tables) {
        const std::filesystem::path path = install.installFile(table.file);
        for (const testsupport::FileDamage& damage : damagesOf(table.file, table.bytes)) {
            const std::string what = std::string(table.file) + " " + damage.what;
            SCOPED_TRACE(what);
            std::filesystem::remove_all(path);
            damage.apply(path, table.bytes);
            // A required file that cannot be taken may end the program with its message.
            bool ended = false;
            testsupport::withinSeconds(60, "reading " + what, [&] {
                try {
                    table.load();
                } catch (const platform::ExitRequested&) {
                    ended = true;
                }
            });
            if (!ended)
                (void)table.contents();
        }
        std::filesystem::remove_all(path);
        writeFile(path, table.bytes);
    }
    unloadStartUpTables(saved);
}

namespace {

/**
 * Reads every record the data cache gives over an install, as the world's and the windows' readers
 * ask for them (each index's entries through its data file, the map's blocks, the art parsed), and
 * touches every byte given: at most this many records of a file. The records found.
 */
int32_t readEveryDataRecord(const std::filesystem::path& install, const std::map<std::string, size_t>& sizes)
{
    constexpr size_t kMostRecords = 2048;
    try {
        testsupport::ScopedDataCache cache(install);
        ClearArtImageCache();
        uint32_t sum = 0;
        int32_t found = 0;
        const auto touch = [&sum, &found](const uint8_t* data, int32_t size) {
            found += data != nullptr ? 1 : 0;
            for (int32_t i = 0; data != nullptr && i < size; ++i)
                sum += data[i];
        };
        for (const DataFileInfo& info : g_DataFileInfo) {
            if (info.recordSize <= 0)
                continue;
            const auto size = sizes.find(info.name);
            const size_t records = std::min((size == sizes.end() ? 0 : size->second) / static_cast<size_t>(info.recordSize) + 2, kMostRecords);
            for (int32_t n = 0; n < static_cast<int32_t>(records); ++n) {
                if (info.recordSize == 12) { // an index: its data file is the next row
                    int32_t length = 0;
                    int32_t extra = 0;
                    touch(CDHDCache::GetListedItem(info.id, info.id + 1, n, &length, &extra), length);
                    if (info.id == FILE_ARTIDX)
                        (void)GetArtImage(n);
                } else {
                    touch(CDHDCache::GetRecord(info.id, n), info.recordSize);
                }
            }
        }
        ClearArtImageCache();
        EXPECT_GE(sum, 0u);
        return found;
    } catch (const platform::ExitRequested&) {
        ClearArtImageCache();
        CDHDCache::shutdown();
        kzdata::dataSettings() = kzdata::DataSettings{};
        throw;
    }
}

} // namespace

// Every data file the cache maps (a row of the data-file table), damaged in each
// way, is opened and read without waiting and without a sanitizer's report: a file that cannot
// be taken ends the program with its message, or reads as absent.
TEST(FilesChangedUnderTheClient, EveryDataFileDamagedEveryWayIsReadWithoutHarm)
{
    platform::ScopedExitHook exitHook;
    testsupport::TempDir dir;
    const sampleinstall::Layout layout(dir.path());
    std::string error;
    ASSERT_TRUE(sampleinstall::writeInstallFolders(layout, error)) << error;
    ASSERT_TRUE(sampleinstall::writeDataFiles(layout, error)) << error;
    std::vector<std::string> files;
    for (const DataFileInfo& info : g_DataFileInfo)
        files.push_back(info.name);
    std::map<std::string, Bytes> pristine;
    std::map<std::string, size_t> sizes;
    for (const std::string& file : files) {
        std::ifstream in(layout.install / file, std::ios::binary);
        ASSERT_TRUE(in.good()) << file << " is not in the sample install";
        pristine[file] = Bytes(std::istreambuf_iterator<char>(in), {});
        sizes[file] = pristine[file].size();
    }
    EXPECT_GT(readEveryDataRecord(layout.install, sizes), 1000) << "the undamaged install reads";
    for (const std::string& file : files) {
        const std::filesystem::path path = layout.install / file;
        const Bytes& bytes = pristine[file];
        for (const testsupport::FileDamage& damage : damagesOf(file, bytes)) {
            const std::string what = file + " " + damage.what;
            SCOPED_TRACE(what);
            std::filesystem::remove_all(path);
            damage.apply(path, bytes);
            testsupport::withinSeconds(60, "reading " + what, [&] {
                try {
                    (void)readEveryDataRecord(layout.install, sizes);
                } catch (const platform::ExitRequested&) {
                }
            });
        }
        std::filesystem::remove_all(path);
        writeFile(path, bytes);
    }
}

// A table file far larger than its table (a sparse file, a wrong file given that name) costs no
// more than the table: only the bytes the table can use are read.
TEST(FilesChangedUnderTheClient, ATableFileFarLargerThanItsTableIsReadOnlyAsFarAsItsTable)
{
    testsupport::InstallSandbox install;
    kzdata::DataSettings saved = kzdata::dataSettings();
    kzdata::dataSettings().hdPath = install.installFile("");
    const Table tables[] = {
        {"hues.mul", noise(kHueGroups * (4 + 8 * kHueEntryBytes), 5), [] { HueManager::startup(); },
         [](const Bytes& b) { HueManager::LoadFrom(b.data(), b.size()); }, hueTable},
        {"animdata.mul", noise(kAnimGroups * (4 + 8 * 68), 6), [] { animCrap::LoadAnimData(); },
         [](const Bytes& b) { animCrap::LoadAnimDataFrom(b.data(), b.size()); }, animTable},
        {kMapDigestFile, noise(kMapDigestBytes, 7), [] { MapManager::LoadDigestTable(); },
         [](const Bytes& b) { MapManager::LoadDigestTableFrom(b.data(), b.size()); }, digestTable},
        {"radarcol.mul", noise(RadarColours::kEntries * 2, 8), [] { RadarColours::Load(); },
         [](const Bytes& b) { RadarColours::LoadFrom(b.data(), b.size()); }, radarTable},
        {RegionManager::kFileName, regionsFile(), [] { RegionManager::startup(); }, loadRegionsImage, regionTable},
        {"fonts.mul", testsupport::buildFontsMul(someFonts()), [] { FontManager::LoadFonts(); },
         [](const Bytes& b) { FontManager::loadFontsFrom(b.data(), b.size()); }, fontTable},
    };
    for (const Table& table : tables) {
        SCOPED_TRACE(table.file);
        table.loadImage(table.bytes);
        const std::string expected = table.contents();
        const std::filesystem::path path = install.installFile(table.file);
        writeFile(path, table.bytes);
        std::filesystem::resize_file(path, uintmax_t{1} << 42); // past any allocation the process can make
        table.load();
        EXPECT_TRUE(table.contents() == expected) << "the table differs from the file's first bytes";
        std::filesystem::remove(path);
        table.loadImage({});
    }
    kzdata::dataSettings() = saved;
}

// fonts.mul has no table size: its fonts end where their glyph records do. The font manager keeps
// the file's bytes for the pixels of fonts not drawn yet, and no more than the fonts take.
TEST(FilesChangedUnderTheClient, FontsKeepNoMoreOfTheirFileThanTheFontsTake)
{
    testsupport::InstallSandbox install;
    const Bytes fonts = testsupport::buildFontsMul(someFonts());
    const std::filesystem::path path = install.installFile("fonts.mul");
    writeFile(path, fonts);
    std::filesystem::resize_file(path, fonts.size() + (uintmax_t{64} << 20));
    FontManager::LoadFonts();
    // The empty slots after the three fonts are one byte each.
    EXPECT_LE(FontManager::keptFileBytes(), fonts.size() + FontManager::kFontSlots);
    FontManager::unloadFonts();
}

// Each file of an install is read in a way that a change under the running client cannot upset,
// and the table above has a row for each file of the first way:
// - read whole into memory at start-up and kept as read (the rows);
// - mapped for the whole run by design: the seventeen data files, their patches, the Unicode
//   fonts and the light files (a cut there ends the client; nothing short of copying them is sound);
// - read whole into another layer's table at start-up, or whole at each use or at its first use;
// - the player's settings and lists: read whole, within a size limit, by their readers and written
//   back by the client (kzedit.ini is the settings editor's own; the client does not read it).
// A file the install gains must take one of these ways before this passes.
TEST(FilesChangedUnderTheClient, EveryFileOfTheInstallIsReadInAWayAChangeCannotUpset)
{
    testsupport::TempDir dir;
    const sampleinstall::Layout layout(dir.path());
    std::string error;
    ASSERT_TRUE(sampleinstall::writeSampleInstall(layout, error)) << error;

    std::set<std::string> kept;
    for (const Table& table : tablesReadAtStartUp())
        kept.insert(table.file);
    std::set<std::string> mapped = {"verdata.mul", "unifont.mul", "unifont1.mul", "unifont2.mul", "light.mul",
                                    "lightidx.mul"};
    for (const DataFileInfo& file : g_DataFileInfo)
        mapped.insert(file.name);
    // Read whole at start-up into a table of another layer (palette.mul into the renderer's
    // palette, langcode.iff into the language codes) or whole at each use.
    const std::set<std::string> readWhole = {"palette.mul", "mdavavep.rle", "credits.dat", "prof.txt",
                                             "language/langcode.iff"};
    const std::set<std::string> playerFiles = {"kz.cfg",      "login.cfg",    "kzedit.ini",   "macros.txt",
                                               "keynames.txt", "chardata.mul", "speech.mul",   "ignore.lst",
                                               "kzbscene.lst", "skillgrp.mul"};
    const auto startsWith = [](const std::string& s, const char* head) { return s.rfind(head, 0) == 0; };
    const auto endsWith = [](const std::string& s, const std::string& tail) {
        return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    };
    int32_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(layout.install)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        const std::string name = std::filesystem::relative(entry.path(), layout.install).generic_string();
        // Localized texts are loaded a section at a time, whole, when first asked for; songs and
        // the intro's sound are streamed from the start each time they play; a desktop is read
        // when its character enters the world.
        const bool placed = kept.count(name) + mapped.count(name) + readWhole.count(name) + playerFiles.count(name) > 0 ||
                            endsWith(name, ".enu") || startsWith(name, "music/") || startsWith(name, "Desktop/");
        EXPECT_TRUE(placed) << name << " is read in none of the ways a change under the client cannot upset";
    }
    EXPECT_GT(files, 50);
    for (const std::string& name : kept)
        EXPECT_TRUE(std::filesystem::exists(layout.install / name)) << name << " has a row but no install has it";
}
