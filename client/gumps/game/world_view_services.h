/** @file The in-game windows as the world sees them, and the start-up and world entry of the world view. */
#pragma once

#include "client/gumps/framework/mouse_manager.h"
#include "client/world/world_services.h"

#include <functional>

/**
 * The world view's side of the world's gump services: it keeps its pressed and tracked objects by
 * serial and forgets them with the object. Every call is also passed on to the services installed
 * before it, so the other game windows keep theirs whatever the order of installation.
 */
class GameWorldGumps final : public ForwardingWorldGumpServices {
public:
    bool IsPartyMember(uint32_t serial) override;
    void ForgetObject(CDynamicObj& object) override;
    void BringToFront(CGump* gump) override;
    void ClearPendingObject() override;
    /** A scroll used: the targeted command "scroll" of its type. */
    void StartScrollTarget(int32_t type) override;
    /** A notice of the world (a mobile followed out of reach) as a system text. */
    void ShowSystemMessage(const char* text) override;
};

/** The world view's part of the world's window services (the wiring chains it over the ones installed before). */
GameWorldGumps& WorldViewGumps();
/** The world view's questions are the framework's yes/no gump; exactly one answer runs when pressed, and it closes the gump. */
void AskYesNoInGump(const char* question, std::function<void()> yes, std::function<void()> no);
/** Makes the world view, once, at the back of the gump list. Main thread only. */
void OpenWorldView();
/** The world was entered: the game area is shown and set (nothing without the world view). */
void EnterWorldView();
