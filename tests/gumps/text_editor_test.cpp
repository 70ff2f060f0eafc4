/** @file Tests of the text editors: the UTF-16 editor's keys and limit, the 8-bit editor's wrapping and keys. */
#include "client/gumps/framework/input_control.h"
#include "client/gumps/framework/text_editor16.h"
#include "client/gumps/framework/text_editor8.h"

#include "client/data/font_manager.h"
#include "tests/support/font_builder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// The font test for the wide editor: only characters below 0x100 can be drawn, so 0x4E00 is
// refused.
bool latinOnly(char16_t c)
{
    return c < 0x100;
}

TEST(WideTextEditor, KeysEditAtTheCaret)
{
    using R = WideTextEditor::Result;
    struct Case {
        const char* what;
        std::u16string text;
        size_t caret;
        uint16_t key;
        std::u16string after;
        size_t caretAfter;
        R result;
    };
    const Case cases[] = {
        {"a character goes in at the caret", u"ac", 1, u'b', u"abc", 2, R::Changed},
        {"Enter is a line break in the text", u"ab", 2, 13, u"ab\r", 3, R::Changed},
        {"a character the font lacks", u"ab", 2, 0x4E00, u"ab", 2, R::None},
        {"a control code", u"ab", 2, 3, u"ab", 2, R::None},
        {"Tab does nothing", u"ab", 1, 9, u"ab", 1, R::None},
        {"Escape is reported", u"ab", 1, 27, u"ab", 1, R::Escape},
        {"Backspace deletes before the caret", u"abc", 2, 8, u"ac", 1, R::Changed},
        {"Backspace at the start", u"abc", 0, 8, u"abc", 0, R::None},
        {"Delete deletes at the caret", u"abc", 1, kKeyDelete, u"ac", 1, R::Changed},
        {"Delete at the end", u"abc", 3, kKeyDelete, u"abc", 3, R::None},
        {"Left", u"abc", 1, kKeyLeft, u"abc", 0, R::CaretMoved},
        {"Left at the start stays", u"abc", 0, kKeyLeft, u"abc", 0, R::CaretMoved},
        {"Right at the end stays", u"abc", 3, kKeyRight, u"abc", 3, R::CaretMoved},
        {"Home", u"abc", 2, kKeyHome, u"abc", 0, R::CaretMoved},
        {"Up goes to the start", u"abc", 2, kKeyUp, u"abc", 0, R::CaretMoved},
        {"End", u"abc", 0, kKeyEnd, u"abc", 3, R::CaretMoved},
        {"Down goes to the end", u"abc", 0, kKeyDown, u"abc", 3, R::CaretMoved},
        {"another special key does nothing", u"abc", 1, kSpecialKeyBase + 0x2D, u"abc", 1, R::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A limit of 255, well past the length of every case's text.
        WideTextEditor editor(255);
        editor.SetText(c.text);
        // Presses Left from wherever SetText leaves the caret until it reaches the case's column,
        // one place per press.
        for (size_t i = editor.Caret(); i > c.caret; --i)
            editor.Key(kKeyLeft, latinOnly);
        EXPECT_EQ(editor.Key(c.key, latinOnly), c.result);
        EXPECT_EQ(editor.Text(), c.after);
        EXPECT_EQ(editor.Caret(), c.caretAfter);
    }
}

TEST(WideTextEditor, TheLimitStopsTypingButNotDeleting)
{
    // Two limits, so the rule is not checked at one value only.
    for (size_t limit : {255u, 511u}) {
        WideTextEditor editor(limit);
        // The text is 20 units past the limit. SetText keeps it all, but typing is refused while
        // the text is past the limit.
        editor.SetText(std::u16string(limit + 20, u'x'));
        EXPECT_EQ(editor.Text().size(), limit + 20) << "a longer text set is kept whole";
        EXPECT_EQ(editor.Key(u'y', latinOnly), WideTextEditor::Result::None);
        // Backspace still works. limit + 20 drops to limit + 19, which is still too long to type
        // into.
        EXPECT_EQ(editor.Key(8, latinOnly), WideTextEditor::Result::Changed);
        EXPECT_EQ(editor.Key(u'y', latinOnly), WideTextEditor::Result::None) << "still past the limit";
        EXPECT_EQ(editor.Text(), std::u16string(limit + 19, u'x'));

        // At exactly the limit, a character and Enter are both refused; one Backspace makes room
        // for exactly one character.
        editor.SetText(std::u16string(limit, u'x'));
        EXPECT_EQ(editor.Key(u'y', latinOnly), WideTextEditor::Result::None);
        EXPECT_EQ(editor.Key(13, latinOnly), WideTextEditor::Result::None);
        EXPECT_EQ(editor.Text().size(), limit);
        EXPECT_EQ(editor.Key(8, latinOnly), WideTextEditor::Result::Changed);
        EXPECT_EQ(editor.Key(u'y', latinOnly), WideTextEditor::Result::Changed);
        EXPECT_EQ(editor.Text().size(), limit);
        EXPECT_EQ(editor.Text().back(), u'y');
    }
}

/** Font 9 with every character 6 pixels wide: a wrap width of 30 holds five. */
class TextEditor8Test : public ::testing::Test {
protected:
    TextEditor8Test()
    {
        // Ten font slots with only slot 9 filled, using a block font 6 pixels wide; the editors
        // below use font 9.
        std::vector<std::optional<testsupport::AsciiFontSpec>> slots(10);
        slots[9] = testsupport::blockFont(6, 12, 0);
        const std::vector<uint8_t> fonts = testsupport::buildFontsMul(slots);
        // Fonts are loaded for each test and unloaded in the destructor, so no other test sees
        // them.
        FontManager::loadFontsFrom(fonts.data(), fonts.size());
    }
    ~TextEditor8Test() override { FontManager::unloadFonts(); }
};

TEST_F(TextEditor8Test, KeysWrapSplitAndJoinLines)
{
    using Lines = std::vector<std::string>;
    using R = TextEditor8::Result;
    struct Case {
        const char* what;
        Lines lines;
        size_t line, column;
        std::u16string keys;
        Lines after;
        size_t lineAfter, columnAfter;
        R last;
    };
    // Keys as UTF-16 units: Backspace 8, Enter 13, and the special-key codes for movement.
    const char16_t bs = 8, enter = 13, left = kKeyLeft, right = kKeyRight, up = kKeyUp, down = kKeyDown;
    const char16_t home = kKeyHome, end = kKeyEnd, pgUp = TextEditor8::kKeyPageUp, pgDn = TextEditor8::kKeyPageDown;
    // Worked case: "ab cd" is 5 x 6 = 30 pixels, so typing 'e' makes 36. The last word "cde" moves
    // down, and the caret follows it to (1, 3).
    const Case cases[] = {
        {"typing past the width moves the last word down", {"ab cd"}, 0, 5, u"e", {"ab ", "cde"}, 1, 3, R::Changed},
        {"a word wider than the line is cut where the width runs out", {"abcde"}, 0, 5, u"f", {"abcde", "f"}, 1, 1, R::Changed},
        {"the pushed word goes in front of the next line", {"ab cd", "xy"}, 0, 5, u"e", {"ab ", "cdexy"}, 1, 3, R::Changed},
        {"a caret before the cut stays", {"ab cd"}, 0, 1, u"z", {"azb ", "cd"}, 0, 2, R::Changed},
        {"Backspace within a line", {"abc"}, 0, 2, std::u16string(1, bs), {"ac"}, 0, 1, R::Changed},
        {"Backspace at a line's start joins it to the line above", {"ab", "cd"}, 1, 0, std::u16string(1, bs), {"abcd"}, 0, 2,
         R::Changed},
        {"a join wider than the line wraps again", {"abc", "de f"}, 1, 0, std::u16string(1, bs), {"abcde", " f"}, 0, 3,
         R::Changed},
        {"an only line left empty leaves no lines", {"a"}, 0, 1, std::u16string(1, bs), {}, 0, 0, R::Changed},
        {"Backspace at the very start", {"ab"}, 0, 0, std::u16string(1, bs), {"ab"}, 0, 0, R::None},
        {"Enter splits at the caret", {"abcd"}, 0, 2, std::u16string(1, enter), {"ab", "cd"}, 1, 0, R::Changed},
        {"typing on the line after the last starts one", {"ab"}, 1, 0, u"x", {"ab", "x"}, 1, 1, R::Changed},
        {"a character the font cannot draw", {"ab"}, 0, 2, u"\x07", {"ab"}, 0, 2, R::None},
        {"Left at a line's start goes to the end of the one above", {"ab", "cd"}, 1, 0, std::u16string(1, left),
         {"ab", "cd"}, 0, 2, R::CaretMoved},
        {"Right at a line's end goes to the next one", {"ab", "cd"}, 0, 2, std::u16string(1, right), {"ab", "cd"}, 1, 0,
         R::CaretMoved},
        {"Up keeps the column within the line", {"a", "bcd"}, 1, 3, std::u16string(1, up), {"a", "bcd"}, 0, 1,
         R::CaretMoved},
        {"Down stops at the last line", {"ab", "cd"}, 1, 1, std::u16string(1, down), {"ab", "cd"}, 1, 1, R::CaretMoved},
        {"Home and End", {"abcd"}, 0, 2, std::u16string{home, right, end}, {"abcd"}, 0, 4, R::CaretMoved},
        {"Page Up and Page Down", {"ab", "c", "def"}, 1, 1, std::u16string{pgDn}, {"ab", "c", "def"}, 2, 1,
         R::CaretMoved},
        {"Page Up", {"ab", "c", "def"}, 2, 3, std::u16string{pgUp}, {"ab", "c", "def"}, 0, 2, R::CaretMoved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Font 9, a wrap width of 30 pixels, and a third argument of 80; the next test's 2 shows
        // that this argument limits the line count.
        TextEditor8 editor(9, 30, 80);
        // SetLines and then SetCaret put the caret where the case says before any key is pressed.
        editor.SetLines(c.lines);
        editor.SetCaret(c.line, c.column);
        R last = R::None;
        // Every key is pressed in turn, but only the last result is checked, so "Home and End"
        // ends with CaretMoved.
        for (char16_t key : c.keys)
            last = editor.Key(key);
        EXPECT_EQ(last, c.last);
        EXPECT_EQ(editor.Lines(), c.after);
        EXPECT_EQ(editor.CaretLine(), c.lineAfter);
        EXPECT_EQ(editor.CaretColumn(), c.columnAfter);
    }
}

TEST_F(TextEditor8Test, TheLineLimitDropsOrHandsOnTheOverflow)
{
    TextEditor8 editor(9, 30, 2);
    // Three lines given with a limit of 2; the third is dropped.
    editor.SetLines({"abcde", "fg hi", "never"});
    EXPECT_EQ(editor.Lines(), (std::vector<std::string>{"abcde", "fg hi"})) << "lines past the limit are not taken";
    EXPECT_EQ(editor.Key(13), TextEditor8::Result::None) << "Enter needs room for a line";
    // The caret is at the end of "fg hi" here. 'j' makes "fg hij", 36 pixels, and with no third
    // line allowed the word "hij" is dropped, leaving "fg ".
    EXPECT_EQ(editor.Key(u'j'), TextEditor8::Result::Changed);
    EXPECT_EQ(editor.Lines(), (std::vector<std::string>{"abcde", "fg "})) << "the last word is dropped";
    EXPECT_EQ(editor.CaretLine(), 1u);
    EXPECT_EQ(editor.CaretColumn(), 3u) << "the caret stays at the end of the last line";
    std::vector<std::string> pushed;
    // The hook receives whatever the last line pushes out.
    editor.SetOverflowHook([&](const std::string& rest) {
        pushed.push_back(rest);
        return true;
    });
    editor.SetCaret(0, 0);
    // 'z' at the start makes "zabcde", too wide and without a space, so 'e' is cut off and goes in
    // front of the next line. That gives "efg ", which still fits.
    editor.Key(u'z');
    EXPECT_EQ(editor.Lines(), (std::vector<std::string>{"zabcd", "efg "}));
    EXPECT_EQ(pushed, (std::vector<std::string>{})) << "the space at the end still fits";
    editor.Key(u'y');
    EXPECT_EQ(editor.Lines(), (std::vector<std::string>{"zyabc", "defg "}));
    // After 'y' and then 'x', the second line would be "cdefg ", 36 pixels; its trailing space is
    // what leaves the line and reaches the hook.
    editor.Key(u'x');
    EXPECT_EQ(editor.Lines(), (std::vector<std::string>{"zyxab", "cdefg"}));
    EXPECT_EQ(pushed, (std::vector<std::string>{" "})) << "what the last line pushes out goes to the hook";
}

} // namespace
