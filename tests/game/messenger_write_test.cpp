/** @file The messenger's write, compose, read and edit description windows: button states, the mail texts they send, their questions and the pending mail request. */
#include "client/gumps/game/messenger_windows.h"

#include "client/core/config_store.h"
#include "client/gumps/framework/button_gump.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/html_box.h"
#include "client/gumps/game/messenger_mail.h"
#include "client/gumps/login/login_state.h"
#include "client/net/client_sock.h"
#include "client/net/message_line.h"
#include "client/render/text_manager.h"
#include "client/world/messenger_store.h"
#include "tests/support/gump_fixtures.h"
#include "tests/support/gump_harness.h"
#include "tests/support/message_socket.h"
#include "tests/support/slot_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace messenger_window;
using testsupport::GumpEventDriver;
using testsupport::GumpHarness;
using testsupport::InjectedMessageSocket;
using testsupport::TestImage;

// Widens each char into one char16_t unit with no UTF-8 decoding, which suits the plain ASCII
// texts every test here builds.
std::u16string U(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// Keeps only the low byte of each unit, so it undoes U for ASCII text and lets the expectations
// compare the socket's wide lines as ordinary strings.
std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

// One entry of the message list that fill writes out: the id line, then a To line with this name
// under a fixed address, and From and Subject lines from the other fields.
struct Mail {
    int id;
    const char* toName;
    const char* fromAddress;
    const char* fromName;
    const char* subject;
};

/** The window that answers an edit description window: what it was told. */
class AnswerTaker final : public HTMLGump {
public:
    AnswerTaker() : HTMLGump(50, 50, 400, 300, 0) {}
    // Records each call as "kind,value,index:text", reading CEditDescriptionGump::AnsweredText
    // while the call runs; the edit test expects that text to be empty again once the answer is
    // done.
    bool QuestionAnswered(int kind, int value, int index) override
    {
        answers.push_back(std::to_string(kind) + "," + std::to_string(value) + "," + std::to_string(index) + ":" +
                          Narrow(CEditDescriptionGump::AnsweredText()));
        return true;
    }
    std::vector<std::string> answers;
};

class MessengerWriteTest : public ::testing::Test {
protected:
    // Art and fixed-width fonts are registered before h.start(); then the messenger host and sink
    // are installed, the store and pending request are reset, and the login identity is set that
    // every expected From line relies on.
    MessengerWriteTest()
    {
        for (int art : {250, 251, 252, 253, 254, 2703, 2708, 2709, 2710, 2711, 210, 211})
            h.addGumpArt(art, TestImage::solid(12, 12, 0x0101));
        h.addGumpArt(256, TestImage::solid(12, 4, 0x0202));
        // Nine ids, 2600 through 2608, each with a 10x10 image.
        for (int art = 2600; art <= 2608; ++art)
            h.addGumpArt(art, TestImage::solid(10, 10, 0x0505));
        // Two runs of nine ids each, from the base up to base + 8.
        for (int base : {3000, 3500})
            for (int art = base; art <= base + 8; ++art)
                h.addGumpArt(art, TestImage::solid(4, 4, 0x0909));
        testsupport::addMessengerArt(h);
        h.useFixedWidthFonts(6, 12);
        h.start();
        messengerHostSlot().install(&MessengerWindowsHost());
        messengerSinkSlot().install(&MessengerStoreSink());
        // Resetting the store and the pending mail request here and again in the destructor keeps
        // one test's messages or half-made request out of the next.
        Messenger::Reset();
        ResetPendingMail();
        LoginState& login = loginState();
        std::strcpy(login.accountName, "acct");
        std::strcpy(login.characterName, "Tessa");
        std::strcpy(ShardName, "Brindle");
        // User number 42 is what appears as "<42@" plus the mail domain in the From line of every
        // sent mail.
        MessageLine().userNumber = 42;
    }
    // The loop ends only when First() returns null, so each delete has to take its gump off the
    // manager's list; the globals are then put back to their empty values.
    ~MessengerWriteTest() override
    {
        while (CGump* g = CGumpManager::First())
            delete g;
        Messenger::Reset();
        ResetPendingMail();
        messengerHostSlot().reset();
        messengerSinkSlot().reset();
        loginState() = LoginState{};
        ShardName[0] = '\0';
        MessageLine().userNumber = -1;
    }

    /** Fills the store: the messages (bodies loaded when given) and the address lines. */
    static void fill(const std::vector<Mail>& mails, const std::vector<std::string>& addresses)
    {
        std::string list;
        for (const Mail& m : mails)
            list += std::to_string(m.id) + "\r\nTo: <t@x> \"" + m.toName + "\"\r\nFrom: <" + m.fromAddress + "> \"" +
                    m.fromName + "\"\r\nDate: Mon, Jan 5 10:00:00 2009\r\nSubject: " + m.subject + "\r\nRead: 0\r\n";
        // Clearing first makes a repeated fill inside a case loop replace the messages and
        // addresses instead of adding to them.
        Messenger::ClearMessages();
        Messenger::ParseMessageList(U(list));
        Messenger::SetState(Messenger::kListed);
        std::string book;
        for (const std::string& line : addresses)
            book += line + "\r\n";
        Messenger::ClearAddresses();
        // The book is one CRLF-ended line per address followed by a closing "."; with no addresses
        // the text is just ".".
        Messenger::ParseAddressBook(U(book + "."));
    }
    // The stored text is the id line, one header, a blank line and then the body, so loadBody(7,
    // "Line one") gives message 7 the body "Line one".
    static void loadBody(int id, const std::string& body)
    {
        Messenger::StoreBody(U(std::to_string(id) + "\r\nTo: x\r\n\r\n" + body));
    }
    // Yields -1 for an id that is not in the store, which the delete tests check after Yes.
    static int messageIndex(int id) { return Messenger::FindMessage(static_cast<uint32_t>(id)); }
    // Searches a copy of the entries and returns the first whose name matches exactly, so "Ann"
    // and "Annie" are told apart even though they share an address.
    static int addressIndex(const std::string& name)
    {
        const std::vector<AddressEntry> entries = Messenger::Addresses();
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].name == U(name))
                return static_cast<int>(i);
        return -1;
    }

    /** The command lines queued since the last call, narrowed. */
    std::vector<std::string> sent()
    {
        std::vector<std::string> out;
        for (const std::u16string& line : socket.queued())
            out.push_back(Narrow(line));
        socket.clearQueued();
        return out;
    }

    // GumpToScreenCoords turns the gump-local point into screen coordinates in place; the 600
    // passed afterwards lets work deferred past the click, such as a window closing after Yes,
    // finish before the test looks.
    void clickAt(const CGump& gump, int gx, int gy)
    {
        gump.GumpToScreenCoords(gx, gy);
        driver.click(gx, gy);
        driver.pass(600);
    }
    // The ASSERT returns only from this helper, so a missing button fails the test but the calling
    // test body still runs on.
    void clickButton(const HTMLGump& window, int kind)
    {
        CButtonGump* button = window.Button(kind);
        ASSERT_NE(button, nullptr) << "button kind " << kind;
        // Near its top: the bottom row's buttons reach past the window's bottom edge.
        clickAt(*button, button->width / 2, 3);
    }
    /** Clicks into a box's text area (a first click empties a placeholder) and types. */
    void typeInto(HTMLBox& box, const std::string& text)
    {
        // The first click focuses the box and empties a placeholder, so typeInto(box, "") only
        // empties it.
        clickAt(box, box.TextArea().left + 2, box.TextArea().top + 2);
        for (char c : text)
            driver.typeChar(static_cast<uint8_t>(c));
    }
    /** Draws every window, so each sets its button states. */
    void draw() { h.drawFrame(); }
    // Button(kind) is dereferenced unchecked, so this is called only for kinds the window has.
    static bool enabled(const HTMLGump& window, int kind) { return window.Button(kind)->disabled == 0; }

    /** The question box a window asked, null when it has none. */
    static CMessengerBoxGump* questionOf(const HTMLGump& window)
    {
        for (CGump* g = window.FirstChild(); g != nullptr; g = g->NextSibling())
            if (auto* box = dynamic_cast<CMessengerBoxGump*>(g); box != nullptr && !g->closing)
                return box;
        return nullptr;
    }

    // Members are built in declaration order and destroyed in reverse, so the fonts exist before
    // the harness and outlive it, and the driver is built from the harness it drives.
    testsupport::ScopedUnicodeFonts fonts{6, 12, 6};
    GumpHarness h;
    GumpEventDriver driver{h};
    InjectedMessageSocket socket{false};
};

// Message 7 comes from Ann and message 8 from Bob, both addressed to Tessa.
const std::vector<Mail> kMails = {
    {7, "Tessa", "ann@x", "Ann", "Hello"},
    {8, "Tessa", "bob@x", "Bob", "Gift"},
};
// ann@x is listed twice, as Ann with the extra "friend" and as Annie, while bob@x is listed only
// as Robert, so Bob's sender name matches no entry.
const std::vector<std::string> kBook = {
    "<ann@x> \"Ann\" (friend)",
    "<ann@x> \"Annie\" ()",
    "<bob@x> \"Robert\" ()",
};

TEST_F(MessengerWriteTest, NewMessageSendsOnlyWithARecipientAndABodyAndLeavesAPlaceholderSubjectEmpty)
{
    fill(kMails, kBook);
    // The last three arguments are the recipient entry, the message being replied to and the
    // message being forwarded; -1 for all three makes a new message.
    auto* write = new CWriteMessageGump(nullptr, 5, 5, 0, 0, -1, -1, -1);
    EXPECT_EQ(OpenWriteWindow(), write);
    EXPECT_EQ(write->Title(), u"Send Message");
    EXPECT_EQ(write->width, 450);
    EXPECT_EQ(write->height, 300);
    ASSERT_NE(write->RecipientBox(), nullptr);
    EXPECT_EQ(write->RecipientBox()->Text(), kRecipientPlaceholder);
    EXPECT_EQ(write->RecipientBox()->Flags(), 0x337u);
    EXPECT_EQ(write->SubjectBox()->Text(), kSubjectPlaceholder);
    EXPECT_EQ(write->BodyBox()->Text(), kNewBodyPlaceholder);
    EXPECT_EQ(write->BodyBox()->Flags(), 0x40u);
    EXPECT_EQ(write->Button(14), nullptr);
    draw();
    EXPECT_FALSE(enabled(*write, 6));
    EXPECT_TRUE(enabled(*write, 4));

    // A recipient alone is not enough: the body still shows its placeholder.
    EXPECT_TRUE(write->QuestionAnswered(kRecipientChosen, 0, addressIndex("Ann")));
    EXPECT_EQ(write->RecipientBox()->Text(), u"Ann (friend)");
    draw();
    EXPECT_FALSE(enabled(*write, 6));
    // Send is greyed, so the click sends nothing and the window stays the open writer.
    clickButton(*write, 6);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(OpenWriteWindow(), write);

    typeInto(*write->BodyBox(), "Hi");
    EXPECT_EQ(write->BodyBox()->Text(), u"Hi");
    draw();
    EXPECT_TRUE(enabled(*write, 6));
    clickButton(*write, 6);
    // The subject placeholder is not mailed, so the Subject line is empty; the From name joins the
    // character and shard as "Tessa of Brindle".
    EXPECT_EQ(sent(), (std::vector<std::string>{"/x\r\nTo: <ann@x> \"Ann\" (friend)\r\nFrom: <42@" +
                                                Narrow(std::u16string(kMessengerMailDomain)) +
                                                "> \"Tessa of Brindle\"\r\nSubject: \r\n\r\nHi\r\n"}));
    EXPECT_EQ(OpenWriteWindow(), nullptr);
}

// A mail the message line has no room for is not sent: the window stays open with what was written
// and the player is told; once the line has room, Send sends it.
TEST_F(MessengerWriteTest, AMailTheMessageLineCannotTakeStaysOpen)
{
    testsupport::ExpectDefaults({"system barks"}); // the player is told in the journal
    fill(kMails, kBook);
    auto* write = new CWriteMessageGump(nullptr, 5, 5, 0, 0, -1, -1, -1);
    ASSERT_TRUE(write->QuestionAnswered(kRecipientChosen, 0, addressIndex("Ann")));
    typeInto(*write->BodyBox(), "Hi");
    draw();
    // A command waiting in the line's buffer leaves it less room than the mail needs.
    ASSERT_NE(SendGMSCommand(1, std::u16string(32700, u'x')), 0u);
    clickButton(*write, 6);
    ASSERT_EQ(OpenWriteWindow(), write) << "the mail nothing took closed its window";
    EXPECT_EQ(write->BodyBox()->Text(), u"Hi");
    ASSERT_NE(TextManager::Newest(), nullptr);
    EXPECT_NE(TextManager::Newest()->text.find("could not be sent"), std::string::npos);
    EXPECT_EQ(sent().size(), 1u) << "only the waiting command";
    // sent() cleared the socket's queue just above, and with that room this press mails the letter
    // and closes the window.
    clickButton(*write, 6);
    const std::vector<std::string> mails = sent();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].substr(0, 2), "/x");
    EXPECT_EQ(OpenWriteWindow(), nullptr);
}

TEST_F(MessengerWriteTest, ABodyClearedAndLeftEmptyIsSentWithTheTypedSubject)
{
    fill(kMails, kBook);
    // A preset recipient shows as "Robert" with no parentheses because its extra is empty, and
    // clearOnFirstEdit is 0 so it is not wiped by a click.
    auto* write = new CWriteMessageGump(nullptr, 5, 5, 0, 0, addressIndex("Robert"), -1, -1);
    EXPECT_EQ(write->RecipientBox()->Text(), u"Robert");
    EXPECT_EQ(write->RecipientBox()->clearOnFirstEdit, 0);
    typeInto(*write->SubjectBox(), "Hey");
    // Tab in the subject goes on to the body, which drops its placeholder.
    driver.typeChar(9);
    EXPECT_EQ(write->BodyBox()->Text(), u"");
    EXPECT_EQ(CGumpManager::Focus(), write->BodyBox());
    draw();
    EXPECT_TRUE(enabled(*write, 6));
    clickButton(*write, 6);
    const std::vector<std::string> lines = sent();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("To: <bob@x> \"Robert\" ()\r\n"), std::string::npos) << lines[0];
    // "Hey" is followed by the blank separator line, then the empty body, then the closing CRLF,
    // giving three CRLFs in a row.
    EXPECT_NE(lines[0].find("\r\nSubject: Hey\r\n\r\n\r\n"), std::string::npos) << lines[0];
}

TEST_F(MessengerWriteTest, AReplyFindsItsRecipientByAddressAndNameAndQuotesTheMessage)
{
    struct Case {
        const char* fromAddress;
        const char* fromName;
        const char* expectedRecipient; // name of the entry, or null for none
    };
    // A recipient is found only when one entry matches both address and name; matching either one
    // alone leaves Recipient at -1 and Send greyed.
    const Case cases[] = {
        {"ann@x", "Annie", "Annie"},
        {"ann@x", "Ann", "Ann"},
        {"ann@x", "Anna", nullptr}, // the address is known under other names only
        {"eve@x", "Ann", nullptr},  // the name is known at another address only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fromName);
        fill({{7, "Tessa", c.fromAddress, c.fromName, "Hello"}}, kBook);
        loadBody(7, "Line one");
        // The reply source goes in the sixth argument; an owner window is given because the
        // forward test shows an ownerless window quotes nothing.
        auto* write = new CWriteMessageGump(new AnswerTaker(), 5, 5, 0, 0, -1, messageIndex(7), -1);
        EXPECT_EQ(write->Title(), u"Reply To Message");
        EXPECT_EQ(write->RecipientBox(), nullptr);
        EXPECT_EQ(write->Recipient(), c.expectedRecipient ? addressIndex(c.expectedRecipient) : -1);
        EXPECT_EQ(write->SubjectBox()->Text(), u"Re: Hello");
        EXPECT_EQ(write->BodyBox()->Flags(), 0u);
        // Two elements: the player's own text and the quoted source.
        ASSERT_EQ(write->BodyBox()->Document().elements.size(), 2u);
        EXPECT_EQ(write->BodyBox()->Text(), kQuotedBodyPlaceholder);
        EXPECT_TRUE(write->IncludeQuote());
        // The source is marked read, here and at the service.
        EXPECT_EQ(Messenger::MessageAt(messageIndex(7))->readFlag, 1);
        // Opening the reply marks the source read and sends "/j 7 1", so later sent() checks start
        // from this line.
        EXPECT_EQ(sent(), (std::vector<std::string>{"/j 7 1\r\n"}));
        draw();
        EXPECT_FALSE(enabled(*write, 6)); // the placeholder is still the body
        typeInto(*write->BodyBox(), "Yes");
        draw();
        // With a typed body, Send depends only on whether a recipient was found.
        EXPECT_EQ(enabled(*write, 6), c.expectedRecipient != nullptr);
        // Each case deletes every window, the AnswerTaker owner included, so the next case starts
        // with none.
        while (CGump* g = CGumpManager::First())
            delete g;
    }
}

TEST_F(MessengerWriteTest, TheIncludeBoxHidesAndRestoresTheQuoteInWhatIsSent)
{
    fill(kMails, kBook);
    loadBody(7, "Line one");
    const std::string head = "/x\r\nTo: <ann@x> \"Ann\" (friend)\r\nFrom: <42@" +
                             Narrow(std::u16string(kMessengerMailDomain)) +
                             "> \"Tessa of Brindle\"\r\nSubject: Re: Hello\r\n\r\nYes";
    // The quote is appended straight after the player's "Yes", with no separator line between
    // them.
    const std::string quoted = "<BQ>\nLine one\n\n\n</BQ>";
    struct Case {
        int presses;
        bool quote;
    };
    // Button 14 toggles the quote: no press keeps it, one press leaves it out, a second press
    // brings it back.
    for (const Case c : {Case{0, true}, Case{1, false}, Case{2, true}}) {
        SCOPED_TRACE(c.presses);
        auto* write = new CWriteMessageGump(new AnswerTaker(), 5, 5, 0, 0, -1, messageIndex(7), -1);
        ASSERT_NE(write->Button(14), nullptr);
        typeInto(*write->BodyBox(), "Yes");
        for (int i = 0; i < c.presses; ++i)
            clickButton(*write, 14);
        EXPECT_EQ(write->IncludeQuote(), c.quote);
        // Only the player's own text is drawn while the quote is left out.
        EXPECT_EQ((write->BodyBox()->Flags() & 0x400) == 0, c.quote);
        // Discards the "/j 7 1" read mark so only the mail line is compared.
        sent();
        clickButton(*write, 6);
        EXPECT_EQ(sent(), (std::vector<std::string>{head + (c.quote ? quoted : "") + "\r\n"}));
        while (CGump* g = CGumpManager::First())
            delete g;
    }
}

TEST_F(MessengerWriteTest, AForwardHasARecipientBoxAndAWindowWithoutOwnerQuotesNothing)
{
    fill(kMails, kBook);
    loadBody(8, "Card");
    // The forward source goes in the seventh argument; a forward keeps a recipient box and has no
    // include button, unlike a reply.
    auto* forward = new CWriteMessageGump(new AnswerTaker(), 5, 5, 0, 0, -1, -1, messageIndex(8));
    EXPECT_EQ(forward->Title(), u"Forward Message");
    ASSERT_NE(forward->RecipientBox(), nullptr);
    EXPECT_EQ(forward->SubjectBox()->Text(), u"Fwd: Gift");
    EXPECT_EQ(forward->BodyBox()->Document().elements.size(), 2u);
    EXPECT_EQ(forward->Button(14), nullptr);
    EXPECT_EQ(forward->ButtonCode(6), 1);

    // Without an owner the forward shows only the new-body placeholder as its single element, and
    // it replaces the forward above as the open writer.
    auto* orphan = new CWriteMessageGump(nullptr, 5, 5, 0, 0, -1, -1, messageIndex(8));
    EXPECT_EQ(OpenWriteWindow(), orphan);
    EXPECT_EQ(orphan->BodyBox()->Text(), kNewBodyPlaceholder);
    EXPECT_EQ(orphan->BodyBox()->Document().elements.size(), 1u);
}

TEST_F(MessengerWriteTest, AComposeWindowNeverMailsItsPlaceholderInAnyForm)
{
    fill(kMails, kBook);
    // Each of the three placeholder texts counts as an unwritten body, both for the greyed button
    // and for a direct HandleButtonPress(6).
    for (std::u16string_view form : {kComposeBodyPlaceholder, kNewBodyPlaceholder, kQuotedBodyPlaceholder}) {
        SCOPED_TRACE(Narrow(std::u16string(form)));
        auto* compose = new CComposeGump(nullptr, 0, 0, 0, 0, false, u"gm@x", u"Help", false, true, u"Help me", true,
                                         form, u"");
        draw();
        EXPECT_FALSE(enabled(*compose, 6));
        compose->HandleButtonPress(6);
        EXPECT_TRUE(sent().empty());
        // A click empties the placeholder; the emptied body may go.
        typeInto(*compose->BodyBox(), "");
        draw();
        EXPECT_TRUE(enabled(*compose, 6));
        delete compose;
    }
    // The compose window's own placeholder, read-only: Send never comes.
    auto* fixed = new CComposeGump(nullptr, 0, 0, 0, 0, false, u"gm@x", u"Help", false, false, u"", false, u"", u"");
    EXPECT_EQ(fixed->BodyBox()->Flags(), 0x2u);
    EXPECT_EQ(fixed->SubjectBox()->Flags(), 0x137u);
    typeInto(*fixed->BodyBox(), "");
    draw();
    EXPECT_FALSE(enabled(*fixed, 6));
    EXPECT_EQ(fixed->BodyBox()->Text(), kComposeBodyPlaceholder);
}

TEST_F(MessengerWriteTest, AComposeWindowSendsToItsFixedOrPickedRecipient)
{
    fill(kMails, kBook);
    const std::string from = "From: <42@" + Narrow(std::u16string(kMessengerMailDomain)) + "> ";
    // A fixed recipient means no recipient box; the mail goes to gm@x under the name Help with
    // "(dummy)" as its extra.
    auto* fixed = new CComposeGump(nullptr, 0, 0, 0, 0, false, u"gm@x", u"Help", true, true, u"", true, u"Stuck", u"");
    EXPECT_EQ(fixed->Title(), u"Send Message");
    EXPECT_EQ(fixed->RecipientBox(), nullptr);
    EXPECT_EQ(fixed->ToAddress(), u"gm@x");
    EXPECT_EQ(fixed->SubjectBox()->Text(), kSubjectPlaceholder);
    EXPECT_EQ(fixed->BodyBox()->Text(), u"Stuck");
    EXPECT_EQ(fixed->BodyBox()->clearOnFirstEdit, 0);
    draw();
    EXPECT_TRUE(enabled(*fixed, 6));
    clickButton(*fixed, 6);
    // This window mails from the account name "acct" rather than from the character, and its
    // subject placeholder is again left out.
    EXPECT_EQ(sent(), (std::vector<std::string>{"/x\r\nTo: <gm@x> \"Help\" (dummy)\r\n" + from +
                                                "\"acct\"\r\nSubject: \r\n\r\nStuck\r\n"}));
    EXPECT_EQ(OpenWriteWindow(), nullptr);

    auto* pick = new CComposeGump(nullptr, 0, 0, 0, 0, true, u"", u"", false, true, u"Topic", true, u"Text", u"Title");
    EXPECT_EQ(pick->Title(), u"Title");
    ASSERT_NE(pick->RecipientBox(), nullptr);
    draw();
    EXPECT_FALSE(enabled(*pick, 6));
    // A choice outside the table changes nothing.
    EXPECT_TRUE(pick->QuestionAnswered(kRecipientChosen, 0, 99));
    EXPECT_EQ(pick->Recipient(), -1);
    EXPECT_TRUE(pick->QuestionAnswered(kRecipientChosen, 0, addressIndex("Ann")));
    EXPECT_EQ(pick->RecipientBox()->Text(), u"Ann (friend)");
    draw();
    EXPECT_TRUE(enabled(*pick, 6));
    clickButton(*pick, 6);
    EXPECT_EQ(sent(), (std::vector<std::string>{"/x\r\nTo: <ann@x> \"Ann\" (friend)\r\n" + from +
                                                "\"Tessa of Brindle\"\r\nSubject: Topic\r\n\r\nText\r\n"}));
}

TEST_F(MessengerWriteTest, OneWriterAtATimeAndTheRecipientBoxOpensThePicker)
{
    fill(kMails, kBook);
    auto* compose = new CComposeGump(nullptr, 0, 0, 0, 0, true, u"", u"", false, true, u"", true, u"", u"");
    EXPECT_EQ(OpenWriteWindow(), compose);
    // Opening a write window takes the compose window off the manager's list, so only one writer
    // is ever registered.
    auto* write = new CWriteMessageGump(nullptr, 5, 5, 0, 0, -1, -1, -1);
    EXPECT_EQ(OpenWriteWindow(), write);
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        EXPECT_NE(g, static_cast<CGump*>(compose));

    // A press on the recipient box asks the picker, a quarter in and half the size.
    clickAt(*write->RecipientBox(), write->RecipientBox()->TextArea().left + 2, 2 + write->RecipientBox()->TextArea().top);
    CAddressPickerGump* picker = nullptr;
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (auto* p = dynamic_cast<CAddressPickerGump*>(g))
            picker = p;
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->Owner(), write);
    EXPECT_EQ(CGumpManager::First(), picker) << "the picker stands in front of the window that asked";
    EXPECT_EQ(picker->x, 450 / 4);
    EXPECT_EQ(picker->y, 300 / 4);
    EXPECT_EQ(write->RecipientBox()->Text(), kRecipientPlaceholder);
}

TEST_F(MessengerWriteTest, CancelAsksAndYesClosesTheWindowAfterTheClick)
{
    fill(kMails, kBook);
    auto* write = new CWriteMessageGump(nullptr, 5, 5, 0, 0, -1, -1, -1);
    // Button 4 is Cancel; it asks the discard question instead of closing at once.
    clickButton(*write, 4);
    CMessengerBoxGump* box = questionOf(*write);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Kind(), kDiscardQuestion);
    EXPECT_EQ(box->Text(), u"You have not sent this message. Are you sure you want to discard it?");
    EXPECT_EQ(box->width, 260);
    EXPECT_EQ(box->height, 190);
    // No keeps the window.
    clickButton(*box, CMessengerBoxGump::kNo);
    EXPECT_EQ(OpenWriteWindow(), write);
    EXPECT_EQ(questionOf(*write), nullptr);
    // Yes, through the real mouse and gump managers: the window and its box go after the click.
    clickButton(*write, 4);
    box = questionOf(*write);
    ASSERT_NE(box, nullptr);
    // The Yes click takes down both the box and the window, and nothing is mailed.
    clickButton(*box, CMessengerBoxGump::kYes);
    EXPECT_EQ(OpenWriteWindow(), nullptr);
    EXPECT_EQ(CGumpManager::First(), nullptr);
    EXPECT_TRUE(sent().empty());
}

TEST_F(MessengerWriteTest, TheReadWindowShowsTheMessageMarksItReadAndGreysReplyWhileWriting)
{
    fill(kMails, kBook);
    loadBody(7, "Line one");
    // Opening the read window marks the message read and sends "/j 7 1", like a reply does.
    auto* read = new CReadMessageGump(nullptr, 0, 0, 0, 0, messageIndex(7));
    EXPECT_EQ(OpenReadWindow(), read);
    EXPECT_EQ(read->Title(), u"Read Message");
    EXPECT_EQ(read->BodyBox()->Text(), u"Line one");
    EXPECT_EQ(read->BodyBox()->Flags(), 0x42u);
    EXPECT_EQ(Messenger::MessageAt(messageIndex(7))->readFlag, 1);
    EXPECT_EQ(sent(), (std::vector<std::string>{"/j 7 1\r\n"}));
    draw();
    // Kinds 7 to 10 are reply, delete, greeting card and forward.
    for (int kind : {7, 8, 9, 10})
        EXPECT_TRUE(enabled(*read, kind)) << kind;

    // Reply opens the write window over the read window, with its size.
    clickButton(*read, 7);
    HTMLGump* write = OpenWriteWindow();
    ASSERT_NE(write, nullptr);
    EXPECT_EQ(write->Title(), u"Reply To Message");
    EXPECT_EQ(write->x, 5);
    EXPECT_EQ(write->y, 5);
    EXPECT_EQ(write->width, read->width);
    draw();
    // While a writer is open, reply and forward are greyed but delete stays usable; closing the
    // writer with button 2 enables them again.
    EXPECT_FALSE(enabled(*read, 7));
    EXPECT_FALSE(enabled(*read, 10));
    EXPECT_TRUE(enabled(*read, 8));
    clickButton(*write, 2);
    EXPECT_EQ(OpenWriteWindow(), nullptr);
    draw();
    EXPECT_TRUE(enabled(*read, 7));
    EXPECT_TRUE(enabled(*read, 10));
}

TEST_F(MessengerWriteTest, ReplyAndForwardOfAnUnloadedBodyAskForItAndSetThePendingRequest)
{
    fill(kMails, kBook);
    // The pending request reads as mailbox, read window and mode; opening the read window clears
    // its read-window flag.
    PendingMail() = {1, 1, kModeRead};
    auto* read = new CReadMessageGump(nullptr, 0, 0, 0, 0, messageIndex(8));
    EXPECT_EQ(PendingMail().readWindow, 0); // cleared as the window opens
    EXPECT_EQ(read->BodyBox()->Text(), u"");
    sent();
    struct Case {
        int button;
        int mode;
    };
    // Message 8 has no body loaded, so reply and forward send "/r 8", mark the request as coming
    // from the read window in the matching mode, and open no writer yet.
    for (const Case c : {Case{7, kModeReply}, Case{10, kModeForward}}) {
        PendingMail() = {1, 0, kModeNone};
        read->HandleButtonPress(c.button);
        EXPECT_EQ(PendingMail().mailbox, 0);
        EXPECT_EQ(PendingMail().readWindow, 1);
        EXPECT_EQ(PendingMail().mode, c.mode);
        EXPECT_EQ(sent(), (std::vector<std::string>{"/r 8\r\n"}));
        EXPECT_EQ(OpenWriteWindow(), nullptr);
    }
    // Deleting the read window clears the read-window flag but leaves the mode set.
    delete read;
    EXPECT_EQ(PendingMail().readWindow, 0); // and as it goes
    EXPECT_EQ(PendingMail().mode, kModeForward);

    // A read window of an index outside the table shows nothing and asks for nothing.
    auto* empty = new CReadMessageGump(nullptr, 0, 0, 0, 0, 5);
    EXPECT_TRUE(sent().empty());
    empty->HandleButtonPress(7);
    empty->HandleButtonPress(10);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(OpenWriteWindow(), nullptr);
}

// The body of a reply or forward asked for earlier arrives while the player writes another message:
// the open writer keeps its text; no reply window takes its place.
TEST_F(MessengerWriteTest, ABodyArrivingWhileAMessageIsWrittenLeavesTheWriterOpen)
{
    testsupport::ExpectDefaults({"system barks", "world sounds"}); // the journal's word; the mailbox's sound
    for (const int mode : {kModeReply, kModeForward}) {
        SCOPED_TRACE(mode);
        fill(kMails, kBook);
        auto* mailbox = new CMailboxGump(30, 40, 400, 400);
        auto* writer = new CWriteMessageGump(nullptr, 0, 0, 0, 0, -1, -1, -1);
        typeInto(*writer->BodyBox(), "half a letter");
        const std::u16string written = writer->BodyBox()->Text();
        ASSERT_NE(written.find(u"half a letter"), std::u16string::npos);
        // A reply or forward is pending when the body of message 7 arrives, while the writer holds
        // unsent text.
        PendingMail() = {1, 0, mode};
        loadBody(7, "Hi Tessa");
        MailBodyArrived(messageIndex(7));
        // The short pass lets any deferred reaction to the arrival run before the writer is
        // checked.
        driver.pass(10);
        ASSERT_EQ(OpenWriteWindow(), writer);
        EXPECT_FALSE(writer->closing);
        EXPECT_EQ(writer->BodyBox()->Text(), written);
        delete writer;
        delete mailbox;
    }
}

TEST_F(MessengerWriteTest, DeletingFromTheReadWindowClosesItAfterTheYesClick)
{
    fill(kMails, kBook);
    auto* read = new CReadMessageGump(nullptr, 0, 0, 0, 0, messageIndex(7));
    sent();
    // Button 8 deletes: it asks first, and on Yes the read window closes.
    clickButton(*read, 8);
    CMessengerBoxGump* box = questionOf(*read);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Kind(), kDeleteQuestion);
    EXPECT_EQ(box->Text(), u"Are you sure you want to delete this message?");
    clickButton(*box, CMessengerBoxGump::kYes);
    EXPECT_EQ(OpenReadWindow(), nullptr);
    EXPECT_EQ(CGumpManager::First(), nullptr);
    // Only message 7 goes; the other message and all three addresses are kept, and the service is
    // told with "/o 7".
    EXPECT_EQ(messageIndex(7), -1);
    EXPECT_EQ(Messenger::MessageCount(), 1);
    EXPECT_EQ(Messenger::AddressCount(), 3);
    EXPECT_EQ(sent(), (std::vector<std::string>{"/o 7\r\n"}));
}

TEST_F(MessengerWriteTest, TheGreetingCardQuestionNamesTheSenderAndRemovesTheEntryByAddressAlone)
{
    fill(kMails, kBook);
    auto* read = new CReadMessageGump(nullptr, 0, 0, 0, 0, messageIndex(8));
    sent();
    // Button 9 asks the greeting card question, naming the sender from the message's From name.
    clickButton(*read, 9);
    CMessengerBoxGump* box = questionOf(*read);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Kind(), kGreetingCardQuestion);
    EXPECT_EQ(box->Text(),
              u"This will permanently delete the greeting card you gave Bob. Are you sure you want to do this?");
    clickButton(*box, CMessengerBoxGump::kYes);
    EXPECT_EQ(OpenReadWindow(), nullptr);
    EXPECT_EQ(CGumpManager::First(), nullptr);
    // Bob's card was given to the entry at his address, which goes by another name.
    EXPECT_EQ(sent(), (std::vector<std::string>{"/v <bob@x> \"Robert\" ()\r\n", "/s \r\n"}));
    EXPECT_EQ(addressIndex("Robert"), -1);
    EXPECT_EQ(Messenger::AddressCount(), 2);
    EXPECT_EQ(messageIndex(8), -1);

    // A sender's name past the question's length is cut with it.
    fill({{9, "Tessa", "z@x", std::string(300, 'Z').c_str(), "s"}}, {});
    auto* longer = new CReadMessageGump(nullptr, 0, 0, 0, 0, messageIndex(9));
    longer->HandleButtonPress(9);
    ASSERT_NE(questionOf(*longer), nullptr);
    EXPECT_EQ(questionOf(*longer)->Text().size(), kQuestionUnits);
}

TEST_F(MessengerWriteTest, TheEditDescriptionWindowAnswersItsOwnerWithTheEditedText)
{
    auto* owner = new AnswerTaker();
    // The fourth-from-last argument is the question kind handed back to the owner; "Ann" is the
    // caption and "friend" the text being edited.
    auto* edit = new CEditDescriptionGump(owner, 75, 75, 250, 150, kEditDescription, u"Ann", u"friend");
    EXPECT_EQ(edit->Parent(), owner);
    EXPECT_EQ(edit->Title(), u"Edit Description");
    EXPECT_EQ(edit->width, 250);
    EXPECT_EQ(edit->height, 150);
    EXPECT_EQ(edit->Button(1), nullptr);
    EXPECT_EQ(edit->Button(2), nullptr);
    HTMLBox* box = edit->DescriptionBox();
    EXPECT_EQ(box->Flags(), 0x135u);
    EXPECT_EQ(box->Text(), u"friend");
    // Under the caption the box stands 31 pixels lower, one line high.
    EXPECT_EQ(box->y, edit->ContentRect().top + 31);
    EXPECT_EQ(box->TextArea().height(), HTMLBox::kLineHeight);

    // The text was not a placeholder, so the click keeps it and puts the caret at its start,
    // giving "!friend".
    typeInto(*box, "!");
    clickButton(*edit, 3);
    // OK (button 3) answers the owner once with the kind, value 0, index 0 and the edited text,
    // then closes the window.
    EXPECT_EQ(owner->answers, (std::vector<std::string>{"11,0,0:!friend"}));
    EXPECT_EQ(owner->FirstChild() == nullptr || dynamic_cast<CEditDescriptionGump*>(owner->FirstChild()) == nullptr,
              true);
    // The shared answer text is cleared after the owner has read it.
    EXPECT_TRUE(CEditDescriptionGump::AnsweredText().empty());

    // Cancel closes without an answer.
    auto* again = new CEditDescriptionGump(owner, 75, 75, 250, 150, kEditDescription, u"", u"x");
    EXPECT_EQ(again->DescriptionBox()->y, again->ContentRect().top);
    // Button 4 closes without calling the owner, which is left in front.
    clickButton(*again, 4);
    EXPECT_EQ(owner->answers.size(), 1u);
    EXPECT_EQ(CGumpManager::First(), owner);
}

TEST_F(MessengerWriteTest, TextsOfEntriesAndSenders)
{
    struct Case {
        const char* line;
        const char* recipient;
        const char* sender;
    };
    // An empty extra drops the parentheses, and an extra starting with \x01 marks the entry: the
    // parentheses are left out and the account name is used as sender.
    const Case cases[] = {
        {"<a@x> \"Ann\" (friend)", "Ann (friend)", "Tessa of Brindle"},
        {"<a@x> \"Ann\" ()", "Ann", "Tessa of Brindle"},
        {"<a@x> \"Ann\" (\x01gm)", "Ann", "acct"}, // a marked entry: the account sends
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        fill({}, {c.line});
        const AddressEntry entry = *Messenger::AddressAt(0);
        EXPECT_EQ(Narrow(RecipientText(entry)), c.recipient);
        EXPECT_EQ(Narrow(SenderText(0)), c.sender);
    }
    // -1, like an index past the table, falls back to the character and shard.
    EXPECT_EQ(Narrow(SenderText(-1)), "Tessa of Brindle");
    loginState().characterName[0] = '\0';
    std::strcpy(PlayerName, "Player");
    ShardName[0] = '\0';
    // With no character name and no shard, the sender is PlayerName followed by "of Nowhere".
    EXPECT_EQ(Narrow(SenderText(5)), "Player of Nowhere");

    AddressEntry big;
    big.address = std::u16string(300, u'a');
    big.name = std::u16string(300, u'n');
    big.extra = std::u16string(300, u'e');
    // Each 300-unit field makes the line longer than allowed, so it is cut to kAddressLineUnits.
    EXPECT_EQ(AddressLine(big).size(), kAddressLineUnits);
    // For an entry that fits, the line is rebuilt exactly as it was parsed, \x01 marker included.
    EXPECT_EQ(AddressLine(*Messenger::AddressAt(0)), u"<a@x> \"Ann\" (\x01gm)");
}

TEST_F(MessengerWriteTest, AMailLeftToTheEditorOpensTheComposeWindow)
{
    MessengerMailArguments mail;
    mail.toAddress = u"gm@x";
    mail.toName = u"Help";
    mail.subject = u"Stuck";
    mail.editBody = true;
    mail.title = u"Help Email";
    // With editBody set, nothing is mailed and 0 is returned; instead a compose window opens with
    // the given title and subject.
    EXPECT_EQ(SendMessengerMail(mail), 0u);
    EXPECT_TRUE(sent().empty());
    auto* compose = dynamic_cast<CComposeGump*>(OpenWriteWindow());
    ASSERT_NE(compose, nullptr);
    EXPECT_EQ(compose->Title(), u"Help Email");
    EXPECT_EQ(compose->x, 120);
    EXPECT_EQ(compose->y, 90);
    EXPECT_EQ(compose->width, 450);
    EXPECT_EQ(compose->height, 300);
    EXPECT_EQ(compose->SubjectBox()->Text(), u"Stuck");
    EXPECT_EQ(compose->SubjectBox()->Flags(), 0x137u);
    // The body starts as the compose placeholder, and with flags 0 it stays editable.
    EXPECT_EQ(compose->BodyBox()->Text(), kComposeBodyPlaceholder);
    EXPECT_EQ(compose->BodyBox()->Flags(), 0u);
}

} // namespace
