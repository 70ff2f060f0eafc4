/** @file The skill data files (skills.idx, skills.mul) and the skill group file (skillgrp.mul), read and written as bytes. */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace SkillData {

/** The skill table's slots, the records the data files give, a name's bytes with its terminator. */
inline constexpr size_t kSlots = 50, kFileRecords = 49, kNameBytes = 80;
/** Groups a group file may hold, and a group name's bytes with its terminator. */
inline constexpr int32_t kMostGroups = 12;
inline constexpr size_t kGroupNameBytes = 17;

/** One skill record: bit 0 of the flags marks a skill used directly, bit 1 a wider row. */
struct SkillRecord {
    bool present = false;
    uint8_t flags = 0;
    /** At most 79 characters. */
    std::string name;
};

/** A record's bytes: the flag byte, then the name, ended by its first zero and within 80 bytes. */
SkillRecord DecodeSkillRecord(const uint8_t* data, size_t size);

/**
 * The records of the skill files given as bytes: up to 49 index records of 12 bytes (offset,
 * length, extra), each naming its bytes of the data file. A record the index lacks, or whose
 * bytes lie outside the data, is missing (flag 0, empty name).
 */
std::vector<SkillRecord> ReadSkillFiles(const uint8_t* index, size_t indexSize, const uint8_t* data, size_t dataSize);

/** The 49 records of the install's skill files (through the data cache and its patches). */
std::vector<SkillRecord> LoadSkillFiles();

/** The skill groups as the file keeps them. */
struct SkillGroupFile {
    /** Groups, group 0 included: 1 to 12. */
    int32_t count = 1;
    /** Names of groups 1 to count - 1 (entry 0 unused), each terminated within 17 bytes. */
    std::array<std::array<char, kGroupNameBytes>, kMostGroups> names{};
    /** The group of each skill slot, each below count. */
    std::array<int32_t, kSlots> groups{};
};

/**
 * Reads skillgrp.mul: a signed 32-bit count, count - 1 names of 17 bytes, 50 group indexes of 32
 * bits, all little-endian. A count outside 1 to 12 or a short file is refused (nothing, with the
 * reason in why); a group index outside the groups read puts its skill in group 0.
 */
std::optional<SkillGroupFile> ReadSkillGroups(const uint8_t* data, size_t size, std::string* why);
std::vector<uint8_t> WriteSkillGroups(const SkillGroupFile& file);

} // namespace SkillData
