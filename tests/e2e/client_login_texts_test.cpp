/** @file The whole client on the sample install: every tool tip the login and creation screens ask for is a text of the sample's language data. */
#include "tests/e2e/client_harness.h"
#include "tests/e2e/world_points.h"

#include "client/core/app.h"
#include "client/core/unicode_string.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/toggle_control_gump.h"
#include "client/gumps/login/login_screens.h"
#include "client/gumps/login/login_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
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
    // Counts one screen per call, then walks every top-level gump from the manager's first one
    // along its siblings, so all windows shown at that moment are checked together under the given
    // screen name.
    void screen(const std::string& name)
    {
        ++screens;
        // Each top-level gump is handed to walk(), which recurses into its children; the screen
        // name only labels the problems found.
        for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
            walk(name, g);
    }

    // Each problem reads "screen: tool tip id ..." so a failed expectation lists every faulty tip
    // at once.
    std::vector<std::string> problems;
    int screens = 0;
    // Counts only tips whose text came out non-empty, so a screen whose ids find no texts adds
    // nothing here.
    int texts = 0;

private:
    void walk(const std::string& name, CGump* g)
    {
        // Returning here skips the whole subtree, so children of a hidden or closing gump are
        // never checked, even if they are visible themselves.
        if (g->visible == 0 || g->closing)
            return;
        // Only a gump whose override differs from kNoToolTipOverride must find a text; the others
        // may have an id with an empty text without a problem.
        const bool own = g->toolTipOverride != CGump::kNoToolTipOverride;
        // A negative id means the gump asks for no tip and nothing is checked for it, though its
        // children still are.
        const int id = g->GetToolTipId(0, 0);
        if (id >= 0) {
            const CUnicodeString* t = CGumpManager::GetGumpText(id);
            std::string text;
            // Each UTF-16 unit is narrowed to a char, which keeps ASCII text and digits as they
            // are; a null text or buffer leaves `text` empty.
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

// Same narrowing as in ToolTipCheck::walk, for one text; null in gives "".
std::string plainText(const CUnicodeString* t)
{
    std::string text;
    if (t != nullptr && t->GetStringBuffer() != nullptr)
        for (int i = 0; i < t->GetLength(); ++i)
            text.push_back(static_cast<char>(t->GetStringBuffer()[i]));
    return text;
}

TEST(ClientLoginTexts, SavePasswordIsOfferedAndWhenKzCfgKeepsNoPasswordTheBoxIsGreyAndItsTipSaysWhy)
{
    struct Case {
        const char* name;
        const char* addedLine;
        bool offered;
    };
    // Two runs: the first appends an empty line, so kz.cfg stays as the sample wrote it; the
    // second appends RememberAcctPW=off.
    for (const Case& c : {Case{"the sample's kz.cfg", "", true}, Case{"remembering off", "RememberAcctPW=off\r\n", false}}) {
        e2e::ClientRun client;
        // The line is appended after the constructor wrote the install and before run() starts the
        // client, so the client reads it at start; binary mode keeps the "\r\n" as written.
        std::ofstream(client.layout().install / "kz.cfg", std::ios::binary | std::ios::app) << c.addedLine;
        // The -1 values only stay when the step never ran, which the stoppedAt() assertion rules
        // out first.
        int disabled = -1, ticked = -1;
        std::string tip;
        std::vector<uint16_t> frame;
        // Waits more than five passes as well as for the login screen, so the state and frame are
        // read only after the menu has been up for several passes.
        client.then("main menu", [&] { return loginState().acctLogin != nullptr && client.passes() > 5; }, [&] {
            CToggleControlGump* box = loginState().acctLogin->savePassword;
            disabled = box->disabled;
            ticked = box->ticked;
            tip = plainText(CGumpManager::GetGumpText(box->GetToolTipId(0, 0)));
            // The frame is copied inside the step, while the menu is still the screen shown; it
            // must be 640 x 480 for the pixel reads below.
            frame = client.window().lastFrame();
        });
        client.run(200);
        ASSERT_EQ(client.stoppedAt(), "") << c.name << client.log();
        ASSERT_EQ(frame.size(), 640u * 480u) << c.name;
        // Offered: the box is enabled and ticked; with remembering off it is disabled and
        // unticked.
        EXPECT_EQ(disabled, c.offered ? 0 : 1) << c.name;
        EXPECT_EQ(ticked, c.offered ? 1 : 0) << c.name;
        // The two tip texts swap: "Keep the password" when offered, "Remember Password" when not.
        EXPECT_EQ(tip.find("Remember Password") != std::string::npos, !c.offered) << c.name << ": " << tip;
        EXPECT_EQ(tip.find("Keep the password") != std::string::npos, c.offered) << c.name << ": " << tip;
        if (c.offered)
            continue;
        // Disabled, the box is drawn in a faded grey and its label in grey ink.
        const auto channels = [&](int x, int y, int& r, int& g, int& b) {
            // Pixels are 16-bit values in rows of 640, so (x, y) is at y * 640 + x.
            const uint16_t p = frame[static_cast<size_t>(y) * 640 + static_cast<size_t>(x)];
            // Three 5-bit channels: 0x4210 gives r = 16, g = 16, b = 16, a mid grey; `>>` binds
            // tighter than `&`.
            r = p >> 10 & 31, g = p >> 5 & 31, b = p & 31;
        };
        std::vector<std::string> notGrey;
        const auto check = [&](int x, int y, bool grey) {
            int r = 0, g = 0, b = 0;
            channels(x, y, r, g, b);
            // Only the first four offending pixels are kept, so a wholly wrong area still gives a
            // short message.
            if (!grey && notGrey.size() < 4)
                notGrey.push_back(std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(r) + " " +
                                  std::to_string(g) + " " + std::to_string(b));
        };
        // The 16 x 16 box at (328, 417): every pixel must be grey, with equal channels between 10
        // and 24.
        for (int y = 417; y < 417 + 16; ++y)
            for (int x = 328; x < 328 + 16; ++x) {
                int r = 0, g = 0, b = 0;
                channels(x, y, r, g, b);
                check(x, y, r == g && g == b && r >= 10 && r <= 24);
            }
        int ink = 0;
        // The label's band, 90 x 16 from (348, 419): light pixels are skipped and only the darker
        // ones are taken as ink.
        for (int y = 419; y < 419 + 16; ++y)
            for (int x = 348; x < 348 + 90; ++x) {
                int r = 0, g = 0, b = 0;
                channels(x, y, r, g, b);
                // A channel sum of 45 or more (at most 93) counts as background, not ink.
                if (r + g + b >= 45)
                    continue;
                ++ink;
                check(x, y, r == g && g == b);
            }
        EXPECT_EQ(notGrey, std::vector<std::string>{});
        // More than 20 ink pixels shows the label was drawn at all, so an empty band cannot pass
        // the grey check.
        EXPECT_GT(ink, 20);
    }
}

TEST(ClientLoginTexts, EveryToolTipOfTheMainMenuTheShardListAndTheCharacterListIsAText)
{
    ToolTipCheck check;
    e2e::ClientRun client;
    client.then("main menu", [&] { return loginState().acctLogin != nullptr && client.passes() > 5; }, [&] {
        check.screen("main menu");
        // The password is typed first, then Tab moves to the account field, whose Enter sends the
        // login.
        client.type(u"secret\t");
        client.type(u"tester\r");
    });
    client.then("shard list", [&] { return client.shardRan("account-login") && openGump<CThalMapGump>() != nullptr; },
                [&] {
                    check.screen("shard list");
                    // Clicks at (228, 105) on the shard list.
                    client.click(150 + 74 + 4, 90 + 10 + 5);
                });
    client.then("character list", [] { return loginState().characterScreen != nullptr; },
                [&] { check.screen("character list"); });
    client.run(2000);

    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    // Exactly three screens: each step's check ran once.
    EXPECT_EQ(check.screens, 3);
    EXPECT_GT(check.texts, 15);
    EXPECT_EQ(check.problems, std::vector<std::string>{});
}

TEST(ClientLoginTexts, EveryToolTipOfTheCreationScreensIsAText)
{
    ToolTipCheck check;
    // An account without characters: the profession, the creation and the city screens.
    testsupport::ShardSettings settings;
    // With no characters the shard's account leads from the shard list to the profession screen
    // instead of the character list.
    settings.characters.clear();
    e2e::ClientRun client(settings);
    // The arrow is clicked at (615, 450) to leave the profession and creation screens.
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
        // The name is typed before the arrow, so the creation screen moves on to the city screen.
        client.type(u"Rowan");
        arrow();
    });
    // The city screen is only checked, never left; the run then ends with its steps done.
    client.then("city", [] { return loginState().city != nullptr; }, [&] { check.screen("city"); });
    client.run(2000);

    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_EQ(check.screens, 3);
    EXPECT_GT(check.texts, 10);
    EXPECT_EQ(check.problems, std::vector<std::string>{});
}

} // namespace
