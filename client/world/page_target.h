/** @file The page target: the customer of the page-queue call a game master works on, marked in the world drawing. */
#pragma once

#include <cstdint>

/** No page target. */
inline constexpr uint32_t kNoPageTarget = 0xFFFFFFFF;

/** The serial of the customer's mobile picked in the page queue, kNoPageTarget when none; the page-queue handlers write it. */
extern uint32_t PageQueueSelectedSerial;
