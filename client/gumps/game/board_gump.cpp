/** @file The bulletin board and its message window. */
#include "client/gumps/game/board_gump.h"

#include "client/core/config_store.h"
#include "client/core/kz_report.h"
#include "client/data/font_manager.h"
#include "client/data/gump_art.h"
#include "client/gumps/framework/button_gump.h"
#include "client/gumps/framework/gump_drawing.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/input_control.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/gumps/framework/thumb_gump.h"
#include "client/gumps/login/login_state.h"
#include "client/net/packet_builders.h"
#include "client/net/packet_fields.h"
#include "client/net/packets_windows.h"
#include "client/render/text_manager.h"
#include "client/world/game_state.h"
#include "client/world/object_manager.h"
#include "client/world/world_objects.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

namespace {

constexpr int kBoardArt = 2170, kLineArt = 5411, kBoxAreaArt = 5401, kFoldedArt = 55, kUnfoldedArt = 56;
constexpr int kBoardThumbArt = 2088, kTextHue = 902, kTextFont = 9, kLabelFont = 6;
constexpr int kComposeTitleArt = 2179, kReplyArt = 2180, kRemoveArt = 2181, kPostArt = 2182, kMsgRuleArt = 2101;
// The message body's text rectangle in window pixels: left, top and right are fixed, while its
// bottom comes from BodyBottom and so follows the window's height.
constexpr int kBodyLeft = 30, kBodyTop = 120, kBodyRight = 245;

// Feeds the click state machine, whose double-click timing is measured against
// MouseManager::DoubleClickTime in the same ticks.
uint32_t tickNow()
{
    return platform::current().clock->tickCount();
}

// A negative art height counts as 0, so the layouts built on it are never pushed downward by it.
int handleHeight()
{
    return std::max(GumpArtHeight(CColumnWindow::kHandleArt), 0);
}

// Builds a bulletin board request in a 16-byte buffer and sends it. Here sub 3 asks for a
// message's body (line double click) and 6 asks to remove a message (the Remove button).
void sendBoard(uint8_t sub, uint32_t board, uint32_t message)
{
    uint8_t packet[16];
    BuildBulletinBoardRequestPacket(packet, sub, board, message);
    gamepackets::sendBuilt(packet);
}

// Walks the top-level gumps and returns the first one whose kind test is nonzero, that is not
// closing, and whose serial getter matches. The cast to G is only made after the kind test passes,
// and a closing window is never found again.
template <class G>
G* findTop(int (CGump::*kind)() const, uint32_t serial, uint32_t (G::*of)() const)
{
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if ((g->*kind)() != 0 && !g->closing && (static_cast<G*>(g)->*of)() == serial)
            return static_cast<G*>(g);
    return nullptr;
}

} // namespace

// The board.

CBBGump::CBBGump(uint32_t board, const std::string& boardName)
{
    name = "bulletinboard gump";
    board_ = board;
    // The board's name is cut to 29 characters before it is drawn centred in redraw.
    name_ = boardName.substr(0, 29);
    // The size is set before CentreOnGameArea and redraw, which both use it, and is at least 1
    // even when the art has no size.
    width = std::max(GumpArtWidth(kBoardArt), 1);
    height = std::max(GumpArtHeight(kBoardArt), 1);
    CentreOnGameArea();
    SetFrameCount(1);
    redraw();
    thumb_ = new CThumbGump(356, 162, this, 1, 316, kBoardThumbArt);
    // Adds an artless hit rectangle over the board art that reports its id back through
    // HandleButtonPress: the post area, and Up and Down, which repeat while held.
    auto area = [this](int x1, int y1, int x2, int y2, int mode, int id) {
        auto* b = new CButtonGump(x1, y1, x2, y2, this, mode, 0, &CGump::ForwardButtonPress, 0);
        b->buttonId = id;
        b->reportId = 1;
    };
    area(21, 171, 92, 250, CButtonGump::Push, kPost);
    area(356, 144, 374, 156, CButtonGump::Repeat, kUp);
    area(356, 320, 374, 334, CButtonGump::Repeat, kDown);
    // With no lines yet this puts the thumb at 0 of a range of 1.
    syncThumb();
}

CBBGump::~CBBGump()
{
    // Once this is set, RemoveMessageLine returns at once, so lines torn down with the board do
    // not reflow it.
    closing_ = true;
}

void CBBGump::redraw()
{
    // One frame holds the board art with the board's name centred on (240, 47); if no frame can be
    // made, nothing is drawn.
    GumpBitmap* frame = MakeFrame(0, width, height);
    if (frame == nullptr)
        return;
    DrawGumpArtAt(kBoardArt, *frame, 0, 0);
    int32_t w = 0, h = 0, baseline = 0;
    FontManager::GetStringExtent(2, name_.c_str(), &w, &h, &baseline);
    const BlitRect clip{0, 0, width, height};
    FontManager::DrawString(240 - w / 2, 47 - h / 2, 2, kTextHue, name_.c_str(), BitmapSurface(*frame), clip);
}

void CBBGump::Draw(const GumpCanvas& canvas)
{
    CGump::Draw(canvas);
}

CBBLineGump* CBBGump::FindLine(uint32_t message) const
{
    // A linear search that returns the first line of the message; AddMessageLine refuses
    // duplicates, so there is only one.
    for (CBBLineGump* line : lines_)
        if (line->Message() == message)
            return line;
    return nullptr;
}

namespace {

/** The lines by their message (the first of a message, as FindLine finds it). */
std::unordered_map<uint32_t, const CBBLineGump*> linesByMessage(const std::vector<CBBLineGump*>& lines)
{
    // emplace keeps the first line on a repeated message, the same one FindLine would return.
    std::unordered_map<uint32_t, const CBBLineGump*> byMessage;
    byMessage.reserve(lines.size());
    for (const CBBLineGump* line : lines)
        byMessage.emplace(line->Message(), line);
    return byMessage;
}

} // namespace

// A line is shown when it has no parent, when its parent has no line, or when its parent is
// unfolded (replyState 1). Only the direct parent is checked. For example, with A unfolded and its
// reply B, both are shown; once A is folded, only A is.
std::vector<CBBLineGump*> CBBGump::ShownLines() const
{
    const auto byMessage = linesByMessage(lines_);
    std::vector<CBBLineGump*> shown;
    for (CBBLineGump* line : lines_) {
        const auto parent = line->ParentMessage() != 0 ? byMessage.find(line->ParentMessage()) : byMessage.end();
        if (parent == byMessage.end() || parent->second->replyState == 1)
            shown.push_back(line);
    }
    return shown;
}

void CBBGump::layout()
{
    const std::vector<CBBLineGump*> shown = ShownLines();
    const auto byMessage = linesByMessage(lines_);
    // Scrolling is kept within the shown lines: with 4 lines shown, a first-visible index of 7
    // becomes 3, and with none shown it becomes 0.
    if (firstVisible_ >= shown.size())
        firstVisible_ = shown.empty() ? 0 : shown.size() - 1;
    std::vector<int> wasVisible;
    wasVisible.reserve(lines_.size());
    // Each line's old visibility is kept, so only the lines that changed are redrawn below.
    for (CBBLineGump* line : lines_) {
        wasVisible.push_back(line->visible);
        line->visible = 0;
    }
    for (size_t i = 0; i < shown.size(); ++i) {
        CBBLineGump* line = shown[i];
        const int row = static_cast<int>(i) - static_cast<int>(firstVisible_);
        // A reply whose parent line exists is indented 20 pixels; its width was narrowed by 20
        // when it was made, so its right edge stays at kAreaRight.
        line->x = kAreaLeft + (line->ParentMessage() != 0 && byMessage.count(line->ParentMessage()) != 0 ? 20 : 0);
        line->y = kAreaTop + row * kRowHeight;
        // Rows above the first visible one are hidden, as are rows that cross kAreaBottom. Row r
        // stands at 159 + 18r and ends 17 pixels lower, so rows 0 to 8 fit: row 8 ends at 320, and
        // row 9 would end at 338.
        line->visible = row >= 0 && line->y + line->height - 1 <= kAreaBottom ? 1 : 0;
    }
    // A line drawn when it comes into view, its picture let go when it leaves.
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i]->visible != wasVisible[i] || (lines_[i]->visible != 0 && lines_[i]->Frame(0) == nullptr))
            lines_[i]->Redraw();
    // The whole board is marked dirty, since lines can move even when their visibility does not
    // change.
    CGumpManager::AddDirty(OwnScreenRect());
}

void CBBGump::syncThumb()
{
    const size_t shown = ShownLines().size();
    if (thumb_ != nullptr)
        thumb_->SetPosition(static_cast<int>(firstVisible_), std::max(static_cast<int>(shown) - 1, 1));
}

void CBBGump::AddMessageLine(uint32_t message, uint32_t parent, const std::string& poster, const std::string& subject,
                             const std::string& time)
{
    // A message already listed is ignored, so the same line sent again adds nothing.
    if (FindLine(message) != nullptr)
        return;
    if (lines_.size() >= kMostLines) {
        // The refusal is logged once; RemoveMessageLine clears the flag, so a later overflow is
        // logged again.
        if (!linesFullSaid_)
            KZReport::message("CBBGump: board %08X keeps %zu message lines, the most there may be: the rest are not "
                              "listed.\n",
                              board_, lines_.size());
        linesFullSaid_ = true;
        return;
    }
    char text[256];
    // The text is cut to 255 characters by the fixed buffer.
    std::snprintf(text, sizeof text, "%s - %s [%s]", poster.c_str(), subject.c_str(), time.c_str());
    // A parent that has no line yet is dropped, and the message becomes a thread start at the end
    // of the list.
    CBBLineGump* parentLine = parent != 0 ? FindLine(parent) : nullptr;
    auto* line = new CBBLineGump(this, message, parentLine != nullptr ? parent : 0, text);
    auto at = lines_.end();
    if (parentLine != nullptr) {
        // After the parent and its replies.
        at = std::find(lines_.begin(), lines_.end(), parentLine) + 1;
        // The new reply goes after the parent's direct replies; the walk stops at the first line
        // that answers some other message.
        while (at != lines_.end() && (*at)->ParentMessage() == parent)
            ++at;
        // The first reply gives the parent a folded box. Any open view of the parent loses its
        // Remove button, because Remove is only offered for a message without replies.
        if (parentLine->replyState == -1) {
            parentLine->replyState = 0;
            parentLine->Redraw();
            for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
                if (g->IsBBMsgGump() != 0 && static_cast<CBBMsgGump*>(g)->Message() == parent)
                    static_cast<CBBMsgGump*>(g)->DropRemoveButton();
        }
    }
    lines_.insert(at, line);
    layout();
    syncThumb();
}

void CBBGump::RemoveMessageLine(uint32_t message)
{
    if (closing_)
        return;
    CBBLineGump* line = FindLine(message);
    if (line == nullptr)
        return;
    const uint32_t parent = line->ParentMessage();
    // The line leaves the list before it is destroyed, so layout never touches it again.
    lines_.erase(std::find(lines_.begin(), lines_.end(), line));
    linesFullSaid_ = false;
    if (parent != 0) {
        // When the removed line was its parent's last reply, the parent goes back to no box (-1).
        // Replies of the removed line keep its serial as parent; with no such line left they are
        // shown unindented, like thread starts.
        const bool others = std::any_of(lines_.begin(), lines_.end(), [&](CBBLineGump* l) { return l->ParentMessage() == parent; });
        if (CBBLineGump* parentLine = FindLine(parent); parentLine != nullptr && !others) {
            parentLine->replyState = -1;
            parentLine->Redraw();
        }
    }
    CGumpManager::DestroyGump(line);
    layout();
    syncThumb();
}

void CBBGump::Toggle(CBBLineGump* line)
{
    // Lines without replies have no box to fold, so they are ignored.
    if (line == nullptr || line->replyState < 0)
        return;
    // The state flips between 0 and 1; layout then shows or hides the replies and moves the rows
    // below.
    line->replyState = line->replyState == 0 ? 1 : 0;
    line->Redraw();
    layout();
    syncThumb();
}

void CBBGump::ScrollUp()
{
    if (firstVisible_ > 0)
        --firstVisible_;
    layout();
    syncThumb();
}

void CBBGump::ScrollDown()
{
    // The first visible line stops at the last shown one, so one line always stays in view.
    if (firstVisible_ + 1 < ShownLines().size())
        ++firstVisible_;
    layout();
    syncThumb();
}

void CBBGump::OnThumbMove(int position, int range, CGump*)
{
    const size_t shown = ShownLines().size();
    if (shown == 0)
        return;
    // The thumb's position is mapped to a line index: position 2 of a range of 4 with 10 lines
    // shown gives 2*10/4 = 5, which is then clamped to 9. The thumb is already in place, so
    // syncThumb is not called.
    const size_t at = static_cast<size_t>(std::max(position, 0)) * shown / static_cast<size_t>(std::max(range, 1));
    firstVisible_ = std::min(at, shown - 1);
    layout();
}

void CBBGump::HandleButtonPress(int buttonId)
{
    switch (buttonId) {
    case kPost: Compose(0, ""); break;
    case kUp: ScrollUp(); break;
    case kDown: ScrollDown(); break;
    default: break;
    }
}

void CBBGump::Compose(uint32_t replyTo, const std::string& subject)
{
    // The compose window is signed with the name of the character now played; its time stays
    // empty.
    auto* window = new CBBMsgGump(board_, 0, replyTo, loginState().characterName, subject, "", true, false);
    window->AttachToParent(nullptr);
    CGumpManager::AddDirty(window->TreeRect());
    // The subject field takes the focus, so typing starts with the subject.
    if (window->SubjectField() != nullptr)
        CGumpManager::SetFocus(window->SubjectField());
}

// A line.

CBBLineGump::CBBLineGump(CBBGump* board, uint32_t message, uint32_t parent, const std::string& text)
{
    name = "bbline gump";
    message_ = message;
    parent_ = parent;
    text_ = text;
    // The width runs from kAreaLeft to kAreaRight, 246 pixels, or 226 for a reply, whose x is 20
    // further right.
    width = CBBGump::kAreaRight - CBBGump::kAreaLeft + 1 - (parent != 0 ? 20 : 0);
    height = CBBGump::kRowHeight;
    // Drawn once the board places it in view.
    visible = 0;
    AttachToParent(board);
}

CBBGump* CBBLineGump::board() const
{
    return static_cast<CBBGump*>(Parent());
}

void CBBLineGump::Redraw()
{
    // A hidden line lets go of its frames; the board's layout calls this again when the line comes
    // into view.
    if (visible == 0) {
        SetFrameCount(0);
        return;
    }
    GumpBitmap* frame = MakeFrame(0, width, height);
    if (frame == nullptr)
        return;
    // The line art stands 18 pixels in, leaving room for the box; the text starts 24 pixels past
    // the art's width and is cut with an ellipsis at the line's width.
    DrawGumpArtAt(kLineArt, *frame, 18, 0);
    const int textX = std::max(GumpArtWidth(kLineArt), 0) + 24;
    FontManager::DrawStringBufEllips(textX, 0, kTextFont, kTextHue, text_.c_str(), BitmapSurface(*frame),
                                     BlitRect{textX, 0, width, height});
    if (replyState >= 0) {
        // The box area's size is clamped to the frame; those pixels are zeroed before the folded
        // or unfolded art is drawn over them.
        const int bw = std::min<int>(std::max(GumpArtWidth(kBoxAreaArt), 0), width);
        const int bh = std::min<int>(std::max(GumpArtHeight(kBoxAreaArt), 0), height);
        for (int row = 0; row < bh; ++row)
            for (int col = 0; col < bw; ++col)
                frame->row(row)[col] = 0;
        DrawGumpArtAt(replyState == 0 ? kFoldedArt : kUnfoldedArt, *frame, 0, 0);
    }
    CGumpManager::AddDirty(OwnScreenRect());
}

bool CBBLineGump::HitTest(int px, int py)
{
    // Hidden lines take no clicks, so rows scrolled out of view cannot be hit.
    return visible != 0 && px >= 0 && py >= 0 && px < width && py < height;
}

void CBBLineGump::OnLButtonDown(int px, int py)
{
    // Pressing a line raises its board, as pressing the board itself would.
    if (CBBGump* b = board())
        b->BringToFront(false);
    pressX_ = px;
    pressY_ = py;
    moved_ = false;
    if (clicks_.press(px, py, tickNow(), MouseManager::DoubleClickTime()) == GumpClickState::Event::DoubleClick) {
        clicks_.reset();
        // A double click asks for the message, one request at a time.
        if (!Game().boardRequestPending && board() != nullptr) {
            Game().boardRequestPending = true;
            Game().boardRequest = message_;
            sendBoard(3, board()->Board(), message_);
        }
        // Setting moved_ makes the release that follows neither toggle the box nor count as a
        // click.
        moved_ = true; // the release that follows is not a click
    }
}

void CBBLineGump::OnLButtonUp(int px, int)
{
    if (MouseManager::Capture() == this)
        MouseManager::SetCapture(nullptr);
    clicks_.release();
    // After a drag or a double click, the press only resets the click state.
    if (moved_ || clicks_.dragging()) {
        clicks_.reset();
        moved_ = false;
        return;
    }
    // A click within 22 pixels of the left edge, over the box, folds or unfolds the thread at
    // once.
    if (px < 22 && board() != nullptr) {
        clicks_.reset();
        board()->Toggle(this);
    }
}

void CBBLineGump::OnRButtonUp(int px, int py)
{
    if (MouseManager::Capture() == this)
        MouseManager::SetCapture(nullptr);
    // The right click is passed to the board in the board's coordinates, by adding the line's
    // position.
    if (CBBGump* b = board())
        b->OnRButtonUp(px + x, py + y);
}

void CBBLineGump::OnDrag(int px, int py)
{
    if (clicks_.move(px, py, tickNow(), MouseManager::DoubleClickTime()) == GumpClickState::Event::DragStart)
        moved_ = true;
    // Dragging a line moves the whole board by the distance from the press point.
    if (clicks_.dragging() && board() != nullptr && (px != pressX_ || py != pressY_))
        board()->MoveBy(px - pressX_, py - pressY_, true, nullptr, true);
}

void CBBLineGump::OnMouseTick()
{
    // A single click is only known once the double-click time has passed without a second press;
    // it toggles the thread when the press lay within the box art.
    if (clicks_.tick(tickNow(), MouseManager::DoubleClickTime()) != GumpClickState::Event::SingleClick || moved_)
        return;
    const int bw = GumpArtWidth(kBoxAreaArt), bh = GumpArtHeight(kBoxAreaArt);
    if (pressX_ >= 0 && pressY_ >= 0 && pressX_ < bw && pressY_ < bh && board() != nullptr)
        board()->Toggle(this);
}

// The message window.

namespace {

CColumnWindow::Layout messageLayout()
{
    // The message window's column geometry: thumb, scroll arrows and handle positions, no
    // minimizing, and its own resize kind.
    CColumnWindow::Layout l;
    l.minimize = false;
    l.thumbX = 254;
    l.thumbY = 120;
    l.thumbArt = kBoardThumbArt;
    l.trackGap = 50;
    l.upX = 246;
    l.upY = 106;
    l.downX = 246;
    l.downGap = 52;
    l.handleX = 139;
    l.resize = ResizeKind::BoardMessage;
    return l;
}

} // namespace

namespace {

/** The top of header row k's label ("Author:", "Time:", "Subject:"). */
int headerLabelTop(int row)
{
    // Rows are 16 pixels apart: 40, 56 and 72 for author, time and subject.
    return 40 + 16 * row;
}

} // namespace

int CBBMsgGump::headerValueTop(int row)
{
    // The value stands on its label's baseline, whatever the two fonts' heights.
    int32_t w = 0, h = 0, labelBaseline = 0, valueBaseline = 0;
    // "Aq" measures both the ascender and the descender. With a label baseline of 10 and a value
    // baseline of 12, the value's top is 2 pixels above its label's.
    FontManager::GetStringExtent(kLabelFont, "Aq", &w, &h, &labelBaseline);
    FontManager::GetStringExtent(kTextFont, "Aq", &w, &h, &valueBaseline);
    return headerLabelTop(row) + labelBaseline - valueBaseline;
}

CBBMsgGump::CBBMsgGump(uint32_t board, uint32_t message, uint32_t replyTo, const std::string& author,
                       const std::string& subject, const std::string& time, bool compose, bool removable)
    : CColumnWindow(100, 40, CColumnWindow::kColumnArt, messageLayout()),
      body_(kTextFont, kBodyRight - kBodyLeft - 2, kMaxLines, 80)
{
    name = "bbmsg gump";
    board_ = board;
    message_ = message;
    replyTo_ = replyTo;
    author_ = author.substr(0, 30);
    subject_ = subject;
    time_ = time;
    compose_ = compose;
    int32_t w = 0, h = 0, baseline = 0;
    FontManager::GetStringExtent(kTextFont, "Aq", &w, &h, &baseline);
    // The line height is at least 1, so the divisions in keepCaretInView and OnLButtonUp never
    // divide by zero.
    lineHeight_ = std::max<int>(h, 1);
    // The buttons sit 24 pixels above the handle at the bottom: Post when composing, Reply when
    // viewing.
    const int row = height - handleHeight() - 24;
    auto* send = new CButtonGump(37, row, this, CButtonGump::Push, 0, &CGump::ForwardButtonPress, compose ? kPostArt : kReplyArt,
                                 0, 0);
    send->buttonId = kSend;
    send->reportId = 1;
    // Remove is only made for a shown message that OpenBoardMessage found removable.
    if (!compose && removable) {
        remove_ = new CButtonGump(235, row, this, CButtonGump::Push, 0, &CGump::ForwardButtonPress, kRemoveArt, 0, 0);
        remove_->buttonId = kRemove;
        remove_->reportId = 1;
    }
    if (compose) {
        int32_t lw = 0, lh = 0, lb = 0;
        FontManager::GetStringExtent(kLabelFont, "Subject:", &lw, &lh, &lb);
        // The field starts 4 pixels after the "Subject:" label, is at least 8 pixels wide, takes
        // up to 60 characters, and its text sits on header row 2's baseline.
        const int fieldX = kBodyLeft + lw + 4;
        subjectField_ = new CInputControlGump(fieldX, 0, this, std::max(kBodyRight - fieldX, 8), 16,
                                              CInputControlGump::ModeText, 60, kTextFont, kTextHue, 1, 0, 0);
        subjectField_->y = headerValueTop(2) - subjectField_->topMargin;
        subjectField_->SetText(subject.substr(0, 60));
    }
}

CBBMsgGump::~CBBMsgGump()
{
    // The focus is let go if this window holds it, so it does not outlive the window.
    if (CGumpManager::Focus() == this)
        CGumpManager::KillFocus();
}

int CBBMsgGump::BodyBottom() const
{
    // The body ends 50 pixels above the handle, so resizing the window changes how many rows show.
    return height - handleHeight() - 50;
}

void CBBMsgGump::AddBodyLine(const std::string& line)
{
    std::vector<std::string> lines = body_.Lines();
    // Lines past kMaxLines are dropped.
    if (lines.size() >= kMaxLines)
        return;
    // A shown message keeps the server's lines as they are: they are cut with "..." when drawn.
    lines.push_back(line.substr(0, 80));
    // The editor is rebuilt with a very large width, so the server's lines are not wrapped again;
    // each is cut to 80 characters.
    TextEditor8 shown(kTextFont, 1 << 20, kMaxLines, 80);
    shown.SetLines(lines);
    body_ = shown;
    Invalidate();
}

void CBBMsgGump::DropRemoveButton()
{
    // A second call does nothing.
    if (remove_ == nullptr)
        return;
    CGumpManager::DestroyGump(remove_);
    remove_ = nullptr;
}

void CBBMsgGump::DrawColumnBackground(GumpBitmap& frame) const
{
    // The column art is tiled below the handle, and two rules frame the header and the buttons
    // row.
    DrawTiledColumnArt(kColumnArt, 2, frame, 0, handleHeight());
    if (compose_)
        DrawGumpArtAt(kComposeTitleArt, frame, 97, 12);
    DrawGumpArtAt(kRuleArt, frame, 30, 34);
    DrawGumpArtAt(kRuleArt, frame, 30, height - handleHeight() - 48);
}

void CBBMsgGump::DrawContent(GumpBitmap& frame)
{
    const PixelSurface surface = BitmapSurface(frame);
    const BlitRect all{0, 0, width, height};
    const char* labels[] = {"Author:", "Time:", "Subject:"};
    int labelWidth[3] = {};
    for (int i = 0; i < 3; ++i) {
        int32_t w = 0, h = 0, b = 0;
        FontManager::GetStringExtent(kLabelFont, labels[i], &w, &h, &b);
        labelWidth[i] = w;
        // Labels are drawn with hue 0, and each value starts 4 pixels after its label.
        FontManager::DrawString(30, headerLabelTop(i), kLabelFont, 0, labels[i], surface, all);
    }
    FontManager::DrawString(30 + labelWidth[0] + 4, headerValueTop(0), kTextFont, kTextHue, author_.c_str(), surface, all);
    FontManager::DrawString(30 + labelWidth[1] + 4, headerValueTop(1), kTextFont, kTextHue, time_.c_str(), surface, all);
    // While composing, the subject field shows the subject, so the value is drawn only when
    // viewing.
    if (!compose_)
        FontManager::DrawString(30 + labelWidth[2] + 4, headerValueTop(2), kTextFont, kTextHue, subject_.c_str(), surface,
                                all);
    // The rule under the header lies on the column's middle pieces (centred on its top), ending as
    // far from their right edge as it starts from their left, in whole pieces.
    const int ruleWidth = GumpArtWidth(kMsgRuleArt);
    const int middleWidth = GumpArtWidth(kColumnArt + 1);
    const int middleLeft = std::max(0, (GumpArtWidth(kColumnArt) - middleWidth) / 2);
    // For example, with a column art 260 wide and middle pieces 200 wide, middleLeft is 30 and
    // ruleEnd is 230; with a 50-pixel rule, pieces start at 30, 80, 130 and 180.
    const int ruleEnd = middleLeft + middleWidth - (30 - middleLeft);
    if (ruleWidth > 0)
        for (int at = 30; at + ruleWidth <= ruleEnd; at += ruleWidth)
            DrawGumpArtAt(kMsgRuleArt, frame, at, 110);
    const BlitRect body{kBodyLeft, kBodyTop, kBodyRight, BodyBottom()};
    const std::vector<std::string>& lines = body_.Lines();
    // Lines are drawn from firstLine_ until the next one would cross BodyBottom, each cut with an
    // ellipsis at the body's right edge.
    for (size_t i = firstLine_, k = 0; i < lines.size(); ++i, ++k) {
        const int at = kBodyTop + static_cast<int>(k) * lineHeight_;
        if (at + lineHeight_ > BodyBottom())
            break;
        FontManager::DrawStringBufEllips(kBodyLeft, at, kTextFont, kTextHue, lines[i].c_str(), surface, body);
    }
    // The caret is an underscore drawn after the caret line's text up to the caret column. Its
    // line may be one past the last line, since clicks clamp to the line count, and there it
    // stands at x 0.
    if (bodyFocus_ && body_.CaretLine() >= firstLine_) {
        const size_t line = body_.CaretLine();
        const int at = kBodyTop + static_cast<int>(line - firstLine_) * lineHeight_;
        const int cx = line < lines.size() ? body_.Width(lines[line].substr(0, body_.CaretColumn())) : 0;
        if (at + lineHeight_ <= BodyBottom())
            FontManager::DrawString(kBodyLeft + cx, at + 4, kTextFont, 8, "_", surface, body);
    }
}

void CBBMsgGump::keepCaretInView()
{
    const size_t rows = static_cast<size_t>(std::max((BodyBottom() - kBodyTop) / lineHeight_, 1));
    const size_t line = body_.CaretLine();
    if (line < firstLine_)
        firstLine_ = line;
    else if (line >= firstLine_ + rows)
        firstLine_ = line - rows + 1;
    if (CThumbGump* thumb = Thumb())
        thumb->SetPosition(static_cast<int>(firstLine_), std::max(static_cast<int>(body_.Lines().size()), 1));
}

void CBBMsgGump::OnLButtonUp(int px, int py)
{
    // The click state is read before the base handler, which can change it.
    const bool single = clicks().state() == 1 && !clicks().dragging();
    CColumnWindow::OnLButtonUp(px, py);
    if (!single || !compose_ || px < kBodyLeft || px >= kBodyRight || py < kBodyTop || py >= BodyBottom())
        return;
    // The clicked row is clamped to the line count, so a click below the text puts the caret after
    // the last line.
    const size_t line = std::min(static_cast<size_t>((py - kBodyTop) / lineHeight_) + firstLine_, body_.Lines().size());
    body_.SetCaret(line, body_.ColumnAt(line, px - kBodyLeft));
    CGumpManager::SetFocus(this);
    // bodyFocus_ makes AsFocusedControl return this window, so typed characters reach OnTypedChar.
    bodyFocus_ = true;
    Invalidate();
}

void CBBMsgGump::EndEditOnFocusLoss()
{
    // Without focus the caret is no longer drawn.
    bodyFocus_ = false;
    Invalidate();
}

void CBBMsgGump::OnTypedChar(uint16_t character)
{
    if (!compose_ || !bodyFocus_)
        return;
    // The window is redrawn only when the editor reports a change.
    if (body_.Key(character) != TextEditor8::Result::None) {
        keepCaretInView();
        Invalidate();
    }
}

void CBBMsgGump::OnScrollUp()
{
    if (firstLine_ > 0)
        --firstLine_;
    if (CThumbGump* thumb = Thumb())
        thumb->SetPosition(static_cast<int>(firstLine_), std::max(static_cast<int>(body_.Lines().size()), 1));
    Invalidate();
}

void CBBMsgGump::OnScrollDown()
{
    if (firstLine_ + 1 < body_.Lines().size())
        ++firstLine_;
    if (CThumbGump* thumb = Thumb())
        thumb->SetPosition(static_cast<int>(firstLine_), std::max(static_cast<int>(body_.Lines().size()), 1));
    Invalidate();
}

void CBBMsgGump::OnThumbMove(int position, int range, CGump*)
{
    const size_t count = body_.Lines().size();
    if (count == 0)
        return;
    // The same mapping as the board's: position times count over range, clamped to the last line.
    firstLine_ = std::min(static_cast<size_t>(std::max(position, 0)) * count / static_cast<size_t>(std::max(range, 1)),
                          count - 1);
    Invalidate();
}

void CBBMsgGump::Resize(int newWidth, int newHeight, int flag)
{
    CColumnWindow::Resize(newWidth, newHeight, flag);
    // A new height changes the rows the body shows, so the caret is brought back into view.
    keepCaretInView();
}

void CBBMsgGump::ReplyTargetGone()
{
    // A reply to a message that is gone would be posted to no message (or to the next one given
    // its serial): it goes as a message of its own, with what the player wrote.
    if (replyTo_ == 0)
        return;
    replyTo_ = 0;
    TextManager::AddSystemMessage(0, 3, "The message you are replying to was deleted: your reply will be posted as a new message.");
}

void CBBMsgGump::HandleButtonPress(int buttonId)
{
    switch (buttonId) {
    case kSend:
        if (compose_) {
            uint8_t packet[kMaxPacketSize];
            // The subject comes from the field while composing.
            const std::string subject = subjectField_ != nullptr ? subjectField_->Text() : subject_;
            // A board the world let go is named as 0.
            const uint32_t board = CObjectManager::FindObject(board_) != nullptr ? board_ : 0;
            // Sub-command 5 posts the message with the editor's lines; the window closes once it
            // is sent.
            BuildBulletinBoardPostPacket(packet, 5, board, replyTo_, subject, body_.Lines());
            gamepackets::sendBuilt(packet);
            CGumpManager::DestroyGump(this);
        } else if (CBBGump* b = FindBoardGump(board_)) {
            const CBBLineGump* line = b->FindLine(message_);
            const uint32_t parent = line != nullptr ? line->ParentMessage() : 0;
            b->Compose(parent != 0 ? parent : message_, "RE: " + subject_);
        }
        break;
    // Only the request is sent; the window is left open here.
    case kRemove: sendBoard(6, board_, message_); break;
    default: CColumnWindow::HandleButtonPress(buttonId); break;
    }
}

// The world's notices.

namespace {

class BoardWorldServices final : public ForwardingWorldGumpServices {
public:
    // Every board and message window is checked against the forgotten serial. Board windows of
    // that board close, and the other boards lose that message's line, if they have one. A compose
    // window replying to it becomes a new post, and a view of it closes. The notice then goes on
    // to the next service.
    void ForgetObject(CDynamicObj& object) override
    {
        const uint32_t serial = object.serial;
        CGumpManager::PassGuard pass; // closings wait until the walk is over
        for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling()) {
            if (g->closing)
                continue;
            if (g->IsBBGump() != 0) {
                auto* board = static_cast<CBBGump*>(g);
                if (board->Board() == serial)
                    CGumpManager::DestroyGump(board);
                else
                    board->RemoveMessageLine(serial);
            } else if (g->IsBBMsgGump() != 0) {
                auto* message = static_cast<CBBMsgGump*>(g);
                if (message->Composing() && message->ReplyTo() == serial)
                    message->ReplyTargetGone();
                else if (!message->Composing() && message->Message() == serial)
                    CGumpManager::DestroyGump(message);
            }
        }
        next->ForgetObject(object);
    }
};

} // namespace

ForwardingWorldGumpServices& BoardWorldGumps()
{
    // A single instance, made on first use.
    static BoardWorldServices services;
    return services;
}

// Opening.

CBBGump* FindBoardGump(uint32_t board)
{
    return findTop<CBBGump>(&CGump::IsBBGump, board, &CBBGump::Board);
}

CBBMsgGump* FindBoardMessageGump(uint32_t message)
{
    // Compose windows have message 0, so they are never found here.
    return message != 0 ? findTop<CBBMsgGump>(&CGump::IsBBMsgGump, message, &CBBMsgGump::Message) : nullptr;
}

CBBGump* OpenBoardGump(uint32_t board, const std::string& name)
{
    // An open board is raised and pulled back onto the screen instead of being opened twice.
    if (CBBGump* open = FindBoardGump(board)) {
        open->BringToFront(false);
        open->ClampToScreen();
        return open;
    }
    auto* window = new CBBGump(board, name);
    window->AttachToParent(nullptr);
    CGumpManager::AddDirty(window->TreeRect());
    return window;
}

CBBMsgGump* OpenBoardMessage(const BoardMessage& m)
{
    // An open view of the same message is replaced by a new one with the fresh body.
    if (CBBMsgGump* open = FindBoardMessageGump(m.message))
        CGumpManager::DestroyGump(open);
    const CBBGump* board = FindBoardGump(m.board);
    const CBBLineGump* line = board != nullptr ? board->FindLine(m.message) : nullptr;
    // The author is the character played: after a switch, that of the shard switched to.
    const bool removable = m.poster == loginState().characterName && (line == nullptr || line->replyState < 0);
    auto* window = new CBBMsgGump(m.board, m.message, line != nullptr ? line->ParentMessage() : 0, m.poster, m.subject,
                                  m.time, false, removable);
    // The body lines are added before the window is attached and drawn.
    for (const std::string& l : m.lines)
        window->AddBodyLine(l);
    window->AttachToParent(nullptr);
    CGumpManager::AddDirty(window->TreeRect());
    return window;
}
