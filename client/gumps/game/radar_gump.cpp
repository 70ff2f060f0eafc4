/** @file The radar window. */
#include "client/gumps/game/radar_gump.h"
#include "client/gumps/game/open_windows.h"

#include "client/core/config_store.h"
#include "client/core/display_mode.h"
#include "client/data/span_routines.h"
#include "client/data/gump_art.h"
#include "client/data/hue_manager.h"
#include "client/data/map_manager.h"
#include "client/data/radar_colours.h"
#include "client/gumps/framework/gump_drawing.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/render/light_shade.h"
#include "client/world/object_manager.h"
#include "client/world/world_entry.h"
#include "client/world/world_objects.h"
#include "client/world/world_services.h"
#include "platform/platform.h"

#include <algorithm>
#include <cmath>

namespace {

/** The packed colour (243, 243, 243) that stands in for pure white in the table. */
constexpr uint16_t kPaleWhite = (30 << 10) | (30 << 5) | 30;

// Reads the platform clock's tick count; Render stamps it and Update compares against it for the
// refresh interval.
uint32_t now()
{
    return platform::current().clock->tickCount();
}

uint16_t white()
{
    // Pure white in the display's pixel format: all bits set for 565, the low 15 bits for 555.
    return use565 != 0 ? 0xFFFF : 0x7FFF;
}

/** A hued static's colour: the ramp entry of the colour's brightest channel. */
uint16_t hued(uint16_t colour, uint16_t hue)
{
    // Hue 0, or a hue the manager does not return, leaves the table colour as it is.
    const HueEntry* entry = hue != 0 ? HueManager::GetHue(hue) : nullptr;
    if (entry == nullptr)
        return colour;
    // Picks the largest of the three 5-bit channels (0..31) as the ramp index. For example,
    // channels (10, 20, 5) give index 20, so the result is colors[20] of the hue.
    const int brightest = std::max({(colour >> 10) & 31, (colour >> 5) & 31, colour & 31});
    return entry->colors[static_cast<size_t>(brightest)];
}

int wrap(int value, int size)
{
    // A non-positive size leaves the value unchanged. buildMap relies on this when it skips blocks
    // that did not wrap.
    if (size <= 0)
        return value;
    // C++ % keeps the sign of the dividend, so a negative remainder is moved up by one size. For
    // example, wrap(-3, 10) gives -3, then 7.
    value %= size;
    return value < 0 ? value + size : value;
}

class RadarServices final : public ForwardingWorldGumpServices {
public:
    // Redraws the open radar first, then passes the light change on to the next services in the
    // chain.
    void RenderRadar() override
    {
        if (CRadarGump* radar = CRadarGump::Current())
            radar->Render();
        next->RenderRadar();
    }
};

} // namespace

uint16_t CRadarGump::WindowColour()
{
    // The window colour in 565 or 555 packing. compose paints the map only into art pixels that
    // exactly equal this value.
    return use565 != 0 ? 0x0841 : 0x0421;
}

CRadarGump::CRadarGump(int x0, int y0, int art)
{
    name = "radar gump";
    x = x0;
    y = y0;
    artId = art;
    int32_t w = 0, h = 0;
    GetGumpArtSize(art, &w, &h);
    // Width and height are at least 2, so the map has at least one column and one row.
    width = std::max(w, 2);
    height = std::max(h, 2);
    minimizedWidth = 40;
    minimizedHeight = 20;
    // Each cell covers two pixels of width and two of height. For example, 200x200 art gives
    // 100x100 cells.
    columns_ = width / 2;
    rows_ = height / 2;
    colours_.assign(static_cast<size_t>(columns_) * rows_, 0);
    // Heights run parallel to colours, one byte per cell, indexed row * columns_ + column.
    heights_.assign(colours_.size(), 0);
    SetFrameCount(2);
    MakeFrame(0, width, height);
    // Frame 0 is the full picture; frame 1 is the 40x20 minimized frame.
    MakeFrame(1, minimizedWidth, minimizedHeight);
    backgroundArt_ = art;
    RadarColours::Load();
    // Registers as the single open radar, so Current() and the light-change service can find it.
    OpenGameWindows().radar = this;
    Render();
    AttachToParent(nullptr);
}

CRadarGump::~CRadarGump()
{
    // Only clears the registration if it still points to this window, so a newer radar is not
    // unregistered.
    if (OpenGameWindows().radar == this)
        OpenGameWindows().radar = nullptr;
}

CRadarGump* CRadarGump::Current()
{
    return OpenGameWindows().radar;
}

void CRadarGump::putStatic(int column, int row, uint16_t graphic, int z, uint16_t hue)
{
    if (column < 0 || row < 0 || column >= columns_ || row >= rows_)
        return;
    // Static colours follow the land entries in the table; a graphic that would index past the
    // table end is not drawn.
    const uint32_t index = RadarColours::kItemBase + graphic;
    if (index >= RadarColours::kEntries)
        return; // past the table: not drawn
    const size_t at = static_cast<size_t>(row) * columns_ + column;
    // The height is z shifted into 0..255. For example, z = -5 gives 123, and z = 200 clamps to
    // 255.
    const int top = std::clamp(z + 128, 0, 255);
    // A static replaces the cell only when it is at least as high as the cell's current top. On
    // equal heights, the later one wins.
    if (top < heights_[at])
        return;
    heights_[at] = static_cast<uint8_t>(top);
    // Hues above 1024 are treated as unhued.
    colours_[at] = hued(RadarColours::Get(index), hue > 1024 ? 0 : hue);
}

void CRadarGump::buildMap()
{
    // Heights start at 0, so the first land pass always sets a base that statics must reach.
    std::fill(colours_.begin(), colours_.end(), uint16_t{0});
    std::fill(heights_.begin(), heights_.end(), uint8_t{0});
    const CPlayerMobile* player = World().player;
    const int px = player != nullptr ? player->locX : 0;
    const int py = player != nullptr ? player->locY : 0;
    // width / 4 is about half the column count, so the player sits near the middle. For example,
    // width 200 and px 1000 give left_ 950.
    left_ = px - width / 4;
    top_ = py - height / 4;
    const int wrapWidth = MapManager::WrapWidth(), wrapHeight = MapManager::WrapHeight();
    const int mapWidth = MapManager::MapWidth(), mapHeight = MapManager::MapHeight();
    // On the surface the land wraps around it; beyond it only its own cells are shown.
    const bool surface = px < wrapWidth;
    // Cells outside the shown map, and tiles above 0x3FFF or equal to 2, take the window colour.
    const uint16_t window = WindowColour();
    for (int row = 0; row < rows_; ++row)
        for (int column = 0; column < columns_; ++column) {
            int cx = left_ + column, cy = top_ + row;
            const size_t at = static_cast<size_t>(row) * columns_ + column;
            if (surface) {
                // On the surface, map coordinates wrap modulo the wrap size, so the radar
                // continues across the map's edge.
                cx = wrap(cx, wrapWidth);
                cy = wrap(cy, wrapHeight);
            } else if (cx < wrapWidth || cx >= mapWidth || cy < 0 || cy >= mapHeight) {
                colours_[at] = window;
                continue;
            }
            const uint16_t tile = MapManager::GetLandTileId(cx, cy);
            colours_[at] = tile > 0x3FFF || tile == 2 ? window : RadarColours::Get(tile);
            // The land height is stored as z + 128, on the same scale putStatic compares against.
            heights_[at] = static_cast<uint8_t>(MapManager::GetLandZ(cx, cy) + 128);
        }

    // Statics, block by block over the area (on the surface the blocks wrap with the land).
    const int firstBlockX = static_cast<int>(std::floor(left_ / 8.0)), lastBlockX = static_cast<int>(std::floor((left_ + columns_ - 1) / 8.0));
    // Floor division keeps negative coordinates in the right block. For example, left_ = -3 gives
    // block -1 (cells -8..-1), where integer division would give 0.
    const int firstBlockY = static_cast<int>(std::floor(top_ / 8.0)), lastBlockY = static_cast<int>(std::floor((top_ + rows_ - 1) / 8.0));
    for (int by = firstBlockY; by <= lastBlockY; ++by)
        for (int bx = firstBlockX; bx <= lastBlockX; ++bx) {
            // A block's first cell, wrapped like the land. The unwrapped bx * 8 is still used to
            // place each static relative to left_.
            int wx = bx * 8, wy = by * 8;
            if (surface) {
                wx = wrap(wx, wrapWidth);
                wy = wrap(wy, wrapHeight);
                // wrap returns values below a positive size, so this skip applies only when the
                // wrap width is not positive.
                if (wx >= wrapWidth)
                    continue;
            } else if (wx < wrapWidth) {
                // Off the surface, blocks that lie in the surface's range are not read.
                continue;
            }
            // Only blocks inside the map are read for statics.
            if (!MapManager::InMap(wx, wy))
                continue;
            for (const StaticsRecord& s : MapManager::ReadStatics(MapManager::BlockNumber(wx, wy)))
                putStatic(bx * 8 + s.x - left_, by * 8 + s.y - top_, s.graphic, s.z, s.hue);
        }

    // The objects in the world stand as statics of their graphic.
    for (CDynamicObj* o = World().objects.head; o != nullptr; o = o->objectLinks.next)
        if (o->parent == nullptr && o->offMap == 0)
            putStatic(o->locX - left_, o->locY - top_, o->graphic, o->z, o->hue);

    // Darkened by the light level the player sees.
    int level = static_cast<int>(WorldEntry().globalLightLevel) - (player != nullptr ? player->lightLevel : 0);
    // Clamped to 0..31. For example, a global level of 20 and a player level of 5 give a shade of
    // 15, while a negative difference gives 0 (no shading).
    level = std::clamp(level, 0, 31);
    for (uint16_t& c : colours_)
        if (c == 0x7FFF)
            c = kPaleWhite;
    // Pure white cells take kPaleWhite before the shading pass, so the shade applies to the
    // substitute.
    if (level > 0 && !colours_.empty())
        ShadeRowByLevel(colours_.data(), level, static_cast<int32_t>(colours_.size()));
    // No pixel of the map is transparent.
    for (uint16_t& c : colours_)
        c |= 1;
}

void CRadarGump::compose()
{
    GumpBitmap* picture = Frame(0);
    // The map is composed into frame 0 only.
    if (picture == nullptr)
        return;
    picture->clear();
    // The background art comes first; the loop below overwrites only its window-coloured pixels,
    // so the frame art stays.
    DrawGumpArtAt(backgroundArt_, *picture, 0, 0);
    const uint16_t window = WindowColour();
    const bool convert = use565 != 0;
    for (int row = 0; row < rows_; ++row)
        for (int column = 1; column < columns_; ++column) {
            // Turns the grid 45 degrees. Each step right in column moves one pixel right and one
            // down; each step down in row moves one left and one down. For example, row 0, column
            // 1 lands at (width / 2, 1).
            const int px = width / 2 - 1 - row + column, py = row + column;
            uint16_t c = colours_[static_cast<size_t>(row) * columns_ + column];
            // Converts 555 to 565 by moving red and green up one bit and leaving blue in place.
            // For example, 0x7FFF becomes 0xFFDF.
            if (convert)
                c = static_cast<uint16_t>(((c & 0x7FE0) << 1) | (c & 0x1F));
            // Each cell fills two vertically stacked pixels, which closes the gaps of the diagonal
            // layout.
            for (int below = 0; below < 2; ++below) {
                const int ty = py + below;
                if (px < 0 || px >= picture->width || ty < 0 || ty >= picture->height)
                    continue;
                uint16_t& target = picture->row(ty)[px];
                if (target == window)
                    target = c;
            }
        }
    // The player's cell.
    dotX_ = width / 2 - 1 - height / 4 + width / 4;
    dotY_ = height / 4 + width / 4;
    if (dotX_ >= 0 && dotX_ < picture->width && dotY_ >= 0 && dotY_ < picture->height) {
        // The pixel under the dot is kept so the blink can restore it.
        savedDot_ = picture->row(dotY_)[dotX_];
        picture->row(dotY_)[dotX_] = white();
        dotWhite_ = true;
    }
    // The whole window is marked for repaint on screen.
    CGumpManager::AddDirty(OwnScreenRect());
}

void CRadarGump::Render()
{
    buildMap();
    compose();
    // Render restarts the refresh timer. Because it is called from the light-change service too, a
    // light change also resets the countdown.
    lastRender_ = now();
    ++renders_;
}

void CRadarGump::Update()
{
    // Unsigned subtraction still gives the elapsed time when the tick count wraps.
    if (now() - lastRender_ >= kRefreshMs)
        Render();
    // The dot toggles on every kBlinkEvery-th update call: the 5th, 10th, and so on.
    if (++blink_ % kBlinkEvery != 0)
        return;
    GumpBitmap* picture = Frame(0);
    if (picture == nullptr || dotX_ < 0 || dotX_ >= picture->width || dotY_ < 0 || dotY_ >= picture->height)
        return;
    dotWhite_ = !dotWhite_;
    // Alternates between white and the pixel saved by the last compose.
    picture->row(dotY_)[dotX_] = dotWhite_ ? white() : savedDot_;
    CGumpManager::AddDirty(OwnScreenRect());
}

void CRadarGump::OnDrag(int px, int py)
{
    CDraggableGump::OnDrag(px, py);
    // The base class decides whether a drag is under way; only then does the window move.
    if (!clicks().dragging())
        return;
    // The window follows the pointer, always keeping 160 pixels of itself on the screen.
    const int nx = std::clamp(x + px - grabX, kKeepOnScreen - width, ScreenWidth - kKeepOnScreen);
    const int ny = std::clamp(y + py - grabY, kKeepOnScreen - height, ScreenHeight - kKeepOnScreen);
    if (nx == x && ny == y)
        return;
    const GumpRect before = OwnScreenRect();
    x = nx;
    y = ny;
    // Both the old and the new area are repainted.
    CGumpManager::AddDirty(before.unite(OwnScreenRect()));
}

void CRadarGump::Draw(const GumpCanvas& canvas)
{
    // artId names the size for the desktop; the picture is the frame's.
    if (visible == 0 || closing || OwnScreenRect().intersect(canvas.clip).empty())
        return;
    // Frame 0 is always the one drawn, copied through the transparent span routine at the window's
    // screen position.
    const GumpBitmap* picture = Frame(0);
    if (picture == nullptr)
        return;
    int left = 0, top = 0;
    GumpToScreenCoords(left, top);
    canvas.drawImage(CopySpanTransparent, picture->pixels.data(), picture->width, picture->height, picture->stride(),
                     left, top);
}

bool CRadarGump::HitTest(int px, int py)
{
    const GumpBitmap* picture = Frame(0);
    // Only non-zero pixels of the picture take the mouse. Every map cell has its low bit set, so
    // the whole map is hit.
    return picture != nullptr && px >= 0 && py >= 0 && px < picture->width && py < picture->height &&
           picture->pixel(px, py) != 0;
}

CGump* MakeRadarGump(const GumpOpenRequest& request)
{
    // The requested gump id becomes the background art and sets the window's size.
    return new CRadarGump(request.x, request.y, request.gumpId);
}

void CloseRadarGump()
{
    // A radar that is already closing is not destroyed a second time.
    if (CRadarGump* radar = CRadarGump::Current(); radar != nullptr && !radar->closing)
        CGumpManager::DestroyGump(radar);
}

ForwardingWorldGumpServices& RadarWorldGumps()
{
    // A single instance lives for the whole program and forwards to `next` after redrawing.
    static RadarServices services;
    return services;
}
