/** @file The drag gump: the picture of the lifted item, following the pointer, the paperdoll preview and the drop rules. */
#include "client/gumps/game/drag_gump.h"
#include "client/gumps/game/open_windows.h"

#include "client/gumps/game/container_gump.h"
#include "client/gumps/game/paperdoll_gump.h"
#include "client/gumps/game/status_gump.h"

#include "client/core/config_store.h"
#include "client/data/art_image.h"
#include "client/data/map_manager.h"
#include "client/data/span_routines.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/gumps/login/login_flow.h"
#include "client/net/packet_builders.h"
#include "client/world/game_state.h"
#include "client/world/line_of_sight.h"
#include "client/world/object_manager.h"
#include "client/world/tile_data.h"
#include "client/world/world_draw_services.h"
#include "client/world/world_objects.h"
#include "client/world/world_services.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace {

// Serial of the art-only drag, which carries no item; Update, updateHighlight and OnLButtonUp test
// for it to skip every path that needs the pick-up record.
constexpr uint32_t kNoItem = 0xFFFFFFFF;

/** The world view among the top-level gumps, or null. */
CGump* findWorldView()
{
    // Walks the top-level gumps in the manager's order and returns the first map gump that is not
    // closing.
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (g->IsMapGump() != 0 && !g->closing)
            return g;
    return nullptr;
}

bool isGamePiece(uint16_t graphic)
{
    // An inclusive range of 30 graphics; the item constructor draws these from gump art at graphic
    // - 11369 instead of from item art.
    return graphic >= 13700 && graphic <= 13729;
}

/** A container in the world or in a gump takes an item only when its content area holds the picture. */
bool contentHolds(const CObj& container, const CGump& drag)
{
    // Only the size of the container gump's content rectangle is compared, not free space: a 44x44
    // picture fits a 100x80 area, while a 120-wide one is refused on this side before any packet
    // is sent.
    const GumpRect content = CGumpManager::GetContainerContentRect(CGumpManager::GetContainerGumpId(container.graphic));
    return content.width() >= drag.width && content.height() >= drag.height;
}

/**
 * Centres the drag on the pointer, makes it the held drag at the top level and hides the cursor
 * under it; gives the pointer's place.
 */
std::pair<int, int> attachAtPointer(CDragGump& drag)
{
    int px = 0, py = 0;
    MouseManager::GetPosition(px, py);
    // With the pointer at (300, 200) and a 44x44 picture, the gump's corner lands at (278, 178).
    drag.x = px - drag.width / 2;
    drag.y = py - drag.height / 2;
    // The global slot is filled before attaching, so that Current() already finds this drag.
    OpenGameWindows().drag = &drag;
    drag.AttachToParent(nullptr);
    // Cursor 0 hides the pointer while the picture stands in for it.
    MouseManager::SetCursor(0);
    return {px, py};
}

} // namespace

// Callers pass 0xFFFF coordinates with a container or mobile serial, or the cell with 0xFFFFFFFF
// for the ground. The cast of z to uint8_t keeps the bit pattern of negative heights.
void SendDropPacket(uint32_t serial, uint16_t x, uint16_t y, int8_t z, uint32_t target)
{
    uint8_t packet[14];
    BuildDropItemPacket(packet, serial, x, y, static_cast<uint8_t>(z), target);
    SendOnMainConnection(packet);
    // The item is the server's to place now: the next pick-up may start.
    World().pickUpPending = false;
}

void PlayGumpSound(int sound)
{
    worldSound().PlaySound(sound);
}

bool StacksWithDragged(const CObj& object)
{
    // Every check must pass. A zero amount on either side rules out stacking, even when graphic,
    // hue and flags agree.
    const PickUpRecord& p = World().pickUp;
    if (object.graphic != p.graphic || object.hue != p.hue)
        return false;
    if ((object.GetTileFlags() & TILE_STACKABLE) == 0 || (p.tileFlags & TILE_STACKABLE) == 0)
        return false;
    return object.amount != 0 && p.amount != 0;
}

int PaperdollLayerAt(const CMobile& mobile, int x, int y, bool includeLayer21)
{
    static constexpr int kOrder[] = {20, 5, 4, 3, 24, 13, 17, 8, 9, 14, 15, 19, 7, 23, 22, 12, 10, 11, 16, 18, 6, 1, 2, 21, 25};
    // Points left of x = 8 or above y = 19 would give negative art coordinates, so they hit
    // nothing. The point (8, 19) samples pixel (0, 0) of the worn art.
    if (x <= 7 || y <= 18)
        return -1;
    for (int i = static_cast<int>(std::size(kOrder)) - 1; i >= 0; --i) {
        const int layer = kOrder[i];
        if (layer == 11 || layer == 16 || (layer == 21 && !includeLayer21))
            continue;
        const CObj* item = mobile.layers[static_cast<size_t>(layer)];
        if (item == nullptr)
            continue;
        const uint16_t animation = TileData::Item(item->TileId()).animationId;
        // Items with no worn art (animation id 0, or 0xFFF6 and above) cannot be hit.
        if (animation == 0 || animation >= 0xFFF6)
            continue;
        if (GetGumpArtPixel(animation + 50000, x - 8, y - 19) != 0)
            return layer;
    }
    return -1;
}

CDragGump* CDragGump::Current()
{
    return OpenGameWindows().drag;
}

CDragGump::CDragGump()
{
    name = "drag gump";
    // The look of the drag is taken from the pick-up record once, here. Later changes to the
    // record only matter through the serial checks in Update and OnLButtonUp.
    const PickUpRecord& p = World().pickUp;
    serial_ = p.serial;
    MouseManager::SetCapture(this);
    // A stack is drawn with a second copy, which is why the frame grows by 5 pixels each way.
    // Single items, non-stackables and pile graphics get no extra size.
    const bool stacked = p.amount > 1 && (p.tileFlags & TILE_STACKABLE) != 0 && !IsPileGraphicId(p.graphic);
    int32_t w = 0, h = 0;
    if (isGamePiece(p.graphic)) {
        GetGumpArtSize(p.graphic - 11369, &w, &h);
        SetFrameCount(1);
        width = w;
        height = h;
        if (GumpBitmap* b = MakeFrame(0, w, h); b != nullptr && h > 0)
            DrawGumpArt(CopySpanTransparent, p.graphic - 11369, 0, 0, b->pixels.data(), b->stride(), b->height);
    } else {
        const uint16_t shown = p.displayGraphic != 0 ? p.displayGraphic : p.graphic;
        int32_t art = ItemArtFor(shown, p.amount, IsFleshGraphic(p.graphic));
        const ArtImage* image = GetArtImage(art);
        if (image == nullptr) {
            // When the item has no art, art 0x4000 is tried instead. If that is missing too, the
            // size stays 0x0 and no frame is drawn.
            art = 0x4000;
            image = GetArtImage(art);
        }
        if (image != nullptr) {
            w = image->width;
            h = image->height;
        }
        const int extra = stacked ? 5 : 0;
        SetFrameCount(1);
        width = w + extra;
        height = h + extra;
        if (GumpBitmap* b = MakeFrame(0, width, height); b != nullptr && height > 0) {
            DrawItemArtInto(*b, art, p.hue, p.tileFlags, false, IsBloodGraphic(p.graphic), false, stacked, 0, 0);
            LayItemPixelsOver(*b, *b);
        }
    }
    const auto [px, py] = attachAtPointer(*this);
    // The pointer's place is passed in the gump's own coordinates, so the paperdoll highlight is
    // worked out before the first mouse move.
    OnDrag(px - x, py - y);
}

CDragGump::CDragGump(int art)
{
    name = "generic drag gump";
    // No pick-up record is read, and OnDrag is not called, so this variant never highlights a
    // paperdoll.
    serial_ = kNoItem;
    MouseManager::SetCapture(this);
    artId = art;
    int32_t w = 0, h = 0;
    GetGumpArtSize(art, &w, &h);
    width = w;
    height = h;
    attachAtPointer(*this);
}

CDragGump::~CDragGump()
{
    // The slot is cleared only if it still names this gump, so a newer drag stays registered.
    if (OpenGameWindows().drag == this)
        OpenGameWindows().drag = nullptr;
    MouseManager::SetCapture(nullptr);
    // The highlighted doll's rectangle is dirtied so that its highlight is redrawn away.
    if (const CGump* doll = highlightedPaperdoll)
        CGumpManager::AddDirty(doll->ScreenRect());
    highlightedPaperdoll = nullptr;
    highlightedLayer = -1;
}

void CDragGump::centreOnPointer()
{
    int px = 0, py = 0;
    MouseManager::GetPosition(px, py);
    const int dx = px - width / 2 - x;
    const int dy = py - height / 2 - y;
    // The gump moves only when the offset is non-zero, which avoids a move and redraw on every
    // idle event.
    if (dx != 0 || dy != 0)
        MoveBy(dx, dy, true, nullptr, false);
}

CGump* CDragGump::worldViewUnderPointer(int& gx, int& gy) const
{
    int px = 0, py = 0;
    MouseManager::GetPosition(px, py);
    // The drag itself is excluded from the hit test, since it always lies under the pointer. gx
    // and gy are written only when a map gump is found.
    CGump* under = CGumpManager::GetGumpAt(px, py, const_cast<CDragGump*>(this), 1);
    if (under == nullptr || under->IsMapGump() == 0)
        return nullptr;
    gx = px;
    gy = py;
    under->ScreenToGumpCoords(gx, gy);
    return under;
}

void CDragGump::updateHighlight(int sx, int sy)
{
    if (serial_ == kNoItem)
        return;
    CGump* now = nullptr;
    int layer = -1;
    CGump* under = CGumpManager::GetGumpAt(sx, sy, this, 1);
    const PickUpRecord& p = World().pickUp;
    if (under != nullptr && under->IsPaperdollGump() != 0 && (p.tileFlags & TILE_WEARABLE) != 0) {
        if (const auto* mobile = dynamic_cast<const CMobile*>(under->object)) {
            // The layer the item wants comes from the quality field of its tile data. Only a layer
            // from 1 to kMobileLayers - 1 that is empty on the mobile gets highlighted.
            const int wanted = TileData::Item(p.graphic + p.graphicOffset).quality;
            if (wanted > 0 && wanted < kMobileLayers && mobile->layers[static_cast<size_t>(wanted)] == nullptr) {
                now = under;
                layer = wanted;
            }
        }
    }
    // Nothing has changed, so no redraw is queued. Otherwise both the old and the new doll
    // rectangles are dirtied.
    if (now == highlightedPaperdoll && layer == highlightedLayer)
        return;
    if (const CGump* doll = highlightedPaperdoll)
        CGumpManager::AddDirty(doll->ScreenRect());
    if (now != nullptr)
        CGumpManager::AddDirty(now->ScreenRect());
    highlightedPaperdoll = now;
    highlightedLayer = layer;
}

void CDragGump::OnDrag(int gx, int gy)
{
    int sx = gx, sy = gy;
    // The point is turned into screen coordinates before centreOnPointer moves the gump, because
    // the gump-relative values would be stale after the move.
    GumpToScreenCoords(sx, sy);
    centreOnPointer();
    updateHighlight(sx, sy);
    // While the right button is held, the pointer motion is also passed to the world view under
    // it.
    if (rightHeld != 0) {
        int vx = 0, vy = 0;
        if (CGump* view = worldViewUnderPointer(vx, vy))
            view->OnDrag(vx, vy);
    }
}

void CDragGump::OnMouseOver(int gx, int gy)
{
    int sx = gx, sy = gy;
    GumpToScreenCoords(sx, sy);
    centreOnPointer();
    updateHighlight(sx, sy);
}

void CDragGump::forwardRightButton(bool down)
{
    rightHeld = down ? 1 : 0;
    int vx = 0, vy = 0;
    // Mouse-over is sent first, so the view knows the pointer's place before it gets the button.
    // The reference is tested again because that call may have closed the view.
    if (const GumpRef<CGump> view = worldViewUnderPointer(vx, vy); view != nullptr) {
        view->OnMouseOver(vx, vy);
        if (view == nullptr)
            return;
        if (down)
            view->OnRButtonDown(vx, vy);
        else
            view->OnRButtonUp(vx, vy);
    }
}

void CDragGump::OnRButtonDown(int /*gx*/, int /*gy*/)
{
    forwardRightButton(true);
}

void CDragGump::OnRButtonUp(int /*gx*/, int /*gy*/)
{
    forwardRightButton(false);
}

void CDragGump::OnMouseTick()
{
    // The tick goes to the first world view even when the pointer is not over it.
    if (CGump* view = findWorldView())
        view->OnMouseTick();
}

void CDragGump::Update()
{
    // The server refused the pick-up (the item went back where it was): the drag is over.
    if (serial_ != kNoItem && !ended_ && (!World().pickUpPending || World().pickUp.serial != serial_))
        End();
}

void CDragGump::Refuse()
{
    PlayGumpSound(kDropRefusedSound);
}

void CDragGump::End()
{
    // ended_ makes End safe to call more than once. Capture is released before the gump is
    // destroyed.
    if (ended_)
        return;
    ended_ = true;
    MouseManager::SetCapture(nullptr);
    CGumpManager::DestroyGump(this);
}

bool CDragGump::groundDrop(int vx, int vy)
{
    // The pick point is the picture's centre moved back 22 pixels on each axis.
    CDrawItem* item = worldDraw().PickAt(vx + width / 2 - 22, vy + height / 2 - 22, 0);
    if (item == nullptr)
        return true; // nothing there: nothing happens, and it is no refusal
    const int32_t tx = item->locX, ty = item->locY;
    const CPlayerMobile* p = World().player;
    // Only cells within 3 of the view's centre on both axes are accepted. With the centre at x
    // 1000, a cell at x 1004 is refused.
    if (std::abs(tx - MapManager::CenterX) > 3 || std::abs(ty - MapManager::CenterY) > 3 || p == nullptr)
        return false;
    // The view holds the cells past the world's seam beyond its edge: heights and the drop name
    // the wrapped cell.
    const MapPoint cell = MapManager::NeighbourCell(MapManager::CenterX, tx, ty);
    int32_t z = 0;
    if (item->IsLand() != 0) {
        int8_t corners[4] = {};
        MapManager::GetCornerHeights(cell.x, cell.y, corners);
        // On land the height is the mean of corners 1 and 3: corners 10 and 4 give 7.
        z = (corners[1] + corners[3]) / 2;
    } else {
        // This walks down the draw list through the entries on the same cell. The first land or
        // surface entry sets z, and an impassable one met before either refuses the drop.
        for (CDrawItem* d = item; d != nullptr; d = d->prevDraw) {
            if (d->locX != tx || d->locY != ty)
                continue;
            if (d->IsLand() != 0) {
                int8_t corners[4] = {};
                MapManager::GetCornerHeights(cell.x, cell.y, corners);
                z = (corners[1] + corners[3]) / 2;
                break;
            }
            const uint32_t flags = d->GetTileFlags();
            if ((flags & TILE_SURFACE) != 0) {
                const auto* o = static_cast<const CObj*>(d);
                z = d->z + (d->IsObject() != 0 ? o->GetHeight() : 0);
                break;
            }
            if ((flags & TILE_IMPASSABLE) != 0)
                return false;
        }
    }
    // Line of sight is checked from 12 above the player's z to the drop height.
    if (!HasLineOfSight({p->locX, p->locY}, p->z + 12, {tx, ty}, z, TILE_IMPASSABLE))
        return false;
    SendDropPacket(serial_, static_cast<uint16_t>(cell.x), static_cast<uint16_t>(cell.y), static_cast<int8_t>(z), 0xFFFFFFFF);
    End();
    return true;
}

void CDragGump::dropCard(int sx, int sy)
{
    CGump* target = CGumpManager::GetGumpAt(sx, sy, this, 1);
    CObj* mobile = nullptr;
    if (target != nullptr && target->AcceptsDrop() != 0 && target->IsMapGump() != 0) {
        int vx = sx, vy = sy;
        target->ScreenToGumpCoords(vx, vy);
        CObj* under = CObjectManager::GetObjAtScreenLoc(vx, vy);
        // Only a mobile with a non-zero serial can receive the card.
        if (under != nullptr && under->IsMobile() != 0 && under->GetSerial() != 0)
            mobile = under;
    }
    // Nowhere else to go: the card leaves the pointer whether it was given or not.
    End();
    if (mobile == nullptr)
        return;
    const uint32_t serial = mobile->GetSerial();
    uint8_t packet[16];
    BuildSerialPairPacket(packet, serial);
    SendOnMainConnection(packet);
    std::string recipient;
    // The name comes from an open status bar first, then the party list, and is otherwise left
    // empty. strnlen keeps the party name within its fixed array.
    if (const CStatusGump* bar = FindStatusBar(serial))
        recipient = bar->mobileName;
    else if (const PartyMember* member = Game().party.find(serial))
        recipient.assign(member->name, strnlen(member->name, sizeof member->name));
    mailbag().GreetingCardGiven(serial, recipient);
}

bool CDragGump::dropOnWorld(CGump* view, int sx, int sy)
{
    int vx = sx, vy = sy;
    view->ScreenToGumpCoords(vx, vy);
    CObj* target = CObjectManager::GetObjAtScreenLoc(vx, vy);
    // The checks run in this order: reach, mobile, container, stack, surface. A surface, or a
    // point with no object at all, falls through to the ground drop.
    if (target != nullptr) {
        if (!IsObjectInReach(target))
            return false;
        if (target->IsMobile() != 0) {
            SendDropPacket(serial_, 0xFFFF, 0xFFFF, 0, target->GetSerial());
            End();
            return true;
        }
        if (target->IsContainer() != 0) {
            if (!contentHolds(*target, *this))
                return false;
            SendDropPacket(serial_, 0xFFFF, 0xFFFF, 0, target->GetSerial());
            End();
            return true;
        }
        if (target->GetSerial() != 0 && StacksWithDragged(*target)) {
            // A stack drop names the target's own cell and height along with its serial.
            SendDropPacket(serial_, static_cast<uint16_t>(target->locX), static_cast<uint16_t>(target->locY),
                           static_cast<int8_t>(target->z), target->GetSerial());
            End();
            return true;
        }
        if ((target->GetTileFlags() & TILE_SURFACE) == 0)
            return false;
    }
    return groundDrop(vx, vy);
}

bool CDragGump::dropOnPaperdoll(CGump* doll, int sx, int sy)
{
    auto* mobile = dynamic_cast<CMobile*>(doll->object);
    if (mobile == nullptr)
        return false;
    int gx = sx, gy = sy;
    doll->ScreenToGumpCoords(gx, gy);
    const int layer = PaperdollLayerAt(*mobile, gx, gy, true);
    // A worn container under the point takes the item before equipping is tried. Layer 21 is
    // included here.
    if (layer > 0) {
        const CObj* worn = mobile->layers[static_cast<size_t>(layer)];
        if (worn != nullptr && worn->IsContainer() != 0) {
            SendDropPacket(serial_, 0xFFFF, 0xFFFF, 0, worn->GetSerial());
            End();
            return true;
        }
    }
    // Equipping needs the doll and layer found by updateHighlight. Any other doll refuses the
    // drop.
    if (doll != highlightedPaperdoll)
        return false;
    CGumpManager::AddDirty(doll->ScreenRect());
    highlightedPaperdoll = nullptr;
    uint8_t packet[10];
    BuildEquipItemPacket(packet, serial_, static_cast<uint8_t>(highlightedLayer), mobile->serial);
    highlightedLayer = -1;
    SendOnMainConnection(packet);
    // The equip request does not go through SendDropPacket, so the pending flag is cleared here.
    World().pickUpPending = false;
    End();
    return true;
}

void CDragGump::OnLButtonUp(int gx, int gy)
{
    if (ended_)
        return;
    int sx = gx, sy = gy;
    GumpToScreenCoords(sx, sy);
    // The drag keeps only the serial: an item the server has placed again, or whose pick-up
    // record is gone, leaves the pointer without a drop.
    if (serial_ != kNoItem &&
        (World().pickUp.serial != serial_ || CObjectManager::FindObject(serial_) != nullptr)) {
        End();
        return;
    }
    // The card is handled before the target lookup, because dropCard ends the drag wherever it
    // lands.
    if (greetingCard) {
        dropCard(sx, sy);
        return;
    }
    CGump* target = CGumpManager::GetGumpAt(sx, sy, this, 1);
    // A gump that takes no drops leaves the item on the pointer with no refusal sound.
    if (target == nullptr || target->AcceptsDrop() == 0)
        return;
    if (serial_ == kNoItem) {
        if (target->IsMapGump() != 0) {
            int vx = sx, vy = sy;
            target->ScreenToGumpCoords(vx, vy);
            // The art-only drag ends only when something in the world lies under its pick point.
            // Otherwise it stays on the pointer.
            if (worldDraw().PickAt(vx + width / 2 - 22, vy + height / 2 - 22, 0) != nullptr)
                End();
        }
        return;
    }
    bool done = false;
    if (target->IsMapGump() != 0) {
        done = dropOnWorld(target, sx, sy);
    } else if (target->IsPaperdollGump() != 0) {
        done = dropOnPaperdoll(target, sx, sy);
    } else if (target->IsContainerGump() != 0) {
        auto* gump = static_cast<CContainerGump*>(target);
        if (gump->container() != nullptr && IsObjectInReach(gump->container())) {
            int cx = sx, cy = sy;
            gump->ScreenToGumpCoords(cx, cy);
            // A return of 1 means the container gump took the item.
            if (gump->DropDraggedItem(cx, cy) == 1) {
                End();
                done = true;
            }
        }
    } else if (target->IsSpellbookGump() != 0 && IsSpellScrollGraphic(World().pickUp.graphic) &&
               target->object != nullptr) {
        SendDropPacket(serial_, 0xFFFF, 0xFFFF, 0, target->object->GetSerial());
        End();
        done = true;
    }
    // Every unsuccessful branch ends here: the sound plays and the drag stays alive for another
    // try.
    if (!done)
        Refuse();
}
