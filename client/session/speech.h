/** @file Speech from the server applied to the speech display: 8-bit and Unicode speech and the numbered messages. */
#pragma once

#include "client/net/packets_speech.h"

void ApplySpeech(const SpeechPacket& p);
void ApplyUnicodeSpeech(const UnicodeSpeechPacket& p);
/** The numbered message filled with its arguments, in the user's language. */
void ApplyLocalizedMessage(const LocalizedMessagePacket& p);
/** As ApplyLocalizedMessage with the affix before or after the message; flags 2 and 3 speak as the system. */
void ApplyLocalizedMessageAffix(const LocalizedMessageAffixPacket& p);

/** Installs the speech handlers and the core's Unicode speech sender. */
void InstallSpeechHandlers();
