/** @file Secure trading, vendor buy and sell lists, purchase results and the skill list applied to the world, the game state and the windows. */
#pragma once

#include "client/net/packets_trade.h"

#include <vector>

/** Puts the handlers of these packets into the dispatch table. */
void InstallTradeHandlers();

/**
 * A trade with a known partner opens its window (an ignored partner gets the cancel instead);
 * action 1 closes the window of the trade container named, action 2 shows its accept states.
 */
void ApplySecureTrade(const SecureTradePacket& p);
/** The vendor container's items take the prices and texts in order; the rest lose theirs. */
void ApplyBuyList(const BuyListPacket& p);
/** A known vendor mobile's sell list opens the sell window (with SellWindowRecords). */
void ApplySellList(const SellListPacket& p);
/** Flag 0 closes the vendor's shop windows, flag 1 empties their bills; other flags change nothing. */
void ApplyBuyResult(const BuyResultPacket& p);
/** Names and the player's own rows go into the skill tables; another character's list changes nothing. */
void ApplySkills(const SkillsPacket& p);

/**
 * The sell list's records as the sell window shows them: a graphic the art table remaps shows
 * as its first alternate, and takes the table's number as its hue when it has none.
 */
std::vector<SellRecord> SellWindowRecords(const SellListPacket& p);
