/** @file The message line: the bytes of every command, the socket's split of received lines, the readers of the received lines, and the page queue packets. */
#include "client/net/client_sock.h"
#include "client/net/message_line.h"
#include "client/net/packets_page_queue.h"
#include "tests/support/message_socket.h"
#include "tests/support/packet_writer.h"
#include "tests/support/page_queue_packets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::InjectedMessageSocket;

/** Records the messenger's state changes. */
class RecordingMessenger final : public MessengerSink {
public:
    void SetState(int state) override { states.push_back(state); }
    std::vector<int> states;
};

class MessageLine : public ::testing::Test {
protected:
    MessageLine() { messengerSinkSlot().install(&messenger); }
    ~MessageLine() override { messengerSinkSlot().reset(); }
    RecordingMessenger messenger;
};

TEST_F(MessageLine, EveryCommandGoesOutAsItsPrefixTextAndLineEnd)
{
    struct Case {
        int type;
        std::u16string expected;
    };
    const std::vector<Case> cases = {
        {1, u"/g page\r\n"},  {2, u"/b \r\n"},      {3, u"/a page\r\n"},   {4, u"/d page\r\n"},
        {5, u"/v page\r\n"},  {6, u"/r page\r\n"},  {7, u"/x\r\npage\r\n"}, {8, u"/o page\r\n"},
        {9, u"/s \r\n"},      {10, u"/i page\r\n"}, {11, u"/e page\r\n"},  {12, u"/m page\r\n"},
        {13, u"/y \r\n"},     {14, u"/j page\r\n"}, {15, u"/q page\r\n"},  {0, u"ECHO: page\r\n"},
        {16, u"ECHO: page\r\n"}, {-1, u"ECHO: page\r\n"},
    };
    InjectedMessageSocket socket;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        socket.clearQueued();
        // The result is the bytes queued: two a unit and the zero unit.
        EXPECT_EQ(SendGMSCommand(c.type, u"page"), 2 * c.expected.size() + 2);
        EXPECT_EQ(socket.queued(), std::vector<std::u16string>{c.expected});
    }
    // The new message socket set the state to 0; only the list request tells the messenger a list is awaited.
    EXPECT_EQ(messenger.states, (std::vector<int>{0, 1}));
    // The 8-bit form widens each byte.
    socket.clearQueued();
    SendGMSCommandAscii(12, "7 Gina \xE9t\xE9");
    EXPECT_EQ(socket.queued(), std::vector<std::u16string>{u"/m 7 Gina \u00E9t\u00E9\r\n"});
}

TEST_F(MessageLine, WithoutAMessageSocketNothingIsQueued)
{
    ASSERT_EQ(::MessageLine().socket, nullptr);
    EXPECT_EQ(SendGMSCommand(1, u"page"), 0u);
    EXPECT_EQ(SendGMSCommand(9, u""), 0u);
    EXPECT_TRUE(messenger.states.empty());
    EXPECT_FALSE(MessageSocketConnected());
    // The running client's socket never connects: commands wait in its buffer, unsent.
    ::MessageLine().socket = new CGMSSock();
    EXPECT_FALSE(MessageSocketConnected());
    // A message socket made anew has received no list yet: the messenger's state goes back to 0.
    EXPECT_EQ(messenger.states, std::vector<int>{0});
    EXPECT_EQ(SendGMSCommand(1, u"page"), 20u);
    EXPECT_EQ(::MessageLine().socket->SendLength(), 20u);
    delete ::MessageLine().socket;
    ::MessageLine().socket = nullptr;
}

TEST_F(MessageLine, ReceivedBytesSplitIntoLinesAtZeroUnits)
{
    InjectedMessageSocket socket;
    socket.feed(u"/h page");
    EXPECT_EQ(socket.heard, std::vector<std::u16string>{u"/h page"});
    // A line in two receives, then two lines and the zero units between them at once.
    socket.feedBytes({'/', 0, 'm'});
    EXPECT_EQ(socket.heard.size(), 1u);
    socket.feedBytes({0, 'x', 0, 0, 0, 0, 0, '/', 0, 'p', 0, 0, 0});
    EXPECT_EQ(socket.heard, (std::vector<std::u16string>{u"/h page", u"/mx", u"/p"}));
    EXPECT_TRUE(MessageSocketConnected());
}

/** The bytes of units as the service sends them (little-endian), without a zero unit. */
std::vector<uint8_t> bytesOf(std::u16string_view units)
{
    std::vector<uint8_t> bytes;
    for (char16_t unit : units) {
        bytes.push_back(static_cast<uint8_t>(unit));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return bytes;
}

TEST_F(MessageLine, AReadEndingInsideAUnitKeepsTheNextLineWhole)
{
    // Reads that end on an odd byte: just after a line's end, and inside a line.
    InjectedMessageSocket socket;
    socket.feedBytes({'/', 0, 's', 0, '1', 0, 0, 0, '/'});
    EXPECT_EQ(socket.heard, std::vector<std::u16string>{u"/s1"});
    socket.feedBytes({0, 'K', 0, 'c', 0, 'd'});
    socket.feedBytes({0, 0, 0, '/', 0, 'p', 0, 0, 0, '/'});
    socket.feedBytes({0, 'b', 0, 0, 0});
    EXPECT_EQ(socket.heard, (std::vector<std::u16string>{u"/s1", u"/Kcd", u"/p", u"/b"}));
    EXPECT_EQ(::MessageLine().socket->ReceiveLength(), 0u);
}

TEST_F(MessageLine, ALineOfSixtyThousandBytesWithoutAnEndIsCutThereAndTheLineGoesOn)
{
    InjectedMessageSocket socket;
    const std::u16string longest(CGMSSock::kMaxMessageLineBytes / 2, u'a');
    // A line that long followed at once by its zero unit is one line.
    socket.feed(longest);
    ASSERT_EQ(socket.heard.size(), 1u);
    EXPECT_TRUE(socket.heard[0] == longest);
    // A longer one (more than the buffer holds, in two reads) is cut at that length and the rest
    // of it is no line; the lines after it are read as ever.
    socket.heard.clear();
    std::vector<uint8_t> bytes = bytesOf(longest);
    const std::vector<uint8_t> rest = bytesOf(u"/p" + std::u16string(4000, u'b'));
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    bytes.insert(bytes.end(), {0, 0});
    socket.feedBytes(bytes);
    socket.poll();
    socket.feed(u"/p");
    ASSERT_EQ(socket.heard.size(), 2u);
    EXPECT_TRUE(socket.heard[0] == longest);
    EXPECT_EQ(socket.heard[1], u"/p");
    EXPECT_EQ(::MessageLine().socket->ReceiveLength(), 0u);
}

TEST(MessageLineReaders, CommandLetterIgnoresTheCaseOfAToZ)
{
    const std::vector<std::pair<std::u16string, char16_t>> cases = {
        {u"/h", u'h'}, {u"/H x", u'h'}, {u"/K", u'k'}, {u"/k", u'k'}, {u"/", 0}, {u"", 0}, {u"xh", 0}, {u"/\u00C4", u'\u00C4'},
    };
    for (const auto& [line, letter] : cases)
        EXPECT_EQ(GmsLineCommand(line), letter) << std::string(line.begin(), line.end());
}

TEST(MessageLineReaders, ChatRequestLineAndSystemText)
{
    uint32_t id = 0;
    std::u16string name;
    ParseGmChatRequest(u"12 Gina Gray", id, name, 256);
    EXPECT_EQ(id, 12u);
    EXPECT_EQ(name, u"Gina Gray");
    ParseGmChatRequest(u" 7", id, name, 256);
    EXPECT_EQ(id, 7u);
    EXPECT_EQ(name, u"");
    ParseGmChatRequest(u"3 " + std::u16string(300, u'n'), id, name, 256);
    EXPECT_EQ(name.size(), 256u);

    EXPECT_EQ(GmChatLineText(u" 12 Gina hello there"), u"hello there");
    EXPECT_EQ(GmChatLineText(u" 12 Gina "), u"");
    EXPECT_EQ(GmChatLineText(u" 12 Gina"), u"");
    EXPECT_EQ(GmChatLineText(u""), u"");

    // The text starts at the fourth character and ends at the first CR or LF.
    EXPECT_EQ(GmsSystemText(u"/K Shard going down\r\nin 5"), u"Shard going down");
    EXPECT_EQ(GmsSystemText(u"/kxLine\nrest"), u"Line");
    EXPECT_EQ(GmsSystemText(u"/K"), u"");
}

// ---- The page queue packets -------------------------------------------------------------------

using testsupport::Decode;
using testsupport::PageCallFields;
using testsupport::PageQueueCallBytes;

TEST(PageQueuePackets, CountAndAWholeCall)
{
    const auto count = Decode(DecodePageQueueCount, testsupport::PageQueueCountBytes(0x01020304));
    ASSERT_TRUE(count);
    EXPECT_EQ(count->count, 0x01020304u);

    PageCallFields f;
    f.text = u"Stuck \u00E9\u4E2D";
    const auto call = Decode(DecodePageQueueCall, PageQueueCallBytes(f));
    ASSERT_TRUE(call);
    EXPECT_EQ(call->callId, 42u);
    EXPECT_EQ(call->account, 7u);
    EXPECT_EQ(call->customerSerial, 0x1234u);
    EXPECT_EQ(call->mobileSerial, 0x5678u);
    EXPECT_EQ(call->customerName, "Ann");
    EXPECT_EQ(call->value16, 9);
    EXPECT_EQ(call->shardName, "Brindle");
    EXPECT_EQ(call->callTime, 3725u);
    EXPECT_EQ(call->x, 1500u);
    EXPECT_EQ(call->y, 1600u);
    EXPECT_EQ(call->z, -5);
    EXPECT_EQ(call->volume, 3u);
    EXPECT_EQ(call->rank, 2u);
    EXPECT_EQ(call->flag, 1);
    EXPECT_EQ(call->tag, "ABC");
    // The text is little-endian inside the big-endian packet.
    EXPECT_EQ(call->text, u"Stuck \u00E9\u4E2D");
}

TEST(PageQueuePackets, NothingInTheQueueAndCutShortCalls)
{
    // A call id of -1 needs nothing after it.
    const auto none = Decode(DecodePageQueueCall, testsupport::Pkt(0xC3).u32(0).u32(0xFFFFFFFF));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->callId, kNoPageCall);
    // Any other call cut anywhere before its text's end is dropped, the length field telling the truth.
    const std::vector<uint8_t> whole = PageQueueCallBytes(PageCallFields{});
    for (size_t cut : {size_t{5}, size_t{10}, size_t{13}, size_t{24}, size_t{30}, size_t{60}, size_t{80}, whole.size() - 1}) {
        std::vector<uint8_t> shortCall(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        shortCall[1] = static_cast<uint8_t>(cut >> 8);
        shortCall[2] = static_cast<uint8_t>(cut);
        EXPECT_FALSE(Decode(DecodePageQueueCall, shortCall)) << cut;
    }
    // A text count past the packet is refused rather than read.
    std::vector<uint8_t> lying = whole;
    const size_t countAt = whole.size() - 2 * PageCallFields{}.text.size() - 2;
    lying[countAt] = 0x7F;
    EXPECT_FALSE(Decode(DecodePageQueueCall, lying));
    EXPECT_FALSE(Decode(DecodePageQueueCount, std::vector<uint8_t>{0xCB, 0, 0, 1}));
}

} // namespace
