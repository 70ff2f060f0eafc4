/** @file The whole client against the scripted shard's chat: the paperdoll's chat button opens chat, a conference is joined from its menu, a line said there is answered, closing leaves chat; a party line comes back in the party chat window. */
#include "tests/e2e/client_harness.h"
#include "tests/e2e/world_points.h"

#include "client/gumps/framework/button_gump.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/game/chat_gump.h"
#include "client/gumps/game/object_text_gump.h"
#include "client/gumps/game/paperdoll_gump.h"
#include "client/gumps/game/party_chat_gump.h"
#include "client/world/game_state.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using e2e::openGump;
using e2e::onWorldObject;
using e2e::Point;

// The serial the party test looks for among the party's members; finding it means the accepted
// invitation has taken effect.
constexpr uint32_t kOther = 0x00000202;

/** The chat commands the shard received: the letter and the argument of each 0xB3. */
std::vector<std::u16string> chatCommands(e2e::ClientRun& client)
{
    std::vector<std::u16string> out;
    // Reads each 0xB3 packet the client sent on the game connection. The first seven bytes are
    // skipped, and the rest is read as big-endian pairs of bytes.
    for (const testsupport::Bytes& p : client.sentOnGame(0xB3)) {
        std::u16string text;
        // The loop needs both bytes of a pair, so a trailing odd byte is ignored. For example, the
        // pair 0x00, 0x61 gives u'a'. Zero units are dropped rather than ending the text, so the
        // result reads as the letter followed by its argument, as in u"ahello there".
        for (size_t at = 7; at + 1 < p.size(); at += 2)
            if (const char16_t c = static_cast<char16_t>(p[at] << 8 | p[at + 1]); c != 0)
                text.push_back(c);
        out.push_back(text);
    }
    return out;
}

/** A point inside a child of the chat window (or of a child of it), in screen pixels. */
Point inside(const CGump& gump, int dx = 4, int dy = 4)
{
    // The offsets are in the gump's own coordinates and are turned into screen pixels in place.
    // The defaults 4, 4 land just inside the gump's top-left corner, and a negative dx lands to
    // its left.
    int x = dx, y = dy;
    gump.GumpToScreenCoords(x, y);
    return {x, y};
}

TEST(ClientChat, ThePaperdollOpensChatAConferenceIsJoinedALineAnsweredAndClosingLeaves)
{
    testsupport::ShardSettings settings;
    settings.objects = testsupport::DefaultShardObjects(settings);
    testsupport::AddChatService(settings);
    e2e::ClientRun client(settings);
    // Counts evaluations of the first condition, so the player's own mobile is double-clicked on
    // the 31st pass after entering the world.
    int settled = 0;

    client.enterWorld(u"tester", u"secret");
    client.then("settled", [&] { return ++settled > 30; }, [&] {
        const Point self = onWorldObject(settings.playerSerial, true);
        client.click(self.x, self.y);
        client.click(self.x, self.y);
    });
    // Waits for the chat button to exist and be enabled as well as for the paperdoll, so the click
    // lands only once the button can act.
    client.then("chat offered", [] {
        const CPaperdollGump* doll = openGump<CPaperdollGump>();
        return doll != nullptr && doll->button(CPaperdollGump::kChat) != nullptr &&
               doll->button(CPaperdollGump::kChat)->disabled == 0;
    }, [&] {
        const Point p = inside(*openGump<CPaperdollGump>()->button(CPaperdollGump::kChat), 3, 3);
        client.click(p.x, p.y);
    });
    // The chat window is acted on only once it lists three conferences, the count the scripted
    // chat service is expected to give.
    client.then("chat open", [] { return FindChatGump() != nullptr && FindChatGump()->Conferences().size() == 3; }, [&] {
        // The conference menu's button is the first at the top left, beside the conference line.
        const ChatTextBox* line = FindChatGump()->ConferenceLine();
        // A dx of -8 puts the click left of the conference line, where the menu button sits, and 6
        // pixels down.
        const Point p = inside(*line, -8, 6);
        client.click(p.x, p.y);
    });
    client.then("menu open", [] { return FindChatGump()->OpenMenu() != nullptr; }, [&] {
        // One row height plus 6 down picks the menu's second row, not its first; the next step
        // expects that row to be Brindle Square.
        const Point p = inside(*FindChatGump()->OpenMenu()->Box(), 6, ChatTextBox::kRowHeight + 6);
        client.click(p.x, p.y);
    });
    client.then("joined", [] {
        const ChatGump* chat = FindChatGump();
        // Both the conference line's text and a user list of two lines must hold, so typing waits
        // until the shard has answered the join.
        return chat->ConferenceLine()->GetText() == u"Brindle Square" && chat->UserList()->Lines().size() == 2;
    }, [&] {
        const Point p = inside(*FindChatGump()->InputLine());
        client.click(p.x, p.y);
        // The carriage return submits the line; without it nothing is said and the answer never
        // comes.
        client.type(u"hello there\r");
    });
    client.then("answered", [] {
        return FindChatGump()->TextArea()->GetText() == u"Bram: I heard you say: hello there";
    }, [&] {
        // The close button sits at the top right corner.
        const ChatGump* chat = FindChatGump();
        // Uses the gump's own x, y and width, which are in screen pixels, so the click falls 10 in
        // from the right edge and 8 down.
        client.click(chat->x + chat->width - 10, chat->y + 8);
    });
    // Three commands by now means the close sent its leave after the join and the said line.
    client.then("left", [&] { return FindChatGump() == nullptr && chatCommands(client).size() == 3; });
    client.run(3000);

    // An empty stoppedAt is expected once every step has run; otherwise the run's log is printed.
    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    // The whole vector is compared, so an extra, missing or reordered command fails the test.
    EXPECT_EQ(chatCommands(client), (std::vector<std::u16string>{u"b\"Brindle Square\"", u"ahello there", u"X"}));
    // Exactly one 0xB5 packet is expected over the whole run, so a repeated send fails.
    EXPECT_EQ(client.sentOnGame(0xB5).size(), 1u);
    // gtest evaluates the streamed front() only when the check fails, so it is never called on an
    // empty list.
    EXPECT_TRUE(client.shard().failures().empty()) << client.shard().failures().front();
}

TEST(ClientChat, APartyLineComesBackInThePartyChatWindow)
{
    testsupport::ShardSettings settings;
    settings.objects = testsupport::DefaultShardObjects(settings);
    testsupport::AddMobileWindowExtras(settings);
    testsupport::AddChatService(settings);
    e2e::ClientRun client(settings);
    int settled = 0;

    client.enterWorld(u"tester", u"secret");
    // A plain spoken line, not a slash command. The next step waits for the invitation flag before
    // typing /accept.
    client.then("settled", [&] { return ++settled > 30; }, [&] { client.type(u"invite\r"); });
    client.then("invited", [] { return Game().party.invitationPending; }, [&] { client.type(u"/accept\r"); });
    client.then("in the party", [] { return Game().party.find(kOther) != nullptr; },
                [&] { client.type(u"/ready?\r"); });
    // Filled by the last step's action and read after run; it outlives every lambda that captures
    // it by reference.
    std::vector<std::u16string> lines;
    client.then("answered", [] {
        const PartyChatGump* window = FindPartyChatGump();
        // find, not equality, because the party window holds several lines.
        return window != nullptr && window->Text()->GetText().find(u"On my way.") != std::u16string::npos;
    }, [&] {
        for (const ChatTextBox::Line& line : FindPartyChatGump()->Text()->Lines())
            lines.push_back(line.text);
    });
    client.run(3000);

    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    ASSERT_GE(lines.size(), 2u);
    // The second-to-last line is the player's own. Only its tail after the bracketed name is
    // checked, since the test does not fix that name.
    EXPECT_NE(lines[lines.size() - 2].find(u"]: ready?"), std::u16string::npos);
    EXPECT_EQ(lines.back(), u"[Bram]: On my way.");
    EXPECT_TRUE(client.shard().failures().empty()) << client.shard().failures().front();
}

TEST(ClientChat, RestingThePointerOnAnObjectShowsItsHelpText)
{
    testsupport::ShardSettings settings;
    settings.objects = testsupport::DefaultShardObjects(settings);
    testsupport::AddChatService(settings);
    e2e::ClientRun client(settings);
    // An English client shows help texts only when the settings ask for them.
    std::ofstream(client.layout().install / "kz.cfg", std::ios::app) << "PopupHelpEnabled=on\r\n";
    int settled = 0;
    std::u16string shown;

    client.enterWorld(u"tester", u"secret");
    client.then("settled", [&] { return ++settled > 30; }, [&] {
        const Point lamp = onWorldObject(0x40000003, true);
        // The pointer is only moved, never clicked, so the help text must come from resting on the
        // object.
        client.moveTo(lamp.x, lamp.y);
    });
    client.then("help shown", [] { return CGumpManager::helpTextGump != nullptr; }, [&] {
        // The static help-text gump is cast to CObjectTextGump, so this step relies on the help
        // text being shown in that kind of gump.
        shown = static_cast<CObjectTextGump*>(CGumpManager::helpTextGump)->Text()->GetText();
    });
    client.run(3000);

    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_EQ(shown, u"This is a lamp post.");
    // At least one 0xB6 packet must have gone out on the game connection while the pointer rested.
    EXPECT_FALSE(client.sentOnGame(0xB6).empty());
    EXPECT_TRUE(client.shard().failures().empty()) << client.shard().failures().front();
}

} // namespace
