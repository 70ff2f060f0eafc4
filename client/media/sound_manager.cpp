/** @file Sound effects: eight streamed channels, sounds placed in the world, and the looping background sound with its fades. */
#include "client/media/sound_manager.h"

#include "client/media/player_place.h"
#include "client/media/stream_buf.h"

#include "client/core/config_store.h"
#include "client/core/kz_report.h"
#include "client/data/def_tables.h"
#include "platform/message_box/message_box.h"
#include "platform/random/random.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>

namespace {

// Treated like 0 by SetLoopSound and Enable: a loop request for this number fades the old loop out
// and starts no channel.
constexpr int32_t kIdleSound = 0xffff;
// Each Update lowers the fading loop's level by this much and raises the current loop's level by
// the same amount, up to kLoopCeiling.
constexpr int32_t kFadeStep = 20;
// The distance in cells at which a placed sound reaches its quietest level (-2500 times its
// factor); the pan is full at twice this across.
constexpr float kHearingRange = 18.0f;

// Level -10000 with sound 0 and channel -1: Update's fade step skips a record like this because
// its sound is 0.
const SoundManager::LoopState kLoopAtRest{0, -1, -10000};

// The state every SoundManager function shares: current is the loop fading in or held at its
// ceiling, fading is the one fading out until it is stopped.
struct SoundState {
    platform::AudioDevice* device = nullptr;
    bool primary = false;
    uint8_t on = 0;
    int32_t volume = 255;
    // Empty until InitDirectSound fills all eight; shutdown empties them again.
    std::array<std::unique_ptr<CStreamBuf>, SoundManager::kChannels> channels;
    SoundManager::LoopState current{0, -1, SoundManager::kQuietest};
    SoundManager::LoopState fading = kLoopAtRest;
};

SoundState g_sound;

class CoreSoundServices final : public SoundServices {
public:
    // Sounds asked for here are placed at full volume factor, with no loop, no pitch variation and
    // no restart; z is ignored.
    void Update() override { SoundManager::Update(); }
    void Enable(int on) override { SoundManager::Enable(on); }
    void PlaySoundAt(int sound, int x, int y, int /*z*/) override
    {
        SoundManager::PlaySoundAt(sound, MapPoint{x, y}, 1.0f, 0, 0, 0);
    }
    void SetLoopSound(int sound) override { SoundManager::SetLoopSound(sound); }
};

// Acts as the range guard for its callers: null for an index outside 0..kChannels-1, an empty
// slot, or a channel whose buffer could not be made.
platform::AudioBuffer* bufferOf(int channel)
{
    if (channel < 0 || channel >= SoundManager::kChannels || g_sound.channels[static_cast<size_t>(channel)] == nullptr)
        return nullptr;
    return g_sound.channels[static_cast<size_t>(channel)]->buffer();
}

// Has no range check of its own, so it is only called after bufferOf has succeeded for the same
// index.
float masterOf(int channel)
{
    return g_sound.channels[static_cast<size_t>(channel)]->masterFactor;
}

/** Sets a channel's volume from a level on the -2500..0 scale. */
void setChannelLevel(int channel, int32_t level)
{
    if (platform::AudioBuffer* buffer = bufferOf(channel)) {
        // Stored so that a later rescale starts from this level and not from the already scaled
        // buffer volume.
        g_sound.channels[static_cast<size_t>(channel)]->requestedVolume = level;
        buffer->setVolume(CStreamBuf::ScaledVolume(level, masterOf(channel)));
    }
}

/**
 * Every channel gets the master factor volume / 255 and is scaled again from the volume its sound
 * asked for: the same master volume set twice changes nothing, and full volume restores it.
 */
void rescaleChannels()
{
    for (int i = 0; i < SoundManager::kChannels; ++i) {
        CStreamBuf* channel = g_sound.channels[static_cast<size_t>(i)].get();
        if (channel == nullptr || channel->buffer() == nullptr)
            continue;
        // For example, volume 128 gives a factor of about 0.502, and a requested -1000 becomes
        // -2500 x (1 - 0.6 x 0.502), which rounds to -1747.
        channel->masterFactor = static_cast<float>(g_sound.volume) / 255.0f;
        channel->buffer()->setVolume(CStreamBuf::ScaledVolume(channel->requestedVolume, channel->masterFactor));
    }
}

void startPrimary()
{
    // A failure is only reported in a box; callers carry on whether or not the primary buffer
    // started.
    const platform::AudioResult result = g_sound.device->startPrimary();
    if (result != platform::AudioResult::Ok)
        ReportDirectSoundError("Failed to start playing primary buffer", result, "");
}

/** Silences a channel for good: a stopped buffer would only be started again by its refill. */
void stopChannel(int channel)
{
    // The range check makes a loop record's channel -1 a no-op.
    if (channel >= 0 && channel < SoundManager::kChannels && g_sound.channels[static_cast<size_t>(channel)] != nullptr)
        g_sound.channels[static_cast<size_t>(channel)]->Stop();
}

class FootstepSounds final : public WorldSoundServices {
public:
    // Footsteps play at -1000 with up to 14% pitch variation, and restart 1 so a step takes a
    // fresh channel even while the same sound is still playing.
    void PlaySound(int32_t sound) override { SoundManager::PlaySound(sound, 0, -1000, 0, kStepVariation, 1); }
    void PlaySoundAt(int32_t sound, int32_t x, int32_t y) override
    {
        SoundManager::PlaySoundAt(sound, MapPoint{x, y}, 1.0f, 0, kStepVariation, 1);
    }
    bool FootstepsOn() override { return Footsteps != 0; }

private:
    static constexpr int32_t kStepVariation = 14;
};

} // namespace

// Gives an empty name for Ok and for any result not listed, so the box text then holds only the
// message and the extra text.
const char* DirectSoundErrorName(platform::AudioResult result)
{
    switch (result) {
    case platform::AudioResult::Generic: return "(DSERR_GENERIC)";
    case platform::AudioResult::InvalidParam: return "(DSERR_INVALIDPARAM)";
    case platform::AudioResult::InvalidCall: return "(DSERR_INVALIDCALL)";
    case platform::AudioResult::OutOfMemory: return "(DSERR_OUTOFMEMORY)";
    case platform::AudioResult::BadFormat: return "(DSERR_BADFORMAT)";
    case platform::AudioResult::NoDriver: return "(DSERR_NODRIVER)";
    case platform::AudioResult::BufferLost: return "(DSERR_BUFFERLOST)";
    case platform::AudioResult::Ok: break;
    }
    return "";
}

void ReportDirectSoundError(const char* message, platform::AudioResult result, const char* extra)
{
    // The parts are joined by single spaces, e.g. "Failed to start playing primary buffer
    // (DSERR_GENERIC) " when extra is empty.
    const std::string text = std::string(message) + " " + DirectSoundErrorName(result) + " " + extra;
    platform::showMessageBox("DirectSound Error", text);
}

namespace SoundManager {

// Resets the loop records and reads the Sound and SoundVol settings, with the volume clamped to
// 0..255; no channel exists until InitDirectSound runs.
void CSoundManager()
{
    KZReport::message("SoundManager::CSoundManager(): begin.\n");
    g_sound.current = LoopState{0, -1, kQuietest};
    g_sound.fading = kLoopAtRest;
    g_sound.on = Sound;
    g_sound.volume = std::clamp<int32_t>(SoundVol, 0, 255);
}

void InitDirectSound(platform::AudioDevice* device)
{
    g_sound.device = device;
    // With no device, primary stays false, so PlaySound returns -1 and Update does nothing.
    if (device == nullptr)
        return;
    g_sound.primary = true;
    for (auto& channel : g_sound.channels)
        channel = std::make_unique<CStreamBuf>(*device);
    // While sound is off, the master factor and the primary start wait for Enable(1).
    if (g_sound.on != 0) {
        rescaleChannels();
        startPrimary();
    }
}

void shutdown()
{
    // The channels are destroyed before the primary buffer stops; a second call only clears the
    // device again.
    if (g_sound.primary) {
        for (auto& channel : g_sound.channels)
            channel.reset();
        g_sound.device->stopPrimary();
    }
    g_sound.primary = false;
    g_sound.device = nullptr;
}

void SetVolume(int32_t volume)
{
    g_sound.volume = std::clamp<int32_t>(volume, 0, 255);
    // Without a primary buffer the volume is only stored; rescaleChannels applies it later, in
    // InitDirectSound or in Enable(1).
    if (g_sound.primary)
        rescaleChannels();
}

void Enable(int32_t on)
{
    g_sound.on = on != 0 ? 1 : 0;
    if (!g_sound.primary)
        return;
    if (on != 0) {
        rescaleChannels();
        startPrimary();
        LoopState& current = g_sound.current;
        // A loop that got no channel while sound was off, or whose PlaySound failed, gets another
        // try here at its current level.
        if (current.sound != 0 && current.sound != kIdleSound && current.channel == -1)
            current.channel = PlaySound(current.sound, 0, current.level, 1, 0, 0);
        return;
    }
    // Switching off ends the fade-out outright, and the current loop is set to kQuietest so it
    // fades in again once sound is back on.
    stopChannel(g_sound.fading.channel);
    g_sound.fading = kLoopAtRest;
    g_sound.current.level = kQuietest;
    // Paused, not ended: the refill starts every channel again once sound is back on.
    for (int i = 0; i < kChannels; ++i)
        if (platform::AudioBuffer* buffer = bufferOf(i))
            buffer->stop();
    // The primary buffer stops only after every channel buffer has stopped.
    g_sound.device->stopPrimary();
}

bool IsEnabled()
{
    return g_sound.on != 0;
}

int32_t PlaySound(int32_t sound, int32_t pan, int32_t volume, int32_t loop, int32_t pitchVariation, int32_t restart)
{
    // The sound number may be swapped for an alternate from the sound table before the range
    // check.
    if (const DefTable* table = DefTables::Get(DEF_SOUND))
        if (sound >= 0 && sound <= 0xffff && table->Find(static_cast<uint16_t>(sound)) != nullptr)
            sound = table->PickAlternate(static_cast<uint16_t>(sound), 0);
    // Returns -1 while sound is off, for a number outside 0..kSoundCount-1, or without a primary
    // buffer.
    if (g_sound.on == 0 || sound < 0 || sound >= kSoundCount || !g_sound.primary)
        return -1;
    // The same sound already playing keeps its channel; a looped request is not answered by the
    // sound playing once (that one ends, and the loop with it).
    if (restart == 0)
        for (int i = 0; i < kChannels; ++i) {
            const CStreamBuf* channel = g_sound.channels[static_cast<size_t>(i)].get();
            if (channel != nullptr && channel->soundNumber == static_cast<uint32_t>(sound) &&
                (loop == 0 || channel->loop != 0))
                return i;
        }

    // The first channel that has a buffer and is idle wins.
    int chosen = -1;
    for (int i = 0; i < kChannels && chosen < 0; ++i)
        if (bufferOf(i) != nullptr && g_sound.channels[static_cast<size_t>(i)]->soundNumber == CStreamBuf::kIdle)
            chosen = i;
    if (chosen < 0) {
        // The quietest channel, neither the looping sound's nor the one fading out (its fade
        // would end the new sound); the last of equally quiet ones.
        int32_t lowest = 0;
        // lowest starts at 0, so a channel playing at full volume can still be chosen; with <=,
        // ties go to the later index (levels -500, -1200, -1200 pick the third).
        for (int i = 0; i < kChannels; ++i) {
            platform::AudioBuffer* buffer = bufferOf(i);
            if (buffer == nullptr || i == g_sound.current.channel || i == g_sound.fading.channel)
                continue;
            int32_t level = 0;
            buffer->volume(level);
            if (level <= lowest) {
                lowest = level;
                chosen = i;
            }
        }
    }
    // -1 when every channel with a buffer belongs to a loop record.
    if (chosen < 0)
        return -1;

    int32_t offset = -1;
    int32_t length = 0;
    // An unknown sound, an absent one (offset -1) or a record no longer than its 40-byte header is
    // rejected before any channel is touched.
    if (!soundRecords().IndexRecord(sound, offset, length) || offset == -1 ||
        length <= static_cast<int32_t>(CStreamBuf::kRecordHeaderBytes))
        return -1;

    uint32_t frequency = 0;
    // The pitch moves by r% of 22048, r in 0..pitchVariation-1, up or down by chance; e.g. r 10
    // gives 22048 ± 2204, floored at the platform minimum. Frequency 0 keeps the buffer's own
    // rate.
    if (pitchVariation > 0) {
        const int r = platform::rand() % pitchVariation;
        int32_t delta = static_cast<int32_t>(r * 0.01 * CStreamBuf::kSampleRate);
        if (platform::rand() % 2 == 0)
            delta = -delta;
        frequency = static_cast<uint32_t>(
            std::max<int32_t>(static_cast<int32_t>(CStreamBuf::kSampleRate) + delta, platform::kAudioFrequencyMin));
    }
    // A record that cannot be had, or a setting the buffer refuses, starts nothing: no channel.
    if (!g_sound.channels[static_cast<size_t>(chosen)]->Play(sound, pan, volume, loop, frequency))
        return -1;
    return chosen;
}

int32_t PlaySoundAt(int32_t sound, MapPoint position, float volumeFactor, int32_t loop, int32_t pitchVariation,
                    int32_t restart)
{
    MapPoint player = position;
    // With no player, player stays at position, so the sound plays at full volume and centred.
    PlayerPlace(player);
    const float distance = static_cast<float>(MapManager::GetDistance(position, player));
    // For example, distance 9 with factor 1 gives 0.5 x -2500 = -1250; any distance of 18 or more
    // gives -2500 x factor.
    const int32_t volume = static_cast<int32_t>(std::min(distance / kHearingRange, 1.0f) * volumeFactor * -2500.0f);
    // Across the seam of the wrapping world the nearer way round is the side, as it is the distance.
    const MapPoint near = MapManager::NearerCell(player, position.x, position.y);
    // For example, player (10,10) and sound (19,10) give across 9, offset 9 / 36 = 0.25 and pan
    // 625.
    const float across = static_cast<float>((near.x - near.y) - (player.x - player.y));
    const float offset = std::clamp(across / 2.0f / kHearingRange, -1.0f, 1.0f);
    int32_t pan = static_cast<int32_t>(offset * 2500.0f);
    if (ReverseSpeakers != 0)
        pan = -pan;
    return PlaySound(sound, pan, volume, loop, pitchVariation, restart);
}

void PlaySoundIfOn(int32_t sound, int32_t pan, int32_t volume)
{
    if (g_sound.on != 0)
        PlaySound(sound, pan, volume, 0, 0, 0);
}

// Crossfades the looping background sound; repeating the current sound changes nothing.
void SetLoopSound(int32_t sound)
{
    LoopState& current = g_sound.current;
    LoopState& fading = g_sound.fading;
    if (sound == current.sound)
        return;
    // A sound still fading out is brought back from the level it has reached, and the loop it
    // replaces fades out in its place.
    if (sound == fading.sound && sound != 0 && sound != kIdleSound && fading.channel != -1) {
        std::swap(current, fading);
        return;
    }
    // The new loop starts at kQuietest and fades in through Update.
    fading = current;
    current = LoopState{sound, -1, kQuietest};
    if (sound == 0 || sound == kIdleSound)
        return;
    current.channel = PlaySound(sound, 0, kQuietest, 1, 0, 0);
    // When the new loop got the old one's channel (for example both -1), the fade record is
    // dropped so Update cannot lower or stop the new loop.
    if (current.channel == fading.channel)
        fading = kLoopAtRest;
}

void Update()
{
    if (g_sound.on == 0 || !g_sound.primary)
        return;
    // The channels are refilled before the fade levels move on.
    for (auto& channel : g_sound.channels)
        if (channel != nullptr)
            channel->Update();

    LoopState& fading = g_sound.fading;
    if (fading.sound != 0 && fading.channel != -1) {
        fading.level -= kFadeStep;
        if (fading.level > kQuietest) {
            setChannelLevel(fading.channel, fading.level);
        } else {
            // At kQuietest the channel is stopped outright, since a looping sound would otherwise
            // go on at that level.
            stopChannel(fading.channel);
            fading = kLoopAtRest;
        }
    }
    LoopState& current = g_sound.current;
    if (current.channel != -1) {
        // Rises by kFadeStep per Update until it holds at kLoopCeiling.
        current.level = std::min(current.level + kFadeStep, kLoopCeiling);
        setChannelLevel(current.channel, current.level);
    }
}

platform::AudioDevice* Device()
{
    return g_sound.device;
}

CStreamBuf* Channel(int index)
{
    if (index < 0 || index >= kChannels)
        return nullptr;
    return g_sound.channels[static_cast<size_t>(index)].get();
}

const LoopState& CurrentLoop()
{
    return g_sound.current;
}

const LoopState& FadingLoop()
{
    return g_sound.fading;
}

SoundServices& services()
{
    // One instance is created on first call and serves the rest of the run.
    static CoreSoundServices services;
    return services;
}

WorldSoundServices& worldSounds()
{
    static FootstepSounds sounds;
    return sounds;
}

} // namespace SoundManager
