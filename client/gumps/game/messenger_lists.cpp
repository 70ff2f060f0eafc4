/** @file The message list and the address list with their rows. */
#include "client/gumps/game/messenger_lists.h"

#include "client/core/main_window.h"
#include "client/data/gump_art.h"
#include "client/data/span_routines.h"
#include "client/data/unicode_font.h"
#include "client/gumps/framework/art_frame.h"
#include "client/gumps/framework/gump_drawing.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/gumps/game/open_windows.h"
#include "client/world/messenger_store.h"
#include "platform/window/window.h"

#include <algorithm>

using namespace messenger_list;

namespace {

// A 15-bit colour, kept with its siblings as the text colours and Unicode styles for the header
// line and the rows.
constexpr uint16_t kGreyText = 0x3DEF;
constexpr uint16_t kUnavailableText = 0x3C00;
constexpr int32_t kRowTextColour = 1;
constexpr uint32_t kStateStyle = 4;
constexpr uint32_t kTitleStyle = 0x24;
constexpr uint32_t kDateStyle = 2;

std::vector<CMessageListBox*>& openMessageLists()
{
    return OpenGameWindows().messageLists;
}

std::vector<CAddressListBox*>& openAddressLists()
{
    return OpenGameWindows().addressLists;
}

uint16_t invertedPixel(uint16_t p)
{
    // Flips the low 15 bits and clears the top bit, so 0x0001 becomes 0x7FFE; a 0 pixel becomes 1,
    // so an inverted blank pixel is never 0.
    return p == 0 ? 1 : static_cast<uint16_t>(~p & 0x7FFF);
}

/** Inverts the bitmap's pixels from column left to its right end, full height. */
void invertFrom(GumpBitmap& bitmap, int left)
{
    // A negative column is clamped to 0 so the loop never writes before the start of a row.
    left = std::max(left, 0);
    for (int y = 0; y < bitmap.height; ++y) {
        uint16_t* row = bitmap.row(y);
        for (int x = left; x < bitmap.width; ++x)
            row[x] = invertedPixel(row[x]);
    }
}

/**
 * A row's text box: its blank pixels let the list's frame show through, as the row's own do, so
 * that the text stands on the frame (a selected row's inverted pixels are dark).
 */
class RowBox final : public HTMLBox {
public:
    RowBox(CGump* row, int boxId, uint32_t flags) : HTMLBox(row, boxId, flags, false, true) {}
    // Takes presses anywhere in its rectangle, blank pixels included, like the rows.
    bool HitTest(int px, int py) override { return px >= 0 && py >= 0 && px < width && py < height; }
    GumpTraits Traits() const override { return {GumpKind::Plain, GumpFlag::ChatFramed}; }
};

/** A read-only row box of the row, its text set, placed from left to right (at least a pixel wide). */
HTMLBox* makeBox(CGump* row, int id, bool italic, const std::u16string& text)
{
    // Unread rows and groups holding an unread message get the italic flag set; all other boxes
    // use the plain row flags.
    auto* box = new RowBox(row, id, italic ? kUnreadRowBoxFlags : kRowBoxFlags);
    box->SetText(text, kRowTextColour);
    return box;
}

void placeBox(HTMLBox* box, int left, int right, int height)
{
    // Keeps the box at least one pixel wide. For example, left 100 and right 90 give a box from
    // 100 to 101.
    box->ResizeTo({left, 0, std::max(right, left + 1), height});
}

/** A fresh cleared bitmap of the row's size. */
GumpBitmap& rowBitmap(CGump& row, const GumpRect& line)
{
    // The row takes the line's place, with width and height at least 1, and its new screen
    // rectangle is marked dirty before its frame is remade at that size.
    row.x = line.left;
    row.y = line.top;
    row.width = std::max(line.width(), 1);
    row.height = std::max(line.height(), 1);
    CGumpManager::AddDirty(row.ScreenRect());
    return *row.MakeFrame(0, row.width, row.height);
}

bool extendingClick()
{
    // Without a main window, no modifier can be read and the click never extends.
    const platform::Window* window = MainWindow();
    if (window == nullptr)
        return false;
    const platform::KeyModifiers m = window->modifiers();
    // Only Shift alone extends; Shift with Ctrl or Alt counts as a plain click.
    return m.shift && !m.ctrl && !m.alt;
}

/** Passes a press, release or drag on to a chat-framed parent, in its coordinates. */
template <class Call>
void passToParent(CGump& gump, Call call)
{
    CGump* parent = gump.Parent();
    // Parents that are not chat-framed get nothing.
    if (parent != nullptr && parent->IsChatFramed() != 0)
        call(*parent);
}

std::u16string decimal(int value)
{
    // The digits are ASCII, so each char widens directly to one char16_t.
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

/** Whether message j starts a new group after message j - 1. */
bool startsGroup(const MessageHeader& previous, const MessageHeader& message)
{
    // Groups follow the recipient. Only when both messages have no recipient does a change of
    // sender start a new group. For example, recipients "A", "A", "" give groups {0,1} and {2}.
    if (message.toName != previous.toName)
        return true;
    return message.toName.empty() && message.fromName != previous.fromName;
}

std::u16string groupText(int size, const MessageHeader& last)
{
    // The names come from the group's last message, which has the same recipient (or sender) as
    // the rest. For example, size 3 with recipient "Bo" gives "3 Messages for Bo", and size 1
    // gives "1 Message for Bo".
    std::u16string text = decimal(size);
    if (!last.toName.empty()) {
        text += size == 1 ? u" Message for " : u" Messages for ";
        text += last.toName;
    } else {
        text += size == 1 ? u" Message from " : u" Messages from ";
        text += last.fromName;
    }
    return text;
}

/** The id of the message at index in the store now; 0 outside the table. */
uint32_t messageIdAt(int index)
{
    // A negative index never reaches the store. An id of 0 stands for no message throughout the
    // selection code.
    const std::optional<MessageHeader> message = index >= 0 ? Messenger::MessageAt(index) : std::nullopt;
    return message ? message->id : 0;
}

int roundDownToRow(int position)
{
    // Rounds down to a multiple of kRowHeight, toward negative infinity rather than toward zero.
    // For example, 40 becomes 36 and -5 becomes -18.
    return position - ((position % kRowHeight) + kRowHeight) % kRowHeight;
}

} // namespace

int messenger_list::RoundedScrollRange(int range)
{
    if (range <= 0)
        return 1;
    // Rounds up to a whole row. For example, 19 becomes (19 + 17) / 18 * 18 = 36, while 0 or less
    // becomes 1.
    return (range + kRowHeight - 1) / kRowHeight * kRowHeight;
}

std::u16string AddressRowText(const std::u16string& name, const std::u16string& extra, bool marked)
{
    // For example, "Ann" with extra "x" gives "Ann (x)". A marked entry shows only its name.
    if (extra.empty() || marked)
        return name;
    return name + u" (" + extra + u")";
}

// ---- Rows --------------------------------------------------------------------------------------

CMessageRow::CMessageRow(CMessageListBox* list, int messageIndex, const std::u16string& from,
                         const std::u16string& subject, const std::u16string& date, int32_t readFlag)
    : index(messageIndex), list_(list)
{
    name = "HTMLBox framedata";
    SetFrameCount(1);
    AttachToParent(list);
    // A read flag of 0 marks the message as unread, and all three of its boxes become italic.
    const bool unread = readFlag == 0;
    boxes[0] = makeBox(this, 0, unread, from);
    boxes[1] = makeBox(this, 1, unread, subject);
    boxes[2] = makeBox(this, 2, unread, date);
}

// The columns are row-relative. Each box ends 2 pixels before the next column, and the date box
// ends 2 pixels before the row's right edge.
void CMessageRow::Place(const GumpRect& line, int from, int subject, int date)
{
    fromX = from;
    subjectX = subject;
    dateX = date;
    GumpBitmap& bitmap = rowBitmap(*this, line);
    placeBox(boxes[0], fromX, subjectX - 2, height);
    placeBox(boxes[1], subjectX, dateX - 2, height);
    placeBox(boxes[2], dateX, width - 2, height);
    // A selected row inverts its boxes and its own bitmap from the from-column onward, so the left
    // margin keeps the frame's pixels.
    if (selected != 0) {
        for (HTMLBox* box : boxes) {
            box->inverted = 1;
            box->Redraw();
        }
        invertFrom(bitmap, fromX);
    }
}

void CMessageRow::OnLButtonDown(int px, int py)
{
    // Adds the row's offset so the list, and the window it passes the press to, see the press in
    // their own coordinates before the selection changes.
    list_->OnLButtonDown(px + x, py + y);
    // The list rebuilds its rows: this one goes at the end of the event, and does nothing more.
    list_->MessageRowPressed(index, extendingClick());
}

void CMessageRow::OnRButtonUp(int px, int py)
{
    // Releases the mouse capture if this row holds it, so the parent's right-button handling
    // starts without a row capturing the mouse.
    if (MouseManager::Capture() == this)
        MouseManager::SetCapture(nullptr);
    if (Parent() != nullptr)
        Parent()->OnRButtonUp(px + x, py + y);
}

void CMessageRow::OnLButtonUp(int px, int py)
{
    list_->OnLButtonUp(px + x, py + y);
}

void CMessageRow::OnDrag(int px, int py)
{
    list_->OnDrag(px + x, py + y);
}

CMessageGroupRow::CMessageGroupRow(CMessageListBox* list, int first, const std::u16string& text, bool italic)
    : firstIndex(first), list_(list)
{
    name = "HTMLBox framedata";
    SetFrameCount(1);
    AttachToParent(list);
    box = makeBox(this, 0, italic, text);
}

void CMessageGroupRow::Place(const GumpRect& line)
{
    rowBitmap(*this, line);
    // The group text is indented 15 pixels from the row's left edge.
    placeBox(box, 15, width - 2, height);
}

void CMessageGroupRow::OnLButtonDown(int px, int py)
{
    list_->OnLButtonDown(px + x, py + y);
    // The press is forwarded first, then the group is toggled, just as on a message row.
    list_->GroupRowPressed(*this);
}

void CMessageGroupRow::OnLButtonUp(int px, int py)
{
    list_->OnLButtonUp(px + x, py + y);
}

void CMessageGroupRow::OnDrag(int px, int py)
{
    list_->OnDrag(px + x, py + y);
}

CAddressRow::CAddressRow(CAddressListBox* list, int addressIndex, const std::u16string& text)
    : index(addressIndex), list_(list)
{
    name = "HTMLBox framedata";
    SetFrameCount(1);
    AttachToParent(list);
    box = makeBox(this, 0, false, text);
}

void CAddressRow::Place(const GumpRect& line)
{
    GumpBitmap& bitmap = rowBitmap(*this, line);
    placeBox(box, 2, width, height);
    // A selected address row is inverted across its full width, from column 0.
    if (selected != 0) {
        box->inverted = 1;
        box->Redraw();
        invertFrom(bitmap, 0);
    }
}

void CAddressRow::OnLButtonDown(int px, int py)
{
    list_->OnLButtonDown(px + x, py + y);
    list_->RowPressed(index);
}

void CAddressRow::OnLButtonUp(int px, int py)
{
    list_->OnLButtonUp(px + x, py + y);
}

void CAddressRow::OnDrag(int px, int py)
{
    list_->OnDrag(px + x, py + y);
}

// ---- What both lists share ---------------------------------------------------------------------

CMessengerListBase::CMessengerListBase(CGump* window)
{
    name = "HTMLBox framedata";
    // Starts at 1 x 1 with a blank frame. placeFrame gives the list its real size, and only a
    // non-null window adopts it.
    width = height = 1;
    SetFrameCount(1);
    MakeFrame(0, 1, 1);
    if (window != nullptr)
        AttachToParent(window);
    scrollBar_ = new ChatScrollBar(this);
}

void CMessengerListBase::placeFrame(int left, int top, int right, int bottom)
{
    // The old rectangle is marked dirty before the move, so the place the list leaves gets
    // repainted.
    CGumpManager::AddDirty(ScreenRect());
    x = left;
    y = top;
    width = std::max(right - left, 1);
    height = std::max(bottom - top, 1);
    MakeFrame(0, width, height);
    // The list area is inset by the top edge art's height and the left edge art's width on both
    // sides, and the scroll bar's width is also taken from the right. For example, with a 10-pixel
    // side and a 15-pixel bar, a 300-wide list has its area from 10 to 275.
    const int edgeHeight = GumpArtHeight(kFrameArt + 1);
    area_.left = GumpArtWidth(kFrameArt + 3);
    area_.top = edgeHeight;
    area_.right = width - GumpArtWidth(kScrollBarArt) - area_.left;
    area_.bottom = height - area_.top;
    // The scroll bar is only placed when the list is taller than twice the edge height; otherwise
    // it keeps its previous place.
    if (edgeHeight < height - edgeHeight)
        scrollBar_->Place(width - GumpArtWidth(kScrollBarArt), 0, height);
}

GumpBitmap& CMessengerListBase::drawFrame()
{
    GumpBitmap* bitmap = Frame(0);
    // A bitmap of the right size is reused and cleared; any other is made anew.
    if (bitmap == nullptr || bitmap->width != width || bitmap->height != height)
        bitmap = MakeFrame(0, width, height);
    else
        bitmap->clear();
    // The frame's width leaves room for the scroll bar only when one exists.
    const int barWidth = scrollBar_ != nullptr ? GumpArtWidth(kScrollBarArt) : 0;
    DrawArtFrame(*bitmap, kFrameArt, 0, 0, width - barWidth, height, CopySpan);
    return *bitmap;
}

void CMessengerListBase::ScrollBarMoved(int position, int range, ChatScrollBar*)
{
    // Returns early when either range is 0 or less, which also avoids dividing by zero.
    if (scrollRange_ <= 0 || range <= 0)
        return;
    // Maps the bar's position onto the list's range in 64 bits so the product cannot overflow,
    // then rounds down to a row. For example, range 360 with position 51 of 100 gives 183, which
    // rounds to 180.
    const int64_t at = static_cast<int64_t>(scrollRange_) * position / range;
    scrollPosition_ = roundDownToRow(static_cast<int>(std::clamp<int64_t>(at, INT32_MIN, INT32_MAX)));
    scrollBar_->SetThumb(scrollPosition_, scrollRange_);
    Redraw();
}

void CMessengerListBase::ScrollBarStep(bool down, ChatScrollBar*)
{
    // Steps one row, clamped to 0..scrollRange_. At an end, nothing changes and nothing is
    // redrawn.
    const int next = std::clamp(scrollPosition_ + (down ? kRowHeight : -kRowHeight), 0, scrollRange_);
    if (next == scrollPosition_)
        return;
    scrollPosition_ = roundDownToRow(next);
    scrollBar_->SetThumb(scrollPosition_, scrollRange_);
    Redraw();
}

void CMessengerListBase::OnLButtonDown(int px, int py)
{
    passToParent(*this, [&](CGump& parent) { parent.OnLButtonDown(px + x, py + y); });
}

void CMessengerListBase::OnRButtonUp(int px, int py)
{
    if (MouseManager::Capture() == this)
        MouseManager::SetCapture(nullptr);
    if (Parent() != nullptr)
        Parent()->OnRButtonUp(px + x, py + y);
}

void CMessengerListBase::OnLButtonUp(int px, int py)
{
    passToParent(*this, [&](CGump& parent) { parent.OnLButtonUp(px + x, py + y); });
}

void CMessengerListBase::OnDrag(int px, int py)
{
    passToParent(*this, [&](CGump& parent) { parent.OnDrag(px + x, py + y); });
}

void CMessengerListBase::OnChar(uint16_t character)
{
    // 27 is Escape, which gives up the keyboard focus.
    if (character == 27)
        CGumpManager::KillFocus();
}

// ---- The message list --------------------------------------------------------------------------

CMessageListBox::CMessageListBox(CGump* window) : CMessengerListBase(window)
{
    // Registration lets RedrawOpenLists reach every list. The destructor removes the entry, so
    // destroyed lists are never redrawn.
    openMessageLists().push_back(this);
}

CMessageListBox::~CMessageListBox()
{
    auto& lists = openMessageLists();
    lists.erase(std::remove(lists.begin(), lists.end(), this), lists.end());
}

void CMessageListBox::RedrawOpenLists()
{
    // A copy: a redraw may close windows that hold lists.
    const std::vector<CMessageListBox*> lists = openMessageLists();
    for (CMessageListBox* list : lists)
        if (!list->closing)
            list->Redraw();
}

void CMessageListBox::Place(int left, int top, int right, int bottom, int fromX, int subjectX, int dateX)
{
    placeFrame(left, top, right, bottom);

    // The date column's width is measured in the date style with a sample date, and the previous
    // style is restored afterward.
    UnicodeSetStyle(kDateStyle);
    const int dateWidth = UnicodeGetStringWidth(u"12/30/99    ");
    UnicodeRestoreStyle();
    // Negative columns are computed. The subject column sits midway between the area's left and
    // the date column. For example, area 10..410 with a date width of 80 gives subject 170 and
    // date 330.
    fromX_ = fromX < 0 ? area_.left : fromX;
    subjectX_ = subjectX < 0 ? (area_.left + area_.right - dateWidth) / 2 : subjectX;
    dateX_ = dateX < 0 ? area_.right - dateWidth : dateX;
    // A computed column left of 0 is moved to 1 (subject) or 2 (date).
    if (subjectX_ < 0)
        subjectX_ = 1;
    if (dateX_ < 0)
        dateX_ = 2;
    Redraw();
}

void CMessageListBox::SetSelection(int start, int end)
{
    // Ids, not indexes, are kept, so the selection outlasts a rebuilt store table. An index
    // outside the table stores 0, meaning no message.
    startId_ = messageIdAt(start);
    endId_ = messageIdAt(end);
}

int CMessageListBox::SelectionStart() const
{
    // Maps the id back to its index in the store as it is now.
    return startId_ != 0 ? Messenger::FindMessage(startId_) : -1;
}

int CMessageListBox::SelectionEnd() const
{
    return endId_ != 0 ? Messenger::FindMessage(endId_) : -1;
}

std::pair<int, int> CMessageListBox::SelectedRange() const
{
    // Holds the store lock so that both ends are looked up in the same state of the store.
    Messenger::Guard guard(Messenger::Lock());
    const int start = SelectionStart(), end = SelectionEnd();
    // A missing end, or an end that now stands before the start, counts as no selection.
    if (start < 0 || end < start)
        return {-1, -1};
    return {start, end};
}

std::vector<uint32_t> CMessageListBox::SelectedIds() const
{
    Messenger::Guard guard(Messenger::Lock());
    const auto [start, end] = SelectedRange();
    std::vector<uint32_t> ids;
    const std::vector<MessageHeader>& messages = Messenger::MessagesLocked();
    // With no selection, start is -1, so the loop adds nothing.
    for (int i = start; i >= 0 && i <= end; ++i)
        ids.push_back(messages[static_cast<size_t>(i)].id);
    return ids;
}

void CMessageListBox::drawHeader(GumpBitmap& bitmap)
{
    const PixelSurface surface = BitmapSurface(bitmap);
    // Header texts are clipped to the first row of the list area, above the rows.
    const BlitRect clip{area_.left, area_.top, area_.right, area_.top + kRowHeight};
    for (const HeaderText& text : header_) {
        UnicodeSetStyle(text.style);
        UnicodeDrawString(surface, text.text.c_str(), text.x, area_.top, text.colour, clip);
        UnicodeRestoreStyle();
    }
}

void CMessageListBox::Redraw()
{
    GumpBitmap& bitmap = drawFrame();

    // Without a line to the messenger host, the list shows the unavailable state whatever the
    // store says.
    if (!messengerHost().LineUp())
        Messenger::SetState(Messenger::kUnavailable);
    header_.clear();
    const int state = Messenger::State();
    bool build = false;
    // The unavailable, waiting and processing states show only a notice. Rows are built only in
    // any other state.
    switch (state) {
    case Messenger::kUnavailable:
        header_.push_back({u"Tavorn Messenger not available", kStateStyle, kUnavailableText, fromX_ + 2});
        break;
    case Messenger::kWaiting: header_.push_back({u"Waiting for messages...", kStateStyle, kGreyText, fromX_ + 2}); break;
    case Messenger::kProcessing: header_.push_back({u"Processing...", kStateStyle, kGreyText, fromX_ + 2}); break;
    default:
        if (Messenger::MessageCount() > 0) {
            const auto title = [](const char16_t* word) {
                std::u16string text(word);
                text.resize(66, u' ');
                return text;
            };
            header_.push_back({title(u"From"), kTitleStyle, kGreyText, fromX_ + 2});
            header_.push_back({title(u"Subject"), kTitleStyle, kGreyText, subjectX_ + 2});
            header_.push_back({title(u"Date"), kTitleStyle, kGreyText, dateX_ + 2});
        } else {
            header_.push_back({u"You have no messages.", kStateStyle, kRowTextColour, fromX_ + 2});
        }
        build = true;
        break;
    }
    drawHeader(bitmap);
    CGumpManager::AddDirty(ScreenRect());
    if (build)
        BuildRows();
    // The thumb is set after BuildRows so that it uses the newly computed scroll range.
    if (scrollBar_ != nullptr)
        scrollBar_->SetThumb(scrollPosition_, scrollRange_);
}

void CMessageListBox::destroyRows()
{
    // Every row gump is destroyed and the vectors are then cleared, so no vector keeps a pointer
    // to a destroyed row.
    for (auto* rows : {&groupsBefore_, &groupsAfter_})
        for (CMessageGroupRow* row : *rows)
            CGumpManager::DestroyGump(row);
    for (CMessageRow* row : messageRows_)
        CGumpManager::DestroyGump(row);
    groupsBefore_.clear();
    messageRows_.clear();
    groupsAfter_.clear();
}

void CMessageListBox::BuildRows()
{
    Messenger::Guard guard(Messenger::Lock());
    destroyRows();
    const std::vector<MessageHeader>& messages = Messenger::MessagesLocked();
    const int n = static_cast<int>(messages.size());
    const int selectionStart = SelectionStart(), selectionEnd = SelectionEnd();
    // The first row sits below the header line. Only rows lying wholly between it and the area's
    // bottom get gumps.
    const int firstLine = area_.top + kRowHeight;
    const auto onScreen = [&](int lineTop) { return lineTop >= firstLine && lineTop + kRowHeight <= area_.bottom; };
    // Lines start one row below the area's top, shifted up by the scroll position.
    int lineTop = area_.top - scrollPosition_ + kRowHeight;
    int lines = 0;
    int groupStart = 0;
    // The lowest read flag seen in the open group. Starting at 10, any message lowers it, and the
    // group is italic when it reaches 0, meaning some message is unread.
    int32_t leastRead = 10;
    bool expand = false;
    bool expanded = false;
    // Running j up to n lets the last group close at j == n without reading past the table.
    for (int j = 0; j <= n; ++j) {
        if (j > 0 && (j == n || startsGroup(messages[j - 1], messages[j]))) {
            const int size = j - groupStart;
            // Group headers up to and including the expanded one go into groupsBefore_, and every
            // header after the expanded group's messages goes into groupsAfter_.
            std::vector<CMessageGroupRow*>& groups = expanded ? groupsAfter_ : groupsBefore_;
            // Off-screen or over-cap lines get no gump, but they still count in lines and lineTop
            // so scrolling stays aligned.
            if (onScreen(lineTop) && groups.size() < kMaxRows) {
                auto* row = new CMessageGroupRow(this, groupStart, groupText(size, messages[j - 1]), leastRead == 0);
                row->selected = expand ? 1 : 0;
                row->Place({area_.left, lineTop, area_.right, lineTop + kRowHeight});
                groups.push_back(row);
            }
            leastRead = 10;
            ++lines;
            lineTop += kRowHeight;
            // expand was set when the selection start fell inside this group. For example, with
            // recipients A, A, B and selection start 1, j == 1 sets expand, and at j == 2 the
            // group {0,1} closes with its header followed by rows for messages 0 and 1.
            if (expand) {
                expand = false;
                expanded = true;
                lines += size;
                // lineTop advances for every message, shown or not.
                for (int i = groupStart; i < j; ++i, lineTop += kRowHeight) {
                    if (!onScreen(lineTop) || messageRows_.size() >= kMaxRows)
                        continue;
                    const MessageHeader& m = messages[i];
                    auto* row = new CMessageRow(this, i, m.fromName, m.subject, m.displayDate, m.readFlag);
                    row->selected = selectionStart <= i && i <= selectionEnd ? 1 : 0;
                    // The from-column is indented 30 pixels under the group header, and all
                    // columns are converted from list coordinates to row coordinates.
                    row->Place({area_.left, lineTop, area_.right, lineTop + kRowHeight}, fromX_ - area_.left + 30,
                               subjectX_ - area_.left, dateX_ - area_.left);
                    messageRows_.push_back(row);
                }
            }
            groupStart = j;
        }
        if (j == selectionStart)
            expand = true;
        if (j == n)
            break;
        // Placed after the j == n check so that messages[n] is never read.
        leastRead = std::min(leastRead, messages[j].readFlag);
    }
    // Counts every line plus the header row, less the area's height. For example, 10 lines in a
    // 100-high area give 180 + 18 - 100 = 98, which rounds up to 108.
    scrollRange_ = RoundedScrollRange(kRowHeight * lines + kRowHeight - area_.height());
}

void CMessageListBox::MessageRowPressed(int index, bool extend)
{
    const int start = SelectionStart();
    if (extend) {
        // Shift with no selection only redraws. A press before the start makes the old start the
        // end. For example, a selection of 3..3 with a Shift-press on 1 becomes 1..3; a
        // Shift-press on 5 gives 3..5.
        if (start >= 0) {
            if (index < start) {
                endId_ = startId_;
                startId_ = messageIdAt(index);
            } else {
                endId_ = messageIdAt(index);
            }
        }
        Redraw();
        return;
    }
    // A second plain press on the only selected message asks the window to open it. lastPressedId
    // is set before the button handler runs.
    if (start == index && SelectionEnd() == index) {
        if (CGump* window = Parent()) {
            window->lastPressedId = kOpenSelectedMessage;
            window->HandleButtonPress(kOpenSelectedMessage);
        }
        return;
    }
    startId_ = endId_ = messageIdAt(index);
    Redraw();
}

void CMessageListBox::GroupRowPressed(const CMessageGroupRow& row)
{
    // Pressing the expanded group's header clears the selection, which collapses the group.
    // Pressing any other header selects that group's first message, which expands it.
    startId_ = endId_ = row.selected != 0 ? 0 : messageIdAt(row.firstIndex);
    Redraw();
}

// ---- The address list --------------------------------------------------------------------------

CAddressListBox::CAddressListBox(CGump* window) : CMessengerListBase(window)
{
    openAddressLists().push_back(this);
}

CAddressListBox::~CAddressListBox()
{
    auto& lists = openAddressLists();
    lists.erase(std::remove(lists.begin(), lists.end(), this), lists.end());
}

void CAddressListBox::RedrawOpenLists()
{
    const std::vector<CAddressListBox*> lists = openAddressLists();
    for (CAddressListBox* list : lists)
        if (!list->closing)
            list->Redraw();
}

void CAddressListBox::Place(int left, int top, int right, int bottom)
{
    placeFrame(left, top, right, bottom);
    Redraw();
}

void CAddressListBox::SetSelected(int index)
{
    // A copy of the entry is kept, so the selection is found again by address and name after the
    // store changes.
    selected_ = index >= 0 ? Messenger::AddressAt(index) : std::nullopt;
}

int CAddressListBox::SelectedAddress() const
{
    return selected_ ? Messenger::FindAddress(selected_->address, selected_->name) : -1;
}

void CAddressListBox::Redraw()
{
    drawFrame();
    CGumpManager::AddDirty(ScreenRect());
    BuildRows();
    if (scrollBar_ != nullptr)
        scrollBar_->SetThumb(scrollPosition_, scrollRange_);
}

void CAddressListBox::destroyRows()
{
    for (CAddressRow* row : rows_)
        CGumpManager::DestroyGump(row);
    rows_.clear();
}

void CAddressListBox::BuildRows()
{
    Messenger::Guard guard(Messenger::Lock());
    destroyRows();
    const std::vector<AddressEntry>& entries = Messenger::AddressesLocked();
    const int selected = SelectedAddress();
    // The address list has no header line, so rows start at the area's top.
    int lineTop = area_.top - scrollPosition_;
    // Stops after kMaxRows rows. Rows above or below the area are skipped, but lineTop still
    // advances past them.
    for (size_t i = 0; i < entries.size() && rows_.size() < kMaxRows; ++i, lineTop += kRowHeight) {
        if (lineTop < area_.top || lineTop + kRowHeight > area_.bottom)
            continue;
        const AddressEntry& entry = entries[i];
        auto* row = new CAddressRow(this, static_cast<int>(i), AddressRowText(entry.name, entry.extra, entry.marked != 0));
        row->selected = static_cast<int>(i) == selected ? 1 : 0;
        row->Place({area_.left, lineTop, area_.right, lineTop + kRowHeight});
        rows_.push_back(row);
    }
    // The scroll range covers every entry, with no header row, less the area's height.
    scrollRange_ = RoundedScrollRange(kRowHeight * static_cast<int>(entries.size()) - area_.height());
}

void CAddressListBox::RowPressed(int index)
{
    // The address list keeps a single selection, so every press replaces it.
    SetSelected(index);
    Redraw();
}

