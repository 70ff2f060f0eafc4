/** @file The extended command packet applied: walk keys by connection, gump closes, the party and its status requests, the map. */
#include "tests/session/session_fixture.h"

#include "client/data/map_manager.h"
#include "client/net/client_sock.h"

namespace {

using namespace gametest;

constexpr uint32_t kAlly = 0x20, kAlly2 = 0x21, kAbsent = 0x77;

class ExtendedPackets : public GameHandlerTest {
protected:
    ExtendedPackets()
    {
        addMobile(kAlly);
        addMobile(kAlly2, 102, 100);
    }
    static Pkt ext(uint16_t sub) { return Pkt(0xBF).u16(sub); }
    static Bytes members(std::initializer_list<uint32_t> serials)
    {
        Pkt p = ext(6).u8(1).u8(static_cast<uint32_t>(serials.size()));
        for (uint32_t s : serials)
            p.u32(s);
        return p;
    }
    std::vector<uint32_t> partySerials() const
    {
        std::vector<uint32_t> out;
        for (const PartyMember& m : Game().party.members)
            out.push_back(m.serial);
        return out;
    }
    /** Serials of the status requests (0x34 type 4) sent, in order. */
    std::vector<uint32_t> statusRequests() const
    {
        std::vector<uint32_t> out;
        for (const Bytes& p : connection.sent)
            if (p.size() == 10 && p[0] == 0x34 && p[5] == 4)
                out.push_back(static_cast<uint32_t>(p[6] << 24 | p[7] << 16 | p[8] << 8 | p[9]));
        return out;
    }
};

TEST_F(ExtendedPackets, WalkKeysGoToThePlayerOrTheSession)
{
    dispatch(ext(1).u32(11).u32(12).u32(13).u32(14).u32(15));
    EXPECT_EQ(player->walkKeys, (std::array<uint32_t, 5>{11, 12, 13, 14, 15}));

    // On a connection other than the active one the keys wait in its session.
    CServerSession& session = AddServerSession(CreateConnection(), "other");
    SetCurrentServerSession(&session);
    dispatch(ext(1).u32(21).u32(22).u32(23).u32(24).u32(25));
    EXPECT_EQ(session.walkKeys, (std::array<uint32_t, 5>{21, 22, 23, 24, 25}));
    dispatch(ext(2).u32(99));
    EXPECT_EQ(session.walkKeys[0], 21u); // one more key is for the main connection only
    dispatch(ext(8).u8(2));
    EXPECT_EQ(session.mapIndex, 2);
    EXPECT_EQ(Game().mapIndex, 0);
    ResetConnectionState();
}

TEST_F(ExtendedPackets, GumpCloseAndMap)
{
    dispatch(ext(4).u32(0x4444).u32(7));
    EXPECT_EQ(messageGumps.closed, std::vector<std::string>{"17476/7"});
    dispatch(ext(8).u8(2));
    EXPECT_EQ(Game().mapIndex, 2);
    EXPECT_EQ(MapManager::MapIndex(), 2);
    MapManager::SetMap(0);
}

TEST_F(ExtendedPackets, PartyMemberListsAndLeader)
{
    dispatch(members({kPlayerSerial, kAlly, kAbsent}));
    EXPECT_EQ(partySerials(), (std::vector<uint32_t>{kPlayerSerial, kAlly, kAbsent, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_STREQ(Game().party.members[2].name, "<Not Vevovo>");
    EXPECT_TRUE(Game().party.leader);
    EXPECT_EQ(statusRequests(), (std::vector<uint32_t>{kPlayerSerial, kAlly, kAbsent}));

    // Another leader; a list of 12 fills the ten entries.
    connection.sent.clear();
    dispatch(members({kAlly, kPlayerSerial, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(partySerials(), (std::vector<uint32_t>{kAlly, kPlayerSerial, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_FALSE(Game().party.leader);
    EXPECT_EQ(statusRequests(), (std::vector<uint32_t>{kAlly, kPlayerSerial, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST_F(ExtendedPackets, PartyMemberLeaves)
{
    dispatch(members({kAlly, kPlayerSerial, kAlly2}));
    connection.sent.clear();
    // A plain member leaves: the rest stay listed and are asked for again.
    dispatch(ext(6).u8(2).u8(2).u32(kAlly2).u32(kAlly).u32(kPlayerSerial));
    EXPECT_EQ(partySerials(), (std::vector<uint32_t>{kAlly, kPlayerSerial, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(statusRequests(), (std::vector<uint32_t>{kAlly, kPlayerSerial}));

    // The player leaving ends the party: nobody is asked for.
    connection.sent.clear();
    dispatch(ext(6).u8(2).u8(1).u32(kPlayerSerial).u32(kAlly));
    EXPECT_EQ(partySerials(), std::vector<uint32_t>(10, 0));
    EXPECT_FALSE(Game().party.leader);
    EXPECT_TRUE(statusRequests().empty());
}

TEST_F(ExtendedPackets, PartyInvitation)
{
    dispatch(ext(6).u8(7).u32(kAlly));
    EXPECT_EQ(Game().party.inviter, kAlly);
    EXPECT_TRUE(Game().party.invitationPending);
}

TEST_F(ExtendedPackets, MalformedPacketsChangeNothing)
{
    const Bytes samples[] = {
        ext(1).u32(1).u32(2).u32(3).u32(4).u32(5),
        ext(2).u32(1),
        ext(3).zeros(128),
        ext(4).u32(1).u32(2),
        members({kAlly, kAlly2}),
        ext(6).u8(2).u8(1).u32(kAlly).u32(kAlly2),
        ext(6).u8(3).u32(kAlly).utf16z(u"text"),
        ext(6).u8(7).u32(kAlly),
        ext(8).u8(2),
    };
    for (const Bytes& sample : samples) {
        SCOPED_TRACE(hex(sample));
        dispatchEveryPrefix(sample);
        EXPECT_TRUE(log.calls.empty());
        EXPECT_TRUE(statusRequests().empty());
        EXPECT_EQ(partySerials(), std::vector<uint32_t>(10, 0));
        EXPECT_EQ(player->walkKeys, (std::array<uint32_t, 5>{}));
    }
    // A member count past the packet and an unterminated message are dropped whole.
    dispatch(ext(6).u8(1).u8(3).u32(kAlly).u32(kAlly2));
    dispatch(ext(6).u8(3).u32(kAlly).u16('h').u16('i'));
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(partySerials(), std::vector<uint32_t>(10, 0));
}

} // namespace
