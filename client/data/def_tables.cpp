/** @file The .def remap tables. */
#include "client/data/def_tables.h"

#include "client/core/kz_report.h"
#include "client/data/data_settings.h"
#include "platform/fs/path.h"
#include "platform/message_box/message_box.h"
#include "platform/random/random.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Line buffer of 255 bytes: at most 254 characters per read, a longer line continues as a new one.
constexpr int kLineBuffer = 255;

// Indexed by DefTableId, so the order must match the enum: kDefFiles[DEF_ART] is "art.def".
const char* const kDefFiles[DEF_TABLE_COUNT] = {"sound.def", "music.def", "anim1.def", "anim2.def", "anim3.def",
                                                "anim4.def", "art.def",   "body.def",  "corpse.def"};

// Each slot stays null until DefTables::Load stores its table; Unload resets them, after which Get
// returns null again.
std::array<std::unique_ptr<DefTable>, DEF_TABLE_COUNT> g_tables;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

/** A decimal with an optional sign, as a 16-bit conversion reads it; false when no digit. */
bool readShort(const char*& p, uint16_t& out)
{
    // A digit must follow the optional sign, or strtol would return 0 and this would wrongly
    // report a number. The value wraps to 16 bits: "-1" gives 65535 and "70000" gives 4464.
    const char* q = p;
    if (*q == '-' || *q == '+') ++q;
    if (!isDigit(*q)) return false;
    char* end = nullptr;
    const long v = std::strtol(p, &end, 10);
    out = static_cast<uint16_t>(static_cast<unsigned long>(v));
    p = end;
    return true;
}

} // namespace

bool ParseDefLine(const char* line, uint16_t& id, DefEntry& entry)
{
    const char* p = line;
    while (isBlank(*p)) ++p;
    if (*p == 0 || *p == '#') return false;
    // Expected shape: id, '{', alternates, '}', number, then an optional '#' comment. "12 {3, 4} 7
    // # x" gives id 12, alternates 3 and 4, and number 7.
    if (!readShort(p, id)) return false;

    p = std::strchr(p, '{');
    if (p == nullptr) return false;
    ++p;
    // Clears alternates from an earlier call, so a reused entry never keeps stale values.
    entry = DefEntry{};
    for (;;) {
        while (*p != 0 && *p != '}' && !isDigit(*p)) ++p;
        // Any non-digit separates alternates, and "{}" gives none; a line ending before '}' is
        // invalid.
        if (*p == 0) return false;
        if (*p == '}') break;
        uint16_t alt = 0;
        readShort(p, alt);
        entry.alternates.push_back(alt);
    }
    ++p;
    while (*p != 0 && !isDigit(*p) && *p != '-') ++p;
    // The scan stops at '-' so the number may be negative; a lone '-' fails at the end == p check.
    if (*p == 0) return false;
    char* end = nullptr;
    const long number = std::strtol(p, &end, 10);
    if (end == p) return false;
    entry.number = static_cast<int32_t>(number);
    p = end;
    while (isBlank(*p)) ++p;
    // Anything after the number other than blanks or a comment rejects the whole line.
    return *p == 0 || *p == '#';
}

void DefTable::addLine(const char* line)
{
    uint16_t id = 0;
    DefEntry entry;
    if (!ParseDefLine(line, id, entry)) return;
    // Counted even when the id already exists, because emplace then leaves the earlier entry in
    // place.
    ++validLines_;
    entries_.emplace(id, std::move(entry)); // the first line for an id wins
}

bool DefTable::Load(const std::string& path)
{
    fileName_ = path;
    std::FILE* f = platform::openFile(path, "r");
    if (f == nullptr) return false;
    char buffer[kLineBuffer];
    while (std::fgets(buffer, sizeof buffer, f) != nullptr) {
        // ftell after each read gives the bytes consumed so far; a failed ftell also stops the
        // read.
        const long at = std::ftell(f);
        if (at < 0 || static_cast<unsigned long>(at) > kDefFileMostBytes) {
            KZReport::warning("DefTable::Load: '%s' holds more than %zu bytes; the rest is not read.\n", path.c_str(),
                              kDefFileMostBytes);
            break;
        }
        // Lines over 254 characters arrive from fgets in pieces, and each piece is parsed as a
        // line of its own.
        addLine(buffer);
    }
    std::fclose(f);
    return true;
}

void DefTable::LoadText(const std::string& text)
{
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        // Splits like fgets does: a 600-character line becomes pieces of 254, 254 and 92.
        const size_t n = std::min<size_t>(end - at, kLineBuffer - 1);
        addLine(text.substr(at, n).c_str());
        at += n;
    }
}

uint16_t DefTable::PickAlternate(uint16_t id, uint32_t seed) const
{
    const DefEntry* e = Find(id);
    if (e == nullptr || e->alternates.empty()) return id;
    platform::srand(seed);
    // Index is rand modulo the count: a value of 7 with three alternates picks alternates[1].
    return e->alternates[static_cast<size_t>(platform::rand()) % e->alternates.size()];
}

const DefEntry* DefTable::Find(uint16_t id) const
{
    const auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : &it->second;
}

bool DefTables::Load()
{
    for (int32_t i = 0; i < DEF_TABLE_COUNT; ++i) {
        auto table = std::make_unique<DefTable>();
        const std::string path = kzdata::DataPath(kDefFiles[i]);
        // A folder or device of that name is no table: missing like an absent file.
        if (!platform::isRegularFile(path) || !table->Load(path)) {
            KZReport::error("DefTables::Load: cannot open '%s'.\n", path.c_str());
            platform::showMessageBox("KZ",
                                     std::string("The data file '") + kDefFiles[i] + "' is missing or unreadable (" +
                                         path + "). Please reinstall KZ.",
                                     platform::BoxIcon::Error);
            kzdata::EndProgram(1);
            return false;
        }
        // An empty file still loads as a table with no entries; this is only a warning, not an
        // error.
        if (platform::fileSize(path).value_or(0) == 0)
            KZReport::warning("DefTables::Load: '%s' is empty; nothing is remapped through it.\n", path.c_str());
        // The slot is filled only after a successful load.
        g_tables[static_cast<size_t>(i)] = std::move(table);
    }
    return true;
}

void DefTables::Unload()
{
    for (auto& t : g_tables) t.reset();
}

const DefTable* DefTables::Get(DefTableId id)
{
    // Guards against an integer cast to DefTableId that lies outside the nine tables.
    if (id < 0 || id >= DEF_TABLE_COUNT) return nullptr;
    return g_tables[static_cast<size_t>(id)].get();
}

const char* DefTables::FileName(DefTableId id)
{
    if (id < 0 || id >= DEF_TABLE_COUNT) return "";
    return kDefFiles[id];
}
