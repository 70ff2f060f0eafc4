/** @file The login lists applied to the login screens: the shard sort, refusals and notices, the relay's failures, tips and web pages. */
#include "client/core/config_store.h"
#include "client/core/file_manager.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/login/login_flow.h"
#include "client/gumps/login/login_list_screens.h"
#include "client/gumps/login/login_lists.h"
#include "client/gumps/login/login_screens.h"
#include "client/gumps/login/login_state.h"
#include "client/net/packet_table.h"
#include "client/session/login.h"
#include "tests/session/login_fixture.h"
#include "tests/net/net_test_fixture.h"
#include "tests/support/client_pieces.h"
#include "tests/support/journal_texts.h"
#include "tests/support/maker_fakes.h"
#include "tests/support/scripted_shard.h"
#include "tests/support/slot_check.h"
#include "tests/support/packet_handoff.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

/** System lines reach the journal only: no speech display is installed. */
const testsupport::SuiteDefaults kLoginListsDefaults("LoginLists_", {"system barks"});

using testsupport::Bytes;
using testsupport::ServerPacket;

// The constructor builds an install directory in the sandbox, starts the file manager, resets the
// login lists and state, and installs the login screens plus a message-gump maker that records
// notices. The destructor takes these down again.
class LoginLists_ : public nettest::NetTest {
protected:
    LoginLists_()
    {
        // The handlers save their numbers into the install's kz.cfg.
        const std::string hd = sandbox.dir().file("hd") + "/";
        // The install directory is created and its path stored in the key store before
        // FileManager::startup is called.
        std::filesystem::create_directories(hd);
        platform.keyStore().setString(FileManager::INSTALL_KEY, "ExePath", hd + "client");
        FileManager::startup();
        ResetLoginLists();
        ResetLoginState();
        testsupport::InstallLoginScreens(true);
        // Only gumps made with an OK button are recorded as notices. The maker returns no gump, so
        // the handlers go on without a real window.
        testsupport::InstallMessageGumpMaker([this](const char* text, CGump* owner, int okButton, int toMainMenu, int) {
            if (okButton != 0)
                notices.push_back({text, owner, toMainMenu});
            return nullptr;
        });
        TextManager::startup();
    }
    ~LoginLists_() override
    {
        // The windows the handlers opened (the tips) go with the test.
        CGumpManager::shutdown();
        TextManager::shutdown();
        CloseLoginScreens();
        testsupport::InstallMessageGumpMaker(nullptr);
        ResetLoginState();
        ResetLoginLists();
        FileManager::shutdown();
    }
    // The packet's raw bytes go to whichever handler is registered for its first byte, with no
    // socket in between.
    static void dispatch(const Bytes& packet) { testsupport::HandToHandler(packet); }

    /** A character list naming the first slot, with no cities. */
    static Bytes characterList(const std::string& first)
    {
        ServerPacket list(PKT_CharacterList);
        // The packet holds a count of 1, the first slot's 30-byte name and 30-byte second field,
        // then 240 zero bytes for four more empty 60-byte slots, then a city count of 0.
        list.u8(1).text(first, 30).text("", 30).bytes(Bytes(240, 0)).u8(0);
        return list.done();
    }
    /** The shard screens open now. */
    static int shardScreens()
    {
        // Only top-level gumps are walked, and only CThalMapGump instances are counted.
        int count = 0;
        for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
            if (dynamic_cast<CThalMapGump*>(g) != nullptr)
                ++count;
        return count;
    }

    // Notice keeps what the maker was given: the text, the owning gump, and whether the notice
    // leads to the main menu.
    struct Notice {
        std::string text;
        CGump* owner;
        int toMainMenu;
    };
    std::vector<Notice> notices;
    testsupport::ScopedSystemLineFont systemFont;
    testsupport::JournalTexts texts;
};

TEST_F(LoginLists_, ShardListCountsAndNamesAreBoundedAndShown)
{
    InstallLoginHandlers();
    connectActive();
    // count is the number written in the header, present is how many entries the packet really
    // carries, and read is how many the handler must keep.
    struct Case {
        uint16_t count;
        size_t present;
        size_t read;
    } cases[] = {
        {300, 44, 44},    // only the count's low byte is used
        {0x85, 140, 127}, // a low byte above 127 is clamped
        {5, 2, 2},        // never past the packet
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // The entry names are longer than 15 characters and must come back cut to 15.
        dispatch(testsupport::NumberedShardList(c.count, c.present, "A name far longer than fifteen"));
        ASSERT_EQ(TheLoginLists().shards.size(), c.read);
        EXPECT_EQ(TheLoginLists().shards[0].name, "A name far long");
        EXPECT_EQ(TheLoginLists().shardOrder.size(), c.read);
        ASSERT_EQ(screenLists().shards.size(), c.read) << "the shard screen lists them";
        EXPECT_EQ(screenLists().shards[0].name, "A name far long");
    }
    EXPECT_EQ(NextLoginKey, 0x22);
    // Three lists were dispatched, yet only one shard screen stands: each new list replaces the
    // previous screen.
    EXPECT_EQ(shardScreens(), 1) << "each list opens its shard screen in place of the last one's";

    // An index whose low byte is negative as a signed byte lists as its negation with value 995.
    ServerPacket p(PKT_ServerList);
    // The index 0x0085 has the low byte 0x85, which is -123 as a signed byte, so its negation
    // lists as 123.
    p.u8(0).u16(1).u16(0x0085).text("Odd", 32).u8(0).u8(0).u32(0);
    dispatch(p.done());
    EXPECT_EQ(TheLoginLists().shards[0].listId, 123);
    EXPECT_EQ(TheLoginLists().shards[0].listValue, 995);
    ASSERT_EQ(screenLists().shards.size(), 1u);
    EXPECT_EQ(screenLists().shards[0].id, 123);
    EXPECT_EQ(screenLists().shards[0].colour, 995);

    // No shard: the servers are down and the connection closes once.
    dispatch(testsupport::NumberedShardList(0, 0));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text, "The Tavorn Vevovo servers are currently down.  Please try again in a few moments.");
    EXPECT_EQ(ActiveConnection(), nullptr);
}

TEST_F(LoginLists_, DistancesAndTheSortNeverPickAZoneOf50)
{
    // A distance wraps around 24 zones: from -10 to 10 the plain gap is 20, and 24 - 20 = 4.
    EXPECT_EQ(ShardDistance(3, 1), 2);
    EXPECT_EQ(ShardDistance(-10, 10), 4) << "around the date line";
    EXPECT_EQ(ShardDistance(0, 0), 0);

    // Four shards at zones 5, 50, 0 and 0, each with its distance from zone 0. The zone-50 shard
    // is marked to skip.
    std::vector<ShardEntry> shards(4);
    const int8_t zones[] = {5, 50, 0, 0};
    std::vector<bool> skip;
    for (size_t i = 0; i < shards.size(); ++i) {
        shards[i].timeZone = zones[i];
        shards[i].distance = ShardDistance(zones[i], 0);
        skip.push_back(zones[i] == 50);
    }
    std::vector<size_t> order{0, 1, 2, 3};
    // SortShardOrder reorders order in place; shards and skip are only read.
    SortShardOrder(shards, skip, order);
    // Position 0 takes shard 2 (ties keep the earlier); position 1 takes shard 3, pushing the
    // zone-50 shard back; it is never picked, so it only moves by swaps.
    EXPECT_EQ(order, (std::vector<size_t>{2, 3, 0, 1}));
}

TEST_F(LoginLists_, CharacterListsCitiesAndTheCombinedList)
{
    InstallLoginHandlers();
    connectActive();
    ServerPacket list(PKT_CharacterList);
    // The first slot's name fills all 30 bytes with 'N'. Four more empty slots follow, then two
    // cities, each an index byte and two 31-byte texts.
    list.u8(1).text(std::string(30, 'N'), 30).text("pw", 30);
    for (int i = 0; i < 4; ++i)
        list.text("", 30).text("", 30);
    list.u8(2).u8(7).text("Brindle", 31).text("The Green", 31).u8(9).text("Farwater", 31).text("The Docks", 31);
    dispatch(list.done());
    // A 30-byte field keeps at most 29 characters.
    EXPECT_EQ(TheLoginLists().characters[0].name, std::string(29, 'N')) << "cut to 29 characters";
    ASSERT_EQ(TheLoginLists().cities.size(), 2u);
    // A city's text joins its city and area with ": ".
    EXPECT_EQ(TheLoginLists().cities[0].text, "Brindle: The Green");
    EXPECT_EQ(TheLoginLists().cities[1].index, 9);
    ASSERT_NE(loginState().characterScreen, nullptr) << "the character screen opened";
    EXPECT_EQ(loginState().characterScreen->count, 1);
    EXPECT_EQ(screenLists().cityIndexes, (std::vector<uint8_t>{7, 9}));
    // No profession screen opens while the list has a character.
    EXPECT_EQ(loginState().profession, nullptr);

    ServerPacket empty(PKT_CharacterList);
    // Zero characters, 300 zero bytes for the slots, and zero cities: the handler must start
    // character creation.
    empty.u8(0).bytes(Bytes(300, 0)).u8(0);
    dispatch(empty.done());
    EXPECT_NE(loginState().profession, nullptr) << "no character: creation starts";

    // 0x81 before the relay: names ending in digits carry the time zone; cities stay grouped.
    const int before = shardScreens();
    ServerPacket combined(PKT_CharacterAndServerList);
    // The second byte becomes NextLoginKey, then come 300 bytes of empty slots and a shard count
    // of 2. Each shard is an index byte plus a 16-byte name.
    combined.u8(0).u8(0x33).bytes(Bytes(300, 0)).u8(2);
    combined.u8(4).text("Lowlands 1", 16).u8(6).text("Far Isles -8", 16);
    combined.u8(3);
    combined.u8(0).text("Brindle", 31).text("Green", 31).u8(1).text("Brindle", 31).text("Mill", 31);
    combined.u8(2).text("Farwater", 31).text("Docks", 31);
    dispatch(combined.done());
    const LoginLists& lists = TheLoginLists();
    ASSERT_EQ(lists.shards.size(), 2u);
    // A trailing number in the name ("-8") is taken off the name and becomes the time zone.
    EXPECT_EQ(lists.shards[1].name, "Far Isles");
    EXPECT_EQ(lists.shards[1].timeZone, -8);
    EXPECT_EQ(lists.shards[1].index, 6);
    EXPECT_TRUE(lists.shardChoice);
    EXPECT_EQ(NextLoginKey, 0x33);
    ASSERT_EQ(lists.cities.size(), 3u);
    // The groups may be reordered, so the test finds where the Brindle group landed instead of
    // assuming its position.
    const size_t brindle = lists.cities[0].city == "Brindle" ? 0 : 1;
    EXPECT_EQ(lists.cities[brindle].area, "Green");
    EXPECT_EQ(lists.cities[brindle + 1].area, "Mill") << "a group keeps its entries' order";
    EXPECT_EQ(shardScreens(), before + 1) << "the shard screen opened";
}

TEST_F(LoginLists_, RefusalsErrorsAndPopupsByReason)
{
    InstallLoginHandlers();
    connectActive();
    // A character error arriving before any character screen exists must raise no notice.
    dispatch({PKT_CharacterError, 2});
    EXPECT_TRUE(notices.empty()) << "no character screen: ignored";
    dispatch(characterList("Ann"));
    CLoginGump* screen = loginState().characterScreen;
    ASSERT_NE(screen, nullptr);
    // Reason 77 is outside the known ones; CharacterErrorText still gives the text that must be
    // shown.
    for (uint8_t reason : {0, 1, 2, 3, 4, 77}) {
        dispatch({PKT_CharacterError, reason});
        EXPECT_EQ(notices.back().text, CharacterErrorText(reason));
        EXPECT_EQ(notices.back().owner, screen) << "the character screen owns it";
    }
    EXPECT_EQ(screen->visible, 0) << "hidden behind its notice";

    // Popup 1 removes the selected slot. With DefaultChar at 0 the selection cannot step back, and
    // it stays 0.
    DefaultChar = 0;
    dispatch({PKT_PopupMessage, 1});
    EXPECT_EQ(notices.back().text, "This character does not exist anymore.  You will have to recreate it.");
    EXPECT_EQ(screen->count, 0) << "the slot is removed";
    EXPECT_EQ(DefaultChar, 0) << "the selection stays at 0";
    // From 2 the selection steps back one, to 1.
    DefaultChar = 2;
    dispatch({PKT_PopupMessage, 1});
    EXPECT_EQ(DefaultChar, 1);
    dispatch({PKT_PopupMessage, 7});
    EXPECT_EQ(notices.back().text,
              "You have been idle for too long.  If you do not do anything in the next minute, you will be logged out.");
    // With the character screen closed, popup 0 still raises its notice, and this one leads to the
    // main menu.
    CloseCharacterScreen();
    dispatch({PKT_PopupMessage, 0});
    EXPECT_EQ(notices.back().text, "You entered an incorrect password.  Closing...");
    EXPECT_EQ(notices.back().toMainMenu, 1);
}

TEST_F(LoginLists_, RelayToAFullShardOrADeadServer)
{
    InstallLoginHandlers();
    CClientSock* login = connectActive();
    // The session's shardName is the name used in the "is full" notice.
    FindServerSession(login)->shardName = "Brindle";
    const size_t before = sockets.size();
    // Address 0 means the shard is full: no socket is made, and the login ends with a notice that
    // stays on the login screens.
    dispatch(ServerPacket(PKT_RelayToGameServer).u32(0).u16(2593).u32(9).done());
    EXPECT_EQ(sockets.size(), before) << "address 0 never connects";
    // At the login screens the player is told so by a notice, and the login ends there.
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices.back().text, "Brindle is full.");
    EXPECT_EQ(notices.back().toMainMenu, 0);
    EXPECT_EQ(Connections().stayConnected, 0) << "the closed login is no loss to reconnect";

    // Three refused tries: the player is told, and a clean unconnected main connection stays.
    login = connectActive();
    // Each socket this factory makes fails its connect and is recorded in sockets, so the number
    // of tries can be counted.
    auto refused = [this] {
        auto socket = std::make_unique<platform::FakeTcpSocket>();
        socket->scriptConnect({platform::NetStatus::Error});
        sockets.push_back(socket.get());
        return socket;
    };
    netFacilities().makeTcpSocket = refused;
    const size_t tries = sockets.size();
    dispatch(ServerPacket(PKT_RelayToGameServer).u32(0x0A000009).u16(2594).u32(9).done());
    // The relay tries three times and then gives up.
    EXPECT_EQ(sockets.size() - tries, 3u);
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices.back().text, "The client could not attach to the game server. It must have been taken "
                                   "down, please wait a few minutes and try again.");
    EXPECT_EQ(notices.back().toMainMenu, 1);
    ASSERT_NE(ActiveConnection(), nullptr);
    // After the failure a new, unconnected connection replaces the login one and the relay count
    // drops to 0.
    EXPECT_NE(ActiveConnection(), login);
    EXPECT_FALSE(ActiveConnection()->HasSocket());
    EXPECT_EQ(Connections().relayed, 0);

    // A game server that never answers: each try gives up after its time-out, from the loop, and
    // after the third the player is told as before; nothing waited meanwhile.
    netFacilities().makeTcpSocket = [] { return std::make_unique<platform::FakeTcpSocket>(); };
    login = connectActive();
    // stayConnected is set only to check that the failure clears it.
    Connections().stayConnected = 1;
    int made = 0;
    // These sockets report WouldBlock on every connect poll, so they never connect within the
    // test.
    netFacilities().makeTcpSocket = [&made] {
        ++made;
        auto socket = std::make_unique<platform::FakeTcpSocket>();
        socket->scriptConnect(std::vector<platform::NetStatus>(1000, platform::NetStatus::WouldBlock));
        return socket;
    };
    notices.clear();
    dispatch(ServerPacket(PKT_RelayToGameServer).u32(0x0A000009).u16(2594).u32(9).done());
    // The relay makes only the first socket and returns without waiting; later tries start from
    // PollServerSessions.
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(Connections().relayed, 1);
    const uint32_t startTick = platform.clock().tickCount();
    // Each round polls, moves the clock past one time-out and polls again, which fails that try
    // and starts the next: 3 rounds, 3 tries.
    for (int i = 0; i < 3; ++i) {
        PollServerSessions();
        platform.clock().advance(kConnectTimeoutMs);
        PollServerSessions();
    }
    EXPECT_EQ(made, 3);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices.back().toMainMenu, 1);
    EXPECT_EQ(Connections().relayed, 0);
    EXPECT_EQ(Connections().stayConnected, 0);
    EXPECT_TRUE(ServerSessions().empty());
    // Only the test moved the clock, by exactly three time-outs, so the client never waited inside
    // a call.
    EXPECT_EQ(platform.clock().tickCount() - startTick, 3 * kConnectTimeoutMs);
}

TEST_F(LoginLists_, TipsNoticesAndWebPages)
{
    InstallLoginHandlers();
    // kind, number and the declared length are written as given; the text follows without a
    // terminator.
    auto tip = [](uint8_t kind, uint32_t number, uint16_t length, const std::string& text) {
        return ServerPacket(PKT_TipNotice).u8(kind).u32(number).u16(length).bytes(Bytes(text.begin(), text.end())).done();
    };
    // Kind 1 stores its number in CurrentVer.
    dispatch(tip(1, 42, 4, "news"));
    EXPECT_EQ(CurrentVer, 42);
    // Kind 0 stores its number in LastTip; the declared length of 500 exceeds the text actually
    // sent.
    dispatch(tip(0, 7, 500, "First line\rSecond line"));
    EXPECT_EQ(LastTip, 7);
    // Lines split on '\r'. A trailing "\r\n" ends the last line without adding an empty one.
    EXPECT_EQ(SplitTipLines("First line\rSecond line"), (std::vector<std::string>{"First line", "Second line"}));
    EXPECT_EQ(SplitTipLines("Line\rA"), (std::vector<std::string>{"Line", "A"})) << "a one-character last line is kept";
    EXPECT_EQ(SplitTipLines("A"), (std::vector<std::string>{"A"}));
    EXPECT_EQ(SplitTipLines("Line\r\n"), (std::vector<std::string>{"Line"})) << "a closing line end adds no line";

    // The ftp address starts nothing; only the https page spawns xdg-open.
    dispatch(ServerPacket(PKT_OpenWebPage).text0("ftp://files.example.net").done());
    dispatch(ServerPacket(PKT_OpenWebPage).text0("https://www.example.net/news").done());
    const auto spawns = platform.processes().spawns();
    ASSERT_EQ(spawns.size(), 1u) << "only web addresses open";
    EXPECT_EQ(spawns[0].argv, (std::vector<std::string>{"xdg-open", "https://www.example.net/news"}));
    // Each page starts a browser: the server's pages open a few seconds apart, those between passed over.
    const struct {
        uint32_t afterMs;
        size_t started;
    } pages[] = {{0, 1}, {4999, 1}, {1, 2}, {100, 2}, {60000, 3}};
    for (const auto& page : pages) {
        platform.clock().advance(page.afterMs);
        dispatch(ServerPacket(PKT_OpenWebPage).text0("https://www.example.net/more").done());
        EXPECT_EQ(platform.processes().spawns().size(), page.started) << page.afterMs << " ms later";
    }
}

} // namespace
