/** @file Trade, shop and skill packets applied: the ignored partner's trade cancel, buy lists paired with a container's items, sell records with the art remap and the skill tables. */
#include "tests/session/session_fixture.h"

#include "client/core/player_files.h"
#include "client/session/trade.h"

namespace {

using namespace gametest;

// kVendor and kPack are made by the fixture, while kAbsent names no object in the world, so
// packets and ignore entries that use it reach nothing.
constexpr uint32_t kVendor = 0x10, kPack = 0x40000300, kAbsent = 0x77;

// Each test starts with the vendor mobile and a backpack holding three knives, which give the buy
// lists items to price.
class TradePackets : public GameHandlerTest {
protected:
    TradePackets()
    {
        addMobile(kVendor);
        // The cast is null if the item made for this graphic is not a container, and prices()
        // dereferences pack without checking.
        pack = dynamic_cast<CContainerObj*>(addItem(kPack, testsupport::G_BACKPACK));
        for (uint32_t i = 0; i < 3; ++i)
            CObjectManager::HandleContainerItem(contained(0x400 + i, testsupport::G_KNIFE, kPack, 10 + 5 * static_cast<int>(i), 10));
    }
    // IgnoreList is global, so it is cleared here to keep one test's entries out of the next.
    ~TradePackets() override { IgnoreList.clear(); }
    // Builds a buy list packet: the container serial, a one-byte entry count, then for each entry
    // a four-byte price and its text with a one-byte length, so "ab\x01" goes out with length 3.
    static Bytes buyList(std::initializer_list<std::pair<uint32_t, std::string>> entries, uint32_t container = kPack)
    {
        Pkt p(0x74);
        p.u32(container).u8(static_cast<uint32_t>(entries.size()));
        for (const auto& [price, text] : entries)
            p.u32(price).u8(static_cast<uint32_t>(text.size())).raw(text);
        return p;
    }
    /** Price and text of the container's items in list order. */
    std::vector<std::string> prices() const
    {
        std::vector<std::string> out;
        // Walks the contents in link order and treats every entry as a CDynamicObj, which holds
        // because the fixture adds only knives.
        for (CObj* o = pack->contents.head; o != nullptr; o = o->worldLinks.next) {
            auto* item = dynamic_cast<CDynamicObj*>(o);
            out.push_back(std::to_string(item->price) + ":" + item->priceText);
        }
        return out;
    }
    CContainerObj* pack = nullptr;
};

TEST_F(TradePackets, AnIgnoredPartnerGetsTheCancel)
{
    // Nothing is ignored yet, so the open, and the two packets with subcommands 2 and 1 that
    // follow, send nothing back.
    dispatch(Pkt(0x6F).u8(0).u32(kVendor).u32(kPack).u32(0x40000301).u8(1).text0("Trader"));
    dispatch(Pkt(0x6F).u8(2).u32(kPack).u32(1).u32(0).u8(0));
    dispatch(Pkt(0x6F).u8(1).u32(kPack).u32(0).u32(0).u8(0));
    EXPECT_TRUE(connection.sent.empty());

    // An ignored partner gets the cancel; one not in the world gets nothing.
    IgnoreList.assign(2, IgnoreEntry{});
    IgnoreList[0].serial = kVendor;
    IgnoreList[1].serial = kAbsent;
    // kAbsent is ignored but not in the world, so its open sends nothing; subcommand 1 from the
    // ignored vendor sends nothing either.
    dispatch(Pkt(0x6F).u8(0).u32(kAbsent).u32(kPack).u32(0).u8(0));
    dispatch(Pkt(0x6F).u8(1).u32(kVendor).u32(kPack).u32(0).u8(0));
    EXPECT_TRUE(connection.sent.empty());
    dispatch(Pkt(0x6F).u8(0).u32(kVendor).u32(kPack).u32(0x40000301).u8(0));
    ASSERT_EQ(connection.sent.size(), 1u);
    // The cancel traced: 6F, length 0011 (17 bytes), subcommand 01, the container 40000300, then
    // zero fields.
    EXPECT_EQ(hex(connection.sent[0]), "6F00110140000300000000000000000000");
}

TEST_F(TradePackets, BuyListsPairEntriesWithItems)
{
    struct Case {
        const char* what;
        Bytes packet;
        std::vector<std::string> prices;
    };
    // The cases share one container, so each sees the prices of the last: the absent-container
    // case and the short packet expect what the four-entry case left, and the short packet's
    // single complete entry is not applied either.
    const Case cases[] = {
        {"one entry each; the text's last byte is its end", buyList({{5, "ab\x01"}, {6, ""}, {7, "c?"}}),
         {"5:ab", "6:", "7:c"}},
        {"fewer entries leave the rest without price", buyList({{9, "x\x01"}}), {"9:x", "0:", "0:"}},
        {"more entries than items price only the items", buyList({{1, "a "}, {2, "b "}, {3, "c "}, {4, "d "}}),
         {"1:a", "2:b", "3:c"}},
        {"an absent container changes nothing", buyList({{8, "z "}}, kAbsent), {"1:a", "2:b", "3:c"}},
        {"entries past the packet change nothing", Pkt(0x74).u32(kPack).u8(2).u32(8).u8(2).raw("z "), {"1:a", "2:b", "3:c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dispatch(c.packet);
        EXPECT_EQ(prices(), c.prices);
    }
}

TEST_F(TradePackets, SellRecordsShowTheRemappedArt)
{
    // The art.def line makes graphic 100 show as 101 with hue 33.
    loadDefTables({{"art.def", "16484 {16485} 33\n"}}); // graphic 100 shows as 101 with hue 33
    auto entry = [](Pkt& p, uint16_t graphic, uint16_t hue, const std::string& name) {
        // Each sell entry has an item serial, graphic, hue, two more words, then a name with a
        // two-byte length.
        p.u32(0x40000500).u16(graphic).u16(hue).u16(1).u16(10).u16(static_cast<uint32_t>(name.size())).raw(name);
    };
    Pkt sell(0x9E);
    sell.u32(kVendor).u16(3);
    entry(sell, 100, 0, "remapped");
    entry(sell, 100, 7, "own hue");
    entry(sell, 200, 0, "plain");
    const auto list = testsupport::Decode(DecodeSellList, sell);
    ASSERT_TRUE(list);
    std::vector<std::string> shown;
    for (const SellRecord& s : SellWindowRecords(*list))
        shown.push_back(std::to_string(s.graphic) + "/" + std::to_string(s.hue) + "/" + s.name);
    // The remap's hue is used only when the entry's own hue is 0: 100/0 becomes 101/33, 100/7
    // becomes 101/7, and 200 is untouched.
    EXPECT_EQ(shown, (std::vector<std::string>{"101/33/remapped", "101/7/own hue", "200/0/plain"}));

    // The shop windows are not built: a purchase result changes nothing.
    dispatch(Pkt(0x3B).u32(kVendor).u8(1));
    dispatch(Pkt(0x3B).u32(kVendor).u8(0));
    EXPECT_FALSE(Game().serverClosingShop);
    EXPECT_TRUE(connection.sent.empty());
}

TEST_F(TradePackets, SkillTables)
{
    Pkt names(0x3A);
    // Kind 0xFE names: a count of 2, then per name a used byte, a length byte and the name field.
    // The 100-byte name is kept as its first 79 characters.
    names.u8(0xFE).u16(2).u8(1).u8(8).field("Alchemy", 8).u8(0).u8(100).field(std::string(100, 'n'), 100);
    dispatch(names);
    EXPECT_EQ(SkillNames().count, 2u);
    EXPECT_STREQ(SkillNames().names[0].name, "Alchemy");
    EXPECT_EQ(SkillNames().names[0].used, 1);
    EXPECT_EQ(std::string(SkillNames().names[1].name), std::string(79, 'n'));

    // Kind 0xFF indexes the table directly: number 4 lands in values[4].
    dispatch(Pkt(0x3A).u8(0xFF).u16(4).u16(500).u16(450).u8(1));
    dispatch(Pkt(0x3A).u8(0xFF).u16(50).u16(1).u16(1).u8(1)); // no row 50
    EXPECT_EQ(Game().skills.values[4].value, 500);
    EXPECT_EQ(Game().skills.values[4].base, 450);

    // Kind 0: cleared, then at most 50 entries stored by number - 1; numbers past the table ignored.
    Pkt full(0x3A);
    full.u8(0);
    for (uint32_t n = 1; n <= 51; ++n)
        full.u16(n == 3 ? 60 : n).u16(n * 10).u16(n).u8(0);
    dispatch(full);
    EXPECT_EQ(Game().skills.values[0].value, 10);
    EXPECT_EQ(Game().skills.values[2].value, 0);
    EXPECT_EQ(Game().skills.values[4].value, 50);
    EXPECT_EQ(Game().skills.values[49].value, 500);

    // Kind 1 is another character's list: the player's own tables stay.
    dispatch(Pkt(0x3A).u8(1).u16(5).u16(999).u16(999).u8(0).u16(0));
    EXPECT_EQ(Game().skills.values[4].value, 50);
}

} // namespace
