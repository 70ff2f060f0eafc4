/** @file The ways a session ends or switches, one list for every check that runs over them: a new way fails each check until it has a row there. */
#pragma once

#include <string>
#include <vector>

namespace testsupport {

/** How a session ends, or how the player leaves the shard played for another. */
enum class SessionTransition {
    /** The log-out the player asks for (the paperdoll's quit, then yes). */
    LogOut,
    /** The run's end: the main window closed. */
    Exit,
    /** A fatal report while a click is handled: the process ends from inside the input event. */
    FatalReport,
    /** A termination signal: the process closes its window as the close button does. */
    TerminationSignal,
    /** The X display goes away: the process closes its window as the close button does. */
    LostDisplay,
    /** The shard's connection goes away; the notice's OK goes back to the main menu. */
    LostConnection,
    /** The shard refuses the login in the world; the notice's OK goes back to the main menu. */
    ReturnToMainMenu,
    /** A second shard opened beside the one played (`.con`), then switched to (`.sw`). */
    ShardSwitch,
    /** The shard played goes away while a second one opened beside it stands: the world goes on there. */
    ShardLoss,
    /** The player dies, then logs out as a ghost. */
    DeathThenLogOut,
    Count,
};

/** Every transition, in the order above. */
inline std::vector<SessionTransition> EverySessionTransition()
{
    std::vector<SessionTransition> all;
    for (int t = 0; t < static_cast<int>(SessionTransition::Count); ++t)
        all.push_back(static_cast<SessionTransition>(t));
    return all;
}

/** A transition's name, for test names and messages. */
inline std::string SessionTransitionName(SessionTransition transition)
{
    switch (transition) {
    case SessionTransition::LogOut: return "LogOut";
    case SessionTransition::Exit: return "Exit";
    case SessionTransition::FatalReport: return "FatalReport";
    case SessionTransition::TerminationSignal: return "TerminationSignal";
    case SessionTransition::LostDisplay: return "LostDisplay";
    case SessionTransition::LostConnection: return "LostConnection";
    case SessionTransition::ReturnToMainMenu: return "ReturnToMainMenu";
    case SessionTransition::ShardSwitch: return "ShardSwitch";
    case SessionTransition::ShardLoss: return "ShardLoss";
    case SessionTransition::DeathThenLogOut: return "DeathThenLogOut";
    case SessionTransition::Count: break;
    }
    return "?";
}

} // namespace testsupport
