/** @file Target markers and the pointer arrow: markers by serial under their objects, the arrow over its cell or at the game area's edge. */
#include "client/gumps/game/target_marker_gump.h"
#include "client/gumps/game/open_windows.h"

#include "client/core/app.h"
#include "client/data/gump_art.h"
#include "client/data/map_manager.h"
#include "client/data/span_routines.h"
#include "client/gumps/framework/gump_drawing.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/gumps/game/status_gump.h"
#include "client/net/packet_builders.h"
#include "client/net/packet_fields.h"
#include "client/net/packets_extended.h"
#include "client/render/draw_grid.h"
#include "client/render/graphic_manager.h"
#include "client/render/world_drawing.h"
#include "client/world/game_state.h"
#include "client/world/object_manager.h"
#include "client/world/world_objects.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// kMarkerBarWidth is the full width of the health bar in pixels; the bar art is drawn into the
// marker's own frame.
constexpr int kMarkerArt = 4200, kMarkerBarArt = 4201, kMarkerBarWidth = 34;

// A hue of 0 or less copies the art with transparency, while a positive hue is passed on as hue -
// 1. The previous span hue is restored, so later drawing is not tinted, and clipRight cuts the art
// off to draw a partial bar.
void drawHued(GumpBitmap& bitmap, int art, int hue, int clipRight)
{
    const ClipRect clip{0, 0, std::min<int>(clipRight, bitmap.width), bitmap.height};
    const int32_t previous = spanHue();
    if (hue > 0)
        setSpanHue(hue - 1);
    DrawGumpArtClipped(hue > 0 ? HueSpan : CopySpanTransparent, art, clip, 0, 0, bitmap.pixels.data(), bitmap.stride(),
                       bitmap.height);
    setSpanHue(previous);
}

// The markers are gathered first so that callers can destroy gumps while looping without walking a
// sibling chain that is changing; markers already closing are skipped.
std::vector<CTargetGump*> markers()
{
    std::vector<CTargetGump*> out;
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (g->IsTargetGump() != 0 && !g->closing)
            out.push_back(static_cast<CTargetGump*>(g));
    return out;
}

CTargetGump* showMarker(uint32_t serial, int kind)
{
    // Each kind shows one marker: the old one closes even when the new serial is 0 or unknown, in
    // which case none is shown.
    CloseTargetGump(kind);
    if (serial == 0 || CObjectManager::FindObject(serial) == nullptr)
        return nullptr;
    auto* marker = new CTargetGump(serial, kind);
    marker->AttachToParent(nullptr);
    uint8_t packet[16];
    // Asks the server for the object's status, which can later reach SetHits and fill the bar.
    BuildStatusRequestPacket(packet, 4, serial);
    gamepackets::sendBuilt(packet);
    return marker;
}

} // namespace

CTargetGump::CTargetGump(uint32_t serial, int kind) : serial_(serial), kind_(kind)
{
    name = "target gump";
    int32_t w = 0, h = 0;
    GetGumpArtSize(kMarkerArt, &w, &h);
    width = w;
    height = h;
    SetFrameCount(1);
    MakeFrame(0, width, height);
    // redraw needs the frame made just above, and place moves the marker under its object.
    redraw();
    place();
}

CTargetGump::~CTargetGump()
{
    const CPlayerMobile* player = World().player;
    // The server hears of the close only when no status bar of the serial is open and the serial
    // is not the player's, so an open bar keeps the updates coming.
    if (serial_ != 0 && FindStatusBar(serial_) == nullptr && (player == nullptr || player->serial != serial_))
        SendStatusBarClosed(serial_);
}

// Only the numbers are stored; the bar shows them at the next Update.
void CTargetGump::SetHits(uint16_t h, uint16_t m)
{
    hits = h;
    maxHits = m;
}

void CTargetGump::redraw()
{
    GumpBitmap* frame = Frame(0);
    if (frame == nullptr)
        return;
    frame->clear();
    CDynamicObj* o = CObjectManager::FindObject(serial_);
    CMobile* m = o != nullptr && o->IsMobile() != 0 ? static_cast<CMobile*>(o) : nullptr;
    // A mobile is tinted by its notoriety; any other object is drawn unhued and gets no bar.
    drawHued(*frame, kMarkerArt, m != nullptr ? WorldDrawing::GetNotorietyHue(m) : 0, frame->width);
    if (m == nullptr)
        return;
    // For 25 of 100 hits, 34 * 25 / 100 gives 8 pixels; a maximum of 0, or hits above the maximum,
    // draws the full 34.
    const int filled = maxHits == 0 || hits > maxHits ? kMarkerBarWidth : kMarkerBarWidth * hits / maxHits;
    // The 0x04 status flag chooses between the two bar hues.
    drawHued(*frame, kMarkerBarArt, (m->statusFlags & 0x04) != 0 ? 63 : 89, filled);
}

void CTargetGump::place()
{
    const CDynamicObj* o = CObjectManager::FindObject(serial_);
    if (o == nullptr)
        return;
    const GumpRect area = CGumpManager::GameArea();
    // The marker sits centred under the object's screen rectangle, 10 pixels below its bottom
    // edge, with the view's scroll taken out.
    const int sx = area.left + (o->rect.left + o->rect.right) / 2 - DrawGrid::scrollX - width / 2;
    const int sy = area.top + o->rect.bottom - DrawGrid::scrollY + 10;
    // std::max keeps the upper bound at least the lower one when the area is smaller than the
    // marker, since std::clamp requires lo <= hi.
    const int nx = std::clamp(sx, area.left, std::max(area.left, area.right - width));
    const int ny = std::clamp(sy, area.top, std::max(area.top, area.bottom - height));
    // Both the old and the new rectangle are marked dirty only when the marker actually moved.
    if (nx != x || ny != y) {
        CGumpManager::AddDirty(ScreenRect());
        x = nx;
        y = ny;
        CGumpManager::AddDirty(ScreenRect());
    }
}

void CTargetGump::Update()
{
    // A marker whose object has left the world destroys itself.
    if (CObjectManager::FindObject(serial_) == nullptr) {
        CGumpManager::DestroyGump(this);
        return;
    }
    redraw();
    place();
}

void CTargetGump::Draw(const GumpCanvas& canvas)
{
    if (visible != 0 && g_bInGame)
        CGump::Draw(canvas);
}

// Presses are ignored; a release only hands back the capture, so clicks on a marker do nothing
// else.
void CTargetGump::OnLButtonDown(int, int) {}
void CTargetGump::OnRButtonDown(int, int) {}
void CTargetGump::OnLButtonUp(int, int)
{
    if (MouseManager::Capture() == this)
        MouseManager::SetCapture(nullptr);
}
void CTargetGump::OnRButtonUp(int, int)
{
    if (MouseManager::Capture() == this)
        MouseManager::SetCapture(nullptr);
}

CTargetGump* ShowLastTargetGump(uint32_t serial)
{
    CTargetGump* marker = showMarker(serial, CTargetGump::kLastTarget);
    // lastSerial is stored even when no marker could be shown.
    Game().target.lastSerial = serial;
    return marker;
}

CTargetGump* ShowCombatantGump(uint32_t serial)
{
    return showMarker(serial, CTargetGump::kCombatant);
}

void CloseTargetGump(int kind)
{
    // Only the first marker of the kind is closed, since showMarker keeps one per kind.
    for (CTargetGump* m : markers())
        if (m->kind() == kind) {
            CGumpManager::DestroyGump(m);
            return;
        }
}

CTargetGump* FindTargetGump(uint32_t serial)
{
    for (CTargetGump* m : markers())
        if (m->serial() == serial)
            return m;
    return nullptr;
}

void SetTargetGumpHits(uint32_t serial, uint16_t hits, uint16_t maxHits)
{
    for (CTargetGump* m : markers())
        if (m->serial() == serial)
            m->SetHits(hits, maxHits);
}

void CloseAllTargetGumps()
{
    for (CTargetGump* m : markers())
        CGumpManager::DestroyGump(m);
}

// ---- The pointer arrow ------------------------------------------------------------------------

int DirectionToPoint256(int x1, int y1, int x2, int y2)
{
    // The angle is scaled to 256 steps per turn, and adding 64 makes north 0: a point east (dx 1,
    // dy 0) gives 64, south (dy 1) gives 128 and west gives 192.
    const double angle = std::atan2(static_cast<double>(y2 - y1), static_cast<double>(x2 - x1));
    const int turned = static_cast<int>(angle * 128.0 / 3.14159265358979323846) + 64;
    // Folds negative results into 0..255: a result of -1 becomes 255.
    return ((turned % 256) + 256) % 256;
}

int PointerArrowArt(int direction)
{
    // Each arrow covers 32 steps; direction 64 gives index 2 and art kArrowArt + 3, while 224 to
    // 255 give index 7 and the base art.
    const int index = (direction & 255) / 32;
    return index == 7 ? CPointerGump::kArrowArt : CPointerGump::kArrowArt + index + 1;
}

CPointerGump::CPointerGump(int cx, int cy) : cellX_(cx), cellY_(cy)
{
    name = "pointer gump";
    int32_t w = 0, h = 0;
    GetGumpArtSize(kArrowArt, &w, &h);
    width = w;
    height = h;
    SetFrameCount(1);
    MakeFrame(0, width, height);
    // The arrow registers itself as the single open arrow before it is attached; the Update call
    // then places and draws it.
    OpenGameWindows().targetMarker = this;
    AttachToParent(nullptr);
    Update();
}

CPointerGump::~CPointerGump()
{
    // The register is cleared only if it still names this arrow, so a newer arrow keeps its entry.
    if (OpenGameWindows().targetMarker == this)
        OpenGameWindows().targetMarker = nullptr;
}

void CPointerGump::MoveTo(int cx, int cy)
{
    cellX_ = cx;
    cellY_ = cy;
    Update();
}

void CPointerGump::Update()
{
    // The counter runs from 0 to 10, so the arrow flashes with hue 34 on one Update in eleven.
    if (++counter_ > 10)
        counter_ = 0;
    flashing_ = counter_ == 0;
    // The place the nearer way round the world from the player: across the seam the view holds
    // it beyond the world's edge.
    const CPlayerMobile* player = World().player;
    // Without a player, the raw cell is used and the direction is 0.
    const MapPoint cell = player != nullptr ? MapManager::NearerCell({player->locX, player->locY}, cellX_, cellY_)
                                            : MapPoint{cellX_, cellY_};
    int32_t sx = 0, sy = 0;
    GraphicManager::TileToScreen(cell.x, cell.y, sx, sy);
    const GumpRect area = CGumpManager::GameArea();
    sx += area.left;
    sy += area.top;
    // A cell off the screen leaves the arrow held at the game area's edge.
    sx = std::clamp<int32_t>(sx, area.left, std::max(area.left, area.right - width));
    sy = std::clamp<int32_t>(sy, area.top, std::max(area.top, area.bottom - height));
    // The old place is marked dirty on a move; the new place is always marked below, because the
    // art or the flash may change on any tick.
    if (sx != x || sy != y) {
        CGumpManager::AddDirty(ScreenRect());
        x = sx;
        y = sy;
    }
    // The direction is worked out in tile coordinates, from the player's cell to the nearer copy
    // of the target cell.
    const int direction = player != nullptr ? DirectionToPoint256(player->locX, player->locY, cell.x, cell.y) : 0;
    shownArt_ = PointerArrowArt(direction);
    if (GumpBitmap* frame = Frame(0)) {
        frame->clear();
        drawHued(*frame, shownArt_, flashing_ ? 34 : 0, frame->width);
    }
    CGumpManager::AddDirty(ScreenRect());
}

void CPointerGump::Draw(const GumpCanvas& canvas)
{
    if (g_bInGame)
        CGump::Draw(canvas);
}

bool CPointerGump::HitTest(int px, int py)
{
    return CGump::HitTest(px, py);
}

void CPointerGump::OnLButtonUp(int, int)
{
    if (MouseManager::Capture() == this)
        MouseManager::SetCapture(nullptr);
    // The capture is released first; then a left release replies 0 and a right release replies 1.
    SendPointerGumpReply(0);
}

void CPointerGump::OnRButtonUp(int, int)
{
    if (MouseManager::Capture() == this)
        MouseManager::SetCapture(nullptr);
    SendPointerGumpReply(1);
}

CPointerGump* PointerGump()
{
    return OpenGameWindows().targetMarker;
}

CPointerGump* ShowPointerGump(int cx, int cy, bool show)
{
    if (!show) {
        // Hiding destroys the arrow and clears the register at once, rather than waiting for the
        // destructor.
        if (OpenGameWindows().targetMarker != nullptr)
            CGumpManager::DestroyGump(OpenGameWindows().targetMarker);
        OpenGameWindows().targetMarker = nullptr;
        return nullptr;
    }
    // An arrow that is already closing is not reused; a new one is made, and it takes over the
    // register.
    if (OpenGameWindows().targetMarker != nullptr && !OpenGameWindows().targetMarker->closing) {
        OpenGameWindows().targetMarker->MoveTo(cx, cy);
        return OpenGameWindows().targetMarker;
    }
    return new CPointerGump(cx, cy);
}
