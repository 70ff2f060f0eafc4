/** @file Status bars: slots, the two forms and their drawing, the click and drag machine with snapping and groups, quick casts, the close report. */
#include "client/gumps/game/status_gump.h"

#include "client/core/app.h"
#include "client/core/config_store.h"
#include "client/core/display_mode.h"
#include "client/core/player_files.h"
#include "client/core/effect_services.h"
#include "client/data/font_manager.h"
#include "client/data/gump_art.h"
#include "client/data/span_routines.h"
#include "client/gumps/framework/button_gump.h"
#include "client/gumps/framework/gump_drawing.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/input_control.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/gumps/game/open_windows.h"
#include "client/gumps/game/target_marker_gump.h"
#include "client/gumps/game/window_requests.h"
#include "client/gumps/game/world_view.h"
#include "client/net/packet_builders.h"
#include "client/net/packet_fields.h"
#include "client/net/packets_extended.h"
#include "client/render/world_drawing.h"
#include "client/world/game_state.h"
#include "client/world/object_manager.h"
#include "client/world/world_objects.h"
#include "platform/platform.h"
#include "platform/window/window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The slot numbers index both the registry's table and this class's constants, so the two counts
// must agree; a mismatch stops the build instead of letting a slot run past the table.
static_assert(GameWindowRegistry::kStatusSlots == CStatusGump::kSlots);

/** The status bars' slots, in the registry of the open windows. */
std::array<CStatusGump*, GameWindowRegistry::kStatusSlots>& slots()
{
    // Returns a reference into the open-windows registry, so a slot written through it is what
    // every other reader of that registry sees.
    return OpenGameWindows().statusBars;
}

/**
 * The next id of a group of snapped bars. Ids only tell the open bars' groups apart; the sequence
 * runs on for the whole run, so that a bar still closing never shares one with a new group.
 */
int g_nextGroup = 1;

constexpr int kTextFont = 1, kTextHue = 902, kSmallNameFont = 3, kSelfHue = 1153;
// kBarX is the left edge of every bar's art and fill, and kBarWidth is the fill's width at a full
// value; drawOneBar cuts the fill to a share of it.
constexpr int kBarX = 34, kBarWidth = 109, kBarHeight = 11;
constexpr int kTargetCursor = 19;
/** The status flags the bars are drawn by: poisoned and yellow. */
constexpr uint8_t kBarFlags = 0x04 | 0x08;
/** The longest name the rename field takes (the packet's field holds 30 bytes with the terminator). */
constexpr int kRenameLength = 29;

// Ticks feed both the click state machine and the quick cast's wait in Update.
uint32_t tickNow()
{
    return platform::current().clock->tickCount();
}

bool altHeld()
{
    platform::Window* window = DisplayWindow();
    // Without a display window no modifier can be read, and Alt counts as up.
    return window != nullptr && window->modifiers().alt;
}

bool isPartyMember(uint32_t serial)
{
    // Serial 0 is never a member, and the party list is not consulted for it.
    return serial != 0 && Game().party.find(serial) != nullptr;
}

// Draws art into a frame, cut at clipRight (and at the bitmap's width) so a bar's fill can stop
// part way.
void drawHued(GumpBitmap& bitmap, int art, int x, int y, int hue, int clipRight)
{
    const ClipRect clip{0, 0, std::min<int>(clipRight, bitmap.width), bitmap.height};
    // A hue of 0 or below draws the art as it is, with transparency.
    if (hue <= 0) {
        DrawGumpArtClipped(CopySpanTransparent, art, clip, x, y, bitmap.pixels.data(), bitmap.stride(), bitmap.height);
        return;
    }
    const int32_t previous = spanHue();
    // The span hue is shared drawing state: it is set one below the hue given (1153 becomes 1152)
    // and put back afterwards, so later drawing is not tinted.
    setSpanHue(hue - 1);
    DrawGumpArtClipped(HueSpan, art, clip, x, y, bitmap.pixels.data(), bitmap.stride(), bitmap.height);
    setSpanHue(previous);
}

// y is the baseline: the descent of "Aq" in the font gives the baseline, and the string is drawn
// that far higher, so fonts of any height sit on the same line.
void text(GumpBitmap& frame, int x, int y, int font, int hue, const char* line, int clipRight)
{
    int32_t w = 0, h = 0, baseline = 0;
    FontManager::GetStringExtent(font, "Aq", &w, &h, &baseline);
    const BlitRect clip{0, 0, std::min<int>(clipRight, frame.width), frame.height};
    FontManager::DrawString(x, y - baseline, font, hue, line, BitmapSurface(frame), clip);
}

// Walks the manager's top-level windows in sibling order and leaves out bars that are closing, so
// every search below ignores a bar on its way out.
std::vector<CStatusGump*> statusBars()
{
    std::vector<CStatusGump*> bars;
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (g->IsStatusGump() != 0 && !g->closing)
            bars.push_back(static_cast<CStatusGump*>(g));
    return bars;
}

// An ungrouped bar is a group of one. Otherwise every open bar with the same id is returned, this
// one among them unless it is closing.
std::vector<CStatusGump*> groupOf(CStatusGump& bar)
{
    if (bar.group() == 0)
        return {&bar};
    std::vector<CStatusGump*> members;
    for (CStatusGump* b : statusBars())
        if (b->group() == bar.group())
            members.push_back(b);
    return members;
}

// Any side other than right, left or below, kAbove included, maps to kBelow.
int opposite(int side)
{
    switch (side) {
    case CStatusGump::kRight: return CStatusGump::kLeft;
    case CStatusGump::kLeft: return CStatusGump::kRight;
    case CStatusGump::kBelow: return CStatusGump::kAbove;
    default: return CStatusGump::kBelow;
    }
}

// Maps a side to its slot in the four-entry neighbour and extreme arrays, in the order right,
// left, below, above; any other value falls to 3.
size_t sideIndex(int side)
{
    return side == CStatusGump::kRight ? 0 : side == CStatusGump::kLeft ? 1 : side == CStatusGump::kBelow ? 2 : 3;
}

} // namespace

CStatusGump::CStatusGump(CMobile* shown, bool small)
{
    name = "status gump";
    object = shown;
    // The mobile is kept as a serial and looked up again on each use (see mobile()), since it can
    // be deleted while the bar stays open.
    serial_ = shown != nullptr ? shown->serial : 0;
    // Whether the bar is the player's own is fixed here, at construction.
    own_ = shown != nullptr && shown == World().player;
    party_ = !own_ && isPartyMember(serial_);
    // The slot: party members 0-9, other mobiles 10-19; the player's own bar takes none.
    if (!own_) {
        // Party bars search slots 0-9 and other bars 10-19, taking the first empty one. With all
        // ten full, the bar in slot 9 or 19 is destroyed and its slot reused.
        const int first = party_ ? 0 : 10, last = first + 9;
        for (int s = first; s <= last && slot_ < 0; ++s)
            if (slots()[static_cast<size_t>(s)] == nullptr)
                slot_ = s;
        if (slot_ < 0) {
            // All ten taken: the last one's bar gives way to this one.
            if (CStatusGump* old = slots()[static_cast<size_t>(last)]) {
                // The old bar's slot is cleared before it is destroyed, so its destructor does not
                // clear the slot this bar is about to take.
                old->slot_ = -1;
                slots()[static_cast<size_t>(last)] = nullptr;
                CGumpManager::DestroyGump(old);
            }
            slot_ = last;
            // The message goes out only for non-party bars; a party bar replaces the last party
            // slot without a message.
            if (!party_)
                textServices().AddSystemMessage(0, 3,
                                                "You have too many non-party status bars open, reusing old status bar for new one.");
        }
        slots()[static_cast<size_t>(slot_)] = this;
    }

    const int fullArt = 2050, smallArt = own_ ? 2051 : 2052;
    // The sheet's width is rounded up to a multiple of 8: art 213 wide gives 216.
    width = (GumpArtWidth(fullArt) + 7) & ~7;
    height = GumpArtHeight(fullArt);
    minimizedWidth = GumpArtWidth(smallArt);
    minimizedHeight = GumpArtHeight(smallArt);
    // Frame 0 holds the full sheet and frame 1 the small bar; Draw and HitTest choose between them
    // by minimized.
    SetFrameCount(2);
    MakeFrame(0, width, height);
    MakeFrame(1, minimizedWidth, minimizedHeight);

    // Centred on the pointer, kept inside the screen.
    int px = 0, py = 0;
    MouseManager::GetPosition(px, py);
    const int w = small ? minimizedWidth : width, h = small ? minimizedHeight : height;
    // The bar starts centred on the pointer and is pulled back inside the screen. For a 120-wide
    // bar with the pointer at x 50, x is max(0, -10) = 0; on a 640-wide screen with the pointer at
    // 620, x is 560, and since 560 + 120 >= 639 it becomes 519.
    x = std::max(0, px - w / 2);
    y = std::max(0, py - h / 2);
    if (x + w >= ScreenWidth - 1)
        x = std::max(0, ScreenWidth - 1 - w);
    if (y + h >= ScreenHeight - 1)
        y = std::max(0, ScreenHeight - 1 - h);
    normalX = x;
    normalY = y;
    minimized = small ? 1 : 0;

    // Only party bars carry the heal and cure buttons.
    if (party_)
        addCastButtons();
    // The button's id tells HandleButtonPress it is the minimize spot rather than a cast button.
    auto* spot = new CButtonGump(240, 112, 263, 136, this, CButtonGump::Push, 0, &CGump::ForwardButtonPress, 0);
    spot->buttonId = kMinimizeSpot;
    spot->reportId = 1;
    Redraw();
}

void CStatusGump::BecomePartyBar()
{
    // A party bar or the player's own bar is left as it is.
    if (party_ || own_)
        return;
    party_ = true;
    // The old slot is cleared only when it still names this bar, so a bar that has since taken
    // that slot keeps it.
    if (slot_ >= 0 && slots()[static_cast<size_t>(slot_)] == this)
        slots()[static_cast<size_t>(slot_)] = nullptr;
    slot_ = -1;
    for (int s = 0; s <= 9 && slot_ < 0; ++s)
        if (slots()[static_cast<size_t>(s)] == nullptr)
            slot_ = s;
    if (slot_ < 0)
        slot_ = 9; // a stale table: the last party slot is shared
    slots()[static_cast<size_t>(slot_)] = this;
    // Adds the cast buttons that a bar made as a party bar gets in its constructor; party rows are
    // then drawn on the next Draw.
    addCastButtons();
    dirty_ = true;
    CGumpManager::AddDirty(ScreenRect());
}

void CStatusGump::addCastButtons()
{
    for (int id : {kCastHeal, kCastCure}) {
        // Heal sits at y 20 and cure at y 33, the rows of the hits and mana bars in the party
        // form.
        auto* b = new CButtonGump(16, id == kCastHeal ? 20 : 33, this, CButtonGump::Push, 0, &CGump::ForwardButtonPress,
                                  id == kCastHeal ? 2360 : 2361, 2362, 1);
        b->buttonId = id;
        b->reportId = 1;
        // The buttons are kept by their id, which serves as the index into castButtons_.
        castButtons_[static_cast<size_t>(id)] = b;
    }
}

CStatusGump::~CStatusGump()
{
    const CPlayerMobile* player = World().player;
    // The serial is checked against the player as well, because own_ was fixed when the bar was
    // built.
    const bool isPlayer = own_ || (player != nullptr && player->serial == serial_);
    // The close report goes only for other mobiles, and not while a target window for the same
    // serial is still open.
    if (!isPlayer && serial_ != 0 && FindTargetGump(serial_) == nullptr)
        SendStatusBarClosed(serial_);
    // Frees the slot only if this bar still holds it; BecomePartyBar or a newer bar may have taken
    // it.
    if (slot_ >= 0 && slots()[static_cast<size_t>(slot_)] == this)
        slots()[static_cast<size_t>(slot_)] = nullptr;
    // Leaving the group clears every link to this serial in the other bars before they look it up
    // again.
    Ungroup();
    highlightMobile(false);
    // The mobile may have gone before the bar: the framework must not touch it then.
    object = mobile();
}

CMobile* CStatusGump::mobile() const
{
    // Looks the serial up each time, so a deleted mobile, or an object that is not a mobile, gives
    // null instead of a stale pointer.
    CDynamicObj* o = serial_ != 0 ? CObjectManager::FindObject(serial_) : nullptr;
    return o != nullptr && o->IsMobile() != 0 ? static_cast<CMobile*>(o) : nullptr;
}

// Group links are stored as serials and resolved here among the open bars of the same group;
// serial 0, an ungrouped bar, or a bar that closed or left gives null.
CStatusGump* CStatusGump::bySerialInGroup(uint32_t s) const
{
    if (s == 0 || group_ == 0)
        return nullptr;
    for (CStatusGump* b : statusBars())
        if (b->serial_ == s && b->group_ == group_)
            return b;
    return nullptr;
}

CStatusGump* CStatusGump::neighbour(int side) const
{
    return bySerialInGroup(neighbours_[sideIndex(side)]);
}

CStatusGump* CStatusGump::groupHead() const
{
    return bySerialInGroup(head_);
}

// Only the head's extremes_ are kept up to date (join and Ungroup refresh them on the head), so
// any member reads them through the head.
CStatusGump* CStatusGump::extreme(int side) const
{
    const CStatusGump* head = groupHead();
    return head != nullptr ? bySerialInGroup(head->extremes_[sideIndex(side)]) : nullptr;
}

// Finds the group's outermost members by their small-bar sizes, since only minimized bars snap
// together. Ties keep the earlier pick, starting with this bar: with bars at x 0 and x 0, the
// left-most stays this one.
void CStatusGump::updateExtremes()
{
    CStatusGump* left = this;
    CStatusGump* right = this;
    CStatusGump* top = this;
    CStatusGump* bottom = this;
    for (CStatusGump* b : groupOf(*this)) {
        if (b->x < left->x)
            left = b;
        if (b->x + b->minimizedWidth > right->x + right->minimizedWidth)
            right = b;
        if (b->y < top->y)
            top = b;
        if (b->y + b->minimizedHeight > bottom->y + bottom->minimizedHeight)
            bottom = b;
    }
    extremes_[sideIndex(kLeft)] = left->serial_;
    extremes_[sideIndex(kRight)] = right->serial_;
    extremes_[sideIndex(kAbove)] = top->serial_;
    extremes_[sideIndex(kBelow)] = bottom->serial_;
}

void CStatusGump::SetStatus(const StatusBlock& b)
{
    mobileName = b.name;
    female = b.extra;
    strength = b.strength;
    dexterity = b.dexterity;
    intelligence = b.intelligence;
    // The three arrays share one order: hits, mana, stamina, the order SetBar's which and the draw
    // routines use.
    value = {b.hits, b.mana, b.stamina};
    maximum = {b.maxHits, b.maxMana, b.maxStamina};
    gold = b.gold;
    armour = b.armour;
    weight = b.weight;
    dirty_ = true;
    // Only marks the bar; the frames are redrawn on the next Draw or HitTest.
    CGumpManager::AddDirty(ScreenRect());
}

void CStatusGump::SetBar(int which, uint16_t v, uint16_t m)
{
    // which is 0 for hits, 1 for mana and 2 for stamina; any other value is ignored.
    if (which < 0 || which > 2)
        return;
    value[static_cast<size_t>(which)] = v;
    maximum[static_cast<size_t>(which)] = m;
    dirty_ = true;
    CGumpManager::AddDirty(ScreenRect());
}

void CStatusGump::drawOneBar(GumpBitmap& frame, int by, int v, int m, int fillArt, int hue)
{
    // Party bars, including the player's own bar while in a party, draw a different background art
    // under each bar.
    DrawGumpArtAt(party_ || (own_ && isPartyMember(serial_)) ? 40 : 2053, frame, kBarX, by);
    // Full when the maximum is 0 or below the value.
    const int filled = m == 0 || v > m ? kBarWidth : kBarWidth * v / m;
    drawHued(frame, fillArt, kBarX, by, hue, kBarX + filled);
}

void CStatusGump::drawSheet(GumpBitmap& frame)
{
    frame.clear();
    DrawGumpArtAt(2050, frame, 0, 0);
    // Until a status with a name arrives, the sheet shows only its art.
    if (mobileName.empty())
        return;
    char line[32];
    // The name is cut at x 224, so a long one cannot run over the column on the right.
    text(frame, 86, 43, kTextFont, kTextHue, mobileName.c_str(), 86 + 138);
    text(frame, 86, 98, kTextFont, kTextHue, female != 0 ? "F" : "M", frame.width);
    const std::pair<int, unsigned> single[] = {{62, strength}, {74, dexterity}, {86, intelligence}};
    for (const auto& [ty, v] : single) {
        std::snprintf(line, sizeof line, "%u", v);
        text(frame, 86, ty, kTextFont, kTextHue, line, frame.width);
    }
    const int order[] = {0, 1, 2}; // hits, mana, stamina at 62, 74, 86
    for (int i : order) {
        std::snprintf(line, sizeof line, "%u/%u", static_cast<unsigned>(value[static_cast<size_t>(i)]),
                      static_cast<unsigned>(maximum[static_cast<size_t>(i)]));
        // i of 0, 1 and 2 puts hits, mana and stamina at y 62, 74 and 86.
        text(frame, 173, 62 + 12 * i, kTextFont, kTextHue, line, frame.width);
    }
    std::snprintf(line, sizeof line, "%u", gold);
    text(frame, 173, 98, kTextFont, kTextHue, line, frame.width);
    std::snprintf(line, sizeof line, "%u", static_cast<unsigned>(armour));
    text(frame, 86, 110, kTextFont, kTextHue, line, frame.width);
    std::snprintf(line, sizeof line, "%u", static_cast<unsigned>(weight));
    text(frame, 173, 110, kTextFont, kTextHue, line, frame.width);
}

void CStatusGump::drawBar(GumpBitmap& frame)
{
    frame.clear();
    CMobile* m = mobile();
    // Party bars draw no background art of their own here; each row's art comes from drawOneBar.
    const bool inParty = party_ || (own_ && isPartyMember(serial_));
    if (!inParty) {
        const CPlayerMobile* player = World().player;
        if (own_) {
            // The art chosen is remembered, so Draw can tell when war mode has changed since the
            // bar was drawn.
            shownSmallArt_ = player != nullptr && player->warMode != 0 ? 2055 : 2051;
            DrawGumpArtAt(shownSmallArt_, frame, 0, 0);
        } else {
            shownSmallArt_ = 2052;
            const int highlight = m != nullptr ? m->GetHighlightClass() : 0;
            // Other mobiles' bars take their notoriety hue, except for highlight classes 3 and 4,
            // and any bar without a mobile, which stay unhued.
            const int hue = m != nullptr && highlight != 3 && highlight != 4 ? WorldDrawing::GetNotorietyHue(m) : 0;
            drawHued(frame, 2052, 0, 0, hue, frame.width);
        }
    }
    // A bar of another mobile with no name yet shows only its background.
    if (mobileName.empty() && !own_)
        return;
    // The name field stands over the name while it is open.
    const char* shownName = rename_ != nullptr ? "" : mobileName.c_str();
    const uint8_t flags = m != nullptr ? m->statusFlags : 0;
    // The flags drawn are remembered, so Update can redraw when they change.
    shownFlags_ = flags & kBarFlags;
    const bool poisoned = (flags & 0x04) != 0, yellow = (flags & 0x08) != 0;
    if (inParty) {
        // The hits row is tinted 368 when poisoned, otherwise 53 when yellow, otherwise left as it
        // is; mana and stamina keep fixed hues.
        drawOneBar(frame, 20, value[0], maximum[0], 41, poisoned ? 368 : yellow ? 53 : 0);
        drawOneBar(frame, 33, value[1], maximum[1], 41, 1153);
        drawOneBar(frame, 46, value[2], maximum[2], 41, 16);
        const int hue = own_ ? kSelfHue : (m != nullptr ? WorldDrawing::GetNotorietyHue(m) : kTextHue);
        // The name stands above the bar's art, over the world: in a dark outline, as text over the world is.
        DrawInOutline(frame, 0, 0, std::min<int>(16 + 138 + 1, frame.width), 20,
                      [&] { text(frame, 16, 14, kSmallNameFont, hue, own_ ? "[* SELF *]" : shownName, 16 + 138); });
        return;
    }
    const int fill = poisoned ? 2056 : yellow ? 2057 : 2054;
    if (own_) {
        // The player's own small bar shows all three rows, at y 12, 25 and 38.
        drawOneBar(frame, 12, value[0], maximum[0], fill, 0);
        drawOneBar(frame, 25, value[1], maximum[1], 2054, 0);
        drawOneBar(frame, 38, value[2], maximum[2], 2054, 0);
        return;
    }
    // Another mobile's bar shows only its hits, with the name above them.
    drawOneBar(frame, 38, value[0], maximum[0], fill, 0);
    text(frame, 16, 24, kTextFont, kTextHue, shownName, 16 + 138);
}

void CStatusGump::Redraw()
{
    // Both frames are drawn whichever form shows, so minimizing or restoring needs no new drawing.
    dirty_ = false;
    if (GumpBitmap* sheet = Frame(0))
        drawSheet(*sheet);
    if (GumpBitmap* bar = Frame(1))
        drawBar(*bar);
}

void CStatusGump::BeginRename()
{
    // Only one rename field at a time; a second request leaves the open one alone.
    if (rename_ != nullptr)
        return;
    // As wide as the small bar allows, whichever form shows now: the field stays whole, and keeps
    // the keys, when the sheet is put away to its small bar.
    const int fieldWidth = std::max(std::min(width, minimizedWidth) - 32, 8);
    // The width comes from the narrower form, less 32 and at least 8: with a 216-wide sheet and a
    // 120-wide bar, the field is 88 wide.
    rename_ = new CInputControlGump(13, 12, this, fieldWidth, 16, CInputControlGump::ModeText,
                                    kRenameLength, kTextFont, kTextHue, 1, 0, 0);
    rename_->SetText(mobileName);
    dirty_ = true;
    // The tree's rectangle includes the new field, which lies outside the bar's own drawing.
    CGumpManager::AddDirty(TreeRect());
}

void CStatusGump::OnChildEnter()
{
    if (rename_ == nullptr)
        return;
    const std::string typed = rename_->Text();
    // A rejected name leaves the field open with its text, so it can be changed and sent again.
    if (IsUnacceptableCharacterName(typed.c_str()) != 0) {
        CGumpManager::ShowMessageGump("Unacceptable name.", nullptr, 1, 0, 0);
        return;
    }
    // The field holds at most 29 characters; the packet's 30 bytes cut whatever it is given.
    uint8_t packet[40];
    BuildRenameMobilePacket(packet, serial_, typed.c_str());
    gamepackets::sendBuilt(packet);
    // After sending, focus leaves the field only if it still held the focus, so a focus moved
    // elsewhere is kept.
    if (CGumpManager::Focus() == rename_)
        CGumpManager::KillFocus();
}

void CStatusGump::Draw(const GumpCanvas& canvas)
{
    const CPlayerMobile* player = World().player;
    // The player's own small bar, when not in a party, is redrawn when war mode changes, since the
    // art to show depends on it.
    if (own_ && minimized != 0 && shownSmallArt_ != (player != nullptr && player->warMode != 0 ? 2055 : 2051) &&
        !isPartyMember(serial_))
        dirty_ = true;
    if (dirty_)
        Redraw();
    frameIndex = minimized != 0 ? 1 : 0;
    CGump::Draw(canvas);
}

bool CStatusGump::HitTest(int px, int py)
{
    // The frames are brought up to date, and the frame chosen, before the test, so the test runs
    // against the form that shows.
    if (dirty_)
        Redraw();
    frameIndex = minimized != 0 ? 1 : 0;
    // A minimized party bar takes every point of its rectangle rather than leaving the test to
    // CGump::HitTest.
    if (party_ && minimized != 0)
        return px >= 0 && py >= 0 && px < minimizedWidth && py < minimizedHeight;
    return CGump::HitTest(px, py);
}

// Returns the side of other that this bar would take, or 0. Both offsets must stay under one small
// bar's size, the larger offset chooses the axis (a tie goes vertical), and a side already taken
// refuses. Example: dx -30 and dy 5 give kLeft, unless other already has a left neighbour.
int CStatusGump::FindSnap(const CStatusGump& other) const
{
    const int dx = x - other.x, dy = y - other.y;
    if (std::abs(dx) >= minimizedWidth || std::abs(dy) >= minimizedHeight)
        return 0;
    auto taken = [&](int side) { return other.neighbour(side) != nullptr; };
    if (std::abs(dy) < std::abs(dx)) {
        if (dx < 0)
            return taken(kLeft) ? 0 : kLeft;
        return taken(kRight) ? 0 : kRight;
    }
    if (dy < 0)
        return taken(kAbove) ? 0 : kAbove;
    return taken(kBelow) ? 0 : kBelow;
}

void CStatusGump::link(CStatusGump& other, int side)
{
    // side is seen from other: other records this bar on that side, and this bar records other on
    // the opposite side.
    other.neighbours_[sideIndex(side)] = serial_;
    neighbours_[sideIndex(opposite(side))] = other.serial_;
}

void CStatusGump::join(CStatusGump& other, int side)
{
    // Snapping to an ungrouped bar starts a group with a fresh id, and that bar becomes its head.
    if (other.group_ == 0) {
        other.group_ = g_nextGroup++;
        other.head_ = other.serial_;
    }
    group_ = other.group_;
    head_ = other.head_;
    link(other, side);
    // The members that touch it edge to edge on another side (the diagonal ones of the bar it
    // snapped to) become its neighbours too, where both sides are free.
    for (CStatusGump* m : groupOf(*this)) {
        if (m == this)
            continue;
        for (int s : {kRight, kLeft, kBelow, kAbove}) {
            // Positions must match exactly, which holds because OnDrag places a snapping bar
            // exactly edge to edge.
            const bool linesUp = s == kRight   ? m->x == x + minimizedWidth && m->y == y
                                 : s == kLeft  ? m->x + m->minimizedWidth == x && m->y == y
                                 : s == kBelow ? m->x == x && m->y == y + minimizedHeight
                                               : m->x == x && m->y + m->minimizedHeight == y;
            // m->link(*this, s) records m as this bar's neighbour on side s and this bar on m's
            // opposite side, and only where both sides are still free.
            if (linesUp && neighbours_[sideIndex(s)] == 0 && m->neighbours_[sideIndex(opposite(s))] == 0)
                m->link(*this, s);
        }
    }
    if (CStatusGump* head = groupHead())
        head->updateExtremes();
}

void CStatusGump::Ungroup()
{
    if (group_ == 0)
        return;
    const int was = group_;
    // Whether this bar was the head is read before its fields are cleared below.
    const bool wasHead = head_ == serial_;
    for (CStatusGump* b : statusBars())
        if (b != this && b->group_ == was)
            for (uint32_t& n : b->neighbours_)
                if (n == serial_)
                    n = 0;
    group_ = 0;
    head_ = 0;
    neighbours_ = {};
    extremes_ = {};
    std::vector<CStatusGump*> left;
    for (CStatusGump* b : statusBars())
        if (b->group_ == was)
            left.push_back(b);
    // A group of one is no group.
    if (left.size() == 1) {
        // The last remaining member loses every group field too, so it drags and snaps as a single
        // bar again.
        left[0]->group_ = 0;
        left[0]->head_ = 0;
        left[0]->neighbours_ = {};
        left[0]->extremes_ = {};
        return;
    }
    if (left.empty())
        return;
    // The head hands the group to the next member.
    if (wasHead)
        for (CStatusGump* b : left)
            b->head_ = left[0]->serial_;
    // The extremes are worked out again without this bar, so moveGroup's limits no longer count
    // it.
    if (CStatusGump* head = left[0]->groupHead())
        head->updateExtremes();
}

void CStatusGump::moveGroup(int dx, int dy)
{
    // The group moves as one: the step is held so that at least 50 pixels of its left-most,
    // right-most, top-most and bottom-most members stay on the screen, then every member takes it.
    if (groupHead() != nullptr) {
        auto keep = [](int size) { return std::min(size, 50); };
        if (const CStatusGump* l = extreme(kLeft))
            dx = std::max(dx, keep(l->minimizedWidth) - l->minimizedWidth - l->x);
        if (const CStatusGump* r = extreme(kRight))
            dx = std::min(dx, ScreenWidth - keep(r->minimizedWidth) - r->x);
        if (const CStatusGump* t = extreme(kAbove))
            dy = std::max(dy, keep(t->minimizedHeight) - t->minimizedHeight - t->y);
        if (const CStatusGump* b = extreme(kBelow))
            dy = std::min(dy, ScreenHeight - keep(b->minimizedHeight) - b->y);
    }
    // A step clamped down to nothing moves no one.
    if (dx == 0 && dy == 0)
        return;
    for (CStatusGump* b : groupOf(*this))
        b->MoveBy(dx, dy, true, nullptr, false);
}

void CStatusGump::raiseGroup()
{
    // The other members come forward first and this bar last, so it ends on top of its group.
    for (CStatusGump* b : groupOf(*this))
        if (b != this)
            b->BringToFront(true);
    BringToFront(false);
}

void CStatusGump::OnLButtonDown(int px, int py)
{
    held_ = true;
    grabX = px;
    grabY = py;
    const GumpRef<CGump> self = this;
    // With a target cursor up and no modal window, the press answers the target with this bar's
    // mobile.
    if (TargetCursorUp() && CGumpManager::Modal() == nullptr)
        if (CMobile* m = mobile())
            AnswerTarget(m);
    // Answering the target may destroy this bar; the reference then reads null and nothing more is
    // touched.
    if (self == nullptr)
        return;
    raiseGroup();
    if (clicks_.press(px, py, tickNow(), MouseManager::DoubleClickTime()) == GumpClickState::Event::DoubleClick)
        doubleClick();
}

void CStatusGump::OnDrag(int px, int py)
{
    // A drag moves the bar only while its button is held here or it holds the capture; the click
    // state still sees every move.
    const bool carried = held_ || MouseManager::Capture() == this;
    clicks_.move(px, py, tickNow(), MouseManager::DoubleClickTime());
    if (!carried || (px == grabX && py == grabY))
        return;
    if (group_ != 0) {
        // A grouped bar drags its whole group and never snaps on its own.
        moveGroup(px - grabX, py - grabY);
        return;
    }
    MoveBy(px - grabX, py - grabY, true, nullptr, true);
    // The snap found last time is dropped at each move, so pulling away cancels it; the join
    // itself waits for the button to be released.
    snap_ = nullptr;
    snapSide_ = 0;
    if (minimized == 0)
        return;
    // Only a minimized bar snaps, and only to another minimized bar. The first one in manager
    // order that FindSnap accepts wins, and the bar is placed flush against it: for kRight, x
    // becomes other.x + other.minimizedWidth with y equal to other.y.
    for (CStatusGump* other : statusBars()) {
        if (other == this || other->minimized == 0)
            continue;
        const int side = FindSnap(*other);
        if (side == 0)
            continue;
        snap_ = other;
        snapSide_ = side;
        int nx = other->x, ny = other->y;
        if (side == kRight)
            nx = other->x + other->minimizedWidth;
        else if (side == kLeft)
            nx = other->x - minimizedWidth;
        else if (side == kBelow)
            ny = other->y + other->minimizedHeight;
        else
            ny = other->y - minimizedHeight;
        MoveBy(nx - x, ny - y, true, nullptr, false);
        break;
    }
}

void CStatusGump::OnLButtonUp(int, int)
{
    // Holding Alt on release takes this bar out of its group.
    if (altHeld())
        Ungroup();
    // The bar snapped to may have begun closing since the drag; then no join is made.
    if (CStatusGump* snap = snap_; snap != nullptr && !snap->closing && snapSide_ != 0)
        join(*snap, snapSide_);
    snap_ = nullptr;
    snapSide_ = 0;
    held_ = false;
    if (MouseManager::Capture() == this)
        MouseManager::SetCapture(nullptr);
    clicks_.release();
}

void CStatusGump::doubleClick()
{
    // A double click on the full sheet only takes the bar out of its group.
    if (minimized == 0) {
        Ungroup();
        return;
    }
    // The player's own small bar opens back into the sheet; any other small bar uses its mobile
    // through the map view.
    if (own_) {
        Restore();
        Ungroup();
        dirty_ = true;
        return;
    }
    if (CMobile* m = mobile())
        if (CMapGump* view = MapGump())
            view->UseObject(m);
}

void CStatusGump::OnMouseTick()
{
    // Lets the click state time out a pending first click while the pointer rests.
    clicks_.tick(tickNow(), MouseManager::DoubleClickTime());
}

void CStatusGump::OnRButtonUp(int, int)
{
    if (MouseManager::Capture() == this)
        MouseManager::SetCapture(nullptr);
    // The whole group, from a list taken first: each close changes the group.
    const std::vector<CStatusGump*> group = groupOf(*this);
    // Each close changes the group, so the members are listed first and held by references that
    // read null once a member has been destroyed.
    const std::vector<GumpRef<CStatusGump>> members(group.begin(), group.end());
    for (CStatusGump* b : members)
        if (b != nullptr && !b->closing)
            CGumpManager::DestroyGump(b);
}

void CStatusGump::OnMouseOver(int, int)
{
    // Shows the target cursor over the bar while a target is being asked for, and the default
    // cursor otherwise.
    MouseManager::SetCursor(TargetCursorUp() ? kTargetCursor : 0);
    highlightMobile(true);
}

void CStatusGump::OnMouseLeave()
{
    highlightMobile(false);
}

void CStatusGump::highlightMobile(bool on)
{
    CPlayerMobile* player = World().player;
    if (player == nullptr || serial_ == 0)
        return;
    // The player holds a single highlighted serial. Turning on takes it over; turning off clears
    // it only when it still names this bar, so another bar's highlight is not undone.
    const uint32_t was = player->highlightedStatus;
    if (on)
        player->highlightedStatus = serial_;
    else if (was == serial_)
        player->highlightedStatus = 0;
    if (player->highlightedStatus == was)
        return;
    // The mobiles before and after are both invalidated, so the old one loses its highlight and
    // the new one shows it; nothing happens when the serial stayed the same.
    for (uint32_t s : {was, player->highlightedStatus})
        if (CDynamicObj* o = s != 0 ? CObjectManager::FindObject(s) : nullptr)
            o->Invalidate();
}

void CStatusGump::Update()
{
    CMobile* m = mobile();
    // A party bar stays open after its mobile goes, keeping the last values; any other bar closes.
    if (m == nullptr && !party_) {
        object = nullptr;
        CGumpManager::DestroyGump(this);
        return;
    }
    object = m;
    // A mobile's flags may change after its packet (a queued step carries them): the bars follow.
    if (m != nullptr && (m->statusFlags & kBarFlags) != shownFlags_) {
        dirty_ = true;
        CGumpManager::AddDirty(ScreenRect());
    }
    // A quick cast answers the target cursor it brought with this bar's mobile: the first cursor
    // after the press, when it asks for an object; it waits for that cursor a while only.
    if (castTarget) {
        const TargetState& t = Game().target;
        uint32_t& claim = GameWindowRequestState().quickCastClaim;
        // Once the cursor drops, the snapshot taken at the press no longer applies, so a later
        // cursor with the same id counts as new.
        if (!t.answersClicks)
            castCursorBefore_ = false;
        // A cursor counts as this cast's only if it is not the one already up when the button was
        // pressed.
        const bool cursor = t.answersClicks && !(castCursorBefore_ && t.targetId == castCursorIdBefore_);
        const bool ownPickWaits = g_bTargetMode && g_worldTargetCallback != nullptr;
        if (claim != castClaim_ || gamepackets::textCommandsSent() != castCommands_ || ownPickWaits) {
            // Another quick cast took the claim, or the first cursor ended it, or the player cast
            // or commanded something else since (or began a command that waits for his own pick):
            // the next cursor is not this cast's.
            castTarget = false;
        } else if (cursor) {
            castTarget = false;
            claim = 0;
            // Only a cursor of type 0 is answered with the mobile; any other type just ends the
            // wait.
            if (t.cursorType == 0 && m != nullptr)
                CallTargetCallback(m);
        } else if (tickNow() - castTime_ > kQuickCastWait) {
            castTarget = false;
            claim = 0;
        }
    }
}

void CStatusGump::HandleButtonPress(int id)
{
    // The spot only minimizes the full sheet; on a bar already small it does nothing.
    if (id == kMinimizeSpot) {
        if (minimized == 0) {
            Minimize();
            dirty_ = true;
        }
        return;
    }
    // The cast buttons act only on party bars.
    if (!party_)
        return;
    const char* spell = id == kCastHeal ? "29" : "11";
    uint8_t packet[32];
    BuildTextCommandPacket(packet, 86, spell, 2);
    gamepackets::sendBuilt(packet);
    static uint32_t presses = 0;
    // Claims count up from 1, so a claim of 0 means that no quick cast is waiting; a newer press
    // takes the claim over from an older bar.
    castClaim_ = ++presses;
    GameWindowRequestState().quickCastClaim = castClaim_;
    // The number of text commands sent so far is noted, so any command sent after this one ends
    // the wait.
    castCommands_ = gamepackets::textCommandsSent();
    castTarget = true;
    castTime_ = tickNow();
    // The cursor state at the press is noted, so Update can tell a cursor already up from the one
    // this cast brings.
    castCursorBefore_ = Game().target.answersClicks;
    castCursorIdBefore_ = Game().target.targetId;
}

CStatusGump* FindStatusBar(uint32_t serial)
{
    // Returns the first open bar of the serial in manager order; closing bars are never found.
    for (CStatusGump* b : statusBars())
        if (b->serial() == serial)
            return b;
    return nullptr;
}

CStatusGump* OpenStatusBar(CMobile& m, bool small)
{
    auto* bar = new CStatusGump(&m, small);
    // The bar goes in at the top level of the window tree.
    bar->AttachToParent(nullptr);
    const StatusBlock& last = Game().status;
    // A new bar starts from the last status received, but only when that status is for the same
    // mobile.
    if (last.serial == m.serial)
        bar->SetStatus(last);
    CGumpManager::AddDirty(bar->TreeRect());
    return bar;
}

CStatusGump* StatusBarForDrag(CMobile& m)
{
    // An open bar is reused; otherwise a new one opens in its small form.
    if (CStatusGump* open = FindStatusBar(m.serial))
        return open;
    return OpenStatusBar(m, true);
}

void ApplyStatusToBars(const StatusBlock& block, bool rename)
{
    for (CStatusGump* b : statusBars())
        if (b->serial() == block.serial) {
            b->SetStatus(block);
            if (rename)
                b->BeginRename();
        }
}

void ApplyBarToBars(uint32_t serial, int which, uint16_t v, uint16_t m)
{
    // Only the first bar of the serial takes the new values.
    if (CStatusGump* b = FindStatusBar(serial))
        b->SetBar(which, v, m);
}

bool RefreshStatusBars(uint32_t serial)
{
    bool open = false;
    for (CStatusGump* b : statusBars())
        if (b->serial() == serial) {
            b->MarkDirty();
            CGumpManager::AddDirty(b->ScreenRect());
            open = true;
        }
    // Tells the caller whether any bar of the serial is open.
    return open;
}

void CloseStatusBars(uint32_t serial)
{
    // The bars are listed before any is destroyed, so destroying one does not disturb the loop.
    for (CStatusGump* b : statusBars())
        if (b->serial() == serial)
            CGumpManager::DestroyGump(b);
}

CStatusGump* StatusBarInSlot(int slot)
{
    // Any slot outside 0 to kSlots - 1 gives null.
    return slot >= 0 && slot < CStatusGump::kSlots ? slots()[static_cast<size_t>(slot)] : nullptr;
}

void RestoreStatusBar(int px, int py, bool small)
{
    CPlayerMobile* player = World().player;
    // Nothing opens without a player, or when the player's bar is already open.
    if (player == nullptr || FindStatusBar(player->serial) != nullptr)
        return;
    CStatusGump* bar = OpenStatusBar(*player, false);
    // The bar is built as a full sheet, moved to the saved place, and only then minimized.
    bar->MoveBy(px - bar->x, py - bar->y, true, nullptr, true);
    if (small)
        bar->Minimize();
}
