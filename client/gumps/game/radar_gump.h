/** @file The radar: an overview of the land around the player, one pixel pair per cell turned to match the world view, with a blinking dot for the player. */
#pragma once

#include "client/gumps/framework/draggable_gump.h"
#include "client/gumps/framework/gump_manager.h"

#include <cstdint>
#include <vector>

class ForwardingWorldGumpServices;

/**
 * The radar window (one at most), of gump art 5010 or 5011 whose window-coloured pixels (1 in
 * each channel) take the map. The map covers w / 2 x h / 2 cells centred on the player: land by
 * the colour table of its tile, statics and world objects over it where they stand as high or
 * higher, darkened by the light level. It is drawn again every 500 ms and when the light
 * changes; the player's dot blinks on every fifth update.
 */
class CRadarGump : public CDraggableGump {
public:
    static constexpr uint32_t kRefreshMs = 500;
    static constexpr int kBlinkEvery = 5;
    /** At least this much of the window stays on the screen on each side. */
    static constexpr int kKeepOnScreen = 160;

    CRadarGump(int x, int y, int art);
    ~CRadarGump() override;

    /** The open radar, or null. */
    static CRadarGump* Current();

    /** Builds the map around the player and composes the picture (its dot white). */
    void Render();
    /** The window colour of the display's pixel format. */
    static uint16_t WindowColour();

    void Update() override;
    void OnDrag(int x, int y) override;
    bool OnDragStart(int, int) override { return false; }
    void Draw(const GumpCanvas& canvas) override;
    bool HitTest(int x, int y) override;
    GumpTraits Traits() const override { return {GumpKind::Radar}; }

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    /** The map's colour and height (top z + 128) of a cell of the area; for tests. */
    uint16_t cellColour(int column, int row) const { return colours_[static_cast<size_t>(row) * columns_ + column]; }
    uint8_t cellHeight(int column, int row) const { return heights_[static_cast<size_t>(row) * columns_ + column]; }
    /** The picture point of the player's dot. */
    int dotX() const { return dotX_; }
    int dotY() const { return dotY_; }
    int renders() const { return renders_; }
    const GumpBitmap* picture() { return Frame(0); }

private:
    void buildMap();
    void compose();
    void putStatic(int column, int row, uint16_t graphic, int z, uint16_t hue);

    int columns_ = 0;
    int rows_ = 0;
    int left_ = 0;
    int top_ = 0;
    std::vector<uint16_t> colours_;
    std::vector<uint8_t> heights_;
    int dotX_ = 0;
    int dotY_ = 0;
    uint16_t savedDot_ = 0;
    bool dotWhite_ = false;
    int blink_ = 0;
    uint32_t lastRender_ = 0;
    int renders_ = 0;
    /** The background art (5010 or 5011): artId says which for the desktop, the picture is drawn from the frame. */
    int backgroundArt_ = 0;
};

/** The factory of gump ids 5010 and 5011. */
CGump* MakeRadarGump(const GumpOpenRequest& request);
/** Closes the open radar (0x24 with serial 0). */
void CloseRadarGump();
/** The radar's part of the world's window services: it renders again when the light changes. */
ForwardingWorldGumpServices& RadarWorldGumps();
