/** @file The whole client with the injected message socket and the scripted shard: the paperdoll's mailbag opens the mailbox, which lists the service's mail, asks for a body on a second click and shows it when it arrives, opens the address book, and tells the service when it closes; the "Mail" macro opens it again. */
#include "tests/e2e/client_harness.h"
#include "tests/e2e/world_points.h"

#include "client/gumps/framework/button_gump.h"
#include "client/gumps/framework/desktop.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/game/messenger_lists.h"
#include "client/gumps/game/messenger_windows.h"
#include "client/gumps/game/paperdoll_gump.h"
#include "client/world/messenger_store.h"
#include "platform/window/virtual_keys.h"
#include "tests/support/message_socket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using e2e::openGump;
using e2e::Point;

bool has(const std::vector<std::u16string>& lines, const std::u16string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

Point middleOf(const CGump& gump)
{
    int x = gump.width / 2, y = gump.height / 2;
    gump.GumpToScreenCoords(x, y);
    return {x, y};
}

/** The mailbox records of the desktop the client saved for its character. */
std::vector<DesktopRecord> savedMailboxes(const std::filesystem::path& install)
{
    std::vector<DesktopRecord> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(install / "Desktop"))
        if (entry.path().filename() == "desktop.kzs") {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (const std::optional<DesktopFile> file = ReadDesktopFile(bytes, nullptr))
                for (const DesktopRecord& r : file->records)
                    if (r.kind == 14)
                        out.push_back(r);
        }
    return out;
}

void doubleClick(e2e::ClientRun& client, Point p)
{
    client.click(p.x, p.y);
    client.click(p.x, p.y);
}

TEST(ClientMailbox, TheMailbagOpensTheMailboxWhichReadsAMessageWhenItsBodyArrives)
{
    testsupport::ShardSettings settings;
    settings.objects = testsupport::DefaultShardObjects(settings);
    e2e::ClientRun client(settings);
    std::ofstream(client.layout().install / "macros.txt", std::ios::binary) << "F3 0 0 0\nOpen Mail\n########\n";
    std::unique_ptr<testsupport::InjectedMessageSocket> service;
    int settled = 0;

    client.enterWorld(u"tester", u"secret");
    client.then("settled", [&] { return ++settled > 30; }, [&] {
        // The service stands in for the message socket; the client's own net host hears its lines.
        Messenger::Reset();
        service = std::make_unique<testsupport::InjectedMessageSocket>(false);
        doubleClick(client, e2e::onWorldObject(settings.playerSerial, true));
    });
    client.then("paperdoll open", [] { return openGump<CPaperdollGump>() != nullptr; }, [&] {
        CPaperdollGump* doll = openGump<CPaperdollGump>();
        doll->BringToFront(false);
        doubleClick(client, {doll->x + 80 + 12, doll->y + 4 + 10});
    });
    client.then("mailbox open", [&] { return OpenMailboxWindow() != nullptr && has(service->queued(), u"/s \r\n"); }, [&] {
        service->feed(u"/s17\r\nTo: <me@x> \"\"\r\nFrom: <ann@x> \"Ann\"\r\nDate: Mon, Jan 5 10:30:00 2009\r\n"
                      u"Subject: Hello\r\nRead: 0\r\n");
    });
    client.then("listed", [] {
        const CMailboxGump* mailbox = OpenMailboxWindow();
        return Messenger::MessageCount() == 1 && !mailbox->List()->GroupRowsBefore().empty();
    }, [&] {
        // The group's header opens it; the message is then selected, and a second click reads it.
        const Point group = middleOf(*OpenMailboxWindow()->List()->GroupRowsBefore()[0]);
        client.click(group.x, group.y);
    });
    client.then("group open", [] { return OpenMailboxWindow()->List()->MessageRows().size() == 1; }, [&] {
        const Point row = middleOf(*OpenMailboxWindow()->List()->MessageRows()[0]);
        client.click(row.x, row.y);
    });
    client.then("body asked for", [&] { return has(service->queued(), u"/r 17\r\n"); }, [&] {
        service->feed(u"/r17\r\nFrom: <ann@x> \"Ann\"\r\n\r\nMeet me at the well.\r\n.\r\n");
    });
    client.then("read window open", [] {
        const CReadMessageGump* read = openGump<CReadMessageGump>();
        return read != nullptr && read->Message() == 0 && Messenger::MessageAt(0)->body == u"Meet me at the well.";
    }, [&] {
        CGumpManager::DestroyGump(openGump<CReadMessageGump>());
        OpenMailboxWindow()->BringToFront(false);
        const Point book = middleOf(*OpenMailboxWindow()->Button(13));
        client.click(book.x, book.y);
    });
    client.then("address book open", [] { return OpenAddressBookWindow() != nullptr; }, [&] {
        service->clearQueued();
        CMailboxGump* mailbox = OpenMailboxWindow();
        mailbox->BringToFront(false);
        const Point close = middleOf(*mailbox->Button(2));
        client.click(close.x, close.y);
    });
    client.then("mailbox closed", [&] {
        return OpenMailboxWindow() == nullptr && OpenAddressBookWindow() == nullptr && has(service->queued(), u"/y \r\n");
    }, [&] {
        service->clearQueued();
        client.key(platform::vk::F1 + 2);
    });
    client.then("opened by the macro", [&] { return OpenMailboxWindow() != nullptr && has(service->queued(), u"/s \r\n"); });
    client.run(5000);

    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_TRUE(client.shard().failures().empty()) << client.shard().failures().front();
    // The way out saved the open mailbox where it stood.
    const std::vector<DesktopRecord> saved = savedMailboxes(client.layout().install);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].v, (std::array<int64_t, 8>{120, 80, 400, 400, 0, 1, 0, 0}));
}

} // namespace
