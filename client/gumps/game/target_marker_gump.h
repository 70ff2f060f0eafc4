/** @file Target markers: a small picture with a health bar hung under the last target and under the combatant. */
#pragma once

#include "client/gumps/framework/gump.h"

#include <cstdint>

/**
 * A marker under an object in the world (kind 1: the player's last target, kind 2: the combatant
 * the server names). It keeps the object's serial and looks the object up at every update,
 * closing once it is gone. Closing tells the server the mobile's bar closed (0xBF 12) unless a
 * status bar of the mobile is still open (never for the player). Main thread only.
 */
class CTargetGump : public CGump {
public:
    enum Kind { kLastTarget = 1, kCombatant = 2 };

    CTargetGump(uint32_t serial, int kind);
    ~CTargetGump() override;

    uint32_t serial() const { return serial_; }
    int kind() const { return kind_; }
    /** The marker's hit bar (the status packets keep it current). */
    void SetHits(uint16_t hits, uint16_t maxHits);
    uint16_t hits = 1, maxHits = 1;

    void Update() override;
    void Draw(const GumpCanvas& canvas) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonDown(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    GumpTraits Traits() const override { return {GumpKind::Target}; }

private:
    void redraw();
    void place();
    uint32_t serial_ = 0;
    int kind_ = 0;
};

/** Replaces the last-target marker with one on the object and remembers it as the last target. */
CTargetGump* ShowLastTargetGump(uint32_t serial);
/** Replaces the combatant marker with one on the object (0xAA). */
CTargetGump* ShowCombatantGump(uint32_t serial);
/** Closes the first marker of the kind. */
void CloseTargetGump(int kind);
/** The marker showing the serial, or null. */
CTargetGump* FindTargetGump(uint32_t serial);
/** Every marker of the serial takes the hits (0x11, 0x2D, 0xA1). */
void SetTargetGumpHits(uint32_t serial, uint16_t hits, uint16_t maxHits);
/** Every marker closes (a status packet for a serial that names no object). */
void CloseAllTargetGumps();

/**
 * The pointer arrow the server shows (0xBA): over a cell of the world, or at the game area's edge
 * turned toward it, flashing every eleventh update. A left click answers 0, a right click 1
 * (0xBF 7). Single; closing windows by kind passes it by.
 */
class CPointerGump : public CGump {
public:
    static constexpr int kArrowArt = 4500;

    CPointerGump(int cellX, int cellY);
    ~CPointerGump() override;

    void MoveTo(int cellX, int cellY);
    int cellX() const { return cellX_; }
    int cellY() const { return cellY_; }
    /** The arrow art drawn last. */
    int shownArt() const { return shownArt_; }
    bool flashing() const { return flashing_; }

    void Update() override;
    void Draw(const GumpCanvas& canvas) override;
    bool HitTest(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    GumpTraits Traits() const override { return {GumpKind::Pointer, GumpFlag::NotClosable}; }

private:
    int cellX_ = 0, cellY_ = 0;
    int counter_ = 0;
    int shownArt_ = 0;
    bool flashing_ = false;
};

/** Shows, moves or (show false) hides the single pointer arrow; the arrow or null. */
CPointerGump* ShowPointerGump(int cellX, int cellY, bool show);
/** The pointer arrow, or null. */
CPointerGump* PointerGump();
/** The direction from point 1 to point 2 in 256ths of a turn: 0 toward smaller y, 64 toward larger x. */
int DirectionToPoint256(int x1, int y1, int x2, int y2);
/** The arrow art for a direction: base + 1 + d / 32 for eighths 0-6, base for the seventh. */
int PointerArrowArt(int direction);
