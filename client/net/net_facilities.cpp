/** @file The network code's platform facilities and its hooks. */
#include "client/net/net_facilities.h"

#include "client/core/app.h"
#include "client/core/shared_functions.h"

namespace {

platform::HostResolver& systemResolver()
{
    // Made once; every NetFacilities that makeReal builds, including those made by a reset, points
    // at this same resolver.
    static std::unique_ptr<platform::HostResolver> resolver = platform::makeHostResolver();
    return *resolver;
}

NetFacilities makeReal()
{
    NetFacilities f;
    // Each lambda calls the platform factory anew, so every call gives a new socket.
    f.makeTcpSocket = [] { return platform::makeTcpSocket(); };
    f.makeUdpSocket = [] { return platform::makeUdpSocket(); };
    f.resolver = &systemResolver();
    return f;
}

} // namespace

NetFacilities& netFacilities()
{
    static NetFacilities facilities = makeReal();
    return facilities;
}

void ResetNetFacilities()
{
    // Replaces any installed fakes with real factories and the same system resolver.
    netFacilities() = makeReal();
}

void NetHost::DrawFrame()
{
    // Without an installed game tick, nothing is drawn.
    if (GameTickServices* tick = gameTickSlot().current())
        tick->DrawFrame();
}

void NetHost::SystemMessage(const char* text)
{
    sharedFunctions().ShowSystemText(text);
}

KZ_SERVICE_SLOT(NetHost, netHostSlot, "net host")

NetHost& netHost()
{
    return netHostSlot().get();
}
