/** @file The whole client against the scripted shard with the mobile windows: the paperdoll opened by a double click on the player, a cloak dragged from the backpack onto it and worn. */
#include "tests/e2e/client_harness.h"
#include "tests/e2e/world_points.h"

#include "client/core/app.h"
#include "client/gumps/framework/desktop.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/list_box.h"
#include "client/gumps/login/login_flow.h"
#include "client/gumps/login/login_state.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/gumps/game/container_gump.h"
#include "client/gumps/game/drag_gump.h"
#include "client/gumps/game/paperdoll_gump.h"
#include "client/gumps/game/party_gump.h"
#include "client/gumps/framework/button_gump.h"
#include "client/gumps/framework/input_control.h"
#include "client/world/game_state.h"
#include "client/gumps/game/status_gump.h"
#include "client/gumps/game/target_marker_gump.h"
#include "client/render/draw_grid.h"
#include "client/render/graphic_manager.h"
#include "client/world/object_manager.h"
#include "client/world/world_objects.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace {

using e2e::Point;
using e2e::openGump;
using e2e::onItemInGump;
using e2e::onWorldObject;

// Serial of the player's backpack; the tests double-click it to open its window, and inPack checks
// items against it as their container.
constexpr uint32_t kBackpack = 0x40000001;

// A double click is two clicks at one point with no step run between them.
void doubleClick(e2e::ClientRun& client, Point p)
{
    client.click(p.x, p.y);
    client.click(p.x, p.y);
}

// Each step given to then has a name, a condition and an optional action; the action runs once the
// condition holds, and stoppedAt returns an empty string only when the run ends with every step
// done. This test wears a cloak, forms and ends a party from the paperdoll's scroll, and hands the
// mailbag's greeting card to the other character.
TEST(ClientMobileWindows, ThePaperdollOpensOnTheSelfTakesACloakAndItsScrollFormsAParty)
{
    testsupport::ShardSettings settings;
    settings.objects = testsupport::DefaultShardObjects(settings);
    testsupport::AddMobileWindowExtras(settings);
    e2e::ClientRun client(settings);
    // The settle condition counts its own calls: ++settled > 30 first holds on the 31st call,
    // which gives the world that many checks before any click.
    int settled = 0;
    // The lift point is kept across steps; 629 sets it to the mailbag, 92 and 16 pixels into the
    // paperdoll.
    Point press;

    client.enterWorld(u"tester", u"secret");
    client.then("settled", [&] { return ++settled > 30; }, [&] { doubleClick(client, onWorldObject(settings.playerSerial, true)); });
    client.then("paperdoll open", [] { return openGump<CPaperdollGump>() != nullptr; }, [&] {
        doubleClick(client, onWorldObject(kBackpack, true));
    });
    client.then("backpack open", [] { return openGump<CContainerGump>() != nullptr; }, [&] {
        // The press starts on the cloak inside the backpack's window; after the button goes down,
        // a move of 8 pixels turns the press into a drag.
        press = onItemInGump(*openGump<CContainerGump>(), testsupport::kShardCloak);
        client.moveTo(press.x, press.y);
        client.leftDown(press.x, press.y);
        client.moveTo(press.x + 8, press.y);
    });
    // The lift must show on both sides: the shard records the cloak as lifted, and the client has
    // a drag gump on the pointer.
    client.then("cloak on the pointer", [&] { return client.shard().lifted() == testsupport::kShardCloak && CDragGump::Current(); },
                [&] {
                    const CPaperdollGump* doll = openGump<CPaperdollGump>();
                    // The drop point is in paperdoll coordinates. The second move, one pixel on,
                    // gives the paperdoll a move that starts over it.
                    const int x = doll->x + 90, y = doll->y + 205;
                    client.moveTo(x, y);
                    client.moveTo(x + 1, y);
                });
    // The drag only previews layer 20 while the pointer is over the paperdoll, so the release
    // waits for that preview.
    client.then("previewed", [] { return CDragGump::Current() != nullptr && CDragGump::Current()->highlightedLayer == 20; },
                [&] {
                    const CPaperdollGump* doll = openGump<CPaperdollGump>();
                    // The release happens at the last point the pointer moved to, x + 91.
                    client.leftUp(doll->x + 91, doll->y + 205);
                });
    client.then("worn", [] {
        const CPlayerMobile* player = World().player;
        // The cloak counts as worn only when the client's own player holds that serial in layer
        // 20, not when the shard alone says so.
        return player->layers[20] != nullptr && player->layers[20]->GetSerial() == testsupport::kShardCloak;
    }, [&] {
        // The party scroll of the paperdoll opens the party window.
        CPaperdollGump* doll = openGump<CPaperdollGump>();
        // The paperdoll is raised first, so the double click on its scroll goes to it and not to a
        // window opened over it.
        doll->BringToFront(false);
        doubleClick(client, {doll->x + 37 + 7, doll->y + 196 + 14});
    });
    // Button offsets are relative to the party window, so the click adds the window's position and
    // lands 3 pixels inside the button's top-left corner.
    const auto pressButton = [&](int id) {
        const PartyGump* party = FindPartyGump();
        const CButtonGump* b = party->button(id);
        client.click(party->x + b->x + 3, party->y + b->y + 3);
    };
    client.then("party window", [] { return FindPartyGump() != nullptr; }, [&] { pressButton(PartyGump::kLeave); });
    // Not in a party yet: leaving says so, and there is no add button; the typed /add asks the shard, which asks whom.
    client.then("not in a party", [] { return FindPartyGump()->button(PartyGump::kAdd) == nullptr; },
                [&] { client.type(u"/add\r"); });
    // The typed /add only counts once the shard has asked for a target and the client has turned
    // clicks into target answers.
    client.then("whom to add", [] { return Game().target.answersClicks; }, [&] {
        // The window stands over the world: moved aside (as its drag would) to click the other character.
        FindPartyGump()->x = 520;
        const Point other = onWorldObject(0x00000202, true);
        client.click(other.x, other.y);
    });
    client.then("party formed", [] {
        const PartyGump* party = FindPartyGump();
        // A formed party needs all of these: the member, the leader flag, a kick button for the
        // first member (kKick + 1), and the member's status bar drawn as a party bar.
        return Game().party.find(0x00000202) != nullptr && Game().party.leader && party != nullptr &&
               party->button(PartyGump::kKick + 1) != nullptr && FindStatusBar(0x00000202) != nullptr &&
               FindStatusBar(0x00000202)->partyBar();
    }, [&] { pressButton(PartyGump::kLeave); });
    // Leaving must both drop the member and close the status bar the party opened.
    client.then("party over", [] { return Game().party.find(0x00000202) == nullptr && FindStatusBar(0x00000202) == nullptr; },
                [&] {
                    // The mailbag at the paperdoll's top comes off as the greeting card.
                    CPaperdollGump* doll = openGump<CPaperdollGump>();
                    doll->BringToFront(false);
                    press = {doll->x + 80 + 12, doll->y + 4 + 12};
                    client.moveTo(press.x, press.y);
                    client.leftDown(press.x, press.y);
                    client.moveTo(press.x + 8, press.y);
                });
    client.then("card on the pointer", [] { return CDragGump::Current() != nullptr && CDragGump::Current()->greetingCard; },
                [&] {
                    const Point other = onWorldObject(0x00000202, true);
                    client.moveTo(other.x, other.y);
                    client.leftUp(other.x, other.y);
                });
    client.then("card given", [&] {
        // The card counts as given only when the shard has received this exact packet and the drag
        // has ended; any other packet leaves the step waiting.
        for (const auto& [role, packet] : client.shard().received())
            if (packet == testsupport::Bytes{0xBB, 0, 0, 2, 2, 0, 0, 2, 2})
                return CDragGump::Current() == nullptr;
        return false;
    });
    // The run stops after 5000 frames at most; stoppedAt then names the step still waiting.
    client.run(5000);

    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    // Googletest evaluates the streamed message only when the check fails, so front() is called
    // only on a list that has entries.
    EXPECT_TRUE(client.shard().failures().empty()) << client.shard().failures().front();
}

// What the player wears is the player's own: the cloak put on comes off the paperdoll into the
// backpack, and so does the shirt the player started in; the hair stays.
TEST(ClientMobileWindows, AWornCloakAndTheShirtComeOffThePaperdollIntoTheBackpack)
{
    testsupport::ShardSettings settings;
    settings.objects = testsupport::DefaultShardObjects(settings);
    testsupport::AddMobileWindowExtras(settings);
    e2e::ClientRun client(settings);
    int settled = 0;
    Point press, target;
    // Scans every layer slot of the client's player, skipping empty slots, for an item with this
    // serial.
    const auto wearing = [](uint32_t serial) {
        for (const CObj* worn : World().player->layers)
            if (worn != nullptr && worn->GetSerial() == serial)
                return true;
        return false;
    };
    // A lift is a press on the item followed by an 8-pixel move, which starts the drag.
    const auto lift = [&](Point from) {
        client.moveTo(from.x, from.y);
        client.leftDown(from.x, from.y);
        client.moveTo(from.x + 8, from.y);
    };
    // Lifted: carried over the target, and let go there once the pointer has been seen over it.
    const auto carry = [&](const std::string& what, uint32_t serial, std::function<Point()> to) {
        // serial and to are captured by value because both are carry's parameters and are gone by
        // the time the step runs; client and target live for the whole test.
        client.then(what + " lifted", [&, serial] { return client.shard().lifted() == serial && CDragGump::Current(); },
                    [&, to] {
                        target = to();
                        client.moveTo(target.x, target.y);
                        client.moveTo(target.x + 1, target.y);
                    });
        // A few frames over the target before the release, as a hand would.
        client.then(what + " carried", [frames = 0]() mutable { return ++frames > 5; },
                    [&] { client.leftUp(target.x + 1, target.y); });
    };
    // The point is worked out each time it is called, so it follows the paperdoll wherever it
    // stands at that moment.
    const auto dollPoint = [](int dx, int dy) {
        const CPaperdollGump* doll = openGump<CPaperdollGump>();
        return Point{doll->x + dx, doll->y + dy};
    };
    // A point of the paperdoll where a layer shows on top.
    const auto layerPoint = [](int layer) {
        // Checks every second pixel, row by row from the top, and returns the first point where
        // the layer is drawn on top; returns (-1, -1) when the layer shows nowhere.
        const CPaperdollGump* doll = openGump<CPaperdollGump>();
        for (int y = 0; y < doll->height; y += 2)
            for (int x = 0; x < doll->width; x += 2)
                if (doll->GetLayerAt(x, y, false) == layer)
                    return Point{doll->x + x, doll->y + y};
        return Point{-1, -1};
    };
    const auto packPoint = [] {
        const CContainerGump* pack = openGump<CContainerGump>();
        return Point{pack->x + 60, pack->y + 70};
    };
    // An item is in the pack only when all three hold: the shard files it under the backpack, the
    // client's player no longer wears it, and no drag remains.
    const auto inPack = [&](uint32_t serial) {
        const testsupport::ScriptedShard::Item* it = client.shard().item(serial);
        return it != nullptr && it->container == kBackpack && !wearing(serial) && CDragGump::Current() == nullptr;
    };

    client.enterWorld(u"tester", u"secret");
    client.then("settled", [&] { return ++settled > 30; }, [&] { doubleClick(client, onWorldObject(settings.playerSerial, true)); });
    client.then("paperdoll open", [] { return openGump<CPaperdollGump>() != nullptr; }, [&] {
        doubleClick(client, onWorldObject(kBackpack, true));
    });
    client.then("backpack open", [] { return openGump<CContainerGump>() != nullptr; }, [&] {
        lift(onItemInGump(*openGump<CContainerGump>(), testsupport::kShardCloak));
    });
    carry("cloak", testsupport::kShardCloak, [&] { return dollPoint(90, 205); });
    client.then("cloak worn", [&] { return wearing(testsupport::kShardCloak) && CDragGump::Current() == nullptr; },
                [&] { lift(layerPoint(20)); });
    carry("cloak off", testsupport::kShardCloak, packPoint);
    client.then("cloak in the pack", [&] { return inPack(testsupport::kShardCloak); },
                [&] { lift(layerPoint(5)); });
    carry("shirt", testsupport::ScriptedShard::kPlayerShirt, packPoint);
    bool hairStays = false;
    client.then("shirt in the pack", [&] { return inPack(testsupport::ScriptedShard::kPlayerShirt); },
                [&] { hairStays = wearing(testsupport::ScriptedShard::kPlayerHair); });
    client.run(3000);

    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_TRUE(hairStays);
    EXPECT_TRUE(client.shard().failures().empty()) << client.shard().failures().front();
}

// One record of the player answers every status: the shop's, a purchase's and the sheet's own
// request agree, so no stat "changes" and the gold is the shard's.
TEST(ClientMobileWindows, EveryStatusAnswerOfTheShardSaysTheSameOfThePlayer)
{
    testsupport::ShardSettings settings;
    settings.objects = testsupport::DefaultShardObjects(settings);
    testsupport::AddMobileWindowExtras(settings);
    testsupport::AddShardVendor(settings);
    e2e::ClientRun client(settings);
    int settled = 0;
    // Counts the status requests already sent, so the next condition sees only a new one.
    size_t asked = 0;
    std::vector<StatusBlock> seen;
    const auto playerStatus = [&] {
        return Game().status.serial == settings.playerSerial && Game().status.name[0] != 0;
    };

    client.enterWorld(u"tester", u"secret");
    client.then("settled", [&] { return ++settled > 30; }, [&] {
        asked = client.sentOnGame(0x34).size();
        // The status is cleared first, so playerStatus holds only after a fresh answer fills in
        // the player's serial and a name.
        Game().status = {};
        desktopHost().SendStatusRequest(4, settings.playerSerial);
    });
    client.then("status answered", [&] { return client.sentOnGame(0x34).size() > asked && playerStatus(); }, [&] {
        seen.push_back(Game().status);
        Game().status = {};
        // Clearing the status again means the shop step waits for the shop's own answer, not the
        // one already read.
        client.type(u"buy\r");
    });
    int32_t strength = -1;
    client.then("shop status", [&] { return playerStatus(); }, [&] {
        seen.push_back(Game().status);
        // The player object's strength is read at the same moment, so it can be compared with what
        // the status said.
        strength = World().player->strength;
    });
    client.run(3000);

    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    ASSERT_EQ(seen.size(), 2u);
    // Two answers from different requests must agree field for field.
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0].gold, 500u);
    EXPECT_EQ(strength, seen[0].strength);
    EXPECT_TRUE(client.shard().failures().empty()) << client.shard().failures().front();
}

// The other character may be renamed as a pet; once it is a party member its bar shows its name,
// with no name field over the bars and the quick-cast buttons.
TEST(ClientMobileWindows, APartyMembersBarShowsItsNameWithoutANameField)
{
    testsupport::ShardSettings settings;
    settings.objects = testsupport::DefaultShardObjects(settings);
    testsupport::AddMobileWindowExtras(settings);
    testsupport::AddRenamableMobile(settings);
    e2e::ClientRun client(settings);
    // The two steps share one counter. If the request is seen at once, short-circuit evaluation
    // never increments waited, and drawn then takes 91 checks; if the wait times out at 61, drawn
    // needs about 30 more.
    int settled = 0, waited = 0;
    size_t asked = 0;

    client.enterWorld(u"tester", u"secret");
    client.then("settled", [&] { return ++settled > 30; }, [&] { client.type(u"invite\r"); });
    client.then("invited", [] { return Game().party.invitationPending; }, [&] { client.type(u"/accept\r"); });
    client.then("member bar", [] {
        const CStatusGump* bar = FindStatusBar(0x00000202);
        return Game().party.find(0x00000202) != nullptr && bar != nullptr && bar->partyBar();
    }, [&] { asked = client.sentOnGame(0x34).size(); });
    // The bar asks for the member's status; the answer has come once the world has run a while after.
    client.then("status answered", [&] { return client.sentOnGame(0x34).size() > asked || ++waited > 60; });
    std::string name;
    bool nameField = true;
    client.then("drawn", [&] { return ++waited > 90; }, [&] {
        const CStatusGump* bar = FindStatusBar(0x00000202);
        // A missing bar gives an empty name and nameField true, so both checks below fail.
        name = bar != nullptr ? bar->mobileName : "";
        nameField = bar == nullptr || bar->renameField() != nullptr;
    });
    client.run(3000);

    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_EQ(name, "Bram");
    EXPECT_FALSE(nameField);
    EXPECT_TRUE(client.shard().failures().empty()) << client.shard().failures().front();
}

TEST(ClientMobileWindows, AStatusBarIsDraggedOffTheOtherCharacterAndThePointerArrowAnswers)
{
    testsupport::ShardSettings settings;
    settings.objects = testsupport::DefaultShardObjects(settings);
    testsupport::AddMobileWindowExtras(settings);
    testsupport::AddRenamableMobile(settings);
    constexpr uint32_t kOther = 0x00000202;
    e2e::ClientRun client(settings);
    int settled = 0;
    Point press;

    client.enterWorld(u"tester", u"secret");
    client.then("settled", [&] { return ++settled > 30; }, [&] {
        // Pressing on the other character and moving 8 pixels diagonally pulls a status bar off
        // it.
        press = onWorldObject(kOther, true);
        client.moveTo(press.x, press.y);
        client.leftDown(press.x, press.y);
        client.moveTo(press.x + 8, press.y + 8);
    });
    // The bar exists as soon as it is being dragged, before the release.
    client.then("bar on the pointer", [&] { return FindStatusBar(kOther) != nullptr; }, [&] {
        client.moveTo(press.x + 60, press.y + 80);
        client.leftUp(press.x + 60, press.y + 80);
    });
    client.then("bar filled", [&] {
        const CStatusGump* bar = FindStatusBar(kOther);
        // The bar counts as filled when it has the name and a first maximum of 40 from the shard,
        // and the mouse no longer holds it.
        return bar != nullptr && bar->mobileName == "Bram" && bar->maximum[0] == 40 && MouseManager::Capture() != bar;
    }, [&] {
        const CStatusGump* bar = FindStatusBar(kOther);
        client.moveTo(bar->x + 100, bar->y + 40);
    });
    // The pointer over the bar marks its mobile in the world.
    client.then("mobile marked", [&] { return World().player->highlightedStatus == kOther; }, [&] {
        // The shard lets the player rename it: the bar's name field, then a new name.
        const CStatusGump* bar = FindStatusBar(kOther);
        // The click goes 113 and 18 pixels into the bar, where the name field is expected to take
        // focus.
        client.click(bar->x + 13 + 100, bar->y + 12 + 6);
    });
    client.then("name field focused", [&] {
        const CStatusGump* bar = FindStatusBar(kOther);
        return bar->renameField() != nullptr && CGumpManager::Focus() == bar->renameField();
    }, [&] { client.type(u"\b\b\b\bRex\r"); });
    client.then("renamed", [&] {
        // Enter must both rename and release the focus.
        return FindStatusBar(kOther)->mobileName == "Rex" && CGumpManager::Focus() == nullptr;
    }, [&] { client.type(u"point\r"); });
    client.then("arrow shown", [] { return PointerGump() != nullptr; }, [&] {
        const CPointerGump* arrow = PointerGump();
        client.click(arrow->x + arrow->width / 2, arrow->y + arrow->height / 2);
    });
    client.then("arrow answered", [&] {
        // Waits for a six-byte packet that starts with 0xBF and has 7 and 0 as its last two bytes.
        for (const auto& [role, packet] : client.shard().received())
            if (packet.size() == 6 && packet[0] == 0xBF && packet[4] == 7 && packet[5] == 0)
                return true;
        return false;
    }, [&] { client.type(u"fight\r"); });
    client.then("combatant marked", [&] { return FindTargetGump(kOther) != nullptr; });
    client.run(4000);

    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_TRUE(client.shard().failures().empty()) << client.shard().failures().front();
}

CYesNoGump* question()
{
    // Walks the top-level gumps in order and returns the first yes/no gump that is not closing, or
    // null.
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (auto* gump = dynamic_cast<CYesNoGump*>(g); gump != nullptr && !g->closing)
            return gump;
    return nullptr;
}

/** The desktop file the quit wrote (the one under the install's Desktop folder). */
std::optional<DesktopFile> savedDesktop(const std::filesystem::path& install)
{
    // Searches the install's Desktop folder at any depth and reads the first file named
    // desktop.kzs as raw bytes; returns nullopt when there is none. The folder must exist, or the
    // iterator throws.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(install / "Desktop"))
        if (entry.path().filename() == "desktop.kzs") {
            std::ifstream in(entry.path(), std::ios::binary);
            // The extra parentheses around the first iterator stop the line from being parsed as a
            // function declaration.
            const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            return ReadDesktopFile(bytes, nullptr);
        }
    return std::nullopt;
}

// A paperdoll and the player's status sheet are moved to known places before the quit; both the
// saved file and the next login must show those places.
TEST(ClientMobileWindows, TheQuitSavesThePaperdollAndThePlayersSheetAndTheNextLoginReopensThemWhereTheyStood)
{
    testsupport::ShardSettings settings;
    settings.objects = testsupport::DefaultShardObjects(settings);
    testsupport::AddMobileWindowExtras(settings);
    // serveAgain lets the scripted shard take the second login.
    settings.serveAgain = true;
    e2e::ClientRun client(settings);
    int settled = 0;
    std::optional<DesktopFile> saved;
    // Finds the player's own status bar using the serial from the shard's settings.
    const auto sheet = [&] { return FindStatusBar(client.shard().settings().playerSerial); };

    client.enterWorld(u"tester", u"secret");
    client.then("settled", [&] { return ++settled > 30; }, [&] { doubleClick(client, onWorldObject(settings.playerSerial, true)); });
    client.then("paperdoll open", [] { return openGump<CPaperdollGump>() != nullptr; }, [&] {
        CPaperdollGump* doll = openGump<CPaperdollGump>();
        // The move is given as a difference, so the paperdoll ends at (100, 50) wherever it
        // opened; from x 30 it moves by 70.
        doll->MoveBy(100 - doll->x, 50 - doll->y, true, nullptr, true);
        const CButtonGump* status = doll->button(CPaperdollGump::kStatus);
        client.click(doll->x + status->x + 3, doll->y + status->y + 3);
    });
    client.then("sheet open", [&] { return sheet() != nullptr && sheet()->minimized == 0; }, [&] {
        sheet()->MoveBy(360 - sheet()->x, 240 - sheet()->y, true, nullptr, true);
        AskToLogOut();
    });
    client.then("the quit question", [] { return question() != nullptr; }, [&] {
        const CYesNoGump& yes = *question();
        // Clicks at 105 and 80 pixels into the question box to confirm the quit.
        client.click(yes.x + 100 + 5, yes.y + 75 + 5);
    });
    // The file is read between the two sessions, once the client is back at the main menu and the
    // shard has no steps left running.
    client.then("logged out", [&] { return !g_bInGame && loginState().mainMenu != nullptr && client.shard().stepsRun().empty(); },
                [&] { saved = savedDesktop(client.layout().install); });
    client.enterWorldAgain(u"secret");
    // Both windows must come back at the saved positions, and the sheet must not be minimized.
    client.then("both reopened", [&] {
        const CPaperdollGump* doll = openGump<CPaperdollGump>();
        return doll != nullptr && doll->x == 100 && doll->y == 50 && sheet() != nullptr && sheet()->x == 360 &&
               sheet()->y == 240 && sheet()->minimized == 0;
    });
    client.run(6000);

    ASSERT_EQ(client.stoppedAt(), "") << client.log();
    ASSERT_TRUE(saved.has_value());
    bool paperdoll = false, bar = false;
    for (const DesktopRecord& r : saved->records) {
        // Record kind 0 must hold the paperdoll's position. Kind 1 must hold the sheet's position
        // with a third value of 0, matching the sheet left open.
        paperdoll = paperdoll || (r.kind == 0 && r.v[0] == 100 && r.v[1] == 50);
        bar = bar || (r.kind == 1 && r.v[0] == 360 && r.v[1] == 240 && r.v[2] == 0);
    }
    EXPECT_TRUE(paperdoll) << "record kind 0";
    EXPECT_TRUE(bar) << "record kind 1";
    // PrintToString prints the whole list of failures, and it also works when the list is empty.
    EXPECT_TRUE(client.shard().failures().empty()) << testing::PrintToString(client.shard().failures());
}

} // namespace
