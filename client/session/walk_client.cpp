/** @file What the player's walk takes from the pointer and the sound, in the running client. */
#include "client/session/walk_client.h"

#include "client/gumps/framework/mouse_manager.h"
#include "client/media/sound_manager.h"

bool WalkClientOfTheMouseAndSound::PointerNearCenter()
{
    return MouseManager::IsNearCenter();
}

void WalkClientOfTheMouseAndSound::PlaySoundIfOn(int32_t sound)
{
    SoundManager::PlaySoundIfOn(sound, 0, 0);
}
