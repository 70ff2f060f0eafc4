/** @file The 8-bit text field and picking a mobile into it. */
#include "client/gumps/framework/input_control.h"

#include "client/core/app.h"
#include "client/core/config_store.h"
#include "client/data/font_manager.h"
#include "client/data/span_routines.h"
#include "client/gumps/framework/gump_drawing.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/net/packet_fields.h"
#include "client/world/game_state.h"
#include "client/net/packet_builders.h"
#include "client/render/text_manager.h"
#include "client/world/world_objects.h"

#include <algorithm>
#include <cstring>

namespace {

// Holds the field waiting for a picked mobile together with the target kind and callback; it is
// reached through WorldTarget and cleared by ResetWorldTarget.
WorldTargetState g_worldTarget;

constexpr int kCaretColour = 902;
// Index i holds the character that 8-bit code 0x80 + i stands for; a 0 entry has no character, and
// no code is given for it.
constexpr uint16_t kWindows1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                           0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

BlitRect wholeOf(const GumpBitmap& bitmap)
{
    return {0, 0, bitmap.width, bitmap.height};
}

bool isAsciiLetterOrDigit(int c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

// The reference aliases the callback member of g_worldTarget, so ResetWorldTarget clears the
// callback along with the rest.
WorldTargetCallback& g_worldTargetCallback = g_worldTarget.callback;

WorldTargetState& WorldTarget()
{
    return g_worldTarget;
}

void ResetWorldTarget()
{
    g_worldTarget = WorldTargetState{};
}

int EightBitCodeOfTypedChar(uint16_t unit)
{
    // With Unicode speech any unit up to 0xFF is its own code. Otherwise units below 0x80 and from
    // 0xA0 to 0xFF are their own code, others are looked up in the table, and a unit with no code
    // gives -1.
    if (UnicodeSpeech != 0)
        return unit <= 0xFF ? unit : -1;
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
        return unit;
    for (int i = 0; i < 32; ++i)
        if (kWindows1252High[i] != 0 && kWindows1252High[i] == unit)
            return 0x80 + i;
    return -1;
}

// ---- Construction -----------------------------------------------------------------------------

void CInputControlGump::init(int x0, int y0, int mode0, int limit0, int font0, int colour0, int editable0,
                             int dropDownLook0)
{
    name = "InputControl gump";
    x = x0;
    y = y0;
    // The mode is set before SetLimit, which reads numeric() to decide how the limit is bounded.
    // Numeric fields start with the caret at 1, text fields at 0.
    mode = mode0;
    font = font0;
    colour = colour0;
    editable = editable0;
    dropDownLook = dropDownLook0;
    SetLimit(limit0);
    caret = numeric() ? 1 : 0;
}

CInputControlGump::CInputControlGump(int x0, int y0, CGump* owner, int w, int h, int mode0, int limit0, int font0,
                                     int colour0, int editable0, int dropDownLook0, int barBackground0)
    : TextFieldCore(firstShown, value, kRules)
{
    init(x0, y0, mode0, limit0, font0, colour0, editable0, dropDownLook0);
    width = std::max(w, 1);
    height = std::max(h, 1);
    barBackground = barBackground0;
    // A field made from a size has no background art, so PaintBackground only clears the bitmap.
    noBackground = 1;
    promisePicture();
    RedrawLater();
    if (owner != nullptr)
        AttachToParent(owner);
}

CInputControlGump::CInputControlGump(int x0, int y0, CGump* owner, Art art, int mode0, int limit0, int font0,
                                     int colour0, int editable0, int dropDownLook0, int w)
    : TextFieldCore(firstShown, value, kRules)
{
    init(x0, y0, mode0, limit0, font0, colour0, editable0, dropDownLook0);
    artId = art.background;
    readOnlyArt = art.readOnly;
    int32_t artWidth = 0, artHeight = 0;
    GetGumpArtSize(art.background, &artWidth, &artHeight);
    width = std::max<int>(artWidth, 1);
    // The height is the art's height plus one. A width given here overrides the art's width, and
    // the art is then drawn as a bar stretched to that width.
    height = std::max<int>(artHeight, 0) + 1;
    if (w != 0) {
        width = std::max(w, 1);
        barBackground = 1;
    }
    promisePicture();
    RedrawLater();
    if (owner != nullptr)
        AttachToParent(owner);
}

CInputControlGump::~CInputControlGump()
{
    // The keyboard focus is dropped by the base destructor.
    if (g_worldTarget.pendingPick == this)
        g_worldTarget.pendingPick = nullptr;
}

int CInputControlGump::Length() const
{
    // The length stops at kTextSize - 1 even if no terminator is found earlier.
    return static_cast<int>(strnlen(text, kTextSize - 1));
}

void CInputControlGump::SetLimit(int newLimit)
{
    // The text never outgrows its buffer, whatever limit a caller (or a server) asks for.
    limit_ = numeric() ? std::max(newLimit, 0) : std::clamp(newLimit, 0, kTextSize - 1);
}

void CInputControlGump::SetText(const std::string& value0)
{
    // A text field keeps at most limit_ characters and a numeric one at most the buffer; a
    // 20-character value in a field limited to 16 keeps its first 16. The caret goes to the end
    // and the view scrolls back to the start.
    const size_t room = static_cast<size_t>(numeric() ? kTextSize - 1 : limit_);
    const size_t n = std::min(value0.size(), room);
    std::memcpy(text, value0.data(), n);
    text[n] = 0;
    caret = Length();
    firstShown = 0;
    RedrawLater();
}

void CInputControlGump::SetHighlighted(int on)
{
    highlighted = on;
    // Paints at once rather than later, so the highlight shows in the same frame.
    Redraw();
}

// ---- Drawing ----------------------------------------------------------------------------------

bool CInputControlGump::HitTest(int px, int py)
{
    // Uses the kept picture size, which promisePicture sets before any bitmap exists, so an
    // unpainted field already takes clicks over its area.
    return visible != 0 && px >= 0 && py >= 0 && px < pictureWidth_ && py < pictureHeight_;
}

void CInputControlGump::PaintBackground(GumpBitmap& bitmap)
{
    bitmap.clear();
    if (noBackground != 0)
        return;
    // The art is chosen in order of priority: highlight, hover, empty, read-only; an unset art of
    // a kind falls through to the next, and the plain art is the last choice.
    int art = artId;
    if (highlighted != 0 && highlightArt != 0)
        art = highlightArt;
    else if (hovered != 0 && hoverArt != 0)
        art = hoverArt;
    else if (Length() == 0 && emptyArt != 0)
        art = emptyArt;
    else if (readOnly != 0)
        art = readOnlyArt;
    if (barBackground != 0) {
        DrawGumpArtBar(art, bitmap);
    } else {
        DrawGumpArtAt(art, bitmap, 0, 0);
    }
}

void CInputControlGump::PaintText(GumpBitmap& bitmap)
{
    const PixelSurface surface = BitmapSurface(bitmap);
    const BlitRect area{leftMargin, topMargin, width - leftMargin, height - topMargin};
    const BlitRect whole = wholeOf(bitmap);
    const int hue = TextColour();
    const std::string s = shown();
    const bool focused = Focused();
    // The scroll offset is clamped to the text, so a text shortened since the last scroll still
    // draws. One-line drawing starts at the first shown character, and the caret is placed after
    // the width of the characters from there to the caret.
    const int first = std::clamp(firstShown, 0, static_cast<int>(s.size()));
    // The caret is an underscore two pixels below the line, drawn in its own colour over the whole
    // bitmap.
    auto caretAt = [&](int cx, int cy) { FontManager::DrawString(cx, cy + 2, font, kCaretColour, "_", surface, whole); };
    auto oneLine = [&]() { FontManager::DrawString(leftMargin, topMargin, font, hue, s.c_str() + first, surface, area); };

    if (numeric()) {
        if (focused) {
            oneLine();
            caretAt(leftMargin + shownWidth(s, first, caret - first), topMargin);
            return;
        }
        int textX = leftMargin;
        if (dropDownLook != 0)
            textX = (width - FontManager::GetStringWidthN(font, static_cast<int32_t>(s.size()), s.c_str())) / 2;
        FontManager::DrawString(textX, topMargin, font, hue, s.c_str(), surface, area);
        return;
    }
    if (focused) {
        // A password is always drawn on one line; a wrapped field wraps at the width inside both
        // margins, and the caret goes where the wrap puts its index.
        if (multiLine != 0 && password == 0) {
            FontManager::DrawstringBuf(leftMargin, topMargin, font, hue, s.c_str(), width - 2 * leftMargin, surface, area,
                                       0, 0, 0);
            int32_t cx = 0, cy = 0;
            FontManager::GetStringWrapEndXY(font, caret, s.c_str(), width - 2 * leftMargin, &cx, &cy);
            caretAt(leftMargin + cx, topMargin + cy);
        } else {
            oneLine();
            caretAt(leftMargin + shownWidth(s, first, caret - first), topMargin);
        }
        return;
    }
    if (dropDownLook != 0) {
        const int textWidth = FontManager::GetStringWidthN(font, static_cast<int32_t>(s.size()), s.c_str());
        // The text is centred when it is narrower than the width inside both margins; otherwise it
        // is cut with an ellipsis from the left margin. The drop-down arrow is drawn only on
        // editable fields.
        const bool fitsIn = readOnly != 0 ? textWidth < width - 2 * leftMargin : textWidth + 2 * leftMargin < width;
        if (fitsIn)
            FontManager::DrawString((width - textWidth) / 2, topMargin, font, hue, s.c_str(), surface, area);
        else
            FontManager::DrawStringBufEllips(leftMargin, topMargin, font, hue, s.c_str(), surface, area);
        if (readOnly == 0)
            DrawDropDownArrow(bitmap, artId, width, leftMargin, topMargin);
        return;
    }
    if (multiLine != 0)
        FontManager::DrawstringBuf(leftMargin, topMargin, font, hue, s.c_str(), width - 2 * leftMargin, surface, area, 0,
                                   0, 0);
    else
        oneLine();
}

void CInputControlGump::paint()
{
    stale_ = false;
    GumpBitmap* bitmap = Frame(0);
    // A bitmap of a different size is remade, so a resized field is painted at its present size;
    // the picture size kept for hit tests follows it.
    if (bitmap == nullptr || bitmap->width != width || bitmap->height != height)
        bitmap = MakeFrame(0, width, height);
    pictureWidth_ = bitmap->width;
    pictureHeight_ = bitmap->height;
    // Background, then text, then the overlay, so text is drawn over the art and the icon over
    // both.
    PaintBackground(*bitmap);
    PaintText(*bitmap);
    PaintOver(*bitmap);
}

void CInputControlGump::Redraw()
{
    paint();
    CGumpManager::AddDirty(ScreenRect());
}

void CInputControlGump::promisePicture()
{
    // Most fields are painted before they are seen; many (the rows of a list being typed into)
    // are closed unseen. The bitmap waits for the first painting, which makes it at the size
    // the field has then (the size given here unless it was changed in between); the frame
    // table itself is made with it.
    pictureWidth_ = static_cast<uint16_t>(std::clamp(width, 0, 0xFFFF));
    // Sizes are clamped to the 16-bit fields, so a size above 0xFFFF is kept as 0xFFFF.
    pictureHeight_ = static_cast<uint16_t>(std::clamp(height, 0, 0xFFFF));
}

void CInputControlGump::RedrawLater()
{
    // Runs at least once for every kept key: the picture's size is the one kept with the field,
    // not looked up in the frame table.
    if (pictureWidth_ != width || pictureHeight_ != height) {
        // The hit test reads the bitmap's size: a resized field gets its new bitmap at once.
        Redraw();
        return;
    }
    // The paint is put off until the field is drawn or its picture asked for; only its own screen
    // area is marked dirty.
    stale_ = true;
    CGumpManager::AddDirty(OwnScreenRect());
}

const GumpBitmap* CInputControlGump::Picture()
{
    if (stale_)
        paint();
    return Frame(0);
}

void CInputControlGump::Draw(const GumpCanvas& canvas)
{
    // A hidden or closing field is not painted, so one closed unseen never makes its bitmap.
    if (stale_ && visible != 0 && !closing)
        paint();
    // A field on background art shows its picture (the art with the text painted over it): the
    // base would draw the bare art of artId instead.
    const int art = artId;
    if (Frame(0) != nullptr)
        artId = -1;
    CGump::Draw(canvas);
    // The art id is restored after the base draw, so the next paint still finds the background
    // art.
    artId = art;
}

void CInputControlGump::EndEditOnFocusLoss()
{
    // A field showing art 2444 goes back to art 2443 when editing ends.
    if (artId == 2444)
        artId = 2443;
    RedrawLater();
}

// ---- The text and its measures ----------------------------------------------------------------

TextFieldCore<char>::Flags CInputControlGump::flags() const
{
    Flags f;
    f.limit = limit_;
    f.numbers = numeric();
    // Only number mode takes digits and only text mode moves the caret; the drop-down flag is set
    // only in drop-down mode.
    f.takesDigits = mode == ModeNumber;
    f.movesCaret = mode == ModeText;
    f.password = password != 0;
    f.wrap = multiLine != 0;
    f.fit = stopWhenFull != 0;
    f.locked = readOnly != 0;
    f.clickFocuses = editable != 0;
    f.dropDown = mode == ModeDropDown;
    f.showsHover = ShowsHover();
    return f;
}

void CInputControlGump::insertAt(int at, char character)
{
    const int length = Length();
    // Moves the terminator too: at 2 in a 5-character text, 4 bytes (characters 2-4 and the 0)
    // move up one. The buffer needs room for one more byte.
    std::memmove(text + at + 1, text + at, static_cast<size_t>(length - at + 1));
    text[at] = character;
}

void CInputControlGump::eraseAt(int at)
{
    const int length = Length();
    // Moves length - at bytes, the characters after the erased one and the terminator: at 2 of 5
    // moves 3.
    std::memmove(text + at, text + at + 1, static_cast<size_t>(length - at));
}

bool CInputControlGump::accepts(int code) const
{
    if (FontManager::HasGlyph(font, code) == 0)
        return false;
    // Letters-and-digits fields take only ASCII letters and digits; name fields also take space,
    // apostrophe, hyphen and dot. Any character needs a glyph in the font.
    if (lettersAndDigitsOnly != 0 && !isAsciiLetterOrDigit(code))
        return false;
    if (nameCharactersOnly != 0 && !isAsciiLetterOrDigit(code) && code != ' ' && code != '\'' && code != '-' &&
        code != '.')
        return false;
    return true;
}

int CInputControlGump::measure(const char* s, int n) const
{
    return FontManager::GetStringWidthN(font, n, s);
}

int CInputControlGump::charWidth(char character) const
{
    // The cast keeps codes above 0x7F from becoming negative widths lookups.
    return FontManager::GetCharWidth(font, static_cast<unsigned char>(character));
}

bool CInputControlGump::wrappedFits(const char* probe, int wrapWidth) const
{
    // The wrapped lines are measured one by one as the wrap cuts them (one scan gives a line's
    // end and its height), and the measure stops as soon as they are too tall.
    const int fontShown = font;
    const int fieldHeight = height;
    int32_t total = 0;
    for (const char* rest = probe;;) {
        int32_t lineHeight = 0;
        const int32_t end = FontManager::FindWrapPointAndHeight(fontShown, rest, wrapWidth, &lineHeight);
        if (end < 0) // all of the rest fits on the line, or not even its first character does: the last line
            return total + lineHeight < fieldHeight;
        total += lineHeight;
        if (total >= fieldHeight)
            return false;
        rest += end + 1;
        // One space after a cut is skipped, as the wrap drops it at the line end.
        if (*rest == ' ')
            ++rest;
    }
}

int CInputControlGump::wrapIndexAt(int wrapWidth, int px, int py) const
{
    return FontManager::GetWrapIndexAtXY(font, text, wrapWidth, px, py);
}

// ---- Picking a mobile -------------------------------------------------------------------------

void CInputControlGump::onDoubleClick()
{
    // A pick starts only when the field allows it and no target mode is already running; the field
    // is kept as pending and the callback set to PickCallback.
    if (pickMobile != 0 && !g_bTargetMode) {
        TextManager::AddSystemMessage(0, 3, "Select a player.");
        g_worldTarget.pendingPick = this;
        EnterTargetMode();
        g_worldTarget.kind = 2;
        g_worldTargetCallback = &CInputControlGump::PickCallback;
    }
}

CInputControlGump* CInputControlGump::PendingPickField()
{
    return g_worldTarget.pendingPick;
}

void CInputControlGump::PickCallback(CObj* object)
{
    CInputControlGump* pending = g_worldTarget.pendingPick;
    // A pending field that has gone is treated as none, so the pick then writes nothing.
    CInputControlGump* field = pending != nullptr && IsLiveGump(pending) ? pending : nullptr;
    if (object != nullptr && object->IsMobile() != 0) {
        if (field != nullptr) {
            const uint32_t serial = object->GetSerial();
            // The field holds the serial as its value and shows a placeholder until the name
            // arrives; the serial is remembered as the name request and the request sent, then the
            // change is reported. pendingPick stays set so TakePickedName can find the field.
            field->value = static_cast<int>(serial);
            field->SetText("(mobile)");
            Game().nameRequest = serial;
            uint8_t packet[16];
            BuildNameRequestPacket(packet, serial);
            gamepackets::sendBuilt(packet);
            field->changed();
        }
    } else {
        TextManager::AddSystemMessage(0, 3, "Not a mobile.");
    }
    // The callback is cleared only if it is still this one, so a callback set by someone else
    // meanwhile is kept; target mode ends either way.
    if (g_worldTargetCallback == &CInputControlGump::PickCallback)
        g_worldTargetCallback = nullptr;
    CancelTargetMode();
}

void CInputControlGump::OnFocusGained()
{
    // A field painted before it took the focus (as a highlight change paints it) shows the caret
    // at once, even while it is empty and no key has repainted it.
    RedrawLater();
}

void CInputControlGump::TakePickedName(const std::string& name0)
{
    CInputControlGump* field = g_worldTarget.pendingPick;
    // The pending field is cleared before the check, so a name arriving for a field that has gone
    // is dropped and not kept for later.
    g_worldTarget.pendingPick = nullptr;
    if (field == nullptr || !IsLiveGump(field))
        return;
    field->SetText(name0);
}

// ---- The login look ---------------------------------------------------------------------------

CLoginInputControlGump::CLoginInputControlGump(int x0, int y0, CGump* owner, int w, int h, int mode0, int limit0,
                                               int font0, int colour0, int editable0, int dropDownLook0,
                                               int barBackground0)
    : CInputControlGump(x0, y0, owner, w, h, mode0, limit0, font0, colour0, editable0, dropDownLook0, barBackground0)
{
    RedrawLater();
}

int CLoginInputControlGump::TextColour() const
{
    // Highlight colour wins over hover colour, and either one is used only when set.
    if (highlighted != 0 && highlightColour != 0)
        return highlightColour;
    if (hovered != 0 && hoverColour != 0)
        return hoverColour;
    return colour;
}

void CLoginInputControlGump::PaintBackground(GumpBitmap& bitmap)
{
    bitmap.clear();
    // The login look always draws frame art 3000, whatever noBackground or the art fields hold.
    DrawGumpArtFrame(3000, bitmap, 0);
}

void CLoginInputControlGump::PaintOver(GumpBitmap& bitmap)
{
    // A negative icon art draws nothing; otherwise the icon sits 3 pixels in from the right edge
    // and 2 down from the top.
    if (iconArt < 0)
        return;
    int32_t w = 0, h = 0;
    GetGumpArtSize(iconArt, &w, &h);
    DrawGumpArtAt(iconArt, bitmap, width - w - 3, 2);
}
