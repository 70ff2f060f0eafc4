/** @file The login screens as the login packets open, fill and close them. */
#pragma once

#include <cstdint>

/** The login screen a message belongs to. */
enum class LoginGump { AccountLogin, ShardList, Characters };

/** A message gump with an OK button owned by the screen (hidden meanwhile); `closing` returns to the main menu. */
void ShowLoginNotice(const char* text, LoginGump owner, bool closing);
/**
 * A login ended without a message of its own: its pending progress message and the screens its
 * lists opened close, and the account login is shown again, taking the keys (Enter logs in again).
 */
void ShowAccountLoginAgain();
/** Opens the shard window and fills it from TheLoginLists() in shardOrder. */
void ShowShardList();
bool CharacterScreenOpen();
void CloseCharacterScreen();
/** Creates (or refreshes) the character selection screen from TheLoginLists(). */
void ShowCharacterList();
/** No character to choose: character creation starts. */
void StartCharacterCreation();
/** Removes the slot from the character screen (the selection moves one up, not below 0). */
void RemoveCharacterFromScreen(int32_t slot);
/** The character screen gets an Enter as if the player pressed it (automatic log-in). */
void EnterOnCharacterScreen();
/** The world was entered: every login screen closes (the session then enters the world view). */
void LoginScreensEnteredWorld();
