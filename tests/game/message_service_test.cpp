/** @file The scripted message service against the client's own line dispatcher and messenger store: what it sends parses back into the store, and what the client sends changes its mailboxes. */
#include "client/core/config_store.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/game/messenger_mail.h"
#include "client/net/client_sock.h"
#include "client/net/message_line.h"
#include "client/render/text_manager.h"
#include "client/session/message_line.h"
#include "client/world/messenger_store.h"
#include "tests/support/client_pieces.h"
#include "tests/support/gump_harness.h"
#include "tests/support/message_service.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::ScriptedMessageService;
using testsupport::ServiceAddress;
using testsupport::ServiceMail;
using testsupport::ServiceMailbox;

const std::u16string kTessa = ScriptedMessageService::Address(1001);
const std::u16string kGina = ScriptedMessageService::Address(1002);
const std::u16string kBram = ScriptedMessageService::Address(1003);

std::u16string decimal(uint32_t value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

/**
 * The client's messenger as the running client has it: the lines go through the message line's
 * dispatcher into the store, and the store's commands go out on the message socket.
 */
class MessageService : public ::testing::Test {
protected:
    MessageService()
    {
        h.start();
        TextManager::startup();
        testsupport::InstallSpeechDisplay(true);
        Messenger::Reset();
        messengerHostSlot().install(&MessengerWindowsHost());
        messengerSinkSlot().install(&MessengerStoreSink());
        service = std::make_unique<ScriptedMessageService>(kTessa, u"Tessa of Brindle", 0x101, true);
        service->socket().onLine = [](const std::u16string& line) {
            // The client keeps a mail's text only while its mailbox is open: without windows here,
            // the store takes it straight.
            if (GmsLineCommand(line) == u'r')
                Messenger::StoreBody(std::u16string_view(line).substr(2));
            else
                HandleGMSMessage(line.data(), line.size());
        };
        service->addMailbox(kGina, u"Gina of Farwater");
        service->addMailbox(kBram, u"Bram of Brindle", 0x202);
    }
    ~MessageService() override
    {
        service.reset();
        messengerSinkSlot().reset();
        messengerHostSlot().reset();
        Messenger::Reset();
        testsupport::InstallSpeechDisplay(false);
        TextManager::shutdown();
        MessageLine().available = 0;
    }

    /** A mail from Gina to the player. */
    uint32_t fromGina(const std::u16string& subject, const std::u16string& body, bool read = false)
    {
        ServiceMail mail;
        mail.toAddress = kTessa;
        mail.fromAddress = kGina;
        mail.fromName = u"Gina of Farwater";
        mail.subject = subject;
        mail.body = body;
        mail.read = read;
        return service->deliver(mail);
    }

    void command(int type, const std::u16string& text = u"")
    {
        SendGMSCommand(type, text);
        service->serve();
    }

    testsupport::GumpHarness h;
    std::unique_ptr<ScriptedMessageService> service;
};

TEST_F(MessageService, ItsListBodiesAndAddressBookParseBackIntoTheStore)
{
    const uint32_t hello = fromGina(u"Hello", u"Meet me at the well.\r\nBring a lamp.");
    const uint32_t again = fromGina(u"Again", u"Did you come?", true);
    service->addAddress(kTessa, {kGina, u"Gina of Farwater", u"friend"}, false);
    service->addAddress(kTessa, {u"0@" + std::u16string(ScriptedMessageService::kDomain), u"Service", u"\x01"}, false);

    command(kGmsMessageList);
    ASSERT_EQ(Messenger::MessageCount(), 2);
    EXPECT_EQ(Messenger::State(), Messenger::kListed);
    const std::vector<MessageHeader> messages = Messenger::Messages();
    // Stamped a minute apart as they arrived: sorted by recipient, then time.
    EXPECT_EQ(messages[0].id, hello);
    EXPECT_EQ(messages[1].id, again);
    for (const MessageHeader& m : messages) {
        EXPECT_EQ(m.toName, u"Tessa of Brindle");
        EXPECT_EQ(m.toAddress, kTessa);
        EXPECT_EQ(m.fromName, u"Gina of Farwater");
        EXPECT_EQ(m.fromAddress, kGina);
        EXPECT_EQ(m.displayDate, u"12/12/26");
    }
    EXPECT_EQ(messages[0].subject, u"Hello");
    EXPECT_EQ(messages[0].readFlag, 0);
    EXPECT_EQ(messages[1].readFlag, 1);
    EXPECT_LT(messages[0].sortTime, messages[1].sortTime);

    // A body asked for comes whole, its end mark cut; a mail the box no longer holds is gone, and
    // the store asks for the list again.
    command(kGmsReadMail, decimal(hello));
    EXPECT_EQ(Messenger::MessageAt(0)->body, u"Meet me at the well.\r\nBring a lamp.");
    EXPECT_EQ(Messenger::MessageAt(0)->bodyLoaded, 1);
    service->player().mail.pop_back(); // "Again" goes elsewhere meanwhile
    const int listsBefore = service->messageListsSent();
    command(kGmsReadMail, decimal(again));
    EXPECT_EQ(service->messageListsSent(), listsBefore + 1);
    EXPECT_EQ(Messenger::MessageCount(), 1);

    command(kGmsAddressBook);
    const std::vector<AddressEntry> book = Messenger::Addresses();
    ASSERT_EQ(book.size(), 2u);
    EXPECT_EQ(book[0].name, u"Service"); // marked entries first
    EXPECT_EQ(book[0].marked, 1);
    EXPECT_EQ(book[1].address, kGina);
    EXPECT_EQ(book[1].name, u"Gina of Farwater");
    EXPECT_EQ(book[1].extra, u"friend");
    EXPECT_EQ(book[1].marked, 0);
    EXPECT_TRUE(service->failures().empty()) << service->failures().front();
}

TEST_F(MessageService, AMailSentIsDeliveredToItsRecipientsMailboxAndListedThere)
{
    MailSender sender;
    sender.messengerNumber = 1001;
    sender.characterName = u"Tessa";
    sender.shardName = u"Brindle";
    const std::u16string body = u"Yes, at noon.<BQ>Meet me at the well.\n</BQ>";
    SendMailText(BuildMailText(kGina, u"Gina of Farwater", sender, u"Re: Hello", body));
    service->serve();

    ASSERT_EQ(service->sent().size(), 1u);
    const ServiceMailbox& gina = *service->mailbox(kGina);
    ASSERT_EQ(gina.mail.size(), 1u);
    const ServiceMail& mail = gina.mail[0];
    EXPECT_EQ(mail.id, service->sent()[0].id);
    EXPECT_EQ(mail.fromAddress, kTessa);
    EXPECT_EQ(mail.fromName, u"Tessa of Brindle");
    EXPECT_EQ(mail.toName, u"Gina of Farwater");
    EXPECT_EQ(mail.toExtra, u"dummy");
    EXPECT_EQ(mail.subject, u"Re: Hello");
    EXPECT_EQ(mail.body, body);
    EXPECT_FALSE(mail.read);
    EXPECT_TRUE(service->player().mail.empty());

    // Gina's list and the mail's text, as her client would get them, read back by the store.
    service->socket().feed(service->MessageListLine(gina));
    ASSERT_EQ(Messenger::MessageCount(), 1);
    EXPECT_EQ(Messenger::MessageAt(0)->fromName, u"Tessa of Brindle");
    EXPECT_EQ(Messenger::MessageAt(0)->subject, u"Re: Hello");
    service->socket().feed(service->MailLine(gina, mail.id));
    EXPECT_EQ(Messenger::MessageAt(0)->body, body);

    // A mail to an address no mailbox has is kept aside; one that names another sender is a fault.
    SendMailText(BuildMailText(u"9@nowhere", u"Nobody", sender, u"Lost", u"?"));
    sender.messengerNumber = 1002;
    SendMailText(BuildMailText(kBram, u"Bram", sender, u"Forged", u"!"));
    service->serve();
    ASSERT_EQ(service->undelivered().size(), 1u);
    EXPECT_EQ(service->undelivered()[0].subject, u"Lost");
    EXPECT_EQ(service->sent().size(), 3u);
    EXPECT_EQ(service->sent()[1].id, 0u);
    ASSERT_EQ(service->failures().size(), 1u);
    EXPECT_NE(service->failures()[0].find("another address"), std::string::npos);
}

TEST_F(MessageService, DeletesReadMarksAddressRemovalsAndDescriptionsChangeThePlayersMailbox)
{
    const uint32_t first = fromGina(u"One", u"1");
    const uint32_t second = fromGina(u"Two", u"2");
    const uint32_t third = fromGina(u"Three", u"3");
    service->addAddress(kTessa, {kGina, u"Gina of Farwater", u"friend"}, false);
    service->addAddress(kTessa, {kBram, u"Bram of Brindle", u""}, false);
    command(kGmsAddressBook);
    ASSERT_EQ(Messenger::AddressCount(), 2);

    command(kGmsMessageWindow, decimal(second) + u" 1");
    command(kGmsConsumed, decimal(first));
    command(kGmsConsumed, decimal(third));
    AddressEntry bram = *Messenger::AddressAt(0);
    ASSERT_EQ(bram.address, kBram);
    command(kGmsAddressView, u"<" + bram.address + u"> \"" + bram.name + u"\" (" + bram.extra + u")");
    command(kGmsAddAddress, u"<" + kTessa + u"> <" + kGina + u"> \"Gina of Farwater\" (from the docks)");
    command(kGmsMailboxClosed);

    EXPECT_EQ(service->markedRead(), std::vector<uint32_t>{second});
    EXPECT_EQ(service->deleted(), (std::vector<uint32_t>{first, third}));
    ASSERT_EQ(service->removedAddresses().size(), 1u);
    EXPECT_EQ(service->descriptions(),
              (std::vector<std::pair<std::u16string, std::u16string>>{{kGina, u"from the docks"}}));
    EXPECT_EQ(service->leftMailbox(), 1);
    EXPECT_TRUE(service->failures().empty()) << service->failures().front();

    // The lists the client gets now show it.
    command(kGmsMessageList);
    ASSERT_EQ(Messenger::MessageCount(), 1);
    EXPECT_EQ(Messenger::MessageAt(0)->id, second);
    EXPECT_EQ(Messenger::MessageAt(0)->readFlag, 1);
    command(kGmsAddressBook);
    ASSERT_EQ(Messenger::AddressCount(), 1);
    EXPECT_EQ(Messenger::AddressAt(0)->extra, u"from the docks");

    // What the mailbox does not hold is refused, and nothing changes.
    struct Case {
        int type;
        std::u16string text;
        const char* failure;
    };
    const std::vector<Case> refused = {
        {kGmsConsumed, u"4711", "a delete of a mail"},
        {kGmsMessageWindow, u"4711 1", "a read mark of a mail"},
        {kGmsMessageWindow, decimal(second), "a read mark without"},
        {kGmsAddressView, u"<" + kBram + u"> \"Bram of Brindle\" ()", "a removal of an address"},
        {kGmsAddAddress, u"<" + kGina + u"> <" + kTessa + u"> \"x\" (y)", "a description not from"},
        {kGmsDeleteAddress, u"x", "a command the service does not know"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.failure);
        const size_t before = service->failures().size();
        command(c.type, c.text);
        ASSERT_EQ(service->failures().size(), before + 1);
        EXPECT_NE(service->failures().back().find(c.failure), std::string::npos) << service->failures().back();
    }
    EXPECT_EQ(service->player().mail.size(), 1u);
    EXPECT_EQ(service->player().book.size(), 1u);
}

TEST_F(MessageService, AGreetingCardExchangesAddressesAndTheNoticeBringsTheNewBook)
{
    fromGina(u"Hello", u"Hi");
    EXPECT_FALSE(service->greetingCardGiven(0x999));
    EXPECT_FALSE(service->greetingCardGiven(0x101)); // the player's own mobile
    ASSERT_TRUE(service->greetingCardGiven(0x202));
    ASSERT_EQ(service->player().notices.size(), 1u);
    const uint32_t notice = service->player().notices[0];

    // The ping asks for the list; its notice is acknowledged and the book asked for, all in one serve.
    service->serve();
    EXPECT_EQ(service->messageListsSent(), 1);
    EXPECT_EQ(service->acknowledged(), std::vector<uint32_t>{notice});
    EXPECT_TRUE(service->deleted().empty());
    EXPECT_TRUE(service->player().notices.empty());
    EXPECT_EQ(service->addressBooksSent(), 1);
    EXPECT_EQ(Messenger::MessageCount(), 1); // the notice is never listed
    ASSERT_EQ(Messenger::AddressCount(), 1);
    EXPECT_EQ(Messenger::AddressAt(0)->address, kBram);
    EXPECT_EQ(Messenger::AddressAt(0)->name, u"Bram of Brindle");
    // Bram has the player's card, and a notice of his own for his next list.
    const ServiceMailbox& bram = *service->mailbox(kBram);
    ASSERT_EQ(bram.book.size(), 1u);
    EXPECT_EQ(bram.book[0].address, kTessa);
    EXPECT_EQ(bram.notices.size(), 1u);

    // An address added without a notice reaches the client when the book is pushed.
    service->addAddress(kTessa, {kGina, u"Gina of Farwater", u""}, false);
    service->pushAddressBook();
    EXPECT_EQ(Messenger::AddressCount(), 2);
    EXPECT_TRUE(service->failures().empty()) << service->failures().front();
}

} // namespace
