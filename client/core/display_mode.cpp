/** @file The display: back buffer, row copiers, full-screen mode and the intro movie. */
#include "client/core/display_mode.h"

#include "client/core/app.h"
#include "client/core/config_files.h"
#include "client/core/config_store.h"
#include "client/core/file_manager.h"
#include "client/core/frame_damage.h"
#include "client/core/gump_services.h"
#include "client/core/kz_report.h"
#include "client/core/main_window.h"
#include "client/core/media_services.h"
#include "client/core/mouse_services.h"
#include "platform/fs/path.h"
#include "platform/memory/prefault.h"
#include "platform/message_box/message_box.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Keeps the 16-bit back buffer and the view state in globals, and copies each frame into a locked
// window surface when the frame is presented. CopyBackBufferToSurface finds the frame's first
// pixel in the wrap-around buffer from ViewBufferOffset and the scroll. It then copies either only
// the rectangles recorded in framedamage or the whole frame, always through copyRun, which splits
// runs at surface rows and can widen 5-5-5 pixels to 5-6-5. RecreateBackBuffer and
// CreateFullScreenSurfaces resize the buffer and reconfigure the window surface, and both mark the
// whole frame so the next present copies everything. The play-size helpers parse
// GamePlayWindowSize, and the intro routines turn off the music and the software cursor while the
// movie plays.
int ScreenWidth = 640;
int ScreenHeight = 480;
std::vector<uint16_t> BackBuffer;
uint32_t ViewBufferOffset = 0;
int ViewScrollX = 0;
int ViewScrollY = 0;
uint8_t FullScreenActive = 0;
uint8_t SurfaceIs565 = 0;
uint8_t IntroPlaying = 0;

namespace {

// Set by SetDisplayWindow. Every routine here that needs a window checks it for null before using
// it.
platform::Window* g_window = nullptr;
// The layout that CreateFullScreenSurfaces stored for the mode it entered. While FullScreenActive
// is set, RecreateBackBuffer uses it in place of the use565 choice.
platform::PixelLayout g_fullScreenLayout = platform::PixelLayout::Rgb565;

/** A 5-5-5 pixel in 5-6-5: green widened by a bit. */
uint16_t to565(uint16_t p)
{
    // Blue (bits 0-4) stays where it is, and bits 5-15 move up one place, so green's lowest bit
    // becomes 0 and red ends up in bits 11-15. The cast drops any set bit 15. Example: 0x7FFF
    // becomes 0x001F | 0xFFC0 = 0xFFDF.
    return static_cast<uint16_t>((p & 0x1F) | ((p & 0xFFE0) << 1));
}

// Copies count pixels from buffer[start] to the screen-linear index destIndex, splitting at each
// row end because surface rows are pitchPixels apart. Example: width 640, destIndex 1000, count
// 500 gives row 1, column 360, which takes 280 pixels, then row 2, column 0, which takes the other
// 220.
template <bool Convert>
void copyRun(const platform::FrameSurface& surface, uint32_t destIndex, const uint16_t* buffer, uint32_t start,
             uint32_t count)
{
    // A surface with no pixels or no area receives nothing.
    if (surface.pixels == nullptr || surface.width <= 0 || surface.height <= 0)
        return;
    const uint64_t total = static_cast<uint64_t>(surface.width) * static_cast<uint64_t>(surface.height);
    // An index past width x height copies nothing, and the count is clipped to the pixels that
    // remain, so the last row is never overrun.
    if (destIndex >= total)
        return;
    if (count > total - destIndex)
        count = static_cast<uint32_t>(total - destIndex);
    const auto width = static_cast<uint32_t>(surface.width);
    while (count > 0) {
        const uint32_t row = destIndex / width;
        const uint32_t column = destIndex % width;
        const uint32_t run = std::min(count, width - column);
        // The source side is read contiguously and is not bounds-checked, so the caller must make
        // sure that buffer[start .. start + count) exists.
        uint16_t* out = surface.pixels + static_cast<size_t>(row) * static_cast<size_t>(surface.pitchPixels) + column;
        const uint16_t* in = buffer + start;
        if constexpr (Convert) {
            for (uint32_t i = 0; i < run; ++i)
                out[i] = to565(in[i]);
        } else {
            std::memcpy(out, in, static_cast<size_t>(run) * 2);
        }
        destIndex += run;
        start += run;
        count -= run;
    }
}

/** What the last copy into a surface was made from and into: a partial copy needs all of it unchanged. */
struct LastCopy {
    bool valid = false;
    const uint16_t* surfacePixels = nullptr;
    int pitch = 0;
    int width = 0;
    int height = 0;
    platform::PixelLayout layout = platform::PixelLayout::Rgb555;
    bool convert = false;
    // The buffer's address and size: a reallocated or resized BackBuffer means the surface no
    // longer holds a copy of it.
    const uint16_t* ring = nullptr;
    size_t ringSize = 0;
    // Ring index of the screen's first pixel at the time of that copy.
    uint64_t first = 0;
    int viewScrollX = 0;
    int viewScrollY = 0;

    // The defaulted comparison covers every field, valid included. The default-constructed
    // g_lastCopy therefore never matches a real copy, so the first present copies the whole frame.
    bool operator==(const LastCopy&) const = default;
};

// Overwritten after every copy. The next call compares its own state with this one to decide
// whether a partial copy is allowed.
LastCopy g_lastCopy;
PresentCopyCounts g_counts;

/** Copies the recorded rectangles (inside the screen, which the surface's size is) row by row. */
template <bool Convert>
void copyRects(const platform::FrameSurface& surface, const uint16_t* ring, size_t total, size_t first)
{
    const auto width = static_cast<size_t>(surface.width);
    for (const framedamage::Rect& r : framedamage::Rects()) {
        // Each rectangle row is count pixels wide and starts at screen index y * width + left.
        // Adding first maps that index into the ring, wrapped by total.
        const auto count = static_cast<size_t>(r.right - r.left);
        for (int32_t y = r.top; y < r.bottom; ++y) {
            const size_t at = static_cast<size_t>(y) * width + static_cast<size_t>(r.left);
            // Example: 640 x 480 (total 307200), first 307000, a row at y 0 from column 0 to 640.
            // The start is 307000, so 200 pixels go to screen index 0, and the other 440 come from
            // ring index 0 and go to screen index 200.
            const size_t start = (first + at) % total;
            // A row of the frame crosses the ring's end at most once.
            const size_t before = std::min(count, total - start);
            copyRun<Convert>(surface, static_cast<uint32_t>(at), ring, static_cast<uint32_t>(start),
                             static_cast<uint32_t>(before));
            if (count > before)
                copyRun<Convert>(surface, static_cast<uint32_t>(at + before), ring, 0,
                                 static_cast<uint32_t>(count - before));
        }
    }
}

#ifndef NDEBUG
/** The first pixel of the surface that differs from the whole frame's copy; false when none does. */
bool findUnrecordedPixel(const platform::FrameSurface& surface, const uint16_t* ring, size_t total, size_t first,
                         bool convert, int& x, int& y)
{
    const auto width = static_cast<size_t>(surface.width);
    for (y = 0; y < surface.height; ++y)
        for (x = 0; x < surface.width; ++x) {
            // Each expected pixel is taken from the ring the same way a whole copy takes it. On
            // return, x and y stay at the first pixel that differs.
            const uint16_t p = ring[(first + static_cast<size_t>(y) * width + static_cast<size_t>(x)) % total];
            const uint16_t expected = convert ? to565(p) : p;
            if (surface.pixels[static_cast<size_t>(y) * static_cast<size_t>(surface.pitchPixels) + static_cast<size_t>(x)] !=
                expected)
                return true;
        }
    return false;
}
#endif

} // namespace

bool CopyBackBufferToSurface(const platform::FrameSurface& surface, bool convert)
{
    // Negative sizes count as 0, so the product cannot wrap around.
    const uint64_t total = static_cast<uint64_t>(std::max(ScreenWidth, 0)) * static_cast<uint64_t>(std::max(ScreenHeight, 0));
    if (total == 0 || BackBuffer.size() != total || surface.pixels == nullptr) {
        // A missing or mismatched buffer, or an unlocked surface, copies nothing. Marking the
        // whole frame makes the next present that can copy do a full copy.
        framedamage::MarkWhole();
        return false;
    }
    // The first screen pixel is at ViewBufferOffset less the scroll in pixels. C++ % keeps the
    // sign of the left operand, hence the fix-up below. Example: 640 x 480, offset 100, scroll (0,
    // 1): 100 - 640 = -540, so start is 307200 - 540 = 306660.
    const int64_t scroll = static_cast<int64_t>(ViewScrollY) * ScreenWidth + ViewScrollX;
    int64_t start = (static_cast<int64_t>(ViewBufferOffset) - scroll) % static_cast<int64_t>(total);
    if (start < 0)
        start += static_cast<int64_t>(total);
    const auto first = static_cast<uint64_t>(start);
    LastCopy now;
    now.valid = true;
    now.surfacePixels = surface.pixels;
    now.pitch = surface.pitchPixels;
    now.width = surface.width;
    now.height = surface.height;
    now.layout = surface.layout;
    now.convert = convert;
    now.ring = BackBuffer.data();
    now.ringSize = BackBuffer.size();
    now.first = first;
    now.viewScrollX = ViewScrollX;
    now.viewScrollY = ViewScrollY;
    // The rectangles alone are only correct when the surface still holds what the last copy put
    // there. This needs nothing marked whole, an identical LastCopy, a screen-sized surface, and a
    // pitch of at least one row, which copyRects's index arithmetic relies on.
    const bool partial = !framedamage::Whole() && now == g_lastCopy && surface.width == ScreenWidth &&
                         surface.height == ScreenHeight && surface.pitchPixels >= surface.width;
    if (partial) {
        if (convert)
            copyRects<true>(surface, BackBuffer.data(), total, first);
        else
            copyRects<false>(surface, BackBuffer.data(), total, first);
#ifndef NDEBUG
        int x = 0;
        int y = 0;
        // A pixel that differs means some write into the back buffer was never recorded, so the
        // window shows stale content there.
        if (findUnrecordedPixel(surface, BackBuffer.data(), total, first, convert, x, y)) {
            ++g_counts.mismatches;
            KZReport::error("CopyBackBufferToSurface: screen pixel (%d, %d) was written into the back buffer without "
                            "being recorded; the window shows an older one.\n",
                            x, y);
        }
#endif
    } else {
        const auto size = static_cast<uint32_t>(total);
        const auto from = static_cast<uint32_t>(first);
        auto copy = convert ? CopyRows555To565 : CopyRows;
        // The ring goes in two pieces. Example: size 307200, from 306660: ring 306660..307199
        // fills screen 0..539, then ring 0..306659 fills the screen from index 540.
        copy(surface, 0, BackBuffer.data(), from, size - from);
        if (from != 0)
            copy(surface, size - from, BackBuffer.data(), 0, from);
    }
    // The state is stored and the record emptied after either kind of copy, so rectangles recorded
    // before this present never carry over to the next one.
    g_lastCopy = now;
    framedamage::Clear();
    ++(partial ? g_counts.partial : g_counts.whole);
    return !partial;
}

PresentCopyCounts PresentCopyCountsSoFar()
{
    return g_counts;
}

void SetDisplayWindow(platform::Window* window)
{
    g_window = window;
}

platform::Window* DisplayWindow()
{
    return g_window;
}

namespace {

// Changed only through SetCurrentPlaySize and starts at the login size.
int g_currentPlayWidth = 640, g_currentPlayHeight = 480;
// Stays 0 until NoteStartPlaySize runs. GetWorldPlaySize treats a positive width as the sign that
// a start size was noted.
int g_startPlayWidth = 0, g_startPlayHeight = 0;

void parsePlaySize(int& width, int& height)
{
    width = 640;
    height = 480;
    int w = 0;
    int h = 0;
    // Only a string with both numbers, each in 1..4096, replaces the default. "800x600" gives 800
    // x 600, while "800" or "0x600" leaves 640 x 480.
    if (std::sscanf(GamePlayWindowSize, "%dx%d", &w, &h) == 2 && w > 0 && h > 0 && w <= 4096 && h <= 4096) {
        width = w;
        height = h;
    }
}

} // namespace

void GetPlaySize(int& width, int& height)
{
    width = g_currentPlayWidth;
    height = g_currentPlayHeight;
}

void SetCurrentPlaySize(int width, int height)
{
    g_currentPlayWidth = width;
    g_currentPlayHeight = height;
}

void GetWorldPlaySize(int& width, int& height)
{
    // A noted start size wins. Before one is noted, the setting is parsed again on every call, so
    // later changes to it show up.
    if (g_startPlayWidth > 0) {
        width = g_startPlayWidth;
        height = g_startPlayHeight;
        return;
    }
    parsePlaySize(width, height);
}

void NoteStartPlaySize()
{
    parsePlaySize(g_startPlayWidth, g_startPlayHeight);
}

uint16_t* CreateBackBufferDIB(int width, int height)
{
    // An empty size leaves BackBuffer as it was and returns null.
    if (width <= 0 || height <= 0)
        return nullptr;
    // Every pixel is written at once: the pages are backed in one call rather than a fault each.
    platform::assignPrefaulted(BackBuffer, static_cast<size_t>(width) * static_cast<size_t>(height), uint16_t{0});
    // No surface holds the new buffer's contents, so the next present has to copy everything.
    framedamage::MarkWhole();
    return BackBuffer.data();
}

bool RecreateBackBuffer()
{
    // The old buffer is freed before the new one is made, and the view restarts at ring index 0.
    DeleteBackBufferBitmap();
    CreateBackBufferDIB(ScreenWidth, ScreenHeight);
    ViewBufferOffset = 0;
    // Without an open window only the buffer is made, and the call reports success.
    if (g_window != nullptr && g_window->isOpen()) {
        const platform::PixelLayout layout = FullScreenActive != 0 ? g_fullScreenLayout
                                             : use565 != 0         ? platform::PixelLayout::Rgb565
                                                                   : platform::PixelLayout::Rgb555;
        // The new surface holds nothing of the frames before.
        framedamage::MarkWhole();
        return g_window->configureSurface(ScreenWidth, ScreenHeight, layout);
    }
    return true;
}

void DeleteBackBufferBitmap()
{
    // shrink_to_fit releases the memory as well as the size. While the buffer is empty,
    // CopyBackBufferToSurface refuses to copy.
    BackBuffer.clear();
    BackBuffer.shrink_to_fit();
    framedamage::MarkWhole();
}

void CopyRows555To565(const platform::FrameSurface& surface, uint32_t destIndex, const uint16_t* buffer,
                      uint32_t start, uint32_t count)
{
    copyRun<true>(surface, destIndex, buffer, start, count);
}

void CopyRows(const platform::FrameSurface& surface, uint32_t destIndex, const uint16_t* buffer, uint32_t start,
              uint32_t count)
{
    copyRun<false>(surface, destIndex, buffer, start, count);
}

bool CreateFullScreenSurfaces(bool inGame)
{
    if (g_window == nullptr || !g_window->isOpen())
        return false;
    int width = 640;
    int height = 480;
    if (inGame) {
        int w = 0;
        int h = 0;
        // Outside the game, or when FullScreenRes does not parse as two positive numbers, 640 x
        // 480 is requested.
        if (std::sscanf(FullScreenRes, "%dx%d", &w, &h) == 2 && w > 0 && h > 0) {
            width = w;
            height = h;
        }
    }
    platform::PixelLayout layout = platform::PixelLayout::Rgb565;
    if (!g_window->enterFullScreen(width, height, layout)) {
        // A failed mode falls back once to 640 x 480. A failure at 640 x 480 itself returns before
        // any state changes.
        if (width == 640 && height == 480)
            return false;
        width = 640;
        height = 480;
        if (!g_window->enterFullScreen(width, height, layout))
            return false;
    }
    // The windowed size is kept so it can be put back if the surface cannot be made.
    const int windowedWidth = ScreenWidth;
    const int windowedHeight = ScreenHeight;
    // These are set before RecreateBackBuffer because it reads ScreenWidth, ScreenHeight,
    // FullScreenActive and g_fullScreenLayout.
    ScreenWidth = width;
    ScreenHeight = height;
    ViewScrollX = 0;
    ViewScrollY = 0;
    g_fullScreenLayout = layout;
    FullScreenActive = 1;
    SurfaceIs565 = layout == platform::PixelLayout::Rgb565 ? 1 : 0;
    if (!RecreateBackBuffer()) {
        // Without a surface nothing could be shown: the mode is given up.
        platform::showMessageBox("Note!", "Failed to create primary surface.");
        ReleaseFullScreenSurfaces();
        ScreenWidth = windowedWidth;
        ScreenHeight = windowedHeight;
        return false;
    }
    gumpManager().ResetDC();
    return true;
}

void ReleaseFullScreenSurfaces()
{
    SurfaceIs565 = 0;
    FullScreenActive = 0;
}

void PlayIntroMovie()
{
    // Nothing plays unless the window exists and is visible.
    if (g_window == nullptr || !g_window->isVisible())
        return;
    // Installed files are found without regard to letter case, like every other.
    auto find = [](const char* name) -> std::string {
        if (auto path = platform::resolveCase(BuildDataPath(name)); path && platform::fileExists(*path))
            return *path;
        // The CD-path location is tried only when a CD path is set, and only after the data path
        // fails.
        if (FileManager::isCDPathSet())
            if (auto path = platform::resolveCase(CApp::get_CDpath(name)); path && platform::fileExists(*path))
                return *path;
        return {};
    };
    const std::string wve = find("music/intro.wve");
    const std::string mpg = find("music/intro.mpg");
    // With neither file present, music and cursor are not touched.
    if (wve.empty() && mpg.empty())
        return;

    // IntroPlaying is raised and the software cursor and music are switched off for the movies.
    // The music's former state is kept so it can be restored afterwards.
    IntroPlaying = 1;
    ResetIntroWindowHook();
    mouseManager().EnableSoftwareCursor(0);
    const bool music = musicManager().IsEnabled();
    musicManager().Enable(0);
    // When both files exist, the .wve plays first and the .mpg after it.
    if (!wve.empty())
        moviePlayer().PlayMovie(wve, IntroWindowHook);
    if (!mpg.empty())
        moviePlayer().PlayMpegMovie(mpg, IntroWindowHook);
    mouseManager().EnableSoftwareCursor(1);
    // The flag is lowered and music re-enabled only as it was before the movie started.
    IntroPlaying = 0;
    musicManager().Enable(music ? 1 : 0);
    // The movie silenced the music: the title song plays on after it.
    if (music)
        musicManager().PlaySong(kTitleSong, 1, 1);
}

void PlayStartupIntro()
{
    // The intro plays when either setting is on.
    if (ShowIntroAnim == 0 && ClientFirstLaunch == 0)
        return;
    PlayIntroMovie();
    // Only the first-launch setting is turned off, so ShowIntroAnim keeps the intro playing on
    // later starts.
    if (ClientFirstLaunch != 0)
        saveConfigDirective(FindConfigDirective("ClientFirstLaunch"), "no");
}
