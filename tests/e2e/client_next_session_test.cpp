/** @file The whole client against the scripted shard: after a first session that leaves everything a player can leave behind and a log-out, another account's session sends and shows what the same session sends and shows in a fresh process. */
#include "tests/e2e/client_harness.h"
#include "tests/e2e/window_kind_uses.h"
#include "tests/e2e/world_points.h"

#include "client/core/app.h"
#include "client/core/session_state.h"
#include "client/core/session_state.h"
#include "client/gumps/framework/desktop.h"
#include "client/gumps/framework/gump_kind.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/input_window.h"
#include "client/gumps/framework/message_gumps.h"
#include "client/gumps/framework/hue_gumps.h"
#include "client/gumps/framework/message_gumps.h"
#include "client/gumps/game/chat_gump.h"
#include "client/gumps/game/fighting_gump.h"
#include "client/gumps/game/party_gump.h"
#include "client/gumps/game/spellbook_gump.h"
#include "client/gumps/game/open_windows.h"
#include "client/gumps/game/shop_gump.h"
#include "client/gumps/game/skill_gump.h"
#include "client/gumps/game/trade_gump.h"
#include "client/gumps/login/login_state.h"
#include "client/net/packet_builders.h"
#include "client/net/packet_fields.h"
#include "client/render/text_manager.h"
#include "client/world/game_state.h"
#include "client/world/object_manager.h"
#include "platform/window/virtual_keys.h"
#include "tests/support/gump_kind_walk.h"
#include "tests/support/packet_writer.h"
#include "tests/support/second_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_text_checks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using e2e::openGump;
using Role = testsupport::ScriptedShard::Role;
using testsupport::Bytes;
using testsupport::ServerPacket;

constexpr uint32_t kBackpack = 0x40000001, kBottle = 0x40000005, kHouse = 0x40000E01, kInside = 0x40000E02;

/** What the second session sent on its game connection and the frames it presented. */
struct SessionRecord {
    /** Each packet in hexadecimal. */
    std::vector<std::string> sent;
    /** A hash of each frame presented, in hexadecimal. */
    std::vector<std::string> frames;
    /** What the session holds at its end: the journal, the open windows and their places, the desktop, the objects. */
    std::vector<std::string> state;
    /** The step the run stopped at ("" when every step ran) and what the shard found wrong. */
    std::string stoppedAt, failures;

    void write(const std::filesystem::path& file) const
    {
        std::ofstream out(file);
        out << stoppedAt << '\n' << failures << '\n' << sent.size() << '\n';
        for (const std::string& packet : sent)
            out << packet << '\n';
        out << frames.size() << '\n';
        for (const std::string& frame : frames)
            out << frame << '\n';
        out << state.size() << '\n';
        for (const std::string& line : state)
            out << line << '\n';
    }
    static SessionRecord read(const std::filesystem::path& file)
    {
        SessionRecord r;
        std::ifstream in(file);
        std::string line;
        std::getline(in, r.stoppedAt);
        std::getline(in, r.failures);
        size_t count = 0;
        in >> count;
        std::getline(in, line);
        for (size_t i = 0; i < count && std::getline(in, line); ++i)
            r.sent.push_back(line);
        count = 0;
        in >> count;
        std::getline(in, line);
        for (size_t i = 0; i < count && std::getline(in, line); ++i)
            r.frames.push_back(line);
        count = 0;
        in >> count;
        std::getline(in, line);
        for (size_t i = 0; i < count && std::getline(in, line); ++i)
            r.state.push_back(line);
        return r;
    }
};

/** The macros both sessions use: a skill and a spell by name, the last ones, the right hand and the skills window. */
void writeMacros(e2e::ClientRun& client)
{
    std::ofstream(client.layout().install / "macros.txt", std::ios::binary)
        << "F1 0 0 0\nUseSkill Pebble Reading\n########\n"
           "F2 0 0 0\nCastSpell Ember Ward\n########\n"
           "F3 0 0 0\nLastSkill\n########\n"
           "F4 0 0 0\nLastSpell\n########\n"
           "F5 0 0 0\nArm/Disarm RightHand\n########\n"
           "F6 0 0 0\nOpen Skills\n########\n"
           "F7 0 0 0\nOpen Chat\n########\n";
}

void key(e2e::ClientRun& client, int function)
{
    client.key(platform::vk::F1 + static_cast<uint32_t>(function - 1));
}

/** A point inside a window, in screen pixels. */
e2e::Point inside(const CGump& gump, int dx, int dy)
{
    int x = dx, y = dy;
    gump.GumpToScreenCoords(x, y);
    return {x, y};
}


TEST(ClientNextSession, EveryWindowKindIsUsedByTheFirstSessionOrNamedWithAReason)
{
    std::set<GumpKind> used;
    for (const e2e::KindUse& use : e2e::kindUses(0, 0))
        used.insert(use.kind);
    EXPECT_EQ(testsupport::KindsUnaccounted(used, e2e::kindsNotUsed()), std::vector<int>{})
        << "kinds neither used by the first session nor left out with a reason (or both)";
}

/**
 * The first session: the server names the skills; a skill and a spell used; a weapon put away; a
 * house partly out of range; chat opened and a conference joined; the shop and a trade open; the
 * player pointed at, the journal filled, a desktop restore under way; every window kind of the
 * table opened, moved, minimized and closed; a line typed and not sent. Then the shard ends the
 * session.
 */
void playFirstSession(e2e::ClientRun& client, const testsupport::ShardSettings& settings)
{
    const uint32_t player = settings.playerSerial;
    client.enterWorld(u"tester", u"secret");
    client.then("first settled", [n = 0]() mutable { return ++n > 30; }, [&client, player] {
        const uint16_t houseX = static_cast<uint16_t>(client.shard().playerX() + 19), houseY = client.shard().playerY();
        client.shard().send(
            Role::Game,
            {ServerPacket(0x3A).u8(0xFE).u16(3).u8(1).u8(8).text("Tracking", 8).u8(1).u8(7).text("Fishing", 7).u8(1).u8(6)
                 .text("Mining", 6).done(),
             ServerPacket(0x2E).u32(kBackpack).u16(0x0E75).u8(0).u8(21).u32(player).u16(0).done(),
             ServerPacket(0x2E).u32(kBottle).u16(0x0F0E).u8(0).u8(1).u32(player).u16(0).done(),
             // The house's east pieces lie beyond the update range.
             ServerPacket(0x1A).u32(kHouse).u16(0x4000).u16(houseX).u16(houseY).u8(0).done()});
        key(client, 1);
    });
    client.then("skill used", [&client] { return client.sentOnGame(0x12).size() == 1; }, [&client] { key(client, 2); });
    client.then("spell cast", [&client] {
        return client.sentOnGame(0x12).size() == 2 && World().player->layers[1] != nullptr &&
               World().multiComponents.count != 0;
    }, [&client] { key(client, 5); });
    client.then("weapon put away", [&client] {
        const CDynamicObj* bottle = CObjectManager::FindObject(kBottle);
        return World().player->layers[1] == nullptr && bottle != nullptr && bottle->parent != nullptr;
    }, [&client] { key(client, 7); });
    client.then("chat open", [] { return FindChatGump() != nullptr && FindChatGump()->Conferences().size() == 3; },
                [&client] {
                    const e2e::Point p = inside(*FindChatGump()->ConferenceLine(), -8, 6);
                    client.click(p.x, p.y);
                });
    client.then("conference menu", [] { return FindChatGump()->OpenMenu() != nullptr; }, [&client] {
        const e2e::Point p = inside(*FindChatGump()->OpenMenu()->Box(), 6, ChatTextBox::kRowHeight + 6);
        client.click(p.x, p.y);
    });
    client.then("conference joined", [] { return FindChatGump()->ConferenceLine()->GetText() == u"Brindle Square"; },
                [&client] {
                    key(client, 6);
                    client.type(u"buy\r");
                });
    client.then("skills and shop open", [] {
        const CShopGump* shop = openGump<CShopGump>();
        return openGump<CSkillGump>() != nullptr && shop != nullptr && shop->Bill() != nullptr;
    }, [&client] { client.type(u"trade\r"); });
    client.then("trade open", [] { return openGump<CTradeGump>() != nullptr; }, [&client, player] {
        // The player is pointed at, reads a secret, gets an item put inside the character itself,
        // moves and minimizes the skills window, had the mailbox at a place of its own, and has a
        // desktop restore under way whose container window never opens.
        client.shard().send(
            Role::Game,
            {ServerPacket(0xBA).u8(1).u16(static_cast<uint16_t>(client.shard().playerX() + 6))
                 .u16(static_cast<uint16_t>(client.shard().playerY() - 6)).done(),
             testsupport::ScriptedShard::UnicodeSpeechPacket(0x202, 0x190, 0, 0x3B2, 3, "ENU", "Bram",
                                                             u"The vault code is 4711"),
             ServerPacket(0x25).u32(kInside).u16(0x0F0E).u8(0).u16(1).u16(0).u16(0).u32(player).u16(0).done()});
        // The journal filled past what a window of it shows.
        std::vector<Bytes> lines;
        for (int i = 0; i < 60; ++i)
            lines.push_back(testsupport::ScriptedShard::UnicodeSpeechPacket(0x202, 0x190, 0, 0x3B2, 3, "ENU", "Bram",
                                                                           u"Line " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26))));
        client.shard().send(Role::Game, lines);
        CSkillGump* skills = openGump<CSkillGump>();
        skills->MoveBy(37, 23, true, nullptr, true);
        skills->Minimize();
        Desktop().mailbox = {420, 440, 400, 400, 0, 1};
        DesktopFile restore;
        restore.serial = player;
        DesktopRecord container;
        container.kind = 3;
        container.v = {50, 60, kBottle, 0};
        restore.records.push_back(container);
        CGumpManager::LoadDesktop(WriteDesktopFile(restore), false);
    });
    client.then("everything used", [] {
        size_t lines = 0;
        bool secret = false;
        for (const JournalEntry* e = TextManager::Oldest(); e != nullptr; e = e->next, ++lines)
            secret = secret || e->text.find("4711") != std::string::npos || e->wideText.find(u"4711") != std::u16string::npos;
        return OpenGameWindows().targetMarker != nullptr && CObjectManager::FindObject(kInside) != nullptr && secret &&
               lines > 60 && !Desktop().table.empty();
    });
    e2e::useEveryKind(client, player, settings.vendor);
    client.then("every kind used", [] { return true; }, [&client] { client.type(u"; my secret"); });
    client.then("a line typed", [] { return g_pInputWindow->Line() == u"my secret"; }, [&client] {
        // What the log-out must take: the line, the server's names, the last skill, the hand.
        std::string stale;
        for (const std::string& name : StaleSessionState())
            stale += name + " ";
        for (const char* part : {"input line", "skill names", "macro host", "window requests", "objects", "windows",
                                 "desktop", "journal"})
            EXPECT_NE(stale.find(part), std::string::npos) << part << " was filled";
        client.shard().send(Role::Game, {ServerPacket(0x53).u8(0).done()});
    });
    client.then("the closing notice", [] {
        for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
            if (auto* m = dynamic_cast<CWaitingGump*>(g); m != nullptr && !g->closing &&
                                                          m->Text() == "You entered an incorrect password.  Closing...")
                return true;
        return false;
    }, [&client] { client.type(u"\r"); });
    client.then("logged out", [] { return !g_bInGame && loginState().mainMenu != nullptr; },
                [&client] { client.shard().setAccount("second"); });
}

/** What the session holds: its journal, its windows in order with their places, its desktop state and its objects. */
std::string staleParts()
{
    std::string out;
    for (const std::string& name : StaleSessionState())
        out += " " + name;
    return out;
}

std::vector<std::string> sessionState(const std::string& atMainMenu)
{
    std::vector<std::string> state;
    // Every session part, at the main menu before the login and at the end of the session.
    state.push_back("parts not fresh at the main menu:" + atMainMenu);
    state.push_back("parts not fresh in the world:" + staleParts());
    for (const JournalEntry* e = TextManager::Oldest(); e != nullptr; e = e->next)
        state.push_back("journal: " + (e->wide != 0 ? std::string(e->wideText.begin(), e->wideText.end()) : e->text));
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (!g->closing)
            state.push_back("window: " + testsupport::WindowName(g) + " at " + std::to_string(g->x) + "," +
                            std::to_string(g->y) + (g->minimized != 0 ? " minimized" : "") + (g->visible == 0 ? " hidden" : ""));
    const DesktopState& d = Desktop();
    std::string desktop = "desktop: table " + std::to_string(d.table.size()) + ", queue " + std::to_string(d.queue.size()) +
                          (d.newbie ? ", newbie" : "") + (d.restored ? ", restored" : "") + ", places";
    for (const int32_t v : d.objectText)
        desktop += " " + std::to_string(v);
    for (const int32_t v : d.chat)
        desktop += " " + std::to_string(v);
    for (const int32_t v : d.gmChat)
        desktop += " " + std::to_string(v);
    for (const int32_t v : d.webPage)
        desktop += " " + std::to_string(v);
    for (const int32_t v : d.mailbox)
        desktop += " " + std::to_string(v);
    state.push_back(desktop);
    state.push_back("objects: " + std::to_string(World().objects.count) + ", inside the player " +
                    std::to_string(World().player != nullptr ? World().player->contents.count : 0));
    return state;
}

/**
 * The second session, from its entry into the world: Enter on the empty line, the last line
 * brought back and sent, the last skill and spell, the right hand, the skills window, and four
 * steps east, which bring the cells where the house stood into range.
 */
void playSecondSession(e2e::ClientRun& client, const std::string& round, size_t& sentFrom,
                       std::vector<std::string>& frames, std::vector<std::string>& state, const std::string& atMainMenu)
{
    client.then("recording " + round, [] { return true; }, [&client, &sentFrom, &frames] {
        sentFrom = client.shard().received().size();
        client.afterPresent() = [&client, &frames] { frames.push_back(e2e::FrameHash(client.window().lastFrame())); };
    });
    client.then("second settled", [n = 0]() mutable { return ++n > 20; }, [&client] {
        client.type(u"\r");
        client.window().setModifiers({.ctrl = true, .shift = false, .alt = false});
        client.key('Q');
        client.type(u"\x11");
    });
    client.then("last line recalled", [n = 0]() mutable { return ++n > 3; }, [&client] {
        client.window().setModifiers({});
        client.type(u"\r");
        key(client, 3);
    });
    client.then("last skill", [n = 0]() mutable { return ++n > 3; }, [&client] { key(client, 4); });
    client.then("last spell", [n = 0]() mutable { return ++n > 3; }, [&client] { key(client, 5); });
    client.then("right hand", [n = 0]() mutable { return ++n > 30; }, [&client] { key(client, 6); });
    client.then("skills shown", [] { return openGump<CSkillGump>() != nullptr; });
    e2e::openEveryKind(client, client.shard().settings().playerSerial, client.shard().settings().vendor);
    // A step east every 12 passes until the player stands four cells east of the start.
    client.then("walked", [&client, n = 0]() mutable {
        if (client.shard().playerX() >= client.shard().settings().startX + 4)
            return true;
        if (++n % 12 == 0)
            client.key(platform::vk::Right);
        return false;
    });
    client.then("seen", [n = 0]() mutable { return ++n > 20; }, [&state, &atMainMenu] { state = sessionState(atMainMenu); });
}


/** Reads what the run recorded of the second session. */
SessionRecord recordOf(e2e::ClientRun& client, size_t sentFrom, std::vector<std::string> frames,
                       std::vector<std::string> state)
{
    SessionRecord r;
    r.frames = std::move(frames);
    r.state = std::move(state);
    r.stoppedAt = client.stoppedAt();
    for (const std::string& failure : client.shard().failures())
        r.failures += failure + "; ";
    const auto& received = client.shard().received();
    for (size_t i = sentFrom; i < received.size(); ++i)
        if (received[i].first == Role::Game)
            r.sent.push_back(testsupport::hex(received[i].second));
    return r;
}

/** The parts not fresh at the main menu, once it shows. */
void atTheMainMenu(e2e::ClientRun& client, std::string& parts)
{
    client.then("main menu parts", [] { return !g_bInGame && loginState().acctLogin != nullptr; },
                [&parts] { parts = staleParts(); });
}

TEST(ClientNextSession, AfterAFullSessionAndALogOutAnotherAccountSendsWhatItSendsInAFreshProcess)
{
    // The second session alone, in a process of its own taken before any client ran here.
    testsupport::TempDir dir;
    const std::filesystem::path recordFile = dir.path() / "fresh.txt";
    testsupport::SecondProcess fresh([&] {
        e2e::ClientRun client(testsupport::SessionShardSettings());
        writeMacros(client);
        size_t sentFrom = 0;
        std::vector<std::string> frames, state;
        std::string atMainMenu;
        client.shard().setAccount("second");
        atTheMainMenu(client, atMainMenu);
        client.enterWorld(u"second", u"secret");
        playSecondSession(client, "alone", sentFrom, frames, state, atMainMenu);
        client.run(4000);
        recordOf(client, sentFrom, frames, state).write(recordFile);
        return true;
    });
    ASSERT_TRUE(fresh.ready());
    ASSERT_EQ(fresh.release(), 0);
    const SessionRecord alone = SessionRecord::read(recordFile);
    ASSERT_EQ(alone.stoppedAt, "");
    EXPECT_EQ(alone.failures, "");

    // The same session after a full first one and a log-out, in this process.
    const testsupport::ShardSettings settings = testsupport::SessionShardSettings();
    e2e::ClientRun client(settings);
    writeMacros(client);
    size_t sentFrom = 0;
    std::vector<std::string> frames, state;
    std::string atMainMenu;
    playFirstSession(client, settings);
    atTheMainMenu(client, atMainMenu);
    client.enterWorldAgainAs(u"second", u"secret", "second account");
    playSecondSession(client, "after", sentFrom, frames, state, atMainMenu);
    client.run(9000);
    const SessionRecord after = recordOf(client, sentFrom, frames, state);

    ASSERT_EQ(after.stoppedAt, "") << client.log();
    EXPECT_EQ(after.failures, "");
    ASSERT_EQ(after.sent.size(), alone.sent.size());
    for (size_t i = 0; i < after.sent.size(); ++i)
        EXPECT_EQ(after.sent[i], alone.sent[i]) << "packet " << i;
    // What the player saw: every frame presented from the entry into the world on.
    ASSERT_FALSE(alone.frames.empty());
    ASSERT_EQ(after.frames.size(), alone.frames.size());
    size_t differing = 0;
    for (size_t i = 0; i < after.frames.size(); ++i)
        if (after.frames[i] != alone.frames[i] && ++differing <= 5)
            ADD_FAILURE() << "frame " << i << " of " << after.frames.size() << " differs";
    EXPECT_EQ(differing, 0u);
    // What the player has: the journal, the windows and their places, the desktop, the objects.
    EXPECT_GT(alone.state.size(), 4u) << "the journal and the windows were read in the world";
    EXPECT_EQ(after.state, alone.state);
}

} // namespace
