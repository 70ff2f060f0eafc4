/** @file The real login screens, recorded text display, and a world with real sockets for the login and world handler tests. */
#pragma once

#include "client/core/config_store.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/game/speech_display.h"
#include "client/net/client_sock.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/login/login_flow.h"
#include "client/gumps/login/login_lists.h"
#include "client/gumps/login/login_state.h"
#include "client/net/net_facilities.h"
#include "client/net/packet_dispatch.h"
#include "client/net/server_sessions.h"
#include "client/render/text_manager.h"
#include "client/session/speech.h"
#include "client/session/walk_services.h"
#include "client/session/world.h"
#include "client/world/world_entry.h"
#include "client/session/login.h"
#include "client/world/walk.h"
#include "client/world/world_objects.h"
#include "tests/support/client_pieces.h"
#include "tests/support/core_service_fakes.h"
#include "tests/support/journal_texts.h"
#include "tests/support/gump_fixtures.h"
#include "tests/support/maker_fakes.h"
#include "tests/support/scripted_shard.h"
#include "tests/support/temp_dir.h"
#include "tests/support/terrain_fixtures.h"
#include "tests/world/world_test_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace nettest {

/**
 * The world of the world tests with the login and world handlers installed over real sockets:
 * the client's map is flat ground 64 cells square, its account "tester" / "secret".
 */
class LoginWorld : public testsupport::WorldTest {
protected:
    static constexpr uint32_t kLocalAddress = 0x0A000007;

    LoginWorld()
    {
        // Speech from the shard (the names of mobiles coming in sight among it) shows in the real
        // speech display: the window and text managers and the Unicode fonts.
        CGumpManager::startup();
        TextManager::startup();
        ResetConnectionState();
        DropMessageLine();
        ResetPacketHandlers();
        ResetUnknownPacketReport();
        ResetNetFacilities();
        netHostSlot().reset();
        resolver.setLocalHostAddress(kLocalAddress);
        netFacilities().resolver = &resolver;
        // Host names in the login configuration resolve through the network's resolver.
        configEffects.resolveHost = [](const char* host, uint32_t* addresses, int capacity) {
            platform::HostResolver* r = netFacilities().resolver;
            return r != nullptr ? r->resolve(host, addresses, capacity) : 0;
        };
        InstallLoginHandlers();
        InstallSpeechHandlers();
        InstallWorldObjectHandlers();
        testsupport::InstallWalkServices(true);
        testsupport::InstallLoginScreens(true);
        // The login screens' messages are recorded; no message gump is made.
        testsupport::InstallMessageGumpMaker([this](const char* text, CGump*, int okButton, int toMainMenu, int) {
            messages.push_back({text, okButton, toMainMenu});
            return nullptr;
        });
        ResetLoginLists();
        ResetLoginState();
        ResetWorldEntryState();
        ResetSpeechState();
        std::strcpy(AcctID, "tester");
        std::strcpy(AcctPassword, "secret");
        map.fillLand(0, 0, 63, 63, 0);
        map.open();
        Walk::State() = WalkState{};
    }
    ~LoginWorld() override
    {
        // The texts go before the objects they stand over.
        CGumpManager::shutdown();
        TextManager::shutdown();
        Walk::SetServices(nullptr);
        Walk::State() = WalkState{};
        CloseLoginScreens();
        testsupport::InstallMessageGumpMaker(nullptr);
        ResetConnectionState();
        DropMessageLine();
        ResetPacketHandlers();
        ResetNetFacilities();
        ResetConfigStore();
        ResetLoginLists();
        ResetLoginState();
        ResetWorldEntryState();
        ResetSpeechState();
        g_bInGame = false;
        map.close();
    }

    void pointAtLoginServer(uint16_t port)
    {
        LoginServers = LoginServerList{};
        LoginServers.count = 1;
        LoginServers.current = 0;
        LoginServers.entries[0].address = 0x7F000001;
        LoginServers.entries[0].port = port;
    }

    /**
     * Logs in to the shard with the first shard and character it lists and waits until the
     * script is done and `entered` holds. False (with the step it stopped at) when it did not get there.
     */
    ::testing::AssertionResult enterWorld(testsupport::ScriptedShard& shard, const std::function<bool()>& entered)
    {
        pointAtLoginServer(shard.loginPort());
        if (ConnectToLoginServer() != 1)
            return ::testing::AssertionFailure() << "no login connection";
        SendAccountLogin(AcctID, AcctPassword, 0);
        if (!exchange(shard, [&] { return shardsListed(); }))
            return ::testing::AssertionFailure() << shard.nextStep();
        const LoginLists& lists = TheLoginLists();
        SendSelectServer(lists.shards[lists.shardOrder[0]].index);
        if (!exchange(shard, [&] { return charactersListed(); }))
            return ::testing::AssertionFailure() << shard.nextStep();
        SendPlayCharacter(lists.characters[0].name.c_str(), "", 0);
        if (!exchange(shard, [&] { return shard.scriptDone() && entered(); }))
            return ::testing::AssertionFailure() << shard.nextStep();
        return ::testing::AssertionSuccess();
    }

    /** The shard list was shown: the login screens list its shards. */
    static bool shardsListed() { return !screenLists().shards.empty(); }
    /** The character list was shown: the login screens name its first character. */
    static bool charactersListed() { return !screenLists().characters[0].name.empty(); }

    /** Polls the client and pumps the shard until `done` holds (a bounded number of rounds). */
    static bool exchange(testsupport::ScriptedShard& shard, const std::function<bool()>& done)
    {
        return poll(done, [&] { shard.pump(); });
    }
    /** Polls the client (and runs `between` after each poll) until `done` holds; false after about 5 s. */
    static bool poll(const std::function<bool()>& done, const std::function<void()>& between = {})
    {
        for (int round = 0; round < 5000; ++round) {
            PollServerSessions();
            if (between)
                between();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return false;
    }

    testsupport::ScopedUnicodeFonts fonts{7, 12, 5};
    testsupport::ScopedSystemLineFont systemFont;
    /** A message of the login screens: a progress text (no OK button) or a notice. */
    struct Message {
        std::string text;
        int okButton;
        int toMainMenu;
    };
    /** The notices (messages with an OK button). */
    std::vector<Message> notices() const
    {
        std::vector<Message> out;
        for (const Message& m : messages)
            if (m.okButton != 0)
                out.push_back(m);
        return out;
    }
    std::vector<Message> messages;
    testsupport::JournalTexts texts;
    platform::FakeHostResolver resolver;
    testsupport::FakeConfigEffects configEffects;
    testsupport::TempDir mapDir;
    testsupport::WalkMap map{mapDir.path(), 8};
};

/**
 * The login world over one plain connection (an edit server's), active and in its game phase:
 * what the client sends is read back as it is.
 */
class PlainConnectionWorld : public LoginWorld {
protected:
    PlainConnectionWorld()
    {
        EditServerAddress = 0x7F000001;
        ChooseServer(0); // the login takes the edit server: its connections go plain
        netFacilities().makeTcpSocket = [this] {
            auto socket = std::make_unique<platform::FakeTcpSocket>();
            socket_ = socket.get();
            return socket;
        };
        connection = CreateConnection();
        connection->Connect(0x7F000001, 2593);
        connection->gamePhase = 1;
        SetActiveConnection(connection);
    }
    ~PlainConnectionWorld() override { EditServerAddress = 0; }

    /** The packets the client sent so far, cut by the length table. */
    std::vector<testsupport::Bytes> sent()
    {
        connection->Flush();
        return testsupport::SplitPackets(socket_->sent());
    }

    platform::FakeTcpSocket* socket_ = nullptr;
    CClientSock* connection = nullptr;
};

} // namespace nettest
