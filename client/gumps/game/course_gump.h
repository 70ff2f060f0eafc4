/** @file The course map of a map item: the world overview for its rectangle and a course of numbered pins the player edits while the server allows it. */
#pragma once

#include "client/gumps/framework/draggable_gump.h"

#include <cstdint>
#include <vector>

class CButtonGump;
class CMapObj;
class ForwardingWorldGumpServices;

/**
 * The course gump. Pins are kept by the map item in the gump's coordinates (the map area starts
 * at 24, 31); every change is sent as 0x56 and applied to the item at once: a click appends a
 * pin, or inserts one at the middle of a segment it lies within 10 pixels of; a pin dragged
 * moves, or is removed when let go outside the window; a carried pin stays in the course (and
 * keeps its number) until it is dropped, so the numbers always name the server's pins. At most 50
 * pins are added this way (and the map item keeps at most 256 of the server's).
 * Index of actions 2 to 4: a position in the course from 0 (2 inserts before the pin there).
 */
class CCourseGump : public CDraggableGump {
public:
    static constexpr int kOverviewArt = 5021, kPinArt = 5020, kFrameArt = 5170;
    static constexpr int kMapLeft = 24, kMapTop = 31;
    static constexpr size_t kMostPins = 50;
    /** The most course windows open at once: each holds its picture twice, the size of the screen. */
    static constexpr size_t kMostOpen = 12;
    enum Action : uint8_t { Append = 1, Insert = 2, Move = 3, Remove = 4, Clear = 5, ToggleEdit = 6 };

    CCourseGump(int x, int y, int art, CMapObj* map, int x1, int y1, int x2, int y2, int mapWidth, int mapHeight);
    ~CCourseGump() override;

    /**
     * Draws the course and its pins again over the overview (or the art), which is drawn once, at
     * the first render: the overview file is read once per window.
     */
    void RenderMap();
    /** The course changed: it is drawn again once, at the window's next draw. */
    void ScheduleRender();
    /** The pin being carried (its place in the course, which keeps it until the drop), -1 while none. */
    int draggedPin() const { return dragged_; }
    /** The server's answer to the edit toggle (0x56 action 7). */
    void SetEditable(bool on);
    bool editable() const { return editable_; }
    /** The segment (its first pin, 0-based) within 10 pixels of a point, or -1. */
    int NearestSegment(int x, int y) const;
    /** The pin whose art contains a point, or -1. */
    int PinAt(int x, int y) const;
    CMapObj* map() const;
    int mapWidth() const { return mapWidth_; }
    int mapHeight() const { return mapHeight_; }
    CButtonGump* editToggle() const { return editToggle_; }
    CButtonGump* clearButton() const { return clearButton_; }

    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnMouseOver(int x, int y) override;
    void OnDrag(int x, int y) override;
    void OnSingleClick(int x, int y) override;
    bool OnDragStart(int x, int y) override;
    void OnChildChanged(CGump* child) override;
    void Draw(const GumpCanvas& canvas) override;
    /** A server's change of the course: a carried pin keeps naming the same pin. */
    void ServerChanged(uint8_t action, uint8_t pin);
    GumpTraits Traits() const override { return {GumpKind::Course}; }

private:
    void send(uint8_t action, uint8_t index, int x, int y);
    void pressClear();
    void drawLine(int x0, int y0, int x1, int y1, uint16_t colour);
    /** Frame 0's background: the frame and the overview, or the art. */
    void drawBackground(GumpBitmap& frame);

    uint32_t mapSerial_ = 0;
    int art_ = kOverviewArt;
    int x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
    int mapWidth_ = 0, mapHeight_ = 0;
    bool editable_ = false;
    int selected_ = -1;
    /** The pin taken out of the course while dragged: its place in it, -1 while none. */
    int dragged_ = -1;
    int dragX_ = 0, dragY_ = 0;
    bool markerShown_ = false;
    int markerX_ = 0, markerY_ = 0;
    CButtonGump* editToggle_ = nullptr;
    CButtonGump* clearButton_ = nullptr;
    /** Frame 0's background as first drawn, copied under every render. */
    std::vector<uint16_t> background_;
    bool renderPending_ = false;
};

/** Opens the course gump of a map item (0x90), or raises its open one; none past CCourseGump::kMostOpen. */
CGump* OpenCourseGump(uint32_t serial, int art, int x1, int y1, int x2, int y2, int mapWidth, int mapHeight);
/** The server's course change (0x56): pin actions 1 to 5 applied, 7 sets editing, 8 is refused. */
void ApplyCourseChange(uint32_t serial, uint8_t action, uint8_t pin, uint16_t x, uint16_t y);
/** The course maps' part of the world's window services: a used map item raises its open course. */
ForwardingWorldGumpServices& CourseWorldGumps();
