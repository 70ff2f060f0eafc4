/** @file What the game-phase packet handlers ask of the windows and the renderer above the network. */
#pragma once

#include "client/core/service_slot.h"
#include "client/world/game_state.h"

#include <cstdint>
#include <string>
#include <vector>

/** The six values of a mobile's three bars. */
struct StatusPairs {
    uint16_t hits = 0, maxHits = 0, mana = 0, maxMana = 0, stamina = 0, maxStamina = 0;
};
/** Which pairs a packet carried: all three (0x2D) or one (0xA1, 0xA2, 0xA3). */
enum class StatusPairKind : uint8_t { All, Hits, Mana, Stamina };

};

/**
 * The windows as the handlers see them: status bars, target markers, the party and its chat,
 * pickers, books, boards, paperdolls, trade, shop and skill windows. The defaults do nothing and
 * answer "none", which is what the handlers need without windows (tools, tests). Objects are
 * named by serial, never by pointer. Main thread only.
 */
class GameWindowServices {
public:
    virtual ~GameWindowServices() = default;

    // Status bars and markers.
    /** Target markers following the mobile take its maximum and current hits. */
    virtual void UpdateTargetMarkers(uint32_t /*serial*/, uint16_t /*maxHits*/, uint16_t /*hits*/) {}
    virtual void CloseAllTargetMarkers() {}
    /** Status bars of the object copy the block; rename opens the name field; all four flags redraw. */
    virtual void ShowStatusBlock(const StatusBlock& /*block*/, bool /*rename*/) {}
    /** Shop windows of the player take the gold. */
    virtual void SetShopGold(uint16_t /*gold*/) {}
    /** The first status bar of the mobile takes the pairs and redraws what changed. */
    virtual void UpdateStatusBar(uint32_t /*serial*/, StatusPairKind /*kind*/, const StatusPairs& /*pairs*/) {}
    virtual void ShowCombatantMarker(uint32_t /*serial*/) {}
    /** The war and peace button follows the mode. */
    virtual void WarModeChanged(bool /*war*/) {}

    // The death screen.
    virtual void CloseClosableGumps() {}
    virtual void CloseModalMessage() {}
    virtual void CloseDragGump() {}
    /** Every overhead text of every object and every system text. */
    virtual void DeleteAllTexts() {}

};

/** The renderer's side of the handlers: the death fade. The defaults do nothing. */
class GameRenderServices {
public:
    virtual ~GameRenderServices() = default;
    /** The player died: the view darkens and shows "You are dead.". */
    virtual void StartDeathFade() {}
};

/** Each installer takes null to put back the defaults. */
void SetGameWindowServices(GameWindowServices* services);
/** The slot SetGameWindowServices installs into. */
ServiceSlot<GameWindowServices>& gameWindowServicesSlot();
GameWindowServices& gameWindows();
void SetGameRenderServices(GameRenderServices* services);
/** The slot SetGameRenderServices installs into. */
ServiceSlot<GameRenderServices>& gameRenderServicesSlot();
GameRenderServices& gameRender();
