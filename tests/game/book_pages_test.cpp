/** @file Tests of the book's page editor: wrapping, the push and pull of lines between pages, the last page's overflow, the caret across pages. */
#include "client/gumps/game/book_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Pages = std::vector<std::vector<std::string>>;
using Caret = BookPageEditor::Caret;

// Short names for the editor's own key codes, so a case's key list reads as keys; printable
// characters go in by their own codes through typed.
constexpr uint16_t kBack = BookPageEditor::kBackspace, kEnter = BookPageEditor::kEnter, kDel = BookPageEditor::kDelete,
                   kLeft = BookPageEditor::kLeft, kRight = BookPageEditor::kRight, kDown = BookPageEditor::kDown;

// Makes one key code per byte of the text; the texts used are plain ASCII, so each code equals its
// character.
std::vector<uint16_t> typed(const std::string& text)
{
    return std::vector<uint16_t>(text.begin(), text.end());
}

// One scenario: the pages and lines per page before, where the caret is put and the keys pressed,
// then the pages, caret and changed flags expected after.
struct EditCase {
    const char* name;
    // 20 lines give the one-page cases room to grow, while 2 or 1 makes a page fill and push lines
    // to its neighbours.
    size_t pageLines;
    Pages before;
    Caret caret;
    std::vector<uint16_t> keys;
    Pages after;
    Caret caretAfter;
    /** The pages marked changed, as a string of 0 and 1. */
    std::string changed;
};

TEST(BookPageEditor, EditsWrapAndFlowBetweenPages)
{
    // Every character is 6 pixels wide: the 60-pixel wrap width holds 10.
    const std::vector<EditCase> cases = {
        {"typing wraps after the last blank", 20, {{"aaaa bbbb"}}, {0, 0, 9}, typed("cd"), {{"aaaa ", "bbbbcd"}}, {0, 1, 6}, "1"},
        {"a word longer than the line is cut where the line ends", 20, {{"aaaaaaaaaa"}}, {0, 0, 10}, typed("b"),
         {{"aaaaaaaaaa", "b"}}, {0, 1, 1}, "1"},
        {"Enter on a full page pushes its last line on, and the next page pushes on", 2, {{"a", "b"}, {"c", "d"}, {"e"}},
         {0, 0, 1}, {kEnter}, {{"a", ""}, {"b", "c"}, {"d", "e"}}, {0, 1, 0}, "111"},
        {"an Enter the full book has no room for is refused: no written line is lost", 2, {{"a", "b"}, {"c", "d"}},
         {0, 1, 1}, {kEnter}, {{"a", "b"}, {"c", "d"}}, {0, 1, 1}, "00"},
        {"Enter at the start of a page before a full last page is refused", 2, {{"a", "b"}, {"c", "d"}}, {0, 0, 0},
         {kEnter}, {{"a", "b"}, {"c", "d"}}, {0, 0, 0}, "00"},
        {"a character that would wrap a line into a full book is refused", 2, {{"a", "bbbb bbbbb"}, {"c", "d"}},
         {0, 1, 10}, typed("x"), {{"a", "bbbb bbbbb"}, {"c", "d"}}, {0, 1, 10}, "00"},
        // A server page keeps its lines as sent, wider than the page: a character typed into one wraps it into several.
        {"a character wrapping a wide line into more lines than the book has room for is refused", 2,
         {{"a", std::string(25, 'a')}, {"c"}}, {0, 1, 25}, typed("x"), {{"a", std::string(25, 'a')}, {"c"}}, {0, 1, 25}, "00"},
        {"a wide line wraps on when the pages after it have room for every piece", 2,
         {{"a", std::string(25, 'a')}, {"c"}, {}}, {0, 1, 25}, typed("x"),
         {{"a", std::string(10, 'a')}, {std::string(10, 'a'), "aaaaax"}, {"c"}}, {1, 1, 6}, "111"},
        {"a page with room takes the push of a page before it", 2, {{"a", "b"}, {"c"}}, {0, 0, 0}, {kEnter},
         {{"", "a"}, {"b", "c"}}, {0, 1, 0}, "11"},
        {"a full last page takes no new line", 2, {{"a"}, {"c", "d"}}, {1, 1, 1}, {kEnter}, {{"a"}, {"c", "d"}}, {1, 1, 1}, "00"},
        {"a joined line pulls the next page's first line back, and so on", 2, {{"a", "b"}, {"c", "d"}, {"e"}},
         {0, 1, 0}, {kBack}, {{"ab", "c"}, {"d", "e"}, {}}, {0, 0, 1}, "111"},
        {"Backspace at the top of a page joins the previous page's last line", 2, {{"a", "b"}, {"c"}}, {1, 0, 0},
         {kBack}, {{"a", "bc"}, {}}, {0, 1, 1}, "11"},
        {"a join too long for one line takes only what fits", 20, {{"aaaaaaa", "bb cccccc"}}, {0, 1, 0}, {kBack},
         {{"aaaaaaabb ", "cccccc"}}, {0, 0, 7}, "1"},
        {"Delete at a line's end joins the next line", 20, {{"ab", "cd"}}, {0, 0, 2}, {kDel}, {{"abcd"}}, {0, 0, 2}, "1"},
        {"typing at the foot of a full page carries the caret to the next", 2, {{"x", "bbbbbbb"}, {}}, {0, 1, 7},
         typed("cc dd"), {{"x", "bbbbbbbcc "}, {"dd"}}, {1, 0, 2}, "11"},
        {"a line not written yet starts with the first character typed", 20, {{"a"}}, {0, 1, 0}, typed("z"),
         {{"a", "z"}}, {0, 1, 1}, "1"},
        {"the arrows cross to the neighbouring pages without changing them", 20, {{"ab"}, {"cd"}}, {0, 1, 0},
         {kRight, kRight, kLeft, kLeft, kDown}, {{"ab"}, {"cd"}}, {0, 1, 0}, "00"},
        {"keys the editor does not know change nothing", 20, {{"ab"}}, {0, 0, 1}, {0xE070, 7}, {{"ab"}}, {0, 0, 1}, "0"},
    };
    // Each case starts on fresh pages whose changed flags are all false, so a 1 in the result can
    // only come from that case's keys.
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BookPageText> pages;
        for (const auto& lines : c.before)
            pages.push_back({lines, false});
        // The editor changes the pages vector it is given, so the results are read back from
        // pages; the width callback gives 6 pixels per byte against a 60-pixel wrap width, 10
        // characters a line.
        BookPageEditor editor(pages, [](const std::string& s) { return static_cast<int>(s.size()) * 6; }, 60, c.pageLines);
        // A caret is a page index counted from 0, a line and a column, and the case's start caret
        // is set before any key.
        editor.SetCaret(c.caret);
        for (uint16_t key : c.keys)
            editor.Key(key);
        Pages after;
        std::string changed;
        // The flags become a string in page order, first page first, to compare with the case's
        // changed text.
        for (const BookPageText& p : pages) {
            after.push_back(p.lines);
            changed += p.changed ? '1' : '0';
        }
        EXPECT_EQ(after, c.after);
        EXPECT_EQ(editor.caret(), c.caretAfter) << editor.caret().page << "," << editor.caret().line << ","
                                                << editor.caret().column;
        EXPECT_EQ(changed, c.changed);
    }
}

TEST(BookPageEditor, ALineNeverHoldsEightyCharactersWhateverItsWidth)
{
    std::vector<BookPageText> pages(1);
    // The width callback returns 0 for every text, so width never breaks a line and only the
    // character count can; 156 pixels and 20 lines leave room to spare.
    BookPageEditor editor(pages, [](const std::string&) { return 0; }, 156, 20);
    for (int i = 0; i < 80; ++i)
        editor.Key('w');
    ASSERT_EQ(pages[0].lines.size(), 2u);
    EXPECT_EQ(pages[0].lines[0].size(), 79u);
    EXPECT_EQ(pages[0].lines[1], "w");
}

TEST(BookPageEditor, AFullBookDropsOnlyItsLastPagesOverflow)
{
    // Typing on and on into a book of two one-line pages: the text stops at what the book holds.
    std::vector<BookPageText> pages(2);
    // Two pages of one line each at 10 characters a line: the book holds at most 20 characters.
    BookPageEditor editor(pages, [](const std::string& s) { return static_cast<int>(s.size()) * 6; }, 60, 1);
    for (char c : std::string("one two three four five six seven"))
        editor.Key(static_cast<uint8_t>(c));
    ASSERT_EQ(pages[0].lines.size(), 1u);
    ASSERT_EQ(pages[1].lines.size(), 1u);
    // Worked example: "one two three" is 13 characters, past 10, so the line breaks after the
    // blank before "three"; the 8 characters "one two " stay and "three" moves to page 1.
    EXPECT_EQ(pages[0].lines[0], "one two ");
    // Only a bound is checked: later words keep wrapping on the last page and what does not fit is
    // dropped, but its line never passes 10 characters.
    EXPECT_LE(pages[1].lines[0].size(), 10u);
    // The caret ends on the last page, index 1, and does not go past the book.
    EXPECT_EQ(editor.caret().page, 1u);
}

} // namespace
