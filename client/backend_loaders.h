/** @file Where the program's backends of their own come from: the intro's MPEG decoder and the music synthesiser, each loaded at its first use. */
#pragma once

#include <functional>
#include <memory>

namespace platform {
class AudioDevice;
class MidiPlayer;
class MpegMovie;
class Window;
}

/** The intro's MPEG decoder, loaded when called (null, reported, when its libraries cannot be). */
platform::MpegMovie* LoadIntroMpegMovie();
/**
 * The music manager's synthesiser on the open `device`: the loader makes it into `midi` when called
 * (null, reported, when its module cannot be loaded); a song's end comes back through the window's queue.
 */
std::function<platform::MidiPlayer*()> MusicSynthesiserLoader(platform::AudioDevice* device, platform::Window& window,
                                                              std::unique_ptr<platform::MidiPlayer>& midi);
