/** @file The weather's thunder and rain through the sound manager. */
#include "client/media/weather_sounds.h"

#include "client/media/sound_manager.h"

void WeatherSoundsOfTheSoundManager::Play(int32_t sound)
{
    SoundManager::PlaySound(sound, 0, 0, 0, 0, 0);
}

void WeatherSoundsOfTheSoundManager::PlayAt(int32_t sound, int32_t x, int32_t y, float volume)
{
    SoundManager::PlaySoundAt(sound, MapPoint{x, y}, volume, 0, 0, 0);
}
