/** @file Tests of the book window through the window procedure: the page requests and turns, the corners, writing in a whole book and what is sent back, read-only books, the page cap. */
#include "client/gumps/game/book_gump.h"

#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/input_control.h"
#include "tests/support/gump_harness.h"
#include "tests/support/slot_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Constructed at namespace scope, so it exists before any test of the BookWindow suite runs.
const testsupport::SuiteDefaults kBookDefaults("BookWindow", {"world sounds"});

using testsupport::GumpEventDriver;
using testsupport::GumpHarness;
using testsupport::TestImage;
using Bytes = std::vector<uint8_t>;

// The book's serial: page requests and page packets carry it at byte 3, header packets at byte 1.
constexpr uint32_t kBook = 0x40000200;
// Two distinct solid colours, so one frame pixel tells book art from corner art.
constexpr uint16_t kBookColour = 0x0210, kCornerColour = 0x7C00;
// A click 5 pixels in from the left or right edge, at y 5, falls inside the 20-pixel previous or
// next corner.
constexpr int kBookWidth = 400, kBookHeight = 230, kCorner = 20;

// Reads the four bytes at at to at+3 as a big-endian number; the caller keeps them inside the
// packet.
uint32_t be32(const Bytes& p, size_t at)
{
    return static_cast<uint32_t>(p[at] << 24 | p[at + 1] << 16 | p[at + 2] << 8 | p[at + 3]);
}
uint16_t be16(const Bytes& p, size_t at)
{
    return static_cast<uint16_t>(p[at] << 8 | p[at + 1]);
}

/** The lines of an edited-page packet (0x66, one page). */
std::vector<std::string> linesOf(const Bytes& p)
{
    std::vector<std::string> lines;
    // Lines start at byte 13, after the id at 0, the length at 1, the serial at 3, the page count
    // at 7, the page number at 9 and the line count at 11.
    size_t at = 13;
    // Reads as many lines as the count at byte 11 announces; if the bytes run out first, each
    // remaining line comes back empty.
    for (uint16_t i = 0; i < be16(p, 11); ++i) {
        std::string line;
        while (at < p.size() && p[at] != 0)
            line.push_back(static_cast<char>(p[at++]));
        // Steps past the 0 byte that ends the line.
        ++at;
        lines.push_back(line);
    }
    return lines;
}

class BookWindow : public ::testing::Test {
protected:
    BookWindow()
    {
        // The book art fixes the window at 400 by 230; both corners share one colour and are told
        // apart only by where they are drawn.
        h.addGumpArt(CBookGump::kBookArt, TestImage::solid(kBookWidth, kBookHeight, kBookColour));
        h.addGumpArt(CBookGump::kPreviousArt, TestImage::solid(kCorner, kCorner, kCornerColour));
        h.addGumpArt(CBookGump::kNextArt, TestImage::solid(kCorner, kCorner, kCornerColour));
        h.addCursorArt(8, 8, 0, 0);
        // 6 x 12 characters: lines wrap at 26 characters and a page holds 14 lines.
        h.useFixedWidthFonts(6, 12, 10);
        h.start();
    }
    ~BookWindow() override
    {
        // Reads First() again after every delete and stops when it is null, so it relies on
        // deleting a window removing it from the manager's list, and no window is left for the
        // next test.
        for (CGump* g = CGumpManager::First(); g != nullptr; g = CGumpManager::First())
            delete g;
    }

    /** The page requests sent, as page numbers. */
    std::vector<int> requests()
    {
        std::vector<int> out;
        for (const Bytes& p : h.packets().packets)
            if (p[0] == 0x66 && p.size() == 13 && be16(p, 11) == 0xFFFF) {
                EXPECT_EQ(be32(p, 3), kBook);
                EXPECT_EQ(be16(p, 7), 1);
                out.push_back(be16(p, 9));
            }
        // Clears every recorded packet, not only the requests, so each call reports just what was
        // sent since the last one, and sent() no longer sees the older packets.
        h.packets().packets.clear();
        return out;
    }
    // Unlike requests(), leaves the recorded packets in place.
    std::vector<Bytes> sent(uint8_t id)
    {
        std::vector<Bytes> out;
        for (const Bytes& p : h.packets().packets)
            if (p[0] == id)
                out.push_back(p);
        return out;
    }
    void singleClick(int x, int y)
    {
        d.click(x, y);
        // Lets 600 ms pass so that a following click is not joined with this one.
        d.pass(600);
    }
    void doubleClick(int x, int y)
    {
        d.click(x, y);
        d.click(x, y);
        d.pass(600);
    }
    void type(const std::string& text)
    {
        for (char c : text)
            d.typeChar(static_cast<uint8_t>(c));
    }

    GumpHarness h;
    GumpEventDriver d{h};
};

TEST_F(BookWindow, ABookReadOnDemandAsksForThePagesItShowsOnEveryTurn)
{
    // With the last two flags false the book is read on demand: it asks for the pages it shows.
    OpenBookGump(kBook, "Tales", "Ann", 4, false, false);
    CBookGump* book = FindBookGump(kBook);
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(requests(), std::vector<int>{1}) << "the title page shows page 1 at its right";

    // current is the left page of the pair shown after the click, 0 for the title page; asked
    // holds the page numbers requested by that click.
    struct Turn {
        const char* what;
        bool doubleClick;
        bool next;
        int current;
        std::vector<int> asked;
    };
    const std::vector<Turn> turns = {
        {"back from the title page changes nothing", false, false, 0, {}},
        {"next", false, true, 2, {2, 3}},
        {"next, onto a pair without its right page", false, true, 4, {4}},
        {"past the last page changes nothing", false, true, 4, {}},
        {"previous", false, false, 2, {2, 3}},
        {"a double click on the left corner goes to the title page", true, false, 0, {1}},
        {"a double click on the right corner goes to the last pair", true, true, 4, {4}},
    };
    for (const Turn& t : turns) {
        SCOPED_TRACE(t.what);
        const int x = t.next ? kBookWidth - 5 : 5;
        t.doubleClick ? doubleClick(x, 5) : singleClick(x, 5);
        EXPECT_EQ(book->currentPage(), t.current);
        // requests() also clears the packets, so each turn is checked against only its own
        // requests.
        EXPECT_EQ(requests(), t.asked);
    }
    // The last turn left pair 4 shown, where the title field is hidden.
    EXPECT_EQ(book->titleField()->visible, 0) << "the fields belong to the title page";

    // Pages arrive for the pair shown; others are dropped, fewer than 20 lines leave the rest empty.
    FillBookPage(kBook, 4, {"four", "more"});
    // Page 2 is not in the pair shown, so it is dropped and not kept for later.
    FillBookPage(kBook, 2, {"two"});
    ASSERT_NE(book->leftPage(), nullptr);
    EXPECT_EQ(book->leftPage()->lines, (std::vector<std::string>{"four", "more"}));
    EXPECT_EQ(book->rightPage(), nullptr) << "page 5 does not exist";
    // A second page 4 replaces the first: "more" does not remain.
    FillBookPage(kBook, 4, {"once"});
    EXPECT_EQ(book->leftPage()->lines, std::vector<std::string>{"once"});
    // Turns back to pages 2 and 3; the page 2 sent earlier was dropped, so page 2 stays empty
    // until it arrives again.
    singleClick(5, 5);
    EXPECT_TRUE(book->leftPage()->lines.empty()) << "a turn empties the two pages until they arrive";
    EXPECT_TRUE(sent(0x93).empty()) << "a read-only book sends nothing back";
}

TEST_F(BookWindow, TheCornersAreDrawnOnlyWhereThereIsATurn)
{
    // Three pages: the title spread with page 1, then 2 and 3 as the last pair.
    OpenBookGump(kBook, "Tales", "Ann", 3, false, false);
    // The frame shows the pointer too: it stands away from the corners looked at.
    d.move(kBookWidth / 2, kBookHeight - 10);
    // Pixels 5 in from the top corners show the corner art where a turn exists, and the book art
    // otherwise.
    h.drawFrame();
    EXPECT_EQ(h.framePixel(5, 5), kBookColour) << "no previous corner on the title page";
    EXPECT_EQ(h.framePixel(kBookWidth - 5, 5), kCornerColour);
    singleClick(kBookWidth - 5, 5);
    // The pointer is moved clear of the corners again before the second frame is drawn.
    d.move(kBookWidth / 2, kBookHeight - 10);
    h.drawFrame();
    EXPECT_EQ(h.framePixel(5, 5), kCornerColour);
    EXPECT_EQ(h.framePixel(kBookWidth - 5, 5), kBookColour) << "pages 2 and 3 are the last";
}

TEST_F(BookWindow, AWholeWritableBookIsWrittenInAndSendsOnlyWhatChanged)
{
    // Both flags true: a whole, writable book that gets every page without asking and keeps them
    // all.
    OpenBookGump(kBook, "Notes", "Me", 4, true, true);
    CBookGump* book = FindBookGump(kBook);
    ASSERT_NE(book, nullptr);
    EXPECT_TRUE(requests().empty()) << "a whole book asks for nothing";
    FillBookPage(kBook, 1, {"first"});
    FillBookPage(kBook, 3, {"third"});
    EXPECT_EQ(book->page(3)->lines, std::vector<std::string>{"third"}) << "a whole book keeps every page";

    // A press at the end of page 1's first line (right page of the title spread) takes the focus.
    d.click(224 + 6 * 5 + 2, 32 + 3);
    ASSERT_EQ(CGumpManager::Focus(), book);
    // The caret's page is an index from 0, so book page 1 is 0; the press lands 2 pixels past the
    // fifth 6-pixel character, so column 5 is just past "first".
    EXPECT_EQ(book->caret(), (BookPageEditor::Caret{0, 0, 5}));
    type(" line");
    // 13 is Enter, which splits the line at the caret.
    d.typeChar(13);
    type("next");
    EXPECT_EQ(book->page(1)->lines, (std::vector<std::string>{"first line", "next"}));
    EXPECT_TRUE(sent(0x66).empty()) << "nothing goes before a turn or the close";
    // Lets time pass so the coming corner click is not read as a double click with the text press.
    d.pass(600);

    singleClick(kBookWidth - 5, 5);
    EXPECT_EQ(book->currentPage(), 2);
    const std::vector<Bytes> pages = sent(0x66);
    ASSERT_EQ(pages.size(), 1u) << "only the changed page";
    // Bytes 1 and 2 hold the packet's whole length.
    EXPECT_EQ(be16(pages[0], 1), pages[0].size());
    EXPECT_EQ(be32(pages[0], 3), kBook);
    EXPECT_EQ(be16(pages[0], 7), 1);
    // Byte 9 is the page number: only page 1 was edited.
    EXPECT_EQ(be16(pages[0], 9), 1);
    EXPECT_EQ(linesOf(pages[0]), (std::vector<std::string>{"first line", "next"}));
    EXPECT_TRUE(sent(0x93).empty()) << "the header did not change";
    h.packets().packets.clear();

    // Writing past a full page carries the text, and the caret, onto the next page, which is turned to.
    d.click(224 + 2, 32 + 3); // page 3's first line
    ASSERT_EQ(CGumpManager::Focus(), book);
    ASSERT_EQ(book->caret(), (BookPageEditor::Caret{2, 0, 0}));
    // room is the page's line count, 14 with these fonts.
    const size_t room = book->pageLines();
    // room - 1 Enters at the start of page 3 put that many empty lines before "third", which ends
    // on the page's last line.
    for (size_t i = 1; i < room; ++i)
        d.typeChar(13);
    ASSERT_EQ(book->page(3)->lines.size(), room);
    // One more Enter on the full page: the empty line stays, and "third", split off with the
    // caret, is pushed to page 4.
    d.typeChar(13);
    EXPECT_EQ(book->page(3)->lines.size(), room);
    EXPECT_EQ(book->page(4)->lines, std::vector<std::string>{"third"}) << "the pushed line heads page 4";
    EXPECT_EQ(book->caret(), (BookPageEditor::Caret{3, 0, 0}));
    EXPECT_EQ(book->currentPage(), 4) << "the book turned to the caret";
    const std::vector<Bytes> turned = sent(0x66);
    ASSERT_EQ(turned.size(), 2u) << "the turn sent pages 3 and 4";
    EXPECT_EQ(be16(turned[0], 9), 3);
    // Page 3 is sent as room empty lines, page 4 with the pushed line.
    EXPECT_EQ(linesOf(turned[0]), std::vector<std::string>(room, ""));
    EXPECT_EQ(be16(turned[1], 9), 4);
    EXPECT_EQ(linesOf(turned[1]), std::vector<std::string>{"third"});
}

TEST_F(BookWindow, ChangingOnlyTheTitleSendsTheHeaderAlone)
{
    OpenBookGump(kBook, "Notes", "Me", 2, true, true);
    CBookGump* book = FindBookGump(kBook);
    ASSERT_NE(book, nullptr);
    // A press inside the title field on the title page.
    d.click(38 + 40, 62 + 2);
    ASSERT_EQ(CGumpManager::Focus(), book->titleField());
    type("!");
    EXPECT_TRUE(book->headerChanged());
    // A right click closes the book; pass() lets the close finish, and closing sends what changed.
    d.rightClick(300, 120);
    d.pass();
    EXPECT_EQ(FindBookGump(kBook), nullptr);
    EXPECT_TRUE(sent(0x66).empty());
    const std::vector<Bytes> headers = sent(0x93);
    ASSERT_EQ(headers.size(), 1u);
    // 99 bytes: the id, the serial at 1, four zero bytes at 5, a 60-byte title from 9 and a
    // 30-byte author from 69.
    ASSERT_EQ(headers[0].size(), 99u);
    EXPECT_EQ(be32(headers[0], 1), kBook);
    EXPECT_EQ(Bytes(headers[0].begin() + 5, headers[0].begin() + 9), Bytes(4, 0));
    // Read as C strings: each field ends at its first 0 byte.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&headers[0][9])), "Notes!");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&headers[0][69])), "Me");
}

TEST_F(BookWindow, WritingInTheOpenBookIsSentBeforeTheServersCopyReplacesIt)
{
    OpenBookGump(kBook, "Notes", "Me", 2, true, true);
    CBookGump* book = FindBookGump(kBook);
    ASSERT_NE(book, nullptr);
    // The server's copy of both pages; page 2 is never touched.
    FillBookPage(kBook, 1, {"Write here."});
    FillBookPage(kBook, 2, {"blank"});
    d.click(38 + 40, 62 + 2);
    type("!");
    // The press lands 2 pixels past the 11th character of "Write here.", at the end of the line.
    d.click(224 + 6 * 11 + 2, 32 + 3); // the end of page 1's line
    ASSERT_EQ(CGumpManager::Focus(), book);
    type(" Mine");
    ASSERT_TRUE(sent(0x66).empty());

    // The book is used again: the server sends its header and pages as it holds them.
    OpenBookGump(kBook, "Notes", "Me", 2, true, true);
    FillBookPage(kBook, 1, {"Write here."});
    FillBookPage(kBook, 2, {"blank"});
    // Reopening sends the edited title and the edited page before they are replaced.
    const std::vector<Bytes> headers = sent(0x93);
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&headers[0][9])), "Notes!");
    const std::vector<Bytes> pages = sent(0x66);
    ASSERT_EQ(pages.size(), 1u) << "the page written in, not the one untouched";
    EXPECT_EQ(be16(pages[0], 9), 1);
    EXPECT_EQ(linesOf(pages[0]), std::vector<std::string>{"Write here. Mine"});
    // After sending, the window shows the server's text and title, without the edits.
    EXPECT_EQ(book->page(1)->lines, std::vector<std::string>{"Write here."}) << "then the server's copy is shown";
    EXPECT_EQ(book->titleField()->Text(), "Notes");

    // Sent once: closing the book sends nothing more.
    h.packets().packets.clear();
    // The edits went out with the reopening, so deleting the book sends nothing more.
    delete book;
    EXPECT_TRUE(sent(0x66).empty());
    EXPECT_TRUE(sent(0x93).empty());
}

TEST_F(BookWindow, AReadOnlyBookShowsItsHeaderButTakesNoWriting)
{
    // Whole but not writable: the header shows in read-only fields and no page can be edited.
    OpenBookGump(kBook, "Law", "Court", 2, true, false);
    CBookGump* book = FindBookGump(kBook);
    ASSERT_NE(book, nullptr);
    FillBookPage(kBook, 1, {"text"});
    EXPECT_EQ(book->titleField()->Text(), "Law");
    EXPECT_EQ(book->authorField()->Text(), "Court");
    EXPECT_EQ(book->titleField()->readOnly, 1);
    d.click(224 + 2, 32 + 3);
    // The press does not give the book the keyboard, so the keys that follow go elsewhere.
    EXPECT_NE(CGumpManager::Focus(), book);
    testsupport::ExpectDefaults({"input line"}); // what is typed goes to the speech line
    type("xyz");
    d.typeChar(13);
    EXPECT_EQ(book->page(1)->lines, std::vector<std::string>{"text"});
    delete book;
    // Nothing at all is sent: no header, no pages, and, the book being whole, no requests.
    EXPECT_TRUE(h.packets().packets.empty());
}

TEST_F(BookWindow, ASecondHeaderRetitlesTheOpenBookAndPageCountsAreCapped)
{
    // A count of 60000 pages is capped to kMostPages.
    OpenBookGump(kBook, "Old", "A", 60000, true, true);
    // A second header for the same serial updates the open book instead of opening another.
    OpenBookGump(kBook, "New", "B", 2, true, true);
    int books = 0;
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        books += g->IsBookGump();
    EXPECT_EQ(books, 1);
    CBookGump* book = FindBookGump(kBook);
    EXPECT_EQ(book->title(), "New");
    EXPECT_EQ(book->titleField()->Text(), "New");
    // The second header's count of 2 does not replace the capped count of the first.
    EXPECT_EQ(book->pageCount(), CBookGump::kMostPages);
    // Page numbers run from 1 to kMostPages; kMostPages + 1 and 0 are dropped.
    FillBookPage(kBook, CBookGump::kMostPages, {"last"});
    FillBookPage(kBook, CBookGump::kMostPages + 1, {"past"});
    FillBookPage(kBook, 0, {"none"});
    EXPECT_EQ(book->page(CBookGump::kMostPages)->lines, std::vector<std::string>{"last"});
    EXPECT_EQ(book->page(CBookGump::kMostPages + 1), nullptr);
}

} // namespace

namespace {

// A title typed past the first line wraps onto the second; a character that would start a third is
// refused, Enter adds nothing, and the header sent holds what the field shows.
TEST_F(BookWindow, ALongTitleTypedFillsTwoLinesAndIsSentAsShown)
{
    OpenBookGump(kBook, "", "Me", 2, true, true);
    CBookGump* book = FindBookGump(kBook);
    ASSERT_NE(book, nullptr);
    d.click(38 + 40, 62 + 2);
    ASSERT_EQ(CGumpManager::Focus(), book->titleField());
    // 71 characters against two lines of at most 26 each: more than fits, so some must be refused.
    type(std::string(30, 'a') + " " + std::string(40, 'b'));
    // Enter is typed last to show that it adds no line break to the title.
    d.typeChar(13);
    const std::string title = book->titleField()->Text();
    EXPECT_GT(title.size(), 26u) << "the second line takes characters";
    EXPECT_LE(title.size(), 52u) << "no third line";
    EXPECT_EQ(title.find('\n'), std::string::npos);
    EXPECT_EQ(title.find('\r'), std::string::npos);
    d.rightClick(300, 120);
    d.pass();
    const std::vector<Bytes> headers = sent(0x93);
    ASSERT_EQ(headers.size(), 1u);
    // The header's title, read from byte 9, is exactly the field's text.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&headers[0][9])), title);
}

} // namespace
