/** @file The session's pieces of the client as the wiring installs them. */
#include "tests/support/client_pieces.h"

#include "client/session/walk_services.h"
#include "client/world/walk.h"
#include "client/world/world_services.h"

namespace testsupport {

void InstallWalkServices(bool on)
{
    Walk::SetServices(on ? &ConnectionWalkServices() : nullptr);
    SetWorldNetServices(on ? &ConnectionWorldRequests() : nullptr);
}

} // namespace testsupport
