/** @file The login flow's state: the screens the client keeps, the lists the login server sent, the values of a new character. */
#pragma once

#include "client/gumps/framework/gump.h"

#include <cstdint>
#include <string>
#include <vector>

class CMainMenuGump;
class CAcctLoginGump;
class CLoginGump;
class CProfessionGump;
class CCharCreationGump;
class CCityChoiceGump;

/** What a progress notice of the login flow waits for; its Cancel gives that up. */
enum class LoginProgress {
    Connecting,        // a connect to a login or game server
    VerifyingAccount,  // the account login's answer
    EnteringWorld,     // the play request's answer
    CreatingCharacter, // the create request's answer
    DeletingCharacter, // the delete request's answer
};

/** One shard of the shard list, in the order the login server gave. */
struct ScreenShard {
    int id = 0;
    std::string name;  // at most 15 characters; empty = no name
    char status = 0;
    uint8_t sortKey1 = 0;
    uint8_t sortKey2 = 0;
    uint16_t ping = 0;
    uint32_t address = 0;
    /** Colour of the list row (995 marks a shard whose index reads negative); 0 = default. */
    uint16_t colour = 0;
};

/** One character of the character list. */
struct ScreenCharacter {
    std::string name;      // empty = free slot
    std::string password;  // the character's password text
    uint16_t values[2] = {};
};

/** The lists of the login server's answers, as the login screens read them. */
struct LoginScreenLists {
    std::vector<ScreenShard> shards;
    ScreenCharacter characters[5];
    /** The start-location table: one index byte per city; absent when no city list came. */
    bool haveCities = false;
    std::vector<uint8_t> cityIndexes;
};
LoginScreenLists& screenLists();

/** What the account login, the character screens and the create step keep (main thread only). */
struct LoginState {
    char accountName[32] = {};
    char password[32] = {};
    /** The pending progress gump or message gump of the login flow; null when none. */
    GumpRef<CGump> pending;
    /** The "Connecting... " progress gump while a connect to a login server is under way; null otherwise. */
    GumpRef<CGump> connecting;
    /** The progress notice of the login flow shown last with a Cancel, and what it waits for. */
    GumpRef<CGump> progress;
    LoginProgress progressKind = LoginProgress::Connecting;
    CMainMenuGump* mainMenu = nullptr;
    CAcctLoginGump* acctLogin = nullptr;
    CLoginGump* characterScreen = nullptr;
    CProfessionGump* profession = nullptr;
    CCharCreationGump* creation = nullptr;
    CCityChoiceGump* city = nullptr;
    /** Set by the login list handlers while a login screen waits for them. */
    int holdFlag = 0;
    int chosenShard = -1;
    /** The character being played or made, and its slot key. */
    char characterName[32] = {};
    char characterPassword[32] = {};
    int loginSlot = 0;
    /** The value pair the play and create packets carry. */
    uint16_t valuePair[2] = {};
    /** The pending character text of the login progress (the relayed flag is the connections'). */
    std::string pendingCharacterText;
    /** Set by the button without a profession: every start city is offered. */
    int allCities = 0;
    /** The character names of the slots the create step fills (30 bytes each). */
    char slotNames[5][30] = {};
    /**
     * Where the window stood on the login screens when a character went into the world, which
     * may move and size it for the game area; a log-out puts it back there. Unset before.
     */
    bool loginWindowPlaceKept = false;
    int loginWindowLeft = 0;
    int loginWindowTop = 0;
};
LoginState& loginState();

/** The values of a new character gathered by the creation screens, in the order the create packet carries them. */
struct NewCharacter {
    uint8_t sex = 0;
    uint8_t strength = 0, dexterity = 0, intelligence = 0;
    uint8_t skill[3] = {};
    uint8_t skillValue[3] = {};
    uint16_t skinHue = 0, hairItem = 0, hairHue = 0, facialHairItem = 0, facialHairHue = 0;
    uint16_t shirtHue = 0, pantsHue = 0;
    uint8_t startLocation = 255;
    uint8_t slot = 0;
};
NewCharacter& newCharacter();

/** Empties the state, the lists and the new character (start-up; tests). */
void ResetLoginState();
/** Forgets the pending character text, the character named and the character password typed (every end of a login). */
void ResetLoginProgress();
/** Forgets the password typed for a character: its play attempt has ended. */
void ForgetCharacterPassword();
