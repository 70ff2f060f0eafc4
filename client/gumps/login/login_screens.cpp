/** @file The main menu, the account login, the shard screen and the character screen. */
#include "client/gumps/login/login_screens.h"

#include "client/core/app.h"
#include "client/core/config_files.h"
#include "client/core/config_store.h"
#include "client/render/graphic_manager.h"
#include "client/core/hw_profile.h"
#include "client/core/kz_report.h"
#include "client/core/main_window.h"
#include "client/core/player_files.h"
#include "client/data/font_manager.h"
#include "client/data/gump_art.h"
#include "client/gumps/framework/gump_drawing.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/gumps/framework/thumb_gump.h"
#include "client/gumps/framework/toggle_control_gump.h"
#include "client/gumps/login/login_flow.h"
#include "client/net/client_sock.h"
#include "client/net/net_stats.h"
#include "client/net/packet_builders.h"
#include "client/net/packet_table.h"
#include "client/net/server_sessions.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The tick count from the platform clock. The list's double-click test subtracts two of these as
// unsigned values, so a counter that wraps between them still gives a small difference.
uint32_t tickNow()
{
    return platform::current().clock->tickCount();
}


} // namespace

// ---- Main menu ------------------------------------------------------------------------------

CMainMenuGump::CMainMenuGump() : CLoginScreenGump("MainMenu gump", 5500)
{
    // The main menu marks the client as out of the game and restores the 640 x 480 play area and
    // the device context before it paints its own background.
    g_bInGame = false;
    GraphicManager::SetPlaySize(640, 480);
    CGumpManager::ResetDC();
    GumpBitmap& bitmap = Bitmap();
    TileArtInto(bitmap, 3604);
    DrawArtInto(bitmap, 5500, 0, 0);
    DrawArtInto(bitmap, 5536, 0, 4);

    // A new account login form is made with each main menu and recorded in the login state. It is
    // prefilled with the kept account name when there is one, and with the password only while
    // RememberAcctPW is set.
    auto* login = new CAcctLoginGump();
    loginState().acctLogin = login;
    if (loginState().accountName[0] != 0)
        login->account->SetText(loginState().accountName);
    if (RememberAcctPW != 0)
        login->password->SetText(loginState().password);
    login->AttachToParent(this);
    AddLoginScreenButtons(this);
    // The menu is recorded only once its children exist.
    loginState().mainMenu = this;
    Redraw();
}

CMainMenuGump::~CMainMenuGump()
{
    // A newer menu may already be recorded by now. Only a record that still names this gump is
    // cleared, so the record does not outlive it.
    if (loginState().mainMenu == this)
        loginState().mainMenu = nullptr;
}

void CMainMenuGump::OnMouseOver(int, int)
{
    MouseManager::SetCursor(MouseManager::kNormalCursor);
}

// ---- Account login --------------------------------------------------------------------------

CAcctLoginGump::CAcctLoginGump() : CLoginScreenGump("AcctLogin gump", 1040)
{
    GumpBitmap& bitmap = Bitmap();
    DrawFrameInto(bitmap, 5054, 128, 288, 451, 157);
    DrawArtInto(bitmap, 1418, 286, 45);
    DrawTextInto(bitmap, 2, 847, 250, 303, "Log in to Tavorn Vevovo");
    char version[96];
    std::snprintf(version, sizeof version, "KZ Version %s.", CVersionManager::GetVersionString());
    DrawTextInto(bitmap, 9, 846, 283, 453, version);
    DrawTextInto(bitmap, 2, 847, 180, 343, "Account Name");
    // Both inputs are placed on the text labels drawn just before them. Their tooltips replace the
    // default one.
    account = new CInputControlGump(328, 343, this, 210, 30, CInputControlGump::ModeText, 16, 5, 847, 1, 0, 0);
    account->toolTipOverride = 100009;
    DrawTextInto(bitmap, 2, 847, 180, 383, "Password");
    password = new CInputControlGump(328, 383, this, 210, 30, CInputControlGump::ModeText, 16, 5, 847, 1, 0, 0);
    password->password = 1;
    password->toolTipOverride = 100010;
    // The password field starts highlighted to match the focus it receives at the end of the
    // constructor.
    password->SetHighlighted(1);

    // Without remembered passwords, PasswordNoStore is set and RememberAcctPW is forced to 0. With
    // them, the no-store flag is cleared.
    const bool remember = RememberAcctPW != 0;
    if (remember) {
        PasswordNoStore = 0;
    } else {
        PasswordNoStore = 1;
        RememberAcctPW = 0;
    }
    // The label's hue shows whether the box can be used: 902 when passwords are remembered, 995
    // otherwise. The toggle below is disabled in the same case.
    DrawTextInto(bitmap, 9, remember ? 902 : 995, 348, 419, "Save Password");
    savePassword = new CToggleControlGump(328, 417, this, 210, 211, 9, 902, nullptr, remember ? 1 : 0, 210, 211);
    savePassword->disabled = remember ? 0 : 1;
    // The disabled box's tip says why it cannot be ticked instead of offering to keep the password.
    savePassword->toolTipOverride = remember ? kSavePasswordTip : kSavePasswordOffTip;
    savePassword->Redraw();
    if (!remember) {
        // The no-store flag is set: these writes remove the three lines.
        saveConfigDirectiveMainFile(CFG_RememberAcctPW, "no");
        saveConfigDirectiveMainFile(CFG_AcctPassword, "");
        saveConfigDirectiveMainFile(CFG_NumPassTries, "-1");
    }
    // The arrow reports kArrow to HandleButtonPress, which runs the same login step as Enter.
    arrow = AddArtButton(this, 610, 445, 5540, 5541, 5542, kArrow, 100008);
    AddLoginScreenButtons(this);
    // Focus starts in the password field, the one highlighted above.
    CGumpManager::SetFocus(password);
}

CAcctLoginGump::~CAcctLoginGump()
{
    if (loginState().acctLogin == this)
        loginState().acctLogin = nullptr;
}

bool CAcctLoginGump::HitTest(int px, int py)
{
    // The whole rectangle of the form counts as a hit; this test does not read `visible`.
    return px >= 0 && py >= 0 && px < width && py < height;
}

void CAcctLoginGump::OnChildTab()
{
    // Tab toggles between the two fields. From the account field focus goes to the password field;
    // from anything else (the password field or no field) it goes to the account field. The
    // highlight follows the focus.
    CInputControlGump* next = CGumpManager::Focus() == account ? password : account;
    CInputControlGump* other = next == account ? password : account;
    CGumpManager::KillFocus();
    other->SetHighlighted(0);
    next->SetHighlighted(1);
    CGumpManager::SetFocus(next);
}

void CAcctLoginGump::OnChildEnter()
{
    RunLoginStep(this);
}

void CAcctLoginGump::OnChildEscape()
{
    ReturnToMainMenu(this);
}

void CAcctLoginGump::OnChildPress(CGump* child)
{
    // Only a press on one of the two fields moves the highlight; presses on other children are
    // ignored here.
    if (child != account && child != password)
        return;
    auto* field = static_cast<CInputControlGump*>(child);
    CInputControlGump* other = field == account ? password : account;
    other->SetHighlighted(0);
    field->SetHighlighted(1);
}

void CAcctLoginGump::Update()
{
    // The arrow gets hover art 5541 only while both fields hold text; otherwise its hover art is
    // set to 0.
    arrow->hoverArt = !account->Text().empty() && !password->Text().empty() ? 5541 : 0;
    CLoginScreenGump::Update();
}

void CAcctLoginGump::HandleButtonPress(int id)
{
    if (id == kArrow)
        RunLoginStep(this);
    else
        CLoginScreenGump::HandleButtonPress(id);
}

// ---- Shard list -----------------------------------------------------------------------------

CScrollChoiceGump::CScrollChoiceGump(CGump* ownerGump, int frame, int x0, int y0, int w, int h, int value, int sort,
                                     int wide)
{
    name = "ScrollChoice gump";
    x = x0;
    y = y0;
    width = w;
    height = h;
    owner = ownerGump;
    frameArt = frame;
    ownerValue = value;
    sortButtons = sort;
    wideText = wide;
    // With sort buttons the list leaves 74 pixels on the left for the three sort marks and 67 at
    // the bottom for the caption and buttons. Example: the shard screen's 400 x 316 list gets rows
    // from x 74 to 370 and from y 10 to 249, with the column at x 381.
    if (sort != 0) {
        listLeft = 74, listTop = 10, listRight = w - 30, listBottom = h - 67;
        columnX = w - 19, columnTop = 1, columnBottom = h - 68;
    } else {
        listLeft = 20, listTop = 10, listRight = w - 20, listBottom = h - 30;
        columnX = w - 19, columnTop = 1, columnBottom = h - 20;
    }
    SetFrameCount(1);
    MakeFrame(0, w, h);
    // Both arrows are made in Repeat mode and forward their presses as kUp and kDown to
    // HandleButtonPress.
    auto* up = new CButtonGump(columnX - 1, columnTop, this, CButtonGump::Repeat, 0, &CGump::ForwardButtonPress, 250,
                               251, 0);
    up->buttonId = kUp;
    up->reportId = 1;
    auto* down = new CButtonGump(columnX - 1, columnBottom, this, CButtonGump::Repeat, 0, &CGump::ForwardButtonPress,
                                 252, 253, 0);
    down->buttonId = kDown;
    down->reportId = 1;
    // The thumb starts just below the up arrow. Its bottom is kept no higher than its top
    // (columnTop + 21) when the list is short.
    new CThumbGump(columnX, columnTop + 21, this, 1, std::max(columnBottom - 21, columnTop + 21), 254);
    if (sort != 0) {
        AddArtButton(this, 80, h - 40, 2363, 2365, 2364, kSort1, 100060);
        AddArtButton(this, 188, h - 40, 2366, 2368, 2367, kSort2, 100059);
        AddArtButton(this, 296, h - 40, 2369, 2371, 2370, kSort3, 100058);
    }
    if (ownerGump != nullptr)
        AttachToParent(ownerGump);
}

CScrollChoiceGump::~CScrollChoiceGump() = default;

void CScrollChoiceGump::AddItem(int id, const char* text, uint16_t colour)
{
    // At most 100 entries are kept, each text cut to 79 characters. Further items are dropped
    // without notice, and a null text becomes empty.
    if (entries.size() >= 100)
        return;
    Entry entry;
    entry.id = id;
    entry.text = std::string(text != nullptr ? text : "").substr(0, 79);
    entry.colour = colour;
    entries.push_back(std::move(entry));
}

// The frame is repainted from scratch on every change (hover, scroll, sort), and its screen
// rectangle is then marked dirty.
void CScrollChoiceGump::RenderList()
{
    GumpBitmap* bitmap = Frame(0);
    if (bitmap == nullptr)
        return;
    std::fill(bitmap->pixels.begin(), bitmap->pixels.end(), 0);
    // The parchment is 20 pixels narrower than the gump to leave room for the scroll column. With
    // sort buttons, its bottom 45 pixels stay free for "Sort by:" and the buttons.
    DrawFrameInto(*bitmap, frameArt, 0, 0, width - 20, sortButtons != 0 ? height - 45 : height);
    // The scroll column: top cap, repeated middle, bottom piece ending at the down button.
    DrawArtInto(*bitmap, 257, columnX, columnTop);
    int32_t mw = 0, mh = 0;
    GetGumpArtSize(256, &mw, &mh);
    // The middle piece is tiled from below the top cap down to columnBottom. A zero art height
    // skips the loop, which would otherwise never advance.
    for (int yy = columnTop + 21; mh > 0 && yy < columnBottom; yy += mh)
        DrawArtInto(*bitmap, 256, columnX, yy);
    int32_t bw = 0, bh = 0;
    GetGumpArtSize(255, &bw, &bh);
    // The bottom piece is placed by its own height so that it ends at columnBottom.
    DrawArtInto(*bitmap, 255, columnX, columnBottom - bh);
    if (!caption.empty())
        DrawWrappedTextInto(*bitmap, 6, 0, 28, height - 88, width - 40, caption.c_str());
    if (sortButtons != 0)
        DrawTextInto(*bitmap, 9, 1153, 0, height - 40, "Sort by:");
    const int rowHeight = RowPitch();
    int yy = listTop;
    // Rows are drawn from firstVisible while a whole row still fits above listBottom, so a partly
    // visible row is not drawn.
    for (int i = firstVisible; i < static_cast<int>(entries.size()) && yy + rowHeight <= listBottom; ++i) {
        const Entry& entry = entries[static_cast<size_t>(i)];
        if (sortButtons != 0) {
            // Each sort key k whose mark (markedIds[k], set by SortBy to the first entry after
            // that sort) names this row draws its own mark art at its own x.
            static constexpr int kMarkArt[3] = {2360, 2361, 2362};
            static constexpr int kMarkX[3] = {26, 40, 54};
            for (int k = 0; k < 3; ++k)
                if (markedIds[k] == entry.id)
                    DrawArtInto(*bitmap, kMarkArt[k], kMarkX[k], yy);
        }
        // Colour precedence: the hover hue 53, else the entry's own colour, else the default 902
        // when the entry's colour is 0.
        const int colour = i == hoverRow ? 53 : entry.colour != 0 ? entry.colour : 902;
        const auto drawRow = [&] {
            DrawTextInto(*bitmap, font, colour, listLeft, yy, CutToWidth(font, entry.text, listRight - listLeft).c_str());
        };
        // The row under the pointer is written in the light hover hue of texts over the world, and
        // a row in a colour of its own (the grey of a shard that cannot be chosen, as pale at the
        // entry this font writes) likewise: both in their dark outline; the others in dark inks
        // straight on the parchment.
        if (i == hoverRow || entry.colour != 0)
            DrawInOutline(*bitmap, listLeft - 1, yy - 1, listRight + 1, yy + rowHeight, drawRow);
        else
            drawRow();
        yy += rowHeight;
    }
    CGumpManager::AddDirty(ScreenRect());
}

int CScrollChoiceGump::RowAt(int px, int py) const
{
    // A point outside the list rectangle, or below the last entry, gives -1. Example: a pitch of
    // 18, listTop 10, firstVisible 3 and py 50 give row 3 + 40 / 18 = 5.
    if (px < listLeft || px >= listRight || py < listTop || py >= listBottom)
        return -1;
    const int row = firstVisible + (py - listTop) / RowPitch();
    return row < static_cast<int>(entries.size()) ? row : -1;
}

int CScrollChoiceGump::RowPitch() const
{
    int32_t rw = 0, lineHeight = 0, baseline = 0;
    FontManager::GetStringExtent(font, "Aq", &rw, &lineHeight, &baseline);
    // The pitch is measured from the font's line height for a sample string, at least 1, plus
    // kRowGap. It is recomputed on each call, so it follows the current font.
    return std::max<int>(lineHeight, 1) + kRowGap;
}

bool CScrollChoiceGump::HitTest(int px, int py)
{
    return visible != 0 && px >= 0 && py >= 0 && px < width && py < height;
}

void CScrollChoiceGump::OnMouseOver(int px, int py)
{
    const int row = RowAt(px, py);
    // The list repaints only when the hovered row changes, not on every mouse move.
    if (row != hoverRow) {
        hoverRow = row;
        RenderList();
    }
    MouseManager::SetCursor(MouseManager::kNormalCursor);
}

void CScrollChoiceGump::OnMouseLeave()
{
    // The hover is cleared so that no row stays lit after the pointer leaves.
    if (hoverRow != -1) {
        hoverRow = -1;
        RenderList();
    }
    CGump::OnMouseLeave();
}

void CScrollChoiceGump::OnLButtonDown(int px, int py)
{
    const uint32_t now = tickNow();
    clickCount = pressed != 0 && now - clickTime < MouseManager::DoubleClickTime() ? 2 : 1;
    clickTime = now;
    // The press point is kept for OnMouseTick to repeat, and tickParity restarts. A press on a row
    // chooses it at once.
    pressed = 1;
    pressX = px;
    pressY = py;
    tickParity = 0;
    const int row = RowAt(px, py);
    if (row >= 0)
        Choose(row);
}

void CScrollChoiceGump::OnLButtonUp(int, int)
{
    pressed = 0;
    // The capture is released only when this list holds it.
    if (MouseManager::Capture() == this)
        MouseManager::SetCapture(nullptr);
}

void CScrollChoiceGump::OnRButtonUp(int px, int py)
{
    OnLButtonUp(px, py);
    // A right click closes the list only when closeAllowed is set, and marks that no choice was
    // made. The shard screen clears closeAllowed on its list.
    if (closeAllowed != 0) {
        noChoice = 1;
        CGumpManager::DestroyGump(this);
    }
}

void CScrollChoiceGump::OnMouseTick()
{
    // While the button stays down, the row under the press point is chosen again on every second
    // tick. Nothing repeats once the list is closing.
    if (pressed == 0 || closing)
        return;
    if (++tickParity % 2 != 0)
        return;
    const int row = RowAt(pressX, pressY);
    if (row >= 0)
        Choose(row);
}

void CScrollChoiceGump::OnThumbMove(int position, int range, CGump*)
{
    if (range <= 0 || entries.empty())
        return;
    // The thumb position maps proportionally to a first row, clamped to the last entry. Example:
    // 40 entries, range 200 and position 150 give 150 * 40 / 200 = 30.
    firstVisible = std::min(position * static_cast<int>(entries.size()) / range, static_cast<int>(entries.size()) - 1);
    RenderList();
}

void CScrollChoiceGump::HandleButtonPress(int id)
{
    switch (id) {
    case kUp:
        firstVisible = std::max(firstVisible - 1, 0);
        break;
    case kDown:
        // Down stops at the last entry, so the list can scroll until only its last row shows. With
        // no entries it stays at 0.
        firstVisible = std::min(firstVisible + 1, std::max(static_cast<int>(entries.size()) - 1, 0));
        break;
    case kSort1:
    case kSort2:
    case kSort3:
        // id - kSort1 + 1 gives keys 1 to 3 only while the three button ids are consecutive.
        SortBy(id - kSort1 + 1);
        break;
    default:
        return;
    }
    RenderList();
}

void MeasureShardPings(std::function<void()> measured)
{
    // Each shard's answer time over the datagrams of the test; a shard that never answers
    // counts the most, so when none answers every shard has the same time and the list keeps
    // the server's order.
    ShardPingTable& table = ShardPings();
    // The addresses are recorded in list order so the callback can tell whether each place in the
    // list still holds the same shard.
    table.addresses.clear();
    for (const ScreenShard& shard : screenLists().shards)
        table.addresses.push_back(shard.address);
    // The caller's callback is moved into the completion and runs after the times are stored. An
    // empty callback is skipped.
    StartShardPing([measured = std::move(measured)] {
        // A list that came meanwhile keeps the times only of the shards measured at its places.
        std::vector<ScreenShard>& shards = screenLists().shards;
        const ShardPingTable& done = ShardPings();
        for (size_t i = 0; i < shards.size(); ++i) {
            const bool measuredHere = i < done.results.size() && i < done.addresses.size() &&
                                      done.addresses[i] == shards[i].address;
            // Times are clamped into 0 to 65535. A shard not measured at its place gets 0xFFFF, so
            // it sorts after every measured shard with a smaller time.
            shards[i].ping = static_cast<uint16_t>(measuredHere ? std::clamp(done.results[i], 0, 0xFFFF) : 0xFFFF);
        }
        if (measured)
            measured();
    });
}

void CScrollChoiceGump::SortBy(int key)
{
    // Key 3 needs fresh times. The first call only starts the measurement and returns. The
    // callback re-enters SortBy(3) with sortingMeasured_ set so that the sort itself runs, then
    // clears the flag and repaints.
    if (key == 3 && !sortingMeasured_) {
        // The GumpRef makes the callback do nothing when the list was closed while the measurement
        // ran.
        MeasureShardPings([list = GumpRef<CScrollChoiceGump>(this)] {
            CScrollChoiceGump* shown = list.get();
            if (shown == nullptr)
                return;
            shown->sortingMeasured_ = true;
            shown->SortBy(3);
            shown->sortingMeasured_ = false;
            shown->RenderList();
        });
        return;
    }
    // The sort works on a copy, so screenLists().shards keeps the order received for the next sort
    // by another key.
    std::vector<ScreenShard> shards = screenLists().shards;
    auto keyOf = [key](const ScreenShard& s) -> int { return key == 1 ? s.sortKey1 : key == 2 ? s.sortKey2 : s.ping; };
    // A selection sort over the table order; shards of status '2' are never picked and so end last.
    for (size_t i = 0; i + 1 < shards.size(); ++i) {
        size_t best = shards.size();
        for (size_t j = i; j < shards.size(); ++j) {
            if (shards[j].status == '2')
                continue;
            // The strict < keeps the earlier shard on a tie. Example: keys 5, 3, 3 sort to 3, 3,
            // 5, and the first 3 is the shard that was second.
            if (best == shards.size() || keyOf(shards[j]) < keyOf(shards[best]))
                best = j;
        }
        if (best != shards.size())
            std::swap(shards[i], shards[best]);
    }
    // The rows are rebuilt from the sorted shards. An empty name shows as "Unknown Server", and
    // every row gets colour 0, the default hue.
    entries.clear();
    for (const ScreenShard& shard : shards)
        AddItem(shard.id, shard.name.empty() ? "Unknown Server" : shard.name.c_str(), 0);
    // The first shard in this order gets the key's mark; an empty list marks none (-1). The view
    // returns to the top.
    markedIds[key - 1] = entries.empty() ? -1 : entries.front().id;
    firstVisible = 0;
}

void CScrollChoiceGump::Choose(int index)
{
    if (index < 0 || index >= static_cast<int>(entries.size()))
        return;
    const Entry entry = entries[static_cast<size_t>(index)];
    // With a target input the list acts as a drop-down: the chosen id and text go into the target,
    // its parent is told of the change, and the list closes. Without a target, the choice selects
    // the shard.
    if (target != nullptr) {
        target->value = entry.id;
        target->SetText(entry.text);
        if (CGump* targetOwner = target->Parent())
            targetOwner->OnChildChanged(target);
        CGumpManager::DestroyGump(this);
        return;
    }
    noChoice = 0;
    SelectShard(entry.id);
}

// ---- Shard screen ---------------------------------------------------------------------------

const ScreenShard* FindShard(int id)
{
    // A shard with an empty name counts as absent, so it can be neither current nor selected. The
    // pointer is into screenLists().shards and is valid only until that vector changes.
    for (const ScreenShard& shard : screenLists().shards)
        if (shard.id == id && !shard.name.empty())
            return &shard;
    return nullptr;
}

CThalMapGump::CThalMapGump() : CLoginScreenGump("ThalMap gump", 5528)
{
    CGumpManager::SetFocus(this);
    const std::vector<ScreenShard>& shards = screenLists().shards;
    // The current shard is the last one played when it is still listed, else the first shard in
    // the list as received. With no shards, the current shard keeps its default.
    if (FindShard(LastServerID) != nullptr)
        currentShard = LastServerID;
    else if (!shards.empty())
        currentShard = shards.front().id;
    if (const ScreenShard* shard = FindShard(currentShard))
        CopyConfigText(shardName, shard->name.c_str());
    GumpBitmap& bitmap = Bitmap();
    TileArtInto(bitmap, 3604);
    DrawArtInto(bitmap, 5536, 0, 4);
    DrawArtInto(bitmap, 1417, 150, 390);
    DrawTextInto(bitmap, 9, 1153, 230, 60, "Select which shard to play on:");
    // The list uses frame art 3500 with sort buttons. Its right-click close is turned off, so the
    // list cannot be closed apart from the map.
    list = new CScrollChoiceGump(this, 3500, 150, 90, 400, 316, 0, 1, 0);
    list->closeAllowed = 0;
    AddArtButton(this, 160, 400, 5608, 5609, 5610, kChoose, 100015);
    AddArtButton(this, 610, 445, 5540, 5541, 5542, kArrow, 100019);
    AddArtButton(this, 586, 445, 5537, 5538, 5539, kBack, 100018);
    DrawShardName();
}

CThalMapGump::~CThalMapGump() = default;

void CThalMapGump::DrawShardName()
{
    GumpBitmap& bitmap = Bitmap();
    // The name area is cleared to 0 before the new name is drawn, so a shorter name leaves nothing
    // of the old one.
    FillInto(bitmap, 240, 418, 160, 30, 0);
    DrawTextInto(bitmap, 9, 1153, 240, 418, shardName);
    Redraw();
}

void CThalMapGump::OnChildEnter()
{
    HandleButtonPress(kArrow);
}

void CThalMapGump::HandleButtonPress(int id)
{
    switch (id) {
    case kChoose:
    case kArrow:
        // Choose and the arrow both play the current shard only when it is still listed with a
        // name; otherwise they do nothing.
        if (FindShard(currentShard) != nullptr) {
            list->noChoice = 0;
            SelectShard(currentShard);
        }
        break;
    case kBack:
        ReturnToMainMenu(this);
        break;
    default:
        CLoginScreenGump::HandleButtonPress(id);
    }
}

void SelectShard(int id)
{
    const ScreenShard* shard = FindShard(id);
    // The shard's name (empty when the id is not found) and its id are stored for the next start
    // before the select-server request is sent.
    CopyConfigText(ShardName, shard != nullptr ? shard->name.c_str() : "");
    char text[16];
    std::snprintf(text, sizeof text, "%d", id);
    LastServerID = id;
    saveConfigDirective(CFG_LastServerID, text);
    // The id is cut to 16 bits for the request.
    SendSelectServer(static_cast<uint16_t>(id));
    loginState().chosenShard = id;
    // Its Cancel abandons the login and the relay to the game server, as the login's own does:
    // the account login (hidden while the login waits) is shown again.
    ShowLoginProgress(LoginProgress::Connecting, loginState().acctLogin);
    // The map gump goes with its list.
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling()) {
        // Only the first shard screen found is destroyed. The loop breaks right after, so it never
        // asks a destroyed gump for its sibling.
        if (auto* map = dynamic_cast<CThalMapGump*>(g)) {
            if (map->list != nullptr)
                map->list->noChoice = 0;
            CGumpManager::DestroyGump(map);
            break;
        }
    }
}

// ---- Character screen -----------------------------------------------------------------------

namespace {
int frameW()
{
    // The size of frame art 2600. The character screen and the delete question lay themselves out
    // from it.
    int32_t w = 0, h = 0;
    GetGumpArtSize(2600, &w, &h);
    return w;
}
int frameH()
{
    int32_t w = 0, h = 0;
    GetGumpArtSize(2600, &w, &h);
    return h;
}
} // namespace

namespace {

// The hue of the names in slots that are not chosen.
constexpr int kSlotColour = 902;
/** The chosen slot's name stands out: in the hue the controls mark a selected row with, a dark ink that reads on the slot's light field. */
constexpr int kChosenSlotColour = 88;

/** Marks a character slot active (chosen) or not, and repaints it. */
void markSlot(CInputControlGump* slot, bool chosen)
{
    slot->colour = chosen ? kChosenSlotColour : kSlotColour;
    slot->SetHighlighted(chosen ? 1 : 0);
}

} // namespace

CLoginGump::CLoginGump() : CLoginScreenGump("Login gump", 1100)
{
    const int w = frameW(), h = frameH();
    GumpBitmap& bitmap = Bitmap();
    TileArtInto(bitmap, 3604);
    DrawArtInto(bitmap, 5536, 0, 4);
    // The frame grows by twice the frame art's size in each direction, matching the title and slot
    // positions placed from w and h.
    DrawFrameInto(bitmap, 2600, 160, 70, 2 * w + 320, 2 * h + 255);
    DrawTextInto(bitmap, 2, 847, w + 220, h + 60, "Character Selection");
    // The selection starts at the saved default character, clamped into 0 to 4 because the stored
    // value may lie outside that range.
    selected = std::clamp(DefaultChar, 0, 4);
    static constexpr int kSlotY[5] = {150, 190, 230, 270, 310};
    for (int i = 0; i < 5; ++i) {
        slots[i] = new CInputControlGump(w + 180, kSlotY[i], this, 280, 30, CInputControlGump::ModeText, 30, 5,
                                         kSlotColour, 0, 0, 0);
        slots[i]->toolTipOverride = 100023;
        slots[i]->leftMargin = i == 3 ? 11 : 22;
        markSlot(slots[i], i == selected);
    }
    AddArtButton(this, w + 180, 350, 5533, 5534, 5535, kNew, 100025);
    AddArtButton(this, w + 398, 350, 5530, 5531, 5532, kDelete, 100024);
    AddArtButton(this, 610, 445, 5540, 5541, 5542, kArrow, 100027);
    AddArtButton(this, 586, 445, 5537, 5538, 5539, kBack, 100026);
    AddLoginScreenButtons(this);
    // The screen is recorded at once, so the list handlers refresh this screen instead of opening
    // another one.
    loginState().characterScreen = this;
    CGumpManager::SetFocus(this);
}

CLoginGump::~CLoginGump()
{
    if (loginState().characterScreen == this)
        loginState().characterScreen = nullptr;
}

void CLoginGump::AddCharacter(const char* characterName, int key)
{
    // Null or empty names, and any name once five rows are filled, are ignored. Rows fill from the
    // top.
    if (characterName == nullptr || characterName[0] == 0 || count >= 5)
        return;
    CInputControlGump* slot = slots[count];
    slot->SetText(characterName);
    slot->toolTipOverride = 100022;
    // keys[] keeps the key given for each row; the play and delete requests send it, not the row
    // number.
    keys[count] = key;
    ++count;
}

void CLoginGump::RemoveCharacter(int key)
{
    int at = -1;
    // The match is the last row with that key. Example: keys 0, 2, 3 with key 2 removed leave 0, 3
    // and a count of 2, and the freed third row is emptied with the empty-slot tooltip and key -1.
    for (int i = 0; i < count; ++i)
        if (keys[i] == key)
            at = i;
    if (at < 0)
        return;
    for (int i = at; i + 1 < count; ++i) {
        slots[i]->SetText(slots[i + 1]->Text());
        keys[i] = keys[i + 1];
        slots[i]->toolTipOverride = 100022;
    }
    CInputControlGump* last = slots[count - 1];
    last->SetText("");
    last->toolTipOverride = 100023;
    keys[count - 1] = -1;
    --count;
}

void CLoginGump::SelectSlot(int slot)
{
    // Slots outside 0 to 4 are ignored. The old selection is unmarked before the new one is
    // marked, so only one slot shows as chosen.
    if (slot < 0 || slot > 4)
        return;
    markSlot(slots[selected], false);
    selected = slot;
    markSlot(slots[selected], true);
}

void CLoginGump::OnMouseOver(int, int)
{
    for (CInputControlGump* slot : slots)
        slot->Redraw();
    MouseManager::SetCursor(MouseManager::kNormalCursor);
}

void CLoginGump::OnChildEnter()
{
    PlaySelected();
}

void CLoginGump::OnChildEscape()
{
    // Escape leaves for the main menu. The screen is destroyed, a disconnect is sent and flushed
    // when a socket exists, the old main menu is replaced by a fresh one, and then the progress
    // state is reset and the connection closed.
    CGumpManager::DestroyGump(this);
    loginState().characterScreen = nullptr;
    if (CClientSock* main = ActiveConnection(); main != nullptr && main->HasSocket()) {
        // The client leaves on its own: a failed farewell is no loss.
        Connections().stayConnected = 0;
        uint8_t packet[8];
        BuildDisconnectPacket(packet);
        SendOnMainConnection(packet);
        // As far as the socket takes it now: the main loop never waits for a server that does
        // not read (the connection is closed right after in any case).
        main->Flush();
    }
    if (CGump* menu = loginState().mainMenu)
        CGumpManager::DestroyGump(menu);
    loginState().mainMenu = nullptr;
    (new CMainMenuGump())->AttachToParent(nullptr);
    ResetLoginProgress();
    CloseLoginConnection();
    SetMainWindowTitle("");
}

void CLoginGump::OnChildPress(CGump* child)
{
    for (int i = 0; i < 5; ++i)
        if (slots[i] == child)
            SelectSlot(i);
}

void CLoginGump::OnChildDoubleClick(CGump* child)
{
    OnChildPress(child);
    // A double click on a filled slot plays that character; on an empty slot it starts a new
    // character.
    if (!slots[selected]->Text().empty())
        PlaySelected();
    else
        NewCharacterCallback(this);
}

void CLoginGump::HandleButtonPress(int id)
{
    switch (id) {
    case kNew:
        NewCharacterCallback(this);
        break;
    case kDelete:
        DeleteSelected();
        break;
    case kArrow:
        PlaySelected();
        break;
    case kBack: {
        // A new login: the character screen of this one goes at once (its connection is closed),
        // and a connect that fails leaves the player at the account login.
        CloseLoginConnection();
        CGumpManager::DestroyGump(this);
        loginState().characterScreen = nullptr;
        if (loginState().mainMenu == nullptr)
            (new CMainMenuGump())->AttachToParent(nullptr);
        CGump* form = loginState().acctLogin;
        if (form != nullptr)
            form->visible = 0;
        // Once the new connection stands, the stored account name and password go out again. A
        // failed connect shows its message owned by the hidden form.
        ConnectWithProgress(form, [] { SendAccountLoginWithProgress(loginState().accountName, loginState().password); });
        break;
    }
    default:
        CLoginScreenGump::HandleButtonPress(id);
    }
}

namespace {

/**
 * Step 3 of playing: the name and slot are recorded and the play request goes out. The name
 * becomes the player's (PlayerName), and both go into kz.cfg, only once the server lets the
 * character in.
 */
void playCharacter(CLoginGump* screen, int slot, const char* password)
{
    const std::string characterName = screen->slots[slot]->Text();
    LoginState& state = loginState();
    CopyConfigText(state.characterName, characterName.c_str());
    // loginState().loginSlot holds the row's key; DefaultChar holds the row itself, so the next
    // start selects the same row.
    state.loginSlot = screen->keys[slot];
    DefaultChar = slot;
    const int key = state.loginSlot;
    // The value pair is copied only for keys 0 to 4, which index the five character records;
    // otherwise the previous pair stays.
    if (key >= 0 && key < 5) {
        state.valuePair[0] = screenLists().characters[key].values[0];
        state.valuePair[1] = screenLists().characters[key].values[1];
    }
    screen->visible = 0;
    SendPlayCharacter(characterName.c_str(), password, static_cast<uint32_t>(key));
}

/**
 * The slot that holds the character a question named: the selected slot when it still holds it,
 * else the first that does; -1 when the list the server sent since no longer has it.
 */
int slotNamed(const CLoginGump* screen, const std::string& characterName)
{
    if (screen == nullptr || characterName.empty())
        return -1;
    // The count is clamped so that the loop never reads past the five slots.
    const int shown = std::clamp(screen->count, 0, 5);
    // The selected slot is tried first, so when two rows have the same name, the one the player
    // chose wins.
    if (screen->selected >= 0 && screen->selected < 5 && screen->slots[screen->selected] != nullptr &&
        screen->slots[screen->selected]->Text() == characterName)
        return screen->selected;
    for (int i = 0; i < shown; ++i)
        if (screen->slots[i] != nullptr && screen->slots[i]->Text() == characterName)
            return i;
    return -1;
}

} // namespace

void CLoginGump::PlaySelected()
{
    // An empty row shows a message owned by the hidden screen; the message's OK shows the screen
    // again.
    if (slots[selected]->Text().empty()) {
        visible = 0;
        ShowLoginMessage("No character to login with.", this, 1);
        return;
    }
    const int key = keys[selected];
    // The password question appears only when the character's record holds a password. Otherwise
    // the play request goes out at once with an empty password.
    if (key >= 0 && key < 5 && !screenLists().characters[key].password.empty()) {
        visible = 0;
        (new CPlayCharGump(slots[selected]->Text().c_str()))->AttachToParent(nullptr);
        return;
    }
    playCharacter(this, selected, "");
}

void CLoginGump::DeleteSelected()
{
    if (slots[selected]->Text().empty()) {
        ShowLoginMessage("No character to delete.", this, 1);
        return;
    }
    // The question is asked with the screen hidden; the question's destructor shows the screen
    // again.
    visible = 0;
    (new CDeleteCharGump(slots[selected]->Text().c_str()))->AttachToParent(nullptr);
}

// ---- Questions ------------------------------------------------------------------------------

CPlayCharGump::CPlayCharGump(const char* characterName)
{
    name = "PlayChar gump";
    // The question sits at a fixed spot. Its size comes from background art 1140 and is at least 1
    // x 1.
    x = 121;
    y = 102;
    int32_t w = 0, h = 0;
    GetGumpArtSize(1140, &w, &h);
    width = std::max<int>(w, 1);
    height = std::max<int>(h, 1);
    SetFrameCount(1);
    GumpBitmap* bitmap = MakeFrame(0, width, height);
    DrawArtInto(*bitmap, 1140, 0, 0);
    // The name is kept so that OK can find the character again after a new list has arrived.
    namedCharacter = characterName != nullptr ? characterName : "";
    char text[96];
    // snprintf cuts a long name to fit the 96-byte text.
    std::snprintf(text, sizeof text, "Play as %s?", characterName);
    DrawWrappedTextInto(*bitmap, 2, 902, 60, 50, std::max(width - 120, 1), text);
    DrawTextInto(*bitmap, 2, 902, 60, 105, "Password");
    DrawArtInto(*bitmap, 1141, 60, 130);
    int32_t fw = 0, fh = 0;
    GetGumpArtSize(1141, &fw, &fh);
    // The field is at least 150 x 24 even when art 1141 is smaller.
    password = new CInputControlGump(60, 130, this, std::max<int>(fw, 150), std::max<int>(fh, 24), CInputControlGump::ModeText, 30, 1, 902, 1, 0, 0);
    password->password = 1;
    password->SetHighlighted(1);
    AddArtButton(this, 117, 190, 1147, 1149, 1148, kOk);
    AddArtButton(this, 204, 190, 1144, 1146, 1145, kCancel);
    CGumpManager::SetFocus(password);
}

CPlayCharGump::~CPlayCharGump()
{
    // Every way this question closes (OK, Cancel, Escape, right click) goes through DestroyGump
    // and this destructor, which shows the character screen again.
    if (CLoginGump* screen = loginState().characterScreen)
        screen->visible = 1;
}

bool CPlayCharGump::HitTest(int px, int py)
{
    return visible != 0 && px >= 0 && py >= 0 && px < width && py < height;
}

void CPlayCharGump::OnRButtonUp(int, int)
{
    CGumpManager::DestroyGump(this);
}

void CPlayCharGump::OnChildEnter()
{
    HandleButtonPress(kOk);
}

void CPlayCharGump::OnChildEscape()
{
    CGumpManager::DestroyGump(this);
}

void CPlayCharGump::HandleButtonPress(int id)
{
    if (id == kCancel) {
        CGumpManager::DestroyGump(this);
        return;
    }
    if (id != kOk)
        return;
    CLoginGump* screen = loginState().characterScreen;
    const int slot = slotNamed(screen, namedCharacter);
    if (slot < 0) {
        // The list changed under the question: the character it named is gone, and no other plays.
        ShowLoginMessage("No character to login with.", screen, 1);
        CGumpManager::DestroyGump(this);
        return;
    }
    const std::string typed = password->Text();
    // The typed password is kept in the login state as well as sent with the request.
    CopyConfigText(loginState().characterPassword, typed.c_str());
    // The question is destroyed before playCharacter runs, so the screen's hiding in playCharacter
    // comes after the destructor's showing whenever the gump is deleted at once.
    CGumpManager::DestroyGump(this);
    playCharacter(screen, slot, typed.c_str());
}

CDeleteCharGump::CDeleteCharGump(const char* characterName)
{
    name = "DeleteChar gump";
    const int w = frameW(), h = frameH();
    // The question is sized from the frame art and centred on the 640 x 480 screen. Example: frame
    // art of 30 x 30 gives 328 x 184 at (156, 148).
    width = 2 * w + 268;
    height = 2 * h + 124;
    x = (640 - width) / 2;
    y = (480 - height) / 2;
    SetFrameCount(1);
    GumpBitmap* bitmap = MakeFrame(0, width, height);
    DrawFrameInto(*bitmap, 2600, 0, 0, width, height);
    namedCharacter = characterName != nullptr ? characterName : "";
    char text[96];
    std::snprintf(text, sizeof text, "Permanently delete %s?", characterName);
    DrawWrappedTextInto(*bitmap, 2, 902, 60, 50, std::max(width - 120, 1), text);
    int32_t bw = 0, bh = 0;
    GetGumpArtSize(1150, &bw, &bh);
    // Yes and No are spaced across a span of four button widths, centred, with No three widths
    // after Yes. Example: 60-pixel buttons in a 328-wide gump give t = 44 and No at x 224.
    const int t = (width - 4 * bw) / 2;
    AddArtButton(this, t, height - 2 * bh, 1153, 1154, 1155, kYes);
    AddArtButton(this, t + 3 * bw, height - 2 * bh, 1150, 1151, 1152, kNo);
}

CDeleteCharGump::~CDeleteCharGump()
{
    if (CLoginGump* screen = loginState().characterScreen)
        screen->visible = 1;
}

bool CDeleteCharGump::HitTest(int px, int py)
{
    return visible != 0 && px >= 0 && py >= 0 && px < width && py < height;
}

void CDeleteCharGump::HandleButtonPress(int id)
{
    if (id == kNo) {
        CGumpManager::DestroyGump(this);
        return;
    }
    if (id != kYes)
        return;
    CLoginGump* screen = loginState().characterScreen;
    const int slot = slotNamed(screen, namedCharacter);
    if (slot < 0) {
        // The list changed under the question: the character it named is gone, and no other is deleted.
        ShowLoginMessage("No character to delete.", screen, 1);
        CGumpManager::DestroyGump(this);
        return;
    }
    const int key = screen->keys[slot];
    CGumpManager::DestroyGump(this);
    // The screen is hidden again after the question's destructor has shown it, and the delete
    // progress is owned by the screen.
    screen->visible = 0;
    ShowLoginProgress(LoginProgress::DeletingCharacter, screen);
    // The character's key goes in as the slot. A key outside 0 to 4 sends an empty password text.
    uint8_t packet[64];
    // The question asks for no password: the character's own password text goes in its field.
    BuildDeleteCharacterPacket(packet, static_cast<uint32_t>(key),
                               key >= 0 && key < 5 ? screenLists().characters[key].password.c_str() : "");
    SendOnMainConnection(packet);
}
