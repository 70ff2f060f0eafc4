/** @file The graphic manager: palette, colour packing, the grey colour table, the play size, the death fade and the frame. */
#include "client/render/graphic_manager.h"

#include "client/core/app.h"
#include "client/core/display_mode.h"
#include "client/core/file_manager.h"
#include "client/core/gump_services.h"
#include "client/core/kz_report.h"
#include "client/core/main_window.h"
#include "client/data/art_image.h"
#include "client/data/cdhd_cache.h"
#include "client/data/data_files.h"
#include "client/data/map_manager.h"
#include "client/world/pace_table.h"
#include "client/render/draw_grid.h"
#include "client/render/animated_list.h"
#include "client/render/draw_manager.h"

#include <algorithm>
#include <cstdio>
#include <vector>

CGump* GraphicManager::pMapGump = nullptr;
// Filled lazily by MakeGreyTable: each 16-bit colour maps to its grey with the same channel
// layout, and the upper half repeats the lower, so bit 15 has no effect.
std::array<uint16_t, 65536> GraphicManager::greyTable_{};
// False from BuildGreyTable until MakeGreyTable has filled the table with the shifts recorded
// then.
bool GraphicManager::greyMade_ = false;

namespace {

// The defaults are the 5-5-5 layout (red at bit 10, green at bit 5) and a 640 by 480 play area.
struct GraphicState {
    std::array<uint8_t, 768> palette{};
    int32_t redShift = 10;
    int32_t greenShift = 5;
    // The shifts the grey table is made with, set by BuildGreyTable.
    int32_t greyRedShift = 10;
    int32_t greyGreenShift = 5;
    int32_t playWidth = 640;
    int32_t playHeight = 480;
    // Zero means no death fade; DrawFrame counts it up once per frame and EndDeathFade sets it
    // back to zero.
    int32_t deathFadeStep = 0;
};

GraphicState g_graphics;

void readPalette()
{
    // Cleared first, so a missing or short file leaves zeros instead of an earlier palette.
    g_graphics.palette.fill(0);
    FILE* file = FileManager::open("palette.mul", "rb");
    if (file == nullptr)
        return;
    // The bytes are read into a scratch array so that a partial read never half-fills the palette.
    std::array<uint8_t, 768> bytes{};
    const size_t got = FileManager::read(bytes.data(), 1, bytes.size(), file);
    FileManager::close(file);
    if (got != bytes.size()) {
        KZReport::warning("GraphicManager::startup: palette.mul holds %zu of its 768 bytes; the palette stays black.\n", got);
        return;
    }
    g_graphics.palette = bytes;
}

} // namespace

void GraphicManager::startup()
{
    KZReport::message("GraphicManager::startup: begin.\n");
    readPalette();
    // Built before the configuration is applied: with the shifts of 5-5-5.
    g_graphics.redShift = 10;
    g_graphics.greenShift = 5;
    // The grey table takes the 5-5-5 shifts set just above; a later SetChannelShifts needs another
    // BuildGreyTable before the greys follow it.
    BuildGreyTable();
    pMapGump = nullptr;
    g_graphics.deathFadeStep = 0;
    // The frames each body takes to walk and to run a cell (4 and 2 for all without the file).
    PaceTable::Load();
}

void GraphicManager::shutdown()
{
    pMapGump = nullptr;
}

const std::array<uint8_t, 768>& GraphicManager::Palette()
{
    return g_graphics.palette;
}

bool GraphicManager::PaletteMode()
{
    return false;
}

// Only PackColor sees the new shifts at once; the grey table keeps the shifts of the last
// BuildGreyTable.
void GraphicManager::SetChannelShifts(int32_t redShift, int32_t greenShift)
{
    g_graphics.redShift = redShift;
    g_graphics.greenShift = greenShift;
}

// Keeps the low 8 bits of each channel and their top 5; with shifts 10 and 5, (255, 128, 8) gives
// 31<<10 | 16<<5 | 1 = 0x7E01.
uint16_t GraphicManager::PackColor(int32_t r, int32_t g, int32_t b)
{
    const auto channel = [](int32_t v) { return static_cast<uint32_t>(v & 0xFF) >> 3; };
    return static_cast<uint16_t>(channel(r) << g_graphics.redShift | channel(g) << g_graphics.greenShift | channel(b));
}

// Only records the current shifts and marks the table stale; the table entries are written by
// MakeGreyTable.
void GraphicManager::BuildGreyTable()
{
    g_graphics.greyRedShift = g_graphics.redShift;
    g_graphics.greyGreenShift = g_graphics.greenShift;
    greyMade_ = false;
}

// Each 15-bit colour becomes one level, (536r + 104g + 160b) / 100 >> 3, written into all three
// channels; white (31, 31, 31) gives 24800 / 100 = 248, >> 3 = 31, so it stays white, and 0 stays
// 0.
void GraphicManager::MakeGreyTable()
{
    const auto rs = static_cast<uint32_t>(g_graphics.greyRedShift);
    const auto gs = static_cast<uint32_t>(g_graphics.greyGreenShift);
    greyTable_[0] = 0;
    for (uint32_t i = 1; i < 0x8000; ++i) {
        const uint32_t r = (i >> rs) & 31;
        const uint32_t g = (i >> gs) & 31;
        const uint32_t b = i & 31;
        const uint32_t level = ((536 * r + 104 * g + 160 * b) / 100) >> 3;
        greyTable_[i] = static_cast<uint16_t>(level << gs | level << rs | level);
    }
    for (uint32_t i = 0x8000; i < greyTable_.size(); ++i)
        greyTable_[i] = greyTable_[i & 0x7FFF];
    greyMade_ = true;
}

// Exactly 800 by 600 is kept; any other size, for example 1024 by 768, becomes 640 by 480.
void GraphicManager::SetPlaySize(int32_t width, int32_t height)
{
    const bool large = width == 800 && height == 600;
    g_graphics.playWidth = large ? 800 : 640;
    g_graphics.playHeight = large ? 600 : 480;
    SetCurrentPlaySize(g_graphics.playWidth, g_graphics.playHeight);
}

int32_t GraphicManager::GetPlayWidth()
{
    return g_graphics.playWidth;
}

int32_t GraphicManager::GetPlayHeight()
{
    return g_graphics.playHeight;
}

// Each step of x or y is 22 pixels. For tile (10, 4) screenX is (6 + MapWidth) * 22 - scrollX and
// screenY is 14 * 22 + 20 - scrollY = 328 - scrollY.
void GraphicManager::TileToScreen(int32_t x, int32_t y, int32_t& screenX, int32_t& screenY)
{
    screenX = (x - y + MapManager::MapWidth()) * 22 - DrawGrid::scrollX;
    screenY = (x + y) * 22 - DrawGrid::scrollY + 20;
}

void GraphicManager::SetGameAreaCorner(int32_t x, int32_t y)
{
    ViewScrollX = x;
    ViewScrollY = y;
}

void GraphicManager::GetGameAreaCorner(int32_t& x, int32_t& y)
{
    x = ViewScrollX;
    y = ViewScrollY;
}

// A length of -1 stores an empty entry for the id. Land tiles are padded or cut to 2,048 bytes,
// and items are stored with the length their header gives. The image cache and the draw grid are
// refreshed after each store.
void GraphicManager::UpdateArt(const uint8_t* image, int32_t id, int32_t length, int32_t extra)
{
    if (id < 0 || id > 65535) {
        ShowErrorBox("Tried to update art less than 0 or greater then 65535.", "damn art bug", false);
        return;
    }
    // Ids below 0x4000 are land; items are passed on to the grid as id - 0x4000.
    const bool land = id < 0x4000;
    if (length == -1) {
        CDHDCache::AddVersionedItem(FILE_ARTIDX, FILE_ART, id, extra, nullptr, 0);
    } else if (land) {
        // A land tile is always 2,048 bytes; a shorter message is padded, never read past.
        std::vector<uint8_t> tile(2048, 0);
        if (image != nullptr && length > 0)
            std::copy_n(image, std::min<int32_t>(length, 2048), tile.begin());
        CDHDCache::AddVersionedItem(FILE_ARTIDX, FILE_ART, id, extra, tile.data(), 2048);
    } else {
        const int32_t stored = image != nullptr ? ServerArtLength(image, length) : 0;
        if (stored <= 0) {
            KZReport::warning("GraphicManager::UpdateArt: art %d came with %d bytes, too few for its header; not stored.\n",
                              id, length);
            return;
        }
        CDHDCache::AddVersionedItem(FILE_ARTIDX, FILE_ART, id, extra, image, stored);
    }
    // Parsed images are kept: the old one must not be drawn again.
    ClearArtImageCache();
    if (land)
        DrawGrid::InvalidateLandGraphic(id);
    else
        DrawGrid::ReinsertItemsWithArt(id - 0x4000);
}

// Only the low 15 bits choose the image (0x8005 reads 5), and image 0 stands in when that one is
// absent.
const ArtImage* GetArtOrDefault(int32_t id)
{
    const ArtImage* image = GetArtImage(id & 0x7FFF);
    return image != nullptr ? image : GetArtImage(0);
}

// The claimed size is the 32-bit little-endian word at bytes 0-3 plus twice the 16-bit word at
// bytes 6-7, plus 8. It is summed in 64 bits so a huge word cannot wrap. Header 100 and height 10
// claim 128; with 120 bytes given, 120 is returned.
int32_t ServerArtLength(const uint8_t* image, int32_t length)
{
    if (image == nullptr || length < 8)
        return 0;
    const uint32_t header = image[0] | image[1] << 8 | image[2] << 16 | static_cast<uint32_t>(image[3]) << 24;
    const uint32_t height = image[6] | image[7] << 8;
    const uint64_t claimed = uint64_t{header} + 2 * uint64_t{height} + 8;
    if (claimed > static_cast<uint64_t>(length)) {
        KZReport::warning("ServerArtLength: the header claims %llu bytes of %d given; the rest is cut.\n",
                          static_cast<unsigned long long>(claimed), length);
        return length;
    }
    return static_cast<int32_t>(claimed);
}

void GraphicManager::SetDeathFadeStep(int32_t step)
{
    g_graphics.deathFadeStep = step;
}

int32_t GraphicManager::DeathFadeStep()
{
    return g_graphics.deathFadeStep;
}

// Does nothing when no fade runs. Otherwise it clears the step, redraws everything and sends the
// two bytes 0x2C 0x02 if a main connection exists.
void GraphicManager::EndDeathFade()
{
    if (g_graphics.deathFadeStep == 0)
        return;
    g_graphics.deathFadeStep = 0;
    DrawManager::RedrawAll();
    if (CPacketSink* connection = MainConnection()) {
        const uint8_t deathStatus[2] = {0x2C, 0x02};
        connection->SendPacket(deathStatus, sizeof deathStatus);
    }
}

KZ_SERVICE_SLOT(FrameServices, frameServicesSlot, "frame")

int GraphicManager::DrawFrame()
{
    // Without a game connection nothing is drawn and the animations do not step; 0 is returned.
    FrameServices& frame = frameServicesSlot().get();
    if (!frame.HasGameConnection())
        return 0;
    // During the fade the dirty rectangles are not redrawn. The play area only darkens by one per
    // channel each frame. Starting from step 1, the death text shows on the frame where the step
    // was 15, and the 31st frame ends the fade, enough to take any 5-bit channel from 31 to 0.
    if (g_graphics.deathFadeStep != 0) {
        DrawManager::VisitRows(DrawManager::PlayArea(), [](uint16_t* pixels, int32_t count) { DarkenSpan(pixels, count); });
        const int32_t before = g_graphics.deathFadeStep++;
        if (before == 15)
            frame.ShowDeathText();
        if (g_graphics.deathFadeStep > 31)
            EndDeathFade();
    } else {
        DrawManager::RedrawDirtyRects();
    }
    gumpManager().DrawAllGumps(0, 0, ScreenWidth, ScreenHeight, 1);
    frame.RedrawSpeechInputLine();
    // Once per presented frame: the action animations step at the pace of the frames shown.
    AnimatedList::Update();
    return 1;
}

// Lowers every 5-bit channel by one and stops at zero; in Rgb555, 0x7E01 (31, 16, 1) becomes
// 0x79E0 (30, 15, 0). Other formats read red at bit 11 and green at bit 6.
void DarkenSpan(uint16_t* pixels, int32_t count, PixelFormat format)
{
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t p = pixels[i];
        const auto down = [](uint32_t channel) { return channel != 0 ? channel - 1 : 0; };
        const uint32_t blue = down(p & 31);
        if (format == PixelFormat::Rgb555) {
            pixels[i] = static_cast<uint16_t>(down((p >> 10) & 31) << 10 | down((p >> 5) & 31) << 5 | blue);
        } else {
            pixels[i] = static_cast<uint16_t>(down((p >> 11) & 31) << 11 | down((p >> 6) & 31) << 6 | blue);
        }
    }
}
