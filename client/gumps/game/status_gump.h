/** @file Status bars: a mobile's statistics sheet or its small health bar; grouped by snapping, dragged off mobiles, closed with their group. */
#pragma once

#include "client/gumps/framework/draggable_gump.h"

#include <array>
#include <cstdint>
#include <string>

class CMobile;
class CButtonGump;
class CInputControlGump;
struct StatusBlock;

/**
 * One mobile's status bar. Full form (the sheet, art 2050) or small form (the bar, art 2051 for
 * the player, 2055 in war mode, 2052 for others); `minimized` tells which. It keeps the mobile's
 * serial and looks the mobile up before each use. Bars of other mobiles take one of the twenty
 * slots (0-9 party members, 10-19 others); an eleventh other bar (or party bar) reuses the last
 * slot of its half. Small bars snap to each other's edges and then move, raise and close as one
 * group. Closing a bar of another mobile tells the server (0xBF 12) unless a target marker still
 * shows the mobile. Main thread only.
 */
class CStatusGump : public CGump {
public:
    static constexpr int kSlots = 20;
    /** Snap directions: to the right of, to the left of, below, above another bar. */
    enum Side { kRight = 1, kLeft = 2, kBelow = 4, kAbove = 8 };
    /** The quick-cast buttons of a party member's bar and the minimize spot of the sheet. */
    enum Button { kCastHeal = 0, kCastCure = 1, kMinimizeSpot = 2 };

    CStatusGump(CMobile* mobile, bool small);
    ~CStatusGump() override;

    uint32_t serial() const { return serial_; }
    CMobile* mobile() const;
    bool partyBar() const { return party_; }
    /** The slot it holds (-1: the player's own bar holds none). */
    int slot() const { return slot_; }

    /** The values of a status packet (0x11); marks the bar for redrawing. */
    void SetStatus(const StatusBlock& block);
    /** One pair of bars: 0 hits, 1 mana, 2 stamina. */
    void SetBar(int which, uint16_t value, uint16_t maximum);
    void MarkDirty() { dirty_ = true; }
    /** The mobile joined the party: the bar moves to a party slot and takes the quick-cast buttons. */
    void BecomePartyBar();
    /** Draws both forms now (Draw does when marked). */
    void Redraw();
    /**
     * Opens the name field over the name (unless one is open), filled with the name: the server
     * lets the player rename this mobile. Enter there asks for the new name (0x75), unless the
     * name is refused, which says so and sends nothing.
     */
    void BeginRename();
    /** The open name field, or null. */
    CInputControlGump* renameField() const { return rename_; }

    /** Which side of `other` a small bar at this bar's place would snap to (0: none, or that side is taken). */
    int FindSnap(const CStatusGump& other) const;
    /** Leaves the group (the neighbours' links to it cleared; a group of one dissolves). */
    void Ungroup();
    /** The group it belongs to (0: none). */
    int group() const { return group_; }
    CStatusGump* neighbour(int side) const;
    /** The group's head (the bar the first one snapped to, or its successor), or null outside a group. */
    CStatusGump* groupHead() const;
    /**
     * The member furthest to one side, as the head keeps it: kLeft the left-most, kRight the
     * right-most, kAbove the top-most, kBelow the bottom-most; null outside a group.
     */
    CStatusGump* extreme(int side) const;

    void Draw(const GumpCanvas& canvas) override;
    bool HitTest(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void OnMouseOver(int x, int y) override;
    void OnMouseLeave() override;
    void OnDrag(int x, int y) override;
    void OnMouseTick() override;
    void Update() override;
    void HandleButtonPress(int buttonId) override;
    void OnChildEnter() override;
    GumpTraits Traits() const override { return {GumpKind::Status}; }

    std::string mobileName;
    uint8_t female = 0;
    uint16_t strength = 0, dexterity = 0, intelligence = 0;
    /** Current and maximum: hits, mana, stamina. */
    std::array<uint16_t, 3> value{}, maximum{};
    uint32_t gold = 0;
    uint16_t armour = 0, weight = 0;
    /**
     * A quick-cast button was pressed: the object cursor the cast brings is answered with this
     * bar's mobile. The first cursor to come ends it (and every other bar's), as do a wait of
     * kQuickCastWait without one (a cast that fails brings none, and a later cursor is another's),
     * a later quick cast on any bar and a later cast or command of the player's.
     */
    bool castTarget = false;
    static constexpr uint32_t kQuickCastWait = 3000;

private:
    /** The quick cast's press: its time, and the cursor already up then (not the cast's). */
    uint32_t castTime_ = 0;
    bool castCursorBefore_ = false;
    uint32_t castCursorIdBefore_ = 0;
    /** The claim's number (see GameWindowRequests::quickCastClaim) and the text commands sent by its press. */
    uint32_t castClaim_ = 0;
    uint32_t castCommands_ = 0;

    void drawSheet(GumpBitmap& frame);
    void drawBar(GumpBitmap& frame);
    void drawOneBar(GumpBitmap& frame, int y, int value, int maximum, int fillArt, int hue);
    void join(CStatusGump& other, int side);
    void link(CStatusGump& other, int side);
    /** Finds the group's extreme members again (called on the head). */
    void updateExtremes();
    CStatusGump* bySerialInGroup(uint32_t serial) const;
    void addCastButtons();
    void doubleClick();
    void moveGroup(int dx, int dy);
    void raiseGroup();
    /** The world's highlight of the mobile under the pointer's bar: on or off (the mobile redraws when it changes). */
    void highlightMobile(bool on);

    uint32_t serial_ = 0;
    bool own_ = false;
    bool party_ = false;
    int slot_ = -1;
    bool dirty_ = true;
    bool held_ = false;
    GumpClickState clicks_;
    int group_ = 0;
    std::array<uint32_t, 4> neighbours_{};
    /** The head's serial while grouped; in the head, the extreme members (by side index). */
    uint32_t head_ = 0;
    std::array<uint32_t, 4> extremes_{};
    GumpRef<CStatusGump> snap_;
    int snapSide_ = 0;
    std::array<CButtonGump*, 2> castButtons_{};
    CInputControlGump* rename_ = nullptr;
    int shownSmallArt_ = 0;
    /** The poisoned and yellow bits the bars were last drawn with. */
    uint8_t shownFlags_ = 0;
};

/** The open status bar of the serial, or null. */
CStatusGump* FindStatusBar(uint32_t serial);
/** A new status bar of the mobile, attached at the front (centred on the pointer). */
CStatusGump* OpenStatusBar(CMobile& mobile, bool small);
/** The bar a drag off the mobile takes: the open one, or a new small one. */
CStatusGump* StatusBarForDrag(CMobile& mobile);
/** The bars of the serial take a status packet's values (and redraw); `rename`: each opens its name field. */
void ApplyStatusToBars(const StatusBlock& block, bool rename = false);
/** The bar of the serial takes one pair (0 hits, 1 mana, 2 stamina). */
void ApplyBarToBars(uint32_t serial, int which, uint16_t value, uint16_t maximum);
/** The bars of the serial redraw (its flags or war mode changed); true when one is open. */
bool RefreshStatusBars(uint32_t serial);
/** Closes the bars of the serial. */
void CloseStatusBars(uint32_t serial);
/** The bar held in a slot (tests), or null. */
CStatusGump* StatusBarInSlot(int slot);
/** The player's bar at a place from the desktop (record kind 1). */
void RestoreStatusBar(int x, int y, bool minimized);
