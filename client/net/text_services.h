/** @file What the world and login handlers still ask of the text display: system lines and speech over objects. */
#pragma once

#include "client/core/service_slot.h"

#include <cstdint>
#include <string>

class CObj;

/** How speech shows over an object. */
enum class SpeechKind { Say, Bark, Persistent };

/**
 * The text display as the world and login handlers see it. The speech display of the game
 * gumps installs its own (ShowSystemLine, SpeakOverObject); the defaults send a system line to
 * the core's system text and drop the rest. Main thread only.
 */
class NetTextServices {
public:
    virtual ~NetTextServices() = default;
    /** A system line in the game screen (8-bit text). */
    virtual void SystemLine(const char* text, int32_t hue, int32_t font);
    /** Speech over an object, in the language given (three letters; null when unknown). */
    virtual void SpeakOver(CObj& /*object*/, const std::u16string& /*text*/, int32_t /*hue*/, int32_t /*font*/,
                           SpeechKind /*kind*/, const char* /*language*/ = nullptr)
    {
    }
};
void SetNetTextServices(NetTextServices* services);
/** The slot SetNetTextServices installs into. */
ServiceSlot<NetTextServices>& netTextServicesSlot();
NetTextServices& netText();
