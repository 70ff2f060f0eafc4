/** @file The hue pickers. */
#include "client/gumps/framework/hue_gumps.h"

#include "client/core/app.h"
#include "client/core/display_mode.h"
#include "client/data/art_blit.h"
#include "client/data/art_image.h"
#include "client/data/font_manager.h"
#include "client/data/gump_art.h"
#include "client/data/hue_manager.h"
#include "client/data/span_routines.h"
#include "client/gumps/framework/art_frame.h"
#include "client/gumps/framework/button_gump.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/gumps/framework/thumb_gump.h"
#include "client/net/packet_builders.h"
#include "client/world/tile_data.h"
#include "platform/platform.h"

#include <algorithm>

uint16_t HueSwatchColour(int entryIndex)
{
    // The hue table is indexed from 1, so entry index n reads hue n + 1; a missing entry gives 1
    // and so does a colour of 0, which keeps every swatch opaque (0 is the transparent colour of
    // the bitmaps).
    const HueEntry* entry = HueManager::GetHue(entryIndex + 1);
    uint16_t colour = entry != nullptr ? entry->colors[16] : 1;
    if (FontManager::use565())
        colour = Convert555To565(colour);
    return colour != 0 ? colour : 1;
}

namespace {

// Fills a rectangle clipped to the bitmap on all four sides, so cells and markers that run past an
// edge are cut rather than written out of bounds; an empty or negative size draws nothing.
void fillRect(GumpBitmap& bitmap, int left, int top, int w, int h, uint16_t colour)
{
    const int l = std::max(left, 0), t = std::max(top, 0);
    const int r = std::min<int>(left + w, bitmap.width), b = std::min<int>(top + h, bitmap.height);
    for (int row = t; row < b; ++row)
        for (int col = l; col < r; ++col)
            bitmap.row(row)[col] = colour;
}

/** Draws an art image into a bitmap through a span routine, clipped to rect; the blit target is put back after. */
void blitInto(GumpBitmap& bitmap, const ArtImage* image, SpanRoutine span, const BlitRect& rect, int x, int y)
{
    // The blit routines draw into one global target, so it is saved here and put back after, and
    // drawing into this bitmap leaves later screen drawing unchanged.
    uint16_t* target = GetBlitTarget();
    const int32_t pitch = GetBlitPitch();
    const BlitRect previous = GetBlitTargetRect();
    SetBlitTarget(bitmap.pixels.data(), bitmap.stride(), bitmap.width, bitmap.height);
    BlitArtClipped(span, image, rect, x, y);
    SetBlitTarget(target, pitch, previous.right, previous.bottom);
}

/** The colour grid's margins: the darkest colour that is not transparent. */
constexpr uint16_t kMarginColour = 1;

constexpr int kSliderX = 38;
constexpr int kSliderY = 142;
constexpr int kSliderLength = 186;
constexpr int kShades = 5;

} // namespace

// ---- The colour grid ------------------------------------------------------------------------

CHueControl::CHueControl(int x0, int y0, int w, int h, int controlKind, CGump* ownerGump, int surface, int random)
    : CDumbGump(x0, y0, 0, w, h, 0, nullptr, -1), owner(ownerGump), surfaceArgument(surface)
{
    name = "hue control";
    // Kinds 1 and 2 share the 8 x 6 grid and kinds 3 to 5 the 50 x 20 grid; any kind outside 0-5
    // is drawn as kind 0.
    kind = controlKind >= 0 && controlKind <= 5 ? controlKind : 0;
    if (kind == 0) {
        rows = 8, columns = 8, firstValue = 1001, lastValue = 1057;
    } else if (kind <= 2) {
        rows = 8, columns = 6, firstValue = 1101, lastValue = 1148;
    } else {
        rows = 50, columns = 20, firstValue = 1, lastValue = 1001;
    }
    values.assign(static_cast<size_t>(rows * columns), lastValue);
    if (kind <= 2) {
        // Small grids run down the columns: cell (r, c) is firstValue + r + c * rows, capped at
        // lastValue. In kind 0, (2, 3) is 1001 + 2 + 24 = 1027, and (7, 7) would be 1064 and so
        // shows 1057.
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                values[static_cast<size_t>(r * columns + c)] = std::min(firstValue + r + c * rows, lastValue);
    } else {
        // Each row doubles g and starts at f + g; when the start passes 1001 the row starts at f +
        // 101 instead, f moves on by one and g goes back to 100. Rows 0-2 start at 201, 401 and
        // 801; row 3 starts at 102; row 4 starts at 2 + 200 = 202. Cells step by 5 and are capped
        // at 1001.
        int f = 1, g = 100;
        for (int r = 0; r < rows; ++r) {
            g *= 2;
            int start = f + g;
            if (start > 1001) {
                start = f + 101;
                ++f;
                g = 100;
            }
            for (int c = 0; c < columns; ++c)
                values[static_cast<size_t>(r * columns + c)] = std::min(start + 5 * c, 1001);
        }
    }
    // The cells take whole pixels; the rest is split into margins. A width of 170 over 8 columns
    // gives cells of 21 with 2 pixels left over, so marginLeft is 1.
    cellWidth = width / columns;
    cellHeight = height / rows;
    marginLeft = (width % columns) / 2;
    marginTop = (height % rows) / 2;
    usedWidth = columns * cellWidth;
    usedHeight = rows * cellHeight;
    // Without random the first cell (0, 0) is selected; either way selectedValue matches the
    // selected cell before the first paint.
    if (random != 0) {
        selectedRow = RandomBelow(rows);
        selectedColumn = RandomBelow(columns);
    }
    selectedValue = Value(selectedRow, selectedColumn);
    DrawSwatches();
    if (owner != nullptr)
        AttachToParent(owner);
}

void CHueControl::DrawSwatches()
{
    GumpBitmap* bitmap = Frame(0);
    if (bitmap == nullptr || cellWidth <= 0 || cellHeight <= 0)
        return;
    // The margins round the grid are painted too: the control covers its whole rectangle, so
    // nothing behind it shows between its cells and its edges.
    fillRect(*bitmap, 0, 0, bitmap->width, bitmap->height, kMarginColour);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            fillRect(*bitmap, marginLeft + c * cellWidth, marginTop + r * cellHeight, cellWidth, cellHeight,
                     HueSwatchColour(Value(r, c)));
    // The marker is a single white pixel at the centre of the selected cell.
    fillRect(*bitmap, marginLeft + selectedColumn * cellWidth + cellWidth / 2,
             marginTop + selectedRow * cellHeight + cellHeight / 2, 1, 1, 0x7FFF);
    CGumpManager::AddDirty(ScreenRect());
}

void CHueControl::selectAt(int px, int py)
{
    // Cell sizes are floored at 1 so a control too small for its grid cannot divide by zero. The
    // clamp keeps a point in a margin or outside the control on the nearest edge cell, so a drag
    // past the edge keeps the last row or column.
    const int cw = std::max(cellWidth, 1), ch = std::max(cellHeight, 1);
    selectedColumn = std::clamp((px - marginLeft) / cw, 0, columns - 1);
    selectedRow = std::clamp((py - marginTop) / ch, 0, rows - 1);
    selectedValue = Value(selectedRow, selectedColumn);
}

void CHueControl::OnClick(int px, int py)
{
    selectAt(px, py);
    // The owner's handler runs before painting. The reference is taken first and checked after, so
    // painting is skipped when it no longer holds this control.
    const GumpRef<CGump> self = this;
    if (owner != nullptr)
        owner->OnChildChanged(this);
    if (self != nullptr)
        DrawSwatches();
}

void CHueControl::OnDrag(int px, int py)
{
    // Held while its window went (hidden under the next screen), it chooses nothing unseen.
    if (pressed == 0 || !IsShown())
        return;
    selectAt(px, py);
    DrawSwatches();
    if (owner != nullptr)
        owner->OnChildChanged(this);
}

bool CHueControl::HitTest(int px, int py)
{
    return visible != 0 && px >= 0 && py >= 0 && px < width && py < height;
}

void CHueControl::OnLButtonDown(int px, int py)
{
    pressed = 1;
    // The tick and the point are kept for the owner, which tells a double click by them; the click
    // then selects at once.
    pressTick = platform::current().clock->tickCount();
    pressX = px;
    pressY = py;
    OnClick(px, py);
}

void CHueControl::OnLButtonUp(int, int)
{
    // Only a release that ends a press on this control reports a choice, so a release that arrives
    // without a press here says nothing to the owner.
    const bool chosen = pressed != 0;
    pressed = 0;
    if (MouseManager::Capture() == this)
        MouseManager::SetCapture(nullptr);
    if (chosen && owner != nullptr)
        owner->OnChildPress(this);
}

// ---- The hue picker window ------------------------------------------------------------------

CHueGump::CHueGump()
{
    name = "hue gump";
}

CHueGump::CHueGump(uint32_t itemSerial, uint16_t itemValue, uint16_t itemGraphic) : CHueGump()
{
    packetMode = 1;
    serial = itemSerial;
    value = itemValue;
    graphic = itemGraphic;
    // Shade 1 and hue 3 agree: hue 3 = 2 + 0 + 0 + 1, the first cell of the palette in shade 1, so
    // the marker shows from the start.
    shade = 1;
    hue = 3;
    build();
    CentreOnGameArea();
}

CHueGump* CHueGump::CHueGumpWithTitle(int x0, int y0, int preview, CGump* ownerGump, const char* text, int startHue)
{
    auto* gump = new CHueGump();
    gump->x = x0;
    gump->y = y0;
    gump->previewArt = preview;
    gump->owner = ownerGump;
    gump->title = text != nullptr ? text : "";
    gump->hue = startHue;
    // The shade is the hue's offset within its step of 5, kept at 0 or above for hues below 2:
    // start hue 38 gives 36 % 5 = 1, start hue 1 gives (-1 + 5) % 5 = 4.
    gump->shade = (((startHue - 2) % kShades) + kShades) % kShades;
    gump->build();
    return gump;
}

CHueGump* CHueGump::OpenForItem(uint32_t itemSerial, uint16_t itemValue, uint16_t itemGraphic)
{
    // A repeated request for the same serial reuses the open picker, so one item never has two
    // pickers; a picker that is closing, or one in owner mode, is not reused.
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling()) {
        auto* open = dynamic_cast<CHueGump*>(g);
        if (open != nullptr && !open->closing && open->packetMode != 0 && open->serial == itemSerial)
            return open;
    }
    auto* gump = new CHueGump(itemSerial, itemValue, itemGraphic);
    gump->AttachToParent(nullptr);
    return gump;
}

void CHueGump::build()
{
    const ArtSize size = GumpArtExtent(kBackgroundArt);
    width = size.w;
    height = size.h;
    SetFrameCount(1);
    MakeFrame(0, width, height);
    // The slider runs 186 pixels from x 38; the step buttons sit at either end of it and the OK
    // button to their right. The thumb is placed before the first paint so it matches the starting
    // shade.
    thumb_ = new CThumbGump(kSliderX, kSliderY, this, 0, kSliderX + kSliderLength, 2118);
    new CButtonGump(26, 142, 39, 158, this, CButtonGump::Push, 0, static_cast<ButtonCallback>(&CHueGump::stepDown), 0);
    new CButtonGump(184, 142, 197, 158, this, CButtonGump::Push, 0, static_cast<ButtonCallback>(&CHueGump::stepUp), 0);
    auto* ok = new CButtonGump(208, 138, this, CButtonGump::Push, 0, static_cast<ButtonCallback>(&CHueGump::Accept),
                               2311, 2312, 0);
    ok->hoverArt = 2313;
    placeThumb();
    DrawPalette(hue);
}

CHueGump::~CHueGump()
{
    if (packetMode != 0) {
        if (replyOnClose != 0) {
            if (CPacketSink* connection = MainConnection()) {
                // The choice is sent only when OK set replyOnClose and a connection still exists;
                // the hue goes into the packet with the item's serial and value from the request.
                uint8_t packet[9];
                BuildHueChoicePacket(packet, serial, value, static_cast<uint16_t>(hue));
                connection->SendPacket(packet, sizeof packet);
            }
        }
    } else if (CGump* live = owner) {
        // The owner may have gone meanwhile: only a live window takes the hue.
        if (auto* window = dynamic_cast<HuePickerOwner*>(live)) {
            // A cancelled picker sets no hue field, and the first field wins when both are
            // flagged, but the apply routine is still called: with -1 on cancel, else with the
            // hue.
            if (cancelled == 0 && setFirstField != 0)
                window->SetHueField(0, hue);
            else if (cancelled == 0 && setSecondField != 0)
                window->SetHueField(1, hue);
            if (callApply != 0)
                window->ApplyPickedHue(cancelled != 0 ? -1 : hue);
        }
    }
    cancelled = 0;
}

int CHueGump::HueAt(int px, int py) const
{
    if (px < kPaletteLeft || py < kPaletteTop || px >= kPaletteLeft + kPaletteColumns * kCell ||
        py >= kPaletteTop + kPaletteRows * kCell)
        return 0;
    // Cells are 8 pixels; rows step hues by 100 and columns by 5. Point (50, 42) is column 2, row
    // 1, so in shade 1 it is 2 + 100 + 10 + 1 = 113.
    return 2 + 100 * ((py - kPaletteTop) / kCell) + 5 * ((px - kPaletteLeft) / kCell) + shade;
}

void CHueGump::DrawPalette(int newHue)
{
    hue = newHue;
    GumpBitmap* bitmap = Frame(0);
    if (bitmap == nullptr || bitmap->width == 0 || bitmap->height == 0)
        return;
    bitmap->clear();
    DrawGumpArtClipped(CopySpan, kBackgroundArt, ClipRect{0, 0, bitmap->width, bitmap->height}, 0, 0,
                       bitmap->pixels.data(), bitmap->stride(), bitmap->height);
    for (int r = 0; r < kPaletteRows; ++r)
        for (int c = 0; c < kPaletteColumns; ++c)
            fillRect(*bitmap, kPaletteLeft + c * kCell, kPaletteTop + r * kCell, kCell, kCell,
                     HueSwatchColour(2 + 100 * r + 5 * c + shade - 1));
    // The marker: a white plus in the middle of the hue's cell.
    const int cell = hue - 2 - shade;
    if (hue >= 2 && cell >= 0 && cell % 5 == 0 && cell / 100 < kPaletteRows && (cell % 100) / 5 < kPaletteColumns) {
        const int left = kPaletteLeft + ((cell % 100) / 5) * kCell;
        const int top = kPaletteTop + (cell / 100) * kCell;
        fillRect(*bitmap, left + 3, top + 4, 3, 1, 0x7FFF);
        fillRect(*bitmap, left + 4, top + 3, 1, 3, 0x7FFF);
    }
    drawBeside(*bitmap);
    CGumpManager::AddDirty(ScreenRect());
}

void CHueGump::drawBeside(GumpBitmap& bitmap)
{
    const int32_t previousHue = spanHue();
    // The art is drawn through the global span hue at hue - 1; the caller's span hue is restored
    // at the end.
    setSpanHue(hue > 0 ? hue - 1 : 0);
    const BlitRect whole{0, 0, bitmap.width, bitmap.height};
    const int areaLeft = kPaletteLeft + kPaletteColumns * kCell;
    const int areaWidth = std::max(bitmap.width - areaLeft, 0);
    const int areaTop = kPaletteTop, areaHeight = kPaletteRows * kCell;
    if (packetMode != 0) {
        // The item's art is looked up at graphic + 0x4000 and falls back to the image at 0x4000.
        // Items whose tile flags have bit 0x40000 set use the partial-hue span; the art is centred
        // in the area right of the palette.
        const ArtImage* image = GetArtImage(graphic + 0x4000);
        if (image == nullptr)
            image = GetArtImage(0x4000);
        if (image != nullptr) {
            const bool greyOnly = (TileData::ItemFlags(graphic) & 0x40000) != 0;
            blitInto(bitmap, image, greyOnly ? partialHueSpanTransparent : HueSpan, whole,
                     areaLeft + (areaWidth - image->width) / 2, areaTop + (areaHeight - image->height) / 2);
        }
    } else if (owner != nullptr) {
        int32_t textWidth = 0, textHeight = 0, baseline = 0;
        // The title is wrapped to 54 pixels and centred in height in the band from y 50 to 100 at
        // x 200, drawn in the hue chosen.
        FontManager::CalcInfoWrap(3, title.c_str(), 54, &textWidth, &textHeight, &baseline, 0);
        const PixelSurface surface{bitmap.pixels.data(), bitmap.stride(), bitmap.width, bitmap.height};
        FontManager::DrawstringBuf(200, 50 + (50 - textHeight) / 2, 3, hue, title.c_str(), 54, surface,
                                   BlitRect{200, 50, std::min<int>(254, bitmap.width), std::min<int>(100, bitmap.height)},
                                   0, 0, 0);
    } else if (previewArt >= 0) {
        const ArtSize size = GumpArtExtent(previewArt);
        const int px = areaLeft + (areaWidth - size.w) / 2, py = areaTop + (areaHeight - size.h) / 2;
        DrawGumpArtClipped(hue > 0 ? HueSpan : CopySpanTransparent, previewArt,
                           ClipRect{0, 0, bitmap.width, bitmap.height}, px, py, bitmap.pixels.data(), bitmap.stride(),
                           bitmap.height);
    }
    setSpanHue(previousHue);
}

void CHueGump::SetShade(int s)
{
    s = std::clamp(s, 0, kShades - 1);
    if (s == shade)
        return;
    // The hue moves with the shade so the same cell stays marked: hue 113 in shade 1 taken to
    // shade 3 becomes 115.
    const int sameCell = hue - shade + s;
    shade = s;
    DrawPalette(sameCell);
}

void CHueGump::stepShade(int delta)
{
    SetShade(shade + delta);
    // SetShade clamps the shade, so a step past either end changes nothing; the thumb is moved to
    // match.
    placeThumb();
}

void CHueGump::placeThumb()
{
    if (thumb_ != nullptr)
        thumb_->SetPosition(shade, kShades - 1);
}

void CHueGump::Cancel()
{
    if (MouseManager::Capture() == this)
        MouseManager::SetCapture(nullptr);
    // In packet mode the picker stays open until OK, so the request is always answered by a choice
    // or by nothing.
    if (packetMode != 0)
        return;
    cancelled = 1;
    CGumpManager::DestroyGump(this);
}

void CHueGump::Accept()
{
    // Only the player's choice answers the server: a picker closed another way (with its world, or
    // with every window) answers nothing, as one with no room to open does; any answer would choose
    // for him.
    replyOnClose = packetMode;
    CGumpManager::DestroyGump(this);
}

bool CHueGump::HitTest(int px, int py)
{
    const GumpBitmap* frame = Frame(0);
    // Only non-transparent pixels of the window's picture take the mouse, so clicks on the clear
    // parts of the background art fall through.
    return visible != 0 && frame != nullptr && px >= 0 && py >= 0 && px < frame->width && py < frame->height &&
           frame->pixel(px, py) != 0;
}

void CHueGump::OnLButtonDown(int px, int py)
{
    pressed = 1;
    BringToFront(false);
    // A press on the palette picks at once and starts a palette drag; a press anywhere else keeps
    // its point so a drag moves the window.
    if (const int picked = HueAt(px, py); picked != 0) {
        pressedInPalette = 1;
        DrawPalette(picked);
        return;
    }
    pressedInPalette = 0;
    grabX = px;
    grabY = py;
}

void CHueGump::OnDrag(int px, int py)
{
    if (pressed == 0)
        return;
    if (pressedInPalette != 0) {
        // The palette is repainted only when the pointer reaches another hue; a drag off the
        // palette keeps the last hue.
        if (const int picked = HueAt(px, py); picked != 0 && picked != hue)
            DrawPalette(picked);
        return;
    }
    // The grab point is in window coordinates and the window moves with the pointer, so the offset
    // from it is the distance to move each time.
    if (px != grabX || py != grabY)
        MoveBy(px - grabX, py - grabY, true, nullptr, true);
}

void CHueGump::OnLButtonUp(int, int)
{
    pressed = 0;
    pressedInPalette = 0;
    if (MouseManager::Capture() == this)
        MouseManager::SetCapture(nullptr);
}

void CHueGump::OnRButtonUp(int, int)
{
    Cancel();
}

void CHueGump::OnThumbMove(int position, int range, CGump*)
{
    // The thumb position is scaled to shades 0-4: position 100 of range 186 gives 400 / 186 = 2. A
    // range of 0 is ignored.
    if (range > 0)
        SetShade(position * (kShades - 1) / range);
}

void CHueGump::OnThumbRelease(int position, int range, CGump* thumb)
{
    OnThumbMove(position, range, thumb);
    // After release the thumb snaps to the place of the shade it chose.
    placeThumb();
}
