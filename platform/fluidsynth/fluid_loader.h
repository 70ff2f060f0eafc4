/** @file The FluidSynth synthesiser loaded at run time: programs link this, not FluidSynth. */
#pragma once

#include "platform/audio/audio.h"
#include "platform/audio/midi.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

/** The module that holds the synthesiser (and pulls in FluidSynth's libraries when it is loaded). */
inline constexpr const char* kFluidMidiModule = "kz_midi_fluidsynth.so";

/**
 * Loads the synthesiser at run time from the module beside the program, else from the system's
 * library path, and makes a player as FluidMidiPlayer::create does (mixed into device from now
 * on). Null when the module or FluidSynth's libraries cannot be loaded, or the synthesiser or the
 * sound font cannot be made, with why saying which. A loaded module stays for the life of the process.
 */
std::unique_ptr<MidiPlayer> loadFluidMidiPlayer(AudioDevice* device, uint32_t sampleRate,
                                                const std::string& soundFont, std::string& why);
/** The same from the module at modulePath. */
std::unique_ptr<MidiPlayer> loadFluidMidiPlayer(const std::string& modulePath, AudioDevice* device,
                                                uint32_t sampleRate, const std::string& soundFont, std::string& why);

} // namespace platform
