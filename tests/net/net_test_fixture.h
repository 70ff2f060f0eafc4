/** @file A sandbox for the network tests: manual clock, recording boxes and gumps, fake sockets and resolver, clean connection state. */
#pragma once

#include "client/core/config_store.h"
#include "client/core/gump_services.h"
#include "client/net/client_sock.h"
#include "client/net/net_facilities.h"
#include "client/net/packet_dispatch.h"
#include "client/net/server_sessions.h"
#include "platform/platform.h"
#include "tests/core/report_sandbox.h"

#include "tests/support/core_service_fakes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nettest {

/** Records the message gumps shown. */
class RecordingGumps final : public GumpManagerServices {
public:
    CGump* ShowMessageGump(const char* text, CGump*, int, int, int) override
    {
        messages.emplace_back(text != nullptr ? text : "");
        return nullptr;
    }
    std::vector<std::string> messages;
};

/** The higher subsystems as the connection code sees them: each hook, when set, stands for its method. */
class HookedNetHost final : public NetHost {
public:
    std::function<void(const char* text)> systemMessage;
    std::function<void()> dropWorldForServerSwitch;
    std::function<int(const std::vector<SessionMenuItem>& items)> showSessionMenu;

    void SystemMessage(const char* text) override
    {
        if (systemMessage)
            systemMessage(text);
        else
            NetHost::SystemMessage(text);
    }
    void DropWorldForServerSwitch(std::function<void()> then) override
    {
        if (dropWorldForServerSwitch)
            dropWorldForServerSwitch();
        then();
    }
    void ShowSessionMenu(const std::vector<SessionMenuItem>& items, std::function<void(int)> chosen) override
    {
        // The user picks at once: the hook's answer, -1 for none.
        const int index = showSessionMenu ? showSessionMenu(items) : -1;
        if (index >= 0)
            chosen(index);
    }
};

/**
 * Every network test starts from nothing: no connections or records, the start-up handler table,
 * a manual clock, recorded boxes and gumps, and sockets that are fakes unless a test asks for
 * real ones (the loopback tests). The local host address is 10.0.0.7.
 */
class NetTest : public ::testing::Test {
protected:
    static constexpr uint32_t kLocalAddress = 0x0A000007;

    NetTest()
    {
        ResetConnectionState();
        DropMessageLine();
        ResetPacketHandlers();
        ResetUnknownPacketReport();
        ResetConfigStore();
        netHostSlot().install(&host);
        resolver.setLocalHostAddress(kLocalAddress);
        netFacilities().resolver = &resolver;
        netFacilities().makeTcpSocket = [this] {
            auto socket = std::make_unique<platform::FakeTcpSocket>();
            sockets.push_back(socket.get());
            socket->scriptConnect(nextConnectAnswers);
            nextConnectAnswers.clear();
            return socket;
        };
        SetGumpServices(&gumps);
    }

    ~NetTest() override
    {
        ResetConnectionState();
        DropMessageLine();
        ResetPacketHandlers();
        ResetNetFacilities();
        netHostSlot().reset();
        SetGumpServices(nullptr);
        ResetConfigStore();
        g_bInGame = false;
    }

    /** A connected, seeded connection made the client's way and made active, with its record. */
    CClientSock* connectActive(uint32_t address = 0x7F000001, uint16_t port = 2593)
    {
        CClientSock* connection = CreateConnection();
        EXPECT_EQ(connection->Connect(address, port), 1);
        SetActiveConnection(connection);
        AddServerSession(connection, nullptr);
        return connection;
    }
    platform::FakeTcpSocket* fakeOf(CClientSock* connection)
    {
        return static_cast<platform::FakeTcpSocket*>(connection->Socket());
    }

    testsupport::ReportSandbox sandbox;
    platform::ScopedPlatform platform;
    RecordingGumps gumps;
    HookedNetHost host;
    platform::FakeHostResolver resolver;
    /** Network notices (lost connection, ...) are shown nowhere. */
    testsupport::FakeSharedFunctions sharedFunctions;
    std::vector<platform::FakeTcpSocket*> sockets;
    std::vector<platform::NetStatus> nextConnectAnswers;
};

} // namespace nettest
