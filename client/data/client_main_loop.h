/** @file What the main loop of the running client calls between its passes. */
#pragma once

#include "client/core/main_loop.h"

#include <cstdint>

/** The main loop's passes: the translation link, the server connections and the message socket. */
class ClientMainLoop final : public MainLoopServices {
public:
    void AfterMessage() override;
    void PollConnections() override;
    void PollMessageSocket() override;
    uint32_t WaitSockets(platform::SocketWaitList& sockets) override;
};
