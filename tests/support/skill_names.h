/** @file Fills the client's skill name table for a test. */
#pragma once

#include "client/world/game_state.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

/** The skill name table as the skills window and the macros read it: the skills in index order with their flags. */
inline void setSkillNames(const std::vector<std::pair<std::string, uint8_t>>& skills)
{
    SkillNameTable& table = SkillNames();
    table.SetPlaceholders();
    table.names = {};
    table.count = std::min(skills.size(), SkillNameTable::kSkills);
    for (size_t i = 0; i < table.count; ++i) {
        table.names[i].used = skills[i].second;
        std::strncpy(table.names[i].name, skills[i].first.c_str(), sizeof table.names[i].name - 1);
    }
    table.SortByName();
}

} // namespace testsupport
