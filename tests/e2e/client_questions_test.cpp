/** @file The whole client against the scripted shard: a window that asks about a row the server can change (a character, a page call) is opened, the server changes the row under it, and the choice acts on what the window named or on nothing. */
#include "tests/e2e/client_harness.h"
#include "tests/e2e/world_points.h"

#include "client/gumps/framework/generic_gump.h"
#include "client/gumps/framework/gump_kind.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/html_gump.h"
#include "client/gumps/framework/input_control.h"
#include "client/gumps/framework/popup_menu.h"
#include "client/gumps/game/board_gump.h"
#include "client/gumps/game/chat_gump.h"
#include "client/gumps/game/messenger_lists.h"
#include "client/gumps/game/messenger_windows.h"
#include "client/gumps/game/page_queue_gump.h"
#include "client/gumps/game/shop_gump.h"
#include "client/gumps/game/trade_gump.h"
#include "client/gumps/login/login_screens.h"
#include "client/gumps/login/login_state.h"
#include "client/net/client_sock.h"
#include "client/net/server_sessions.h"
#include "client/render/text_manager.h"
#include "client/world/game_state.h"
#include "tests/support/gump_fixtures.h"
#include "tests/support/gump_kind_walk.h"
#include "tests/support/message_socket.h"
#include "tests/support/packet_writer.h"
#include "tests/support/page_queue_packets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using e2e::openGump;
using Role = testsupport::ScriptedShard::Role;
using testsupport::ServerPacket;

/** A character list the game server sends unasked (0x86): names and passwords, five slots. */
testsupport::Bytes characterListUpdate(const std::vector<std::pair<std::string, std::string>>& characters)
{
    ServerPacket p(0x86);
    p.u8(static_cast<uint32_t>(characters.size()));
    for (size_t slot = 0; slot < 5; ++slot)
        p.text(slot < characters.size() ? characters[slot].first : "", 30)
            .text(slot < characters.size() ? characters[slot].second : "", 30);
    return p.done();
}

/** The screen point of a character slot. */
e2e::Point characterSlot(int i)
{
    return {44 + 180 + 30, 150 + 40 * i + 10};
}

/** The journal's lines, as text, read at a case's last step (the run's end resets the session). */
std::vector<std::string>& journalAtTheEnd()
{
    static std::vector<std::string> lines;
    return lines;
}

void readJournal()
{
    journalAtTheEnd().clear();
    for (const JournalEntry* e = TextManager::Oldest(); e != nullptr; e = e->next)
        journalAtTheEnd().push_back(e->wide != 0 ? std::string(e->wideText.begin(), e->wideText.end()) : e->text);
}

/**
 * A window asking about a row of server data: the shard it needs, the steps that open it, change
 * the row under it and choose (`script`), and what the shard heard ("" when it acted on what it
 * named or on nothing).
 */
struct QuestionCase {
    const char* name;
    GumpKind kind;
    std::function<void(testsupport::ShardSettings&)> shard;
    std::function<void(e2e::ClientRun&)> script;
    std::function<std::string(e2e::ClientRun&)> verdict;
};

/**
 * A question of the character screen about Bob: Bob (with a password) is listed in slot 1, chosen
 * and asked about; then the server sends a new list in which Cid holds slot 1 and Bob is gone, and
 * the question is answered yes.
 */
QuestionCase characterQuestion(const char* name, bool play)
{
    return {name, GumpKind::Plain, [](testsupport::ShardSettings&) {},
            [play](e2e::ClientRun& client) {
                client.toCharacterList(u"tester", u"secret");
                client.then("character list", [&client] {
                    return client.shardRan("game-login") && loginState().characterScreen != nullptr;
                }, [&client] { client.shard().send(Role::Game, {characterListUpdate({{"Ann", ""}, {"Bob", "pw"}})}); });
                client.then("Bob listed", [] { return screenLists().characters[1].name == "Bob"; }, [&client, play] {
                    const e2e::Point bob = characterSlot(1);
                    client.click(bob.x, bob.y);
                    if (play)
                        client.click(610 + 5, 445 + 5);
                    else
                        client.click(44 + 398 + 5, 350 + 5);
                });
                client.then("asked about Bob", [play] {
                    return play ? openGump<CPlayCharGump>() != nullptr : openGump<CDeleteCharGump>() != nullptr;
                }, [&client] { client.shard().send(Role::Game, {characterListUpdate({{"Ann", ""}, {"Cid", ""}})}); });
                client.then("Cid in Bob's slot", [] { return screenLists().characters[1].name == "Cid"; }, [play] {
                    if (play) {
                        CPlayCharGump& question = *openGump<CPlayCharGump>();
                        question.password->SetText("pw");
                        question.HandleButtonPress(CPlayCharGump::kOk);
                    } else {
                        openGump<CDeleteCharGump>()->HandleButtonPress(CDeleteCharGump::kYes);
                    }
                });
                client.then("answered", [n = 0]() mutable { return ++n > 20; });
            },
            [play](e2e::ClientRun& client) -> std::string {
                // Bob is gone: neither a play (0x5D) nor a delete (0x83) may go out, least of all for Cid.
                return client.sentOnGame(play ? 0x5D : 0x83).empty() ? "" : "acted on the character now in Bob's slot";
            }};
}

/** A chat message of the server (0xB2): its type and two texts, each UTF-16 big-endian and ended by 0. */
testsupport::Bytes chatMessage(uint16_t type, const std::u16string& first, const std::u16string& second = u"")
{
    ServerPacket p(0xB2);
    p.u16(type).text("ENU", 4);
    for (const std::u16string* text : {&first, &second}) {
        for (const char16_t unit : *text)
            p.u16(unit);
        p.u16(0);
    }
    return p.done();
}

/** A point inside a window, in screen pixels. */
e2e::Point inside(const CGump& gump, int dx, int dy)
{
    int x = dx, y = dy;
    gump.GumpToScreenCoords(x, y);
    return {x, y};
}

/** The serials a buy order (0x3B) names: after the vendor and a flag, rows of layer, serial and amount. */
std::vector<uint32_t> orderedSerials(const testsupport::Bytes& order)
{
    std::vector<uint32_t> out;
    for (size_t at = 8; at + 7 <= order.size(); at += 7)
        out.push_back(static_cast<uint32_t>(order[at + 1]) << 24 | static_cast<uint32_t>(order[at + 2]) << 16 |
                      static_cast<uint32_t>(order[at + 3]) << 8 | order[at + 4]);
    return out;
}

/**
 * The shop's question: the vendor's gems put on the bill, then `change` (given the gems' serial and
 * the vendor's goods container) comes from the server, and the bill is signed. The order may not
 * name the gems' serial, which no longer holds the gems the player chose.
 */
QuestionCase shopQuestion(const char* name, GumpKind kind, std::function<testsupport::Bytes(uint32_t, uint32_t)> change)
{
    // The good the shop lists first (the last the vendor sent): the gems.
    static uint32_t gems = 0, goods = 0;
    return {name, kind,
            [](testsupport::ShardSettings& settings) {
                testsupport::AddShardVendor(settings);
                gems = settings.stock[1].serial;
                goods = settings.vendorGoods;
            },
            [change](e2e::ClientRun& client) {
                client.enterWorld(u"tester", u"secret");
                client.then("settled", [n = 0]() mutable { return ++n > 30; }, [&client] { client.type(u"buy\r"); });
                client.then("shop open", [] {
                    const CShopGump* shop = openGump<CShopGump>();
                    return shop != nullptr && shop->Bill() != nullptr && shop->Goods().size() == 2 && shop->Goods()[0].price != 0;
                }, [&client] { e2e::DoubleClickFirstGood(client); });
                client.then("gems on the bill", [] {
                    const CShopGump* shop = openGump<CShopGump>();
                    return shop != nullptr && !shop->List().empty();
                }, [&client, change] { client.shard().send(Role::Game, {change(gems, goods)}); });
                client.then("gems changed", [n = 0]() mutable { return ++n > 5; }, [&client] {
                    if (openGump<CShopGump>() != nullptr)
                        e2e::Accept(client);
                });
                client.then("signed", [n = 0]() mutable { return ++n > 20; });
            },
            [](e2e::ClientRun& client) -> std::string {
                for (const testsupport::Bytes& order : client.sentOnGame(0x3B))
                    for (const uint32_t serial : orderedSerials(order))
                        if (serial == gems)
                            return "the order names the gems' serial, which no longer holds the gems";
                return "";
            }};
}

std::vector<QuestionCase> questionCases()
{
    constexpr uint32_t kBram = 0x00000202, kBob = 0x00009999;
    // The chat's conference line and input line, read at the case's last step.
    static std::u16string conferenceBefore, conferenceAfter, inputAfter;
    return {
        // The chat's conference menu open, the conference of its first row is closed by the server,
        // then that row is chosen: no conference is joined, and nothing is put on the input line.
        {"chat conference menu", GumpKind::Chat, testsupport::AddChatService,
         [](e2e::ClientRun& client) {
             client.enterWorld(u"tester", u"secret");
             client.then("settled", [n = 0]() mutable { return ++n > 30; }, [] { RequestChat(); });
             client.then("chat open", [] { return FindChatGump() != nullptr && FindChatGump()->Conferences().size() == 3; },
                         [&client] {
                             const e2e::Point p = inside(*FindChatGump()->ConferenceLine(), -8, 6);
                             client.click(p.x, p.y);
                         });
             client.then("conference menu", [] { return FindChatGump()->OpenMenu() != nullptr; }, [&client] {
                 conferenceBefore = FindChatGump()->ConferenceLine()->GetText();
                 client.shard().send(Role::Game, {chatMessage(1001, FindChatGump()->Conferences()[1].name)});
             });
             client.then("conference gone", [] { return FindChatGump()->Conferences().size() == 2; }, [&client] {
                 const e2e::Point p = inside(*FindChatGump()->OpenMenu()->Box(), 6, ChatTextBox::kRowHeight + 6);
                 client.click(p.x, p.y);
             });
             client.then("chosen", [n = 0]() mutable { return ++n > 20; }, [] {
                 conferenceAfter = FindChatGump()->ConferenceLine()->GetText();
                 inputAfter = FindChatGump()->InputLine()->GetText();
             });
         },
         [](e2e::ClientRun&) -> std::string {
             return conferenceAfter == conferenceBefore && inputAfter.empty() ? "" : "a conference the row did not name was taken";
         }},
        // The shop: the gems put on the bill, then the vendor's gems are gone (deleted) and the
        // bill signed. The order names no gems.
        shopQuestion("shop", GumpKind::Shop, [](uint32_t gems, uint32_t) { return ServerPacket(0x1D).u32(gems).done(); }),
        // The bill: the gems put on it, then the server puts a rock in the vendor's goods under the
        // gems' serial, and the bill is signed. The order names no rock the player never chose.
        shopQuestion("bill", GumpKind::Bill, [](uint32_t gems, uint32_t goods) {
            testsupport::ScriptedShard::Item rock;
            rock.serial = gems;
            rock.graphic = 0x1363;
            rock.amount = 4;
            rock.container = goods;
            rock.name = "a rock";
            return testsupport::ScriptedShard::ContainerItemPacket(rock);
        }),
        // The trade: the player accepts, then the partner's offer changes (a worn shoe comes into
        // it) while the server keeps the player's accept, and the partner accepts. The player
        // accepted the offer he saw: the accept is withdrawn and the goods do not change hands.
        {"trade", GumpKind::Trade,
         [](testsupport::ShardSettings& settings) {
             testsupport::AddShardVendor(settings);
             settings.tradePartnerWaits = true;
         },
         [](e2e::ClientRun& client) {
             client.enterWorld(u"tester", u"secret");
             client.then("settled", [n = 0]() mutable { return ++n > 30; }, [&client] { client.type(u"trade\r"); });
             client.then("trade open", [] {
                 const CTradeGump* t = openGump<CTradeGump>();
                 return t != nullptr && t->OwnHalf() != nullptr && t->PartnerHalf() != nullptr;
             }, [&client] {
                 const e2e::Point box = inside(*openGump<CTradeGump>(), 52 + 5, 29 + 5);
                 client.moveTo(box.x, box.y);
                 client.click(box.x, box.y);
             });
             client.then("accepted", [] { return openGump<CTradeGump>()->OwnAccepted(); }, [&client] {
                 testsupport::ScriptedShard::Item shoe;
                 shoe.serial = 0x40000F0D;
                 shoe.graphic = 0x170F;
                 shoe.x = 50;
                 shoe.y = 30;
                 shoe.container = openGump<CTradeGump>()->PartnerContainer();
                 shoe.name = "a worn shoe";
                 client.shard().send(Role::Game, {testsupport::ScriptedShard::ContainerItemPacket(shoe)});
             });
             // Until the shard has the player's withdrawal (0x6F action 2, value 0), or long enough
             // for it to have come.
             client.then("offer changed", [&client, n = 0]() mutable {
                 for (const testsupport::Bytes& packet : client.sentOnGame(0x6F))
                     if (packet.size() >= 12 && packet[3] == 2 && packet[8] == 0 && packet[9] == 0 && packet[10] == 0 && packet[11] == 0)
                         return true;
                 return ++n > 100;
             }, [&client] { client.shard().tradePartnerAccepts(); });
             client.then("partner accepted", [n = 0]() mutable { return ++n > 20; });
         },
         [](e2e::ClientRun& client) -> std::string {
             return client.shard().tradesCompleted() == 0 ? "" : "the goods changed hands on an accept given before the offer changed";
         }},
        // The board: the first message read and Reply pressed; the server deletes the message
        // while the reply is written, and the reply is posted. It is no reply to a message that
        // is gone (nor to whatever the server gives its serial next).
        {"board reply", GumpKind::BBMsg, testsupport::AddColumnWindowExtras,
         [](e2e::ClientRun& client) {
             constexpr uint32_t kFirst = testsupport::kShardBoardFirstPost;
             client.enterWorld(u"tester", u"secret");
             client.then("settled", [n = 0]() mutable { return ++n > 30; }, [&client] {
                 CGumpManager::CloseAllClosableGumps();
                 const e2e::Point board = e2e::onWorldObject(testsupport::kShardBoard);
                 client.click(board.x, board.y);
                 client.click(board.x, board.y);
             });
             client.then("board open", [] {
                 const CBBGump* board = FindBoardGump(testsupport::kShardBoard);
                 return board != nullptr && board->FindLine(kFirst) != nullptr;
             }, [&client] {
                 CBBGump* board = FindBoardGump(testsupport::kShardBoard);
                 board->BringToFront(false);
                 const e2e::Point line = inside(*board->FindLine(kFirst), 60, 6);
                 client.click(line.x, line.y);
                 client.click(line.x, line.y);
             });
             client.then("message read", [] { return FindBoardMessageGump(kFirst) != nullptr; },
                         [] { FindBoardMessageGump(kFirst)->HandleButtonPress(CBBMsgGump::kSend); });
             client.then("reply open", [] {
                 for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
                     if (g->IsBBMsgGump() != 0 && !g->closing && static_cast<CBBMsgGump*>(g)->ReplyTo() == kFirst)
                         return true;
                 return false;
             }, [&client] { client.shard().send(Role::Game, {ServerPacket(0x1D).u32(kFirst).done()}); });
             client.then("message gone", [] { return FindBoardMessageGump(kFirst) == nullptr; }, [] {
                 CBBMsgGump* reply = nullptr;
                 for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
                     if (g->IsBBMsgGump() != 0 && !g->closing && static_cast<CBBMsgGump*>(g)->Composing())
                         reply = static_cast<CBBMsgGump*>(g);
                 if (reply != nullptr)
                     reply->HandleButtonPress(CBBMsgGump::kSend);
             });
             client.then("posted", [n = 0]() mutable { return ++n > 20; });
         },
         [](e2e::ClientRun& client) -> std::string {
             // A post (0x71 sub-command 5) names the message it replies to after the board.
             for (const testsupport::Bytes& post : client.sentOnGame(0x71))
                 if (post.size() >= 12 && post[3] == 5 &&
                     (static_cast<uint32_t>(post[8]) << 24 | static_cast<uint32_t>(post[9]) << 16 |
                      static_cast<uint32_t>(post[10]) << 8 | post[11]) == testsupport::kShardBoardFirstPost)
                     return "a reply was posted to the message the server deleted";
             return "";
         }},
        // The mailbox: Cy's mail selected and Delete asked; Ann's earlier mail arrives and the
        // player selects it, then answers yes. The question deletes Cy's mail, which it named.
        {"mailbox delete question", GumpKind::Messenger, [](testsupport::ShardSettings&) {},
         [](e2e::ClientRun& client) {
             static std::unique_ptr<testsupport::InjectedMessageSocket> service;
             static const auto mail = [](int id, const char16_t* name, int day) {
                 return std::u16string(1, static_cast<char16_t>(u'0' + id / 10)) +
                        std::u16string(1, static_cast<char16_t>(u'0' + id % 10)) + u"\r\nTo: <me@x> \"\"\r\nFrom: <" +
                        name + u"@x> \"" + name + u"\"\r\nDate: Mon, Jan " + std::u16string(1, static_cast<char16_t>(u'0' + day)) +
                        u" 10:30:00 2009\r\nSubject: Hello\r\nRead: 0\r\n";
             };
             static const auto indexOf = [](uint32_t id) {
                 for (int i = 0; i < Messenger::MessageCount(); ++i)
                     if (Messenger::MessageAt(i)->id == id)
                         return i;
                 return -1;
             };
             static const auto question = []() -> CMessengerBoxGump* {
                 CMailboxGump* mailbox = OpenMailboxWindow();
                 for (CGump* g = mailbox != nullptr ? mailbox->FirstChild() : nullptr; g != nullptr; g = g->NextSibling())
                     if (auto* box = dynamic_cast<CMessengerBoxGump*>(g); box != nullptr && !g->closing)
                         return box;
                 return nullptr;
             };
             client.enterWorld(u"tester", u"secret");
             client.then("settled", [n = 0]() mutable { return ++n > 30; }, [] {
                 Messenger::Reset();
                 service = std::make_unique<testsupport::InjectedMessageSocket>(false);
                 OpenMailboxGump();
             });
             client.then("mailbox open", [] {
                 if (OpenMailboxWindow() == nullptr)
                     return false;
                 const std::vector<std::u16string> queued = service->queued();
                 return std::find(queued.begin(), queued.end(), u"/s \r\n") != queued.end();
             }, [] {
                 service->feed(u"/s" + mail(18, u"Bob", 5) + mail(19, u"Cy", 6));
             });
             client.then("listed", [] { return Messenger::MessageCount() == 2; }, [] {
                 CMailboxGump* mailbox = OpenMailboxWindow();
                 mailbox->List()->SetSelection(indexOf(19), indexOf(19));
                 mailbox->HandleButtonPress(8);
             });
             client.then("asked about Cy's mail", [] { return question() != nullptr; }, [] {
                 service->feed(u"/s" + mail(17, u"Ann", 4) + mail(18, u"Bob", 5) + mail(19, u"Cy", 6));
             });
             client.then("Ann's mail listed", [] { return Messenger::MessageCount() == 3; }, [] {
                 OpenMailboxWindow()->List()->SetSelection(indexOf(17), indexOf(17));
                 service->clearQueued();
                 question()->HandleButtonPress(CMessengerBoxGump::kYes);
             });
             client.then("answered", [n = 0]() mutable { return ++n > 20; }, [] {
                 journalAtTheEnd().clear();
                 for (const std::u16string& line : service->queued())
                     journalAtTheEnd().emplace_back(line.begin(), line.end());
                 service.reset();
             });
         },
         [](e2e::ClientRun&) -> std::string {
             // What the mailbox sent the service after yes (kept where the journal cases keep theirs).
             std::string sent;
             bool cy = false;
             for (const std::string& line : journalAtTheEnd()) {
                 sent += "\n  " + line;
                 cy = cy || line == "/o 19\r\n";
             }
             return cy && sent.find("/o 17") == std::string::npos && sent.find("/o 18") == std::string::npos
                        ? ""
                        : "the question did not delete Cy's mail alone; sent:" + sent;
         }},
        characterQuestion("play question", true),
        characterQuestion("delete question", false),
        // The page queue's command menu, opened on Bram's call: Bob's call arrives while the
        // player's entries are open, then Jail is chosen. It jails Bram, whose call it was opened on.
        {"page command menu", GumpKind::Plain, testsupport::AddPageQueueExtras,
         [](e2e::ClientRun& client) {
             client.enterWorld(u"tester", u"secret");
             client.then("settled", [n = 0]() mutable { return ++n > 30; }, [&client] {
                 CGumpManager::CloseAllClosableGumps();
                 client.type(u"page\r");
             });
             client.then("Bram's call", [] { return FindPageDetails() != nullptr && Game().pageTarget == kBram; },
                         [] { OpenPageCommandMenu(); });
             client.then("menu open", [] { return openGump<CPopupMenuGump>() != nullptr; }, [&client] {
                 const GumpRect player = openGump<CPopupMenuGump>()->RowRect(0);
                 client.click(player.left + 10, player.top + 8);
             });
             // The menu's three rows (Player, Done, Close) give way to the player's entries.
             client.then("player entries", [] {
                 const CPopupMenuGump* menu = openGump<CPopupMenuGump>();
                 return menu != nullptr && menu->Items().size() > 3;
             }, [&client] {
                 testsupport::PageCallFields bob;
                 bob.callId = 43;
                 bob.customerSerial = bob.mobileSerial = kBob;
                 bob.customerName = "Bob";
                 client.shard().send(Role::Game, {testsupport::PageQueueCallBytes(bob)});
             });
             client.then("Bob's call current", [] { return CurrentPageCall().mobileSerial == kBob; }, [&client] {
                 const GumpRect jail = openGump<CPopupMenuGump>()->RowRect(3);
                 client.click(jail.left + 10, jail.top + 8);
             });
             client.then("chosen", [n = 0]() mutable { return ++n > 30; }, readJournal);
         },
         [](e2e::ClientRun&) -> std::string {
             bool bram = false, bob = false;
             for (const std::string& line : journalAtTheEnd()) {
                 bram = bram || line.find("=ip #" + std::to_string(kBram)) != std::string::npos;
                 bob = bob || line.find("#" + std::to_string(kBob)) != std::string::npos;
             }
             std::string journal;
             for (const std::string& line : journalAtTheEnd())
                 journal += "\n  " + line;
             return bram && !bob ? "" : "Jail did not name Bram alone; the journal:" + journal;
         }},
    };
}

/**
 * The kinds no case above opens: those that ask about no row the server can change, and those
 * whose question is proved by a test of the window's own program (named) instead of here.
 */
const std::map<GumpKind, std::string>& kindsNotAsked()
{
    static const std::map<GumpKind, std::string> kinds = {
        {GumpKind::Escalate, "over the page call: game_tests PageQueueTest.TheDetailsClosedUnderTheEscalationLeaveItsOkToSendAlone"},
        {GumpKind::HTMLInputBox, "game_tests AddressWindowsTest.TheWriteComposeAndPickerWindowsKeepTheirEntryByAddressThroughANewBook"},
        {GumpKind::BB, "game_tests BulletinBoardTest.TheBoardObjectGoingClosesItsWindowAndAMessageGoingRemovesItsLine"},
        {GumpKind::BBLine, "game_tests BulletinBoardTest.TheServerDeletingAMessageWhileItsHandleIsHeldLeavesTheReleaseHarmless"},
    };
    static const std::map<GumpKind, std::string> all = [] {
        std::map<GumpKind, std::string> out = kinds;
        // They act on their own object's serial (which the world's deletion closes them for), on
        // the player's own settings, or take no choice.
        for (const GumpKind kind :
             {GumpKind::Generic, GumpKind::Map, GumpKind::GameAreaEdge, GumpKind::Input, GumpKind::Paperdoll,
              GumpKind::Party, GumpKind::Bark, GumpKind::Drag, GumpKind::GMChat, GumpKind::GMChatPart,
              GumpKind::Container, GumpKind::Text, GumpKind::Thumb, GumpKind::Stack, GumpKind::Button,
              GumpKind::Status, GumpKind::Target, GumpKind::Skill, GumpKind::Course, GumpKind::CharCreation,
              GumpKind::Options, GumpKind::Toggle, GumpKind::UnicodeInputControl, GumpKind::Book, GumpKind::Spellbook,
              GumpKind::MacroCmd, GumpKind::Fighting, GumpKind::Missile, GumpKind::Sign, GumpKind::Hue,
              GumpKind::EditList, GumpKind::UnicodeEditList, GumpKind::SpellIcon, GumpKind::Waiting, GumpKind::Radar,
              GumpKind::ToolTip, GumpKind::Profile, GumpKind::Pointer, GumpKind::SkillStateButton,
              GumpKind::ItemProp, GumpKind::AcctLogin})
            out[kind] = "asks about no row of a server list";
        return out;
    }();
    return all;
}

TEST(ClientQuestions, EveryKindAskingAboutServerDataIsAskedHereOrNamed)
{
    std::set<GumpKind> asked;
    for (const QuestionCase& c : questionCases())
        asked.insert(c.kind);
    EXPECT_EQ(testsupport::KindsUnaccounted(asked, kindsNotAsked()), std::vector<int>{})
        << "kinds neither asked here nor named with their proof or as asking about no server row";
}

TEST(ClientQuestions, AChoiceActsOnWhatItNamedAfterTheServerChangedTheRowUnderIt)
{
    for (const QuestionCase& c : questionCases()) {
        SCOPED_TRACE(c.name);
        testsupport::ShardSettings settings;
        settings.objects = testsupport::DefaultShardObjects(settings);
        c.shard(settings);
        e2e::ClientRun client(settings);
        c.script(client);
        client.run(3000);
        ASSERT_EQ(client.stoppedAt(), "") << client.log();
        EXPECT_EQ(c.verdict(client), "");
    }
}

// A shard opened beside the one played (in the background) asks nothing of the player and closes
// none of the played shard's questions: its close command for a server window of the played
// shard's id, its party invitation or its item properties, reach nothing; the window stays open
// unanswered, the player's accept finds no invitation, and no object of the shard played shows
// the other shard's properties.
TEST(ClientQuestions, AShardInTheBackgroundNeitherAnswersNorAsksTheQuestionsOfTheShardPlayed)
{
    constexpr uint32_t kWindowId = 0x55, kInviter = 0x00000303;
    static bool windowStays = false, propertiesShown = false;
    struct Row {
        const char* what;
        testsupport::Bytes packet;
        std::function<std::string(e2e::ClientRun&)> verdict;
    };
    const std::vector<Row> rows = {
        {"its close command for a window id the played shard's window has",
         ServerPacket(0xBF).u16(4).u32(kWindowId).u32(1).done(),
         [](e2e::ClientRun& client) -> std::string {
             if (!client.sentOnGame(0xB1).empty())
                 return "the played shard's window was answered with a button the player never pressed";
             return windowStays ? "" : "the played shard's window closed";
         }},
        {"its party invitation, then the player's accept", ServerPacket(0xBF).u16(6).u8(7).u32(kInviter).done(),
         [](e2e::ClientRun& client) -> std::string {
             for (const testsupport::Bytes& packet : client.sentOnGame(0xBF))
                 if (packet.size() >= 6 && packet[3] == 0 && packet[4] == 6 && packet[5] == 8)
                     return "the accept went to the shard played, naming the other shard's inviter";
             return "";
         }},
        {"its item properties under the serial of an object of the shard played",
         ServerPacket(0xBF).u16(0x10).u32(testsupport::DefaultShardObjects(testsupport::ShardSettings{}).front().serial)
             .u32(testsupport::kShardItemTitles).u32(0xFFFFFFFF).done(),
         [](e2e::ClientRun&) -> std::string {
             return propertiesShown ? "the played shard's object showed the other shard's properties" : "";
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        testsupport::ShardSettings settings = testsupport::GameMasterWithSecondShard();
        e2e::ClientRun client(settings);
        client.enterWorld(u"tester", u"secret");
        client.then("settled", [n = 0]() mutable { return ++n > 30; }, [&client] {
            client.shard().send(Role::Game, {testsupport::buildServerGumpPacket(0x40000001, kWindowId, 50, 50,
                                                                                 "{page 0}{gumppic 0 0 100}", {})});
        });
        client.then("the played shard's window", [] { return !OpenServerGumps().empty(); },
                    [&client] { client.type(u".con Farwater\r"); });
        client.then("the second shard beside it", [] {
            return ServerSessions().size() == 2 && ServerSessions()[1]->connection != nullptr &&
                   ServerSessions()[1]->connection->PastLoginPhase() && ServerSessions()[1]->playerSerial != -1;
        }, [&client, &row] { client.shard().secondShard()->send(Role::Game, {row.packet}); });
        client.then("sent", [n = 0]() mutable { return ++n > 20; }, [&client] { client.type(u"/accept\r"); });
        // The run's end closes the world: what stays open is read at the last step.
        client.then("answered", [n = 0]() mutable { return ++n > 20; }, [] {
            windowStays = !OpenServerGumps().empty();
            propertiesShown = false;
            for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
                propertiesShown = propertiesShown || (g->IsItemPropGump() != 0 && !g->closing);
        });
        client.run(4000);
        ASSERT_EQ(client.stoppedAt(), "") << client.log();
        EXPECT_EQ(row.verdict(client), "");
    }
}

} // namespace
