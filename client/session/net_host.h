/** @file The connections' needs of the world and the windows, in the running client. */
#pragma once

#include "client/net/net_facilities.h"

#include <cstddef>
#include <functional>
#include <vector>

/** The connections' needs of the world and the windows: the shard menu, and the world and the player's state across a shard switch. */
class NetHostOfTheClient final : public NetHost {
public:
    // The item on the pointer drops back before the "Connection lost" notice shows.
    void DeleteDragGump() override;
    void DropWorldForServerSwitch(std::function<void()> then) override;
    void RestorePlayerState(const CServerSession& session) override;
    void SavePlayerState(CServerSession& session) override;
    void SwitchPlayedCharacter(CServerSession* left, const CServerSession& to) override;
    void ShowSessionMenu(const std::vector<SessionMenuItem>& items, std::function<void(int)> chosen) override;
    void MessageServiceMessage(const char16_t* text, size_t units) override;
};
