/** @file The container gump: drawing the items, the click machine (name, use, lift), drops into it, opening and closing. */
#include "client/gumps/game/container_gump.h"

#include "client/gumps/game/bark_gump.h"
#include "client/gumps/game/drag_gump.h"
#include "client/gumps/game/stack_amount_gump.h"
#include "client/gumps/game/world_view.h"

#include "client/core/config_store.h"
#include "client/data/art_blit.h"
#include "client/data/art_image.h"
#include "client/data/span_routines.h"
#include "client/gumps/framework/button_gump.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/gumps/login/login_flow.h"
#include "client/world/game_state.h"
#include "client/net/packet_builders.h"
#include "client/world/object_manager.h"
#include "client/world/tile_data.h"
#include "client/world/world_objects.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// Drawn in place of a flesh item when CensorFlesh is on, offset by 0x4000 at the draw as item art
// ids are there.
constexpr int kFleshArt = 0x2127;
// On the board gumps (arts 2330 and 2350) an item's graphic less this base is the gump art drawn
// for it and the art whose pixels are hit-tested.
constexpr int kBoardArtBase = 11369;

uint32_t tickNow()
{
    return platform::current().clock->tickCount();
}

// Board gumps draw items as gump art, not item art, and RedrawItem does not clamp their items into
// the content rectangle.
bool isBoard(int art)
{
    return art == 2330 || art == 2350;
}

// False without a player; a ghost can neither lift nor double-click an item here.
bool playerIsGhost()
{
    const CPlayerMobile* p = World().player;
    return p != nullptr && p->IsGhost() != 0;
}

/** Worn-type items on the hair and beard layers are never shown in a container. */
bool hiddenInContainer(const CObj& item)
{
    // Only dynamic, wearable items can be hidden; any other object is always drawn and hit.
    const auto* d = dynamic_cast<const CDynamicObj*>(&item);
    if (d == nullptr || (item.GetTileFlags() & TILE_WEARABLE) == 0)
        return false;
    return d->layer == 11 || d->layer == 16;
}

// Serial 0 doubles as "no item" in pressedItem and clickedItem_.
uint32_t serialOf(const CObj* o)
{
    return o != nullptr ? o->GetSerial() : 0;
}

/** The art-9 animation: every such gump waits for one shared, random threshold. */
int g_animationThreshold = 20;
// Fixed seed, so the thresholds follow the same sequence each run; Update draws them from 5 +
// (0..19), giving 5 to 24 ticks.
std::minstd_rand& animationRandom()
{
    static std::minstd_rand random(20);
    return random;
}

} // namespace

// Null both for an object that is not a container and when its open gump is still live, which is
// raised instead of a second one being made.
CGump* MakeContainerGump(const GumpOpenRequest& request)
{
    auto* container = dynamic_cast<CContainerObj*>(request.object);
    if (container == nullptr)
        return nullptr;
    if (container->openGump != nullptr && IsLiveGump(container->openGump)) {
        container->openGump->BringToFront(false);
        return nullptr;
    }
    int frames = 1;
    return new CContainerGump(request.x, request.y, 0, container, frames, request.artWidth, request.artHeight,
                              request.gumpId);
}

// Null without an object; the stack gump needs one to show.
CGump* MakeStackGump(const GumpOpenRequest& request)
{
    if (request.object == nullptr)
        return nullptr;
    return new CStackGump(request.x, request.y, request.object);
}

// Gump art to sound id; 0 means silent, and the constructor then plays nothing.
int ContainerOpenSound(int art)
{
    switch (art) {
    case 60: case 61: return 72;
    case 62: case 72: case 77: case 81: return 47;
    case 63: case 65: return 79;
    case 66: case 67: case 68: case 73: case 74: case 75: case 76: case 78: case 79: return 45;
    default: return 0;
    }
}

// Paired with the open sounds: art 63, for instance, opens with 79 and closes with 88.
int ContainerCloseSound(int art)
{
    switch (art) {
    case 60: case 61: case 63: case 65: return 88;
    case 62: case 72: case 77: case 81: return 46;
    case 66: case 67: case 68: case 73: case 74: case 75: case 76: case 78: case 79: return 44;
    default: return 0;
    }
}

// Registers itself as the container's openGump, which is how MakeContainerGump finds it; the
// serial is kept so container() can tell later whether the pointer still resolves.
CContainerGump::CContainerGump(int x0, int y0, int /*ignored*/, CContainerObj* shown, int frameCount, int w, int h,
                               int art)
{
    name = "container gump";
    x = x0;
    y = y0;
    object = shown;
    containerSerial_ = shown != nullptr ? shown->serial : 0;
    gumpArt = art;
    // Only art 2330 has a 20-pixel band on top; it is added to the height, to the background's y
    // and to every item's y.
    topMargin = art == 2330 ? 20 : 0;
    if (shown != nullptr)
        shown->openGump = this;
    width = w;
    height = h + topMargin;
    // Art 60 has a second frame holding gump art 80 as its minimized picture, with a push button
    // that minimizes; Draw shows frame 1 while minimized.
    if (art == 60) {
        SetFrameCount(2);
        int32_t mw = 0, mh = 0;
        GetGumpArtSize(80, &mw, &mh);
        minimizedWidth = mw;
        minimizedHeight = mh;
        if (GumpBitmap* small = MakeFrame(1, mw, mh); small != nullptr && mh > 0)
            DrawGumpArt(CopySpanTransparent, 80, 0, 0, small->pixels.data(), small->stride(), small->height);
        new CButtonGump(103, 161, 123, 180, this, CButtonGump::Push, 0, &CGump::Minimize, 0);
    } else {
        SetFrameCount(std::max(frameCount, 1));
    }
    // Frame 0 is the full-size picture; Redraw fills it at once.
    MakeFrame(0, width, height);
    Redraw({0, 0, width, height});
    // A container held directly by the player in layer 29 marks this as the bank gump; the
    // destructor then deletes the box.
    if (const CPlayerMobile* p = World().player; shown != nullptr && p != nullptr && shown->parent == p &&
                                                 p->layers[29] == shown)
        bankGump_ = true;
    if (const int sound = ContainerOpenSound(art); sound != 0)
        PlayGumpSound(sound);
}

// Texts are gathered first and closed afterwards, so closing never alters the sibling list being
// walked; each is checked again before closing.
CContainerGump::~CContainerGump()
{
    // The texts over items inside (labels given with this gump) go with it.
    std::vector<GumpRef<CBarkGump>> texts;
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (g->IsBarkGump() != 0 && !g->closing)
            if (auto* text = dynamic_cast<CBarkGump*>(g); text != nullptr && text->Extra() == this)
                texts.push_back(text);
    for (CBarkGump* text : texts)
        if (text != nullptr && !text->closing)
            text->Close();
    // Through container(), so a container the world already released is never touched here.
    CContainerObj* c = container();
    if (c != nullptr) {
        c->openGump = nullptr;
        // Corpse contents stay; any other container's contents are deleted with the gump.
        if (c->IsCorpse() == 0) {
            // The contents go without redrawing this gump piece by piece.
            object = nullptr;
            c->DeleteContents();
        }
        const CPlayerMobile* p = World().player;
        if (bankGump_ && p != nullptr && p->layers[29] == c) {
            // The bank box itself is forgotten until the bank is opened again; the release
            // empties the player's layer slot. A box already leaving the player is left alone.
            CObjectManager::DeleteObject(c->serial);
        }
    }
    // Cleared so nothing later reaches the container through this gump.
    object = nullptr;
    if (const int sound = ContainerCloseSound(gumpArt); sound != 0)
        PlayGumpSound(sound);
}

CContainerObj* CContainerGump::container() const
{
    // Asked by serial: a container the world has released is never touched.
    if (object == nullptr || CObjectManager::FindObject(containerSerial_) != object)
        return nullptr;
    return static_cast<CContainerObj*>(object);
}

// Gump coordinates of an item's box: board gump art size or item art size (art 0x4000 when it has
// none), plus 5 each way for a stack; a 20x15 stack at 30,40 under a 20-pixel band gives 30,60 to
// 55,80.
GumpRect CContainerGump::itemRect(const CObj& item) const
{
    const int x0 = item.locX;
    const int y0 = item.locY + topMargin;
    int w = 0, h = 0;
    if (isBoard(gumpArt)) {
        GetGumpArtSize(item.graphic - kBoardArtBase, &w, &h);
    } else if (const ArtImage* image = GetArtImage(item.GetArtImage() < 0 ? 0x4000 : item.GetArtImage())) {
        w = image->width;
        h = image->height;
    }
    const int extra = item.IsDrawnAsStack() != 0 ? 5 : 0;
    return {x0, y0, x0 + w + extra, y0 + h + extra};
}

void CContainerGump::Redraw(const GumpRect& /*rect*/)
{
    // A container holds few items: the whole bitmap is drawn again, which gives the same
    // pixels as redrawing the rectangle alone.
    GumpBitmap* bitmap = Frame(0);
    CContainerObj* c = container();
    if (bitmap == nullptr || bitmap->height == 0)
        return;
    std::fill(bitmap->pixels.begin(), bitmap->pixels.end(), 0);
    // Gump art comes in the display's format; item art in 555, so in 565 mode the items are
    // drawn apart, converted and laid over the background.
    DrawGumpArt(CopySpanTransparent, gumpArt, 0, topMargin, bitmap->pixels.data(), bitmap->stride(), bitmap->height);
    GumpBitmap converted;
    GumpBitmap* items = bitmap;
    if (use565 != 0) {
        converted.width = bitmap->width;
        converted.height = bitmap->height;
        converted.pixels.assign(bitmap->pixels.size(), 0);
        items = &converted;
    }
    if (c != nullptr) {
        // Drawn tail to head while GetItemAt walks head to tail, so the item drawn last, on top,
        // is the one hit first.
        for (CObj* item = c->contents.tail; item != nullptr; item = item->worldLinks.prev) {
            if (hiddenInContainer(*item))
                continue;
            // pressedItem also follows the pointer (OnMouseOver), so this marks the hovered item.
            const bool hovered = pressedItem != 0 && serialOf(item) == pressedItem;
            if (isBoard(gumpArt)) {
                DrawGumpArt(CopySpanTransparent, item->graphic - kBoardArtBase, item->locX, item->locY + topMargin,
                            bitmap->pixels.data(), bitmap->stride(), bitmap->height);
                continue;
            }
            const int32_t art = item->IsFleshItem() && CensorFlesh != 0 ? kFleshArt + 0x4000 : item->GetArtImage();
            DrawItemArtInto(*items, art, item->hue, item->GetTileFlags(), item->IsFleshItem(), item->IsBloodItem(),
                            hovered, item->IsDrawnAsStack() != 0, item->locX, item->locY + topMargin);
        }
    }
    // Only in 565 mode were the items drawn apart and need laying over the background.
    if (items != bitmap)
        LayItemPixelsOver(*bitmap, converted);
    int sx = 0, sy = 0;
    GumpToScreenCoords(sx, sy);
    // The whole gump is marked dirty in screen coordinates, whatever rectangle was asked for.
    CGumpManager::AddDirty({sx, sy, sx + width, sy + height});
}

// No item, or a released container, redraws everything; otherwise the item is pulled one pixel
// inside the content rectangle first, e.g. right edge 160, width 25, locX 140 becomes 134.
void CContainerGump::RedrawItem(CObj* item)
{
    if (item == nullptr || container() == nullptr) {
        Redraw({0, 0, width, height});
        return;
    }
    if (!isBoard(gumpArt)) {
        const GumpRect content = CGumpManager::GetContainerContentRect(gumpArt);
        const GumpRect r = itemRect(*item);
        const int w = r.width(), h = r.height();
        // Right before left, so an item wider than the content ends at left + 1; likewise top wins
        // over bottom.
        if (item->locX + w > content.right)
            item->locX = static_cast<int16_t>(content.right - 1 - w);
        if (item->locX < content.left)
            item->locX = static_cast<int16_t>(content.left + 1);
        if (item->locY + h > content.bottom)
            item->locY = static_cast<int16_t>(content.bottom - 1 - h);
        if (item->locY < content.top)
            item->locY = static_cast<int16_t>(content.top + 1);
    }
    Redraw(itemRect(*item));
}

// Coordinates are the gump's; outside it nothing is hit, and a stack's second copy is tested
// shifted by 5.
CObj* CContainerGump::GetItemAt(int px, int py)
{
    CContainerObj* c = container();
    if (c == nullptr || px < 0 || py < 0 || px >= width || py >= height)
        return nullptr;
    for (CObj* item = c->contents.head; item != nullptr; item = item->worldLinks.next) {
        if (hiddenInContainer(*item))
            continue;
        const int ix = px - item->locX;
        const int iy = py - item->locY - topMargin;
        if (isBoard(gumpArt)) {
            if (GetGumpArtPixel(item->graphic - kBoardArtBase, ix, iy) != 0)
                return item;
            continue;
        }
        const ArtImage* image = GetArtImage(item->GetArtImage() < 0 ? 0x4000 : item->GetArtImage());
        if (GetArtPixel(image, ix, iy) != 0)
            return item;
        if (item->IsDrawnAsStack() != 0 && GetArtPixel(image, ix - 5, iy - 5) != 0)
            return item;
    }
    return nullptr;
}

CObj* CContainerGump::pressedObject() const
{
    return itemInside(pressedItem);
}

// Resolved by serial and required to sit directly in this container, so an item deleted or moved
// elsewhere gives null.
CObj* CContainerGump::itemInside(uint32_t serial) const
{
    CContainerObj* c = container();
    if (serial == 0 || c == nullptr)
        return nullptr;
    CDynamicObj* o = CObjectManager::FindObject(serial);
    return o != nullptr && o->parent == c ? o : nullptr;
}

// An item that has left this container is not redrawn.
void CContainerGump::redrawItemRect(uint32_t serial)
{
    if (serial == 0)
        return;
    if (CDynamicObj* o = CObjectManager::FindObject(serial); o != nullptr && o->parent == container())
        Redraw(itemRect(*o));
}

void CContainerGump::Draw(const GumpCanvas& canvas)
{
    // Frame 1 only when minimized and a second frame exists, that is art 60.
    frameIndex = minimized != 0 && FrameCount() > 1 ? 1 : 0;
    CGump::Draw(canvas);
}

// clickState: 0 idle, 1 a first press waiting out the double-click time, 2 a second press within
// it; clickedItem_ keeps the first press's item for the delayed single click.
void CContainerGump::OnLButtonDown(int px, int py)
{
    (tradeOwner != nullptr ? tradeOwner : this)->BringToFront(false);
    // A first click whose time ran out before any tick saw it is no longer waiting for this press.
    resolveClick();
    const bool first = clickState == 0;
    if (first) {
        clickState = 1;
        firstPressTime = tickNow();
    } else {
        clickState = 2;
    }
    pressX = px;
    pressY = py;
    // The texts over its items (names asked for with a click) stand at the last press.
    grabX = px;
    grabY = py;
    held = 1;
    if (minimized == 0)
        pressedItem = serialOf(GetItemAt(px, py));
    if (first)
        clickedItem_ = minimized == 0 ? pressedItem : 0;
}

// On the partner's side of a trade the press is just forgotten; otherwise an item is lifted only
// when nothing else is being dragged and the player is not a ghost.
void CContainerGump::lift()
{
    CObj* item = pressedObject();
    if (tradeOwner != nullptr && tradePartnerSide) {
        pressedItem = 0;
        return;
    }
    if (item != nullptr && !CDragGump::Lifting() && !playerIsGhost()) {
        pressedItem = 0;
        CObjectManager::GetObject(item, 0);
    }
    held = 0;
    dragFlag = 0;
}

// The thresholds differ: 5 pixels sideways lifts, while 4 pixels down still does not; a press on
// the background moves the window, or its trade owner, by the offset from the press.
void CContainerGump::OnDrag(int px, int py)
{
    if (pressedItem != 0 && held != 0 && clickState != 0) {
        if (std::abs(px - pressX) > 4 || std::abs(py - pressY) >= 5) {
            dragFlag = 1;
            clickState = 0;
            lift();
        }
        return;
    }
    if (pressedItem == 0 && held != 0)
        (tradeOwner != nullptr ? tradeOwner : this)->MoveBy(px - pressX, py - pressY, true, nullptr, true);
}

// Under a target cursor with no modal gump the item becomes the target; otherwise a 5-byte
// single-click packet is sent.
void CContainerGump::singleClick(uint32_t serial)
{
    CObj* item = itemInside(serial);
    if (item == nullptr)
        return;
    if (TargetCursorUp() && CGumpManager::Modal() == nullptr) {
        CallTargetCallback(item);
        return;
    }
    uint8_t packet[5];
    BuildSingleClickPacket(packet, serialOf(item));
    SendOnMainConnection(packet);
}

// Only a first press past the double-click time resolves: with 500 and a press at 1000, tick 1500
// waits and 1501 resolves.
void CContainerGump::resolveClick()
{
    if (clickState != 1 || tickNow() - firstPressTime <= MouseManager::DoubleClickTime())
        return;
    clickState = 0;
    if (held != 0) {
        // A press held on an item lifts it; one held on the background goes on moving the window.
        if (pressedItem != 0)
            lift();
    } else {
        // The item pressed, wherever the pointer went since (leaving the gump forgets the hovered one).
        singleClick(clickedItem_);
    }
}

void CContainerGump::OnMouseTick()
{
    resolveClick();
}

// A drag ends the machine; a second press completing restores a minimized gump or double-clicks
// the item, unless a target cursor is up.
void CContainerGump::OnLButtonUp(int /*px*/, int /*py*/)
{
    held = 0;
    if (dragFlag != 0) {
        dragFlag = 0;
        clickState = 0;
    } else if (clickState == 2) {
        clickState = 0;
        if (!TargetCursorUp()) {
            if (minimized != 0)
                Restore();
            else if (!playerIsGhost())
                if (CObj* item = pressedObject())
                    CObjectManager::DoubleClick(item);
        }
    } else if (clickState == 0 && pressedItem != 0) {
        // Reached when a held first press timed out without lifting (a ghost, or another drag in
        // progress), so the release names the item.
        singleClick(pressedItem);
    }
    MouseManager::SetCapture(nullptr);
}

void CContainerGump::OnMouseOver(int px, int py)
{
    // A target cursor shows its own cursor over the gump; the hover tracking below redraws the old
    // and new items.
    MouseManager::SetCursor(TargetCursorUp() ? 19 : 0);
    if (minimized != 0 || held != 0)
        return;
    const uint32_t now = serialOf(GetItemAt(px, py));
    if (now == pressedItem)
        return;
    const uint32_t old = pressedItem;
    pressedItem = now;
    redrawItemRect(old);
    redrawItemRect(now);
}

void CContainerGump::OnMouseLeave()
{
    if (held != 0 || pressedItem == 0)
        return;
    const uint32_t old = pressedItem;
    pressedItem = 0;
    redrawItemRect(old);
}

// A trade's gumps close through their owner; otherwise a right release closes this gump.
void CContainerGump::OnRButtonUp(int px, int py)
{
    if (tradeOwner != nullptr) {
        tradeOwner->OnRButtonUp(px, py);
        return;
    }
    MouseManager::SetCapture(nullptr);
    CGumpManager::DestroyGump(this);
}

CObj* CContainerGump::GetObjectAt(int px, int py)
{
    return GetItemAt(px, py);
}

void CContainerGump::Update()
{
    // The pointer may be over another window, which then has the ticks: a pending click still
    // resolves when its time is up.
    resolveClick();
    // Only art 9 animates: after the shared threshold of ticks it toggles between gump arts 69 and
    // 70 at 45,30 and draws a new threshold.
    if (gumpArt != 9)
        return;
    if (++animationCounter < g_animationThreshold)
        return;
    animationCounter = 0;
    g_animationThreshold = 5 + static_cast<int>(animationRandom()() % 20);
    animationFrame ^= 1;
    if (GumpBitmap* bitmap = Frame(0); bitmap != nullptr && bitmap->height > 0) {
        DrawGumpArt(CopySpanTransparent, 69 + animationFrame, 45, 30 + topMargin, bitmap->pixels.data(),
                    bitmap->stride(), bitmap->height);
        int sx = 0, sy = 0;
        GumpToScreenCoords(sx, sy);
        CGumpManager::AddDirty({sx, sy, sx + width, sy + height});
    }
}

// Returns 0 when nothing is dropped: no drag, a released container, the partner's trade side, or a
// container too small for the dragged art.
int CContainerGump::DropDraggedItem(int px, int py)
{
    CDragGump* drag = CDragGump::Current();
    CContainerObj* c = container();
    (tradeOwner != nullptr ? tradeOwner : this)->BringToFront(false);
    if (drag == nullptr || c == nullptr || (tradeOwner != nullptr && tradePartnerSide))
        return 0;
    drag->BringToFront(false);
    const uint32_t serial = drag->serial();
    if (CObj* under = GetItemAt(px, py); under != nullptr) {
        if (under->IsContainer() != 0) {
            const GumpRect content = CGumpManager::GetContainerContentRect(CGumpManager::GetContainerGumpId(under->graphic));
            if (content.width() < drag->width || content.height() < drag->height)
                return 0;
            // Into a container under the pointer the drop carries 0xFFFF coordinates and that
            // container's serial.
            SendDropPacket(serial, 0xFFFF, 0xFFFF, 0, under->GetSerial());
            return 1;
        }
        // A stackable item takes the drop at its own place, so the stack keeps its spot.
        if (StacksWithDragged(*under)) {
            SendDropPacket(serial, static_cast<uint16_t>(under->locX), static_cast<uint16_t>(under->locY),
                           static_cast<int8_t>(under->z), under->GetSerial());
            return 1;
        }
    }
    const GumpRect content = CGumpManager::GetContainerContentRect(CGumpManager::GetContainerGumpId(c->graphic));
    // Otherwise the art is centred on the pointer and clamped: pointer 100, width 20 gives 90, and
    // a right edge of 100 pulls it to 80; left and top are clamped last, so they win for oversized
    // art.
    int dx = px - drag->width / 2;
    int dy = py - drag->height / 2;
    if (dx + drag->width > content.right)
        dx = content.right - drag->width;
    if (dy + drag->height > content.bottom)
        dy = content.bottom - drag->height;
    dx = std::max(dx, content.left);
    dy = std::max(dy, content.top);
    SendDropPacket(serial, static_cast<uint16_t>(dx), static_cast<uint16_t>(dy), 0, c->serial);
    return 1;
}
