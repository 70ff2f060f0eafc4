/** @file The whole client on the sample install against the local shard's world: every window it can open draws every line of text readable, inside its field and clear of other lines and controls. */
#include "tests/e2e/client_harness.h"
#include "tests/e2e/world_points.h"
#include "tests/support/sample_world.h"
#include "tests/support/window_text_checks.h"

#include "client/core/app.h"
#include "client/gumps/framework/gump_factories.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/input_window.h"
#include "client/gumps/game/container_gump.h"
#include "client/gumps/game/fighting_gump.h"
#include "client/gumps/game/mobile_windows.h"
#include "client/gumps/game/options_gump.h"
#include "client/gumps/game/page_queue_gump.h"
#include "client/gumps/game/paperdoll_gump.h"
#include "client/gumps/game/party_gump.h"
#include "client/gumps/game/profile_gump.h"
#include "client/gumps/game/spellbook_gump.h"
#include "client/gumps/login/login_screens.h"
#include "client/gumps/login/login_state.h"
#include "client/net/packet_builders.h"
#include "client/net/packet_fields.h"
#include "client/net/server_sessions.h"
#include "client/render/graphic_manager.h"
#include "client/world/game_state.h"
#include "client/world/object_manager.h"
#include "client/world/world_objects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using e2e::openGump;

constexpr uint32_t kPlayer = 0x00000101, kOther = 0x00000202, kVendor = 0x00000303;
constexpr uint32_t kBackpack = 0x40000001, kCoins = 0x40000002, kGem = 0x40000006;
/** A window that no factory makes (a server's window, a screen, a menu). */
constexpr int kNoFactory = INT_MIN;

/**
 * Judges the lines of every frame the client presents, and keeps what it found (each window,
 * text and rule once) and which windows drew text.
 */
class TextWatch {
public:
    explicit TextWatch(e2e::ClientRun& client)
    {
        client.afterPresent() = [this] { judge.afterPresent(recorder_.lines); };
    }

    testsupport::WindowTextJudge judge;
    std::map<std::string, std::string>& problems = judge.problems;

private:
    testsupport::LineRecorder recorder_;
};

/** One problem a line, for the failure message. */
std::string listed(const std::map<std::string, std::string>& problems)
{
    std::string out;
    for (const auto& [key, problem] : problems)
        out += "\n  " + problem;
    return out;
}

bool isWindow(const CGump* g)
{
    return !g->closing && g->IsBarkGump() == 0;
}

std::set<CGump*> topWindows(bool withBarks = false)
{
    std::set<CGump*> out;
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (isWindow(g) || (withBarks && !g->closing))
            out.insert(g);
    return out;
}

CObj* object(uint32_t serial)
{
    return CObjectManager::FindObject(serial);
}

/**
 * One window of the sample as the player opens it: the first act opens it, each further act
 * (a page) follows a few frames later; `kind` is the factory id it stands for.
 */
struct WindowCase {
    std::string name;
    int kind;
    std::vector<std::function<void(e2e::ClientRun&)>> acts;
    /** The window draws text (a radar draws none). */
    bool text = true;
    /** What the first act waits for, when not a new window (an invitation). */
    std::function<bool()> answered = {};
    /** It shows text over the world (speech, a name, a notice) instead of a window. */
    bool overWorld = false;
};

/** A point of the game area over an object without a serial (a static or the land) that has a name. */
e2e::Point onNamedTile()
{
    int left = 0, top = 0;
    GraphicManager::GetGameAreaCorner(left, top);
    const int width = GraphicManager::GetPlayWidth(), height = GraphicManager::GetPlayHeight();
    for (int y = height / 4; y < height * 3 / 4; y += 3)
        for (int x = width / 4; x < width * 3 / 4; x += 3)
            if (CObj* hit = CObjectManager::GetObjAtScreenLoc(x, y);
                hit != nullptr && hit->GetSerial() == 0 && hit->GetTileName() != nullptr && hit->GetTileName()[0] != 0)
                return {left + x, top + y};
    return {};
}

std::vector<WindowCase> worldCases()
{
    const auto open = [](CObj* (*what)(), int id, int containerFlag = 0) {
        return [what, id, containerFlag](e2e::ClientRun&) { CGumpManager::OpenGump(what(), id, nullptr, containerFlag, 0); };
    };
    const auto showStatus = [](uint32_t serial) {
        return [serial](e2e::ClientRun&) {
            if (auto* m = dynamic_cast<CMobile*>(object(serial)))
                ShowStatusBarOf(*m);
        };
    };
    // An item of the backpack used once the backpack is open.
    const auto usedInPack = [](uint32_t serial) {
        return std::vector<std::function<void(e2e::ClientRun&)>>{
            [](e2e::ClientRun&) { CObjectManager::DoubleClick(object(kBackpack)); },
            [serial](e2e::ClientRun&) { CObjectManager::DoubleClick(object(serial)); }};
    };
    const auto say = [](std::u16string words) { return [words](e2e::ClientRun& c) { c.type(words + u"\r"); }; };
    std::vector<WindowCase> cases = {
        // The backpack as the shard opens it, and the item properties window a click on the gem in it shows.
        {"backpack", CGumpManager::kContainerFactory,
         {[](e2e::ClientRun&) { CObjectManager::DoubleClick(object(kBackpack)); },
          [](e2e::ClientRun& c) {
              if (auto* pack = openGump<CContainerGump>()) {
                  const e2e::Point gem = e2e::onItemInGump(*pack, kGem);
                  c.click(gem.x, gem.y);
              }
          }}},
        {"journal", 7, {open([]() -> CObj* { return nullptr; }, 7)}},
        // A status bar by its id, then asked for its statistics as the player's double click asks.
        {"own status", 8, {open([] { return object(kPlayer); }, 8), showStatus(kPlayer)}},
        {"other's status", 8, {open([] { return object(kOther); }, 8), showStatus(kOther)}},
        {"paperdoll", 10, {open([] { return object(kPlayer); }, 10)}},
        {"shop", 48, {say(u"buy")}},
        {"sale", 48, {say(u"sell")}},
        // The coins lifted out of the open backpack ask how many.
        {"stack amount", 49,
         {[](e2e::ClientRun&) { CObjectManager::DoubleClick(object(kBackpack)); },
          [](e2e::ClientRun& c) {
              if (auto* pack = openGump<CContainerGump>()) {
                  const e2e::Point coins = e2e::onItemInGump(*pack, kCoins);
                  c.leftDown(coins.x, coins.y);
                  c.moveTo(coins.x + 8, coins.y + 8);
              }
          }}},
        {"radar", 5010, {open([]() -> CObj* { return nullptr; }, 5010)}, false},
        {"large radar", 5011, {open([]() -> CObj* { return nullptr; }, 5010), open([]() -> CObj* { return nullptr; }, 5010)}, false},
        // Its index, then the first pair of spell pages.
        {"spellbook", 0xFFFF,
         [usedInPack] {
             auto acts = usedInPack(testsupport::kShardSpellbook);
             acts.push_back([](e2e::ClientRun&) {
                 if (auto* book = openGump<CSpellbookGump>())
                     book->ShowPage(CSpellbookGump::kIndexPages + 1);
             });
             return acts;
         }()},
        {"object picker", kNoFactory, {say(u"pick")}},
        {"string picker", kNoFactory, {say(u"choose")}},
        {"text query", kNoFactory, {say(u"ask")}},
        {"number query", kNoFactory, {say(u"ask number")}},
        {"help menu", kNoFactory, {[](e2e::ClientRun&) { SendHelpRequest(); }}},
        // A call of the other character, and the command menu on it.
        {"page call", kNoFactory, {say(u"page"), [](e2e::ClientRun&) { OpenPageCommandMenu(); }}},
        // The menu of the shards the player is connected to.
        {"shard menu", kNoFactory, {[](e2e::ClientRun&) { SwitchServerSession(-1); }}},
        {"board", kNoFactory, {[](e2e::ClientRun&) { CObjectManager::DoubleClick(object(testsupport::kShardBoard)); }}},
        {"writable book", kNoFactory, usedInPack(testsupport::kShardWritableBook)},
        {"book of tales", kNoFactory, usedInPack(testsupport::kShardTalesBook)},
        {"course map", kNoFactory, {[](e2e::ClientRun&) { CObjectManager::DoubleClick(object(testsupport::kShardMap)); }}, false},
        {"party manifest", kNoFactory, {[](e2e::ClientRun&) { OpenPartyGump(); }}},
        // The player's own profile as the paperdoll's scroll asks for it, clicked and typed into.
        {"profile", kNoFactory,
         {[](e2e::ClientRun&) {
              uint8_t packet[16];
              BuildProfileRequestPacket(packet, kPlayer);
              gamepackets::sendBuilt(packet);
          },
          [](e2e::ClientRun& c) {
              if (auto* profile = openGump<CProfileGump>())  // a top window: its place is on the screen
                  c.click(profile->x + profile->width / 2, profile->y + profile->height / 2);
          },
          [](e2e::ClientRun& c) { c.type(u"Hello there"); }}},
        // Its captions are art of the sample: it draws no text.
        {"fighting style", kNoFactory, {[](e2e::ClientRun&) { OpenFightingStyleGump(100, 100, false); }}, false},
    };
    // The paperdoll's buttons: each opens a window of its own (or the shard's answer).
    for (const auto& [name, button] : std::vector<std::pair<std::string, int>>{{"skills", CPaperdollGump::kSkills},
                                                                           {"chat", CPaperdollGump::kChat},
                                                                           {"log-out question", CPaperdollGump::kQuit}})
        cases.push_back({name, kNoFactory,
                         {open([] { return object(kPlayer); }, 10), [button = button](e2e::ClientRun&) {
                              if (auto* doll = openGump<CPaperdollGump>())
                                  doll->HandleButtonPress(button);
                          }}});
    // Every page of the options window.
    WindowCase options{"options", 5000, {open([]() -> CObj* { return nullptr; }, 5000)}};
    for (int tab = 1; tab < OptionsGump::kTabs; ++tab)
        options.acts.push_back([tab](e2e::ClientRun&) {
            if (auto* o = openGump<OptionsGump>())
                o->SetTab(tab);
        });
    cases.push_back(options);
    // Text over the world: the player's speech and the other's answer, the other's name asked
    // for with a click, a notice of the client's own, the name of a clicked tile.
    const auto clickAt = [](e2e::Point (*where)()) {
        return [where](e2e::ClientRun& c) {
            const e2e::Point p = where();
            c.click(p.x, p.y);
        };
    };
    cases.push_back({"speech", kNoFactory, {say(u"hello there")}, true, {}, true});
    cases.push_back({"clicked name", kNoFactory, {clickAt([] { return e2e::onWorldObject(kOther, true); })}, true, {}, true});
    cases.push_back({"notice", kNoFactory, {say(u"/hello")}, true, {}, true});
    cases.push_back({"tile name", kNoFactory, {clickAt(onNamedTile)}, true, {}, true});
    // Last, as the party stays: the other character's invitation, its member bar, the party chat
    // with a line of the party, and the journal with the party's lines.
    cases.push_back({"party", kNoFactory,
                     {say(u"invite"), say(u"/accept"), say(u"/hello"), open([]() -> CObj* { return nullptr; }, 7)}, true,
                     [] { return Game().party.invitationPending; }});
    return cases;
}

/**
 * Opens every window of the sample world at the game size kz.cfg names: each window kind the client
 * makes by id has a case, each case opens at least one window that draws text, and none of their
 * lines breaks a rule. The main window is never smaller than the game size (its least size), so
 * the row of a size is also the smallest window of that size.
 */
void expectEveryWorldWindowReadable(int playWidth, int playHeight)
{
    testsupport::ShardSettings settings;
    testsupport::AddSampleWorld(settings);
    e2e::ClientRun client(settings);
    std::ofstream(client.layout().install / "kz.cfg", std::ios::binary | std::ios::app)
        << "GamePlayWindowSize=" << playWidth << "x" << playHeight << "\r\n";
    TextWatch watch(client);
    std::string area;
    const std::vector<WindowCase> cases = worldCases();
    std::vector<std::string> silent;
    std::string covered;
    std::set<int> kindsSeen;
    client.enterWorld(u"tester", u"secret");
    int waited = 0;
    client.then("settled", [&] { return ++waited > 30; }, [&] {
        for (const int id : RegisteredGumpIds())
            kindsSeen.insert(id);
        const GumpRect game = CGumpManager::GameArea();
        area = std::to_string(game.right - game.left) + "x" + std::to_string(game.bottom - game.top);
        CGumpManager::CloseAllClosableGumps();
    });
    std::set<CGump*> before;
    std::set<CGump*> opened;
    for (const WindowCase& w : cases) {
        for (size_t k = 0; k < w.acts.size(); ++k) {
            client.then(w.name + " " + std::to_string(k), [&, k] {
                if (k == 0) {
                    before = topWindows(true);
                    watch.judge.withText.clear();
                }
                return true;
            }, [&, k] { w.acts[k](client); });
            client.then(w.name + " shown " + std::to_string(k), [&, k] {
                if (k == 0 && w.answered)
                    return w.answered();
                for (CGump* g : topWindows(w.overWorld))
                    if (before.count(g) == 0)
                        return true;
                return false;
            }, [&] { waited = 0; });
            client.then(w.name + " drawn " + std::to_string(k), [&] { return ++waited > 25; });
        }
        client.then(w.name + " closed", [] { return true; }, [&] {
            bool text = false;
            std::string shown;
            for (CGump* g : topWindows(true))
                if (before.count(g) == 0) {
                    text = text || watch.judge.withText.count(g) != 0;
                    shown += " " + testsupport::WindowName(g);
                }
            // Closing one may close others (a shop takes its bill along).
            for (bool more = true; more;) {
                more = false;
                for (CGump* g : topWindows())
                    if (before.count(g) == 0) {
                        CGumpManager::DestroyGump(g);
                        more = true;
                        break;
                    }
            }
            if (text != w.text)
                silent.push_back(w.name + ":" + shown);
            covered += "\n  " + w.name + ":" + shown;
        });
    }
    client.run(6000);

    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_EQ(area, std::to_string(playWidth) + "x" + std::to_string(playHeight)) << "the game area the windows opened over";
    std::cout << "The windows of each case:" << covered << "\n";
    std::vector<int> missing;
    for (const int id : kindsSeen)
        if (std::none_of(cases.begin(), cases.end(), [id](const WindowCase& w) { return w.kind == id; }))
            missing.push_back(id);
    EXPECT_EQ(missing, std::vector<int>{}) << "window kinds the client makes by id without a sample case";
    EXPECT_FALSE(kindsSeen.empty());
    EXPECT_EQ(silent, std::vector<std::string>{}) << "cases that showed no text (or text where none was expected)";
    EXPECT_TRUE(watch.problems.empty()) << watch.problems.size() << " unreadable lines:" << listed(watch.problems);
}

TEST(ClientWindowTexts, EveryWindowOfTheSampleWorldIsReadableAt640By480)
{
    expectEveryWorldWindowReadable(640, 480);
}

TEST(ClientWindowTexts, EveryWindowOfTheSampleWorldIsReadableAt800By600)
{
    expectEveryWorldWindowReadable(800, 600);
}

// The login screens and the creation screens of an account without characters.
TEST(ClientWindowTexts, EveryLoginAndCreationScreenIsReadable)
{
    testsupport::ShardSettings settings;
    settings.characters.clear();
    e2e::ClientRun client(settings);
    TextWatch watch(client);
    const auto arrow = [&] { client.click(610 + 5, 445 + 5); };
    int screens = 0;
    client.then("main menu", [&] { return loginState().acctLogin != nullptr && client.passes() > 5; }, [&] {
        ++screens;
        client.type(u"secret\t");
        client.type(u"tester\r");
    });
    int waited = 0;
    // The first shard's row with the pointer over it, then chosen.
    client.then("shard list", [&] { return client.shardRan("account-login") && openGump<CThalMapGump>() != nullptr; },
                [&] {
                    ++screens;
                    client.moveTo(150 + 74 + 4, 90 + 10 + 5);
                });
    client.then("shard hovered", [&] { return ++waited > 4; }, [&] {
        waited = 0;
        client.click(150 + 74 + 4, 90 + 10 + 5);
    });
    client.then("profession", [&] { return loginState().profession != nullptr && ++waited > 4; }, [&] {
        ++screens;
        waited = 0;
        client.click(480 + 20, 100 + 79 + 20); // Mage
        arrow();
    });
    client.then("creation", [&] { return loginState().creation != nullptr && ++waited > 4; }, [&] {
        ++screens;
        waited = 0;
        client.type(u"Rowan");
        arrow();
    });
    client.then("city", [&] { return loginState().city != nullptr && ++waited > 4; }, [&] { ++screens; });
    client.run(3000);

    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_EQ(screens, 5);
    EXPECT_TRUE(watch.problems.empty()) << watch.problems.size() << " unreadable lines:" << listed(watch.problems);
}

} // namespace
