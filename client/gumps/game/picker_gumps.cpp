/** @file The object and string pickers and the text query. */
#include "client/gumps/game/picker_gumps.h"

#include "client/core/display_mode.h"
#include "client/data/font_manager.h"
#include "client/data/gump_art.h"
#include "client/gumps/framework/button_gump.h"
#include "client/gumps/framework/gump_drawing.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/input_control.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/gumps/framework/toggle_control_gump.h"
#include "client/gumps/game/item_art.h"
#include "client/net/packet_builders.h"
#include "client/net/packet_fields.h"
#include "client/world/tile_data.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace {

constexpr int kFont = 1;
constexpr int kQueryFont = 2;
constexpr int kTextHue = 902;
/** The strip's background: the packed colour (8, 8, 8). */
constexpr uint16_t kStripColour = 0x0421;
/** Art entries narrower than this still move: the strip never stands still while animating. */
constexpr int kMinSpeed = 1;

// Measures the text wrapped to the given width and returns only its total height. An empty text is
// measured as a single space.
int wrappedHeight(int font, const std::string& text, int width)
{
    int32_t widest = 0, total = 0, baseline = 0;
    FontManager::CalcInfoWrap(font, text.empty() ? " " : text.c_str(), width, &widest, &total, &baseline, 0);
    return total;
}

// Clamps the rows and columns to the bitmap, so a rectangle that lies partly outside paints only
// the overlap, and one wholly outside paints nothing.
void fillRect(GumpBitmap& bitmap, int left, int top, int w, int h, uint16_t colour)
{
    for (int row = std::max(top, 0); row < std::min(top + h, static_cast<int>(bitmap.height)); ++row)
        for (int col = std::max(left, 0); col < std::min(left + w, static_cast<int>(bitmap.width)); ++col)
            bitmap.row(row)[col] = colour;
}

// Converts the gump's own origin to screen coordinates and marks its whole width and height for
// repainting.
void markDirty(const CGump& gump)
{
    int sx = 0, sy = 0;
    gump.GumpToScreenCoords(sx, sy);
    CGumpManager::AddDirty({sx, sy, sx + gump.width, sy + gump.height});
}

} // namespace

// The reply is built in a 13-byte buffer and sent as built.
void SendMenuChoice(uint32_t serial, uint16_t menuId, uint16_t index, uint16_t graphic, uint16_t hue)
{
    uint8_t packet[13];
    BuildMenuChoicePacket(packet, serial, menuId, index, graphic, hue);
    gamepackets::sendBuilt(packet);
}

// A cancel is a reply with response 0 and an empty text, built in the same 13-byte buffer.
void SendStringQueryCancel(uint32_t serial, uint16_t queryId)
{
    uint8_t packet[13];
    BuildStringQueryReplyPacket(packet, serial, queryId, 0, "");
    gamepackets::sendBuilt(packet);
}

CGump* OpenPickerMenu(uint32_t serial, uint16_t menuId, const std::string& question,
                      const std::vector<PickerEntry>& entries)
{
    // Only the first entry decides the kind. An empty list, or one whose first entry has graphic
    // 0, opens the string picker even if later entries have graphics.
    if (!entries.empty() && entries[0].graphic != 0)
        return new CObjPickerGump(0, 0, serial, menuId, question, entries);
    return new CStringPickerGump(serial, menuId, question, entries);
}

CGump* OpenStringQuery(uint32_t serial, uint16_t queryId, const std::string& question, uint8_t flags, uint8_t type,
                       uint32_t maxLength, const std::string& description)
{
    return new CStringQueryGump(serial, queryId, question, flags, type, maxLength, description);
}

// ---- The object picker -----------------------------------------------------------------------

CObjPickerGump::CObjPickerGump(int x0, int y0, uint32_t serial, uint16_t menuId, const std::string& question,
                               std::vector<PickerEntry> entries)
    : serial_(serial), menuId_(menuId), question_(question), entries_(std::move(entries))
{
    name = "objpicker gump";
    x = x0;
    y = y0;
    // An entry the server left unnamed is named as its item.
    for (PickerEntry& entry : entries_)
        if (entry.name.empty())
            entry.name = TileData::Item(entry.graphic).name;
    // shown_ is the copy whose graphics and hues go through the art remap for drawing. entries_
    // keeps the values as sent, because the answer must name those.
    shown_ = entries_;
    for (PickerEntry& entry : shown_)
        RemapItemArt(entry.graphic, entry.hue);
    int32_t w = 0, h = 0;
    GetGumpArtSize(kBackgroundArt, &w, &h);
    // The size is at least enough for the strip plus a 20-pixel margin and the name line, even if
    // the background art reports a smaller size or none.
    width = std::max(w, kStripLeft + kStripWidth + 20);
    height = std::max(h, kNameY + 20);
    SetFrameCount(1);
    MakeFrame(0, width, height);
    // Repeat buttons call pressLeft and pressRight again while held. Because a scroll is ignored
    // while one is animating, holding a button steps one entry per finished animation.
    new CButtonGump(22, 61, 35, 79, this, CButtonGump::Repeat, 0, static_cast<ButtonCallback>(&CObjPickerGump::pressLeft), 0);
    new CButtonGump(261, 61, 274, 79, this, CButtonGump::Repeat, 0, static_cast<ButtonCallback>(&CObjPickerGump::pressRight),
                    0);
    // The frame is painted once before the gump is attached, so it shows the question and strip
    // straight away.
    Redraw();
    AttachToParent(nullptr);
}

CObjPickerGump::~CObjPickerGump()
{
    // chosen_ is 1-based with 0 meaning none. Any value outside 1..size sends index 0 with a
    // default entry (graphic 0, hue 0).
    const bool picked = chosen_ > 0 && static_cast<size_t>(chosen_) <= entries_.size();
    const PickerEntry none;
    const PickerEntry& entry = picked ? entries_[static_cast<size_t>(chosen_ - 1)] : none;
    // The answer is sent from the destructor, so every way the window closes sends exactly one
    // choice.
    SendMenuChoice(serial_, menuId_, static_cast<uint16_t>(picked ? chosen_ : 0), entry.graphic, entry.hue);
}

int CObjPickerGump::entryWidth(int index) const
{
    // An index outside the list takes no room. An entry whose art has no size, or a zero width,
    // takes 44 pixels.
    if (index < 0 || static_cast<size_t>(index) >= shown_.size())
        return 0;
    int w = 0, h = 0;
    if (!ItemArtSize(shown_[static_cast<size_t>(index)].graphic, w, h) || w <= 0)
        return 44;
    return w;
}

void CObjPickerGump::ScrollLeft()
{
    if (animating_ || first_ <= 0)
        return;
    // Scrolling left moves first_ back at once and starts the offset at w - 1, so the incoming
    // entry is almost hidden and slides in as the offset falls to 0. For w = 50: offset 49, speed
    // -(44 / 4) = -11.
    --first_;
    const int w = entryWidth(first_);
    offset_ = w - 1;
    speed_ = -std::max(kMinSpeed, (w - 6) / 4);
    animating_ = true;
    Redraw();
}

void CObjPickerGump::ScrollRight()
{
    // At the last entry there is nothing to scroll toward.
    if (animating_ || static_cast<size_t>(first_ + 1) >= shown_.size())
        return;
    // Scrolling right starts at offset 1 and grows toward the current first entry's width. first_
    // only advances when Update finishes the slide.
    const int w = entryWidth(first_);
    offset_ = 1;
    speed_ = std::max(kMinSpeed, (w - 6) / 4);
    animating_ = true;
    Redraw();
}

void CObjPickerGump::Update()
{
    if (!animating_)
        return;
    // For a left scroll, first_ was already moved back, so this is the incoming entry's width. For
    // a right scroll, it is the outgoing entry's width.
    const int w = entryWidth(first_);
    // The last 6 pixels of an entry go by slowly, 3 at a time.
    if (speed_ > 0) {
        // For w = 50 and speed 11 the offset runs 1, 12, 23, 34, 45, then 48 and 51 in steps of 3.
        // At 51 (>= 49) first_ advances and the offset returns to 0.
        offset_ += offset_ >= w - 6 ? 3 : speed_;
        if (offset_ >= w - 1) {
            ++first_;
            offset_ = 0;
            animating_ = false;
        }
    } else {
        // For w = 50 and speed -11 the offset runs 49, 38, 27, 16, 5, then 2 and -1 in steps of 3.
        // At -1 it is set to 0 and the animation stops.
        offset_ += offset_ <= 6 ? -3 : speed_;
        if (offset_ <= 0) {
            offset_ = 0;
            animating_ = false;
        }
    }
    // Each animated step repaints the whole frame.
    Redraw();
}

int CObjPickerGump::EntryAt(int px, int py) const
{
    if (px < kStripLeft || px >= kStripLeft + kStripWidth || py < kStripTop || py >= kStripTop + kStripHeight)
        return -1;
    // The strip's pictures are shifted left by offset_, so the column is measured from the left
    // edge of entry first_. Widths are then subtracted entry by entry. For example, with offset 0
    // and widths 44 and 30, a point 50 pixels into the strip gives 50 - 44 = 6, which is less than
    // 30, so it is entry first_ + 1.
    int column = px - kStripLeft + offset_;
    for (int i = first_; static_cast<size_t>(i) < shown_.size(); ++i) {
        const int w = entryWidth(i);
        if (column < w)
            return i;
        column -= w;
    }
    return -1;
}

void CObjPickerGump::Redraw()
{
    GumpBitmap* bitmap = Frame(0);
    // Without a frame, or with an empty one, nothing is painted.
    if (bitmap == nullptr || bitmap->height == 0)
        return;
    bitmap->clear();
    DrawGumpArtAt(kBackgroundArt, *bitmap, 0, 0);
    const PixelSurface surface = BitmapSurface(*bitmap);
    const BlitRect clip{0, 0, bitmap->width, bitmap->height};
    FontManager::DrawString(39, 18, kFont, kTextHue, question_.c_str(), surface, clip);

    // The strip is drawn apart and laid in, so that the pictures stop at its edges.
    GumpBitmap strip(kStripWidth, kStripHeight);
    fillRect(strip, 0, 0, kStripWidth, kStripHeight, kStripColour);
    // Pictures are laid from first_ starting at -offset_. Drawing stops once the next picture
    // would start past the strip's right edge.
    int left = -offset_;
    for (int i = first_; static_cast<size_t>(i) < shown_.size() && left < kStripWidth; ++i) {
        const PickerEntry& entry = shown_[static_cast<size_t>(i)];
        int w = 0, h = 0;
        ItemArtSize(entry.graphic, w, h);
        // Each picture is centred vertically in the 44-pixel strip, so taller art starts above the
        // strip's top and is cut there. The horizontal advance uses entryWidth, which is 44 when
        // the art has no size.
        DrawItemArtAt(strip, entry.graphic, entry.hue, left, (kStripHeight - h) / 2);
        left += entryWidth(i);
    }
    // The strip is copied pixel by pixel into the frame, bounded by both the strip and the frame.
    for (int row = 0; row < kStripHeight && kStripTop + row < bitmap->height; ++row)
        for (int col = 0; col < kStripWidth && kStripLeft + col < bitmap->width; ++col)
            bitmap->row(kStripTop + row)[kStripLeft + col] = strip.pixel(col, row);

    // The index is checked against shown_ but the name is read from entries_. The two lists always
    // have the same length, and missing names were filled in by the constructor.
    if (hovered_ >= 0 && static_cast<size_t>(hovered_) < shown_.size()) {
        // The name is clipped to a 218 by 16 box, held inside the frame.
        const BlitRect nameClip{kNameX, kNameY, std::min<int>(kNameX + 218, bitmap->width),
                                std::min<int>(kNameY + 16, bitmap->height)};
        FontManager::DrawString(kNameX, kNameY, kFont, kTextHue, entries_[static_cast<size_t>(hovered_)].name.c_str(),
                                surface, nameClip);
    }
    markDirty(*this);
}

void CObjPickerGump::OnMouseOver(int px, int py)
{
    CGump::OnMouseOver(px, py);
    // The frame is repainted only when the hovered entry changes, not on every move within one
    // picture.
    const int entry = EntryAt(px, py);
    if (entry != hovered_) {
        hovered_ = entry;
        Redraw();
    }
}

void CObjPickerGump::OnMouseLeave()
{
    CGump::OnMouseLeave();
    // Leaving the window clears the name line if one was shown.
    if (hovered_ != -1) {
        hovered_ = -1;
        Redraw();
    }
}

void CObjPickerGump::OnDoubleClick(int px, int py)
{
    const int entry = EntryAt(px, py);
    if (entry < 0)
        return;
    // The choice is stored 1-based for the destructor to send. The mouse capture is released so it
    // is not left on a gump that is being destroyed.
    chosen_ = entry + 1;
    if (MouseManager::Capture() == this)
        MouseManager::SetCapture(nullptr);
    CGumpManager::DestroyGump(this);
}

// ---- The string picker -----------------------------------------------------------------------

CStringPickerGump::CStringPickerGump(uint32_t serial, uint16_t menuId, const std::string& question,
                                     std::vector<PickerEntry> entries)
    : serial_(serial), menuId_(menuId), entries_(std::move(entries))
{
    name = "stringpicker gump";
    // The question wraps in 360 pixels; the entries wrap in 330.
    const int questionHeight = wrappedHeight(kFont, question, kWidth - 40);
    std::vector<int> heights;
    // The height starts with the question and the window's fixed margins and button room. Each
    // entry then adds its wrapped height plus 6.
    int total = questionHeight + 106;
    // The window stands whole on the screen, its buttons at its foot: the entries that would take
    // it past the screen's height are left out (the answer's number counts those shown).
    const int most = std::max(ScreenHeight, 480);
    for (const PickerEntry& entry : entries_) {
        const int h = wrappedHeight(kFont, entry.name, kWidth - 70);
        // The first entry is always kept. A later one that would overflow ends the list, together
        // with all entries after it. For example, with a limit of 480, a running total of 400 and
        // an entry of 80: 400 + 80 + 6 = 486 > 480, so the list stops there.
        if (!heights.empty() && total + h + 6 > most)
            break;
        heights.push_back(h);
        total += h + 6;
    }
    // The entries are cut to those shown, so each index matches the box at the same index in
    // boxes_.
    entries_.resize(heights.size());
    width = kWidth;
    height = total;
    // The window is centred only after its final size is set.
    CentreOnGameArea();
    SetFrameCount(1);
    GumpBitmap* bitmap = MakeFrame(0, width, height);
    DrawGumpArtFrame(kFrameArt, *bitmap, 1);
    const PixelSurface surface = BitmapSurface(*bitmap);
    const BlitRect clip{0, 0, bitmap->width, bitmap->height};
    FontManager::DrawstringBuf(20, 16, kFont, kTextHue, question.c_str(), kWidth - 40, surface, clip, 0, 0, 0);
    // The first entry starts 36 pixels below the question's wrapped text.
    int top = 16 + questionHeight + 36;
    for (size_t i = 0; i < entries_.size(); ++i) {
        // Each box has no label of its own. The entry's text is painted into the frame beside it,
        // at x 50 and 2 pixels lower.
        boxes_.push_back(new CToggleControlGump(20, top, this, 5002, 5003, kFont, kTextHue, "", 0, 0, 0));
        if (!entries_[i].name.empty())
            FontManager::DrawstringBuf(50, top + 2, kFont, kTextHue, entries_[i].name.c_str(), kWidth - 70, surface,
                                       clip, 0, 0, 0);
        top += heights[i] + 6;
    }
    // Both buttons sit 44 pixels above the window's foot: cancel on the left, OK on the right.
    new CButtonGump(40, height - 44, this, CButtonGump::Push, 0, static_cast<ButtonCallback>(&CStringPickerGump::pressCancel),
                    5200, 5201, 0);
    new CButtonGump(160, height - 44, this, CButtonGump::Push, 0, static_cast<ButtonCallback>(&CStringPickerGump::pressOk),
                    5042, 5043, 0);
    AttachToParent(nullptr);
}

CStringPickerGump::~CStringPickerGump()
{
    // Closed without an answer (a right click, the windows closed at log-out): cancelled.
    if (!answered_)
        SendMenuChoice(serial_, menuId_, 0, 0, 0);
}

void CStringPickerGump::OnChildChanged(CGump* child)
{
    // Only check boxes take part in the single choice.
    auto* changed = dynamic_cast<CToggleControlGump*>(child);
    if (changed == nullptr)
        return;
    // A box cannot be unticked by clicking it, so the choice moves only by ticking another box.
    if (changed->ticked == 0) {
        // The ticked box stays ticked: one answer is always chosen once one was.
        changed->ticked = 1;
        changed->Redraw();
        return;
    }
    // Ticking one box unticks every other ticked box and repaints it.
    for (CToggleControlGump* box : boxes_)
        if (box != changed && box->ticked != 0) {
            box->ticked = 0;
            box->Redraw();
        }
}

void CStringPickerGump::Accept()
{
    // The answer is the ticked box's 1-based index with the entry's graphic as sent, and hue 0.
    for (size_t i = 0; i < boxes_.size(); ++i)
        if (boxes_[i]->ticked != 0) {
            answered_ = true;
            SendMenuChoice(serial_, menuId_, static_cast<uint16_t>(i + 1), entries_[i].graphic, 0);
            CGumpManager::DestroyGump(this);
            return;
        }
    // With no box ticked, a message asks for a choice and the window stays open.
    CGumpManager::ShowMessageGump("Must choose one to continue.", this, 1, 0, 0);
}

void CStringPickerGump::Cancel()
{
    // answered_ is set before the destroy, so the destructor does not send a second answer.
    answered_ = true;
    SendMenuChoice(serial_, menuId_, 0, 0, 0);
    CGumpManager::DestroyGump(this);
}

// ---- The text query --------------------------------------------------------------------------

CStringQueryGump::CStringQueryGump(uint32_t serial, uint16_t queryId, const std::string& question, uint8_t flags,
                                   uint8_t type, uint32_t maxLength, const std::string& description)
    : serial_(serial), queryId_(queryId), type_(type), cancel_((flags & 1) != 0)
{
    name = "Stringquery gump";
    // The query opens at a fixed place on the screen.
    x = kLeft;
    y = kTop;
    int32_t w = 0, h = 0;
    GetGumpArtSize(kBackgroundArt, &w, &h);
    // The size is at least 300 by 230, even if the background art reports less.
    width = std::max(w, 300);
    height = std::max(h, 230);
    SetFrameCount(1);
    GumpBitmap* bitmap = MakeFrame(0, width, height);
    DrawGumpArtAt(kBackgroundArt, *bitmap, 0, 0);
    const PixelSurface surface = BitmapSurface(*bitmap);
    const BlitRect clip{0, 0, bitmap->width, bitmap->height};
    // The question wraps from x 60 in the width less 120.
    FontManager::DrawstringBuf(60, 50, kQueryFont, kTextHue, question.c_str(), width - 120, surface, clip, 0, 0, 0);
    // The description stands on the line just above the field.
    int32_t tw = 0, th = 0, baseline = 0;
    // The extent of "Aq" gives the font's baseline. Drawing at 125 minus that baseline puts the
    // description's baseline at row 125, just above the field at 130.
    FontManager::GetStringExtent(kQueryFont, "Aq", &tw, &th, &baseline);
    FontManager::DrawString(60, 125 - baseline, kQueryFont, kTextHue, description.c_str(), surface, clip);

    // Type 1 gets a text field and type 2 a number field. Any other type gets no field; the window
    // itself takes focus, so Enter and Escape reach OnChar.
    if (type_ == 1 || type_ == 2) {
        // The server's length is held to what the field can take.
        const int limit = static_cast<int>(std::min<uint32_t>(maxLength, INT_MAX));
        field_ = new CInputControlGump(60, 130, this, CInputControlGump::Art{kFieldArt, 0},
                                       type_ == 2 ? CInputControlGump::ModeNumber : CInputControlGump::ModeText, limit,
                                       kFont, kTextHue, 1, 0, 0);
        // The field takes Escape, so Escape comes back as OnChildEscape instead of leaving the
        // field.
        field_->takesEscape = true;
        // The text stands in the middle of the field's frame, not against its top edge.
        field_->leftMargin = 4;
        field_->topMargin = 5;
        CGumpManager::SetFocus(field_);
    } else {
        CGumpManager::SetFocus(this);
    }
    // The buttons' places are given on the screen.
    const auto button = [this](int sx, int sy, int art, ButtonCallback callback) {
        // Positions are given in screen coordinates and made relative by subtracting kLeft and
        // kTop. The art runs normal, pressed at art + 1, and hover at art + 2.
        auto* b = new CButtonGump(sx - kLeft, sy - kTop, this, CButtonGump::Push, 0, callback, art, art + 1, 0);
        b->hoverArt = art + 2;
    };
    // When cancel is offered, OK stands at 238 and cancel at 325. Otherwise OK alone stands at
    // 282.
    if (cancel_) {
        button(238, 292, 1147, static_cast<ButtonCallback>(&CStringQueryGump::pressOk));
        button(325, 292, 1144, static_cast<ButtonCallback>(&CStringQueryGump::pressCancel));
    } else {
        button(282, 292, 1147, static_cast<ButtonCallback>(&CStringQueryGump::pressOk));
    }
    AttachToParent(nullptr);
}

CStringQueryGump::~CStringQueryGump()
{
    // Closed without an answer (the windows closed at log-out): the server hears a cancel.
    if (!answered_) {
        answered_ = true;
        SendStringQueryCancel(serial_, queryId_);
    }
}

std::string CStringQueryGump::ReplyText() const
{
    if (field_ == nullptr)
        return {};
    // A number field replies with its value in decimal; with no field, the reply is an empty text.
    if (field_->mode == CInputControlGump::ModeNumber)
        return std::to_string(field_->value);
    return field_->Text();
}

void CStringQueryGump::Answer(bool accepted)
{
    // Once answered, any later Enter, Escape or button press is ignored.
    if (answered_)
        return;
    answered_ = true;
    const std::string text = ReplyText();
    // The buffer holds 12 bytes plus the text and its terminating zero.
    std::vector<uint8_t> packet(12 + text.size() + 1);
    BuildStringQueryReplyPacket(packet.data(), serial_, queryId_, accepted ? 1 : 0, text.c_str());
    gamepackets::sendBuilt(packet.data());
    // answered_ is already set, so the destructor sends no cancel after this reply.
    CGumpManager::DestroyGump(this);
}

void CStringQueryGump::OnChildEscape()
{
    // Without an offered cancel, Escape does nothing and the query stays open.
    if (cancel_)
        Answer(false);
}

void CStringQueryGump::OnChar(uint16_t character)
{
    // Character 13 (carriage return) acts as Enter, and 27 acts as Escape.
    if (character == 13)
        OnChildEnter();
    else if (character == 27)
        OnChildEscape();
}

void CStringQueryGump::OnRButtonUp(int, int)
{
    // The server waits for an answer: the window goes only through its buttons and keys.
    if (MouseManager::Capture() == this)
        MouseManager::SetCapture(nullptr);
}
