/** @file The main menu, the account login, the shard screen and the character screen, driven as a player would. */
#include "client/core/config_store.h"
#include "client/core/player_files.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/message_gumps.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/gumps/framework/toggle_control_gump.h"
#include "client/gumps/login/login_list_screens.h"
#include "client/gumps/login/login_screens.h"
#include "client/gumps/login/login_list_screens.h"
#include "client/net/net_stats.h"
#include "client/net/packets_login.h"
#include "client/session/login.h"
#include "platform/net/udp_socket.h"
#include "tests/support/block_reuse.h"
#include "tests/support/client_pieces.h"
#include "tests/support/borrowed_udp_socket.h"
#include "tests/login/login_test_fixture.h"
#include "tests/support/movie_fixtures.h"
#include "tests/support/slot_check.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>

namespace logintest {
namespace {

/** The top-level gump of a name, or null. */
CGump* topLevel(const char* name)
{
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (std::strcmp(g->name, name) == 0 && !g->closing)
            return g;
    return nullptr;
}

class AccountLogin : public LoginScreensTest {
protected:
    void type(const std::string& text)
    {
        for (char c : text)
            driver.typeChar(static_cast<uint8_t>(c));
    }
    /** Opens the main menu with the remember-password state given and types both fields. */
    CAcctLoginGump* openAndType(int remember, const std::string& account, const std::string& password)
    {
        RememberAcctPW = static_cast<uint8_t>(remember);
        CreateStartupGumps();
        CAcctLoginGump* login = loginState().acctLogin;
        type(password);  // the password field has the focus
        driver.typeChar(9);
        type(account);
        return login;
    }
};

TEST_F(AccountLogin, TheFirstFrameOfTheMainMenuIsPinned)
{
    CreateStartupGumps();
    harness.drawFrame();
    const std::string mismatch =
        testsupport::checkGoldenFrame("login_main_menu", harness.window().lastFrame(), 640, 480, false, 0xbc2fc602fe271043ull);
    EXPECT_EQ(mismatch, "");
}

TEST_F(AccountLogin, TypedAccountAndPasswordGoOutAndTheAccountLinesAreWritten)
{
    CAcctLoginGump* login = openAndType(1, "player", "secret");
    EXPECT_EQ(login->account->Text(), "player");
    EXPECT_EQ(login->password->Text(), "secret");
    driver.pass();
    EXPECT_EQ(login->arrow->hoverArt, 5541);

    driver.typeChar(13);
    const std::vector<Bytes> logins = sentWithId(0x80);
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(field(logins[0], 1, 30), "player");
    EXPECT_EQ(field(logins[0], 31, 30), "secret");
    EXPECT_EQ(messages, (std::vector<std::string>{"Connecting... ", "Verifying Account..."}));
    EXPECT_EQ(login->visible, 0);

    const std::string stored = EncodeStoredPassword("secret");
    const std::string cfg = kzCfg();
    EXPECT_NE(cfg.find("AcctID=player"), std::string::npos) << cfg;
    EXPECT_NE(cfg.find("RememberAcctPW=yes"), std::string::npos) << cfg;
    EXPECT_NE(cfg.find(std::string("AcctPassword=") + stored), std::string::npos) << cfg;
    EXPECT_NE(cfg.find("GlobalQueue=off"), std::string::npos) << cfg;
}

// While "Verifying Account..." shows, the hidden form takes no keys: no second login, and kz.cfg
// keeps the account that went out.
TEST_F(AccountLogin, TheHiddenFormTakesNoKeysWhileTheLoginIsUnderWay)
{
    CAcctLoginGump* login = openAndType(1, "player", "secret");
    driver.typeChar(13);
    ASSERT_EQ(login->visible, 0);
    type("xyz");
    driver.typeChar(13);
    EXPECT_EQ(sentWithId(0x80).size(), 1u);
    EXPECT_EQ(login->account->Text(), "player");
    EXPECT_NE(kzCfg().find("AcctID=player\r"), std::string::npos) << kzCfg();
}

TEST_F(AccountLogin, WithoutRememberingNoPasswordLineIsKeptAndTheBoxIsDisabled)
{
    harness.sandbox().dir().write("hd/kz.cfg", "RememberAcctPW=no\r\nAcctPassword=abc\r\nNumPassTries=3\r\n");
    CAcctLoginGump* login = openAndType(0, "player", "secret");
    EXPECT_EQ(login->savePassword->disabled, 1);
    EXPECT_EQ(kzCfg().find("AcctPassword"), std::string::npos) << kzCfg();
    EXPECT_EQ(kzCfg().find("NumPassTries"), std::string::npos) << kzCfg();
    // The arrow shows no highlight while a field is empty; the step runs all the same.
    login->password->SetText("");
    driver.pass();
    EXPECT_EQ(login->arrow->hoverArt, 0);
    driver.typeChar(13);
    EXPECT_EQ(sentWithId(0x80).size(), 1u);
    const std::string cfg = kzCfg();
    EXPECT_NE(cfg.find("AcctID=player"), std::string::npos) << cfg;
    EXPECT_EQ(cfg.find("RememberAcctPW"), std::string::npos) << cfg;
    EXPECT_EQ(cfg.find("AcctPassword"), std::string::npos) << cfg;
}

TEST_F(AccountLogin, TheRememberedAccountLinesFillTheFields)
{
    struct Case {
        int remember;
        const char* account;
        const char* password;
    };
    // As read from kz.cfg: the account name always, the password only while it is remembered.
    for (const Case& c : {Case{1, "keeper", "hush"}, Case{0, "keeper", ""}}) {
        ResetLoginState();
        CopyConfigText(AcctID, "keeper");
        CopyConfigText(AcctPassword, "hush");
        RememberAcctPW = static_cast<uint8_t>(c.remember);
        CreateStartupGumps();
        CAcctLoginGump* login = loginState().acctLogin;
        ASSERT_NE(login, nullptr);
        EXPECT_EQ(login->account->Text(), c.account) << c.remember;
        EXPECT_EQ(login->password->Text(), c.password) << c.remember;
        EXPECT_EQ(login->savePassword->ticked, c.remember);
        CGumpManager::DestroyGump(loginState().mainMenu);
        driver.pass();
    }
    AcctID[0] = 0;
    AcctPassword[0] = 0;
}

TEST_F(AccountLogin, AFailedConnectTellsThePlayerAndOkLetsHimTryAgain)
{
    refuseConnects = true;
    CAcctLoginGump* login = openAndType(1, "player", "secret");
    driver.typeChar(13);
    ASSERT_NE(lastMessage, nullptr);
    EXPECT_EQ(lastMessage->text, "Couldn't connect to Tavorn Vevovo.  Please try again in a few moments.");
    EXPECT_EQ(lastMessage->owner, login);
    EXPECT_EQ(login->visible, 0);
    EXPECT_TRUE(sentWithId(0x80).empty());

    lastMessage->Ok();
    EXPECT_EQ(login->visible, 1);
    EXPECT_EQ(loginState().pending, nullptr);
    EXPECT_EQ(login->account->Text(), "player");
    EXPECT_EQ(login->password->Text(), "secret");

    // The next try, with the server back, logs in.
    refuseConnects = false;
    driver.typeChar(13);
    EXPECT_EQ(sentWithId(0x80).size(), 1u);
}

TEST_F(AccountLogin, TheProgramsMessageGumpShowsTheNoticeAndItsOkReturnsToTheFields)
{
    testsupport::InstallMessageGumps(true);
    refuseConnects = true;
    CAcctLoginGump* login = openAndType(1, "player", "secret");
    CGump* field = CGumpManager::Focus();
    ASSERT_NE(field, nullptr);
    driver.typeChar(13);
    auto* message = dynamic_cast<CWaitingGump*>(loginState().pending.get());
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->Text(), "Couldn't connect to Tavorn Vevovo.  Please try again in a few moments.");
    EXPECT_EQ(message->Owner(), login);
    EXPECT_EQ(CGumpManager::Modal(), message);
    EXPECT_EQ(CGumpManager::Focus(), message);
    EXPECT_EQ(topLevel("waiting gump"), message); // the progress gump went

    EXPECT_EQ(message->Button()->artId, 1153);
    driver.typeChar(13);
    EXPECT_FALSE(IsLiveGump(message));
    EXPECT_EQ(loginState().pending, nullptr);
    EXPECT_EQ(login->visible, 1);
    EXPECT_EQ(CGumpManager::Focus(), field);
    EXPECT_EQ(MouseManager::WaitCount(), 0);
}

TEST_F(AccountLogin, EscapeOpensAFreshMainMenuThatKeepsTheAccountName)
{
    CAcctLoginGump* login = openAndType(1, "player", "secret");
    driver.typeChar(13);
    CGump* oldMenu = loginState().mainMenu;
    login->visible = 1;
    // Escape typed reaches the window as a Tab; the field's own Escape returns to the menu.
    login->account->OnChar(27);
    driver.pass();
    EXPECT_NE(loginState().mainMenu, nullptr);
    EXPECT_NE(loginState().mainMenu, oldMenu);
    EXPECT_FALSE(IsLiveGump(oldMenu));
    EXPECT_EQ(loginState().acctLogin->account->Text(), "player");
    EXPECT_FALSE(ActiveConnection()->HasSocket());
}

class ShardScreen : public LoginScreensTest {
protected:
    void SetUp() override
    {
        LoginScreensTest::SetUp();
        connect();
        auto shard = [](int id, const char* shardName, char status, uint8_t key1, uint8_t key2) {
            ScreenShard s;
            s.id = id;
            s.name = shardName;
            s.status = status;
            s.sortKey1 = key1;
            s.sortKey2 = key2;
            return s;
        };
        screenLists().shards = {shard(7, "Alpha", '0', 3, 1), shard(9, "Beta", '2', 1, 0), shard(4, "Gamma", '0', 2, 5)};
    }
    CThalMapGump* map() { return static_cast<CThalMapGump*>(topLevel("ThalMap gump")); }
    std::vector<int> listedIds()
    {
        std::vector<int> ids;
        for (const CScrollChoiceGump::Entry& e : map()->list->entries)
            ids.push_back(e.id);
        return ids;
    }
};

TEST_F(ShardScreen, StartsOnTheLastShardAndAClickOnARowChoosesIt)
{
    LastServerID = 4;
    OpenShardScreen();
    ASSERT_NE(map(), nullptr);
    EXPECT_EQ(map()->currentShard, 4);
    EXPECT_STREQ(map()->shardName, "Gamma");
    EXPECT_EQ(listedIds(), (std::vector<int>{7, 9, 4}));

    // The second row of the list (font rows of 10 pixels from the list's top at 100).
    driver.click(150 + 74 + 4, 90 + 10 + 15);
    const std::vector<Bytes> chosen = sentWithId(0xA0);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0], (Bytes{0xA0, 0x00, 0x09}));
    EXPECT_NE(kzCfg().find("LastServerID=9"), std::string::npos);
    EXPECT_STREQ(ShardName, "Beta");
    driver.pass();
    EXPECT_EQ(map(), nullptr);
    EXPECT_EQ(messages.back(), "Connecting... ");
}

TEST_F(ShardScreen, SortingPutsShardsOfStatusTwoLastAndMarksTheFirst)
{
    OpenShardScreen();
    map()->list->SortBy(1);
    EXPECT_EQ(listedIds(), (std::vector<int>{4, 7, 9}));
    EXPECT_EQ(map()->list->markedIds[0], 4);
    map()->list->SortBy(2);
    EXPECT_EQ(listedIds(), (std::vector<int>{7, 4, 9}));

    // Every shard of status '2': the list keeps its order.
    for (ScreenShard& s : screenLists().shards)
        s.status = '2';
    map()->list->SortBy(1);
    EXPECT_EQ(listedIds(), (std::vector<int>{7, 9, 4}));
}

TEST_F(ShardScreen, ThePingSortMeasuresEveryShardAndFallsBackOnTheListsOrder)
{
    // Gamma answers every datagram at once, Alpha half of them, Beta never.
    std::vector<std::unique_ptr<platform::FakeUdpSocket>> sockets;
    std::function<void(platform::FakeUdpSocket&)> answers;
    netFacilities().makeUdpSocket = [&] {
        sockets.push_back(std::make_unique<platform::FakeUdpSocket>());
        answers(*sockets.back());
        return std::make_unique<testsupport::BorrowedUdpSocket>(*sockets.back());
    };
    auto answer = [](int index, int pass) {
        platform::FakeUdpSocket::Datagram d;
        d.bytes.assign(40, 0);
        d.bytes[2] = static_cast<uint8_t>(index);
        d.bytes[3] = static_cast<uint8_t>(pass);
        return d;
    };
    screenLists().shards[0].address = 0x0A000001;
    screenLists().shards[1].address = 0x0A000002;
    screenLists().shards[2].address = 0x0A000003;
    ShardPings().port = 12345;
    answers = [&](platform::FakeUdpSocket& s) {
        for (int pass = 0; pass < 20; ++pass) {
            s.pushIncoming(answer(2, pass));
            if (pass % 2 == 0)
                s.pushIncoming(answer(0, pass));
        }
    };
    // The answers are awaited while the loop goes on: the list is sorted once they are in.
    const auto sortByPing = [&] {
        map()->list->SortBy(3);
        for (int steps = 0; ShardPingRunning() && steps < 1000; ++steps) {
            harness.clock().advance(100);
            PollShardPing();
        }
    };
    OpenShardScreen();
    ASSERT_NE(map(), nullptr);
    sortByPing();
    ASSERT_EQ(sockets.size(), 1u);
    ASSERT_EQ(sockets[0]->sent().size(), 60u);
    EXPECT_EQ(sockets[0]->sent()[2].address, 0x0A000003u);
    EXPECT_EQ(listedIds(), (std::vector<int>{4, 7, 9}));
    EXPECT_EQ(screenLists().shards[2].ping, 20);
    EXPECT_EQ(screenLists().shards[0].ping, 10 + 10 * 200);
    EXPECT_EQ(map()->list->markedIds[2], 4);

    // No shard answers: the list's own order.
    answers = [](platform::FakeUdpSocket&) {};
    sortByPing();
    ASSERT_EQ(sockets.size(), 2u);
    EXPECT_EQ(listedIds(), (std::vector<int>{7, 4, 9}));
    ShardPings() = ShardPingTable{};
}

// The screen holds the keyboard focus: Enter chooses the current shard, as its arrow does; other
// keys choose nothing.
TEST_F(ShardScreen, EnterChoosesTheCurrentShardAsTheArrowDoes)
{
    LastServerID = 4;
    OpenShardScreen();
    ASSERT_NE(map(), nullptr);
    ASSERT_EQ(CGumpManager::Focus(), map());
    // Escape asks the (absent) input line for a prompt first.
    testsupport::ExpectDefaults({"input line"});
    driver.typeChar(u'x');
    driver.typeChar(27);
    EXPECT_TRUE(sentWithId(0xA0).empty());
    driver.typeChar(13);
    const std::vector<Bytes> chosen = sentWithId(0xA0);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0], (Bytes{0xA0, 0x00, 0x04}));
    driver.pass();
    EXPECT_EQ(map(), nullptr);
}

TEST_F(ShardScreen, BackClosesTheConnectionAndReturnsToTheMainMenu)
{
    OpenShardScreen();
    driver.click(586 + 5, 445 + 5);
    driver.pass();
    EXPECT_EQ(map(), nullptr);
    EXPECT_NE(loginState().mainMenu, nullptr);
    EXPECT_TRUE(sentWithId(0xA0).empty());
}

TEST_F(ShardScreen, EnteringTheWorldClosesEveryShardScreenEvenTwoBehindOtherGumps)
{
    // A server may send the shard list again in the game phase and then confirm a login: the
    // world entry closes every shard screen it finds in the list, whatever lies around them.
    OpenShardScreen();
    OpenShardScreen();
    struct Plain : CGump {
        Plain() { name = "over"; }
    };
    (new Plain())->AttachToParent(nullptr);
    ASSERT_NE(map(), nullptr);
    CloseLoginScreens();
    driver.pass();
    EXPECT_EQ(map(), nullptr);
    EXPECT_NE(topLevel("over"), nullptr);
}

class CharacterScreen : public LoginScreensTest {
protected:
    void SetUp() override
    {
        LoginScreensTest::SetUp();
        connect();
    }
    void fill(std::vector<std::pair<std::string, std::string>> characters)
    {
        for (size_t i = 0; i < characters.size(); ++i) {
            screenLists().characters[i].name = characters[i].first;
            screenLists().characters[i].password = characters[i].second;
        }
        OpenCharacterScreen();
    }
    CLoginGump* screen() { return loginState().characterScreen; }
    /** The screen point of slot i (the frame piece is 44 pixels wide). */
    static int slotY(int i) { return 150 + 40 * i + 10; }
    static constexpr int kSlotX = 44 + 180 + 30;
};

TEST_F(CharacterScreen, TheChosenSlotShowsAsChosen)
{
    // The chosen slot's name is drawn in the chosen colour, the others in the slots' own.
    fill({{"Ann", ""}, {"Bob", ""}});
    const auto colours = [&] {
        std::vector<int> out;
        for (const CInputControlGump* slot : screen()->slots)
            out.push_back(slot->highlighted != 0 ? -slot->colour : slot->colour);
        return out;
    };
    EXPECT_EQ(colours(), (std::vector<int>{-88, 902, 902, 902, 902}));
    driver.click(kSlotX, slotY(1));
    EXPECT_EQ(screen()->selected, 1);
    EXPECT_EQ(colours(), (std::vector<int>{902, -88, 902, 902, 902}));
}

// Cancel on "Entering Thalmere..." gives the login up: the play request's connection closes, and
// its answer cannot take the player into the world after he cancelled.
TEST_F(CharacterScreen, CancelWhileEnteringTheWorldGivesTheLoginUp)
{
    CreateStartupGumps();
    loginState().acctLogin->visible = 0;
    fill({{"Ann", ""}});
    driver.click(kSlotX, slotY(0));
    driver.click(610 + 5, 445 + 5);
    ASSERT_EQ(sentWithId(0x5D).size(), 1u);
    ASSERT_NE(lastMessage, nullptr);
    ASSERT_EQ(lastMessage->text, "Entering Thalmere...");
    lastMessage->Ok();
    expectAtTheAccountLogin();
}

TEST_F(CharacterScreen, RemovingACharacterMovesTheLaterOnesUp)
{
    fill({{"Ann", ""}, {"Bob", ""}, {"Cid", ""}, {"Dee", ""}});
    ASSERT_EQ(screen()->count, 4);
    screen()->RemoveCharacter(1);
    EXPECT_EQ(screen()->count, 3);
    EXPECT_EQ(screen()->slots[1]->Text(), "Cid");
    EXPECT_EQ(screen()->slots[2]->Text(), "Dee");
    EXPECT_EQ(screen()->slots[3]->Text(), "");
    EXPECT_EQ((std::vector<int>{screen()->keys[0], screen()->keys[1], screen()->keys[2], screen()->keys[3]}),
              (std::vector<int>{0, 2, 3, -1}));
    EXPECT_EQ(screen()->slots[2]->toolTipOverride, 100022);
    EXPECT_EQ(screen()->slots[3]->toolTipOverride, 100023);
}

TEST_F(CharacterScreen, ACharacterWithoutPasswordPlaysAtOnce)
{
    // Old was played last: kz.cfg names him, and his own copy of it is not Ann's to write.
    CopyConfigText(AcctID, "acct");
    CopyConfigText(ShardName, "Thalmere");
    CopyConfigText(PlayerName, "Old");
    const std::string oldCopy = "hd/Desktop/acct/Thalmere/Old/kz.cfg";
    harness.sandbox().dir().write(oldCopy, "Season=2\r\n");
    fill({{"Ann", ""}, {"Bob", "pw"}});
    driver.click(kSlotX, slotY(0));
    driver.click(610 + 5, 445 + 5);
    const std::vector<Bytes> plays = sentWithId(0x5D);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(field(plays[0], 5, 30), "Ann");
    EXPECT_EQ((Bytes(plays[0].begin() + 65, plays[0].begin() + 69)), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(screen()->visible, 0);
    EXPECT_EQ(messages.back(), "Entering Thalmere...");
    // Ann is the player, in memory and in kz.cfg with her slot, only once the server lets her in.
    EXPECT_STRNE(PlayerName, "Ann");
    EXPECT_EQ(kzCfg().find("PlayerName=Ann"), std::string::npos);
    EXPECT_EQ(kzCfg().find("DefaultChar=0"), std::string::npos);
    LoginScreensEnteredWorld();
    EXPECT_STREQ(PlayerName, "Ann");
    EXPECT_NE(kzCfg().find("PlayerName=Ann"), std::string::npos);
    EXPECT_NE(kzCfg().find("DefaultChar=0"), std::string::npos);
    EXPECT_EQ(harness.sandbox().read(oldCopy), "Season=2\r\n");
    AcctID[0] = ShardName[0] = PlayerName[0] = '\0';
}

// The screen takes the keyboard focus: Enter plays the selected character, as the arrow does.
TEST_F(CharacterScreen, EnterPlaysTheSelectedCharacter)
{
    fill({{"Ann", ""}, {"Bob", ""}});
    driver.click(kSlotX, slotY(1));
    ASSERT_EQ(CGumpManager::Focus(), screen());
    driver.typeChar(u'x');
    EXPECT_TRUE(sentWithId(0x5D).empty());
    driver.typeChar(13);
    const std::vector<Bytes> plays = sentWithId(0x5D);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(field(plays[0], 5, 30), "Bob");
}

TEST_F(CharacterScreen, ACharacterWithAPasswordAsksForItFirst)
{
    fill({{"Ann", ""}, {"Bob", "pw"}});
    driver.click(kSlotX, slotY(1));
    driver.click(610 + 5, 445 + 5);
    EXPECT_TRUE(sentWithId(0x5D).empty());
    ASSERT_NE(topLevel("PlayChar gump"), nullptr);
    EXPECT_EQ(screen()->visible, 0);
    driver.typeChar('p');
    driver.typeChar('w');
    driver.typeChar(13);
    driver.pass();
    const std::vector<Bytes> plays = sentWithId(0x5D);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(field(plays[0], 5, 30), "Bob");
    EXPECT_EQ(plays[0][68], 1);
    EXPECT_STREQ(loginState().characterPassword, "pw");
    EXPECT_EQ(topLevel("PlayChar gump"), nullptr);
}

TEST_F(CharacterScreen, ThePasswordTypedForAPlayIsForgottenWhenThatPlayEnds)
{
    const struct {
        const char* label;
        void (*end)();
    } ends[] = {
        {"the list comes again", RefreshCharacterScreen},
        {"a new list opens", OpenCharacterScreen},
        {"the login ends", ResetLoginProgress},
    };
    for (const auto& e : ends) {
        SCOPED_TRACE(e.label);
        fill({{"Ann", ""}, {"Bob", "pw"}});
        driver.click(kSlotX, slotY(1));
        driver.click(610 + 5, 445 + 5);
        ASSERT_NE(topLevel("PlayChar gump"), nullptr);
        for (char c : std::string("bobs-secret")) driver.typeChar(static_cast<uint8_t>(c));
        driver.typeChar(13);
        driver.pass();
        ASSERT_STREQ(loginState().characterPassword, "bobs-secret");
        e.end();
        EXPECT_STREQ(loginState().characterPassword, "");
    }
}

TEST_F(CharacterScreen, EmptySlotsAndAFullListAreRefusedWithTheirTexts)
{
    fill({{"Ann", ""}});
    driver.click(kSlotX, slotY(3));
    driver.click(610 + 5, 445 + 5);
    EXPECT_EQ(messages.back(), "No character to login with.");
    EXPECT_EQ(screen()->visible, 0);
    lastMessage->Ok();
    EXPECT_EQ(screen()->visible, 1);
    driver.click(44 + 398 + 5, 350 + 5);
    EXPECT_EQ(messages.back(), "No character to delete.");
    EXPECT_TRUE(sentWithId(0x5D).empty());

    fill({{"A1", ""}, {"A2", ""}, {"A3", ""}, {"A4", ""}, {"A5", ""}});
    driver.click(44 + 180 + 5, 350 + 5);
    EXPECT_EQ(messages.back(), "You already have 5 characters.");
    EXPECT_EQ(loginState().profession, nullptr);
}

TEST_F(CharacterScreen, DeletingAsksAndSendsTheDeleteRequest)
{
    fill({{"Ann", "pa"}, {"Bob", ""}});
    driver.click(kSlotX, slotY(0));
    driver.click(44 + 398 + 5, 350 + 5);
    CGump* question = topLevel("DeleteChar gump");
    ASSERT_NE(question, nullptr);
    question->HandleButtonPress(CDeleteCharGump::kYes);
    driver.pass();
    const std::vector<Bytes> deletes = sentWithId(0x83);
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(field(deletes[0], 1, 30), "pa");
    EXPECT_EQ(deletes[0][34], 0);
    EXPECT_EQ(messages.back(), "Deleting character... ");
    // Its Cancel: the delete went out and cannot be taken back; the character screen shows again
    // on the login's connection, which takes the server's answer, and nothing is sent again.
    ASSERT_NE(lastMessage, nullptr);
    lastMessage->Ok();
    EXPECT_EQ(screen()->visible, 1);
    EXPECT_TRUE(ActiveConnection()->HasSocket());
    EXPECT_EQ(sentWithId(0x83).size(), 1u);
}

// Every progress notice of the login with a Cancel has its row: the test that cancels it, shows
// what the player can do then, and that nothing he cancelled goes on.
TEST(LoginProgressNotices, EveryNoticeWithACancelHasItsRow)
{
    const std::map<LoginProgress, std::string> rows = {
        {LoginProgress::Connecting,
         "AccountLogin.ConnectingGoesOnWhileTheLoopRunsAndItsCancelActsAtOnce, e2e ClientConnectionFaults."
         "CancelWhileTheRelayConnectsAbandonsItForTheAccountLogin: the connect is abandoned, the account login takes a new login"},
        {LoginProgress::VerifyingAccount,
         "AccountLogin.CancelWhileTheAccountIsVerifiedGivesTheLoginUp: the connection closes, the account login takes a new login"},
        {LoginProgress::EnteringWorld,
         "CharacterScreen.CancelWhileEnteringTheWorldGivesTheLoginUp: the connection closes, the account login shows"},
        {LoginProgress::CreatingCharacter,
         "Creation.CancelWhileTheCharacterIsCreatedGivesTheLoginUpAndSendsNoSecondCreate: the connection closes with the "
         "creation screens, no second create"},
        {LoginProgress::DeletingCharacter,
         "CharacterScreen.DeletingAsksAndSendsTheDeleteRequest: the character screen shows again and takes the answer"},
    };
    std::set<std::string> texts;
    for (const LoginProgressNotice& notice : LoginProgressNotices()) {
        EXPECT_EQ(rows.count(notice.which), 1u) << notice.text << " has no row";
        EXPECT_TRUE(texts.insert(notice.text).second) << notice.text << " is listed twice";
    }
    EXPECT_EQ(rows.size(), LoginProgressNotices().size());
}


// The server may send a new list while a question about one character is open: the answer acts on
// the character the question names, wherever the list put it, or on no one once it is gone.
TEST_F(CharacterScreen, AQuestionActsOnTheCharacterItNamesWhateverListCameSince)
{
    const struct {
        const char* what;
        bool play;
        std::vector<std::string> after;
        int key; // the server's index of Bob in the new list, -1: nothing is sent
    } cases[] = {
        {"play: Bob is gone, Cid took his slot", true, {"Ann", "Cid"}, -1},
        {"play: Bob moved down a slot", true, {"Ann", "Cid", "Bob"}, 2},
        {"delete: Bob is gone, Cid took his slot", false, {"Ann", "Cid"}, -1},
        {"delete: Bob moved up a slot", false, {"Bob", "Ann"}, 0},
    };
    for (const auto& c : cases) {
        ClosePendingLoginGump();
        fill({{"Ann", ""}, {"Bob", "pw"}, {"", ""}});
        driver.click(kSlotX, slotY(1));
        driver.click(c.play ? 610 + 5 : 44 + 398 + 5, c.play ? 445 + 5 : 350 + 5);
        CGump* question = topLevel(c.play ? "PlayChar gump" : "DeleteChar gump");
        ASSERT_NE(question, nullptr) << c.what;
        CharacterListUpdatePacket update;
        update.count = static_cast<uint8_t>(c.after.size());
        for (size_t i = 0; i < c.after.size(); ++i)
            update.slots[i] = {c.after[i], c.after[i] == "Bob" ? "pw" : ""};
        ApplyCharacterListUpdate(update);
        const size_t before = sentWithId(c.play ? 0x5D : 0x83).size();
        if (c.play) {
            static_cast<CPlayCharGump*>(question)->password->SetText("pw");
            question->HandleButtonPress(CPlayCharGump::kOk);
        } else {
            question->HandleButtonPress(CDeleteCharGump::kYes);
        }
        driver.pass();
        std::vector<Bytes> sent = sentWithId(c.play ? 0x5D : 0x83);
        sent.erase(sent.begin(), sent.begin() + static_cast<long>(before));
        if (c.key < 0) {
            EXPECT_TRUE(sent.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(sent.size(), 1u) << c.what;
        if (c.play) {
            EXPECT_EQ(field(sent[0], 5, 30), "Bob") << c.what;
        }
        EXPECT_EQ(sent[0][c.play ? 68 : 34], c.key) << c.what;
    }
}

TEST_F(AccountLogin, ConnectingGoesOnWhileTheLoopRunsAndItsCancelActsAtOnce)
{
    // A login server that never answers.
    bool answers = false;
    netFacilities().makeTcpSocket = [&] {
        auto socket = std::make_unique<platform::FakeTcpSocket>();
        if (!answers)
            socket->scriptConnect(std::vector<platform::NetStatus>(1000, platform::NetStatus::WouldBlock));
        return socket;
    };
    CAcctLoginGump* login = openAndType(1, "player", "secret");
    driver.typeChar(13);
    ASSERT_NE(lastMessage, nullptr);
    EXPECT_EQ(lastMessage->text, "Connecting... ");
    CClientSock* main = ActiveConnection();
    ASSERT_NE(main, nullptr);
    for (int i = 0; i < 5; ++i) {
        harness.clock().advance(100);
        PollServerSessions();
    }
    EXPECT_TRUE(main->Connecting());
    EXPECT_EQ(login->visible, 0);

    // Cancel: the connect is abandoned there and then, and nothing of it comes back later.
    lastMessage->Ok();
    EXPECT_FALSE(main->HasSocket());
    EXPECT_EQ(login->visible, 1);
    for (int i = 0; i < 3; ++i) {
        harness.clock().advance(kConnectTimeoutMs);
        PollServerSessions();
    }
    EXPECT_EQ(messages, std::vector<std::string>{"Connecting... "});
    EXPECT_TRUE(ServerSessions().empty());

    // Left to run, the connect gives up after its time-out and the player may try again.
    driver.typeChar(13);
    harness.clock().advance(kConnectTimeoutMs);
    PollServerSessions();
    ASSERT_NE(lastMessage, nullptr);
    EXPECT_EQ(lastMessage->text, "Couldn't connect to Tavorn Vevovo.  Please try again in a few moments.");
    lastMessage->Ok();
    EXPECT_EQ(login->visible, 1);
    answers = true;
    driver.typeChar(13);
    EXPECT_EQ(sentWithId(0x80).size(), 1u);
}

// Cancel on "Verifying Account..." gives the login up: its connection closes, so the login server's
// answer opens no shard screen later, and the account login takes a new login.
TEST_F(AccountLogin, CancelWhileTheAccountIsVerifiedGivesTheLoginUp)
{
    openAndType(1, "player", "secret");
    driver.typeChar(13);
    ASSERT_NE(lastMessage, nullptr);
    ASSERT_EQ(lastMessage->text, "Verifying Account...");
    lastMessage->Ok();
    expectAtTheAccountLogin();
    driver.typeChar(13);
    EXPECT_EQ(sentWithId(0x80).size(), 1u);
    EXPECT_EQ(messages.back(), "Verifying Account...");
}

TEST_F(AccountLogin, AConnectThatStandsAFewPollsLaterSendsTheLoginAndClosesItsProgress)
{
    // A login server farther away: its connect stands only on the third poll.
    netFacilities().makeTcpSocket = [] {
        auto socket = std::make_unique<platform::FakeTcpSocket>();
        socket->scriptConnect({platform::NetStatus::WouldBlock, platform::NetStatus::WouldBlock,
                               platform::NetStatus::WouldBlock});
        return socket;
    };
    openAndType(1, "player", "secret");
    driver.typeChar(13);
    ASSERT_TRUE(ActiveConnection()->Connecting());
    EXPECT_TRUE(sentWithId(0x80).empty());
    for (int i = 0; i < 10; ++i) {
        harness.clock().advance(100);
        PollServerSessions();
    }
    EXPECT_FALSE(ActiveConnection()->Connecting());
    EXPECT_EQ(sentWithId(0x80).size(), 1u);
    EXPECT_FALSE(lastMessage != nullptr && IsLiveGump(lastMessage) && lastMessage->text == "Connecting... ")
        << "the progress closes once the connect stands";
}

/** The login screens left and re-entered by the player, with a connection that is lost meanwhile. */
// A log-out loads the macros a start gives: these screens run without the world's macros.
const testsupport::SuiteDefaults kLeavingLoginDefaults("LeavingLogin", {"macros"});

class LeavingLogin : public LoginScreensTest {
protected:
    platform::FakeTcpSocket* fakeOf(CClientSock* connection)
    {
        return static_cast<platform::FakeTcpSocket*>(connection->Socket());
    }
    int notices()
    {
        return static_cast<int>(std::count(messages.begin(), messages.end(), std::string("Connection lost")));
    }
    /** The server closes the open connection; the sessions are polled until the loss is handled. */
    void loseFromPeer()
    {
        fakeOf(ActiveConnection())->closeFromPeer();
        for (int i = 0; i < 5; ++i)
            PollServerSessions();
    }
};

TEST_F(LeavingLogin, BackAndEscapeCloseTheConnectionForGoodWithoutALossOrALogin)
{
    const struct {
        const char* way;
        std::function<void()> leave;
    } ways[] = {
        {"the shard screen's back",
         [this] {
             OpenShardScreen();
             driver.click(586 + 5, 445 + 5);
             driver.pass();
         }},
        {"the character screen's escape",
         [] {
             screenLists().characters[0].name = "Tessa";
             OpenCharacterScreen();
             loginState().characterScreen->OnChildEscape();
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        ResetConnectionState();
        connect();
        Connections().stayConnected = 1;
        messages.clear();
        int made = 0;
        const auto make = netFacilities().makeTcpSocket;
        netFacilities().makeTcpSocket = [&] {
            ++made;
            return make();
        };
        way.leave();
        for (int i = 0; i < 30; ++i)
            PollServerSessions();
        netFacilities().makeTcpSocket = make;
        EXPECT_EQ(notices(), 0);
        EXPECT_EQ(made, 0) << "no login again behind the main menu";
        EXPECT_TRUE(ServerSessions().empty());
        EXPECT_NE(loginState().mainMenu, nullptr);
    }
}

TEST_F(LeavingLogin, ALogOutWhoseFarewellsFailEndsAtTheMainMenuWithoutALoss)
{
    connect();
    CClientSock* home = ActiveConnection();
    ServerSessions()[0]->shardName = "Brindle";
    CClientSock* away = CreateConnection();
    ASSERT_EQ(away->Connect(0x7F000001, 2594), 1);
    AddServerSession(away, "Farwater");
    CClientSock* full = CreateConnection(); // closed after "is full", still listed
    ASSERT_EQ(full->Connect(0x7F000001, 2595), 1);
    full->Close();
    AddServerSession(full, "Gloam");
    Connections().stayConnected = 1;
    g_bInGame = true;
    fakeOf(home)->failNextSend(ECONNRESET); // the server reset the connection just before the click
    fakeOf(away)->failNextSend(ECONNRESET);

    LogoutToMainMenu();
    EXPECT_FALSE(g_bInGame);
    EXPECT_TRUE(ServerSessions().empty());
    EXPECT_NE(loginState().mainMenu, nullptr);
    for (int i = 0; i < 20; ++i)
        PollServerSessions();
    EXPECT_EQ(notices(), 0);
    ASSERT_NE(ActiveConnection(), nullptr); // the next login's, not connected
    EXPECT_FALSE(ActiveConnection()->HasSocket());
}

TEST_F(LeavingLogin, EachLossShowsOneNoticeAndEnteringTheWorldClosesTheOpenOne)
{
    testsupport::ExpectDefaults({"net host"}); // the loss procedure's frame is not drawn here
    g_bInGame = false;
    connect();
    Connections().stayConnected = 1;
    loseFromPeer(); // lost at the login screens: reconnected at once
    ASSERT_EQ(notices(), 1);
    TestMessageGump* first = lastMessage;
    EXPECT_EQ(first->returnToMainMenu, 0);
    ASSERT_NE(ActiveConnection(), nullptr);
    EXPECT_TRUE(ActiveConnection()->HasSocket());

    LoginScreensEnteredWorld();
    EXPECT_FALSE(IsLiveGump(first));
    g_bInGame = true;
    loseFromPeer(); // lost in the world: a notice of its own
    ASSERT_EQ(notices(), 2);
    // Nothing goes on in the world: its OK goes back to the main menu.
    EXPECT_EQ(lastMessage->returnToMainMenu, 1);
    lastMessage->Ok();
    EXPECT_FALSE(g_bInGame);
    EXPECT_NE(loginState().mainMenu, nullptr);
}

TEST_F(LeavingLogin, ANoticeThePlayerAnsweredIsForgottenAndTheNextLossShowsOneAgain)
{
    testsupport::ExpectDefaults({"net host"});
    g_bInGame = false;
    connect();
    Connections().stayConnected = 1;
    loseFromPeer();
    ASSERT_EQ(notices(), 1);
    lastMessage->Ok();
    EXPECT_EQ(Connections().lostNotice, nullptr) << "no pointer to the gone notice is kept";
    // Outside the world the answer leaves the lost login (and its reconnect): the next login connects anew.
    ASSERT_FALSE(ActiveConnection() != nullptr && ActiveConnection()->HasSocket());
    connect();
    Connections().stayConnected = 1;
    loseFromPeer();
    EXPECT_EQ(notices(), 2);
    EXPECT_NE(Connections().lostNotice, nullptr);
}

TEST_F(LeavingLogin, ANoticeClosedAnotherWayLeavesNoPointerThatALaterWindowAtItsAddressAnswersTo)
{
    testsupport::ExpectDefaults({"net host"});
    const struct {
        const char* check;
        void (*run)();
    } checks[] = {
        {"the connection closed", [] { CloseLoginConnection(); }},
        {"the world entered", [] { LoginScreensEnteredWorld(); }},
    };
    for (const auto& c : checks) {
        SCOPED_TRACE(c.check);
        g_bInGame = false;
        connect();
        Connections().stayConnected = 1;
        loseFromPeer();
        CGump* notice = lastMessage;
        ASSERT_NE(notice, nullptr);
        ASSERT_EQ(Connections().lostNotice, notice);
        CGump* other = nullptr;
        {
            testsupport::ReuseFreedBlock reuse(sizeof(TestMessageGump));
            CGumpManager::DestroyGump(notice); // closed by the gump manager, not by its OK
            other = CGumpManager::ShowMessageGump("Another window", nullptr, 1, 0, 0);
        }
        ASSERT_EQ(other, notice) << "the next window sits at the gone notice's address";
        EXPECT_EQ(Connections().lostNotice, nullptr);
        c.run();
        EXPECT_TRUE(IsLiveGump(other)) << "a window that is not the notice stays";
        if (IsLiveGump(other))
            CGumpManager::DestroyGump(other);
        CloseLoginConnection();
    }
}

} // namespace
} // namespace logintest
