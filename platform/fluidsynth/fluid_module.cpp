/** @file The FluidSynth synthesiser as a module loaded at run time (loadFluidMidiPlayer): its one entry point. */
#include "platform/fluidsynth/fluid_midi.h"

extern "C" __attribute__((visibility("default"))) platform::MidiPlayer*
kz_make_fluid_midi_player(platform::AudioDevice* device, uint32_t sampleRate, const char* soundFont, std::string* error)
{
    return platform::FluidMidiPlayer::create(device, sampleRate, soundFont, *error).release();
}
