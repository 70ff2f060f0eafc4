/** @file The login packets' decoders, the refusal texts and the map block report. */
#include "client/net/packets_login.h"

#include "client/net/client_sock.h"
#include "client/net/packet_builders.h"
#include "client/net/packet_fields.h"
#include "client/net/packet_table.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

using gamepackets::fixedText;

namespace {

/** The account service's address in the blocked-account refusal. */
constexpr const char* kAccountServiceAddress = "https://accounts.corvane.example";

/** Five character slots of 60 bytes each. */
void readSlots(ByteReader& in, CharacterSlots& slots)
{
    // Each field takes 30 bytes, so a slot is 60 bytes and the five slots are 300.
    for (CharacterSlot& slot : slots) {
        slot.name = fixedText(in, 30, 29);
        slot.password = fixedText(in, 30, 29);
    }
}

/** The cities of a list: at most `count`, each whole (63 bytes). */
void readCities(ByteReader& in, size_t count, std::vector<StartCity>& cities)
{
    // A city takes 1+31+31 = 63 bytes, so a trailing partial city is dropped rather than read
    // short.
    for (size_t i = 0; i < count && in.has(63); ++i) {
        StartCity city;
        city.index = in.u8();
        city.city = fixedText(in, 31, 30);
        city.area = fixedText(in, 31, 30);
        // The display text joins the two; for example, city A and area B give "A: B".
        city.text = city.city + ": " + city.area;
        cities.push_back(std::move(city));
    }
}

/** An optional count byte at the end of a list; 0 when the packet ends before it. */
size_t optionalCount(ByteReader& in)
{
    // A missing count means no cities, so a list without its city part still decodes.
    return in.has(1) ? in.u8() : 0;
}

} // namespace

bool DecodeServerList(PacketIn& in, ServerListPacket& out)
{
    ByteReader& r = in.payload;
    out.key = r.u8();
    // Only the low byte of the count is used; a byte above 127 (negative as a signed byte) is
    // clamped, and no count reaches past the packet.
    size_t count = r.u16be() & 0xFF;
    if (!r.ok())
        return false;
    // A shard record is 2+32+1+1+4 = 40 bytes. For example, a count of 200 is cut to 127, and only
    // 7 shards are read when 300 bytes remain.
    count = std::min<size_t>(std::min<size_t>(count, 127), r.remaining() / 40);
    out.shards.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        ShardRecord shard;
        shard.index = r.u16be();
        shard.name = fixedText(r, 32, 15);
        shard.value = r.u8();
        shard.timeZone = r.s8();
        shard.extra = r.u32be();
        out.shards.push_back(std::move(shard));
    }
    return true;
}

bool DecodeCharacterList(PacketIn& in, CharacterListPacket& out)
{
    ByteReader& r = in.payload;
    out.count = r.u8();
    readSlots(r, out.slots);
    if (!r.ok())
        return false;
    // The cities follow the slots, with their own optional count.
    readCities(r, optionalCount(r), out.cities);
    return true;
}

bool DecodeCharacterAndServerList(PacketIn& in, CharacterAndServerListPacket& out)
{
    ByteReader& r = in.payload;
    out.count = r.u8();
    out.key = r.u8();
    readSlots(r, out.slots);
    if (!r.ok())
        return false;
    // Shard records here are 17 bytes: a value byte and a 16-byte name.
    const size_t shards = std::min<size_t>(std::min<size_t>(optionalCount(r), 127), r.remaining() / 17);
    out.shards.reserve(shards);
    for (size_t i = 0; i < shards; ++i) {
        ShardRecord shard;
        shard.value = r.u8();
        // In this list the index is the value byte itself.
        shard.index = shard.value;
        shard.name = r.fixedString(16);
        out.shards.push_back(std::move(shard));
    }
    // A list whose first name ends in a digit carries each shard's time zone after its last blank.
    const std::vector<ShardRecord>& list = out.shards;
    if (!list.empty() && !list[0].name.empty() && std::isdigit(static_cast<unsigned char>(list[0].name.back()))) {
        for (ShardRecord& shard : out.shards) {
            const size_t blank = shard.name.rfind(' ');
            if (blank == std::string::npos)
                continue;
            // The text after the blank is parsed as the zone. For example, "Main 5" becomes "Main"
            // with zone 5, and text that is not a number gives 0.
            shard.timeZone = static_cast<int8_t>(std::atoi(shard.name.c_str() + blank + 1));
            shard.name.resize(blank);
        }
    }
    // Names are cut to 15 characters only after any zone suffix is removed.
    for (ShardRecord& shard : out.shards)
        if (shard.name.size() > 15)
            shard.name.resize(15);
    readCities(r, optionalCount(r), out.cities);
    return true;
}

bool DecodeCharacterListUpdate(PacketIn& in, CharacterListUpdatePacket& out)
{
    out.count = in.payload.u8();
    readSlots(in.payload, out.slots);
    return true;
}

bool DecodeLoginRejected(PacketIn& in, LoginRejectedPacket& out)
{
    out.reason = in.payload.u8();
    return true;
}

bool DecodeCharacterError(PacketIn& in, CharacterErrorPacket& out)
{
    out.reason = in.payload.u8();
    return true;
}

bool DecodePopupMessage(PacketIn& in, PopupMessagePacket& out)
{
    out.reason = in.payload.u8();
    return true;
}

bool DecodeRelay(PacketIn& in, RelayPacket& out)
{
    out.address = in.payload.u32be();
    out.port = in.payload.u16be();
    out.key = in.payload.u32be();
    return true;
}

// This packet carries nothing the client reads.
bool DecodeLoginComplete(PacketIn&, LoginCompletePacket&)
{
    return true;
}

bool DecodeMapReportRequest(PacketIn&, MapReportRequestPacket&)
{
    return true;
}

bool DecodeOpenWebPage(PacketIn& in, OpenWebPagePacket& out)
{
    ByteReader& r = in.payload;
    // The address runs to the first zero byte, or to the packet's end without one.
    while (r.remaining() > 0) {
        const char c = static_cast<char>(r.u8());
        if (c == 0)
            break;
        out.address.push_back(c);
    }
    return true;
}

bool DecodeTipNotice(PacketIn& in, TipNoticePacket& out)
{
    ByteReader& r = in.payload;
    out.kind = r.u8();
    out.number = r.u32be();
    const uint16_t length = r.u16be();
    if (!r.ok())
        return false;
    // The length is clamped to what remains and the text is cut at its first zero byte. For
    // example, a length of 50 with 30 bytes left reads 30.
    const size_t available = std::min<size_t>(length, r.remaining());
    const uint8_t* bytes = r.bytes(available);
    out.text.assign(reinterpret_cast<const char*>(bytes), available);
    out.text = out.text.substr(0, out.text.find('\0'));
    return true;
}

const char* LoginRejectedText(uint8_t reason)
{
    // The blocked-account text is built into a static, so the returned pointer outlives the call;
    // the other texts are literals.
    static std::string blocked;
    switch (reason) {
    case 0:
        return "Either the Account Name or Password you provided were incorrect.  If this is a new account your "
               "account may not be active yet.  Please try again shortly.";
    case 1: return "Someone is already using this account.";
    case 2:
        blocked = std::string("Your account has been blocked. Please visit ") + kAccountServiceAddress +
                  " for information on reactivating your account.";
        return blocked.c_str();
    case 3: return "Your account credentials are invalid. Check your user ID and password and try again.";
    // Reason 254 has no text at all; every other unlisted reason gets the general message.
    case 254: return nullptr;
    default: return "There is some problem communicating with Corvane. Please restart Tavorn Vevovo and try again.";
    }
}

const char* CharacterErrorText(uint8_t reason)
{
    switch (reason) {
    case 0: return "That character password is invalid.";
    case 1: return "That character does not exist.";
    case 2: return "That character is being played right now.";
    case 3:
        return "That character is not old enough to delete. The character must be 7 days old before it can be "
               "deleted.";
    case 4: return "That character is currently queued for backup and cannot be deleted.";
    // Any reason above 4 gets this general text.
    default: return "Couldn't carry out your request.";
    }
}

void SendMapBlockReport(int32_t block, const uint8_t* data196)
{
    uint8_t packet[kMaxPacketSize];
    // The signed block number keeps its bit pattern; for example, -1 is sent as 0xFFFFFFFF. The
    // second field is always 0.
    BuildMapBlockReportPacket(packet, static_cast<uint32_t>(block), 0, data196);
    gamepackets::sendBuilt(packet);
}
