/** @file Book, board and server gump packets applied: the book window opened and filled, the board's wait for a message, signs, server gumps, and the packets of windows not built leaving the world as it was. */
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/game/book_gump.h"
#include "tests/support/slot_check.h"
#include "tests/session/session_fixture.h"

namespace {

using namespace gametest;

// kBook, kBoard, kMessage and kMap are plain items until packets treat them as a book, a board, a
// board message and a map; kAbsent is in no packet's world.
constexpr uint32_t kBook = 0x40000200, kBoard = 0x40000201, kMessage = 0x40000202, kMap = 0x40000203;
constexpr uint32_t kOther = 0x10, kAbsent = 0x77;

class WindowPackets : public GameHandlerTest {
protected:
    WindowPackets()
    {
        addItem(kBook, testsupport::G_KNIFE);
        addItem(kBoard, testsupport::G_BACKPACK);
        addItem(kMessage, testsupport::G_KNIFE);
        addItem(kMap, testsupport::G_MAP);
        addMobile(kOther);
    }
    // Open signs are destroyed so they do not carry into the next test's signs() count.
    ~WindowPackets() override
    {
        for (CGump* g : signs())
            CGumpManager::DestroyGump(g);
    }
    // The start of a board packet, with the subcommand, the board and the message serial; callers
    // append the rest of the body.
    static Pkt boardHead(uint8_t sub, uint32_t message)
    {
        return Pkt(0x71).u8(sub).u32(kBoard).u32(message);
    }
    static std::vector<CGump*> signs()
    {
        std::vector<CGump*> out;
        // Gumps already closing are skipped, so a destroyed sign does not count.
        for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
            if (g->IsSignGump() != 0 && !g->closing)
                out.push_back(g);
        return out;
    }
};

TEST_F(WindowPackets, AMessageBodyEndsTheWaitForTheBoardMessage)
{
    // A request for kMessage is marked as pending, as if the client had asked for that message's
    // body.
    Game().boardRequest = kMessage;
    Game().boardRequestPending = true;
    dispatch(Pkt(0x71).u8(0).u32(kBoard).text0("Town board"));
    // A list line for kMessage, with poster, subject and time each prefixed by a length byte, does
    // not end the wait.
    dispatch(boardHead(1, kMessage).u32(0).u8(3).raw("Bob").u8(2).raw("Hi").u8(1).raw("t"));
    EXPECT_TRUE(Game().boardRequestPending) << "opening the board and its list lines";
    dispatch(boardHead(2, kAbsent).u8(0).u8(0).u8(0).u16(0).u16(0).u8(0).u8(0));
    EXPECT_TRUE(Game().boardRequestPending) << "a message not in the world";
    dispatch(boardHead(2, kMessage).u8(0).u8(0).u8(0).u16(0).u16(0).u8(0).u8(1).u8(2).field("x", 2));
    EXPECT_FALSE(Game().boardRequestPending);
}

TEST_F(WindowPackets, SignsOpenOncePerObjectAndServerGumpsGoToTheGumpManager)
{
    dispatch(Pkt(0x8B).u32(kBook).u16(5).u16(4).raw("Inn").u8(0).u16(0).text0("Rooms"));
    std::vector<CGump*> open = signs();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0]->object, CObjectManager::FindObject(kBook));
    dispatch(Pkt(0x8B).u32(kBook).u16(5).u16(4).raw("Bar").u8(0).u16(0).text0(""));
    EXPECT_EQ(signs().size(), 1u) << "a second sign of the object changes nothing";
    // Serial 0 ties a sign to no object, so each packet opens a new one: 1 + 2 gives 3.
    dispatch(Pkt(0x8B).u32(0).u16(5).u16(4).raw("Inn").u8(0).u16(0).text0(""));
    dispatch(Pkt(0x8B).u32(0).u16(5).u16(4).raw("Inn").u8(0).u16(0).text0(""));
    EXPECT_EQ(signs().size(), 3u) << "signs of no object open each time";

    // A layout "{page 0}" of length 8, followed by one text line "hi" as two-byte characters.
    const Bytes serverGump = Pkt(0xB0).u32(0x50).u32(3).u32(10).u32(20).u16(8).raw("{page 0}").u16(1).u16(2).u16('h').u16('i');
    dispatch(serverGump);
    EXPECT_EQ(messageGumps.serverGumps, std::vector<Bytes>{serverGump}); // read whole by the gump manager
}

TEST_F(WindowPackets, ABookHeaderOpensTheBookOfAnObjectInTheWorldAndItsPagesFillIt)
{
    testsupport::ExpectDefaults({"world sounds"});
    dispatch(Pkt(0x93).u32(kAbsent).u8(1).u8(1).u16(3).field("Lost", 60).field("A", 30));
    EXPECT_EQ(FindBookGump(kAbsent), nullptr) << "no book in the world, no window";
    // The two bytes after the serial differ from the header above: byte 6 is 0 here, so the book
    // is read-only. The title field is 60 bytes and the author field 30.
    dispatch(Pkt(0x93).u32(kBook).u8(1).u8(0).u16(3).field("Title", 60).field("A", 30));
    CBookGump* book = FindBookGump(kBook);
    ASSERT_NE(book, nullptr);
    EXPECT_TRUE(book->allPages());
    EXPECT_FALSE(book->writable()) << "byte 6 is the writable flag";
    EXPECT_EQ(book->title(), "Title");
    EXPECT_EQ(book->pageCount(), 3);
    // Pages 1 and 3 are filled; page 2 is not in the packet.
    dispatch(Pkt(0x66).u32(kBook).u16(2).u16(1).u16(2).text0("a").text0("b").u16(3).u16(1).text0("c"));
    EXPECT_EQ(book->page(1)->lines, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(book->page(3)->lines, std::vector<std::string>{"c"});
    // Pages for a serial with no book window leave kBook's pages alone.
    dispatch(Pkt(0x66).u32(kAbsent).u16(1).u16(1).u16(1).text0("z"));
    EXPECT_EQ(book->page(1)->lines, (std::vector<std::string>{"a", "b"}));
    // The test deletes the window itself; no other step closes it.
    delete book;
}

// A page written in an open book, then the server does something to the book: its object deleted,
// the book sent again (header and pages), another book opened. The written page is neither lost
// nor sent for another book: it goes, once, for the book it was written in.
TEST_F(WindowPackets, APageWrittenInABookGoesToThatBookWhateverTheServerDoesMeanwhile)
{
    testsupport::ExpectDefaults({"world sounds"});
    // Byte 6 is 1 here, so the book is writable and OnChar can change its page.
    const auto header = [](uint32_t serial) {
        return Pkt(0x93).u32(serial).u8(1).u8(1).u16(2).field("Notes", 60).field("Me", 30);
    };
    const auto pages = [](uint32_t serial) {
        return Pkt(0x66).u32(serial).u16(2).u16(1).u16(1).text0("Write here.").u16(2).u16(1).text0("blank");
    };
    struct Row {
        const char* meanwhile;
        std::vector<Bytes> packets;
        bool sentAtOnce;
    };
    const std::vector<Row> rows = {
        {"its object deleted", {Pkt(0x1D).u32(kBook)}, false},
        {"the book sent again", {header(kBook), pages(kBook)}, true},
        {"another book opened", {header(kMessage), pages(kMessage)}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.meanwhile);
        // The book object is added again on each row, because the first row deletes it.
        addItem(kBook, testsupport::G_KNIFE);
        dispatch(header(kBook));
        dispatch(pages(kBook));
        CBookGump* book = FindBookGump(kBook);
        ASSERT_NE(book, nullptr);
        // The caret starts at the front of page 1, so "Mine " ends up before the server's text.
        for (char c : std::string("Mine "))
            book->OnChar(static_cast<uint8_t>(c));
        ASSERT_EQ(book->page(1)->lines, std::vector<std::string>{"Mine Write here."});
        // Only packets sent after the typing are counted.
        connection.sent.clear();
        for (const Bytes& packet : row.packets)
            dispatch(packet);
        ASSERT_EQ(FindBookGump(kBook), book) << "the window stays";
        // When the same book is sent again, the page goes out at once and the server's pages may
        // replace the window's text, so only the other rows check it.
        if (!row.sentAtOnce) {
            EXPECT_EQ(book->page(1)->lines, std::vector<std::string>{"Mine Write here."}) << "the page is kept";
        }
        // Each delete must unlink the gump from the manager, or First() never reaches null;
        // closing the book is where an unsent page goes out.
        for (CGump* g = CGumpManager::First(); g != nullptr; g = CGumpManager::First())
            delete g;
        std::vector<Bytes> written;
        for (const Bytes& p : connection.sent)
            if (p[0] == 0x66)
                written.push_back(p);
        ASSERT_EQ(written.size(), 1u) << "the written page, once";
        const Bytes& p = written[0];
        // Bytes 3 to 6 are the big-endian serial, after the command byte and the two-byte length.
        EXPECT_EQ(static_cast<uint32_t>(p[3] << 24 | p[4] << 16 | p[5] << 8 | p[6]), kBook);
        // The line text begins at byte 13, after the serial, the page count, the page number and
        // the line count, and it ends with a zero byte.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&p[13])), "Mine Write here.");
    }
}

TEST_F(WindowPackets, PacketsOfWindowsNotBuiltLeaveTheWorldAsItWas)
{
    // Without a course window there is nothing to show it in: the map keeps its pins.
    dispatch(Pkt(0x56).u32(kMap).u8(1).u8(0).u16(10).u16(20));
    dispatch(Pkt(0x56).u32(kMap).u8(8).u8(0).u16(0).u16(0));
    // A packet for another unbuilt window leaves no system message and opens no sign.
    dispatch(Pkt(0x57).u16(0).field("Region", 40).u32(0).zeros(12).u32(0).field("Text", 40).zeros(7));
    const auto* map = dynamic_cast<CMapObj*>(CObjectManager::FindObject(kMap));
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->pins.empty());
    EXPECT_EQ(log.calls, std::vector<std::string>{}) << "no system message";
    EXPECT_TRUE(signs().empty());
}

} // namespace
