/** @file The intro movie as the application core plays it: the window, the pixel format, sound and subtitles. */
#include "client/media/movie_intro.h"

#include "client/core/config_store.h"
#include "client/core/display_mode.h"
#include "client/core/frame_damage.h"
#include "client/core/kz_report.h"
#include "client/data/language_manager.h"
#include "client/data/unicode_font.h"
#include "client/media/media_managers.h"
#include "client/media/movie_platform_sound.h"
#include "client/media/movie_player.h"
#include "client/media/sound_manager.h"
#include "platform/clock/clock.h"
#include "platform/video/mpeg_movie.h"

#include <algorithm>
#include <cstring>

namespace {

// Set by SetMovieSoundDevice and not owned here. When it is null, PlayMovie builds a
// PlatformMovieSound on the sound manager's device, and that object lives only for one movie.
MovieSoundDevice* g_soundDevice = nullptr;
// When this is null, both players fall back to a static system clock. PlayMovie also hands it to
// the player, where a clock that is not real makes the sound passes run inside the player's
// sleeps.
platform::Clock* g_introClock = nullptr;
platform::MpegMovie* g_mpeg = nullptr;
// Called at most once: PlayMpegMovie clears it after the first call, even when that call returns
// null, so a failed load is not tried again.
std::function<platform::MpegMovie*()> g_mpegLoader;

/** The centred 640 x 480 of a picture at the surface's top-left corner. */
void showPicture(const platform::MpegPicture& picture, const platform::FrameSurface& surface)
{
    // Copies at most 640 x 480 pixels, and never more than the picture or the surface holds. For
    // example, an 800 x 600 picture on a 1024 x 768 surface copies 640 x 480 pixels starting at
    // picture column 80, row 60.
    const int width = std::min({picture.width, 640, surface.width});
    const int height = std::min({picture.height, 480, surface.height});
    const int left = (picture.width - std::min(picture.width, 640)) / 2;
    const int top = (picture.height - std::min(picture.height, 480)) / 2;
    // Each row copies width * 2 bytes, two per 16-bit pixel. The destination rows step by the
    // surface's pitch and the source rows by the picture's width.
    for (int y = 0; y < height; ++y)
        std::memcpy(surface.pixels + static_cast<size_t>(y) * static_cast<size_t>(surface.pitchPixels),
                    picture.pixels.data() + static_cast<size_t>(top + y) * static_cast<size_t>(picture.width) +
                        static_cast<size_t>(left),
                    static_cast<size_t>(width) * 2);
}

void installSubtitles()
{
    // The section is handed to the player even when it is null, so a section left from an earlier
    // movie is cleared.
    LanguageSection* section =
        LanguageManager::loadSection("intro", LanguageManager::getUserLanguageCode(), "intro");
    movie::SetMovieTextSection(section);
    // Without a section or fonts, both callbacks are cleared. DrawMovieSubtitle then draws
    // nothing, because it needs the section and both callbacks.
    if (section == nullptr || !UnicodeFontsLoaded()) {
        movie::SetMovieTextDrawCallback(nullptr);
        movie::SetMovieTextMeasureCallback(nullptr);
        return;
    }
    movie::SetMovieTextMeasureCallback(
        [](const CUnicodeString& text) { return static_cast<int>(UnicodeGetStringWidth(text.GetStringBuffer())); });
    movie::SetMovieTextDrawCallback([](uint16_t* pixels, int pitch, const CUnicodeString& text, int x, int y,
                                       uint16_t colour, const movie::MovieClip& clip) {
        // The surface is sized to the clip's far corner plus one, so the string cannot be drawn
        // past the clip that DrawMovieSubtitle cut to the frame.
        const PixelSurface surface{pixels, pitch, clip.right + 1, clip.bottom + 1};
        UnicodeDrawString(surface, text.GetStringBuffer(), x, y, colour,
                          BlitRect{clip.left, clip.top, clip.right, clip.bottom});
    });
}

} // namespace

void SetMovieSoundDevice(MovieSoundDevice* device)
{
    g_soundDevice = device;
}

void SetIntroMovieClock(platform::Clock* clock)
{
    g_introClock = clock;
}

void SetIntroMpegMovieLoader(std::function<platform::MpegMovie*()> loader)
{
    g_mpegLoader = std::move(loader);
}

void SetIntroMpegMovie(platform::MpegMovie* decoder)
{
    g_mpeg = decoder;
}

void PlayMpegMovie(const std::string& path, const std::function<int()>& windowHook)
{
    // Full screen follows the surface's own format; a window follows the use565 setting. The
    // decoder is opened with the matching 16-bit layout.
    const bool rgb565 = FullScreenActive != 0 ? SurfaceIs565 != 0 : use565 != 0;
    if (g_mpeg == nullptr && g_mpegLoader) {
        g_mpeg = g_mpegLoader();
        g_mpegLoader = nullptr;
    }
    if (g_mpeg == nullptr || !g_mpeg->open(path, rgb565 ? platform::PixelLayout::Rgb565 : platform::PixelLayout::Rgb555)) {
        KZReport::message("PlayMpegMovie: %s cannot be played.\n", path.c_str());
        return;
    }
    static platform::SystemClock systemClock;
    platform::Clock& clock = g_introClock != nullptr ? *g_introClock : systemClock;
    platform::Window* window = DisplayWindow();
    // Every picture's deadline is measured from this one start tick, so a slow picture does not
    // push back the ones after it.
    const uint32_t start = clock.tickCount();
    int shown = 0;
    platform::MpegPicture picture;
    while (g_mpeg->nextPicture(picture)) {
        platform::FrameSurface surface;
        // When there is no window or the lock fails, the picture is still counted and timed, so
        // playback keeps its pace.
        if (window != nullptr && window->lockSurface(surface)) {
            showPicture(picture, surface);
            window->presentSurface();
            framedamage::MarkWhole(); // the surface shows the picture, not the back buffer
        }
        ++shown;
        // A nonzero result from the hook ends playback at once, but the decoder is still closed
        // below.
        if (windowHook && windowHook() != 0)
            break;
        // Each picture stays until its time at the stream's own rate.
        const auto due = start + static_cast<uint32_t>(shown * 1000.0 / g_mpeg->frameRate());
        // The difference is read as signed so that the wait stays correct when the tick counter
        // wraps. Each sleep is at most 10 ms. For example, at 25 pictures a second the 10th
        // picture waits until start + 400 ms.
        while (static_cast<int32_t>(due - clock.tickCount()) > 0)
            clock.sleep(std::min<uint32_t>(10, due - clock.tickCount()));
    }
    g_mpeg->close();
    KZReport::message("PlayMpegMovie: %s ended after %d pictures.\n", path.c_str(), shown);
}

void PlayMovie(const std::string& path, const std::function<int()>& windowHook)
{
    using namespace movie;
    MoviePlayer player;
    // Centred on the window's frame, a frame hook after every frame, with sound, in this thread.
    player.flags = kMovieCentreX | kMovieCentreY | kMovieFrameCallback | kMoviePlaySound;
    // The frames take the layout of the surface they are shown on.
    const bool rgb565 = FullScreenActive != 0 ? SurfaceIs565 != 0 : use565 != 0;
    // The same rule as in PlayMpegMovie picks the frame layout.
    player.format = rgb565 ? DisplayFormat::rgb565() : DisplayFormat::rgb555();
    player.callback = windowHook;
    player.waitHook = windowHook; // a key stops the movie while it waits for its sound too
    // Sound on the device sound effects play on, unless one was installed for the movie.
    std::unique_ptr<PlatformMovieSound> shared;
    // The shared adapter is local to this function. This works only because the flags leave out
    // kMovieOwnThread, so movie::PlayMovie plays the movie to its end and closes it before
    // returning.
    if (g_soundDevice == nullptr && SoundManager::Device() != nullptr)
        shared = std::make_unique<PlatformMovieSound>(*SoundManager::Device());
    player.sound = g_soundDevice != nullptr ? g_soundDevice : shared.get();
    player.clock = g_introClock;
    // Only a clock that is not real makes the player run the sound passes inline.
    player.inlineSound = g_introClock != nullptr && !g_introClock->isReal();
    installSubtitles();
    KZReport::message("PlayMovie: playing %s.\n", path.c_str());
    movie::PlayMovie(path, DisplayWindow(), player);
    KZReport::message("PlayMovie: %s ended after %d frames.\n", path.c_str(), player.frameCounter.load());
    // The section is cleared after playback so that the player keeps no pointer to it. The draw
    // and measure callbacks stay installed.
    movie::SetMovieTextSection(nullptr);
}
