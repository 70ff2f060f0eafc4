/** @file The messenger window frame and the question and notice boxes. */
#include "client/gumps/framework/html_gump.h"

#include "client/core/config_store.h"
#include "client/data/gump_art.h"
#include "client/data/unicode_font.h"
#include "client/gumps/framework/button_gump.h"
#include "client/gumps/framework/gump_drawing.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/net/message_line.h"
#include "client/world/world_services.h"
#include "platform/platform.h"

#include <algorithm>

namespace {

/** The frame's nine pieces: corners, edges and the middle. */
constexpr int kFrameTopLeft = 2600;
constexpr int kFrameTop = 2601;
constexpr int kFrameTopRight = 2602;
constexpr int kFrameLeft = 2603;
constexpr int kFrameMiddle = 2604;
constexpr int kFrameRight = 2605;
constexpr int kFrameBottomLeft = 2606;
constexpr int kFrameBottom = 2607;
constexpr int kFrameBottomRight = 2608;
// Art for the minimized icon when there is unread mail and when there is none; Draw picks between
// them.
constexpr int kIconUnread = 4000;
constexpr int kIconRead = 4001;
constexpr uint16_t kTextColour = 1;
// Sound played when a double press restores a minimized window.
constexpr int32_t kRestoreSound = 0x51;
// X of each header value, to the right of its label.
constexpr int kHeaderValueX = 120;

// Art for one button kind: what it shows normally, what it shows while pressed, and what it is
// given as hoverArt (0 where a kind has none).
struct ButtonArt {
    int normal;
    int pressed;
    int third;
};
// Indexed by button kind. Kind 14, the only toggle, is the check box whose label drawFrame draws.
constexpr std::array<ButtonArt, HTMLGump::kButtonKinds> kButtonArt = {{
    {2703, 2703, 0},    {2710, 2711, 0},    {2708, 2709, 0},    {4023, 4025, 4024}, {4020, 4022, 4021},
    {4014, 4016, 4015}, {4029, 4031, 4030}, {4014, 4016, 4015}, {4017, 4019, 4018}, {4002, 4004, 4003},
    {4005, 4007, 4006}, {4026, 4028, 4027}, {4011, 4013, 4012}, {4008, 4010, 4009}, {211, 210, 0},
}};

// Header labels in header line order, 0 to 3.
const char16_t* const kHeaderLabels[4] = {u"TO: ", u"FROM: ", u"DATE: ", u"SUBJECT: "};

// Art sizes are never below 1, so the tiling loops in drawFrame always advance even when a piece
// of art has no size.
int artWidth(int art)
{
    return std::max(GumpArtWidth(art), 1);
}

int artHeight(int art)
{
    return std::max(GumpArtHeight(art), 1);
}

/** The Unicode font for a scope; the caller's font comes back at its end. */
class FontScope {
public:
    // Saves the current font before switching, so the destructor can restore it even when the
    // scope is left early.
    explicit FontScope(int32_t font) : previous_(UnicodeGetFont()) { UnicodeSetFont(font); }
    ~FontScope() { UnicodeSetFont(previous_); }
    FontScope(const FontScope&) = delete;
    FontScope& operator=(const FontScope&) = delete;

private:
    int32_t previous_;
};

// Cuts title, caption, header and label text to kMaxText characters.
std::u16string capped(std::u16string_view text)
{
    return std::u16string(text.substr(0, HTMLGump::kMaxText));
}

} // namespace

// X of a bottom button from its placement code, for window width W, button width w and border B;
// -1 for codes outside 1 to 9. With W 300, w 20 and B 10: code 1 gives 15, 2 gives 140 and 5 gives
// 265; four is 63, so 3 gives 98 and 4 gives 182; six is 150, so codes 6 to 9 give 65, 115, 165
// and 215.
int HtmlButtonX(int code, int W, int w, int B)
{
    const int four = (W - 2 * (B + 2 * w + 5)) / 3;
    const int six = W - 2 * (B + 3 * w + 5);
    switch (code) {
    case 1: return B + 5;
    case 2: return (W - w) / 2;
    case 3: return w + B + 5 + four;
    case 4: return W - 2 * w - B - 5 - four;
    case 5: return W - w - B - 5;
    case 6: return B + w + 5 + six / 5;
    case 7: return B + 2 * w + 5 + 2 * six / 5;
    case 8: return B + 3 * w + 5 + 3 * six / 5;
    case 9: return B + 4 * w + 5 + 4 * six / 5;
    default: return -1;
    }
}

// Starts at the minimum size if the given one is smaller, with no buttons (every code -1). Frame 0
// holds the window picture and frame 1 the minimized icon; the window goes in at the top level and
// its area is marked for redrawing.
HTMLGump::HTMLGump(int nx, int ny, int w, int h, int kind) : kind_(kind)
{
    name = "HTMLGump";
    x = nx;
    y = ny;
    width = std::max(w, minWidth_);
    height = std::max(h, minHeight_);
    codes_.fill(-1);
    SetFrameCount(2);
    minimizedWidth = artWidth(kIconRead);
    minimizedHeight = artHeight(kIconRead);
    drawFrame();
    AttachToParent(nullptr);
    CGumpManager::AddDirty(TreeRect());
}

HTMLGump::~HTMLGump() = default;

CButtonGump* HTMLGump::AddButton(int kind, int code)
{
    // Each kind holds at most one button. A second request for the same kind, or a kind out of
    // range, returns null and adds nothing.
    if (kind < 0 || kind >= kButtonKinds || buttons_[static_cast<size_t>(kind)] != nullptr)
        return nullptr;
    const ButtonArt& art = kButtonArt[static_cast<size_t>(kind)];
    const int mode = kind == 14 ? CButtonGump::Toggle : CButtonGump::Push;
    auto* button = new CButtonGump(0, 0, this, mode, 0, &CGump::ForwardButtonPress, art.normal, art.pressed, 0);
    // The kind doubles as the button id, so HandleButtonPress receives the kind that was pressed.
    button->buttonId = kind;
    button->reportId = 1;
    button->hoverArt = art.third;
    buttons_[static_cast<size_t>(kind)] = button;
    // A code of 0, or any code HtmlButtonX rejects, sends the button to the fixed places in
    // placeButtons.
    codes_[static_cast<size_t>(kind)] = code;
    placeButtons();
    // The check box label is drawn beside the box, so the frame is redrawn once the box exists and
    // has been placed.
    if (kind == 14 && !checkLabel_.empty())
        drawFrame();
    return button;
}

CButtonGump* HTMLGump::Button(int kind) const
{
    return kind >= 0 && kind < kButtonKinds ? buttons_[static_cast<size_t>(kind)] : nullptr;
}

int HTMLGump::ButtonCode(int kind) const
{
    return kind >= 0 && kind < kButtonKinds ? codes_[static_cast<size_t>(kind)] : -1;
}

void HTMLGump::SetTitle(std::u16string_view title, bool centre)
{
    title_ = capped(title);
    centreTitle_ = centre;
    drawFrame();
}

void HTMLGump::SetCaption(std::u16string_view caption)
{
    caption_ = capped(caption);
    drawFrame();
}

void HTMLGump::SetHeader(int line, bool shown, std::u16string_view value)
{
    if (line < 0 || line > 3)
        return;
    headerShown_[static_cast<size_t>(line)] = shown;
    headerValue_[static_cast<size_t>(line)] = capped(value);
    Relayout();
}

// Only stores the limits. They take effect at the next Resize, which is why the box constructor
// calls Resize after setting them.
void HTMLGump::SetMinimumSize(int w, int h)
{
    minWidth_ = std::max(w, 1);
    minHeight_ = std::max(h, 1);
}

// Bottom of the header block, where the content starts; with no lines shown it is just the top
// frame height T. With two lines shown, neither of them kTo, the lines sit at T+5 and T+28 and
// this returns T+51.
int HTMLGump::headerBottom() const
{
    const int top = artHeight(kFrameTop);
    int at = top + 5;
    bool any = false;
    for (size_t i = 0; i < 4; ++i) {
        if (!headerShown_[i])
            continue;
        // After TO the next line starts 28 pixels below it; the others follow 23 apart.
        at += any ? 23 : 0;
        if (i == kTo)
            at += 5;
        any = true;
    }
    return any ? at + 23 : top;
}

// Y of one header line, or -1 when it is out of range or hidden. The extra 5 is added only when
// kTo lies above the requested line, so it moves the lines below kTo but not kTo itself.
int HTMLGump::HeaderLineY(int line) const
{
    if (line < 0 || line > 3 || !headerShown_[static_cast<size_t>(line)])
        return -1;
    int at = artHeight(kFrameTop) + 5;
    bool any = false;
    for (int i = 0; i <= line; ++i) {
        if (!headerShown_[static_cast<size_t>(i)])
            continue;
        at += any ? 23 : 0;
        any = true;
        if (i == kTo && i != line)
            at += 5;
    }
    return at;
}

// The area inside the side and bottom frame pieces and below the header. It is at least one pixel
// each way, even when the window is very small.
GumpRect HTMLGump::ContentRect() const
{
    const int left = artWidth(kFrameLeft), right = width - artWidth(kFrameRight);
    const int top = headerBottom(), bottom = height - artHeight(kFrameBottom);
    return GumpRect{left, top, std::max(right, left + 1), std::max(bottom, top + 1)};
}

// Repaints frame 0 in full: corners and edges tiled at their art sizes, then title, caption,
// header lines and check label. The label depends on the current button positions, so placeButtons
// must run first when the size changes.
void HTMLGump::drawFrame()
{
    GumpBitmap* frame = MakeFrame(0, width, height);
    if (frame == nullptr)
        return;
    const int left = artWidth(kFrameTopLeft), right = artWidth(kFrameTopRight);
    const int top = artHeight(kFrameTop), bottom = artHeight(kFrameBottom);
    const int step = artWidth(kFrameTop), middleStep = artWidth(kFrameMiddle), bottomStep = artWidth(kFrameBottom);
    const int rowStep = artHeight(kFrameLeft);
    DrawGumpArtAt(kFrameTopLeft, *frame, 0, 0);
    // Edge tiles repeat from the left corner. The last tile may run under the right corner, which
    // is drawn after it and covers it.
    for (int at = left; at < width - right; at += step)
        DrawGumpArtAt(kFrameTop, *frame, at, 0);
    DrawGumpArtAt(kFrameTopRight, *frame, width - right, 0);
    for (int row = top; row < height - bottom; row += rowStep) {
        DrawGumpArtAt(kFrameLeft, *frame, 0, row);
        for (int at = artWidth(kFrameLeft); at < width - artWidth(kFrameRight); at += middleStep)
            DrawGumpArtAt(kFrameMiddle, *frame, at, row);
        DrawGumpArtAt(kFrameRight, *frame, width - artWidth(kFrameRight), row);
    }
    DrawGumpArtAt(kFrameBottomLeft, *frame, 0, height - bottom);
    for (int at = artWidth(kFrameBottomLeft); at < width - artWidth(kFrameBottomRight); at += bottomStep)
        DrawGumpArtAt(kFrameBottom, *frame, at, height - bottom);
    DrawGumpArtAt(kFrameBottomRight, *frame, width - artWidth(kFrameBottomRight), height - bottom);

    const PixelSurface surface = BitmapSurface(*frame);
    const BlitRect clip{0, 0, width, height};
    if (!title_.empty()) {
        FontScope font(20);
        // A centred title starts at half the width left over; otherwise it starts 2 pixels in from
        // the corner piece.
        const int titleX = centreTitle_ ? (width - UnicodeGetStringWidth(title_.c_str())) / 2 : left + 2;
        UnicodeDrawString(surface, title_.c_str(), titleX, 16, kTextColour, clip);
    }
    const GumpRect content = ContentRect();
    if (!caption_.empty()) {
        FontScope font(0);
        // The caption wraps at the content width.
        UnicodeDrawStringWrapped(surface, std::max(content.right - content.left, 1), caption_.c_str(),
                                 artWidth(kFrameLeft) / 2, top + 2, kTextColour, clip, false);
    }
    {
        FontScope font(4);
        // Uses the same stepping as HeaderLineY, so the drawn lines match the positions that
        // function reports.
        int at = top + 5;
        bool any = false;
        for (size_t i = 0; i < 4; ++i) {
            if (!headerShown_[i])
                continue;
            at += any ? 23 : 0;
            any = true;
            UnicodeDrawString(surface, kHeaderLabels[i], left + 2, at, kTextColour, clip);
            UnicodeDrawString(surface, headerValue_[i].c_str(), kHeaderValueX, at, kTextColour, clip);
            if (i == kTo)
                at += 5;
        }
    }
    // The check box's label, right of the box.
    if (const CButtonGump* box = buttons_[14]; box != nullptr && !checkLabel_.empty()) {
        FontScope font(4);
        // The colour is masked to 15 bits. The label sits 4 pixels right of the box and 2 pixels
        // down.
        UnicodeDrawString(surface, checkLabel_.c_str(), box->x + box->width + 4, box->y + 2,
                          static_cast<uint16_t>(ChatColorInput & 0x7FFF), clip);
    }
    CGumpManager::AddDirty(ScreenRect());
}

void HTMLGump::SetCheckBoxLabel(std::u16string_view label)
{
    checkLabel_ = capped(label);
    drawFrame();
}

// The codes from AddButton decide the place. A valid code puts the button on the bottom edge at
// HtmlButtonX; code 0 or an invalid code gives kinds 0, 1 and 2 a fixed place and leaves other
// kinds where they were.
void HTMLGump::placeButtons()
{
    const int border = artWidth(kFrameTopRight), bottom = artHeight(kFrameBottom);
    for (int kind = 0; kind < kButtonKinds; ++kind) {
        CButtonGump* button = buttons_[static_cast<size_t>(kind)];
        if (button == nullptr)
            continue;
        const int code = codes_[static_cast<size_t>(kind)];
        if (code == 0 || HtmlButtonX(code, width, button->width, border) < 0) {
            // The fixed places: the resize handle in the corner, minimize and close at the top right.
            if (kind == 0) {
                button->x = width - button->width;
                button->y = height - button->height;
            } else if (kind == 2) {
                button->x = width - border - button->width;
                button->y = 12;
            } else if (kind == 1) {
                const CButtonGump* close = buttons_[2];
                // Minimize goes just left of the close button, or of the right border when there
                // is no close button.
                button->x = (close != nullptr ? close->x : width - border) - button->width;
                button->y = 12;
            }
            continue;
        }
        button->x = HtmlButtonX(code, width, button->width, border);
        button->y = height - bottom;
    }
}

// A width or height of 0 or less keeps the current one, and the third argument is unused. The area
// is marked dirty before and after, so both the old and the new bounds repaint.
void HTMLGump::Resize(int w, int h, int)
{
    CGumpManager::AddDirty(TreeRect());
    width = std::max(w > 0 ? w : width, minWidth_);
    height = std::max(h > 0 ? h : height, minHeight_);
    placeButtons();
    drawFrame();
    LayoutContent(ContentRect());
    CGumpManager::AddDirty(TreeRect());
}

// Default answer handler; returning true lets the question box close.
bool HTMLGump::QuestionAnswered(int, int, int)
{
    return true;
}

void HTMLGump::Draw(const GumpCanvas& canvas)
{
    UpdateButtonStates();
    if (minimized != 0) {
        // The icon follows the unread count, asked only while the window is small.
        const int icon = messengerSink().UnreadCount() > 0 ? kIconUnread : kIconRead;
        // The icon is redrawn into frame 1 only when it changes; iconArt_ remembers the last one
        // drawn.
        if (icon != iconArt_) {
            if (GumpBitmap* bitmap = MakeFrame(1, minimizedWidth, minimizedHeight))
                DrawGumpArtAt(icon, *bitmap, 0, 0);
            iconArt_ = icon;
        }
    }
    DrawPictureOrIcon(canvas);
}

bool HTMLGump::HitTest(int px, int py)
{
    return HitsShownSize(px, py);
}

CGump* HTMLGump::GetGumpAt(int px, int py, CGump* excluded)
{
    return GumpAtShownSize(px, py, excluded);
}

void HTMLGump::OnRButtonUp(int, int)
{
    // Releases any mouse capture first, so a window that is destroyed does not keep it. Only
    // closable windows close on a right click.
    if (MouseManager::Capture() == this)
        MouseManager::SetCapture(nullptr);
    if (IsClosable() != 0)
        CGumpManager::DestroyGump(this);
}

void HTMLGump::OnLButtonDown(int px, int py)
{
    // A double press on the minimized icon restores the window. The frame and buttons are rebuilt
    // for the full size before the sound plays and the area repaints.
    if (MinimizedDoublePress()) {
        Restore();
        drawFrame();
        placeButtons();
        worldSound().PlaySound(kRestoreSound);
        CGumpManager::AddDirty(TreeRect());
        return;
    }
    CChatFrameGump::OnLButtonDown(px, py);
}

void HTMLGump::OnChar(uint16_t character)
{
    // Keys go to the content widget, if there is one; the frame itself takes none.
    if (CGump* content = ContentWidget())
        content->OnChar(character);
}

void HTMLGump::HandleButtonPress(int buttonId)
{
    // Button ids are kinds: 1 minimizes and 2 closes; the others do nothing here.
    switch (buttonId) {
    case 1: Minimize(); break;
    case 2: CGumpManager::DestroyGump(this); break;
    default: break;
    }
}

// ---- The question and notice boxes --------------------------------------------------------------

CMessengerBoxGump::CMessengerBoxGump(HTMLGump* owner, bool question, int kind, std::u16string_view text, int nx, int ny,
                                     int w, int h)
    : HTMLGump(nx, ny, w, h, kind), owner_(owner), question_(question), text_(text.substr(0, kMaxText))
{
    // A question box gets Yes at the left and No at the right (codes 1 and 5), a notice box a
    // single centred Yes (code 2). The final Resize applies the 150 by 100 minimum, which is set
    // only after the base constructor has sized the window.
    name = question ? "question box" : "notice box";
    SetMinimumSize(150, 100);
    if (question) {
        AddButton(kYes, 1);
        AddButton(kNo, 5);
    } else {
        AddButton(kYes, 2);
    }
    SetCaption(text_);
    Resize(w, h, 0);
}

void CMessengerBoxGump::HandleButtonPress(int buttonId)
{
    // An owner that closes itself from its answer (and the box with it) goes when the answer is
    // over, never inside it, even when no input event is running.
    CGumpManager::PassGuard pass;
    // With an owner, its QuestionAnswered decides, and false keeps the box open. Without an owner,
    // the answered callback is moved into a local first, so it runs once, from that copy, after
    // the box is set to be destroyed.
    if (buttonId == kYes) {
        if (HTMLGump* owner = owner_) {
            if (!owner->QuestionAnswered(Kind(), 0, 0))
                return;
        } else if (answered) {
            const std::function<void()> action = std::move(answered);
            CGumpManager::DestroyGump(this);
            action();
            return;
        }
        CGumpManager::DestroyGump(this);
        return;
    }
    // No only closes the box; the owner is not told.
    if (buttonId == kNo) {
        CGumpManager::DestroyGump(this);
        return;
    }
    // Other ids, such as minimize and close, go to the frame.
    HTMLGump::HandleButtonPress(buttonId);
}

namespace {

CMessengerBoxGump* openBox(HTMLGump* owner, bool question, int kind, std::u16string_view text, const GumpRect& over)
{
    constexpr int kWidth = 150, kHeight = 100;
    // Centres a 150 by 100 box over the given rectangle: over {0, 0, 400, 300} it is placed at
    // 125, 100. The box is not attached to the owner.
    const int bx = over.left + (over.right - over.left - kWidth) / 2;
    const int by = over.top + (over.bottom - over.top - kHeight) / 2;
    return new CMessengerBoxGump(owner, question, kind, text, bx, by, kWidth, kHeight);
}

} // namespace

CMessengerBoxGump* OpenQuestionBox(HTMLGump* owner, int kind, std::u16string_view text, const GumpRect& over)
{
    return openBox(owner, true, kind, text, over);
}

CMessengerBoxGump* OpenNoticeBox(HTMLGump* owner, int kind, std::u16string_view text, const GumpRect& over)
{
    return openBox(owner, false, kind, text, over);
}

CMessengerBoxGump* OpenChildQuestionBox(HTMLGump* owner, int kind, std::u16string_view text)
{
    // A 260 by 190 box centred in the owner's own coordinates and attached as its child: an owner
    // 400 wide and 300 high puts it at 70, 55.
    constexpr int kWidth = 260, kHeight = 190;
    auto* box = new CMessengerBoxGump(owner, true, kind, text, owner->width / 2 - kWidth / 2,
                                      owner->height / 2 - kHeight / 2, kWidth, kHeight);
    box->AttachToParent(owner);
    CGumpManager::AddDirty(box->TreeRect());
    return box;
}
