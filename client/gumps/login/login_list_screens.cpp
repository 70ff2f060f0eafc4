/** @file The login screens as the login packets open, fill and close them. */
#include "client/gumps/login/login_list_screens.h"

#include "client/core/config_files.h"
#include "client/core/config_store.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/message_gumps.h"
#include "client/gumps/login/creation_screens.h"
#include "client/gumps/login/login_flow.h"
#include "client/gumps/login/login_screens.h"
#include "client/gumps/login/login_lists.h"
#include "client/net/client_sock.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

CGump* ownerOf(LoginGump gump)
{
    switch (gump) {
    case LoginGump::AccountLogin:
        return loginState().acctLogin;
    case LoginGump::Characters:
        return loginState().characterScreen;
    case LoginGump::ShardList:
        break;
    }
    return nullptr;
}

/** The shards in the order the handler sorted them, each with the id and colour of its list row. */
void takeShards()
{
    const LoginLists& lists = TheLoginLists();
    std::vector<ScreenShard> shards;
    auto take = [&](const ShardEntry& entry) {
        ScreenShard shard;
        shard.id = entry.listId;
        shard.name = entry.name;
        shard.colour = static_cast<uint16_t>(entry.listValue);
        shard.address = entry.extra;
        // The wire carries no sort bytes and no status: they keep their defaults.
        shards.push_back(std::move(shard));
    };
    if (lists.shardOrder.size() == lists.shards.size()) {
        for (size_t at : lists.shardOrder)
            if (at < lists.shards.size())
                take(lists.shards[at]);
    } else {
        for (const ShardEntry& entry : lists.shards)
            take(entry);
    }
    screenLists().shards = std::move(shards);
}

/** The character slots and the start cities; the per-character values are not on the wire (0). */
void takeCharacters()
{
    const LoginLists& lists = TheLoginLists();
    for (size_t i = 0; i < 5; ++i) {
        screenLists().characters[i].name = lists.characters[i].name;
        screenLists().characters[i].password = lists.characters[i].password;
        screenLists().characters[i].values[0] = 0;
        screenLists().characters[i].values[1] = 0;
    }
    screenLists().haveCities = lists.cityListArrived;
    screenLists().cityIndexes.clear();
    for (const StartCity& city : lists.cities)
        screenLists().cityIndexes.push_back(city.index);
}

void closeGump(CGump* gump)
{
    if (gump != nullptr && IsLiveGump(gump))
        CGumpManager::DestroyGump(gump);
}

} // namespace

void ShowLoginNotice(const char* text, LoginGump owner, bool closing)
{
    CGump* gump = ownerOf(owner);
    if (gump != nullptr)
        gump->visible = 0;
    ShowLoginMessage(text, gump, 1, closing ? 1 : 0);
}

void ShowAccountLoginAgain()
{
    // A progress message of the ended login ("Verifying Account...") would stay in front of it.
    ClosePendingLoginGump();
    CloseLoginListScreens();
    if (loginState().mainMenu == nullptr)
        (new CMainMenuGump())->AttachToParent(nullptr);
    if (CAcctLoginGump* form = loginState().acctLogin) {
        form->visible = 1;
        CGumpManager::SetFocus(form->password != nullptr ? static_cast<CGump*>(form->password) : form);
    }
}

void ShowShardList()
{
    takeShards();
    OpenShardScreen();
}

bool CharacterScreenOpen()
{
    return loginState().characterScreen != nullptr;
}

void CloseCharacterScreen()
{
    closeGump(loginState().characterScreen);
    loginState().characterScreen = nullptr;
}

void ShowCharacterList()
{
    takeCharacters();
    if (loginState().characterScreen != nullptr)
        RefreshCharacterScreen();
    else
        OpenCharacterScreen();
}

void StartCharacterCreation()
{
    takeCharacters();
    OpenCharacterScreen();
}

void RemoveCharacterFromScreen(int32_t slot)
{
    CLoginGump* screen = loginState().characterScreen;
    if (screen == nullptr)
        return;
    screen->RemoveCharacter(slot);
    screen->SelectSlot(std::max(screen->selected - 1, 0));
}

void EnterOnCharacterScreen()
{
    if (CLoginGump* screen = loginState().characterScreen)
        screen->OnChildEnter();
}

void LoginScreensEnteredWorld()
{
    // The server took the character played or made: from here on it is the player, whose
    // files the client reads and writes and whom kz.cfg names, with its slot, for the next start.
    LoginState& state = loginState();
    if (state.characterName[0] != '\0') {
        CopyConfigText(PlayerName, state.characterName);
        char slot[16];
        std::snprintf(slot, sizeof slot, "%d", static_cast<int>(DefaultChar));
        for (auto save : {saveConfigDirective, saveConfigDirectiveMainFile}) {
            save(CFG_PlayerName, PlayerName);
            save(CFG_DefaultChar, slot);
        }
    }
    CloseLoginScreens();
    // The "Connection lost" notice of an earlier loss closes: the next loss shows its own.
    CloseConnectionLostNotice();
}

void CloseLoginScreens()
{
    LoginState& state = loginState();
    ClosePendingLoginGump();
    closeGump(state.mainMenu);
    state.mainMenu = nullptr;
    state.acctLogin = nullptr;
    CloseLoginListScreens();
}

void CloseLoginListScreens()
{
    LoginState& state = loginState();
    const GumpRef<CGump> screens[] = {state.characterScreen, state.profession, state.creation, state.city};
    for (CGump* gump : screens)
        closeGump(gump);
    // A closed gump may be deleted at once: the shard screens are gathered first, then closed.
    std::vector<GumpRef<CGump>> shardScreens;
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (dynamic_cast<CThalMapGump*>(g) != nullptr)
            shardScreens.push_back(g);
    for (CGump* g : shardScreens)
        closeGump(g);
    state.characterScreen = nullptr;
    state.profession = nullptr;
    state.creation = nullptr;
    state.city = nullptr;
}
