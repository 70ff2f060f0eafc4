/** @file Fuzz target: the skill files read from an index and a data part of the input, and the input read as a skill group file. */
#include "client/data/skill_data.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte says how many 12-byte index records come before the data part.
    const size_t indexSize = size > 0 ? std::min<size_t>(static_cast<size_t>(data[0]) * 12, size - 1) : 0;
    const uint8_t* index = size > 0 ? data + 1 : nullptr;
    const auto records = SkillData::ReadSkillFiles(index, indexSize, index + indexSize, size > 0 ? size - 1 - indexSize : 0);
    for (const SkillData::SkillRecord& r : records)
        if (r.name.size() >= SkillData::kNameBytes || r.name.find('\0') != std::string::npos)
            __builtin_trap();
    std::string why;
    if (const auto groups = SkillData::ReadSkillGroups(data, size, &why)) {
        if (groups->count < 1 || groups->count > SkillData::kMostGroups)
            __builtin_trap();
        for (int32_t g : groups->groups)
            if (g < 0 || g >= groups->count)
                __builtin_trap();
        const std::vector<uint8_t> written = SkillData::WriteSkillGroups(*groups);
        const auto again = SkillData::ReadSkillGroups(written.data(), written.size(), nullptr);
        if (!again || again->groups != groups->groups || again->count != groups->count)
            __builtin_trap();
    }
    return 0;
}
