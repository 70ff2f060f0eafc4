/** @file The text field core, made for the 8-bit and the 16-bit characters. */
#include "client/gumps/framework/text_field_core.h"

#include "client/gumps/framework/gump_drawing.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/mouse_manager.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstdlib>

// A press while a first click is pending makes it a double click; any other press starts a first
// click, timed by the platform clock.
void ClickTracking::countClick()
{
    if (clickState == 1) {
        clickState = 2;
    } else {
        clickState = 1;
        clickTime = platform::current().clock->tickCount();
    }
}

void ClickTracking::lapseClick()
{
    // The wait is the unsigned tick difference against the system double-click time; a press still
    // held when it lapses is counted as a move, so its release is not taken as a click.
    if (clickState == 1 && platform::current().clock->tickCount() - clickTime > MouseManager::DoubleClickTime()) {
        clickState = 0;
        if (pressed != 0)
            moved = 1;
    }
}

void ClickTracking::dragParent(CGump& list, int px, int py)
{
    if (pressed == 0)
        return;
    // Beyond 4 pixels from the grab point on either axis, a pending first click can no longer
    // become a double click.
    if (clickState == 1 && (std::abs(px - list.grabX) > 4 || std::abs(py - list.grabY) > 4)) {
        moved = 1;
        clickState = 0;
    }
    // The parent window moves by the pointer's offset from the grab point, and only when that
    // offset is not zero.
    if (CGump* owner = list.Parent(); owner != nullptr && (px != list.grabX || py != list.grabY))
        owner->MoveBy(px - list.grabX, py - list.grabY, owner->Parent() == nullptr, nullptr, true);
}

template <typename Char>
bool TextFieldCore<Char>::Focused() const
{
    return CGumpManager::Focus() == this;
}

// ---- The text as shown ------------------------------------------------------------------------

template <typename Char>
typename TextFieldCore<Char>::String TextFieldCore<Char>::digits() const
{
    // The decimal digits are widened one by one into the field's character type.
    const std::string decimal = std::to_string(number_);
    return String(decimal.begin(), decimal.end());
}

template <typename Char>
typename TextFieldCore<Char>::String TextFieldCore<Char>::shown() const
{
    // A number field shows its number even if it also has the password flag.
    const Flags f = flags();
    if (f.numbers)
        return digits();
    if (f.password)
        return String(static_cast<size_t>(textLength()), Char('*'));
    return String(textData(), static_cast<size_t>(textLength()));
}

template <typename Char>
int TextFieldCore<Char>::shownWidth(const String& s, int from, int count) const
{
    // Example: for a 5-character s, from 7 becomes 5 and count then becomes 0, so the width is 0
    // and measure is not called.
    const int n = static_cast<int>(s.size());
    from = std::clamp(from, 0, n);
    count = std::clamp(count, 0, n - from);
    return count > 0 ? measure(s.c_str() + from, count) : 0;
}

// ---- Editing ----------------------------------------------------------------------------------

template <typename Char>
bool TextFieldCore<Char>::backspace()
{
    // Backspace drops the number's last digit, so 123 becomes 12; the caret steps back but stays
    // at least 1, and a number of 0 reports no change.
    if (flags().numbers) {
        const int before = number_;
        number_ /= 10;
        if (caret > 1)
            --caret;
        return number_ != before;
    }
    // The caret is held to the text length before use, so a caret past the end erases the last
    // character.
    caret = std::clamp(caret, 0, textLength());
    if (caret == 0)
        return false;
    eraseAt(caret - 1);
    --caret;
    return true;
}

template <typename Char>
bool TextFieldCore<Char>::insert(int code)
{
    const Flags f = flags();
    if (f.numbers) {
        if (!f.takesDigits || code < '0' || code > '9')
            return false;
        // Taken in 64 bits: a digit past the largest limit is refused, not wrapped.
        const int64_t next = static_cast<int64_t>(number_) * 10 + (code - '0');
        // Example: with number 500 and limit 999, typing 7 makes 5007, which is refused.
        if (next > f.limit)
            return false;
        number_ = static_cast<int>(next);
        const int end = static_cast<int>(digits().size());
        caret = rules_.digitStepsCaret ? std::min(caret + 1, end) : end;
        return true;
    }
    const int length = textLength();
    // The limit counts characters, not pixels; a refused code leaves the caret where it was.
    if (length >= f.limit || !accepts(code))
        return false;
    const int at = std::clamp(caret, 0, length);
    insertAt(at, static_cast<Char>(code));
    caret = at + 1;
    // By the kind's rule the scroll runs before or after the fit test; when it runs before, a
    // refused character leaves the scroll where it moved.
    if (rules_.scrollBeforeFitTest)
        keepCaretShown();
    if ((f.wrap || f.fit) && !fits()) {
        // Taken out again as a Backspace would: the caret goes back before it.
        eraseAt(at);
        caret = at;
        return false;
    }
    if (!rules_.scrollBeforeFitTest)
        keepCaretShown();
    return true;
}

template <typename Char>
bool TextFieldCore<Char>::fits() const
{
    // The trailing "_" stands for the caret, so the text must leave room for it: in a field 100
    // wide, a one-line text must measure under 94 pixels.
    const String probe = shown() + Char('_');
    if (flags().wrap)
        return wrappedFits(probe.c_str(), width - 6);
    return measure(probe.c_str(), static_cast<int>(probe.size())) < width - 6;
}

template <typename Char>
void TextFieldCore<Char>::keepCaretShown()
{
    // A fit field never scrolls, because insert refuses what would not fit.
    if (flags().fit)
        return;
    const String s = shown();
    const int room = width - 12;
    const int last = rules_.keepLastShown ? static_cast<int>(s.size()) - 1 : caret;
    // Example: with room 88, every character 10 wide and the caret at 12, the nine characters from
    // first 3 measure 90, so first moves to 4, where eight measure 80 and the loop stops.
    while (first_ < caret && first_ < last && shownWidth(s, first_, caret - first_) >= room)
        ++first_;
}

template <typename Char>
void TextFieldCore<Char>::changed()
{
    // The parent is told last because its handler may delete this field.
    ShowChange();
    if (CGump* owner = Parent())
        owner->OnChildChanged(this);
}

// ---- Keys -------------------------------------------------------------------------------------

template <typename Char>
void TextFieldCore<Char>::OnChar(uint16_t character)
{
    const Flags f = flags();
    // A locked field ignores every key, Tab, Enter and Escape included.
    if (f.locked)
        return;
    bool edited = false;
    bool moved0 = false;
    const int length = textLength();
    switch (character) {
    // Tab, Enter and Escape go to the parent and return at once, without a redraw.
    case 9:
        if (CGump* owner = Parent())
            owner->OnChildTab();
        return;
    case 13:
        if (CGump* owner = Parent())
            owner->OnChildEnter();
        return;
    case 27:
        if (CGump* owner = Parent())
            owner->OnChildEscape();
        return;
    case 8:
        edited = backspace();
        break;
    case kKeyDelete:
        // In a number field Delete drops the last digit like Backspace; in text it steps the caret
        // over the next character and removes it with a Backspace.
        if (f.numbers) {
            edited = backspace();
        } else if (caret < length) {
            ++caret;
            edited = backspace();
        }
        break;
    case kKeyEnd:
        // A number field that only shows its number keeps its caret, yet End still counts as a
        // move and redraws.
        if (!f.numbers)
            caret = length;
        else if (f.takesDigits)
            caret = static_cast<int>(digits().size());
        if (rules_.scrollAfterMoves)
            keepCaretShown();
        moved0 = true;
        break;
    case kKeyHome:
        if (f.movesCaret) {
            caret = 0;
            // Home also scrolls back to the start at once.
            first_ = 0;
            moved0 = true;
        }
        break;
    case kKeyLeft:
        if (f.movesCaret && caret > 0) {
            --caret;
            moved0 = true;
        }
        break;
    case kKeyRight:
        if (f.movesCaret && caret < length) {
            ++caret;
            if (rules_.scrollAfterMoves)
                keepCaretShown();
            moved0 = true;
        }
        break;
    default:
        // Codes from the special-key base up to base + 255 that are not handled above are dropped
        // before codeOf sees them.
        if (character >= kSpecialKeyBase && character <= kSpecialKeyBase + 0xFF)
            return; // other special keys (arrows up and down, pages, Insert) do nothing here
        if (const int code = codeOf(character); code >= 0)
            edited = insert(code);
        break;
    }
    // A caret left of the first shown character scrolls back by 8 at a time, not below 0.
    while (caret < first_)
        first_ = std::max(first_ - 8, 0);
    // A kept edit redraws and tells the parent; a caret move only redraws.
    if (edited)
        changed();
    else if (moved0)
        ShowChange();
}

// ---- Mouse ------------------------------------------------------------------------------------

template <typename Char>
void TextFieldCore<Char>::takeFocus()
{
    CGumpManager::SetFocus(this);
}

template <typename Char>
void TextFieldCore<Char>::placeCaret(int px, int py)
{
    const Flags f = flags();
    // A click in a number field always puts the caret after the last digit.
    if (f.numbers) {
        caret = static_cast<int>(digits().size());
        return;
    }
    const int length = textLength();
    // A wrapped field finds the character through its wrap; a wrapped password field is walked as
    // one line of stars.
    if (f.wrap && !f.password) {
        caret = std::clamp(wrapIndexAt(width - 6, px, py), 0, length);
        return;
    }
    const String s = shown();
    int n = 0, reached = 0;
    // Example: with characters 6 pixels wide, first at 0 and px 14, the sums 6 and 12 stay under
    // 13 and 18 reaches it, so the caret goes to 2.
    for (size_t i = static_cast<size_t>(std::clamp(first_, 0, static_cast<int>(s.size()))); i < s.size(); ++i) {
        reached += charWidth(s[i]);
        if (reached >= px - 1)
            break;
        ++n;
    }
    caret = std::min(first_ + n, length);
}

template <typename Char>
void TextFieldCore<Char>::OnLButtonDown(int px, int py)
{
    // The reference lets the field see when the parent's press handler has deleted it, so nothing
    // afterwards touches a deleted field.
    const GumpRef<CGump> self = this;
    if (CGump* owner = Parent()) {
        owner->BringToFront(false);
        owner->OnChildPress(this);
        if (self == nullptr)
            return;
    }
    const Flags f = flags();
    // A field that neither takes focus nor drops down still counts the click, so its double click
    // reaches the parent.
    if (f.clickFocuses && !f.locked) {
        takeFocus();
        placeCaret(px, py);
        Redraw();
    } else if (f.dropDown && !f.locked) {
        if (CGump* owner = Parent())
            owner->OnDropDown(this);
        if (self == nullptr)
            return;
    }
    countClick();
    grabX = px;
    grabY = py;
    pressed = 1;
}

template <typename Char>
void TextFieldCore<Char>::OnLButtonUp(int, int)
{
    pressed = 0;
    // A drag or a lapsed held click ends the press with no double click.
    if (moved != 0) {
        moved = 0;
        clickState = 0;
    } else if (clickState == 2) {
        clickState = 0;
        // The field's own hook runs before the capture is released and the parent is told.
        onDoubleClick();
        if (MouseManager::Capture() == this)
            MouseManager::SetCapture(nullptr);
        if (CGump* owner = Parent())
            owner->OnChildDoubleClick(this);
        return;
    }
    if (MouseManager::Capture() == this)
        MouseManager::SetCapture(nullptr);
}

template <typename Char>
void TextFieldCore<Char>::OnRButtonUp(int px, int py)
{
    if (MouseManager::Capture() == this)
        MouseManager::SetCapture(nullptr);
    if (CGump* owner = Parent())
        owner->OnRButtonUp(px + x, py + y);
}

template <typename Char>
void TextFieldCore<Char>::OnMouseTick()
{
    lapseClick();
}

template <typename Char>
void TextFieldCore<Char>::OnMouseOver(int px, int py)
{
    CGump::OnMouseOver(px, py);
    // The base handler runs on every move; the hover redraw happens only on the first move over
    // the field.
    if (hovered == 0) {
        hovered = 1;
        if (flags().showsHover)
            Redraw();
    }
}

template <typename Char>
void TextFieldCore<Char>::OnMouseLeave()
{
    hovered = 0;
    if (flags().showsHover)
        Redraw();
}

// The members defined here are instantiated in this file for both character types, matching the
// extern declarations in the header.
template class TextFieldCore<char>;
template class TextFieldCore<char16_t>;

void DrawDropDownArrow(GumpBitmap& bitmap, int artId, int width, int xMargin, int yMargin)
{
    // On those two arts the arrow sits 11 or 15 pixels in from the right margin and 2 below the
    // top margin; on any other it sits 9 in at row 1, whatever the top margin.
    if (artId == 2445)
        DrawGumpArtAt(2437, bitmap, width - xMargin - 11, yMargin + 2);
    else if (artId == 2446)
        DrawGumpArtAt(2437, bitmap, width - xMargin - 15, yMargin + 2);
    else
        DrawGumpArtAt(5009, bitmap, width - xMargin - 9, 1);
}
