/** @file The whole client against the scripted shard through sockets that fail: refused, never answered, reset, short writes and failed sends, at each step from the main menu to the log-out. */
#include "tests/e2e/client_harness.h"

#include "client/core/app.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/message_gumps.h"
#include "client/gumps/login/login_flow.h"
#include "client/gumps/login/login_screens.h"
#include "client/gumps/login/login_state.h"
#include "client/net/client_sock.h"
#include "client/net/net_facilities.h"
#include "client/world/object_manager.h"
#include "platform/net/faulty_tcp_socket.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using platform::SocketFaults;

/** The open message gumps (progress, notices, questions of the login flow). */
std::vector<CWaitingGump*> openMessages()
{
    std::vector<CWaitingGump*> out;
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (auto* message = dynamic_cast<CWaitingGump*>(g); message != nullptr && !g->closing && g->visible != 0)
            out.push_back(message);
    return out;
}

bool shardScreenShown()
{
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (dynamic_cast<CThalMapGump*>(g) != nullptr && !g->closing)
            return true;
    return false;
}

/**
 * Where the player can go on: a message with its OK (or Cancel) waiting for him, the account
 * login, the shard or the character screen, or the world on a standing connection.
 */
std::string placeToGoOn()
{
    if (!openMessages().empty())
        return "a message: " + openMessages().back()->Text();
    if (g_bInGame)
        return ActiveConnection() != nullptr && ActiveConnection()->HasSocket() ? "the world" : "";
    if (loginState().characterScreen != nullptr && loginState().characterScreen->visible != 0)
        return "the character screen";
    if (shardScreenShown())
        return "the shard screen";
    if (loginState().acctLogin != nullptr && loginState().acctLogin->visible != 0)
        return "the account login";
    // Its fields hidden while a login waits for the login server: its buttons and Escape still act.
    if (loginState().mainMenu != nullptr && loginState().mainMenu->visible != 0 && CGumpManager::Modal() == nullptr)
        return "the main menu";
    return "";
}

/** The steps of the way from the main menu to the log-out, in order. */
enum class Step { MainMenu, ShardList, CharacterList, World, LogOut };

const char* stepName(Step step)
{
    switch (step) {
    case Step::MainMenu: return "main menu";
    case Step::ShardList: return "shard list";
    case Step::CharacterList: return "character list";
    case Step::World: return "world";
    case Step::LogOut: return "log-out";
    }
    return "";
}

/** One fault, put into the plan when the way reaches its step. */
struct Fault {
    std::string name;
    std::function<void(SocketFaults&)> inject;
};

struct Outcome {
    std::string stoppedAt;
    std::string endedAt;
    /** The longest a pass held the loop beyond the test's own step of the clock. */
    uint32_t longestStall = 0;
    int lostNotices = 0;
    int mostLostNoticesOpen = 0;
    int blockedCalls = 0;
    int faultsInjected = 0;
};

/**
 * One walk from the main menu to the log-out with the fault put in at `at`: each step acts once its
 * screen is up; after the fault the walk goes on as far as it can, and once nothing moves any more
 * the player presses Enter on any message left (its OK), and the run ends a little later.
 */
Outcome walk(Step at, const Fault& fault)
{
    testsupport::ShardSettings settings;
    settings.serveAgain = true;
    e2e::ClientRun client(settings);
    auto faults = std::make_shared<SocketFaults>();
    const auto sockets = netFacilities().makeTcpSocket;
    netFacilities().makeTcpSocket = [faults] {
        return std::make_unique<platform::FaultyTcpSocket>(platform::makeTcpSocket(), faults);
    };

    Outcome out;
    bool injected = false;
    const auto inject = [&](Step step) {
        if (step == at && !injected) {
            fault.inject(*faults);
            injected = true;
        }
    };
    int settle = 0;
    client.then("main menu", [&] { return loginState().acctLogin != nullptr && client.passes() > 5; }, [&] {
        inject(Step::MainMenu);
        client.type(u"secret\t");
        client.type(u"tester\r");
    });
    // From here on each step waits for its screen, or gives way once the fault ended the walk.
    // (The relay tries a game server that never answers three times, 10 s each: 750 passes.)
    const auto stuck = [&] { return injected && ++settle > 900; };
    client.then("shard list", [&] { return (client.shardRan("account-login") && shardScreenShown()) || stuck(); },
                [&] {
                    if (!shardScreenShown())
                        return;
                    inject(Step::ShardList);
                    client.click(150 + 74 + 4, 90 + 10 + 5);
                });
    client.then("character list",
                [&] { return (client.shardRan("game-login") && loginState().characterScreen != nullptr) || stuck(); },
                [&] {
                    if (loginState().characterScreen == nullptr)
                        return;
                    inject(Step::CharacterList);
                    client.click(610 + 5, 445 + 5);
                });
    client.then("world", [&] { return (client.shard().scriptDone() && g_bInGame && World().player != nullptr) || stuck(); },
                [&] {
                    if (g_bInGame)
                        inject(Step::World);
                });
    int inWorld = 0;
    client.then("log-out", [&] { return !g_bInGame || ++inWorld > 40; }, [&] {
        if (!g_bInGame)
            return;
        inject(Step::LogOut);
        LogoutToMainMenu();
    });
    // Whatever is left: the player answers the messages he is shown, then looks where he is.
    int answered = 0;
    client.then("the player answers", [&] { return ++answered > 300 || (openMessages().empty() && answered > 30); },
                [&] { out.endedAt = placeToGoOn(); });
    uint32_t last = 0;
    std::set<const CGump*> seen;
    client.afterSteps = [&] {
        const uint32_t now = platform::current().clock->tickCount();
        if (client.passes() > 1 && now - last > client.msPerPass)
            out.longestStall = std::max(out.longestStall, now - last - client.msPerPass);
        last = now;
        std::set<const CGump*> open;
        for (CWaitingGump* message : openMessages())
            if (message->Text() == "Connection lost")
                open.insert(message);
        out.mostLostNoticesOpen = std::max(out.mostLostNoticesOpen, static_cast<int>(open.size()));
        for (const CGump* notice : open)
            if (seen.insert(notice).second)
                ++out.lostNotices;
        // The player presses Enter on a message once the walk has stopped moving.
        if (answered > 0 && answered % 20 == 0 && !openMessages().empty())
            client.type(u"\r");
    };
    client.run(4000);
    netFacilities().makeTcpSocket = sockets;
    out.stoppedAt = client.stoppedAt();
    out.blockedCalls = faults->blockedCalls;
    out.faultsInjected = injected ? 1 : 0;
    return out;
}

const std::vector<Fault>& connectFaults()
{
    static const std::vector<Fault> faults = {
        {"refused", [](SocketFaults& f) { f.refuseConnects = 3; }},
        {"never answered", [](SocketFaults& f) { f.hangConnects = 3; }},
    };
    return faults;
}

const std::vector<Fault>& streamFaults()
{
    static const std::vector<Fault> faults = {
        {"reset", [](SocketFaults& f) { f.resetOpenConnections(); }},
        {"short writes", [](SocketFaults& f) { f.shortWrites = 3; }},
        {"the next send fails", [](SocketFaults& f) { f.failSendAt = f.sendCalls + 1; }},
        {"the third send from here fails", [](SocketFaults& f) { f.failSendAt = f.sendCalls + 3; }},
    };
    return faults;
}

void expectTheWalkEndsWhereThePlayerCanGoOn(Step at, const Fault& fault)
{
    SCOPED_TRACE(std::string(stepName(at)) + ", " + fault.name);
    const Outcome out = walk(at, fault);
    EXPECT_EQ(out.stoppedAt, "");
    EXPECT_EQ(out.faultsInjected, 1);
    EXPECT_NE(out.endedAt, "") << "nowhere to go on";
    EXPECT_EQ(out.blockedCalls, 0);
    // One frame of the loss procedure's pause at most; a blocking connect would hold it for minutes.
    EXPECT_LE(out.longestStall, 76u);
    EXPECT_LE(out.lostNotices, 1);
    EXPECT_LE(out.mostLostNoticesOpen, 1);
}

TEST(ClientConnectionFaults, AConnectThatFailsAtEachStepEndsWhereThePlayerCanGoOn)
{
    for (Step at : {Step::MainMenu, Step::ShardList})
        for (const Fault& fault : connectFaults())
            expectTheWalkEndsWhereThePlayerCanGoOn(at, fault);
}

TEST(ClientConnectionFaults, AStreamThatFailsAtEachStepEndsWhereThePlayerCanGoOn)
{
    for (Step at : {Step::ShardList, Step::CharacterList, Step::World, Step::LogOut})
        for (const Fault& fault : streamFaults())
            expectTheWalkEndsWhereThePlayerCanGoOn(at, fault);
}

} // namespace
