/** @file The secure trade window: its halves, names, accept boxes, cancel and the server's answers. */
#include "client/gumps/game/trade_gump.h"

#include "client/gumps/game/container_gump.h"

#include "client/core/player_files.h"
#include "client/data/font_manager.h"
#include "client/data/gump_art.h"
#include "client/gumps/framework/gump_drawing.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/gumps/framework/toggle_control_gump.h"
#include "client/gumps/login/login_flow.h"
#include "client/gumps/login/login_state.h"
#include "client/net/packet_builders.h"
#include "client/net/packet_fields.h"
#include "client/world/object_manager.h"
#include "client/world/world_objects.h"

#include <cstdlib>

namespace {

constexpr int kBackgroundArt = 2150;
constexpr int kHalfArt = 82;
constexpr int kNameFont = 1;
constexpr int kNameHue = 902;

/** The trade container of a serial: a container item, never a mobile (which holds things too). */
CContainerObj* containerOf(uint32_t serial)
{
    // Serial 0 is never looked up.
    CDynamicObj* o = serial != 0 ? CObjectManager::FindObject(serial) : nullptr;
    // Mobiles also hold items, so they are refused. Anything else that is not a container gives
    // null from the cast.
    if (o == nullptr || o->IsMobile() != 0)
        return nullptr;
    return dynamic_cast<CContainerObj*>(o);
}

} // namespace

void SendTradeAccept(uint32_t ownContainer, bool accept)
{
    uint8_t packet[32];
    // Secure trade action 2 carries the accept flag for the player's own container.
    BuildSecureTradePacket(packet, 2, ownContainer, accept ? 1 : 0, 0);
    gamepackets::sendBuilt(packet);
}

CTradeGump::CTradeGump(CMobile* partner, uint32_t ownContainer, uint32_t partnerContainer, std::string partnerName)
{
    name = "trade gump";
    object = partner;
    partner_ = partner != nullptr ? partner->serial : 0;
    ownSerial_ = ownContainer;
    partnerSerial_ = partnerContainer;
    partnerName_ = std::move(partnerName);
    // The partner points back at this window and at the own container; the destructor clears the
    // window link only if it still points here.
    if (partner != nullptr) {
        partner->tradeGump = this;
        partner->tradePartner = ownContainer;
    }
    int32_t w = 0, h = 0;
    // The window takes the background art's size, and its single frame holds the drawn background.
    GetGumpArtSize(kBackgroundArt, &w, &h);
    width = w;
    height = h;
    SetFrameCount(1);
    MakeFrame(0, w, h);
    // Both boxes are the options window's switches: 2151 open, 2153 ticked; the partner's box,
    // which only shows, is drawn with their alternates 2152 and 2154.
    ownBox_ = new CToggleControlGump(52, 29, this, 2151, 2153, kNameFont, 0, "", 0, 2152, 2154);
    partnerBox_ = new CToggleControlGump(266, 160, this, 2151, 2153, kNameFont, 0, "", 0, 2152, 2154);
    // The partner's box is disabled, so it only shows what the server reports.
    partnerBox_->disabled = 1;
    partnerBox_->Redraw();
    // A half is null when its container is not found; Redraw then draws the empty container art in
    // its place.
    ownHalf_ = makeHalf(ownContainer, 46, 88, false);
    partnerHalf_ = makeHalf(partnerContainer, 192, 71, true);
    Redraw();
}

CContainerGump* CTradeGump::makeHalf(uint32_t serial, int hx, int hy, bool partnerSide)
{
    CContainerObj* c = containerOf(serial);
    if (c == nullptr)
        return nullptr;
    int32_t w = 0, h = 0;
    GetGumpArtSize(kHalfArt, &w, &h);
    auto* half = new CContainerGump(hx, hy, 0, c, 1, w, h, kHalfArt);
    half->tradeOwner = this;
    half->tradePartnerSide = partnerSide;
    half->AttachToParent(this);
    return half;
}

CTradeGump::~CTradeGump()
{
    // The halves go first (they forget their contents), then the trade containers themselves.
    for (GumpRef<CContainerGump>* half : {&ownHalf_, &partnerHalf_}) {
        // Deleting a half through GumpRef leaves the reference cleared before the containers are
        // removed.
        delete half->get();
        *half = nullptr;
    }
    for (uint32_t serial : {ownSerial_, partnerSerial_})
        if (containerOf(serial) != nullptr)
            CObjectManager::DeleteObject(serial);
    // Another trade may have taken over the partner's link, so it is cleared only when it still
    // names this window.
    if (auto* partner = dynamic_cast<CMobile*>(CObjectManager::FindObject(partner_)); partner != nullptr &&
                                                                                        partner->tradeGump == this)
        partner->tradeGump = nullptr;
}

CContainerGump* CTradeGump::OwnHalf() const
{
    return ownHalf_.get();
}

CContainerGump* CTradeGump::PartnerHalf() const
{
    return partnerHalf_.get();
}

bool CTradeGump::OwnAccepted() const
{
    return ownBox_ != nullptr && ownBox_->ticked != 0;
}

bool CTradeGump::PartnerAccepted() const
{
    return partnerBox_ != nullptr && partnerBox_->ticked != 0;
}

bool CTradeGump::ownContainerExists() const
{
    return containerOf(ownSerial_) != nullptr;
}

void CTradeGump::Redraw()
{
    GumpBitmap* bitmap = Frame(0);
    // Without a frame of some height there is nothing to draw into.
    if (bitmap == nullptr || bitmap->height == 0)
        return;
    bitmap->clear();
    DrawGumpArtAt(kBackgroundArt, *bitmap, 0, 0);
    // The halves lie on the container art of their size.
    if (OwnHalf() == nullptr)
        DrawGumpArtAt(kHalfArt, *bitmap, 46, 88);
    if (PartnerHalf() == nullptr)
        DrawGumpArtAt(kHalfArt, *bitmap, 192, 71);
    int32_t w = 0, h = 0, baseline = 0;
    // The extent of "Aq" gives the line height and baseline, so both names sit on a common
    // baseline at 40 and 170.
    FontManager::GetStringExtent(kNameFont, "Aq", &w, &h, &baseline);
    const PixelSurface surface{bitmap->pixels.data(), bitmap->stride(), bitmap->width, bitmap->height};
    const BlitRect clip{0, 0, bitmap->width, bitmap->height};
    const char* own = loginState().characterName;
    FontManager::DrawString(84, 40 - baseline + h, kNameFont, kNameHue, own, surface, clip);
    const int nameWidth = FontManager::GetStringWidthN(kNameFont, static_cast<int32_t>(partnerName_.size()),
                                                       partnerName_.c_str());
    // The partner's name is right-aligned so that it ends at x 260.
    FontManager::DrawString(260 - nameWidth, 170 - baseline + h, kNameFont, kNameHue, partnerName_.c_str(), surface,
                            clip);
    int sx = 0, sy = 0;
    // The dirty rectangle is in screen coordinates.
    GumpToScreenCoords(sx, sy);
    CGumpManager::AddDirty({sx, sy, sx + width, sy + height});
}

void CTradeGump::OfferChanged()
{
    // An offer change after the player accepted, while the partner has not, withdraws the
    // acceptance once. withdrawn_ stops repeated packets until SetChecks records the server's
    // answer.
    if (withdrawn_ || !OwnAccepted() || PartnerAccepted() || !ownContainerExists())
        return;
    withdrawn_ = true;
    SendTradeAccept(ownSerial_, false);
}

void CTradeGump::SetChecks(bool own, bool partner)
{
    // The server's new check state makes a later change able to withdraw again.
    withdrawn_ = false;
    ownBox_->ticked = own ? 1 : 0;
    partnerBox_->ticked = partner ? 1 : 0;
    ownBox_->Redraw();
    partnerBox_->Redraw();
    CGumpManager::AddDirty(TreeRect());
}

void CTradeGump::OnChildChanged(CGump* child)
{
    if (child != ownBox_)
        return;
    // The box shows what the server says: the click only asks.
    const bool wanted = ownBox_->ticked != 0;
    // The toggle has already flipped, so it is flipped back and the server decides. For example, a
    // click on an open box reads as wanted true, the box returns to open, and accept 1 is sent;
    // the tick appears only when SetChecks reports it.
    ownBox_->ticked = wanted ? 0 : 1;
    ownBox_->Redraw();
    CGumpManager::AddDirty(TreeRect());
    // Without the own container nothing is sent, and the box stays as it was.
    if (!ownContainerExists())
        return;
    SendTradeAccept(ownSerial_, wanted);
}

void CTradeGump::OnLButtonDown(int px, int py)
{
    BringToFront(false);
    // The press point is kept so that a drag moves the window by the pointer's offset from it.
    pressX_ = px;
    pressY_ = py;
    held_ = true;
}

void CTradeGump::OnDrag(int px, int py)
{
    if (held_)
        MoveBy(px - pressX_, py - pressY_, true, nullptr, true);
}

void CTradeGump::OnLButtonUp(int, int)
{
    held_ = false;
    MouseManager::SetCapture(nullptr);
}

void CTradeGump::OnRButtonUp(int, int)
{
    MouseManager::SetCapture(nullptr);
    // While the own container exists, a right click asks the server to cancel (action 1) and
    // leaves the window open for its answer. Otherwise the window closes at once.
    if (ownContainerExists()) {
        uint8_t packet[32];
        BuildSecureTradePacket(packet, 1, ownSerial_, 0, 0);
        gamepackets::sendBuilt(packet);
        return;
    }
    CGumpManager::DestroyGump(this);
}

bool CTradeGump::HitTest(int px, int py)
{
    const GumpBitmap* b = Frame(0);
    // Only non-zero pixels of the frame count as hits, so clicks on transparent parts pass
    // through.
    return b != nullptr && px >= 0 && py >= 0 && px < b->width && py < b->height && b->pixel(px, py) != 0;
}

std::vector<CTradeGump*> TradeWindows()
{
    std::vector<CTradeGump*> out;
    // Windows already closing are left out.
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (g->IsTradeGump() != 0 && !g->closing)
            out.push_back(static_cast<CTradeGump*>(g));
    return out;
}

CTradeGump* TradeOfContainer(uint32_t container)
{
    // A container of 0 never matches.
    if (container == 0)
        return nullptr;
    for (CTradeGump* t : TradeWindows())
        if (t->OwnContainer() == container || t->PartnerContainer() == container)
            return t;
    return nullptr;
}

CTradeGump* OpenTradeWindow(uint32_t partnerSerial, uint32_t ownContainer, uint32_t partnerContainer,
                            const std::string& partnerName)
{
    auto* partner = dynamic_cast<CMobile*>(CObjectManager::FindObject(partnerSerial));
    if (partner == nullptr)
        return nullptr;
    // An ignored partner's trade is cancelled at once with action 1, and no window opens.
    if (IsSerialIgnored(partnerSerial)) {
        uint8_t packet[32];
        BuildSecureTradePacket(packet, 1, ownContainer, 0, 0);
        gamepackets::sendBuilt(packet);
        return nullptr;
    }
    // A second opening of the same trade shows the window already open.
    if (CTradeGump* open = TradeOfContainer(ownContainer)) {
        open->BringToFront(false);
        return open;
    }
    auto* trade = new CTradeGump(partner, ownContainer, partnerContainer, partnerName);
    trade->AttachToParent(nullptr);
    CGumpManager::AddDirty(trade->TreeRect());
    return trade;
}
