/** @file The client's state of one character in the world, for the tests of the files she writes. */
#pragma once

#include "client/core/app.h"
#include "client/core/config_store.h"
#include "client/gumps/framework/desktop.h"

namespace testsupport {

/** The desktop's host with the player in the world, in a 640x480 game window. */
class InWorldDesktopHost : public DesktopHost {
public:
    bool InGame() override { return true; }
    void GameWindowPlacement(int& ax, int& ay, int& left, int& top, int& w, int& h, bool& maximized) override
    {
        ax = ay = left = top = 0, w = 640, h = 480, maximized = false;
    }
};

/** In the world as Hero of account acct on Shard: her own files lie under Desktop/acct/Shard/Hero/. */
inline void enterWorld()
{
    CopyConfigText(AcctID, "acct");
    CopyConfigText(ShardName, "Shard");
    CopyConfigText(PlayerName, "Hero");
    g_bInGame = true;
}

/** Out of the world, with no account, shard or character named. */
inline void leaveWorld()
{
    g_bInGame = false;
    ShardName[0] = PlayerName[0] = AcctID[0] = '\0';
}

} // namespace testsupport
