/** @file Rain and snow over the game area. */
#include "client/world/weather_manager.h"

#include "client/core/config_store.h"
#include "client/core/effect_services.h"
#include "client/core/kz_report.h"
#include "client/world/world_random.h"

#include <algorithm>

namespace WeatherManager {
KZ_SERVICE_SLOT(WeatherServices, weatherServicesSlot, "weather")
} // namespace WeatherManager

namespace {

platform::Random* g_random = nullptr;
WeatherState g;

constexpr int32_t kThunderSound = 40;
constexpr int32_t kLightningSound = 41;
constexpr int32_t kSnowStartSound = 22;
constexpr int32_t kGustChance = 25000;

int32_t randomBelow(int32_t n)
{
    // Every random draw of the weather goes through g_random, the generator SetRandom installed.
    return RandomBelow(g_random, n);
}

/** Storm effects happen at a random point near the top left of the view. */
void effectPosition(int32_t& x, int32_t& y)
{
    // Each effect lands at x 22 to 51 (22 plus a draw below 30) and always at y 103.
    x = 22 + randomBelow(30);
    y = 103;
}

void thunder()
{
    int32_t x, y;
    effectPosition(x, y);
    // Thunder is heard only: no particle is made, unlike lightning.
    WeatherManager::weatherServicesSlot().get().PlaySoundAt(kThunderSound, x, y, 1.0f);
}

/** The flash is an effect at that point taken as a map position (z 0), where its sound plays too. */
void lightning()
{
    int32_t x, y;
    effectPosition(x, y);
    effectServices().InitWeatherParticle(x, y, 0);
    WeatherManager::weatherServicesSlot().get().PlaySoundAt(kLightningSound, x, y, 1.0f);
}

void windSound()
{
    int32_t x, y;
    effectPosition(x, y);
    // The gust sound is one of ids 20, 21 or 22, chosen at random.
    WeatherManager::weatherServicesSlot().get().PlaySoundAt(20 + randomBelow(3), x, y, 1.0f);
}

void newValues(WeatherParticle& p, bool snow)
{
    // Snow flakes are slow and long-lived (dx and dy 2 to 5, life 40 to 79 frames); rain drops
    // move 16 pixels each way per frame and live 10 to 19 frames.
    if (snow) {
        p.dx = 2 + randomBelow(4);
        p.dy = 2 + randomBelow(4);
        p.life = 40 + randomBelow(40);
    } else {
        p.dx = p.dy = 16;
        p.life = 10 + randomBelow(10);
    }
}

void randomPosition(WeatherParticle& p)
{
    const WeatherRect w = WeatherManager::weatherServicesSlot().get().PlayWindow();
    // The particle starts anywhere inside the play window, as it is at this call.
    p.x = w.left + randomBelow(w.width);
    p.y = w.top + randomBelow(w.height);
}

void addParticle(bool snow)
{
    if (g.remembered > WeatherState::kMaxParticles) return;
    if (snow && !WeatherManager::weatherServicesSlot().get().HasSnowArt()) return;
    // A free slot is one whose handle is negative; with all 70 slots taken the particle is
    // dropped.
    auto slot = std::find_if(g.particles.begin(), g.particles.end(),
                             [](const WeatherParticle& p) { return p.handle < 0; });
    if (slot == g.particles.end()) return;
    WeatherParticle p;
    newValues(p, snow);
    randomPosition(p);
    // The table is written only once the service returns a handle, so a failed create leaves the
    // slot free and live unchanged.
    p.handle = WeatherManager::weatherServicesSlot().get().CreateParticle(snow, p.x, p.y);
    if (p.handle < 0) return;
    *slot = p;
    ++g.live;
}

void deleteParticle(WeatherParticle& p)
{
    if (p.handle < 0) return;
    WeatherManager::weatherServicesSlot().get().DeleteParticle(p.handle);
    // Resetting to the default gives the slot handle -1, which frees it for addParticle.
    p = WeatherParticle{};
    --g.live;
}

void deleteFirstParticles(int32_t n)
{
    // Deletes the first n live particles in table order, not the oldest; n of zero or less deletes
    // none.
    for (WeatherParticle& p : g.particles) {
        if (n <= 0) return;
        if (p.handle < 0) continue;
        deleteParticle(p);
        --n;
    }
}

void deleteAllParticles()
{
    for (WeatherParticle& p : g.particles) deleteParticle(p);
    // live is set to zero after the loop so the count matches the now all-free table.
    g.live = 0;
}

void stepGust()
{
    if (g.state != WeatherState::kSnow) {
        g.wind = 0;
        return;
    }
    if (!g.gustActive) return;
    ++g.gustFrame;
    // Every 100 frames the wind moves by windStep, held between 0 and gustLimit; with gustLimit 6
    // it reads 2, 4, 6 after 100, 200 and 300 frames and then stays at 6.
    if (g.gustFrame % 100 == 0) g.wind = std::clamp(g.wind + g.windStep, 0, g.gustLimit);
    // At half the gust's length the step turns negative, so the wind falls back by 2 every 100
    // frames.
    if (g.gustFrame == g.gustDuration / 2) g.windStep = -g.windStep;
    if (g.gustFrame >= g.gustDuration) {
        g.gustActive = false;
        g.wind = 0;
    }
}

void maybeStartGust()
{
    // Outside snow, or while a gust runs, no gust starts; otherwise one starts when
    // randomBelow(kGustChance) draws 0.
    if (g.state != WeatherState::kSnow || g.gustActive || randomBelow(kGustChance) != 0) return;
    g.gustActive = true;
    // gustLimit is 0 to 9; at 0 the wind stays 0 for the whole gust.
    g.gustLimit = randomBelow(10);
    g.wind = 0;
    g.windStep = 2;
    g.gustDuration = 15000 + randomBelow(500);
    g.gustFrame = 0;
    windSound();
}

bool outside(const WeatherParticle& p, const WeatherRect& w)
{
    // The right and bottom edges are exclusive: x equal to left plus width is outside.
    return p.x < w.left || p.y < w.top || p.x >= w.left + w.width || p.y >= w.top + w.height;
}

void moveParticles()
{
    const bool snow = g.state == WeatherState::kSnow;
    const WeatherRect window = WeatherManager::weatherServicesSlot().get().PlayWindow();
    for (WeatherParticle& p : g.particles) {
        // Free slots are skipped.
        if (p.handle < 0) continue;
        if (!WeatherManager::weatherServicesSlot().get().ParticleInList(p.handle)) {
            // Its gump went away with the gump list: the slot is free again.
            p = WeatherParticle{};
            --g.live;
            continue;
        }
        // The gust draw is made once per live particle, so each frame gets as many chances to
        // start a gust as there are live particles.
        maybeStartGust();
        p.life -= 1;
        // The particle moves down and to the left, and the wind pushes it further left.
        p.x -= p.dx;
        p.y += p.dy;
        p.x -= g.wind;
        // One frame in ten, a flake's dx falls by 0 or 1, weakening its leftward drift until
        // newValues renews it.
        if (snow && randomBelow(10) == 0) p.dx -= randomBelow(2);
        // A particle whose life ran out or that left the window is reborn with new values at a new
        // random point, keeping its handle and slot.
        if (p.life <= 0 || outside(p, window)) {
            newValues(p, snow);
            randomPosition(p);
            if (snow) WeatherManager::weatherServicesSlot().get().RedrawSnowPicture(p.handle);
        }
        WeatherManager::weatherServicesSlot().get().MoveParticle(p.handle, p.x, p.y);
    }
}

} // namespace

namespace WeatherManager {

void SetServices(WeatherServices* services)
{
    weatherServicesSlot().install(services);
}

void SetRandom(platform::Random* generator)
{
    g_random = generator;
}

void startup()
{
    KZReport::message("WeatherManager::startup: begin.\n");
    g = WeatherState{};
}

void HandleWeather(int32_t type, int32_t count, int32_t temperature)
{
    // While FilterWeather is set every packet is dropped, including the season and temperature
    // packet of type 254.
    if (FilterWeather) return;
    // Each packet restarts the fade and storm counts, so the fade that ends the weather counts its
    // 360 frames from the latest packet.
    g.fadeCounter = 0;
    g.stormCounter = 0;
    if (type == 254) {
        g.season = count;
        g.temperature = temperature;
        return;
    }
    // The count is held to 0 to 70: a count of 100 becomes 70, and -5 becomes 0.
    count = std::clamp(count, 0, WeatherState::kMaxParticles);
    g.target = count;
    // From no weather the type picks how it starts; the return below keeps a starting packet from
    // also adding or deleting particles by count.
    if (g.state == WeatherState::kNone) {
        switch (type) {
        case 0:
            WeatherManager::weatherServicesSlot().get().AddSystemMessage("It begins to rain.", 0, 3);
            g.state = WeatherState::kRain;
            // Rain starts with a fixed 23 drops and remembers 23, whatever the count; target still
            // holds the count, so Update adds or deletes drops one per frame toward it.
            g.remembered = kRainStartDrops;
            for (int32_t i = 0; i < kRainStartDrops; ++i) addParticle(false);
            break;
        case 1:
            WeatherManager::weatherServicesSlot().get().AddSystemMessage("A fierce storm approaches.", 0, 3);
            thunder();
            g.state = WeatherState::kRain;
            for (int32_t i = 0; i < count; ++i) addParticle(false);
            break;
        case 2:
            WeatherManager::weatherServicesSlot().get().AddSystemMessage("It begins to snow.", 0, 3);
            WeatherManager::weatherServicesSlot().get().PlaySound(kSnowStartSound);
            g.state = WeatherState::kSnow;
            for (int32_t i = 0; i < count; ++i) addParticle(true);
            break;
        case 3:
            WeatherManager::weatherServicesSlot().get().AddSystemMessage("A storm is brewing.", 0, 3);
            thunder();
            // A brewing storm only thunders: the state stays none.
            break;
        default:
            break;
        }
        return;
    }
    // While weather runs, a type 3 packet flashes lightning and still goes on to the count step
    // below.
    if (type == 3) lightning();
    if (type == 255) {
        // Stopped weather makes no new particles, whatever count came with the stop.
        Stop();
        g.remembered = count;
        return;
    }
    // The change from the remembered count is made at once: remembered 23 and count 40 adds 17
    // particles; count 10 deletes the first 13 live ones.
    if (count > g.remembered) {
        // A storm is rain: rain and storms add drops, snow adds flakes, a brewing storm adds nothing.
        if (type == 0 || type == 1 || type == 2)
            for (int32_t i = g.remembered; i < count; ++i) addParticle(type == 2);
    } else {
        deleteFirstParticles(g.remembered - count);
    }
    g.remembered = count;
}

void Update()
{
    if (g.state == WeatherState::kNone) {
        // Once the fade or Stop has set no weather, each frame deletes any particle still in the
        // table.
        deleteAllParticles();
        return;
    }
    const bool snow = g.state == WeatherState::kSnow;
    // Only one particle is added or deleted per frame: with target 40 and 23 live, the table is
    // full after 17 frames.
    if (g.live < g.target) {
        addParticle(snow);
    } else if (g.live > g.target) {
        deleteFirstParticles(1);
    }
    if (++g.fadeCounter >= kFadePeriod) {
        g.fadeCounter = 0;
        // Every 360 frames without a packet the remembered count drops by 2; from 10 the weather
        // ends after 5 steps, 1800 frames.
        g.remembered -= 2;
        if (g.remembered <= 0) g.state = WeatherState::kNone;
    }
    if (++g.stormCounter >= kStormPeriod) {
        g.stormCounter = 0;
        if (g.state == WeatherState::kRain) {
            // Every 90 frames of rain, r is 0 to 99: 0 to 19 flashes lightning, 91 to 99 thunders,
            // and the rest does nothing.
            const int32_t r = randomBelow(100);
            if (r < 20) lightning();
            if (r > 90) thunder();
        }
    }
    // The wind is stepped before the particles move, so they move with this frame's wind.
    stepGust();
    moveParticles();
}

void Stop()
{
    g.state = WeatherState::kNone;
    // The state is set first, then each live particle's gump is deleted through the services.
    deleteAllParticles();
}

void Reset()
{
    // Stop runs first because clearing the state would drop the handles the particles need for
    // deleting.
    Stop();
    g = WeatherState{};
}

void Shift(int32_t dx, int32_t dy)
{
    for (WeatherParticle& p : g.particles) {
        if (p.handle < 0) continue;
        p.x += dx;
        p.y += dy;
        // Only live slots are moved; their life and speed are left as they were.
        WeatherManager::weatherServicesSlot().get().MoveParticle(p.handle, p.x, p.y);
    }
}

const WeatherState& State()
{
    return g;
}

} // namespace WeatherManager
