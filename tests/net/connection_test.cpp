/** @file Tests of connecting, the seed, sending through both ciphers, the loss procedure and the shard connection list. */
#include "client/core/config_files.h"
#include "client/core/main_window.h"
#include "client/net/packet_buffer.h"
#include "client/net/packet_builders.h"
#include "client/net/packet_table.h"
#include "tests/net/net_test_fixture.h"
#include "tests/support/loopback_server.h"

#include <gtest/gtest.h>

namespace {

using testsupport::Bytes;

// Adds nothing to NetTest. The tests below use its helpers to connect, to reach each connection's
// fake socket and to script connect answers.
class Connection : public nettest::NetTest {};

// Drops the four seed bytes so that only packet bytes are left to decipher, and returns nothing if
// fewer than four were sent. For a socket that sent {0x0A, 0x00, 0x00, 0x07, 0x73, 0x09} it
// returns {0x73, 0x09}.
Bytes sentAfterSeed(platform::FakeTcpSocket* socket)
{
    const Bytes& sent = socket->sent();
    return sent.size() < 4 ? Bytes{} : Bytes(sent.begin() + 4, sent.end());
}

TEST_F(Connection, TheSeedGoesFirstAndAZeroRelayKeyBecomesTheLocalAddress)
{
    CClientSock* connection = connectActive();
    platform::FakeTcpSocket* socket = fakeOf(connection);
    // The seed is the relay key, most significant byte first; here that key is the local address
    // that replaced the zero key. The relayed connection below shows the byte order: 0x01020304
    // goes out as {1, 2, 3, 4}.
    EXPECT_EQ(socket->sent(), (Bytes{0x0A, 0x00, 0x00, 0x07}));
    EXPECT_EQ(Connections().relayKey, kLocalAddress);
    EXPECT_TRUE(socket->noDelay());
    EXPECT_FALSE(socket->blocking()); // blocking only for the connect and the seed
    // The latest total of the meter at index 1 is the four seed bytes, so the seed is measured
    // like any other sent data.
    EXPECT_EQ(connection->rateMeters[1].Totals().back(), 4);

    // A nonzero relay key is sent unchanged as the seed of the next connection, instead of the
    // local address.
    Connections().relayKey = 0x01020304;
    CClientSock* relayed = CreateConnection();
    // Connect returns 1 when the connect succeeded or is still under way, and 0 when it failed, as
    // the next tests show.
    ASSERT_EQ(relayed->Connect(0x7F000001, 2593), 1);
    EXPECT_EQ(fakeOf(relayed)->sent(), (Bytes{1, 2, 3, 4}));
}

TEST_F(Connection, AnEditServerConnectionSendsNoSeedAndNothingEnciphered)
{
    EditServerAddress = 0x7F000001;
    ChooseServer(0); // the login takes the edit server: its connections go plain
    CClientSock* connection = connectActive();
    uint8_t packet[8];
    // This ping is two bytes: its id and the number given. With no cipher and no seed, exactly
    // these two bytes reach the socket.
    BuildPingPacket(packet, 9);
    connection->SendPacket(packet);
    connection->SelectPoll();
    EXPECT_EQ(fakeOf(connection)->sent(), (Bytes{PKT_Ping, 9}));
    EXPECT_FALSE(connection->Seeded());
}

TEST_F(Connection, AFailedConnectKeepsNoSocketAndReportsNothing)
{
    // Each entry of nextConnectAnswers scripts one look at the next socket's connect. A single
    // Error fails the connect at once.
    nextConnectAnswers = {platform::NetStatus::Error};
    CClientSock* connection = CreateConnection();
    EXPECT_EQ(connection->Connect(0x7F000001, 2593), 0);
    // A failed connect lets go of its socket and puts up no message.
    EXPECT_FALSE(connection->HasSocket());
    EXPECT_TRUE(gumps.messages.empty());
}

TEST_F(Connection, LoginPhaseBytesAreEncipheredAsTheyAreAppended)
{
    CClientSock* connection = connectActive();
    uint8_t packet[kMaxPacketSize];
    // The account login is 62 bytes: the id at 0, the account name from 1, the password from 31,
    // and the byte given (3 here) at 61.
    BuildAccountLoginPacket(packet, "account", "secret", 3);
    connection->SendPacket(packet);
    // The text command carries a two-byte big-endian length. Here it is 7: the id, the two length
    // bytes, the type byte 1, "go" and its terminating zero.
    BuildTextCommandPacket(packet, 1, "go", 2);
    connection->SendPacket(packet);
    connection->SelectPoll();

    Bytes sent = sentAfterSeed(fakeOf(connection));
    // Running the login keystream from the same key over the bytes deciphers in place what the
    // connection enciphered as it appended them. The seed is left out because it went out plain.
    testsupport::LoginKeystream(kLocalAddress).apply(sent.data(), sent.size());
    ASSERT_EQ(sent.size(), 62u + 7u);
    EXPECT_EQ(sent[0], PKT_AccountLogin);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sent.data() + 1)), "account");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sent.data() + 31)), "secret");
    EXPECT_EQ(sent[61], 3);
    EXPECT_EQ(Bytes(sent.begin() + 62, sent.end()), (Bytes{PKT_TextCommand, 0, 7, 1, 'g', 'o', 0}));
    // Index 1 of the statistics and counters is the sent side. The login is recorded at its 62
    // bytes, and both packets were counted.
    EXPECT_EQ(connection->packetStatistics[1].Records().at(PKT_AccountLogin).bytes, 62);
    EXPECT_EQ(connection->packetCounters[1].Count(), 2);
}

TEST_F(Connection, AnAppendPastTheSendBufferIsDroppedWholeAndLeavesTheRegisters)
{
    CClientSock* connection = connectActive();
    fakeOf(connection)->limitSends(0, 4); // the socket takes nothing after the seed
    // The block leaves exactly ten bytes free, so an append of eleven overflows by one and an
    // append of ten fills the buffer. With a buffer of N bytes, N - 10 + 11 = N + 1 is refused and
    // N - 10 + 10 = N is taken.
    const Bytes block(kConnectionBufferSize - 10, 0x11);
    connection->QueueSend(block.data(), block.size());
    // The login cipher's registers are copied before the refused append, so the test can show that
    // the refusal did not move the keystream.
    const LoginCipher before = connection->LoginRegisters();
    const Bytes eleven(11, 0x22);
    connection->QueueSend(eleven.data(), eleven.size());
    EXPECT_EQ(connection->SendLength(), block.size());
    EXPECT_EQ(connection->LoginRegisters().a, before.a);
    EXPECT_EQ(connection->LoginRegisters().b, before.b);
    EXPECT_NE(sandbox.read("KZReport0.log").find("send buffer full"), std::string::npos);
    const Bytes ten(10, 0x33);
    connection->QueueSend(ten.data(), ten.size()); // ends exactly at the buffer's end
    EXPECT_EQ(connection->SendLength(), kConnectionBufferSize);
}

TEST_F(Connection, AGamePhasePacketIsEncipheredExactlyOnceWhateverThePartialSends)
{
    CClientSock* connection = connectActive();
    connection->EnterGamePhase();
    platform::FakeTcpSocket* socket = fakeOf(connection);
    // limitSends(7) lets the socket take at most seven bytes per send, so the 5-byte packets leave
    // split at varying points inside them.
    socket->limitSends(7);
    Bytes plain;
    uint8_t packet[kMaxPacketSize];
    for (int i = 0; i < 60; ++i) {
        BuildUseObjectPacket(packet, 0x40000000u + static_cast<uint32_t>(i));
        connection->SendPacket(packet);
        plain.insert(plain.end(), packet, packet + 5);
        connection->SelectPoll(); // a partial send between appends
    }
    // At seven bytes per send, the 300 bytes need 43 sends, well within the loop's 60 polls plus
    // these.
    for (int i = 0; i < 100 && connection->SendLength() > 0; ++i)
        connection->SelectPoll();
    Bytes sent = sentAfterSeed(socket);
    testsupport::GameKeystream(kLocalAddress).apply(sent.data(), sent.size());
    // If any byte had been enciphered twice or skipped, a fresh keystream run from the first byte
    // would not give back the plain bytes.
    EXPECT_EQ(sent, plain); // 300 bytes: past the first keystream block too
    // Once everything is sent, EncryptedPrefix is 0: no enciphered bytes are left waiting.
    EXPECT_EQ(connection->EncryptedPrefix(), 0u);
}

TEST_F(Connection, ABlockedSocketIsNoLoss)
{
    CClientSock* connection = connectActive();
    platform::FakeTcpSocket* socket = fakeOf(connection);
    // Only the four seed bytes get through, so the two-byte ping stays queued through all three
    // polls.
    socket->limitSends(0, 4);
    uint8_t packet[8];
    BuildPingPacket(packet, 1);
    connection->SendPacket(packet);
    for (int i = 0; i < 3; ++i)
        connection->SelectPoll();
    // A socket that takes nothing is not a failure. The connection keeps its socket, its queue and
    // its session record.
    EXPECT_TRUE(connection->HasSocket());
    EXPECT_EQ(connection->SendLength(), 2u);
    EXPECT_NE(FindServerSession(connection), nullptr);
}

TEST_F(Connection, AConnectUnderWayNeverBlocksAndEndsInAPollThatSendsTheSeedFirst)
{
    // Answered on the fourth look: under way until then.
    nextConnectAnswers = {platform::NetStatus::WouldBlock, platform::NetStatus::WouldBlock,
                          platform::NetStatus::WouldBlock};
    // With the connect scripted to block, connectActive returns while the connect is still under
    // way.
    CClientSock* connection = connectActive();
    platform::FakeTcpSocket* socket = fakeOf(connection);
    EXPECT_TRUE(connection->Connecting());
    EXPECT_FALSE(socket->blocking());
    uint8_t packet[8];
    BuildPingPacket(packet, 5);
    connection->SendPacket(packet); // waits behind the seed
    EXPECT_TRUE(socket->sent().empty());
    connection->SelectPoll();
    EXPECT_TRUE(connection->Connecting());
    EXPECT_TRUE(socket->sent().empty());
    connection->SelectPoll();
    EXPECT_FALSE(connection->Connecting());
    Bytes sent = socket->sent();
    // The poll that completes the connect sends the seed and then the ping, six bytes in all. The
    // ping is enciphered with the login keystream as if it had been queued after the seed.
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 4), (Bytes{0x0A, 0x00, 0x00, 0x07}));
    Bytes ping(sent.begin() + 4, sent.end());
    testsupport::LoginKeystream(kLocalAddress).apply(ping.data(), ping.size());
    EXPECT_EQ(ping, (Bytes{PKT_Ping, 5}));
    EXPECT_FALSE(socket->blocking());
    EXPECT_TRUE(gumps.messages.empty());
}

TEST_F(Connection, AConnectThatIsNeverAnsweredFailsAfterItsTimeOutWithoutBlocking)
{
    // The start tick is kept so the end of the test can show that only the test's own advances
    // moved the clock.
    const uint32_t start = platform.clock().tickCount();
    nextConnectAnswers.assign(100, platform::NetStatus::WouldBlock);
    CClientSock* connection = CreateConnection();
    ASSERT_EQ(connection->Connect(0x7F000001, 2593), 1);
    int failures = 0;
    // OnConnectFailed registers a callback that runs when the connect is given up. Counting its
    // calls shows it fires exactly once.
    connection->OnConnectFailed([&] { ++failures; });
    // Nine tenths of the time limit pass over nine polls without the connect being given up. The
    // tenth advance reaches the limit exactly and fails it.
    for (int i = 0; i < 9; ++i) {
        platform.clock().advance(kConnectTimeoutMs / 10);
        connection->SelectPoll();
    }
    EXPECT_TRUE(connection->Connecting());
    platform.clock().advance(kConnectTimeoutMs / 10);
    connection->SelectPoll();
    EXPECT_FALSE(connection->HasSocket());
    EXPECT_EQ(failures, 1);
    connection->SelectPoll(); // no socket, no record: nothing more
    EXPECT_EQ(failures, 1);
    // Only the test moved the clock: nothing waited.
    EXPECT_EQ(platform.clock().tickCount() - start, kConnectTimeoutMs);
    EXPECT_TRUE(gumps.messages.empty());
}

class Loss : public nettest::NetTest {
protected:
    Loss()
    {
        LoginServers.count = 1;
        LoginServers.current = 0;
        LoginServers.entries[0].address = 0x7F000001;
        LoginServers.entries[0].port = 2593;
        CopyConfigText(AcctID, "account");
        CopyConfigText(AcctPassword, "secret");
        Connections().stayConnected = 1;
    }
    // Reads the fake clock in units of 76 ticks. Tests use it to count the loss procedure's waits:
    // 76 ticks read as 1, and 2052 as 27.
    int sleeps() { return static_cast<int>(platform.clock().tickCount() / 76); }
    /**
     * The login server named login.test (127.0.0.1): connected, then lost with its name's answers
     * held, so that the reconnect waits for its look-up. The reconnect.
     */
    CClientSock* reconnectWaitingForItsLookUp()
    {
        // The server is given by name, so every connect to it goes through the resolver.
        CopyConfigText(LoginServers.entries[0].host, "login.test");
        resolver.add("login.test", {0x7F000001});
        CClientSock* first = connectActive();
        // From here on answers are held, which keeps the reconnect's look-up pending until a test
        // releases them.
        resolver.holdAnswers();
        fakeOf(first)->closeFromPeer();
        // This poll sees the peer's close and runs the loss procedure. Its reconnect becomes the
        // active connection that is returned.
        PollServerSessions();
        return ActiveConnection();
    }
};

TEST_F(Loss, APeerCloseRunsTheLossOnceAndReconnectsWithTheAccountLogin)
{
    CClientSock* first = connectActive();
    fakeOf(first)->closeFromPeer();
    PollServerSessions();
    EXPECT_EQ(gumps.messages, std::vector<std::string>{"Connection lost"});
    EXPECT_EQ(sleeps(), 1);
    CClientSock* second = ActiveConnection();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    // The lost connection is deleted only after its own poll has returned, so the poll never runs
    // on a deleted object.
    EXPECT_FALSE(ConnectionAlive(first)); // deleted once its poll had returned
    ASSERT_NE(FindServerSession(second), nullptr);

    // More polls of the living connection lose nothing; the first one sends the account login.
    for (int i = 0; i < 5; ++i)
        PollServerSessions();
    EXPECT_EQ(sleeps(), 1);
    // The first poll of the new connection queued the account login: 62 bytes behind the seed.
    Bytes sent = sentAfterSeed(fakeOf(second));
    testsupport::LoginKeystream(kLocalAddress).apply(sent.data(), sent.size());
    ASSERT_EQ(sent.size(), 62u);
    EXPECT_EQ(sent[0], PKT_AccountLogin);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sent.data() + 1)), "account");
}

// A login server given by name is looked up in the polls: the reconnect waits for the answer
// without a socket (no loss counted meanwhile), and the account login queued while it waited goes
// out behind the seed, enciphered as if queued after it. A name that never answers fails the
// connect at its time limit, as a connect that is never answered does.
TEST_F(Loss, AReconnectToAServerGivenByNameWaitsForItsLookUpInThePolls)
{
    CClientSock* second = reconnectWaitingForItsLookUp();
    ASSERT_NE(second, nullptr);
    // While its name is being looked up, the connection counts as connecting but has no socket
    // yet.
    EXPECT_TRUE(second->LookingUp());
    EXPECT_TRUE(second->Connecting());
    EXPECT_FALSE(second->HasSocket());
    for (int i = 0; i < 5; ++i)
        PollServerSessions();
    // Polls during the look-up raise no second notice and no further wait.
    EXPECT_EQ(gumps.messages, std::vector<std::string>{"Connection lost"});
    EXPECT_EQ(sleeps(), 1);
    EXPECT_EQ(resolver.unanswered(), 1);

    resolver.answerHeld();
    PollServerSessions();
    // The answer is taken up in a poll. That poll opens the socket to the resolved address and
    // sends the seed first.
    ASSERT_TRUE(second->HasSocket());
    EXPECT_EQ(second->ServerAddress(), 0x7F000001u);
    EXPECT_EQ(Bytes(fakeOf(second)->sent().begin(), fakeOf(second)->sent().begin() + 4), (Bytes{0x0A, 0x00, 0x00, 0x07}));
    Bytes sent = sentAfterSeed(fakeOf(second));
    testsupport::LoginKeystream(kLocalAddress).apply(sent.data(), sent.size());
    ASSERT_EQ(sent.size(), 62u);
    EXPECT_EQ(sent[0], PKT_AccountLogin);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sent.data() + 1)), "account");

    // Lost again (reconnected at once), and this time the name never answers: the reconnect
    // fails at the connect's time limit and counts as the next call of the loss procedure.
    resolver.holdAnswers();
    // A countdown of 0 makes the next loss reconnect at once.
    Connections().reconnectCountdown = 0;
    fakeOf(second)->closeFromPeer();
    PollServerSessions();
    CClientSock* third = ActiveConnection();
    ASSERT_NE(third, second);
    ASSERT_TRUE(third->LookingUp());
    PollServerSessions();
    // The reconnect left the countdown at 13. The time-out below counts as the next call of the
    // loss procedure and takes it to 12.
    EXPECT_EQ(Connections().reconnectCountdown, 13);
    platform.clock().advance(kConnectTimeoutMs);
    PollServerSessions();
    EXPECT_FALSE(third->LookingUp());
    EXPECT_FALSE(third->HasSocket());
    EXPECT_EQ(Connections().reconnectCountdown, 12);
}

// An edit server given by name is not looked up while the configuration is read (the world
// entry reads it again inside the main loop): the login's connect looks it up in the polls, then
// connects to it with no seed.
TEST_F(Loss, AnEditServerGivenByNameIsLookedUpByTheConnectNotByTheReading)
{
    resolver.add("edit.test", {0x7F000009});
    resolver.holdAnswers();
    // Reading the directive only stores the name, so the resolver's look-up count stays 0.
    ApplyConfigDirective(FindConfigDirective("EditServer"), "edit.test,2594", false);
    EXPECT_EQ(resolver.lookups(), 0) << "the reading looked the name up";
    ASSERT_EQ(ConnectToLoginServer(), 1);
    CClientSock* connection = ActiveConnection();
    ASSERT_NE(connection, nullptr);
    EXPECT_TRUE(connection->LookingUp());
    // The connect did not wait on the held resolver; it left the look-up pending for the polls.
    EXPECT_EQ(resolver.waitingCallsWhileHeld(), 0);
    resolver.answerHeld();
    PollServerSessions();
    ASSERT_TRUE(connection->HasSocket());
    EXPECT_EQ(connection->ServerAddress(), 0x7F000009u);
    EXPECT_EQ(connection->ServerPort(), 2594);
    EXPECT_FALSE(connection->Seeded());
}

// The login server list changed under a look-up that waits (login.cfg read again, shorter, its
// names and ports others): the look-up keeps the name and port it was started for, and the connect
// goes where they lead, without reading the list as it now is.
TEST_F(Loss, AListChangedUnderALookUpLeavesTheLookUpItsOwnNameAndPort)
{
    const uint16_t port = LoginServers.entries[0].port;
    resolver.add("other.test", {0x7F000002});
    CClientSock* second = reconnectWaitingForItsLookUp();
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(second->LookingUp());
    // The list is saved and replaced by one naming another host and port, then restored at the end
    // of the test.
    const LoginServerList saved = LoginServers;
    LoginServers = LoginServerList{};
    CopyConfigText(LoginServers.entries[0].host, "other.test");
    LoginServers.entries[0].port = static_cast<uint16_t>(port + 1);
    LoginServers.count = 1;
    LoginServers.current = 0;
    resolver.answerHeld();
    PollServerSessions();
    ASSERT_TRUE(second->HasSocket());
    // The connect went to login.test's address and the original port, not to other.test or port +
    // 1.
    EXPECT_EQ(second->ServerAddress(), 0x7F000001u);
    EXPECT_EQ(second->ServerPort(), port);
    LoginServers = saved;
}

TEST_F(Loss, TheNoticeShowsOnceAndReconnectsComeOnTheFirstAndEveryThirteenthCall)
{
    CClientSock* connection = connectActive();
    ForgetServerSessionsOf(connection); // no record: every call goes to the notice and the countdown
    // Closing leaves the loss with no socket to use.
    connection->Close();
    std::vector<int> reconnects;
    for (int call = 1; call <= 27; ++call) {
        const size_t before = sockets.size();
        // Each call's reconnect gets a socket scripted to fail, so the loss persists and the
        // countdown keeps running.
        nextConnectAnswers = {platform::NetStatus::Error}; // the reconnect fails: the loss stays
        // After a reconnect the new connection is the active one, so the loss is raised on it;
        // before any reconnect, it is raised on the closed original.
        ActiveConnection() != nullptr ? ActiveConnection()->OnConnectionLost("test")
                                      : connection->OnConnectionLost("test");
        if (sockets.size() != before)
            reconnects.push_back(call);
        CollectReleasedConnections();
    }
    // Reconnects come on the first call and then on every thirteenth: calls 1, 14 and 27.
    EXPECT_EQ(reconnects, (std::vector<int>{1, 14, 27}));
    EXPECT_EQ(gumps.messages.size(), 1u);
    // Every call waits once, giving 27 waits, yet the notice showed only once.
    EXPECT_EQ(sleeps(), 27);
}

TEST_F(Loss, AReconnectThatFailsStaysListedAndIsTriedAgainUntilTheServerIsBack)
{
    bool down = false;
    // Socket creation is replaced so that the flag down, read when each socket is made, decides
    // whether that socket's connect fails.
    netFacilities().makeTcpSocket = [&] {
        auto socket = std::make_unique<platform::FakeTcpSocket>();
        if (down)
            socket->scriptConnect({platform::NetStatus::Error});
        sockets.push_back(socket.get());
        return socket;
    };
    CClientSock* first = connectActive();
    fakeOf(first)->closeFromPeer();
    down = true; // the login server went down with the connection
    std::vector<int> attempts;
    for (int call = 1; call <= 45; ++call) {
        if (call == 31)
            down = false; // and is back before the fourth attempt
        const size_t before = sockets.size();
        PollServerSessions();
        if (sockets.size() != before)
            attempts.push_back(call);
    }
    // Attempts follow the same count: 1, 14 and 27 fail. Attempt 40 is the first after the server
    // came back at call 31, and it connects.
    EXPECT_EQ(attempts, (std::vector<int>{1, 14, 27, 40}));
    EXPECT_EQ(gumps.messages, std::vector<std::string>{"Connection lost"});
    CClientSock* back = ActiveConnection();
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->HasSocket());
    // The failed reconnects left no extra records: there is one record, and it points at the
    // working connection.
    ASSERT_EQ(ServerSessions().size(), 1u);
    EXPECT_EQ(ServerSessions()[0]->connection, back);
    Bytes sent = sentAfterSeed(fakeOf(back));
    testsupport::LoginKeystream(kLocalAddress).apply(sent.data(), sent.size());
    ASSERT_EQ(sent.size(), 62u);
    EXPECT_EQ(sent[0], PKT_AccountLogin);
}

// A login the player starts counts its losses afresh, as in a new process: an earlier login's
// reconnect (the count left at 13) does not hold back the reconnect of its first loss.
TEST_F(Loss, ANewLoginReconnectsOnItsFirstLossWhatAnEarlierLoginCounted)
{
    // The countdown is left at 13 and stayConnected is off, as an earlier login could leave them.
    Connections().reconnectCountdown = 13;
    Connections().stayConnected = 0;
    SetActiveConnection(CreateConnection());
    ASSERT_EQ(ConnectToLoginServer(), 1);
    CClientSock* first = ActiveConnection();
    // Three polls let the connect complete.
    for (int i = 0; i < 3; ++i)
        PollServerSessions();
    ASSERT_TRUE(first->HasSocket());
    fakeOf(first)->closeFromPeer();
    PollServerSessions();
    EXPECT_EQ(gumps.messages, std::vector<std::string>{"Connection lost"});
    // A new active connection shows that the first loss reconnected, despite the 13 left behind.
    EXPECT_NE(ActiveConnection(), first) << "no reconnect on the first loss";
}

TEST_F(Loss, AReconnectUnderWayThatTimesOutCountsAsTheNextCall)
{
    CClientSock* first = connectActive();
    fakeOf(first)->closeFromPeer();
    // Every new socket gets a hundred WouldBlock answers, so the reconnect stays under way.
    nextConnectAnswers.assign(100, platform::NetStatus::WouldBlock); // the reconnect is never answered
    PollServerSessions();
    CClientSock* reconnect = ActiveConnection();
    ASSERT_NE(reconnect, first);
    EXPECT_TRUE(reconnect->Connecting());
    const uint32_t afterLoss = platform.clock().tickCount();
    for (int i = 0; i < 5; ++i)
        PollServerSessions();
    // While the reconnect's connect is under way, the polls neither wait nor advance the loss
    // count.
    EXPECT_EQ(platform.clock().tickCount(), afterLoss) << "a connect under way neither sleeps nor counts";
    platform.clock().advance(kConnectTimeoutMs);
    PollServerSessions();
    EXPECT_FALSE(reconnect->HasSocket());
    // The time-out counts as one call after the reconnect set 13, which leaves 12.
    EXPECT_EQ(Connections().reconnectCountdown, 12);
    EXPECT_EQ(gumps.messages, std::vector<std::string>{"Connection lost"});
    EXPECT_EQ(ServerSessions().size(), 1u) << "still listed: the next poll counts on";
}

TEST_F(Loss, InTheWorldTheNoticeShowsAndNothingReconnects)
{
    g_bInGame = true;
    CClientSock* connection = connectActive();
    // failNextReceive makes the next receive fail with a connection reset.
    fakeOf(connection)->failNextReceive(ECONNRESET);
    const size_t before = sockets.size();
    PollServerSessions();
    EXPECT_EQ(gumps.messages, std::vector<std::string>{"Connection lost"});
    // In the game world no new socket is made, so nothing reconnects.
    EXPECT_EQ(sockets.size(), before);
    EXPECT_NE(sandbox.read("KZReport0.log").find("The virtual circuit was reset by the remote side"), std::string::npos);
}

TEST_F(Loss, WithoutStayConnectedALossShowsNothing)
{
    Connections().stayConnected = 0;
    CClientSock* connection = connectActive();
    // With stayConnected off, a failed socket drops its record silently: no notice and no wait.
    fakeOf(connection)->setFailed(true);
    PollServerSessions();
    EXPECT_TRUE(gumps.messages.empty());
    EXPECT_EQ(sleeps(), 0);
    EXPECT_TRUE(ServerSessions().empty());
}

TEST_F(Loss, ASecondaryLossDropsItsRecordAndAnActiveLossSwitchesToTheFirstRecord)
{
    std::vector<std::string> messages;
    host.systemMessage = [&](const char* text) { messages.emplace_back(text); };
    int drops = 0;
    host.dropWorldForServerSwitch = [&] { ++drops; };
    CClientSock* active = connectActive();
    CClientSock* other = CreateConnection();
    ASSERT_EQ(other->Connect(0x7F000001, 2594), 1);
    other->EnterGamePhase(); // a shard played beside the active one: only such a one takes the world over
    AddServerSession(other, "Second");
    CClientSock* third = CreateConnection();
    ASSERT_EQ(third->Connect(0x7F000001, 2595), 1);
    AddServerSession(third, "Third");

    // A lost connection that is neither active nor in the game phase is simply removed from the
    // list. Two records remain, and no message is shown.
    fakeOf(third)->closeFromPeer();
    PollServerSessions();
    EXPECT_EQ(ServerSessions().size(), 2u);
    EXPECT_EQ(ActiveConnection(), active);
    EXPECT_TRUE(messages.empty());

    // Losing the active connection switches to the remaining game-phase record. The world is
    // dropped once, the switch is announced, and no loss notice or wait follows.
    fakeOf(active)->closeFromPeer();
    PollServerSessions();
    EXPECT_EQ(ActiveConnection(), other);
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(messages, std::vector<std::string>{"Switching server!"});
    EXPECT_TRUE(gumps.messages.empty());
    EXPECT_EQ(sleeps(), 0);
}

TEST_F(Loss, AFlushAsTheClientLeavesCountsNoFailedSendAsALoss)
{
    // An exit in the world: what the closing windows queued is flushed while the records stand.
    g_bInGame = true;
    int drops = 0;
    host.dropWorldForServerSwitch = [&] { ++drops; };
    CClientSock* active = connectActive();
    CClientSock* other = CreateConnection();
    ASSERT_EQ(other->Connect(0x7F000001, 2594), 1);
    AddServerSession(other, "Second");
    // A two-byte packet, passed with its length, is queued on the active connection, and its send
    // is scripted to fail with a reset.
    const uint8_t ping[2] = {0x73, 0x00};
    active->SendPacket(ping, sizeof ping);
    fakeOf(active)->failNextSend(ECONNRESET);
    // FlushConnections sends what is queued. Here the failed send is not taken as a loss: no
    // notice, no wait and no switch.
    FlushConnections();
    EXPECT_TRUE(gumps.messages.empty());
    EXPECT_EQ(sleeps(), 0);
    EXPECT_EQ(drops, 0) << "no switch to another shard";
    EXPECT_EQ(ActiveConnection(), active);
}

TEST_F(Loss, TheQuietFlagTurnsAMissingSocketIntoNothing)
{
    CClientSock* connection = connectActive();
    connection->Close();
    Connections().quiet = 1;
    // With quiet set, a poll of a connection with no socket does nothing. Nothing is pending, the
    // record stays, and no notice is shown.
    connection->SelectPoll();
    EXPECT_EQ(connection->SendPending(), 0);
    EXPECT_NE(FindServerSession(connection), nullptr);
    EXPECT_TRUE(gumps.messages.empty());
}

class Sessions : public nettest::NetTest {
protected:
    void addServer(uint16_t port)
    {
        LoginServers.current = 0;
        LoginServerEntry& entry = LoginServers.entries[LoginServers.count++];
        entry.address = 0x7F000001;
        entry.port = port;
    }
};

TEST_F(Sessions, NoLoginServerTriesNothingAndQuits)
{
    // Quitting is cleared first so the test can see ConnectToLoginServer set it.
    Quitting = 0;
    EXPECT_EQ(ConnectToLoginServer(), 0);
    EXPECT_TRUE(sockets.empty());
    EXPECT_EQ(Quitting, 1);
    // With an empty list, ChooseServer(0) returns 0.
    EXPECT_EQ(ChooseServer(0), 0); // none, not -1
    Quitting = 0;
}

TEST_F(Sessions, TheFirstWorkingServerAfterTheRandomStartIsUsed)
{
    for (uint16_t port : {2001, 2002, 2003})
        addServer(port);
    nextConnectAnswers = {platform::NetStatus::Error};
    // Each new socket takes the next answer: the first two fail.
    netFacilities().makeTcpSocket = [this] {
        auto socket = std::make_unique<platform::FakeTcpSocket>();
        if (sockets.size() < 2)
            socket->scriptConnect({platform::NetStatus::Error});
        sockets.push_back(socket.get());
        return socket;
    };
    ASSERT_EQ(ConnectToLoginServer(), 1);
    ASSERT_EQ(sockets.size(), 3u);
    // Entries are tried in turn from a random one, and current ends at the entry that connected,
    // two past the first. With current at 1, start is 2 and the ports tried are 2003, 2001 and
    // 2002.
    const int start = (LoginServers.current + 1) % 3; // the entry tried first
    EXPECT_EQ(sockets[2]->lastPort(), 2001 + (start + 2) % 3);
    CClientSock* main = ActiveConnection();
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(ServerSessions().size(), 1u);
    EXPECT_EQ(CurrentServerSession(), ServerSessions()[0].get());
    // A login started by ConnectToLoginServer turns stayConnected on.
    EXPECT_EQ(Connections().stayConnected, 1);
    EXPECT_EQ(ConnectToLoginServer(), 1); // a standing main connection is kept
    EXPECT_EQ(sockets.size(), 3u);
}

TEST_F(Sessions, LoginServersThatNeverAnswerAreGivenUpOneAfterTheOtherFromTheLoop)
{
    for (uint16_t port : {2001, 2002, 2003})
        addServer(port);
    // The first two never answer; the third stands at once.
    netFacilities().makeTcpSocket = [this] {
        auto socket = std::make_unique<platform::FakeTcpSocket>();
        // The first two sockets answer WouldBlock a hundred times, so only a time-out gives up
        // their connects.
        if (sockets.size() < 2)
            socket->scriptConnect(std::vector<platform::NetStatus>(100, platform::NetStatus::WouldBlock));
        sockets.push_back(socket.get());
        return socket;
    };
    std::vector<bool> outcomes;
    // ConnectToLoginServer returns 1 while the connect is under way. The outcome callback runs
    // later, from a poll, once the outcome is known.
    ASSERT_EQ(ConnectToLoginServer([&](bool connected) { outcomes.push_back(connected); }), 1);
    // Right after the call, current is the entry tried first. With start at 2 the ports go 2003,
    // 2001, 2002.
    const int start = LoginServers.current; // the entry tried first
    EXPECT_TRUE(outcomes.empty());
    ASSERT_EQ(ServerSessions().size(), 1u) << "a connect under way is polled from the list";
    std::vector<int> ports{ActiveConnection()->ServerPort()};
    // Each advance by the time limit gives up the current attempt, and the poll moves on to the
    // next entry. The loop stops once an outcome has been reported.
    for (int i = 0; i < 4 && outcomes.empty(); ++i) {
        platform.clock().advance(kConnectTimeoutMs);
        PollServerSessions();
        ports.push_back(ActiveConnection() != nullptr ? ActiveConnection()->ServerPort() : 0);
    }
    EXPECT_EQ(outcomes, std::vector<bool>{true});
    EXPECT_EQ(sockets.size(), 3u);
    EXPECT_EQ(ports, (std::vector<int>{2001 + start, 2001 + (start + 1) % 3, 2001 + (start + 2) % 3}));
    ASSERT_EQ(ServerSessions().size(), 1u);
    EXPECT_EQ(ServerSessions()[0]->connection, ActiveConnection());
    EXPECT_TRUE(ActiveConnection()->HasSocket());
    EXPECT_TRUE(gumps.messages.empty());

    // None answers: the outcome is a failure, and nothing is left behind.
    ResetConnectionState();
    sockets.clear();
    netFacilities().makeTcpSocket = [this] {
        auto socket = std::make_unique<platform::FakeTcpSocket>();
        socket->scriptConnect(std::vector<platform::NetStatus>(100, platform::NetStatus::WouldBlock));
        sockets.push_back(socket.get());
        return socket;
    };
    outcomes.clear();
    ASSERT_EQ(ConnectToLoginServer([&](bool connected) { outcomes.push_back(connected); }), 1);
    // Five time-outs give up all three entries. The outcome is reported once, as a failure, and no
    // record is left.
    for (int i = 0; i < 5; ++i) {
        platform.clock().advance(kConnectTimeoutMs);
        PollServerSessions();
    }
    EXPECT_EQ(outcomes, std::vector<bool>{false});
    EXPECT_EQ(sockets.size(), 3u);
    EXPECT_TRUE(ServerSessions().empty());
    EXPECT_TRUE(gumps.messages.empty());
}

TEST_F(Sessions, OpeningAConnectedShardSwitchesToItAndSaysSo)
{
    std::vector<std::string> messages;
    host.systemMessage = [&](const char* text) { messages.emplace_back(text); };
    std::string title;
    addServer(2593);
    ASSERT_EQ(ChooseServer(0), 1);
    CClientSock* main = connectActive();
    // Opening a shard by name adds a second record, and the active connection stays main.
    ASSERT_EQ(OpenServerSession("Shard Two", -1), 1);
    ASSERT_EQ(ServerSessions().size(), 2u);
    CServerSession& two = *ServerSessions()[1];
    two.x = 100;
    two.y = 200;
    two.z = 5;
    EXPECT_EQ(ActiveConnection(), main);

    // The same name in other letter case finds the existing record. Instead of opening another, it
    // stores 7 as the switch id, makes that record's connection active and shows both messages in
    // order.
    ASSERT_EQ(OpenServerSession("shard two", 7), 1);
    EXPECT_EQ(two.switchId, 7);
    EXPECT_EQ(ActiveConnection(), two.connection);
    EXPECT_EQ(messages, (std::vector<std::string>{"You are already connected to that shard!", "Switching server!"}));
    EXPECT_EQ(ServerSessions().size(), 2u);
}

TEST_F(Sessions, TheMenuListsConnectionsAndClosingMarksTheChosenOne)
{
    CClientSock* main = connectActive();
    main->EnterGamePhase();
    ServerSessions()[0]->shardName = "Home";
    CClientSock* other = CreateConnection();
    ASSERT_EQ(other->Connect(0x7F000001, 2594), 1);
    AddServerSession(other, "Away");
    std::vector<SessionMenuItem> shown;
    // The menu callback keeps the items it was shown and returns 0, choosing the first entry.
    host.showSessionMenu = [&](const std::vector<SessionMenuItem>& items) {
        shown = items;
        return 0;
    };
    MarkServerSessionClosed();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "Home");
    EXPECT_FALSE(shown[0].greyed);
    // A connection not yet in the game phase is listed with "(connecting)" and greyed out.
    EXPECT_EQ(shown[1].text, "Away (connecting)");
    EXPECT_TRUE(shown[1].greyed);
    // Choosing only marks the record for closing; the close itself happens in a later poll.
    EXPECT_TRUE(ServerSessions()[0]->closeFlag);
    Connections().stayConnected = 0;
    PollServerSessions(); // the main loop closes it
    EXPECT_EQ(ServerSessions().size(), 1u);
}

// The connection state's reset leaves nothing of a session, and its freshness notices each member.
TEST_F(Sessions, TheResetForgetsEveryConnectionRecordAndFlag)
{
    // fill sets every part of the connection state: connections, a released one, a current record,
    // the last dropped connection, and each flag and value.
    const auto fill = [this] {
        CClientSock* main = connectActive();
        main->EnterGamePhase();
        CClientSock* other = CreateConnection();
        EXPECT_EQ(other->Connect(0x7F000001, 2594), 1);
        SetCurrentServerSession(&AddServerSession(other, "Away"));
        ReleaseConnection(CreateConnection());
        SetLastDroppedConnection(other);
        ConnectionState& state = Connections();
        state.chosenLoginServer = ChosenServer{0x7F000001, 2593, {}};
        state.lostNoticeShown = true;
        state.quiet = 1;
        state.stayConnected = 1;
        state.reconnectCountdown = 13;
        state.relayKey = 0x01020304;
        state.relayed = 1;
        state.lastPacketId = 0x1B;
    };
    fill();
    // IsFresh is false while any of these is set, and true again after ResetConnectionState.
    EXPECT_FALSE(Connections().IsFresh());
    ResetConnectionState();
    EXPECT_TRUE(Connections().IsFresh());
    EXPECT_EQ(ActiveConnection(), nullptr);
    EXPECT_EQ(MainConnection(), nullptr);
    EXPECT_TRUE(ServerSessions().empty());

    // Each member alone makes the state stale.
    const struct {
        const char* what;
        void (*spoil)();
    } members[] = {
        {"a connection", [] { CreateConnection(); }},
        {"a released one", [] { ReleaseConnection(CreateConnection()); }},
        {"a record", [] { AddServerSession(nullptr, "Away"); }},
        {"the chosen server", [] { Connections().chosenLoginServer.port = 2593; }},
        {"the notice", [] { Connections().lostNoticeShown = true; }},
        {"quiet", [] { Connections().quiet = 1; }},
        {"staying", [] { Connections().stayConnected = 1; }},
        {"the countdown", [] { Connections().reconnectCountdown = 13; }},
        {"the relay key", [] { Connections().relayKey = 1; }},
        {"relayed", [] { Connections().relayed = 1; }},
        {"the last id", [] { Connections().lastPacketId = 0; }},
    };
    // Each entry changes a single member of a fresh state, and the reset after each check makes
    // the state fresh again. Setting lastPacketId to 0 makes the state stale, so its fresh value
    // is not 0.
    for (const auto& member : members) {
        member.spoil();
        EXPECT_FALSE(Connections().IsFresh()) << member.what;
        ResetConnectionState();
    }
    // The core's main connection follows the active one.
    CClientSock elsewhere;
    // A main connection set to an object made outside the connection functions also makes the
    // state stale.
    SetMainConnection(&elsewhere);
    EXPECT_FALSE(Connections().IsFresh());
    ResetConnectionState();

    // A log-out's new active connection counts as fresh until it connects.
    SetActiveConnection(CreateConnection());
    EXPECT_TRUE(Connections().IsFresh());
    // Connecting is what makes the new active connection stale.
    ASSERT_EQ(ActiveConnection()->Connect(0x7F000001, 2593), 1);
    EXPECT_FALSE(Connections().IsFresh());
}

} // namespace
