/** @file Server packet handlers of entering the world and world objects; the player's walk services. */
#pragma once

#include "client/core/service_slot.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class CMobile;

// ---- Globals the handlers write ---------------------------------------------------------------

/** The player's serial (login confirm). */
extern uint32_t PlayerSerial;
/** The four map-extent values of the login confirm and 0x76. */
extern uint16_t MapExtents[4];
/** The global light level (0x4F). */
extern uint8_t GlobalLightLevel;
/** While set, the stored global light level is 0. */
extern bool GlobalLightOverride;
/** Allows season 4 to be taken (the season itself is the seasonal art's SeasonValue). */
extern bool AllowSeasonFour;
/** Cleared by 0x28, 0x29 and by 0x1D for the object the player's first equipment reference points to. */
extern int32_t SharedReferenceFlag;
/** The world was entered (login confirm on the active connection). */
extern bool WorldEntered;

int32_t GetFeatureFlag();
void SetFeatureFlag(int32_t flag);

/**
 * What the world handlers ask of the game screen. The game gumps and the renderer install theirs;
 * the defaults do nothing. Main thread only.
 */
class GameScreenServices {
public:
    virtual ~GameScreenServices() = default;
    /** Title of the main window after the login confirm. */
    virtual void SetTitle(const char* text);
    /** The light level changed (the light code is told and the view redrawn). */
    virtual void LightChanged(int32_t /*level*/) {}
    /** A mobile's status flags changed (its status gumps refresh). */
    virtual void StatusFlagsChanged(CMobile& /*mobile*/) {}
    /** The status gump of the mobile is open (0x78 then asks for its status). */
    virtual bool StatusGumpOpen(uint32_t /*serial*/) { return false; }
    /** A help text window for an object at the pointer (0xB7). */
    virtual void ShowHelpText(uint32_t /*serial*/, const std::u16string& /*text*/) {}
    /** The pointer arrow (0xBA). */
    virtual void PointerArrow(bool /*show*/, uint16_t /*x*/, uint16_t /*y*/) {}
    /** The map item gump of a map object (0x90). */
    virtual void OpenMapGump(uint32_t /*serial*/, const uint16_t /*values*/[7]) {}
    /** A container's gump redraws after its contents arrived (0x3C). */
    virtual void ContainerContentsArrived(uint32_t /*serial*/) {}
};
void SetGameScreenServices(GameScreenServices* services);
/** The slot SetGameScreenServices installs into. */
ServiceSlot<GameScreenServices>& gameScreenServicesSlot();
GameScreenServices& gameScreen();

// ---- Handlers and installation ----------------------------------------------------------------

void HandleObjectInfo(const uint8_t* packet, size_t length);      // 0x1A
void HandleLoginConfirm(const uint8_t* packet, size_t length);    // 0x1B
void HandleDeleteObject(const uint8_t* packet, size_t length);    // 0x1D
void HandlePlayerUpdate(const uint8_t* packet, size_t length);    // 0x20
void HandleMoveReject(const uint8_t* packet, size_t length);      // 0x21
void HandleMoveAck(const uint8_t* packet, size_t length);         // 0x22
void HandleOpenContainer(const uint8_t* packet, size_t length);   // 0x24
void HandleContainerItem(const uint8_t* packet, size_t length);   // 0x25
void HandlePickUpRejected(const uint8_t* packet, size_t length);  // 0x27
void HandleGroup(const uint8_t* packet, size_t length);           // 0x39
void HandleContainerContents(const uint8_t* packet, size_t length); // 0x3C
void HandleGlobalLight(const uint8_t* packet, size_t length);     // 0x4F
void HandleId76(const uint8_t* packet, size_t length);            // 0x76
void HandleMobileMoving(const uint8_t* packet, size_t length);    // 0x77
void HandleMobileIncoming(const uint8_t* packet, size_t length);  // 0x78
void HandleCorpseEquipment(const uint8_t* packet, size_t length); // 0x89
void HandleMapDetails(const uint8_t* packet, size_t length);      // 0x90
void HandleMovePlayer(const uint8_t* packet, size_t length);      // 0x97
void HandleHelpText(const uint8_t* packet, size_t length);        // 0xB7
void HandleFeatureFlags(const uint8_t* packet, size_t length);    // 0xB9
void HandlePointerArrow(const uint8_t* packet, size_t length);    // 0xBA
void HandleSeason(const uint8_t* packet, size_t length);          // 0xBC
void HandleClientVersion(const uint8_t* packet, size_t length);   // 0xBD
void HandleVersionQuery(const uint8_t* packet, size_t length);    // 0xBE
void HandleIdC4(const uint8_t* packet, size_t length);            // 0xC4

/**
 * What the player's walk takes from above the network: whether the pointer lies inside the walk
 * ellipse around the view centre (a step asked with run -1, or one the server walks, runs when it
 * does not) and the fall sound played when sound is on. The wiring installs them; by default the
 * pointer counts as near and no fall sound plays. Main thread only.
 */
class WalkClient {
public:
    virtual ~WalkClient() = default;
    virtual bool PointerNearCenter() { return true; }
    virtual void PlaySoundIfOn(int32_t /*sound*/) {}
};
ServiceSlot<WalkClient>& walkClientSlot();

/** Installs the world handlers and the player's walk services. */
void InstallWorldHandlers();
/** Forgets the globals above (tests; a new login). */
void ResetWorldHandlerState();
