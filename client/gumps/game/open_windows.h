/** @file The registry of the game's single windows: the one open window of each kind, null while none is open. */
#pragma once

#include <array>
#include <cstddef>
#include <vector>

class CAddressBookGump;
class CAddressListBox;
class CAddressPickerGump;
class CBarkGump;
class CDragGump;
class CFightingGump;
class CGMChatGump;
class CMailboxGump;
class CMessageListBox;
class CPointerGump;
class CRadarGump;
class CReadMessageGump;
class CSkillGump;
class CStatusGump;
class CTextGump;
class CWebPageGump;
class ChatGump;
class HTMLBox;
class HTMLGump;
class PartyChatGump;
class PartyGump;

/**
 * The game's windows that are open at most once, each set by its window when it opens and cleared
 * when it goes, and the tables of the windows that are open more than once (the status bars' slots,
 * the message service's lists). Closing the world's windows (a logout) empties it. One instance,
 * main thread only.
 */
struct GameWindowRegistry {
    CBarkGump* systemBark = nullptr;
    ChatGump* chat = nullptr;
    CDragGump* drag = nullptr;
    CFightingGump* fighting = nullptr;
    CGMChatGump* gmChat = nullptr;
    CTextGump* journal = nullptr;
    CMailboxGump* mailbox = nullptr;
    CAddressBookGump* addressBook = nullptr;
    CAddressPickerGump* addressPicker = nullptr;
    HTMLGump* writeMessage = nullptr;
    CReadMessageGump* readMessage = nullptr;
    HTMLBox* pageDetails = nullptr;
    PartyChatGump* partyChat = nullptr;
    PartyGump* party = nullptr;
    CRadarGump* radar = nullptr;
    CSkillGump* playerSkills = nullptr;
    CPointerGump* targetMarker = nullptr;
    CWebPageGump* webPage = nullptr;

    /** The status bars of other mobiles by slot: party members 0-9, the others 10-19. */
    static constexpr size_t kStatusSlots = 20;
    std::array<CStatusGump*, kStatusSlots> statusBars{};
    /** The message service's lists in its open windows, each added when it opens and removed when it goes. */
    std::vector<CMessageListBox*> messageLists;
    std::vector<CAddressListBox*> addressLists;

    bool operator==(const GameWindowRegistry&) const = default;
    /** No window registered: as at start-up. */
    bool IsFresh() const { return *this == GameWindowRegistry{}; }
};
GameWindowRegistry& OpenGameWindows();
