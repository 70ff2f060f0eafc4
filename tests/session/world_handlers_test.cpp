/** @file The speech handlers on their own: speech of both widths, the emote and keyword speech sent. */
#include "client/core/player_files.h"
#include "client/data/seasonal_art.h"
#include "client/net/packet_table.h"
#include "client/net/game_handlers.h"
#include "client/world/game_state.h"
#include "client/render/world_drawing.h"
#include "client/world/object_manager.h"
#include "client/world/pace_table.h"
#include "client/world/weather_manager.h"
#include "client/data/map_manager.h"
#include "tests/session/login_fixture.h"
#include "tests/support/slot_check.h"

namespace {

// The defaults these tests mean: no overhead messages show; the weather has nothing to show.
const testsupport::SuiteDefaults kWorldHandlersDefaults("WorldHandlers", {"overhead messages", "weather"});

using testsupport::Bytes;
using testsupport::ServerPacket;

// Speech handlers run over a plain connection on a fake socket, so what the client writes can be
// read back packet by packet.
class WorldHandlers : public nettest::LoginWorld {
protected:
    WorldHandlers()
    {
        // A plain connection (an edit server's): what the client sends is read back as it is.
        EditServerAddress = 0x7F000001;
        // The factory keeps a raw pointer to the socket it hands out, so sent() can read what was
        // written after ownership has passed to the caller.
        netFacilities().makeTcpSocket = [this] {
            auto socket = std::make_unique<platform::FakeTcpSocket>();
            socket_ = socket.get();
            return socket;
        };
        // Connects to loopback port 2593 in game phase 1 and makes the connection active with a
        // session named "Brindle". Player serial 0x101 matches the serial the speech packets name.
        connection = CreateConnection();
        connection->Connect(0x7F000001, 2593);
        connection->gamePhase = 1;
        SetActiveConnection(connection);
        session = &AddServerSession(connection, "Brindle");
        player->SetSerial(0x101);
        WorldEntered = true;
    }
    // Restored so later suites do not inherit the plain-connection address.
    ~WorldHandlers() override { EditServerAddress = 0; }

    // Calls the handler registered for the packet's first byte directly, with the whole packet and
    // its size.
    static void dispatch(const Bytes& packet) { GetPacketHandler(packet[0])(packet.data(), packet.size()); }
    static Bytes unicodeSpeech(uint32_t serial, uint8_t type, const std::u16string& text)
    {
        return testsupport::ScriptedShard::UnicodeSpeechPacket(serial, 400, type, 0x3B2, 3, "enu", "Tessa", text);
    }
    /** The packets the client sent so far, cut by the length table. */
    std::vector<Bytes> sent()
    {
        // Flushing first moves buffered output onto the socket; without it, the last packets would
        // be missing.
        connection->Flush();
        std::vector<Bytes> out;
        const std::vector<uint8_t>& bytes = socket_->sent();
        for (size_t at = 0; at < bytes.size();) {
            // Splits the stream by the length table. A zero or negative length, or a packet
            // running past the end, stops the split, so a partial trailing packet is left out.
            const long length = testsupport::PacketLengthAt(bytes.data() + at, bytes.size() - at);
            if (length <= 0 || at + static_cast<size_t>(length) > bytes.size())
                break;
            out.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                             bytes.begin() + static_cast<std::ptrdiff_t>(at + static_cast<size_t>(length)));
            at += static_cast<size_t>(length);
        }
        return out;
    }

    platform::FakeTcpSocket* socket_ = nullptr;
    CClientSock* connection = nullptr;
    CServerSession* session = nullptr;
};

TEST_F(WorldHandlers, SpeechIsShownByTypeAndSpeaker)
{
    auto speech = [](uint32_t serial, uint8_t type, const std::string& name, const std::string& text) {
        return ServerPacket(PKT_Speech).u32(serial).u16(400).u8(type).u16(0x3B2).u16(3).text(name, 30).text0(text).done();
    };
    dispatch(speech(0xFFFFFFFF, 1, "Sys", "restart soon"));
    dispatch(speech(0x101, 1, "Tessa", "hi"));
    dispatch(speech(0x101, 5, "Tessa", "never shown"));
    dispatch(speech(0x101, 11, "Tessa", "never shown"));
    // Only two lines are recorded, because types 5 and 11 add nothing.
    ASSERT_EQ(texts.lines.size(), 2u);
    EXPECT_EQ(texts.lines[0].text, "[System]: restart soon");
    EXPECT_EQ(texts.lines[1].text, "Tessa: hi");

    dispatch(speech(0x101, 7, "Tessa", "a bark"));
    ASSERT_EQ(texts.spoken.size(), 1u);
    EXPECT_EQ(texts.spoken[0].kind, SpeechKind::Bark);
    EXPECT_EQ(LastSpeaker.name, "Tessa");
    EXPECT_EQ(LastSpeaker.kind, 2);
    // The recorder ignores this serial, so both the narrow and the wide speech from it are
    // dropped.
    texts.ignored = 0x101;
    dispatch(speech(0x101, 0, "Tessa", "ignored"));
    dispatch(unicodeSpeech(0x101, 6, u"ignored too"));
    EXPECT_EQ(texts.spoken.size(), 1u) << "an ignored speaker shows nothing";
    texts.ignored = 0;

    // Unicode speech: cut at 2,047 units; types 5 and 10 and above are never shown.
    dispatch(unicodeSpeech(0x101, 0, std::u16string(3000, u'a')));
    ASSERT_EQ(texts.spoken.size(), 2u);
    // The 3000-unit text is cut to 2047.
    EXPECT_EQ(texts.spoken[1].text.size(), 2047u);
    dispatch(unicodeSpeech(0x101, 5, u"x"));
    dispatch(unicodeSpeech(0x101, 12, u"x"));
    EXPECT_EQ(texts.spoken.size(), 2u);
    dispatch(unicodeSpeech(0x999, 0, u"nobody there"));
    EXPECT_EQ(texts.systemSpeech, (std::vector<std::u16string>{u"nobody there"})) << "no object: a system line";
    EXPECT_EQ(LastSpeaker.kind, 1);
}

TEST_F(WorldHandlers, AnEmoteIsWrappedInStarsWithTheEmoteHue)
{
    // Byte 3 is the mode, 2 here. Bytes 4–5 hold the hue big-endian: 549 is 0x0225, so 0x02 then
    // 0x25. From byte 12 the text follows as big-endian UTF-16, wrapped in stars and ending in a
    // zero unit.
    CurrentEmoteHue = 549;
    SendUnicodeSpeechText(u"waves", 2);
    const std::vector<Bytes> out = sent();
    ASSERT_EQ(out.size(), 1u);
    const Bytes& p = out[0];
    EXPECT_EQ(p[0], PKT_UnicodeSpeechRequest);
    EXPECT_EQ(p[3], 2);
    EXPECT_EQ(p[4] << 8 | p[5], 549);
    const Bytes units(p.begin() + 12, p.end());
    EXPECT_EQ(units, (Bytes{0, '*', 0, 'w', 0, 'a', 0, 'v', 0, 'e', 0, 's', 0, '*', 0, 0}));
}

TEST_F(WorldHandlers, SpeechWithAKeywordGoesOutInItsKeywordForm)
{
    // "*hello*" matches "HELLO" despite the case. Mode 0 gets the 0xC0 bits. Count 1 and id 0x10,
    // as 12-bit values 0x001 and 0x010, pack into bytes 0x00 0x10 0x10.
    SpeechKeywords = {{"*hello*", 0x10}, {"bank", 0x2}};
    SendUnicodeSpeechText(u"Well HELLO there", 0);
    SendUnicodeSpeechText(u"goodbye", 0);
    SpeechKeywords.clear();
    const std::vector<Bytes> out = sent();
    ASSERT_EQ(out.size(), 2u);
    // Mode with the keyword bit pair, then one id packed as 12-bit values (count 1, id 0x10) and UTF-8 text.
    EXPECT_EQ(out[0][3], 0xC0);
    EXPECT_EQ(Bytes(out[0].begin() + 12, out[0].begin() + 15), (Bytes{0x00, 0x10, 0x10}));
    EXPECT_EQ(std::string(out[0].begin() + 15, out[0].end()), std::string("Well HELLO there") + '\0');
    EXPECT_EQ(out[1][3], 0) << "no keyword: the plain UTF-16 form";
    // "goodbye" is 7 units plus the terminator, 8 units of 2 bytes after the 12-byte header.
    EXPECT_EQ(out[1].size(), 12u + 2 * 8);
}

} // namespace
