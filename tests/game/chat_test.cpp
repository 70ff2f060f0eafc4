/** @file Tests of the chat widgets and the chat window: placeholders, command letters, the text box's line limit and editing, the chat messages by type, the menus, the dialogs and what they send. */
#include "client/gumps/game/chat_gump.h"

#include "client/core/app.h"
#include "client/core/config_store.h"
#include "client/gumps/framework/chat_widgets.h"
#include "client/gumps/framework/desktop.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/session/chat.h"
#include "tests/support/block_reuse.h"
#include "tests/support/gump_fixtures.h"
#include "tests/support/gump_harness.h"
#include "tests/support/slot_check.h"
#include "tests/support/translation_seam.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::GumpHarness;
using testsupport::TestImage;

/** The chat section of the tests: commands that ask for an argument and some that end in '$'. */
std::vector<std::u16string> chatTexts()
{
    std::vector<std::u16string> t(100);
    for (size_t i = 0; i < t.size(); ++i)
        t[i] = u"Text " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26));
    for (int i = 65; i <= 93; ++i)
        t[static_cast<size_t>(i)] = u""; // no command word unless given below
    t[0] = u"New conference";
    t[1] = u"No conference";
    t[16] = u"Chat name";
    t[17] = u"Your name:";
    t[18] = u"Create";
    t[19] = u"Name:";
    t[20] = u"Password:";
    t[21] = u"%1 joined %2";   // type 1
    t[22] = u"Notice %x end";  // type 2
    t[23] = u"%1 left";        // type 3
    t[24] = u"Costs 100%";     // type 4
    t[57] = u"%1: %2";         // type 37
    t[58] = u"<%1> %2";        // type 38
    t[59] = u"%1 says %2";     // type 39
    t[65] = u"/join ";         // b
    t[66] = u"/create ";       // c
    t[68] = u"/me ";           // e
    t[69] = u"x";              // f: a one-letter word matches nothing
    t[71] = u"/users$";        // h
    t[72] = u"/whois ";        // i
    t[80] = u"/leave$";        // q
    t[84] = u"/allow ";        // u
    t[90] = u"/Shout ";        // A
    t[94] = u"Welcome";
    t[95] = u"Now in %1";
    for (int i = 96; i < 100; ++i)
        t[static_cast<size_t>(i)] = u"Ask " + std::u16string(1, static_cast<char16_t>(u'0' + i - 96));
    return t;
}

/** A window that records what its widgets tell it. */
class RecordingFrame final : public CChatFrameGump {
public:
    RecordingFrame()
    {
        width = 300;
        height = 300;
        AttachToParent(nullptr);
    }
    void ScrollChanged(int position, int total, int) override
    {
        lastPosition = position;
        lastTotal = total;
        ++scrollCalls;
    }
    bool Submit(const std::u16string& text, ChatTextBox*) override
    {
        submitted.push_back(text);
        return accept;
    }
    int lastPosition = 0, lastTotal = 0, scrollCalls = 0;
    bool accept = true;
    std::vector<std::u16string> submitted;
};

class ChatTest : public ::testing::Test {
protected:
    ChatTest() : fonts(6, 12, 6)
    {
        for (int art : {250, 251, 252, 253, 254, 2703, 2708, 2709, 2710, 2711, 2714, 2715})
            h.addGumpArt(art, TestImage::solid(12, 12, 0x0101));
        h.addGumpArt(256, TestImage::solid(12, 4, 0x0202));
        h.addGumpArt(2700, TestImage::solid(8, 4, 0x0303));
        h.addGumpArt(2701, TestImage::solid(4, 8, 0x0303));
        h.addGumpArt(2642, TestImage::solid(16, 16, 0x0404));
        h.addGumpArt(2643, TestImage::solid(16, 16, 0x0505));
        h.addGumpTexts("chat", chatTexts());
        h.useFixedWidthFonts(6, 12);
        h.start();
    }
    ~ChatTest() override
    {
        while (CGump* g = CGumpManager::First())
            delete g;
    }

    /** The translation link started again, enabled, its helper "started" and reached through a fake socket. */
    void startTranslationLink() { ASSERT_TRUE(seam_.start()); }
    using Asked = testsupport::TranslationAsked;
    std::vector<Asked> asked() const { return seam_.asked(); }
    void answer(int32_t id, const std::u16string& text) { seam_.answer(id, text); }
    static ChatMessagePacket userLine(const char* language, std::u16string first, std::u16string second)
    {
        ChatMessagePacket p = message(37, std::move(first), std::move(second));
        std::copy_n(language, 4, p.language);
        return p;
    }

    /** The chat packets sent (0xB3 and 0xB5), as bytes. */
    std::vector<std::vector<uint8_t>> sent(uint8_t id)
    {
        return h.packets().withId(id);
    }
    /** The letter and argument of a sent 0xB3. */
    static std::u16string command(const std::vector<uint8_t>& p)
    {
        std::u16string text;
        for (size_t at = 7; at + 1 < p.size(); at += 2)
            if (const char16_t c = static_cast<char16_t>(p[at] << 8 | p[at + 1]); c != 0)
                text.push_back(c);
        return text;
    }
    std::vector<std::u16string> commands()
    {
        std::vector<std::u16string> out;
        for (const auto& p : sent(0xB3))
            out.push_back(command(p));
        return out;
    }
    static ChatMessagePacket message(uint16_t type, std::u16string first, std::u16string second = u"")
    {
        ChatMessagePacket p;
        p.type = type;
        std::copy_n("ENU", 4, p.language);
        p.first = std::move(first);
        p.second = std::move(second);
        return p;
    }
    ChatGump* open(const std::u16string& name = u"Ann")
    {
        ApplyChatMessage(message(1005, name));
        return FindChatGump();
    }
    static ChatDialog* findDialog(CGump* first)
    {
        for (CGump* g = first; g != nullptr; g = g->NextSibling()) {
            if (std::string(g->name) == "ChatDialog" && !g->closing)
                return static_cast<ChatDialog*>(g);
            if (ChatDialog* inner = findDialog(g->FirstChild()))
                return inner;
        }
        return nullptr;
    }
    static void chooseRow(ChatMenu* menu, int row)
    {
        menu->Box()->OnLButtonDown(4, row * ChatTextBox::kRowHeight + 4);
    }

    testsupport::TranslationSeam seam_;
    testsupport::ScopedUnicodeFonts fonts;
    GumpHarness h;
};

TEST_F(ChatTest, PlaceholdersFillFromBothStrings)
{
    struct Case {
        std::u16string pattern, expected;
        int start, end;
    };
    const Case cases[] = {
        {u"%1 joined %2", u"Bob joined Lobby", 0, 2},
        {u"[%x]", u"[Lobby]", -1, -1},
        {u"%2 and %1", u"Lobby and Bob", 10, 12},
        {u"100%", u"100%", -1, -1},
        {u"", u"", -1, -1},
    };
    for (const Case& c : cases) {
        int start = 0, end = 0;
        EXPECT_EQ(FillChatText(c.pattern, u"Bob", u"Lobby", &start, &end), c.expected);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end);
    }
    // A composed line is cut at its bound, however long the strings.
    EXPECT_EQ(FillChatText(u"%1%1%1", std::u16string(1000, u'n'), u"").size(), kChatLineUnits);
    // A text that is not in the section counts as empty.
    EXPECT_EQ(ChatText(5000), u"");
    EXPECT_EQ(ChatText(-1), u"");
}

TEST_F(ChatTest, TypedLinesTakeTheLetterOfTheirCommandWord)
{
    struct Case {
        std::u16string line;
        char16_t letter;
        std::u16string argument;
    };
    const Case cases[] = {
        {u"/me waves", u'e', u"waves"},       {u"/ME waves", u'e', u"waves"},
        {u"/Me", u'e', u""},                  {u"/me  two blanks", u'e', u" two blanks"},
        {u"/join \"Lobby\"", u'b', u"\"Lobby\""}, {u"/shout hey", u'A', u"hey"},
        {u"hello", u'a', u"hello"},           {u"xylophone", u'a', u"xylophone"},
        {u"", u'a', u""},                     {u"/m", u'a', u"/m"},
    };
    for (const Case& c : cases) {
        const auto [letter, argument] = MatchChatCommand(c.line);
        EXPECT_EQ(letter, c.letter) << std::string(c.line.begin(), c.line.end());
        EXPECT_EQ(argument, c.argument);
    }
}

TEST_F(ChatTest, TheLineAfterTheLastDropsTheOldestAndKeepsTheViewWhereItWas)
{
    auto* frame = new RecordingFrame();
    auto* box = new ChatTextBox(frame, true, false, 256, 1, 0);
    box->SetRect(0, 0, 200, 90);
    for (int i = 0; i < 256; ++i)
        box->AddLine(u"line " + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)), 0x7FFF, 0x7FFF, -1, -1, nullptr);
    ASSERT_EQ(box->Lines().size(), 256u);
    ASSERT_TRUE(box->AtBottom());
    box->AddLine(u"newest", 0x7FFF, 0x7FFF, -1, -1, nullptr);
    EXPECT_EQ(box->Lines().size(), 256u);
    EXPECT_EQ(box->Lines().front().text, u"line 1");
    EXPECT_EQ(box->Lines().back().text, u"newest");
    EXPECT_TRUE(box->AtBottom());
    EXPECT_EQ(box->TotalHeight(), 256 * ChatTextBox::kRowHeight);
    EXPECT_EQ(frame->lastPosition, box->ScrollPosition());
    EXPECT_EQ(frame->lastTotal, box->TotalHeight());

    // Scrolled up: the dropped line's height leaves the position, so the lines shown stay put.
    box->ScrollStep(false);
    box->ScrollStep(false);
    const int before = box->ScrollPosition();
    box->AddLine(u"one more", 0x7FFF, 0x7FFF, -1, -1, nullptr);
    EXPECT_FALSE(box->AtBottom());
    EXPECT_EQ(box->ScrollPosition(), before - ChatTextBox::kRowHeight);
    EXPECT_EQ(box->Lines().front().text, u"line 2");
}

TEST_F(ChatTest, WrappedLinesAreAtLeastOneRowAndScrollingStaysInsideTheText)
{
    auto* frame = new RecordingFrame();
    auto* box = new ChatTextBox(frame, true, false, 10, 0, 0);
    box->SetRect(0, 0, 120, 54);
    box->AddLine(u"", 1, 1, -1, -1, nullptr);
    box->AddLine(u"aaaa bbbb cccc dddd eeee", 1, 1, -1, -1, nullptr);
    EXPECT_EQ(box->Lines()[0].height, ChatTextBox::kRowHeight);
    EXPECT_GT(box->Lines()[1].height, ChatTextBox::kRowHeight);
    box->ScrollTo(100000);
    EXPECT_EQ(box->ScrollPosition(), box->TotalHeight());
    box->ScrollTo(-5);
    EXPECT_EQ(box->ScrollPosition(), box->height); // the oldest line at the top, not an empty view
    // Narrowing the box wraps again.
    const int tall = box->TotalHeight();
    box->SetRect(0, 0, 40, 54);
    EXPECT_GT(box->TotalHeight(), tall);
}

TEST_F(ChatTest, TheInputLineEditsItsNewestLineAndSubmitsOnEnter)
{
    auto* frame = new RecordingFrame();
    auto* box = new ChatTextBox(frame, true, false, 12, 0, 0);
    box->SetRect(0, 0, 200, 40);
    box->StartEditing();
    for (char16_t c : std::u16string(u"helo"))
        box->OnChar(c);
    box->OnChar(0xE025);                // left
    box->OnChar(u'l');
    EXPECT_EQ(box->GetText(), u"hello");
    box->OnChar(0xE024);                // home
    box->OnChar(0xE02E);                // delete
    box->OnChar(0xE023);                // end
    box->OnChar(8);                     // backspace
    EXPECT_EQ(box->GetText(), u"ell");
    box->OnChar(9);                     // tab: nothing
    box->OnChar(0x4E00);                // no glyph in the font: nothing
    EXPECT_EQ(box->GetText(), u"ell");
    box->OnChar(13);
    EXPECT_EQ(frame->submitted, std::vector<std::u16string>{u"ell"});
    EXPECT_EQ(box->GetText(), u"");     // accepted: a new empty line
    EXPECT_EQ(box->Lines().size(), 2u);

    // A text put in that ends in '$' is submitted at once, without the '$'.
    box->SetText(u"/users$");
    EXPECT_EQ(frame->submitted.back(), u"/users");

    // A line of 1023 units takes no more.
    box->SetText(std::u16string(1022, u'a'));
    box->OnChar(u'b');
    EXPECT_EQ(box->GetText().size(), 1023u);
    box->OnChar(u'c');
    EXPECT_EQ(box->GetText().size(), 1023u);
    EXPECT_EQ(box->GetText().back(), u'b');
}

TEST_F(ChatTest, ChatMessagesActByType)
{
    ChatGump* chat = open(u"Ann");
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(chat->TextArea()->Lines().back().text, u"Welcome");
    const uint16_t system = static_cast<uint16_t>(ChatColorSystemMessage);
    struct Case {
        uint16_t type;
        std::u16string first, second, line;
        uint16_t colour, nameColour;
        int start, end;
    };
    const Case cases[] = {
        {1, u"Bob", u"Lobby", u"Bob joined Lobby", system, system, -1, -1},
        {2, u"x", u"Lobby", u"Notice Lobby end", system, system, -1, -1},
        {4, u"", u"", u"Costs 100%", system, system, -1, -1},
        {37, u"0Bob", u"hi", u"Bob: hi", static_cast<uint16_t>(ChatColorText), static_cast<uint16_t>(ChatColorName), 0, 2},
        {38, u"1Cy", u"hush", u"<Cy> hush", static_cast<uint16_t>(ChatColorOpsText), static_cast<uint16_t>(ChatColorOpsName), 1, 2},
        {38, u"2Di", u"oops", u"<Di> oops", static_cast<uint16_t>(ChatColorMutedText), static_cast<uint16_t>(ChatColorMutedName), 1, 2},
        {39, u"1Ann", u"me", u"Ann says me", static_cast<uint16_t>(ChatColorSelfText), static_cast<uint16_t>(ChatColorSelfName), 0, 2},
        {1009, u"Lobby", u"", u"Now in Lobby", system, system, -1, -1},
        {777, u"a", u"b", u"Error", static_cast<uint16_t>(ChatColorText), static_cast<uint16_t>(ChatColorName), -1, -1},
    };
    for (const Case& c : cases) {
        ApplyChatMessage(message(c.type, c.first, c.second));
        const ChatTextBox::Line& line = chat->TextArea()->Lines().back();
        EXPECT_EQ(line.text, c.line) << c.type;
        EXPECT_EQ(line.colour, c.colour) << c.type;
        EXPECT_EQ(line.second, c.nameColour) << c.type;
        EXPECT_EQ(line.first, c.start) << c.type;
        EXPECT_EQ(line.last, c.end) << c.type;
    }
    EXPECT_STREQ(chat->TextArea()->Lines().back().tag, "");
    EXPECT_EQ(chat->ConferenceLine()->GetText(), u"Lobby");
    EXPECT_TRUE(chat->FirstLineArtDrawn());

    // The user list: added with its colour, type 3 and 1007 remove, 1008 clears and resets the conference line.
    ApplyChatMessage(message(1006, u"1Cy"));
    ApplyChatMessage(message(1006, u"0Bob"));
    ApplyChatMessage(message(1006, u"0Eve"));
    ASSERT_EQ(chat->UserList()->Lines().size(), 3u);
    EXPECT_EQ(chat->UserList()->Lines()[0].colour, static_cast<uint16_t>(ChatColorOpsName));
    ApplyChatMessage(message(3, u"Bob"));
    EXPECT_EQ(chat->TextArea()->Lines().back().text, u"Bob left");
    ApplyChatMessage(message(1007, u"Eve"));
    ASSERT_EQ(chat->UserList()->Lines().size(), 1u);
    EXPECT_EQ(chat->UserList()->Lines()[0].text, u"Cy");
    ApplyChatMessage(message(1008, u""));
    EXPECT_TRUE(chat->UserList()->Lines().empty());
    EXPECT_EQ(chat->ConferenceLine()->GetText(), u"No conference");

    // The server's plain line takes the colours of its type.
    ChatLinePacket plain;
    plain.type = 5;
    plain.text = u"from the server";
    ApplyChatLine(plain);
    EXPECT_EQ(chat->TextArea()->Lines().back().text, u"from the server");
    EXPECT_EQ(chat->TextArea()->Lines().back().colour, system);

    // 1004 closes the window; then the window's messages are dropped and 1005 opens it again.
    ApplyChatMessage(message(1004, u""));
    EXPECT_EQ(FindChatGump(), nullptr);
    ApplyChatMessage(message(1, u"Bob", u"Lobby"));
    ApplyChatLine(plain);
    EXPECT_EQ(FindChatGump(), nullptr);
    EXPECT_NE(open(u"Ann"), nullptr);
}

TEST_F(ChatTest, ConferencesKeepOneEntryEachAndTheFirstStays)
{
    ChatGump* chat = open();
    ApplyChatMessage(message(1000, u"Lobby", u"1"));
    ApplyChatMessage(message(1000, u"Lobby", u"0"));
    ApplyChatMessage(message(1000, u"Den", u"1"));
    ASSERT_EQ(chat->Conferences().size(), 3u);
    EXPECT_EQ(chat->Conferences()[1].command, u"/join \"Lobby\"$");
    EXPECT_EQ(chat->Conferences()[2].command, u"/join \"Den\" ");
    ApplyChatMessage(message(1000, u"Den", u"0"));
    EXPECT_EQ(chat->Conferences()[2].command, u"/join \"Den\"$");
    ApplyChatMessage(message(1001, u"New conference"));
    ApplyChatMessage(message(1001, u"Lobby"));
    ASSERT_EQ(chat->Conferences().size(), 2u);
    EXPECT_EQ(chat->Conferences()[0].name, u"New conference");
    EXPECT_EQ(chat->Conferences()[1].name, u"Den");
}

// A server announcing more conferences than the menu has rows: the list keeps what the menu shows,
// the new conference first.
TEST_F(ChatTest, ConferencesPastTheMenusRowsAreRefusedAndTheNewConferenceStaysFirst)
{
    ChatGump* chat = open();
    for (int i = 0; i < ChatMenu::kMostRows + 100; ++i) {
        const std::string name = "Room " + std::to_string(i);
        ApplyChatMessage(message(1000, std::u16string(name.begin(), name.end()), u"0"));
    }
    EXPECT_EQ(chat->Conferences().size(), static_cast<size_t>(ChatMenu::kMostRows));
    chat->ToggleMenu(true);
    const auto& rows = chat->OpenMenu()->Box()->Lines();
    ASSERT_EQ(rows.size(), chat->Conferences().size());
    EXPECT_EQ(rows.front().text, u"New conference");
    EXPECT_EQ(rows[1].text, u"Room 0");
}

// The server changes the list while the menu is open: a row joins the conference of its label,
// or nothing when no conference has it any more.
TEST_F(ChatTest, AConferenceRowJoinsTheConferenceItNames)
{
    ChatGump* chat = open();
    ApplyChatMessage(message(1000, u"Lobby", u"1"));
    ApplyChatMessage(message(1000, u"Den", u"1"));
    ChatTextBox* input = chat->InputLine();

    chat->ToggleMenu(true); // [New conference, Lobby, Den]
    ApplyChatMessage(message(1001, u"Lobby"));
    chooseRow(chat->OpenMenu(), 1);
    EXPECT_EQ(input->GetText(), u"") << "Lobby is gone";

    ApplyChatMessage(message(1000, u"Lobby", u"1"));
    chat->ToggleMenu(true); // [New conference, Den, Lobby]
    ApplyChatMessage(message(1001, u"Den"));
    ApplyChatMessage(message(1000, u"Attic", u"1"));
    ApplyChatMessage(message(1000, u"Den", u"1")); // [New conference, Lobby, Attic, Den]
    chooseRow(chat->OpenMenu(), 1);
    EXPECT_EQ(input->GetText(), u"/join \"Den\" ");
}

// The conference menu closed by someone else and the command menu made at its address: the chat
// window takes it for the command menu it is, not for its conference menu.
TEST_F(ChatTest, AMenuMadeWhereAClosedMenuWasIsNotTakenForIt)
{
    ChatGump* chat = open();
    chat->ToggleMenu(true);
    ChatMenu* conferences = chat->OpenMenu();
    ASSERT_NE(conferences, nullptr);
    ChatMenu* commands = nullptr;
    {
        testsupport::ReuseFreedBlock reuse(sizeof(ChatMenu));
        delete conferences;
        chat->ToggleMenu(false);
        commands = chat->OpenMenu();
    }
    ASSERT_EQ(static_cast<void*>(commands), static_cast<void*>(conferences));
    // The conference button opens the conference menu and leaves the command menu alone.
    chat->ToggleMenu(true);
    EXPECT_TRUE(IsLiveGump(commands));
    EXPECT_NE(chat->OpenMenu(), nullptr);
    EXPECT_NE(chat->OpenMenu(), commands);
}

TEST_F(ChatTest, TypedLinesMenusAndDialogsSendTheirCommands)
{
    ChatGump* chat = open();
    ApplyChatMessage(message(1000, u"Lobby", u"0"));
    ApplyChatMessage(message(1000, u"Den", u"1"));
    ChatTextBox* input = chat->InputLine();
    for (char16_t c : std::u16string(u"/ME waves"))
        input->OnChar(c);
    input->OnChar(13);
    for (char16_t c : std::u16string(u"hello all"))
        input->OnChar(c);
    input->OnChar(13);

    // An open conference is joined at once; one with a password waits for it to be typed.
    chat->ToggleMenu(true);
    ASSERT_NE(chat->OpenMenu(), nullptr);
    chooseRow(chat->OpenMenu(), 1);
    EXPECT_EQ(chat->OpenMenu(), nullptr);
    chat->ToggleMenu(true);
    chooseRow(chat->OpenMenu(), 2);
    EXPECT_EQ(input->GetText(), u"/join \"Den\" ");
    for (char16_t c : std::u16string(u"secret"))
        input->OnChar(c);
    input->OnChar(13);

    // Entry 0 asks for a new conference's name and password.
    chat->ToggleMenu(true);
    chooseRow(chat->OpenMenu(), 0);
    ChatDialog* create = findDialog(chat->FirstChild());
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create->Value(), -1);
    create->Input(0)->SetText(u"Attic");
    create->Input(1)->SetText(u"pw");
    create->Finish(true);

    // Commands: one ending in '$' is sent; one with an argument asks for it (titled 96 + k).
    chat->ToggleMenu(false);
    chooseRow(chat->OpenMenu(), 1); // /users$
    chat->ToggleMenu(false);
    chooseRow(chat->OpenMenu(), 4); // /leave$
    chat->ToggleMenu(false);
    chooseRow(chat->OpenMenu(), 5); // /whois: after /me, /allow and an empty command text
    ChatDialog* whois = findDialog(chat->FirstChild());
    ASSERT_NE(whois, nullptr);
    EXPECT_EQ(whois->Value(), 11);
    whois->Input(0)->SetText(u"Bob");
    whois->Finish(true);
    // Entry 0 keeps the line open for more typing.
    chat->ToggleMenu(false);
    chooseRow(chat->OpenMenu(), 0);
    ChatDialog* me = findDialog(chat->FirstChild());
    ASSERT_NE(me, nullptr);
    me->Input(0)->SetText(u"smiles");
    me->Finish(true);
    EXPECT_EQ(input->GetText(), u"/me smiles ");
    EXPECT_EQ(CGumpManager::Focus(), input);
    // A cancelled dialog sends nothing.
    chat->ToggleMenu(false);
    chooseRow(chat->OpenMenu(), 0);
    findDialog(chat->FirstChild())->Finish(false);

    EXPECT_EQ(commands(), (std::vector<std::u16string>{u"ewaves", u"ahello all", u"b\"Lobby\"", u"b\"Den\" secret",
                                                       u"cAttic{pw}", u"h", u"q", u"iBob"}));
    for (const auto& p : sent(0xB3)) {
        EXPECT_EQ(std::string(p.begin() + 3, p.begin() + 6), "enu");
        EXPECT_EQ(static_cast<size_t>(p[1] << 8 | p[2]), p.size());
    }
}

TEST_F(ChatTest, ClosingTellsTheServerOnlyInTheWorld)
{
    CGumpManager::DestroyGump(open());
    EXPECT_EQ(commands(), std::vector<std::u16string>{u"X"});
    g_bInGame = false;
    CGumpManager::DestroyGump(open());
    g_bInGame = true;
    EXPECT_EQ(commands().size(), 1u);
}

TEST_F(ChatTest, TheWindowOpensWhereItWasClosed)
{
    Desktop().chat = {};
    ChatGump* chat = open();
    EXPECT_EQ(chat->x, 0);
    EXPECT_EQ(chat->width, 640);
    EXPECT_EQ(chat->WidthReserve(), ChatGump::kDefaultWidthReserve);
    chat->MoveBy(20, 10, true, nullptr, false);
    chat->Resize(400, 300, 0);
    chat->SetReserves(150, 100);
    // The text area keeps its least size: the split cannot take it.
    chat->SetReserves(1000, 1000);
    EXPECT_EQ(chat->WidthReserve(), 400 - 34);
    EXPECT_EQ(chat->HeightReserve(), 300 - 90);
    chat->SetReserves(150, 100);
    CGumpManager::DestroyGump(chat);
    EXPECT_EQ(Desktop().chat, (std::array<int32_t, 8>{20, 10, 400, 300, 150, 100, 0, 0}));
    chat = open();
    // Minimized it is a small picture that only a double click restores; its parts take no clicks.
    chat->HandleButtonPress(ChatGump::kMinimize);
    ASSERT_EQ(chat->minimized, 1);
    EXPECT_EQ(chat->GetGumpAt(5, 5, nullptr), chat);
    EXPECT_EQ(chat->GetGumpAt(200, 200, nullptr), nullptr);
    chat->OnLButtonDown(5, 5);
    chat->OnLButtonUp(5, 5);
    h.clock().advance(100);
    chat->OnLButtonDown(5, 5);
    chat->OnLButtonUp(5, 5);
    EXPECT_EQ(chat->minimized, 0);
    EXPECT_EQ(chat->x, 20);
    EXPECT_EQ(chat->y, 10);
    EXPECT_EQ(chat->width, 400);
    EXPECT_EQ(chat->height, 300);
    EXPECT_EQ(chat->WidthReserve(), 150);
    EXPECT_EQ(chat->HeightReserve(), 100);
    Desktop().chat = {};
}

TEST_F(ChatTest, TheNamePromptAsksToEnterChatWithTheTypedName)
{
    ApplyChatMessage(message(1003, u""));
    ChatDialog* prompt = findDialog(CGumpManager::First());
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->Parent(), nullptr);
    prompt->Input(0)->SetText(u"Ann");
    prompt->Input(0)->OnChar(13);
    ApplyChatMessage(message(1003, u""));
    findDialog(CGumpManager::First())->Finish(false);
    const auto opens = sent(0xB5);
    ASSERT_EQ(opens.size(), 1u);
    ASSERT_EQ(opens[0].size(), 64u);
    EXPECT_EQ(opens[0][2], 0);
    EXPECT_EQ(opens[0][3], 'A');
    EXPECT_EQ(opens[0][5], 'n');
    EXPECT_EQ(opens[0][7], 'n');
    EXPECT_EQ(opens[0][9], 0);
    // The chat button's request: an open window comes to the front, nothing is sent.
    RequestChat();
    EXPECT_EQ(sent(0xB5).size(), 2u);
    open();
    RequestChat();
    EXPECT_EQ(sent(0xB5).size(), 2u);
}

// A server that asks for the chat name again and again gets one prompt: one answer opens chat once.
TEST_F(ChatTest, RepeatedNameRequestsKeepOnePromptOpen)
{
    for (int i = 0; i < 30; ++i)
        ApplyChatMessage(message(1003, u""));
    int prompts = 0;
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        prompts += std::string(g->name) == "ChatDialog" && !g->closing ? 1 : 0;
    EXPECT_EQ(prompts, 1);
    ChatDialog* prompt = findDialog(CGumpManager::First());
    ASSERT_NE(prompt, nullptr);
    prompt->Input(0)->SetText(u"Ann");
    prompt->Finish(true);
    EXPECT_EQ(sent(0xB5).size(), 1u);
    // Answered, the next request asks again.
    ApplyChatMessage(message(1003, u""));
    EXPECT_NE(findDialog(CGumpManager::First()), nullptr);
}

// The line that shows a caret is the line that takes the keys: a conference with a password puts
// its join command in the input line, and what is typed next goes there, never to the speech line.
TEST_F(ChatTest, AConferencesPasswordIsTypedIntoTheInputLineWithoutAClick)
{
    ChatGump* chat = open();
    ApplyChatMessage(message(1000, u"Guild Hall", u"1"));
    ChatTextBox* input = chat->InputLine();
    EXPECT_NE(CGumpManager::Focus(), input) << "opening the window takes no keys from the speech line";
    const auto pixels = [input] { return std::vector<uint16_t>(input->Frame(0)->pixels.begin(), input->Frame(0)->pixels.end()); };
    const std::vector<uint16_t> withoutKeyboard = pixels();
    CGumpManager::SetFocus(input);
    EXPECT_NE(pixels(), withoutKeyboard) << "the caret shows once the line has the keyboard";
    CGumpManager::KillFocus();
    EXPECT_EQ(pixels(), withoutKeyboard) << "and goes with it";
    chat->ToggleMenu(true);
    chooseRow(chat->OpenMenu(), 1);
    EXPECT_EQ(input->GetText(), u"/join \"Guild Hall\" ");
    EXPECT_EQ(CGumpManager::Focus(), input);
    for (char16_t c : std::u16string(u"guild\r"))
        DispatchTypedKey(c);
    EXPECT_EQ(commands(), std::vector<std::u16string>{u"b\"Guild Hall\" guild"});
    // The line sent stays shown in the input area, less its password.
    for (const auto& line : input->Lines())
        EXPECT_EQ(line.text.find(u"guild"), std::u16string::npos) << "the password stays on screen";
    EXPECT_EQ(input->Lines().at(input->Lines().size() - 2).text, u"/join \"Guild Hall\"");
    bool told = false;
    for (const auto& line : chat->TextArea()->Lines())
        told = told || line.text.find(u"password") != std::u16string::npos;
    EXPECT_TRUE(told) << "the window says that a password is asked";
}

} // namespace

TEST_F(ChatTest, AUserLineInAnotherLanguageIsAddedWhenItsTranslationComesBack)
{
    startTranslationLink();
    ChatGump* chat = open(u"Ann");
    const auto& lines = chat->TextArea()->Lines();
    ApplyChatMessage(userLine("DEU", u"1Bob", u"guten Tag"));
    // Nothing shows until the helper answers.
    EXPECT_EQ(lines.back().text, u"Welcome");
    const std::vector<Asked> requests = asked();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].text, u"guten Tag");
    answer(requests[0].id, u"good day");
    EXPECT_EQ(lines.back().text, u"Bob: good day");
    EXPECT_EQ(lines.back().colour, static_cast<uint16_t>(ChatColorOpsText));
    EXPECT_EQ(lines.back().second, static_cast<uint16_t>(ChatColorOpsName));
    EXPECT_EQ(lines.back().first, 0);
    EXPECT_EQ(lines.back().last, 2);
    // An answer nobody waits for (or a second one) adds nothing.
    answer(requests[0].id, u"again");
    answer(999, u"stray");
    EXPECT_EQ(lines.back().text, u"Bob: good day");
    EXPECT_EQ(lines.size(), 2u);
}

TEST_F(ChatTest, AUserLineIsAddedAtOnceWhenNoTranslationIsAskedOrTheHelperRefuses)
{
    struct Case {
        const char* what;
        const char* language;
        uint8_t automatic;
        bool linkRuns;
    };
    const Case cases[] = {
        {"the user's own language", "ENU", 1, true},
        {"no language", "\0\0\0", 1, true},
        {"automatic translation off", "DEU", 0, true},
        {"no helper running (refused)", "DEU", 1, false},
    };
    for (const Case& c : cases) {
        seam_.stop();
        if (c.linkRuns)
            startTranslationLink();
        TranslationServerAutomatic = c.automatic;
        ChatGump* chat = open(u"Ann");
        ApplyChatMessage(userLine(c.language, u"0Bob", u"hallo"));
        const ChatTextBox::Line& line = chat->TextArea()->Lines().back();
        EXPECT_EQ(line.text, u"Bob: hallo") << c.what;
        EXPECT_EQ(line.first, 0) << c.what;
        EXPECT_EQ(line.last, 2) << c.what;
        EXPECT_EQ(std::string(line.tag), std::string(c.language).substr(0, 3)) << c.what;
        EXPECT_TRUE(asked().empty()) << c.what;
        CGumpManager::DestroyGump(chat);
    }
}

TEST_F(ChatTest, ATranslationAnsweredAfterItsWindowClosedIsDroppedQuietly)
{
    startTranslationLink();
    ChatGump* chat = open(u"Ann");
    ApplyChatMessage(userLine("DEU", u"0Bob", u"eins"));
    CGumpManager::DestroyGump(chat);
    // A new window does not take the old window's line; an answer with no window at all is dropped too.
    chat = open(u"Ann");
    ApplyChatMessage(userLine("DEU", u"0Bob", u"zwei"));
    ASSERT_EQ(asked().size(), 2u);
    answer(asked()[0].id, u"one");
    EXPECT_EQ(chat->TextArea()->Lines().back().text, u"Welcome");
    CGumpManager::DestroyGump(chat);
    answer(asked()[1].id, u"two");
    EXPECT_EQ(FindChatGump(), nullptr);
    chat = open(u"Ann");
    EXPECT_EQ(chat->TextArea()->Lines().size(), 1u);
}

TEST_F(ChatTest, WithManualTranslationAClickedLineGoesForTranslationFromItsTag)
{
    startTranslationLink();
    ChatGump* chat = open(u"Ann");
    ChatTextBox* area = chat->TextArea();
    TranslationServerAutomatic = 0;
    TranslationServerManual = 1;
    ApplyChatMessage(userLine("DEU", u"2Bob", u"hallo Welt"));
    ASSERT_EQ(area->Lines().back().text, u"Bob: hallo Welt");
    EXPECT_TRUE(asked().empty());
    auto rowOf = [area](int index) {
        for (int py = 0; py < area->height; ++py)
            if (area->LineAt(py) == index)
                return py;
        return -1;
    };
    auto click = [area](int py) {
        area->OnLButtonDown(4, py);
        area->OnLButtonUp(4, py);
    };
    const int welcome = rowOf(0), bob = rowOf(1);
    ASSERT_GE(welcome, 0);
    ASSERT_GE(bob, 0);
    click(welcome); // a notice has no language tag
    EXPECT_TRUE(asked().empty());
    click(bob);
    ASSERT_EQ(asked().size(), 1u);
    EXPECT_EQ(asked()[0].text, u"hallo Welt");
    answer(asked()[0].id, u"hello world");
    const ChatTextBox::Line& line = area->Lines().back();
    EXPECT_EQ(line.text, u"Bob: hello world");
    EXPECT_EQ(line.colour, static_cast<uint16_t>(ChatColorMutedText));
    EXPECT_EQ(line.second, static_cast<uint16_t>(ChatColorMutedName));
    EXPECT_EQ(line.first, 0);
    EXPECT_EQ(line.last, 2);
    EXPECT_STREQ(line.tag, "");

    // Manual off, or automatic on, and a click asks for nothing.
    TranslationServerManual = 0;
    click(rowOf(1));
    TranslationServerManual = 1;
    TranslationServerAutomatic = 1;
    click(rowOf(1));
    EXPECT_EQ(asked().size(), 1u);
}
