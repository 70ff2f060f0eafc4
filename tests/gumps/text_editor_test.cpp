/** @file Tests of the text editors: the UTF-16 editor's keys and limit. */
#include "client/gumps/framework/input_control.h"
#include "client/gumps/framework/text_editor16.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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
        WideTextEditor editor(255);
        editor.SetText(c.text);
        for (size_t i = editor.Caret(); i > c.caret; --i)
            editor.Key(kKeyLeft, latinOnly);
        EXPECT_EQ(editor.Key(c.key, latinOnly), c.result);
        EXPECT_EQ(editor.Text(), c.after);
        EXPECT_EQ(editor.Caret(), c.caretAfter);
    }
}

TEST(WideTextEditor, TheLimitStopsTypingButNotDeleting)
{
    for (size_t limit : {255u, 511u}) {
        WideTextEditor editor(limit);
        editor.SetText(std::u16string(limit + 20, u'x'));
        EXPECT_EQ(editor.Text().size(), limit) << "a longer text is cut";
        EXPECT_EQ(editor.Key(u'y', latinOnly), WideTextEditor::Result::None);
        EXPECT_EQ(editor.Key(13, latinOnly), WideTextEditor::Result::None);
        EXPECT_EQ(editor.Text().size(), limit);
        EXPECT_EQ(editor.Key(8, latinOnly), WideTextEditor::Result::Changed);
        EXPECT_EQ(editor.Key(u'y', latinOnly), WideTextEditor::Result::Changed);
        EXPECT_EQ(editor.Text().size(), limit);
        EXPECT_EQ(editor.Text().back(), u'y');
    }
}

} // namespace
