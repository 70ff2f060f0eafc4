/** @file The skill data files and the skill group file. */
#include "client/data/skill_data.h"

#include "client/core/byte_reader.h"
#include "client/data/cdhd_cache.h"
#include "client/data/data_files.h"

#include <algorithm>
#include <cstring>

namespace SkillData {

SkillRecord DecodeSkillRecord(const uint8_t* data, size_t size)
{
    // Empty or null input gives a record that is not present.
    SkillRecord record;
    ByteReader in(data, data != nullptr ? size : 0);
    if (!in.has(1))
        return record;
    record.present = true;
    record.flags = in.u8();
    // The name ends at its first zero; a name without one within its 80 bytes is cut to 79.
    const size_t available = std::min(in.remaining(), kNameBytes - 1);
    const uint8_t* name = in.data() + in.position();
    const size_t length = static_cast<size_t>(std::find(name, name + available, uint8_t{0}) - name);
    record.name.assign(reinterpret_cast<const char*>(name), length);
    return record;
}

std::vector<SkillRecord> ReadSkillFiles(const uint8_t* index, size_t indexSize, const uint8_t* data, size_t dataSize)
{
    std::vector<SkillRecord> records(kFileRecords);
    ByteReader in(index, index != nullptr ? indexSize : 0);
    // Each index entry is 12 bytes: offset, length and a third word that is skipped. A short index
    // leaves the remaining records absent.
    for (size_t i = 0; i < kFileRecords && in.has(12); ++i) {
        const int32_t offset = in.s32le();
        const uint32_t length = in.u32le();
        in.u32le();
        // The sum is taken in 64 bits so a large length cannot wrap around. Offset 100 with length
        // 50 in 120 bytes of data is skipped.
        if (offset < 0 || length == 0 || data == nullptr || static_cast<uint64_t>(offset) + length > dataSize)
            continue;
        records[i] = DecodeSkillRecord(data + offset, length);
    }
    return records;
}

std::vector<SkillRecord> LoadSkillFiles()
{
    std::vector<SkillRecord> records(kFileRecords);
    // An install without the skill files has no records to look for.
    if (!CDHDCache::IsMapped(FILE_SKILLSIDX) || !CDHDCache::IsMapped(FILE_SKILLS))
        return records;
    for (size_t i = 0; i < kFileRecords; ++i) {
        int32_t size = 0, extra = 0;
        const uint8_t* bytes = CDHDCache::GetListedItem(FILE_SKILLSIDX, FILE_SKILLS, static_cast<int32_t>(i), &size, &extra);
        if (bytes != nullptr && size > 0)
            records[i] = DecodeSkillRecord(bytes, static_cast<size_t>(size));
    }
    return records;
}

std::optional<SkillGroupFile> ReadSkillGroups(const uint8_t* data, size_t size, std::string* why)
{
    auto refuse = [why](const char* reason) -> std::optional<SkillGroupFile> {
        if (why != nullptr)
            *why = reason;
        return std::nullopt;
    };
    ByteReader in(data, data != nullptr ? size : 0);
    SkillGroupFile file;
    file.count = in.s32le();
    if (!in.ok())
        return refuse("no group count");
    if (file.count < 1 || file.count > kMostGroups)
        return refuse("group count outside 1 to 12");
    // Group 0 has no name in the file; names start at group 1. Each name is cut at its first zero
    // and to one byte less than its slot.
    for (int32_t g = 1; g < file.count; ++g) {
        const std::string name = in.fixedString(kGroupNameBytes);
        std::array<char, kGroupNameBytes>& slot = file.names[static_cast<size_t>(g)];
        const size_t length = std::min(std::strlen(name.c_str()), kGroupNameBytes - 1);
        std::memcpy(slot.data(), name.data(), length);
    }
    // Every group entry is read. One naming a group outside 0 to count - 1 becomes 0, while a
    // short file is refused by the test after the loop.
    for (int32_t& group : file.groups) {
        group = in.s32le();
        if (group < 0 || group >= file.count)
            group = 0;
    }
    if (!in.ok())
        return refuse("file cut short");
    return file;
}

std::vector<uint8_t> WriteSkillGroups(const SkillGroupFile& file)
{
    std::vector<uint8_t> out;
    auto put32 = [&out](int32_t v) {
        const uint32_t u = static_cast<uint32_t>(v);
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(static_cast<uint8_t>(u >> shift));
    };
    // A count of 15 is written as 12, so 11 names follow. Each name is padded with zeros to its
    // full width, which is the layout ReadSkillGroups reads back.
    const int32_t count = std::clamp(file.count, 1, kMostGroups);
    put32(count);
    for (int32_t g = 1; g < count; ++g) {
        const std::array<char, kGroupNameBytes>& name = file.names[static_cast<size_t>(g)];
        const size_t length = strnlen(name.data(), kGroupNameBytes - 1);
        for (size_t i = 0; i < kGroupNameBytes; ++i)
            out.push_back(i < length ? static_cast<uint8_t>(name[i]) : 0);
    }
    for (int32_t group : file.groups)
        put32(group >= 0 && group < count ? group : 0);
    return out;
}

} // namespace SkillData
