/** @file What the world-entry handler still asks of the login screens. */
#pragma once

#include "client/core/service_slot.h"

/**
 * The login screens as the login confirm sees them: the login screens install theirs; until then
 * (and in tests without screens) the call does nothing.
 */
class LoginScreenServices {
public:
    virtual ~LoginScreenServices() = default;
    /** The world was entered: the login-phase gumps close. */
    virtual void EnteredWorld() {}
};
void SetLoginScreenServices(LoginScreenServices* services);
/** The slot SetLoginScreenServices installs into. */
ServiceSlot<LoginScreenServices>& loginScreenServicesSlot();
LoginScreenServices& loginScreens();
