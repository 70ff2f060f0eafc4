/** @file The scripted shard's skills: the player's list with locks on request, lock changes kept, a used skill raised. */
#include "tests/support/scripted_shard.h"

#include <cstdlib>
#include <string>

namespace testsupport {

void AddSkillExtras(ShardSettings& s)
{
    s.skills = true;
}

bool ScriptedShard::handleSkillPacket(const Bytes& packet)
{
    if (skills_.empty()) {
        // A dozen skills between 5.0 and 82.0, their locks up, down and locked in turn.
        for (size_t i = 0; i < kShardSkills; ++i) {
            const uint16_t real = static_cast<uint16_t>(50 + 70 * i);
            skills_.push_back({static_cast<uint16_t>(real + (i % 3 == 0 ? 15 : 0)), real, static_cast<uint8_t>(i % 3)});
        }
    }
    auto change = [this](size_t index) {
        const ShardSkill& skill = skills_[index];
        send(Role::Game, {ServerPacket(0x3A).u8(0xFF).u16(static_cast<uint32_t>(index)).u16(skill.value).u16(skill.real)
                              .u8(skill.lock).done()});
    };
    // A skills request: the whole list, numbered from 1 and ended by 0.
    if (packet[0] == 0x34 && packet.size() == 10 && packet[5] == 5) {
        ServerPacket list(0x3A);
        list.u8(0);
        for (size_t i = 0; i < skills_.size(); ++i)
            list.u16(static_cast<uint32_t>(i + 1)).u16(skills_[i].value).u16(skills_[i].real).u8(skills_[i].lock);
        list.u16(0);
        send(Role::Game, {list.done()});
        return true;
    }
    // A lock change: the skill's index and its new lock.
    if (packet[0] == 0x3A) {
        if (packet.size() != 6)
            fail("a skill lock change of another length");
        else if (const size_t index = static_cast<size_t>(packet[3] << 8 | packet[4]); index < skills_.size() && packet[5] <= 2) {
            skills_[index].lock = packet[5];
            change(index);
        } else {
            fail("a skill lock change outside the skills");
        }
        return true;
    }
    // A use: "<index> 0" as a text command of type 36.
    if (packet[0] == 0x12 && packet.size() >= 5 && packet[3] == 36) {
        const std::string text(packet.begin() + 4, packet.end() - 1);
        const size_t index = static_cast<size_t>(std::atoi(text.c_str()));
        if (text.find(' ') == std::string::npos || index >= skills_.size()) {
            fail("a skill use the shard does not know: " + text);
            return true;
        }
        ShardSkill& skill = skills_[index];
        if (skill.real < 1000) {
            ++skill.real;
            ++skill.value;
        }
        change(index);
        return true;
    }
    return false;
}

} // namespace testsupport
