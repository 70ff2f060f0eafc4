/** @file What the world view's windows keep of one session, and its reset. */
#include "client/gumps/game/view_session.h"

#include "client/gumps/game/weather_display.h"

ViewSessionState& ViewSession()
{
    static ViewSessionState s;
    return s;
}

void ResetViewSession()
{
    ClearWeatherDisplay();
    ViewSession() = ViewSessionState{};
}
