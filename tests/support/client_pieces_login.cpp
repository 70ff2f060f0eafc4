/** @file The login screens' piece of the client as the wiring installs it. */
#include "tests/support/client_pieces.h"

#include "client/gumps/framework/message_gumps.h"
#include "client/gumps/login/login_flow.h"

namespace testsupport {

void InstallLoginScreens(bool on)
{
    messageGumpOkSlot().install(on ? &LoginMessageGumpOk() : nullptr);
}

} // namespace testsupport
