/** @file Loading the FFmpeg decoder module with dlopen(3), only when a movie asks for it. */
#include "platform/video/mpeg_movie.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>
#include <system_error>

namespace platform {

namespace {

using Factory = MpegMovie* (*)();

/** The module's factory, once loaded; the module stays for the life of the process. */
Factory loadModule(const std::string& path, std::string& why)
{
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* error = ::dlerror();
        why = error != nullptr ? error : ("cannot load " + path);
        return nullptr;
    }
    auto factory = reinterpret_cast<Factory>(::dlsym(module, "kz_make_ffmpeg_mpeg_movie"));
    if (factory == nullptr) {
        why = path + " has no MPEG decoder entry point";
        ::dlclose(module);
    }
    return factory;
}

} // namespace

std::unique_ptr<MpegMovie> loadFfmpegMpegMovie(const std::string& modulePath, std::string& why)
{
    static std::mutex mutex;
    const std::lock_guard<std::mutex> lock(mutex);
    const Factory factory = loadModule(modulePath, why);
    if (factory == nullptr)
        return nullptr;
    std::unique_ptr<MpegMovie> movie(factory());
    if (movie == nullptr)
        why = modulePath + " made no MPEG decoder";
    return movie;
}

std::unique_ptr<MpegMovie> loadFfmpegMpegMovie(std::string& why)
{
    // Beside the program first; then wherever the system looks for libraries.
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path beside = program.parent_path() / kFfmpegMpegModule;
        if (std::filesystem::exists(beside, error))
            return loadFfmpegMpegMovie(beside.string(), why);
    }
    return loadFfmpegMpegMovie(kFfmpegMpegModule, why);
}

} // namespace platform
