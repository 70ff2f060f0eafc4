/** @file The effect, sound and environment packets applied. */
#include "client/session/effects.h"
#include "client/session/apply_common.h"

#include "client/core/effect_services.h"
#include "client/core/gump_services.h"
#include "client/core/media_services.h"
#include "client/data/def_tables.h"
#include "client/data/map_manager.h"
#include "client/net/packet_table.h"
#include "client/world/game_state.h"
#include "client/world/object_manager.h"
#include "client/world/weather_manager.h"

using gamepackets::findMobile;

namespace {

// The highest sound number played. A sound whose remapped number is past it is dropped before it
// is played or recorded.
constexpr uint16_t kLastSound = 1146;

/** A serial that names no mobile turns the effect's end into the packet's location. */
uint32_t mobileOrNone(uint32_t serial)
{
    return serial != 0 && findMobile(serial) != nullptr ? serial : 0;
}

// Copies the packet's effect and drops any end serial that names no known mobile. It then moves
// both points through HeldCell, relative to the map centre. All four effect appliers go through
// it.
EffectRequest withMobiles(const EffectPacket& p)
{
    EffectRequest e = p.effect;
    e.sourceSerial = mobileOrNone(e.sourceSerial);
    e.targetSerial = mobileOrNone(e.targetSerial);
    // Places as the view holds them: past the world's seam they go on from the centre's side.
    const MapPoint source = MapManager::HeldCell(MapManager::CenterX, MapManager::CenterY, e.sourceX, e.sourceY);
    const MapPoint target = MapManager::HeldCell(MapManager::CenterX, MapManager::CenterY, e.targetX, e.targetY);
    e.sourceX = source.x;
    e.sourceY = source.y;
    e.targetX = target.x;
    e.targetY = target.y;
    return e;
}

} // namespace

void ApplyGraphicEffect(const EffectPacket& p)
{
    // The plain path: the basic creator gets the same adjusted request as the hued one.
    effectServices().CreateEffectBasic(withMobiles(p));
}

void ApplyHuedEffect(const EffectPacket& p)
{
    effectServices().CreateEffect(withMobiles(p));
}

void ApplyParticleEffect(const EffectPacket& p)
{
    // The test reads the graphic as sent, before withMobiles changes anything.
    if (p.effect.graphic >= 2)
        effectServices().CreateEffect(withMobiles(p));
}

void ApplyItemMove(const EffectPacket& p)
{
    effectServices().CreateMovingItemEffect(withMobiles(p));
}

void ApplyPlaySound(const PlaySoundPacket& p)
{
    // Mode 0 sets the loop sound at once, skipping the remap, the range check and sequence
    // recording.
    if (p.mode == 0) {
        soundManager().SetLoopSound(p.sound);
        return;
    }
    uint16_t sound = p.sound;
    const DefTable* remap = DefTables::Get(DEF_SOUND);
    // The remap comes before the range check. So a sound listed in the table is judged by its
    // alternate, not by the number sent.
    if (remap != nullptr && remap->Find(sound) != nullptr)
        sound = remap->PickAlternate(sound, 0);
    if (sound > kLastSound)
        return;
    // While a sequence records, the sound is stored with its place instead of being played now.
    if (effectServices().IsRecordingSequence()) {
        effectServices().RecordSound(sound, p.x, p.y, p.z);
        return;
    }
    soundManager().PlaySoundAt(sound, p.x, p.y, p.z);
}

void ApplyPlayMusic(const PlayMusicPacket& p)
{
    musicManager().PlaySong(p.song, 1, 0);
}

void ApplyPersonalLight(const PersonalLightPacket& p)
{
    // A serial naming no known mobile leaves the packet with no effect.
    if (CMobile* mobile = findMobile(p.serial))
        mobile->SetPersonalLight(p.level);
}

void ApplyWeather(const WeatherPacket& p)
{
    WeatherManager::HandleWeather(p.type, p.count, p.temperature);
}

void ApplyGameTime(const GameTimePacket& p)
{
    GameState& g = Game();
    g.hour = p.hour;
    g.minute = p.minute;
    g.second = p.second;
}

void ApplySequence(const SequencePacket& p)
{
    // Each misplaced start or stop is told in a window of its own.
    if (p.value == 0) {
        // Value 0 starts recording and any other value stops it with that value. roomForWindow is
        // asked only after the start or stop has returned false.
        if (!effectServices().StartSequenceRecording() && gamepackets::roomForWindow("a sequence notice"))
            gumpManager().ShowMessageGump("already sequencing!", nullptr, 0, 0, 0);
        return;
    }
    if (!effectServices().StopSequenceRecording(p.value) && gamepackets::roomForWindow("a sequence notice"))
        gumpManager().ShowMessageGump("not sequencing!", nullptr, 0, 0, 0);
}

void InstallEffectHandlers()
{
    // Binds each packet id to its decoder and its applier. The four effect ids share EffectPacket
    // but each has its own decoder.
    SetPacketHandler<DecodeItemMove, ApplyItemMove>(PKT_Id23);
    SetPacketHandler<DecodeGraphicEffect, ApplyGraphicEffect>(PKT_GraphicEffect);
    SetPacketHandler<DecodeHuedEffect, ApplyHuedEffect>(PKT_HuedEffect);
    SetPacketHandler<DecodeParticleEffect, ApplyParticleEffect>(PKT_ExtendedEffect);
    SetPacketHandler<DecodePlaySound, ApplyPlaySound>(PKT_PlaySound);
    SetPacketHandler<DecodePlayMusic, ApplyPlayMusic>(PKT_PlayMusic);
    SetPacketHandler<DecodePersonalLight, ApplyPersonalLight>(PKT_PersonalLight);
    SetPacketHandler<DecodeWeather, ApplyWeather>(PKT_Weather);
    SetPacketHandler<DecodeGameTime, ApplyGameTime>(PKT_Id5B);
    SetPacketHandler<DecodeSequence, ApplySequence>(PKT_Sequence);
}
