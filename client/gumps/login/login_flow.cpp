/** @file The steps of the login flow. */
#include "client/gumps/login/login_flow.h"

#include "client/core/app.h"
#include "client/core/config_files.h"
#include "client/core/config_store.h"
#include "client/core/display_mode.h"
#include "client/core/frame_damage.h"
#include "client/core/kz_report.h"
#include "client/core/main_window.h"
#include "client/core/player_files.h"
#include "client/core/session_state.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/list_box.h"
#include "client/gumps/framework/toggle_control_gump.h"
#include "client/gumps/login/creation_screens.h"
#include "client/gumps/login/login_list_screens.h"
#include "client/gumps/login/login_lists.h"
#include "client/gumps/login/login_screens.h"
#include "client/net/client_sock.h"
#include "client/net/packet_builders.h"
#include "client/net/packet_table.h"
#include "client/net/server_sessions.h"
#include "client/render/draw_manager.h"
#include "client/render/graphic_manager.h"
#include "client/world/world_entry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

void SendOnMainConnection(const uint8_t* packet)
{
    if (CPacketSink* main = MainConnection())
        main->SendPacket(packet, PacketTableLength(packet[0]));
}

namespace {

/**
 * Opens a fresh main menu at the top level, deleting the current one (and the caller with it);
 * with `introFirst` the intro movie plays between the two.
 */
void freshMainMenu(CGump* caller, bool introFirst = false)
{
    CGump* menu = loginState().mainMenu;
    if (caller != nullptr && caller != menu && !(menu != nullptr && caller->IsDescendantOf(menu)))
        CGumpManager::DestroyGump(caller);
    if (menu != nullptr)
        CGumpManager::DestroyGump(menu);
    loginState().mainMenu = nullptr;
    loginState().acctLogin = nullptr;
    if (introFirst)
        PlayIntroMovie();
    (new CMainMenuGump())->AttachToParent(nullptr);
}

/**
 * The login screens' game area: 640 x 480 at the window's corner, a window of that client size
 * (full screen: the mode is set again, which outside the world gives 640 x 480), and a cleared
 * back buffer.
 */
void restoreLoginScreenArea()
{
    GraphicManager::SetGameAreaCorner(0, 0);
    GraphicManager::SetPlaySize(640, 480);
    CGumpManager::SetGameArea(GumpRect{0, 0, 640, 480});
    if (FullScreenActive != 0) {
        EnterWindowedMode();
        EnterFullScreenMode();
    } else {
        // Back where the login screens had the window: the world may have put it in the
        // desktop's corner at another size.
        LoginState& login = loginState();
        int left = login.loginWindowLeft, top = login.loginWindowTop;
        if (!login.loginWindowPlaceKept)
            GetMainWindowPos(left, top);
        login.loginWindowPlaceKept = false;
        // The world's larger size no longer holds the window from shrinking; once it has shrunk,
        // the screen follows it at once (a screen left at the world's size would be scaled into
        // the smaller window).
        ApplyWindowSizeRules();
        SetMainWindowPos(left, top, 640, 480);
        ApplyWindowSizeRules();
    }
    std::fill(BackBuffer.begin(), BackBuffer.end(), uint16_t{0});
    framedamage::MarkWhole();
    DrawManager::RedrawAll();
}

} // namespace

CGump* ShowLoginMessage(const char* text, CGump* owner, int okButton, int returnToMainMenu)
{
    ClosePendingLoginGump();
    KZReport::message("Login screens: %s\n", text);
    CGump* gump = CGumpManager::ShowMessageGump(text, owner, okButton, returnToMainMenu, 0);
    loginState().pending = gump;
    return gump;
}

const std::vector<LoginProgressNotice>& LoginProgressNotices()
{
    static const std::vector<LoginProgressNotice> notices = {
        {LoginProgress::Connecting, "Connecting... "},
        {LoginProgress::VerifyingAccount, "Verifying Account..."},
        {LoginProgress::EnteringWorld, "Entering Thalmere..."},
        {LoginProgress::CreatingCharacter, "Creating character... "},
        {LoginProgress::DeletingCharacter, "Deleting character... "},
    };
    return notices;
}

CGump* ShowLoginProgress(LoginProgress which, CGump* owner)
{
    const char* text = "";
    for (const LoginProgressNotice& notice : LoginProgressNotices())
        if (notice.which == which)
            text = notice.text;
    CGump* notice = ShowLoginMessage(text, owner, 0);
    LoginState& state = loginState();
    state.progress = notice;
    state.progressKind = which;
    if (which == LoginProgress::Connecting)
        state.connecting = notice;
    return notice;
}

void ClosePendingLoginGump()
{
    CGump* pending = loginState().pending;
    loginState().pending = nullptr;
    if (pending != nullptr)
        CGumpManager::DestroyGump(pending);
}

namespace {

/**
 * The screen a message answered shows again takes the keys, unless a window still shown holds
 * them: the account login in its password field (Enter logs in), another screen itself.
 */
void focusShownAgain(CGump* screen, CGump* answered)
{
    // The answered message hands the keys back to the control that had them, when that one is
    // still there to be shown.
    CGump* focus = CGumpManager::Focus();
    if (auto* message = dynamic_cast<CWaitingGump*>(answered); message != nullptr && focus == answered)
        focus = message->PreviousFocus();
    for (; focus != nullptr; focus = focus->Parent()) {
        if (focus->visible == 0 || focus->closing)
            break;
        if (focus->Parent() == nullptr)
            return;
    }
    if (auto* form = dynamic_cast<CAcctLoginGump*>(screen); form != nullptr && form->password != nullptr)
        CGumpManager::SetFocus(form->password);
    else
        CGumpManager::SetFocus(screen);
}

/**
 * The login under way is given up: the message closes, no shard is chosen any more, the login's
 * connection is closed, its screens close and the player is at the account login.
 */
void giveLoginUp(CGump* message)
{
    if (message != nullptr && IsLiveGump(message))
        CGumpManager::DestroyGump(message);
    ShardName[0] = 0;
    ResetLoginProgress();
    CloseLoginConnection();
    SetMainWindowTitle("");
    ShowAccountLoginAgain();
}

} // namespace

void MessageGumpOkCallback(CGump* message, CGump* owner, int returnToMainMenu)
{
    if (owner != nullptr && IsLiveGump(owner)) {
        owner->visible = 1;
        focusShownAgain(owner, message);
    }
    if (loginState().pending == message)
        loginState().pending = nullptr;
    // The "Connection lost" notice answered: the connections forget it, and the next loss shows one again.
    if (ConnectionState& connections = Connections(); message != nullptr && connections.lostNotice == message) {
        connections.lostNotice = nullptr;
        connections.lostNoticeShown = false;
        if (returnToMainMenu == 0 && !g_bInGame) {
            // At the login screens the reconnect's list closes the notice when it comes. Answered
            // before that, the lost login is given up: a reconnect still trying would show the
            // notice again at once, over and over, and the lost login's screens would send on the
            // reconnect's connection (a play request to the login server). They close, with the
            // ended login's progress message, and the player is at the account login, where his
            // own login is the one that goes out.
            giveLoginUp(message);
            return;
        }
    }
    if (message != nullptr && loginState().progress == message) {
        loginState().progress = nullptr;
        const LoginProgress which = loginState().progressKind;
        if (which == LoginProgress::VerifyingAccount || which == LoginProgress::EnteringWorld ||
            which == LoginProgress::CreatingCharacter) {
            // The request went out on the login's connection: only closing it makes sure that its
            // answer opens nothing later, and that no second request goes out on it.
            giveLoginUp(message);
            return;
        }
    }
    if (message != nullptr && loginState().connecting == message) {
        // Cancel while connecting: the connect under way is abandoned at once.
        loginState().connecting = nullptr;
        CloseLoginConnection();
    }
    if (returnToMainMenu != 0) {
        if (message != nullptr && IsLiveGump(message))
            CGumpManager::DestroyGump(message);
        LogoutToMainMenu();
    } else if (message != nullptr && IsLiveGump(message)) {
        CGumpManager::DestroyGump(message);
    }
}

MessageGumpOk& LoginMessageGumpOk()
{
    class LoginOk final : public MessageGumpOk {
    public:
        void Ok(CGump* message, CGump* owner, int value) override { MessageGumpOkCallback(message, owner, value); }
    };
    static LoginOk ok;
    return ok;
}

void ConnectWithProgress(CGump* owner, std::function<void()> connected)
{
    // The connect goes on while the loop runs: the progress gump's Cancel abandons it.
    CGump* progress = ShowLoginProgress(LoginProgress::Connecting, owner != nullptr ? owner : loginState().mainMenu);
    ConnectToLoginServer([owner = GumpRef<CGump>(owner), progress, connected = std::move(connected)](bool stands) {
        if (loginState().connecting != progress)
            return; // abandoned meanwhile
        loginState().connecting = nullptr;
        if (loginState().pending == progress)
            ClosePendingLoginGump();
        if (!stands) {
            CGump* shown = owner.get();
            if (shown != nullptr)
                shown->visible = 0;
            ShowLoginMessage("Couldn't connect to Tavorn Vevovo.  Please try again in a few moments.", shown, 1);
            return;
        }
        if (connected)
            connected();
    });
}

void RunLoginStep(CAcctLoginGump* gump)
{
    LoginState& state = loginState();
    AcctLastName[0] = 0;
    CopyConfigText(state.accountName, gump->account->Text().c_str());
    CopyConfigText(state.password, gump->password->Text().c_str());
    const bool ticked = gump->savePassword->ticked != 0;
    const bool save = ticked && PasswordNoStore == 0;
    RememberAcctPW = save ? 1 : 0;
    PasswordNoStore = save ? 0 : 1;
    GlobalQueue = 0;
    saveConfigDirective(CFG_GlobalQueue, "off");

    auto login = [form = GumpRef<CAcctLoginGump>(gump), ticked, save] {
        const LoginState& entered = loginState();
        CopyConfigText(AcctID, entered.accountName);
        CopyConfigText(AcctPassword, entered.password);
        SendAccountLoginWithProgress(entered.accountName, entered.password);
        saveConfigDirective(CFG_AcctID, entered.accountName);
        if (PasswordNoStore != 0) {
            RememberAcctPW = 0;
            saveConfigDirective(CFG_RememberAcctPW, "no");
            saveConfigDirective(CFG_AcctPassword, "");
        } else if (save) {
            const std::string stored = EncodeStoredPassword(entered.password);
            saveConfigDirective(CFG_RememberAcctPW, "yes");
            saveConfigDirective(CFG_AcctPassword, stored.c_str());
        } else {
            saveConfigDirective(CFG_RememberAcctPW, "no");
            saveConfigDirective(CFG_AcctPassword, "");
        }
        RememberAcctPW = ticked ? 1 : 0;
        // The connect may have taken a while: the form is shown only while it is still there.
        if (CAcctLoginGump* shown = form.get())
            shown->visible = 0;
    };
    CClientSock* main = ActiveConnection();
    if (main == nullptr || !main->HasSocket()) {
        gump->visible = 0;
        ConnectWithProgress(gump, std::move(login));
        return;
    }
    login();
}

void ReturnToMainMenu(CGump* caller)
{
    // No shard is chosen any more: nothing may take the one left behind for the character's files.
    ShardName[0] = 0;
    freshMainMenu(caller);
    ResetLoginProgress();
    CloseLoginConnection();
    SetMainWindowTitle("");
}

void CloseConnectionLostNotice()
{
    ConnectionState& state = Connections();
    if (CGump* notice = state.lostNotice; notice != nullptr && IsLiveGump(notice))
        CGumpManager::DestroyGump(notice);
    state.lostNotice = nullptr;
    state.lostNoticeShown = false;
}

void CloseLoginConnection()
{
    ConnectionState& state = Connections();
    state.stayConnected = 0;
    loginState().connecting = nullptr;
    CloseConnectionLostNotice();
    if (CClientSock* main = ActiveConnection()) {
        main->Close();
        ForgetServerSessionsOf(main);
        ReleaseConnection(main);
    }
    // The connection the next login takes.
    SetActiveConnection(CreateConnection());
}

namespace {

/** A log-out waits for its windows to close: a second request meanwhile is the same log-out. */
bool g_logoutUnderway = false;

/** The log-out once the session's windows are gone: the farewell, then every part of the session anew. */
void finishLogout()
{
    g_logoutUnderway = false;
    // The client leaves on its own: no failed farewell may count as a loss (which would change
    // the list under this walk, or switch to another shard), so the list is emptied first and
    // stay-connected cleared.
    std::vector<CClientSock*> connections;
    for (const auto& session : ServerSessions())
        if (session->connection != nullptr &&
            std::find(connections.begin(), connections.end(), session->connection) == connections.end())
            connections.push_back(session->connection);
    ClearServerSessions();
    Connections().stayConnected = 0;
    // What the windows sent on closing leaves first, the message line's too (it is made anew below).
    FlushConnections();
    for (CClientSock* connection : connections) {
        if (connection->HasSocket()) {
            uint8_t packet[8];
            BuildDisconnectPacket(packet);
            connection->SendPacket(packet, PacketTableLength(packet[0]));
            // Sent before the connection goes: released, its queued bytes would go with it.
            connection->Flush();
        }
        ReleaseConnection(connection);
    }
    g_bInGame = false;
    // The next character plays with the defaults and kz.cfg, not with this one's copy.
    DropCharacterSettings();
    if (CGump* pending = loginState().pending; pending != nullptr && IsLiveGump(pending))
        pending->visible = 0;
    else
        loginState().pending = nullptr;
    // Every part of the session (world, game state, connections, messenger, windows...) back to a
    // fresh one; then the connection the next login takes.
    ResetSession();
    SetActiveConnection(CreateConnection());
    // The world view stays at the back of the gump list, hidden until the next world entry.
    if (CGump* view = GraphicManager::pMapGump)
        view->visible = 0;
    SetMainWindowTitle("");
    ShardName[0] = 0;
    // After the session's parts, which may still write the character's own files.
    ResetLoginProgress();
    restoreLoginScreenArea();
    freshMainMenu(nullptr);
}

} // namespace

void LogoutToMainMenu()
{
    if (g_logoutUnderway)
        return;
    g_logoutUnderway = true;
    // The windows close first, while the world they show and their connections stand: what they
    // send on closing (a book's pages, the player's profile, the end of a game-master chat) goes
    // out before the farewell, and nothing of it waits for the next session's connections. Inside
    // an input event their closing waits for the event's end, and the rest of the log-out with it.
    CGumpManager::CloseWorldGumps();
    CGumpManager::AfterClosings(finishLogout);
}

void AskToLogOut()
{
    CGumpManager::SaveDesktop();
    new CYesNoGump(
        kQuitQuestion,
        [](CYesNoGump& question) {
            CGumpManager::DestroyGump(&question);
            LogoutToMainMenu();
        },
        [](CYesNoGump& question) { CGumpManager::DestroyGump(&question); }, 0);
}

void ReplayIntro(CGump* caller)
{
    if (CClientSock* main = ActiveConnection(); main != nullptr && main->HasSocket()) {
        Connections().stayConnected = 0;
        uint8_t packet[8];
        BuildDisconnectPacket(packet);
        SendOnMainConnection(packet);
        main->Flush();
    }
    CloseLoginConnection();
    g_bInGame = false;
    ResetLoginProgress();
    freshMainMenu(caller, true);
}

void CreateStartupGumps()
{
    if (loginState().mainMenu != nullptr)
        return;
    // The fields start with the account lines of kz.cfg: the account name of the last login, and
    // its password when the password is remembered.
    LoginState& state = loginState();
    if (state.accountName[0] == 0)
        CopyConfigText(state.accountName, AcctID);
    if (state.password[0] == 0 && RememberAcctPW != 0)
        CopyConfigText(state.password, AcctPassword);
    (new CMainMenuGump())->AttachToParent(nullptr);
}

void SendAccountLoginWithProgress(const char* account, const char* password)
{
    ShowLoginProgress(LoginProgress::VerifyingAccount, nullptr);
    SendAccountLogin(account, password, NextLoginKey);
}

void RequestCreateCharacter()
{
    const NewCharacter& c = newCharacter();
    CreateCharacterFields fields;
    fields.name = loginState().characterName;
    fields.password = loginState().characterPassword;
    fields.sex = c.sex;
    fields.strength = c.strength;
    fields.dexterity = c.dexterity;
    fields.intelligence = c.intelligence;
    for (int i = 0; i < 3; ++i) {
        fields.skill[i] = c.skill[i];
        fields.skillValue[i] = c.skillValue[i];
    }
    fields.skinHue = c.skinHue;
    fields.hairItem = c.hairItem;
    fields.hairHue = c.hairHue;
    fields.facialHairItem = c.facialHairItem;
    fields.facialHairHue = c.facialHairHue;
    fields.startLocation = c.startLocation;
    fields.slot = c.slot;
    fields.shirtHue = c.shirtHue;
    fields.pantsHue = c.pantsHue;
    fields.pair[0] = loginState().valuePair[0];
    fields.pair[1] = loginState().valuePair[1];
    SendCreateCharacter(fields);
}

void OpenShardScreen()
{
    ClosePendingLoginGump();
    // A shard list ends what an earlier login left open: the screens of a lost login (a shard
    // list, the character screen, the creation screens) close, and so does the notice of the
    // loss, which would keep the new list from taking any input.
    CloseLoginListScreens();
    CloseConnectionLostNotice();
    loginState().holdFlag = 0;
    auto* map = new CThalMapGump();
    for (const ScreenShard& shard : screenLists().shards)
        map->list->AddItem(shard.id, shard.name.empty() ? "Unknown Server" : shard.name.c_str(), shard.colour);
    map->list->RenderList();
    map->AttachToParent(nullptr);
    AddLoginScreenButtons(map);
}

namespace {

void fillCharacterScreen(CLoginGump* screen)
{
    for (int i = 0; i < 5; ++i) {
        screen->slots[i]->SetText("");
        screen->slots[i]->toolTipOverride = 100023;
        screen->keys[i] = -1;
    }
    screen->count = 0;
    for (int i = 0; i < 5; ++i)
        screen->AddCharacter(screenLists().characters[i].name.c_str(), i);
}

} // namespace

void OpenCharacterScreen()
{
    // The list again: a play tried before has ended, and its password with it.
    ForgetCharacterPassword();
    ClosePendingLoginGump();
    if (CLoginGump* old = loginState().characterScreen)
        CGumpManager::DestroyGump(old);
    auto* screen = new CLoginGump();
    fillCharacterScreen(screen);
    loginState().holdFlag = 0;
    screen->AttachToParent(nullptr);
    if (screen->count == 0)
        NewCharacterCallback(screen);
}

void RefreshCharacterScreen()
{
    CLoginGump* screen = loginState().characterScreen;
    if (screen == nullptr)
        return;
    ForgetCharacterPassword();
    fillCharacterScreen(screen);
    ClosePendingLoginGump();
    screen->visible = 1;
    loginState().holdFlag = 1;
}

void NewCharacterCallback(CGump*)
{
    CLoginGump* screen = loginState().characterScreen;
    if (screen != nullptr && screen->count >= 5) {
        ShowLoginMessage("You already have 5 characters.", nullptr, 1);
        return;
    }
    if (screen != nullptr)
        screen->visible = 0;
    if (CProfessionGump* profession = loginState().profession) {
        profession->visible = 1;
        return;
    }
    (new CProfessionGump())->AttachToParent(nullptr);
}

namespace {

/** Keeps the login screens' window place for the log-out: the world may move the window. */
void keepLoginWindowPlace()
{
    LoginState& login = loginState();
    login.loginWindowPlaceKept = FullScreenActive == 0;
    if (login.loginWindowPlaceKept)
        GetMainWindowPos(login.loginWindowLeft, login.loginWindowTop);
}

uint32_t stepLoginCounter()
{
    ++ClientLogin;
    saveConfigDirectiveMainFile(CFG_ClientLogin, std::to_string(ClientLogin).c_str());
    return static_cast<uint32_t>(ClientLogin);
}

} // namespace

void SendPlayCharacter(const char* name, const char*, uint32_t slot)
{
    ShowLoginProgress(LoginProgress::EnteringWorld, nullptr);
    const uint32_t counter = stepLoginCounter();
    uint8_t packet[kMaxPacketSize];
    BuildPlayCharacterPacket(packet, name, slot, static_cast<uint16_t>(GetInstalledMapsMask()), counter);
    if (CClientSock* main = ActiveConnection())
        main->SendPacket(packet);
    if (slot < 5)
        DefaultChar = static_cast<int32_t>(slot);
    keepLoginWindowPlace();
    AllowWindowResize = 1;
}

void SendCreateCharacter(const CreateCharacterFields& fields)
{
    ShowLoginProgress(LoginProgress::CreatingCharacter, nullptr);
    stepLoginCounter();
    keepLoginWindowPlace();
    uint8_t packet[kMaxPacketSize];
    BuildCreateCharacterPacket(packet, fields);
    if (CClientSock* main = ActiveConnection())
        main->SendPacket(packet);
}

void SendSelectServer(uint16_t index)
{
    // The connection's record takes the chosen shard's name (the world's title and notices use it).
    if (CServerSession* session = FindServerSession(ActiveConnection()))
        for (const ShardEntry& shard : TheLoginLists().shards)
            if (shard.index == index)
                session->shardName = shard.name;
    uint8_t packet[8];
    BuildSelectServerPacket(packet, index);
    if (CClientSock* main = ActiveConnection())
        main->SendPacket(packet);
}
