/** @file The weather shown over the game area: rain drops and snow flakes as picture gumps, the weather's system messages and sounds, and its step in the game tick. */
#pragma once

#include "client/core/service_slot.h"
#include "client/gumps/framework/message_gumps.h"

#include <cstdint>
#include <functional>

class WeatherServices;

/**
 * One rain drop or snow flake: a 3 x 3 picture at the front of the top-level gump list, placed
 * in the play window (it moves with the game area), drawn with what the world shows, under the
 * windows, and no window itself. The display keeps it by handle and forgets
 * it when the gump goes, whoever deletes it.
 */
class CWeatherParticleGump final : public CDumbGump {
public:
    static constexpr int kSize = 3;
    /** The flake's picture; art 6001 must exist for snow to fall at all. */
    static constexpr int kSnowArt = 6000;
    static constexpr int kSnowPresentArt = 6001;

    CWeatherParticleGump(int32_t handle, bool snow, int x, int y);
    ~CWeatherParticleGump() override;

    GumpTraits Traits() const override
    {
        return {GumpKind::Plain, GumpFlag::GameAreaRelative | GumpFlag::NotClosable | GumpFlag::InTheWorld};
    }
    /** Draws the flake's picture from its gump art again. */
    void RedrawSnow();

    const int32_t handle;
};

/**
 * Where the weather's sounds go. The sound manager lives above the windows, so the wiring
 * installs these; the default plays nothing.
 */
class WeatherSounds {
public:
    virtual ~WeatherSounds() = default;
    virtual void Play(int32_t /*sound*/) {}
    /** Volume: a factor of the sound's full volume. */
    virtual void PlayAt(int32_t /*sound*/, int32_t /*x*/, int32_t /*y*/, float /*volume*/) {}
};
ServiceSlot<WeatherSounds>& weatherSoundsSlot();

/**
 * The weather shown over the game area: particles as gumps, system messages, sounds and the play
 * window. Installed, it also turns on the weather's update in the world pass of the game tick;
 * before it is taken back the weather stops (`WeatherManager::Stop`), deleting its gumps.
 */
WeatherServices& WeatherDisplayServices();
/**
 * Stops the weather while the display is installed and deletes every particle gump left; the
 * next particle's handle is 0 again (a new session).
 */
void ClearWeatherDisplay();
/** The weather's step of the game tick: nothing while the display is not installed. */
void UpdateWeatherDisplay();
