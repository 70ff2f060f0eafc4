/** @file The whole client against the scripted shard: logging out of the world to the login screens and back in within one run. */
#include "tests/e2e/client_harness.h"

#include "client/core/app.h"
#include "client/core/display_mode.h"
#include "client/core/session_state.h"
#include "client/gumps/framework/desktop.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/input_window.h"
#include "client/gumps/framework/macros.h"
#include "client/gumps/framework/message_gumps.h"
#include "client/gumps/game/macro_host.h"
#include "client/gumps/game/view_session.h"
#include "client/gumps/game/world_view.h"
#include "client/gumps/login/login_state.h"
#include "client/net/client_sock.h"
#include "client/net/message_line.h"
#include "client/net/server_sessions.h"
#include "client/render/graphic_manager.h"
#include "client/world/game_state.h"
#include "client/world/messenger_store.h"
#include "client/world/object_manager.h"
#include "client/world/page_target.h"
#include "tests/support/loopback_server.h"
#include "tests/support/message_socket.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using Role = testsupport::ScriptedShard::Role;
using testsupport::ServerPacket;

/** The message gump showing a text, or null. */
CWaitingGump* messageShowing(const std::string& text)
{
    // Only top-level gumps are searched; a message that is closing does not count, so a dismissed
    // notice is no longer found.
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (auto* message = dynamic_cast<CWaitingGump*>(g); message != nullptr && !g->closing && message->Text() == text)
            return message;
    return nullptr;
}

/** How many of the shard's objects the client holds. */
int shardObjectsKnown(const testsupport::ShardSettings& settings)
{
    int count = 0;
    // Counts by serial, so only the objects of the shard's settings count, not others the client
    // may hold.
    for (const testsupport::ShardObject& object : settings.objects)
        count += CObjectManager::FindObject(object.serial) != nullptr ? 1 : 0;
    return count;
}

/** A desktop for the player that places the game window at 800 x 600. */
void writeWideDesktop(e2e::ClientRun& client)
{
    // The desktop is written under the install's Desktop folder, by account, then two more names,
    // and the player's name, before run() starts the client.
    const std::filesystem::path folder = client.layout().install / "Desktop" / "tester" / "Brindle" / "Tessa";
    std::filesystem::create_directories(folder);
    DesktopFile desktop;
    // The desktop belongs to the shard's player serial.
    desktop.serial = client.shard().settings().playerSerial;
    DesktopRecord game;
    game.kind = 16;
    // The record's values include 800 and 600; the first test waits for the window to reach that
    // size once in the world.
    game.v = {0, 0, 20, 10, 800, 600, 0, 0};
    desktop.records.push_back(game);
    const std::vector<uint8_t> bytes = WriteDesktopFile(desktop);
    // Binary mode keeps the bytes WriteDesktopFile made as they are.
    std::ofstream(folder / "desktop.kzs", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(ClientLogout, TheShardsClosingNoticeLogsOutToAFreshLoginScreenAndTheNextLoginEntersAgain)
{
    testsupport::ShardSettings settings;
    settings.serveAgain = true;
    // The shard serves again after the logout and sends its default objects, so the count in the
    // world can be compared with the count after the logout.
    settings.objects = testsupport::DefaultShardObjects(settings);
    e2e::ClientRun client(settings);
    const testsupport::ShardSettings& served = client.shard().settings();
    writeWideDesktop(client);
    // The text of the notice the client shows once the shard closes the session; the step after
    // waits for it and answers with Enter.
    const char* const closing = "You entered an incorrect password.  Closing...";
    // Each field starts at the opposite of what the test expects, so a field the logged-out step
    // never read fails its expectation.
    struct AfterLogout {
        bool inGame = true, viewVisible = true, menu = false, player = false;
        int objects = -1, sessions = -1, width = 0, height = 0, playWidth = 0, screenWidth = 0;
        GumpRect area{};
        uint32_t attackTarget = 1, partyMember = 1;
    } out;
    int objectsInWorld = 0;
    client.enterWorld(u"tester", u"secret");
    // Waits until the wide desktop has taken the window to 800 x 600, so the logout must bring it
    // back to 640 x 480.
    client.then("a wide window, a party and a target",
                [&] {
                    int w = 0, h = 0;
                    client.window().clientSize(w, h);
                    return w == 800 && h == 600;
                },
                [&] {
                    // Taken once in the world, to show the objects were there before the logout
                    // cleared them.
                    objectsInWorld = shardObjectsKnown(served);
                    // The attack target is set directly, and the packet that follows makes 0x202
                    // the first party member, as the next step waits for.
                    Game().attackTarget = 0x202;
                    client.shard().send(Role::Game, {ServerPacket(0xBF).u16(6).u8(1).u8(1).u32(0x202).done()});
                });
    client.then("the shard closes the session", [] { return Game().party.members[0].serial == 0x202; },
                [&] { client.shard().send(Role::Game, {ServerPacket(0x53).u8(0).done()}); });
    // Enter dismisses the notice; the logout ends with the main menu shown again.
    client.then("its notice", [&] { return messageShowing(closing) != nullptr; }, [&] { client.type(u"\r"); });
    client.then("logged out", [] { return !g_bInGame && loginState().mainMenu != nullptr; }, [&] {
        out.inGame = g_bInGame;
        // The world view counts as shown only when it exists and is visible.
        out.viewVisible = GraphicManager::pMapGump != nullptr && GraphicManager::pMapGump->visible != 0;
        out.menu = loginState().acctLogin != nullptr;
        out.objects = shardObjectsKnown(served);
        out.player = World().player != nullptr;
        // Zero sessions after the logout means every connection was closed.
        out.sessions = static_cast<int>(ServerSessions().size());
        client.window().clientSize(out.width, out.height);
        out.playWidth = GraphicManager::GetPlayWidth();
        out.screenWidth = ScreenWidth;
        // The game area must again span the whole 640 x 480 screen.
        out.area = CGumpManager::GameArea();
        out.attackTarget = Game().attackTarget;
        out.partyMember = Game().party.members[0].serial;
    });
    client.enterWorldAgain(u"secret");
    bool viewShownAgain = false;
    // Records whether the world view is visible again once the second login puts the client in the
    // game.
    client.then("the world view again", [] { return g_bInGame; },
                [&] { viewShownAgain = GraphicManager::pMapGump != nullptr && GraphicManager::pMapGump->visible != 0; });
    client.run(6000);

    ASSERT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_FALSE(out.inGame);
    EXPECT_TRUE(out.menu);
    EXPECT_FALSE(out.viewVisible);
    EXPECT_EQ(objectsInWorld, static_cast<int>(served.objects.size()));
    EXPECT_EQ(out.objects, 0);
    EXPECT_TRUE(out.player) << "the player stays";
    EXPECT_EQ(out.sessions, 0) << "every connection was told and closed";
    EXPECT_EQ(out.width, 640);
    EXPECT_EQ(out.height, 480);
    EXPECT_EQ(out.playWidth, 640);
    EXPECT_EQ(out.screenWidth, 640);
    EXPECT_EQ(out.area.left, 0);
    EXPECT_EQ(out.area.top, 0);
    EXPECT_EQ(out.area.right, 640);
    EXPECT_EQ(out.area.bottom, 480);
    EXPECT_EQ(out.attackTarget, 0u);
    EXPECT_EQ(out.partyMember, 0u);
    EXPECT_TRUE(viewShownAgain);
    // Two game connections: the first login and the one after the logout.
    EXPECT_EQ(client.shard().gameConnections(), 2);
    EXPECT_FALSE(client.sentOnGame(0x01).empty()) << "the game connection was told of the logout";
    EXPECT_TRUE(client.shard().failures().empty());
}

/** The session's tables the packets and the message line fill, as the test reads them. */
struct SessionTables {
    int objects = 0;
    uint32_t combatant = 0, partyMember = 0, targetId = 0, statusSerial = 0, pageTarget = kNoPageTarget;
    bool targeting = false;
    uint8_t hour = 0;
    uint16_t skill = 0;
    int messages = 0, addresses = 0, messengerState = 0;
    /** The session's parts that are not equal to fresh ones, by name, and how many parts there are. */
    std::string stale;
    size_t parts = 0;

    // Takes one snapshot of every table; the tests read it at several points of the run and
    // compare.
    static SessionTables read(const testsupport::ShardSettings& served)
    {
        SessionTables t;
        t.objects = shardObjectsKnown(served);
        const GameState& game = Game();
        t.combatant = game.combatant;
        t.partyMember = game.party.members[0].serial;
        t.targetId = game.target.targetId;
        t.targeting = game.target.answersClicks;
        t.statusSerial = game.status.serial;
        t.hour = game.hour;
        t.skill = game.skills.values[1].value;
        t.pageTarget = Game().pageTarget;
        t.messages = Messenger::MessageCount();
        t.addresses = Messenger::AddressCount();
        t.messengerState = Messenger::State();
        // The stale part names are joined by single spaces, e.g. "scene weather"; the checks look
        // names up with find().
        for (const std::string& name : StaleSessionState())
            t.stale += (t.stale.empty() ? "" : " ") + name;
        // How many parts of the session are installed, whether stale or fresh.
        t.parts = InstalledSessionState().size();
        return t;
    }
    std::string text() const
    {
        return "objects " + std::to_string(objects) + ", combatant " + std::to_string(combatant) + ", party " +
               std::to_string(partyMember) + ", target " + std::to_string(targetId) + (targeting ? " (targeting)" : "") +
               ", status " + std::to_string(statusSerial) + ", hour " + std::to_string(hour) + ", skill " +
               std::to_string(skill) + ", page " + std::to_string(pageTarget) + ", messages " + std::to_string(messages) +
               ", addresses " + std::to_string(addresses) + ", messenger state " + std::to_string(messengerState);
    }
    // Each field is compared with its fresh value: kNoPageTarget and kUnavailable for the page
    // target and the messenger, zero or false for the rest.
    bool empty() const
    {
        return objects == 0 && combatant == 0 && partyMember == 0 && targetId == 0 && !targeting && statusSerial == 0 &&
               hour == 0 && skill == 0 && pageTarget == kNoPageTarget && messages == 0 && addresses == 0 &&
               messengerState == Messenger::kUnavailable;
    }
};

TEST(ClientLogout, NothingOfTheOldSessionStaysForTheNextAccount)
{
    testsupport::ShardSettings settings;
    settings.serveAgain = true;
    settings.objects = testsupport::DefaultShardObjects(settings);
    settings.answeringMobile = 0x00000202;
    // Settings the page call needs; the text "page" is typed once the player has settled.
    testsupport::AddPageQueueExtras(settings);
    e2e::ClientRun client(settings);
    const testsupport::ShardSettings& served = client.shard().settings();
    std::unique_ptr<testsupport::InjectedMessageSocket> line;
    SessionTables filled, afterLogout, nextSession;
    bool lineAnew = false;
    // Counts the passes in the world; the "settled" step acts on its 31st check.
    int settled = 0;
    // What the player leaves: a typed line, the server's skill names, a skill used, a weapon put
    // away and the attack warning worded for the new rules.
    std::string installSkill;
    // Read before and after the logout; the fresh values after it are the input line empty, Say
    // mode, the install's skill name, no last skill, no right hand and the old notoriety mode.
    struct Left {
        std::u16string line;
        uint8_t mode = 0;
        std::string skill;
        int lastSkill = -1;
        uint32_t rightHand = 0;
        bool oldNotoriety = true;
    } left, leftAfterLogout;
    const auto readLeft = [] {
        return Left{g_pInputWindow->Line(),        g_pInputWindow->SpeechMode(), SkillNames().Name(0),
                    MacroHostSession().lastSkill,  MacroHostSession().rightHand, ViewSession().oldNotorietyMode};
    };
    // The serials of the worn backpack and of the bottle in layer 1, and of the other character
    // who speaks and is attacked.
    constexpr uint32_t kBackpack = 0x40000001, kBottle = 0x40000005, kOther = 0x202;

    client.enterWorld(u"tester", u"secret");
    client.then("settled", [&] { return ++settled > 30; }, [&] {
        // The install's own skill name, kept to show the logout restores it after the server
        // renames the skill.
        installSkill = SkillNames().Name(0);
        // The message service's list and address book, the combat, the party, a target request,
        // the clock, a skill and a page call: every table the session fills.
        Messenger::Reset();
        // The message list and the address book are fed one entry each, which the next step waits
        // for as one message and one address.
        line = std::make_unique<testsupport::InjectedMessageSocket>(false);
        line->feed(u"/s1\r\nFrom: \"Gina\" <7@kz>\r\nSubject: Hello\r\n");
        line->feed(u"/b<7@kz> \"Gina\" ()\r\n.");
        // One batch of packets that fills combat, party, a target request, the clock, a skill, the
        // status, the scene, speech, the skill names and the worn items.
        client.shard().send(Role::Game,
                            {ServerPacket(0xAA).u32(0x202).done(), ServerPacket(0xBF).u16(6).u8(1).u8(1).u32(0x202).done(),
                             ServerPacket(0x6C).u8(0).u32(0x77).u8(0).bytes(testsupport::Bytes(12, 0)).done(),
                             ServerPacket(0x5B).u8(13).u8(30).u8(0).done(),
                             ServerPacket(0x3A).u8(0xFF).u16(1).u16(500).u16(500).u8(0).done(),
                             ServerPacket(0x11).u32(settings.playerSerial).text("Tessa", 30).u16(50).u16(50).u8(0).u8(1)
                                 .u8(0).u16(50).u16(50).u16(50).u16(50).u16(50).u16(50).u16(50).u32(100).u16(0).u16(0)
                                 .done(),
                             // The night, rain and a line spoken by the other character.
                             ServerPacket(0x4F).u8(20).done(), ServerPacket(0x65).u8(0).u8(30).u8(20).done(),
                             testsupport::ScriptedShard::UnicodeSpeechPacket(0x202, 0x190, 0, 0x3B2, 3, "ENU", "Bram",
                                                                             u"Well met"),
                             // The server names the skills; the backpack worn and a bottle in the right hand.
                             ServerPacket(0x3A).u8(0xFE).u16(2).u8(1).u8(8).text("Tracking", 8).u8(1).u8(7)
                                 .text("Fishing", 7).done(),
                             ServerPacket(0x2E).u32(kBackpack).u16(0x0E75).u8(0).u8(21).u32(settings.playerSerial).u16(0)
                                 .done(),
                             ServerPacket(0x2E).u32(kBottle).u16(0x0F0E).u8(0).u8(1).u32(settings.playerSerial).u16(0)
                                 .done()});
        // The text after the page line stays in the input line; the test expects "my secret" there
        // in Whisper mode.
        client.type(u"page\r; my secret");
    });
    // The snapshot is retaken every pass until every table holds data.
    client.then("every table filled", [&] {
        filled = SessionTables::read(served);
        return filled.combatant != 0 && filled.partyMember != 0 && filled.targeting && filled.statusSerial != 0 &&
               filled.hour != 0 &&
               filled.skill != 0 && filled.pageTarget != kNoPageTarget && filled.messages == 1 && filled.addresses == 1 &&
               filled.stale.find("scene") != std::string::npos && filled.stale.find("weather") != std::string::npos &&
               filled.stale.find("speech") != std::string::npos && SkillNames().fromServer &&
               World().player->layers[1] != nullptr && World().player->layers[21] != nullptr;
    }, [&] {
        // A skill used and the weapon put away through the macros' host; a mobile of the new rules
        // words the attack warning.
        macroHost().TextCommand(36, "2 0");
        // The skill command leaves 2 as the last skill, and ArmDisarm empties layer 1, which the
        // next step waits for, while the bottle stays as the right hand.
        macroHost().ArmDisarm(1);
        // Changed only if the client holds the other character; the attack warning then clears
        // oldNotorietyMode.
        if (auto* other = dynamic_cast<CMobile*>(CObjectManager::FindObject(kOther)))
            other->highlightClass = 101;
        ShowAttackWarning(kOther);
    });
    client.then("the player's leavings", [&] {
        return World().player->layers[1] == nullptr && !ViewSession().oldNotorietyMode;
    }, [&] {
        // Read again after the macros and the warning, so the input line, macro host and view
        // parts show up as stale as well.
        filled = SessionTables::read(served);
        left = readLeft();
        // The session is closed only after the player's state has been read.
        client.shard().send(Role::Game, {ServerPacket(0x53).u8(0).done()});
    });
    client.then("the closing notice", [] { return messageShowing("You entered an incorrect password.  Closing...") != nullptr; },
                [&] { client.type(u"\r"); });
    client.then("logged out", [] { return !g_bInGame && loginState().mainMenu != nullptr; }, [&] {
        afterLogout = SessionTables::read(served);
        leftAfterLogout = readLeft();
        // A new message socket exists with nothing waiting to send and is not connected.
        lineAnew = MessageLine().socket != nullptr && MessageLine().socket->SendLength() == 0 && !MessageSocketConnected();
        // Another account logs in.
        client.shard().setAccount("second");
    });
    client.enterWorldAgainAs(u"second", u"secret", "second account");
    // Read once the second account is in the game, to show its tables start empty.
    client.then("the next session", [] { return g_bInGame; }, [&] { nextSession = SessionTables::read(served); });
    client.run(8000);

    // On a stop the filled tables are printed, which shows the table that never filled.
    ASSERT_EQ(client.stoppedAt(), "") << filled.text();
    EXPECT_NE(filled.objects, 0);
    EXPECT_TRUE(afterLogout.empty()) << afterLogout.text();
    // Each part must be among the stale names while filled, so that its fresh state after the
    // logout proves it was cleared.
    for (const char* name : {"game", "objects", "entry", "messenger", "connections", "scene", "weather", "speech", "windows",
                             "input line", "skill names", "macro host", "view"})
        EXPECT_NE(filled.stale.find(name), std::string::npos) << name << " was filled";
    EXPECT_EQ(left.line, u"my secret");
    EXPECT_EQ(left.mode, CInputWindow::Whisper);
    EXPECT_EQ(left.skill, "Tracking");
    EXPECT_EQ(left.lastSkill, 2);
    EXPECT_EQ(left.rightHand, kBottle);
    EXPECT_FALSE(left.oldNotoriety);
    EXPECT_EQ(leftAfterLogout.line, u"");
    EXPECT_EQ(leftAfterLogout.mode, CInputWindow::Say);
    // The skill name goes back to the install's own, which differs from the server's "Tracking",
    // so this check tells them apart.
    EXPECT_EQ(leftAfterLogout.skill, installSkill) << "the install's name again";
    EXPECT_NE(installSkill, "Tracking");
    EXPECT_EQ(leftAfterLogout.lastSkill, -1);
    EXPECT_EQ(leftAfterLogout.rightHand, 0u);
    EXPECT_TRUE(leftAfterLogout.oldNotoriety);
    // At least nine parts are installed, so the empty stale list covers a real set of parts.
    EXPECT_GE(afterLogout.parts, 9u);
    EXPECT_EQ(afterLogout.stale, "") << "every part of the session is a fresh one";
    EXPECT_TRUE(lineAnew) << "the message socket is made anew";
    // The login screen keeps the account that logged in last.
    EXPECT_EQ(std::string(loginState().accountName), "second");
    // The next account's session holds nothing of the first one's.
    EXPECT_EQ(nextSession.messages, 0);
    EXPECT_EQ(nextSession.addresses, 0);
    EXPECT_EQ(nextSession.combatant, 0u);
    EXPECT_EQ(nextSession.partyMember, 0u);
    EXPECT_FALSE(nextSession.targeting);
    EXPECT_EQ(nextSession.pageTarget, kNoPageTarget);
    EXPECT_TRUE(client.shard().failures().empty());
}

} // namespace

namespace {

std::string fileText(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    // Reads the whole file; a file that does not exist gives "", so each find below is then npos.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each account's Tessa has a copy of kz.cfg with her own journal file; the first one's also names
// a login server of her own. After her log-out the next account's login goes where login.cfg
// says, and each character's lines go to her own file.
TEST(ClientLogout, ACharactersOwnLoginServerAndJournalFileEndWithHerLogin)
{
    testsupport::ShardSettings settings;
    settings.serveAgain = true;
    e2e::ClientRun client(settings);
    // A server of her own, named by the first account's kz.cfg; a login sent to it would wait to
    // be accepted.
    testsupport::LoopbackServer herServer;
    const std::filesystem::path install = client.layout().install;
    const auto writeCopy = [&](const std::string& account, const std::string& lines) {
        const std::filesystem::path folder = install / "Desktop" / account / "Brindle" / "Tessa";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "kz.cfg", std::ios::binary) << lines;
    };
    // Each account's journal goes to its own file in the install.
    const std::filesystem::path firstJournal = install / "first.txt", secondJournal = install / "second.txt";
    // The first copy names her server with its port, turns the journal on and gives her file.
    writeCopy("tester", "EditServer=127.0.0.1," + std::to_string(herServer.port()) + "\r\nSaveJournal=on\r\nJournalSaveFile=" +
                            firstJournal.string() + "\r\n");
    writeCopy("second", "SaveJournal=on\r\nJournalSaveFile=" + secondJournal.string() + "\r\n");
    // Each line is spoken by the other character through the game connection.
    const auto say = [&](const std::u16string& words) {
        client.shard().send(Role::Game, {testsupport::ScriptedShard::UnicodeSpeechPacket(0x202, 0x190, 0, 0x3B2, 3, "ENU",
                                                                                        "Bram", words)});
    };

    client.enterWorld(u"tester", u"secret");
    // Each step keeps its own counter in the mutable capture, so this one acts on its 21st check.
    client.then("settled", [n = 0]() mutable { return ++n > 20; }, [&] {
        say(u"For the first");
        // The session is closed just after the line is said, so the line must reach the first
        // journal before the logout.
        client.shard().send(Role::Game, {ServerPacket(0x53).u8(0).done()});
    });
    client.then("the closing notice", [] { return messageShowing("You entered an incorrect password.  Closing...") != nullptr; },
                [&] { client.type(u"\r"); });
    // The shard serves the second account next.
    client.then("logged out", [] { return !g_bInGame && loginState().mainMenu != nullptr; },
                [&] { client.shard().setAccount("second"); });
    client.enterWorldAgainAs(u"second", u"secret", "second account");
    client.then("second settled", [n = 0]() mutable { return ++n > 20; }, [&] { say(u"For the second"); });
    // No action: ten more passes give the second line time to reach the journal.
    client.then("said", [n = 0]() mutable { return ++n > 10; });
    client.run(6000);

    // accept(0) failing means no connection was waiting at her server, so the second login did not
    // go there.
    EXPECT_FALSE(herServer.accept(0)) << "the next account's login went to her server";
    ASSERT_EQ(client.stoppedAt(), "") << client.log();
    // Each journal holds its own character's line and not the other's.
    EXPECT_NE(fileText(firstJournal).find("For the first"), std::string::npos);
    EXPECT_EQ(fileText(firstJournal).find("For the second"), std::string::npos);
    EXPECT_NE(fileText(secondJournal).find("For the second"), std::string::npos);
    EXPECT_EQ(fileText(secondJournal).find("For the first"), std::string::npos);
}

} // namespace
