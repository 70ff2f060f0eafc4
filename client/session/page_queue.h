/** @file The page queue packets applied: the queue count, and a call shown in the page details window. */
#pragma once

#include "client/net/packets_page_queue.h"

/** Puts the handlers of 0xCB and 0xC3 into the dispatch table. */
void InstallPageQueueHandlers();

/** The count as one system line (hue 33, font 3). */
void ApplyPageQueueCount(const PageQueueCountPacket& p);
/**
 * A call: -1 says the queue holds nothing for the game master. Otherwise the details window shows
 * it and it becomes the current call. A call of another shard (flag 0) takes the player there when
 * a connection to that shard is open ("=tp" to a random spot of the gate area) or says that none
 * is; any other call makes the customer's mobile the page target.
 */
void ApplyPageQueueCall(const PageQueueCallPacket& p);
