/** @file The weather's thunder and rain through the sound manager. */
#pragma once

#include "client/gumps/game/weather_display.h"

#include <cstdint>

/** The weather's thunder and rain through the sound manager. */
class WeatherSoundsOfTheSoundManager final : public WeatherSounds {
public:
    void Play(int32_t sound) override;
    void PlayAt(int32_t sound, int32_t x, int32_t y, float volume) override;
};
