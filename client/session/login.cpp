/** @file The login packets applied: the login lists and the shard sort, the refusals and notices, the relay. */
#include "client/session/login.h"
#include "client/session/apply_common.h"

#include "client/gumps/game/speech_display.h"
#include "client/gumps/game/tips_gump.h"

#include "client/core/app.h"
#include "client/core/config_files.h"
#include "client/core/config_store.h"
#include "client/core/hw_profile.h"
#include "client/core/kz_report.h"
#include "client/core/main_window.h"
#include "client/core/options.h"
#include "client/core/shared_functions.h"
#include "client/data/font_manager.h"
#include "client/data/map_manager.h"
#include "client/gumps/login/login_flow.h"
#include "client/gumps/login/login_list_screens.h"
#include "client/gumps/login/login_lists.h"
#include "client/gumps/login/login_state.h"
#include "client/net/client_sock.h"
#include "client/net/packet_builders.h"
#include "client/net/packet_table.h"
#include "client/net/server_sessions.h"
#include "client/world/game_state.h"
#include "platform/exit/exit.h"
#include "platform/message_box/message_box.h"
#include "platform/platform.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kServersDown =
    "The Tavorn Vevovo servers are currently down.  Please try again in a few moments.";
constexpr const char* kCouldNotAttach =
    "The client could not attach to the game server. It must have been taken down, please wait a few minutes and "
    "try again.";

LoginLists& lists()
{
    return TheLoginLists();
}

void saveNumber(int id, int32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    saveConfigDirective(id, text);
}

/** The session of the connection being dispatched (else of the active one). */
CServerSession* dispatchedSession()
{
    if (CServerSession* session = CurrentServerSession())
        return session;
    return FindServerSession(ActiveConnection());
}

bool sessionReconnecting(const CServerSession* session)
{
    return session != nullptr && session->connection != nullptr && session->connection->relayFlag != 0;
}

/**
 * "account lastname", and " (character)" once relayed: the character this login chose to play, none
 * before a choice (never a name of a list, which may be an earlier login's). An empty last name
 * leaves no blank behind. A login beside the world played (a shard opened
 * with it, a reconnect) leaves the title alone: it names the shard and character played.
 */
void setLoginTitle()
{
    if (sessionReconnecting(dispatchedSession()))
        return;
    std::string title = AcctID;
    if (AcctLastName[0] != '\0')
        title += std::string(" ") + AcctLastName;
    // Once relayed the parentheses stand, empty until this login names its character.
    if (Connections().relayed != 0)
        title += std::string(" (") + loginState().characterName + ")";
    SetMainWindowTitle(title.c_str());
}

/**
 * A login list on the connection the world is played on: no login is under way there, so it opens
 * no login screen over the world and ends nothing (a shard opened beside takes its lists as ever).
 */
bool loginListInTheWorld(const char* list)
{
    if (!g_bInGame || sessionReconnecting(dispatchedSession()))
        return false;
    KZReport::warning("Login lists: %s in the world is ignored.\n", list);
    return true;
}

void systemLine(const std::string& text, int32_t hue)
{
    ShowSystemLine(text.c_str(), hue, 3);
}

/** The hold flag of the login screen waiting for a list. */
void setHold(bool hold)
{
    loginState().holdFlag = hold ? 1 : 0;
}

/** Sends the hardware survey when none was saved or the saved one differs. */
void sendHardwareSurveyWhenChanged()
{
    HWProfile current;
    GatherHWProfile(current);
    HWProfile stored;
    if (LoadHWProfile(stored) && HWProfilesMatch(stored, current))
        return;
    CServerSession* session = dispatchedSession();
    CClientSock* connection = session != nullptr && session->connection != nullptr ? session->connection
                                                                                    : ActiveConnection();
    if (connection != nullptr) {
        uint8_t packet[kMaxPacketSize];
        BuildHardwareSurveyPacket(packet, current);
        connection->SendPacket(packet);
    }
    SaveHWProfile(current);
}

/** A refused or finished login: the connection closes once and stays closed until the player tries again. */
void endLoginConnection()
{
    Connections().stayConnected = 0;
    CClientSock* connection = ActiveConnection();
    if (connection == nullptr)
        return;
    connection->Close();
    ForgetServerSessionsOf(connection);
    ReleaseConnection(connection);
    SetActiveConnection(nullptr);
}

/**
 * The login of a shard opened beside the one played ends: the player reads why as a system line,
 * and only that connection goes (the one played, when it is that one, as a lost one does).
 */
void endLoginBeside(CServerSession& session, const std::string& text, int32_t hue)
{
    systemLine(text, hue);
    CClientSock* connection = session.connection;
    connection->Close();
    if (connection == ActiveConnection())
        return;
    RemoveServerSession(&session);
    ReleaseConnection(connection);
}

void serversDown()
{
    if (CServerSession* session = dispatchedSession(); sessionReconnecting(session)) {
        endLoginBeside(*session, kServersDown, 33);
        return;
    }
    ClosePendingLoginGump();
    setHold(false);
    ShowLoginNotice(kServersDown, LoginGump::AccountLogin, false);
    endLoginConnection();
}

/** The shards as the list gave them. */
void takeShards(const std::vector<ShardRecord>& records)
{
    std::vector<ShardEntry>& shards = lists().shards;
    shards.clear();
    shards.reserve(records.size());
    for (const ShardRecord& record : records) {
        ShardEntry shard;
        shard.name = record.name;
        shard.index = record.index;
        shard.value = record.value;
        shard.timeZone = record.timeZone;
        shard.extra = record.extra;
        shards.push_back(std::move(shard));
    }
}

/** The ids and distances of every shard, then the sort. */
void orderShards(const std::vector<bool>& skip)
{
    const int32_t local = GetTimeZoneBiasHours();
    for (ShardEntry& shard : lists().shards) {
        shard.distance = ShardDistance(shard.timeZone, local);
        const auto low = static_cast<int8_t>(shard.index & 0xFF);
        shard.listId = low < 0 ? -low : shard.index;
        shard.listValue = low < 0 ? 995 : 0;
    }
    lists().shardOrder.clear();
    for (size_t i = 0; i < lists().shards.size(); ++i)
        lists().shardOrder.push_back(i);
    SortShardOrder(lists().shards, skip, lists().shardOrder);
}

/** Takes the five character slots; the count of named ones. */
int takeSlots(const CharacterSlots& slots)
{
    int named = 0;
    lists().characters = slots;
    for (const CharacterSlot& slot : slots)
        if (!slot.name.empty())
            ++named;
    return named;
}

void takeCities(const std::vector<StartCity>& cities)
{
    lists().cities = cities;
    lists().cityListArrived = true;
}

/** The reconnect of a known shard: play its first character at once. */
void playFirstCharacterOf(CServerSession& session)
{
    int slot = -1;
    for (int i = 0; i < 5 && slot < 0; ++i)
        if (!lists().characters[static_cast<size_t>(i)].name.empty())
            slot = i;
    if (slot < 0) {
        systemLine("You have no characters on " + session.shardName + "!", 0);
        session.closeFlag = true;
        return;
    }
    const std::string& name = lists().characters[static_cast<size_t>(slot)].name;
    session.characterName = name;
    session.characterSlot = slot;
    uint8_t packet[kMaxPacketSize];
    BuildPlayCharacterPacket(packet, AcctID, static_cast<uint32_t>(slot),
                             static_cast<uint16_t>(GetInstalledMapsMask()), 0);
    session.connection->SendPacket(packet);
    // The slot is the current one only when this connection is the one played: beside the one
    // played it is this connection's, made current by a switch to it (the desktop's file and the
    // character's hues in chardata.mul follow the current slot).
    CClientSock* main = ActiveConnection();
    if (main == nullptr || !main->HasSocket())
        SetActiveConnection(session.connection);
    if (ActiveConnection() == session.connection)
        DefaultChar = slot;
    systemLine("Connected to " + session.shardName + " with " + name, 0);
}

/** Characters read: the character screen, or character creation when there is none. */
void showCharactersOrCreate(int named)
{
    if (named == 0)
        StartCharacterCreation();
    else
        ShowCharacterList();
}

void sendGameLogin(CClientSock& connection)
{
    uint8_t out[kMaxPacketSize];
    BuildGameLoginPacket(out, Connections().relayKey, AcctID, AcctPassword);
    connection.SendPacket(out);
}

/** The relay's game server could not be reached: the notice, and the login starts over. */
void couldNotAttach(CClientSock* fresh)
{
    ClosePendingLoginGump();
    ShowLoginNotice(kCouldNotAttach, LoginGump::AccountLogin, true);
    Connections().stayConnected = 0;
    fresh->Close();
    ForgetServerSessionsOf(fresh);
    ReleaseConnection(fresh);
    SetLastDroppedConnection(nullptr);
    SetActiveConnection(CreateConnection());
    Connections().relayed = 0;
}

/**
 * Connects to the relay's game server, trying `tries` times; true once a connect stands or is
 * under way. One under way that fails later tries again (the game login is sent anew), and after
 * the last try the login starts over (couldNotAttach).
 */
bool connectToGameServer(CClientSock* fresh, uint32_t address, uint16_t port, int tries)
{
    for (; tries > 0; --tries) {
        if (fresh->Connect(address, port) == 0)
            continue;
        fresh->OnConnectFailed([fresh, address, port, tries] {
            if (connectToGameServer(fresh, address, port, tries - 1))
                sendGameLogin(*fresh);
            else
                couldNotAttach(fresh);
        });
        return true;
    }
    return false;
}

} // namespace

bool HWProfilesMatch(const HWProfile& a, const HWProfile& b)
{
    if (a.processorType != b.processorType)
        return false;
    const int32_t clockA = a.processorClock >> 8, clockB = b.processorClock >> 8;
    const int32_t smaller = std::min(clockA, clockB);
    if (std::abs(clockA - clockB) > smaller / 4)
        return false;
    return a.totalRAMInMB == b.totalRAMInMB && a.largestPartitionInMB == b.largestPartitionInMB &&
           a.timeZoneBias == b.timeZoneBias &&
           std::memcmp(a.szVideoCardDescrip1, b.szVideoCardDescrip1, 32) == 0 &&
           std::memcmp(a.szVideoCardDescrip2, b.szVideoCardDescrip2, 32) == 0 &&
           std::memcmp(a.szModemManufacturer, b.szModemManufacturer, 32) == 0 &&
           std::memcmp(a.szModemDescrip, b.szModemDescrip, 32) == 0;
}

// ---- The lists ------------------------------------------------------------------------------

void ApplyServerList(const ServerListPacket& p)
{
    if (loginListInTheWorld("a shard list (0xA8)"))
        return;
    NextLoginKey = p.key;
    saveNumber(CFG_NextLoginKey, p.key);
    setLoginTitle();
    sendHardwareSurveyWhenChanged();
    if (p.shards.empty()) {
        serversDown();
        return;
    }
    takeShards(p.shards);
    lists().lastShardListZones.clear();
    for (const ShardRecord& shard : p.shards)
        lists().lastShardListZones.push_back(shard.timeZone);
    lists().shardListSeen = true;

    CServerSession* session = dispatchedSession();
    if (sessionReconnecting(session)) {
        for (const ShardEntry& shard : lists().shards) {
            if (shard.name.size() != session->shardName.size() ||
                !std::equal(shard.name.begin(), shard.name.end(), session->shardName.begin(), [](char a, char b) {
                    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                }))
                continue;
            uint8_t out[8];
            BuildSelectServerPacket(out, shard.index);
            session->connection->SendPacket(out);
            return;
        }
        endLoginBeside(*session, session->shardName + " is not in the server list!", 33);
        return;
    }

    CloseCharacterScreen();
    setHold(false);
    std::vector<bool> skip;
    for (const ShardEntry& shard : lists().shards)
        skip.push_back(shard.timeZone == 50);
    orderShards(skip);
    lists().shardChoice = false;
    ShowShardList();
    if (autoLogIn != 0 && CharacterScreenOpen())
        EnterOnCharacterScreen();
}

void ApplyCharacterList(const CharacterListPacket& p)
{
    if (loginListInTheWorld("a character list (0xA9)"))
        return;
    setLoginTitle();
    lists().characterCount = p.count;
    const int named = takeSlots(p.slots);
    CServerSession* session = dispatchedSession();
    if (sessionReconnecting(session)) {
        playFirstCharacterOf(*session);
        return;
    }
    takeCities(p.cities);
    ClosePendingLoginGump();
    setHold(false);
    showCharactersOrCreate(named);
}

void ApplyCharacterAndServerList(const CharacterAndServerListPacket& p)
{
    if (loginListInTheWorld("a character and shard list (0x81)"))
        return;
    const bool beforeRelay = Connections().relayed == 0;
    const bool characters = EditServerGiven() || !beforeRelay;
    setLoginTitle();
    if (beforeRelay) {
        NextLoginKey = p.key;
        saveNumber(CFG_NextLoginKey, p.key);
        sendHardwareSurveyWhenChanged();
    }
    lists().characterCount = p.count;
    const int named = takeSlots(p.slots);

    if (!characters) {
        if (p.shards.empty()) {
            serversDown();
            return;
        }
        takeShards(p.shards);
        // The skip test reads the time zones of the last 0xA8 list; without one there is none.
        std::vector<bool> skip;
        if (lists().shardListSeen)
            for (size_t i = 0; i < lists().shards.size(); ++i)
                skip.push_back(i < lists().lastShardListZones.size() && lists().lastShardListZones[i] == 50);
        orderShards(skip);
        lists().shardChoice = true;
        // Cities in groups by name, the groups in random order, each keeping its entries' order.
        std::vector<std::vector<StartCity>> groups;
        for (const StartCity& city : p.cities) {
            if (groups.empty() || groups.back().front().city != city.city)
                groups.emplace_back();
            groups.back().push_back(city);
        }
        std::vector<StartCity> cities;
        while (!groups.empty()) {
            const auto pick = static_cast<size_t>(RandomBelow(static_cast<int>(groups.size())));
            for (StartCity& city : groups[pick])
                cities.push_back(std::move(city));
            groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(pick));
        }
        takeCities(cities);
        ShowShardList();
        return;
    }
    takeCities(p.cities);
    ClosePendingLoginGump();
    CloseCharacterScreen();
    showCharactersOrCreate(named);
}

void ApplyCharacterListUpdate(const CharacterListUpdatePacket& p)
{
    if (!CharacterScreenOpen())
        return;
    lists().characterCount = p.count;
    takeSlots(p.slots);
    ShowCharacterList();
    ClosePendingLoginGump();
    setHold(true);
}

// ---- Refusals and notices -------------------------------------------------------------------

void ApplyLoginRejected(const LoginRejectedPacket& p)
{
    const char* text = LoginRejectedText(p.reason);
    if (CServerSession* session = dispatchedSession(); sessionReconnecting(session)) {
        // A shard opened beside the one played refused its login: that login ends, not the game.
        endLoginBeside(*session, session->shardName + ": " + (text != nullptr ? text : "the login was refused."), 33);
        return;
    }
    if (g_bInGame && text == nullptr) {
        // Nothing to tell, and no login under way to end: the game goes on.
        KZReport::warning("HandleLoginRejected: reason %u in the world is ignored.\n", p.reason);
        return;
    }
    ClosePendingLoginGump();
    ForgetCharacterPassword();
    // In the world the refusal ends the session: its OK goes back to the main menu, as the notice
    // of a lost connection does there (a world without its connection is no place to stay).
    if (text != nullptr)
        ShowLoginNotice(text, LoginGump::AccountLogin, p.reason == 0 || p.reason > 3 || g_bInGame);
    else
        ShowAccountLoginAgain(); // no message to answer: the account login itself takes the keys again
    setHold(true);
    // The player may try again: the refused connection closes once, with no reconnect behind it.
    endLoginConnection();
}

void ApplyCharacterError(const CharacterErrorPacket& p)
{
    if (!CharacterScreenOpen())
        return;
    // The play or create it answers has ended: a password typed for it is no longer wanted.
    ForgetCharacterPassword();
    ClosePendingLoginGump();
    ShowLoginNotice(CharacterErrorText(p.reason), LoginGump::Characters, false);
}

void ApplyPopupMessage(const PopupMessagePacket& p)
{
    ClosePendingLoginGump();
    const bool characters = CharacterScreenOpen();
    // The message belongs to the screen the player came from, which its OK shows again: before the
    // character screen that is the account login (hidden while the login waits for the server).
    const LoginGump owner = characters ? LoginGump::Characters : LoginGump::AccountLogin;
    switch (p.reason) {
    case 0:
        if (characters)
            ShowLoginNotice("Incorrect password.", owner, false);
        else
            ShowLoginNotice("You entered an incorrect password.  Closing...", owner, true);
        return;
    case 1:
        if (characters) {
            ShowLoginNotice("This character does not exist anymore.  You will have to recreate it.",
                            LoginGump::Characters, false);
            RemoveCharacterFromScreen(DefaultChar);
            DefaultChar = std::max(0, DefaultChar - 1);
            return;
        }
        platform::showMessageBox("Access Denied!", "Character does not exist.\n Closing...");
        platform::exit(0);
        return;
    case 2: ShowLoginNotice("This character already exists.\nPlaying...", owner, false); return;
    case 5:
        ShowLoginNotice("Another character from this account is currently online in this world.  You must "
                        "either log in as that character or wait for it to time out.",
                        owner, false);
        return;
    case 6:
        ShowLoginNotice("An error has occurred in the synchronization between the login servers and this "
                        "world.  Please close your client and try again.",
                        owner, false);
        return;
    case 7:
        ShowLoginNotice("You have been idle for too long.  If you do not do anything in the next minute, you "
                        "will be logged out.",
                        owner, false);
        return;
    default:
        ShowLoginNotice(kCouldNotAttach, owner, false);
        return;
    }
}

// ---- The relay ------------------------------------------------------------------------------

void ApplyRelay(const RelayPacket& p)
{
    CServerSession* session = dispatchedSession();
    if (g_bInGame && session != nullptr && session->connection != nullptr && session->connection->PastLoginPhase()) {
        // A relay on a connection whose login is done (the world's, or a shard's beside it that
        // already plays): nothing waits for it there. Taken, it would send a second game login,
        // or close the connection the world is played on.
        KZReport::warning("HandleRelay: a relay on a connection past its login is ignored.\n");
        return;
    }
    const uint32_t address = p.address;
    const uint16_t port = p.port;
    Connections().relayKey = p.key;
    const std::string shardName = session != nullptr ? session->shardName : std::string();
    if (address == 0) {
        if (!sessionReconnecting(session) && !g_bInGame) {
            // The shard chosen at the login screens is full: the player is told so, and the login
            // ends there (its connection closed as the login's own, which is no loss to reconnect).
            ClosePendingLoginGump();
            const std::string full = (shardName.empty() ? std::string(ShardName) : shardName) + " is full.";
            ShowLoginNotice(full.c_str(), LoginGump::AccountLogin, false);
            endLoginConnection();
            return;
        }
        systemLine(shardName + " is full.", 0);
        if (session != nullptr && session->connection != nullptr)
            session->connection->Close();
        return;
    }
    if (sessionReconnecting(session)) {
        // A server switch: the session's connection is replaced by one to the game server.
        CClientSock* old = session->connection;
        old->Close();
        SetLastDroppedConnection(old);
        CClientSock* fresh = CreateConnection();
        session->connection = fresh;
        if (ActiveConnection() == old)
            SetActiveConnection(fresh);
        fresh->Connect(address, port);
        fresh->loginCipherOff = 1;
        fresh->relayFlag = 1;
        fresh->gamePhase = 1;
        sendGameLogin(*fresh);
        systemLine("Logging into " + shardName + ".", 0);
        return;
    }

    SetMainWindowTitle("Connecting...");
    CClientSock* main = ActiveConnection();
    // The login connection is reused only when the game server is the very same address and port.
    const bool same = main != nullptr && main->HasSocket() && main->ServerAddress() == address &&
                      main->ServerPort() == port;
    if (!same) {
        CClientSock* fresh = CreateConnection();
        if (!connectToGameServer(fresh, address, port, 3)) {
            ClosePendingLoginGump();
            ShowLoginNotice(kCouldNotAttach, LoginGump::AccountLogin, true);
            ReleaseConnection(fresh);
            Connections().stayConnected = 0;
            if (main != nullptr) {
                main->Close();
                ForgetServerSessionsOf(main);
                ReleaseConnection(main);
            }
            SetActiveConnection(CreateConnection());
            Connections().relayed = 0;
            return;
        }
        if (main != nullptr) {
            main->Close();
            SetLastDroppedConnection(main);
        }
        if (CServerSession* own = main != nullptr ? FindServerSession(main) : nullptr)
            own->connection = fresh;
        else
            AddServerSession(fresh, nullptr);
        SetActiveConnection(fresh);
        fresh->loginCipherOff = 1;
        fresh->gamePhase = 1;
        main = fresh;
    }
    main->loginCipherOff = 1;
    sendGameLogin(*main);
    Connections().relayed = 1;
    main->gamePhase = 1;
}

void ApplyLoginComplete(const LoginCompletePacket&)
{
    ClosePendingLoginGump();
    ReloadConfigAndRefreshDisplay();
}

void ApplyMapReportRequest(const MapReportRequestPacket&)
{
    MapManager::EnableBlockCheck();
}

void ApplyOpenWebPage(const OpenWebPagePacket& p)
{
    // Only web addresses are opened, and never through a shell.
    if (p.address.rfind("http://", 0) != 0 && p.address.rfind("https://", 0) != 0) {
        KZReport::warning("HandleOpenWebPage: not a web address: \"%s\".\n", p.address.c_str());
        return;
    }
    // Each page starts a browser: a server that sends pages one after another starts one at
    // most every few seconds, the others passed over.
    constexpr uint32_t kServerPagesApartMs = 5000;
    const uint32_t now = platform::current().clock->tickCount();
    if (Game().serverPageOpened && now - Game().serverPageOpenedAt < kServerPagesApartMs) {
        KZReport::warning("HandleOpenWebPage: another page too soon, passed over.\n");
        return;
    }
    Game().serverPageOpened = true;
    Game().serverPageOpenedAt = now;
    LeaveFullScreen();
    OpenWebPage(p.address.c_str());
}

std::vector<std::string> SplitTipLines(const std::string& source)
{
    constexpr size_t kLineBytes = 79;
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < source.size()) {
        // "\r\n" ends a line as one line end does; a line end at the very end starts no empty line.
        size_t end = std::min(source.find_first_of("\r\n", at), source.size());
        std::string rest = source.substr(at, end - at);
        if (end + 1 < source.size() && source[end] == '\r' && source[end + 1] == '\n')
            ++end;
        at = end + 1;
        // The line cut into pieces that fit 214 pixels: at the blank before the word that does not
        // fit (the blank is dropped), within a word wider than the whole line (nothing is dropped),
        // and within the bytes a line can hold.
        do {
            const int32_t wrap = FontManager::FindWrapPoint(6, rest.c_str(), 214, nullptr);
            size_t take = wrap >= 0 ? static_cast<size_t>(wrap) + 1 : rest.size();
            take = std::min({take, rest.size(), kLineBytes});
            const bool blank = take < rest.size() && rest[take] == ' ';
            lines.push_back(rest.substr(0, take));
            rest.erase(0, take + (blank ? 1 : 0));
        } while (!rest.empty());
    }
    return lines;
}

void ApplyTipNotice(const TipNoticePacket& p)
{
    if (p.kind == 1) {
        CurrentVer = static_cast<int32_t>(p.number);
        saveNumber(CFG_CurrentVer, CurrentVer);
        return;
    }
    if (p.kind == 0) {
        LastTip = static_cast<int32_t>(p.number);
        saveNumber(CFG_LastTip, LastTip);
    }
    if (!gamepackets::roomForWindow("a tip or notice"))
        return;
    OpenTipsGump(SplitTipLines(p.text), p.kind == 0);
}

void InstallLoginHandlers()
{
    SetPacketHandler<DecodeServerList, ApplyServerList>(PKT_ServerList);
    SetPacketHandler<DecodeCharacterList, ApplyCharacterList>(PKT_CharacterList);
    SetPacketHandler<DecodeCharacterAndServerList, ApplyCharacterAndServerList>(PKT_CharacterAndServerList);
    SetPacketHandler<DecodeCharacterListUpdate, ApplyCharacterListUpdate>(PKT_CharacterListUpdate);
    SetPacketHandler<DecodeLoginRejected, ApplyLoginRejected>(PKT_LoginRejected);
    SetPacketHandler<DecodeCharacterError, ApplyCharacterError>(PKT_CharacterError);
    SetPacketHandler<DecodePopupMessage, ApplyPopupMessage>(PKT_PopupMessage);
    SetPacketHandler<DecodeRelay, ApplyRelay>(PKT_RelayToGameServer);
    SetPacketHandler<DecodeLoginComplete, ApplyLoginComplete>(PKT_LoginComplete);
    SetPacketHandler<DecodeMapReportRequest, ApplyMapReportRequest>(PKT_IdC6);
    SetPacketHandler<DecodeOpenWebPage, ApplyOpenWebPage>(PKT_OpenWebPage);
    SetPacketHandler<DecodeTipNotice, ApplyTipNotice>(PKT_TipNotice);
}
