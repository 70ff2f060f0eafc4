/** @file The whole client against the scripted shard: a login after a logout starts its connection state afresh. */
#include "tests/e2e/client_harness.h"

#include "client/core/app.h"
#include "client/gumps/framework/button_gump.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/message_gumps.h"
#include "client/gumps/login/creation_screens.h"
#include "client/gumps/login/login_screens.h"
#include "client/gumps/login/login_state.h"
#include "client/net/client_sock.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Role = testsupport::ScriptedShard::Role;
using testsupport::ServerPacket;

// Walks the top-level windows from First() along their siblings and reports whether a shard list
// stands; a list already marked closing does not count, so one on its way out is not taken as
// showing.
bool shardListShowing()
{
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (dynamic_cast<CThalMapGump*>(g) != nullptr && !g->closing)
            return true;
    return false;
}

// True only for a notice window that is not closing and whose text equals `text` exactly,
// character for character.
bool messageShowing(const std::string& text)
{
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (auto* message = dynamic_cast<CWaitingGump*>(g); message != nullptr && !g->closing && message->Text() == text)
            return true;
    return false;
}

// The relay of the last session is gone with it: the next login's shard list is titled as the
// first one was, without the last session's character.
TEST(ClientRelogin, TheNextLoginIsNotRelayedBeforeItsOwnRelay)
{
    testsupport::ShardSettings settings;
    settings.serveAgain = true;
    e2e::ClientRun client(settings);
    // `round` picks which slot of `shardListTitle` the next shard list's title fills: 0 for the
    // first login, 1 after the logout. `relayedAtLogout` starts true, so its expectation fails
    // unless the logout step ran and found no relay.
    int round = 0;
    std::string shardListTitle[2];
    bool relayedAtLogout = true;
    client.afterSteps = [&] {
        // Runs after every step; each round keeps only the first title seen while a list shows.
        // `round < 2` keeps the index inside the two-slot array.
        if (round < 2 && shardListTitle[round].empty() && shardListShowing())
            shardListTitle[round] = client.window().title();
    };
    client.enterWorld(u"tester", u"secret");
    // Once a relay is recorded, the shard sends game packet 0x53 with byte 0, which the next step
    // expects to bring up the closing notice.
    client.then("in the world, relayed", [] { return Connections().relayed != 0; },
                [&] { client.shard().send(Role::Game, {ServerPacket(0x53).u8(0).done()}); });
    client.then("the closing notice", [] { return messageShowing("You entered an incorrect password.  Closing..."); },
                [&] { client.type(u"\r"); });
    client.then("logged out", [] { return !g_bInGame && loginState().mainMenu != nullptr; }, [&] {
        // The relay state is read at the moment of logout, before the second login can set it
        // again.
        relayedAtLogout = Connections().relayed != 0;
        round = 1;
    });
    client.enterWorldAgain(u"secret");
    client.run(6000);

    // An empty stoppedAt() means every scripted step was reached; otherwise the run's log is
    // printed with the failure.
    ASSERT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_FALSE(relayedAtLogout);
    EXPECT_FALSE(shardListTitle[0].empty());
    // The first list's title must carry no " (" part, the form the world title uses for a
    // character, as in "Brindle (tester)".
    EXPECT_EQ(shardListTitle[0].find(" ("), std::string::npos) << shardListTitle[0];
    EXPECT_EQ(shardListTitle[1], shardListTitle[0]);
    EXPECT_TRUE(client.shard().failures().empty());
}

// The title over a login's character list names the account that logged in, and a character only
// once one of this login's is played: never one of the list of an earlier login, another account's.
TEST(ClientRelogin, TheTitleOverACharacterListNamesNoCharacterOfAnEarlierLogin)
{
    testsupport::ShardSettings settings;
    settings.serveAgain = true;
    settings.characters = {"Tessa"};
    e2e::ClientRun client(settings);
    int round = 0;
    std::string listTitle[2], worldTitle;
    client.afterSteps = [&] {
        // Records each round's character-list title once, the first time its character screen
        // exists.
        if (round < 2 && listTitle[round].empty() && loginState().characterScreen != nullptr)
            listTitle[round] = client.window().title();
    };
    client.enterWorld(u"tester", u"secret");
    client.then("in the world", [] { return g_bInGame; }, [&] {
        worldTitle = client.window().title();
        client.shard().send(Role::Game, {ServerPacket(0x53).u8(0).done()});
    });
    client.then("the closing notice", [] { return messageShowing("You entered an incorrect password.  Closing..."); },
                [&] { client.type(u"\r"); });
    client.then("logged out", [] { return !g_bInGame && loginState().mainMenu != nullptr; }, [&] {
        round = 1;
        // The shard's account and character list change before the second login, so any trace of
        // "tester" or "Tessa" in its title comes from the earlier login.
        client.shard().setAccount("second");
        client.shard().setCharacters({"Ann"});
    });
    client.enterWorldAgainAs(u"second", u"secret", "second account");
    client.run(8000);

    ASSERT_EQ(client.stoppedAt(), "") << client.log();
    // Worked titles: "tester ()" and "second ()" have empty parentheses while no character has
    // been played; only once in the world does the title read "Brindle (tester)".
    EXPECT_EQ(listTitle[0], "Tavorn Vevovo - tester ()");
    EXPECT_EQ(listTitle[1], "Tavorn Vevovo - second ()");
    EXPECT_EQ(worldTitle, "Tavorn Vevovo - Brindle (tester)");
    EXPECT_TRUE(client.shard().failures().empty());
}

// A character named on the creation screens and given up (Back through them, Escape at the list) is
// no character of the next login: another account's list is titled without it.
TEST(ClientRelogin, ACharacterNamedAndGivenUpIsNotInTheTitleOfTheNextLogin)
{
    testsupport::ShardSettings settings;
    settings.serveAgain = true;
    settings.characters = {"Tessa"};
    e2e::ClientRun client(settings);
    bool listedAgain = false;
    std::string nextListTitle;
    client.afterSteps = [&] {
        if (listedAgain && nextListTitle.empty() && loginState().characterScreen != nullptr)
            nextListTitle = client.window().title();
    };
    // Clicks 5 pixels inside the point 586,445. The city, creation and profession steps all go
    // back through this same point.
    const auto back = [&] { client.click(586 + 5, 445 + 5); };
    client.toCharacterList(u"tester", u"secret");
    client.then("the character list", [] { return loginState().characterScreen != nullptr; }, [&] {
        // Clicks the centre of every button child on the character screen whose art id is 5533.
        for (CGump* g = loginState().characterScreen->FirstChild(); g != nullptr; g = g->NextSibling())
            if (dynamic_cast<CButtonGump*>(g) != nullptr && g->artId == 5533) {
                const GumpRect rect = g->ScreenRect();
                client.click((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
            }
    });
    client.then("profession", [] { return loginState().profession != nullptr && loginState().profession->visible; }, [&] {
        client.click(480 + 20, 100 + 79 + 20);
        client.click(610 + 5, 445 + 5);
    });
    client.then("creation", [] { return loginState().creation != nullptr && loginState().creation->visible; },
                [&] { client.type(u"Rowan\r"); });
    client.then("city", [] { return loginState().city != nullptr; }, back);
    // Requires the city screen to be gone as well as creation visible, so the first Back is known
    // to have taken effect.
    client.then("creation again", [] { return loginState().city == nullptr && loginState().creation->visible; }, back);
    client.then("profession again", [] { return loginState().profession->visible; }, back);
    // The list counts as shown again only once the profession screen is destroyed. Escape on the
    // list then returns to the main menu.
    client.then("the list again", [] { return loginState().characterScreen->visible && loginState().profession == nullptr; },
                [&] { loginState().characterScreen->OnChildEscape(); });
    client.then("the main menu", [] { return loginState().characterScreen == nullptr && loginState().acctLogin != nullptr; },
                [&] {
                    // Set only here, so the title of the first login's list is never recorded as
                    // the next one.
                    listedAgain = true;
                    client.shard().setAccount("second");
                    client.shard().setCharacters({"Ann"});
                });
    client.enterWorldAgainAs(u"second", u"secret", "second account");
    client.run(8000);

    ASSERT_EQ(client.stoppedAt(), "") << client.log();
    // The next login's list must name only its account, with no trace of the name "Rowan" typed
    // and given up.
    EXPECT_EQ(nextListTitle, "Tavorn Vevovo - second ()");
    EXPECT_TRUE(client.shard().failures().empty());
}

} // namespace
