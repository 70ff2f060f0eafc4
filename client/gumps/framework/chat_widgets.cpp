/** @file The chat widgets and the window base they report to. */
#include "client/gumps/framework/chat_widgets.h"

#include "client/core/config_store.h"
#include "client/data/gump_art.h"
#include "client/data/unicode_font.h"
#include "client/gumps/framework/button_gump.h"
#include "client/gumps/framework/gump_drawing.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/mouse_manager.h"

#include "platform/platform.h"

#include <algorithm>

namespace {

bool g_helpTextFont = false;

// An index outside 0 to kUnicodeFontCount - 1, such as -1, falls back to the given font.
int32_t fontOrDefault(int32_t font, int32_t fallback)
{
    return font >= 0 && font < kUnicodeFontCount ? font : fallback;
}

} // namespace

// ---- Font scopes --------------------------------------------------------------------------------

HelpTextFontScope::HelpTextFontScope() : previous_(g_helpTextFont)
{
    // Scopes may nest: each one restores the value it found, so ending an inner scope leaves an
    // outer one still on.
    g_helpTextFont = true;
}

HelpTextFontScope::~HelpTextFontScope()
{
    g_helpTextFont = previous_;
}

bool HelpTextFontOn()
{
    return g_helpTextFont;
}

// The font, space width and style are saved here and restored by the destructor. Text measured or
// drawn inside the scope therefore leaves the global Unicode settings as they were.
ChatFontScope::ChatFontScope() : font_(UnicodeGetFont()), space_(UnicodeGetSpaceWidth()), style_(UnicodeGetStyle())
{
    UnicodeSetStyle(0);
    if (g_helpTextFont) {
        UnicodeSetFont(fontOrDefault(PopupHelpTextFont, 1));
    } else {
        UnicodeSetFont(fontOrDefault(ChatFontNumber, 2));
        // The space width is overridden only when configured above 0; help text keeps the current
        // width.
        if (ChatSpaceWidth > 0)
            UnicodeSetSpaceWidth(ChatSpaceWidth);
    }
}

ChatFontScope::~ChatFontScope()
{
    UnicodeSetFont(font_);
    UnicodeSetSpaceWidth(space_);
    UnicodeSetStyle(style_);
}

// ---- The window base ----------------------------------------------------------------------------

void CChatFrameGump::LineChosen(const std::u16string&, ChatTextBox*) {}
void CChatFrameGump::ScrollChanged(int, int, int) {}
bool CChatFrameGump::Submit(const std::u16string&, ChatTextBox*)
{
    return false;
}
void CChatFrameGump::ScrollBarMoved(int, int, ChatScrollBar*) {}
void CChatFrameGump::ScrollBarStep(bool, ChatScrollBar*) {}
void CChatFrameGump::DialogCancelled(ChatDialog*) {}
void CChatFrameGump::DialogDone(ChatDialog*, const std::u16string&, const std::u16string*) {}

void CChatFrameGump::OnLButtonDown(int px, int py)
{
    // Only a top-level window moves; a part of one hands the press to its window.
    if (Parent() != nullptr) {
        // Adding this part's own position turns the press into parent coordinates.
        Parent()->OnLButtonDown(px + x, py + y);
        return;
    }
    BringToFront(false);
    // The grab point stays in window coordinates. Once MoveBy shifts the window by the difference,
    // the pointer sits at the grab point again.
    grabX = px;
    grabY = py;
    dragging_ = true;
    MouseManager::SetCapture(this);
}

void CChatFrameGump::OnLButtonUp(int px, int py)
{
    // A part forwards the release unless it is dragging itself. A dragging window ends its drag
    // and releases capture.
    if (Parent() != nullptr && !dragging_) {
        Parent()->OnLButtonUp(px + x, py + y);
        return;
    }
    dragging_ = false;
    if (MouseManager::Capture() == this)
        MouseManager::SetCapture(nullptr);
}

void CChatFrameGump::OnDrag(int px, int py)
{
    if (dragging_ && (px != grabX || py != grabY))
        MoveBy(px - grabX, py - grabY, true, nullptr, true);
}

bool CChatFrameGump::HitTest(int px, int py)
{
    return px >= 0 && py >= 0 && px < width && py < height;
}

void CChatFrameGump::DrawPictureOrIcon(const GumpCanvas& canvas)
{
    // Frame 0 is the full window with its children. Frame 1 is the minimized picture, which draws
    // only the window's own image.
    if (minimized == 0) {
        frameIndex = 0;
        CGump::Draw(canvas);
        return;
    }
    frameIndex = 1;
    if (visible != 0 && !closing)
        DrawOwnImage(canvas);
}

bool CChatFrameGump::HitsShownSize(int px, int py) const
{
    // Hit tests use the shown size, so a minimized window reacts only within minimizedWidth x
    // minimizedHeight.
    const int w = minimized != 0 ? minimizedWidth : width, h = minimized != 0 ? minimizedHeight : height;
    return px >= 0 && py >= 0 && px < w && py < h;
}

CGump* CChatFrameGump::GumpAtShownSize(int px, int py, CGump* excluded)
{
    // A minimized window hides its children, so a hit returns the window itself or nothing.
    if (minimized != 0)
        return HitsShownSize(px, py) && excluded != this ? this : nullptr;
    return CGump::GetGumpAt(px, py, excluded);
}

bool CChatFrameGump::MinimizedDoublePress()
{
    const uint32_t now = platform::current().clock->tickCount();
    // Unsigned subtraction keeps the interval right across a wrap of the tick count. A press made
    // before minimizing can still be the first of a pair.
    const bool doubled = pressedBefore_ && now - lastPress_ <= MouseManager::DoubleClickTime();
    lastPress_ = now;
    pressedBefore_ = true;
    return minimized != 0 && doubled;
}

// ---- Text box -----------------------------------------------------------------------------------

ChatTextBox::ChatTextBox(CChatFrameGump* parent, bool wrap, bool selectable, int maxLines, int notify,
                         int32_t background)
    : owner_(parent), wrap_(wrap), selectable_(selectable), maxLines_(std::max(maxLines, 1)), notify_(notify),
      background_(background)
{
    name = "ChatTextBox";
    // The 1 x 1 size holds only until SetRect gives the real rectangle.
    width = 1;
    height = 1;
    SetFrameCount(1);
    MakeFrame(0, 1, 1);
    AttachToParent(parent);
}

ChatTextBox::~ChatTextBox()
{
    // Drops the focus so the manager does not keep a box that no longer exists.
    if (CGumpManager::Focus() == this)
        CGumpManager::KillFocus();
}

int ChatTextBox::measure(const std::u16string& text) const
{
    // Unwrapped lines and empty lines are one row high. Wrapped text is laid out 4 pixels narrower
    // than the box, matching the x of 2 that Redraw uses.
    if (!wrap_ || text.empty())
        return kRowHeight;
    ChatFontScope font;
    int32_t widest = 0, h = 0, third = 0;
    UnicodeCalcInfoWrap(text.c_str(), std::max(width - 4, 1), &widest, &h, &third);
    return std::max(h, kRowHeight);
}

void ChatTextBox::SetRect(int nx, int ny, int w, int h)
{
    // Read before anything changes, so a box that showed its newest line keeps showing it after
    // the re-layout.
    const bool bottom = AtBottom();
    CGumpManager::AddDirty(ScreenRect());
    x = nx;
    y = ny;
    width = std::max(w, 1);
    height = std::max(h, 1);
    MakeFrame(0, width, height);
    total_ = 0;
    // A new width changes wrapped heights, so every line is measured again and the total is
    // rebuilt.
    for (Line& line : lines_) {
        line.height = measure(line.text);
        total_ += line.height;
    }
    // scroll_ is the content height down to the view's bottom edge. scroll_ == total_ puts the
    // newest line's bottom at the bottom of the box.
    scroll_ = bottom ? total_ : std::min(scroll_, total_);
    changed();
}

void ChatTextBox::AddLine(const std::u16string& text, uint16_t colour, uint16_t second, int first, int last,
                          const char* tag)
{
    const bool bottom = AtBottom();
    Line line;
    if (static_cast<int>(lines_.size()) >= maxLines_) {
        // The oldest line gives way: its rows leave the total and the scroll position.
        const int gone = lines_.front().height;
        lines_.pop_front();
        total_ = std::max(total_ - gone, 0);
        scroll_ = std::max(scroll_ - gone, 0);
        // The selected index follows its line down by one. A selection on the dropped line, index
        // 0, becomes -1, meaning no selection.
        if (selected_ >= 0)
            --selected_;
    }
    line.text = text;
    line.colour = colour;
    line.second = second;
    line.first = first;
    line.last = last;
    // Copies at most three characters of the tag, stopping early at a terminator.
    if (tag != nullptr)
        for (size_t i = 0; i < 3 && tag[i] != '\0'; ++i)
            line.tag[i] = tag[i];
    line.height = measure(text);
    total_ += line.height;
    lines_.push_back(std::move(line));
    if (bottom)
        scroll_ = total_;
    // While editing, the caret moves to the end of the new last line, which is the one typed into.
    if (editing_)
        caret_ = static_cast<int>(lines_.back().text.size());
    changed();
}

void ChatTextBox::SetOrAddLine(const std::u16string& text, uint16_t colour, uint16_t second, int first, int last,
                               const char* tag)
{
    // The first line with the same text is updated in place, keeping its height and place. The
    // line is appended only when none matches.
    for (Line& line : lines_) {
        if (line.text != text)
            continue;
        line.colour = colour;
        line.second = second;
        line.first = first;
        line.last = last;
        // The old tag is wiped first so a shorter new tag does not keep characters from the old
        // one.
        std::fill(std::begin(line.tag), std::end(line.tag), '\0');
        if (tag != nullptr)
            for (size_t i = 0; i < 3 && tag[i] != '\0'; ++i)
                line.tag[i] = tag[i];
        changed();
        return;
    }
    AddLine(text, colour, second, first, last, tag);
}

bool ChatTextBox::RemoveLine(const std::u16string& text)
{
    for (auto it = lines_.begin(); it != lines_.end(); ++it) {
        if (it->text != text)
            continue;
        const bool bottom = AtBottom();
        const int index = static_cast<int>(it - lines_.begin());
        total_ -= it->height;
        lines_.erase(it);
        // For example, removing index 2 with index 4 selected leaves index 3 selected. Removing
        // the selected line itself clears the selection.
        if (selected_ == index)
            selected_ = -1;
        else if (selected_ > index)
            --selected_;
        scroll_ = bottom ? total_ : std::min(scroll_, total_);
        changed();
        return true;
    }
    return false;
}

void ChatTextBox::Clear()
{
    lines_.clear();
    total_ = 0;
    scroll_ = 0;
    selected_ = -1;
    if (editing_)
        caret_ = 0;
    changed();
}

void ChatTextBox::SetText(const std::u16string& text)
{
    if (lines_.empty())
        AddLine(u"", ChatColorInput, ChatColorInput, -1, -1, nullptr);
    // The last line is the one edited. An empty box first gets an empty input-coloured line.
    Line& line = lines_.back();
    total_ -= line.height;
    // Keeps at most kMostEditedUnits + 1 units. OnChar refuses to insert past the same limit.
    line.text = text.substr(0, kMostEditedUnits + 1);
    line.height = measure(line.text);
    total_ += line.height;
    scroll_ = total_;
    if (caret_ >= 0)
        caret_ = static_cast<int>(line.text.size());
    // A trailing '$' is removed and submits the line. The cut above comes first, so a '$' past the
    // limit is lost and does not submit.
    if (!line.text.empty() && line.text.back() == u'$') {
        line.text.pop_back();
        submit();
        return;
    }
    changed();
}

void ChatTextBox::AppendText(const std::u16string& text)
{
    // Goes through SetText, so the same length limit and '$' rule apply to appended text.
    SetText(GetText() + text);
}

void ChatTextBox::ScrollTo(int pixels)
{
    // The lower bound stops the first line from sinking below the top. With a total of 500 and a
    // height of 100, scroll_ stays within 100 to 500; content shorter than the box is pinned at
    // total_.
    scroll_ = std::clamp(pixels, std::min(total_, height), total_);
    changed();
}

void ChatTextBox::ScrollToFraction(int position, int range)
{
    // The fraction is scaled to total_ in 64 bits: position 1 of range 4 with a total of 400
    // scrolls to 100. A negative position or a range of 0 or less does nothing.
    if (position > 0 && range > 0)
        ScrollTo(static_cast<int>(static_cast<int64_t>(position) * total_ / range));
    else if (position == 0 && range > 0)
        ScrollTo(0);
}

void ChatTextBox::ScrollStep(bool down)
{
    ScrollTo(scroll_ + (down ? kRowHeight : -kRowHeight));
}

std::u16string ChatTextBox::GetText() const
{
    return lines_.empty() ? std::u16string() : lines_.back().text;
}

int ChatTextBox::GetLineHeight() const
{
    return lines_.empty() ? kRowHeight : lines_.back().height;
}

int ChatTextBox::GetTextWidth(const std::u16string& text) const
{
    ChatFontScope font;
    return UnicodeGetStringWidth(text.c_str());
}

void ChatTextBox::StartEditing()
{
    editing_ = true;
    if (lines_.empty())
        AddLine(u"", ChatColorInput, ChatColorInput, -1, -1, nullptr);
    // The caret starts at the end of the last line. Redraw shows it only while this box has the
    // focus.
    caret_ = static_cast<int>(lines_.back().text.size());
    changed();
}

void ChatTextBox::changed()
{
    // Each change redraws the whole frame and marks it dirty. It then reports the scroll position
    // and total to the owner, which a menu uses to move its scroll bar.
    Redraw();
    CGumpManager::AddDirty(ScreenRect());
    if (owner_ != nullptr)
        owner_->ScrollChanged(scroll_, total_, notify_);
}

void ChatTextBox::Redraw()
{
    GumpBitmap* frame = Frame(0);
    if (frame == nullptr)
        return;
    // A value of 0 or more is a fill colour. A negative value is a negated gump art id: -256 tiles
    // art 256.
    if (background_ >= 0) {
        std::fill(frame->pixels.begin(), frame->pixels.end(), static_cast<uint16_t>(background_));
    } else {
        frame->clear();
        TileGumpArt(-background_, *frame);
    }
    ChatFontScope font;
    const PixelSurface surface = BitmapSurface(*frame);
    const BlitRect clip{0, 0, frame->width, frame->height};
    // The bottom edge of the newest line in frame rows. With a total of 300, a height of 100 and
    // scroll_ 300, that is 100, the bottom of the box. Lines are drawn newest first, moving up
    // until they leave the top.
    int bottom = total_ + height - scroll_;
    for (int i = static_cast<int>(lines_.size()) - 1; i >= 0 && bottom > 0; --i) {
        const Line& line = lines_[static_cast<size_t>(i)];
        const int top = bottom - line.height;
        // Lines that lie wholly below the box are skipped but still move the bottom edge up.
        if (top < height) {
            if (wrap_)
                UnicodeDrawStringWrappedHighlighted(surface, std::max(width - 4, 1), line.text.c_str(), 2, top,
                                                    line.colour, clip, false, line.second, line.first, line.last);
            else
                UnicodeDrawStringHighlighted(surface, line.text.c_str(), 2, top, line.colour, clip, line.second,
                                             line.first, line.last);
            // A caret says where typing goes: drawn only in the box that has the keyboard.
            if (caret_ >= 0 && i == static_cast<int>(lines_.size()) - 1 && CGumpManager::Focus() == this) {
                int32_t cx = 0, cy = 0;
                if (wrap_)
                    UnicodeGetStringWrapEndXY(caret_, line.text.c_str(), std::max(width - 4, 1), &cx, &cy);
                else
                    cx = UnicodeGetStringWidthN(caret_, line.text.c_str());
                UnicodeDrawString(surface, u"_", 2 + cx, top + cy, 0x7FFF, clip);
            }
            if (selectable_ && i == selected_)
                for (int py = std::max(top, 0); py < std::min(bottom, static_cast<int>(frame->height)); ++py) {
                    uint16_t* row = frame->row(py);
                    for (int px = 0; px < frame->width; ++px)
                        row[px] = static_cast<uint16_t>(row[px] ^ 0x7FFF);
                }
        }
        bottom = top;
    }
}

int ChatTextBox::lineAt(int py) const
{
    // Uses the same bottom-up layout as Redraw, so the index matches the line drawn at that row.
    // Rows outside every line give -1.
    int bottom = total_ + height - scroll_;
    for (int i = static_cast<int>(lines_.size()) - 1; i >= 0; --i) {
        const int top = bottom - lines_[static_cast<size_t>(i)].height;
        if (py >= top && py < bottom)
            return i;
        bottom = top;
    }
    return -1;
}

bool ChatTextBox::HitTest(int px, int py)
{
    return px >= 0 && py >= 0 && px < width && py < height;
}

void ChatTextBox::OnLButtonDown(int px, int py)
{
    // An editing box takes the focus and moves the caret to the end; the click position does not
    // place the caret.
    if (editing_) {
        CGumpManager::SetFocus(this);
        caret_ = static_cast<int>(GetText().size());
        changed();
        return;
    }
    if (selectable_) {
        const int index = lineAt(py);
        if (index < 0)
            return;
        selected_ = index;
        // The text is copied before the owner's callback runs, so the callback does not depend on
        // lines_ staying as it is.
        const std::u16string text = lines_[static_cast<size_t>(index)].text;
        changed();
        if (owner_ != nullptr)
            owner_->LineChosen(text, this);
        return;
    }
    if (CGump* parent = Parent())
        parent->OnLButtonDown(px + x, py + y);
}

void ChatTextBox::OnRButtonUp(int px, int py)
{
    if (MouseManager::Capture() == this)
        MouseManager::SetCapture(nullptr);
    if (Parent() != nullptr)
        Parent()->OnRButtonUp(px + x, py + y);
}

void ChatTextBox::OnLButtonUp(int px, int py)
{
    if (editing_ || selectable_) {
        if (MouseManager::Capture() == this)
            MouseManager::SetCapture(nullptr);
        return;
    }
    if (CGump* parent = Parent())
        parent->OnLButtonUp(px + x, py + y);
    if (MouseManager::Capture() == this)
        MouseManager::SetCapture(nullptr);
}

void ChatTextBox::EndEditOnFocusLoss()
{
    // Redraws only if the box still exists. Redraw shows no caret once the focus is elsewhere.
    if (IsLiveGump(this))
        changed();
}

void ChatTextBox::submit()
{
    const std::u16string text = GetText();
    // The owner's Submit may destroy this box, so self is checked before any member is touched.
    const GumpRef<CGump> self = this;
    if (owner_ != nullptr && owner_->Submit(text, this) && self != nullptr) {
        const Line& last = lines_.back();
        // An accepted line stays as history, and a new empty line in the same colours becomes the
        // input.
        AddLine(u"", last.colour, last.second, -1, -1, nullptr);
        return;
    }
    if (self != nullptr)
        changed();
}

void ChatTextBox::OnChar(uint16_t c)
{
    if (!editing_)
        return;
    if (lines_.empty())
        AddLine(u"", ChatColorInput, ChatColorInput, -1, -1, nullptr);
    Line& line = lines_.back();
    const int size = static_cast<int>(line.text.size());
    // The caret is clamped because the line may have been replaced or shortened since it was last
    // placed.
    caret_ = std::clamp(caret_, 0, size);
    const auto relayout = [&] {
        total_ -= line.height;
        line.height = measure(line.text);
        total_ += line.height;
        scroll_ = total_;
        changed();
    };
    switch (c) {
    case 8:
        if (caret_ > 0) {
            line.text.erase(static_cast<size_t>(--caret_), 1);
            relayout();
        }
        return;
    // Removes the unit after the caret, where backspace removes the unit before it.
    case 0xE02E:
        if (caret_ < size) {
            line.text.erase(static_cast<size_t>(caret_), 1);
            relayout();
        }
        return;
    case 0xE025: caret_ = std::max(caret_ - 1, 0); break;
    case 0xE027: caret_ = std::min(caret_ + 1, size); break;
    case 0xE024:
    case 0xE026: caret_ = 0; break;
    case 0xE023:
    case 0xE028: caret_ = size; break;
    case 13: submit(); return;
    case 27: CGumpManager::KillFocus(); return;
    case 9: return;
    default: {
        // Other codes from 0xE000 to 0xE0FF are never inserted as text.
        if (c >= 0xE000 && c <= 0xE0FF)
            return;
        bool drawable = c == u' ';
        if (!drawable) {
            ChatFontScope font;
            drawable = UnicodeHasGlyph(static_cast<WideChar>(c));
        }
        // A space is accepted without a glyph check. Other characters need a glyph in the chat
        // font, and nothing is added once the line holds more than kMostEditedUnits units.
        if (!drawable || line.text.size() > kMostEditedUnits)
            return;
        line.text.insert(static_cast<size_t>(caret_), 1, static_cast<char16_t>(c));
        ++caret_;
        relayout();
        return;
    }
    }
    // Caret moves only redraw: the text and heights are unchanged, so there is nothing to
    // re-measure.
    changed();
}

// ---- Scroll bar ---------------------------------------------------------------------------------

ChatScrollBar::ChatScrollBar(CChatFrameGump* parent) : owner_(parent)
{
    name = "ChatScrollBar";
    SetFrameCount(1);
    // The bar is as wide as the widest of the arrow and thumb art, and at least 1 pixel.
    width = std::max({GumpArtWidth(250), GumpArtWidth(252), GumpArtWidth(254), 1});
    height = 1;
    MakeFrame(0, width, height);
    AttachToParent(parent);
    auto button = [this](int id, int art, int pressed) {
        auto* b = new CButtonGump(0, 0, this, CButtonGump::Push, 0, &CGump::ForwardButtonPress, art, pressed, 0);
        b->buttonId = id;
        b->reportId = 1;
        return b;
    };
    // HandleButtonPress turns kDown into a step down and any other id into a step up.
    up_ = button(kUp, 250, 251);
    down_ = button(kDown, 252, 253);
}

int ChatScrollBar::TrackTop() const
{
    return GumpArtHeight(250);
}

int ChatScrollBar::TrackLength() const
{
    // The track is the height left after the up arrow, the down arrow and the thumb. With a height
    // of 100 and art heights of 20, 20 and 10, it is 50, and the thumb's top runs from 20 to 70.
    return std::max(height - GumpArtHeight(250) - GumpArtHeight(252) - GumpArtHeight(254), 0);
}

void ChatScrollBar::Place(int nx, int ny, int h)
{
    CGumpManager::AddDirty(ScreenRect());
    x = nx;
    y = ny;
    height = std::max(h, 1);
    MakeFrame(0, width, height);
    // The down arrow is pinned to the bottom whenever the height changes; the up arrow stays at 0.
    down_->y = height - GumpArtHeight(252);
    thumbTop_ = std::clamp(thumbTop_, TrackTop(), TrackTop() + TrackLength());
    redraw();
}

void ChatScrollBar::SetThumb(int position, int range)
{
    if (range <= 0)
        range = 1;
    position = std::clamp(position, 0, range);
    // Computed in 64 bits. With a track of 50, position 3 of range 6 puts the thumb's top at 20 +
    // 25 = 45.
    thumbTop_ = TrackTop() + static_cast<int>(static_cast<int64_t>(TrackLength()) * position / range);
    redraw();
}

void ChatScrollBar::redraw()
{
    GumpBitmap* frame = Frame(0);
    if (frame == nullptr)
        return;
    frame->clear();
    TileGumpArt(256, *frame);
    DrawGumpArtAt(254, *frame, (width - GumpArtWidth(254)) / 2, thumbTop_);
    CGumpManager::AddDirty(ScreenRect());
}

bool ChatScrollBar::HitTest(int px, int py)
{
    return px >= 0 && py >= 0 && px < width && py < height;
}

void ChatScrollBar::HandleButtonPress(int buttonId)
{
    if (owner_ != nullptr)
        owner_->ScrollBarStep(buttonId == kDown, this);
}

void ChatScrollBar::OnLButtonDown(int, int py)
{
    MouseManager::SetCapture(this);
    // A press on the thumb takes it; a press beside it moves it there.
    grab_ = py >= thumbTop_ && py < thumbTop_ + GumpArtHeight(254) ? py - thumbTop_ : GumpArtHeight(254) / 2;
    OnDrag(0, py);
}

void ChatScrollBar::OnLButtonUp(int, int)
{
    grab_ = -1;
    if (MouseManager::Capture() == this)
        MouseManager::SetCapture(nullptr);
}

void ChatScrollBar::OnDrag(int, int py)
{
    if (grab_ < 0)
        return;
    const int top = std::clamp(py - grab_, TrackTop(), TrackTop() + TrackLength());
    // An unchanged top redraws nothing and tells the owner nothing.
    if (top == thumbTop_)
        return;
    thumbTop_ = top;
    redraw();
    if (owner_ != nullptr)
        owner_->ScrollBarMoved(top - TrackTop(), std::max(TrackLength(), 1), this);
}

// ---- Border -------------------------------------------------------------------------------------

ChatBorder::ChatBorder(CGump* parent, bool vertical, int art, int nx, int ny, int length)
    : vertical_(vertical), art_(art)
{
    name = "ChatBorder";
    SetFrameCount(1);
    AttachToParent(parent);
    Place(nx, ny, length);
}

void ChatBorder::Place(int nx, int ny, int length)
{
    x = nx;
    y = ny;
    // A vertical border is as wide as its art and runs down for length. A horizontal border is as
    // tall as its art and runs across.
    width = std::max(vertical_ ? GumpArtWidth(art_) : length, 1);
    height = std::max(vertical_ ? length : GumpArtHeight(art_), 1);
    GumpBitmap* frame = MakeFrame(0, width, height);
    TileGumpArt(art_, *frame);
}

// ---- Menu ---------------------------------------------------------------------------------------

ChatMenu::ChatMenu(CChatFrameGump* owner, int nx, int ny, const std::vector<std::u16string>& labels, uint16_t colour,
                   int32_t background)
    : owner_(owner)
{
    name = "ChatMenu";
    x = nx;
    y = ny;
    AttachToParent(owner);
    const int side = std::max(GumpArtWidth(2701), 1), edge = std::max(GumpArtHeight(2700), 1);
    box_ = new ChatTextBox(this, false, true, kMostRows, 0, background);
    bar_ = new ChatScrollBar(this);
    // The menu is at least 40 pixels wide, and each label gets 8 pixels of padding.
    int widest = 40;
    for (const std::u16string& label : labels)
        widest = std::max(widest, box_->GetTextWidth(label) + 8);
    // Between 1 and kRowsShown rows are visible and more labels scroll. The box keeps only
    // kMostRows lines, so extra labels push out the first ones.
    const int rows = std::clamp(static_cast<int>(labels.size()), 1, kRowsShown);
    const int boxHeight = rows * ChatTextBox::kRowHeight;
    width = side * 2 + widest + bar_->width;
    height = edge * 2 + boxHeight;
    new ChatBorder(this, false, 2700, 0, 0, width);
    new ChatBorder(this, false, 2700, 0, height - edge, width);
    new ChatBorder(this, true, 2701, 0, edge, boxHeight);
    new ChatBorder(this, true, 2701, width - side, edge, boxHeight);
    box_->SetRect(side, edge, widest, boxHeight);
    bar_->Place(side + widest, edge, boxHeight);
    for (const std::u16string& label : labels)
        box_->AddLine(label, colour, colour, -1, -1, nullptr);
    // ScrollTo(0) clamps to the lowest position, which shows the first labels.
    box_->ScrollTo(0);
    CGumpManager::AddDirty(TreeRect());
}

void ChatMenu::LineChosen(const std::u16string& text, ChatTextBox*)
{
    if (MouseManager::Capture() == box_)
        MouseManager::SetCapture(nullptr);
    // The owner and box are copied because the menu may be gone once the owner's handler returns;
    // self is checked before destroying it.
    CChatFrameGump* owner = owner_;
    ChatTextBox* box = box_;
    CGumpManager::AddDirty(TreeRect());
    const GumpRef<CGump> self = this;
    if (owner != nullptr)
        owner->LineChosen(text, box);
    if (self != nullptr)
        CGumpManager::DestroyGump(self);
}

void ChatMenu::ScrollChanged(int position, int total, int)
{
    if (bar_ != nullptr && box_ != nullptr)
        bar_->SetThumb(std::max(position - box_->height, 0), std::max(total - box_->height, 1));
}

void ChatMenu::ScrollBarMoved(int position, int range, ChatScrollBar*)
{
    if (box_ != nullptr) {
        const int span = std::max(box_->TotalHeight() - box_->height, 0);
        // The reverse of ScrollChanged: a bar offset of 0 scrolls to box_->height, and the full
        // range scrolls to the total.
        box_->ScrollTo(box_->height + static_cast<int>(static_cast<int64_t>(span) * position / std::max(range, 1)));
    }
}

void ChatMenu::ScrollBarStep(bool down, ChatScrollBar*)
{
    if (box_ != nullptr)
        box_->ScrollStep(down);
}

// ---- Dialog -------------------------------------------------------------------------------------

ChatDialog::ChatDialog(CChatFrameGump* owner, int value, const std::u16string& title, const std::u16string& prompt,
                       const std::u16string* secondPrompt, uint16_t colour, int32_t background)
    : owner_(owner), value_(value)
{
    name = "ChatDialog";
    const int side = std::max(GumpArtWidth(2701), 1), edge = std::max(GumpArtHeight(2700), 1);
    const int row = ChatTextBox::kRowHeight;
    width = 200;
    height = 200;
    SetFrameCount(1);
    AttachToParent(owner);
    // Title, prompt, input (and a second prompt and input), then the buttons' row.
    auto* titleBox = new ChatTextBox(this, false, false, 1, 0, background);
    auto* promptBox = new ChatTextBox(this, false, false, 1, 0, background);
    input_ = new ChatTextBox(this, false, false, 1, 0, background);
    ChatTextBox* secondPromptBox = nullptr;
    if (secondPrompt != nullptr) {
        secondPromptBox = new ChatTextBox(this, false, false, 1, 0, background);
        second_ = new ChatTextBox(this, false, false, 1, 0, background);
    }
    // The inner width is at least 200 minus both sides, so the dialog is never narrower than 200.
    // Each text widens it by its width plus 8.
    int inner = 200 - 2 * side;
    for (const std::u16string* t : {&title, &prompt, secondPrompt})
        if (t != nullptr)
            inner = std::max(inner, titleBox->GetTextWidth(*t) + 8);
    const int buttonsHeight = std::max(GumpArtHeight(2714), GumpArtHeight(2708)) + 8;
    const int rows = secondPrompt != nullptr ? 5 : 3;
    width = inner + 2 * side;
    // Each text row takes its height plus 4 pixels of gap, matching the step in place below.
    height = std::max(200, 2 * edge + rows * (row + 4) + buttonsHeight);
    GumpBitmap* frame = MakeFrame(0, width, height);
    // A negative background, meaning art, becomes colour 0 behind the boxes; each box tiles the
    // art itself.
    std::fill(frame->pixels.begin(), frame->pixels.end(), static_cast<uint16_t>(std::max(background, 0)));
    int at = edge + 4;
    auto place = [&](ChatTextBox* box) {
        box->SetRect(side, at, inner, row);
        at += row + 4;
    };
    place(titleBox);
    place(promptBox);
    place(input_);
    if (secondPrompt != nullptr) {
        place(secondPromptBox);
        place(second_);
    }
    titleBox->AddLine(title, colour, colour, -1, -1, nullptr);
    promptBox->AddLine(prompt, colour, colour, -1, -1, nullptr);
    if (secondPromptBox != nullptr)
        secondPromptBox->AddLine(*secondPrompt, colour, colour, -1, -1, nullptr);
    input_->AddLine(u"", ChatColorInput, ChatColorInput, -1, -1, nullptr);
    input_->StartEditing();
    if (second_ != nullptr) {
        second_->AddLine(u"", ChatColorInput, ChatColorInput, -1, -1, nullptr);
        second_->StartEditing();
    }
    new ChatBorder(this, false, 2700, 0, 0, width);
    new ChatBorder(this, false, 2700, 0, height - edge, width);
    new ChatBorder(this, true, 2701, 0, edge, height - 2 * edge);
    new ChatBorder(this, true, 2701, width - side, edge, height - 2 * edge);
    const int by = height - edge - buttonsHeight + 4;
    // Both buttons report their ids to HandleButtonPress, which finishes the dialog.
    auto* ok = new CButtonGump(side + 10, by, this, CButtonGump::Push, 0, &CGump::ForwardButtonPress, 2714, 2715, 0);
    ok->buttonId = kOk;
    ok->reportId = 1;
    auto* cancel = new CButtonGump(width - side - 10 - GumpArtWidth(2708), by, this, CButtonGump::Push, 0,
                                   &CGump::ForwardButtonPress, 2708, 2709, 0);
    cancel->buttonId = kCancel;
    cancel->reportId = 1;
    // Centred on the owner, or on the 640 x 480 screen.
    const int areaWidth = owner != nullptr ? owner->width : 640, areaHeight = owner != nullptr ? owner->height : 480;
    x = (areaWidth - width) / 2;
    y = (areaHeight - height) / 2;
    // The keyboard goes to the first input; a second input gets it when clicked.
    CGumpManager::SetFocus(input_);
    CGumpManager::AddDirty(TreeRect());
}

ChatDialog::~ChatDialog() = default;

void ChatDialog::Finish(bool ok)
{
    // Enter and both buttons all lead here. The flag makes the callbacks and destruction happen
    // once.
    if (finished_)
        return;
    finished_ = true;
    cancelled_ = !ok;
    // Both texts are read before any callback, since the callbacks may destroy the inputs.
    const std::u16string first = input_ != nullptr ? input_->GetText() : std::u16string();
    const std::u16string second = second_ != nullptr ? second_->GetText() : std::u16string();
    CGumpManager::AddDirty(TreeRect());
    const GumpRef<CGump> self = this;
    if (owner_ != nullptr) {
        if (ok)
            owner_->DialogDone(this, first, second_ != nullptr ? &second : nullptr);
        else
            owner_->DialogCancelled(this);
    } else if (ok && doneWithoutOwner) {
        doneWithoutOwner(first);
    }
    if (self != nullptr)
        CGumpManager::DestroyGump(self);
}

void ChatDialog::HandleButtonPress(int buttonId)
{
    Finish(buttonId == kOk);
}

bool ChatDialog::Submit(const std::u16string&, ChatTextBox*)
{
    Finish(true);
    // false tells the text box not to start a new input line, so the input is left as it is.
    return false;
}
