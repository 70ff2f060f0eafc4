/** @file Decoding book, board, paperdoll, sign, server gump, map course and region packets: fields, texts cut to their slots, counts past the packet refused with their reasons, truncated packets dropped. */
#include "client/net/packets_windows.h"

#include "tests/support/packet_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using testsupport::Bytes;
using testsupport::Decode;
using testsupport::hex;
using testsupport::Pkt;

// Object serials used as the book, board, message and map in the packets below.
constexpr uint32_t kBook = 0x40000200, kBoard = 0x40000201, kMessage = 0x40000202, kMap = 0x40000203;

/** A page packet: each page a number and its lines. */
Bytes pages(uint32_t book, std::initializer_list<std::pair<uint16_t, std::vector<std::string>>> list)
{
    // Page packet 0x66: the book serial and a u16 page count, then per page its number, a u16 line
    // count and zero-terminated lines.
    Pkt p(0x66);
    p.u32(book).u16(static_cast<uint32_t>(list.size()));
    for (const auto& [number, lines] : list) {
        p.u16(number).u16(static_cast<uint32_t>(lines.size()));
        for (const std::string& line : lines)
            p.text0(line);
    }
    return p;
}

// Header shared by board sub-commands 1 and 2: the sub-command, the board serial and the message
// serial.
Pkt boardHead(uint8_t sub, uint32_t message)
{
    return Pkt(0x71).u8(sub).u32(kBoard).u32(message);
}

/** Why the decoder dropped the packet as the drop's log line gives it ("" when it was decoded, "quiet" without a line). */
template <class T>
std::string dropReason(PacketDecoder<T> decoder, const Bytes& packet)
{
    // The decoder reads from a heap buffer of exactly packet.size() bytes, which this function
    // owns for the whole decode.
    auto copy = std::make_unique<uint8_t[]>(packet.size());
    std::copy(packet.begin(), packet.end(), copy.get());
    PacketIn in = OpenPacket(copy.get(), packet.size());
    T out{};
    const bool decoded = decoder(in, out);
    // A decode only counts when the decoder returns true and the payload reader is still ok. A
    // true return with the reader gone bad falls through to the reasons below.
    if (decoded && in.payload.ok())
        return "";
    if (in.quiet)
        return "quiet";
    // A decoder that fails without a quiet flag or a refusal text reads as "short".
    return in.refusal != nullptr ? in.refusal : "short";
}

template <class T>
std::function<bool(const Bytes&)> decoding(PacketDecoder<T> decoder)
{
    // Wraps a decoder as a yes/no predicate, so samples of different packet types fit one table.
    return [decoder](const Bytes& packet) { return Decode(decoder, packet).has_value(); };
}

TEST(WindowPacketDecoding, BookHeadersCutTheirTextsAndPageCount)
{
    // Header layout: serial, two flag bytes, a u16 page count, a 60-byte title slot and a 30-byte
    // author slot. Each text keeps one character less than its slot, so the 60 t's give 59 and the
    // 30 a's give 29.
    const auto header = Decode(DecodeBookHeader, Pkt(0x93).u32(kBook).u8(1).u8(2).u16(3).field(std::string(60, 't'), 60)
                                                    .field(std::string(30, 'a'), 30));
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->serial, kBook);
    EXPECT_TRUE(header->allPages);
    EXPECT_TRUE(header->writable);
    EXPECT_EQ(header->pages, 3);
    EXPECT_EQ(header->title, std::string(59, 't'));
    EXPECT_EQ(header->author, std::string(29, 'a'));

    // Both flags at 0 read as false. A page count of 0xFFFF is cut to 16381, and short texts
    // within their slots come back whole.
    const auto most = Decode(DecodeBookHeader, Pkt(0x93).u32(kBook).u8(0).u8(0).u16(0xFFFF).field("T", 60).field("A", 30));
    ASSERT_TRUE(most.has_value());
    EXPECT_FALSE(most->allPages);
    EXPECT_FALSE(most->writable);
    EXPECT_EQ(most->pages, 16381) << "no more pages than a page packet can carry";
    EXPECT_EQ(most->title, "T");
    EXPECT_EQ(most->author, "A");
}

TEST(WindowPacketDecoding, BookPagesKeepTwentyLinesOfSeventyNineCharacters)
{
    // 22 lines are built on one page, and the decoder keeps the first 20.
    std::vector<std::string> longPage;
    for (int i = 0; i < 22; ++i)
        longPage.push_back(std::string("l") + std::to_string(i)); // not "l" + ...: GCC 12 -Wrestrict false alarm
    // Pages keep the order and numbers they were sent in, including a page numbered 0 with no
    // lines. A 100-character line comes back cut to 79.
    const auto book = Decode(DecodeBookPages, pages(kBook, {{6, {"a", "b"}}, {0, {}}, {1, longPage}, {4, {std::string(100, 'w')}}}));
    ASSERT_TRUE(book.has_value());
    EXPECT_EQ(book->serial, kBook);
    ASSERT_EQ(book->pages.size(), 4u);
    EXPECT_EQ(book->pages[0].number, 6);
    EXPECT_EQ(book->pages[0].lines, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(book->pages[1].number, 0);
    EXPECT_TRUE(book->pages[1].lines.empty());
    EXPECT_EQ(book->pages[2].lines, std::vector<std::string>(longPage.begin(), longPage.begin() + 20))
        << "the lines past twenty are read and dropped";
    EXPECT_EQ(book->pages[3].lines, std::vector<std::string>{std::string(79, 'w')});

    // A packet with zero pages still decodes, giving an empty page list.
    const auto none = Decode(DecodeBookPages, pages(kBook, {}));
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->pages.empty());
}

TEST(WindowPacketDecoding, ProfilesCarryATitleAndTwoWideTexts)
{
    // Profile layout: serial, a zero-terminated title, then two zero-terminated UTF-16 texts. The
    // euro sign checks the unit byte order. 1100 units of the second text are sent and
    // kProfileTextUnits are kept.
    const auto profile = Decode(DecodeProfile, Pkt(0xB8).u32(0x0A0B0C0D).text0("Sir Ann").utf16z(u"Fixed \u20AC")
                                                   .utf16z(std::u16string(1100, u'p')));
    ASSERT_TRUE(profile.has_value());
    EXPECT_EQ(profile->serial, 0x0A0B0C0Du);
    EXPECT_EQ(profile->title, "Sir Ann");
    EXPECT_EQ(profile->fixedText, u"Fixed \u20AC") << "big-endian units";
    EXPECT_EQ(profile->profileText, std::u16string(kProfileTextUnits, u'p')) << "cut to the window's buffer";
}

TEST(WindowPacketDecoding, BoardsOpenListAndShowMessages)
{
    // Sub-command 0 opens a board: the board serial and a zero-terminated name, with the 40
    // characters cut to 29.
    const auto open = Decode(DecodeBulletinBoard, Pkt(0x71).u8(0).u32(kBoard).text0(std::string(40, 'n')));
    ASSERT_TRUE(open.has_value());
    EXPECT_EQ(open->sub, kBoardOpen);
    EXPECT_EQ(open->message.board, kBoard);
    EXPECT_EQ(open->name, std::string(29, 'n'));

    // Sub-command 1 adds a parent serial and three length-prefixed texts. The time text claims 81
    // bytes and comes back as 79 characters.
    const auto line = Decode(DecodeBulletinBoard, boardHead(1, kMessage).u32(0x40000009).u8(3).raw("Bob").u8(2).raw("Hi")
                                                      .u8(81).field(std::string(90, 't'), 81));
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->sub, kBoardMessageLine);
    EXPECT_EQ(line->message.board, kBoard);
    EXPECT_EQ(line->message.message, kMessage);
    EXPECT_EQ(line->message.parent, 0x40000009u);
    EXPECT_EQ(line->message.poster, "Bob");
    EXPECT_EQ(line->message.subject, "Hi");
    EXPECT_EQ(line->message.time, std::string(79, 't'));

    Pkt body = boardHead(2, kMessage);
    // The body's poster claims 40 bytes and keeps 31. Next come the subject and time, then a u16
    // graphic and hue, a pair count of 2 with its pairs, and a line count of 85 with two-byte
    // lines, of which 80 are kept.
    body.u8(40).field(std::string(40, 'p'), 40).u8(2).raw("Hi").u8(1).raw("t").u16(0x100).u16(5).u8(2).u16(1).u16(2)
        .u16(3).u16(4).u8(85);
    for (int i = 0; i < 85; ++i)
        body.u8(2).field(i == 0 ? "x" : "y", 2);
    const auto message = Decode(DecodeBulletinBoard, body);
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->sub, kBoardMessageBody);
    EXPECT_EQ(message->message.message, kMessage);
    EXPECT_EQ(message->message.poster, std::string(31, 'p'));
    EXPECT_EQ(message->message.time, "t");
    EXPECT_EQ(message->message.bodyGraphic, 0x100);
    EXPECT_EQ(message->message.bodyHue, 5);
    EXPECT_EQ(message->message.pairs, (std::vector<std::pair<uint16_t, uint16_t>>{{1, 2}, {3, 4}}));
    ASSERT_EQ(message->message.lines.size(), 80u) << "a body keeps 80 lines";
    EXPECT_EQ(message->message.lines[0], "x");
    EXPECT_EQ(message->message.lines[79], "y");

    // Sub-command 3 is dropped quietly rather than with a reason.
    EXPECT_EQ(dropReason(DecodeBulletinBoard, Pkt(0x71).u8(3).u32(kBoard).u32(kMessage)), "quiet")
        << "a sub-command the server does not send";
}

TEST(WindowPacketDecoding, PaperdollsSignsServerGumpsCoursesAndRegions)
{
    // Paperdoll layout: serial, a 60-byte title slot kept as 59 characters, and a flags byte.
    const auto doll = Decode(DecodeOpenPaperdoll, Pkt(0x88).u32(0x10).field(std::string(60, 'L'), 60).u8(2));
    ASSERT_TRUE(doll.has_value());
    EXPECT_EQ(doll->serial, 0x10u);
    EXPECT_EQ(doll->title, std::string(59, 'L'));
    EXPECT_EQ(doll->flags, 2);

    // The sign's first text has length 4, covering "Inn" and its zero byte. The second length
    // field is 0, and the zero-terminated "Rooms" after it is still read as the second text.
    const auto sign = Decode(DecodeSign, Pkt(0x8B).u32(kBook).u16(5).u16(4).raw("Inn").u8(0).u16(0).text0("Rooms"));
    ASSERT_TRUE(sign.has_value());
    EXPECT_EQ(sign->serial, kBook);
    EXPECT_EQ(sign->art, 5);
    EXPECT_EQ(sign->first, "Inn");
    EXPECT_EQ(sign->second, "Rooms");

    // The server gump is not broken into fields; its decoded length must equal the whole packet's
    // size.
    const Bytes serverGump = Pkt(0xB0).u32(0x50).u32(3).u32(10).u32(20).u16(8).raw("{page 0}").u16(1).u16(2).u16('h').u16('i');
    const auto gump = Decode(DecodeGenericGump, serverGump);
    ASSERT_TRUE(gump.has_value());
    EXPECT_EQ(gump->length, serverGump.size()) << "the packet whole, for the gump manager to read";

    // Map course layout: serial, an action byte, a pin byte, then u16 x and y.
    const auto course = Decode(DecodeMapCourse, Pkt(0x56).u32(kMap).u8(3).u8(1).u16(50).u16(60));
    ASSERT_TRUE(course.has_value());
    EXPECT_EQ(course->serial, kMap);
    EXPECT_EQ(course->action, 3);
    EXPECT_EQ(course->pin, 1);
    EXPECT_EQ(course->x, 50);
    EXPECT_EQ(course->y, 60);

    // Region info is only checked to decode: a u16, a 40-byte text, zeros and a second 40-byte
    // text.
    EXPECT_TRUE(Decode(DecodeRegionInfo, Pkt(0x57).u16(0).field("Region", 40).u32(0).zeros(12).u32(0).field("Text", 40).zeros(7)));
}

TEST(WindowPacketDecoding, CountsAndLengthsPastThePacketAreRefused)
{
    // Each case pairs a packet with the wrapper that decodes it, plus the reason dropReason must
    // report. "short" means the decoder failed without naming a reason.
    struct Case {
        const char* what;
        std::string (*reason)(const Bytes&);
        Bytes packet;
        const char* expected;
    };
    const auto pagesReason = [](const Bytes& b) { return dropReason(DecodeBookPages, b); };
    const auto boardReason = [](const Bytes& b) { return dropReason(DecodeBulletinBoard, b); };
    const auto signReason = [](const Bytes& b) { return dropReason(DecodeSign, b); };
    const auto dollReason = [](const Bytes& b) { return dropReason(DecodeOpenPaperdoll, b); };
    // The same reason can cover several faults: a page whose lines run out and a count of pages
    // larger than the packet both give "page past the packet". A sign whose first length of 90
    // overruns the packet gives "short or unterminated".
    const Case cases[] = {
        {"page lines past the packet", pagesReason, Pkt(0x66).u32(kBook).u16(1).u16(1).u16(3).text0("a"), "page past the packet"},
        {"more pages than the packet holds", pagesReason, Pkt(0x66).u32(kBook).u16(2).u16(1).u16(0), "page past the packet"},
        {"a page header cut", pagesReason, Pkt(0x66).u32(kBook), "short"},
        {"an unterminated board name", boardReason, Pkt(0x71).u8(0).u32(kBoard).raw("Town"), "unterminated name"},
        {"board texts past the packet", boardReason, boardHead(1, kMessage).u32(0).u8(40).raw("B"), "texts past the packet"},
        {"a body's lines past the packet", boardReason,
         boardHead(2, kMessage).u8(0).u8(0).u8(0).u16(0).u16(0).u8(0).u8(2).u8(1).raw("x"), "message past the packet"},
        {"a board without its serial", boardReason, Pkt(0x71).u8(0).u16(0), "short"},
        {"a sign's first text past the packet", signReason, Pkt(0x8B).u32(kBook).u16(5).u16(90).raw("I"), "short or unterminated"},
        {"an unterminated second sign text", signReason, Pkt(0x8B).u32(kBook).u16(5).u16(1).raw("I").u16(0).raw("R"),
         "short or unterminated"},
        {"a paperdoll short by one", dollReason, Pkt(0x88).u32(1).field("T", 60), "short"},
        {"an unterminated profile text", [](const Bytes& b) { return dropReason(DecodeProfile, b); },
         Pkt(0xB8).u32(1).text0("T").utf16z(u"fixed").u16('a'), "texts past the packet"},
    };
    for (const Case& c : cases) {
        // Names the failing case in the test output, since all cases share one EXPECT.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.reason(c.packet), c.expected);
    }
}

TEST(WindowPacketDecoding, TruncatedPacketsAreDropped)
{
    // Each sample has a predicate that is true only when the decoder accepts the bytes.
    struct Sample {
        std::function<bool(const Bytes&)> decodes;
        Bytes packet;
    };
    const Sample samples[] = {
        {decoding(DecodeBookHeader), Pkt(0x93).u32(kBook).u8(1).u8(0).u16(1).field("T", 60).field("A", 30)},
        {decoding(DecodeBookPages), pages(kBook, {{1, {"a", "b"}}})},
        {decoding(DecodeBulletinBoard), Pkt(0x71).u8(0).u32(kBoard).text0("B")},
        {decoding(DecodeBulletinBoard), boardHead(1, kMessage).u32(0).u8(1).raw("B").u8(1).raw("S").u8(1).raw("T")},
        {decoding(DecodeBulletinBoard),
         boardHead(2, kMessage).u8(1).u8(0).u8(1).u8(0).u8(1).u8(0).u16(0).u16(0).u8(1).u16(1).u16(2).u8(1).u8(1).raw("x")},
        {decoding(DecodeOpenPaperdoll), Pkt(0x88).u32(1).field("T", 60).u8(0)},
        {decoding(DecodeProfile), Pkt(0xB8).u32(1).text0("T").utf16z(u"F").utf16z(u"P")},
        {decoding(DecodeSign), Pkt(0x8B).u32(kBook).u16(5).u16(2).raw("I").u8(0).u16(0).text0("R")},
        {decoding(DecodeGenericGump), Pkt(0xB0).u32(0x50)},
        {decoding(DecodeMapCourse), Pkt(0x56).u32(kMap).u8(1).u8(0).u16(0).u16(0)},
        {decoding(DecodeRegionInfo), Pkt(0x57).u16(0).field("Region", 40).u32(0).zeros(12).u32(0).field("Text", 40).zeros(7)},
    };
    // Each whole packet must decode, and each prefix from one byte up must be refused. For the
    // 0xB0 gump only the 1- and 2-byte prefixes are tried.
    for (const Sample& s : samples) {
        SCOPED_TRACE(hex(s.packet));
        EXPECT_TRUE(s.decodes(s.packet)) << "whole";
        // A truncated variable packet keeps its claimed length; the server gump needs its length bytes.
        for (size_t n = 1; n < (s.packet[0] == 0xB0 ? 3 : s.packet.size()); ++n)
            EXPECT_FALSE(s.decodes(Bytes(s.packet.begin(), s.packet.begin() + static_cast<long>(n)))) << n;
    }
}

} // namespace
