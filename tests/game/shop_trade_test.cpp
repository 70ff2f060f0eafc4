/** @file Tests of the shop and bill windows and the secure trade window, driven through the window procedure, and the packets that open, answer and close them. */
#include "client/gumps/game/container_gump.h"
#include "client/gumps/game/shop_gump.h"
#include "client/gumps/game/trade_gump.h"

#include "client/core/player_files.h"
#include "client/gumps/framework/button_gump.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/login/login_state.h"
#include "client/net/packets_status.h"
#include "client/session/status.h"
#include "client/session/trade.h"
#include "client/world/game_state.h"
#include "client/world/object_manager.h"
#include "client/world/tile_data.h"
#include "client/world/world_objects.h"
#include "tests/support/block_reuse.h"
#include "tests/support/client_pieces.h"
#include "tests/support/gump_harness.h"
#include "tests/support/priced_items.h"
#include "tests/support/slot_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

const testsupport::SuiteDefaults kShopDefaults("ShopWindows", {"desktop host", "world drawing", "world gumps", "world sounds", "overhead messages", "system barks"});
const testsupport::SuiteDefaults kTradeDefaults("TradeWindow", {"world requests", "desktop host", "world drawing", "world gumps", "world sounds", "overhead messages"});

using testsupport::GumpEventDriver;
using testsupport::GumpHarness;
using testsupport::TestImage;
using testsupport::findTop;
using testsupport::PutPricedItem;

constexpr uint16_t kBackpack = 0x0E75;
constexpr uint16_t kGem = 0x0F10;
constexpr uint16_t kBottle = 0x0F0E;
constexpr uint32_t kVendor = 0x20;
constexpr uint32_t kGoods = 0x40000100, kBought = 0x40000101;
constexpr uint32_t kBread = 0x40000110, kBottles = 0x40000111, kOldGem = 0x40000112;

std::string hex(const std::vector<uint8_t>& bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

/** What every window test here stands on: art, fonts, the world with a player and a vendor. */
class WindowWorld : public ::testing::Test {
protected:
    WindowWorld()
    {
        for (int art : {2160, 2162})
            h.addGumpArt(art, TestImage::solid(260, 260, 0x0101));
        for (int art : {2161, 2163})
            h.addGumpArt(art, TestImage::solid(250, 230, 0x0202));
        h.addGumpArt(2150, TestImage::solid(300, 220, 0x0303));
        h.addGumpArt(82, TestImage::solid(80, 60, 0x0404));
        for (int art : {2151, 2152, 2153, 2154})
            h.addGumpArt(art, TestImage::solid(12, 12, static_cast<uint16_t>(0x0500 + art - 2150)));
        for (int art : {57, 58, 59})
            h.addGumpArt(art, TestImage::solid(4, 3, 0x0606));
        for (int art : {55, 56, 2088})
            h.addGumpArt(art, TestImage::solid(10, 10, 0x0707));
        h.addStaticArt(kGem, TestImage::solid(20, 20, 0x03E0));
        h.addStaticArt(kBottle, TestImage::solid(10, 30, 0x7C00));
        h.addStaticArt(0, TestImage::solid(4, 4, 0x001F));
        h.useFixedWidthFonts(6, 12, 10);
        h.start();
        CObjectManager::startup();
        TileData::MutableItem(kBackpack).flags = TILE_CONTAINER;
        player = CObjectManager::CreatePlayer(1, 400);
        player->PlaceAt(100, 100, 0);
        std::strcpy(loginState().characterName, "Ann");
        vendor = humanAt(kVendor, 101, 100);
        testsupport::InstallShopServices(true);
        SetMainConnection(&h.packets());
    }
    ~WindowWorld() override
    {
        while (CGump* g = CGumpManager::First())
            delete g;
        testsupport::InstallShopServices(false);
        CObjectManager::shutdown();
        TileData::Clear();
        ResetGameState();
        loginState().characterName[0] = '\0';
        IgnoreList.clear();
    }

    /** A human mobile at (x, y), as the server's move packet makes it. */
    static CMobile* humanAt(uint32_t serial, uint16_t x, uint16_t y)
    {
        ObjectRecord r;
        r.serial = serial;
        r.graphic = 400;
        r.x = x;
        r.y = y;
        return dynamic_cast<CMobile*>(CObjectManager::HandleMove(r));
    }
    CContainerObj* wornContainer(uint32_t serial, int layer)
    {
        CDynamicObj* c = CObjectManager::FindOrMakeObject(serial, kBackpack, 0);
        c->EquipOn(vendor, layer);
        return dynamic_cast<CContainerObj*>(c);
    }
    std::vector<std::vector<uint8_t>> sent(uint8_t id)
    {
        return h.packets().withId(id);
    }
    size_t count(bool (*kind)(const CGump&)) const
    {
        size_t n = 0;
        for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
            if (!g->closing && kind(*g))
                ++n;
        return n;
    }
    static bool isShop(const CGump& g) { return g.IsShopGump() != 0; }
    static bool isBill(const CGump& g) { return g.IsBillGump() != 0; }
    static bool isTrade(const CGump& g) { return g.IsTradeGump() != 0; }

    GumpHarness h;
    GumpEventDriver drive{h};
    CPlayerMobile* player = nullptr;
    CMobile* vendor = nullptr;
};

class ShopWindows : public WindowWorld {
protected:
    ShopWindows()
    {
        goods = wornContainer(kGoods, 26);
        bought = wornContainer(kBought, 27);
        // Newest first in a container: the bottles lie above the bread in the list.
        PutPricedItem(kBread, kGem, kGoods, 5, 3, "bread");
        PutPricedItem(kBottles, kBottle, kGoods, 2000, 7, "bottle");
        PutPricedItem(kOldGem, kGem, kBought, 1, 40, "old gem");
    }
    CShopGump* openShop() { return static_cast<CShopGump*>(CGumpManager::OpenGump(vendor, 48, nullptr, 1, 0)); }
    /** A double click on the good's row (rows: 44 high, 18 apart, from list top + 8), between its text and amount. */
    void doubleClickRow(CShopGump* shop, int row)
    {
        const int sx = shop->x + 190, sy = shop->y + CShopGump::kListTop + 8 + row * (44 + 18) + 10;
        drive.click(sx, sy);
        drive.click(sx, sy);
        drive.pass(600);
    }
    /** The sell window of two records, each row double-clicked onto the bill; null, with a failure, when it does not open. */
    CShopGump* sellingTwo(const SellRecord& first, const SellRecord& second)
    {
        SellListPacket list;
        list.vendor = kVendor;
        list.records = {first, second};
        ApplySellList(list);
        CShopGump* shop = findTop<CShopGump>();
        if (shop == nullptr) {
            ADD_FAILURE() << "no sell window";
            return nullptr;
        }
        doubleClickRow(shop, 0);
        doubleClickRow(shop, 1);
        return shop;
    }
    uint16_t amountOf(CShopGump* shop, uint32_t serial) const
    {
        for (const auto& e : shop->List())
            if (e.serial == serial)
                return e.amount;
        return 0;
    }
    CContainerObj* goods = nullptr;
    CContainerObj* bought = nullptr;
};

TEST_F(ShopWindows, GumpIdFortyEightOpensTheShopAndItsBillForTheVendor)
{
    EXPECT_EQ(CGumpManager::OpenGump(nullptr, 48, nullptr, 1, 0), nullptr);
    CShopGump* shop = openShop();
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->x, 150);
    EXPECT_EQ(shop->y, 5);
    EXPECT_EQ(vendor->gumps[0], shop);
    CBillGump* bill = shop->Bill();
    ASSERT_NE(bill, nullptr);
    EXPECT_EQ(bill->x, 150 + 170);
    EXPECT_EQ(bill->y, 5 + 214);
    // Both are drawn at once, the empty bill too.
    EXPECT_EQ(shop->Frame(0)->pixel(5, 5), 0x0101);
    EXPECT_EQ(bill->Frame(0)->pixel(5, 5), 0x0202);
    // Layer 26's goods in list order, then layer 27's.
    std::vector<uint32_t> serials;
    for (const auto& g : shop->Goods())
        serials.push_back(g.serial);
    EXPECT_EQ(serials, (std::vector<uint32_t>{kBottles, kBread, kOldGem}));
    h.drawFrame();
    // The first good's art is drawn 2 pixels inside the list, centred in 44 rows (a 30-high bottle: 7 down).
    EXPECT_EQ(h.framePixel(150 + 32 + 1, 5 + 66 + 7 + 1), 0x7C00);
    // A second opening for the same vendor raises the one there is.
    EXPECT_EQ(openShop(), shop);
    EXPECT_EQ(count(isShop), 1u);
}

TEST_F(ShopWindows, DoubleClicksAddByTheStepAndWithinTheCaps)
{
    CShopGump* shop = openShop();
    // Ten double clicks without a button: 1 nine times, then 2.
    for (int i = 0; i < 10; ++i)
        doubleClickRow(shop, 0);
    EXPECT_EQ(amountOf(shop, kBottles), 11);
    // The bread: capped at its stock of 5.
    shop->childPressFlag = 0;
    for (int i = 0; i < 7; ++i)
        doubleClickRow(shop, 1);
    EXPECT_EQ(amountOf(shop, kBread), 5);
    // Layer 27: one at most.
    doubleClickRow(shop, 2);
    doubleClickRow(shop, 2);
    EXPECT_EQ(amountOf(shop, kOldGem), 1);
    // Never above 999, whatever the stock.
    shop->ChangeAmountOf(kBottles, 5000);
    EXPECT_EQ(amountOf(shop, kBottles), 999);
    EXPECT_EQ(shop->Total(), 999u * 7 + 5u * 3 + 40u);
    h.drawFrame();
}

TEST_F(ShopWindows, TheBillsButtonsChangeAmountsAndMinusOnOneRemovesTheLine)
{
    CShopGump* shop = openShop();
    CBillGump* bill = shop->Bill();
    doubleClickRow(shop, 1);
    doubleClickRow(shop, 0);
    ASSERT_EQ(shop->List().size(), 2u);
    // Line 1 (the bread): plus at list right - 42, minus at - 22, from list top + 10.
    const int plusX = bill->x + CBillGump::kListRight - 42 + 3, minusX = bill->x + CBillGump::kListRight - 22 + 3;
    const int firstY = bill->y + CBillGump::kListTop + 10 + 3;
    drive.click(plusX, firstY);
    drive.pass();
    EXPECT_EQ(amountOf(shop, kBread), 2);
    drive.click(minusX, firstY);
    drive.pass();
    drive.click(minusX, firstY);
    drive.pass();
    EXPECT_EQ(amountOf(shop, kBread), 0);
    ASSERT_EQ(shop->List().size(), 1u);
    EXPECT_EQ(shop->List()[0].serial, kBottles);
    // The bread's buttons went with its line; the bottles' two moved up to the first row.
    std::vector<int> rowsOfBottles;
    for (CGump* c = bill->FirstChild(); c != nullptr; c = c->NextSibling()) {
        auto* b = dynamic_cast<CButtonGump*>(c);
        if (b == nullptr || c->closing)
            continue;
        EXPECT_NE(static_cast<uint32_t>(b->buttonId), kBread);
        if (static_cast<uint32_t>(b->buttonId) == kBottles)
            rowsOfBottles.push_back(b->y);
    }
    EXPECT_EQ(rowsOfBottles, (std::vector<int>{CBillGump::kListTop + 10, CBillGump::kListTop + 10}));
    drive.click(plusX, firstY);
    drive.pass();
    EXPECT_EQ(amountOf(shop, kBottles), 2);
}

TEST_F(ShopWindows, AcceptSignsTheBillThenSendsTheOrder)
{
    CShopGump* shop = openShop();
    CBillGump* bill = shop->Bill();
    doubleClickRow(shop, 0);
    doubleClickRow(shop, 0);
    doubleClickRow(shop, 2);
    drive.click(bill->x + 40, bill->y + 200);
    EXPECT_TRUE(bill->Signing());
    // While signing nothing is changed.
    doubleClickRow(shop, 1);
    EXPECT_EQ(amountOf(shop, kBread), 0);
    // "Ann" in 6-pixel glyphs: 20 pixels of signature, 6 a tick.
    int passes = 0;
    while (sent(0x3B).empty() && passes < 10) {
        drive.pass();
        ++passes;
    }
    EXPECT_GE(bill->Revealed(), 20);
    ASSERT_EQ(sent(0x3B).size(), 1u);
    EXPECT_EQ(hex(sent(0x3B)[0]), "3B0016000000200" "2" "1A400001110002" "1B400001120001");
    EXPECT_FALSE(bill->Signing());
    EXPECT_EQ(count(isShop), 1u);

    // The server's answers: flag 1 refuses the order and keeps both windows and every line (the
    // player lowers an amount and signs again), other flags change nothing, 0 closes both.
    ApplyBuyResult({kVendor, 1});
    ASSERT_EQ(shop->List().size(), 2u);
    EXPECT_EQ(amountOf(shop, kBottles), 2);
    EXPECT_EQ(amountOf(shop, kOldGem), 1);
    EXPECT_EQ(count(isShop), 1u);
    EXPECT_EQ(count(isBill), 1u);
    doubleClickRow(shop, 0);
    ApplyBuyResult({kVendor, 7});
    ApplyBuyResult({kVendor + 1, 0});
    EXPECT_EQ(amountOf(shop, kBottles), 3);
    ApplyBuyResult({kVendor, 0});
    h.drawFrame();
    EXPECT_EQ(count(isShop), 0u);
    EXPECT_EQ(count(isBill), 0u);
    // Closing emptied the vendor's shop containers.
    EXPECT_EQ(goods->contents.head, nullptr);
    EXPECT_EQ(bought->contents.head, nullptr);
    EXPECT_EQ(vendor->gumps[0], nullptr);
}

TEST_F(ShopWindows, ItemsThatGoOrShrinkLeaveOrFollowTheBill)
{
    CShopGump* shop = openShop();
    for (int i = 0; i < 4; ++i)
        doubleClickRow(shop, 1);
    doubleClickRow(shop, 0);
    EXPECT_EQ(amountOf(shop, kBread), 4);
    // The bread's stock falls to 2: the line follows.
    ContainerItemRecord r;
    r.serial = kBread;
    r.graphic = kGem;
    r.amount = 2;
    r.container = kGoods;
    CObjectManager::HandleContainerItem(r);
    drive.pass();
    EXPECT_EQ(amountOf(shop, kBread), 2);
    // The bottles go: their line goes.
    CObjectManager::DeleteObject(kBottles);
    drive.pass();
    ASSERT_EQ(shop->List().size(), 1u);
    EXPECT_EQ(shop->List()[0].serial, kBread);
    EXPECT_EQ(shop->Goods().size(), 2u);
    h.drawFrame();
    // The vendor goes: its shop and bill close, and nothing reads it after.
    CObjectManager::DeleteObject(kVendor);
    h.drawFrame();
    EXPECT_EQ(count(isShop), 0u);
    EXPECT_EQ(count(isBill), 0u);
}

TEST_F(ShopWindows, ARightClickOnEitherWindowClosesBoth)
{
    for (bool onBill : {false, true}) {
        SCOPED_TRACE(onBill ? "bill" : "shop");
        CShopGump* shop = openShop();
        ASSERT_NE(shop, nullptr);
        CGump* target = onBill ? static_cast<CGump*>(shop->Bill()) : shop;
        drive.rightClick(target->x + 5, target->y + 5);
        drive.pass();
        EXPECT_EQ(count(isShop), 0u);
        EXPECT_EQ(count(isBill), 0u);
        PutPricedItem(kBread, kGem, kGoods, 5, 3, "bread");
    }
}

TEST_F(ShopWindows, TheSellListOpensTheSellWindowAndSendsTheSale)
{
    CShopGump* buying = openShop();
    ASSERT_NE(buying, nullptr);
    SellListPacket list;
    list.vendor = kVendor;
    list.records = {{0x40000200, kGem, 0, 3, 10, "ring"}, {0x40000201, kBottle, 0, 1, 60000, "flask"}};
    ApplySellList(list);
    // The vendor's buying shop closed; the sell window opened at 100, 0.
    EXPECT_EQ(count(isShop), 1u);
    auto* shop = static_cast<CShopGump*>(CGumpManager::First()->IsShopGump() != 0 ? CGumpManager::First()
                                                                                  : CGumpManager::First()->NextSibling());
    ASSERT_TRUE(shop->IsShopGump() != 0);
    EXPECT_TRUE(shop->SellMode());
    EXPECT_EQ(shop->x, 100);
    EXPECT_EQ(shop->y, 0);
    for (int i = 0; i < 5; ++i)
        doubleClickRow(shop, 0);
    doubleClickRow(shop, 1);
    EXPECT_EQ(shop->List()[0].amount, 3); // the record's amount caps it
    EXPECT_EQ(shop->Total(), 3u * 10 + 60000u);
    CBillGump* bill = shop->Bill();
    drive.click(bill->x + 40, bill->y + 200);
    for (int i = 0; i < 6; ++i)
        drive.pass();
    ASSERT_EQ(sent(0x9F).size(), 1u);
    EXPECT_EQ(hex(sent(0x9F)[0]), "9F0015000000200002" "400002000003" "400002010001");

    // No vendor mobile, nothing opens.
    list.vendor = 0x99;
    ApplySellList(list);
    EXPECT_EQ(count(isShop), 1u);
}

// "buy" while the vendor's sell window is open: the buy window opens and the sell window closes,
// as a sell list closes the buy window; the open buy window is raised by the next request.
TEST_F(ShopWindows, ABuyRequestOpensTheBuyWindowInPlaceOfTheSellWindow)
{
    SellListPacket list;
    list.vendor = kVendor;
    list.records = {{0x40000200, kGem, 0, 3, 10, "ring"}};
    ApplySellList(list);
    ASSERT_EQ(count(isShop), 1u);
    CShopGump* buying = openShop();
    ASSERT_NE(buying, nullptr);
    EXPECT_FALSE(buying->SellMode());
    drive.pass();
    EXPECT_EQ(count(isShop), 1u) << "the sell window closed";
    EXPECT_EQ(openShop(), buying);
}

TEST_F(ShopWindows, AGoodOfSerialZeroKeepsOnePairOfButtonsOverEveryRedraw)
{
    CShopGump* shop = sellingTwo({0, kGem, 0, 3, 10, "ring"}, {0x40000201, kBottle, 0, 2, 60, "flask"});
    ASSERT_NE(shop, nullptr);
    ASSERT_EQ(shop->List().size(), 2u);
    CBillGump* bill = shop->Bill();
    const auto lineButtons = [&] {
        std::vector<std::pair<int, int>> places; // (row top, x) of each live button of a line
        for (CGump* c = bill->FirstChild(); c != nullptr; c = c->NextSibling())
            if (auto* b = dynamic_cast<CButtonGump*>(c); b != nullptr && !c->closing && b->pressedArt >= 55 && b->pressedArt <= 56)
                places.emplace_back(b->y, b->x);
        std::sort(places.begin(), places.end());
        return places;
    };
    const int plusX = CBillGump::kListRight - 42, minusX = CBillGump::kListRight - 22, top = CBillGump::kListTop + 10;
    const std::vector<std::pair<int, int>> expected = {{top, plusX}, {top, minusX}, {top + 28, plusX}, {top + 28, minusX}};
    EXPECT_EQ(lineButtons(), expected);
    // Every status of the player draws the bill again (its gold); the buttons stay two a line.
    MobileStatusPacket status;
    status.serial = 1;
    for (int i = 0; i < 50; ++i) {
        status.gold = static_cast<uint32_t>(100 + i);
        ApplyMobileStatus(status);
    }
    drive.pass();
    EXPECT_EQ(lineButtons(), expected);
    // The zero serial's plus still counts its line up.
    drive.click(bill->x + plusX + 3, bill->y + top + 3);
    drive.pass();
    EXPECT_EQ(amountOf(shop, 0), 2);
}

// A new buy list while the shop is open: both windows show what the total and the order use.
TEST_F(ShopWindows, ANewBuyListIsShownInBothWindowsAtOnce)
{
    CShopGump* shop = openShop();
    CBillGump* bill = shop->Bill();
    doubleClickRow(shop, 0);
    ASSERT_EQ(amountOf(shop, kBottles), 1);
    const auto frames = [&] { return std::pair{shop->Frame(0)->pixels, bill->Frame(0)->pixels}; };
    const auto before = frames();
    // Newest first: the bottles are the container's first item.
    BuyListPacket prices;
    prices.container = kGoods;
    prices.entries = {{99999, "bottle"}, {3, "bread"}};
    ApplyBuyList(prices);
    EXPECT_EQ(shop->Total(), 99999u);
    const auto shown = frames();
    shop->Redraw();
    bill->Redraw();
    EXPECT_EQ(shown, frames()) << "a window still shows the old price";
    EXPECT_NE(shown, before);
}

// A buy or a sell window has lines on its bill when the server changes what it was opened on: a
// newer list of its kind, its vendor deleted, or the world's windows closed. The bill signed orders
// what is on it from the vendor it was opened for; a window that goes orders nothing, and the window
// of a newer sell list begins with an empty bill.
TEST_F(ShopWindows, AnOrderGoesToTheListItWasWrittenOnOrNowhere)
{
    const SellRecord ring{0x40000200, kGem, 0, 3, 10, "ring"}, flask{0x40000201, kBottle, 0, 2, 60, "flask"};
    struct Meanwhile {
        const char* what;
        std::function<void(bool selling)> act;
        bool buyStays, sellStays;
    };
    const std::vector<Meanwhile> meanwhiles = {
        {"nothing", [](bool) {}, true, true},
        {"a newer list of its kind",
         [&](bool selling) {
             if (selling) {
                 SellListPacket list;
                 list.vendor = kVendor;
                 list.records = {flask};
                 ApplySellList(list);
             } else {
                 BuyListPacket prices;
                 prices.container = kGoods;
                 prices.entries = {{9, "bottle"}, {4, "bread"}};
                 ApplyBuyList(prices);
             }
         },
         true, false},
        {"its vendor deleted", [](bool) { CObjectManager::DeleteObject(kVendor); }, false, false},
        {"the world's windows closed", [](bool) { CGumpManager::CloseWorldGumps(); }, false, false},
    };
    for (const bool selling : {false, true}) {
        const uint8_t orderId = selling ? 0x9F : 0x3B;
        std::string ordered;
        for (const Meanwhile& m : meanwhiles) {
            SCOPED_TRACE(std::string(selling ? "selling, " : "buying, ") + m.what);
            while (CGump* g = CGumpManager::First())
                delete g;
            if (CObjectManager::FindObject(kVendor) == nullptr) {
                vendor = humanAt(kVendor, 101, 100);
                goods = wornContainer(kGoods, 26);
                bought = wornContainer(kBought, 27);
            }
            PutPricedItem(kBread, kGem, kGoods, 5, 3, "bread");
            PutPricedItem(kBottles, kBottle, kGoods, 2000, 7, "bottle");
            PutPricedItem(kOldGem, kGem, kBought, 1, 40, "old gem");
            h.packets().packets.clear();
            CShopGump* opened = selling ? sellingTwo(ring, flask) : openShop();
            ASSERT_NE(opened, nullptr);
            if (!selling) {
                doubleClickRow(opened, 0);
                doubleClickRow(opened, 2);
            }
            ASSERT_EQ(opened->List().size(), 2u);
            const GumpRef<CShopGump> shop = opened;
            m.act(selling);
            drive.pass();
            const bool stays = selling ? m.sellStays : m.buyStays;
            ASSERT_EQ(shop != nullptr && !shop->closing, stays);
            if (!stays) {
                drive.pass();
                EXPECT_EQ(sent(orderId).size(), 0u) << "an order from a window gone";
                if (CShopGump* newer = findTop<CShopGump>()) {
                    EXPECT_EQ(newer->List().size(), 0u) << "the newer window begins with an empty bill";
                }
                continue;
            }
            CBillGump* bill = shop->Bill();
            drive.click(bill->x + 40, bill->y + 200);
            for (int i = 0; i < 10 && sent(orderId).empty(); ++i)
                drive.pass();
            ASSERT_EQ(sent(orderId).size(), 1u);
            if (ordered.empty())
                ordered = hex(sent(orderId)[0]);
            EXPECT_EQ(hex(sent(orderId)[0]), ordered) << "the lines the player wrote, from the vendor it was opened for";
        }
    }
}

// Two sell records of one serial are two lines, each with its own buttons.
TEST_F(ShopWindows, EachBillLinesButtonsChangeThatLine)
{
    CShopGump* shop = sellingTwo({0x40000200, kGem, 0, 3, 10, "ring"}, {0x40000200, kBottle, 0, 4, 60, "flask"});
    ASSERT_NE(shop, nullptr);
    ASSERT_EQ(shop->List().size(), 2u);
    CBillGump* bill = shop->Bill();
    const int plusX = bill->x + CBillGump::kListRight - 42 + 3, minusX = bill->x + CBillGump::kListRight - 22 + 3;
    const int secondY = bill->y + CBillGump::kListTop + 10 + 28 + 3;
    const auto amounts = [&] { return std::pair{shop->List()[0].amount, shop->List()[1].amount}; };
    drive.click(plusX, secondY);
    drive.pass();
    EXPECT_EQ(amounts(), (std::pair<uint16_t, uint16_t>{1, 2}));
    drive.click(minusX, secondY);
    drive.pass();
    drive.click(minusX, secondY);
    drive.pass();
    ASSERT_EQ(shop->List().size(), 1u);
    EXPECT_EQ(shop->List()[0].record, 0);
    EXPECT_EQ(shop->List()[0].amount, 1);
}

TEST_F(ShopWindows, ThePlayersGoldComesFromThePlayersOwnStatus)
{
    openShop();
    MobileStatusPacket status;
    status.serial = kVendor;
    status.gold = 5;
    ApplyMobileStatus(status);
    EXPECT_EQ(Game().playerGold, 0u);
    status.serial = 1;
    status.gold = 70000; // above 16 bits
    ApplyMobileStatus(status);
    EXPECT_EQ(Game().playerGold, 70000u);
}

// ---------------------------------------------------------------- trade

constexpr uint32_t kPartner = 0x30, kMine = 0x40000300, kTheirs = 0x40000301;

class TradeWindow : public WindowWorld {
protected:
    TradeWindow()
    {
        partner = humanAt(kPartner, 100, 101);
        // A trade container the server deletes takes its half with it, as in the client.
        testsupport::InstallContainerServices(true);
    }
    ~TradeWindow() override { testsupport::InstallContainerServices(false); }
    void makeContainers()
    {
        CObjectManager::FindOrMakeObject(kMine, kBackpack, 0)->EquipOn(player, 0);
        CObjectManager::FindOrMakeObject(kTheirs, kBackpack, 0)->EquipOn(partner, 0);
    }
    static void trade(uint8_t action, uint32_t serial, uint32_t first, uint32_t second, const char* name = "")
    {
        SecureTradePacket p;
        p.action = action;
        p.serial = serial;
        p.first = first;
        p.second = second;
        p.name = name;
        ApplySecureTrade(p);
    }
    CTradeGump* open() const { return TradeOfContainer(kMine); }
    CMobile* partner = nullptr;
};

// The boxes are the options window's switches (2151 open, 2153 ticked); the partner's box, which
// cannot be clicked, shows their alternates (2152 open, 2154 ticked).
TEST_F(TradeWindow, TheAcceptBoxesShowOpenAndTickedWithTheSwitchArts)
{
    makeContainers();
    trade(0, kPartner, kMine, kTheirs, "Bob");
    CTradeGump* t = open();
    ASSERT_NE(t, nullptr);
    const auto shown = [&] {
        h.drawFrame();
        return std::pair{h.framePixel(t->x + 52 + 3, t->y + 29 + 3), h.framePixel(t->x + 266 + 3, t->y + 160 + 3)};
    };
    EXPECT_EQ(shown(), (std::pair<uint16_t, uint16_t>{0x0501, 0x0502}));
    trade(2, kMine, 1, 1);
    EXPECT_EQ(shown(), (std::pair<uint16_t, uint16_t>{0x0503, 0x0504}));
}

TEST_F(TradeWindow, OpensWithBothHalvesAndShowsOnlyTheServersAcceptStates)
{
    makeContainers();
    trade(0, kPartner, kMine, kTheirs, "Bob");
    CTradeGump* t = open();
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->OwnHalf(), nullptr);
    ASSERT_NE(t->PartnerHalf(), nullptr);
    EXPECT_EQ(t->OwnHalf()->tradeOwner, t);
    EXPECT_TRUE(t->PartnerHalf()->tradePartnerSide);
    EXPECT_EQ(partner->tradeGump, t);
    EXPECT_EQ(t->IsClosable(), 0);
    h.drawFrame();

    // A click on the own box asks; the box stays as it was until the server says.
    drive.click(t->x + 52 + 3, t->y + 29 + 3);
    ASSERT_EQ(sent(0x6F).size(), 1u);
    EXPECT_EQ(hex(sent(0x6F)[0]), "6F001102400003000000000100000000" "00");
    EXPECT_FALSE(t->OwnAccepted());
    trade(2, kMine, 1, 0);
    EXPECT_TRUE(t->OwnAccepted());
    EXPECT_FALSE(t->PartnerAccepted());
    // The partner's box cannot be clicked.
    drive.click(t->x + 266 + 3, t->y + 160 + 3);
    EXPECT_EQ(sent(0x6F).size(), 1u);
    trade(2, kTheirs, 1, 1);
    EXPECT_TRUE(t->PartnerAccepted());

    // A right click asks to cancel and waits; the server's close closes it and lets go of both containers.
    drive.rightClick(t->x + 150, t->y + 5);
    ASSERT_EQ(sent(0x6F).size(), 2u);
    EXPECT_EQ(hex(sent(0x6F)[1]), "6F001101400003000000000000000000" "00");
    EXPECT_NE(open(), nullptr);
    trade(1, kMine, 0, 0);
    h.drawFrame();
    EXPECT_EQ(count(isTrade), 0u);
    EXPECT_EQ(CObjectManager::FindObject(kMine), nullptr);
    EXPECT_EQ(CObjectManager::FindObject(kTheirs), nullptr);
    EXPECT_EQ(partner->tradeGump, nullptr);
}

// The server takes the player's trade container away and another container window is made at the
// half's address (as the allocator does in a normal run): the trade window does not take it for its
// half, and closing the trade leaves it open.
TEST_F(TradeWindow, AWindowMadeWhereAGoneHalfWasIsNotTheHalf)
{
    makeContainers();
    trade(0, kPartner, kMine, kTheirs, "Bob");
    CTradeGump* t = open();
    ASSERT_NE(t, nullptr);
    const void* halfAt = t->OwnHalf();
    ASSERT_NE(halfAt, nullptr);
    auto* pack = dynamic_cast<CContainerObj*>(CObjectManager::FindOrMakeObject(0x40000302, kBackpack, 0));
    ASSERT_NE(pack, nullptr);
    CContainerGump* packWindow = nullptr;
    {
        testsupport::ReuseFreedBlock reuse(sizeof(CContainerGump));
        CObjectManager::DeleteObject(kMine);
        packWindow = new CContainerGump(20, 20, 0, pack, 1, 80, 60, 82);
    }
    packWindow->AttachToParent(nullptr);
    ASSERT_EQ(static_cast<const void*>(packWindow), halfAt);
    EXPECT_EQ(t->OwnHalf(), nullptr);
    EXPECT_NE(t->PartnerHalf(), nullptr);

    trade(1, kTheirs, 0, 0);
    h.drawFrame();
    EXPECT_EQ(count(isTrade), 0u);
    EXPECT_TRUE(IsLiveGump(packWindow));
    EXPECT_EQ(pack->openGump, packWindow);
}

// Releasing the partner closes the trade and lets go of its containers: a caller that found one of
// them before the release does not use it after.
TEST_F(TradeWindow, ThePartnersReleaseUnderACallerFreesNothingItHolds)
{
    // The server puts the partner into the player's trade container.
    makeContainers();
    trade(0, kPartner, kMine, kTheirs, "Bob");
    ASSERT_NE(open(), nullptr);
    ContainerItemRecord into;
    into.serial = kPartner;
    into.graphic = kGem;
    into.amount = 1;
    into.container = kMine;
    EXPECT_EQ(CObjectManager::HandleContainerItem(into), nullptr);
    h.drawFrame();
    EXPECT_EQ(count(isTrade), 0u);
    EXPECT_EQ(CObjectManager::FindObject(kMine), nullptr);
    EXPECT_EQ(CObjectManager::FindObject(kPartner), nullptr);

    // The trade's containers lie on the ground beside a partner that the walk passes first; the
    // player walks away and both leave the range.
    for (uint32_t serial : {kMine, kTheirs})
        CObjectManager::FindOrMakeObject(serial, kBackpack, 0)->PlaceAt(100, 102, 0);
    constexpr uint32_t kSecond = 0x31;
    humanAt(kSecond, 101, 101);
    trade(0, kSecond, kMine, kTheirs, "Cy");
    ASSERT_NE(TradeOfContainer(kMine), nullptr);
    player->PlaceAt(400, 400, 0);
    CObjectManager::UpdateMovement();
    h.drawFrame();
    EXPECT_EQ(count(isTrade), 0u);
    for (uint32_t serial : {kMine, kTheirs, kSecond})
        EXPECT_EQ(CObjectManager::FindObject(serial), nullptr);
    EXPECT_EQ(CObjectManager::FindObject(1), player);

    // A trade naming mobiles for its containers lets go of no mobile at its close.
    const uint32_t bob = humanAt(kSecond, 401, 400)->serial;
    trade(0, bob, 1, bob, "Cy");
    CObjectManager::DeleteObject(bob);
    h.drawFrame();
    EXPECT_EQ(CObjectManager::FindObject(1), player);
}

TEST_F(TradeWindow, IgnoredMissingAndVanishingPartners)
{
    // Containers that do not exist: the window without halves; a right click closes it at once.
    trade(0, kPartner, kMine, kTheirs, "Bob");
    CTradeGump* t = open();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->OwnHalf(), nullptr);
    EXPECT_EQ(t->PartnerHalf(), nullptr);
    drive.click(t->x + 52 + 3, t->y + 29 + 3);
    drive.rightClick(t->x + 150, t->y + 5);
    h.drawFrame();
    EXPECT_TRUE(sent(0x6F).empty());
    EXPECT_EQ(count(isTrade), 0u);

    // An ignored partner gets the cancel and nothing opens; an unknown one gets nothing.
    IgnoreList.assign(1, IgnoreEntry{});
    IgnoreList[0].serial = kPartner;
    trade(0, kPartner, kMine, kTheirs, "Bob");
    trade(0, 0x77, kMine, kTheirs, "Who");
    EXPECT_EQ(count(isTrade), 0u);
    ASSERT_EQ(sent(0x6F).size(), 1u);
    EXPECT_EQ(hex(sent(0x6F)[0]), "6F001101400003000000000000000000" "00");
    IgnoreList.clear();

    // The partner leaves the world: the window closes and nothing points at the partner.
    makeContainers();
    trade(0, kPartner, kMine, kTheirs, "Bob");
    ASSERT_NE(open(), nullptr);
    CObjectManager::DeleteObject(kPartner);
    h.drawFrame();
    EXPECT_EQ(count(isTrade), 0u);
}

} // namespace
