/** @file The game master's page queue: the details of the current call in a shared HTML box, and the command menu on it. */
#pragma once

#include "client/gumps/framework/gump.h"
#include "client/net/packets_page_queue.h"

#include <string>

class HTMLBox;
class HtmlBoxServices;

/** The call the last 0xC3 brought (kept whole until the next one). */
PageQueueCallPacket& CurrentPageCall();

/** The map names of the details: 0 "Ravazar", 1 "Zizudez", 2 "Vozudevu", any other "Unkown". */
const char* PageMapName(uint16_t map);
/** The call type's word with its line break ("STUCK<BR>" ... "UNKNOWN<BR>"). */
const char* PageCallTypeWord(uint32_t type);
/** "%dh " past an hour, "%dm " of the rest past a minute, then "%ds". */
std::string FormatPageCallTime(uint32_t seconds);
/**
 * The details of a call as HTML: the customer, the place, the id, rank and volume, the type, the
 * call time, then the tag and the page text. Each line is cut at 255 bytes and the whole text at
 * kMaxPageDetailsUnits units.
 */
std::u16string BuildPageDetailsText(const PageQueueCallPacket& call);
inline constexpr size_t kMaxPageDetailsUnits = 1023;

/** The page details window, or null. */
HTMLBox* FindPageDetails();
/**
 * Shows a details text: the window (a top-level HTML box with a light frame, read-only, moved by
 * dragging, sized with Shift, its right button opening the command menu) is made at the
 * remembered rectangle when absent, otherwise its document is replaced.
 */
HTMLBox* ShowPageDetails(std::u16string_view text);
/** The rectangle the page details window was last moved or sized to (at first 10, 10, 300 x 170). */
GumpRect& PageDetailsRect();
/** Remembers the box's rectangle when it is the page details window. */
void RememberPageDetailsPlacement(HTMLBox* box);

/** The ids of the command menu's entries. */
enum PageCommand : int {
    kPageClose = 1,
    kPageJail = 3,
    kPageTransfer = 5,
    kPageFindPlayer = 20,
    kPageGotoScene = 21,
    kPageDoneFirst = 23, // "Valid Counselor Call", code 0 ...
    kPageDoneLast = 35,  // ... "Unreachable Corpse", code 12
    kPageEscalate = 37,
    kPageSeeSkills = 38,
    kPageFollow = 39,
    kPageStopFollow = 40,
};
/**
 * Opens the command menu at the pointer: "Player" and "Done" open their entries beside it, and
 * "Close"; the game's pointer gives way to the system's while a menu is open. A chosen entry runs
 * RunPageCommand with its id.
 */
void OpenPageCommandMenu();
/** Acts on a menu id for the current call (speech, text commands, the escalation window, closing). */
void RunPageCommand(int id);
/**
 * Acts on a menu id for the call the menu was opened on: the player commands name that call's
 * customer and place; an answer to the call (done, escalate) goes out only while it is still the
 * current call, since the server takes it for its current one.
 */
void RunPageCommand(int id, const PageQueueCallPacket& named);
/**
 * Resolves the current call with a code: the player follows itself again; code 14 opens the
 * escalation window (owner: the details window) and stops; otherwise 0x12 type 107 "vislist 0"
 * goes out, the page target is drawn again and cleared, 0x12 type 219 carries the code and the
 * details window closes.
 */
void ResolvePageCall(int code);

/**
 * What the HTML boxes ask of their owners in the running client: internal links go to the message
 * service as page requests (type 1), the page details window remembers its rectangle and opens
 * its command menu. The wiring installs it.
 */
HtmlBoxServices& MessageLineHtmlBoxes();
