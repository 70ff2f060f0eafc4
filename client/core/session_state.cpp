/** @file The list of the session's owned parts and the resets over it. */
#include "client/core/session_state.h"

#include <utility>

namespace {

// Function-local static, so the list exists whenever first reached, even during static start-up.
// Until InstallSessionState runs, it is empty and the resets do nothing.
std::vector<SessionStatePart>& parts()
{
    static std::vector<SessionStatePart> list;
    return list;
}

} // namespace

void InstallSessionState(std::vector<SessionStatePart> list)
{
    // Replaces the whole list; parts from an earlier call are dropped, not merged.
    parts() = std::move(list);
}

const std::vector<SessionStatePart>& InstalledSessionState()
{
    return parts();
}

void ResetSession()
{
    for (const SessionStatePart& part : parts())
        if (part.reset != nullptr)
            part.reset();
}

void DropSessionWorld()
{
    for (const SessionStatePart& part : parts())
        if (part.dropWorld != nullptr)
            part.dropWorld();
}

std::vector<std::string> StaleSessionState()
{
    std::vector<std::string> stale;
    // A part without isFresh is never reported as stale.
    for (const SessionStatePart& part : parts())
        if (part.isFresh != nullptr && !part.isFresh())
            stale.emplace_back(part.name);
    return stale;
}
