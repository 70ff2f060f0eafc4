/** @file Loading the FFmpeg decoder module with dlopen(3), only when a movie asks for it. */
#include "platform/video/mpeg_movie.h"

#include "platform/module/module_loader.h"

#include <mutex>

namespace platform {

namespace {

using Factory = MpegMovie* (*)();

} // namespace

std::unique_ptr<MpegMovie> loadFfmpegMpegMovie(const std::string& modulePath, std::string& why)
{
    static std::mutex mutex;
    const std::lock_guard<std::mutex> lock(mutex);
    const auto factory =
        reinterpret_cast<Factory>(loadModuleEntry(modulePath, "kz_make_ffmpeg_mpeg_movie", "MPEG decoder", why));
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
    return loadFfmpegMpegMovie(moduleBesideProgram(kFfmpegMpegModule), why);
}

} // namespace platform
