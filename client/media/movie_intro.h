/** @file The intro movie as the application core plays it. */
#pragma once

#include <functional>

namespace movie {
class MovieSoundDevice;
} // namespace movie
namespace platform {
class Clock;
class MpegMovie;
} // namespace platform

using movie::MovieSoundDevice;

/** The device movies play their sound on; null plays them on the simulated clock. */
void SetMovieSoundDevice(MovieSoundDevice* device);
/** The clock of the intro (null: the system clock). A manual clock runs the sound passes inline. */
void SetIntroMovieClock(platform::Clock* clock);
/** The decoder of standard MPEG movies (not owned); null skips them. */
void SetIntroMpegMovie(platform::MpegMovie* decoder);
/**
 * Where the decoder comes from when an MPEG movie is played and none is set: called once, at the
 * first such movie (the decoder's libraries are loaded then, not at start-up); null skips it.
 */
void SetIntroMpegMovieLoader(std::function<platform::MpegMovie*()> loader);
