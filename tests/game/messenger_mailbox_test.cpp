/** @file The mailbox window (its frame and buttons, the questions and deletions, the bodies it asks for, the windows it opens, its desktop record), the address book and the recipient picker. */
#include "client/gumps/framework/button_gump.h"
#include "client/gumps/framework/desktop.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/html_box.h"
#include "client/gumps/game/messenger_lists.h"
#include "client/gumps/game/messenger_mail.h"
#include "client/gumps/game/messenger_windows.h"
#include "client/gumps/game/paperdoll_gump.h"
#include "client/net/client_sock.h"
#include "client/net/message_line.h"
#include "client/session/message_line.h"
#include "client/world/messenger_store.h"
#include "client/world/world_services.h"
#include "tests/support/gump_fixtures.h"
#include "tests/support/gump_harness.h"
#include "tests/support/message_socket.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using testsupport::GumpEventDriver;
using testsupport::GumpHarness;
using testsupport::InjectedMessageSocket;
using testsupport::TestImage;

// A sound service that only records what is asked of it. Each PlaySound call appends its id in
// call order, so a test can clear the vector, act, and compare the exact sequence of sounds.
class RecordingSounds final : public WorldSoundServices {
public:
    void PlaySound(int32_t sound) override { played.push_back(sound); }
    std::vector<int32_t> played;
};

/** One stored message: its id, recipient, sender and day of January 2009 (the store orders by recipient, then date). */
struct Mail {
    uint32_t id;
    const char* to;
    const char* fromName;
    const char* fromAddress;
    // The day becomes the day of the Date header in listOf, so among mails to one recipient it
    // sets their order in the store; ids 31..34 with days 3, 1, 2 and 4 are stored as 32, 33, 31,
    // 34.
    int day;
};

// Each byte is widened to one char16_t of the same value, so the text is meant to be plain ASCII,
// which is all the tests pass.
std::u16string U(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// Builds message-list text in the form ParseMessageList reads, one block per mail: the id line,
// then To, From, Date, Subject and Read headers, each ending in CRLF. The To address is fixed and
// only its quoted name comes from the mail. Every mail is marked read, and its subject is "s"
// followed by its id, so {61, "Me", "Ann", "ann@x", 1} gives the subject "s61".
std::u16string listOf(const std::vector<Mail>& mails)
{
    std::string text;
    for (const Mail& m : mails)
        text += std::to_string(m.id) + "\r\nTo: <me@x> \"" + m.to + "\"\r\nFrom: <" + m.fromAddress + "> \"" + m.fromName +
                "\"\r\nDate: Mon, Jan " + std::to_string(m.day) + " 10:00:00 2009\r\nSubject: s" + std::to_string(m.id) +
                "\r\nRead: 1\r\n";
    return U(text);
}

// Message ids in the store's current order, so checks cover both which messages a deletion removed
// and the order the store kept.
std::vector<uint32_t> storedIds()
{
    std::vector<uint32_t> ids;
    for (const MessageHeader& m : Messenger::Messages())
        ids.push_back(m.id);
    return ids;
}

// Book addresses in the store's order, in which marked entries come first.
std::vector<std::u16string> storedAddresses()
{
    std::vector<std::u16string> out;
    for (const AddressEntry& e : Messenger::Addresses())
        out.push_back(e.address);
    return out;
}

using testsupport::findTop;

// Scans only the direct children of parent, from the first one through the next-sibling links, and
// returns the first one of type T. A child whose closing flag is set is skipped, so a test can see
// that a question box went away as soon as it was answered, even if the box still sits in the
// tree.
template <class T>
T* findChild(const CGump& parent)
{
    for (CGump* g = parent.FirstChild(); g != nullptr; g = g->NextSibling())
        if (auto* found = dynamic_cast<T*>(g); found != nullptr && !g->closing)
            return found;
    return nullptr;
}

// Each test starts from the same state: gump art, fixed-width fonts and a started harness, the
// real messenger sink and window host, recorded sounds, and an emptied store, pending request and
// desktop record. The destructor undoes this so that no window or store entry carries over into
// the next test.
class MailboxTest : public ::testing::Test {
protected:
    MailboxTest()
    {
        // Registers solid test images under these gump art ids in three sets of different sizes
        // and colours, so the windows that look them up get fixed, known sizes for layout and hit
        // tests.
        for (int art : {250, 251, 252, 253, 254, 256, 2703, 2708, 2709, 2710, 2711})
            h.addGumpArt(art, TestImage::solid(12, 12, 0x0101));
        for (int art = 2600; art <= 2608; ++art)
            h.addGumpArt(art, TestImage::solid(24, 24, 0x0505));
        for (int art = 3500; art <= 3508; ++art)
            h.addGumpArt(art, TestImage::solid(6, 6, 0x0404));
        testsupport::addMessengerArt(h);
        // Fixed 6 x 12 glyphs make every text width depend only on its length.
        h.useFixedWidthFonts(6, 12);
        h.start();
        // The store's change notices and the window host's calls go to the real messenger code, so
        // a list or book fed in later reaches the open windows.
        messengerSinkSlot().install(&MessengerStoreSink());
        messengerHostSlot().install(&MessengerWindowsHost());
        SetWorldSoundServices(&sounds);
        Messenger::Reset();
        ResetPendingMail();
        Desktop() = {};
        // A fresh injected socket per test, created last, so nothing queued during setup is left
        // in it.
        line = std::make_unique<InjectedMessageSocket>();
    }
    ~MailboxTest() override
    {
        // Takes whatever gump is in front until none is left. Windows that close others when
        // deleted, such as the mailbox closing its book and picker, therefore never cause a double
        // delete.
        while (CGump* g = CGumpManager::First())
            delete g;
        // The socket goes only after the windows, because deleting a mailbox still queues a "/y "
        // line on it.
        line.reset();
        Messenger::Reset();
        ResetPendingMail();
        Desktop() = {};
        SetWorldSoundServices(nullptr);
        messengerHostSlot().reset();
        messengerSinkSlot().reset();
    }

    // Writes both tables straight into the store, bypassing the sink, so no window is told; the
    // default empty text leaves the book empty. newList and newBook below are the variants that
    // notify the windows.
    static void store(const std::vector<Mail>& mails, const std::u16string& addresses = u"")
    {
        Messenger::ClearMessages();
        Messenger::ParseMessageList(listOf(mails));
        Messenger::SetState(Messenger::kListed);
        Messenger::ClearAddresses();
        Messenger::ParseAddressBook(addresses);
    }
    /** The lines the client queued that start with one of the prefixes. */
    std::vector<std::u16string> sent(std::vector<std::u16string> prefixes)
    {
        std::vector<std::u16string> out;
        for (const std::u16string& queued : line->queued())
            for (const std::u16string& prefix : prefixes)
                if (queued.starts_with(prefix))
                    out.push_back(queued);
        return out;
    }
    // px and py are local to the gump and are turned into screen coordinates in place before the
    // click goes to the driver.
    void clickOn(const CGump& gump, int px, int py)
    {
        gump.GumpToScreenCoords(px, py);
        driver.click(px, py);
        driver.pass();
    }
    // Clicks the centre of the window's button of that kind. If the window has no such button, the
    // ASSERT ends only this helper, so the test goes on and fails on its later checks.
    void clickButton(const HTMLGump& window, int kind)
    {
        const CButtonGump* button = window.Button(kind);
        ASSERT_NE(button, nullptr);
        clickOn(*button, button->width / 2, button->height / 2);
    }
    /** Selects message index i alone (its group opens) or the range from i to end. */
    static void select(CMailboxGump& mailbox, int i, int end)
    {
        mailbox.List()->SetSelection(i, end);
        mailbox.List()->Redraw();
    }
    // Returns null when no row currently shows that store index.
    static CMessageRow* rowOf(const CMailboxGump& mailbox, int index)
    {
        for (CMessageRow* row : mailbox.List()->MessageRows())
            if (row->index == index)
                return row;
        return nullptr;
    }

    testsupport::ScopedUnicodeFonts fonts{6, 12, 4};
    GumpHarness h;
    GumpEventDriver driver{h};
    RecordingSounds sounds;
    /** The message line stands: commands go out, and the lists show the store. */
    std::unique_ptr<InjectedMessageSocket> line;
};

// Sizes under 400 x 300 are raised to that minimum in each dimension separately, and a negative
// width is treated the same way. For example, 520 x 290 becomes 520 x 300, while the position
// stays as given.
TEST_F(MailboxTest, IsBuiltAtLeastItsMinimumWithTheListAndNineButtonsAndPlaysItsSound)
{
    struct Case {
        int width, height;
        int expectedWidth, expectedHeight;
    } cases[] = {{0, 0, 400, 300}, {-5, 320, 400, 320}, {520, 290, 520, 300}, {640, 480, 640, 480}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        sounds.played.clear();
        // The constructor alone registers the window as the open mailbox, puts it in front and
        // plays its one sound.
        auto* mailbox = new CMailboxGump(30, 40, c.width, c.height);
        EXPECT_EQ(mailbox->width, c.expectedWidth);
        EXPECT_EQ(mailbox->height, c.expectedHeight);
        EXPECT_EQ(mailbox->x, 30);
        EXPECT_EQ(mailbox->y, 40);
        EXPECT_EQ(OpenMailboxWindow(), mailbox);
        EXPECT_EQ(CGumpManager::First(), mailbox);
        EXPECT_EQ(mailbox->Title(), u"Messages");
        EXPECT_EQ(sounds.played, std::vector<int32_t>{0x51});
        EXPECT_EQ(mailbox->IsMessengerGump(), 1);
        EXPECT_EQ(mailbox->IsClosable(), 1);
        EXPECT_EQ(mailbox->IsChatFramed(), 1);
        // The list fills the content area.
        ASSERT_NE(mailbox->List(), nullptr);
        EXPECT_EQ(mailbox->List()->Parent(), mailbox);
        const GumpRect content = mailbox->ContentRect();
        EXPECT_EQ(mailbox->List()->x, content.left);
        EXPECT_EQ(mailbox->List()->y, content.top);
        EXPECT_EQ(mailbox->List()->width, content.right - content.left);
        EXPECT_EQ(mailbox->List()->height, content.bottom - content.top);
        // Buttons by kind, in the order added, with their places along the bottom.
        std::vector<std::pair<int, int>> buttons;
        for (CGump* g = mailbox->LastChild(); g != nullptr; g = g->PrevSibling())
            if (auto* button = dynamic_cast<CButtonGump*>(g))
                buttons.emplace_back(button->buttonId, mailbox->ButtonCode(button->buttonId));
        EXPECT_EQ(buttons, (std::vector<std::pair<int, int>>{
                               {1, 0}, {2, 0}, {0, 0}, {12, 1}, {7, 6}, {9, 7}, {10, 8}, {8, 9}, {13, 5}}));
        delete mailbox;
        // Deleting the window clears the open-mailbox registration.
        EXPECT_EQ(OpenMailboxWindow(), nullptr);
    }
}

// Opening with no remembered rectangle gives the default 400 x 400 window at (120, 80). Every call
// queues the list request "/s \r\n", even one that only raises a window that is already open.
TEST_F(MailboxTest, OpeningAsksForTheListThenRaisesTheOpenMailboxOrMakesOneWhereTheDesktopKeptIt)
{
    line->clearQueued();
    CMailboxGump* mailbox = OpenMailboxGump();
    ASSERT_NE(mailbox, nullptr);
    EXPECT_EQ(mailbox->x, 120);
    EXPECT_EQ(mailbox->y, 80) << "it ends on the game area's bottom edge, not below it";
    EXPECT_EQ(mailbox->width, 400);
    EXPECT_EQ(mailbox->height, 400);
    EXPECT_EQ(mailbox->minimized, 0);
    EXPECT_EQ(line->queued(), std::vector<std::u16string>{u"/s \r\n"});

    // Opened again while small and behind another window: restored and raised, not made anew.
    mailbox->Minimize();
    // An empty HTMLGump pushed in front, so the next check can see the mailbox raised above it.
    auto* cover = new HTMLGump(0, 0, 0, 0, 0);
    ASSERT_EQ(CGumpManager::First(), cover);
    EXPECT_EQ(OpenMailboxGump(), mailbox);
    EXPECT_EQ(mailbox->minimized, 0);
    EXPECT_EQ(mailbox->x, 120);
    EXPECT_EQ(mailbox->y, 80);
    EXPECT_EQ(CGumpManager::First(), mailbox);
    EXPECT_EQ(line->queued(), (std::vector<std::u16string>{u"/s \r\n", u"/s \r\n"}));

    // Its close button tells the service; the next opening makes a new one at the remembered
    // rectangle, minimized as it was saved.
    line->clearQueued();
    // Kind 2 is the close button; it queues "/y " and unregisters the mailbox.
    clickButton(*mailbox, 2);
    EXPECT_EQ(OpenMailboxWindow(), nullptr);
    EXPECT_FALSE(IsLiveGump(mailbox));
    EXPECT_EQ(line->queued(), std::vector<std::u16string>{u"/y \r\n"});
    // The first five values are read back below as x, y, width, height and the minimized flag, and
    // a minimized window keeps its place in normalX and normalY.
    Desktop().mailbox = {30, 40, 500, 350, 1, 1};
    mailbox = OpenMailboxGump();
    EXPECT_EQ(mailbox->minimized, 1);
    EXPECT_EQ(mailbox->normalX, 30);
    EXPECT_EQ(mailbox->normalY, 40);
    EXPECT_EQ(mailbox->width, 500);
    EXPECT_EQ(mailbox->height, 350);
    // A remembered size below the minimum is raised to it.
    delete mailbox;
    // A remembered 200 x 100 is raised to the 400 x 300 minimum, while the position (30, 40) is
    // kept.
    Desktop().mailbox = {30, 40, 200, 100, 0, 1};
    mailbox = OpenMailboxGump();
    EXPECT_EQ(mailbox->x, 30);
    EXPECT_EQ(mailbox->width, 400);
    EXPECT_EQ(mailbox->height, 300);
}

TEST_F(MailboxTest, ARightClickOnTheWindowOrItsListClosesItAsTheCloseButtonDoes)
{
    store({{61, "Me", "Ann", "ann@x", 1}});
    for (const bool onRow : {true, false}) {
        auto* mailbox = new CMailboxGump(50, 40, 480, 360);
        select(*mailbox, 0, 0);
        line->clearQueued();
        // Ten pixels in from the left lands on the frame, not on the list.
        int px = 10, py = mailbox->height / 2; // the frame's left border
        const CGump* target = mailbox;
        if (onRow) {
            ASSERT_NE(rowOf(*mailbox, 0), nullptr);
            target = rowOf(*mailbox, 0);
            // (20, 9) is inside the first message row, the same point the reading test clicks.
            px = 20;
            py = 9;
        }
        target->GumpToScreenCoords(px, py);
        driver.rightClick(px, py);
        driver.pass();
        EXPECT_FALSE(IsLiveGump(mailbox)) << (onRow ? "on a message" : "on the frame");
        EXPECT_EQ(line->queued(), std::vector<std::u16string>{u"/y \r\n"});
    }
}

/** The running client's desktop host, as far as the mailbox goes. */
class MailboxDesktop final : public DesktopHost {
public:
    uint32_t PlayerSerial() override { return 77; }
    void OpenMailboxWindow() override { OpenMailboxGump(); }
    bool MessageConnected() override { return MessageSocketConnected(); }
    // Returns false for any window the messenger does not describe, as the plain HTMLGump below
    // shows.
    bool Describe(CGump* gump, DesktopRecord& record) override { return DescribeMessengerWindow(gump, record); }
};

// BuildDesktop writes the mailbox as one record of kind 14 with eight values: the rectangle and
// the two flags, then two zeros. It also copies those six values into Desktop().mailbox, which
// OpenMailboxGump later reads.
TEST_F(MailboxTest, TheDesktopWritesTheMailboxAsKind14AndReopensItFromThatRecord)
{
    MailboxDesktop host;
    SetDesktopHost(&host);
    auto* mailbox = new CMailboxGump(60, 70, 450, 320);
    DesktopRecord record;
    EXPECT_FALSE(DescribeMessengerWindow(new HTMLGump(0, 0, 0, 0, 0), record));
    mailbox->Minimize();
    const std::vector<uint8_t> bytes = CGumpManager::BuildDesktop();
    const std::optional<DesktopFile> saved = ReadDesktopFile(bytes, nullptr);
    ASSERT_TRUE(saved);
    std::vector<DesktopRecord> mailboxes;
    for (const DesktopRecord& r : saved->records)
        if (r.kind == 14)
            mailboxes.push_back(r);
    ASSERT_EQ(mailboxes.size(), 1u);
    EXPECT_EQ(mailboxes[0].v, (std::array<int64_t, 8>{60, 70, 450, 320, 1, 1, 0, 0}));
    EXPECT_EQ(Desktop().mailbox, (std::array<int32_t, 6>{60, 70, 450, 320, 1, 1}));

    // Read back into a client without the window: it reopens at the saved rectangle, minimized.
    while (CGump* g = CGumpManager::First())
        delete g;
    Desktop() = {};
    // Loading the bytes makes the host reopen the mailbox through OpenMailboxGump, at the saved
    // rectangle.
    CGumpManager::LoadDesktop(bytes, false);
    CMailboxGump* reopened = OpenMailboxWindow();
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->minimized, 1);
    EXPECT_EQ(reopened->normalX, 60);
    EXPECT_EQ(reopened->normalY, 70);
    EXPECT_EQ(reopened->width, 450);
    EXPECT_EQ(reopened->height, 320);
    SetDesktopHost(nullptr);
}

// Button 8 deletes messages and button 9 deletes greeting cards. A card deletion also removes the
// message, sends "/v" for the sender's book entry (matched by address, so the other "Cy" at zed@x
// stays) and asks for the list once with "/s". A single selection asks a question of kind 8 or 9,
// and a range asks kind 47 or 48.
TEST_F(MailboxTest, DeletionsAskFirstAndTheYesRemovesTheSelectionTellingTheService)
{
    // Store order: 32, 33, 31, 34 (one recipient, by date); cards from Ann and Cy are in the book.
    const std::vector<Mail> mails = {
        {31, "Me", "Ann", "ann@x", 3}, {32, "Me", "Bob", "bob@x", 1}, {33, "Me", "Cy", "cy@x", 2}, {34, "Me", "Di", "di@x", 4}};
    const std::u16string book = u"<ann@x> \"Ann\" (friend)\r\n<cy@x> \"Cy\" ()\r\n<zed@x> \"Cy\" ()\r\n";
    struct Case {
        const char* name;
        int first, last;
        int button;
        int kind;
        std::u16string question;
        std::vector<std::u16string> commands;
        std::vector<uint32_t> left;
        std::vector<std::u16string> addressesLeft;
    } cases[] = {
        {"one message", 1, 1, 8, 8, u"Are you sure you want to delete this message?", {u"/o 33\r\n"}, {32, 31, 34},
         {u"ann@x", u"cy@x", u"zed@x"}},
        {"a range, in store order", 1, 3, 8, 47, u"Are you sure you want to delete these messages?",
         {u"/o 33\r\n", u"/o 31\r\n", u"/o 34\r\n"}, {32}, {u"ann@x", u"cy@x", u"zed@x"}},
        {"one card", 2, 2, 9, 9,
         u"This will permanently delete the greeting card you gave Ann. Are you sure you want to do this?",
         {u"/v <ann@x> \"Ann\" (friend)\r\n", u"/s \r\n"}, {32, 33, 34}, {u"cy@x", u"zed@x"}},
        {"a card whose sender has no entry", 0, 0, 9, 9,
         u"This will permanently delete the greeting card you gave Bob. Are you sure you want to do this?",
         {u"/s \r\n"}, {33, 31, 34}, {u"ann@x", u"cy@x", u"zed@x"}},
        {"a range of cards asks for the list once, after the last", 0, 2, 9, 48,
         u"This will permanently delete all of these greeting cards. Are you sure you want to do this?",
         {u"/v <cy@x> \"Cy\" ()\r\n", u"/v <ann@x> \"Ann\" (friend)\r\n", u"/s \r\n"}, {34}, {u"zed@x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store(mails, book);
        // The question is a child of the mailbox and is centred in it: 400 / 2 - 260 / 2 = 70
        // across and 300 / 2 - 190 / 2 = 55 down.
        auto* mailbox = new CMailboxGump(100, 50, 400, 300);
        select(*mailbox, c.first, c.last);
        line->clearQueued();
        clickButton(*mailbox, c.button);
        auto* question = findChild<CMessengerBoxGump>(*mailbox);
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->Kind(), c.kind);
        EXPECT_EQ(question->Text(), c.question);
        EXPECT_EQ(question->width, 260);
        EXPECT_EQ(question->height, 190);
        EXPECT_EQ(question->x, 200 - 130);
        EXPECT_EQ(question->y, 150 - 95);
        EXPECT_TRUE(line->queued().empty()) << "nothing goes before the yes";
        // The yes through the real gump manager: the box asks the mailbox, then goes.
        clickButton(*question, CMessengerBoxGump::kYes);
        EXPECT_EQ(findChild<CMessengerBoxGump>(*mailbox), nullptr);
        EXPECT_EQ(line->queued(), c.commands);
        EXPECT_EQ(storedIds(), c.left);
        EXPECT_EQ(storedAddresses(), c.addressesLeft);
        EXPECT_TRUE(IsLiveGump(mailbox));
        delete mailbox;
    }
}

// An answer with no valid selection still returns true, meaning it was handled, but deletes and
// sends nothing. A selection of index 5 in a two-message store counts as none.
TEST_F(MailboxTest, AnswersWithoutASelectionDeleteNothingAndNoStillAsksNothing)
{
    store({{41, "Me", "Ann", "ann@x", 1}, {42, "Me", "Bob", "bob@x", 2}}, u"<ann@x> \"Ann\" ()\r\n");
    auto* mailbox = new CMailboxGump(0, 0, 400, 300);
    line->clearQueued();
    for (int kind : {8, 9, 47, 48})
        EXPECT_TRUE(mailbox->QuestionAnswered(kind, 0, 0));
    // A selection left behind by a shorter store is checked at the answer.
    select(*mailbox, 5, 5);
    EXPECT_EQ(mailbox->SelectedMessage(), -1);
    for (int kind : {8, 9, 47, 48})
        EXPECT_TRUE(mailbox->QuestionAnswered(kind, 0, 0));
    EXPECT_TRUE(line->queued().empty());
    EXPECT_EQ(storedIds(), (std::vector<uint32_t>{41, 42}));
    // No closes the question and deletes nothing.
    select(*mailbox, 0, 0);
    // Button 8 opens the question; its No closes it without touching the store or the line.
    clickButton(*mailbox, 8);
    auto* question = findChild<CMessengerBoxGump>(*mailbox);
    ASSERT_NE(question, nullptr);
    clickButton(*question, CMessengerBoxGump::kNo);
    EXPECT_EQ(findChild<CMessengerBoxGump>(*mailbox), nullptr);
    EXPECT_EQ(storedIds(), (std::vector<uint32_t>{41, 42}));
    EXPECT_TRUE(line->queued().empty());
}

TEST_F(MailboxTest, ButtonsNeedASelectionAndTheWritingOnesWaitWhileAWriteWindowIsOpen)
{
    store({{51, "Me", "Ann", "ann@x", 1}});
    auto* mailbox = new CMailboxGump(0, 0, 400, 300);
    // Refreshes the button states and lists which of kinds 12, 7, 9, 10, 8 and 13 are disabled.
    // Kinds 12 and 13 never need a selection.
    auto disabled = [mailbox] {
        mailbox->UpdateButtonStates();
        std::vector<int> out;
        for (int kind : {12, 7, 9, 10, 8, 13})
            if (mailbox->Button(kind)->disabled != 0)
                out.push_back(kind);
        return out;
    };
    EXPECT_EQ(disabled(), (std::vector<int>{7, 9, 10, 8}));
    select(*mailbox, 0, 0);
    EXPECT_TRUE(disabled().empty());
    // A selection past the store's end is no selection.
    Messenger::RemoveMessage(0);
    EXPECT_EQ(disabled(), (std::vector<int>{7, 9, 10, 8}));
    // The message is put back for the opener loop; selection 0 is still set, so only the
    // write-window rule can disable anything.
    store({{51, "Me", "Ann", "ann@x", 1}});

    // Any write or compose window, whoever opened it, holds back new, reply and forward.
    struct Opener {
        const char* name;
        std::function<HTMLGump*()> open;
    } openers[] = {
        {"the mailbox's new message", [mailbox] { return new CWriteMessageGump(mailbox, 5, 5, 400, 300, -1, -1, -1); }},
        {"a reply from the read window",
         [] { return new CWriteMessageGump(new HTMLGump(0, 0, 0, 0, 0), 5, 5, 450, 300, -1, 0, -1); }},
        {"the game server's compose window",
         [] {
             return new CComposeGump(nullptr, 0, 0, 450, 300, true, u"", u"", false, true, u"", true, u"", u"");
         }},
    };
    for (const Opener& o : openers) {
        SCOPED_TRACE(o.name);
        HTMLGump* writing = o.open();
        // OpenWriteWindow reports the single write or compose window, whichever window opened it.
        ASSERT_EQ(OpenWriteWindow(), writing);
        EXPECT_EQ(disabled(), (std::vector<int>{12, 7, 10}));
        // Destroying it clears that registration, which re-enables 12, 7 and 10.
        CGumpManager::DestroyGump(writing);
        EXPECT_TRUE(disabled().empty());
    }
}

TEST_F(MailboxTest, ASecondClickOnTheSelectedMessageReadsItNowOrOnceItsBodyArrives)
{
    store({{61, "Me", "Ann", "ann@x", 1}, {62, "Me", "Bob", "bob@x", 2}});
    Messenger::StoreBody(u"61\r\nFrom: x\r\n\r\nHello\r\n.\r\n");
    auto* mailbox = new CMailboxGump(50, 40, 480, 360);
    // Lines fed into the socket are handed to the messenger's handler, as incoming service lines
    // would be.
    line->onLine = [](const std::u16string& text) { HandleGMSMessage(text.data(), text.size()); };

    // Loaded: the read window opens at once over the mailbox, as large as it.
    select(*mailbox, 0, 0);
    ASSERT_NE(rowOf(*mailbox, 0), nullptr);
    // The row is already selected, so this click is the second one and it reads the message. The
    // body is loaded, so no "/r" goes out and the window opens at (0, 0) with the mailbox's 480 x
    // 360.
    clickOn(*rowOf(*mailbox, 0), 20, 9);
    auto* read = findTop<CReadMessageGump>();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Message(), 0);
    EXPECT_EQ(read->x, 0);
    EXPECT_EQ(read->y, 0);
    EXPECT_EQ(read->width, 480);
    EXPECT_EQ(read->height, 360);
    EXPECT_TRUE(sent({u"/r "}).empty());
    CGumpManager::DestroyGump(read);

    // Not loaded: the body is asked for and the window waits for it.
    select(*mailbox, 1, 1);
    clickOn(*rowOf(*mailbox, 1), 20, 9);
    EXPECT_EQ(findTop<CReadMessageGump>(), nullptr);
    // The request records that the mailbox asked to read, and readWindow 0 means the read window
    // did not.
    EXPECT_EQ(sent({u"/r "}), std::vector<std::u16string>{u"/r 62\r\n"});
    EXPECT_EQ(PendingMail().mode, messenger_window::kModeRead);
    EXPECT_EQ(PendingMail().mailbox, 1);
    EXPECT_EQ(PendingMail().readWindow, 0);
    // A body of another message (or of none) opens nothing; the request stays.
    line->feed(u"/r99\r\nFrom: x\r\n\r\nLost");
    EXPECT_EQ(findTop<CReadMessageGump>(), nullptr);
    line->feed(u"/r62\r\nFrom: x\r\n\r\nThere you are");
    read = findTop<CReadMessageGump>();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Message(), 1);
    EXPECT_EQ(read->width, 480);
    // The arriving body is stored on the message and opens the read window for index 1.
    EXPECT_EQ(Messenger::MessageAt(1)->body, u"There you are");
    EXPECT_EQ(PendingMail().mode, messenger_window::kModeRead) << "using the request does not reset it";

    // Closing the mailbox resets the request and closes the read window; a body arriving then is dropped.
    ASSERT_EQ(OpenReadWindow(), read);
    delete mailbox;
    EXPECT_EQ(PendingMail().mode, messenger_window::kModeNone);
    EXPECT_FALSE(IsLiveGump(read));
    Messenger::ClearMessages();
    store({{63, "Me", "Ann", "ann@x", 1}});
    // The fields are set in the order mailbox, read window, mode. With the mailbox gone, the
    // matching body is neither stored nor shown.
    PendingMail() = {1, 0, messenger_window::kModeRead};
    line->feed(u"/r63\r\nFrom: x\r\n\r\nToo late");
    EXPECT_EQ(Messenger::MessageAt(0)->bodyLoaded, 0);
    EXPECT_EQ(findTop<CReadMessageGump>(), nullptr);
}

// When a body arrives, a reply (7) or forward (10) request opens a write window at (0, 0), sized
// like the window that asked: 600 for the mailbox, 700 for the read window. A request with neither
// window marked, a read request, or no request at all opens no write window.
TEST_F(MailboxTest, ABodyArrivingOpensWhatThePendingRequestAskedForOwnedByTheWindowThatAsked)
{
    store({{71, "Me", "Ann", "ann@x", 1}, {72, "Me", "Bob", "bob@x", 2}});
    Messenger::StoreBody(u"71\r\nFrom: x\r\n\r\nFirst");
    auto* mailbox = new CMailboxGump(50, 40, 600, 400);
    // The read window is opened up front, so the mailbox's requests are also tested while one is
    // open.
    auto* read = new CReadMessageGump(mailbox, 0, 0, 700, 500, 0);
    ASSERT_EQ(OpenReadWindow(), read);
    line->onLine = [](const std::u16string& text) { HandleGMSMessage(text.data(), text.size()); };

    // Reply and forward from the mailbox's buttons ask for the body of the unloaded message.
    select(*mailbox, 1, 1);
    for (int button : {7, 10}) {
        SCOPED_TRACE(button);
        line->clearQueued();
        // The pending mode is set to the pressed button's kind, so reply and forward share their
        // numbers with modes 7 and 10.
        mailbox->HandleButtonPress(button);
        EXPECT_EQ(sent({u"/r "}), std::vector<std::u16string>{u"/r 72\r\n"});
        EXPECT_EQ(PendingMail().mode, button);
        EXPECT_EQ(PendingMail().mailbox, 1);
        EXPECT_EQ(findTop<CWriteMessageGump>(), nullptr);
    }

    struct Case {
        const char* name;
        PendingMailRequest request;
        int width; // of the write window that opens; 0: none
    } cases[] = {
        {"a reply the mailbox asked for, a read window open", {1, 0, 7}, 600},
        {"a forward the mailbox asked for", {1, 0, 10}, 600},
        {"a reply the read window asked for", {0, 1, 7}, 700},
        {"a forward the read window asked for", {0, 1, 10}, 700},
        {"a reply nobody asked for", {0, 0, 7}, 0},
        {"a read the read window asked for", {0, 1, 49}, 0},
        {"no request", {0, 0, -1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PendingMail() = c.request;
        line->feed(u"/r72\r\nFrom: x\r\n\r\nSecond");
        auto* write = findTop<CWriteMessageGump>();
        if (c.width == 0) {
            EXPECT_EQ(write, nullptr);
            continue;
        }
        ASSERT_NE(write, nullptr);
        EXPECT_EQ(write->x, 0);
        EXPECT_EQ(write->y, 0);
        EXPECT_EQ(write->width, c.width);
        EXPECT_TRUE(IsLiveGump(read));
        delete write;
    }
}

TEST_F(MailboxTest, LoadedMessagesOpenAtOnceAndNewMessageNeedsNoSelection)
{
    store({{81, "Me", "Ann", "ann@x", 1}});
    Messenger::StoreBody(u"81\r\nFrom: x\r\n\r\nBody");
    auto* mailbox = new CMailboxGump(10, 10, 500, 350);
    line->clearQueued();
    // Reply and forward without a selection do nothing.
    mailbox->HandleButtonPress(7);
    mailbox->HandleButtonPress(10);
    mailbox->HandleButtonPress(49);
    EXPECT_EQ(findTop<CWriteMessageGump>(), nullptr);
    EXPECT_EQ(findTop<CReadMessageGump>(), nullptr);
    EXPECT_EQ(PendingMail().mode, messenger_window::kModeNone);

    select(*mailbox, 0, 0);
    // With the body loaded, new message, reply and forward each open a write window at once, at
    // (5, 5) with the mailbox's 500 x 350, and send no "/r".
    for (int button : {12, 7, 10}) {
        SCOPED_TRACE(button);
        mailbox->HandleButtonPress(button);
        auto* write = findTop<CWriteMessageGump>();
        ASSERT_NE(write, nullptr);
        EXPECT_EQ(write->x, 5);
        EXPECT_EQ(write->y, 5);
        EXPECT_EQ(write->width, 500);
        EXPECT_EQ(write->height, 350);
        delete write;
    }
    EXPECT_TRUE(sent({u"/r "}).empty());
    EXPECT_EQ(PendingMail().mode, messenger_window::kModeNone);
}

TEST_F(MailboxTest, TheMailbagCountsUnreadMailAndOpensTheMailboxAndStoreChangesLayTheWindowsOutAgain)
{
    MailbagServices& mailbag = MessengerMailbag();
    EXPECT_EQ(mailbag.UnreadCount(), 0);
    Messenger::ClearMessages();
    // Only "Read: 0" counts as unread, so of 91 and 92 only 91 adds to the count of 1.
    Messenger::ParseMessageList(u"91\r\nTo: <me@x> \"\"\r\nFrom: <a@x> \"Ann\"\r\nRead: 0\r\n"
                                u"92\r\nTo: <me@x> \"\"\r\nFrom: <a@x> \"Ann\"\r\nRead: 1\r\n");
    EXPECT_EQ(mailbag.UnreadCount(), 1);
    line->clearQueued();
    // The mailbag opens the mailbox the same way OpenMailboxGump does, request line included, and
    // a second call raises the same window.
    mailbag.OpenMailbox();
    CMailboxGump* mailbox = OpenMailboxWindow();
    ASSERT_NE(mailbox, nullptr);
    EXPECT_EQ(line->queued(), std::vector<std::u16string>{u"/s \r\n"});
    mailbag.OpenMailbox();
    EXPECT_EQ(OpenMailboxWindow(), mailbox);

    // A window whose size changed behind its back gets its minimum and its list placed again.
    mailbox->HandleButtonPress(13);
    CAddressBookGump* book = OpenAddressBookWindow();
    ASSERT_NE(book, nullptr);
    for (HTMLGump* window : {static_cast<HTMLGump*>(mailbox), static_cast<HTMLGump*>(book)})
        window->width = 100;
    // RefreshWindows raises each open window back to its minimum width of 400 and lays its list
    // over the content area again.
    Messenger::RefreshWindows();
    EXPECT_EQ(mailbox->width, 400);
    EXPECT_EQ(book->width, 400);
    EXPECT_EQ(mailbox->List()->width, mailbox->ContentRect().right - mailbox->ContentRect().left);
    EXPECT_EQ(book->List()->width, book->ContentRect().right - book->ContentRect().left);
}

// ---- The address book and the picker ------------------------------------------------------------

using AddressWindowsTest = MailboxTest;

/** A window that hears the answers given to it. */
class AnsweredWindow final : public HTMLGump {
public:
    AnsweredWindow() : HTMLGump(0, 0, 450, 300, 0) {}
    bool QuestionAnswered(int kind, int value, int index) override
    {
        answers.push_back({kind, value, index});
        return true;
    }
    std::vector<std::array<int, 3>> answers;
};

// Three entries, the third carrying a marked description; the store lists marked entries before
// the others.
constexpr char16_t kBook[] = u"<ann@x> \"Ann\" (friend)\r\n<bob@x> \"Bob\" ()\r\n<acct@x> \"Cat\" (\u0002)\r\n";

// The book opens a quarter of the mailbox's size in from its corner, at half its size, raised to
// 400 x 400. From 400 x 300 that gives (100, 75); from 1000 x 900 it gives (250, 225) at 500 x
// 450.
TEST_F(AddressWindowsTest, BothOpenAtLeastTheirMinimumAndANewOneReplacesTheOpenOne)
{
    // From a 400 x 300 mailbox the address book opens a quarter in, at half its size, raised to 400 x 400.
    auto* mailbox = new CMailboxGump(0, 0, 400, 300);
    sounds.played.clear();
    clickButton(*mailbox, 13);
    CAddressBookGump* book = OpenAddressBookWindow();
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->x, 100);
    EXPECT_EQ(book->y, 75);
    EXPECT_EQ(book->width, 400);
    EXPECT_EQ(book->height, 400);
    EXPECT_EQ(book->Title(), u"Addresses");
    EXPECT_EQ(book->List()->Parent(), book);
    EXPECT_TRUE(sounds.played.empty());
    EXPECT_EQ(CGumpManager::First(), book);
    for (const auto& [kind, code] : std::vector<std::pair<int, int>>{{2, 0}, {0, 0}, {6, 1}, {9, 2}, {11, 5}})
        EXPECT_EQ(book->ButtonCode(kind), code) << kind;
    EXPECT_EQ(book->Button(1), nullptr) << "no minimize button";

    // A larger mailbox gives a larger book; the old book goes first.
    mailbox->Resize(1000, 900, 0);
    mailbox->HandleButtonPress(13);
    CAddressBookGump* second = OpenAddressBookWindow();
    ASSERT_NE(second, book);
    EXPECT_FALSE(IsLiveGump(book));
    EXPECT_EQ(second->x, 250);
    EXPECT_EQ(second->y, 225);
    EXPECT_EQ(second->width, 500);
    EXPECT_EQ(second->height, 450);

    // The picker: from a 450 x 300 write window, at (112, 75) with its minimum 400 x 200.
    AnsweredWindow owner;
    // 450 / 4 is 112 in integer division; 225 x 150 is raised to the picker's 400 x 200 minimum.
    auto* picker = new CAddressPickerGump(&owner, 450 / 4, 300 / 4, 450 / 2, 300 / 2);
    EXPECT_EQ(OpenAddressPickerWindow(), picker);
    EXPECT_EQ(picker->x, 112);
    EXPECT_EQ(picker->y, 75);
    EXPECT_EQ(picker->width, 400);
    EXPECT_EQ(picker->height, 200);
    EXPECT_EQ(picker->Title(), u"Addresses");
    EXPECT_EQ(picker->Owner(), &owner);
    for (const auto& [kind, code] : std::vector<std::pair<int, int>>{{2, 0}, {0, 0}, {3, 1}, {4, 5}})
        EXPECT_EQ(picker->ButtonCode(kind), code) << kind;
    // A new picker closes the open one and takes its place.
    auto* other = new CAddressPickerGump(&owner, 0, 0, 0, 0);
    EXPECT_FALSE(IsLiveGump(picker));
    EXPECT_EQ(OpenAddressPickerWindow(), other);

    // Closing the mailbox closes both, tells the service and forgets the pending request.
    PendingMail() = {1, 0, messenger_window::kModeRead};
    line->clearQueued();
    // Deleting the mailbox closes the book and the picker (even though the picker's owner is
    // another window), queues "/y " and sets the pending mode back to none.
    delete mailbox;
    EXPECT_FALSE(IsLiveGump(second));
    EXPECT_FALSE(IsLiveGump(other));
    EXPECT_EQ(OpenAddressBookWindow(), nullptr);
    EXPECT_EQ(OpenAddressPickerWindow(), nullptr);
    EXPECT_EQ(PendingMail().mode, messenger_window::kModeNone);
    EXPECT_EQ(line->queued(), std::vector<std::u16string>{u"/y \r\n"});
}

// Book buttons are 6 (new message), 9 (delete card) and 11 (edit description). Without a
// selection, or past the end, all three are disabled; a marked entry disables only 9 and 11.
TEST_F(AddressWindowsTest, ButtonsNeedASelectedEntryAndMarkedEntriesCannotBeDeletedOrEdited)
{
    store({}, kBook);
    auto* book = new CAddressBookGump(nullptr, 0, 0, 400, 400);
    ASSERT_EQ(Messenger::AddressAt(0)->name, u"Cat") << "marked entries are listed first";
    auto disabled = [book] {
        book->UpdateButtonStates();
        std::vector<int> out;
        for (int kind : {6, 9, 11})
            if (book->Button(kind)->disabled != 0)
                out.push_back(kind);
        return out;
    };
    struct Case {
        const char* name;
        int selected;
        std::vector<int> disabled;
    } cases[] = {
        {"nothing selected", -1, {6, 9, 11}},
        {"a marked entry", 0, {9, 11}},
        {"an entry with a description", 1, {}},
        {"an entry without one", 2, {}},
        {"past the table's end", 3, {6, 9, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        book->List()->SetSelected(c.selected);
        EXPECT_EQ(disabled(), c.disabled);
    }
    // A write window holds back the new message button.
    book->List()->SetSelected(1);
    // The write window opens at (5, 5) and takes the selected entry, index 1, as its recipient.
    book->HandleButtonPress(6);
    auto* write = findTop<CWriteMessageGump>();
    ASSERT_NE(write, nullptr);
    EXPECT_EQ(write->x, 5);
    EXPECT_EQ(write->y, 5);
    // The book's size, raised to the write window's own minimum width.
    EXPECT_EQ(write->width, 450);
    EXPECT_EQ(write->height, 400);
    ASSERT_EQ(OpenWriteWindow(), write);
    EXPECT_EQ(write->Recipient(), 1);
    // While that write window is open only new message is disabled; card and edit stay available.
    EXPECT_EQ(disabled(), std::vector<int>{6});
}

// The question names the entry as "name (description)", or the name alone when the description is
// empty. With nothing selected it names nobody, and its Yes sends nothing and removes nothing.
TEST_F(AddressWindowsTest, TheGreetingCardQuestionNamesTheEntryAndItsYesRemovesIt)
{
    struct Case {
        const char* name;
        int selected;
        std::u16string question;
        std::vector<std::u16string> commands;
        std::vector<std::u16string> left;
    } cases[] = {
        {"with a description", 1,
         u"This will permanently delete the greeting card you gave Ann (friend). Are you sure you want to do this?",
         {u"/v <ann@x> \"Ann\" (friend)\r\n", u"/s \r\n"}, {u"acct@x", u"bob@x"}},
        {"an empty description shows the name alone", 2,
         u"This will permanently delete the greeting card you gave Bob. Are you sure you want to do this?",
         {u"/v <bob@x> \"Bob\" ()\r\n", u"/s \r\n"}, {u"acct@x", u"ann@x"}},
        {"nothing selected names nobody and removes nothing", -1,
         u"This will permanently delete the greeting card you gave . Are you sure you want to do this?", {},
         {u"acct@x", u"ann@x", u"bob@x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store({}, kBook);
        // The question is centred in the 500 x 420 book: 250 - 130 = 120 and 210 - 95 = 115.
        auto* book = new CAddressBookGump(nullptr, 40, 30, 500, 420);
        book->List()->SetSelected(c.selected);
        book->List()->Redraw();
        book->HandleButtonPress(9);
        auto* question = findChild<CMessengerBoxGump>(*book);
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->Kind(), 9);
        EXPECT_EQ(question->Text(), c.question);
        EXPECT_EQ(question->x, 250 - 130);
        EXPECT_EQ(question->y, 210 - 95);
        line->clearQueued();
        clickButton(*question, CMessengerBoxGump::kYes);
        EXPECT_EQ(line->queued(), c.commands);
        EXPECT_EQ(storedAddresses(), c.left);
        EXPECT_TRUE(IsLiveGump(book));
        EXPECT_EQ(findChild<CMessengerBoxGump>(*book), nullptr);
        delete book;
    }
}

TEST_F(AddressWindowsTest, AnEditedDescriptionReplacesTheEntrysTextAndIsSentWithThePlayersAddress)
{
    // userNumber forms the player's own address in the "/a" line; it is saved here and restored at
    // the end.
    const int32_t previousNumber = MessageLine().userNumber;
    MessageLine().userNumber = 4321;
    store({}, kBook);
    auto* book = new CAddressBookGump(nullptr, 0, 0, 500, 400);

    // The edit window opens over the book for the selected, unmarked entry only.
    book->HandleButtonPress(11);
    EXPECT_EQ(findChild<CEditDescriptionGump>(*book), nullptr);
    book->List()->SetSelected(1);
    book->HandleButtonPress(11);
    CEditDescriptionGump* edit = findChild<CEditDescriptionGump>(*book);
    // The edit window is looked for as the book's child first, then in front of all windows.
    if (edit == nullptr)
        edit = findTop<CEditDescriptionGump>();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->Kind(), 11);
    // The 250 x 150 edit window is centred in the 500 x 400 book: 250 - 125 and 200 - 75.
    EXPECT_EQ(edit->x, 250 - 125);
    EXPECT_EQ(edit->y, 200 - 75);

    struct Case {
        const char* name;
        std::u16string text;
        std::u16string stored;
    } cases[] = {
        {"a new description", u"old pal", u"old pal"},
        {"emptied", u"", u""},
        {"cut to the field", std::u16string(300, u'w'), std::u16string(255, u'w')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line->clearQueued();
        // The new text replaces the selected entry's description, cut to 255 characters (300 w's
        // become 255), and an "/a" line carries the player's address and the whole entry. The name
        // is unchanged.
        book->DescriptionEdited(c.text);
        EXPECT_EQ(Messenger::AddressAt(1)->extra, c.stored);
        EXPECT_EQ(Messenger::AddressAt(1)->name, u"Ann");
        EXPECT_EQ(line->queued(), std::vector<std::u16string>{u"/a <4321@messenger.kz.invalid> <ann@x> \"Ann\" (" +
                                                              c.stored + u")\r\n"});
    }
    // A description that starts with a mark makes the entry a marked one, as the store reads them.
    book->DescriptionEdited(u"\u0003note");
    EXPECT_EQ(Messenger::AddressAt(1)->marked, 1);
    // Through the edit window's OK: the text is its description box's.
    ASSERT_NE(edit->DescriptionBox(), nullptr);
    edit->DescriptionBox()->SetText(u"from the box", 1);
    line->clearQueued();
    // OK (kind 3) takes its text from the edit window's description box and queues one line.
    edit->HandleButtonPress(3);
    EXPECT_EQ(Messenger::AddressAt(1)->extra, u"from the box");
    EXPECT_EQ(line->queued().size(), 1u);
    // Without a selection nothing changes.
    book->List()->SetSelected(-1);
    line->clearQueued();
    book->DescriptionEdited(u"lost");
    EXPECT_TRUE(line->queued().empty());
    MessageLine().userNumber = previousNumber;
}

// Every button closes the picker. Only choose (3) with a valid selection and a live owner answers
// the owner, as kind 50, value 0 and the entry's index; nothing selected, past the end, cancel (4)
// and close (2) answer nobody.
TEST_F(AddressWindowsTest, ThePickerHandsTheChosenEntryToItsOwnerAndClosesWhateverHappens)
{
    store({}, kBook);
    auto* owner = new AnsweredWindow();
    struct Case {
        const char* name;
        int selected;
        int button;
        bool ownerGone;
        std::vector<std::array<int, 3>> answers;
    } cases[] = {
        {"choose an entry", 2, 3, false, {{50, 0, 2}}},
        {"choose nothing", -1, 3, false, {}},
        {"choose past the table's end", 7, 3, false, {}},
        {"cancel", 1, 4, false, {}},
        {"close", 1, 2, false, {}},
        {"choose after the owner went", 1, 3, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        owner->answers.clear();
        // In the last case a second owner is made and deleted before the click, and the first
        // owner must hear nothing.
        HTMLGump* asking = c.ownerGone ? new AnsweredWindow() : owner;
        auto* picker = new CAddressPickerGump(asking, 112, 75, 225, 150);
        picker->List()->SetSelected(c.selected);
        picker->List()->Redraw();
        if (c.ownerGone)
            delete asking;
        clickButton(*picker, c.button);
        EXPECT_FALSE(IsLiveGump(picker));
        EXPECT_EQ(OpenAddressPickerWindow(), nullptr);
        EXPECT_EQ(owner->answers, c.answers);
    }
}

// ---- New lists and books under open windows and questions ---------------------------------------

/** What a "/s" line and a "/b" line do to the store: the table is rebuilt and the windows are told. */
void newList(const std::vector<Mail>& mails)
{
    // Passes through the store sink as an incoming list would, so the open windows are told.
    MessengerStoreSink().MessageList(listOf(mails));
}

void newBook(std::u16string_view book)
{
    MessengerStoreSink().AddressBook(book);
}

constexpr char16_t kBobAndCy[] = u"<bob@x> \"Bob\" ()\r\n<cy@x> \"Cy\" ()\r\n";
constexpr char16_t kAmyBobAndCy[] = u"<amy@x> \"Amy\" ()\r\n<bob@x> \"Bob\" ()\r\n<cy@x> \"Cy\" ()\r\n";

// The read window keeps its message by id, not by index. When earlier messages go or come its
// index moves, and when its message leaves the store the window closes.
TEST_F(MailboxTest, TheReadWindowActsOnItsOwnMessageWhateverTheListDoesAndClosesWhenItIsGone)
{
    const Mail ann{101, "Me", "Ann", "ann@x", 1}, bob{102, "Me", "Bob", "bob@x", 2}, cy{103, "Me", "Cy", "cy@x", 3};
    store({ann, bob, cy}, kBobAndCy);
    auto* mailbox = new CMailboxGump(0, 0, 400, 300);
    auto* read = new CReadMessageGump(mailbox, 0, 0, 400, 300, 1);
    ASSERT_EQ(read->MessageId(), 102u);

    // An earlier mail deleted in the mailbox: the read window still answers for Bob's.
    select(*mailbox, 0, 0);
    // Deleting Ann's mail moves Bob's mail from index 1 to 0 under the read window.
    mailbox->HandleButtonPress(8);
    findChild<CMessengerBoxGump>(*mailbox)->HandleButtonPress(CMessengerBoxGump::kYes);
    ASSERT_EQ(storedIds(), (std::vector<uint32_t>{102, 103}));
    ASSERT_EQ(OpenReadWindow(), read);
    EXPECT_EQ(read->Message(), 0);
    line->clearQueued();
    // The read window's card deletion removes Bob's book entry and his mail, asks for the list,
    // and closes the window now that its message is gone.
    read->HandleButtonPress(9);
    findChild<CMessengerBoxGump>(*read)->HandleButtonPress(CMessengerBoxGump::kYes);
    EXPECT_EQ(line->queued(), (std::vector<std::u16string>{u"/v <bob@x> \"Bob\" ()\r\n", u"/s \r\n"}));
    EXPECT_EQ(storedIds(), std::vector<uint32_t>{103});
    EXPECT_EQ(storedAddresses(), std::vector<std::u16string>{u"cy@x"});
    EXPECT_EQ(OpenReadWindow(), nullptr);

    // A new list puts another mail before the one shown: reply, forward and delete still name it.
    store({bob, cy}, u"");
    Messenger::StoreBody(u"103\r\nFrom: x\r\n\r\nHello\r\n.\r\n");
    read = new CReadMessageGump(mailbox, 0, 0, 400, 300, 1);
    // The new list replaces the table, dropping the body stored just before, and puts Ann's mail
    // first, moving the shown mail to index 2.
    newList({ann, bob, cy});
    EXPECT_EQ(read->Message(), 2);
    line->clearQueued();
    read->HandleButtonPress(7); // the new list brought no body: it is asked for
    read->HandleButtonPress(10);
    read->HandleButtonPress(8);
    findChild<CMessengerBoxGump>(*read)->HandleButtonPress(CMessengerBoxGump::kYes);
    // Reply and forward each ask for the body of 103, and the delete names 103, all unaffected by
    // the new index.
    EXPECT_EQ(line->queued(), (std::vector<std::u16string>{u"/r 103\r\n", u"/r 103\r\n", u"/o 103\r\n"}));
    EXPECT_EQ(storedIds(), (std::vector<uint32_t>{101, 102}));
    EXPECT_EQ(OpenReadWindow(), nullptr);

    // A list without the message shown closes the window; one that keeps it leaves it open.
    read = new CReadMessageGump(mailbox, 0, 0, 400, 300, 1);
    newList({bob, ann});
    EXPECT_EQ(OpenReadWindow(), read);
    line->clearQueued();
    // Only a list that drops the shown message closes the window, and that closing sends nothing.
    newList({ann, cy});
    EXPECT_EQ(OpenReadWindow(), nullptr);
    EXPECT_FALSE(IsLiveGump(read));
    EXPECT_TRUE(line->queued().empty());
}

// A question remembers the ids and addresses it asked about when it was opened. Its Yes acts on
// those even after a new list and book shift every index and the player selects another mail. When
// a remembered message is gone from the new list, the Yes does nothing at all.
TEST_F(MailboxTest, AQuestionsYesActsOnWhatItAskedAboutThoughANewListAndSelectionCameBetween)
{
    const Mail ann{101, "Me", "Ann", "ann@x", 1}, bob{102, "Me", "Bob", "bob@x", 2}, cy{103, "Me", "Cy", "cy@x", 3},
               di{104, "Me", "Di", "di@x", 4};
    struct Case {
        const char* name;
        int first, last;
        int button;
        std::vector<Mail> between;
        std::vector<std::u16string> commands;
        std::vector<uint32_t> left;
        std::vector<std::u16string> addressesLeft;
    } cases[] = {
        {"one message", 1, 1, 8, {ann, bob, cy, di}, {u"/o 103\r\n"}, {101, 102, 104}, {u"amy@x", u"bob@x", u"cy@x"}},
        {"a range", 0, 1, 8, {ann, bob, cy, di}, {u"/o 102\r\n", u"/o 103\r\n"}, {101, 104},
         {u"amy@x", u"bob@x", u"cy@x"}},
        {"one card", 1, 1, 9, {ann, bob, cy, di}, {u"/v <cy@x> \"Cy\" ()\r\n", u"/s \r\n"}, {101, 102, 104},
         {u"amy@x", u"bob@x"}},
        {"a range of cards", 0, 2, 9, {ann, bob, cy, di},
         {u"/v <bob@x> \"Bob\" ()\r\n", u"/v <cy@x> \"Cy\" ()\r\n", u"/s \r\n"}, {101}, {u"amy@x"}},
        {"a message gone from the new list", 2, 2, 8, {ann, bob, cy}, {}, {101, 102, 103},
         {u"amy@x", u"bob@x", u"cy@x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store({bob, cy, di}, kBobAndCy);
        auto* mailbox = new CMailboxGump(0, 0, 400, 300);
        select(*mailbox, c.first, c.last);
        mailbox->HandleButtonPress(c.button);
        CMessengerBoxGump* question = findChild<CMessengerBoxGump>(*mailbox);
        ASSERT_NE(question, nullptr);
        // A new list and book put Ann's mail and Amy's entry first; the player selects Ann's mail.
        newList(c.between);
        newBook(kAmyBobAndCy);
        select(*mailbox, 0, 0);
        ASSERT_EQ(Messenger::MessageAt(mailbox->SelectedMessage())->id, 101u);
        line->clearQueued();
        question->HandleButtonPress(CMessengerBoxGump::kYes);
        EXPECT_EQ(line->queued(), c.commands);
        EXPECT_EQ(storedIds(), c.left);
        EXPECT_EQ(storedAddresses(), c.addressesLeft);
        delete mailbox;
    }

    // The selection itself follows its message through a new list.
    store({bob, cy}, u"");
    auto* mailbox = new CMailboxGump(0, 0, 400, 300);
    select(*mailbox, 1, 1);
    newList({ann, bob, cy});
    EXPECT_EQ(mailbox->SelectedMessage(), 2);
    ASSERT_NE(rowOf(*mailbox, 2), nullptr);
    EXPECT_EQ(rowOf(*mailbox, 2)->selected, 1);
    newList({ann, bob});
    EXPECT_EQ(mailbox->SelectedMessage(), -1);
}

// The book's question and edit window keep their entry by address, so a new book that reorders
// entries, or a later change of selection, does not change which entry they act on.
TEST_F(AddressWindowsTest, TheBooksQuestionAndEditWindowActOnTheirEntryThoughANewBookCameBetween)
{
    const int32_t previousNumber = MessageLine().userNumber;
    MessageLine().userNumber = 42;
    store({}, kBobAndCy);
    auto* book = new CAddressBookGump(nullptr, 0, 0, 500, 400);

    // The card question asked about Bob; a new book puts Amy first, and the player selects Cy.
    book->List()->SetSelected(0);
    book->HandleButtonPress(9);
    CMessengerBoxGump* question = findChild<CMessengerBoxGump>(*book);
    ASSERT_NE(question, nullptr);
    newBook(kAmyBobAndCy);
    // Bob moves from 0 to 1 with Amy inserted, and the selection moves with him.
    EXPECT_EQ(book->SelectedEntry(), 1) << "the selection follows Bob";
    book->List()->SetSelected(2);
    line->clearQueued();
    question->HandleButtonPress(CMessengerBoxGump::kYes);
    EXPECT_EQ(line->queued(), (std::vector<std::u16string>{u"/v <bob@x> \"Bob\" ()\r\n", u"/s \r\n"}));
    EXPECT_EQ(storedAddresses(), (std::vector<std::u16string>{u"amy@x", u"cy@x"}));

    // The edit window opened for Cy edits Cy's entry.
    book->List()->SetSelected(1);
    book->HandleButtonPress(11);
    CEditDescriptionGump* edit = findChild<CEditDescriptionGump>(*book);
    ASSERT_NE(edit, nullptr);
    // Cy ends up at index 2, and the edit still goes to Cy rather than to the entry selected
    // afterwards.
    newBook(u"<abe@x> \"Abe\" ()\r\n<amy@x> \"Amy\" ()\r\n<cy@x> \"Cy\" ()\r\n");
    book->List()->SetSelected(0);
    edit->DescriptionBox()->SetText(u"pal", 1);
    line->clearQueued();
    edit->HandleButtonPress(3);
    EXPECT_EQ(line->queued(),
              std::vector<std::u16string>{u"/a <42@messenger.kz.invalid> <cy@x> \"Cy\" (pal)\r\n"});
    EXPECT_EQ(Messenger::AddressAt(2)->extra, u"pal");
    EXPECT_EQ(Messenger::AddressAt(0)->extra, u"");

    // A question whose entry the new book dropped removes nothing.
    book->List()->SetSelected(0);
    book->HandleButtonPress(9);
    question = findChild<CMessengerBoxGump>(*book);
    ASSERT_NE(question, nullptr);
    newBook(u"<amy@x> \"Amy\" ()\r\n<cy@x> \"Cy\" ()\r\n");
    line->clearQueued();
    question->HandleButtonPress(CMessengerBoxGump::kYes);
    EXPECT_TRUE(line->queued().empty());
    EXPECT_EQ(storedAddresses(), (std::vector<std::u16string>{u"amy@x", u"cy@x"}));
    MessageLine().userNumber = previousNumber;
}

// Write and compose windows hold their recipient by address. A new book moves the index and
// refreshes the shown name (Bob becomes Bobby); a book without that address resets the recipient
// to -1 and the placeholder, after which send (6) queues nothing.
TEST_F(AddressWindowsTest, TheWriteComposeAndPickerWindowsKeepTheirEntryByAddressThroughANewBook)
{
    constexpr char16_t kAnnAndBob[] = u"<ann@x> \"Ann\" ()\r\n<bob@x> \"Bob\" ()\r\n";
    struct Opener {
        const char* name;
        std::function<CMailEditorGump*()> open;
    } openers[] = {
        {"the write window", [] { return new CWriteMessageGump(nullptr, 5, 5, 450, 300, 1, -1, -1); }},
        {"the compose window",
         [] {
             auto* compose = new CComposeGump(nullptr, 0, 0, 450, 300, true, u"", u"", false, true, u"", true, u"", u"");
             // Compose windows get their recipient the way the picker hands one over: kind
             // kRecipientChosen with index 1.
             compose->QuestionAnswered(messenger_window::kRecipientChosen, 0, 1);
             return compose;
         }},
    };
    for (const Opener& o : openers) {
        SCOPED_TRACE(o.name);
        store({}, kAnnAndBob);
        CMailEditorGump* write = o.open();
        ASSERT_EQ(write->RecipientBox()->Text(), u"Bob");
        // A new book puts Aaron first: the TO box and the mail still go to Bob.
        newBook(u"<aaron@x> \"Aaron\" ()\r\n<ann@x> \"Ann\" ()\r\n<bob@x> \"Bobby\" ()\r\n");
        EXPECT_EQ(write->Recipient(), 2);
        EXPECT_EQ(write->RecipientBox()->Text(), u"Bobby");
        write->BodyBox()->SetText(u"Hi", 1);
        line->clearQueued();
        write->HandleButtonPress(6);
        const std::vector<std::u16string> mails = line->queued();
        ASSERT_EQ(mails.size(), 1u);
        // The single queued line must begin with "/x" and the To header for bob@x under the new
        // name.
        EXPECT_EQ(mails[0].rfind(u"/x\r\nTo: <bob@x> \"Bobby\" ()\r\n", 0), 0u);

        // A book without the recipient: the TO box asks for one again and nothing can be sent.
        store({}, kAnnAndBob);
        write = o.open();
        write->BodyBox()->SetText(u"Hi", 1);
        newBook(u"<ann@x> \"Ann\" ()\r\n");
        EXPECT_EQ(write->Recipient(), -1);
        EXPECT_EQ(write->RecipientBox()->Text(), messenger_window::kRecipientPlaceholder);
        line->clearQueued();
        write->HandleButtonPress(6);
        EXPECT_TRUE(line->queued().empty());
        CGumpManager::DestroyGump(write);
    }

    // The picker hands over the entry selected in it, wherever the new book put it.
    store({}, kAnnAndBob);
    AnsweredWindow owner;
    auto* picker = new CAddressPickerGump(&owner, 0, 0, 400, 200);
    // The picker's selection of Bob follows him from index 1 to 2, and choosing hands index 2 to
    // the owner.
    picker->List()->SetSelected(1);
    newBook(u"<aaron@x> \"Aaron\" ()\r\n<ann@x> \"Ann\" ()\r\n<bob@x> \"Bob\" ()\r\n");
    picker->HandleButtonPress(3);
    EXPECT_EQ(owner.answers, (std::vector<std::array<int, 3>>{{messenger_window::kRecipientChosen, 0, 2}}));
}

} // namespace
