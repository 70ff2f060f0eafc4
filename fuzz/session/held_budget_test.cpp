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
#include "tests/support/handled_packet_sources.h"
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

using Source = testsupport::PacketSource;
using testsupport::FilledPacket;
using testsupport::LongestEffect;

constexpr uint32_t kPlayer = testsupport::kSourcePlayer, kNeighbour = testsupport::kSourceNeighbour,
                   kBackpack = testsupport::kSourceBackpack;
constexpr uint16_t kX = testsupport::kSourceX, kY = testsupport::kSourceY;

const std::vector<Source>& sources()
{
    return testsupport::ServerPacketSources();
}

const std::vector<Source>& subCommandSources()
{
    return testsupport::SubCommandPacketSources();
}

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

/** The bytes of the object pools' slots: kept for the next objects once made, never given back. */
int64_t pooledBytes()
{
    const auto bytes = [](PoolCounts counts, size_t slot) {
        return static_cast<int64_t>(counts.made * (slot + sizeof(void*)));
    };
    return bytes(StaticPoolCounts(), sizeof(CObj)) + bytes(DynamicPoolCounts(), sizeof(CDynamicObj));
}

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
            const std::vector<uint8_t>& filledIds = testsupport::FilledPacketIds();
            const bool filledId = std::find(filledIds.begin(), filledIds.end(), id) != filledIds.end();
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
        row.source != nullptr ? row.source->packet : [id = row.id](uint32_t i) { return FilledPacket(id, i); };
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
    for (uint8_t id : testsupport::FilledPacketIds())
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
        const Bytes effect = LongestEffect(2);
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
