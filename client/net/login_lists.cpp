/** @file The login screens' slot. */
#include "client/net/login_lists.h"

// The slot SetLoginScreenServices fills and loginScreens reads.
KZ_SERVICE_SLOT(LoginScreenServices, loginScreenServicesSlot, "login screens")

void SetLoginScreenServices(LoginScreenServices* services)
{
    loginScreenServicesSlot().install(services);
}

LoginScreenServices& loginScreens()
{
    return loginScreenServicesSlot().get();
}
