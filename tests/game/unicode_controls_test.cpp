/** @file Tests of the 16-bit text field, the 16-bit edit list and the tooltip. */
#include "client/gumps/game/tooltip_gump.h"
#include "client/gumps/game/unicode_controls.h"

#include "client/core/config_store.h"
#include "client/data/gump_art.h"
#include "client/data/unicode_font.h"
#include "client/gumps/framework/button_gump.h"
#include "platform/exit/exit.h"
#include "platform/window/virtual_keys.h"
#include "tests/gumps/text_entry_fixture.h"
#include "tests/support/gump_fixtures.h"
#include "tests/support/slot_check.h"
#include "tests/support/temp_dir.h"
#include "tests/support/data_fixtures.h"
#include "tools/sample_install/write_data_files.h"

#include <memory>

namespace {

// Names this suite and the one default it relies on, "macros".
const testsupport::SuiteDefaults kUnicodeDefaults("UnicodeControlsTest", {"macros"});

using testsupport::TestImage;
using Events = std::vector<std::string>;

// Art id of the edit list's background. addArt makes it 160 by 90, and that height is what hides
// the third row in the row test.
constexpr int kListArt = 2431;

class UnicodeControlsTest : public testsupport::TextEntryTest {
protected:
    // Registers the art the tests draw. It adds the list background and the art one id below it,
    // four 10-by-10 pieces numbered 2435 to 2438, and the tooltip frame at 3000 onward.
    void addArt() override
    {
        harness.addGumpArt(kListArt, TestImage::solid(160, 90, 0x0011));
        harness.addGumpArt(kListArt - 1, TestImage::solid(160, 90, 0x0022));
        for (int i = 2435; i <= 2438; ++i)
            harness.addGumpArt(i, TestImage::solid(10, 10, static_cast<uint16_t>(i)));
        if (rightTipArt) {
            // The nine frame pieces, read row by row: 4-by-4 corners, 245-by-4 top and bottom
            // edges, 4-by-244 sides, and a 240-by-240 middle. These are the sizes the tooltip
            // accepts.
            const int sizes[9][2] = {{4, 4}, {245, 4}, {4, 4}, {4, 244}, {240, 240}, {4, 244}, {4, 4}, {245, 4}, {4, 4}};
            for (int i = 0; i < 9; ++i)
                harness.addGumpArt(3000 + i, TestImage::solid(sizes[i][0], sizes[i][1], 0x0421));
        } else {
            // A single 8-by-8 piece stands in for the whole frame. WrongTipArtTest relies on this
            // to end the client.
            harness.addGumpArt(3000, TestImage::solid(8, 8, 0x0421));
        }
    }
    void SetUp() override
    {
        TextEntryTest::SetUp();
        // The fonts are set up after the base fixture, and every glyph width the tests measure
        // comes from them.
        fonts = std::make_unique<testsupport::ScopedUnicodeFonts>(6, 10, 6);
    }
    void TearDown() override
    {
        // The fonts are released before the base fixture tears down, the reverse of SetUp.
        fonts.reset();
        TextEntryTest::TearDown();
    }

    /** A 16-bit field of w x h at (10, 10) of the window, focused, holding text with the caret at caret. */
    CUnicodeInputControlGump* field(const std::u16string& text, int caret, int limit = 10, int kind = 0, int w = 200, int h = 20)
    {
        // The field is attached to the fixture's window. Each case deletes it itself, because this
        // helper makes a new one on every call.
        auto* f = new CUnicodeInputControlGump(10, 10, window, w, h, kind, limit, 1, 902, 1, 0, 0);
        f->SetText(text);
        // The caret is set after SetText, so the case's caret holds whatever SetText left.
        f->caret = caret;
        CGumpManager::SetFocus(f);
        // take() empties the events raised while the field was built and focused. A case then
        // counts only the events its own keys raise.
        take();
        return f;
    }
    CUnicodeEditListGump* list(std::vector<std::u16string> rows, int newRowMode, int limit = 10)
    {
        // The list sits at (20, 30). Its limit caps the rows: with a limit of 3, four entries
        // leave three rows.
        auto* l = new CUnicodeEditListGump(20, 30, 0, 0, kListArt, limit, 29);
        // The mode is set before any row is added. Mode 1 is the one whose last row reads "(new)"
        // and cannot be focused.
        l->newRowMode = newRowMode;
        l->AttachToParent(window);
        for (const std::u16string& r : rows)
            l->AddEntry(r, 0);
        return l;
    }
    static std::vector<std::u16string> texts(const CUnicodeEditListGump* l)
    {
        std::vector<std::u16string> out;
        // Walks the rows as a linked list from FirstRow through next.
        for (UnicodeEditListRow* r = l->FirstRow(); r != nullptr; r = r->next)
            out.push_back(r->field->Text());
        return out;
    }
    // Returns nullptr when index runs past the last row, so a missing row fails an expectation
    // rather than the walk.
    static CUnicodeInputControlGump* row(const CUnicodeEditListGump* l, int index)
    {
        UnicodeEditListRow* r = l->FirstRow();
        for (int i = 0; i < index && r != nullptr; ++i)
            r = r->next;
        return r != nullptr ? r->field : nullptr;
    }

    // Chooses which tooltip frame addArt registers. WrongTipArtTest clears it in its constructor,
    // which runs before the fixture's setup.
    bool rightTipArt = true;
    std::unique_ptr<testsupport::ScopedUnicodeFonts> fonts;
};

TEST_F(UnicodeControlsTest, TextKeysEditAtTheCaretWithinTheLimit)
{
    struct Case {
        const char* what;
        std::u16string text;
        int caret;
        int limit;
        std::vector<uint16_t> keys;
        std::u16string after;
        int caretAfter;
        bool changed;
    };
    // Example: in "backspace before the caret", the text "abc" has the caret at 2. The 'b' goes,
    // leaving "ac" with the caret at 1, and one change event. In "home, right, end, left", the
    // caret moves 2, then 0, 1, 4, and ends at 3, with no event.
    const Case cases[] = {
        {"insert at the caret", u"ac", 1, 10, {'b'}, u"abc", 2, true},
        {"at the limit nothing changes", u"abc", 3, 3, {'d'}, u"abc", 3, false},
        {"backspace at 0 changes nothing", u"abc", 0, 10, {8}, u"abc", 0, false},
        {"backspace before the caret", u"abc", 2, 10, {8}, u"ac", 1, true},
        {"delete at the end changes nothing", u"abc", 3, 10, {kKeyDelete}, u"abc", 3, false},
        {"delete at the caret", u"abc", 1, 10, {kKeyDelete}, u"ac", 1, true},
        {"home, right, end, left", u"abcd", 2, 10, {kKeyHome, kKeyRight, kKeyEnd, kKeyLeft}, u"abcd", 3, false},
        {"right stops at the end", u"ab", 2, 10, {kKeyRight}, u"ab", 2, false},
        {"a character without a glyph is refused", u"ab", 2, 10, {0x4E00}, u"ab", 2, false},
        {"a space is taken without a glyph", u"ab", 2, 10, {' '}, u"ab ", 3, true},
        {"up and down do nothing", u"ab", 1, 10, {kKeyUp, kKeyDown}, u"ab", 1, false},
    };
    for (const Case& c : cases) {
        CUnicodeInputControlGump* f = field(c.text, c.caret, c.limit);
        for (uint16_t k : c.keys)
            f->OnChar(k);
        EXPECT_EQ(f->Text(), c.after) << c.what;
        EXPECT_EQ(f->caret, c.caretAfter) << c.what;
        // Exactly one event follows a change of text. Caret moves and refused keys raise none.
        EXPECT_EQ(take().size(), c.changed ? 1u : 0u) << c.what;
        delete f;
    }
}

TEST_F(UnicodeControlsTest, TabEnterEscapeGoToTheOwnerAndTheLettersRuleRefusesOthers)
{
    CUnicodeInputControlGump* f = field(u"", 0);
    // Tab (9), Enter (13) and Escape (27) are not typed. Each is reported to the owner as an
    // event.
    for (uint16_t k : {9, 13, 27})
        f->OnChar(k);
    EXPECT_EQ(take(), (Events{"tab", "enter", "escape"}));
    f->lettersAndDigitsOnly = 1;
    // With the letters-and-digits rule set, '-' and '!' are refused.
    for (uint16_t k : {'a', '-', '7', '!', 'Z'})
        f->OnChar(k);
    EXPECT_EQ(f->Text(), u"a7Z");
    f->captionMode = 1;
    // Caption mode refuses typing, so the text stays "a7Z".
    f->OnChar('q');
    EXPECT_EQ(f->Text(), u"a7Z");
}

TEST_F(UnicodeControlsTest, NumberFieldsRefuseADigitPastTheLimit)
{
    // For a number field, the limit is the largest value allowed, not a count of characters.
    CUnicodeInputControlGump* f = field(u"", 0, 250, CUnicodeInputControlGump::KindNumber);
    // The keys give '2' = 2, then 'x' is refused, '5' = 25, and '9' would make 259, above 250, so
    // it is refused.
    for (uint16_t k : {'2', 'x', '5', '9'})
        f->OnChar(k);
    EXPECT_EQ(f->number, 25); // 259 is past 250
    // Backspace takes off the '5', and the number follows the text back to 2.
    f->OnChar(8);
    EXPECT_EQ(f->number, 2);
    f->OnChar(kKeyDelete);
    EXPECT_EQ(f->number, 0);
}

TEST_F(UnicodeControlsTest, WrapAndFitRefuseWhatWouldNotFitAndTheViewStepsBackByEight)
{
    // The width of 'a' under the test fonts. Every field size below is worked from it.
    const int glyph = UnicodeGetCharWidth(u'a');
    ASSERT_GT(glyph, 0);
    // Fit: the text with its caret must stay narrower than width - 6.
    CUnicodeInputControlGump* fitField = field(u"", 0, 100, 0, 6 + 4 * glyph + 1);
    fitField->fit = 1;
    for (int i = 0; i < 10; ++i)
        fitField->OnChar('a');
    EXPECT_EQ(fitField->Text(), u"aaa");
    // Wrap: the wrapped text with its caret must stay less tall than the field (two lines of 18 here).
    CUnicodeInputControlGump* wrapField = field(u"", 0, 100, 0, 6 + 4 * glyph + 1, 37);
    wrapField->wrap = 1;
    for (int i = 0; i < 20; ++i)
        wrapField->OnChar(i % 4 == 3 ? ' ' : 'a');
    EXPECT_LT(wrapField->Text().size(), 20u);
    int32_t widest = 0, tall = 0, third = 0;
    // "_" plays the caret, and the text is measured at width - 6, as the field measures it.
    const std::u16string probe = wrapField->Text() + u"_";
    UnicodeCalcInfoWrap(probe.c_str(), wrapField->width - 6, &widest, &tall, &third);
    EXPECT_LT(tall, 37);

    // A long one-line text scrolls; moving the caret back before the view steps it back by 8.
    CUnicodeInputControlGump* longField = field(u"", 0, 100, 0, 12 + 5 * glyph);
    for (int i = 0; i < 30; ++i)
        longField->OnChar('b');
    EXPECT_GT(longField->firstVisible, 20);
    const int first = longField->firstVisible;
    // Putting the caret at the first visible character means the next Left moves it before the
    // view. The view then steps back by 8 rather than by one.
    longField->caret = first;
    longField->OnChar(kKeyLeft);
    EXPECT_EQ(longField->firstVisible, first - 8);
}

TEST_F(UnicodeControlsTest, AClickFocusesAndPlacesTheCaretAndADropDownAsksItsOwner)
{
    // This field is built without the helper, so it is not focused. The click has to focus it.
    auto* f = new CUnicodeInputControlGump(10, 10, window, 200, 20, 0, 20, 1, 902, 1, 0, 0);
    f->SetText(u"abcdef");
    const int glyph = UnicodeGetCharWidth(u'a');
    // A point just past two glyphs, plus the field's 2-pixel offset, places the caret after the
    // second character.
    int sx = 2 * glyph + 2, sy = 5;
    // Converts the field-relative point to screen coordinates in place.
    f->GumpToScreenCoords(sx, sy);
    driver.click(sx, sy);
    EXPECT_EQ(CGumpManager::Focus(), f);
    EXPECT_EQ(f->caret, 2);
    EXPECT_EQ(take(), (Events{"press"}));

    // A drop-down kind. Clicking it reports "press" and "drop-down" to the owner, but focus stays
    // on the first field.
    auto* drop = new CUnicodeInputControlGump(10, 40, window, 100, 20, CUnicodeInputControlGump::KindDropDown, 20, 1,
                                              902, 0, 1, 0);
    int dx = 5, dy = 5;
    drop->GumpToScreenCoords(dx, dy);
    driver.click(dx, dy);
    EXPECT_EQ(take(), (Events{"press", "drop-down"}));
    EXPECT_EQ(CGumpManager::Focus(), f);
}

TEST_F(UnicodeControlsTest, EditListRowsSitTwentyNinePixelsApartBelowSeven)
{
    // Four entries, but the limit of 3 keeps three rows.
    CUnicodeEditListGump* l = list({u"a", u"b", u"c", u"d"}, 0, 3);
    EXPECT_EQ(l->RowCount(), 3);
    std::vector<int> ys, shown;
    for (UnicodeEditListRow* r = l->FirstRow(); r != nullptr; r = r->next) {
        ys.push_back(r->field->y);
        shown.push_back(r->field->visible);
        EXPECT_EQ(r->field->width, 136);
        // Each row's field is 136 wide and takes at most 29 characters, whatever the list's own
        // limit.
        EXPECT_EQ(r->field->Limit(), 29);
    }
    // The rows sit at y = 7 + 29 * i, giving 7, 36 and 65.
    EXPECT_EQ(ys, (std::vector<int>{7, 36, 65}));
    EXPECT_EQ(shown, (std::vector<int>{1, 1, 0})); // 65 + 29 is past the 90-pixel list
    EXPECT_EQ(l->scrollDownButton->visible, 1);
    // ScrollDown moves every row up by one step of 29. The first row hides and the third comes to
    // 36.
    l->ScrollDown();
    EXPECT_EQ(row(l, 0)->visible, 0);
    EXPECT_EQ(row(l, 2)->y, 36);
    EXPECT_EQ(row(l, 2)->visible, 1);
}

TEST_F(UnicodeControlsTest, TypingFillsTheLastRowAndClearingAMiddleRowMovesTheFocusUp)
{
    CUnicodeEditListGump* l = list({u"ab", u"x", u""}, 0);
    CGumpManager::SetFocus(row(l, 2));
    // Typing into the last, empty row fills it, and a fresh empty row is added after it.
    row(l, 2)->OnChar('q');
    EXPECT_EQ(texts(l), (std::vector<std::u16string>{u"ab", u"x", u"q", u""}));
    CUnicodeInputControlGump* middle = row(l, 1);
    CGumpManager::SetFocus(middle);
    middle->caret = 1;
    // Backspace empties the middle row, which removes it. Focus moves to the row above with its
    // caret at the end ("ab" gives 2), and the rows below move up one step.
    middle->OnChar(8);
    EXPECT_EQ(texts(l), (std::vector<std::u16string>{u"ab", u"q", u""}));
    EXPECT_EQ(CGumpManager::Focus(), row(l, 0));
    EXPECT_EQ(row(l, 0)->caret, 2);
    EXPECT_EQ(row(l, 1)->y, 36);
    // A frame is drawn after a row was removed, so drawing must cope with the shortened list.
    harness.drawFrame();

    // New-row mode: the last row reads "(new)" and a click cannot edit it; Delete removes a selected row.
    CUnicodeEditListGump* names = list({u"Ann", u"(new)"}, 1);
    EXPECT_EQ(row(names, 1)->focusable, 0);
    // Pressing a row selects it and colours it as selected. The list's Delete then removes that
    // selected row.
    names->OnChildPress(row(names, 0));
    EXPECT_EQ(row(names, 0)->colour, CUnicodeEditListGump::kSelectedColour);
    names->OnChar(kKeyDelete);
    EXPECT_EQ(texts(names), (std::vector<std::u16string>{u"(new)"}));
    names->OnChildPress(row(names, 0));
    // Losing focus ends the edit: the selection is cleared and the row's normal colour returns.
    names->EndEditOnFocusLoss();
    EXPECT_EQ(names->selectedRow, nullptr);
    EXPECT_EQ(row(names, 0)->colour, CUnicodeEditListGump::kNormalColour);
}

TEST_F(UnicodeControlsTest, TheEightBitEntryWidensBytesAndIsBounded)
{
    CUnicodeEditListGump* l = list({}, 0);
    // Each byte becomes the 16-bit character of the same value, so 0xE9 becomes U+00E9. The value
    // 7 is kept on the row.
    l->AddEntry8("\xE9t\xE9", 7);
    EXPECT_EQ(texts(l), (std::vector<std::u16string>{u"\u00E9t\u00E9"}));
    EXPECT_EQ(row(l, 0)->value, 7);
    // 5000 bytes are cut to the row's 29-character limit.
    l->AddEntry8(std::string(5000, 'z'), 0);
    EXPECT_EQ(row(l, 1)->Text().size(), 29u);
}

TEST_F(UnicodeControlsTest, ATooltipIsAboutTwiceAsWideAsHighAndEmptyTextShowsNone)
{
    ToolTipFont = 1;
    int wrap = 0, w = 0, h = 0;
    // Layout fills in the wrap width and the gump's width and height. The wrap stays at least
    // twice the text height, which is h - 2.
    ASSERT_TRUE(ToolTipGump::Layout(u"Hi", wrap, w, h));
    EXPECT_GE(w, UnicodeGetStringWidth(u"Hi"));
    EXPECT_GE(wrap / (h - 2), 2);
    ASSERT_TRUE(ToolTipGump::Layout(u"one two three four five six seven eight nine ten", wrap, w, h));
    EXPECT_GE(wrap / (h - 2), 2);
    EXPECT_LT((wrap - 16) / (h - 2), 3); // it grew no further than needed
    EXPECT_GT(h - 2, kUnicodeLineHeight); // wrapped onto more than one line

    // An empty string makes no tooltip at all.
    EXPECT_EQ(WindowToolTipMaker().MakeToolTip(CUnicodeString()), nullptr);
    std::unique_ptr<CGump> tip(WindowToolTipMaker().MakeToolTip(CUnicodeString(u"Hi")));
    ASSERT_NE(tip, nullptr);
    auto* t = static_cast<ToolTipGump*>(tip.get());
    // The tooltip is 10 pixels larger than its text both ways, to leave room for the frame.
    EXPECT_EQ(tip->width, t->textWidth + 10);
    EXPECT_EQ(tip->height, t->textHeight + 10);
    EXPECT_EQ(tip->IsToolTipGump(), 1);
    EXPECT_NE(tip->Frame(0)->pixel(0, 0), 0); // the frame's corner
}

class WrongTipArtTest : public UnicodeControlsTest {
protected:
    // Setting the flag here, before setup runs, makes addArt register the one wrongly sized piece.
    WrongTipArtTest() { rightTipArt = false; }
};

TEST_F(WrongTipArtTest, WrongSizedFrameArtEndsTheClientWithCodeOne)
{
    // exitCodeOf runs the lambda and returns the code the client ended with. The message box shown
    // before that is recorded by the sandbox.
    EXPECT_EQ(testsupport::exitCodeOf([] { delete WindowToolTipMaker().MakeToolTip(CUnicodeString(u"Hi")); }), 1);
    ASSERT_EQ(harness.sandbox().boxes().count(), 1u);
    EXPECT_EQ(harness.sandbox().boxes().boxes()[0].text, "Gump Tooltip art is wrong size!");
    EXPECT_EQ(harness.sandbox().boxes().boxes()[0].caption, "ToolTipGump::ToolTipGump:");
}

TEST(SampleInstallWindowArt, TheTooltipFrameHasItsSizesAndTheOptionsWindowHasEveryArt)
{
    testsupport::TempDir dir;
    const sampleinstall::Layout layout(dir.path());
    std::string error;
    // Writes a sample install into the temporary folder. The data cache then reads art from it, so
    // the check below measures the art the install writes.
    ASSERT_TRUE(sampleinstall::writeInstallFolders(layout, error)) << error;
    ASSERT_TRUE(sampleinstall::writeDataFiles(layout, error)) << error;
    testsupport::ScopedDataCache cache(layout.install);
    EXPECT_TRUE(ToolTipGump::FrameArtIsRight());
    // The options window: its sides, frame, tabs, items, buttons, scroll bar, filter page and hue picker.
    std::vector<int> arts = {202, 203, 5000, 5001, 2151, 2152, 2153, 2154, 2430, 2431, 2433, 2434, 2440, 5031, 2310, 2311};
    // The ranges are 208 to 257 (50 ids), 2600 to 2608, 2435 to 2438, 2450 to 2455 and 2472 to
    // 2474. 233 is left out of the first range.
    for (int first : {208, 2600, 2435, 2450, 2472})
        for (int id = first; id < first + (first == 208 ? 50 : first == 2600 ? 9 : first == 2435 ? 4 : first == 2450 ? 6 : 3); ++id)
            if (id != 233) // no tab uses it
                arts.push_back(id);
    // The macro page: its key field, its four buttons and the command rows' fields and drop-down.
    for (int id : {2443, 2445, 2446, 2485})
        arts.push_back(id);
    for (int id = 2460; id <= 2471; ++id)
        arts.push_back(id);
    for (int id : arts) {
        // Both sizes start at 0, so an art the call cannot size fails the check.
        int32_t w = 0, h = 0;
        GetGumpArtSize(id, &w, &h);
        EXPECT_GT(w, 0) << id;
    }
}

} // namespace
