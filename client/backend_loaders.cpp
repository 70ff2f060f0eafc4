/** @file Where the program's backends of their own come from: the intro's MPEG decoder and the music synthesiser, each loaded at its first use. */
#include "client/backend_loaders.h"

#include "client/core/kz_report.h"
#include "client/media/music_manager.h"
#include "platform/audio/audio.h"
#include "platform/fluidsynth/fluid_loader.h"
#include "platform/video/mpeg_movie.h"
#include "platform/window/window.h"

#include <string>

// Each call loads the decoder anew into this function-local owner, and assigning to it destroys
// any decoder an earlier call made, so the pointer returned stays valid only until the next call.
platform::MpegMovie* LoadIntroMpegMovie()
{
    static std::unique_ptr<platform::MpegMovie> mpegMovies;
    std::string why;
    mpegMovies = platform::loadFfmpegMpegMovie(why);
    if (mpegMovies == nullptr)
        KZReport::message("The MPEG decoder could not be loaded (%s): intro.mpg is not played.\n", why.c_str());
    return mpegMovies.get();
}

// The loader keeps `window` and `midi` by reference, so both must outlive every call of it and
// every song end it reports; each call replaces, and so destroys, whatever player `midi` held
// before.
std::function<platform::MidiPlayer*()> MusicSynthesiserLoader(platform::AudioDevice* device, platform::Window& window,
                                                              std::unique_ptr<platform::MidiPlayer>& midi)
{
    return [device, &window, &midi]() -> platform::MidiPlayer* {
        std::string why;
        midi = platform::loadFluidMidiPlayer(device, device->sampleRate(), MusicManager::SoundFontPath(), why);
        if (midi == nullptr) {
            KZReport::message("No music synthesiser (%s): music is silent.\n", why.c_str());
            return nullptr;
        }
        // The song's end is not handled here: the handler only posts a MusicNotify message, so the
        // music manager learns of it from the window's queue.
        midi->setEndHandler(
            [&window] { window.postMessage(platform::WindowMessage::of(platform::WindowMessage::Kind::MusicNotify)); });
        return midi.get();
    };
}
