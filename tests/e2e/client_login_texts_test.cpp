/** @file The whole client on the sample install: every tool tip the login and creation screens ask for is a text of the sample's language data. */
#include "tests/e2e/client_harness.h"
#include "tests/e2e/world_points.h"

#include "client/core/app.h"
#include "client/core/unicode_string.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/login/login_screens.h"
#include "client/gumps/login/login_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using e2e::openGump;

/**
 * What the shown windows' tool tips would read, checked: a window with an id of its own must find
 * a text; no text may be a stand-in with a number in it.
 */
class ToolTipCheck {
public:
    void screen(const std::string& name)
    {
        ++screens;
        for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
            walk(name, g);
    }

    std::vector<std::string> problems;
    int screens = 0;
    int texts = 0;

private:
    void walk(const std::string& name, CGump* g)
    {
        if (g->visible == 0 || g->closing)
            return;
        const bool own = g->toolTipOverride != CGump::kNoToolTipOverride;
        const int id = g->GetToolTipId(0, 0);
        if (id >= 0) {
            const CUnicodeString* t = CGumpManager::GetGumpText(id);
            std::string text;
            if (t != nullptr && t->GetStringBuffer() != nullptr)
                for (int i = 0; i < t->GetLength(); ++i)
                    text.push_back(static_cast<char>(t->GetStringBuffer()[i]));
            if (own && text.empty())
                problems.push_back(name + ": tool tip " + std::to_string(id) + " has no text");
            if (std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
                problems.push_back(name + ": tool tip " + std::to_string(id) + " reads '" + text + "'");
            texts += text.empty() ? 0 : 1;
        }
        for (CGump* c = g->FirstChild(); c != nullptr; c = c->NextSibling())
            walk(name, c);
    }
};

TEST(ClientLoginTexts, EveryToolTipOfTheMainMenuTheShardListAndTheCharacterListIsAText)
{
    ToolTipCheck check;
    e2e::ClientRun client;
    client.then("main menu", [&] { return loginState().acctLogin != nullptr && client.passes() > 5; }, [&] {
        check.screen("main menu");
        client.type(u"secret\t");
        client.type(u"tester\r");
    });
    client.then("shard list", [&] { return client.shardRan("account-login") && openGump<CThalMapGump>() != nullptr; },
                [&] {
                    check.screen("shard list");
                    client.click(150 + 74 + 4, 90 + 10 + 5);
                });
    client.then("character list", [] { return loginState().characterScreen != nullptr; },
                [&] { check.screen("character list"); });
    client.run(2000);

    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_EQ(check.screens, 3);
    EXPECT_GT(check.texts, 15);
    EXPECT_EQ(check.problems, std::vector<std::string>{});
}

TEST(ClientLoginTexts, EveryToolTipOfTheCreationScreensIsAText)
{
    ToolTipCheck check;
    // An account without characters: the profession, the creation and the city screens.
    testsupport::ShardSettings settings;
    settings.characters.clear();
    e2e::ClientRun client(settings);
    const auto arrow = [&] { client.click(610 + 5, 445 + 5); };
    client.then("main menu", [&] { return loginState().acctLogin != nullptr && client.passes() > 5; }, [&] {
        client.type(u"secret\t");
        client.type(u"tester\r");
    });
    client.then("shard list", [&] { return client.shardRan("account-login") && openGump<CThalMapGump>() != nullptr; },
                [&] { client.click(150 + 74 + 4, 90 + 10 + 5); });
    client.then("profession", [] { return loginState().profession != nullptr; }, [&] {
        check.screen("profession");
        client.click(480 + 20, 100 + 79 + 20); // Mage
        arrow();
    });
    client.then("creation", [] { return loginState().creation != nullptr; }, [&] {
        check.screen("creation");
        client.type(u"Rowan");
        arrow();
    });
    client.then("city", [] { return loginState().city != nullptr; }, [&] { check.screen("city"); });
    client.run(2000);

    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_EQ(check.screens, 3);
    EXPECT_GT(check.texts, 10);
    EXPECT_EQ(check.problems, std::vector<std::string>{});
}

} // namespace
