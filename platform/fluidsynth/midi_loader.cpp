/** @file Loading the FluidSynth synthesiser module with dlopen(3), only when the first song asks for it. */
#include "platform/fluidsynth/fluid_loader.h"

#include "platform/module/module_loader.h"

#include <mutex>

namespace platform {

namespace {

using Factory = MidiPlayer* (*)(AudioDevice*, uint32_t, const char*, std::string*);

} // namespace

std::unique_ptr<MidiPlayer> loadFluidMidiPlayer(const std::string& modulePath, AudioDevice* device,
                                                uint32_t sampleRate, const std::string& soundFont, std::string& why)
{
    static std::mutex mutex;
    const std::lock_guard<std::mutex> lock(mutex);
    const auto factory =
        reinterpret_cast<Factory>(loadModuleEntry(modulePath, "kz_make_fluid_midi_player", "synthesiser", why));
    if (factory == nullptr)
        return nullptr;
    return std::unique_ptr<MidiPlayer>(factory(device, sampleRate, soundFont.c_str(), &why));
}

std::unique_ptr<MidiPlayer> loadFluidMidiPlayer(AudioDevice* device, uint32_t sampleRate,
                                                const std::string& soundFont, std::string& why)
{
    // Beside the program first; then wherever the system looks for libraries.
    return loadFluidMidiPlayer(moduleBesideProgram(kFluidMidiModule), device, sampleRate, soundFont, why);
}

} // namespace platform
