/** @file What entering the world leaves behind for the rest of the client. */
#include "client/world/world_entry.h"

#include "client/data/seasonal_art.h"

bool AllowSeasonFour = false;

WorldEntryState& WorldEntry()
{
    static WorldEntryState state;
    return state;
}

int32_t GetFeatureFlag()
{
    return WorldEntry().featureFlag;
}

void SetFeatureFlag(int32_t flag)
{
    WorldEntry().featureFlag = flag;
}

void ResetWorldEntryState()
{
    WorldEntry() = WorldEntryState{};
    SeasonValue = 0;
}
