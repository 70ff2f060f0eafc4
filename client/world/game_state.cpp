/** @file What the game-phase packet handlers keep. */
#include "client/world/game_state.h"

#include "client/data/skill_data.h"

#include <algorithm>
#include <cstring>
#include <numeric>

PartyMember* PartyState::find(uint32_t serial)
{
    // Serial 0 never matches a member.
    if (serial == 0)
        return nullptr;
    for (PartyMember& member : members)
        if (member.serial == serial)
            return &member;
    return nullptr;
}

void PartyState::clear()
{
    members = {};
}

GameState& Game()
{
    static GameState state;
    return state;
}

void ResetGameState()
{
    // The target round survives the reset and steps by one, so no answer to a request of the old
    // state matches the new one.
    const uint32_t round = Game().target.round;
    Game() = GameState{};
    Game().target.round = round + 1;
}

void GameState::DropWorld()
{
    // Only the world-bound fields take their default values; the rest of the state is kept.
    const GameState fresh;
    combatant = fresh.combatant;
    faceSerial = fresh.faceSerial;
    attackTarget = fresh.attackTarget;
    following = fresh.following;
    // The round goes on stepping: a question asked over a request of the world left must never
    // match a request of the next one.
    const uint32_t round = target.round;
    target = fresh.target;
    target.round = round + 1;
    prompt = fresh.prompt;
    nameRequest = fresh.nameRequest;
    boardRequest = fresh.boardRequest;
    boardRequestPending = fresh.boardRequestPending;
    status = fresh.status;
    party = fresh.party;
}

bool GameState::WorldDropped() const
{
    // A copy is dropped and compared with this state; its round is put back because DropWorld
    // always steps it.
    GameState dropped = *this;
    dropped.DropWorld();
    dropped.target.round = target.round;
    return dropped == *this;
}

void SkillNameTable::SetPlaceholders()
{
    static constexpr const char* kPlaceholders[] = {"Magic Defense", "Battle Defense", "Stealing", "Hiding", "First Aid",
                                                    "Peek",          "Melee",          "Ranged Weapons", "Alchemy"};
    names = {};
    fromServer = false;
    count = std::size(kPlaceholders);
    for (size_t i = 0; i < count; ++i)
        std::strncpy(names[i].name, kPlaceholders[i], sizeof names[i].name - 1);
    SortByName();
}

void SkillNameTable::SortByName()
{
    count = std::min(count, kSkills);
    std::array<uint8_t, kSkills> indexes{};
    // Entries past count keep their identity order; the stable sort keeps equal names in index
    // order.
    std::iota(indexes.begin(), indexes.end(), uint8_t{0});
    std::stable_sort(indexes.begin(), indexes.begin() + static_cast<std::ptrdiff_t>(count), [this](uint8_t a, uint8_t b) {
        return std::strcmp(names[a].name, names[b].name) < 0;
    });
    order = indexes;
}

SkillNameTable& SkillNames()
{
    static SkillNameTable table = [] {
        SkillNameTable t;
        t.SetPlaceholders();
        return t;
    }();
    return table;
}

size_t LoadSkillNames()
{
    // Names already sent by the server are left as they are.
    if (SkillNames().fromServer)
        return 0;
    const std::vector<SkillData::SkillRecord> records = SkillData::LoadSkillFiles();
    size_t count = 0;
    for (size_t i = 0; i < records.size() && i < SkillNameTable::kSkills; ++i)
        if (records[i].present)
            count = i + 1;
    if (count == 0)
        return 0;
    SkillNameTable& table = SkillNames();
    table.names = {};
    for (size_t i = 0; i < count; ++i) {
        table.names[i].used = records[i].flags;
        std::strncpy(table.names[i].name, records[i].name.c_str(), sizeof table.names[i].name - 1);
    }
    table.count = count;
    table.SortByName();
    return count;
}

void ResetSkillNames()
{
    SkillNames().SetPlaceholders();
    // The placeholders are set first, so they stay when the skill files give no names.
    LoadSkillNames();
}
