/** @file The hue table and colour helpers. */
#include "client/data/hue_manager.h"

#include "client/core/kz_report.h"
#include "client/data/data_settings.h"
#include "platform/memory/zeroed_allocator.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

/**
 * The hue table. Its memory is handed out zeroed and left as it is: a group's entries are
 * written when the group is first used (see entryAt), so a client at its menus backs only the
 * pages of the few hues it draws with.
 */
std::vector<HueEntry, platform::ZeroedAllocator<HueEntry>>& hueTable()
{
    static std::vector<HueEntry, platform::ZeroedAllocator<HueEntry>> table(static_cast<size_t>(kHueCount));
    return table;
}

// Until the configuration store owns them, the settings point at values of their own.
std::array<int32_t, kColorSettingCount> g_settingValues{};
std::array<int32_t, kColorSettingCount> g_settingHues{0, 89, 63, 946, 946, 144, 34};
std::array<ColorSetting, kColorSettingCount> g_settings = {{
    {&g_settingValues[0], &g_settingHues[0]},
    {&g_settingValues[1], &g_settingHues[1]},
    {&g_settingValues[2], &g_settingHues[2]},
    {&g_settingValues[3], &g_settingHues[3]},
    {&g_settingValues[4], &g_settingHues[4]},
    {&g_settingValues[5], &g_settingHues[5]},
    {&g_settingValues[6], &g_settingHues[6]},
}};

uint16_t u16At(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// An entry's table start and end, the words the nearest-hue search compares.
uint16_t tableStartOf(const uint8_t* entry)
{
    return u16At(entry + 64);
}
uint16_t tableEndOf(const uint8_t* entry)
{
    return u16At(entry + 66);
}

void readEntry(HueEntry& e, const uint8_t* p)
{
    // One 88-byte entry (kHueEntryBytes, all of which the caller has): 32 colours, the table's
    // start and end, a 20-byte name. Read at fixed offsets: the table holds 3,000 of them.
    for (size_t i = 0; i < 32; ++i) e.colors[i] = u16At(p + 2 * i);
    e.tableStart = tableStartOf(p);
    e.tableEnd = tableEndOf(p);
    std::memcpy(e.name.data(), p + 68, e.name.size());
    e.name[19] = 0;
}
static_assert(kHueEntryBytes == 68 + 20);

// No hue colour may be 0: the span routines treat 0 as transparent.
void cleanEntry(HueEntry& e)
{
    if (e.tableStart != 0 || e.tableEnd != 0)
        for (auto& c : e.colors)
            if (c == 0) c = 1;
    for (auto& c : e.colors)
        if (c == 0 || c > 0x7FFF) c = 1;
}

constexpr size_t kGroupBytes = 4 + 8 * kHueEntryBytes;

// hues.mul is read whole at start-up (its whole groups are kept; a file changed or cut short while
// the client runs is never read again) and each group is decoded at its first use. A group not
// ready holds nothing yet: it is decoded from those bytes when they hold it, else made blank.
std::vector<uint8_t> g_file;
size_t g_fileGroups = 0;
std::vector<bool> g_ready(static_cast<size_t>(kHueGroups), false);
bool g_loaded = false; // until a file or image is loaded every hue holds zeros

/** Reads and cleans the eight entries of one group from its 4-byte header on. */
void readGroup(int32_t group, const uint8_t* at)
{
    for (size_t i = 0; i < 8; ++i) {
        HueEntry& e = hueTable()[static_cast<size_t>(group) * 8 + i];
        readEntry(e, at + 4 + i * kHueEntryBytes);
        cleanEntry(e);
    }
    g_ready[static_cast<size_t>(group)] = true;
}

/** Hues the file does not reach are blank entries as cleaning leaves them (every colour 1). */
void blankGroup(size_t group)
{
    static const HueEntry blank = [] {
        HueEntry e{};
        cleanEntry(e);
        return e;
    }();
    std::fill_n(hueTable().begin() + static_cast<std::ptrdiff_t>(group * 8), 8, blank);
    g_ready[group] = true;
}

/** The entry of an index (in range), its group read or made blank first. */
HueEntry& entryAt(size_t index)
{
    const size_t group = index / 8;
    if (!g_ready[group] && g_loaded) {
        if (group < g_fileGroups)
            readGroup(static_cast<int32_t>(group), g_file.data() + group * kGroupBytes);
        else
            blankGroup(group);
    }
    return hueTable()[index];
}

/** Forgets every group read: the next use of each reads it again from what is loaded then. */
void forgetGroups(std::vector<uint8_t> file)
{
    g_fileGroups = std::min(file.size() / kGroupBytes, static_cast<size_t>(kHueGroups));
    file.resize(g_fileGroups * kGroupBytes);
    file.shrink_to_fit();
    g_file = std::move(file);
    g_ready.assign(static_cast<size_t>(kHueGroups), false);
    g_loaded = true;
}

} // namespace

void HueManager::startup()
{
    KZReport::message("HueManager::startup: begin.\n");
    std::optional<std::vector<uint8_t>> bytes = kzdata::ReadDataFileHead("hues.mul", static_cast<size_t>(kHueGroups) * kGroupBytes);
    if (!bytes)
        KZReport::error("File:%s, Function:HueManager::CHueManager(): cannot open file ''. in-game colours may no be "
                        "correct.\n",
                        "hue");
    else if (bytes->size() < 4 + 8 * kHueEntryBytes)
        KZReport::error("HueManager::startup: 'hues.mul' is empty or shorter than one hue group; in-game colours may "
                        "not be correct.\n");
    forgetGroups(bytes ? std::move(*bytes) : std::vector<uint8_t>());
    ResolveColorSettings();
}

void HueManager::LoadFrom(const uint8_t* data, size_t size)
{
    // The groups the image holds are read now; the others are made blank at their first use.
    forgetGroups({});
    for (int32_t g = 0; g < kHueGroups; ++g) {
        const size_t at = static_cast<size_t>(g) * kGroupBytes;
        if (data == nullptr || size < at + kGroupBytes) break;
        readGroup(g, data + at);
    }
}

void HueManager::ApplyGroup(int32_t group, const uint8_t* payload)
{
    if (group < 0 || group >= kHueGroups) return;
    readGroup(group, payload);
}

int32_t HueManager::FindNearestHue(uint16_t color)
{
    const int32_t r = (color >> 10) & 0x1F, g = (color >> 5) & 0x1F, b = color & 0x1F;
    int32_t best = 0;
    int32_t bestDistance = 320000;
    for (int32_t i = 1; i < kHueCount; ++i) {
        // Only the table's start and end are compared: a group not decoded yet gives them from the
        // file's bytes (the start-up asks this of every hue), a blank one has neither.
        const auto index = static_cast<size_t>(i);
        const size_t group = index / 8;
        uint16_t tableStart = 0, tableEnd = 0;
        if (g_ready[group] || !g_loaded) {
            tableStart = hueTable()[index].tableStart;
            tableEnd = hueTable()[index].tableEnd;
        } else if (group < g_fileGroups) {
            const uint8_t* entry = g_file.data() + group * kGroupBytes + 4 + (index % 8) * kHueEntryBytes;
            tableStart = tableStartOf(entry);
            tableEnd = tableEndOf(entry);
        }
        if (tableStart == 0 && tableEnd == 0) continue;
        const int32_t dr = ((tableEnd >> 10) & 0x1F) - r;
        const int32_t dg = ((tableEnd >> 5) & 0x1F) - g;
        const int32_t db = (tableEnd & 0x1F) - b;
        const int32_t d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

const HueEntry* HueManager::GetHue(int32_t hue)
{
    if (hue < 1 || hue > kHueCount) return nullptr;
    return &entryAt(static_cast<size_t>(hue - 1));
}

const HueEntry& HueManager::Entry(int32_t index)
{
    if (index < 0 || index >= kHueCount)
        throw std::out_of_range("HueManager::Entry: no hue " + std::to_string(index));
    return entryAt(static_cast<size_t>(index));
}

std::array<ColorSetting, kColorSettingCount>& HueManager::ColorSettings()
{
    return g_settings;
}

void HueManager::ResolveColorSettings()
{
    for (ColorSetting& s : g_settings) {
        if (s.source == nullptr || s.hue == nullptr || *s.source == 0) continue;
        if (*s.source < 0) {
            // -h names hue h; a number past the table (down to INT32_MIN, whose negation
            // would overflow) names no hue.
            const int64_t h = -static_cast<int64_t>(*s.source);
            *s.hue = h <= kHueCount ? static_cast<int32_t>(h) : 0;
        } else
            *s.hue = FindNearestHue(static_cast<uint16_t>(*s.source));
        *s.source = 0;
    }
}
