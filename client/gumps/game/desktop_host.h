/** @file The desktop's player, as the world has it: the desktop host of the running client. */
#pragma once

#include "client/gumps/framework/desktop.h"

#include <cstdint>

/** The desktop's player, as the world has it: the desktop is saved and restored for the player's own serial. */
class DesktopHostOfTheWorld final : public DesktopHost {
public:
    uint32_t PlayerSerial() override;
    bool PlayerIsGhost() override;
    uint32_t BackpackSerial() override;
    bool ObjectExists(uint32_t serial) override;
    bool InPossessions(uint32_t serial) override;
    int NestingDepth(uint32_t serial) override;
    int CharacterSlot() override;
    void OpenStatusBar(int x, int y, bool minimized) override;
    void OpenSpellIcon(int x, int y, int spell) override;
    void OpenFightingStyle(int x, int y, bool minimized) override;
    bool Describe(CGump* gump, DesktopRecord& record) override;
    bool ChatWindowOpen() override;
    void OpenWebPageWindow() override;
    // The desktop's mailbox record and the "Mail" macro.
    void OpenMailboxWindow() override;
    bool MessageConnected() override;
    void OpenSkillWindowWhenListArrives() override;
    void RestoreRelated() override;
    void SaveRelated() override;
    bool WorldOfTheNamedCharacter() override;
};
