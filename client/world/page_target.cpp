/** @file The page target. */
#include "client/world/page_target.h"

uint32_t PageQueueSelectedSerial = kNoPageTarget;
