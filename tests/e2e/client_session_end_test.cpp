/** @file The whole client against the scripted shard: every way a session ends or switches, in the world with every window open that sends on closing or holds the player's text, each changed: what they send reaches this session's server (before the farewell, or before the switch while its connection stands) or, once that server is gone, nowhere; nothing of it waits for the next session or reaches another shard. */
#include "tests/e2e/client_harness.h"
#include "tests/e2e/world_points.h"

#include "client/core/app.h"
#include "client/core/config_store.h"
#include "client/core/display_mode.h"
#include "client/core/kz_report.h"
#include "client/gumps/framework/button_gump.h"
#include "client/gumps/framework/generic_gump.h"
#include "client/gumps/framework/gump_kind.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/html_box.h"
#include "client/gumps/framework/html_gump.h"
#include "client/gumps/framework/list_box.h"
#include "client/gumps/game/book_gump.h"
#include "client/gumps/game/chat_gump.h"
#include "client/gumps/game/container_gump.h"
#include "client/gumps/game/course_gump.h"
#include "client/gumps/framework/macros.h"
#include "client/gumps/game/gm_chat_gump.h"
#include "client/gumps/game/messenger_windows.h"
#include "client/gumps/game/options_gump.h"
#include "client/gumps/game/picker_gumps.h"
#include "client/gumps/game/target_marker_gump.h"
#include "client/gumps/framework/popup_menu.h"
#include "client/gumps/framework/input_window.h"
#include "client/gumps/game/profile_gump.h"
#include "client/gumps/game/skill_gump.h"
#include "client/gumps/login/login_flow.h"
#include "client/gumps/login/login_state.h"
#include "client/net/client_sock.h"
#include "client/net/packet_builders.h"
#include "client/net/packet_fields.h"
#include "client/net/server_sessions.h"
#include "client/world/game_state.h"
#include "client/world/messenger_store.h"
#include "client/world/object_manager.h"
#include "tests/support/gump_fixtures.h"
#include "tests/support/gump_kind_walk.h"
#include "tests/support/message_socket.h"
#include "tests/support/session_transition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using e2e::openGump;
using e2e::skillRowButton;
using e2e::Point;
using Role = testsupport::ScriptedShard::Role;
using testsupport::ServerPacket;
using testsupport::SessionTransition;

constexpr uint32_t kBackpack = 0x40000001;

void doubleClick(e2e::ClientRun& client, Point p)
{
    client.click(p.x, p.y);
    client.click(p.x, p.y);
}

Point middleOf(const CGump& gump)
{
    int x = gump.width / 2, y = gump.height / 2;
    gump.GumpToScreenCoords(x, y);
    return {x, y};
}

bool anyStartsWith(const std::vector<std::u16string>& lines, std::u16string_view start)
{
    return std::any_of(lines.begin(), lines.end(), [start](const std::u16string& l) { return l.starts_with(start); });
}

/** Where what the windows of the world ended hold goes. */
enum class Fate {
    /** To its shard, before the farewell: the client closes them and goes on at the main menu. */
    BeforeFarewell,
    /** To its shard, before the connections go: the process ends. */
    BeforeExit,
    /** To its shard, while its connection stands beside the shard switched to: the client goes on there. */
    BeforeSwitch,
    /** Nowhere: their shard is gone (the client goes on at the main menu or on the shard still standing). */
    Nowhere,
};

/** The fate of the windows at each transition: a new transition has none until it is given one here. */
Fate fateOf(SessionTransition transition)
{
    switch (transition) {
    case SessionTransition::LogOut:
    case SessionTransition::DeathThenLogOut: return Fate::BeforeFarewell;
    case SessionTransition::Exit:
    case SessionTransition::FatalReport:
    case SessionTransition::TerminationSignal:
    case SessionTransition::LostDisplay: return Fate::BeforeExit;
    case SessionTransition::ShardSwitch: return Fate::BeforeSwitch;
    case SessionTransition::LostConnection:
    case SessionTransition::ReturnToMainMenu:
    case SessionTransition::ShardLoss: return Fate::Nowhere;
    case SessionTransition::Count: break;
    }
    throw std::logic_error("a transition without a fate");
}

/** What the run leaves to judge: the shards' records and the message service's lines. */
struct Outcome {
    e2e::ClientRun& client;
    testsupport::InjectedMessageSocket& service;
    Fate fate;
    /** What the files the options and the macros are saved to held at the farewell (else: at the end), by name. */
    std::map<std::string, std::string> files;
    /** The kinds of the windows open before the transition that still stood after it (the process going on). */
    std::set<GumpKind> survivors;

    bool loggedOut() const { return fate == Fate::BeforeFarewell; }
    /** What the windows hold reaches their shard. */
    bool sends() const { return fate != Fate::Nowhere; }
    /** The client closed the windows itself, going on (not at the process's end). */
    bool closedInTheRun() const { return fate != Fate::BeforeExit; }
    /** The game packets of an id whose byte at `at` is `value` (any when `at` is 0) that the second shard received. */
    size_t onSecond(uint8_t id, size_t at = 0, uint8_t value = 0) const
    {
        testsupport::ScriptedShard* second = client.shard().secondShard();
        size_t count = 0;
        if (second != nullptr)
            for (const auto& [role, packet] : second->received())
                if (role == Role::Game && packet.size() > at && packet[0] == id && (at == 0 || packet[at] == value))
                    ++count;
        return count;
    }

    /** The place of the first game packet of an id the shard received (its count when none). */
    size_t firstOnGame(uint8_t id) const
    {
        const auto& received = client.shard().received();
        for (size_t i = 0; i < received.size(); ++i)
            if (received[i].first == Role::Game && !received[i].second.empty() && received[i].second[0] == id)
                return i;
        return received.size();
    }
    /** The game packets of an id whose byte at `at` is `value`, and whether the last came before the farewell. */
    std::pair<size_t, bool> onGame(uint8_t id, size_t at, uint8_t value) const
    {
        const auto& received = client.shard().received();
        size_t count = 0, last = received.size();
        for (size_t i = 0; i < received.size(); ++i)
            if (received[i].first == Role::Game && received[i].second.size() > at && received[i].second[0] == id &&
                received[i].second[at] == value) {
                ++count;
                last = i;
            }
        return {count, last < received.size() && (!loggedOut() || last < firstOnGame(0x01))};
    }
    /** The last game packet of an id came before the farewell (0x01), or there is none at an exit. */
    bool beforeFarewell(uint8_t id) const
    {
        const auto& received = client.shard().received();
        size_t last = received.size();
        for (size_t i = 0; i < received.size(); ++i)
            if (received[i].first == Role::Game && !received[i].second.empty() && received[i].second[0] == id)
                last = i;
        return last < received.size() && (!loggedOut() || last < firstOnGame(0x01));
    }
};

/**
 * A window that sends on closing or holds the player's text: how the player opens and changes it
 * (`acts`, each run once the step before it holds), and what this session's server holds once
 * the session ended ("" when right).
 */
struct ClosingCase {
    const char* name;
    GumpKind kind;
    std::vector<std::pair<std::function<bool()>, std::function<void(e2e::ClientRun&, testsupport::InjectedMessageSocket&)>>>
        acts;
    std::function<std::string(const Outcome&)> verdict;
};

/** The options window's item of a setting. */
OptionItem& optionItem(OptionsGump& options, std::u16string_view name)
{
    for (const auto& item : options.Items())
        if (item->name == name)
            return *item;
    throw std::runtime_error("no option item");
}

/** A macro on a function key that says a text. */
Macro sayingMacro(std::string_view key, const std::string& words)
{
    Macro m;
    for (int scan = 0; scan < macro_keys::kScanCodes; ++scan)
        if (key == macro_keys::BuiltInName(scan))
            m.keyData = static_cast<uint32_t>(scan) << 16;
    m.actions.push_back({MA_Say, 0, words});
    return m;
}

/** A file of the install, or of the character's own folder when she has one. */
std::string savedFile(e2e::ClientRun& client, const std::string& name)
{
    for (const std::filesystem::path& path : {client.layout().install / "Desktop" / "tester" / "Brindle" / "Tessa" / name,
                                              client.layout().install / name})
        if (std::ifstream in(path, std::ios::binary); in) {
            std::ostringstream out;
            out << in.rdbuf();
            return out.str();
        }
    return "";
}

std::vector<ClosingCase> closingCases(uint32_t player)
{
    const auto book = [] { return FindBookGump(testsupport::kShardWritableBook); };
    const auto profile = [player] { return FindProfileGump(player); };
    return {
        // First, while no window lies over the map beside the player.
        {"course map", GumpKind::Course,
         {{[] { return true; },
           [](e2e::ClientRun& c, auto&) { doubleClick(c, e2e::onWorldObject(testsupport::kShardMap, true)); }},
          {[] { return openGump<CCourseGump>() != nullptr; },
           [](e2e::ClientRun& c, auto&) {
               CCourseGump& course = *openGump<CCourseGump>();
               course.BringToFront(false);
               c.click(course.x + course.editToggle()->x + 4, course.y + course.editToggle()->y + 4);
           }},
          {[] { return openGump<CCourseGump>()->editable(); },
           [](e2e::ClientRun&, auto&) {
               // Out of the way of the windows opened next, at the top right.
               CCourseGump& course = *openGump<CCourseGump>();
               course.MoveBy(ScreenWidth - course.width - course.x, -course.y, true, nullptr, true);
           }}},
         [](const Outcome& o) -> std::string {
             // Editing granted, then ended as the window closed: two edit toggles (0x56 action 6);
             // the grant alone when the shard is gone.
             const auto [count, before] = o.onGame(0x56, 5, 6);
             if (o.onSecond(0x56) != 0)
                 return "the editing's end went to the second shard";
             return count == (o.sends() ? 2u : 1u) && before ? "" : "the server never heard that the editing ended";
         }},
        // A window that sends the moment the player acts: the lock changed goes out then, so the
        // log-out has nothing of it left to send, and nothing of it is lost.
        {"skills", GumpKind::Skill,
         {{[] { return true; }, [](e2e::ClientRun&, auto&) { OpenPlayerSkillGump(); }},
          {[n = 0]() mutable { return PlayerSkillGump() != nullptr && ++n > 3; },
           [](e2e::ClientRun& c, auto&) {
               // The expand marker of the first group.
               CSkillGump& w = *PlayerSkillGump();
               w.BringToFront(false);
               c.click(w.x + CSkillGump::kListLeft + 5, w.y + w.RowTop(0) + 5);
           }},
          {[] { return skillRowButton(CSkillGump::kLockButtonBase + 10) != nullptr; },
           [](e2e::ClientRun& c, auto&) {
               // Bird Calling (10), the first skill in name order: its lock goes from up (0) to down.
               int x = 3, y = 3;
               skillRowButton(CSkillGump::kLockButtonBase + 10)->GumpToScreenCoords(x, y);
               c.click(x, y);
           }},
          // Minimized, out of the way of the windows opened next.
          {[] { return Game().skills.values[10].lock != 0; }, [](e2e::ClientRun&, auto&) { PlayerSkillGump()->Minimize(); }}},
         [](const Outcome& o) -> std::string {
             // The lock change (0x3A, skill 10 at offset 4) once, before the farewell.
             const auto [count, before] = o.onGame(0x3A, 4, 10);
             if (o.onSecond(0x3A) != 0)
                 return "a lock change went to the second shard";
             return count == 1 && before ? "" : "the lock change was not heard once before the farewell";
         }},
        {"book", GumpKind::Book,
         {{[] { return true; },
           [](e2e::ClientRun& c, auto&) { doubleClick(c, e2e::onWorldObject(kBackpack, true)); }},
          {[] { return openGump<CContainerGump>() != nullptr; },
           [](e2e::ClientRun& c, auto&) {
               doubleClick(c, e2e::onItemInGump(*openGump<CContainerGump>(), testsupport::kShardWritableBook));
           }},
          {[book] { return book() != nullptr && book()->editable() && book()->page(1) != nullptr; },
           [book](e2e::ClientRun& c, auto&) {
               book()->BringToFront(false);
               c.click(book()->x + 224 + 150, book()->y + 32 + 3);
               c.type(u" My will");
           }},
          {[book] { return book()->page(1)->lines == std::vector<std::string>{"Write here. My will"}; }, {}}},
         [](const Outcome& o) -> std::string {
             if (o.onSecond(0x66) != 0)
                 return "the book went to the second shard";
             const std::vector<std::string>* page = o.client.shard().bookPage(testsupport::kShardWritableBook, 1);
             const bool written = page != nullptr && *page == std::vector<std::string>{"Write here. My will"};
             if (!o.sends())
                 return written ? "the page reached a shard that was gone" : "";
             if (!written)
                 return "the page the shard keeps is not the one written";
             return o.beforeFarewell(0x66) ? "" : "the page came after the farewell";
         }},
        {"profile", GumpKind::Profile,
         {{[] { return true; },
           [player](e2e::ClientRun&, auto&) {
               uint8_t packet[16];
               BuildProfileRequestPacket(packet, player);
               gamepackets::sendBuilt(packet);
           }},
          {[profile] { return profile() != nullptr; },
           [profile](e2e::ClientRun& c, auto&) {
               profile()->BringToFront(false);
               c.click(profile()->x + 135, profile()->y + 150);
           }},
          {[profile] { return profile()->Editing(); }, [](e2e::ClientRun& c, auto&) { c.type(u"Hello there"); }},
          {[profile] { return profile()->Editor().Text() == u"Hello there"; }, {}}},
         [](const Outcome& o) -> std::string {
             testsupport::ScriptedShard* second = o.client.shard().secondShard();
             if (second != nullptr && second->profileText() == u"Hello there")
                 return "the profile went to the second shard";
             if (!o.sends())
                 return o.client.shard().profileText() != u"Hello there" ? "" : "the profile reached a shard that was gone";
             if (o.client.shard().profileText() != u"Hello there")
                 return "the shard keeps another profile";
             return o.beforeFarewell(0xB8) ? "" : "the profile came after the farewell";
         }},
        // The game master's chat window is a plain framed window.
        {"game master chat", GumpKind::Plain,
         {{[] { return true; }, [](e2e::ClientRun&, testsupport::InjectedMessageSocket& s) { s.feed(u"/i12 Gina"); }},
          {[] { return openGump<CMessengerBoxGump>() != nullptr; },
           [](e2e::ClientRun& c, auto&) {
               const CGump& yes = *openGump<CMessengerBoxGump>()->Button(CMessengerBoxGump::kYes);
               int x = 4, y = yes.height / 2;
               yes.GumpToScreenCoords(x, y);
               c.click(x, y);
           }},
          {[] { return FindGMChatGump() != nullptr; },
           [](e2e::ClientRun& c, auto&) {
               const Point input = middleOf(*FindGMChatGump()->InputLine());
               c.click(input.x, input.y);
               c.type(u"I am stuck");
           }}},
         [](const Outcome& o) -> std::string {
             return anyStartsWith(o.service.queued(), u"/e 12") ? "" : "the service never heard the chat end";
         }},
        {"mailbox", GumpKind::Messenger,
         {{[] { return true; }, [](e2e::ClientRun&, auto&) { OpenMailboxGump(); }},
          {[] { return OpenMailboxWindow() != nullptr; }, {}}},
         [](const Outcome& o) -> std::string {
             // At an exit the mailbox leaves without a word, as every window that only says goodbye.
             const bool heard = anyStartsWith(o.service.queued(), u"/y");
             return heard == o.closedInTheRun() ? "" : "the mailbox's closing was heard at the wrong end";
         }},
        // A mail written in the mailbox and sent just before the end: it goes out at Send, and the
        // end neither loses it nor sends it a second time; at a log-out it comes before the
        // mailbox's goodbye.
        {"messenger write", GumpKind::Messenger,
         {{[] { return OpenMailboxWindow() != nullptr && OpenMailboxWindow()->Button(12) != nullptr; },
           [](e2e::ClientRun& c, auto&) {
               // The address book as the service gives it, then the mailbox's "New message".
               Messenger::ClearAddresses();
               Messenger::ParseAddressBook(u"<ann@x> \"Ann\" (friend)\r\n.");
               OpenMailboxWindow()->BringToFront(false);
               const Point p = middleOf(*OpenMailboxWindow()->Button(12));
               c.click(p.x, p.y);
           }},
          {[] {
               auto* write = dynamic_cast<CWriteMessageGump*>(OpenWriteWindow());
               return write != nullptr && write->BodyBox() != nullptr;
           },
           [](e2e::ClientRun& c, auto&) {
               // Ann, as the recipient picker answers her row; then the body, typed.
               auto* write = dynamic_cast<CWriteMessageGump*>(OpenWriteWindow());
               write->QuestionAnswered(messenger_window::kRecipientChosen, 0, 0);
               const HTMLBox& body = *write->BodyBox();
               int x = body.TextArea().left + 4, y = body.TextArea().top + 4;
               body.GumpToScreenCoords(x, y);
               c.click(x, y);
               c.type(u"Meet me at the well");
           }},
          {[] {
               const HTMLGump* write = OpenWriteWindow();
               return write != nullptr && write->Button(6) != nullptr && write->Button(6)->disabled == 0 &&
                      dynamic_cast<const CWriteMessageGump*>(write)->BodyBox()->Text() == u"Meet me at the well";
           },
           [](e2e::ClientRun& c, auto&) {
               const Point p = middleOf(*OpenWriteWindow()->Button(6));
               c.click(p.x, p.y);
           }},
          {[] { return OpenWriteWindow() == nullptr; }, {}}},
         [](const Outcome& o) -> std::string {
             const std::vector<std::u16string> lines = o.service.queued();
             size_t mail = lines.size(), goodbye = lines.size(), mails = 0;
             for (size_t i = 0; i < lines.size(); ++i) {
                 if (lines[i].find(u"Meet me at the well") != std::u16string::npos) {
                     mail = std::min(mail, i);
                     ++mails;
                 }
                 if (lines[i].starts_with(u"/y") && goodbye == lines.size())
                     goodbye = i;
             }
             if (mails != 1)
                 return "the mail was not heard once";
             return !o.closedInTheRun() || mail < goodbye ? "" : "the mail came after the mailbox's goodbye";
         }},
        // The options: a switch changed by its key in the world while the window is open, one
        // changed in the window and applied, and one changed in the window and left there
        // unapplied when the session ends (by the macros' case, after the window's last Apply).
        // The first two are saved by the farewell (Apply leaves the switch the key changed as the
        // key left it); the third is no change, now or in the next session.
        {"options", GumpKind::Options,
         {{[] { return true; }, [](e2e::ClientRun&, auto&) { CGumpManager::OpenGump(nullptr, 5000, nullptr, 0, 0); }},
          {[] { return openGump<OptionsGump>() != nullptr; },
           [](e2e::ClientRun& c, auto&) {
               platform::WindowMessage key = platform::WindowMessage::of(platform::WindowMessage::Kind::KeyDown);
               key.key = 'M';
               key.ctrl = key.shift = true;
               c.window().postMessage(key);
           }},
          {[] { return Music == 0; },
           [](e2e::ClientRun&, auto&) {
               OptionsGump& options = *openGump<OptionsGump>();
               optionItem(options, u"Footsteps").value = 0;
               options.HandleButtonPress(OptionsGump::kApply);
           }}},
         [](const Outcome& o) -> std::string {
             const std::string& cfg = o.files.at("kz.cfg");
             if (cfg.find("\nMusic=off\r\n") == std::string::npos || cfg.find("\nFootsteps=off\r\n") == std::string::npos)
                 return "a change was not saved by the farewell: " + cfg;
             if (cfg.find("\nTreeCanopies=on\r\n") != std::string::npos || TreeCanopies != 0)
                 return "the change never applied was taken";
             return Music == 0 && Footsteps == 0 ? "" : "an applied change was undone";
         }},
        // The macros, on the options window's macro page: one applied; then one macro and one
        // switch changed and left unapplied in the open window.
        {"macros", GumpKind::MacroCmd,
         {{[] { return openGump<OptionsGump>() != nullptr; },
           [](e2e::ClientRun&, auto&) {
               OptionsGump& options = *openGump<OptionsGump>();
               options.SetTab(OptionsGump::kMacroPage);
               options.workingMacros.push_back(sayingMacro("F6", "kept for later"));
               options.HandleButtonPress(OptionsGump::kApply);
               options.workingMacros.push_back(sayingMacro("F7", "never applied"));
               options.RefreshMacroPage();
               optionItem(options, u"TreeCanopies").value = TreeCanopies == 0 ? 1 : 0;
           }}},
         [](const Outcome& o) -> std::string {
             const std::string& file = o.files.at("macros.txt");
             if (file.find("Say kept for later\n") == std::string::npos)
                 return "the applied macro was not saved by the farewell: " + file;
             if (file.find("never applied") != std::string::npos)
                 return "the macro never applied was saved";
             for (const Macro& m : Macros().macros)
                 for (const MacroAction& a : m.actions)
                     if (a.text == "never applied")
                         return "the macro never applied is live";
             return "";
         }},
        {"chat", GumpKind::Chat,
         {{[] { return true; }, [](e2e::ClientRun&, auto&) { RequestChat(); }},
          {[] { return FindChatGump() != nullptr; }, {}}},
         [](const Outcome& o) -> std::string {
             // The chat command 'X' (0xB3, its letter the big-endian unit at offset 7): chat ended. At
             // an exit the connection's end says it, as the mailbox's; a shard gone hears nothing.
             if (o.onSecond(0xB3) != 0)
                 return "the chat went to the second shard";
             const bool heard = o.sends() && o.closedInTheRun();
             const auto [count, before] = o.onGame(0xB3, 8, 'X');
             return count == (heard ? 1u : 0u) && (before || !heard) ? "" : "the chat's end was heard at the wrong end";
         }},
        // A server's text query and its object picker, left unanswered: closed, each is cancelled
        // on its own shard (0xAC not accepted; 0x7D choice 0), at an exit too; a shard gone hears nothing.
        {"text query", GumpKind::Plain,
         {{[] { return true; },
           [](e2e::ClientRun& c, auto&) {
               const std::string question = "What is your horse called?", description = "Up to 20 letters";
               c.shard().send(Role::Game, {ServerPacket(0xAB)
                                               .u32(testsupport::kShardQuery).u16(1)
                                               .u16(static_cast<uint32_t>(question.size() + 1)).text0(question)
                                               .u8(1).u8(1).u32(20)
                                               .u16(static_cast<uint32_t>(description.size() + 1)).text0(description)
                                               .done()});
           }},
          {[] { return openGump<CStringQueryGump>() != nullptr; }, {}}},
         [](const Outcome& o) -> std::string {
             if (o.onSecond(0xAC) != 0)
                 return "the query's answer went to the second shard";
             const auto [count, before] = o.onGame(0xAC, 9, 0);
             return count == (o.sends() ? 1u : 0u) && (before || !o.sends()) ? "" : "the query's cancel was heard at the wrong end";
         }},
        {"object picker", GumpKind::Plain,
         {{[] { return true; },
           [](e2e::ClientRun& c, auto&) {
               const std::string question = "Choose an item:", name = "a gem";
               c.shard().send(Role::Game, {ServerPacket(0x7C)
                                               .u32(testsupport::kShardPickerMenu).u16(testsupport::kShardObjectMenuId)
                                               .u8(static_cast<uint32_t>(question.size()))
                                               .bytes(testsupport::Bytes(question.begin(), question.end()))
                                               .u8(1).u16(0x0F10).u16(0).u8(static_cast<uint32_t>(name.size()))
                                               .bytes(testsupport::Bytes(name.begin(), name.end()))
                                               .done()});
           }},
          {[] { return openGump<CObjPickerGump>() != nullptr; }, {}}},
         [](const Outcome& o) -> std::string {
             if (o.onSecond(0x7D) != 0)
                 return "the picker's answer went to the second shard";
             const auto [count, before] = o.onGame(0x7D, 7, 0);
             return count == (o.sends() ? 1u : 0u) && (before || !o.sends()) ? "" : "the picker's cancel was heard at the wrong end";
         }},
        // A server's window left open: it goes with its world (closed, it forgets itself) and never
        // answers another shard (0xB1).
        {"server window", GumpKind::Generic,
         {{[] { return true; },
           [](e2e::ClientRun& c, auto&) {
               c.shard().send(Role::Game, {testsupport::buildServerGumpPacket(0x40000A10, 900, 40, 300,
                                                                              "{page 0}{button 0 0 247 248 1 0 7}", {})});
           }},
          {[] { return !OpenServerGumps().empty(); }, {}}},
         [](const Outcome& o) -> std::string {
             if (o.onSecond(0xB1) != 0)
                 return "the server window answered the second shard";
             if (o.client.sentOnGame(0xB1).size() != 0)
                 return "the server window answered as it closed";
             return o.survivors.count(GumpKind::Generic) == 0 ? "" : "the server window stands after the session it came in";
         }},
        // The shard's pointer arrow: it goes with the world it points into, and a shard switched to
        // never hears of it (a click on it answers 0xBF 7).
        {"pointer arrow", GumpKind::Pointer,
         {{[] { return true; },
           [](e2e::ClientRun& c, auto&) {
               c.shard().send(Role::Game, {ServerPacket(0xBA).u8(1)
                                               .u16(static_cast<uint16_t>(c.shard().playerX() + 6))
                                               .u16(static_cast<uint16_t>(c.shard().playerY() + 2)).done()});
           }},
          {[] { return PointerGump() != nullptr; }, {}}},
         [](const Outcome& o) -> std::string {
             if (o.onSecond(0xBF, 4, 7) != 0)
                 return "the arrow answered the second shard";
             return o.survivors.count(GumpKind::Pointer) == 0 ? "" : "the arrow stands after the session it pointed in";
         }},
    };
}

/**
 * The kinds no case above opens, and what closing one sends: nothing the player wrote, or what
 * goes out at the moment the player acts (so nothing waits for the close). A new kind has to be
 * opened by a case or named here.
 */
const std::map<GumpKind, std::string>& kindsLeftOut()
{
    static const std::map<GumpKind, std::string> kinds = {
        {GumpKind::Map, "the world view stays"},
        {GumpKind::GameAreaEdge, "the game area's frame stays"},
        {GumpKind::Input, "the typed line stays and is emptied by its own part"},
        {GumpKind::Paperdoll, "sends nothing on closing"},
        {GumpKind::Party, "sends nothing on closing"},
        {GumpKind::Bark, "text over the world"},
        {GumpKind::Drag, "the item goes back when the world goes"},
        {GumpKind::GMChat, "no window answers it"},
        {GumpKind::GMChatPart, "no window answers it"},
        {GumpKind::HTMLInputBox, "a list inside the messenger's windows"},
        {GumpKind::Container, "sends nothing on closing"},
        {GumpKind::Text, "the journal sends nothing"},
        {GumpKind::Thumb, "a control inside a window"},
        {GumpKind::Stack, "an amount not confirmed is no change"},
        {GumpKind::Shop, "a bill not signed is no purchase"},
        {GumpKind::Bill, "a bill not signed is no purchase"},
        {GumpKind::Button, "a control inside a window"},
        {GumpKind::Status, "a name typed is sent with Enter"},
        {GumpKind::Target, "a marker over the world"},
        {GumpKind::CharCreation, "a login screen"},
        {GumpKind::Toggle, "a control inside a window"},
        {GumpKind::UnicodeInputControl, "a control inside a window"},
        {GumpKind::Spellbook, "sends nothing on closing"},
        {GumpKind::BB, "a post goes to the server when it is sent"},
        {GumpKind::BBLine, "a row of the board"},
        {GumpKind::BBMsg, "a post goes to the server when it is sent"},
        {GumpKind::Fighting, "a style goes to the server when it is chosen"},
        {GumpKind::Missile, "an effect"},
        {GumpKind::Sign, "shows a text"},
        {GumpKind::Hue, "a hue goes to its window when it is chosen"},
        {GumpKind::EditList, "a list inside a window"},
        {GumpKind::UnicodeEditList, "a list inside a window"},
        {GumpKind::SpellIcon, "casts when it is used"},
        {GumpKind::Waiting, "a notice"},
        {GumpKind::Radar, "sends nothing"},
        {GumpKind::Trade, "the trade's halves belong to the world that goes"},
        {GumpKind::ToolTip, "a tip"},
        {GumpKind::Escalate, "a help request goes out when it is sent"},
        {GumpKind::SkillStateButton, "a control inside a window"},
        {GumpKind::ItemProp, "text over the world"},
        {GumpKind::AcctLogin, "a login screen"},
    };
    return kinds;
}

TEST(ClientSessionEnd, EveryWindowKindIsOpenedByACaseOrNamedAsSendingNothingTheCloseNeedsAtEveryTransition)
{
    std::set<GumpKind> opened;
    for (const ClosingCase& c : closingCases(0))
        opened.insert(c.kind);
    for (const SessionTransition transition : testsupport::EverySessionTransition()) {
        SCOPED_TRACE(testsupport::SessionTransitionName(transition));
        EXPECT_NO_THROW(fateOf(transition)) << "a transition the cases cannot judge";
        EXPECT_EQ(testsupport::KindsUnaccounted(opened, kindsLeftOut()), std::vector<int>{})
            << "kinds neither opened by a case nor left out with a reason (or both)";
    }
}

/** A window whose click ends the process with a fatal report, as a failure found in a click handler does. */
class FatalOnClick final : public CGump {
public:
    FatalOnClick() : CGump(0, 0, 0, nullptr, 1, 40, 40) { AttachToParent(nullptr); }
    bool HitTest(int px, int py) override { return px >= 0 && py >= 0 && px < width && py < height; }
    void OnLButtonUp(int, int) override { KZReport::fatal("a failure found while a click is handled\n"); }
};

CPopupMenuGump* menuShown()
{
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (auto* menu = dynamic_cast<CPopupMenuGump*>(g); menu != nullptr && !g->closing)
            return menu;
    return nullptr;
}

bool noticeShown()
{
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (g->IsWaitingGump() != 0 && !g->closing)
            return true;
    return false;
}

bool atTheSecondShard()
{
    const CPlayerMobile* player = World().player;
    return player != nullptr && player->locX == 40 && player->locY == 22;
}

/** Types a line into the typed line at the bottom, as the player does after clicking the world. */
void typeLine(e2e::ClientRun& client, const std::u16string& line)
{
    CGumpManager::SetFocus(nullptr);
    client.type(line + u"\r");
}

/** The windows open now but the world view, its frame and the typed line, with their kinds. */
std::vector<std::pair<CGump*, GumpKind>> openWindows()
{
    std::vector<std::pair<CGump*, GumpKind>> open;
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling()) {
        const GumpKind kind = g->Traits().kind;
        if (!g->closing && kind != GumpKind::Map && kind != GumpKind::GameAreaEdge && kind != GumpKind::Input)
            open.emplace_back(g, kind);
    }
    return open;
}

/** Opens and changes every case's window, then ends or switches the session as `transition` says. */
void runCases(SessionTransition transition)
{
    const Fate fate = fateOf(transition);
    const bool twoShards = transition == SessionTransition::ShardSwitch || transition == SessionTransition::ShardLoss;
    testsupport::ShardSettings settings;
    if (twoShards) {
        settings.body = 987; // the body that may open a second shard
        settings.serveSecondShard = true;
    }
    settings.objects = testsupport::DefaultShardObjects(settings);
    testsupport::AddBookExtras(settings);
    testsupport::AddColumnWindowExtras(settings);
    testsupport::AddChatService(settings);
    testsupport::AddGameWindowExtras(settings);
    testsupport::AddSkillExtras(settings);
    e2e::ClientRun client(settings);
    std::unique_ptr<testsupport::InjectedMessageSocket> service;
    const std::vector<ClosingCase> cases = closingCases(settings.playerSerial);
    int settled = 0;
    bool lineForgotten = false;
    size_t leftForNext = 1;
    std::map<std::string, std::string> files;
    std::vector<std::pair<CGump*, GumpKind>> before;
    std::set<GumpKind> survivors;
    const auto noteSurvivors = [&] {
        for (const auto& [gump, kind] : before)
            if (IsLiveGump(gump) && !gump->closing && gump->Traits().kind == kind)
                survivors.insert(kind);
    };

    client.enterWorld(u"tester", u"secret");
    client.then("settled", [&] { return ++settled > 30; }, [&] {
        // The tip of the day goes first: it would lie over the world.
        CGumpManager::CloseAllClosableGumps();
        Messenger::Reset();
        service = std::make_unique<testsupport::InjectedMessageSocket>(false);
        if (twoShards)
            typeLine(client, u".con Farwater");
    });
    if (twoShards)
        client.then("the second shard beside it", [] {
            return ServerSessions().size() == 2 && ServerSessions()[1]->connection != nullptr &&
                   ServerSessions()[1]->connection->PastLoginPhase() && ServerSessions()[1]->playerSerial != -1;
        });
    for (const ClosingCase& c : cases)
        for (size_t i = 0; i < c.acts.size(); ++i)
            client.then(std::string(c.name) + " " + std::to_string(i), c.acts[i].first, [&client, &service, &c, i] {
                if (c.acts[i].second)
                    c.acts[i].second(client, *service);
            });
    client.then("every window changed", [] { return true; }, [&] { before = openWindows(); });
    const auto logOut = [&] {
        // The log-out as the paperdoll's button asks it: the question's yes is a click.
        client.then("asked to log out", [] { return true; }, [] { AskToLogOut(); });
        client.then("the question", [] { return openGump<CYesNoGump>() != nullptr; }, [&] {
            // Yes sends the farewell: what is saved by then is read here.
            for (const char* name : {"kz.cfg", "macros.txt"})
                files[name] = savedFile(client, name);
            const CYesNoGump& yes = *openGump<CYesNoGump>();
            client.click(yes.x + 100 + 5, yes.y + 75 + 5);
        });
    };
    switch (transition) {
    case SessionTransition::DeathThenLogOut:
        client.then("dying", [] { return true; },
                    [&] { client.shard().send(Role::Game, {ServerPacket(0x2C).u8(0).done()}); });
        client.then("dead", [] { return Game().dead; });
        logOut();
        break;
    case SessionTransition::LogOut: logOut(); break;
    case SessionTransition::Exit:
    // In this process a termination signal and a lost display come as the close request they
    // become in the platform's window, which ends the run as the close button does.
    case SessionTransition::TerminationSignal:
    case SessionTransition::LostDisplay: break;
    case SessionTransition::FatalReport:
        client.then("the fatal window", [] { return true; }, [&] {
            auto* fatal = new FatalOnClick;
            fatal->MoveBy(ScreenWidth / 2 - fatal->x, ScreenHeight - 60 - fatal->y, true, nullptr, true);
            client.click(fatal->x + 20, fatal->y + 20);
        });
        // Never reached: the click ends the process.
        client.then("the click handled", [] { return false; });
        break;
    case SessionTransition::LostConnection:
    case SessionTransition::ReturnToMainMenu:
        client.then("the shard ends it", [] { return true; }, [&] {
            if (transition == SessionTransition::LostConnection)
                client.shard().closeGame();
            else
                client.shard().send(Role::Game, {{0x82, 1}}); // the login refused, in the world
        });
        // The notice's OK goes back to the main menu.
        client.then("the notice", noticeShown, [&] { client.type(u"\r"); });
        break;
    case SessionTransition::ShardSwitch:
        // What the typed ".sw" runs (the text query open takes the typed line's Enter).
        client.then("the switch asked", [] { return true; }, [] { SwitchServerSession(-1); });
        client.then("the shard menu", [] { return menuShown() != nullptr; }, [&] {
            const GumpRect row = menuShown()->RowRect(1);
            client.click((row.left + row.right) / 2, (row.top + row.bottom) / 2);
        });
        break;
    case SessionTransition::ShardLoss:
        client.then("the shard played goes", [] { return true; }, [&] { client.shard().closeGame(); });
        break;
    case SessionTransition::Count: break;
    }
    if (fate == Fate::BeforeFarewell || transition == SessionTransition::LostConnection ||
        transition == SessionTransition::ReturnToMainMenu)
        client.then("at the main menu", [] { return !g_bInGame && loginState().mainMenu != nullptr; }, [&] {
            lineForgotten = !service->standing();
            leftForNext = MessageLine().socket != nullptr ? MessageLine().socket->SendLength() : 0;
            noteSurvivors();
        });
    int waited = 0;
    if (twoShards) {
        client.then("on the second shard", atTheSecondShard);
        client.then("settled there", [&] { return ++waited > 10; }, noteSurvivors);
    }
    const int code = client.run(5000);
    client.shard().pump();
    if (testsupport::ScriptedShard* second = client.shard().secondShard())
        second->pump();

    // However the run ended, it took its typed line with it: the next run in this process makes its own.
    EXPECT_EQ(g_pInputWindow, nullptr) << "the typed line outlived its run";
    if (transition == SessionTransition::FatalReport) {
        ASSERT_EQ(client.stoppedAt(), "the click handled") << client.log();
        EXPECT_EQ(code, 1);
    } else {
        ASSERT_EQ(client.stoppedAt(), "") << client.log();
    }
    if (fate != Fate::BeforeFarewell)
        for (const char* name : {"kz.cfg", "macros.txt"})
            files[name] = savedFile(client, name);
    const Outcome outcome{client, *service, fate, files, survivors};
    for (const ClosingCase& c : cases)
        EXPECT_EQ(c.verdict(outcome), "") << c.name;
    std::vector<int> standing;
    for (const GumpKind kind : survivors)
        standing.push_back(static_cast<int>(kind));
    EXPECT_EQ(standing, std::vector<int>{}) << "kinds of windows of the world ended that still stood after it";
    if (fate == Fate::BeforeFarewell) {
        EXPECT_LT(outcome.firstOnGame(0x01), client.shard().received().size()) << "the farewell";
    }
    if (outcome.closedInTheRun() && !twoShards) {
        EXPECT_TRUE(lineForgotten) << "the message line is made anew";
        EXPECT_EQ(leftForNext, 0u) << "nothing waits on the next session's message line";
    }
    EXPECT_TRUE(client.shard().failures().empty()) << client.shard().failures().front();
    if (testsupport::ScriptedShard* second = client.shard().secondShard()) {
        EXPECT_TRUE(second->failures().empty()) << second->failures().front();
    }
}

class ClientSessionEndAt : public ::testing::TestWithParam<SessionTransition> {};

TEST_P(ClientSessionEndAt, WhatEveryOpenWindowHoldsGoesToItsOwnShardOrNowhere)
{
    runCases(GetParam());
}

INSTANTIATE_TEST_SUITE_P(EveryTransition, ClientSessionEndAt, ::testing::ValuesIn(testsupport::EverySessionTransition()),
                         [](const ::testing::TestParamInfo<SessionTransition>& param) {
                             return testsupport::SessionTransitionName(param.param);
                         });

} // namespace
