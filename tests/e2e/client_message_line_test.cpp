/** @file The whole client with the injected message socket and the scripted shard: the message list reaches the messenger, a game master's chat is accepted, talked in and ended, a web page opens from the desktop and goes back, and a page call is answered from the page details' menu. */
#include "tests/e2e/client_harness.h"
#include "tests/e2e/world_points.h"

#include "client/gumps/framework/button_gump.h"
#include "client/gumps/framework/desktop.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/html_box.h"
#include "client/gumps/framework/html_gump.h"
#include "client/gumps/framework/popup_menu.h"
#include "client/gumps/game/gm_chat_gump.h"
#include "client/gumps/game/page_queue_gump.h"
#include "client/gumps/game/web_page_gump.h"
#include "client/net/message_line.h"
#include "client/world/game_state.h"
#include "client/world/messenger_store.h"
#include "tests/support/message_socket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using e2e::openGump;
using e2e::Point;

Point middleOf(const CGump& gump)
{
    int x = gump.width / 2, y = gump.height / 2;
    gump.GumpToScreenCoords(x, y);
    return {x, y};
}

bool has(const std::vector<std::u16string>& lines, const std::u16string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

/** The 0x12 text commands the shard received: "type text". */
std::vector<std::string> textCommands(e2e::ClientRun& client)
{
    std::vector<std::string> out;
    for (const testsupport::Bytes& p : client.sentOnGame(0x12))
        if (p.size() > 4)
            out.push_back(std::to_string(p[3]) + " " + std::string(p.begin() + 4, p.end() - 1));
    return out;
}

std::vector<uint8_t> webPageDesktop(uint32_t player)
{
    std::vector<uint8_t> bytes;
    auto put = [&bytes](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    put(player);
    bytes.push_back(13);
    for (uint32_t v : {40u, 30u, 480u, 360u, 0u, 1u})
        put(v);
    return bytes;
}

TEST(ClientMessageLine, TheMessengerTheGmChatAWebPageAndAPageCall)
{
    testsupport::ShardSettings settings;
    settings.objects = testsupport::DefaultShardObjects(settings);
    settings.answeringMobile = 0x00000202;
    testsupport::AddPageQueueExtras(settings);
    e2e::ClientRun client(settings);
    std::unique_ptr<testsupport::InjectedMessageSocket> service;
    int settled = 0;

    client.enterWorld(u"tester", u"secret");
    client.then("settled", [&] { return ++settled > 30; }, [&] {
        // The service stands in for the message socket; the client's own net host hears its lines
        // and the messenger store keeps the list.
        Messenger::Reset();
        service = std::make_unique<testsupport::InjectedMessageSocket>(false);
        service->feed(u"/s1\r\nFrom: \"Gina\" <7@kz>\r\nSubject: Hello\r\n");
        service->feed(u"/P");
    });
    client.then("list received", [&] { return Messenger::MessageCount() == 1 && has(service->queued(), u"/s \r\n"); },
                [&] { service->feed(u"/i12 Gina"); });
    client.then("asked for a chat", [] { return openGump<CMessengerBoxGump>() != nullptr; }, [&] {
        // The yes button's left end: in a box of 150 pixels the no button may lie over its right part.
        const CMessengerBoxGump* box = openGump<CMessengerBoxGump>();
        const CGump& yesButton = *box->Button(CMessengerBoxGump::kYes);
        int x = 4, y = yesButton.height / 2;
        yesButton.GumpToScreenCoords(x, y);
        client.click(x, y);
    });
    client.then("chat open", [] { return FindGMChatGump() != nullptr; }, [&] {
        service->feed(u"/m 12 Gina How can I help?");
        const Point input = middleOf(*FindGMChatGump()->InputLine());
        client.click(input.x, input.y);
        client.type(u"I am stuck\r");
    });
    client.then("chat line sent", [&] { return has(service->queued(), u"/m 12 Gina I am stuck\r\n"); },
                [&] { service->feed(u"/e"); });
    client.then("chat ended", [] { return FindGMChatGump() == nullptr && openGump<CMessengerBoxGump>() != nullptr; }, [&] {
        const Point ok = middleOf(*openGump<CMessengerBoxGump>()->Button(CMessengerBoxGump::kYes));
        client.click(ok.x, ok.y);
        // The desktop of a run with the web page window open brings it back while the line is up.
        CGumpManager::LoadDesktop(webPageDesktop(settings.playerSerial), false);
    });
    client.then("web page open", [] { return FindWebPageGump() != nullptr; }, [&] {
        service->feed(u"/h<TITLE>Guide</TITLE><BODY>Welcome to the guide.</BODY>");
    });
    client.then("page shown", [] { return FindWebPageGump()->Title() == u"Guide"; }, [&] {
        service->clearQueued();
        const Point back = middleOf(*FindWebPageGump()->Button(CWebPageGump::kBack));
        client.click(back.x, back.y);
    });
    client.then("went back", [&] { return has(service->queued(), u"/g home\r\n"); }, [&] {
        const Point close = middleOf(*FindWebPageGump()->Button(CWebPageGump::kClose));
        client.click(close.x, close.y);
    });
    client.then("web page closed", [&] { return FindWebPageGump() == nullptr && has(service->queued(), u"ECHO: leaving\r\n"); },
                [&] { client.type(u"page\r"); });
    client.then("call shown", [] { return FindPageDetails() != nullptr && Game().pageTarget == 0x00000202; }, [&] {
        const Point details = middleOf(*FindPageDetails());
        client.moveTo(details.x, details.y);
        client.rightDown(details.x, details.y);
        client.rightUp(details.x, details.y);
    });
    client.then("menu open", [] { return openGump<CPopupMenuGump>() != nullptr; }, [&] {
        const GumpRect done = openGump<CPopupMenuGump>()->RowRect(1);
        client.click(done.left + 10, done.top + 8);
    });
    client.then("done entries", [] {
        const CPopupMenuGump* menu = openGump<CPopupMenuGump>();
        return menu != nullptr && menu->Items().size() == 15;
    }, [&] {
        const GumpRect valid = openGump<CPopupMenuGump>()->RowRect(0);
        client.click(valid.left + 10, valid.top + 8);
    });
    // What the session holds is read before the run ends: its end resets the session.
    std::optional<MessageHeader> mail;
    int unread = -1;
    uint32_t pageTarget = 0;
    client.then("resolved", [&] {
        const std::vector<std::string> commands = textCommands(client);
        return std::find(commands.begin(), commands.end(), "219 0") != commands.end();
    }, [&] {
        mail = Messenger::MessageAt(0);
        unread = Messenger::CountUnread();
        pageTarget = Game().pageTarget;
    });
    client.run(4000);

    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    ASSERT_TRUE(mail.has_value());
    EXPECT_EQ(mail->fromName, u"Gina");
    EXPECT_EQ(mail->subject, u"Hello");
    EXPECT_EQ(unread, 1);
    EXPECT_EQ(textCommands(client), (std::vector<std::string>{"107 vislist 0", "219 0"}));
    EXPECT_EQ(pageTarget, kNoPageTarget);
    EXPECT_TRUE(client.shard().failures().empty()) << client.shard().failures().front();
}

} // namespace
