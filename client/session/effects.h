/** @file The effect, sound and environment packets applied: effects, sounds and music, personal light, weather, the game clock and effect sequences. */
#pragma once

#include "client/net/packets_effects.h"

/** Puts the handlers of these packets into the dispatch table. */
void InstallEffectHandlers();

void ApplyGraphicEffect(const EffectPacket& p);
/** 0xC0: every graphic makes an effect. */
void ApplyHuedEffect(const EffectPacket& p);
/** 0xC7: graphics 0 and 1 make no effect. */
void ApplyParticleEffect(const EffectPacket& p);
void ApplyItemMove(const EffectPacket& p);
void ApplyPlaySound(const PlaySoundPacket& p);
void ApplyPlayMusic(const PlayMusicPacket& p);
void ApplyPersonalLight(const PersonalLightPacket& p);
void ApplyWeather(const WeatherPacket& p);
void ApplyGameTime(const GameTimePacket& p);
void ApplySequence(const SequencePacket& p);
