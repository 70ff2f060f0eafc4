/** @file The scripted shard's page queue: the count and the calls a game master works, and the answers to the page menu's commands. */
#include "tests/support/scripted_shard.h"

#include <string>

namespace testsupport {

namespace {

// Writes the low `bytes` bytes of value, high byte first; 754 in four bytes gives 00 00 02 F2.
void putBigEndian(Bytes& out, uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

/** A call of the queue: its text is little-endian inside the big-endian packet. */
Bytes callPacket(uint32_t callId, uint32_t mobile, const std::string& customer, const std::string& shard, uint16_t x,
                 uint16_t y, uint8_t flag, const std::u16string& text)
{
    // Bytes 1 and 2 hold the length, filled in last; four zero bytes follow, then the call id.
    Bytes p = {0xC3, 0, 0, 0, 0, 0, 0};
    putBigEndian(p, callId, 4);
    // A call id of 0xFFFFFFFF stands for no call, and the packet then ends after the id at 11
    // bytes.
    if (callId != 0xFFFFFFFF) {
        putBigEndian(p, 1001, 4); // account
        putBigEndian(p, mobile, 4);
        putBigEndian(p, mobile, 4);
        // Names are written as one length byte followed by the bytes, with no terminator.
        p.push_back(static_cast<uint8_t>(customer.size()));
        p.insert(p.end(), customer.begin(), customer.end());
        putBigEndian(p, 0, 2);
        p.push_back(static_cast<uint8_t>(shard.size()));
        p.insert(p.end(), shard.begin(), shard.end());
        putBigEndian(p, 754, 4); // 12 minutes 34 seconds waiting
        putBigEndian(p, 0, 2);   // map 0
        putBigEndian(p, x, 4);
        putBigEndian(p, y, 4);
        putBigEndian(p, 0, 4);
        putBigEndian(p, 1, 4); // volume
        putBigEndian(p, 1, 4); // rank
        putBigEndian(p, 0, 4);
        putBigEndian(p, 0, 4); // stuck
        p.push_back(flag);
        p.insert(p.end(), {'N', 'E', 'W'});
        // The text length counts UTF-16 units, and each unit goes low byte first.
        putBigEndian(p, text.size(), 2);
        for (char16_t unit : text) {
            p.push_back(static_cast<uint8_t>(unit));
            p.push_back(static_cast<uint8_t>(unit >> 8));
        }
    }
    // The length covers the whole packet, header included.
    p[1] = static_cast<uint8_t>(p.size() >> 8);
    p[2] = static_cast<uint8_t>(p.size());
    return p;
}

} // namespace

void AddPageQueueExtras(ShardSettings& s)
{
    s.pageQueue = true;
}

// True means the words were answered here; any other words are left to the caller.
bool ScriptedShard::handlePageQueueWords(const std::u16string& text)
{
    auto system = [this](const std::string& said) {
        // The text is widened one char per unit, so only single-byte text comes out as written.
        send(Role::Game, {UnicodeSpeechPacket(0xFFFFFFFF, 0xFFFF, 0, 0x0035, 3, "ENU", "System",
                                              std::u16string(said.begin(), said.end()))});
    };
    if (text == u"pages") {
        send(Role::Game, {Bytes{0xCB, 0, 0, 0, 0, 0, 1}});
        return true;
    }
    if (text == u"page" || text == u"page farwater" || text == u"page none") {
        const ShardObject* customer = nullptr;
        // The first mobile is taken, and a later mobile replaces it only if it is the answering
        // mobile, so the answering mobile wins when present.
        for (const ShardObject& o : settings_.objects)
            if (o.mobile && (customer == nullptr || o.serial == settings_.answeringMobile))
                customer = &o;
        // "page none", or a shard with no mobiles, gets the empty call.
        if (text == u"page none" || customer == nullptr) {
            send(Role::Game, {callPacket(0xFFFFFFFF, 0, "", "", 0, 0, 0, u"")});
            return true;
        }
        const bool away = text == u"page farwater";
        const std::string shard = away ? "Farwater" : settings_.shards.empty() ? "" : settings_.shards[0].name;
        // "page farwater" sends call 8 from the shard "Farwater" with flag 0; plain "page" sends
        // call 7 from the first listed shard, or from an empty name, with flag 1.
        send(Role::Game, {callPacket(away ? 8 : 7, customer->serial, customer->name, shard, customer->x, customer->y,
                                     away ? 0 : 1, u"I am stuck behind the house, please help!")});
        return true;
    }
    // The page menu's commands: the shard says what it would do.
    for (const char16_t* command : {u"=go ", u"=tr ", u"=ip ", u"=ss ", u"=fl "})
        if (text.rfind(command, 0) == 0) {
            system("Game master command: " + std::string(text.begin(), text.end()));
            return true;
        }
    // The teleport form must end in " i": "=tp (1,2) i" matches, but "=tp (1,2)" does not.
    if (text.rfind(u"=tp (", 0) == 0 && text.size() > 2 && text.back() == u'i' && text[text.size() - 2] == u' ') {
        system("Game master command: " + std::string(text.begin(), text.end()));
        return true;
    }
    return false;
}

bool ScriptedShard::handlePageQueueCommand(const Bytes& packet)
{
    if (packet.size() < 5)
        return false;
    // The type sits at byte 3 and a zero-terminated argument starts at byte 4; argument "3" with
    // type 219 answers "The call is closed (code 3).".
    const uint8_t type = packet[3];
    std::string argument;
    for (size_t at = 4; at < packet.size() && packet[at] != 0; ++at)
        argument.push_back(static_cast<char>(packet[at]));
    std::string said;
    // Type 107 is consumed without any reply, while types other than 107, 219 and 239 return false
    // to the caller.
    if (type == 107)
        return true; // the visibility list: nothing to answer
    if (type == 219)
        said = "The call is closed (code " + argument + ").";
    else if (type == 239)
        said = "The call is escalated.";
    else
        return false;
    send(Role::Game, {UnicodeSpeechPacket(0xFFFFFFFF, 0xFFFF, 0, 0x0035, 3, "ENU", "System",
                                          std::u16string(said.begin(), said.end()))});
    return true;
}

} // namespace testsupport
