/** @file The framework's pieces of the client as the wiring installs them. */
#include "tests/support/client_pieces.h"

#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/message_gumps.h"
#include "client/gumps/framework/missile_gump.h"
#include "client/render/effects.h"

namespace testsupport {

void InstallMessageGumps(bool on)
{
    messageGumpMakerSlot().install(on ? &WaitingMessageGumps() : nullptr);
}

void InstallMissileGumps(bool on)
{
    effectMakerSlot().install(on ? &MissileGumps() : nullptr);
}

} // namespace testsupport
