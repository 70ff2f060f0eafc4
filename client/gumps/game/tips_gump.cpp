/** @file The tips and notice window. */
#include "client/gumps/game/tips_gump.h"

#include "client/core/config_files.h"
#include "client/core/config_store.h"
#include "client/core/display_mode.h"
#include "client/data/font_manager.h"
#include "client/data/gump_art.h"
#include "client/gumps/framework/desktop.h"
#include "client/gumps/framework/gump_drawing.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/thumb_gump.h"
#include "client/gumps/framework/toggle_control_gump.h"

#include <algorithm>

namespace {

// The trade window's own text font; the title, minimized, arrow and box arts follow.
constexpr int kTextFont = 6;
constexpr int kTipTitleArt = 2506, kNoticeTitleArt = 2514, kTipMinimizedArt = 2507, kNoticeMinimizedArt = 2515;
constexpr int kPreviousArt = 2508, kNextArt = 2509, kBoxArt = 2510, kBoxTickedArt = 2511;

// The height of the column window's handle art, taken as zero if GumpArtHeight gives a negative
// value, so the buttons and the box are never pushed below the window's bottom.
int handleHeight()
{
    return std::max(GumpArtHeight(CColumnWindow::kHandleArt), 0);
}

} // namespace

// The minimized art depends on the kind, and a notice ignores the place it is given.
CTipsGump::CTipsGump(int x0, int y0, const std::vector<std::string>& lines, bool tip)
    : CColumnWindow(tip ? x0 : 20, tip ? y0 : 20, tip ? kTipMinimizedArt : kNoticeMinimizedArt, true)
{
    name = "tips gump";
    tip_ = tip;
    for (const std::string& line : lines) {
        // Lines past the hundredth are dropped.
        if (lines_.size() == kMaxLines)
            break;
        // Each line is cut at its first NUL byte or after 79 bytes, whichever comes first. With no
        // NUL, find gives npos and the min picks 79, so a 120-byte line keeps its first 79 bytes.
        lines_.push_back(line.substr(0, std::min(line.find('\0'), kMaxLineBytes)));
    }
    if (tip_) {
        // The buttons and the box are placed relative to the window's bottom, 24 and 27 pixels
        // above the handle.
        const int row = height - handleHeight() - 24;
        auto* previous = new CButtonGump(35, row, this, CButtonGump::Push, 0, &CGump::ForwardButtonPress, kPreviousArt, 0, 0);
        previous->buttonId = kPrevious;
        previous->reportId = 1;
        auto* next = new CButtonGump(251, row, this, CButtonGump::Push, 0, &CGump::ForwardButtonPress, kNextArt, 0, 0);
        next->buttonId = kNext;
        next->reportId = 1;
        // The box starts ticked when ShowTips is 0, so it shows the setting already saved.
        dontShow_ = new CToggleControlGump(96, height - handleHeight() - 27, this, kBoxArt, kBoxTickedArt, 9, 648,
                                           "Don't show again", ShowTips == 0 ? 1 : 0, 0, 0);
    }
}

CTipsGump::~CTipsGump()
{
    // Only a tip saves: a ticked box stores ShowTips 0 and writes "no" to the configuration.
    if (tip_ && dontShow_ != nullptr) {
        ShowTips = dontShow_->ticked != 0 ? 0 : 1;
        saveConfigDirective(CFG_ShowTips, ShowTips != 0 ? "yes" : "no");
    }
}

GumpRect CTipsGump::TextArea() const
{
    // The right edge is always even. For a width of 300, 251 is odd, so it becomes 250; for 301 it
    // stays 252.
    const int right = (width - 49) % 2 != 0 ? width - 50 : width - 49;
    return {38, 68, right, height - 78};
}

void CTipsGump::OnLButtonDown(int px, int py)
{
    const GumpRect area = TextArea();
    CThumbGump* thumb = Thumb();
    // A press in the column 48 to 25 pixels from the right edge, within the text's rows, pages by
    // 10 lines. Above the thumb it goes back, so first 15 becomes 5 and first 5 becomes 0. Below
    // the thumb it goes forward, stopping at the last line.
    if (minimized == 0 && thumb != nullptr && px >= width - 48 && px <= width - 25 && py >= area.top &&
        py < area.bottom && !lines_.empty()) {
        const size_t last = lines_.size() - 1;
        if (py < thumb->y)
            first_ = first_ > static_cast<size_t>(kPageLines) ? first_ - kPageLines : 0;
        else if (py >= thumb->y + thumb->height)
            first_ = std::min(first_ + kPageLines, last);
        // The thumb's range is the last line's index, but at least 1, so a one-line text never
        // gives a range of 0.
        thumb->SetPosition(static_cast<int>(first_), static_cast<int>(std::max<size_t>(last, 1)));
        Invalidate();
    }
    CColumnWindow::OnLButtonDown(px, py);
}

void CTipsGump::OnThumbMove(int position, int range, CGump*)
{
    if (lines_.empty())
        return;
    const size_t last = lines_.size() - 1;
    // The ends of the track snap to the first and last lines. Between them the line is
    // proportional: with 50 lines, range 100 and position 40, the first line is 40 * 50 / 100 =
    // 20.
    if (position <= 1)
        first_ = 0;
    else if (position >= range)
        first_ = last;
    else
        first_ = std::min(static_cast<size_t>(position) * lines_.size() / static_cast<size_t>(std::max(range, 1)), last);
    Invalidate();
}

void CTipsGump::HandleButtonPress(int buttonId)
{
    if (buttonId == kPrevious || buttonId == kNext) {
        // Previous and next close the window rather than turning pages.
        CGumpManager::DestroyGump(this);
        return;
    }
    // The arrows of the tips window do nothing: paging is by the track and the thumb.
    if (buttonId == kMinimizeButton)
        CColumnWindow::HandleButtonPress(buttonId);
}

void CTipsGump::DrawContent(GumpBitmap& frame)
{
    // The title sits below the minimize art, at a different place for a tip than for a notice.
    const int top = std::max(GumpArtHeight(kMinimizeArt), 0);
    if (tip_)
        DrawGumpArtAt(kTipTitleArt, frame, 127, top + 9);
    else
        DrawGumpArtAt(kNoticeTitleArt, frame, 112, top + 11);
    const GumpRect area = TextArea();
    const BlitRect clip{area.left, area.top, area.right, area.bottom};
    const PixelSurface surface = BitmapSurface(frame);
    int at = area.top;
    // Drawing stops at the last line or at the area's bottom; the clip cuts off a line that runs
    // past it.
    for (size_t i = first_; i < lines_.size() && at < area.bottom; ++i) {
        // A line wider than the area wraps: its rows, and the line after it, are 14 pixels apart.
        const int used = FontManager::DrawstringBuf(area.left, at, kTextFont, 0, lines_[i].c_str(), std::max(area.width(), 1),
                                                    surface, clip, 0, kLineStep, 0);
        // Each line moves the pen down by the height it used, but at least 14 pixels.
        at += std::max(used, kLineStep);
    }
}

CTipsGump* OpenTipsGump(const std::vector<std::string>& lines, bool tip)
{
    int x = 200, y = 100;
    // The newbie flag and a screen of at least 800 x 600 move a tip to (450, 500).
    if (tip && Desktop().newbie && ScreenWidth >= 800 && ScreenHeight >= 600) {
        x = 450;
        y = 500;
    }
    auto* window = new CTipsGump(x, y, lines, tip);
    // The window is attached at the top level and its rectangle marked dirty so that it is
    // painted.
    window->AttachToParent(nullptr);
    CGumpManager::AddDirty(window->TreeRect());
    return window;
}
