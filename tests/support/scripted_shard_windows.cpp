/** @file The scripted shard's game-window extras: picker menus and text queries on request, and a map item with a course. */
#include "tests/support/scripted_shard.h"

#include <iterator>
#include <string>

namespace testsupport {

namespace {

// Reads four bytes from `at` as a big-endian number, so the caller must have checked that `at + 3`
// is inside the packet; bytes 00 00 01 02 give 258.
uint32_t readBe32(const Bytes& p, size_t at)
{
    return static_cast<uint32_t>(p[at]) << 24 | static_cast<uint32_t>(p[at + 1]) << 16 |
           static_cast<uint32_t>(p[at + 2]) << 8 | p[at + 3];
}

// Reads two bytes from `at`, high byte first; 0x01 then 0x02 gives 0x0102, which is 258.
uint16_t readBe16(const Bytes& p, size_t at)
{
    return static_cast<uint16_t>(p[at] << 8 | p[at + 1]);
}

// The options the "choose" menu offers: an answer index n names entry n - 1 here.
constexpr const char* kStringChoices[] = {"The road north", "The pond", "Stay here"};
/** What the help request offers. */
constexpr const char* kHelpChoices[] = {"I am stuck", "Another player troubles me", "Something else"};

} // namespace

// Turns on the game windows and adds the map item at one tile west and one tile south of the start
// position.
void AddGameWindowExtras(ShardSettings& s)
{
    s.gameWindows = true;
    ShardObject map;
    map.serial = kShardMap;
    map.graphic = 0x14EB;
    map.x = static_cast<uint16_t>(s.startX - 1);
    map.y = static_cast<uint16_t>(s.startY + 1);
    map.name = "a map";
    s.objects.push_back(map);
}

// Returns false for any other serial so the caller can try its other handlers. For the map it
// sends one 0x90 packet naming the map and returns true.
bool ScriptedShard::handleGameWindowUse(uint32_t serial)
{
    if (serial != kShardMap)
        return false;
    // The land around the start: art 5021 renders the overview; the map area 200 x 200.
    send(Role::Game, {ServerPacket(0x90).u32(kShardMap).u16(5021).u16(0).u16(0).u16(80).u16(80).u16(200).u16(200).done()});
    return true;
}

// Accepts only 11-byte packets whose bytes 1 to 4 name the map. A byte 5 of 6 toggles whether the
// course can be edited and reports the new state in a 0x56 packet with subcommand 7. Other byte-5
// values are taken without any reply.
void ScriptedShard::handleCourse(const Bytes& packet)
{
    if (packet.size() != 11 || readBe32(packet, 1) != kShardMap) {
        fail("a course change of no map");
        return;
    }
    if (packet[5] == 6) {
        courseEditable_ = !courseEditable_;
        send(Role::Game, {ServerPacket(0x56).u32(kShardMap).u8(7).u8(courseEditable_ ? 1 : 0).u16(0).u16(0).done()});
    }
}

// Picker layout: serial, menu id, a one-byte question length and then its bytes, a one-byte choice
// count, then each choice as graphic and hue (both 0 here) and a length-prefixed name.
void ScriptedShard::sendHelpMenu()
{
    const std::string question = "What do you need help with?";
    ServerPacket p(0x7C);
    p.u32(kShardPickerMenu).u16(kShardHelpMenuId).u8(static_cast<uint32_t>(question.size()));
    p.bytes(Bytes(question.begin(), question.end())).u8(static_cast<uint32_t>(std::size(kHelpChoices)));
    for (const std::string name : kHelpChoices)
        p.u16(0).u16(0).u8(static_cast<uint32_t>(name.size())).bytes(Bytes(name.begin(), name.end()));
    send(Role::Game, {p.done()});
}

bool ScriptedShard::handleGameWindowWords(const std::u16string& text)
{
    if (text == u"pick") {
        const std::string question = "Choose an item:";
        ServerPacket p(0x7C);
        p.u32(kShardPickerMenu).u16(kShardObjectMenuId).u8(static_cast<uint32_t>(question.size()));
        p.bytes(Bytes(question.begin(), question.end()));
        p.u8(static_cast<uint32_t>(std::size(kShardObjectChoices)));
        // Object choices carry their own graphic and hue, where the string and help menus send
        // zeros.
        for (const ShardPickerChoice& c : kShardObjectChoices) {
            const std::string name = c.name;
            p.u16(c.graphic).u16(c.hue).u8(static_cast<uint32_t>(name.size())).bytes(Bytes(name.begin(), name.end()));
        }
        send(Role::Game, {p.done()});
        return true;
    }
    if (text == u"choose") {
        const std::string question = "Where to?";
        ServerPacket p(0x7C);
        p.u32(kShardPickerMenu).u16(kShardStringMenuId).u8(static_cast<uint32_t>(question.size()));
        p.bytes(Bytes(question.begin(), question.end())).u8(static_cast<uint32_t>(std::size(kStringChoices)));
        for (const std::string name : kStringChoices)
            p.u16(0).u16(0).u8(static_cast<uint32_t>(name.size())).bytes(Bytes(name.begin(), name.end()));
        send(Role::Game, {p.done()});
        return true;
    }
    // Sends a 0xAB text query: type 2 asks for a number up to 500, type 1 for text up to 20. Each
    // length counts the NUL that text0 writes, so "How many?" (9 characters) is sent as 10.
    if (text == u"ask" || text == u"ask number") {
        const bool number = text == u"ask number";
        const std::string question = number ? "How many?" : "What is your horse called?";
        const std::string description = number ? "A number up to 500" : "Up to 20 letters";
        ServerPacket p(0xAB);
        p.u32(kShardQuery).u16(number ? 2 : 1).u16(static_cast<uint32_t>(question.size() + 1)).text0(question);
        p.u8(1).u8(number ? 2 : 1).u32(number ? 500 : 20).u16(static_cast<uint32_t>(description.size() + 1)).text0(description);
        send(Role::Game, {p.done()});
        return true;
    }
    return false;
}

// A 13-byte 0x7D menu reply carries the menu id at byte 5 and the index at byte 7. A 0xAC query
// reply carries the serial at byte 3, an accepted flag at byte 9, and text from byte 12 up to a
// NUL.
void ScriptedShard::handleGameWindowAnswer(const Bytes& packet)
{
    std::string said;
    if (packet[0] == 0x7D && packet.size() == 13) {
        const uint16_t menu = readBe16(packet, 5), index = readBe16(packet, 7);
        // Index 0 means nothing was chosen in any menu; index n selects entry n - 1 of the list
        // that belongs to that menu id.
        if (index == 0)
            said = "You chose nothing.";
        else if (menu == kShardObjectMenuId && index <= std::size(kShardObjectChoices))
            said = std::string("You picked ") + kShardObjectChoices[index - 1].name + ".";
        else if (menu == kShardStringMenuId && index <= std::size(kStringChoices))
            said = std::string("You chose: ") + kStringChoices[index - 1] + ".";
        else if (menu == kShardHelpMenuId && index <= std::size(kHelpChoices))
            said = std::string("Your call is in the queue: ") + kHelpChoices[index - 1] + ".";
        else
            fail("a menu choice past the menu: " + std::to_string(index));
    } else if (packet[0] == 0xAC && packet.size() >= 13) {
        // The failure is recorded, but the reply is still answered below.
        if (queriesSent_.count(readBe32(packet, 3)) == 0)
            fail("a query reply for a query never sent");
        const bool accepted = packet[9] != 0;
        std::string answer;
        for (size_t at = 12; at < packet.size() && packet[at] != 0; ++at)
            answer.push_back(static_cast<char>(packet[at]));
        said = accepted ? "You answered: " + answer : "You cancelled.";
    }
    // Other packet types or lengths leave `said` empty, and so does a choice past the menu after
    // its failure, so nothing is sent.
    if (said.empty())
        return;
    // Each byte is widened to one UTF-16 unit, so only ASCII answers come through unchanged.
    send(Role::Game, {UnicodeSpeechPacket(0xFFFFFFFF, 0xFFFF, 0, 0x0035, 3, "ENU", "System",
                                          std::u16string(said.begin(), said.end()))});
}

// DefaultShardObjects runs after the body and second-shard flags are set, so it builds the objects
// from the final settings.
ShardSettings GameMasterWithSecondShard()
{
    ShardSettings settings;
    settings.body = 987; // the body that may type commands
    settings.serveSecondShard = true;
    settings.objects = DefaultShardObjects(settings);
    return settings;
}

// DefaultShardObjects replaces the object list before the Add* helpers append to it; calling it
// after them would drop the map that AddGameWindowExtras pushes.
ShardSettings SessionShardSettings(bool secondShard)
{
    ShardSettings settings;
    settings.serveAgain = true;
    if (secondShard) {
        settings.body = 987;
        settings.serveSecondShard = true;
    }
    settings.objects = DefaultShardObjects(settings);
    AddShardVendor(settings);
    AddChatService(settings);
    AddSkillExtras(settings);
    // A book and a spellbook in the backpack, a board and a map beside the player, and profiles.
    AddBookExtras(settings);
    AddColumnWindowExtras(settings);
    AddGameWindowExtras(settings);
    return settings;
}

} // namespace testsupport
