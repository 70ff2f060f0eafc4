/** @file What settings do beyond the data readers, in the running client. */
#pragma once

#include "client/data/data_config.h"

#include <cstdint>

/** What settings do beyond the data readers: the play area, the see-through circle, volumes, host names. */
class ClientConfigEffects final : public kzdata::DataConfigEffects {
public:
    void SetPlaySize(int width, int height) override;
    void SetCircleRadius(int radius) override;
    void SetCircleCenter(int x, int y) override;
    void CenterCircle() override;
    void SoundSetVolume(int volume) override;
    void MusicSetVolume(int volume) override;
    int ResolveHost(const char* host, uint32_t* addresses, int capacity) override;
    // The popup help, tool tip and party colour settings are read where they are used: no copy to renew.
    void LiveSettingsChanged() override {}
    /** The character's settings were read again after the login: the display follows them. */
    void RefreshDisplayAfterReload() override;
};
