/** @file The messenger's message and address lists: grouping, rows, clicks, scrolling and the header line's state texts. */
#include "client/gumps/game/messenger_lists.h"

#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/game/messenger_mail.h"
#include "client/world/messenger_store.h"
#include "client/data/unicode_font.h"
#include "tests/support/gump_fixtures.h"
#include "tests/support/gump_harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace messenger_list;
using testsupport::GumpEventDriver;
using testsupport::GumpHarness;
using testsupport::TestImage;

/** The message line as the lists see it: up or down, and nothing sent. */
struct LineHost final : MessengerHost {
    // Each fixture's lists ask this host whether the message line is up and are told of new data
    // through it; the destructor empties the slot again so it is not left holding a destroyed
    // host.
    LineHost() { messengerHostSlot().install(this); }
    ~LineHost() override { messengerHostSlot().install(nullptr); }
    // The header-line test flips `up` to false to get the "not available" text and to check that
    // the store then reports kUnavailable.
    bool LineUp() override { return up; }
    // Passing arrival notices on to the open lists is what rebuilds the address rows right after a
    // ParseAddressBook call, with no Redraw of the test's own.
    void MessagesArrived() override { CMessageListBox::RedrawOpenLists(); }
    void AddressesArrived() override { CAddressListBox::RedrawOpenLists(); }
    bool up = true;
};

/** The window that holds a list: it records its button presses. */
class ListWindow final : public CChatFrameGump {
public:
    ListWindow()
    {
        // These placements are the base of the drag test: a 30 by 10 drag must leave the window at
        // (130, 60).
        x = 100;
        y = 50;
        width = 400;
        height = 300;
        // With no parent the window is a top-level gump, so the fixture's teardown loop over
        // CGumpManager deletes it along with every list still on it.
        AttachToParent(nullptr);
    }
    // Only the recorded ids are checked: a second click on the only selected message must add
    // kOpenSelectedMessage and nothing else.
    void HandleButtonPress(int id) override { presses.push_back(id); }
    std::vector<int> presses;
};

// `to` is the recipient name (empty for none), `from` the sender name, and `read` is written as is
// into the "Read:" line.
struct Message {
    const char* to;
    const char* from;
    int read;
};

// Each byte becomes one char16_t, so only ASCII text keeps its meaning; Narrow below does the
// reverse by cutting each code unit to a char.
std::u16string U(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

/** A message list line of these messages, ids from 1, one day apart in list order. */
std::u16string ListOf(const std::vector<Message>& messages)
{
    // For {"Amy", "Ann", 1} as the first entry this gives "1\r\nTo: <t@x> \"Amy\"\r\nFrom: <f@x>
    // \"Ann\"\r\nDate: Mon, Jan 1 10:00:00 2009\r\nSubject: s1\r\nRead: 1\r\n"; later entries get
    // the next id and the next day.
    std::string text;
    int id = 1;
    for (const Message& m : messages) {
        text += std::to_string(id) + "\r\nTo: <t@x> \"" + m.to + "\"\r\nFrom: <f@x> \"" + m.from + "\"\r\nDate: Mon, Jan " +
                std::to_string(id) + " 10:00:00 2009\r\nSubject: s" + std::to_string(id) + "\r\nRead: " +
                std::to_string(m.read) + "\r\n";
        ++id;
    }
    return U(text);
}

std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

class MessengerListsTest : public ::testing::Test {
protected:
    MessengerListsTest()
    {
        // Nine 6-pixel frame pieces, each a different colour, give the list area its 6-pixel
        // inset, and the 12-pixel art for 250 to 256 gives the scroll bar its 12-pixel width, as
        // ColumnsAreComputedFromTheDateWidth expects.
        for (int art = kFrameArt; art <= kFrameArt + 8; ++art)
            h.addGumpArt(art, TestImage::solid(6, 6, static_cast<uint16_t>(0x0400 + art - kFrameArt)));
        for (int art : {250, 251, 252, 253, 254, 256})
            h.addGumpArt(art, TestImage::solid(12, 12, 0x0101));
        h.useFixedWidthFonts(6, 12);
        h.start();
        Messenger::Reset();
        // The lists only build rows in the kListed state; the header test sets other states
        // itself.
        Messenger::SetState(Messenger::kListed);
        window = new ListWindow();
    }
    ~MessengerListsTest() override
    {
        while (CGump* g = CGumpManager::First())
            delete g;
        Messenger::Reset();
    }

    /** A message list of the window placed at (10, 20)-(390, bottom) and filled with the messages. */
    CMessageListBox* messageList(const std::vector<Message>& messages, int bottom = 290)
    {
        // Clearing first keeps one case's messages out of the next.
        Messenger::ClearMessages();
        Messenger::ParseMessageList(ListOf(messages));
        // Setting the state after the parse lets the new list build its rows as listed, whatever
        // state the parse leaves behind.
        Messenger::SetState(Messenger::kListed);
        auto* list = new CMessageListBox(window);
        // The default bottom makes the list 380 by 270 inside the window, the sizes the column
        // test checks against.
        list->Place(10, 20, 390, bottom);
        return list;
    }
    std::vector<std::string> groupTexts(const CMessageListBox& list) const
    {
        std::vector<std::string> out;
        // Rows before and after cover the groups above and below an expanded group, so the texts
        // come out in list order; " [italic]" marks a box drawn with the unread flags.
        for (const auto* rows : {&list.GroupRowsBefore(), &list.GroupRowsAfter()})
            for (const CMessageGroupRow* row : *rows)
                out.push_back(Narrow(row->box->Text()) + (row->box->Flags() == kUnreadRowBoxFlags ? " [italic]" : ""));
        return out;
    }
    /** The screen point inside a row, 20 pixels from its left. */
    static std::pair<int, int> pointOf(const CGump& row)
    {
        // The point is taken in the row's own coordinates and turned into screen coordinates; a y
        // of 9 sits mid-row.
        int px = 20, py = 9;
        row.GumpToScreenCoords(px, py);
        return {px, py};
    }
    void click(const CGump& row)
    {
        const auto [px, py] = pointOf(row);
        driver.click(px, py);
        // The click is only delivered to the gumps once the driver passes.
        driver.pass();
    }

    // Members are built in order: fonts and harness first, then the driver on that harness, then
    // the host that installs itself; the constructor body runs after all of them.
    testsupport::ScopedUnicodeFonts fonts{6, 12, 4};
    GumpHarness h;
    GumpEventDriver driver{h};
    LineHost line;
    ListWindow* window = nullptr;
};

TEST_F(MessengerListsTest, GroupsByRecipientOrSenderWithCountsAndItalicForUnread)
{
    struct Case {
        const char* name;
        std::vector<Message> messages;
        std::vector<std::string> groups;
    } cases[] = {
        {"same sender, no recipient", {{"", "Ann", 1}, {"", "Ann", 1}, {"", "Ann", 1}}, {"3 Messages from Ann"}},
        {"one of each",
         {{"", "Ann", 1}, {"", "Bob", 0}, {"Zed", "Cy", 1}},
         {"1 Message from Ann", "1 Message from Bob [italic]", "1 Message for Zed"}},
        {"recipients group whatever the sender",
         {{"Bea", "Ann", 1}, {"Bea", "Cy", 0}, {"Bea", "Di", 1}, {"Cal", "Ann", 1}},
         {"3 Messages for Bea [italic]", "1 Message for Cal"}},
        {"nothing stored", {}, {}},
    };
    // Each case builds a fresh list and deletes it: nothing is expanded yet, so every row is a
    // group header.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMessageListBox* list = messageList(c.messages);
        EXPECT_EQ(groupTexts(*list), c.groups);
        EXPECT_TRUE(list->MessageRows().empty());
        EXPECT_EQ(list->IsHTMLInputBox(), 1);
        EXPECT_EQ(list->IsChatFramed(), 1);
        delete list;
    }
}

TEST_F(MessengerListsTest, ClicksExpandAGroupOpenTheOnlySelectedMessageAndExtendARange)
{
    CMessageListBox* list = messageList({{"Amy", "Ann", 1}, {"Bea", "Bob", 0}, {"Bea", "Cy", 1}, {"Bea", "Di", 1}, {"Cal", "Ed", 1}});
    ASSERT_EQ(groupTexts(*list), (std::vector<std::string>{"1 Message for Amy", "3 Messages for Bea [italic]", "1 Message for Cal"}));
    const GumpRect area = list->ListArea();
    // The header line takes the first row, so the first group starts one row height below the
    // area's top.
    EXPECT_EQ(list->GroupRowsBefore()[0]->y, area.top + kRowHeight); // under the header line

    // A header click selects the group's first message and lists the group under it.
    click(*list->GroupRowsBefore()[1]);
    // Bea's group starts at store index 1 (Bob's message), so one click selects index 1 alone.
    EXPECT_EQ(list->SelectionStart(), 1);
    EXPECT_EQ(list->SelectionEnd(), 1);
    ASSERT_EQ(list->GroupRowsBefore().size(), 2u);
    EXPECT_EQ(list->GroupRowsBefore()[1]->selected, 1);
    ASSERT_EQ(list->MessageRows().size(), 3u);
    ASSERT_EQ(list->GroupRowsAfter().size(), 1u);
    const CMessageRow* first = list->MessageRows()[0];
    // Messages start after three rows (the header line, Amy's group and Bea's header), and the
    // group after them starts three rows later, at six.
    EXPECT_EQ(first->y, area.top + 3 * kRowHeight);
    EXPECT_EQ(first->fromX, list->FromX() - area.left + 30);
    EXPECT_EQ(first->subjectX, list->SubjectX() - area.left);
    EXPECT_EQ(Narrow(first->boxes[0]->Text()), "Bob");
    EXPECT_EQ(Narrow(first->boxes[1]->Text()), "s2");
    std::tm date{};
    // ParseMailDate returns 0 on success; the row must show the same text MailDisplayDate makes
    // from that parsed date.
    ASSERT_EQ(ParseMailDate("Mon, Jan 2 10:00:00 2009", &date), 0);
    EXPECT_EQ(first->boxes[2]->Text(), MailDisplayDate(date));
    EXPECT_EQ(first->boxes[0]->Flags(), kUnreadRowBoxFlags);
    EXPECT_EQ(list->MessageRows()[1]->boxes[0]->Flags(), kRowBoxFlags);
    EXPECT_EQ(first->selected, 1);
    EXPECT_EQ(first->boxes[1]->inverted, 1);
    EXPECT_EQ(list->GroupRowsAfter()[0]->y, area.top + 6 * kRowHeight);

    // A second click on the only selected message opens it; a click on another selects that one.
    click(*list->MessageRows()[0]);
    EXPECT_EQ(window->presses, std::vector<int>{kOpenSelectedMessage});
    click(*list->MessageRows()[1]);
    // Clicking another row moves the selection to it without pressing any button.
    EXPECT_EQ(list->SelectionStart(), 2);
    EXPECT_EQ(window->presses.size(), 1u);

    // Shift extends: forward moves the end, a row before the start runs the range to the old start.
    h.window().setModifiers({false, true, false});
    // With shift down, a row after the start moves only the end: (2, 2) becomes (2, 3).
    click(*list->MessageRows()[2]);
    EXPECT_EQ(std::make_pair(list->SelectionStart(), list->SelectionEnd()), std::make_pair(2, 3));
    // A row before the start makes it the new start and the end the old start: from (2, 3) a
    // shift-click at index 1 gives (1, 2).
    click(*list->MessageRows()[0]);
    EXPECT_EQ(std::make_pair(list->SelectionStart(), list->SelectionEnd()), std::make_pair(1, 2));
    EXPECT_EQ(list->SelectedRange(), std::make_pair(1, 2));
    h.window().setModifiers({});

    // The expanded group's header collapses it.
    click(*list->GroupRowsBefore()[1]);
    // Collapsing drops the selection as well as the message rows.
    EXPECT_EQ(list->SelectionStart(), -1);
    EXPECT_TRUE(list->MessageRows().empty());
    EXPECT_EQ(groupTexts(*list).size(), 3u);

    // A selection is an index checked against the store as it is now.
    list->SetSelection(3, 4);
    // After the removal the store holds four messages, so an end index of 4 is past it and
    // SelectedRange returns (-1, -1).
    Messenger::RemoveMessage(4);
    EXPECT_EQ(list->SelectedRange(), std::make_pair(-1, -1));
}

TEST_F(MessengerListsTest, ScrollRangeRoundsUpToRowsAndOnlyVisibleLinesGetRows)
{
    struct Range {
        int raw, rounded;
    } ranges[] = {{36, 36}, {37, 54}, {18, 18}, {1, 18}, {0, 1}, {-40, 1}};
    for (const Range& r : ranges)
        EXPECT_EQ(RoundedScrollRange(r.raw), r.rounded) << r.raw;

    // Twelve groups (one line each) under the header line, in a list area of 6 lines.
    std::vector<Message> messages;
    const char* names[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L"};
    for (const char* name : names)
        messages.push_back({name, "x", 1});
    // Place's bottom minus its top of 20 gives 6 + 6 * kRowHeight + 6: two 6-pixel insets around
    // six rows.
    CMessageListBox* list = messageList(messages, 20 + 6 + 6 * kRowHeight + 6);
    ASSERT_EQ(list->ListArea().height(), 6 * kRowHeight);
    // Twelve group rows plus the header line are 234 pixels; less the 108 shown that leaves 126,
    // already a whole number of rows.
    EXPECT_EQ(list->ScrollRange(), RoundedScrollRange(18 * 12 + 18 - 6 * kRowHeight));
    // Six visible lines less the header line leave room for five groups.
    EXPECT_EQ(groupTexts(*list).size(), 5u); // the header line takes the first
    EXPECT_EQ(groupTexts(*list).front(), "1 Message for A");

    list->ScrollBarStep(true, list->ScrollBar());
    EXPECT_EQ(list->ScrollPosition(), 18);
    EXPECT_EQ(groupTexts(*list).front(), "1 Message for B");
    // The second backward step finds the position already at 0 and leaves it there.
    list->ScrollBarStep(false, list->ScrollBar());
    list->ScrollBarStep(false, list->ScrollBar());
    EXPECT_EQ(list->ScrollPosition(), 0);

    // A thumb position lands on a whole row.
    list->ScrollBarMoved(50, 100, list->ScrollBar());
    // For half the thumb range this is 126 * 50 / 100 = 63, cut down to the row: 63 / 18 = 3,
    // times 18 = 54.
    EXPECT_EQ(list->ScrollPosition(), list->ScrollRange() * 50 / 100 / 18 * 18);
    EXPECT_EQ(list->ScrollPosition() % 18, 0);
    list->ScrollBarMoved(100, 100, list->ScrollBar());
    // At the thumb's end the position is the whole range, and the last group, L, is on screen.
    EXPECT_EQ(list->ScrollPosition(), list->ScrollRange());
    EXPECT_EQ(groupTexts(*list).back(), "1 Message for L");
    for (const CMessageGroupRow* row : list->GroupRowsBefore()) {
        EXPECT_GE(row->y, list->ListArea().top + kRowHeight);
        EXPECT_LE(row->y + kRowHeight, list->ListArea().bottom);
    }

    // A list that fits has a range of 1.
    CMessageListBox* small = messageList({{"A", "x", 1}});
    // One group and the header line fit in the area, so the raw range is below 1 and rounds to 1.
    EXPECT_EQ(small->ScrollRange(), 1);
}

TEST_F(MessengerListsTest, HeaderLineShowsTheStateOrTheColumnTitles)
{
    struct Case {
        const char* name;
        bool lineUp;
        int state;
        bool messages;
        std::vector<std::string> texts;
        uint16_t colour;
        uint32_t style;
        bool rows;
    } cases[] = {
        {"no line, whatever is stored", false, Messenger::kListed, true, {"Tavorn Messenger not available"}, 0x3C00, 4, false},
        {"waiting", true, Messenger::kWaiting, true, {"Waiting for messages..."}, 0x3DEF, 4, false},
        {"processing", true, Messenger::kProcessing, true, {"Processing..."}, 0x3DEF, 4, false},
        {"listed, empty", true, Messenger::kListed, false, {"You have no messages."}, 1, 4, false},
        {"listed", true, Messenger::kListed, true, {"From", "Subject", "Date"}, 0x3DEF, 0x24, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line.up = c.lineUp;
        CMessageListBox* list = messageList(c.messages ? std::vector<Message>{{"A", "x", 1}} : std::vector<Message>{});
        Messenger::SetState(c.state);
        // The rows of the last build stay while the state says nothing is listed.
        list->Redraw();
        ASSERT_EQ(list->HeaderTexts().size(), c.texts.size());
        for (size_t i = 0; i < c.texts.size(); ++i) {
            const HeaderText& t = list->HeaderTexts()[i];
            std::string shown = Narrow(t.text);
            // Column titles, style 0x24, are padded with spaces to 66 characters; trailing spaces
            // are trimmed before the text is compared.
            if (t.style == 0x24) {
                EXPECT_EQ(shown.size(), 66u);
                shown.erase(shown.find_last_not_of(' ') + 1);
            }
            EXPECT_EQ(shown, c.texts[i]);
            EXPECT_EQ(t.colour, c.colour);
            EXPECT_EQ(t.style, c.style);
        }
        // Every header text starts 2 pixels right of the column it belongs to.
        EXPECT_EQ(list->HeaderTexts()[0].x, list->FromX() + 2);
        if (c.rows) {
            EXPECT_EQ(list->HeaderTexts()[2].x, list->DateX() + 2);
        }
        if (!c.lineUp) {
            EXPECT_EQ(Messenger::State(), Messenger::kUnavailable);
        }
        delete list;
    }
}

TEST_F(MessengerListsTest, ColumnsAreComputedFromTheDateWidth)
{
    CMessageListBox* list = messageList({});
    const GumpRect area = list->ListArea();
    // The area is given in the list's own coordinates: 6 pixels in from the frame, and on the
    // right it also leaves room for the 12-pixel scroll bar.
    EXPECT_EQ(area.left, 6);
    EXPECT_EQ(area.top, 6);
    EXPECT_EQ(area.right, 380 - 12 - 6);
    EXPECT_EQ(area.bottom, 270 - 6);
    UnicodeSetStyle(2);
    // The date column is as wide as a sample date plus four spaces in style 2, so it must be wider
    // than 8 characters of the 4-wide font.
    const int dateWidth = UnicodeGetStringWidth(u"12/30/99    ");
    UnicodeRestoreStyle();
    ASSERT_GT(dateWidth, 8 * 4);
    EXPECT_EQ(list->FromX(), area.left);
    // The subject column sits halfway between the left edge and the date column.
    EXPECT_EQ(list->SubjectX(), (area.left + area.right - dateWidth) / 2);
    EXPECT_EQ(list->DateX(), area.right - dateWidth);
    EXPECT_EQ(list->ScrollBar()->x, 380 - 12);
    EXPECT_EQ(list->ScrollBar()->height, 270);
    // Given columns stay; a list too narrow for the date falls back to columns 1 and 2.
    list->Place(10, 20, 390, 290, 40, 100, 200);
    EXPECT_EQ(std::make_tuple(list->FromX(), list->SubjectX(), list->DateX()), std::make_tuple(40, 100, 200));
    // At 50 pixels the list cannot hold the date column, so the subject and date columns fall back
    // to 1 and 2.
    list->Place(10, 20, 60, 290);
    EXPECT_EQ(std::make_tuple(list->SubjectX(), list->DateX()), std::make_tuple(1, 2));
}

TEST_F(MessengerListsTest, AddressRowsShowNamesWithUnmarkedExtrasAndKeepTheSelection)
{
    // An extra starting with \x02 marks the entry: it sorts first and its extra is hidden; a
    // leading "1" is no mark, and an empty extra shows no brackets.
    Messenger::ParseAddressBook(u"<b@x> \"Bea\" (work)\r\n<c@x> \"Cal\" ()\r\n<m@x> \"Mo\" (\x02 card)\r\n<d@x> \"Di\" (1 not a mark)\r\n");
    auto* list = new CAddressListBox(window);
    // Three rows fit, so four entries leave a range of one row.
    list->Place(10, 20, 390, 20 + 6 + 3 * kRowHeight + 6);
    EXPECT_EQ(list->IsHTMLInputBox(), 1);
    std::vector<std::string> texts;
    for (const CAddressRow* row : list->Rows())
        texts.push_back(Narrow(row->box->Text()));
    EXPECT_EQ(texts, (std::vector<std::string>{"Mo", "Bea (work)", "Cal"}));
    EXPECT_EQ(list->ScrollRange(), RoundedScrollRange(4 * 18 - 3 * 18));

    click(*list->Rows()[1]);
    EXPECT_EQ(list->Selected(), 1);
    EXPECT_EQ(list->Rows()[1]->selected, 1);
    EXPECT_EQ(list->Rows()[1]->box->inverted, 1);
    EXPECT_EQ(list->Rows()[0]->selected, 0);

    list->ScrollBarStep(true, list->ScrollBar());
    ASSERT_EQ(list->Rows().size(), 3u);
    EXPECT_EQ(Narrow(list->Rows()[2]->box->Text()), "Di (1 not a mark)");
    // The selection stays with Bea's entry, now in the first visible row.
    EXPECT_EQ(list->Rows()[0]->selected, 1);

    // New data keeps the entry selected, found by its address; an entry gone is no selection.
    Messenger::ClearAddresses();
    // After a new parse the selection is found again by address, so b@x is at index 1 now; once it
    // is gone the selection is -1.
    Messenger::ParseAddressBook(u"<a@x> \"Al\" ()\r\n<b@x> \"Bea\" (work)\r\n");
    EXPECT_EQ(list->Selected(), 1);
    Messenger::ClearAddresses();
    Messenger::ParseAddressBook(u"<a@x> \"Al\" ()\r\n");
    EXPECT_EQ(list->Selected(), -1);
    EXPECT_EQ(list->SelectedAddress(), -1);
    // The scroll position is still one row, past the only entry, so no row is built.
    EXPECT_EQ(list->Rows().size(), 0u); // scrolled past the one entry
}

TEST_F(MessengerListsTest, PressesOnListsMoveTheirWindow)
{
    CMessageListBox* list = messageList({{"A", "x", 1}});
    // The header line belongs to the list itself.
    int px = 40, py = list->ListArea().top + 4;
    list->GumpToScreenCoords(px, py);
    driver.drag(px, py, px + 30, py + 10);
    driver.pass();
    EXPECT_EQ(window->x, 130);
    EXPECT_EQ(window->y, 60);
}

TEST_F(MessengerListsTest, TheClientsHostTellsOpenListsAndHasNoLineWithoutAMessageSocket)
{
    // The client's own host still redraws open lists when data arrives, but with no message socket
    // its line is down.
    messengerHostSlot().install(&MessengerWindowsHost());
    CMessageListBox* messages = messageList({{"A", "x", 1}});
    auto* addresses = new CAddressListBox(window);
    addresses->Place(10, 20, 390, 200);
    EXPECT_TRUE(addresses->Rows().empty());

    // The running client has no message socket: the list says so, and commands go nowhere.
    EXPECT_EQ(Narrow(messages->HeaderTexts()[0].text), "Tavorn Messenger not available");
    // With no socket a command goes nowhere and the call returns 0.
    EXPECT_EQ(MessengerWindowsHost().SendCommand(9, u""), 0u);

    Messenger::ParseAddressBook(u"<a@x> \"Al\" ()\r\n<b@x> \"Bo\" ()\r\n");
    ASSERT_EQ(addresses->Rows().size(), 2u);
    EXPECT_EQ(Narrow(addresses->Rows()[1]->box->Text()), "Bo");
    // The fixture's host goes back in the slot before the fixture is torn down.
    messengerHostSlot().install(&line);
}

} // namespace
