/** @file The player's skill groups: named, up to 12, each skill in one; kept per character in skillgrp.mul. */
#pragma once

#include "client/data/skill_data.h"

#include <cstddef>
#include <cstdint>
#include <string>

/**
 * The groups: group 0 is always "Miscellaneous" and holds every skill not put elsewhere. Every
 * change below saves the file (SaveSkillGroups). Main thread only.
 */
struct SkillGroupTable {
    static constexpr int32_t kMostGroups = SkillData::kMostGroups;
    static constexpr size_t kNameChars = SkillData::kGroupNameBytes - 1;
    SkillData::SkillGroupFile file;

    int32_t Count() const { return file.count; }
    /** The group's name ("Miscellaneous" for 0, empty past the count). */
    std::string Name(int32_t group) const;
    /** The group of a skill slot (0 past the slots). */
    int32_t GroupOf(size_t skill) const { return skill < file.groups.size() ? file.groups[skill] : 0; }
    /** Members among the first skillCount slots. */
    int Members(int32_t group, size_t skillCount) const;
};
SkillGroupTable& SkillGroups();

/** One group "Miscellaneous" holding every skill. */
void ResetSkillGroups();
/**
 * The defaults, then the character's skillgrp.mul (Desktop/<account>/<shard>/<character>/) or,
 * without one, skillgrp.mul of the working folder. A damaged file (a group count outside 1 to
 * 12, cut short) is logged and the defaults stay. True when a file was read.
 */
bool LoadSkillGroups();
/**
 * Writes the groups to the character's skillgrp.mul (making its folders), or to skillgrp.mul of
 * the working folder when the character is not known or that write fails. A file that cannot be
 * written at all is logged and the client carries on. True when a file was written.
 */
bool SaveSkillGroups();

/** Appends "New Group"; false (nothing changes) with 12 groups already. Saves. */
bool AddSkillGroup();
/**
 * Deletes a group other than 0: its skills go to group 0 and later groups move down one index
 * (their skills follow). False for group 0 or past the count. moved tells whether any skill
 * went to group 0. Saves.
 */
bool DeleteSkillGroup(int32_t group, bool* moved);
/** Renames a group to up to 16 characters; an empty name, group 0 or a group past the count keeps the old one. Saves when renamed. */
bool RenameSkillGroup(int32_t group, const std::string& name);
/** Puts a skill into a group; false past the slots or the groups. Saves. */
bool MoveSkillToGroup(size_t skill, int32_t group);
