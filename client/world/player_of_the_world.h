/** @file The player of the world as the core's war-mode requests see it. */
#pragma once

#include "client/core/app.h"

/** The player of the world as the war-mode request sees it. */
class PlayerOfTheWorld final : public PlayerServices {
public:
    bool IsDead() override;
    bool InWarMode() override;
    void AfterWarModeRequest() override;
};
