/** @file The radar's colour table. */
#include "client/data/radar_colours.h"

#include "client/core/byte_reader.h"
#include "client/core/kz_report.h"
#include "client/data/data_settings.h"

#include <vector>

namespace {

struct Table {
    // The table holds one zeroed colour per entry. read counts the entries the last file filled.
    std::vector<uint16_t> colours = std::vector<uint16_t>(RadarColours::kEntries, 0);
    size_t read = 0;
};

Table& table()
{
    static Table t;
    return t;
}

} // namespace

namespace RadarColours {

bool Load()
{
    const std::optional<std::vector<uint8_t>> bytes = kzdata::ReadDataFileHead("radarcol.mul", kEntries * 2);
    if (!bytes) {
        KZReport::warning("CRadarGump::CRadarGump: cannot open file 'radarcol.mul'.\n");
        LoadFrom(nullptr, 0);
        return false;
    }
    LoadFrom(bytes->data(), bytes->size());
    return true;
}

void LoadFrom(const uint8_t* data, size_t size)
{
    Table& t = table();
    // Clearing first means a shorter later file leaves no colours from an earlier one.
    std::fill(t.colours.begin(), t.colours.end(), uint16_t{0});
    t.read = 0;
    ByteReader reader(data, data != nullptr ? size : 0);
    // An odd last byte is ignored, and reading stops at kEntries.
    while (t.read < kEntries && reader.has(2))
        t.colours[t.read++] = reader.u16le();
}

uint16_t Get(uint32_t index)
{
    return index < kEntries ? table().colours[index] : 0;
}

size_t Count()
{
    return table().read;
}

} // namespace RadarColours
