/** @file Secure trading, vendor buy and sell lists, purchase results and the skill list applied to the world, the game state and the windows. */
#pragma once

#include "client/net/packets_trade.h"

#include <vector>

/** Puts the handlers of these packets into the dispatch table. */
void InstallTradeHandlers();

/**
 * A trade with a known partner: an ignored partner gets the cancel. The trade window is not
 * built: opening, closing and updating it do nothing yet.
 */
void ApplySecureTrade(const SecureTradePacket& p);
/** The vendor container's items take the prices and texts in order; the rest lose theirs. */
void ApplyBuyList(const BuyListPacket& p);
/** The sell window is not built: nothing happens yet (it shows SellWindowRecords). */
void ApplySellList(const SellListPacket& p);
/** The shop windows are not built: nothing happens yet. */
void ApplyBuyResult(const BuyResultPacket& p);
/** Names and the player's own rows go into the skill tables; another character's list changes nothing. */
void ApplySkills(const SkillsPacket& p);

/**
 * The sell list's records as the sell window shows them: a graphic the art table remaps shows
 * as its first alternate, and takes the table's number as its hue when it has none.
 */
std::vector<SellRecord> SellWindowRecords(const SellListPacket& p);
