/** @file The player's skill groups and their file. */
#include "client/gumps/game/skill_groups.h"

#include "client/core/config_files.h"
#include "client/core/config_io.h"
#include "client/core/kz_report.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

// Used both for the character's own file and, as a bare name, for the fallback file in the working
// folder.
constexpr const char* kFileName = "skillgrp.mul";

void setName(SkillData::SkillGroupFile& file, int32_t group, const std::string& name)
{
    // The caller must pass a group inside the names array; nothing here checks it.
    auto& slot = file.names[static_cast<size_t>(group)];
    slot.fill('\0');
    // A longer name is cut to kNameChars bytes, and the fill above leaves every byte after the
    // copy zero.
    std::memcpy(slot.data(), name.data(), std::min(name.size(), SkillGroupTable::kNameChars));
}

} // namespace

std::string SkillGroupTable::Name(int32_t group) const
{
    // Group 0 is named here whatever its stored name holds.
    if (group == 0)
        return "Miscellaneous";
    if (group < 0 || group >= file.count)
        return {};
    const auto& name = file.names[static_cast<size_t>(group)];
    // strnlen stops at kNameChars, so a stored name with no terminator still ends inside the slot.
    return std::string(name.data(), strnlen(name.data(), kNameChars));
}

int SkillGroupTable::Members(int32_t group, size_t skillCount) const
{
    int members = 0;
    // Only slots that exist are counted, even when skillCount is larger than the table.
    for (size_t i = 0; i < skillCount && i < file.groups.size(); ++i)
        if (file.groups[i] == group)
            ++members;
    return members;
}

SkillGroupTable& SkillGroups()
{
    // Made on first use and shared by every function below.
    static SkillGroupTable table;
    return table;
}

void ResetSkillGroups()
{
    SkillGroups().file = SkillData::SkillGroupFile{};
}

bool LoadSkillGroups()
{
    // Resetting first means every failed read below leaves the default single group.
    ResetSkillGroups();
    std::string path;
    std::optional<std::string> bytes;
    // When the character's path cannot be built or its file cannot be read, the working folder's
    // file is tried next.
    if (BuildCharacterFilePath(kFileName, path))
        bytes = ReadConfigFile(path, "rb");
    if (!bytes) {
        path = kFileName;
        bytes = ReadConfigFile(path, "rb");
    }
    if (!bytes)
        return false;
    std::string why;
    const std::optional<SkillData::SkillGroupFile> file =
        SkillData::ReadSkillGroups(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size(), &why);
    if (!file) {
        KZReport::warning("LoadSkillGroups: '%s' not used (%s); the default groups stay.\n", path.c_str(), why.c_str());
        return false;
    }
    // The table is replaced only after the whole file has been read without error.
    SkillGroups().file = *file;
    return true;
}

bool SaveSkillGroups()
{
    // The lock is held through the fallback write as well.
    const ConfigChangeLock lock;
    const std::vector<uint8_t> bytes = SkillData::WriteSkillGroups(SkillGroups().file);
    const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::string path;
    const CharacterFileWrite written = ReplaceCharacterFile(kFileName, data, path);
    if (written == CharacterFileWrite::Written)
        return true;
    // Her own file that could not be read stays as it is, and the shared one is no stand-in.
    if (written == CharacterFileWrite::Refused)
        return false;
    // Her own file that could not be replaced keeps hers: the shared one stands in only for a
    // character without a file of her own.
    if (written == CharacterFileWrite::Failed && ReadConfigFileState(path, "rb").state != ConfigFileState::Missing) {
        ReportFileSaveFailure("SaveSkillGroups", path);
        return false;
    }
    if (written != CharacterFileWrite::NoCharacter)
        KZReport::warning("SaveSkillGroups: cannot write '%s'; trying '%s'.\n", path.c_str(), kFileName);
    // Reached when no character is known, or when her own file could not be written and did not
    // exist yet.
    if (ReplaceConfigFileBytes(kFileName, data))
        return true;
    // The groups are layout preferences: losing them is no reason to end the game.
    ReportFileSaveFailure("SaveSkillGroups", kFileName);
    return false;
}

bool AddSkillGroup()
{
    SkillData::SkillGroupFile& file = SkillGroups().file;
    if (file.count >= SkillGroupTable::kMostGroups)
        return false;
    // The new name goes into index count before count grows, which the check above keeps under
    // kMostGroups.
    setName(file, file.count, "New Group");
    ++file.count;
    // The save's result is ignored: the change stays in memory even when no file could be written.
    SaveSkillGroups();
    return true;
}

bool DeleteSkillGroup(int32_t group, bool* moved)
{
    if (moved != nullptr)
        *moved = false;
    SkillData::SkillGroupFile& file = SkillGroups().file;
    if (group <= 0 || group >= file.count)
        return false;
    // Deleting group 2 of 4: skills in 2 go to 0, skills in 3 become 2, and skills in 0 or 1 stay.
    for (int32_t& g : file.groups) {
        if (g == group) {
            g = 0;
            if (moved != nullptr)
                *moved = true;
        } else if (g > group) {
            --g;
        }
    }
    // The names shift down one place to match the renumbered skills.
    for (int32_t g = group; g + 1 < file.count; ++g)
        file.names[static_cast<size_t>(g)] = file.names[static_cast<size_t>(g + 1)];
    // The last used slot is now a duplicate, so it is cleared before the count drops.
    file.names[static_cast<size_t>(file.count - 1)].fill('\0');
    --file.count;
    SaveSkillGroups();
    return true;
}

bool RenameSkillGroup(int32_t group, const std::string& name)
{
    SkillData::SkillGroupFile& file = SkillGroups().file;
    if (name.empty() || group <= 0 || group >= file.count)
        return false;
    setName(file, group, name);
    SaveSkillGroups();
    return true;
}

bool MoveSkillToGroup(size_t skill, int32_t group)
{
    SkillData::SkillGroupFile& file = SkillGroups().file;
    // Group 0 is allowed here, unlike in delete and rename.
    if (skill >= file.groups.size() || group < 0 || group >= file.count)
        return false;
    file.groups[skill] = group;
    SaveSkillGroups();
    return true;
}
