/** @file The party manifest window and the member bars of a new party. */
#include "client/gumps/game/party_gump.h"
#include "client/gumps/game/open_windows.h"

#include "client/core/display_mode.h"
#include "client/core/effect_services.h"
#include "client/data/font_manager.h"
#include "client/data/gump_art.h"
#include "client/gumps/framework/button_gump.h"
#include "client/gumps/framework/gump_drawing.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/input_window.h"
#include "client/gumps/framework/toggle_control_gump.h"
#include "client/gumps/game/status_gump.h"
#include "client/gumps/game/world_view.h"
#include "client/net/packets_extended.h"
#include "client/world/game_state.h"
#include "client/world/object_manager.h"
#include "client/world/world_objects.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Every line of text in this window and the loot toggle use hue 902.
constexpr int kFont = 2, kSmallFont = 1, kHue = 902;
// Shared by the Tell and Kick buttons of an empty slot.
constexpr const char* kNoOne = "There is no one in that party slot.";
/** The tops of the buttons under the rows and of the loot box; each line of text stands beside its own. */
constexpr int kMessageTop = 310, kLootTop = 335, kLeaveTop = 360, kAddTop = 385;

/** The left of the window's own 450-pixel area. */
int areaLeft()
{
    // The window's width also counts art 202, so the framed area begins right after it.
    return GumpArtWidth(202);
}

void say(const char* text)
{
    textServices().AddSystemMessage(0, 3, text);
}

bool playerInParty()
{
    const CPlayerMobile* player = World().player;
    return player != nullptr && Game().party.find(player->serial) != nullptr;
}

// Measured on "Aq", a string with both a capital and a descender; only the baseline output is
// used.
int baseline(int font)
{
    int32_t w = 0, h = 0, b = 0;
    FontManager::GetStringExtent(font, "Aq", &w, &h, &b);
    return b;
}

// y is a baseline; subtracting the font's baseline gives the top the font draws from. Drawing is
// clipped to the frame.
void text(GumpBitmap& frame, int x, int y, int font, const char* line)
{
    FontManager::DrawString(x, y - baseline(font), font, kHue, line, BitmapSurface(frame),
                            BlitRect{0, 0, frame.width, frame.height});
}

// A line wider than the band gets a negative offset and starts left of the band.
void centred(GumpBitmap& frame, int left, int width, int y, int font, const char* line)
{
    const int w = FontManager::GetStringWidthN(font, static_cast<int32_t>(std::char_traits<char>::length(line)), line);
    text(frame, left + (width - w) / 2, y, font, line);
}

/** The baseline of a line of the font standing in the middle of a band height pixels tall from top. */
int middleBaseline(int top, int height, int font)
{
    // For example, a band at top 50 that is 20 tall, with a baseline of 12, gives 50 + 10 + 6 =
    // 66.
    return top + height / 2 + baseline(font) / 2;
}

/** A line to the right of the button of art at buttonTop, standing in the middle of the button's height. */
void besideButton(GumpBitmap& frame, int x, int buttonTop, int art, const char* line)
{
    text(frame, x, middleBaseline(buttonTop, GumpArtHeight(art), kFont), kFont, line);
}

} // namespace

// The window is the framed area plus 5 plus arts 202 and 203 wide. It registers itself before
// adding buttons. Tell buttons stand 25 pixels apart from y 50, so slot 3 is at 125. Rebuild then
// adds the leader-only buttons and marks the window for drawing.
PartyGump::PartyGump()
{
    name = "PartyGump";
    width = kAreaWidth + 5 + GumpArtWidth(202) + GumpArtWidth(203);
    height = kAreaHeight;
    CentreOnGameArea();
    SetFrameCount(1);
    MakeFrame(0, width, height);
    OpenGameWindows().party = this;
    const int left = areaLeft();
    for (int slot = 0; slot < 10; ++slot)
        addButton(kTell + slot, left + 35, 50 + 25 * slot, 4029, 4031, 4030);
    addButton(kMessage, left + 70, kMessageTop, 4029, 4031, 4030);
    addButton(kLeave, left + 70, kLeaveTop, 4014, 4016, 4015);
    const int okWidth = GumpArtWidth(249);
    // Okay stands one button width left of the area's centre; Cancel stands three of its widths in
    // from x 425.
    addButton(kOkay, left + (kAreaWidth - okWidth) / 2 - okWidth, 430, 249, 248, 247);
    addButton(kCancel, left + 425 - 3 * GumpArtWidth(243), 430, 243, 241, 0);
    // The toggle starts from the stored lootPermission, so reopening shows the last choice even if
    // it was never sent.
    loot_ = new CToggleControlGump(left + 70, kLootTop, this, 4002, 4009, kFont, kHue, "", Game().party.lootPermission, 0, 0);
    Rebuild();
}

PartyGump::~PartyGump()
{
    if (OpenGameWindows().party == this)
        OpenGameWindows().party = nullptr;
}

// The id indexes buttons_ without a range check, so it must be below that array's size.
CButtonGump* PartyGump::addButton(int id, int bx, int by, int normal, int pressed, int hover)
{
    auto* b = new CButtonGump(bx, by, this, CButtonGump::Push, 0, &CGump::ForwardButtonPress, normal, pressed, 0);
    b->hoverArt = hover;
    b->buttonId = id;
    b->reportId = 1;
    buttons_[static_cast<size_t>(id)] = b;
    return b;
}

// The slot is cleared before the delete, so button() never returns the freed pointer.
void PartyGump::removeButton(int id)
{
    if (CButtonGump* b = buttons_[static_cast<size_t>(id)]) {
        buttons_[static_cast<size_t>(id)] = nullptr;
        delete b;
    }
}

CButtonGump* PartyGump::button(int id) const
{
    return id >= 0 && id < static_cast<int>(buttons_.size()) ? buttons_[static_cast<size_t>(id)] : nullptr;
}

// Kick and Add buttons are rebuilt only when leadership changed, or when a leader lacks the Add
// button. Redrawing is requested on every call.
void PartyGump::Rebuild()
{
    const bool leader = Game().party.leader;
    if (leader != leaderShown_ || (leader && buttons_[kAdd] == nullptr)) {
        leaderShown_ = leader;
        const int left = areaLeft();
        for (int slot = 0; slot < 10; ++slot) {
            removeButton(kKick + slot);
            if (leader)
                addButton(kKick + slot, left + 80, 50 + 25 * slot, 4017, 4019, 4018);
        }
        removeButton(kAdd);
        if (leader)
            addButton(kAdd, left + 70, kAddTop, 4008, 4010, 4009);
    }
    dirty_ = true;
    CGumpManager::AddDirty(ScreenRect());
}

// The frame is cleared and then repainted whole. Each row is centred in the area and shifted 45
// right. An empty slot (serial 0) shows only "[n] ", and snprintf cuts a line longer than 47
// characters.
void PartyGump::Redraw()
{
    dirty_ = false;
    GumpBitmap* frame = Frame(0);
    if (frame == nullptr)
        return;
    frame->clear();
    const int left = areaLeft();
    DrawGumpArtFrameRect(left, 0, kAreaWidth, kAreaHeight, 2600, *frame, 1);
    const PartyState& party = Game().party;
    const int rowWidth = GumpArtWidth(1141), rowHeight = GumpArtHeight(1141);
    for (int slot = 0; slot < 10; ++slot) {
        const int rx = left + (kAreaWidth - rowWidth) / 2 + 45, ry = 50 + 25 * slot;
        DrawGumpArtAt(1141, *frame, rx, ry);
        const PartyMember& m = party.members[static_cast<size_t>(slot)];
        char line[48];
        std::snprintf(line, sizeof line, "[%d] %s", slot + 1, m.serial != 0 ? m.name : "");
        centred(*frame, rx, rowWidth, middleBaseline(ry, rowHeight, kFont), kFont, line);
    }
    centred(*frame, left, kAreaWidth, 20, kFont, "Party Manifest");
    text(*frame, left + 40, 30, kSmallFont, "Tell");
    // Each line beside a button reads as that button's: it stands in the middle of the button's height.
    const int labels = left + GumpArtWidth(4008) + 80;
    besideButton(*frame, labels, kMessageTop, 4029, "Send the party a message");
    besideButton(*frame, labels, kLootTop, 4002,
                 loot_ != nullptr && loot_->ticked != 0 ? "Party can loot me" : "Party CANNOT loot me");
    // Only a leader gets the Kick heading, the Add line, and Disband in place of Leave.
    if (party.leader) {
        besideButton(*frame, labels, kLeaveTop, 4014, "Disband the party");
        text(*frame, left + 80, 30, kSmallFont, "Kick");
        besideButton(*frame, labels, kAddTop, 4008, "Add New Member");
    } else {
        besideButton(*frame, labels, kLeaveTop, 4014, "Leave the party");
    }
}

// The toggle is polled on each draw; a changed tick redraws so the loot label follows it.
void PartyGump::Draw(const GumpCanvas& canvas)
{
    if (loot_ != nullptr && loot_->ticked != shownLoot_) {
        shownLoot_ = loot_->ticked;
        dirty_ = true;
    }
    if (dirty_)
        Redraw();
    CGump::Draw(canvas);
}

// Redraws first so the base hit test runs against the current frame.
bool PartyGump::HitTest(int px, int py)
{
    if (dirty_)
        Redraw();
    return CGump::HitTest(px, py);
}

// A Tell button fills the party input line with the slot number and a space; slot index 2 gives "3
// ". A Kick sends the removal and empties the local slot at once, without waiting for the server.
void PartyGump::HandleButtonPress(int id)
{
    PartyState& party = Game().party;
    const CPlayerMobile* player = World().player;
    if (id >= kTell && id < kTell + 10) {
        if (party.members[static_cast<size_t>(id - kTell)].serial == 0) {
            say(kNoOne);
            return;
        }
        if (g_pInputWindow != nullptr) {
            const std::string number = std::to_string(id - kTell + 1) + " ";
            g_pInputWindow->SetLine(std::u16string(number.begin(), number.end()), CInputWindow::Party);
        }
        return;
    }
    if (id >= kKick && id < kKick + 10) {
        PartyMember& m = party.members[static_cast<size_t>(id - kKick)];
        if (m.serial == 0) {
            say(kNoOne);
        } else if (!party.leader) {
            say("You are not the party leader. You shouldn't have this button.");
        } else {
            SendPartyRemoveMember(m.serial);
            m = PartyMember{};
            dirty_ = true;
        }
        return;
    }
    switch (id) {
    case kAdd:
        // SendPartyAddMember(0) goes out only while TargetCursorUp() is false.
        if (!TargetCursorUp())
            SendPartyAddMember(0);
        break;
    case kMessage:
        if (!playerInParty())
            say("You are not in a party.");
        else if (g_pInputWindow != nullptr)
            g_pInputWindow->SetLine(u" ", CInputWindow::Party);
        break;
    case kLeave:
        if (!playerInParty() || player == nullptr) {
            say("You are not in a party.");
            break;
        }
        // Leaving sends the player's own serial through the same removal request a kick uses.
        SendPartyRemoveMember(player->serial);
        dirty_ = true;
        break;
    // Okay stores the choice, then sends it only inside a party and only when it differs from the
    // last one sent. Cancel closes without storing.
    case kOkay: {
        const uint8_t wanted = loot_ != nullptr && loot_->ticked != 0 ? 1 : 0;
        party.lootPermission = wanted;
        // Outside a party the choice waits: it is sent when the player joins one.
        if (playerInParty() && wanted != party.lootPermissionTold) {
            SendPartyLootPermission(wanted);
            party.lootPermissionTold = wanted;
        }
        CGumpManager::DestroyGump(this);
        break;
    }
    case kCancel: CGumpManager::DestroyGump(this); break;
    default: break;
    }
}

PartyGump* FindPartyGump()
{
    auto* window = OpenGameWindows().party;
    return window != nullptr && !window->closing ? window : nullptr;
}

// Unlike the party chat window, this constructor does not attach itself, so the window is attached
// here.
PartyGump* OpenPartyGump()
{
    if (PartyGump* open = FindPartyGump()) {
        open->BringToFront(false);
        return open;
    }
    auto* party = new PartyGump();
    party->AttachToParent(nullptr);
    CGumpManager::AddDirty(party->TreeRect());
    return party;
}

void RefreshPartyGump()
{
    if (PartyGump* open = FindPartyGump())
        open->Rebuild();
}

// Empty slots, the player, and serials with no known mobile are skipped. A bar that is already
// open becomes a party bar and keeps its place.
void ShowPartyMemberBars()
{
    const PartyState& party = Game().party;
    const CPlayerMobile* player = World().player;
    for (size_t i = 0; i < PartyState::kMembers; ++i) {
        const uint32_t serial = party.members[i].serial;
        if (serial == 0 || (player != nullptr && serial == player->serial))
            continue;
        CDynamicObj* o = CObjectManager::FindObject(serial);
        if (o == nullptr || o->IsMobile() == 0)
            continue;
        if (CStatusGump* open = FindStatusBar(serial)) {
            // A bar opened before the party is a party bar from now on.
            open->BecomePartyBar();
            continue;
        }
        CStatusGump* bar = OpenStatusBar(*static_cast<CMobile*>(o), true);
        const int column = i < 5 ? 0 : 1, row = static_cast<int>(i % 5);
        // New bars form a grid: slots 0 to 4 go in column 0 and 5 to 9 in column 1, each at column
        // * minimizedWidth - 1, row * minimizedHeight - 1. Slot 7 lands at minimizedWidth - 1, 2 *
        // minimizedHeight - 1.
        bar->MoveBy(column * bar->minimizedWidth - bar->x - 1, row * bar->minimizedHeight - bar->y - 1, true, nullptr, true);
    }
}
