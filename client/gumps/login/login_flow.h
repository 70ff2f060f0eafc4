/** @file The steps of the login flow that the screens and the login list handlers share. */
#pragma once

#include "client/gumps/login/login_state.h"

#include <cstdint>
#include <functional>
#include <vector>

struct CreateCharacterFields;

class CGump;
class CAcctLoginGump;
class MessageGumpOk;

/**
 * Shows a progress or message gump of the login flow through the gump manager's message gump:
 * the previous pending gump is closed first and the new one becomes the pending gump. okButton 0
 * makes a progress gump. Returns it (null when no message gump can be made).
 */
CGump* ShowLoginMessage(const char* text, CGump* owner, int okButton, int returnToMainMenu = 0);
/** A progress notice of the login flow: what it waits for and its text. */
struct LoginProgressNotice {
    LoginProgress which;
    const char* text;
};
/** Every progress notice of the login flow with a Cancel. */
const std::vector<LoginProgressNotice>& LoginProgressNotices();
/**
 * Shows a progress notice (ShowLoginMessage without an OK) and remembers what it waits for. Its
 * Cancel gives that up: a connect is abandoned and the owner shown again; the account login's,
 * the play request's and the create request's answers are given up with the whole login (its
 * connection closed, the account login shown); a delete already sent cannot be taken back, so
 * the character screen shows again and takes the server's answer.
 */
CGump* ShowLoginProgress(LoginProgress which, CGump* owner);
/** Closes the pending progress or message gump, when there is one. */
void ClosePendingLoginGump();
/**
 * The OK of a login message: the owner becomes visible again, the pending pointer is cleared
 * when it was this message, and a message flagged to return to the main menu logs out to it.
 * The message gump itself is closed unless it returns to the main menu (the logout closes it).
 */
void MessageGumpOkCallback(CGump* message, CGump* owner, int returnToMainMenu);
/** The message gumps' OK as the login side answers it (MessageGumpOkCallback), for messageGumpOkSlot. */
MessageGumpOk& LoginMessageGumpOk();

/** The login step of the account login gump (arrow button, Enter). */
void RunLoginStep(CAcctLoginGump* loginGump);
/**
 * "Connecting... " (its Cancel abandons the connect) while the main connection to a login server
 * is made without blocking; once it stands `connected` runs, when every login server failed the
 * message "Couldn't connect..." owned by owner shows instead. Runs `connected` at once when the
 * connection stands already at the call.
 */
void ConnectWithProgress(CGump* owner, std::function<void()> connected);
/**
 * A login flow closes the main connection itself: stay-connected is cleared (what follows is no
 * loss), the connection is closed, its records forgotten and the connection released; a fresh
 * connection that has never connected becomes the active one for the next login.
 */
void CloseLoginConnection();
/** Escape and the back buttons: deletes the calling gump and opens a fresh main menu, closing the connection. */
void ReturnToMainMenu(CGump* caller);
/**
 * Every server connection is closed (each told with 0x01), the world is reset and its windows
 * closed, the world view hidden, the login screens' 640 x 480 game area, window and cleared back
 * buffer restored, a fresh main menu opened and the party list emptied.
 */
void LogoutToMainMenu();
/**
 * The in-game quit (the paperdoll's button): the desktop is saved, then the question
 * "Quit         Tavorn Vevovo?" asks; its yes logs out to the main menu, its no only closes it.
 */
void AskToLogOut();
/** The replay-intro button: closes the connection, plays the intro, then a fresh main menu. */
void ReplayIntro(CGump* caller);
/** Makes the first main menu at start-up, attached at the top level. */
void CreateStartupGumps();
/** The world was entered: every login screen and the pending progress gump close. */
void CloseLoginScreens();
/**
 * The screens a login's lists opened close: every shard screen, the character screen and the
 * creation screens (the main menu stays).
 */
void CloseLoginListScreens();
/** The "Connection lost" notice closes, when one is open, and the next loss shows its own. */
void CloseConnectionLostNotice();

/** Sends a fixed-length packet on the main connection. */
void SendOnMainConnection(const uint8_t* packet);
/** Sends the account login (0x80) with "Verifying Account..." shown. */
void SendAccountLoginWithProgress(const char* account, const char* password);
/** Sends the new character (0x00) gathered by the creation screens. */
void RequestCreateCharacter();
/** "Entering Thalmere...", the login counter stepped and saved, and 0x5D. */
void SendPlayCharacter(const char* name, const char* password, uint32_t slot);
/** "Creating character... ", the login counter stepped and saved, and 0x00. */
void SendCreateCharacter(const CreateCharacterFields& fields);
/** Select server (0xA0) on the main connection; the connection's record takes the shard's name. */
void SendSelectServer(uint16_t index);

/** Opens the shard choice screen for the shard list (the shard-list handler calls this). */
void OpenShardScreen();
/**
 * Opens the character screen for the character list (the character-list handler calls this);
 * with no character at all it goes straight to character creation.
 */
void OpenCharacterScreen();
/** Refills the open character screen from the lists (after a delete). */
void RefreshCharacterScreen();
/** Opens the profession gump, the first creation screen (the new-character button). */
void NewCharacterCallback(CGump* caller);
