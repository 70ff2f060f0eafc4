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
 * Whether the window a packet asks for may open: false once as many windows are open as there
 * may be (CGumpManager::kMaxWindows), the packet then passed over and the refusal logged.
 */
bool roomForWindow(const char* what);

} // namespace gamepackets
