/** @file The whole client against the scripted shard: logged in through the login screens with typed keys and mouse clicks, in the world with its frame pinned; a line said comes back over the player's head; the backpack opened with a double click, an item dragged out onto the ground and back, a stack split through the amount gump; walking with the right button held; a click on an item of the local shard showing its property window. */
#include "tests/e2e/client_harness.h"
#include "tests/e2e/world_points.h"

#include "client/core/app.h"

#include "client/gumps/framework/desktop.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/game/bark_gump.h"
#include "client/gumps/game/container_gump.h"
#include "client/gumps/game/drag_gump.h"
#include "client/gumps/game/item_prop_gump.h"
#include "client/gumps/game/stack_amount_gump.h"
#include "client/gumps/framework/thumb_gump.h"
#include "client/gumps/login/creation_screens.h"
#include "client/gumps/login/login_screens.h"
#include "client/gumps/login/login_state.h"
#include "client/media/sound_manager.h"
#include "client/media/stream_buf.h"
#include "client/render/graphic_manager.h"
#include "client/session/walk_services.h"
#include "client/render/text_manager.h"
#include "client/render/draw_grid.h"
#include "client/world/object_manager.h"
#include "client/world/walk.h"
#include "client/world/world_entry.h"
#include "tests/support/movie_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace {

using e2e::Point;
using e2e::openGump;
using e2e::onItemInGump;
using e2e::onWorldObject;
using e2e::onScreen;

constexpr uint32_t kBackpack = 0x40000001;
constexpr uint32_t kCoins = 0x40000002;
constexpr uint32_t kBottle = 0x40000005;
constexpr uint32_t kLamp = 0x40000003;
constexpr uint16_t kCoinGraphic = 0x0EED;

/** A window point inside the container's content area with no item under it and none within 20 pixels. */
Point emptyPointInGump(CContainerGump& gump)
{
    const GumpRect area = CGumpManager::GetContainerContentRect(gump.artId);
    for (int y = area.bottom - 21; y > area.top + 20; y -= 5)
        for (int x = area.right - 21; x > area.left + 20; x -= 5) {
            bool clear = true;
            for (int dy = -20; dy <= 20 && clear; dy += 2)
                for (int dx = -20; dx <= 20 && clear; dx += 2)
                    clear = gump.GetItemAt(x + dx, y + dy) == nullptr;
            if (clear)
                return {gump.x + x, gump.y + y};
        }
    return {};
}

/** Where to let go of the dragged item so that its foot lands on the centre of a map cell. */
Point dropOnCell(int32_t cellX, int32_t cellY)
{
    const CDragGump* drag = CDragGump::Current();
    for (CDrawItem* d = DrawMapThingie::GetTopItem(cellX, cellY); d != nullptr; d = d->prevDraw)
        if (d->IsLand() != 0 && d->locX == cellX && d->locY == cellY) {
            int32_t cx = 0, cy = 0;
            d->GetRectCentre(cx, cy);
            const Point centre = onScreen(cx, cy);
            return {centre.x - (drag->width / 2 - 22), centre.y - (drag->height / 2 - 22)};
        }
    return {};
}

/** The open container gump's picture. */
std::vector<uint16_t> packPicture()
{
    const GumpBitmap* frame = openGump<CContainerGump>()->Frame(0);
    return frame != nullptr ? std::vector<uint16_t>(frame->pixels.begin(), frame->pixels.end()) : std::vector<uint16_t>{};
}

/** The amounts of the coin stacks in the backpack as the client has them, smallest first. */
std::vector<uint16_t> coinsInBackpack()
{
    std::vector<uint16_t> amounts;
    auto* pack = dynamic_cast<CContainerObj*>(CObjectManager::FindObject(kBackpack));
    if (pack == nullptr)
        return amounts;
    for (CObj* item = pack->contents.head; item != nullptr; item = item->worldLinks.next)
        if (auto* coins = dynamic_cast<CDynamicObj*>(item); coins != nullptr && coins->graphic == kCoinGraphic)
            amounts.push_back(coins->amount);
    std::sort(amounts.begin(), amounts.end());
    return amounts;
}

/** A double click at the left edge of the backpack lying on the ground, where nothing stands in front of it. */
void DoubleClickTheBackpack(e2e::ClientRun& client)
{
    const CDynamicObj* pack = CObjectManager::FindObject(kBackpack);
    const int x = pack->rect.left + 2 - DrawGrid::scrollX;
    const int y = (pack->rect.top + pack->rect.bottom) / 2 - DrawGrid::scrollY;
    client.click(x, y);
    client.click(x, y);
}

TEST(ClientInTheWorld, LogsInThroughTheScreensAndShowsTheWorld)
{
    testsupport::ShardSettings settings;
    settings.objects = testsupport::DefaultShardObjects(settings);
    e2e::ClientRun client(settings);
    int settled = 0;
    std::vector<uint16_t> firstFrame;

    client.enterWorld(u"tester", u"secret");
    client.then("settled", [&] { return ++settled > 30; }, [&] { firstFrame = client.window().lastFrame(); });
    // A double click on the backpack lying beside the player opens it.
    client.then("open the backpack", [] { return true; }, [&] {
        DoubleClickTheBackpack(client);
    });
    client.then("backpack open", [&] { return openGump<CContainerGump>() != nullptr; });

    // A line typed in the world goes to the shard and comes back over the player's head.
    client.then("say a line", [] { return true; }, [&] { client.type(u"well met\r"); });
    client.then("line over the head", [&] {
        const CBarkGump* text = World().player->overheadMessages;
        const auto* line = TextManager::Newest();
        return client.shard().speechEchoed() == 1 && text != nullptr && text->Speaker() == World().player &&
               line != nullptr && (line->text.ends_with(": well met") || line->wideText.ends_with(u": well met"));
    });

    // The bottle dragged out of the backpack onto the ground beside the player, then back.
    Point press;
    std::vector<uint16_t> withBottle, withoutBottle;
    // A press moved 8 pixels lifts what lies under it; letting go drops what is on the pointer.
    const auto pressAndMove = [&](Point p) {
        client.moveTo(p.x, p.y);
        client.leftDown(p.x, p.y);
        client.moveTo(p.x + 8, p.y);
    };
    const auto letGoAt = [&](Point p) {
        client.moveTo(p.x, p.y);
        client.leftUp(p.x, p.y);
    };
    client.then("lift the bottle", [] { return true; }, [&] {
        withBottle = packPicture();
        press = onItemInGump(*openGump<CContainerGump>(), kBottle);
        pressAndMove(press);
    });
    client.then("bottle on the pointer", [&] { return client.shard().lifted() == kBottle && CDragGump::Current(); },
                [&] {
                    withoutBottle = packPicture();
                    const Point drop = dropOnCell(World().player->locX - 1, World().player->locY + 1);
                    letGoAt(drop);
                });
    client.then("bottle on the ground", [&] {
        const auto* item = client.shard().item(kBottle);
        const CDynamicObj* bottle = CObjectManager::FindObject(kBottle);
        return item->container == 0 && item->x == client.shard().playerX() - 1 && item->y == client.shard().playerY() + 1 &&
               bottle != nullptr && bottle->parent == nullptr && !CDragGump::Current();
    }, [&] {
        press = onWorldObject(kBottle);
        pressAndMove(press);
    });
    client.then("bottle lifted from the ground", [&] { return client.shard().lifted() == kBottle && CDragGump::Current(); },
                [&] {
                    const Point drop = emptyPointInGump(*openGump<CContainerGump>());
                    letGoAt(drop);
                });
    client.then("bottle back in the backpack", [&] {
        const CDynamicObj* bottle = CObjectManager::FindObject(kBottle);
        return client.shard().item(kBottle)->container == kBackpack && bottle != nullptr && bottle->parent != nullptr &&
               bottle->parent->GetSerial() == kBackpack;
    });

    // The coins split: the amount gump asks how many, 50 of the 120 are lifted and put down apart.
    client.then("lift some coins", [] { return true; }, [&] {
        press = onItemInGump(*openGump<CContainerGump>(), kCoins);
        pressAndMove(press);
    });
    client.then("amount asked", [] { return openGump<CStackGump>() != nullptr; }, [&] {
        client.leftUp(press.x + 8, press.y);
        client.type(u"50\r");
    });
    client.then("coins on the pointer", [&] { return client.shard().lifted() == kCoins && CDragGump::Current(); },
                [&] {
                    const Point drop = emptyPointInGump(*openGump<CContainerGump>());
                    letGoAt(drop);
                });
    client.then("stack split", [&] {
        return client.shard().lifted() == 0 && coinsInBackpack() == std::vector<uint16_t>{50, 70};
    });
    // The right button held a little to the right of the player walks: the sample's humans take
    // 5 frames a cell, the figure's walk frames advance, and it stands again once the steps are done.
    enum class Phase { Other, Walking, Running };
    Phase phase = Phase::Other;
    std::set<int32_t> walkingPaces, runningPaces;
    int32_t highestWalkFrame = 0;
    bool nearWhileWalking = false, farWhileRunning = false, fallSoundHooked = false;
    client.afterSteps = [&] {
        if (phase == Phase::Other || Walk::State().framesDone == 0)
            return;
        (phase == Phase::Walking ? walkingPaces : runningPaces).insert(Walk::State().framesPerTile);
        highestWalkFrame = std::max(highestWalkFrame, World().player->walkFrame);
    };
    client.then("walk", [] { return true; }, [&] {
        phase = Phase::Walking;
        client.rightDown(420, 240);
    });
    client.then("walked", [&] { return client.shard().stepsAccepted() >= 2; }, [&] {
        nearWhileWalking = walkClientSlot().installed() && walkClientSlot().get().PointerNearCenter();
        fallSoundHooked = walkClientSlot().installed();
        client.rightUp(420, 240);
    });
    client.then("standing", [] {
        return Walk::State().count == 0 && Walk::State().unacknowledged == 0 && World().player->idle == 1;
    });
    // Held far from the player it runs.
    int32_t standingWalkFrame = -1;
    client.then("run", [] { return true; }, [&] {
        standingWalkFrame = World().player->walkFrame;
        phase = Phase::Running;
        client.rightDown(540, 240);
    });
    client.then("ran", [&] { return client.shard().stepsAccepted() >= 6; }, [&] {
        farWhileRunning = walkClientSlot().installed() && !walkClientSlot().get().PointerNearCenter();
        client.rightUp(540, 240);
    });
    int walkedX = 0, walkedY = 0;
    client.then("stopped", [] { return Walk::State().count == 0 && Walk::State().unacknowledged == 0; }, [&] {
        walkedX = World().player->locX;
        walkedY = World().player->locY;
    });

    const int code = client.run(3000);
    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(client.shard().failures(), std::vector<std::string>{});
    EXPECT_EQ(client.shard().stepsRejected(), 0);
    EXPECT_GE(client.shard().stepsAccepted(), 4);
    EXPECT_EQ(walkedX, client.shard().playerX());
    EXPECT_EQ(walkedY, client.shard().playerY());
    EXPECT_NE(walkedX * 1000 + walkedY, 30 * 1000 + 24) << "the player moved";
    EXPECT_EQ(walkingPaces, std::set<int32_t>{5});
    EXPECT_EQ(runningPaces, std::set<int32_t>{2});
    EXPECT_GT(highestWalkFrame, 5) << "the figure's walk frames advance with the steps";
    EXPECT_EQ(standingWalkFrame, 3) << "standing";
    EXPECT_TRUE(nearWhileWalking);
    EXPECT_TRUE(farWhileRunning);
    EXPECT_TRUE(fallSoundHooked);
    EXPECT_EQ(client.shard().item(kCoins)->amount, 50);
    EXPECT_NE(withBottle, withoutBottle) << "the backpack no longer shows the lifted bottle";
    EXPECT_EQ(client.boxes(), std::vector<std::string>{});
    EXPECT_NE(client.log().find("WinMain: main program loop ended with code 0."), std::string::npos);
    // The first frame in the world: the sample world around the player, the player and the other mobile. A change
    // to what the world shows changes it: look at the picture, then pin the new checksum.
    const platform::NullWindow& window = client.window();
    EXPECT_EQ(testsupport::checkGoldenFrame("client_in_world", firstFrame, window.surfaceWidth(),
                                            window.surfaceHeight(),
                                            window.surfaceLayout() == platform::PixelLayout::Rgb565,
                                            0xfbe72f3982090ea5ull),
              "");
}

TEST(ClientInTheWorld, AServerStreamingMalformedSequencesNeitherBreaksNorStallsTheClient)
{
    using Role = testsupport::ScriptedShard::Role;
    testsupport::ShardSettings settings;
    e2e::ClientRun client(settings);
    testsupport::ScriptedShard& shard = client.shard();
    int waited = 0;
    const auto light = [](uint8_t level) { return testsupport::Bytes{0x4F, level}; };

    client.enterWorld(u"tester", u"secret");
    // The shard list and a login confirm in the game phase: the confirm closes the shard screen
    // the list opened.
    client.then("shard list and login confirm", [] { return true; }, [&] {
        shard.send(Role::Game, {shard.ShardListPacket(), shard.LoginConfirmPacket(), light(3)});
    });
    client.then("confirmed", [&] {
        return WorldEntry().globalLightLevel == 3 && ++waited > 5 && openGump<CThalMapGump>() == nullptr && World().player != nullptr;
    });
    // A pause, a packet of 65,535 bytes that leaves one byte of the buffer, a variable packet
    // whose length cannot be read behind it, the resume and a light level that shows it was read.
    client.then("pause and a full buffer", [] { return true; }, [&] {
        shard.send(Role::Game, {{0x33, 1},
                                testsupport::MakePacket(0x69, testsupport::Bytes(65535 - 3, 0x69)),
                                testsupport::MakePacket(0x69, testsupport::Bytes(10, 0x69)),
                                {0x33, 0},
                                light(7)});
    });
    client.then("read past the full buffer", [] { return WorldEntry().globalLightLevel == 7; });
    // Walking to the far corner of the coordinate range (every 19th request is carried out).
    client.then("walk to the far corner", [] { return true; }, [&] {
        std::vector<testsupport::Bytes> far(19, testsupport::Bytes{0x38, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF});
        far.push_back(light(9));
        shard.send(Role::Game, far);
    });
    client.then("far walk answered", [] { return WorldEntry().globalLightLevel == 9; });

    const int code = client.run(2000);
    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_EQ(code, 0);
    EXPECT_NE(client.log().find("leave no room for the next packet; the pause ends."), std::string::npos);
}

TEST(ClientInTheWorld, ACreatedCharacterShowsItsLooksInItsCityWalksAndSpeaks)
{
    testsupport::ShardSettings settings;
    settings.characters.clear();
    settings.objects = testsupport::DefaultShardObjects(settings);
    settings.answeringMobile = 0x00000202;
    e2e::ClientRun client(settings);
    const auto arrow = [&] { client.click(610 + 5, 445 + 5); };

    client.then("main menu", [&] { return loginState().acctLogin != nullptr && client.passes() > 5; }, [&] {
        client.type(u"secret\t");
        client.type(u"tester\r");
    });
    client.then("shard list", [&] { return client.shardRan("account-login") && openGump<CThalMapGump>() != nullptr; },
                [&] { client.click(150 + 74 + 4, 90 + 10 + 5); });
    client.then("profession", [&] { return loginState().profession != nullptr; }, [&] {
        client.click(480 + 20, 100 + 79 + 20); // Mage
        arrow();
    });
    // The looks chosen as the creation screen's pickers would leave them.
    client.then("creation", [&] { return loginState().creation != nullptr; }, [&] {
        CCharCreationGump* creation = loginState().creation;
        creation->sex = 1;
        creation->hairItem = 8252;
        creation->hairHue = 1100;
        creation->skinHue = 1010;
        creation->shirtHue = 1200;
        creation->pantsHue = 1300;
        client.type(u"Rowan");
        arrow();
    });
    // Start city 1, the shard's second: Farwater, whose start cell is 40, 22.
    client.then("city", [&] { return loginState().city != nullptr; }, [&] {
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (loginState().city->CityAt(x, y) == 1) {
                    client.click(x, y);
                    arrow();
                    return;
                }
    });
    client.then("in the world", [&] { return client.shard().scriptDone() && g_bInGame && World().player != nullptr; });
    // What the world shows of the player: the body, skin and worn colours, and the place it started.
    struct Worn {
        uint16_t graphic = 0, hue = 0;
        bool operator==(const Worn&) const = default;
    };
    uint16_t body = 0, skin = 0;
    int startX = 0, startY = 0;
    Worn hair, shirt, pants;
    client.then("settled", [&, settled = 0]() mutable { return ++settled > 10; }, [&] {
        const CPlayerMobile* player = World().player;
        body = player->graphic;
        skin = player->hue;
        startX = player->locX;
        startY = player->locY;
        const auto worn = [&](int layer) {
            const CObj* item = player->layers[static_cast<size_t>(layer)];
            return item != nullptr ? Worn{item->graphic, item->hue} : Worn{};
        };
        hair = worn(11);
        shirt = worn(5);
        pants = worn(4);
    });
    client.then("say a line", [] { return true; }, [&] { client.type(u"hello there\r"); });
    client.then("line over the head", [&] {
        const auto* line = TextManager::Newest();
        return client.shard().speechEchoed() == 1 && line != nullptr &&
               (line->text.ends_with("Rowan said: hello there") ||
                line->wideText.ends_with(u"Rowan said: hello there"));
    });
    client.then("walk", [] { return true; }, [&] { client.rightDown(540, 240); });
    client.then("walked", [&] { return client.shard().stepsAccepted() >= 3; }, [&] { client.rightUp(540, 240); });

    const int code = client.run(2000);
    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(client.shard().created(), std::vector<std::string>{"Rowan"});
    EXPECT_EQ(client.shard().failures(), std::vector<std::string>{});
    EXPECT_EQ(client.shard().stepsRejected(), 0);
    EXPECT_NE(client.shard().playerX() * 1000 + client.shard().playerY(), 40 * 1000 + 22) << "the player walked";
    EXPECT_EQ(body, 401);
    EXPECT_EQ(skin, 1011);
    EXPECT_EQ(hair, (Worn{8252, 1101}));
    EXPECT_EQ(shirt, (Worn{0x1517, 1201}));
    EXPECT_EQ(pants, (Worn{0x152E, 1301}));
    EXPECT_EQ(startX, 40);
    EXPECT_EQ(startY, 22);
}

TEST(ClientInTheWorld, TheAmountSliderDraggedChoosesHowManyAreLifted)
{
    testsupport::ShardSettings settings;
    settings.objects = testsupport::DefaultShardObjects(settings);
    e2e::ClientRun client(settings);
    Point press, thumb;
    int chosen = 0;
    std::string shown;
    GumpRect okButton{}, amountGump{};

    client.enterWorld(u"tester", u"secret");
    client.then("settled", [&, settled = 0]() mutable { return ++settled > 30; }, [&] {
        DoubleClickTheBackpack(client);
    });
    client.then("backpack open", [&] { return openGump<CContainerGump>() != nullptr; }, [&] {
        press = onItemInGump(*openGump<CContainerGump>(), kCoins);
        client.moveTo(press.x, press.y);
        client.leftDown(press.x, press.y);
        client.moveTo(press.x + 8, press.y);
    });
    client.then("amount asked", [] { return openGump<CStackGump>() != nullptr; }, [&] {
        client.leftUp(press.x + 8, press.y);
        const CStackGump& stack = *openGump<CStackGump>();
        okButton = {stack.okButton->x, stack.okButton->y, stack.okButton->x + stack.okButton->width,
                    stack.okButton->y + stack.okButton->height};
        amountGump = {0, 0, stack.width, stack.height};
        // The thumb starts at the track's right end (the whole stack); dragged half the track left.
        CThumbGump* slider = openGump<CStackGump>()->slider;
        int sx = 0, sy = 0;
        slider->GumpToScreenCoords(sx, sy);
        thumb = {sx + slider->width / 2, sy + slider->height / 2};
        client.moveTo(thumb.x, thumb.y);
        client.leftDown(thumb.x, thumb.y);
    });
    // The held thumb follows the pointer on the mouse ticks of the passes that follow.
    client.then("thumb held", [] { return true; }, [&] { client.moveTo(thumb.x - 63, thumb.y); });
    client.then("thumb dragged", [&, passes = 0]() mutable { return ++passes > 3; },
                [&] { client.leftUp(thumb.x - 63, thumb.y); });
    client.then("thumb let go", [&, passes = 0]() mutable { return ++passes > 2 && openGump<CStackGump>() != nullptr; }, [&] {
        chosen = openGump<CStackGump>()->amount;
        shown = openGump<CStackGump>()->amountText;
        client.type(u"\r");
    });
    client.then("coins on the pointer", [&] { return client.shard().lifted() == kCoins && CDragGump::Current(); });

    const int code = client.run(1500);
    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_EQ(code, 0);
    // Half of the track (63 of its 126 pixels) is half the stack.
    EXPECT_EQ(chosen, 60);
    EXPECT_EQ(shown, "60");
    EXPECT_EQ(client.shard().item(kCoins)->amount, 60);
    EXPECT_EQ(client.shard().failures(), std::vector<std::string>{});
    // The OK button, placed by the window's layout and sized by its art, lies inside the window's art.
    EXPECT_GT(okButton.right, okButton.left);
    EXPECT_LE(okButton.right, amountGump.right) << "the OK button sticks out of the amount window";
    EXPECT_LE(okButton.bottom, amountGump.bottom) << "the OK button sticks out of the amount window";
}

TEST(ClientInTheWorld, TheSavedDesktopKeepsTheWindowWhereItStood)
{
    testsupport::ShardSettings settings;
    settings.objects = testsupport::DefaultShardObjects(settings);
    e2e::ClientRun client(settings);
    client.enterWorld(u"tester", u"secret");
    // The window moved by the user once in the world; the desktop is saved as the client ends,
    // after its window is gone.
    client.then("moved", [] { return true; }, [&] { client.window().setPosition(123, 77); });
    client.then("settled", [&, settled = 0]() mutable { return ++settled > 10; });

    const int code = client.run(1000);
    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_EQ(code, 0);
    std::vector<std::filesystem::path> saved;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(client.layout().install))
        // The sample install holds the ready-made character's desktop too: the account's own is looked for.
        if (entry.path().filename() == "desktop.kzs" && entry.path().parent_path().parent_path().parent_path().filename() == "tester")
            saved.push_back(entry.path());
    ASSERT_EQ(saved.size(), 1u);
    std::ifstream in(saved[0], std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto file = ReadDesktopFile(bytes, nullptr);
    ASSERT_TRUE(file);
    const auto game = std::find_if(file->records.begin(), file->records.end(),
                                   [](const DesktopRecord& r) { return r.kind == 16; });
    ASSERT_NE(game, file->records.end());
    EXPECT_EQ(game->v[2], 123);
    EXPECT_EQ(game->v[3], 77);
}

TEST(ClientInTheWorld, AClickShowsANameAndADropTooFarAwayIsRefusedWithItsSoundLeavingTheItemOnThePointer)
{
    testsupport::ShardSettings settings;
    settings.objects = testsupport::DefaultShardObjects(settings);
    e2e::ClientRun client(settings);
    client.withSound = true;
    Point press;
    bool dragging = false, playing = false;
    uint32_t lifted = 0;

    client.enterWorld(u"tester", u"secret");
    // A single click on the lamp asks for its name; the shard's answer shows over it.
    client.then("settled", [&, settled = 0]() mutable { return ++settled > 30; }, [&] {
        const Point lamp = onWorldObject(kLamp);
        client.click(lamp.x, lamp.y);
    });
    client.then("name shown", [&] {
        const CDynamicObj* lamp = CObjectManager::FindObject(kLamp);
        return lamp != nullptr && lamp->overheadMessages != nullptr &&
               lamp->overheadMessages->WideText() == u"a lamp post";
    }, [&] {
        DoubleClickTheBackpack(client);
    });
    client.then("backpack open", [&] { return openGump<CContainerGump>() != nullptr; }, [&] {
        press = onItemInGump(*openGump<CContainerGump>(), kBottle);
        client.moveTo(press.x, press.y);
        client.leftDown(press.x, press.y);
        client.moveTo(press.x + 8, press.y);
    });
    // Five cells east of the player: past the three cells a drop may reach.
    client.then("bottle on the pointer", [&] { return client.shard().lifted() == kBottle && CDragGump::Current(); },
                [&] {
                    const Point drop = dropOnCell(World().player->locX + 5, World().player->locY);
                    client.moveTo(drop.x, drop.y);
                    client.leftUp(drop.x, drop.y);
                });
    client.then("refused", [&, passes = 0]() mutable { return ++passes > 5; }, [&] {
        dragging = CDragGump::Current() != nullptr;
        lifted = client.shard().lifted();
        for (int i = 0; i < SoundManager::kChannels; ++i)
            if (const CStreamBuf* channel = SoundManager::Channel(i); channel != nullptr && channel->soundNumber == 81)
                playing = true;
    });

    const int code = client.run(1500);
    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(dragging) << "the bottle stays on the pointer";
    EXPECT_EQ(lifted, kBottle);
    EXPECT_TRUE(playing) << "sound 81 plays";
    const auto& received = client.shard().received();
    EXPECT_TRUE(std::none_of(received.begin(), received.end(), [](const auto& r) { return r.second[0] == 0x08; }))
        << "no drop went to the shard";
}

// An item whose property list has no title of its own (the lamp post's says only "an item") is
// still named by a click: its name shows over it.
TEST(ClientInTheWorld, AClickOnAnItemWhosePropertiesHaveNoTitleOfItsOwnStillShowsItsName)
{
    testsupport::ShardSettings settings;
    settings.objects = testsupport::DefaultShardObjects(settings);
    testsupport::AddItemPropertyExtras(settings);
    e2e::ClientRun client(settings);

    client.enterWorld(u"tester", u"secret");
    client.then("settled", [&, settled = 0]() mutable { return ++settled > 30; }, [&] {
        const Point lamp = onWorldObject(kLamp);
        client.click(lamp.x, lamp.y);
    });
    // The name shows over the lamp, as a label or as the title of its properties' window.
    client.then("name shown", [&] {
        for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling()) {
            const auto* bark = dynamic_cast<const CBarkGump*>(g);
            if (bark == nullptr || g->closing || bark->Speaker() == nullptr || bark->Speaker()->GetSerial() != kLamp)
                continue;
            const auto* list = dynamic_cast<const CItemPropGump*>(g);
            if ((list != nullptr ? list->Title() : bark->WideText()) == u"a lamp post")
                return true;
        }
        return false;
    }, [] {});
    client.run(1500);

    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_TRUE(client.shard().failures().empty());
}

TEST(ClientInTheWorld, AClickOnAnItemOfTheLocalShardShowsItsPropertiesOverItOrAtThePressInItsContainer)
{
    testsupport::ShardSettings settings;
    settings.objects = testsupport::DefaultShardObjects(settings);
    testsupport::AddItemPropertyExtras(settings);
    e2e::ClientRun client(settings);
    constexpr uint32_t kGem = 0x40000006;
    const auto windowOver = [](uint32_t serial) -> const CItemPropGump* {
        for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
            if (const auto* w = dynamic_cast<const CItemPropGump*>(g);
                w != nullptr && !g->closing && w->Speaker() != nullptr && w->Speaker()->GetSerial() == serial)
                return w;
        return nullptr;
    };
    Point gemPress;

    client.enterWorld(u"tester", u"secret");
    client.then("settled", [&, settled = 0]() mutable { return ++settled > 30; }, [&] {
        const Point pack = onWorldObject(kBackpack);
        client.click(pack.x, pack.y);
    });
    // The texts are the sample install's numbered texts.
    client.then("backpack's properties", [&] { return windowOver(kBackpack) != nullptr; }, [&] {
        const CItemPropGump* shown = windowOver(kBackpack);
        EXPECT_EQ(shown->Title(), u"a backpack");
        EXPECT_EQ(shown->Details(), u"[contents: 3/blessed]");
        EXPECT_TRUE(shown->IsGameAreaRelative());
        DoubleClickTheBackpack(client);
    });
    client.then("backpack open", [&] { return openGump<CContainerGump>() != nullptr; }, [&] {
        gemPress = onItemInGump(*openGump<CContainerGump>(), kGem);
        client.click(gemPress.x, gemPress.y);
    });
    client.then("gem's properties", [&] { return windowOver(kGem) != nullptr; }, [&] {
        const CItemPropGump* shown = windowOver(kGem);
        EXPECT_EQ(shown->Title(), u"a gem");
        EXPECT_EQ(shown->Details(), u"[unidentified]");
        // The window names the gem; no label says its name a second time.
        for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling()) {
            const auto* bark = dynamic_cast<const CBarkGump*>(g);
            const bool label = bark != nullptr && bark != shown && !g->closing && bark->Speaker() != nullptr &&
                               bark->Speaker()->GetSerial() == kGem;
            EXPECT_FALSE(label) << "a label over the gem";
        }
        // Inside the open backpack it stands on the press, centred over it.
        const GumpRect r = shown->ScreenRect();
        EXPECT_EQ(r.bottom, gemPress.y);
        EXPECT_LE(std::abs((r.left + r.right) / 2 - gemPress.x), 1);
    });
    client.run(3000);

    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_TRUE(client.shard().failures().empty());
}

} // namespace
