// What the client holds for each kind of thing a server can make it create and keep, however
// often the server sends the largest packet of that kind: the client in a world, as the session
// fuzz targets run it.
#include "fuzz/session/client_in_world.h"

#include "client/core/app.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/game/bark_gump.h"
#include "client/gumps/game/page_queue_gump.h"
#include "client/net/packets_windows.h"
#include "client/session/windows.h"
#include "client/world/game_state.h"
#include "client/world/object_manager.h"
#include "client/world/world_objects.h"
#include "tests/support/gump_harness.h"
#include "tests/support/packet_writer.h"
#include "tests/support/page_queue_packets.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using testsupport::Bytes;
using testsupport::Pkt;

constexpr uint32_t kPlayer = 0x101, kNeighbour = 0x202, kBackpack = 0x40000001;
constexpr uint16_t kX = 30, kY = 24;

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
    const char* what;
    std::function<Bytes(uint32_t)> packet;
    uint32_t times;
};

/** Every kind of thing a server can make the client keep, with its largest packet and how often it is sent. */
const std::vector<Source>& sources()
{
    static const std::vector<Source> all = {
        // Windows: each packet asks for one more.
        {"object pickers", [](uint32_t i) { return largestPicker(i, true); }, 320},
        {"string pickers", [](uint32_t i) { return largestPicker(i, false); }, 320},
        {"text queries",
         [](uint32_t i) {
             return Pkt(0xAB).u32(0x40000000 + i).u16(1).u16(30000).raw(std::string(30000, 'q')).u8(1).u8(1)
                 .u32(255).u16(30000).raw(std::string(30000, 'd')).done();
         },
         320},
        {"hue pickers", [](uint32_t i) { return Pkt(0x95).u32(0x40000000 + i).u16(0).u16(0x0FAB).done(); }, 320},
        {"signs of no object",
         [](uint32_t) {
             return Pkt(0x8B).u32(0).u16(0x0BD2).u16(30000).raw(std::string(29999, 's')).u8(0).u16(2).text0("x").done();
         },
         320},
        {"sequence notices", [](uint32_t) { return Pkt(0x7B).u8(1).done(); }, 320},
        {"server windows",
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
        {"fixed effects", [](uint32_t) { return longestEffect(2); }, 3000},
        {"moving effects", [](uint32_t) { return longestEffect(0); }, 3000},
        // Text lines: the journal, the system texts, the texts over one speaker.
        {"system lines in bytes", [](uint32_t) { return longestSpeech(0x1C, 0xFFFFFFFF, 0); }, 400},
        {"system lines in units", [](uint32_t) { return longestSpeech(0xAE, 0xFFFFFFFF, 0); }, 400},
        {"lasting texts over a neighbour", [](uint32_t) { return longestSpeech(0x1C, kNeighbour, 10); }, 200},
        {"texts of objects deleted between two ticks",
         [](uint32_t i) {
             return madeToldDeleted(i, 0x40020000, [](uint32_t item) { return longestSpeech(0x1C, item, 0); });
         },
         600},
        {"marks of objects deleted",
         [](uint32_t i) {
             return madeToldDeleted(i, 0x40030000, [](uint32_t item) { return Pkt(0xC4).u32(item).u8(1).done(); });
         },
         3 * 40000},
        // Answers the server asks for: queued to a send buffer of fixed size.
        {"version requests", [](uint32_t) { return Pkt(0xBD).done(); }, 3000},
        // Prompts: one at a time.
        {"prompts", [](uint32_t i) { return Pkt(0xC2).u32(kPlayer).u32(i).u32(0).raw("ENU").u8(0).u16(0).done(); }, 400},
        // Objects: on the ground at the player's feet, and in the player's backpack.
        {"items on the ground",
         [](uint32_t i) { return Pkt(0x1A).u32(0x40010000 + i).u16(0x0EED).u16(kX).u16(kY).u8(0).done(); }, 40000},
        {"mobiles each wearing an item on every layer",
         [](uint32_t i) {
             Pkt p(0x78);
             p.u32(0x1000 + i).u16(400).u16(kX).u16(kY).u8(0).u8(0).u16(0x83EA).u8(0).u8(1);
             for (uint32_t layer = 1; layer < 30; ++layer)
                 p.u32(0x40100000 + i * 32 + layer).u16(0x1517).u8(layer);
             return p.u32(0).done();
         },
         1200},
        {"items in a container",
         [](uint32_t i) {
             return Pkt(0x25).u32(0x40010000 + i).u16(0x0EED).u8(0).u16(1).u16(50).u16(60).u32(kBackpack).u16(0)
                 .done();
         },
         5000},
    };
    return all;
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

/** One source a test of its own: each takes seconds to a minute under the sanitizers. */
class HeldBudget : public testing::TestWithParam<size_t> {};

} // namespace

TEST_P(HeldBudget, TheLargestPacketSentManyTimesHoldsABoundedAmountAndLetsItAllGo)
{
    worldfuzz::startClientOnce();
    const Source& s = sources()[GetParam()];
    {
        const int64_t before = worldfuzz::heldBytes(), pooledBefore = pooledBytes();
        worldfuzz::enterWorld(0);
        const int64_t inWorld = worldfuzz::heldBytes();
        // Sent twice over: the second run adds next to nothing once the store has reached its bound.
        int64_t afterFirst = 0;
        for (uint32_t run = 0; run < 2; ++run) {
            for (uint32_t i = 0; i < s.times; ++i) {
                const Bytes packet = s.packet(run * s.times + i);
                ASSERT_LE(packet.size(), 0xFFFFu);
                worldfuzz::applyPacket(packet.data(), packet.size());
            }
            if (run == 0)
                afterFirst = worldfuzz::heldBytes();
        }
        const int64_t afterSecond = worldfuzz::heldBytes();
        EXPECT_LE(afterSecond - inWorld, worldfuzz::kHeldBytesBudget) << (afterSecond - inWorld) << " bytes";
        EXPECT_LE(afterSecond - afterFirst, (afterFirst - inWorld) / 8 + (int64_t{1} << 20))
            << "the first " << s.times << " held " << (afterFirst - inWorld) << " bytes, the next "
            << (afterSecond - afterFirst);
        worldfuzz::leaveWorld();
        // What the session held is let go with it (the object pools keep their slots for the next).
        const int64_t left = worldfuzz::heldBytes() - before - (pooledBytes() - pooledBefore);
        EXPECT_LE(left, int64_t{4} << 20) << "left held: " << left;
    }
}

INSTANTIATE_TEST_SUITE_P(EachSource, HeldBudget, testing::Range(size_t{0}, sources().size()),
                         [](const testing::TestParamInfo<size_t>& source) {
                             std::string name;
                             for (const char* c = sources()[source.param].what; *c != 0; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)) != 0)
                                     name += *c;
                                 else if (c[1] != 0)
                                     name += '_';
                             return name;
                         });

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
