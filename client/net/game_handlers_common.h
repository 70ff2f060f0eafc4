/** @file Shared pieces of the game-phase handlers: sending an answer, dropping a packet, texts cut to their slots, object look-ups. */
#pragma once

#include "client/core/byte_reader.h"
#include "client/net/packet_buffer.h"
#include "client/net/packet_fields.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CDynamicObj;
class CMobile;

namespace gamepackets {

/**
 * The payload reader of a received packet; a reader that fails at once for a fixed-length id
 * shorter than its table length or a variable one without its length bytes (the framer never
 * cuts one, but a handler never trusts that).
 */
ByteReader payload(const uint8_t* packet, size_t length);
/** One log line for a packet the handler cannot use. */
void drop(const uint8_t* packet, size_t length, const char* why);


CDynamicObj* findObject(uint32_t serial);
/** The object when it is a mobile, else null. */
CMobile* findMobile(uint32_t serial);
bool isPlayerSerial(uint32_t serial);

} // namespace gamepackets
