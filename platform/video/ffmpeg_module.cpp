/** @file The FFmpeg decoder as a module loaded at run time (loadFfmpegMpegMovie): its one entry point. */
#include "platform/video/mpeg_movie.h"

extern "C" __attribute__((visibility("default"))) platform::MpegMovie* kz_make_ffmpeg_mpeg_movie()
{
    return platform::makeFfmpegMpegMovie().release();
}
