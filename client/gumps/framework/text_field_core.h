/** @file What the 8-bit and 16-bit text fields share: the caret, the scroll, fit and wrap, the keys and the clicks, over their character type. */
#pragma once

#include "client/core/gump_services.h"
#include "client/gumps/framework/gump.h"

#include <cstdint>
#include <string>

/** Special keys reach the typed-character slot as this base plus the virtual-key code. */
inline constexpr uint16_t kSpecialKeyBase = 0xE000;
inline constexpr uint16_t kKeyEnd = 0xE023, kKeyHome = 0xE024, kKeyLeft = 0xE025, kKeyUp = 0xE026,
                          kKeyRight = 0xE027, kKeyDown = 0xE028, kKeyDelete = 0xE02E;

/** A control's double-click and drag tracking: click state 0 none, 1 first click, 2 second click. */
struct ClickTracking {
    int moved = 0;
    int pressed = 0;
    uint32_t clickTime = 0;
    int clickState = 0;

    /** A press: the second click while the first is pending, else the first, timed now. */
    void countClick();
    /** The tick: a first click older than the system double-click time lapses (a held press becomes a move). */
    void lapseClick();
    /**
     * A drag of a list while pressed: past 4 pixels from where it was grabbed a pending first click
     * becomes a move, and the list's parent window follows the pointer.
     */
    void dragParent(CGump& list, int px, int py);
};

/**
 * A one-line or wrapped text field over characters of type Char (char for the 8-bit fonts,
 * char16_t for the Unicode ones): the text, a caret in it and the first character shown, or, in
 * a number field, a value typed digit by digit up to the limit. It edits at the caret by the
 * typed-character codes, keeps the caret shown by scrolling one character at a time, takes back
 * a character that would not fit (fit) or would wrap below the field (wrap), places the caret
 * under a click and tracks double clicks. Tab, Enter and Escape go to the parent; every kept edit
 * redraws and then calls the parent's child-changed slot (last: the parent may delete the field).
 * A field keeps its text, first shown index and number under its own names, measures in its own
 * fonts and paints itself; the rules its kind adds are given to the constructor.
 */
template <typename Char>
class TextFieldCore : public CGump, public CFocusedControl, public ClickTracking {
public:
    using String = std::basic_string<Char>;

    void OnChar(uint16_t character) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void OnMouseOver(int x, int y) override;
    void OnMouseLeave() override;
    void OnMouseTick() override;
    CFocusedControl* AsFocusedControl() override { return this; }

    void OnTypedChar(uint16_t character) override { OnChar(character); }
    bool TakesRawKeys() const override { return false; }
    void OnRawKey(uint32_t, uint32_t) override {}

    /** Paints the bitmap from the fields now. */
    virtual void Redraw() = 0;
    /** Shows a change of the text, the caret or the look: at once, or, in a field that paints lazily, when next drawn. */
    virtual void ShowChange() { Redraw(); }
    bool Focused() const;

    int hovered = 0;
    int caret = 0;

protected:
    /** Where the two kinds of field part ways; each gives its own. */
    struct Rules {
        /** End and Right scroll to keep the caret shown (else only an insertion scrolls). */
        bool scrollAfterMoves;
        /** A digit moves the caret one on, up to the digits' end (else it goes to their end). */
        bool digitStepsCaret;
        /** An insertion scrolls before it is measured for fit and wrap (else only once it is kept). */
        bool scrollBeforeFitTest;
        /** The scroll leaves the last character shown, however narrow the field. */
        bool keepLastShown;
    };
    /** The field's flags as they are now. */
    struct Flags {
        int limit = 0;
        /** A number field: digits build the number, the text stays as it is. */
        bool numbers = false;
        /** A number field that takes digits (the other number modes only show the number). */
        bool takesDigits = false;
        /** Home, Left and Right move the caret. */
        bool movesCaret = false;
        bool password = false;
        bool wrap = false;
        bool fit = false;
        /** Keys and clicks do not edit (read only, a caption). */
        bool locked = false;
        /** A click takes the keyboard focus and places the caret. */
        bool clickFocuses = false;
        /** A click asks the parent for a drop-down. */
        bool dropDown = false;
        /** A hover changes the look. */
        bool showsHover = false;
    };

    /** first: the field's first shown index; number: its number field's value. */
    TextFieldCore(int& first, int& number, Rules rules) : first_(first), number_(number), rules_(rules) {}

    virtual Flags flags() const = 0;
    virtual int textLength() const = 0;
    /** The text, terminated. */
    virtual const Char* textData() const = 0;
    virtual void insertAt(int at, Char character) = 0;
    virtual void eraseAt(int at) = 0;
    /** The field's code of a typed UTF-16 unit, or -1 when it has none. */
    virtual int codeOf(uint16_t unit) const = 0;
    /** Whether a typed code may go into the text (its glyph, the filters). */
    virtual bool accepts(int code) const = 0;
    /** The width of the first n characters of s on one line. */
    virtual int measure(const Char* s, int n) const = 0;
    virtual int charWidth(Char character) const = 0;
    /** Whether probe, wrapped at wrapWidth, stays less tall than the field. */
    virtual bool wrappedFits(const Char* probe, int wrapWidth) const = 0;
    /** The index in the text of the character under (x, y), the text wrapped at wrapWidth. */
    virtual int wrapIndexAt(int wrapWidth, int x, int y) const = 0;
    /** A click takes the keyboard focus. */
    virtual void takeFocus();
    /** A second click is let go, before the parent hears of the double click. */
    virtual void onDoubleClick() {}
    /** Puts the caret under the point: at the digits' end, at the wrapped character, or after what fits before x - 1. */
    virtual void placeCaret(int x, int y);

    /** The text as shown: the number's digits, one "*" a character for a password, or the text. */
    String shown() const;
    /** The number's digits. */
    String digits() const;
    /** The width of count characters of s from from, both held to s. */
    int shownWidth(const String& s, int from, int count) const;
    /** Backspace at the caret; true when something changed. */
    bool backspace();
    /** Inserts at the caret; false when refused (the limit, the glyph, the filters, no room left). */
    bool insert(int code);
    /** Whether the shown text with the caret's "_" after it fits (wrap: less tall than the field; else narrower than width - 6). */
    bool fits() const;
    /** Moves the first shown character on until the caret is within width - 12 of it (not in a fit field). */
    void keepCaretShown();
    /** Redraws and calls the parent's child-changed slot; the field may be gone afterwards. */
    void changed();

private:
    int& first_;
    int& number_;
    const Rules rules_;
};

extern template class TextFieldCore<char>;
extern template class TextFieldCore<char16_t>;

/** The arrow of a drop-down field not read only: art 2437 on the fields of art 2445 and 2446, else art 5009. */
void DrawDropDownArrow(GumpBitmap& bitmap, int artId, int width, int xMargin, int yMargin);
