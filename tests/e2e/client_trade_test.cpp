/** @file The whole client against the scripted shard's vendor and trading partner: two goods bought and one sold through the shop and bill windows, a trade completed with both accepts and another cancelled. */
#include "tests/e2e/client_harness.h"
#include "tests/e2e/world_points.h"

#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/game/container_gump.h"
#include "client/gumps/game/shop_gump.h"
#include "client/gumps/game/trade_gump.h"
#include "client/world/game_state.h"
#include "client/world/object_manager.h"
#include "client/world/world_objects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using e2e::openGump;

constexpr uint32_t kBackpack = 0x40000001;

/** The amount the shop's list holds for the first good, 0 without one. */
int firstLineAmount()
{
    const CShopGump* shop = openGump<CShopGump>();
    return shop != nullptr && !shop->List().empty() ? shop->List()[0].amount : 0;
}

/** Items of a graphic in the backpack as the client has them. */
int inBackpack(uint16_t graphic)
{
    auto* pack = dynamic_cast<CContainerObj*>(CObjectManager::FindObject(kBackpack));
    int n = 0;
    for (CObj* o = pack != nullptr ? pack->contents.head : nullptr; o != nullptr; o = o->worldLinks.next)
        if (o->graphic == graphic)
            n += static_cast<const CDynamicObj*>(o)->amount;
    return n;
}

using e2e::Accept;
using e2e::DoubleClickFirstGood;

TEST(ClientTrading, BuysTwoSellsOneTradesAndCancelsATrade)
{
    testsupport::ShardSettings settings;
    settings.objects = testsupport::DefaultShardObjects(settings);
    testsupport::AddShardVendor(settings);
    e2e::ClientRun client(settings);
    const uint16_t gem = settings.stock[1].graphic;
    const uint32_t gemPrice = settings.stock[1].price;
    int gemsBefore = 0;
    uint32_t goldAfterBuying = 0;

    client.enterWorld(u"tester", u"secret");
    client.then("settled", [&, settled = 0]() mutable { return ++settled > 30; },
                [&] { gemsBefore = inBackpack(gem); client.type(u"buy\r"); });
    // The shop lists the last good sent first: the gems.
    client.then("shop open", [] {
        const CShopGump* shop = openGump<CShopGump>();
        return shop != nullptr && shop->Bill() != nullptr && shop->Goods().size() == 2 && shop->Goods()[0].price != 0;
    }, [&] { DoubleClickFirstGood(client); });
    client.then("one on the bill", [] { return firstLineAmount() == 1; }, [&] { DoubleClickFirstGood(client); });
    client.then("two on the bill", [] { return firstLineAmount() == 2; }, [&] {
        EXPECT_EQ(openGump<CShopGump>()->Total(), 2u * gemPrice);
        EXPECT_EQ(Game().playerGold, 500u);
        Accept(client);
    });
    client.then("bought", [&] {
        return client.shard().ordersFilled() == 1 && openGump<CShopGump>() == nullptr && inBackpack(gem) == gemsBefore + 2;
    }, [&] {
        goldAfterBuying = client.shard().gold();
        client.type(u"sell\r");
    });
    client.then("sell window open", [] {
        const CShopGump* shop = openGump<CShopGump>();
        return shop != nullptr && shop->SellMode() && !shop->Goods().empty();
    }, [&] { DoubleClickFirstGood(client); });
    client.then("one to sell", [] { return firstLineAmount() == 1; }, [&] { Accept(client); });
    client.then("sold", [&] { return client.shard().ordersFilled() == 2 && openGump<CShopGump>() == nullptr; },
                [&] { client.type(u"trade\r"); });

    // A trade: the player's box asks, the partner accepts after, and the partner's gem comes over.
    client.then("trade open", [] {
        const CTradeGump* t = openGump<CTradeGump>();
        return t != nullptr && t->OwnHalf() != nullptr && t->PartnerHalf() != nullptr;
    }, [&] {
        const CTradeGump* t = openGump<CTradeGump>();
        client.moveTo(t->x + 52 + 5, t->y + 29 + 5);
        client.click(t->x + 52 + 5, t->y + 29 + 5);
    });
    client.then("traded", [&] { return client.shard().tradesCompleted() == 1 && openGump<CTradeGump>() == nullptr; },
                [&] { client.type(u"trade\r"); });
    // Another trade, cancelled with a right click.
    client.then("second trade open", [] { return openGump<CTradeGump>() != nullptr; }, [&] {
        const CTradeGump* t = openGump<CTradeGump>();
        client.moveTo(t->x + 20, t->y + 185);
        client.rightDown(t->x + 20, t->y + 185);
        client.rightUp(t->x + 20, t->y + 185);
    });
    client.then("cancelled", [&] { return client.shard().tradesCancelled() == 1 && openGump<CTradeGump>() == nullptr; });

    const int code = client.run(3000);
    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(goldAfterBuying, 500u - 2u * gemPrice);
    ASSERT_EQ(client.sentOnGame(0x3B).size(), 1u);
    ASSERT_EQ(client.sentOnGame(0x9F).size(), 1u);
    EXPECT_GT(client.shard().gold(), goldAfterBuying);
    EXPECT_EQ(client.sentOnGame(0x6F).size(), 2u);
    EXPECT_EQ(client.shard().failures(), std::vector<std::string>{});
}

} // namespace
