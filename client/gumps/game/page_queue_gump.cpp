/** @file The page details window, its command menu and the resolution of a call. */
#include "client/gumps/game/page_queue_gump.h"
#include "client/gumps/game/open_windows.h"
#include "client/gumps/game/window_requests.h"

#include "client/core/effect_services.h"
#include "client/core/shared_functions.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/html_box.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/gumps/framework/popup_menu.h"
#include "client/gumps/game/escalate_gump.h"
#include "client/net/packet_builders.h"
#include "client/net/message_line.h"
#include "client/net/packet_fields.h"
#include "client/world/game_state.h"
#include "client/world/object_manager.h"
#include "client/world/page_target.h"
#include "client/world/world_objects.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

constexpr uint32_t kDetailsFlags = 0x2002;
// Room for 255 bytes of text and the terminator; vsnprintf cuts longer lines there.
constexpr size_t kLineBytes = 256;

/** The details window: its pointer goes with it. */
class CPageDetailsBox final : public HTMLBox {
public:
    // Made with no parent here; ShowPageDetails attaches it at the top level and sizes it.
    CPageDetailsBox() : HTMLBox(nullptr, 0, kDetailsFlags, false, false) { name = "page details"; }
    ~CPageDetailsBox() override
    {
        // Clears the shared pointer only while it still names this box: FindPageDetails skips
        // closing windows, so a closing box may already have been replaced by a new one.
        if (OpenGameWindows().pageDetails == this)
            OpenGameWindows().pageDetails = nullptr;
    }
};

/** One formatted line of at most 255 bytes. */
std::string line(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string line(const char* format, ...)
{
    char buffer[kLineBytes];
    va_list args;
    va_start(args, format);
    // vsnprintf writes at most 255 bytes plus the terminator and returns the untruncated length,
    // so a longer line is cut silently; only a negative result, an encoding error, gives an empty
    // line.
    const int written = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return written < 0 ? std::string() : std::string(buffer);
}

void appendWide(std::u16string& to, std::string_view text)
{
    for (char c : text) {
        if (to.size() >= kMaxPageDetailsUnits)
            return;
        // Each byte becomes one code unit of the same value, 0x00 to 0xFF. Going through unsigned
        // char keeps bytes above 0x7F from sign-extending. The text stops once it holds
        // kMaxPageDetailsUnits units.
        to.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    }
}

uint32_t playerSerial()
{
    const CPlayerMobile* player = World().player;
    // Gives 0 when no player is in the world, so the follow commands then name #0.
    return player != nullptr ? player->serial : 0;
}

/** Speech of the game master's commands: 8-bit, without the rate check. */
void speak(const std::string& text)
{
    SendAsciiSpeech(text.c_str(), static_cast<int32_t>(text.size()), 0);
}

void sendTextCommand(uint8_t type, const std::string& text)
{
    uint8_t packet[kMaxPacketSize];
    // The packet is built into a stack buffer of the largest packet size and sent as built.
    BuildTextCommandPacket(packet, type, text.c_str(), text.size());
    gamepackets::sendBuilt(packet);
}

/**
 * A menu of the page queue: the game's pointer gives way to the system's while one is open. The
 * menu opened by a right press stands under the pointer: the release of that press keeps it open.
 */
class PageMenuGump final : public CPopupMenuGump {
public:
    // openedByPress is true only for the command menu opened by the details box's right button;
    // the Player and Done submenus pass false.
    PageMenuGump(std::vector<PopupMenuItem> items, int atX, int atY, bool openedByPress, Chosen chosen)
        : CPopupMenuGump(std::move(items), atX, atY, std::move(chosen)), software_(MouseManager::SoftwareCursorEnabled()),
          keepOnRelease_(openedByPress)
    {
        name = "page menu";
        // The software cursor's state is saved before it is switched off, so the destructor turns
        // it back on only when it was on.
        MouseManager::EnableSoftwareCursor(0);
    }
    ~PageMenuGump() override
    {
        if (software_)
            MouseManager::EnableSoftwareCursor(1);
    }
    void OnLButtonDown(int px, int py) override
    {
        // Any left press ends the grace, so a later right release goes to the menu as usual.
        keepOnRelease_ = false;
        CPopupMenuGump::OnLButtonDown(px, py);
    }
    void OnRButtonUp(int px, int py) override
    {
        // Swallows exactly one right release: the one that ends the press which opened the menu.
        if (keepOnRelease_) {
            keepOnRelease_ = false;
            return;
        }
        CPopupMenuGump::OnRButtonUp(px, py);
    }

private:
    bool software_;
    bool keepOnRelease_;
};

struct MenuEntry {
    const char* text; // nullptr: a separator
    // Separators carry 0, which the chosen callback ignores.
    int id;
};

constexpr MenuEntry kPlayerEntries[] = {
    {"&Find Player", kPageFindPlayer}, {"Goto Scene", kPageGotoScene}, {"&Transfer", kPageTransfer},
    {"&Jail", kPageJail},              {"See Skills", kPageSeeSkills}, {"Follow", kPageFollow},
    {"Stop Follow", kPageStopFollow},
};
// Ids 23 to 35 run in order from kPageDoneFirst to kPageDoneLast, so each row's resolve code is
// its position: Lag, id 27, resolves with 27 - 23 = 4. The separator comes before Escalate,
// kPageEscalate.
constexpr MenuEntry kDoneEntries[] = {
    {"&Valid Counselor Call", 23},   {"&Harassment", 24},          {"&Stuck In Map", 25},
    {"&Improper Counselor Call", 26}, {"&Lag", 27},                 {"&Repeat Caller", 28},
    {"&Done without Response", 29},  {"&Macroer - Done", 30},      {"Macroer - &Not Macroing", 31},
    {"Macroer - &Busted", 32},       {"Improper H&ousing", 33},    {"&Treasure Chest", 34},
    {"&Unreachable Corpse", 35},     {nullptr, 0},                 {"&Escalate", kPageEscalate},
};

/** A menu text without its mnemonic marks. */
std::string shown(const char* text)
{
    // Every ampersand is dropped, so "&Find Player" becomes "Find Player".
    std::string out;
    for (const char* c = text; *c != '\0'; ++c)
        if (*c != '&')
            out.push_back(*c);
    return out;
}

template <size_t N>
void openEntries(const MenuEntry (&entries)[N], int atX, int atY, const PageQueueCallPacket& named)
{
    std::vector<PopupMenuItem> rows;
    std::vector<int> ids;
    // Rows and ids are filled in step, so a chosen row index is also the index of its id.
    for (const MenuEntry& entry : entries) {
        rows.push_back(entry.text != nullptr ? PopupMenuItem{shown(entry.text), false} : PopupMenuItem{"----", true});
        ids.push_back(entry.id);
    }
    // The submenu opens at the same point as the command menu. It acts on the call copied into
    // named, not on whatever call is current when a row is chosen.
    new PageMenuGump(std::move(rows), atX, atY, false, [ids, named](int row) {
        // Rows outside the list do nothing, and so do separators, whose id is 0.
        if (row >= 0 && static_cast<size_t>(row) < ids.size() && ids[static_cast<size_t>(row)] != 0)
            RunPageCommand(ids[static_cast<size_t>(row)], named);
    });
}

} // namespace

PageQueueCallPacket& CurrentPageCall()
{
    // Lives in the shared window request state, so every caller reads and writes the same record.
    return GameWindowRequestState().pageCall;
}

const char* PageMapName(uint16_t map)
{
    switch (map) {
    case 0: return "Ravazar";
    case 1: return "Zizudez";
    case 2: return "Vozudevu";
    default: return "Unkown";
    }
}

const char* PageCallTypeWord(uint32_t type)
{
    switch (type) {
    case 0: return "STUCK<BR>";
    case 1: return "OTHER<BR>";
    case 2: return "HARASSMENT<BR>";
    case 3: return "ADVICE<BR>";
    case 4: return "TRANSFER<BR>";
    case 8: return "HELPME<BR>";
    default: return "UNKNOWN<BR>";
    }
}

// A unit is taken only when the count is strictly above it. For 3725: "1h " leaves 125, "2m "
// leaves 5, giving "1h 2m 5s". For 59 the result is just "59s".
std::string FormatPageCallTime(uint32_t seconds)
{
    std::string text;
    uint32_t rest = seconds;
    if (rest > 3600) {
        text += line("%uh ", rest / 3600);
        rest %= 3600;
    }
    if (rest > 60) {
        text += line("%um ", rest / 60);
        rest %= 60;
    }
    text += line("%us", rest);
    return text;
}

std::u16string BuildPageDetailsText(const PageQueueCallPacket& call)
{
    std::u16string text;
    // kCustomerOffline in the mobile serial marks a customer who is not on; the Customer line then
    // ends with Offline.
    const bool offline = call.mobileSerial == kCustomerOffline;
    // What the customer and the server wrote is shown as it came, never read as markup.
    appendWide(text, line("Customer: %s %u (%u) %s<BR>", HtmlPlainText(call.customerName).c_str(), call.customerSerial,
                          call.account, offline ? "Offline" : ""));
    appendWide(text, line("Coords: %s (%u,%u,%d) map %s<BR>", HtmlPlainText(call.shardName).c_str(), call.x, call.y,
                          call.z, PageMapName(call.map)));
    appendWide(text, line("ID: %u  Rank: %u  Volume: %u<BR>", call.callId, call.rank, call.volume));
    // No line break here, because PageCallTypeWord's word carries its own <BR>.
    appendWide(text, line("Type: %s", PageCallTypeWord(call.callType)));
    appendWide(text, line("Call Time: %s<BR>", FormatPageCallTime(call.callTime).c_str()));
    // The tag in brackets opens the last line, and the page text follows on the same line.
    appendWide(text, line("<BR>[%s] ", HtmlPlainText(call.tag).c_str()));
    // The page text is appended unit by unit after HtmlPlainText and stops at the same cap as the
    // lines above.
    for (char16_t unit : HtmlPlainText(call.text)) {
        if (text.size() >= kMaxPageDetailsUnits)
            break;
        text.push_back(unit);
    }
    return text;
}

GumpRect& PageDetailsRect()
{
    // Left, top, right, bottom: 300 by 170 pixels at first. RememberPageDetailsPlacement
    // overwrites it, and ShowPageDetails sizes a new window to it.
    static GumpRect rect{10, 10, 310, 180};
    return rect;
}

HTMLBox* FindPageDetails()
{
    auto* window = OpenGameWindows().pageDetails;
    // A window already closing counts as absent, so ShowPageDetails makes a new one rather than
    // writing into it.
    return window != nullptr && !window->closing ? window : nullptr;
}

HTMLBox* ShowPageDetails(std::u16string_view text)
{
    HTMLBox* box = FindPageDetails();
    // The pointer is registered before the box is set up, and the box's destructor clears it
    // again.
    if (box == nullptr) {
        box = new CPageDetailsBox();
        OpenGameWindows().pageDetails = box;
        box->gmMenu = 1;
        box->movesByDrag = 1;
        box->resizable = 1;
        box->AttachToParent(nullptr);
        box->ResizeTo(PageDetailsRect());
    }
    // An open window keeps its place and size; only its document is replaced.
    box->SetText(text, 1);
    CGumpManager::AddDirty(box->TreeRect());
    return box;
}

void RememberPageDetailsPlacement(HTMLBox* box)
{
    // Any other HTML box, or a closing details window, leaves the remembered rectangle alone.
    if (box != nullptr && box == FindPageDetails())
        PageDetailsRect() = GumpRect{box->x, box->y, box->x + box->width, box->y + box->height};
}

void OpenPageCommandMenu()
{
    int px = 0, py = 0;
    MouseManager::GetPosition(px, py);
    // Row 2 is a separator; the callback below acts on rows 0, 1 and 3 only.
    std::vector<PopupMenuItem> rows = {{"Player >", false}, {"Done >", false}, {"----", true}, {"Close", false}};
    // The menu acts on the call it was opened on, whatever call arrives while it is open.
    new PageMenuGump(std::move(rows), px, py, true, [px, py, named = CurrentPageCall()](int row) {
        switch (row) {
        case 0: openEntries(kPlayerEntries, px, py, named); break;
        case 1: openEntries(kDoneEntries, px, py, named); break;
        case 3: RunPageCommand(kPageClose, named); break;
        default: break;
        }
    });
}

void RunPageCommand(int id)
{
    // Here the named call and the current call are the same record, so the check in the overload
    // always passes.
    RunPageCommand(id, CurrentPageCall());
}

void RunPageCommand(int id, const PageQueueCallPacket& call)
{
    // Only escalation and the done ids answer the call. The player commands and Close still run
    // for the named call after another call has arrived.
    const bool answersCurrent = id == kPageEscalate || (id >= kPageDoneFirst && id <= kPageDoneLast);
    // A call is known by its number on its shard: the server sends the current call again as it
    // ages (its time, volume and rank change), and it is still the call the menu was opened on.
    const PageQueueCallPacket& current = CurrentPageCall();
    if (answersCurrent && (call.callId != current.callId || call.shardName != current.shardName)) {
        textServices().AddSystemMessage(33, 3, "That call is no longer the current one.");
        return;
    }
    // The player commands name the call's mobile serial, not the customer serial shown in the
    // details.
    const uint32_t mobile = call.mobileSerial;
    switch (id) {
    case kPageFindPlayer: speak(line("=go #%u", mobile)); break;
    case kPageGotoScene:
        // z is signed: a place below 0 goes out as its negative number, not as a huge unsigned one.
        speak(line("=tp (%u %u %d) %c", call.x, call.y, call.z, 'i'));
        break;
    case kPageTransfer: speak(line("=tr #%u", mobile)); break;
    case kPageJail: speak(line("=ip #%u", mobile)); break;
    // Unlike the other player commands, this one has no # before the serial.
    case kPageSeeSkills: speak(line("=ss %u", mobile)); break;
    // A call with mobile serial 0 makes the game master follow their own character instead.
    case kPageFollow: speak(line("=fl #%u", mobile != 0 ? mobile : playerSerial())); break;
    // Stop Follow sends the same follow command, naming the player's own serial.
    case kPageStopFollow: speak(line("=fl #%u", playerSerial())); break;
    // Escalation goes through ResolvePageCall with code 14, which opens the escalation window
    // rather than resolving.
    case kPageEscalate: ResolvePageCall(14); break;
    case kPageClose:
        // Close only shuts the details window; nothing goes to the server.
        if (HTMLBox* box = FindPageDetails())
            CGumpManager::DestroyGump(box);
        break;
    default:
        if (id >= kPageDoneFirst && id <= kPageDoneLast)
            ResolvePageCall(id - kPageDoneFirst);
        break;
    }
}

void ResolvePageCall(int code)
{
    // Runs for every code, escalation included, before anything else goes out.
    speak(line("=fl #%u", playerSerial()));
    if (code == 14) {
        // The escalation window gets the current call's id, and the details window is passed as
        // its owner and stays open. No text command goes out on this path.
        OpenEscalateGump(static_cast<int32_t>(CurrentPageCall().callId), FindPageDetails());
        return;
    }
    sendTextCommand(107, "vislist 0");
    // The page target's object is invalidated when it is still known, and the target is then
    // cleared whether or not the object was found.
    if (Game().pageTarget != kNoPageTarget) {
        if (const CDynamicObj* target = CObjectManager::FindObject(Game().pageTarget))
            target->Invalidate();
        Game().pageTarget = kNoPageTarget;
    }
    // The resolve code goes out as decimal text, for example code 4 as "4".
    sendTextCommand(219, line("%d", code));
    // The details window closes last, after both text commands have gone out.
    if (HTMLBox* box = FindPageDetails())
        CGumpManager::DestroyGump(box);
}

HtmlBoxServices& MessageLineHtmlBoxes()
{
    class Boxes final : public HtmlBoxServices {
    public:
        void SendMessageCommand(int type, const std::u16string& text) override { SendGMSCommand(type, text); }
        void RememberPlacement(HTMLBox* box) override { RememberPageDetailsPlacement(box); }
        void GmContextMenu(HTMLBox*, int, int) override { OpenPageCommandMenu(); }
    };
    // One function-local instance serves every caller for the life of the program; it holds no
    // state.
    static Boxes boxes;
    return boxes;
}
