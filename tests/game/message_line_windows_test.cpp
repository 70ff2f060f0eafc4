/** @file The message line's windows: the received lines by prefix, the game-master chat session, the web page window and its history, the messenger frame's buttons and boxes, and their desktop records. */
#include "client/core/app.h"
#include "client/core/config_store.h"
#include "client/gumps/framework/button_gump.h"
#include "client/gumps/framework/desktop.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/html_box.h"
#include "client/gumps/framework/html_gump.h"
#include "client/gumps/game/gm_chat_gump.h"
#include "client/gumps/game/web_page_gump.h"
#include "client/net/client_sock.h"
#include "client/net/message_line.h"
#include "client/render/text_manager.h"
#include "client/session/message_line.h"
#include "tests/support/client_pieces.h"
#include "tests/support/gump_fixtures.h"
#include "tests/support/gump_harness.h"
#include "tests/support/message_socket.h"
#include "tests/support/translation_seam.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::GumpHarness;
using testsupport::InjectedMessageSocket;
using testsupport::TestImage;

/** The messenger's store as the line sees it: what it was given, and an unread count to answer. */
class RecordingMessenger final : public MessengerSink {
public:
    void SetState(int state) override { calls.push_back(u"state " + std::u16string(1, static_cast<char16_t>(u'0' + state))); }
    void AddressBook(std::u16string_view text) override { calls.push_back(u"book " + std::u16string(text)); }
    int MessageList(std::u16string_view text) override
    {
        calls.push_back(u"list " + std::u16string(text));
        return unread;
    }
    void MailText(std::u16string_view text) override { calls.push_back(u"mail " + std::u16string(text)); }
    int UnreadCount() override { return unread; }
    std::vector<std::u16string> calls;
    int unread = 0;
};

using testsupport::findTop;

class MessageLineWindows : public ::testing::Test {
protected:
    MessageLineWindows() : fonts(6, 12, 6)
    {
        for (int art : {250, 251, 252, 253, 254, 2703, 2708, 2709, 2710, 2711})
            h.addGumpArt(art, TestImage::solid(12, 12, 0x0101));
        h.addGumpArt(256, TestImage::solid(12, 4, 0x0202));
        h.addGumpArt(2700, TestImage::solid(8, 4, 0x0303));
        h.addGumpArt(2701, TestImage::solid(4, 8, 0x0303));
        h.addGumpArt(2642, TestImage::solid(16, 16, 0x0404));
        for (int art = 2600; art <= 2608; ++art)
            h.addGumpArt(art, TestImage::solid(10, 10, 0x0505));
        testsupport::addMessengerArt(h);
        h.useFixedWidthFonts(6, 12);
        h.start();
        TextManager::startup();
        testsupport::InstallSpeechDisplay(true);
        messengerSinkSlot().install(&messenger);
        GmChat() = {};
        WebHistory() = {};
        Desktop() = {};
    }
    ~MessageLineWindows() override
    {
        while (CGump* g = CGumpManager::First())
            delete g;
        testsupport::InstallSpeechDisplay(false);
        TextManager::shutdown();
        messengerSinkSlot().reset();
        MessageLine().available = 0;
    }
    /** The newest journal line, 8-bit or wide. */
    static std::u16string newestLine()
    {
        const JournalEntry* last = TextManager::Newest();
        if (last == nullptr)
            return u"";
        if (!last->wideText.empty())
            return last->wideText;
        return std::u16string(last->text.begin(), last->text.end());
    }

    testsupport::ScopedUnicodeFonts fonts;
    GumpHarness h;
    RecordingMessenger messenger;
};

TEST_F(MessageLineWindows, LinesActByTheirPrefixInEitherCase)
{
    InjectedMessageSocket socket;
    socket.onLine = [](const std::u16string& line) { HandleGMSMessage(line.data(), line.size()); };
    for (const char16_t* line : {u"/bA <a@b> \"Ann\"", u"/BB", u"/s1\r\nTo: x", u"/S2", u"/rR1", u"/Rr2", u"/zz", u"x"})
        socket.feed(line);
    // The message socket made for the service starts the messenger at state 0.
    EXPECT_EQ(messenger.calls, (std::vector<std::u16string>{u"state 0", u"book A <a@b> \"Ann\"", u"book B", u"list 1\r\nTo: x",
                                                            u"list 2", u"mail R1", u"mail r2"}));
    EXPECT_EQ(MessageLine().available, 1);
    EXPECT_TRUE(socket.queued().empty());
    // A ping asks for the list: the state first, then the command (which waits for it again).
    messenger.calls.clear();
    socket.feed(u"/P");
    EXPECT_EQ(messenger.calls, (std::vector<std::u16string>{u"state 1", u"state 1"}));
    EXPECT_EQ(socket.queued(), std::vector<std::u16string>{u"/s \r\n"});
    // Unread mail after a list is announced; the system line is the text from the fourth character to CR or LF.
    messenger.unread = 1;
    socket.feed(u"/s3");
    EXPECT_EQ(newestLine(), u"You have a new message.");
    socket.feed(u"/k Shard restarts soon\r\nignored");
    EXPECT_EQ(newestLine(), u"Shard restarts soon");
    socket.feed(u"/K\u00C4rger");
    EXPECT_EQ(newestLine(), u"rger");
}

TEST_F(MessageLineWindows, AGameMasterChatFromRequestToEnd)
{
    InjectedMessageSocket socket;
    socket.onLine = [](const std::u16string& line) { HandleGMSMessage(line.data(), line.size()); };
    socket.feed(u"/i12 Gina Gray");
    CMessengerBoxGump* question = findTop<CMessengerBoxGump>();
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(question->IsQuestion());
    EXPECT_EQ(question->Kind(), kGmChatQuestion);
    EXPECT_EQ(question->Text(), u"A GM is requesting a chat session.");
    EXPECT_EQ(question->width, 150);
    EXPECT_EQ(question->height, 100);
    EXPECT_EQ(FindGMChatGump(), nullptr);
    question->HandleButtonPress(CMessengerBoxGump::kYes);
    CGMChatGump* chat = FindGMChatGump();
    ASSERT_NE(chat, nullptr);
    EXPECT_FALSE(IsLiveGump(question));
    // The window joins, and its opener joins once more.
    EXPECT_EQ(socket.queued(), (std::vector<std::u16string>{u"/i 12 Gina Gray\r\n", u"/i 12 Gina Gray\r\n"}));
    EXPECT_EQ(chat->x, 0);
    EXPECT_EQ(chat->width, 640);
    EXPECT_EQ(chat->TitleLine()->Lines().back().text, u"TAVORN VEVOVO GM CHAT");
    EXPECT_EQ(chat->TextArea()->Lines().front().text, u"Welcome to Tavorn Vevovo GM chat!");

    // The game master's lines come after the id and the name; a second request is ignored.
    socket.feed(u"/M 12 Gina hello there");
    EXPECT_EQ(chat->TextArea()->Lines().back().text, u"hello there");
    socket.feed(u"/i99 Other");
    EXPECT_EQ(GmChat().id, 12u);
    EXPECT_EQ(findTop<CMessengerBoxGump>(), nullptr);

    // A typed line goes out with the session and a new input line starts.
    socket.clearQueued();
    for (char16_t c : std::u16string(u"hi"))
        chat->InputLine()->OnChar(c);
    chat->InputLine()->OnChar(13);
    EXPECT_EQ(socket.queued(), std::vector<std::u16string>{u"/m 12 Gina Gray hi\r\n"});
    EXPECT_EQ(chat->InputLine()->GetText(), u"");

    // The end: a notice over the chat window, which closes and says so.
    socket.clearQueued();
    socket.feed(u"/e");
    CMessengerBoxGump* notice = findTop<CMessengerBoxGump>();
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->IsQuestion());
    EXPECT_EQ(notice->Text(), u"The GM has ended this chat session.");
    EXPECT_EQ(notice->x, (640 - 150) / 2);
    EXPECT_EQ(notice->y, (480 - 100) / 2);
    EXPECT_EQ(FindGMChatGump(), nullptr);
    EXPECT_EQ(socket.queued(), std::vector<std::u16string>{u"/e 12 Gina Gray\r\n"});
    // Lines for a chat that is not open are dropped.
    socket.feed(u"/m 12 Gina late");
    socket.feed(u"/e");
    EXPECT_EQ(FindGMChatGump(), nullptr);
}

// The game master ends the session he asked for before the player answered: the question goes, and
// nothing joins the ended session.
TEST_F(MessageLineWindows, AChatRequestEndedBeforeItsAnswerIsWithdrawn)
{
    InjectedMessageSocket socket;
    socket.onLine = [](const std::u16string& line) { HandleGMSMessage(line.data(), line.size()); };
    socket.feed(u"/i12 Gina");
    CMessengerBoxGump* question = findTop<CMessengerBoxGump>();
    ASSERT_NE(question, nullptr);
    ASSERT_TRUE(question->IsQuestion());
    const GumpRef<CMessengerBoxGump> asked = question;
    socket.clearQueued();
    socket.feed(u"/e");
    const bool open = asked.get() != nullptr && !asked->closing;
    EXPECT_FALSE(open) << "the question stays open";
    CMessengerBoxGump* notice = findTop<CMessengerBoxGump>();
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->IsQuestion());
    EXPECT_EQ(notice->Text(), u"The GM has ended this chat session.");
    if (open)
        asked->HandleButtonPress(CMessengerBoxGump::kYes);
    EXPECT_EQ(FindGMChatGump(), nullptr);
    EXPECT_TRUE(socket.queued().empty());
}

// Requests that come while a question is open: the newest replaces it, and its yes joins that session.
TEST_F(MessageLineWindows, ANewChatRequestReplacesTheOpenQuestionAndItsYesJoinsItsOwnSession)
{
    InjectedMessageSocket socket;
    socket.onLine = [](const std::u16string& line) { HandleGMSMessage(line.data(), line.size()); };
    const auto questions = [] {
        int count = 0;
        for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
            if (auto* box = dynamic_cast<CMessengerBoxGump*>(g); box != nullptr && !g->closing && box->IsQuestion())
                ++count;
        return count;
    };
    for (int i = 0; i < 50; ++i) {
        const std::string id = std::to_string(100 + i);
        socket.feed(u"/i" + std::u16string(id.begin(), id.end()) + u" Mallory");
    }
    EXPECT_EQ(questions(), 1);
    socket.feed(u"/i12 Gina");
    EXPECT_EQ(questions(), 1);
    CMessengerBoxGump* gina = findTop<CMessengerBoxGump>();
    ASSERT_NE(gina, nullptr);
    // Its yes joins the session it asked about, whatever the shared record says by then.
    GmChat() = {99, u"Mallory"};
    socket.clearQueued();
    gina->HandleButtonPress(CMessengerBoxGump::kYes);
    ASSERT_NE(FindGMChatGump(), nullptr);
    EXPECT_EQ(FindGMChatGump()->SessionId(), 12u);
    EXPECT_EQ(socket.queued(), (std::vector<std::u16string>{u"/i 12 Gina\r\n", u"/i 12 Gina\r\n"}));
    EXPECT_EQ(questions(), 0);
}

TEST_F(MessageLineWindows, WithManualTranslationAClickOnATaggedChatLineAsksForItsTranslation)
{
    testsupport::TranslationSeam helper;
    ASSERT_TRUE(helper.start());
    const uint8_t automatic = TranslationServerAutomatic, manual = TranslationServerManual;
    TranslationServerAutomatic = 0;
    TranslationServerManual = 1;
    InjectedMessageSocket socket;
    socket.onLine = [](const std::u16string& line) { HandleGMSMessage(line.data(), line.size()); };
    GmChat() = {12, u"Gina"};
    CGMChatGump* chat = OpenGMChatGump();
    ASSERT_NE(chat, nullptr);
    ChatTextBox* area = chat->TextArea();
    socket.feed(u"/m 12 Gina hello there");
    area->AddLine(u"Gina: guten Tag", 0x0123, 0x0456, 0, 3, "DEU");
    auto rowOf = [&area](int index) {
        for (int py = 0; py < area->height; ++py)
            if (area->LineAt(py) == index)
                return py;
        return -1;
    };
    auto click = [&area](int py) {
        area->OnLButtonDown(4, py);
        area->OnLButtonUp(4, py);
    };
    ASSERT_GE(rowOf(2), 0);
    // The welcome and the game master's lines carry no language: nothing to ask.
    click(rowOf(0));
    click(rowOf(1));
    EXPECT_TRUE(helper.asked().empty());
    click(rowOf(2));
    ASSERT_EQ(helper.asked().size(), 1u);
    EXPECT_EQ(helper.asked()[0].text, u"guten Tag");
    helper.answer(helper.asked()[0].id, u"good day");
    const ChatTextBox::Line& line = area->Lines().back();
    EXPECT_EQ(line.text, u"Gina: good day");
    EXPECT_EQ(line.colour, 0x0123);
    EXPECT_EQ(line.second, 0x0456);
    EXPECT_EQ(line.first, 0);
    EXPECT_EQ(line.last, 3);
    EXPECT_STREQ(line.tag, "");

    // Automatic translation on: a click asks for nothing.
    TranslationServerAutomatic = 1;
    click(rowOf(2));
    EXPECT_EQ(helper.asked().size(), 1u);
    TranslationServerAutomatic = 0;

    // A window closed before the answer drops it; the next window never sees it.
    click(rowOf(2));
    ASSERT_EQ(helper.asked().size(), 2u);
    CGumpManager::DestroyGump(chat);
    while (CGump* g = CGumpManager::First())
        delete g;
    CGMChatGump* next = OpenGMChatGump();
    ASSERT_NE(next, nullptr);
    helper.answer(helper.asked()[1].id, u"good day");
    EXPECT_EQ(next->TextArea()->Lines().size(), 1u);
    TranslationServerAutomatic = automatic;
    TranslationServerManual = manual;
}

TEST_F(MessageLineWindows, WithoutAConnectedMessageSocketTheChatDoesNotOpen)
{
    const std::u16string request = u"/i5 Gina";
    HandleGMSMessage(request.data(), request.size());
    CMessengerBoxGump* question = findTop<CMessengerBoxGump>();
    ASSERT_NE(question, nullptr);
    question->HandleButtonPress(CMessengerBoxGump::kYes);
    EXPECT_EQ(FindGMChatGump(), nullptr);
    EXPECT_FALSE(IsLiveGump(question));
}

TEST_F(MessageLineWindows, ReceivedLinesAreCutAtSixtyThousandBytes)
{
    InjectedMessageSocket socket;
    socket.onLine = [](const std::u16string& line) { HandleGMSMessage(line.data(), line.size()); };
    socket.feed(u"/i1 G");
    findTop<CMessengerBoxGump>()->HandleButtonPress(CMessengerBoxGump::kYes);
    ASSERT_NE(FindGMChatGump(), nullptr);
    const std::u16string head = u"/m 1 G ";
    // Exactly 60,000 bytes pass whole; a longer line is cut there.
    HandleGMSMessage((head + std::u16string(kMaxMessageLineUnits - head.size(), u'a')).data(), kMaxMessageLineUnits);
    EXPECT_EQ(FindGMChatGump()->TextArea()->Lines().back().text.size(), kMaxMessageLineUnits - head.size());
    const std::u16string longer = head + std::u16string(40000, u'b');
    HandleGMSMessage(longer.data(), longer.size());
    EXPECT_EQ(FindGMChatGump()->TextArea()->Lines().back().text, std::u16string(kMaxMessageLineUnits - head.size(), u'b'));
}

TEST_F(MessageLineWindows, TheWebPageWindowShowsPagesAndSaysLeaving)
{
    InjectedMessageSocket socket;
    socket.onLine = [](const std::u16string& line) { HandleGMSMessage(line.data(), line.size()); };
    // Pages for a window that is not open are dropped.
    socket.feed(u"/h<TITLE>Early</TITLE>");
    CWebPageGump* page = OpenWebPageGump();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Title(), u"LOADING");
    EXPECT_EQ(page->MinimumWidth(), 320);
    EXPECT_EQ(socket.queued(), std::vector<std::u16string>{u"/g home\r\n"});
    EXPECT_EQ(OpenWebPageGump(), page);
    socket.feed(u"/H<TITLE>News</TITLE><BODY>Today</BODY>");
    EXPECT_EQ(page->Title(), u"News");
    socket.feed(u"/F");
    EXPECT_NE(page->Box()->Text().find(u"Cannot load the requested page."), std::u16string::npos);
    socket.clearQueued();
    CGumpManager::DestroyGump(page);
    EXPECT_EQ(socket.queued(), std::vector<std::u16string>{u"ECHO: leaving\r\n"});
    EXPECT_EQ(FindWebPageGump(), nullptr);
    // Out of the world, closing says nothing.
    page = OpenWebPageGump();
    socket.clearQueued();
    g_bInGame = false;
    CGumpManager::DestroyGump(page);
    g_bInGame = true;
    EXPECT_TRUE(socket.queued().empty());
}

TEST_F(MessageLineWindows, TheBackButtonWalksTheHistory)
{
    struct Case {
        int count;
        int index;
        std::vector<int> asked; // the ring entries asked for, one press each
        int finalIndex;
    };
    const std::vector<Case> cases = {
        {1, 0, {0}, -1},                  // one entry: asked once, then the button is off
        {3, 0, {0, 1, 2, 1, 2}, 1},       // forward to the last entry, then back and forth
        {3, 2, {2, 1, 2}, 1},             // from the last entry back first
        {600, 599, {99, 98, 99}, 598},    // the ring of 500 wraps
        {2, -1, {}, -1},                  // below 0 nothing is asked
    };
    InjectedMessageSocket socket;
    auto* page = new CWebPageGump(0, 0, 640, 480);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count * 1000 + c.index);
        WebPageHistory& history = WebHistory();
        for (size_t i = 0; i < WebPageHistory::kSize; ++i)
            history.ring[i] = u"p" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) +
                              std::u16string(1, static_cast<char16_t>(u'0' + i / 10 % 10));
        history.count = c.count;
        history.index = c.index;
        socket.clearQueued();
        std::vector<std::u16string> expected;
        for (int entry : c.asked) {
            page->HandleButtonPress(CWebPageGump::kBack);
            expected.push_back(u"/g " + history.ring[static_cast<size_t>(entry)] + u"\r\n");
        }
        if (c.asked.empty())
            page->HandleButtonPress(CWebPageGump::kBack);
        EXPECT_EQ(socket.queued(), expected);
        EXPECT_EQ(history.index, c.finalIndex);
        page->UpdateButtonStates();
        EXPECT_EQ(page->Button(CWebPageGump::kBack)->disabled, c.finalIndex < 0 ? 1 : 0);
    }
    delete page;
}

TEST_F(MessageLineWindows, FrameButtonsArePlacedByTheirCode)
{
    // W 400, w 30, B 10: the ends, the centre, quarters and sixths.
    const std::vector<std::pair<int, int>> cases = {{1, 15},  {2, 185}, {3, 128}, {4, 242}, {5, 355},
                                                    {6, 83},  {7, 151}, {8, 219}, {9, 287}, {0, -1}, {10, -1}};
    for (const auto& [code, x] : cases)
        EXPECT_EQ(HtmlButtonX(code, 400, 30, 10), x) << code;

    auto* frame = new HTMLGump(0, 0, 400, 300, 0);
    CButtonGump* first = frame->AddButton(5, 2);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->x, HtmlButtonX(2, 400, 30, 10));
    EXPECT_EQ(first->y, 300 - 10);
    // The same kind again keeps the first button; kinds outside 0-14 are ignored.
    EXPECT_EQ(frame->AddButton(5, 1), nullptr);
    EXPECT_EQ(frame->Button(5), first);
    EXPECT_EQ(frame->ButtonCode(5), 2);
    EXPECT_EQ(frame->AddButton(14, 1)->mode, CButtonGump::Toggle);
    EXPECT_EQ(frame->AddButton(15, 1), nullptr);
    EXPECT_EQ(frame->AddButton(-1, 1), nullptr);
    // Close at the top right, minimize left of it, the resize handle in the corner; all follow a resize.
    CButtonGump* close = frame->AddButton(2, 0);
    CButtonGump* minimize = frame->AddButton(1, 0);
    CButtonGump* handle = frame->AddButton(0, 0);
    EXPECT_EQ(close->x, 400 - 10 - 12);
    EXPECT_EQ(close->y, 12);
    EXPECT_EQ(minimize->x, close->x - 12);
    frame->Resize(500, 0, 0);
    EXPECT_EQ(frame->height, 300);
    EXPECT_EQ(handle->x, 500 - 12);
    EXPECT_EQ(handle->y, 300 - 12);
    EXPECT_EQ(first->x, HtmlButtonX(2, 500, 30, 10));
    // Never below the minimum; a narrow web page window is widened to 320.
    frame->Resize(100, 50, 0);
    EXPECT_EQ(frame->width, 320);
    EXPECT_EQ(frame->height, 160);
    auto* page = new CWebPageGump(0, 0, 200, 100);
    EXPECT_EQ(page->width, 320);
    EXPECT_EQ(page->height, 160);
}

/** A messenger window that answers its questions as told. */
class AskingWindow final : public HTMLGump {
public:
    AskingWindow() : HTMLGump(0, 0, 320, 160, 0) {}
    bool QuestionAnswered(int kind, int value, int index) override
    {
        asked.push_back(kind * 100 + value * 10 + index);
        return mayClose;
    }
    std::vector<int> asked;
    bool mayClose = false;
};

TEST_F(MessageLineWindows, QuestionBoxesAskTheirOwner)
{
    auto* owner = new AskingWindow();
    CMessengerBoxGump* box = OpenQuestionBox(owner, 7, u"Delete?", GumpRect{0, 0, 400, 300});
    EXPECT_EQ(box->x, 125);
    EXPECT_EQ(box->y, 100);
    box->HandleButtonPress(CMessengerBoxGump::kYes);
    EXPECT_EQ(owner->asked, std::vector<int>{700});
    EXPECT_TRUE(IsLiveGump(box));
    owner->mayClose = true;
    box->HandleButtonPress(CMessengerBoxGump::kYes);
    EXPECT_FALSE(IsLiveGump(box));
    // No closes without asking.
    CMessengerBoxGump* other = OpenQuestionBox(owner, 8, std::u16string(300, u'x'), GumpRect{0, 0, 400, 300});
    EXPECT_EQ(other->Text().size(), HTMLGump::kMaxText);
    other->HandleButtonPress(CMessengerBoxGump::kNo);
    EXPECT_FALSE(IsLiveGump(other));
    EXPECT_EQ(owner->asked.size(), 2u);
    // A notice has one button, id 3, in the middle.
    CMessengerBoxGump* notice = OpenNoticeBox(nullptr, 0, u"Done", GumpRect{0, 0, 400, 300});
    EXPECT_NE(notice->Button(3), nullptr);
    EXPECT_EQ(notice->Button(4), nullptr);
    notice->HandleButtonPress(CMessengerBoxGump::kYes);
    EXPECT_FALSE(IsLiveGump(notice));
}

/** The desktop host of the running client, as far as the message-line windows go. */
class MessageLineDesktop final : public DesktopHost {
public:
    uint32_t PlayerSerial() override { return 77; }
    void OpenWebPageWindow() override { OpenWebPageGump(); }
    bool MessageConnected() override { return MessageSocketConnected(); }
    bool Describe(CGump* gump, DesktopRecord& record) override { return DescribeMessageLineWindow(gump, record); }
};

std::vector<uint8_t> desktopWith(uint8_t kind, int32_t x, int32_t y, int32_t w, int32_t hgt, int32_t small)
{
    std::vector<uint8_t> bytes;
    auto put = [&bytes](int32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    };
    put(77);
    bytes.push_back(kind);
    for (int32_t v : {x, y, w, hgt, small, 1})
        put(v);
    return bytes;
}

TEST_F(MessageLineWindows, DesktopRecordsRememberTheChatAndReopenTheWebPageOnlyWhileConnected)
{
    MessageLineDesktop host;
    SetDesktopHost(&host);
    // Without the message connection the web page window stays closed; its rectangle is remembered.
    CGumpManager::LoadDesktop(desktopWith(13, 30, 40, 500, 350, 0), false);
    EXPECT_EQ(FindWebPageGump(), nullptr);
    EXPECT_EQ(Desktop().webPage, (std::array<int32_t, 6>{30, 40, 500, 350, 0, 1}));
    {
        InjectedMessageSocket socket;
        CGumpManager::LoadDesktop(desktopWith(13, 30, 40, 500, 350, 0), false);
        CWebPageGump* page = FindWebPageGump();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->x, 30);
        EXPECT_EQ(page->width, 500);
        // The game-master chat is never reopened, even while connected; its rectangle waits for the next session.
        CGumpManager::LoadDesktop(desktopWith(12, 50, 60, 400, 300, 1), false);
        EXPECT_EQ(FindGMChatGump(), nullptr);
        GmChat() = {3, u"Gina"};
        CGMChatGump* chat = OpenGMChatGump();
        ASSERT_NE(chat, nullptr);
        EXPECT_EQ(chat->minimized, 1);
        EXPECT_EQ(chat->normalX, 50);
        EXPECT_EQ(chat->width, 400);
        // Saving writes both windows back.
        chat->Restore();
        const std::optional<DesktopFile> saved = ReadDesktopFile(CGumpManager::BuildDesktop(), nullptr);
        ASSERT_TRUE(saved);
        std::vector<uint8_t> kinds;
        for (const DesktopRecord& r : saved->records)
            if (r.kind == 12 || r.kind == 13)
                kinds.push_back(r.kind);
        EXPECT_EQ(kinds.size(), 2u);
        for (const DesktopRecord& r : saved->records) {
            if (r.kind == 12) {
                EXPECT_EQ(r.v, (std::array<int64_t, 8>{50, 60, 400, 300, 0, 1, 0, 0}));
            }
        }
        while (CGump* g = CGumpManager::First())
            delete g;
    }
    SetDesktopHost(nullptr);
}

} // namespace
