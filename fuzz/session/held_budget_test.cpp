// What the client holds for each kind of thing a server can make it create and keep, however
// often the server sends the largest packet of that kind: the client in a world, as the session
// fuzz targets run it.
#include "fuzz/session/client_in_world.h"

#include "client/core/app.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/game/bark_gump.h"
#include "client/gumps/game/page_queue_gump.h"
#include "client/gumps/game/weather_display.h"
#include "client/media/music_manager.h"
#include "client/net/packet_table.h"
#include "client/net/packets_chat.h"
#include "client/net/packets_extended.h"
#include "client/net/packets_trade.h"
#include "client/net/packets_windows.h"
#include "client/render/graphic_manager.h"
#include "client/session/windows.h"
#include "client/world/game_state.h"
#include "client/world/object_manager.h"
#include "client/world/weather_manager.h"
#include "client/world/world_objects.h"
#include "platform/platform.h"
#include "platform/process/process.h"
#include "tests/support/gump_harness.h"
#include "tests/support/packet_writer.h"
#include "tests/support/page_queue_packets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <map>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

using testsupport::Bytes;
using testsupport::Pkt;

constexpr uint32_t kPlayer = 0x101, kNeighbour = 0x202, kBackpack = 0x40000001;
constexpr uint16_t kX = 30, kY = 24;

/**
 * The longest one packet may hold the main loop: 50 ms in a release build, ten times that in the
 * sanitizer and debug builds, which run the same work about ten times slower.
 */
#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
constexpr int kLongestPacketMs = 500;
#else
constexpr int kLongestPacketMs = 50;
#endif

/** The processor time the calling thread has used. */
std::chrono::nanoseconds threadCpuTime()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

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

/** The hued effect that lasts longest, at the player's feet. */
Bytes longestEffect(uint8_t type)
{
    return Pkt(0xC0).u8(type).u32(kPlayer).u32(0).u16(0x36B0).u16(kX).u16(kY).u8(0).u16(kX + 10).u16(kY + 10)
        .u8(0).u8(0).u8(255).u8(0).u8(0).u8(0).u8(0).u32(0x21).u32(0).done();
}

/** A picker of 255 entries, each with the longest name, filling the packet. */
Bytes largestPicker(uint32_t i, bool objects)
{
    Pkt p(0x7C);
    p.u32(0x40000000 + i).u16(static_cast<uint16_t>(i)).u8(255).raw(std::string(255, 'q')).u8(255);
    for (int e = 0; e < 255; ++e)
        p.u16(objects ? 0x0EED : 0).u16(0).u8(240).raw(std::string(240, 'e'));
    return p.done();
}

/** The bytes of the object pools' slots: kept for the next objects once made, never given back. */
int64_t pooledBytes()
{
    const auto bytes = [](PoolCounts counts, size_t slot) {
        return static_cast<int64_t>(counts.made * (slot + sizeof(void*)));
    };
    return bytes(StaticPoolCounts(), sizeof(CObj)) + bytes(DynamicPoolCounts(), sizeof(CDynamicObj));
}

/** The i-th packet of rounds of three: an item at the player's feet, what `tell` sends about it, its deletion. */
Bytes madeToldDeleted(uint32_t i, uint32_t firstItem, Bytes (*tell)(uint32_t item))
{
    const uint32_t item = firstItem + i / 3;
    if (i % 3 == 0)
        return Pkt(0x1A).u32(item).u16(0x0EED).u16(kX).u16(kY).u8(0).done();
    return i % 3 == 1 ? tell(item) : Pkt(0x1D).u32(item).done();
}

struct Source {
    /** The id of the packet that makes the client keep something (the others of the row lead to it). */
    uint8_t id;
    std::string what;
    std::function<Bytes(uint32_t)> packet;
    uint32_t times;
};

/** Every kind of thing a server can make the client keep, with its largest packet and how often it is sent. */
const std::vector<Source>& sources()
{
    static const std::vector<Source> all = {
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
        {0xC0, "fixed effects", [](uint32_t) { return longestEffect(2); }, 3000},
        {0xC0, "moving effects", [](uint32_t) { return longestEffect(0); }, 3000},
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

/**
 * Rows of their own for the ids whose sub-commands act differently, drawn from the lists the
 * client reads them by: the extended command's sub-commands and party operations it reads, the
 * kinds of chat message and of skills packet it tells apart (every value of a kind in turn).
 */
const std::vector<Source>& subCommandSources()
{
    static const std::vector<Source> all = [] {
        std::vector<Source> made;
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
Bytes filled(uint8_t id, uint32_t i)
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

/**
 * The handled ids no row of sources() floods: each is flooded with its filled packet, a row of its
 * own. A handled id in neither list has a row that fails until it is given one.
 */
constexpr uint8_t kFilledIds[] = {
    0x11, 0x15, 0x1B, 0x1D, 0x20, 0x21, 0x22, 0x23, 0x24, 0x27, 0x28, 0x29, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31,
    0x38, 0x39, 0x3B, 0x3C, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x4E, 0x4F, 0x53, 0x54, 0x55,
    0x56, 0x57, 0x5B, 0x65, 0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x72, 0x74, 0x76, 0x77, 0x81, 0x82, 0x85, 0x86, 0x88,
    0x89, 0x8C, 0x92, 0x93, 0x94, 0x97, 0x98, 0x99, 0x9A, 0xA1, 0xA2, 0xA3, 0xA6, 0xA8, 0xA9, 0xAA,
    0xAF, 0xB3, 0xB4, 0xB5, 0xB7, 0xB8, 0xB9, 0xBA, 0xBC, 0xBE, 0xC1, 0xC3, 0xC6, 0xC7, 0xCB, 0xCC,
};

/** Handled ids that have no row, each with the reason it holds nothing however often it comes. */
const std::map<uint8_t, const char*>& holdingNothing()
{
    static const std::map<uint8_t, const char*> none = {};
    return none;
}

/** One row of the table: a source of sources(), the fill of an id, or an id that has neither. */
struct Row {
    uint8_t id;
    const Source* source;
    bool fill;
};

/** For every handled id of the packet table in order: its sources, or its fill, or a row that fails. */
const std::vector<Row>& rows()
{
    static const std::vector<Row> all = [] {
        std::vector<Row> made;
        for (int id = 0; id < kPacketIdCount; ++id) {
            if (PacketRoleOf(static_cast<uint8_t>(id)) != PacketRole::Handled)
                continue;
            const size_t before = made.size();
            for (const std::vector<Source>* list : {&sources(), &subCommandSources()})
                for (const Source& s : *list)
                    if (s.id == id)
                        made.push_back({static_cast<uint8_t>(id), &s, false});
            const bool filledId = std::find(std::begin(kFilledIds), std::end(kFilledIds), id) != std::end(kFilledIds);
            if (filledId)
                made.push_back({static_cast<uint8_t>(id), nullptr, true});
            if (made.size() == before && holdingNothing().count(static_cast<uint8_t>(id)) == 0)
                made.push_back({static_cast<uint8_t>(id), nullptr, false});
        }
        return made;
    }();
    return all;
}

/** The threads of the process. */
size_t threadCount()
{
    std::error_code ec;
    size_t count = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/task", ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec))
        ++count;
    return count;
}

/** The bytes of the report logs in the working folder. */
int64_t reportLogBytes()
{
    std::error_code ec;
    int64_t bytes = 0;
    for (auto it = std::filesystem::directory_iterator(std::filesystem::current_path(), ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if ((name.rfind("KZReport", 0) == 0 || name.rfind("KZErrata", 0) == 0) && it->is_regular_file(ec))
            bytes += static_cast<int64_t>(it->file_size(ec));
    }
    return bytes;
}

/** The processes the client has asked to start (the null platform's launcher starts none). */
size_t processesStarted()
{
    auto* launcher = dynamic_cast<platform::FakeProcessLauncher*>(platform::current().processes);
    return launcher != nullptr ? launcher->spawns().size() : 0;
}

/** Opens windows the server asks for (hue pickers) until no other has room. */
void fillEveryWindow()
{
    for (uint32_t i = 0; CGumpManager::RoomForAnotherWindow("a test's window"); ++i) {
        const Bytes picker = Pkt(0x95).u32(0x40000000 + i).u16(0).u16(0x0FAB).done();
        worldfuzz::applyPacket(picker.data(), picker.size());
    }
}

/** The windows open: texts not counted, nor those on their way out. */
size_t openWindows()
{
    size_t open = 0;
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (!g->closing && g->IsBarkGump() == 0)
            ++open;
    return open;
}

/** One row a test of its own: each takes seconds to a minute under the sanitizers. */
class HeldBudget : public testing::TestWithParam<size_t> {};

} // namespace

TEST_P(HeldBudget, TheLargestPacketSentManyTimesHoldsABoundedAmountAndLetsItAllGo)
{
    const Row& row = rows()[GetParam()];
    ASSERT_TRUE(row.source != nullptr || row.fill)
        << "the handled id 0x" << std::hex << int{row.id} << " has no row: give it one, or name why it holds nothing";
    const std::function<Bytes(uint32_t)> packet =
        row.source != nullptr ? row.source->packet : [id = row.id](uint32_t i) { return filled(id, i); };
    const uint32_t times = row.source != nullptr ? row.source->times
                                                 : (IsVariableLengthId(row.id) ? 150 : 2000);
    worldfuzz::startClientOnce();
    {
        const int64_t before = worldfuzz::heldBytes(), pooledBefore = pooledBytes();
        const size_t threadsBefore = threadCount(), processesBefore = processesStarted();
        const int64_t logBefore = reportLogBytes(), writtenBefore = worldfuzz::installBytes();
        worldfuzz::enterWorld(0);
        const int64_t inWorld = worldfuzz::heldBytes();
        // Sent twice over: the second run adds next to nothing once the store has reached its bound.
        int64_t afterFirst = 0;
        // The main loop's own work a packet takes: the thread's processor time, which other
        // programs on a busy machine do not lengthen as they lengthen the time on the clock.
        std::chrono::nanoseconds longest{};
        for (uint32_t run = 0; run < 2; ++run) {
            for (uint32_t i = 0; i < times; ++i) {
                const Bytes bytes = packet(run * times + i);
                ASSERT_LE(bytes.size(), 0xFFFFu);
                const std::chrono::nanoseconds start = threadCpuTime();
                worldfuzz::guarded([&] { worldfuzz::applyPacket(bytes.data(), bytes.size()); });
                longest = std::max(longest, threadCpuTime() - start);
            }
            if (run == 0)
                afterFirst = worldfuzz::heldBytes();
        }
        const int64_t afterSecond = worldfuzz::heldBytes();
        EXPECT_LE(afterSecond - inWorld, worldfuzz::kHeldBytesBudget) << (afterSecond - inWorld) << " bytes";
        EXPECT_LE(afterSecond - afterFirst, (afterFirst - inWorld) / 8 + (int64_t{1} << 20))
            << "the first " << times << " held " << (afterFirst - inWorld) << " bytes, the next "
            << (afterSecond - afterFirst);
        // Beside memory: the main loop is never held long, no thread is left per packet, the log
        // and the files written grow by a bounded amount.
        EXPECT_LE(longest, std::chrono::milliseconds(kLongestPacketMs))
            << std::chrono::duration_cast<std::chrono::milliseconds>(longest).count() << " ms";
        EXPECT_LE(threadCount(), threadsBefore + 2);
        EXPECT_LE(processesStarted(), processesBefore + 2) << "processes started";
        EXPECT_LE(reportLogBytes() - logBefore, int64_t{256} << 10);
        EXPECT_LE(worldfuzz::installBytes() - writtenBefore, int64_t{1} << 20);
        worldfuzz::leaveWorld();
        // What the session held is let go with it (the object pools keep their slots for the next).
        const int64_t left = worldfuzz::heldBytes() - before - (pooledBytes() - pooledBefore);
        EXPECT_LE(left, int64_t{4} << 20) << "left held: " << left;
    }
}

INSTANTIATE_TEST_SUITE_P(EachHandledId, HeldBudget, testing::Range(size_t{0}, rows().size()),
                         [](const testing::TestParamInfo<size_t>& index) {
                             const Row& row = rows()[index.param];
                             char id[8];
                             std::snprintf(id, sizeof id, "id%02X", row.id);
                             std::string name = id;
                             const std::string what = row.source != nullptr ? row.source->what
                                                      : row.fill            ? "filled"
                                                                            : "without a row";
                             name += '_';
                             for (const char* c = what.c_str(); *c != 0; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)) != 0)
                                     name += *c;
                                 else if (c[1] != 0)
                                     name += '_';
                             return name;
                         });

// The lists beside the packet table name handled ids only, each once, and none a source floods;
// every sub-command the client reads, and every kind it tells apart, has its row.
TEST(HeldBudgetTable, TheNamedIdsAreHandledIdsWithoutASource)
{
    std::map<uint8_t, size_t> subRows;
    for (const Source& s : subCommandSources())
        ++subRows[s.id];
    EXPECT_EQ(subRows[0xBF], std::size(kExtendedSubsRead) - 1 + std::size(kPartyOperationsRead));
    EXPECT_EQ(subRows[0xB2], static_cast<size_t>(ChatMessageKind::Count));
    EXPECT_EQ(subRows[0x3A], static_cast<size_t>(SkillsKind::Count));
    std::set<uint8_t> named;
    for (uint8_t id : kFilledIds)
        EXPECT_TRUE(named.insert(id).second) << std::hex << int{id} << " named twice";
    for (const auto& [id, reason] : holdingNothing())
        EXPECT_TRUE(named.insert(id).second) << std::hex << int{id} << " named twice";
    for (uint8_t id : named) {
        EXPECT_EQ(PacketRoleOf(id), PacketRole::Handled) << std::hex << int{id};
        for (const std::vector<Source>* list : {&sources(), &subCommandSources()})
            for (const Source& s : *list)
                EXPECT_NE(s.id, id) << std::hex << int{id} << " has a source: " << s.what;
    }
}

TEST(HeldBudgetRefusal, ThePlayersOwnThingsAreMadeWhenTheWorldHoldsAllItMay)
{
    worldfuzz::startClientOnce();
    worldfuzz::enterWorld(0);
    const auto apply = [](const Bytes& packet) { worldfuzz::applyPacket(packet.data(), packet.size()); };
    for (uint32_t i = 0; CObjectManager::RoomForObject(); ++i)
        apply(Pkt(0x1A).u32(0x40200000 + i).u16(0x0EED).u16(kX).u16(kY).u8(0).done());
    const struct {
        const char* what;
        Bytes packet;
        uint32_t serial;
    } rows[] = {
        {"an item the player puts on", Pkt(0x2E).u32(0x40300001).u16(0x1517).u8(0).u8(5).u32(kPlayer).u16(0).done(),
         0x40300001},
        {"an item put in the player's open backpack",
         Pkt(0x25).u32(0x40300002).u16(0x0EED).u8(0).u16(1).u16(50).u16(60).u32(kBackpack).u16(0).done(), 0x40300002},
        {"an item worn, told with the player's mobile",
         Pkt(0x78).u32(kPlayer).u16(400).u16(kX).u16(kY).u8(0).u8(0).u16(0x83EA).u8(0).u8(1).u32(0x40300003)
             .u16(0x1517).u8(6).u32(0).done(),
         0x40300003},
        {"an item the player held, its drop refused", Pkt(0x27).u8(0).done(), 0x40300004},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.packet[0] == 0x27) {
            World().pickUpPending = true;
            World().pickUp = PickUpRecord{};
            World().pickUp.serial = row.serial;
            World().pickUp.graphic = 0x0EED;
            World().pickUp.container = kBackpack;
        }
        apply(row.packet);
        EXPECT_NE(CObjectManager::FindObject(row.serial), nullptr);
    }
    // Another's things are still refused.
    apply(Pkt(0x2E).u32(0x40300010).u16(0x1517).u8(0).u8(5).u32(kNeighbour).u16(0).done());
    EXPECT_EQ(CObjectManager::FindObject(0x40300010), nullptr);
    worldfuzz::leaveWorld();
}

TEST(HeldBudgetRefusal, ABoardMessageRefusedForWantOfRoomEndsTheRequestItAnswers)
{
    worldfuzz::startClientOnce();
    worldfuzz::enterWorld(0);
    fillEveryWindow();
    BulletinBoardPacket answer;
    answer.sub = kBoardMessageBody;
    answer.message.board = kBackpack;
    answer.message.message = kBackpack;
    Game().boardRequestPending = true;
    ApplyBulletinBoard(answer);
    EXPECT_FALSE(Game().boardRequestPending) << "the board's next message could never be asked for";
    worldfuzz::leaveWorld();
}

TEST(HeldBudgetRefusal, PastTheMostTextsTheOldestGoAndTheNewestStays)
{
    worldfuzz::startClientOnce();
    worldfuzz::enterWorld(0);
    const uint32_t sent = CBarkGump::kMaxTexts + 88;
    for (uint32_t i = 0; i < sent; ++i) {
        const Bytes line = Pkt(0x1C).u32(0xFFFFFFFF).u16(0).u8(0).u16(0x3B2).u16(3).field("System", 30)
                               .text0("line " + std::to_string(i)).done();
        worldfuzz::applyPacket(line.data(), line.size());
    }
    std::set<std::u16string> shown;
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (auto* text = dynamic_cast<CBarkGump*>(g); text != nullptr && !g->closing)
            shown.insert(text->WideText());
    EXPECT_LE(shown.size(), CBarkGump::kMaxTexts);
    const std::string newest = "line " + std::to_string(sent - 1);
    EXPECT_EQ(shown.count(std::u16string(newest.begin(), newest.end())), 1u) << "the newest line";
    EXPECT_EQ(shown.count(u"line 0"), 0u) << "the oldest line";
    worldfuzz::leaveWorld();
}

TEST(HeldBudgetRefusal, AWindowRefusedForWantOfRoomIsAnsweredAsItsCloseWouldBe)
{
    worldfuzz::startClientOnce();
    worldfuzz::enterWorld(0);
    fillEveryWindow();
    testsupport::FakePacketSink server;
    CPacketSink* const connection = MainConnection();
    SetMainConnection(&server);
    const std::string gumpLayout = "{resizepic 0 0 5054 200 100}";
    const struct {
        const char* what;
        Bytes packet;
        const char* answer;
    } rows[] = {
        {"a trade: cancelled",
         Pkt(0x6F).u8(0).u32(kNeighbour).u32(0x40000500).u32(0x40000501).u8(1).text0("Trader").done(),
         "6F00110140000500000000000000000000"},
        {"a picker: no choice", Pkt(0x7C).u32(0x40000600).u16(7).u8(1).raw("q").u8(1).u16(0).u16(0).u8(1).raw("e").done(),
         "7D400006000007000000000000"},
        {"a text query: cancelled",
         Pkt(0xAB).u32(0x40000700).u16(9).u16(1).raw("q").u8(1).u8(1).u32(20).u16(1).raw("d").done(),
         "AC000D40000700000900000100"},
        {"a server gump: closed",
         Pkt(0xB0).u32(0x40000800).u32(0x77).u32(0).u32(0).u16(static_cast<uint32_t>(gumpLayout.size() + 1))
             .text0(gumpLayout).u16(0).done(),
         "B100174000080000000077000000000000000000000000"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        server.packets.clear();
        worldfuzz::applyPacket(row.packet.data(), row.packet.size());
        std::string sent;
        for (const Bytes& packet : server.packets)
            sent += testsupport::hex(packet);
        EXPECT_EQ(sent, row.answer) << "the server waits for its answer";
    }
    SetMainConnection(connection);
    worldfuzz::leaveWorld();
}

TEST(HeldBudgetRefusal, WhatTheWorldShowsTakesNoWindowsRoomAndStandsUnderTheWindows)
{
    worldfuzz::startClientOnce();
    worldfuzz::enterWorld(0);
    // A storm and effects at the player's feet, then windows until none has room.
    std::vector<CGump*> drops;
    for (int i = 0; i < 70; ++i) {
        WeatherDisplayServices().CreateParticle(false, 10 + i, 20);
        drops.push_back(CGumpManager::First());
    }
    for (int i = 0; i < 50; ++i) {
        const Bytes effect = longestEffect(2);
        worldfuzz::applyPacket(effect.data(), effect.size());
    }
    fillEveryWindow();
    size_t windows = 0, effects = 0;
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling()) {
        if (g->closing || g->IsBarkGump() != 0)
            continue;
        effects += g->IsMissileGump() != 0 ? 1 : 0;
        windows += CGumpManager::StandsInTheWorld(g) ? 0 : 1;
    }
    EXPECT_EQ(effects, 50u);
    EXPECT_EQ(windows, CGumpManager::kMaxWindows) << "the windows have all their room";
    for (CGump* drop : drops)
        EXPECT_TRUE(CGumpManager::StandsInTheWorld(drop)) << "a drop is drawn under the windows";
    worldfuzz::leaveWorld();
}

TEST(HeldBudgetRefusal, WhatThePlayerAskedForOpensWhenTheServerHasOpenedEveryWindowItMay)
{
    worldfuzz::startClientOnce();
    worldfuzz::enterWorld(0);
    constexpr uint32_t kBank = 0x40000900, kChest = 0x40000010;
    const auto apply = [](const Bytes& packet) { worldfuzz::applyPacket(packet.data(), packet.size()); };
    apply(Pkt(0x2E).u32(kBank).u16(0x0E75).u8(0).u8(29).u32(kPlayer).u16(0).done());
    // The backpack's window, open since the player entered, is closed to be opened again.
    CGumpManager::DestroyGump(CGumpManager::FindGumpForObject(CObjectManager::FindObject(kBackpack), 0, 0,
                                                              CGumpManager::First(), 0));
    fillEveryWindow();
    const struct {
        const char* what;
        std::function<void()> ask;
        Bytes packet;
        bool opens;
    } rows[] = {
        {"his backpack", [] {}, Pkt(0x24).u32(kBackpack).u16(0x3C).done(), true},
        {"his bank box", [] {}, Pkt(0x24).u32(kBank).u16(0x3C).done(), true},
        {"his paperdoll", [] {}, Pkt(0x88).u32(kPlayer).field("Me", 60).u8(0).done(), true},
        {"the neighbour's paperdoll, which the server sends", [] {},
         Pkt(0x88).u32(kNeighbour).field("Neighbour", 60).u8(0).done(), false},
        {"a chest on the ground, which the server sends", [] {}, Pkt(0x24).u32(kChest).u16(0x3C).done(), false},
        {"the chest once he used it", [] { CObjectManager::DoubleClick(CObjectManager::FindObject(kChest)); },
         Pkt(0x24).u32(kChest).u16(0x3C).done(), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        row.ask();
        const size_t before = openWindows();
        apply(row.packet);
        EXPECT_EQ(openWindows(), before + (row.opens ? 1 : 0));
    }
    // A page call the player asked for is taken (its caller marked) though its details have no room.
    testsupport::PageCallFields call;
    call.mobileSerial = kNeighbour;
    apply(testsupport::PageQueueCallBytes(call));
    EXPECT_EQ(Game().pageTarget, kNeighbour);
    EXPECT_EQ(CurrentPageCall().callId, call.callId);
    worldfuzz::leaveWorld();
}

TEST(HeldBudgetRefusal, WhatTheServerPutsInThePlayersPackLeavesHisOwnWindowsTheirRoom)
{
    worldfuzz::startClientOnce();
    worldfuzz::enterWorld(0);
    fillEveryWindow();
    // The server fills his pack with books and opens each, as many as the reserve holds.
    const auto apply = [](const Bytes& packet) { worldfuzz::applyPacket(packet.data(), packet.size()); };
    for (uint32_t i = 0; i < CGumpManager::kPlayersOwnWindows; ++i) {
        const uint32_t book = 0x40020000 + i;
        apply(Pkt(0x25).u32(book).u16(0x0FF0).u8(0).u16(1).u16(50).u16(60).u32(kBackpack).u16(0).done());
        apply(Pkt(0x93).u32(book).u8(0).u8(0).u16(1).field("T", 60).field("A", 30).done());
    }
    const size_t before = openWindows();
    apply(Pkt(0x88).u32(kPlayer).field("Me", 60).u8(0).done());
    EXPECT_EQ(openWindows(), before + 1) << "his paperdoll";
    worldfuzz::leaveWorld();
}

TEST(HeldBudgetRefusal, ADeathToldAgainWhileTheViewDarkensLooksForNoSongFile)
{
    worldfuzz::startClientOnce();
    worldfuzz::enterWorld(0);
    const auto lookedFor = [] { return MusicManager::CurrentState().filesLookedFor; };
    const Bytes death = Pkt(0x2C).u8(0).done();
    worldfuzz::applyPacket(death.data(), death.size());
    const int afterOne = lookedFor();
    ASSERT_GT(afterOne, 0) << "the death song is asked for";
    for (int i = 0; i < 500; ++i)
        worldfuzz::applyPacket(death.data(), death.size());
    EXPECT_EQ(lookedFor(), afterOne) << "each death told again searched the folders";
    EXPECT_TRUE(GraphicManager::DeathFadeRunning());
    // Once the view has darkened, the next death asks for the song again.
    GraphicManager::SetDeathFadeStep(0);
    worldfuzz::applyPacket(death.data(), death.size());
    EXPECT_GT(lookedFor(), afterOne);
    worldfuzz::leaveWorld();
}

// A row that only declares floods nothing: every packet a sub-command row sends is read by the
// client's own decoder, none refused or passed over, and a skills row names skills of the table.
TEST(HeldBudgetTable, EachSubCommandRowsPacketsAreReadAndNotRefused)
{
    for (const Source& s : subCommandSources()) {
        for (uint32_t i = 0; i < std::min<uint32_t>(s.times, 256); ++i) {
            const Bytes bytes = s.packet(i);
            if (bytes[0] != s.id)
                continue; // what the row makes first, for the packet to act on
            PacketIn in = OpenPacket(bytes.data(), bytes.size());
            bool decoded = false;
            std::string skillsOutside;
            if (s.id == 0xBF) {
                ExtendedCommandPacket out;
                decoded = DecodeExtendedCommand(in, out);
            } else if (s.id == 0xB2) {
                ChatMessagePacket out;
                decoded = DecodeChatMessage(in, out);
            } else if (s.id == 0x3A) {
                SkillsPacket out;
                decoded = DecodeSkills(in, out);
                for (const SkillsPacket::Row& row : out.rows)
                    if (row.number == 0 || row.number > kSkillRows)
                        skillsOutside += " " + std::to_string(row.number);
                if (decoded && SkillsKindOf(out.kind) != SkillsKind::Names && SkillsKindOf(out.kind) != SkillsKind::OneChange &&
                    out.rows.empty())
                    skillsOutside += " (no rows)";
            } else {
                ADD_FAILURE() << "no decoder named for 0x" << std::hex << int{s.id};
            }
            const bool read = decoded && in.payload.ok() && in.refusal == nullptr && !in.quiet;
            EXPECT_TRUE(read)
                << s.what << ", packet " << i << ": " << (in.refusal != nullptr ? in.refusal : in.quiet ? "passed over" : "not read");
            EXPECT_TRUE(skillsOutside.empty()) << s.what << ", packet " << i << ": skills outside the table:" << skillsOutside;
            if (!read || !skillsOutside.empty())
                break; // one line a row

        }
    }
}
