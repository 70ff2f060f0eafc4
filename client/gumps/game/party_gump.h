/** @file The party manifest window: the ten members with tell and kick buttons, add, leave or disband, and the loot permission. */
#pragma once

#include "client/gumps/framework/draggable_gump.h"

#include <array>

class CButtonGump;
class CToggleControlGump;

/**
 * The single party window. It reads the party table (Game().party) when it draws, so the party
 * packets only tell it to rebuild the leader's buttons (RefreshPartyGump). Tell buttons put
 * "n " in the typed line in party mode; the leader kicks members and adds new ones (the server
 * asks whom); leave (disband for the leader) sends the player's own serial; okay sends the loot
 * permission when it changed. Main thread only.
 */
class PartyGump : public CDraggableGump {
public:
    enum Button { kTell = 10, kKick = 20, kAdd = 50, kMessage = 60, kLeave = 70, kCancel = 98, kOkay = 99 };
    static constexpr int kAreaWidth = 450, kAreaHeight = 480;

    PartyGump();
    ~PartyGump() override;

    /** The leader's kick and add buttons follow the leader flag; the rows are drawn again. */
    void Rebuild();
    /** Draws the background, rows and texts now (Draw does when marked). */
    void Redraw();
    CButtonGump* button(int id) const;
    CToggleControlGump* lootToggle() const { return loot_; }

    void Draw(const GumpCanvas& canvas) override;
    bool HitTest(int x, int y) override;
    void HandleButtonPress(int buttonId) override;
    GumpTraits Traits() const override { return {GumpKind::Party}; }

private:
    CButtonGump* addButton(int id, int x, int y, int normal, int pressed, int hover);
    void removeButton(int id);
    bool dirty_ = true;
    bool leaderShown_ = false;
    uint8_t shownLoot_ = 0;
    std::array<CButtonGump*, 100> buttons_{};
    CToggleControlGump* loot_ = nullptr;
};

/** Raises the party window, or opens it (its loot box starts from the remembered permission). */
PartyGump* OpenPartyGump();
/** The party window, or null. */
PartyGump* FindPartyGump();
/** The party table changed: the open window rebuilds its leader's buttons and rows. */
void RefreshPartyGump();
/**
 * A member list arrived (0xBF 6, operation 1): members whose mobile is known and has no bar get a
 * small bar, in two columns at the screen's left (five a column); an open bar of a member is
 * drawn again as a party bar.
 */
void ShowPartyMemberBars();
