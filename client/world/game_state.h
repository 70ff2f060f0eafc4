/** @file What the game-phase packet handlers keep: status block, combat, party, targets and prompts, boards, skills and the clock. */
#pragma once

#include "client/world/page_target.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

/** The last mobile status received (0x11), copied whole into the status bar of that mobile. */
struct StatusBlock {
    uint32_t serial = 0;
    /** At most 29 characters and the terminator. */
    char name[30] = {};
    uint8_t extra = 0;
    uint16_t strength = 0, dexterity = 0, intelligence = 0;
    uint16_t hits = 0, maxHits = 0;
    uint16_t stamina = 0, maxStamina = 0, mana = 0, maxMana = 0;
    uint32_t gold = 0;
    uint16_t armour = 0;
    uint16_t weight = 0;
    bool operator==(const StatusBlock&) const = default;
};

/** One party member: serial 0 marks an empty entry. Entry 0 is the leader. */
struct PartyMember {
    uint32_t serial = 0;
    char name[30] = {};
    bool operator==(const PartyMember&) const = default;
};

struct PartyState {
    static constexpr size_t kMembers = 10;
    std::array<PartyMember, kMembers> members{};
    uint32_t inviter = 0;
    bool invitationPending = false;
    /** What the player chose in the party window: 1 = the party can loot him. */
    uint8_t lootPermission = 0;
    /** What the party was told (a new party starts from "cannot loot"). */
    uint8_t lootPermissionTold = 0;
    bool leader = false;

    /** The entry of the serial, or null (serial 0 never matches). */
    PartyMember* find(uint32_t serial);
    void clear();
    bool operator==(const PartyState&) const = default;
};

/** Kind of the last target. */
enum class LastTargetKind : uint8_t { None = 0, Object = 1, Location = 2, StaticTile = 3 };

struct TargetState {
    /** The pending request's id, the flag echoed in the answer and the cursor type. */
    uint32_t targetId = 0;
    uint8_t cursorFlag = 0;
    uint8_t cursorType = 0;
    /** Set while a click is answered with a target answer (0x6C). */
    bool answersClicks = false;
    /**
     * Steps with every target request and with every answer or cancel sent: a question asked over
     * a request (the criminal warning) answers it only while the round it was asked in stands.
     * Neither a reset nor a world dropped starts it over.
     */
    uint32_t round = 0;
    LastTargetKind lastKind = LastTargetKind::None;
    uint32_t lastSerial = 0;
    int32_t lastX = 0, lastY = 0, lastZ = 0;
    uint16_t lastGraphic = 0;
    bool operator==(const TargetState&) const = default;
};

struct PromptState {
    bool active = false;
    bool unicode = false;
    uint32_t serial = 0;
    uint32_t promptId = 0;
    bool operator==(const PromptState&) const = default;
};

/** One row of the skill table. */
struct SkillValue {
    uint16_t value = 0;
    uint16_t base = 0;
    uint8_t lock = 0;
    bool operator==(const SkillValue&) const = default;
};
struct SkillName {
    uint8_t used = 0;
    /** At most 79 characters and the terminator. */
    char name[80] = {};
};

/** The player's skill values for this game connection, and the change reports' running sums. */
struct SkillTables {
    static constexpr size_t kSkills = 50;
    std::array<SkillValue, kSkills> values{};
    /** Tenths of a percent moved since the last report; wide enough that no run of changes wraps it. */
    std::array<int32_t, kSkills> reportSums{};
    bool operator==(const SkillTables&) const = default;
};

/**
 * The skills the client knows: their count, names and flags (bit 0: used directly; bit 1: a
 * wider row), and the order of the indexes sorted by name. Filled from the skill data files, or by
 * the server's definitions; until then it holds 9 placeholder skills. It outlives game connections.
 * The one table of the skills window, the macro editor and the macro reader.
 */
struct SkillNameTable {
    static constexpr size_t kSkills = SkillTables::kSkills;
    size_t count = 0;
    std::array<SkillName, kSkills> names{};
    /** order[position] is the skill index at that position of the name order (positions below count). */
    std::array<uint8_t, kSkills> order{};
    /** The server has named the skills: the install's names no longer replace its names. */
    bool fromServer = false;

    /** The 9 placeholder skills (the server's names forgotten). */
    void SetPlaceholders();
    /** Sets the order by the names' bytes (a stable sort, so equal names keep their index order). */
    void SortByName();
    /** The name of a skill; empty past the count. */
    const char* Name(size_t index) const { return index < count ? names[index].name : ""; }
    bool Usable(size_t index) const { return index < count && (names[index].used & 1) != 0; }
};
SkillNameTable& SkillNames();
/**
 * Fills the skill names from the install's skill files: the count is the last record present
 * plus one (at most 49), a missing record has flag 0 and no name. An install without skill
 * records, or a table the server has named, is left as it is. Returns the count read (0 for none).
 */
size_t LoadSkillNames();
/** A new session's names: the server's are forgotten and the install's (or the placeholders) stand again. */
void ResetSkillNames();

/** Everything the game-phase handlers keep; one instance, main thread only. */
struct GameState {
    StatusBlock status;
    /** The mobile the player fights (0 none), the serial it turns to face, its attack target. */
    uint32_t combatant = 0;
    uint32_t faceSerial = 0;
    uint32_t attackTarget = 0;
    bool following = false;
    /** The overhead speaker label of the follow messages. */
    std::string speakerLabel = "YOU";
    bool dead = false;

    PartyState party;
    /** The current map index on the main connection. */
    uint8_t mapIndex = 0;

    TargetState target;
    PromptState prompt;
    /** The mobile whose name the client asked for (0x98); 0 when no request is open. */
    uint32_t nameRequest = 0;

    /** The board message asked for last and whether its answer is awaited. */
    uint32_t boardRequest = 0;
    bool boardRequestPending = false;
    /** The next paperdoll opens beside the game area. */
    bool placePaperdollBeside = false;

    SkillTables skills;
    /** The player's gold from the player's own status (0x11), shown on the bill. */
    uint32_t playerGold = 0;
    /** Set while a buy result closes shop windows: their closing comes from the server. */
    bool serverClosingShop = false;
    /** When the server last had a web page opened (the clock's tick), if it has. */
    bool serverPageOpened = false;
    uint32_t serverPageOpenedAt = 0;

    uint8_t hour = 0, minute = 0, second = 0;

    /** The customer's mobile of the page-queue call a game master works on (kNoPageTarget: none). */
    uint32_t pageTarget = kNoPageTarget;

    bool operator==(const GameState&) const = default;
    /** Nothing kept: equal to a new state (but for the target round, which never starts over). */
    bool IsFresh() const
    {
        GameState fresh;
        fresh.target.round = target.round;
        return *this == fresh;
    }
    /**
     * Leaving a world (a logout or a shard switch): the fight and follow state, the target request
     * and the last target, the prompt, the name and board requests, the status block and the party
     * start over. The skills, the gold, the clock and the page target stay.
     */
    void DropWorld();
    /** Nothing of a world is kept: what DropWorld clears is as in a new state. */
    bool WorldDropped() const;
};

GameState& Game();
/** Back to the start: the one reset of the game state (a logout; tests). */
void ResetGameState();
