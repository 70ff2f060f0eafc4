/** @file The speech display of the game screen: the text manager's system texts, speech from the server and the world's overhead texts shown as bark gumps, and the typed line shown in its gump. */
#pragma once

#include "client/core/unicode_string.h"

#include <cstdint>
#include <map>
#include <string>

class CGump;
class SystemBarkMaker;
class CObj;
class InputLineDisplay;
class OverheadMessageServices;

/** How speech shows over an object. */
enum class SpeechKind { Say, Bark, Persistent };

/** The last speaker: its name and the source kind (1 system line, 2 object speech or bark, 3 speech of type 6). */
struct LastSpeakerRecord {
    std::string name;
    int32_t kind = 0;

    bool operator==(const LastSpeakerRecord&) const = default;
};

/** Speech waiting for its translation: shown over its speaker when the answer comes, if the speaker is still there. */
struct PendingTranslation {
    uint32_t serial = 0;
    uint16_t hue = 0;
    uint16_t font = 0;

    bool operator==(const PendingTranslation&) const = default;
};

/** What the speech of one session leaves: the last speaker and the speech waiting for its translation, by request value. */
struct SpeechDisplayState {
    LastSpeakerRecord lastSpeaker;
    std::map<int32_t, PendingTranslation> pendingTranslations;

    bool operator==(const SpeechDisplayState&) const = default;
    /** No speaker and nothing waiting: as at start-up. */
    bool IsFresh() const { return *this == SpeechDisplayState{}; }
};
SpeechDisplayState& SpeechDisplay();

/** Forgets the last speaker and the speech waiting for its translation (a log-out; tests). */
void ResetSpeechState();

/** A system line of 8-bit text in the game screen. */
void ShowSystemLine(const char* text, int32_t hue, int32_t font);
/**
 * Speech over an object: its earlier texts go and the journal names the speaker (the last speaker); a
 * label (the last speaker of kind 3) belongs to the open gump of the item's container.
 */
void SpeakOverObject(CObj& object, const std::u16string& text, int32_t hue, int32_t font, SpeechKind kind,
                     const char* language = nullptr);

/** A system line of UTF-16 text; records the last speaker as kind 1. */
void AddSystemUnicodeText(uint16_t hue, uint16_t font, const std::u16string& text, const char* language);
/**
 * Unicode speech (0xAE, 0xC1, 0xCC) by its type: over its speaker, as a system line when the
 * speaker is not there, not at all for types 1, 5 and 10 on or an ignored speaker. Speech of
 * another language goes to the translation helper first when it is on.
 */
void DisplayUnicodeSpeech(uint32_t serial, uint16_t graphic, uint8_t type, uint16_t hue, uint16_t font,
                          const char* language, const std::string& name, const std::u16string& text);
/** 8-bit speech (0x1C) by its type: type 1 as a named system line, 10 persistent over its speaker. */
void DisplaySpeech(uint32_t serial, uint16_t graphic, uint8_t type, uint16_t hue, uint16_t font,
                   const std::string& name, const std::string& text);

/** The text manager's system texts shown as bark gumps. */
SystemBarkMaker& SystemBarkGumpMaker();
/** The world's overhead messages shown as bark gumps over their objects. */
OverheadMessageServices& SpeechOverheadMessages();
/** The typed input line shown in its gump. */
InputLineDisplay& SpeechInputLineDisplay();
/** A notice line of the game screen (the speech queue's "wait" notice, network messages). */
void ShowSystemNotice(const std::string& text);

/**
 * The translation helper's answer to a clicked text: shown in hue 53 over the object whose
 * serial the request carried as its value, when that object is still there.
 */
void ShowClickedTranslation(void* userData, int32_t serial, const WideChar* prefix, const WideChar* text);
