/** @file What the apply halves share: looking objects up by serial. */
#pragma once

#include <cstdint>

class CDynamicObj;
class CMobile;

namespace gamepackets {

CDynamicObj* findObject(uint32_t serial);
/** The object when it is a mobile, else null. */
CMobile* findMobile(uint32_t serial);
bool isPlayerSerial(uint32_t serial);
/**
 * Whether a window on this object answers the player himself: the player, his backpack, his
 * bank box or the object he used last.
 */
bool askedByPlayer(uint32_t serial);
/**
 * Whether the window a packet asks for may open: false once as many windows are open as there
 * may be (CGumpManager::kMaxWindows, past it the reserve of what the player asked for), the
 * packet then passed over and the refusal logged. A server that waits for the window's answer
 * is sent the answer its close would send.
 */
bool roomForWindow(const char* what, bool playersOwn = false);

} // namespace gamepackets
