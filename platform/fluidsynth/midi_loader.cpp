/** @file Loading the FluidSynth synthesiser module with dlopen(3), only when the first song asks for it. */
#include "platform/fluidsynth/fluid_loader.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>
#include <system_error>

namespace platform {

namespace {

using Factory = MidiPlayer* (*)(AudioDevice*, uint32_t, const char*, std::string*);

/** The module's factory, once loaded; the module stays for the life of the process. */
Factory loadModule(const std::string& path, std::string& why)
{
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* error = ::dlerror();
        why = error != nullptr ? error : ("cannot load " + path);
        return nullptr;
    }
    auto factory = reinterpret_cast<Factory>(::dlsym(module, "kz_make_fluid_midi_player"));
    if (factory == nullptr) {
        why = path + " has no synthesiser entry point";
        ::dlclose(module);
    }
    return factory;
}

} // namespace

std::unique_ptr<MidiPlayer> loadFluidMidiPlayer(const std::string& modulePath, AudioDevice* device,
                                                uint32_t sampleRate, const std::string& soundFont, std::string& why)
{
    static std::mutex mutex;
    const std::lock_guard<std::mutex> lock(mutex);
    const Factory factory = loadModule(modulePath, why);
    if (factory == nullptr)
        return nullptr;
    return std::unique_ptr<MidiPlayer>(factory(device, sampleRate, soundFont.c_str(), &why));
}

std::unique_ptr<MidiPlayer> loadFluidMidiPlayer(AudioDevice* device, uint32_t sampleRate,
                                                const std::string& soundFont, std::string& why)
{
    // Beside the program first; then wherever the system looks for libraries.
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path beside = program.parent_path() / kFluidMidiModule;
        if (std::filesystem::exists(beside, error))
            return loadFluidMidiPlayer(beside.string(), device, sampleRate, soundFont, why);
    }
    return loadFluidMidiPlayer(kFluidMidiModule, device, sampleRate, soundFont, why);
}

} // namespace platform
