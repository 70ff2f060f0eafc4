/**
 * @file Server packets for every handled id of the packet table, written for the scripted shard's
 * player (serial 0x101 at 30, 24, the mobile 0x202 beside it, the backpack 0x40000001): for each
 * kind of thing a server can make the client keep, a source of its largest packets; for the other
 * handled ids, a packet filled to its length.
 */
#include "tests/support/handled_packet_sources.h"

#include "client/net/packet_table.h"
#include "client/net/packets_chat.h"
#include "client/net/packets_extended.h"
#include "client/net/packets_trade.h"
#include "tests/support/packet_writer.h"

#include <cstdio>
#include <iterator>

namespace testsupport {

namespace {

constexpr uint32_t kPlayer = kSourcePlayer, kNeighbour = kSourceNeighbour, kBackpack = kSourceBackpack;
constexpr uint16_t kX = kSourceX, kY = kSourceY;

/** A speech packet of the longest text: 0x1C in bytes, 0xAE in units. */
Bytes longestSpeech(uint8_t id, uint32_t serial, uint8_t type)
{
    Pkt p(id);
    p.u32(serial).u16(0).u8(type).u16(0x3B2).u16(3);
    if (id == 0xAE) {
        p.raw("ENU").u8(0).field("Someone", 30);
        p.utf16z(std::u16string(2047, u'w'));
    } else {
        p.field("Someone", 30).text0(std::string(0xFFFF - 45, 'w'));
    }
    return p.done();
}

} // namespace

/** The hued effect that lasts longest, at the player's feet. */
Bytes LongestEffect(uint8_t type)
{
    return Pkt(0xC0).u8(type).u32(kPlayer).u32(0).u16(0x36B0).u16(kX).u16(kY).u8(0).u16(kX + 10).u16(kY + 10)
        .u8(0).u8(0).u8(255).u8(0).u8(0).u8(0).u8(0).u32(0x21).u32(0).done();
}

namespace {

/** A picker of 255 entries, each with the longest name, filling the packet. */
Bytes largestPicker(uint32_t i, bool objects)
{
    Pkt p(0x7C);
    p.u32(0x40000000 + i).u16(static_cast<uint16_t>(i)).u8(255).raw(std::string(255, 'q')).u8(255);
    for (int e = 0; e < 255; ++e)
        p.u16(objects ? 0x0EED : 0).u16(0).u8(240).raw(std::string(240, 'e'));
    return p.done();
}

/** The i-th packet of rounds of three: an item at the player's feet, what `tell` sends about it, its deletion. */
Bytes madeToldDeleted(uint32_t i, uint32_t firstItem, Bytes (*tell)(uint32_t item))
{
    const uint32_t item = firstItem + i / 3;
    if (i % 3 == 0)
        return Pkt(0x1A).u32(item).u16(0x0EED).u16(kX).u16(kY).u8(0).done();
    return i % 3 == 1 ? tell(item) : Pkt(0x1D).u32(item).done();
}

} // namespace

/** Every kind of thing a server can make the client keep, with its largest packet and how often it is sent. */
const std::vector<PacketSource>& ServerPacketSources()
{
    static const std::vector<PacketSource> all = {
        // Windows: each packet asks for one more.
        {0x7C, "object pickers", [](uint32_t i) { return largestPicker(i, true); }, 320},
        {0x7C, "string pickers", [](uint32_t i) { return largestPicker(i, false); }, 320},
        {0xAB, "text queries",
         [](uint32_t i) {
             return Pkt(0xAB).u32(0x40000000 + i).u16(1).u16(30000).raw(std::string(30000, 'q')).u8(1).u8(1)
                 .u32(255).u16(30000).raw(std::string(30000, 'd')).done();
         },
         320},
        {0x95, "hue pickers", [](uint32_t i) { return Pkt(0x95).u32(0x40000000 + i).u16(0).u16(0x0FAB).done(); }, 320},
        {0x8B, "signs of no object",
         [](uint32_t) {
             return Pkt(0x8B).u32(0).u16(0x0BD2).u16(30000).raw(std::string(29999, 's')).u8(0).u16(2).text0("x").done();
         },
         320},
        {0x7B, "sequence notices", [](uint32_t) { return Pkt(0x7B).u8(1).done(); }, 320},
        {0xB0, "server windows",
         [](uint32_t i) {
             Pkt p(0xB0);
             const std::string layout = "{resizepic 0 0 5054 600 400}{text 20 20 0 0}";
             p.u32(0x1000 + i).u32(7).u32(0).u32(0).u16(static_cast<uint32_t>(layout.size() + 1)).text0(layout).u16(1)
                 .u16(100);
             for (int c = 0; c < 100; ++c)
                 p.u16('n');
             return p.done();
         },
         320},
        // Effects: each lasts 255 ticks, and no tick passes.
        {0xC0, "fixed effects", [](uint32_t) { return LongestEffect(2); }, 3000},
        {0xC0, "moving effects", [](uint32_t) { return LongestEffect(0); }, 3000},
        // Text lines: the journal, the system texts, the texts over one speaker.
        {0x1C, "system lines in bytes", [](uint32_t) { return longestSpeech(0x1C, 0xFFFFFFFF, 0); }, 400},
        {0xAE, "system lines in units", [](uint32_t) { return longestSpeech(0xAE, 0xFFFFFFFF, 0); }, 400},
        {0x1C, "lasting texts over a neighbour", [](uint32_t) { return longestSpeech(0x1C, kNeighbour, 10); }, 200},
        {0x1C, "texts of objects deleted between two ticks",
         [](uint32_t i) {
             return madeToldDeleted(i, 0x40020000, [](uint32_t item) { return longestSpeech(0x1C, item, 0); });
         },
         600},
        {0xC4, "marks of objects deleted",
         [](uint32_t i) {
             return madeToldDeleted(i, 0x40030000, [](uint32_t item) { return Pkt(0xC4).u32(item).u8(1).done(); });
         },
         3 * 40000},
        // Answers the server asks for: queued to a send buffer of fixed size.
        {0xBD, "version requests", [](uint32_t) { return Pkt(0xBD).done(); }, 3000},
        // Prompts: one at a time.
        {0xC2, "prompts", [](uint32_t i) { return Pkt(0xC2).u32(kPlayer).u32(i).u32(0).raw("ENU").u8(0).u16(0).done(); }, 400},
        // Objects: on the ground at the player's feet, and in the player's backpack.
        {0x1A, "items on the ground",
         [](uint32_t i) { return Pkt(0x1A).u32(0x40010000 + i).u16(0x0EED).u16(kX).u16(kY).u8(0).done(); }, 40000},
        {0x78, "mobiles each wearing an item on every layer",
         [](uint32_t i) {
             Pkt p(0x78);
             p.u32(0x1000 + i).u16(400).u16(kX).u16(kY).u8(0).u8(0).u16(0x83EA).u8(0).u8(1);
             for (uint32_t layer = 1; layer < 30; ++layer)
                 p.u32(0x40100000 + i * 32 + layer).u16(0x1517).u8(layer);
             return p.u32(0).done();
         },
         1200},
        // Windows of their own kinds, each on an item of its own made first.
        {0x90, "course maps",
         [](uint32_t i) {
             return i % 2 == 0 ? Pkt(0x1A).u32(0x40050000 + i / 2).u16(0x14EB).u16(kX).u16(kY).u8(0).done()
                               : Pkt(0x90).u32(0x40050000 + i / 2).u16(5021).u16(0).u16(0).u16(0xFFFF).u16(0xFFFF)
                                     .u16(0xFFFF).u16(0xFFFF).done();
         },
         2 * 200},
        {0x66, "whole books of full pages",
         [](uint32_t i) {
             // An item, its header (1,000 writable pages), then every page full in 25 packets.
             const uint32_t book = 0x40060000 + i / 27;
             if (i % 27 == 0)
                 return Pkt(0x1A).u32(book).u16(0x0FF0).u16(kX).u16(kY).u8(0).done();
             if (i % 27 == 1)
                 return Pkt(0x93).u32(book).u8(1).u8(1).u16(1000).field("Title", 60).field("Author", 30).done();
             Pkt p(0x66);
             p.u32(book).u16(40);
             for (uint32_t page = 0; page < 40; ++page) {
                 p.u16(static_cast<uint16_t>((i % 27 - 2) * 40 + page + 1)).u16(20);
                 for (int line = 0; line < 20; ++line)
                     p.text0(std::string(79, 'b'));
             }
             return p.done();
         },
         27 * 40},
        {0x71, "board summaries",
         [](uint32_t i) {
             // Four boards, each opened, then summaries of 1,000 messages made first; sent again the same.
             const uint32_t sent = i % (4 * 2002), step = sent % 2002;
             const uint32_t board = 0x40070000 + sent / 2002, message = 0x40080000 + sent / 2;
             if (step == 0)
                 return Pkt(0x1A).u32(board).u16(0x1E5E).u16(kX).u16(kY).u8(0).done();
             if (step == 1)
                 return Pkt(0x71).u8(0).u32(board).text0("Board").done();
             if (step % 2 == 0)
                 return Pkt(0x1A).u32(message).u16(0x0EED).u16(kX).u16(kY).u8(0).done();
             return Pkt(0x71).u8(1).u32(board).u32(message).u32(0).u8(30).raw(std::string(30, 'p')).u8(60)
                 .raw(std::string(60, 's')).u8(30).raw(std::string(30, 't')).done();
         },
         4 * 2002},
        {0x1A, "multis of the sample's house",
         [](uint32_t i) { return Pkt(0x1A).u32(0x40090000 + i).u16(0x4000).u16(kX).u16(kY).u8(0).done(); }, 8000},
        {0x25, "items in a container",
         [](uint32_t i) {
             return Pkt(0x25).u32(0x40010000 + i).u16(0x0EED).u8(0).u16(1).u16(50).u16(60).u32(kBackpack).u16(0)
                 .done();
         },
         5000},
        // Sell lists of the most entries, each from a vendor of its own made first.
        {0x9E, "sell lists",
         [](uint32_t i) {
             const uint32_t vendor = 0x2000 + i / 2;
             if (i % 2 == 0)
                 return Pkt(0x78).u32(vendor).u16(400).u16(kX).u16(kY).u8(0).u8(0).u16(0x83EA).u8(0).u8(1).u32(0)
                     .done();
             Pkt p(0x9E);
             p.u32(vendor).u16(1000);
             for (uint32_t e = 0; e < 1000; ++e)
                 p.u32(0x40500000 + e).u16(0x0EED).u16(0).u16(60000).u16(60000).u16(50).raw(std::string(50, 'v'));
             return p.done();
         },
         2 * 320},
        // Web pages: each would start the user's browser.
        {0xA5, "web pages",
         [](uint32_t i) { return Pkt(0xA5).text0("http://example.invalid/" + std::to_string(i)).done(); }, 400},
    };
    return all;
}

namespace {

/** A packet of a sub-command's id, its sub-command bytes first, then a fresh serial, every other byte 'A' to the largest length, ending in zeros. */
Bytes filledSub(uint8_t id, const Bytes& sub, uint32_t i)
{
    Bytes p(0xFFFF, 'A');
    p[0] = id;
    p[1] = 0xFF;
    p[2] = 0xFF;
    std::copy(sub.begin(), sub.end(), p.begin() + 3);
    const uint32_t serial = 0x40400000 + i;
    for (size_t b = 0; b < 4; ++b)
        p[3 + sub.size() + b] = static_cast<uint8_t>(serial >> (24 - 8 * b));
    std::fill(p.end() - 4, p.end(), 0);
    return p;
}

/**
 * Rounds of two: an item at the player's feet, then its property list filling the packet (a
 * crafter's name, then properties up to the end mark).
 */
Bytes largestProperties(uint32_t i)
{
    const uint32_t item = 0x40400000 + i / 2;
    if (i % 2 == 0)
        return Pkt(0x1A).u32(item).u16(0x0EED).u16(kX).u16(kY).u8(0).done();
    Pkt p(0xBF);
    p.u16(kExtendedItemProperties).u32(item).u32(0x41414141).u32(0xFFFFFFFD).u16(255).raw(std::string(255, 'c'));
    const size_t count = (0xFFFF - 3 - 2 - 8 - 4 - 2 - 255 - 4) / 6;
    for (size_t n = 0; n < count; ++n)
        p.u32(0x41414141 + static_cast<uint32_t>(n)).u16(0xFFFF);
    return p.u32(0xFFFFFFFF).done();
}

/** A party message of the longest text read, from a fresh serial. */
Bytes longestPartyText(uint8_t operation, uint32_t i)
{
    return Pkt(0xBF).u16(kExtendedParty).u8(operation).u32(0x40400000 + i).utf16z(std::u16string(2047, u'p')).done();
}

/**
 * A skills packet of the kind with the largest fields read: every name of the longest length that
 * fills the packet; one change inside the table; otherwise a row for each skill of the table.
 */
Bytes largestSkills(uint8_t kind, uint32_t i)
{
    Pkt p(0x3A);
    p.u8(kind);
    if (SkillsKindOf(kind) == SkillsKind::Names) {
        const size_t count = (0xFFFF - 3 - 1 - 2) / (2 + 255);
        p.u16(static_cast<uint32_t>(count));
        for (size_t n = 0; n < count; ++n)
            p.u8(1).u8(255).raw(std::string(255, 'n'));
    } else if (SkillsKindOf(kind) == SkillsKind::OneChange) {
        p.u16(i % kSkillRows).u16(0xFFFF).u16(0xFFFF).u8(i % 3);
    } else {
        for (size_t n = 0; n < kSkillRows; ++n)
            p.u16(static_cast<uint32_t>((n + i) % kSkillRows + 1)).u16(0xFFFF).u16(0xFFFF).u8(i % 3);
        p.u16(0);
    }
    return p.done();
}

} // namespace

/**
 * Rows of their own for the ids whose sub-commands act differently, drawn from the lists the
 * client reads them by: the extended command's sub-commands and party operations it reads, the
 * kinds of chat message and of skills packet it tells apart (every value of a kind in turn).
 */
const std::vector<PacketSource>& SubCommandPacketSources()
{
    static const std::vector<PacketSource> all = [] {
        std::vector<PacketSource> made;
        const auto hex = [](unsigned value) {
            char text[8];
            std::snprintf(text, sizeof text, "%02X", value);
            return std::string(text);
        };
        for (uint16_t sub : kExtendedSubsRead) {
            if (sub == kExtendedParty)
                continue;
            const Bytes bytes = {static_cast<uint8_t>(sub >> 8), static_cast<uint8_t>(sub)};
            made.push_back({0xBF, "sub-command " + hex(sub),
                            [bytes, sub](uint32_t i) {
                                return sub == kExtendedItemProperties ? largestProperties(i) : filledSub(0xBF, bytes, i);
                            },
                            sub == kExtendedItemProperties ? 2 * 150u : 150u});
        }
        for (uint8_t operation : kPartyOperationsRead) {
            const Bytes bytes = {0, static_cast<uint8_t>(kExtendedParty), operation};
            // A message's text ends within the units read; the other operations' counts fit the packet.
            const bool message = operation == kPartyTell || operation == kPartyTellAll || operation == kPartyTellOther;
            made.push_back({0xBF, "party operation " + hex(operation),
                            [bytes, message, operation](uint32_t i) {
                                return message ? longestPartyText(operation, i) : filledSub(0xBF, bytes, i);
                            },
                            150});
        }
        // Each chat row has the chat window opened again now and then (a closing kind closes it).
        const Bytes openChat = Pkt(0xB2).u16(1005).raw("ENU").u8(0).u16(0).u16(0).done();
        for (int kind = 0; kind < static_cast<int>(ChatMessageKind::Count); ++kind) {
            std::vector<uint16_t> types;
            for (uint32_t type = 0; type <= 0xFFFF && types.size() < 64; ++type)
                if (ChatMessageKindOf(static_cast<uint16_t>(type)) == static_cast<ChatMessageKind>(kind))
                    types.push_back(static_cast<uint16_t>(type));
            if (types.empty())
                continue; // a kind no type has: the table's own test fails
            made.push_back({0xB2, "chat kind " + std::to_string(kind) + " type " + std::to_string(types.front()),
                            [types, openChat](uint32_t i) {
                                if (i % 8 == 0)
                                    return openChat;
                                const uint16_t type = types[i % types.size()];
                                // The language after the type; the fresh serial starts the first string.
                                return filledSub(0xB2, {static_cast<uint8_t>(type >> 8), static_cast<uint8_t>(type), 'E',
                                                        'N', 'U', 0},
                                                 i);
                            },
                            // Past the most users (3,000) and conferences (2,048) the window lists.
                            3600});
        }
        for (int kind = 0; kind < static_cast<int>(SkillsKind::Count); ++kind) {
            std::vector<uint8_t> values;
            for (uint32_t value = 0; value <= 0xFF; ++value)
                if (SkillsKindOf(static_cast<uint8_t>(value)) == static_cast<SkillsKind>(kind))
                    values.push_back(static_cast<uint8_t>(value));
            if (values.empty())
                continue;
            made.push_back({0x3A, "skills kind " + hex(values.front()),
                            [values](uint32_t i) { return largestSkills(values[i % values.size()], i); }, 150});
        }
        return made;
    }();
    return all;
}

/**
 * A fixed id's packet filled to its length, a variable id's to the largest length a packet has:
 * a fresh serial after the id (and the length), every other byte 'A' (counts of 65 and 16,705,
 * flags set, texts to their ends).
 */
Bytes FilledPacket(uint8_t id, uint32_t i)
{
    const uint16_t table = PacketTableLength(id);
    const bool variable = table == kVariableLength;
    const size_t length = variable ? 0xFFFF : table;
    Bytes p(length, 'A');
    p[0] = id;
    size_t at = 1;
    if (variable) {
        p[1] = 0xFF;
        p[2] = 0xFF;
        at = 3;
    }
    const uint32_t serial = 0x40400000 + i;
    for (size_t b = 0; b < 4 && at + b < length; ++b)
        p[at + b] = static_cast<uint8_t>(serial >> (24 - 8 * b));
    return p;
}

namespace {

/**
 * The handled ids no source floods: each is flooded with its filled packet, a row of its
 * own. A handled id in neither list has a row that fails until it is given one.
 */
constexpr uint8_t kFilledIds[] = {
    0x11, 0x15, 0x1B, 0x1D, 0x20, 0x21, 0x22, 0x23, 0x24, 0x27, 0x28, 0x29, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31,
    0x38, 0x39, 0x3B, 0x3C, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x4E, 0x4F, 0x53, 0x54, 0x55,
    0x56, 0x57, 0x5B, 0x65, 0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x72, 0x74, 0x76, 0x77, 0x81, 0x82, 0x85, 0x86, 0x88,
    0x89, 0x8C, 0x92, 0x93, 0x94, 0x97, 0x98, 0x99, 0x9A, 0xA1, 0xA2, 0xA3, 0xA6, 0xA8, 0xA9, 0xAA,
    0xAF, 0xB3, 0xB4, 0xB5, 0xB7, 0xB8, 0xB9, 0xBA, 0xBC, 0xBE, 0xC1, 0xC3, 0xC6, 0xC7, 0xCB, 0xCC,
};

} // namespace

const std::vector<uint8_t>& FilledPacketIds()
{
    static const std::vector<uint8_t> ids(std::begin(kFilledIds), std::end(kFilledIds));
    return ids;
}

} // namespace testsupport
