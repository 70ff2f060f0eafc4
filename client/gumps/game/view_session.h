/** @file What the world view's windows keep of one session: the serial a warning asks about, the warning's wording and the weather's falling particles. */
#pragma once

#include <cstdint>
#include <map>

class CWeatherParticleGump;

/** One instance, main thread only. */
struct ViewSessionState {
    /** The mobile the open attack or criminal warning asks about (looked up again on Yes). */
    uint32_t warningSerial = 0;
    /** The rain drops and snow flakes shown, by the handle the weather knows them by. */
    std::map<int32_t, CWeatherParticleGump*> weatherParticles;
    /** The handle the next particle gets. */
    int32_t nextWeatherHandle = 0;
    /** The attack warning's wording: the old rules' until a mobile shows a highlight value of 100 or more. */
    bool oldNotorietyMode = true;

    bool operator==(const ViewSessionState&) const = default;
    bool IsFresh() const { return *this == ViewSessionState{}; }
};
ViewSessionState& ViewSession();

/**
 * Back to a fresh one: the weather shown stops as it does out of the world (its particle gumps
 * go with it) and no warning is remembered. Safe while the gump list runs on.
 */
void ResetViewSession();
