/** @file Tests of the text field core over both character types: keys, caret, scroll, fit and wrap, under the rules of either field. */
#include "client/gumps/framework/text_field_core.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int kGlyph = 6;
constexpr int kLineHeight = 8;

/** What the keys left: the text (as bytes), the caret, the first shown index and the number. */
struct Outcome {
    std::string text;
    int caret;
    int first;
    int number;
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o)
{
    return out << '"' << o.text << "\" caret " << o.caret << " first " << o.first << " number " << o.number;
}

/** The field as a core sees it: a string, every glyph kGlyph wide, lines kLineHeight tall. */
template <typename Char>
class ProbeField : public TextFieldCore<Char> {
public:
    using Core = TextFieldCore<Char>;
    // The core is given this field's first and number, and the rule set picked by eightBitRules.
    ProbeField(bool eightBitRules, int w, int h) : Core(first, number, eightBitRules ? kEightBit : kSixteenBit)
    {
        // Width and height belong to the core, so they can only be set once the base is built.
        this->width = w;
        this->height = h;
    }
    void Redraw() override {}
    // Wrap alone decides whether the core treats the field as one line or several.
    bool IsSingleLine() const override { return !set.wrap; }
    bool IsMultiLine() const override { return set.wrap; }

    // Each Char is narrowed back to a byte, which holds because every case uses only ASCII. That
    // lets one expected Outcome serve both character types.
    Outcome outcome() const { return {std::string(text.begin(), text.end()), this->caret, first, number}; }

    std::basic_string<Char> text;
    int first = 0;
    int number = 0;
    typename Core::Flags set;

protected:
    // The two rule sets differ in all four flags. The cases whose names mention 8-bit or 16-bit
    // rules show where the outcomes part.
    static constexpr typename Core::Rules kEightBit{.scrollAfterMoves = false, .digitStepsCaret = true,
                                                    .scrollBeforeFitTest = true, .keepLastShown = false};
    static constexpr typename Core::Rules kSixteenBit{.scrollAfterMoves = true, .digitStepsCaret = false,
                                                      .scrollBeforeFitTest = false, .keepLastShown = true};

    typename Core::Flags flags() const override { return set; }
    int textLength() const override { return static_cast<int>(text.size()); }
    const Char* textData() const override { return text.c_str(); }
    void insertAt(int at, Char c) override { text.insert(static_cast<size_t>(at), 1, c); }
    void eraseAt(int at) override { text.erase(static_cast<size_t>(at), 1); }
    int codeOf(uint16_t unit) const override { return unit; }
    // Only printable ASCII from space to tilde is accepted, so a letter typed into a number field
    // is refused.
    bool accepts(int code) const override { return code >= ' ' && code < 0x7F; }
    int measure(const Char*, int n) const override { return kGlyph * n; }
    int charWidth(Char) const override { return kGlyph; }
    // The probe needs ceil(length / perLine) lines, and fits only if those lines stay strictly
    // under the height. With height 20, two lines (16) fit and a third (24) does not.
    bool wrappedFits(const Char* probe, int wrapWidth) const override
    {
        const int perLine = wrapWidth / kGlyph;
        const int length = static_cast<int>(std::char_traits<Char>::length(probe));
        return (length + perLine - 1) / perLine * kLineHeight < this->height;
    }
    // Always 0, so no case here depends on where a wrapped line breaks.
    int wrapIndexAt(int, int, int) const override { return 0; }
};

struct Case {
    const char* what;
    int width, height;
    bool numbers, fit, wrap;
    int limit;
    std::string text; // the text set first, the caret at its end
    int caret;        // then the caret put here (-1: left at the end)
    std::string keys; // '<' Left, '>' Right, '^' Home, '$' End, '~' Backspace, '#' Delete
    Outcome eightBit, sixteenBit;
    int number = 0; // a number field's value first
};

// Backspace has no named constant here and is sent as code 8. Any character not listed is sent as
// its own byte.
uint16_t keyOf(char k)
{
    switch (k) {
    case '<': return kKeyLeft;
    case '>': return kKeyRight;
    case '^': return kKeyHome;
    case '$': return kKeyEnd;
    case '~': return 8;
    case '#': return kKeyDelete;
    default: return static_cast<uint8_t>(k);
    }
}

// A fresh field is built for each run, so no state leaks between cases, rule sets or character
// types.
template <typename Char>
Outcome run(const Case& c, bool eightBitRules)
{
    ProbeField<Char> f(eightBitRules, c.width, c.height);
    f.set.limit = c.limit;
    // A number field takes digits into number and clears movesCaret. Any other field moves the
    // caret as text is typed.
    f.set.numbers = f.set.takesDigits = c.numbers;
    f.set.movesCaret = !c.numbers;
    f.set.fit = c.fit;
    f.set.wrap = c.wrap;
    f.text.assign(c.text.begin(), c.text.end());
    // A caret of -1 means the end of the text.
    f.caret = c.caret >= 0 ? c.caret : static_cast<int>(c.text.size());
    f.number = c.number;
    for (char k : c.keys)
        f.OnChar(keyOf(k));
    return f.outcome();
}

// A view of width - 12 = 30 pixels shows the caret within 4 characters of the first shown one.
TEST(TextFieldCore, KeysCaretScrollFitAndWrapAreTheSameOverBothCharacterTypes)
{
    // In the digit case, "25" builds 25, 'x' is refused, and 9 would make 259, past the limit 250.
    // Backspace then leaves 2. In the last case, 1 typed after 42 gives 421.
    const Case cases[] = {
        {"typing past the view scrolls it", 42, 20, false, false, false, 100, "", -1, "abcdefgh",
         {"abcdefgh", 8, 4, 0}, {"abcdefgh", 8, 4, 0}},
        {"editing at the caret", 42, 20, false, false, false, 100, "abcd", 1, "X#~$~",
         {"ac", 2, 0, 0}, {"ac", 2, 0, 0}},
        {"a caret left of the view steps it back by 8", 42, 20, false, false, false, 100, "", -1, "abcdefghijkl<<<<<",
         {"abcdefghijkl", 7, 0, 0}, {"abcdefghijkl", 7, 0, 0}},
        {"End and Right scroll under the 16-bit rules only", 42, 20, false, false, false, 100, "abcdefgh", 0, "$^>>>>>>",
         {"abcdefgh", 6, 0, 0}, {"abcdefgh", 6, 2, 0}},
        {"the limit refuses", 42, 20, false, false, false, 3, "", -1, "abcd", {"abc", 3, 0, 0}, {"abc", 3, 0, 0}},
        {"fit refuses what would not fit and never scrolls", 42, 20, false, true, false, 100, "", -1, "abcdef",
         {"abcd", 4, 0, 0}, {"abcd", 4, 0, 0}},
        {"wrap refuses the character that makes a third line", 42, 20, false, false, true, 100, "abcdefghijk", -1, "l",
         {"abcdefghijk", 11, 8, 0}, {"abcdefghijk", 11, 0, 0}},
        {"a view narrower than a glyph keeps the last character under the 16-bit rules", 18, 20, false, false, false,
         100, "", -1, "abc", {"abc", 3, 3, 0}, {"abc", 3, 2, 0}},
        {"digits build the number up to the limit", 42, 20, true, false, false, 250, "", 0, "25x9~",
         {"", 1, 0, 2}, {"", 1, 0, 2}},
        {"a digit steps the caret under the 8-bit rules, ends it under the 16-bit ones", 42, 20, true, false, false,
         999, "", 0, "1", {"", 1, 0, 421}, {"", 3, 0, 421}, 42},
    };
    // Each case runs under both rule sets. For each rule set, char and char16_t must give the same
    // expected Outcome.
    for (const Case& c : cases) {
        for (const bool eightBitRules : {true, false}) {
            const Outcome& expected = eightBitRules ? c.eightBit : c.sixteenBit;
            const char* rules = eightBitRules ? " (8-bit rules)" : " (16-bit rules)";
            EXPECT_EQ(run<char>(c, eightBitRules), expected) << c.what << rules << ", char";
            EXPECT_EQ(run<char16_t>(c, eightBitRules), expected) << c.what << rules << ", char16_t";
        }
    }
}

} // namespace
