/** @file The 16-bit text field and the 16-bit edit list. */
#include "client/gumps/game/unicode_controls.h"

#include "client/data/hue_manager.h"
#include "client/data/unicode_font.h"
#include "client/gumps/framework/gump_drawing.h"
#include "client/gumps/framework/gump_manager.h"

#include <algorithm>

namespace {

// Only the ASCII ranges count, so in letters-and-digits mode an accented letter is refused even
// when the font has a glyph for it.
bool isAsciiLetterOrDigit(uint16_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

/** Colour 1 of a hue's ramp (never 0, which would be transparent). */
uint16_t rampColour(int hue)
{
    const HueEntry* entry = HueManager::GetHue(hue);
    // A hue the manager does not know gives 0 here, which the next line turns into colour 1.
    const uint16_t c = entry != nullptr ? entry->colors[1] : 0;
    return c != 0 ? c : uint16_t{1};
}

/** Selects a Unicode font for the scope and puts the previous one back. */
class FontScope {
public:
    // The font is clamped into the valid range, so an out-of-range font index draws in the first
    // or last font. The destructor puts the saved font back on every return path, including
    // Redraw's early returns.
    explicit FontScope(int font) : saved_(UnicodeGetFont()) { UnicodeSetFont(std::clamp(font, 0, kUnicodeFontCount - 1)); }
    ~FontScope() { UnicodeSetFont(saved_); }
    FontScope(const FontScope&) = delete;
    FontScope& operator=(const FontScope&) = delete;

private:
    int32_t saved_;
};

} // namespace

// ---- The text field ----------------------------------------------------------------------------

CUnicodeInputControlGump::CUnicodeInputControlGump(int x0, int y0, CGump* owner, int w, int h, int kind0, int limit0,
                                                   int font0, int colour0, int focusable0, int centred0,
                                                   int frameBackground0)
    : TextFieldCore(firstVisible, number, kRules)
{
    name = "InputControl gump";
    x = x0;
    y = y0;
    // Both sizes are kept between 1 and 0xFFFF, so the frame bitmap made below is never empty.
    width = std::clamp(w, 1, 0xFFFF);
    height = std::clamp(h, 1, 0xFFFF);
    // Any kind other than number or drop-down becomes a text field.
    kind = kind0 == KindNumber || kind0 == KindDropDown ? kind0 : KindText;
    // A number field's limit is its largest value, so only a negative limit is raised to 0. Other
    // kinds cut the limit to the character range; for example, 5000 becomes 1024.
    limit_ = kind == KindNumber ? std::max(limit0, 0) : std::clamp(limit0, 0, kMaxLength);
    font = font0;
    colour = colour0;
    focusable = focusable0;
    centred = centred0;
    frameBackground = frameBackground0;
    SetFrameCount(1);
    MakeFrame(0, width, height);
    Redraw();
    if (owner != nullptr)
        AttachToParent(owner);
}

CUnicodeInputControlGump::~CUnicodeInputControlGump() = default;

void CUnicodeInputControlGump::SetText(std::u16string_view value0)
{
    // A number field's limit_ is a value, not a length, so its text is cut at kMaxLength instead.
    // For example, with limit 5000 the text "123456" is kept whole.
    const size_t room = static_cast<size_t>(kind == KindNumber ? kMaxLength : limit_);
    text_.assign(value0.substr(0, std::min(value0.size(), room)));
    caret = static_cast<int>(text_.size());
    firstVisible = 0;
    Redraw();
}

// The byte goes through unsigned char, so bytes 0x80 to 0xFF become U+0080 to U+00FF rather than
// negative values. SetText then cuts the result to the field's own limit.
void CUnicodeInputControlGump::SetText8(std::string_view value0)
{
    std::u16string wide;
    const size_t n = std::min<size_t>(value0.size(), kMaxLength);
    wide.reserve(n);
    for (size_t i = 0; i < n; ++i)
        wide += static_cast<char16_t>(static_cast<unsigned char>(value0[i]));
    SetText(wide);
}

bool CUnicodeInputControlGump::HitTest(int px, int py)
{
    return visible != 0 && px >= 0 && py >= 0 && px < width && py < height;
}

void CUnicodeInputControlGump::Draw(const GumpCanvas& canvas)
{
    CGump::Draw(canvas);
}

void CUnicodeInputControlGump::Redraw()
{
    GumpBitmap* bitmap = Frame(0);
    // The frame is made again when it is missing or its size no longer matches the field.
    if (bitmap == nullptr || bitmap->width != width || bitmap->height != height)
        bitmap = MakeFrame(0, width, height);
    bitmap->clear();
    CGumpManager::AddDirty(OwnScreenRect());
    const bool focused = Focused();
    // Focus art wins over hover art, which wins over empty art. For example, a focused, hovered
    // field with both arts set shows focusArt.
    int art = artId;
    if (focused && focusArt != 0)
        art = focusArt;
    else if (hovered != 0 && hoverArt != 0)
        art = hoverArt;
    else if (text_.empty() && emptyArt != 0)
        art = emptyArt;
    // transparentBackground starts at 1, so by default no art is drawn. A negative art is also
    // skipped.
    if (transparentBackground == 0 && art >= 0) {
        if (frameBackground != 0)
            DrawGumpArtBar(art, *bitmap);
        else
            DrawGumpArtAt(art, *bitmap, 0, 0);
    }

    FontScope scope(font);
    const PixelSurface surface = BitmapSurface(*bitmap);
    // Text is clipped to the area inside the margins, but the caret is drawn against the whole
    // bitmap.
    const BlitRect clip{xMargin, yMargin, width - xMargin, height - yMargin};
    const BlitRect whole{0, 0, width, height};
    const uint16_t ink = rampColour(colour);
    const uint16_t caretInk = rampColour(kCaretHue);
    const std::u16string s = shown();
    // firstVisible is clamped so the pointer arithmetic below never passes the end of the shown
    // string.
    const int first = std::clamp(firstVisible, 0, static_cast<int>(s.size()));
    const auto caretAt = [&](int cx, int cy) { UnicodeDrawString(surface, u"_", cx, cy, caretInk, whole); };
    const int wrapWidth = width - 2 * xMargin;

    // A focused number field puts its caret after the last shown digit, not at the caret index.
    if (kind == KindNumber) {
        if (focused) {
            UnicodeDrawString(surface, s.c_str() + first, xMargin, yMargin, ink, clip);
            caretAt(xMargin + shownWidth(s, first, static_cast<int>(s.size()) - first), yMargin + 2);
        } else if (centred != 0) {
            // The centring ignores the margins. For example, width 100 and text width 40 draw at x
            // 30.
            UnicodeDrawString(surface, s.c_str(), (width - UnicodeGetStringWidth(s.c_str())) / 2, yMargin, ink, clip);
        } else {
            UnicodeDrawString(surface, s.c_str(), xMargin, yMargin, ink, clip);
        }
        return;
    }
    if (focused) {
        // A password field never wraps; it is always drawn on one line.
        if (wrap != 0 && password == 0) {
            UnicodeDrawStringWrapped(surface, wrapWidth, s.c_str() + first, xMargin, yMargin, ink, clip, false);
            int32_t cx = 0, cy = 0;
            // The caret index is taken relative to the first visible character; a caret before it
            // is placed at 0.
            UnicodeGetStringWrapEndXY(std::max(caret - first, 0), s.c_str() + first, wrapWidth, &cx, &cy);
            caretAt(xMargin + cx, yMargin + cy);
        } else {
            UnicodeDrawString(surface, s.c_str() + first, xMargin, yMargin, ink, clip);
            caretAt(xMargin + shownWidth(s, first, caret - first), yMargin);
        }
        return;
    }
    if (centred != 0) {
        const int textWidth = UnicodeGetStringWidth(s.c_str());
        // For example, with width 100 and margins 3, text 90 wide (96 < 100) is centred at x 5,
        // while text 95 wide is cut.
        if (textWidth + 2 * xMargin < width) {
            UnicodeDrawString(surface, s.c_str(), (width - textWidth) / 2, yMargin, ink, clip);
        } else {
            // Cut with an ellipsis: as many characters as leave room for "...".
            const int room = width - 2 * xMargin - UnicodeGetStringWidth(u"...");
            // This counts the longest prefix that fits. For example, if "..." is 9 wide, room is
            // 100 - 6 - 9 = 85.
            int n = 0;
            while (n < static_cast<int>(s.size()) && shownWidth(s, 0, n + 1) <= room)
                ++n;
            const std::u16string cut = s.substr(0, static_cast<size_t>(n)) + u"...";
            UnicodeDrawString(surface, cut.c_str(), xMargin, yMargin, ink, clip);
        }
        // The arrow is drawn for every centred unfocused field, whatever its kind.
        DrawDropDownArrow(*bitmap, artId, width, xMargin, yMargin);
        return;
    }
    // Unfocused wrapped text is drawn from its start, ignoring firstVisible; single-line text
    // keeps its scroll.
    if (wrap != 0 && password == 0)
        UnicodeDrawStringWrapped(surface, wrapWidth, s.c_str(), xMargin, yMargin, ink, clip, false);
    else
        UnicodeDrawString(surface, s.c_str() + first, xMargin, yMargin, ink, clip);
}

TextFieldCore<char16_t>::Flags CUnicodeInputControlGump::flags() const
{
    Flags f;
    f.limit = limit_;
    f.numbers = kind == KindNumber;
    // Number fields take digits but do not move the caret with keys.
    f.takesDigits = f.numbers;
    f.movesCaret = !f.numbers;
    f.password = password != 0;
    f.wrap = wrap != 0;
    f.fit = fit != 0;
    f.locked = captionMode != 0;
    f.clickFocuses = focusable != 0;
    f.dropDown = kind == KindDropDown;
    f.showsHover = hoverArt != 0;
    return f;
}

bool CUnicodeInputControlGump::accepts(int code) const
{
    const auto c = static_cast<char16_t>(code);
    // A space passes the glyph check in any font. Any other character needs a glyph in the current
    // font, which is why OnChar selects the field's font first.
    if (c != u' ' && !UnicodeHasGlyph(c))
        return false;
    // In letters-and-digits mode this also refuses the space.
    return lettersAndDigitsOnly == 0 || isAsciiLetterOrDigit(c);
}

int CUnicodeInputControlGump::measure(const char16_t* s, int n) const
{
    return UnicodeGetStringWidthN(n, s);
}

int CUnicodeInputControlGump::charWidth(char16_t character) const
{
    return UnicodeGetCharWidth(character);
}

bool CUnicodeInputControlGump::wrappedFits(const char16_t* probe, int wrapWidth) const
{
    int32_t widest = 0, tall = 0, third = 0;
    // Only the wrapped height is used; the text fits while it is strictly less than the field's
    // height.
    UnicodeCalcInfoWrap(probe, wrapWidth, &widest, &tall, &third);
    return tall < height;
}

int CUnicodeInputControlGump::wrapIndexAt(int wrapWidth, int px, int py) const
{
    return UnicodeGetWrapIndexAtXY(text_.c_str(), wrapWidth, px, py);
}

void CUnicodeInputControlGump::OnChar(uint16_t character)
{
    // Keys are measured in the field's font, and so is what its parent does with them.
    FontScope scope(font);
    TextFieldCore::OnChar(character);
}

void CUnicodeInputControlGump::takeFocus()
{
    // Focus is moved only when another gump holds it, so the old holder gets its focus loss first.
    // Calling this on a field that already has focus does nothing.
    if (CGumpManager::Focus() != this) {
        CGumpManager::KillFocus();
        CGumpManager::SetFocus(this);
    }
}

void CUnicodeInputControlGump::placeCaret(int px, int py)
{
    FontScope scope(font);
    // The caret position is found by measuring in the field's own font.
    TextFieldCore::placeCaret(px, py);
}

// ---- The edit list -----------------------------------------------------------------------------

template class EditListCore<char16_t>;

// The third and fourth arguments are ignored.
CUnicodeEditListGump::CUnicodeEditListGump(int x0, int y0, int, int, int backgroundArt, int rowLimit0, int rowTextLimit0)
    : EditListCore(x0, y0, backgroundArt, rowLimit0, kRowTop, kRowPitch)
{
    name = "unicode edit list gump";
    // Row text is limited the same way a field's text is.
    rowTextLimit = std::clamp(rowTextLimit0, 0, CUnicodeInputControlGump::kMaxLength);
    Redraw();
}

void CUnicodeEditListGump::Redraw()
{
    GumpBitmap* bitmap = Frame(0);
    // With no frame, nothing is painted and nothing is marked dirty.
    if (bitmap == nullptr)
        return;
    // The band art is the background art minus one.
    paintBackground(*bitmap, artId - 1, 13);
    CGumpManager::AddDirty(OwnScreenRect());
}

CUnicodeInputControlGump* CUnicodeEditListGump::makeField(int rowY)
{
    // The field has no owner here, and it is not focusable in new-row mode, so a click cannot edit
    // the "(new)" row.
    return new CUnicodeInputControlGump(rowX, rowY, nullptr, kRowWidth, kRowPitch, CUnicodeInputControlGump::KindText,
                                        rowTextLimit, kRowFont, kNormalColour, newRowMode != 0 ? 0 : 1, 0, 0);
}

void CUnicodeEditListGump::AddEntry8(std::string_view text, int value)
{
    std::u16string wide;
    const size_t n = std::min<size_t>(text.size(), CUnicodeInputControlGump::kMaxLength);
    for (size_t i = 0; i < n; ++i)
        wide += static_cast<char16_t>(static_cast<unsigned char>(text[i]));
    AddEntry(wide, value);
}

void CUnicodeEditListGump::DeleteRow(UnicodeEditListRow* r)
{
    // A row is deleted only when its field maps back to it, so a stale or foreign row pointer is
    // ignored.
    if (r != nullptr && RowOf(r->field) == r)
        deleteRow(r, rowHeight(), true);
}

void CUnicodeEditListGump::Clear()
{
    // This loop relies on deleteRow unlinking firstRow; otherwise it would never end.
    while (firstRow != nullptr)
        deleteRow(firstRow, rowHeight(), false);
    // With no rows left, the scroll goes back to the top and both arrows are hidden.
    topIndex = 0;
    scrollUpButton->visible = 0;
    scrollDownButton->visible = 0;
    Redraw();
}

void CUnicodeEditListGump::EndEditOnFocusLoss()
{
    // The selected field may already have been destroyed; its colour is restored only while it
    // still lives. The selection is dropped either way.
    if (selectedRow != nullptr && IsLiveGump(selectedRow->field)) {
        selectedRow->field->colour = savedColour;
        selectedRow->field->Redraw();
    }
    selectedRow = nullptr;
}
