/** @file The container gump: an open container's art with its items at their places; pick-up, use, naming and drops inside it. */
#pragma once

#include "client/gumps/framework/gump.h"
#include "client/gumps/game/item_art.h"

#include <cstdint>

struct GumpOpenRequest;
class ForwardingWorldGumpServices;

class CContainerObj;

/**
 * An open container (backpack, chest, corpse, bank box, board). The container points back to
 * the gump while it is open; the gump finds its container again by serial before each use, so a
 * container the world released meanwhile is never touched. Closing the gump forgets the contents
 * (except a corpse's), and closing the bank box gump forgets the bank box itself. Main thread only.
 */
class CContainerGump : public CGump {
public:
    CContainerGump(int x, int y, int ignored, CContainerObj* container, int frameCount, int width, int height,
                   int gumpArt);
    ~CContainerGump() override;

    /** Redraws the part of the bitmap (gump coordinates; the whole of it with a top margin). */
    void Redraw(const GumpRect& rect);
    /** Keeps the item inside the content area and redraws its rectangle. */
    void RedrawItem(CObj* item);
    /** The top-most item under a gump point, or null. */
    CObj* GetItemAt(int x, int y);
    /** Drops the dragged item into this container at a gump point: 1 when a drop packet was sent. */
    int DropDraggedItem(int x, int y);
    /** The world says the container goes: the gump forgets it before it is deleted. */
    void ForgetContainer() { object = nullptr; }
    /** The gump of the player's bank box (opened while worn on layer 29). */
    bool IsBankGump() const { return bankGump_; }
    CContainerObj* container() const;

    void Draw(const GumpCanvas& canvas) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void OnMouseOver(int x, int y) override;
    void OnMouseLeave() override;
    void OnDrag(int x, int y) override;
    void OnMouseTick() override;
    CObj* GetObjectAt(int x, int y) override;
    void Update() override;
    GumpTraits Traits() const override { return {GumpKind::Container, GumpFlag::AcceptsDrop}; }

    int gumpArt = 0;
    int topMargin = 0;
    /** The pressed or hovered item, by serial (0 for none). */
    uint32_t pressedItem = 0;
    CGump* tradeOwner = nullptr;
    /** The partner's half of a trade: its items cannot be lifted and it takes no drops. */
    bool tradePartnerSide = false;
    int dragFlag = 0;
    int held = 0;
    int clickState = 0;
    uint32_t firstPressTime = 0;
    int pressX = 0;
    int pressY = 0;
    int animationCounter = 0;
    int animationFrame = 0;

private:
    CObj* pressedObject() const;
    /** The object with the serial while it lies in this gump's container, else null. */
    CObj* itemInside(uint32_t serial) const;
    /** A first click past the double-click time: the single click on the item pressed, or a lift when held. */
    void resolveClick();
    GumpRect itemRect(const CObj& item) const;
    void redrawItemRect(uint32_t serial);
    void lift();
    void singleClick(uint32_t serial);
    bool bankGump_ = false;
    /** The item under the first press of a pending click (0: none). */
    uint32_t clickedItem_ = 0;
    uint32_t containerSerial_ = 0;
};

/** The opening and closing sounds of a container's gump art (0: none). */
int ContainerOpenSound(int gumpArt);
int ContainerCloseSound(int gumpArt);

/** The container gump factory (CGumpManager::kContainerFactory): a container's gump, or its open one brought to the front. */
CGump* MakeContainerGump(const GumpOpenRequest& request);
/** The stack amount gump's factory (id 49). */
CGump* MakeStackGump(const GumpOpenRequest& request);
/**
 * The container windows' part of the world's window services: the drag and stack gumps and
 * container changes, passing the rest to the services installed before (installed over the
 * world view's).
 */
ForwardingWorldGumpServices& ContainerWorldGumps();
