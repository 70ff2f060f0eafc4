/** @file What the mobile windows (paperdoll, status bars, target markers, pointer arrow, party window) share with each other and the world. */
#pragma once

#include "client/world/world_services.h"

struct GumpOpenRequest;

/**
 * The status bar of a mobile (the paperdoll's status button): the open one is raised (the
 * player's minimized bar restored first), else the player's sheet or another mobile's small bar
 * is made; either way the mobile's status is asked for (0x34 type 4).
 */
void ShowStatusBarOf(CMobile& mobile);
/** Opens or raises the party window. */
void OpenPartyWindow();

/** The paperdoll of gump id 10 for the request's mobile; null for anything else. */
CGump* MakePaperdollForRequest(const GumpOpenRequest& request);
/** The full status bar of gump id 8 for the request's mobile; null for anything else. */
CGump* MakeStatusBarForRequest(const GumpOpenRequest& request);

/**
 * The mobile windows' side of the world's gump services: paperdolls redraw when a mobile's
 * equipment changes, and a mobile that turns grey loses its windows. Every other call goes on
 * to the services installed before (`next`).
 */
class MobileWindowWorldGumps final : public ForwardingWorldGumpServices {
public:
    void RefreshPaperdolls(CMobile& mobile) override;
    void DeleteGumpsOfMobile(CMobile& mobile) override;
};
