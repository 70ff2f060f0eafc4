/** @file The 16-bit text controls: the text field (text, number and drop-down kinds, wrap, fit and password modes) and the editable list of such fields. */
#pragma once

#include "client/core/gump_services.h"
#include "client/gumps/framework/gump.h"
#include "client/gumps/framework/edit_list_core.h"
#include "client/gumps/framework/text_field_core.h"

#include <cstdint>
#include <string>
#include <string_view>

class CButtonGump;
class CUnicodeInputControlGump;

/** One row of a 16-bit edit list: its field and its neighbours. */
struct UnicodeEditListRow {
    CUnicodeInputControlGump* field = nullptr;
    UnicodeEditListRow* next = nullptr;
    UnicodeEditListRow* prev = nullptr;
};

/**
 * A UTF-16 text field, measured and drawn in one of the Unicode fonts. The text never holds more
 * than its limit of characters (a number field's limit is its largest value). Keys reach it
 * through the typed-character slot while it holds the keyboard focus; Tab, Enter and Escape go to
 * the parent; every kept edit redraws the field and then calls the parent's child-changed slot
 * (last, so the parent may delete the field there).
 */
class CUnicodeInputControlGump : public TextFieldCore<char16_t> {
public:
    enum Kind { KindText = 0, KindNumber = 1, KindDropDown = 2 };
    /** The longest text any field keeps, whatever limit it is given. */
    static constexpr int kMaxLength = 1024;
    static constexpr int kCaretHue = 902;

    CUnicodeInputControlGump(int x, int y, CGump* owner, int width, int height, int kind, int limit, int font,
                             int colour, int focusable, int centred, int frameBackground);
    ~CUnicodeInputControlGump() override;

    void Draw(const GumpCanvas& canvas) override;
    bool HitTest(int x, int y) override;
    void OnChar(uint16_t character) override;
    void OnFocusGained() override { Redraw(); }
    void EndEditOnFocusLoss() override { Redraw(); }
    GumpTraits Traits() const override { return {GumpKind::UnicodeInputControl, GumpFlag::InputControl}; }

    bool IsSingleLine() const override { return wrap == 0; }
    bool IsMultiLine() const override { return wrap != 0; }

    /** Paints the bitmap from the fields now. */
    void Redraw() override;

    const std::u16string& Text() const { return text_; }
    /** Replaces the text (cut to the limit), caret at its end, first visible 0; redraws. */
    void SetText(std::u16string_view value);
    /** The 8-bit form: each byte widened, at most kMaxLength of them. */
    void SetText8(std::string_view value);
    int Limit() const { return limit_; }

    bool MasksText() const override { return password != 0; }

    int focusable = 0;
    int captionMode = 0;
    int password = 0;
    int centred = 0;
    int lettersAndDigitsOnly = 0;
    int frameBackground = 0;
    int transparentBackground = 1;
    int wrap = 0;
    int fit = 0;
    int emptyArt = 0;
    int hoverArt = 0;
    int focusArt = 0;
    int xMargin = 3;
    int yMargin = 2;
    int kind = KindText;
    int number = 0;
    int firstVisible = 0;
    int font = 0;
    int colour = 0;
    /** The value a list row carries with its text (an ignore entry's serial). */
    int value = 0;
    UnicodeEditListRow* row = nullptr;

protected:
    Flags flags() const override;
    int textLength() const override { return static_cast<int>(text_.size()); }
    const char16_t* textData() const override { return text_.c_str(); }
    void insertAt(int at, char16_t character) override { text_.insert(static_cast<size_t>(at), 1, character); }
    void eraseAt(int at) override { text_.erase(static_cast<size_t>(at), 1); }
    int codeOf(uint16_t unit) const override { return unit; }
    bool accepts(int code) const override;
    int measure(const char16_t* s, int n) const override;
    int charWidth(char16_t character) const override;
    bool wrappedFits(const char16_t* probe, int wrapWidth) const override;
    int wrapIndexAt(int wrapWidth, int x, int y) const override;
    void takeFocus() override;
    void placeCaret(int x, int y) override;

private:
    /** Moves scroll too; a digit puts the caret at the digits' end; the scroll waits for the fit test. */
    static constexpr Rules kRules{.scrollAfterMoves = true, .digitStepsCaret = false, .scrollBeforeFitTest = false,
                                  .keepLastShown = true};

    std::u16string text_;
    int limit_ = 0;
};

template <>
struct EditListTypes<char16_t> {
    using Field = CUnicodeInputControlGump;
    using Row = UnicodeEditListRow;
    using Text = std::u16string_view;
    static constexpr bool kReportsEmptiedRow = false;
    static CUnicodeInputControlGump* field(const UnicodeEditListRow* row) { return row->field; }
    static int length(const CUnicodeInputControlGump* field) { return static_cast<int>(field->Text().size()); }
};

/**
 * The editable list of 16-bit rows: fields of 136 x 29 at x 10, 29 pixels apart, over a
 * background art whose band art (one less) marks the used rows. In new-row mode the list ends
 * with a "(new)" row that a click cannot edit; otherwise its last row is an empty one. A last row
 * that gets text adds a new last row; a row emptied elsewhere is deleted, and the rows after it
 * move up by the pitch (the 8-bit list's row art would leave them overlapping). Edits go to the
 * parent's child-changed slot.
 */
class CUnicodeEditListGump : public EditListCore<char16_t> {
public:
    static constexpr int kRowPitch = 29;
    static constexpr int kRowTop = 7;
    static constexpr int kRowWidth = 136;
    static constexpr int kRowFont = 1;

    CUnicodeEditListGump(int x, int y, int ignored1, int ignored2, int backgroundArt, int rowLimit, int rowTextLimit);

    /** Losing the focus: the selected row gets its saved colour back and the selection goes. */
    void EndEditOnFocusLoss() override;
    GumpTraits Traits() const override { return {GumpKind::UnicodeEditList}; }

    /** Adds a row at the end; nothing at the row limit. */
    void AddEntry(std::u16string_view text, int value) { addEntry(text, value); }
    /** The 8-bit form: the text widened (at most CUnicodeInputControlGump::kMaxLength bytes). */
    void AddEntry8(std::string_view text, int value);
    void DeleteRow(UnicodeEditListRow* row);
    /** Deletes every row. */
    void Clear();
    void Redraw() override;

protected:
    /** A field a click focuses, except in new-row mode. */
    CUnicodeInputControlGump* makeField(int y) override;
};

extern template class EditListCore<char16_t>;
