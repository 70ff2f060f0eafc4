/** @file The desktop's player, as the world has it: the desktop host of the running client. */
#include "client/gumps/game/desktop_host.h"

#include "client/core/app.h"
#include "client/core/config_store.h"
#include "client/core/options.h"
#include "client/gumps/framework/window_places.h"
#include "client/gumps/game/chat_gump.h"
#include "client/gumps/game/container_gump.h"
#include "client/gumps/game/fighting_gump.h"
#include "client/gumps/game/messenger_windows.h"
#include "client/gumps/game/skill_groups.h"
#include "client/gumps/game/skill_gump.h"
#include "client/gumps/game/spellbook_gump.h"
#include "client/gumps/game/status_gump.h"
#include "client/gumps/game/web_page_gump.h"
#include "client/net/client_sock.h"
#include "client/net/message_line.h"
#include "client/net/server_sessions.h"
#include "client/world/object_manager.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

constexpr int kMostNesting = 64;

} // namespace

uint32_t DesktopHostOfTheWorld::PlayerSerial()
{
    const CPlayerMobile* player = World().player;
    return player != nullptr ? player->GetSerial() : 0;
}

bool DesktopHostOfTheWorld::PlayerIsGhost()
{
    const CPlayerMobile* player = World().player;
    return player != nullptr && player->IsGhost() != 0;
}

uint32_t DesktopHostOfTheWorld::BackpackSerial()
{
    const CPlayerMobile* player = World().player;
    const CObj* pack = player != nullptr ? player->layers[21] : nullptr;
    return pack != nullptr ? pack->GetSerial() : 0;
}

bool DesktopHostOfTheWorld::ObjectExists(uint32_t serial)
{
    return CObjectManager::FindObject(serial) != nullptr;
}

bool DesktopHostOfTheWorld::InPossessions(uint32_t serial)
{
    return NestingDepth(serial) > 0;
}

int DesktopHostOfTheWorld::NestingDepth(uint32_t serial)
{
    // The holders above the object up to the player: 1 for what the player wears.
    const CPlayerMobile* player = World().player;
    const CObj* object = CObjectManager::FindObject(serial);
    if (player == nullptr || object == nullptr || object == player)
        return 0;
    int depth = 0;
    for (const CObj* holder = object->parent; holder != nullptr; holder = holder->parent) {
        ++depth;
        if (holder == player)
            return depth;
        if (depth > kMostNesting)
            break;
    }
    return 0;
}

bool DesktopHostOfTheWorld::WorldOfTheNamedCharacter()
{
    // One connection per shard: the one played is the login's own while its shard is the one named
    // (also once it is lost, until another shard's world takes over).
    const std::string played = PlayedShardName();
    const std::string_view named = ShardName;
    return played.size() == named.size() &&
           std::equal(named.begin(), named.end(), played.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

int DesktopHostOfTheWorld::CharacterSlot()
{
    return DefaultChar;
}

void DesktopHostOfTheWorld::OpenStatusBar(int x, int y, bool minimized)
{
    RestoreStatusBar(x, y, minimized);
}

void DesktopHostOfTheWorld::OpenSpellIcon(int x, int y, int spell)
{
    OpenSpellIconAt(x, y, spell);
}

void DesktopHostOfTheWorld::OpenFightingStyle(int x, int y, bool minimized)
{
    OpenFightingStyleGump(x, y, minimized);
}

bool DesktopHostOfTheWorld::Describe(CGump* gump, DesktopRecord& record)
{
    // A container window of the player's possessions: its place, its container and whether minimized.
    if (auto* container = dynamic_cast<CContainerGump*>(gump)) {
        const CObj* object = container->container();
        if (object == nullptr || !InPossessions(object->GetSerial()))
            return false;
        record.kind = 3;
        int px = 0, py = 0;
        SavedWindowPlace(*gump, px, py);
        record.v[0] = px;
        record.v[1] = py;
        record.v[2] = object->GetSerial();
        record.v[3] = gump->minimized != 0 ? 1 : 0;
        return true;
    }
    // The chat window keeps its rectangle, its split and whether it is minimized or open.
    if (auto* chat = dynamic_cast<ChatGump*>(gump)) {
        record.kind = 10;
        int px = 0, py = 0;
        SavedWindowPlace(*chat, px, py);
        record.v[0] = px;
        record.v[1] = py;
        record.v[2] = chat->width;
        record.v[3] = chat->height;
        record.v[4] = chat->WidthReserve();
        record.v[5] = chat->HeightReserve();
        record.v[6] = chat->minimized != 0 ? 1 : 0;
        record.v[7] = 1;
        return true;
    }
    // The game-master chat and the web page window keep their rectangles.
    if (DescribeMessageLineWindow(gump, record))
        return true;
    // The mailbox keeps its rectangle.
    if (DescribeMessengerWindow(gump, record))
        return true;
    // Spell icons, and the spellbooks of the player's possessions.
    if (DescribeSpellWindow(gump, record))
        return record.kind != 5 || InPossessions(static_cast<uint32_t>(record.v[4]));
    return DesktopHost::Describe(gump, record);
}

bool DesktopHostOfTheWorld::ChatWindowOpen()
{
    return FindChatGump() != nullptr;
}

void DesktopHostOfTheWorld::OpenWebPageWindow()
{
    OpenWebPageGump();
}

void DesktopHostOfTheWorld::OpenMailboxWindow()
{
    OpenMailboxGump();
}

bool DesktopHostOfTheWorld::MessageConnected()
{
    return MessageSocketConnected();
}

void DesktopHostOfTheWorld::OpenSkillWindowWhenListArrives()
{
    SetSkillGumpPending(true);
}

void DesktopHostOfTheWorld::RestoreRelated()
{
    LoadSkillGroups();
}

void DesktopHostOfTheWorld::SaveRelated()
{
    // The options and the character data go with the desktop. The save sends each to the file of
    // its layer: outside the world (the main menu, the login screens) kz.cfg and the shared
    // chardata.mul, since the last character's own files are not the ones in use.
    SaveConfigOptions();
}
