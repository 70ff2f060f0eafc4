/** @file The shop and the bill: buying from a vendor's two shop containers and selling to a vendor, the chosen goods, the total, the signature and the order. */
#pragma once

#include "client/gumps/framework/gump.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/net/packets_trade.h"

#include <cstdint>
#include <string>
#include <vector>

class CBillGump;
class CContainerObj;
class ForwardingWorldGumpServices;
class CMobile;

/**
 * The shop window: the goods with their pictures, names, prices and the amount still to choose,
 * scrolled in a list, and a bill beside it (170, 214 further on). In buy mode the goods are the
 * items of the vendor's containers worn on layers 26 and 27 (those of 26 first), priced by 0x74;
 * in sell mode they are the records of a sell list. A double click on a good puts it on the bill.
 * The vendor and the goods are found by serial each time they are used, so a vendor or item the
 * world let go is never touched. Closing either window closes the other.
 */
class CShopGump : public CGump {
public:
    /** One good as the list shows it. */
    struct Good {
        uint32_t serial = 0;
        /** 26 or 27 in buy mode; 0 in sell mode. */
        uint8_t layer = 0;
        /** The sell record's index (sell mode), else -1. */
        int record = -1;
        uint16_t graphic = 0, hue = 0;
        uint32_t stock = 0;
        uint32_t price = 0;
        std::string name;
    };
    /** One line of the bill. */
    struct Entry {
        uint8_t layer = 0;
        uint32_t serial = 0;
        int record = -1;
        uint16_t amount = 0;
        /** The good's graphic when it was put on the bill: an item the server replaces with another under the serial leaves the list. */
        uint16_t graphic = 0;
    };

    static constexpr int kListLeft = 30, kListTop = 58, kListRight = 228, kListBottom = 236;
    static constexpr uint16_t kMaxAmount = 999;

    /** Buy mode for a vendor mobile. */
    CShopGump(int x, int y, CMobile* vendor);
    /** Sell mode: the records (already remapped) of a sell list from the vendor. */
    CShopGump(int x, int y, CMobile* vendor, std::vector<SellRecord> records);
    ~CShopGump() override;

    bool SellMode() const { return sellMode_; }
    /** A buy request (gump id 48) is answered by a buy window only: the sell window closes for it. */
    bool AnswersGumpId(int gumpId) const override { return gumpId != 48 || !sellMode_; }
    /** Set while the window is being deleted (it empties the vendor's shop containers). */
    bool TearingDown() const { return tearingDown_; }
    uint32_t VendorSerial() const { return vendorSerial_; }
    CBillGump* Bill() const;
    /** The goods in list order (buy mode: layer 26's contents, then layer 27's). */
    std::vector<Good> Goods() const;
    const std::vector<Entry>& List() const { return list_; }
    /** The good's price (buy: from 0x74; sell: the record's), 0 when it is gone. */
    uint32_t PriceOf(const Entry& entry) const;
    std::string NameOf(const Entry& entry) const;
    /** The sum of amount x price over the list; it saturates instead of wrapping. */
    uint64_t Total() const;
    int FirstShown() const { return firstShown_; }
    int Selected() const;

    /** Adds delta to the entry of the good (made when missing), within the rules; the bill is redrawn. */
    void ChangeAmount(const Good& good, int delta);
    /**
     * As ChangeAmount for the list entry of this line key (LineKey): the good's serial in buy mode,
     * its sell record's index in sell mode, where one serial may stand on two records.
     */
    void ChangeAmountOf(uint32_t key, int delta);
    /** What tells the entry's line from every other one: buy mode the serial, sell mode the record. */
    uint32_t LineKey(const Entry& entry) const
    {
        return sellMode_ ? static_cast<uint32_t>(entry.record) : entry.serial;
    }
    /** Draws the goods and the bill again (new prices, the server's refusal). */
    void RedrawBoth() { afterListChange(); }
    /** Empties the list (the bill's clear). */
    void ClearList();
    /**
     * The world changed an item or let it go: a good on the list that is no longer in its shop
     * container leaves the list, one whose stock fell below its amount is lowered to it, each with
     * a system line; the bill is redrawn.
     */
    void SyncItem(uint32_t serial);
    /** An object is leaving the world: the list is checked again at the next tick (a replaced item comes back first). */
    void RecheckSoon() { recheck_ = true; }
    /** Sends the order: 0x9F in sell mode, else 0x3B with flag 2, from the list in order. */
    void SendOrder();
    /** The vendor went: nothing of it is touched any more. */
    void ForgetVendor() { vendorSerial_ = 0; }
    /** One step of an addition by the repeat counter (the child-press field): 1, 2, 5 or 10. */
    static int StepFor(int counter);
    int NextStep();

    void Redraw();
    void ScrollBy(int rows);
    void ScrollUp();
    void ScrollDown();

    bool HitTest(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void OnDrag(int x, int y) override;
    void OnMouseTick() override;
    void OnThumbMove(int position, int range, CGump* thumb) override;
    void Update() override;
    GumpTraits Traits() const override { return {GumpKind::Shop, GumpFlag::AcceptsDrop}; }

private:
    void build(CMobile* vendor);
    CMobile* vendor() const;
    CContainerObj* shopContainer(int layer) const;
    int findEntry(uint32_t serial, int record) const;
    void removeEntry(size_t index);
    void afterListChange();
    int goodAt(int x, int y) const;
    void placeThumb();

    uint32_t vendorSerial_ = 0;
    bool sellMode_ = false;
    std::vector<SellRecord> records_;
    std::vector<Entry> list_;
    int firstShown_ = 0;
    /** The selected good by key (serial and layer, or record), none when serial and record are unset. */
    uint32_t selectedSerial_ = 0;
    uint8_t selectedLayer_ = 0;
    int selectedRecord_ = -1;
    bool entryHit_ = false;
    int clickState_ = 0;
    uint32_t firstPressTime_ = 0;
    int pressX_ = 0, pressY_ = 0;
    bool held_ = false;
    bool dragging_ = false;
    bool tearingDown_ = false;
    bool recheck_ = false;
    GumpRef<CBillGump> bill_;
    GumpRef<CGump> thumb_;
    friend class CBillGump;
};

/**
 * The bill: the chosen goods with amounts and prices, plus and minus buttons per line (their id
 * is the line's key: the good's serial, or in sell mode its record), the total (and in buy mode the player's gold), accept and clear. Accept
 * signs the bill with the player's name, 6 pixels a tick, then the shop sends its order.
 */
class CBillGump : public CGump {
public:
    static constexpr int kListLeft = 32, kListTop = 66, kListRight = 228, kListBottom = 156;
    static constexpr int kSignatureX = 74, kSignatureY = 194, kSignatureStep = 6, kSignatureMaxWidth = 124;

    CBillGump(int x, int y, CShopGump* shop, bool sellMode);
    ~CBillGump() override;

    CShopGump* Shop() const;
    void Redraw();
    bool Signing() const { return signing_; }
    int Revealed() const { return revealed_; }
    int FirstShown() const { return firstShown_; }
    /** The list changed: the first shown line stays inside it. */
    void ListChanged(int removedIndex);

    void Accept();
    void Clear();
    void Plus();
    void Minus();
    void ScrollUp();
    void ScrollDown();

    bool HitTest(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void OnDrag(int x, int y) override;
    void OnThumbMove(int position, int range, CGump* thumb) override;
    void Update() override;
    GumpTraits Traits() const override { return {GumpKind::Bill, GumpFlag::AcceptsDrop}; }

private:
    void layoutButtons();
    void drawSignature();
    void placeThumb();

    GumpRef<CShopGump> shop_;
    bool sellMode_ = false;
    int firstShown_ = 0;
    bool signing_ = false;
    int revealed_ = 0;
    GumpBitmap signature_;
    int pressX_ = 0, pressY_ = 0;
    bool held_ = false;
    GumpRef<CGump> thumb_;
    friend class CShopGump;
};

/** The factory of gump id 48: a buy-mode shop for the request's vendor mobile (null without one). */
CGump* MakeShopGump(const GumpOpenRequest& request);
/** A sell list arrived: an open shop of the vendor closes and a sell-mode shop opens at 100, 0. */
CShopGump* OpenSellWindow(uint32_t vendor, std::vector<SellRecord> records);
/**
 * The server's 0x3B: flag 0 closes the vendor's shops; flag 1 (the order refused) draws their goods
 * and bills again and keeps every line, so the player can mend the order; other flags do nothing.
 */
void ShopOrderAnswered(uint32_t vendor, uint8_t flag);
/** A buy list (0x74) priced the goods of this container: the shops showing it draw both windows again. */
void ShopPricesChanged(uint32_t container);
/** The player's gold changed: the open bills show it. */
void ShopGoldChanged();
/** The shop windows of a vendor, front-most first. */
std::vector<CShopGump*> ShopsOfVendor(uint32_t vendor);
/**
 * The shops' part of the world's window services: the notices they take (an item changed or
 * went, a vendor went), passing every call on to the services installed before.
 */
ForwardingWorldGumpServices& ShopWorldGumps();
