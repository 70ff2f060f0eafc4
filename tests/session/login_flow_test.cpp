/** @file End to end over loopback: the client's network code logs in to the scripted shard, enters the world, walks and speaks. */
#include "client/gumps/framework/speech_sender.h"
#include "client/gumps/game/bark_gump.h"
#include "client/net/packet_builders.h"
#include "client/net/packet_table.h"
#include "client/render/text_manager.h"
#include "tests/session/login_fixture.h"
#include "tests/support/slot_check.h"

#include <algorithm>

namespace {

// The defaults these tests mean: no macros run.
const testsupport::SuiteDefaults kRelayLoginFlowDefaults("Relay/LoginFlow", {"macros", "system barks"});

using testsupport::ScriptedShard;
using testsupport::ShardSettings;

// Each run is parameterised by one bool, which becomes ShardSettings::relayToLoginServer. The
// instantiation below names true SameAddressAndPort and false NewConnection, so a failure report
// shows which relay path broke.
class LoginFlow : public nettest::LoginWorld, public ::testing::WithParamInterface<bool> {
protected:
    /** The text over the object (null when none). */
    static CUnicodeBarkGump* textOver(uint32_t serial)
    {
        CDynamicObj* object = CObjectManager::FindObject(serial);
        // The dynamic_cast gives null for an overhead gump of any other type, not only for a
        // missing object, so callers cannot tell the two cases apart.
        return object != nullptr ? dynamic_cast<CUnicodeBarkGump*>(object->overheadMessages) : nullptr;
    }
    // It is true only when the object exists, carries a unicode bark, and the bark's text matches
    // exactly. It serves as an exchange predicate, so it is polled until the text arrives.
    static bool textOverIs(uint32_t serial, const std::u16string& text)
    {
        const CUnicodeBarkGump* bark = textOver(serial);
        return bark != nullptr && bark->Text() == text;
    }
};

// The stages run in the order a real session needs them: login, shard list, relay, character list,
// play, walk, speech, ping. Each ASSERT on exchange ends the test at the first stage the shard
// never reaches, and shard.nextStep() names where its script stood.
TEST_P(LoginFlow, AccountToWorldWalkAndSpeech)
{
    const bool reuse = GetParam();
    ShardSettings settings;
    // With reuse set, the relay names the login server's own address and port, so the client keeps
    // its connection and the shard expects no second game connection.
    settings.relayToLoginServer = reuse;
    // The objects are derived from the settings, so this runs only after relayToLoginServer has
    // been set.
    settings.objects = testsupport::DefaultShardObjects(settings);
    // The player starts at (30, 24). One step north reaches 23, and the next one, toward 22, lands
    // on this blocked cell and is refused.
    settings.blocked = {{30, 22}};
    ScriptedShard shard(settings);
    // The client is pointed at the shard's login port before ConnectToLoginServer, which otherwise
    // would not reach the scripted shard.
    pointAtLoginServer(shard.loginPort());

    // Account login and the shard list.
    ASSERT_EQ(ConnectToLoginServer(), 1);
    SendAccountLogin(AcctID, AcctPassword, 0);
    // exchange pumps client and shard until the predicate holds, and returns false if it never
    // does.
    ASSERT_TRUE(exchange(shard, [&] { return shardsListed(); })) << shard.nextStep();
    const LoginLists& lists = TheLoginLists();
    ASSERT_EQ(lists.shards.size(), 2u);
    EXPECT_EQ(lists.shards[0].name, "Brindle");
    EXPECT_EQ(lists.shards[1].name, "Farwater");
    // shardOrder holds positions into shards; {0, 1} means the sort kept the listed order.
    EXPECT_EQ(lists.shardOrder, (std::vector<size_t>{0, 1}));

    // The relay and the game login: the character list.
    SendSelectServer(lists.shards[lists.shardOrder[0]].index);
    ASSERT_TRUE(exchange(shard, [&] { return charactersListed(); })) << shard.nextStep();
    // One relay was taken, and the login connection was counted once by the shard whichever relay
    // path ran.
    EXPECT_EQ(Connections().relayed, 1);
    EXPECT_EQ(shard.loginConnections(), 1);
    EXPECT_EQ(shard.gameConnections(), reuse ? 0 : 1) << "a new connection only for another address or port";
    EXPECT_EQ(lists.characters[0].name, "Tessa");
    ASSERT_EQ(lists.cities.size(), 2u);
    EXPECT_EQ(lists.cities[1].text, "Farwater: The Docks");
    // The city's index is the value the packet gave, which here happens to equal its position.
    EXPECT_EQ(lists.cities[1].index, 1);

    // Play: the login confirm, the enter-world requests, the world.
    SendPlayCharacter(lists.characters[0].name.c_str(), "", 0);
    // The mobile 0x202 and the item 0x40000002 only exist once the enter-world packets have been
    // applied. Waiting for both, plus the end of the shard's script, means the whole world has
    // arrived.
    ASSERT_TRUE(exchange(shard, [&] {
        return shard.scriptDone() && CObjectManager::FindObject(0x00000202) != nullptr &&
               CObjectManager::FindObject(0x40000002) != nullptr;
    })) << shard.nextStep();
    EXPECT_TRUE(WorldEntry().entered);
    // messages holds the message gumps the fixture caught. The last one is the entering text, made
    // with okButton 0.
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().text, "Entering Thalmere...");
    EXPECT_EQ(messages.back().okButton, 0);
    EXPECT_TRUE(texts.has("Login confirm on Brindle"));
    EXPECT_TRUE(texts.has("Welcome to Tavorn Vevovo!"));
    ASSERT_NE(World().player, nullptr);
    EXPECT_EQ(World().player->serial, 0x101u);
    EXPECT_EQ(World().player->locX, 30);
    EXPECT_EQ(World().player->locY, 24);
    CDynamicObj* backpack = CObjectManager::FindObject(0x40000001);
    ASSERT_NE(backpack, nullptr);
    // Containment is checked by pointer: the coins' parent is the backpack object found by its
    // serial.
    EXPECT_EQ(CObjectManager::FindObject(0x40000002)->parent, backpack) << "the coins went into the backpack";
    EXPECT_EQ(CObjectManager::FindObject(0x40000003)->hue, 0x21);
    // static_cast relies on 0x202 being a mobile. Its layer 5 must hold item 0x40000004, the
    // equipment the shard sent.
    auto* mobile = static_cast<CMobile*>(CObjectManager::FindObject(0x00000202));
    ASSERT_NE(mobile->layers[5], nullptr);
    EXPECT_EQ(mobile->layers[5]->GetSerial(), 0x40000004u);

    // A step north is acknowledged; the next one, into a cell the shard refuses, is rejected.
    ASSERT_TRUE(RequestWalk(1, 0, true));
    // An accepted step leaves no step waiting for acknowledgement on the client.
    ASSERT_TRUE(exchange(shard, [&] { return shard.stepsAccepted() == 1 && Walk::State().unacknowledged == 0; }));
    ASSERT_TRUE(RequestWalk(1, 0, true));
    // A rejection empties the client's walk queue (count 0) rather than only dropping the refused
    // step.
    ASSERT_TRUE(exchange(shard, [&] { return shard.stepsRejected() == 1 && Walk::State().count == 0; }));
    // The client takes the position the shard holds, 23: the accepted step from 24, with the
    // refused step to 22 discarded.
    EXPECT_EQ(World().player->locY, 23) << "put back where the shard holds the player";
    EXPECT_EQ(shard.playerY(), 23);

    // The name of the mobile that came in sight was asked for at once; it comes back as a label.
    ASSERT_TRUE(exchange(shard, [&] { return textOverIs(0x202, u"Bram"); }));

    // Speech both ways: the player's own comes back over the player; a mobile speaks; the system speaks.
    SendUnicodeSpeechText(u"Hail", 0);
    // The player's own speech is only shown once the shard echoes it back, over the player's
    // serial 0x101.
    ASSERT_TRUE(exchange(shard, [&] { return textOverIs(0x101, u"Hail"); }));
    // Both speech packets go out in one send: the first from mobile 0x202, the second with serial
    // 0xFFFFFFFF and the name "System".
    shard.send(ScriptedShard::Role::Game,
               {ScriptedShard::UnicodeSpeechPacket(0x202, 400, 0, 0x3B2, 3, "enu", "Guard", u"Well met"),
                ScriptedShard::UnicodeSpeechPacket(0xFFFFFFFF, 0, 0, 0x3B2, 3, "enu", "System", u"Server up")});
    // The system line is sent second, so once it is the newest text-manager entry the guard's line
    // has been handled too, and sits just behind it.
    ASSERT_TRUE(exchange(shard, [&] {
        return TextManager::Newest() != nullptr && TextManager::Newest()->wideText == u"Server up";
    }));
    EXPECT_TRUE(textOverIs(0x202, u"Well met"));
    // The text-manager line carries the speaker's name as a prefix, while the bark over the mobile
    // shows the text alone.
    EXPECT_EQ(TextManager::Newest()->previous->wideText, u"Guard: Well met");

    // The keep-alive is answered.
    uint8_t ping[8];
    // The ping is built into an 8-byte buffer and sent straight on the active connection, outside
    // the session's own senders.
    BuildPingPacket(ping, 7);
    ActiveConnection()->SendPacket(ping);
    // This passes once any packet the shard received starts with the ping id.
    ASSERT_TRUE(exchange(shard, [&] {
        return std::any_of(shard.received().begin(), shard.received().end(),
                           [](const auto& r) { return r.second[0] == PKT_Ping; });
    }));

    // The shard records every packet that did not match its script; an empty list means the whole
    // exchange went as scripted.
    EXPECT_EQ(shard.failures(), std::vector<std::string>{});
}

// The name generator turns the bool into a readable test name.
INSTANTIATE_TEST_SUITE_P(Relay, LoginFlow, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "SameAddressAndPort" : "NewConnection"; });

// This fixture has no parameter; each refusal reason gets its own shard inside one test body.
class LoginRefused : public nettest::LoginWorld {};

TEST_F(LoginRefused, EachReasonShowsItsTextAndThePlayerMayTryAgain)
{
    // Every round builds a fresh shard and clears messages and holdFlag, so the result of one
    // reason cannot satisfy the next round's waits.
    for (const int reason : {0, 1, 2, 3, 254, 9}) {
        SCOPED_TRACE(reason);
        messages.clear();
        // holdFlag is reset so that the wait below needs this round's refusal to set it to 1
        // again.
        loginState().holdFlag = 0;
        ShardSettings settings;
        settings.refuseLogin = reason;
        ScriptedShard shard(settings);
        pointAtLoginServer(shard.loginPort());
        ASSERT_EQ(ConnectToLoginServer(), 1);
        SendAccountLogin(AcctID, AcctPassword, 0);
        // A refusal must both raise holdFlag and drop the active connection before the round's
        // checks run.
        ASSERT_TRUE(exchange(shard, [&] { return loginState().holdFlag == 1 && ActiveConnection() == nullptr; }));
        // LoginRejectedText may give null for a reason; then no notice may appear at all.
        const char* text = LoginRejectedText(static_cast<uint8_t>(reason));
        if (text == nullptr) {
            EXPECT_TRUE(notices().empty());
        } else {
            ASSERT_EQ(notices().size(), 1u);
            EXPECT_EQ(notices()[0].text, text);
            // Of the reasons tried, only 0 and 9 send the player back to the main menu; the rest
            // leave the player on the login screen.
            EXPECT_EQ(notices()[0].toMainMenu, reason == 0 || reason == 9 ? 1 : 0);
        }
        // The shard's side must also see the refused connection close, not only the client's.
        ASSERT_TRUE(exchange(shard, [&] { return !shard.loginConnected(); })) << "the refused connection closed";
        // No server session may remain after a refusal, or the next round would start with a stale
        // one.
        EXPECT_EQ(ServerSessions().size(), 0u);
        EXPECT_EQ(shard.failures(), std::vector<std::string>{});
    }
    // find returning 0 means the text for reason 2 begins with this sentence; the rest of the text
    // is left unchecked.
    EXPECT_EQ(std::string(LoginRejectedText(2)).find("Your account has been blocked. Please visit "), 0u);

    // A wrong password, then the right one on a new connection.
    ScriptedShard shard;
    pointAtLoginServer(shard.loginPort());
    // AcctPassword is a char buffer overwritten in place. The default shard refuses this value.
    std::strcpy(AcctPassword, "wrong");
    ASSERT_EQ(ConnectToLoginServer(), 1);
    SendAccountLogin(AcctID, AcctPassword, 0);
    // Both sides must close before a retry, or the next ConnectToLoginServer would reuse the
    // refused connection.
    ASSERT_TRUE(exchange(shard, [&] { return ActiveConnection() == nullptr && !shard.loginConnected(); }));
    std::strcpy(AcctPassword, "secret");
    ASSERT_EQ(ConnectToLoginServer(), 1);
    SendAccountLogin(AcctID, AcctPassword, 0);
    ASSERT_TRUE(exchange(shard, [&] { return shardsListed(); }));
    // The shard counted two login connections, so the retry opened a new one.
    EXPECT_EQ(shard.loginConnections(), 2);
    EXPECT_EQ(shard.failures(), std::vector<std::string>{});
}

} // namespace
