/** @file The whole client's messenger against the scripted shard and the scripted message service: the mailbag gives a greeting card and opens the mailbox, a message is read and answered with its quote, the card's address is deleted from the address book, a range of messages is deleted, and the answer lies in the other mailbox. */
#include "tests/e2e/client_harness.h"
#include "tests/e2e/world_points.h"

#include "client/gumps/framework/button_gump.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/html_box.h"
#include "client/gumps/framework/html_gump.h"
#include "client/gumps/game/drag_gump.h"
#include "client/gumps/game/messenger_lists.h"
#include "client/gumps/game/messenger_windows.h"
#include "client/gumps/game/paperdoll_gump.h"
#include "client/net/client_sock.h"
#include "client/world/messenger_store.h"
#include "tests/support/message_service.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using e2e::openGump;
using e2e::Point;
using testsupport::ScriptedMessageService;
using testsupport::ServiceMail;

constexpr int32_t kPlayerNumber = 1001;
constexpr uint32_t kBramMobile = 0x00000202;

Point middleOf(const CGump& gump)
{
    int x = gump.width / 2, y = gump.height / 2;
    gump.GumpToScreenCoords(x, y);
    return {x, y};
}

void clickMiddle(e2e::ClientRun& client, const CGump& gump)
{
    const Point p = middleOf(gump);
    client.click(p.x, p.y);
}

void pressButton(e2e::ClientRun& client, const HTMLGump& window, int kind)
{
    const CButtonGump* button = window.Button(kind);
    if (button != nullptr)
        clickMiddle(client, *button);
}

/** Whether the window's button of this kind is there and takes presses (the window sets its buttons' states as it draws). */
bool usable(const HTMLGump* window, int kind)
{
    return window != nullptr && window->Button(kind) != nullptr && window->Button(kind)->disabled == 0;
}

/** The question box a window asks, among its children; null without one. */
CMessengerBoxGump* questionOf(const CGump* window)
{
    if (window == nullptr)
        return nullptr;
    for (CGump* g = window->FirstChild(); g != nullptr; g = g->NextSibling())
        if (auto* box = dynamic_cast<CMessengerBoxGump*>(g); box != nullptr && !g->closing && box->IsQuestion())
            return box;
    return nullptr;
}

/** The message row of a message index in the mailbox's list, or null. */
const CMessageRow* messageRow(int index)
{
    const CMailboxGump* mailbox = OpenMailboxWindow();
    if (mailbox == nullptr || mailbox->List() == nullptr)
        return nullptr;
    for (const CMessageRow* row : mailbox->List()->MessageRows())
        if (row->index == index)
            return row;
    return nullptr;
}

const CWriteMessageGump* writeWindow()
{
    return dynamic_cast<const CWriteMessageGump*>(OpenWriteWindow());
}

bool contains(const std::u16string& text, std::u16string_view part)
{
    return text.find(part) != std::u16string::npos;
}

TEST(ClientMessenger, TheMailboxReadsAnswersWithTheQuoteTradesAGreetingCardAndDeletesARange)
{
    const std::u16string tessa = ScriptedMessageService::Address(kPlayerNumber);
    const std::u16string gina = ScriptedMessageService::Address(1002);
    const std::u16string bram = ScriptedMessageService::Address(1003);
    std::unique_ptr<ScriptedMessageService> service;
    std::vector<uint32_t> ids;

    testsupport::ShardSettings settings;
    settings.objects = testsupport::DefaultShardObjects(settings);
    testsupport::AddMobileWindowExtras(settings);
    // The game server passes the card on to the message service.
    settings.greetingCards = [&service](uint32_t mobile) {
        if (service != nullptr)
            service->greetingCardGiven(mobile);
    };
    e2e::ClientRun client(settings);
    client.afterSteps = [&service] {
        if (service != nullptr)
            service->serve();
    };
    int settled = 0;
    Point press;

    client.enterWorld(u"tester", u"secret");
    client.then("settled", [&] { return ++settled > 30; }, [&] {
        // The message service stands in for the message socket; the player's mailbox holds four
        // mails from Gina, and the first list's notice brings her address into the book.
        Messenger::Reset();
        service = std::make_unique<ScriptedMessageService>(tessa, u"Tessa of Brindle", settings.playerSerial);
        service->addMailbox(gina, u"Gina of Farwater");
        service->addMailbox(bram, u"Bram of Brindle", kBramMobile);
        for (const auto& [subject, body] : std::vector<std::pair<std::u16string, std::u16string>>{
                 {u"Hello", u"Meet me at the well."}, {u"Market day", u"Bring coins."},
                 {u"Lost cat", u"Have you seen it?"}, {u"Rain", u"Stay inside."}}) {
            ServiceMail mail;
            mail.toAddress = tessa;
            mail.fromAddress = gina;
            mail.fromName = u"Gina of Farwater";
            mail.subject = subject;
            mail.body = body;
            ids.push_back(service->deliver(mail));
        }
        service->addAddress(tessa, {gina, u"Gina of Farwater", u""}, true);
        MessageLine().userNumber = kPlayerNumber;
        const Point self = e2e::onWorldObject(settings.playerSerial, true);
        client.click(self.x, self.y);
        client.click(self.x, self.y);
    });
    client.then("paperdoll open", [] { return openGump<CPaperdollGump>() != nullptr; }, [&] {
        // The mailbag at the paperdoll's top comes off as the greeting card, given to Bram.
        const CPaperdollGump* doll = openGump<CPaperdollGump>();
        press = {doll->x + 80 + 12, doll->y + 4 + 12};
        client.moveTo(press.x, press.y);
        client.leftDown(press.x, press.y);
        client.moveTo(press.x + 8, press.y);
    });
    client.then("card on the pointer", [] { return CDragGump::Current() != nullptr && CDragGump::Current()->greetingCard; },
                [&] {
                    const Point other = e2e::onWorldObject(kBramMobile, true);
                    client.moveTo(other.x, other.y);
                    client.leftUp(other.x, other.y);
                });
    // The card's notice comes in the next list: the client acknowledges it and asks for the book.
    client.then("card's address in the book", [&] {
        return service->acknowledged().size() == 2 && Messenger::AddressCount() == 2 && CDragGump::Current() == nullptr;
    }, [&] {
        // A double click on the mailbag opens the mailbox, which asks for the list.
        client.click(press.x, press.y);
        client.click(press.x, press.y);
    });
    client.then("mailbox listed", [] {
        const CMailboxGump* mailbox = OpenMailboxWindow();
        return mailbox != nullptr && mailbox->List() != nullptr && Messenger::MessageCount() == 4 &&
               mailbox->List()->GroupRowsBefore().size() == 1;
    }, [&] {
        // One group, the four mails for the player: its header opens it and selects the first.
        clickMiddle(client, *OpenMailboxWindow()->List()->GroupRowsBefore()[0]);
    });
    client.then("group open", [] { return messageRow(0) != nullptr && messageRow(0)->selected != 0; },
                [&] { clickMiddle(client, *messageRow(0)); });
    // The second click on the selected mail asks for its body, and the read window shows it.
    client.then("read window", [] {
        const CReadMessageGump* read = OpenReadWindow();
        return read != nullptr && read->BodyBox() != nullptr && contains(read->BodyBox()->Text(), u"Meet me at the well.") &&
               usable(read, 7);
    }, [&] { pressButton(client, *OpenReadWindow(), 7); });
    client.then("reply open", [] {
        const CWriteMessageGump* write = writeWindow();
        return write != nullptr && write->Recipient() >= 0 && write->IncludeQuote() && write->BodyBox() != nullptr;
    }, [&] {
        // The first click empties the placeholder; the quote stays below.
        const HTMLBox& body = *writeWindow()->BodyBox();
        int x = body.TextArea().left + 4, y = body.TextArea().top + 4;
        body.GumpToScreenCoords(x, y);
        client.click(x, y);
        client.type(u"See you at noon.");
    });
    client.then("answer typed", [] {
        return writeWindow() != nullptr && writeWindow()->BodyBox()->Text().rfind(u"See you at noon.", 0) == 0 &&
               usable(writeWindow(), 6);
    },
                [&] { pressButton(client, *writeWindow(), 6); });
    client.then("answer sent", [&] { return service->sent().size() == 1 && OpenWriteWindow() == nullptr; }, [&] {
        pressButton(client, *OpenReadWindow(), 2);
    });
    client.then("read window closed", [] { return OpenReadWindow() == nullptr; },
                [&] { pressButton(client, *OpenMailboxWindow(), 13); });
    client.then("address book", [] {
        const CAddressBookGump* book = OpenAddressBookWindow();
        return book != nullptr && book->List() != nullptr && book->List()->Rows().size() == 2;
    }, [&] {
        for (const CAddressRow* row : OpenAddressBookWindow()->List()->Rows())
            if (Messenger::AddressAt(row->index)->name == u"Bram of Brindle")
                clickMiddle(client, *row);
    });
    client.then("Bram selected", [] {
        const CAddressBookGump* book = OpenAddressBookWindow();
        return book->SelectedEntry() >= 0 && Messenger::AddressAt(book->SelectedEntry())->name == u"Bram of Brindle" &&
               usable(book, 9);
    }, [&] { pressButton(client, *OpenAddressBookWindow(), 9); });
    client.then("greeting card question", [] { return questionOf(OpenAddressBookWindow()) != nullptr; },
                [&] { pressButton(client, *questionOf(OpenAddressBookWindow()), CMessengerBoxGump::kYes); });
    client.then("card deleted", [&] { return service->removedAddresses().size() == 1 && Messenger::AddressCount() == 1; },
                [&] { pressButton(client, *OpenAddressBookWindow(), 2); });
    client.then("address book closed", [] { return OpenAddressBookWindow() == nullptr && messageRow(1) != nullptr; },
                [&] { clickMiddle(client, *messageRow(1)); });
    client.then("second selected", [] {
        const CMailboxGump* mailbox = OpenMailboxWindow();
        return mailbox->List()->SelectionStart() == 1 && messageRow(3) != nullptr;
    }, [&] {
        // Shift extends the selection to a range.
        platform::KeyModifiers shift;
        shift.shift = true;
        client.window().setModifiers(shift);
        clickMiddle(client, *messageRow(3));
    });
    client.then("range selected", [] { return OpenMailboxWindow()->RangeSelected() && usable(OpenMailboxWindow(), 8); }, [&] {
        client.window().setModifiers({});
        pressButton(client, *OpenMailboxWindow(), 8);
    });
    client.then("delete question", [] { return questionOf(OpenMailboxWindow()) != nullptr; },
                [&] { pressButton(client, *questionOf(OpenMailboxWindow()), CMessengerBoxGump::kYes); });
    client.then("range deleted", [&] { return service->deleted().size() == 3 && Messenger::MessageCount() == 1; },
                [&] { pressButton(client, *OpenMailboxWindow(), 2); });
    client.then("mailbox closed", [&] { return OpenMailboxWindow() == nullptr && service->leftMailbox() == 1; });
    client.run(6000);

    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    ASSERT_NE(service, nullptr);
    EXPECT_TRUE(service->failures().empty()) << service->failures().front();
    EXPECT_TRUE(client.shard().failures().empty()) << client.shard().failures().front();
    // The answer lies in Gina's mailbox, from the player, with the mail it answers quoted.
    const testsupport::ServiceMailbox& ginas = *service->mailbox(gina);
    ASSERT_EQ(ginas.mail.size(), 1u);
    const ServiceMail& answer = ginas.mail[0];
    EXPECT_EQ(answer.fromAddress, tessa);
    EXPECT_EQ(answer.fromName, u"Tessa of Brindle");
    EXPECT_EQ(answer.subject, u"Re: Hello");
    EXPECT_EQ(answer.body.rfind(u"See you at noon.", 0), 0u) << std::string(answer.body.begin(), answer.body.end());
    EXPECT_TRUE(contains(answer.body, u"<BQ>") && contains(answer.body, u"Meet me at the well.") &&
                contains(answer.body, u"</BQ>"));
    // The mail read was marked read, the range went in the store's order, and Bram's card is gone.
    ASSERT_EQ(ids.size(), 4u);
    // (marked once by the read window and once by the answer to it)
    EXPECT_EQ(service->markedRead(), (std::vector<uint32_t>{ids[0], ids[0]}));
    EXPECT_EQ(service->deleted(), (std::vector<uint32_t>{ids[1], ids[2], ids[3]}));
    ASSERT_EQ(service->player().mail.size(), 1u);
    EXPECT_EQ(service->player().mail[0].id, ids[0]);
    ASSERT_EQ(service->player().book.size(), 1u);
    EXPECT_EQ(service->player().book[0].address, gina);
    ASSERT_EQ(service->removedAddresses().size(), 1u);
    EXPECT_EQ(service->removedAddresses()[0], u"<" + bram + u"> \"Bram of Brindle\" ()");
    // Bram keeps the player's card.
    ASSERT_EQ(service->mailbox(bram)->book.size(), 1u);
    EXPECT_EQ(service->mailbox(bram)->book[0].address, tessa);
}

TEST(ClientMessenger, TheReadWindowAndTheQuestionsKeepTheirMailThroughDeletionsAndNewLists)
{
    const std::u16string tessa = ScriptedMessageService::Address(kPlayerNumber);
    std::unique_ptr<ScriptedMessageService> service;
    std::vector<uint32_t> ids;
    uint32_t early = 0;

    testsupport::ShardSettings settings;
    settings.objects = testsupport::DefaultShardObjects(settings);
    e2e::ClientRun client(settings);
    client.afterSteps = [&service] {
        if (service != nullptr)
            service->serve();
    };
    int settled = 0;
    const auto mailFrom = [&](const std::u16string& name, const std::u16string& date) {
        ServiceMail mail;
        mail.toAddress = tessa;
        mail.fromAddress = ScriptedMessageService::Address(name == u"Ann" ? 1002 : name == u"Bob" ? 1003 : 1004);
        mail.fromName = name;
        mail.subject = u"From " + name;
        mail.body = u"Hello from " + name;
        mail.date = date;
        return service->deliver(mail);
    };
    const auto mailbox = [] { return OpenMailboxWindow(); };

    client.enterWorld(u"tester", u"secret");
    client.then("settled", [&] { return ++settled > 30; }, [&] {
        Messenger::Reset();
        service = std::make_unique<ScriptedMessageService>(tessa, u"Tessa of Brindle", settings.playerSerial);
        for (const char16_t* name : {u"Ann", u"Bob", u"Cy"})
            ids.push_back(mailFrom(name, u""));
        MessageLine().userNumber = kPlayerNumber;
        OpenMailboxGump();
    });
    // The mailbox lists Ann's, Bob's and Cy's mail in that order; Bob's is read.
    client.then("listed", [&] { return mailbox() != nullptr && Messenger::MessageCount() == 3; }, [&] {
        mailbox()->List()->SetSelection(1, 1);
        mailbox()->HandleButtonPress(messenger_list::kOpenSelectedMessage);
    });
    client.then("Bob's mail read", [] { return OpenReadWindow() != nullptr; }, [&] {
        // Ann's mail, before it, is deleted in the mailbox.
        mailbox()->List()->SetSelection(0, 0);
        mailbox()->HandleButtonPress(8);
        questionOf(mailbox())->HandleButtonPress(CMessengerBoxGump::kYes);
    });
    client.then("Ann's mail deleted", [&] { return service->deleted().size() == 1; }, [&] {
        CReadMessageGump* read = OpenReadWindow();
        read->HandleButtonPress(8);
        questionOf(read)->HandleButtonPress(CMessengerBoxGump::kYes);
    });
    client.then("Bob's mail deleted from the read window", [&] {
        return service->deleted().size() == 2 && OpenReadWindow() == nullptr && Messenger::MessageCount() == 1;
    }, [&] {
        // Cy's mail is asked about; an earlier mail arrives and the new list puts it first.
        mailbox()->List()->SetSelection(0, 0);
        mailbox()->HandleButtonPress(8);
        early = mailFrom(u"Ann", u"Fri, Dec 11 09:00:00 2026 UT");
        service->ping();
    });
    client.then("the new list", [] { return Messenger::MessageCount() == 2; }, [&] {
        questionOf(mailbox())->HandleButtonPress(CMessengerBoxGump::kYes);
    });
    client.then("the question's mail deleted", [&] { return service->deleted().size() == 3; });
    client.run(4000);

    ASSERT_EQ(client.stoppedAt(), "") << client.log();
    ASSERT_NE(service, nullptr);
    EXPECT_TRUE(service->failures().empty()) << service->failures().front();
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(service->deleted(), (std::vector<uint32_t>{ids[0], ids[1], ids[2]}));
    ASSERT_EQ(service->player().mail.size(), 1u);
    EXPECT_EQ(service->player().mail[0].id, early);
}

} // namespace
