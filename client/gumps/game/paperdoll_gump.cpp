/** @file The paperdoll: drawing the dressed body, the layer hit test, its clicks and drags, its buttons and the quit question. */
#include "client/gumps/game/paperdoll_gump.h"

#include "client/core/app.h"
#include "client/core/config_store.h"
#include "client/core/display_mode.h"
#include "client/core/effect_services.h"
#include "client/core/net_services.h"
#include "client/data/def_tables.h"
#include "client/data/font_manager.h"
#include "client/data/gump_art.h"
#include "client/data/span_routines.h"
#include "client/gumps/framework/button_gump.h"
#include "client/gumps/framework/desktop.h"
#include "client/gumps/framework/gump_drawing.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/list_box.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/gumps/game/bark_gump.h"
#include "client/gumps/game/drag_gump.h"
#include "client/gumps/game/mobile_windows.h"
#include "client/gumps/game/world_view.h"
#include "client/gumps/login/login_flow.h"
#include "client/net/packet_builders.h"
#include "client/net/packet_fields.h"
#include "client/world/game_state.h"
#include "client/world/object_manager.h"
#include "client/world/tile_data.h"
#include "client/world/world_entry.h"
#include "client/world/world_objects.h"

#include <algorithm>
#include <iterator>

KZ_SERVICE_SLOT(MailbagServices, mailbagSlot, "mailbag")

MailbagServices& mailbag()
{
    // Each mailbag call below, such as the unread count or opening the mailbox, goes through the
    // service this slot holds.
    return mailbagSlot().get();
}

namespace {

// The own and other backgrounds set the doll's size; kMinimizedArt sets the minimized frame's
// size.
constexpr int kOwnArt = 2000, kOtherArt = 2001, kMinimizedArt = 2030;
constexpr int kScrollArt = 2002;
// Both scrolls share kScrollY. The party scroll is drawn and hit-tested only on the player's own
// doll.
constexpr int kProfileScrollX = 23, kPartyScrollX = 37, kScrollY = 196;
constexpr int kMailbagX = 80, kMailbagY = 4;
constexpr int kBodyX = 8, kBodyY = 19;
constexpr int kTextHue = 902, kTextFont = 1;
constexpr int kBarkHue = 995, kBarkFont = 3;
// A tile flag: items carrying it are hued only on their grey pixels, through
// partialHueSpanTransparent, instead of all over.
constexpr uint32_t kPartialHueFlag = 0x40000;
// The cursor shown over the doll while a target cursor is up; otherwise the cursor is 0.
constexpr int kTargetCursor = 19;

// Layer drawing order, back to front: each layer is drawn over the ones before it. The alternate
// order moves layer 19 from after 24 to after 15, which draws it over 13, 17, 8, 9, 14 and 15.
constexpr int kOrder[] = {20, 5, 4, 3, 24, 19, 13, 17, 8, 9, 14, 15, 7, 23, 22, 12, 10, 11, 16, 18, 6, 1, 2, 21, 25};
constexpr int kAlternateOrder[] = {20, 5, 4, 3, 24, 13, 17, 8, 9, 14, 15, 19, 7, 23, 22, 12, 10, 11, 16, 18, 6, 1, 2, 21, 25};

bool artExists(int art)
{
    // Art absent from the gump art reads as width 0.
    return GumpArtWidth(art) > 0;
}

/** The art's pixel at a gump point, for art drawn with its corner at (ax, ay). */
bool hitsArt(int art, int ax, int ay, int x, int y)
{
    // Points left of or above the corner miss; otherwise a pixel value of 0 counts as transparent
    // and misses.
    return x >= ax && y >= ay && GetGumpArtPixel(art, x - ax, y - ay) != 0;
}

/** Gump art in a hue (0: as drawn), clipped to the bitmap; partial hues only the grey pixels. */
void drawHuedArt(GumpBitmap& bitmap, int art, int x, int y, uint16_t hue, bool partial)
{
    if (hue == 0) {
        DrawGumpArtAt(art, bitmap, x, y);
        return;
    }
    const int32_t previous = spanHue();
    // The span hue is the hue less one, so hue 902 draws with span hue 901; hues of 60001 and up
    // use span hue 1.
    setSpanHue(hue >= 60001 ? 1 : hue - 1);
    const ClipRect clip{0, 0, bitmap.width, bitmap.height};
    DrawGumpArtClipped(partial ? partialHueSpanTransparent : HueSpan, art, clip, x, y, bitmap.pixels.data(),
                       bitmap.stride(), bitmap.height);
    // The previous span hue is put back so that drawing after this call is not hued.
    setSpanHue(previous);
}

uint16_t animationOf(const CObj& item)
{
    // An item's paperdoll art is this animation id plus 50000, or plus 60000 for the female
    // variant.
    return TileData::Item(item.TileId()).animationId;
}

bool useAlternateOrder(const CMobile& m)
{
    const CObj* l13 = m.layers[13];
    const CObj* l19 = m.layers[19];
    // Picks kAlternateOrder when the item on layer 13 animates as 538 or the item on layer 19 as
    // 528.
    return (l13 != nullptr && animationOf(*l13) == 538) || (l19 != nullptr && animationOf(*l19) == 528);
}

void sendStatusRequest(uint8_t type, uint32_t serial)
{
    uint8_t packet[16];
    BuildStatusRequestPacket(packet, type, serial);
    gamepackets::sendBuilt(packet);
}

CPlayerMobile* player()
{
    return World().player;
}

} // namespace

bool IsLayerHidden(int layer, const CMobile& m)
{
    // Layers 3 and 4 give way to any item on layer 24.
    if ((layer == 3 || layer == 4) && m.layers[24] != nullptr)
        return true;
    const CObj* robe = m.layers[22];
    if (robe == nullptr)
        return false;
    // With an item on layer 22, layers 13 and 19 are always hidden, and layer 11 only when that
    // item's graphic is 8270. Without one, only the layer 24 rule applies.
    if (layer == 13 || layer == 19)
        return true;
    return layer == 11 && robe->graphic == 8270;
}

CPaperdollGump::CPaperdollGump(int x0, int y0, CMobile* shown, const std::string& title)
{
    name = "paperdoll gump";
    x = x0;
    y = y0;
    object = shown;
    // From here on the serial, not the pointer, identifies the shown mobile; mobile() looks it up
    // again on each call.
    serial_ = shown != nullptr ? shown->serial : 0;
    own_ = shown != nullptr && shown == player();
    title_ = title;
    bool startMinimized = false;
    // A restored desktop places the paperdoll it saved (the player's own) when it first opens;
    // another's paperdoll opened before it leaves the saved place alone.
    std::vector<DesktopEntry>& table = Desktop().table;
    const uint32_t shownSerial = serial_;
    // Only kind 0 entries with this serial match, and serial 0 never does.
    const auto saved = std::find_if(table.begin(), table.end(), [shownSerial](const DesktopEntry& e) {
        return e.kind == 0 && shownSerial != 0 && e.serial == shownSerial;
    });
    if (saved != table.end()) {
        x = saved->x;
        y = saved->y;
        startMinimized = saved->minimized != 0;
        table.erase(saved);
    }
    // The frame size follows the own or other background art.
    const int art = own_ ? kOwnArt : kOtherArt;
    width = GumpArtWidth(art);
    height = GumpArtHeight(art);
    minimizedWidth = GumpArtWidth(kMinimizedArt);
    minimizedHeight = GumpArtHeight(kMinimizedArt);
    // Frame 0 is the full doll, which Redraw rebuilds; frame 1 holds the minimized art, drawn once
    // here.
    SetFrameCount(2);
    MakeFrame(0, width, height);
    if (GumpBitmap* small = MakeFrame(1, minimizedWidth, minimizedHeight))
        DrawGumpArtAt(kMinimizedArt, *small, 0, 0);
    // Status is the only button on another's doll; all the rest exist only on the player's own.
    addButton(kStatus, 233, 2027, 2028, 2029);
    if (own_) {
        addButton(kHelp, 44, 2031, 2032, 2033);
        addButton(kOptions, 71, 2006, 2007, 2008);
        addButton(kQuit, 98, 2009, 2010, 2011);
        addButton(kJournal, 124, 2012, 2013, 2014);
        addButton(kSkills, 151, 2015, 2016, 2017);
        addButton(kChat, 179, 2018, 2019, 2020);
        addButton(kWar, 205, 2021, 2022, 2023);
        // Sets the war button's art from the current war mode before the doll is first drawn.
        updateWarButton();
        // The spot is at the lower right corner, where the art draws its mark.
        const int spotRight = width - kMinimizeSpotInset, spotBottom = height - kMinimizeSpotInset;
        // The spot is a square kMinimizeSpotSize across, inset kMinimizeSpotInset from the lower
        // right corner, and reports kMinimize like the other buttons.
        auto* spot = new CButtonGump(spotRight - kMinimizeSpotSize, spotBottom - kMinimizeSpotSize, spotRight, spotBottom, this, CButtonGump::Push, 0, &CGump::ForwardButtonPress, 0);
        spot->buttonId = kMinimize;
        spot->reportId = 1;
        buttons_[kMinimize] = spot;
    }
    // Minimizing waits until the frames and buttons exist.
    if (startMinimized)
        Minimize();
}

CPaperdollGump::~CPaperdollGump()
{
    // The mobile may have gone before the gump: the framework must not touch it then.
    object = mobile();
    // The scroll and mailbag barks it made go with it.
    std::vector<GumpRef<CBarkGump>> barks;
    // The barks are gathered first and closed afterwards, so the walk over the top-level list
    // finishes before any is closed; each reference is checked for null before Close.
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (g->IsBarkGump() != 0 && static_cast<CBarkGump*>(g)->Extra() == this)
            barks.push_back(static_cast<CBarkGump*>(g));
    for (CBarkGump* bark : barks)
        if (bark != nullptr)
            bark->Close();
}

void CPaperdollGump::addButton(int id, int by, int normal, int pressed, int hover)
{
    // Every side button stands at x 185. The id is also its index in buttons_, so ids must stay
    // within the array.
    auto* b = new CButtonGump(185, by, this, CButtonGump::Push, 0, &CGump::ForwardButtonPress, normal, pressed, 0);
    b->hoverArt = hover;
    b->buttonId = id;
    b->reportId = 1;
    buttons_[static_cast<size_t>(id)] = b;
}

CButtonGump* CPaperdollGump::button(int id) const
{
    // Ids outside buttons_ give null.
    if (id < 0 || id >= static_cast<int>(buttons_.size()))
        return nullptr;
    return buttons_[static_cast<size_t>(id)];
}

CMobile* CPaperdollGump::mobile() const
{
    // Null when the serial is 0, when the object is gone, or when it is no longer a mobile.
    CDynamicObj* o = serial_ != 0 ? CObjectManager::FindObject(serial_) : nullptr;
    return o != nullptr && o->IsMobile() != 0 ? static_cast<CMobile*>(o) : nullptr;
}

void CPaperdollGump::updateWarButton()
{
    CButtonGump* war = buttons_[kWar];
    if (war == nullptr)
        return;
    const CPlayerMobile* p = player();
    const int on = p != nullptr && p->warMode != 0 ? 1 : 0;
    // shownWar_ holds the state last shown, so the art changes and the screen is dirtied only when
    // war mode switches.
    if (on == shownWar_)
        return;
    shownWar_ = on;
    // Off uses 2021, 2022 and 2023, and on uses 2024, 2025 and 2026, for normal, pressed and
    // hover.
    war->artId = on != 0 ? 2024 : 2021;
    war->pressedArt = on != 0 ? 2025 : 2022;
    war->hoverArt = on != 0 ? 2026 : 2023;
    CGumpManager::AddDirty(war->ScreenRect());
}

void CPaperdollGump::Redraw()
{
    // Cleared first, so Draw and HitTest do not redraw again until something marks the doll.
    needsRedraw_ = false;
    GumpBitmap* frame = Frame(0);
    if (frame == nullptr)
        return;
    frame->clear();
    DrawGumpArtAt(own_ ? kOwnArt : kOtherArt, *frame, 0, 0);
    // The title is clipped 22 rows above the frame's bottom, or to nothing when the frame is
    // shorter than that.
    const BlitRect clip{0, 0, frame->width, std::max(0, frame->height - 22)};
    FontManager::DrawstringBuf(39, own_ ? 264 : 263, kTextFont, kTextHue, title_.c_str(), 186, BitmapSurface(*frame),
                               clip, 0, 0, 0);
    CMobile* m = mobile();
    const CDragGump* drag = CDragGump::Current();
    // The drag preview shows only while the current drag highlights this doll and the press was
    // not on the mailbag. Draw compares against previewLayer_ to notice a change.
    previewLayer_ = drag != nullptr && drag->highlightedPaperdoll == this && hitLayer != kMailbagLayer
                        ? drag->highlightedLayer
                        : -1;
    previewSerial_ = previewLayer_ >= 0 ? drag->serial() : 0;
    // With the mobile gone, only the background and title are drawn.
    if (m == nullptr)
        return;
    DrawGumpArtAt(kScrollArt, *frame, kProfileScrollX, kScrollY);
    if (own_)
        DrawGumpArtAt(kScrollArt, *frame, kPartyScrollX, kScrollY);
    if (own_ && EnableMessenger != 0)
        DrawGumpArtAt(mailbag().UnreadCount() > 0 ? 4000 : 4001, *frame, kMailbagX, kMailbagY);

    uint16_t body = m->graphic;
    uint16_t bodyHue = m->hue;
    // A body remap entry replaces the body with its alternate and the hue with the entry's number.
    if (const DefTable* remap = DefTables::Get(DEF_BODY); remap != nullptr)
        if (const DefEntry* entry = remap->Find(body)) {
            body = remap->PickAlternate(body, 0);
            bodyHue = static_cast<uint16_t>(entry->number);
        }
    bool dressed = true;
    bool female = false;
    // Bodies 400 to 403 draw the plain body art, 13 for 401 and 403 and 12 otherwise, using the
    // low 14 bits of the body hue as a partial hue.
    if (body == 400 || body == 402 || body == 401 || body == 403) {
        female = body == 401 || body == 403;
        drawHuedArt(*frame, female ? 13 : 12, kBodyX, kBodyY, static_cast<uint16_t>(bodyHue & 0x3FFF), true);
    } else if (body == 987) {
        // For body 987, the female choice comes from status flag 0x02. The body is hued 1002, and
        // art 50987 is laid over it in the mobile's hue.
        female = (m->statusFlags & 0x02) != 0;
        drawHuedArt(*frame, female ? 13 : 12, kBodyX, kBodyY, 1002, true);
        drawHuedArt(*frame, 50987, kBodyX, kBodyY, static_cast<uint16_t>(m->hue & 0x3FFF), false);
    } else {
        // Any other body draws only layer 21 below.
        dressed = false;
    }
    const PickUpRecord& dragged = World().pickUp;
    for (int layer : useAlternateOrder(*m) ? kAlternateOrder : kOrder) {
        if (!dressed && layer != 21)
            continue;
        if (const CObj* item = m->layers[static_cast<size_t>(layer)]; item != nullptr && !IsLayerHidden(layer, *m)) {
            const uint16_t animation = animationOf(*item);
            int art = animation + 50000;
            // The female art is used only where it exists; otherwise the 50000 art is drawn.
            if (female && artExists(animation + 60000))
                art = animation + 60000;
            const bool partial = (item->GetTileFlags() & kPartialHueFlag) != 0;
            drawHuedArt(*frame, art, kBodyX, kBodyY, item->hue, partial);
        }
        // The preview is drawn at its layer's turn: over that layer's worn item and under the
        // layers after it.
        if (layer == previewLayer_) {
            // The dragged item's art comes from the pick-up record's graphic plus offset, and
            // always uses the 50000 art.
            const uint16_t animation = TileData::Item(dragged.graphic + dragged.graphicOffset).animationId;
            drawHuedArt(*frame, animation + 50000, kBodyX, kBodyY, dragged.hue, (dragged.tileFlags & kPartialHueFlag) != 0);
        }
    }
    m->Invalidate();
}

void CPaperdollGump::Draw(const GumpCanvas& canvas)
{
    const CDragGump* drag = CDragGump::Current();
    // Recomputes the preview the same way Redraw does; a difference means a drag has moved onto or
    // off a layer.
    const int preview = drag != nullptr && drag->highlightedPaperdoll == this && hitLayer != kMailbagLayer
                            ? drag->highlightedLayer
                            : -1;
    if (preview != previewLayer_)
        needsRedraw_ = true;
    // A minimized doll is not redrawn. needsRedraw_ stays set, so the first draw after Restore
    // brings frame 0 up to date.
    if (needsRedraw_ && minimized == 0)
        Redraw();
    frameIndex = minimized != 0 ? 1 : 0;
    CGump::Draw(canvas);
}

bool CPaperdollGump::HitTest(int px, int py)
{
    // Brings frame 0 up to date and selects the frame for the current state before the base test.
    if (needsRedraw_ && minimized == 0)
        Redraw();
    frameIndex = minimized != 0 ? 1 : 0;
    return CGump::HitTest(px, py);
}

int CPaperdollGump::GetLayerAt(int px, int py, bool includeLayer21) const
{
    const CMobile* m = mobile();
    // When minimized, or when the mobile is gone, no layer is hit.
    if (minimized != 0 || m == nullptr)
        return -1;
    return PaperdollLayerAt(*m, px, py, includeLayer21);
}

void CPaperdollGump::OnLButtonDown(int px, int py)
{
    // The press passes false for layer 21, so no drag starts from it; the clicks pass true.
    hitLayer = GetLayerAt(px, py, false);
    // The mailbag counts only where no layer was hit, on the player's own doll, with the messenger
    // on and the doll not minimized.
    if (hitLayer < 0 && own_ && EnableMessenger != 0 && minimized == 0 &&
        hitsArt(mailbag().UnreadCount() > 0 ? 4000 : 4001, kMailbagX, kMailbagY, px, py))
        hitLayer = kMailbagLayer;
    CDraggableGump::OnLButtonDown(px, py);
}

void CPaperdollGump::OnLButtonUp(int px, int py)
{
    CDraggableGump::OnLButtonUp(px, py);
    // Cleared after the base handling, so a press released without dragging leaves nothing for the
    // next drag.
    hitLayer = -1;
}

void CPaperdollGump::OnMouseOver(int, int)
{
    // At any other time the pointer goes back to cursor 0.
    MouseManager::SetCursor(TargetCursorUp() ? kTargetCursor : 0);
}

bool CPaperdollGump::OnDragStart(int, int)
{
    // Returns true only when the press hit neither a layer nor the mailbag; every other path
    // returns false.
    if (hitLayer < 0)
        return true;
    const int layer = hitLayer;
    // Cleared before acting, so the same press cannot start a second pick-up.
    hitLayer = -1;
    if (layer == kMailbagLayer) {
        // The mailbag drag carries the greeting card, not an item; its art matches the one drawn.
        auto* card = new CDragGump(mailbag().UnreadCount() > 0 ? 4000 : 4001);
        card->greetingCard = true;
        textServices().AddSystemMessage(0, 3, "Drag the mailbag to another player to give them your greeting card.");
        return false;
    }
    CMobile* m = mobile();
    const CPlayerMobile* p = player();
    // Items can be taken off only the player's own doll, and not while the player is a ghost.
    if (!own_ || m == nullptr || p == nullptr || p->IsGhost() != 0)
        return false;
    // The pick-up is requested only when none is pending and no drag is in progress.
    if (CObj* item = m->layers[static_cast<size_t>(layer)]; item != nullptr && !World().pickUpPending &&
                                                            CDragGump::Current() == nullptr)
        CObjectManager::GetObject(item, 0);
    // The doll is marked for redraw even when nothing was picked up.
    SetNeedsRedraw();
    return false;
}

void CPaperdollGump::OnSingleClick(int px, int py)
{
    CMobile* m = mobile();
    if (m == nullptr || minimized != 0)
        return;
    // Clicks include layer 21, unlike the press.
    const int layer = GetLayerAt(px, py, true);
    if (layer >= 0) {
        CObj* item = m->layers[static_cast<size_t>(layer)];
        if (item == nullptr)
            return;
        // While a target cursor is up, the worn item becomes the target instead of being clicked.
        if (TargetCursorUp()) {
            CallTargetCallback(item);
            return;
        }
        uint8_t packet[8];
        BuildSingleClickPacket(packet, item->GetSerial());
        gamepackets::sendBuilt(packet);
        return;
    }
    const char* text = nullptr;
    // The party scroll is tested first, so a point inside both scrolls counts as the party one.
    if (own_ && hitsArt(kScrollArt, kPartyScrollX, kScrollY, px, py))
        text = "Party Manifest";
    else if (hitsArt(kScrollArt, kProfileScrollX, kScrollY, px, py))
        text = "Character Profile";
    else if (own_ && EnableMessenger != 0 && hitsArt(mailbag().UnreadCount() > 0 ? 4000 : 4001, kMailbagX, kMailbagY, px, py))
        text = "Mailbag";
    // Each bark names this doll as its extra, so the destructor closes it along with the doll.
    if (text != nullptr)
        new CBarkGump(nullptr, text, kBarkHue, kBarkFont, this, 0);
}

void CPaperdollGump::OnDoubleClick(int px, int py)
{
    // A double click does nothing while targeting, even on a minimized doll.
    if (TargetCursorUp())
        return;
    if (minimized != 0) {
        Restore();
        return;
    }
    CMobile* m = mobile();
    if (m == nullptr)
        return;
    const int layer = GetLayerAt(px, py, true);
    if (layer >= 0) {
        CObj* item = m->layers[static_cast<size_t>(layer)];
        CPlayerMobile* p = player();
        if (item == nullptr)
            return;
        // A ghost may use only the item with graphic 51; anything else gets the overhead refusal.
        if (p != nullptr && p->IsGhost() != 0 && item->graphic != 51) {
            p->AddOverheadMessage("I am dead and cannot do that.", kBarkHue, kBarkFont);
            return;
        }
        // Items with serial 0 are drawn but cannot be used.
        if (item->GetSerial() != 0)
            CObjectManager::DoubleClick(item);
        return;
    }
    if (own_ && hitsArt(kScrollArt, kPartyScrollX, kScrollY, px, py)) {
        OpenPartyWindow();
    } else if (hitsArt(kScrollArt, kProfileScrollX, kScrollY, px, py)) {
        uint8_t packet[16];
        // The profile requested is the shown mobile's, so this works on another's doll too.
        BuildProfileRequestPacket(packet, serial_);
        gamepackets::sendBuilt(packet);
    } else if (own_ && EnableMessenger != 0 &&
               hitsArt(mailbag().UnreadCount() > 0 ? 4000 : 4001, kMailbagX, kMailbagY, px, py)) {
        mailbag().OpenMailbox();
    }
}

void CPaperdollGump::Update()
{
    // The doll closes as soon as its mobile is gone. object is cleared first so that destroying
    // the doll does not touch the mobile.
    if (mobile() == nullptr) {
        object = nullptr;
        CGumpManager::DestroyGump(this);
        return;
    }
    updateWarButton();
    // Chat is disabled while feature flag bit 1 is clear, and HandleButtonPress refuses the press
    // in that case too.
    if (CButtonGump* chat = buttons_[kChat])
        chat->disabled = (GetFeatureFlag() & 1) == 0 ? 1 : 0;
}

void CPaperdollGump::quit()
{
    // The desktop is saved before the question appears, so it is saved even when the answer is no.
    CGumpManager::SaveDesktop();
    auto yes = [](CYesNoGump& question) {
        // The question is destroyed before logging out.
        CGumpManager::DestroyGump(&question);
        LogoutToMainMenu();
    };
    auto no = [](CYesNoGump& question) { CGumpManager::DestroyGump(&question); };
    new CYesNoGump(kQuitQuestion, yes, no, 0);
}

void CPaperdollGump::HandleButtonPress(int id)
{
    CMobile* m = mobile();
    switch (id) {
    case kStatus:
        if (m != nullptr)
            ShowStatusBarOf(*m);
        break;
    case kHelp: {
        uint8_t packet[260];
        BuildHelpRequestPacket(packet, 0, "");
        gamepackets::sendBuilt(packet);
        break;
    }
    // Gump 5000 is the options window.
    case kOptions: CGumpManager::OpenGump(nullptr, 5000, nullptr, 0, 0); break;
    case kQuit: quit(); break;
    case kJournal: CGumpManager::OpenGump(nullptr, 7, nullptr, 0, 0); break;
    case kSkills:
        if (const CPlayerMobile* p = player()) {
            // Sends a type 5 status request for the player; the skill window opens when the list
            // arrives, not here.
            sendStatusRequest(5, p->serial);
            desktopHost().OpenSkillWindowWhenListArrives();
        }
        break;
    case kChat: {
        if ((GetFeatureFlag() & 1) == 0)
            break;
        // An open chat window is only brought forward, and no new request goes out.
        for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
            if (g->IsChatGump() != 0 && !g->closing) {
                g->BringToFront(false);
                return;
            }
        // The open request goes out only while a main connection exists.
        if (MainConnection() != nullptr) {
            uint8_t packet[64];
            BuildOpenChatPacket(packet, u"");
            gamepackets::sendBuilt(packet);
        }
        break;
    }
    case kWar:
        if (own_)
            RequestWarMode(-1);
        break;
    case kMinimize: Minimize(); break;
    default: break;
    }
}

CPaperdollGump* FindPaperdollGump(uint32_t serial)
{
    // Searches top-level windows only; the first non-closing doll with the serial wins.
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (g->IsPaperdollGump() != 0 && !g->closing) {
            auto* doll = static_cast<CPaperdollGump*>(g);
            if (doll->serial() == serial)
                return doll;
        }
    return nullptr;
}

CPaperdollGump* OpenPaperdollGump(uint32_t serial, const std::string& title)
{
    CDynamicObj* o = serial != 0 ? CObjectManager::FindObject(serial) : nullptr;
    // Only a known mobile gets a doll.
    if (o == nullptr || o->IsMobile() == 0)
        return nullptr;
    // An open doll is reused: restored when minimized, pulled back onto the screen and raised.
    if (CPaperdollGump* open = FindPaperdollGump(serial)) {
        if (open->minimized != 0)
            open->Restore();
        open->ClampToScreen();
        open->BringToFront(false);
        return open;
    }
    const bool own = o == player();
    // A new doll starts at the top of the screen, its background's width in from the right edge. A
    // saved desktop entry may move it in the constructor.
    auto* doll = new CPaperdollGump(ScreenWidth - GumpArtWidth(own ? kOwnArt : kOtherArt), 0, static_cast<CMobile*>(o), title);
    doll->AttachToParent(nullptr);
    if (Game().placePaperdollBeside) {
        // The placement beside the game area is used once, and then its flag is cleared.
        doll->PlaceBesideGameArea();
        Game().placePaperdollBeside = false;
    }
    CGumpManager::AddDirty(doll->TreeRect());
    return doll;
}

void RefreshPaperdolls(uint32_t serial)
{
    // Marks each matching doll for a full redraw at its next draw and dirties its screen
    // rectangle.
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (g->IsPaperdollGump() != 0 && !g->closing && static_cast<CPaperdollGump*>(g)->serial() == serial) {
            static_cast<CPaperdollGump*>(g)->SetNeedsRedraw();
            CGumpManager::AddDirty(g->ScreenRect());
        }
}
