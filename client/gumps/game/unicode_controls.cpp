/** @file The 16-bit text field and the 16-bit edit list. */
#include "client/gumps/game/unicode_controls.h"

#include "client/data/hue_manager.h"
#include "client/data/unicode_font.h"
#include "client/gumps/framework/art_frame.h"
#include "client/gumps/framework/button_gump.h"
#include "client/gumps/framework/gump_drawing.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/input_control.h"
#include "client/gumps/framework/mouse_manager.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstdlib>

namespace {

uint32_t now()
{
    return platform::current().clock->tickCount();
}

bool isAsciiLetterOrDigit(uint16_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

/** Colour 1 of a hue's ramp (never 0, which would be transparent). */
uint16_t rampColour(int hue)
{
    const HueEntry* entry = HueManager::GetHue(hue);
    const uint16_t c = entry != nullptr ? entry->colors[1] : 0;
    return c != 0 ? c : uint16_t{1};
}

/** Selects a Unicode font for the scope and puts the previous one back. */
class FontScope {
public:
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
    width = std::clamp(w, 1, 0xFFFF);
    height = std::clamp(h, 1, 0xFFFF);
    kind = kind0 == KindNumber || kind0 == KindDropDown ? kind0 : KindText;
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
    const size_t room = static_cast<size_t>(kind == KindNumber ? kMaxLength : limit_);
    text_.assign(value0.substr(0, std::min(value0.size(), room)));
    caret = static_cast<int>(text_.size());
    firstVisible = 0;
    Redraw();
}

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
    if (bitmap == nullptr || bitmap->width != width || bitmap->height != height)
        bitmap = MakeFrame(0, width, height);
    bitmap->clear();
    CGumpManager::AddDirty(OwnScreenRect());
    const bool focused = Focused();
    int art = artId;
    if (focused && focusArt != 0)
        art = focusArt;
    else if (hovered != 0 && hoverArt != 0)
        art = hoverArt;
    else if (text_.empty() && emptyArt != 0)
        art = emptyArt;
    if (transparentBackground == 0 && art >= 0) {
        if (frameBackground != 0)
            DrawGumpArtBar(art, *bitmap);
        else
            DrawGumpArtAt(art, *bitmap, 0, 0);
    }

    FontScope scope(font);
    const PixelSurface surface = BitmapSurface(*bitmap);
    const BlitRect clip{xMargin, yMargin, width - xMargin, height - yMargin};
    const BlitRect whole{0, 0, width, height};
    const uint16_t ink = rampColour(colour);
    const uint16_t caretInk = rampColour(kCaretHue);
    const std::u16string s = shown();
    const int first = std::clamp(firstVisible, 0, static_cast<int>(s.size()));
    const auto caretAt = [&](int cx, int cy) { UnicodeDrawString(surface, u"_", cx, cy, caretInk, whole); };
    const int wrapWidth = width - 2 * xMargin;

    if (kind == KindNumber) {
        if (focused) {
            UnicodeDrawString(surface, s.c_str() + first, xMargin, yMargin, ink, clip);
            caretAt(xMargin + shownWidth(s, first, static_cast<int>(s.size()) - first), yMargin + 2);
        } else if (centred != 0) {
            UnicodeDrawString(surface, s.c_str(), (width - UnicodeGetStringWidth(s.c_str())) / 2, yMargin, ink, clip);
        } else {
            UnicodeDrawString(surface, s.c_str(), xMargin, yMargin, ink, clip);
        }
        return;
    }
    if (focused) {
        if (wrap != 0 && password == 0) {
            UnicodeDrawStringWrapped(surface, wrapWidth, s.c_str() + first, xMargin, yMargin, ink, clip, false);
            int32_t cx = 0, cy = 0;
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
        if (textWidth + 2 * xMargin < width) {
            UnicodeDrawString(surface, s.c_str(), (width - textWidth) / 2, yMargin, ink, clip);
        } else {
            // Cut with an ellipsis: as many characters as leave room for "...".
            const int room = width - 2 * xMargin - UnicodeGetStringWidth(u"...");
            int n = 0;
            while (n < static_cast<int>(s.size()) && shownWidth(s, 0, n + 1) <= room)
                ++n;
            const std::u16string cut = s.substr(0, static_cast<size_t>(n)) + u"...";
            UnicodeDrawString(surface, cut.c_str(), xMargin, yMargin, ink, clip);
        }
        DrawDropDownArrow(*bitmap, artId, width, xMargin, yMargin);
        return;
    }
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
    if (c != u' ' && !UnicodeHasGlyph(c))
        return false;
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
    if (CGumpManager::Focus() != this) {
        CGumpManager::KillFocus();
        CGumpManager::SetFocus(this);
    }
}

void CUnicodeInputControlGump::placeCaret(int px, int py)
{
    FontScope scope(font);
    TextFieldCore::placeCaret(px, py);
}

// ---- The edit list -----------------------------------------------------------------------------

CUnicodeEditListGump::CUnicodeEditListGump(int x0, int y0, int, int, int backgroundArt, int rowLimit0, int rowTextLimit0)
{
    name = "unicode edit list gump";
    x = x0;
    y = y0;
    artId = backgroundArt;
    rowLimit = std::max(rowLimit0, 0);
    rowTextLimit = std::clamp(rowTextLimit0, 0, CUnicodeInputControlGump::kMaxLength);
    const ArtSize size = GumpArtExtent(backgroundArt);
    width = std::max(size.w, 1);
    height = std::max(size.h, 1);
    SetFrameCount(1);
    MakeFrame(0, width, height);
    scrollUpButton = new CButtonGump(width - 14, 8, this, CButtonGump::Repeat, 0,
                                     static_cast<ButtonCallback>(&CUnicodeEditListGump::ScrollUp), 2435, 2435, 0);
    scrollUpButton->hoverArt = 2436;
    scrollUpButton->visible = 0;
    scrollDownButton = new CButtonGump(width - 14, height - 20, this, CButtonGump::Repeat, 0,
                                       static_cast<ButtonCallback>(&CUnicodeEditListGump::ScrollDown), 2437, 2437, 0);
    scrollDownButton->hoverArt = 2438;
    scrollDownButton->visible = 0;
    Redraw();
}

CUnicodeEditListGump::~CUnicodeEditListGump()
{
    for (UnicodeEditListRow* r = firstRow; r != nullptr;) {
        UnicodeEditListRow* next = r->next;
        if (r->field != nullptr && IsLiveGump(r->field))
            r->field->row = nullptr;
        delete r;
        r = next;
    }
}

int CUnicodeEditListGump::rowHeight() const
{
    // The rows stand 29 pixels apart: rows after a deleted one move up by that pitch (the 8-bit
    // list's row art would leave them overlapping).
    return kRowPitch;
}

UnicodeEditListRow* CUnicodeEditListGump::RowOf(const CGump* field) const
{
    for (UnicodeEditListRow* r = firstRow; r != nullptr; r = r->next)
        if (r->field == field)
            return r;
    return nullptr;
}

void CUnicodeEditListGump::Redraw()
{
    GumpBitmap* bitmap = Frame(0);
    if (bitmap == nullptr)
        return;
    bitmap->clear();
    DrawGumpArtAt(artId, *bitmap, 0, 0);
    if (rowCount > 0)
        DrawGumpArtAt(artId - 1, *bitmap, 0, 0, std::max((rowCount - topIndex) * kRowPitch + 13, 0));
    CGumpManager::AddDirty(OwnScreenRect());
}

void CUnicodeEditListGump::Draw(const GumpCanvas& canvas)
{
    CGump::Draw(canvas);
}

bool CUnicodeEditListGump::HitTest(int px, int py)
{
    return visible != 0 && px >= 0 && py >= 0 && px < width && py < height;
}

void CUnicodeEditListGump::AddEntry(std::u16string_view text, int value)
{
    if (rowCount >= rowLimit)
        return;
    const int rowY = kRowTop + kRowPitch * (rowCount - topIndex);
    const int oldCount = rowCount++;
    if (topIndex < oldCount)
        scrollDownButton->visible = 1;
    auto* field = new CUnicodeInputControlGump(rowX, rowY, nullptr, kRowWidth, kRowPitch,
                                               CUnicodeInputControlGump::KindText, rowTextLimit, kRowFont,
                                               kNormalColour, newRowMode != 0 ? 0 : 1, 0, 0);
    if (rowY < kRowTop || rowY + kRowPitch > height)
        field->visible = 0;
    field->AttachToParent(this);
    field->value = value;
    field->SetText(text);
    auto* r = new UnicodeEditListRow{field, nullptr, lastRow};
    field->row = r;
    if (lastRow != nullptr)
        lastRow->next = r;
    else
        firstRow = firstVisibleRow = r;
    lastRow = r;
    Redraw();
}

void CUnicodeEditListGump::AddEntry8(std::string_view text, int value)
{
    std::u16string wide;
    const size_t n = std::min<size_t>(text.size(), CUnicodeInputControlGump::kMaxLength);
    for (size_t i = 0; i < n; ++i)
        wide += static_cast<char16_t>(static_cast<unsigned char>(text[i]));
    AddEntry(wide, value);
}

void CUnicodeEditListGump::shiftRows(UnicodeEditListRow* from, int dy, bool scrolled, int pitch)
{
    for (UnicodeEditListRow* r = from; r != nullptr; r = r->next) {
        CUnicodeInputControlGump* f = r->field;
        f->y += dy;
        if (scrolled)
            f->visible = f->y >= kRowTop && f->y + pitch <= height ? 1 : 0;
        else if (f->y + pitch < height)
            f->visible = 1;
    }
    CGumpManager::AddDirty(OwnScreenRect());
}

void CUnicodeEditListGump::deleteRow(UnicodeEditListRow* r, bool report)
{
    if (selectedRow == r)
        selectedRow = nullptr;
    if (firstVisibleRow == r)
        firstVisibleRow = r->next;
    UnicodeEditListRow* following = r->next;
    r->field->row = nullptr;
    CGumpManager::DestroyGump(r->field);
    (r->prev != nullptr ? r->prev->next : firstRow) = r->next;
    (r->next != nullptr ? r->next->prev : lastRow) = r->prev;
    delete r;
    shiftRows(following, -rowHeight(), false, rowHeight());
    --rowCount;
    if (topIndex + 1 >= rowCount)
        scrollDownButton->visible = 0;
    Redraw();
    if (report)
        if (CGump* owner = Parent())
            owner->OnChildChanged(this);
}

void CUnicodeEditListGump::DeleteRow(UnicodeEditListRow* r)
{
    if (r != nullptr && RowOf(r->field) == r)
        deleteRow(r, true);
}

void CUnicodeEditListGump::Clear()
{
    while (firstRow != nullptr)
        deleteRow(firstRow, false);
    topIndex = 0;
    scrollUpButton->visible = 0;
    scrollDownButton->visible = 0;
    Redraw();
}

void CUnicodeEditListGump::OnChildChanged(CGump* child)
{
    UnicodeEditListRow* r = RowOf(child);
    if (r != nullptr) {
        CUnicodeInputControlGump* field = r->field;
        const bool last = r == lastRow;
        const bool empty = field->Text().empty();
        if (last && !empty) {
            AddEntry(newRowMode != 0 ? std::u16string_view(u"(new)") : std::u16string_view(), 0);
        } else if (!last && empty) {
            if (UnicodeEditListRow* to = r->prev != nullptr ? r->prev : r->next) {
                CUnicodeInputControlGump* toField = to->field;
                CGumpManager::SetFocus(toField);
                toField->OnChar(kKeyEnd);
                if (toField->y < 8)
                    ScrollUp();
            }
            deleteRow(r, false);
        }
        if (IsLiveGump(field) && !field->closing && field->colour != kNormalColour) {
            field->colour = kNormalColour;
            field->Redraw();
        }
    }
    if (CGump* owner = Parent())
        owner->OnChildChanged(this);
}

void CUnicodeEditListGump::OnChildPress(CGump* child)
{
    UnicodeEditListRow* r = RowOf(child);
    if (r == nullptr)
        return;
    if (selectedRow != nullptr) {
        selectedRow->field->colour = savedColour;
        selectedRow->field->Redraw();
    }
    selectedRow = r;
    savedColour = r->field->colour;
    r->field->colour = kSelectedColour;
    r->field->Redraw();
    CGumpManager::SetFocus(this);
}

void CUnicodeEditListGump::EndEditOnFocusLoss()
{
    if (selectedRow != nullptr && IsLiveGump(selectedRow->field)) {
        selectedRow->field->colour = savedColour;
        selectedRow->field->Redraw();
    }
    selectedRow = nullptr;
}

void CUnicodeEditListGump::OnChar(uint16_t character)
{
    if (newRowMode != 0 && character == kKeyDelete && selectedRow != nullptr && selectedRow != lastRow)
        deleteRow(selectedRow, true);
}

void CUnicodeEditListGump::OnChildTab()
{
    UnicodeEditListRow* r = RowOf(CGumpManager::Focus());
    if (r == nullptr || r->next == nullptr)
        return;
    CUnicodeInputControlGump* next = r->next->field;
    CGumpManager::SetFocus(next);
    next->Redraw();
    if (next->y + rowHeight() > height)
        ScrollDown();
}

void CUnicodeEditListGump::ScrollUp()
{
    if (topIndex <= 0)
        return;
    --topIndex;
    if (firstVisibleRow != nullptr && firstVisibleRow->prev != nullptr)
        firstVisibleRow = firstVisibleRow->prev;
    shiftRows(firstRow, kRowPitch, true, kRowPitch);
    if (topIndex == 0)
        scrollUpButton->visible = 0;
    scrollDownButton->visible = 1;
    Redraw();
}

void CUnicodeEditListGump::ScrollDown()
{
    if (topIndex + 1 >= rowCount)
        return;
    ++topIndex;
    if (firstVisibleRow != nullptr && firstVisibleRow->next != nullptr)
        firstVisibleRow = firstVisibleRow->next;
    shiftRows(firstRow, -kRowPitch, true, kRowPitch);
    if (topIndex >= rowCount - 1)
        scrollDownButton->visible = 0;
    scrollUpButton->visible = 1;
    Redraw();
}

void CUnicodeEditListGump::OnLButtonDown(int px, int py)
{
    grabX = px;
    grabY = py;
    pressed = 1;
    BringToFront(false);
    if (clickState == 1) {
        clickState = 2;
    } else {
        clickState = 1;
        clickTime = now();
    }
}

void CUnicodeEditListGump::OnDrag(int px, int py)
{
    if (pressed == 0)
        return;
    if (clickState == 1 && (std::abs(px - grabX) > 4 || std::abs(py - grabY) > 4)) {
        moved = 1;
        clickState = 0;
    }
    if (CGump* owner = Parent(); owner != nullptr && (px != grabX || py != grabY))
        owner->MoveBy(px - grabX, py - grabY, owner->Parent() == nullptr, nullptr, true);
}

void CUnicodeEditListGump::OnMouseTick()
{
    if (clickState == 1 && now() - clickTime > MouseManager::DoubleClickTime()) {
        clickState = 0;
        if (pressed != 0)
            moved = 1;
    }
}

void CUnicodeEditListGump::OnLButtonUp(int, int)
{
    pressed = 0;
    moved = 0;
    if (clickState == 2)
        clickState = 0;
    if (MouseManager::Capture() == this)
        MouseManager::SetCapture(nullptr);
}

void CUnicodeEditListGump::OnRButtonUp(int, int)
{
    if (CGump* owner = Parent())
        owner->OnRButtonUp(0, 0);
}
