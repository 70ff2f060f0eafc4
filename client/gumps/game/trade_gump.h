/** @file The secure trade window: both trade containers side by side, the two names and the accept boxes. */
#pragma once

#include "client/gumps/framework/gump.h"

#include <cstdint>
#include <string>
#include <vector>

class CContainerGump;
class CMobile;
class CToggleControlGump;

/**
 * A trade with another player: the player's trade container (left) and the partner's (right) as
 * container views, the names, and an accept box for each side. The own box asks the server and
 * shows only what the server answers; a right click asks the server to cancel (or closes at once
 * when the player's container is missing). Containers and the partner are kept by serial.
 */
class CTradeGump : public CGump {
public:
    CTradeGump(CMobile* partner, uint32_t ownContainer, uint32_t partnerContainer, std::string partnerName);
    ~CTradeGump() override;

    uint32_t OwnContainer() const { return ownSerial_; }
    uint32_t PartnerContainer() const { return partnerSerial_; }
    uint32_t Partner() const { return partner_; }
    CContainerGump* OwnHalf() const;
    CContainerGump* PartnerHalf() const;
    bool OwnAccepted() const;
    bool PartnerAccepted() const;
    /** The server's accept states (action 2). */
    void SetChecks(bool own, bool partner);
    /**
     * A half's contents changed. The player's accept covered the offers he saw: while his box
     * shows accepted and the partner's does not, it is withdrawn (once, until the server's next
     * accept states), whether or not the server resets it itself.
     */
    void OfferChanged();
    void Redraw();

    void OnChildChanged(CGump* child) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnDrag(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    bool HitTest(int x, int y) override;
    GumpTraits Traits() const override { return {GumpKind::Trade, GumpFlag::NotClosable}; }

private:
    CContainerGump* makeHalf(uint32_t serial, int x, int y, bool partnerSide);
    bool ownContainerExists() const;

    uint32_t partner_ = 0;
    uint32_t ownSerial_ = 0, partnerSerial_ = 0;
    std::string partnerName_;
    GumpRef<CContainerGump> ownHalf_;
    GumpRef<CContainerGump> partnerHalf_;
    CToggleControlGump* ownBox_ = nullptr;
    CToggleControlGump* partnerBox_ = nullptr;
    int pressX_ = 0, pressY_ = 0;
    bool held_ = false;
    bool withdrawn_ = false;
};

/**
 * The server opens a trade (0x6F action 0): nothing unless the partner is a known mobile; an
 * ignored partner gets the cancel and nothing opens; otherwise a trade window with a half for
 * each container that exists.
 */
CTradeGump* OpenTradeWindow(uint32_t partner, uint32_t ownContainer, uint32_t partnerContainer, const std::string& name);
/** The trade window showing the trade container of this serial, or null. */
CTradeGump* TradeOfContainer(uint32_t container);
/** The open trade windows. */
std::vector<CTradeGump*> TradeWindows();
/** Sends the accept state (0x6F action 2) for the player's trade container. */
void SendTradeAccept(uint32_t ownContainer, bool accept);
