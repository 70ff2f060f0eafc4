/** @file The journal window. */
#include "client/gumps/game/journal_gump.h"
#include "client/gumps/game/open_windows.h"

#include "client/data/font_manager.h"
#include "client/data/gump_art.h"
#include "client/data/unicode_font.h"
#include "client/gumps/framework/gump_drawing.h"
#include "client/gumps/framework/message_gumps.h"
#include "client/gumps/framework/thumb_gump.h"

#include <algorithm>

namespace {

// The same font measures and draws 8-bit lines, so the wrapped heights match what is drawn.
constexpr int kTextFont = 9;

// Missing handle art gives a negative height, which is read as 0.
int handleHeight()
{
    return std::max(GumpArtHeight(CColumnWindow::kHandleArt), 0);
}

} // namespace

CTextGump::CTextGump(int x0, int y0) : CColumnWindow(x0, y0, kMinimizedArt, true)
{
    name = "text gump";
    // The stay toggle sits 52 pixels above the handle. It reports its presses through the window
    // as kStayButton, handled in HandleButtonPress.
    stay_ = new CButtonGump(233, height - handleHeight() - 52, this, CButtonGump::Toggle, 0, &CGump::ForwardButtonPress,
                            0, kStayArt, 0);
    stay_->buttonId = kStayButton;
    stay_->reportId = 1;
    stay_->pixelHitTest = 0;
    // The window registers as the open journal and as the text manager's view; the destructor
    // undoes both.
    OpenGameWindows().journal = this;
    TextManager::RegisterJournalView(this);
    ScrollToEnd();
}

CTextGump::~CTextGump()
{
    // The open-journal slot is cleared only while it still names this window.
    TextManager::UnregisterJournalView(this);
    if (OpenGameWindows().journal == this)
        OpenGameWindows().journal = nullptr;
}

GumpRect CTextGump::TextArea() const
{
    // The right edge is always even: width 300 gives 251, which is odd, so right is 250 and the
    // area is 212 wide.
    const int right = (width - 49) % 2 != 0 ? width - 50 : width - 49;
    return {38, 68, right, height - 78};
}

int CTextGump::WrappedHeight(const JournalEntry& entry) const
{
    // The wrap width is kept at 1 or more, so a window too narrow for text still measures.
    const int wrap = std::max(TextArea().width(), 1);
    int32_t widest = 0, total = 0, third = 0;
    if (entry.wide != 0) {
        UnicodeCalcInfoWrap(entry.wideText.c_str(), wrap, &widest, &total, &third);
    } else {
        FontManager::CalcInfoWrap(kTextFont, entry.text.c_str(), wrap, &widest, &total, &third, 0);
    }
    // An entry never counts less than its own line height or 1, even when the wrap reports less.
    return std::max<int>({total, entry.height, 1});
}

// The offset restarts at 0, so the chosen entry shows from its top.
void CTextGump::SetFirstShown(const JournalEntry* entry)
{
    first_ = entry;
    offset_ = 0;
    Invalidate();
}

bool CTextGump::Held() const
{
    return stay_ != nullptr && stay_->State() != 0;
}

// Every user scroll comes through here: when the stay toggle is off, its frame is set to 1.
void CTextGump::hold()
{
    if (stay_ != nullptr && stay_->State() == 0)
        stay_->frameIndex = 1;
}

// Each call re-wraps every entry in the journal.
int64_t CTextGump::totalHeight() const
{
    int64_t total = 0;
    for (const JournalEntry* e = TextManager::Oldest(); e != nullptr; e = e->next)
        total += WrappedHeight(*e);
    return total;
}

// This sums the entries above the first shown one, plus the offset into it. It is the inverse of
// showFrom.
int64_t CTextGump::scrolledHeight() const
{
    int64_t scrolled = 0;
    for (const JournalEntry* e = TextManager::Oldest(); e != nullptr && e != first_; e = e->next)
        scrolled += WrappedHeight(*e);
    return scrolled + offset_;
}

// Example: an area 200 high over 500 pixels of text shows from 300.
void CTextGump::ScrollToEnd()
{
    const int64_t area = TextArea().height();
    const int64_t total = totalHeight();
    showFrom(std::max<int64_t>(total - area, 0));
    // An entry cut by the top of the view is left out, and the entries under it stay where they
    // were, against the bottom: the top line always shows whole, with room above it. (The newest
    // entry alone, taller than the view, still shows from where its last line ends the view.)
    if (first_ != nullptr && offset_ > 0 && first_->next != nullptr) {
        // Example: with an entry 30 high cut at offset 10, rest is 20. The next entry then starts
        // 20 pixels down, where it already stood.
        const int rest = WrappedHeight(*first_) - offset_;
        first_ = first_->next;
        offset_ = -rest;
    }
}

// This walks from the oldest entry, subtracting whole heights. With heights 30, 40 and 50 and 45
// scrolled, it passes the first (15 left) and stops in the second at offset 15.
void CTextGump::showFrom(int64_t scrolled)
{
    first_ = TextManager::Oldest();
    offset_ = 0;
    if (first_ == nullptr) {
        Invalidate();
        return;
    }
    scrolled = std::max<int64_t>(scrolled, 0);
    while (first_->next != nullptr) {
        const int h = WrappedHeight(*first_);
        if (scrolled < h)
            break;
        scrolled -= h;
        first_ = first_->next;
    }
    // The newest line stops at its last line.
    const int lastLine = std::max(WrappedHeight(*first_) - std::max(first_->height, 1), 0);
    offset_ = static_cast<int>(first_->next == nullptr ? std::min<int64_t>(scrolled, lastLine) : scrolled);
    Invalidate();
}

// The scroll range is at least 1, so a journal shorter than the view does not divide by zero. With
// 1000 total and a 200 area the range is 800, and 400 scrolled puts the thumb halfway.
void CTextGump::SyncThumb()
{
    CThumbGump* thumb = Thumb();
    if (thumb == nullptr)
        return;
    const int64_t most = std::max<int64_t>(totalHeight() - TextArea().height(), 1);
    const int64_t at = std::min(scrolledHeight(), most);
    thumb->SetPosition(static_cast<int>(at * TrackLength() / most), TrackLength());
}

void CTextGump::ScrollDown()
{
    hold();
    if (first_ == nullptr)
        return;
    // A step of 6 crosses at most one entry boundary, so a single check is enough, and the
    // remainder carries into the next entry.
    offset_ += kScrollStep;
    const int h = WrappedHeight(*first_);
    if (offset_ >= h && first_->next != nullptr) {
        offset_ -= h;
        first_ = first_->next;
    }
    if (first_->next == nullptr)
        offset_ = std::min(offset_, std::max(WrappedHeight(*first_) - std::max(first_->height, 1), 0));
    SyncThumb();
    Invalidate();
}

void CTextGump::ScrollUp()
{
    hold();
    if (first_ == nullptr)
        return;
    // Example: offset 2 goes to -4, and with a previous entry 30 high the view moves there at
    // offset 26. At the oldest entry it stops at 0.
    offset_ -= kScrollStep;
    if (offset_ < 0) {
        if (first_->previous != nullptr) {
            first_ = first_->previous;
            offset_ = std::max(offset_ + WrappedHeight(*first_), 0);
        } else {
            offset_ = 0;
        }
    }
    SyncThumb();
    Invalidate();
}

void CTextGump::Page(bool up)
{
    hold();
    if (first_ == nullptr)
        return;
    // Paging moves whole entries, up to ten, stopping early at either end.
    offset_ = 0;
    for (int i = 0; i < kPageEntries; ++i) {
        const JournalEntry* next = up ? first_->previous : first_->next;
        if (next == nullptr)
            break;
        first_ = next;
    }
    // Paging down onto the newest entry shows it from its last line.
    if (!up && first_->next == nullptr)
        offset_ = std::max(WrappedHeight(*first_) - std::max(first_->height, 1), 0);
    SyncThumb();
    // Once the thumb has passed the pointer, the thumb goes to the pointer and the view follows it.
    if (CThumbGump* thumb = Thumb()) {
        if ((up && thumb->y < pageY_) || (!up && thumb->y + thumb->height > pageY_)) {
            // The max keeps the clamp valid when maxY is below minY.
            thumb->y = std::clamp(pageY_, thumb->minY, std::max(thumb->maxY, thumb->minY));
            OnThumbMove(thumb->y - thumb->minY, TrackLength(), thumb);
            // Paging stops here, since the view has reached the pointer.
            paging_ = false;
        }
    }
    Invalidate();
}

void CTextGump::OnLButtonDown(int px, int py)
{
    const GumpRect area = TextArea();
    CThumbGump* thumb = Thumb();
    // This is the track column between width - 48 and width - 25, within the text area and off the
    // thumb. OnDragStart refuses drags in the same column, so the press pages instead of moving
    // the window.
    if (minimized == 0 && thumb != nullptr && px >= width - 48 && px <= width - 25 && py >= area.top && py < area.bottom &&
        (py < thumb->y || py >= thumb->y + thumb->height)) {
        paging_ = true;
        pageUp_ = py < thumb->y;
        pageY_ = py;
        pagingTicks_ = 0;
        Page(pageUp_);
    }
    CColumnWindow::OnLButtonDown(px, py);
}

void CTextGump::OnLButtonUp(int px, int py)
{
    paging_ = false;
    CColumnWindow::OnLButtonUp(px, py);
}

// Paging repeats on every second tick: ticks 2, 4, 6 and so on.
void CTextGump::OnMouseTick()
{
    if (paging_ && ++pagingTicks_ % 2 == 0)
        Page(pageUp_);
    CColumnWindow::OnMouseTick();
}

// Position 0 or 1 goes to the top and the full range goes to the end.
void CTextGump::OnThumbMove(int position, int range, CGump*)
{
    hold();
    if (position <= 1) {
        first_ = TextManager::Oldest();
        offset_ = 0;
    } else if (position >= range) {
        ScrollToEnd();
    } else {
        // The line at the thumb's share of the summed wrapped heights comes first.
        const int64_t target = totalHeight() * position / std::max(range, 1);
        // Example: 1000 pixels total at position 50 of 200 shows from 250. The offset is then
        // reset, so that entry starts at the top.
        showFrom(target);
        offset_ = 0;
    }
    Invalidate();
}

void CTextGump::Resize(int newWidth, int newHeight, int flag)
{
    CColumnWindow::Resize(newWidth, newHeight, flag);
    // Unless stay is on, a resize re-pins the view to the end; the thumb is resynced either way.
    if (!Held())
        ScrollToEnd();
    SyncThumb();
}

void CTextGump::HandleButtonPress(int buttonId)
{
    if (buttonId == kStayButton) {
        // Turning stay off jumps to the newest lines; turning it on leaves the view where it is.
        if (!Held()) {
            ScrollToEnd();
            SyncThumb();
        }
        return;
    }
    CColumnWindow::HandleButtonPress(buttonId);
}

void CTextGump::DrawContent(GumpBitmap& frame)
{
    const int top = std::max(GumpArtHeight(kMinimizeArt), 0);
    // The title art is drawn at x 111, 10 pixels below the minimize art's height.
    DrawGumpArtAt(kTitleArt, frame, 111, top + 10);
    const GumpRect area = TextArea();
    const BlitRect clip{area.left, area.top, area.right, area.bottom};
    const PixelSurface surface = BitmapSurface(frame);
    const int wrap = std::max(area.width(), 1);
    // Drawing starts above the area by the offset and stops at the first entry that begins at or
    // below the bottom. The clip cuts the partial lines.
    int at = area.top - offset_;
    for (const JournalEntry* e = first_; e != nullptr && at < area.bottom; e = e->next) {
        if (e->wide != 0) {
            // A UTF-16 line is drawn in its hue's bark colour, which is made to read in a bark's
            // dark outline: it has that outline here too, inside the text area.
            const int bottom = at + WrappedHeight(*e);
            // The outline box is one pixel wider than the area, but its top and bottom are kept
            // inside the area.
            DrawInOutline(frame, area.left - 1, std::max(at - 1, area.top), area.right + 1, std::min(bottom + 1, area.bottom), [&] {
                UnicodeDrawStringWrapped(surface, wrap, e->wideText.c_str(), area.left, at, HueTextColour(e->hue), clip, false);
            });
        } else
            FontManager::DrawstringBuf(area.left, at, kTextFont, e->hue, e->text.c_str(), wrap, surface, clip, 0, 0, 0);
        // Lines advance by their wrapped height, the same measure used for scrolling.
        at += WrappedHeight(*e);
    }
}

CTextGump* FindJournalGump()
{
    return OpenGameWindows().journal;
}

CGump* MakeJournalGump(const GumpOpenRequest& request)
{
    // The manager raises an open journal before it asks for a new one, and attaches what it gets.
    if (OpenGameWindows().journal != nullptr)
        return nullptr;
    return new CTextGump(request.x, request.y);
}
