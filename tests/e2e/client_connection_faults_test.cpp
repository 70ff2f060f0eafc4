/** @file The whole client against the scripted shard through sockets that fail: refused, never answered, reset, short writes and failed sends, at each step from the main menu to the log-out. */
#include "tests/e2e/client_harness.h"

#include "client/core/app.h"
#include "client/core/config_store.h"
#include "client/data/gump_art.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/message_gumps.h"
#include "client/gumps/login/login_flow.h"
#include "client/gumps/login/login_screens.h"
#include "client/gumps/login/creation_screens.h"
#include "client/gumps/login/login_state.h"
#include "client/net/client_sock.h"
#include "client/net/server_sessions.h"
#include "client/render/graphic_manager.h"
#include "client/net/net_facilities.h"
#include "client/world/object_manager.h"
#include "platform/net/faulty_tcp_socket.h"
#include "platform/net/host_resolver.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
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

/** The front-most window shown (the top of the gump list), or null. */
CGump* frontWindow()
{
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (!g->closing && g->visible != 0)
            return g;
    return nullptr;
}

bool shownWithItsParents(const CGump* gump)
{
    for (; gump != nullptr; gump = gump->Parent())
        if (gump->visible == 0 || gump->closing)
            return false;
    return true;
}

bool within(const CGump* gump, const CGump* window)
{
    return gump != nullptr && (gump == window || gump->IsDescendantOf(window));
}

/** The screens a login's lists open, alive now: a lost login's must not stay behind a new one's. */
int loginListScreens()
{
    int count = 0;
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (!g->closing && (dynamic_cast<CThalMapGump*>(g) != nullptr || g == loginState().characterScreen ||
                            g == loginState().profession || g == loginState().creation || g == loginState().city))
            ++count;
    return count;
}

/**
 * What the player sees in front and whether he can go on from it: the front-most window is
 * shown, takes a click (nothing below holds the input) and Enter (the keyboard focus is inside
 * it and shown), and is a place to go on from. `why` says what stops him ("" when nothing does).
 */
struct Front {
    std::string what;
    std::string why;
};

Front front()
{
    Front out;
    if (g_bInGame && openMessages().empty()) {
        out.what = "the world";
        if (ActiveConnection() == nullptr || !ActiveConnection()->HasSocket())
            out.why = "a world without a connection and no notice";
        return out;
    }
    CGump* top = frontWindow();
    if (top == nullptr) {
        out.why = "nothing shown";
        return out;
    }
    if (auto* message = dynamic_cast<CWaitingGump*>(top))
        out.what = "a message: " + message->Text();
    else if (dynamic_cast<CThalMapGump*>(top) != nullptr)
        out.what = "the shard screen";
    else if (top == loginState().characterScreen)
        out.what = "the character screen";
    else if (top == loginState().mainMenu)
        out.what = shownWithItsParents(loginState().acctLogin) ? "the account login" : "the main menu without its fields";
    else
        out.what = top->name;
    const GumpRect rect = top->ScreenRect();
    CGump* clicked = CGumpManager::GetGumpAt((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2, nullptr, 0);
    if (CGump* modal = CGumpManager::Modal(); modal != nullptr && modal != top)
        out.why = std::string("a window below holds the input (") + modal->name + ")";
    else if (!within(clicked, top))
        out.why = "it takes no click";
    else if (!within(CGumpManager::Focus(), top) || !shownWithItsParents(CGumpManager::Focus()))
        out.why = "it takes no Enter";
    else if (out.what == "the main menu without its fields")
        out.why = "nothing to log in with";
    else if (loginListScreens() > 1)
        out.why = "screens of a lost login stay behind";
    return out;
}

/** The account names of the account logins (0x80) the login server was sent, in order. */
std::vector<std::string> accountsSent(e2e::ClientRun& client)
{
    std::vector<std::string> out;
    for (const auto& [role, packet] : client.shard().received())
        if (role == testsupport::ScriptedShard::Role::Login && packet.size() >= 31 && packet[0] == 0x80)
            out.emplace_back(reinterpret_cast<const char*>(packet.data() + 1),
                             strnlen(reinterpret_cast<const char*>(packet.data() + 1), 30));
    return out;
}

/** Every account login the login server was sent carries the account the player typed. */
void expectOnlyTheAccountTyped(e2e::ClientRun& client)
{
    for (const std::string& account : accountsSent(client))
        EXPECT_EQ(account, "tester") << "a login the player did not type";
}

/**
 * Once the way has gone on for `settle` passes, the player presses Enter on the message he is
 * shown (its OK), and once none is left he looks where he is: `look` runs.
 */
void answerThenLook(e2e::ClientRun& client, int settle, std::function<void()> look)
{
    auto passes = std::make_shared<int>(0);
    client.then("the way settles", [passes, settle] { return ++*passes > settle; }, [&client] {
        if (!openMessages().empty())
            client.type(u"\r");
    });
    auto after = std::make_shared<int>(0);
    client.then("the player looks", [after] { return openMessages().empty() && ++*after > 20; }, std::move(look));
}

/** For one run: the client's connections made through sockets that follow a fault plan. */
struct FaultySockets {
    std::shared_ptr<SocketFaults> faults = std::make_shared<SocketFaults>();
    std::function<std::unique_ptr<platform::TcpSocket>()> previous = netFacilities().makeTcpSocket;

    FaultySockets()
    {
        netFacilities().makeTcpSocket = [plan = faults] {
            return std::make_unique<platform::FaultyTcpSocket>(platform::makeTcpSocket(), plan);
        };
    }
    ~FaultySockets() { netFacilities().makeTcpSocket = previous; }
    FaultySockets(const FaultySockets&) = delete;
    FaultySockets& operator=(const FaultySockets&) = delete;
};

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
    /** Where the player was once he had answered every message he could. */
    Front endedAt;
    /** The accounts of every account login sent, and of the one sent after the player's Enter at the end. */
    std::vector<std::string> accounts;
    std::string loginAtTheEnd;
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
    FaultySockets sockets;
    SocketFaults* faults = sockets.faults.get();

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
    // Whatever is left: the player answers the messages he is shown, then looks where he is; at
    // the account login he presses Enter, which must send the account he typed.
    int answered = 0;
    size_t loginsBefore = 0;
    client.then("the player answers", [&] { return ++answered > 300 || (openMessages().empty() && answered > 30); },
                [&] {
                    out.endedAt = front();
                    // The fault is over: the login the player makes now goes through.
                    faults->refuseConnects = 0;
                    faults->hangConnects = 0;
                    loginsBefore = accountsSent(client).size();
                    if (out.endedAt.what == "the account login" && out.endedAt.why.empty())
                        client.type(u"\r");
                });
    int waited = 0;
    client.then("the player logs in", [&] {
        if (out.endedAt.what != "the account login" || !out.endedAt.why.empty())
            return true;
        if (accountsSent(client).size() > loginsBefore) {
            out.loginAtTheEnd = accountsSent(client).back();
            return true;
        }
        return ++waited > 200;
    });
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
    out.accounts = accountsSent(client);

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

void expectTheWalkEndsWhereThePlayerCanGoOn(Step at, const Fault& fault, bool noLoss = false)
{
    SCOPED_TRACE(std::string(stepName(at)) + ", " + fault.name);
    const Outcome out = walk(at, fault);
    EXPECT_EQ(out.stoppedAt, "");
    EXPECT_EQ(out.faultsInjected, 1);
    EXPECT_EQ(out.endedAt.why, "") << "at " << out.endedAt.what;
    for (const std::string& account : out.accounts)
        EXPECT_EQ(account, "tester") << "a login the player did not type";
    if (out.endedAt.what == "the account login") {
        EXPECT_EQ(out.loginAtTheEnd, "tester") << "Enter at the account login sent no login";
    }
    EXPECT_EQ(out.blockedCalls, 0);
    // One frame of the loss procedure's pause at most; a blocking connect would hold it for minutes.
    EXPECT_LE(out.longestStall, 76u);
    EXPECT_LE(out.lostNotices, noLoss ? 0 : 1);
    EXPECT_LE(out.mostLostNoticesOpen, 1);
}

TEST(ClientConnectionFaults, AConnectThatFailsAtEachStepEndsWhereThePlayerCanGoOn)
{
    for (Step at : {Step::MainMenu, Step::ShardList})
        for (const Fault& fault : connectFaults())
            expectTheWalkEndsWhereThePlayerCanGoOn(at, fault);
}

// One test per step: each walk takes a whole client run.
void expectEveryStreamFaultAt(Step at)
{
    for (const Fault& fault : streamFaults())
        expectTheWalkEndsWhereThePlayerCanGoOn(at, fault);
}

TEST(ClientConnectionFaults, AStreamThatFailsAtTheShardListEndsWhereThePlayerCanGoOn)
{
    expectEveryStreamFaultAt(Step::ShardList);
}

TEST(ClientConnectionFaults, AStreamThatFailsAtTheCharacterListEndsWhereThePlayerCanGoOn)
{
    expectEveryStreamFaultAt(Step::CharacterList);
}

TEST(ClientConnectionFaults, AStreamThatFailsInTheWorldEndsWhereThePlayerCanGoOn)
{
    expectEveryStreamFaultAt(Step::World);
}

TEST(ClientConnectionFaults, AStreamThatFailsAtTheLogOutEndsWhereThePlayerCanGoOn)
{
    expectEveryStreamFaultAt(Step::LogOut);
}

Fault failSend(int n, const std::string& what)
{
    return {"send " + std::to_string(n) + " (" + what + ") fails", [n](SocketFaults& f) { f.failSendAt = f.sendCalls + n; }};
}

Fault failReceive(int n, const std::string& what)
{
    return {"receive " + std::to_string(n) + " (" + what + ") fails",
            [n](SocketFaults& f) { f.failReceiveAt = f.receiveCalls + n; }};
}

/** One failed send or receive at a step of the way. */
struct TransferFault {
    Step at;
    Fault fault;
    /** A connect's seed: no connection stood, so nothing may count as lost. */
    bool noLoss;
};

/** Every send and every receive of each step, the connects' seeds among them. */
const std::vector<TransferFault>& transferFaults()
{
    static const std::vector<TransferFault> faults = {
        {Step::MainMenu, failSend(1, "the login server's seed"), true},
        {Step::MainMenu, failSend(2, "the account login"), false},
        {Step::MainMenu, failSend(3, "the hardware survey"), false},
        {Step::MainMenu, failReceive(1, "the shard list"), false},
        {Step::ShardList, failSend(1, "the shard choice"), false},
        {Step::ShardList, failSend(2, "the game server's seed"), true},
        {Step::ShardList, failSend(3, "the game login"), false},
        {Step::ShardList, failReceive(1, "the relay"), false},
        {Step::ShardList, failReceive(2, "the character list"), false},
        {Step::CharacterList, failSend(1, "the play request"), false},
        {Step::CharacterList, failReceive(1, "the world's first packets"), false},
        {Step::CharacterList, failReceive(2, "the world's next packets"), false},
        {Step::World, failSend(1, "the first in the world"), false},
        {Step::World, failReceive(1, "the first in the world"), false},
        {Step::LogOut, failSend(1, "the farewell"), false},
        {Step::LogOut, failReceive(1, "after the farewell"), false},
    };
    return faults;
}

void expectEveryTransferFaultAt(Step at)
{
    for (const TransferFault& f : transferFaults())
        if (f.at == at)
            expectTheWalkEndsWhereThePlayerCanGoOn(f.at, f.fault, f.noLoss);
}

// A send or receive that fails leaves a screen that takes the player's input and a login that
// sends the account he typed; a seed that cannot be sent fails its connect, and nothing counts
// as lost (no second login goes out).
TEST(ClientConnectionFaults, ASendOrReceiveThatFailsAtTheMainMenuLeavesAScreenThatTakesThePlayersInput)
{
    expectEveryTransferFaultAt(Step::MainMenu);
}

TEST(ClientConnectionFaults, ASendOrReceiveThatFailsAtTheShardListLeavesAScreenThatTakesThePlayersInput)
{
    expectEveryTransferFaultAt(Step::ShardList);
}

TEST(ClientConnectionFaults, ASendOrReceiveThatFailsAtTheCharacterListLeavesAScreenThatTakesThePlayersInput)
{
    expectEveryTransferFaultAt(Step::CharacterList);
}

TEST(ClientConnectionFaults, ASendOrReceiveThatFailsInTheWorldOrAtTheLogOutLeavesAScreenThatTakesThePlayersInput)
{
    expectEveryTransferFaultAt(Step::World);
    expectEveryTransferFaultAt(Step::LogOut);
}

/** The account and password typed at the main menu (the password field has the focus). */
void typeLogin(e2e::ClientRun& client)
{
    client.type(u"secret\t");
    client.type(u"tester\r");
}

/** The first step of a login: at the main menu, settled, the player types his account and Enter. */
void loginFromTheMainMenu(e2e::ClientRun& client)
{
    client.then("main menu", [&client] { return loginState().acctLogin != nullptr && client.passes() > 5; },
                [&client] { typeLogin(client); });
}

void clickFirstShard(e2e::ClientRun& client)
{
    client.click(150 + 74 + 4, 90 + 10 + 5);
}

void clickArrow(e2e::ClientRun& client)
{
    client.click(610 + 5, 445 + 5);
}

void clickBack(e2e::ClientRun& client)
{
    client.click(586 + 5, 445 + 5);
}

/** The new-character button of the character screen, placed by the size of its frame art. */
void clickNewCharacter(e2e::ClientRun& client)
{
    int32_t w = 0, h = 0;
    GetGumpArtSize(2600, &w, &h);
    client.click(w + 180 + 5, 350 + 5);
}

/**
 * The steps from the main menu to a login screen, `clicks` deep: 0 the shard list, 1 the character
 * list (the first shard picked), 2 the profession screen (a new character asked for).
 */
void walkToLoginScreen(e2e::ClientRun& client, int clicks)
{
    loginFromTheMainMenu(client);
    client.then("the shard list", [&client] { return client.shardRan("account-login") && shardScreenShown(); },
                [&client, clicks] {
                    if (clicks > 0)
                        clickFirstShard(client);
                });
    client.then("the character list", [clicks] { return clicks < 2 || loginState().characterScreen != nullptr; },
                [&client, clicks] {
                    if (clicks == 2)
                        clickNewCharacter(client);
                });
}

bool messageShown(const std::string& text)
{
    for (CWaitingGump* message : openMessages())
        if (message->Text() == text)
            return true;
    return false;
}

// The shard goes away and comes back while the player is at a login screen (its connections
// reset; it serves again on the same ports): the reconnect's shard list is the one login screen
// left, in front, takes his clicks, and leads into the world.
TEST(ClientConnectionFaults, AShardLostAndBackAtALoginScreenIsPlayedAgainWithClicksOnly)
{
    struct Case {
        const char* screen;
        std::function<bool()> reached;
        /** How far the player goes from the shard list: 0 stays, 1 picks a shard, 2 then asks for a new character. */
        int clicks;
    };
    const std::vector<Case> cases = {
        {"the shard list", [] { return shardScreenShown(); }, 0},
        {"the character list", [] { return loginState().characterScreen != nullptr; }, 1},
        {"the profession screen", [] { return loginState().profession != nullptr; }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        testsupport::ShardSettings settings;
        settings.serveAgain = true;
        e2e::ClientRun client(settings);
        FaultySockets sockets;
        int loginsBefore = 0;
        Front back;
        walkToLoginScreen(client, c.clicks);
        int there = 0;
        client.then(c.screen, [&] { return c.reached() && ++there > 10; }, [&] {
            loginsBefore = client.shard().loginConnections();
            sockets.faults->resetOpenConnections();
        });
        int settled = 0;
        client.then("the reconnect's shard list",
                    [&] {
                        return client.shard().loginConnections() > loginsBefore && client.shardRan("account-login") &&
                               shardScreenShown() && ++settled > 10;
                    },
                    [&] {
                        back = front();
                        clickFirstShard(client);
                    });
        client.then("the character list again", [&] { return loginState().characterScreen != nullptr; },
                    [&] { clickArrow(client); });
        client.then("the world", [&] { return client.shard().scriptDone() && g_bInGame && World().player != nullptr; });
        client.run(3000);
        EXPECT_EQ(client.stoppedAt(), "");
        EXPECT_EQ(back.what, "the shard screen");
        EXPECT_EQ(back.why, "");
        expectOnlyTheAccountTyped(client);
    }
}

// Cancel on "Connecting... " once a shard is chosen abandons the relay to the game server (which
// never answers): no connect is tried after it, no late notice comes, and the player is at the
// account login, where Enter logs in again.
TEST(ClientConnectionFaults, CancelWhileTheRelayConnectsAbandonsItForTheAccountLogin)
{
    testsupport::ShardSettings settings;
    settings.serveAgain = true;
    e2e::ClientRun client(settings);
    FaultySockets sockets;
    SocketFaults& faults = *sockets.faults;
    int connectsAtCancel = 0;
    Front afterCancel;
    loginFromTheMainMenu(client);
    client.then("the shard list", [&] { return client.shardRan("account-login") && shardScreenShown(); }, [&] {
        faults.hangConnects = 1;
        clickFirstShard(client);
    });
    client.then("the relay connects", [&] { return faults.connectCalls >= 2 && messageShown("Connecting... "); },
                [&] {
                    connectsAtCancel = faults.connectCalls;
                    client.type(u"\r");
                });
    // Longer than the relay's three tries of 10 s each.
    int waited = 0;
    client.then("a while later", [&] { return ++waited > 1000; }, [&] {
        afterCancel = front();
        client.type(u"\r");
    });
    size_t logins = 0;
    client.then("the login", [&] {
        logins = accountsSent(client).size();
        return logins >= 2;
    });
    client.run(2000);
    EXPECT_EQ(client.stoppedAt(), "");
    EXPECT_EQ(faults.connectCalls - connectsAtCancel, 1) << "a connect tried after the cancel (the login's own is the one)";
    EXPECT_EQ(afterCancel.what, "the account login");
    EXPECT_EQ(afterCancel.why, "");
    expectOnlyTheAccountTyped(client);
}

// Back on the character screen starts a new login: the screen of the last one goes with its
// connection. A login server that cannot be reached leaves the player at the account login; one
// that answers shows a shard list titled as a first login's, unrelayed.
TEST(ClientConnectionFaults, BackOnTheCharacterScreenLogsInAfreshOrLeavesThePlayerAtTheAccountLogin)
{
    struct Case {
        const char* loginServer;
        int refused;
        const char* endsAt;
        /** Connects left unanswered: the player cancels the new login's Connecting... */
        int hung = 0;
    };
    const std::vector<Case> cases = {
        {"refuses", 3, "the account login"},
        {"answers", 0, "the shard screen"},
        {"never answers, and the player cancels", 0, "the account login", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("the login server ") + c.loginServer);
        testsupport::ShardSettings settings;
        settings.serveAgain = true;
        e2e::ClientRun client(settings);
        FaultySockets sockets;
        std::string firstTitle, endTitle;
        Front ended;
        bool characterScreenLeft = true;
        int relayed = -1;
        loginFromTheMainMenu(client);
        client.then("the shard list", [&] { return client.shardRan("account-login") && shardScreenShown(); }, [&] {
            firstTitle = client.window().title();
            clickFirstShard(client);
        });
        client.then("the character list", [&] { return loginState().characterScreen != nullptr; }, [&] {
            sockets.faults->refuseConnects = c.refused;
            sockets.faults->hangConnects = c.hung;
            clickBack(client);
        });
        int waited = 0;
        client.then("the new login settles", [&] { return ++waited > 100; }, [&] {
            if (!openMessages().empty())
                client.type(u"\r");
        });
        int answered = 0;
        client.then("the player answers", [&] { return openMessages().empty() && ++answered > 20; }, [&] {
            ended = front();
            characterScreenLeft = loginState().characterScreen != nullptr;
            relayed = Connections().relayed;
            endTitle = client.window().title();
        });
        client.run(1000);
        EXPECT_EQ(client.stoppedAt(), "");
        EXPECT_EQ(ended.what, c.endsAt);
        EXPECT_EQ(ended.why, "");
        EXPECT_FALSE(characterScreenLeft);
        if (ended.what == "the shard screen") {
            EXPECT_EQ(endTitle, firstTitle);
            EXPECT_EQ(relayed, 0);
        }
    }
}


// A message that holds the input in the world when the player logs out (a server's notice, or the
// notice of a lost connection): the log-out leaves no window that takes every click while nobody
// sees it; the account login in front takes a click and Enter, and logs in the account typed.
TEST(ClientConnectionFaults, AMessageOpenAtTheLogOutLeavesTheAccountLoginTakingTheInput)
{
    struct Case {
        const char* message;
        std::function<void(e2e::ClientRun&, SocketFaults&)> show;
        /** The log-out: the player's own, or his OK on a notice that ends the session. */
        bool byTheNotice = false;
    };
    const std::vector<Case> cases = {
        {"a server's notice",
         [](e2e::ClientRun& client, SocketFaults&) {
             client.shard().send(testsupport::ScriptedShard::Role::Game, {{0x53, 5}});
         }},
        {"Connection lost", [](e2e::ClientRun&, SocketFaults& faults) { faults.resetOpenConnections(); }},
        {"a server's notice, then Connection lost",
         [](e2e::ClientRun& client, SocketFaults& faults) {
             client.shard().send(testsupport::ScriptedShard::Role::Game, {{0x53, 5}});
             faults.resetOpenConnections();
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        testsupport::ShardSettings settings;
        settings.serveAgain = true;
        e2e::ClientRun client(settings);
        FaultySockets sockets;
        Front ended;
        size_t loginsBefore = 0;
        loginFromTheMainMenu(client);
        client.then("the shard list", [&] { return client.shardRan("account-login") && shardScreenShown(); },
                    [&] { clickFirstShard(client); });
        client.then("the character list", [&] { return loginState().characterScreen != nullptr; },
                    [&] { clickArrow(client); });
        client.then("the world", [&] { return client.shard().scriptDone() && g_bInGame && World().player != nullptr; },
                    [&] { c.show(client, *sockets.faults); });
        client.then("the message", [&] { return !openMessages().empty() && (!c.byTheNotice || messageShown("Connection lost")); },
                    [&] {
                        if (c.byTheNotice)
                            client.type(u"\r");
                        else
                            LogoutToMainMenu();
                    });
        int waited = 0;
        client.then("the main menu", [&] { return ++waited > 10; }, [&] {
            ended = front();
            loginsBefore = accountsSent(client).size();
            client.type(u"\r");
        });
        client.then("the login", [&] { return accountsSent(client).size() > loginsBefore; });
        client.run(2000);
        EXPECT_EQ(client.stoppedAt(), "");
        EXPECT_EQ(ended.what, "the account login");
        EXPECT_EQ(ended.why, "");
        expectOnlyTheAccountTyped(client);
    }
}


// The shard goes away twice at the shard list: the second loss, after a reconnect that stood,
// shows its notice and reconnects as the first did; the list that comes back takes the player's
// clicks into the world, and every login carries the account he typed.
TEST(ClientConnectionFaults, ASecondLossAfterAReconnectIsReconnectedAndPlayedWithClicksOnly)
{
    testsupport::ShardSettings settings;
    settings.serveAgain = true;
    e2e::ClientRun client(settings);
    FaultySockets sockets;
    int loginsBefore = 0;
    Front back;
    loginFromTheMainMenu(client);
    for (int loss = 1; loss <= 2; ++loss) {
        int there = 0;
        client.then("the shard list", [&] { return client.shardRan("account-login") && shardScreenShown() && ++there > 10; },
                    [&] {
                        loginsBefore = client.shard().loginConnections();
                        sockets.faults->resetOpenConnections();
                    });
        client.then("the reconnect", [&] { return client.shard().loginConnections() > loginsBefore; });
    }
    int settled = 0;
    client.then("the second reconnect's shard list",
                [&] { return client.shardRan("account-login") && shardScreenShown() && ++settled > 10; },
                [&] {
                    back = front();
                    clickFirstShard(client);
                });
    client.then("the character list", [&] { return loginState().characterScreen != nullptr; },
                [&] { clickArrow(client); });
    client.then("the world", [&] { return client.shard().scriptDone() && g_bInGame && World().player != nullptr; });
    client.run(3000);
    EXPECT_EQ(client.stoppedAt(), "");
    EXPECT_EQ(back.what, "the shard screen");
    EXPECT_EQ(back.why, "");
    expectOnlyTheAccountTyped(client);
}

// A login server's answer that ends a login at the login screens: a refusal that brings no message
// of its own, and a relay that says the chosen shard is full. The player is told what the server
// said (never "Connection lost"), no login goes out that he did not ask for, and he is at the
// account login, where Enter logs in the account he typed.
TEST(ClientConnectionFaults, ALoginTheServerEndsLeavesThePlayerAtTheAccountLoginWithNoSecondLogin)
{
    using testsupport::ServerPacket;
    struct Case {
        const char* answer;
        std::function<void(testsupport::ShardSettings&)> set;
        /** The message the player is shown ("" when the answer has none). */
        std::string told;
    };
    const std::vector<Case> cases = {
        {"a refusal without a message", [](testsupport::ShardSettings& s) { s.refuseLogin = 254; }, ""},
        {"the shard is full",
         [](testsupport::ShardSettings& s) {
             s.shardChoiceAnswer = {ServerPacket(0x8C).u32(0).u16(0).u32(s.relayKey).done()};
         },
         "Brindle is full."},
        {"a popup message instead of the relay",
         [](testsupport::ShardSettings& s) { s.shardChoiceAnswer = {{0x53, 6}}; },
         "An error has occurred in the synchronization between the login servers and this world.  Please close your "
         "client and try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        testsupport::ShardSettings settings;
        settings.serveAgain = true;
        c.set(settings);
        e2e::ClientRun client(settings);
        FaultySockets sockets;
        std::set<std::string> shown;
        client.afterSteps = [&] {
            for (CWaitingGump* message : openMessages())
                shown.insert(message->Text());
        };
        size_t loginsBefore = 0;
        Front ended;
        loginFromTheMainMenu(client);
        int answered = 0;
        client.then("the server's answer", [&] { return shardScreenShown() || (!accountsSent(client).empty() && ++answered > 30); },
                    [&] {
                        if (shardScreenShown())
                            clickFirstShard(client);
                    });
        answerThenLook(client, 100, [&] {
            ended = front();
            loginsBefore = accountsSent(client).size();
            client.type(u"\r");
        });
        client.then("the login", [&] { return accountsSent(client).size() > loginsBefore; });
        client.run(1000);
        EXPECT_EQ(client.stoppedAt(), "");
        EXPECT_EQ(ended.what, "the account login");
        EXPECT_EQ(ended.why, "");
        EXPECT_EQ(loginsBefore, 1u) << "a login the player did not ask for";
        EXPECT_EQ(shown.count("Connection lost"), 0u);
        if (!c.told.empty()) {
            EXPECT_EQ(shown.count(c.told), 1u) << "the player is not told what the server said";
        }
        expectOnlyTheAccountTyped(client);
    }
}

// The shard goes away at a login screen and stays away: the reconnects behind the "Connection
// lost" notice are refused. The player answers it (at once, or after the client has tried again a
// while); it does not come back over and over, and nothing of the lost login's screens is left to
// send: he is at the account login, which takes a click and Enter, and logs in the account he
// typed once the shard is back.
TEST(ClientConnectionFaults, TheLostNoticeAnsweredWhileTheShardStaysAwayLeavesThePlayerAtTheAccountLogin)
{
    struct Case {
        const char* screen;
        /** Clicks from the shard list to the screen (walkToLoginScreen); -1: lost while the account is checked. */
        int clicks;
        std::function<bool()> reached;
        /** Passes the notice is shown before the player answers it. */
        int answerAfter;
    };
    const std::vector<Case> cases = {
        {"the account check", -1, [] { return true; }, 0},
        {"the shard list", 0, [] { return shardScreenShown(); }, 0},
        {"the character list", 1, [] { return loginState().characterScreen != nullptr; }, 30},
        {"the profession screen", 2, [] { return loginState().profession != nullptr; }, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        testsupport::ShardSettings settings;
        settings.serveAgain = true;
        e2e::ClientRun client(settings);
        FaultySockets sockets;
        SocketFaults& faults = *sockets.faults;
        Front ended;
        size_t loginsBefore = 0;
        if (c.clicks < 0) {
            client.then("main menu", [&] { return loginState().acctLogin != nullptr && client.passes() > 5; }, [&] {
                faults.failReceiveAt = faults.receiveCalls + 1;
                typeLogin(client);
            });
            // The login stands: the shard goes away after it, and the shard list never comes.
            client.then(c.screen, [&] { return faults.connections >= 1; }, [&] { faults.refuseConnects = 1000000; });
        } else {
            walkToLoginScreen(client, c.clicks);
            int there = 0;
            client.then(c.screen, [&] { return c.reached() && ++there > 10; }, [&] {
                faults.refuseConnects = 1000000;
                faults.resetOpenConnections();
            });
        }
        int lost = 0;
        client.then("the notice", [&] { return messageShown("Connection lost") && ++lost > c.answerAfter; },
                    [&] { client.type(u"\r"); });
        int waited = 0;
        client.then("a while later", [&] { return ++waited > 60; }, [&] {
            ended = front();
            faults.refuseConnects = 0;
            loginsBefore = accountsSent(client).size();
            if (ended.what == "the account login" && ended.why.empty())
                client.type(u"\r");
        });
        client.then("the login", [&] { return ended.what != "the account login" || accountsSent(client).size() > loginsBefore; });
        client.then("the shard list again", [&] { return ended.what != "the account login" || shardScreenShown(); });
        client.run(1500);
        EXPECT_EQ(client.stoppedAt(), "");
        EXPECT_EQ(ended.what, "the account login");
        EXPECT_EQ(ended.why, "");
        expectOnlyTheAccountTyped(client);
    }
}

// A shard opened beside the one played refuses its login (here: the password the client holds no
// longer passes): only that connection ends. The world's connection stays and stays active, the
// refusal asks for no log-out, and nothing else of the session changes.
TEST(ClientConnectionFaults, AShardOpenedBesideTheWorldThatRefusesItsLoginEndsOnlyThatConnection)
{
    testsupport::ShardSettings settings = testsupport::GameMasterWithSecondShard();
    e2e::ClientRun client(settings);
    CClientSock* world = nullptr;
    Front ended;
    bool worldStands = false;
    size_t sessions = 0;
    client.enterWorld(u"tester", u"secret");
    client.then("in the world", [&] { return g_bInGame && World().player != nullptr && client.passes() > 20; }, [&] {
        world = ActiveConnection();
        std::snprintf(AcctPassword, sizeof AcctPassword, "%s", "not-the-password");
        client.type(u".con Farwater\r");
    });
    client.then("the refusal", [&] { return accountsSent(client).size() >= 2; });
    answerThenLook(client, 100, [&] {
        ended = front();
        worldStands = ActiveConnection() == world && world != nullptr && ConnectionAlive(world) && world->HasSocket();
        sessions = ServerSessions().size();
    });
    client.run(1000);
    EXPECT_EQ(client.stoppedAt(), "");
    EXPECT_TRUE(worldStands) << "the refusal of the shard beside ended the world's connection";
    EXPECT_EQ(ended.what, "the world");
    EXPECT_EQ(ended.why, "");
    EXPECT_EQ(sessions, 1u);
}

// The game server sends a login packet while the player is in the world: no login screen opens
// over the world (where a click on it would send a login step to the game server), and he is not
// left in a world whose connection is gone without a word. A list (an empty shard list, "servers
// are down", too) or a refusal without a message changes nothing; a refusal with a message ends
// the session with it (its OK goes to the account login). A relay to a game server (the one
// played, another, or none: the shard is full) sends no second game login and leaves the world's
// connection as it is.
TEST(ClientConnectionFaults, ALoginPacketInTheWorldOpensNoLoginScreenAndLeavesNoWorldWithoutItsConnection)
{
    using testsupport::ServerPacket;
    struct Case {
        const char* list;
        std::function<testsupport::Bytes(testsupport::ScriptedShard&)> packet;
        const char* endsAt = "the world";
    };
    const std::vector<Case> cases = {
        {"a shard list", [](testsupport::ScriptedShard& shard) { return shard.ShardListPacket(); }},
        {"an empty shard list", [](testsupport::ScriptedShard&) { return ServerPacket(0xA8).u8(0).u16(0).done(); }},
        {"a character list", [](testsupport::ScriptedShard& shard) { return shard.CharacterListPacket(); }},
        {"a refusal with a message", [](testsupport::ScriptedShard&) { return testsupport::Bytes{0x82, 1}; },
         "the account login"},
        {"a refusal without a message", [](testsupport::ScriptedShard&) { return testsupport::Bytes{0x82, 254}; }},
        {"a relay to the server played",
         [](testsupport::ScriptedShard& shard) {
             return ServerPacket(0x8C).u32(0x7F000001).u16(shard.gamePort()).u32(shard.settings().relayKey).done();
         }},
        {"a relay to another server",
         [](testsupport::ScriptedShard& shard) {
             return ServerPacket(0x8C).u32(0x7F000001).u16(shard.loginPort()).u32(shard.settings().relayKey).done();
         }},
        {"a relay that says the shard is full",
         [](testsupport::ScriptedShard& shard) { return ServerPacket(0x8C).u32(0).u16(0).u32(shard.settings().relayKey).done(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        testsupport::ShardSettings settings;
        settings.serveAgain = true;
        e2e::ClientRun client(settings);
        Front ended;
        int screens = -1;
        client.enterWorld(u"tester", u"secret");
        CClientSock* world = nullptr;
        bool worldStands = false;
        client.then("in the world", [&] { return g_bInGame && World().player != nullptr && client.passes() > 20; }, [&] {
            world = ActiveConnection();
            client.shard().send(testsupport::ScriptedShard::Role::Game, {c.packet(client.shard())});
        });
        answerThenLook(client, 50, [&] {
            ended = front();
            screens = loginListScreens();
            worldStands = ActiveConnection() == world && ConnectionAlive(world) && world->HasSocket();
        });
        client.run(1000);
        EXPECT_EQ(client.stoppedAt(), "");
        EXPECT_EQ(ended.what, c.endsAt);
        EXPECT_EQ(ended.why, "");
        EXPECT_EQ(screens, 0);
        if (std::string(c.endsAt) == "the world") {
            EXPECT_TRUE(worldStands) << "the world's connection was closed or replaced";
        }
        size_t gameLogins = 0;
        for (const auto& [role, packet] : client.shard().received())
            gameLogins += role == testsupport::ScriptedShard::Role::Game && packet[0] == 0x91 ? 1 : 0;
        EXPECT_EQ(gameLogins, 1u) << "a game login the player did not ask for";
    }
}

// The login server sends two relays in one go: the first is the one followed, and what the login
// connection still held once the relay closed it is nobody's. One game login goes out.
TEST(ClientConnectionFaults, ASecondRelayBehindTheFirstSendsNoSecondGameLogin)
{
    testsupport::ShardSettings settings;
    e2e::ClientRun client(settings);
    loginFromTheMainMenu(client);
    client.then("the shard list", [&] { return client.shardRan("account-login") && shardScreenShown(); }, [&] {
        const testsupport::Bytes relay = client.shard().RelayPacket();
        client.shard().send(testsupport::ScriptedShard::Role::Login, {relay, relay});
    });
    int waited = 0;
    client.then("a while later", [&] { return ++waited > 100; });
    client.run(1000);
    EXPECT_EQ(client.stoppedAt(), "");
    size_t gameLogins = 0;
    for (const auto& [role, packet] : client.shard().received())
        gameLogins += role == testsupport::ScriptedShard::Role::Game && packet[0] == 0x91 ? 1 : 0;
    EXPECT_EQ(gameLogins, 1u);
}

// Escape on the character screen while the game server takes no more bytes: the farewell goes
// out as far as the socket takes it, and the main loop never waits for the server; the player is
// at the account login at once.
TEST(ClientConnectionFaults, EscapeOnTheCharacterScreenNeverWaitsForAServerThatTakesNothing)
{
    testsupport::ShardSettings settings;
    settings.serveAgain = true;
    e2e::ClientRun client(settings);
    FaultySockets sockets;
    SocketFaults& faults = *sockets.faults;
    Front ended;
    uint32_t longestStall = 0, last = 0;
    client.afterSteps = [&] {
        const uint32_t now = platform::current().clock->tickCount();
        if (client.passes() > 1 && now - last > client.msPerPass)
            longestStall = std::max(longestStall, now - last - client.msPerPass);
        last = now;
    };
    loginFromTheMainMenu(client);
    client.then("the shard list", [&] { return client.shardRan("account-login") && shardScreenShown(); },
                [&] { clickFirstShard(client); });
    client.then("the character list", [&] { return loginState().characterScreen != nullptr; }, [&] {
        faults.peerTakesNothing = true;
        // Escape as the screen's fields pass it on.
        loginState().characterScreen->OnChildEscape();
    });
    int waited = 0;
    client.then("a moment later", [&] { return ++waited > 10; }, [&] { ended = front(); });
    client.run(500);
    EXPECT_EQ(client.stoppedAt(), "");
    EXPECT_EQ(faults.blockedCalls, 0);
    EXPECT_LE(longestStall, 76u);
    EXPECT_EQ(ended.what, "the account login");
    EXPECT_EQ(ended.why, "");
}

// The login server is given by name and its look-up takes a while: every connect the player
// starts meanwhile (the login, its Cancel and a new login, Back on the character list), and the
// reconnect after a loss, sends one account login for what he asked, with the account he typed.
// The notice of a loss answered before the reconnect's list came leaves the lost login's screens
// for the account login: nothing the player does there reaches the login server but his own
// login. He ends on a screen that takes his input.
TEST(ClientConnectionFaults, ConnectsStartedWhileTheLoginServersNameIsLookedUpSendOneLoginEach)
{
    struct Case {
        const char* what;
        /** Where the player is when the look-ups start to wait: 0 the account login, 1 the shard list, 2 the character list. */
        int at;
        /** What starts the connect there (the look-ups held from then on). */
        std::function<void(e2e::ClientRun&, SocketFaults&)> start;
        /** The player's input while the look-up waits, one entry every ten passes. */
        std::vector<std::function<void(e2e::ClientRun&)>> meanwhile;
        /** Account logins the login server gets from the start on. */
        size_t logins;
    };
    const auto enter = [](e2e::ClientRun& client) { client.type(u"\r"); };
    const auto lose = [](e2e::ClientRun&, SocketFaults& faults) { faults.resetOpenConnections(); };
    const std::vector<Case> cases = {
        {"Enter twice at the account login (the second cancels), then Enter", 0,
         [](e2e::ClientRun& client, SocketFaults&) { typeLogin(client); }, {enter, enter}, 1},
        {"a loss at the shard list, its notice answered", 1, lose, {enter}, 0},
        {"a loss at the shard list, its notice answered, then Enter", 1, lose, {enter, enter}, 1},
        {"a loss at the character list, its notice answered, then the arrow", 2, lose, {enter, clickArrow}, 1},
        {"a loss at the character list, left to the reconnect", 2, lose, {}, 1},
        {"Back on the character list, Cancel, then Enter", 2,
         [](e2e::ClientRun& client, SocketFaults&) { clickBack(client); }, {enter, enter}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::ShardSettings settings;
        settings.serveAgain = true;
        e2e::ClientRun client(settings);
        FaultySockets sockets;
        e2e::TestResolver names;
        e2e::TestResolver::nameLoginServer(client);
        size_t packetsBefore = 0, loginsBefore = 0;
        const auto start = [&] {
            packetsBefore = client.shard().received().size();
            loginsBefore = accountsSent(client).size();
            names.fake.holdAnswers();
            c.start(client, *sockets.faults);
        };
        client.then("main menu", [&] { return loginState().acctLogin != nullptr && client.passes() > 5; }, [&] {
            if (c.at == 0)
                start();
            else
                typeLogin(client);
        });
        if (c.at >= 1)
            client.then("the shard list", [&] { return client.shardRan("account-login") && shardScreenShown(); }, [&] {
                if (c.at == 1)
                    start();
                else
                    clickFirstShard(client);
            });
        int there = 0;
        if (c.at == 2)
            client.then("the character list", [&] { return loginState().characterScreen != nullptr && ++there > 10; },
                        start);
        client.then("the look-up waits", [&] { return names.fake.unanswered() > 0; });
        for (size_t i = 0; i < c.meanwhile.size(); ++i) {
            auto waited = std::make_shared<int>(0);
            client.then("the player's input " + std::to_string(i + 1), [waited] { return ++*waited > 10; },
                        [&client, &c, i] { c.meanwhile[i](client); });
        }
        int answered = 0;
        client.then("the answer", [&] { return ++answered > 10; }, [&] { names.fake.answerHeld(); });
        Front ended;
        int settled = 0;
        client.then("settled", [&] { return ++settled > 150; }, [&] { ended = front(); });
        client.run(2000);
        EXPECT_EQ(client.stoppedAt(), "");
        const std::vector<std::string> accounts = accountsSent(client);
        EXPECT_EQ(accounts.size() - loginsBefore, c.logins);
        for (const std::string& account : accounts)
            EXPECT_EQ(account, "tester");
        const auto& received = client.shard().received();
        for (size_t i = packetsBefore; i < received.size(); ++i) {
            const uint8_t id = received[i].second[0];
            if (received[i].first == testsupport::ScriptedShard::Role::Login) {
                EXPECT_TRUE(id == 0x80 || id == 0xA0 || id == 0xA4) << "the login server was sent packet 0x" << std::hex << int{id};
            }
        }
        EXPECT_EQ(ended.why, "") << "at " << ended.what;
    }
}

} // namespace
