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

} // namespace gamepackets
