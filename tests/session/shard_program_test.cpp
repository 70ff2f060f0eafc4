/** @file The local shard program the run command starts: a login through it with the client's network code. */
#include "tests/session/login_fixture.h"
#include "tests/support/scripted_shard.h"
#include "tests/support/slot_check.h"
#include "tools/sample_install/write_art_files.h"

#include <csignal>
#include <cstdlib>
#include <fstream>

#include <spawn.h>
#include <sys/wait.h>

// The process environment, passed to posix_spawn so the child gets the test's variables,
// KZ_TEST_BINARY_DIR among them.
extern char** environ;

namespace {

// The defaults these tests mean: no macros run.
const testsupport::SuiteDefaults kShardProgramDefaults("ShardProgram", {"macros", "system barks"});

class ShardProgram : public nettest::LoginWorld {
protected:
    // Stopping here ends the child even when an ASSERT leaves the test early. After an explicit
    // stop, pid is -1 and this call returns at once.
    ~ShardProgram() override { stop(); }

    /** Starts the built program with the flags; false when it does not report its port in time. */
    bool start(std::vector<std::string> flags)
    {
        // Without KZ_TEST_BINARY_DIR the program path cannot be built, so start fails without
        // spawning anything.
        const char* binaryDir = std::getenv("KZ_TEST_BINARY_DIR");
        if (binaryDir == nullptr)
            return false;
        const std::string program = std::string(binaryDir) + "/tools/kzshard";
        const std::string portFile = mapDir.file("shard.port");
        // The program path goes first as argv[0], and the port-file flag goes after the caller's
        // flags.
        flags.insert(flags.begin(), program);
        flags.push_back("--port-file");
        flags.push_back(portFile);
        // argv points into the strings held by flags, so flags must stay alive until posix_spawn
        // returns. The array ends with a null pointer as spawn requires.
        std::vector<char*> argv;
        for (std::string& flag : flags)
            argv.push_back(flag.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
            pid = -1;
            return false;
        }
        // Reads the port file up to 500 times, 10 ms apart, about five seconds in all. A missing
        // or still-empty file leaves port at 0, and the loop waits again.
        for (int i = 0; i < 500 && port == 0; ++i) {
            std::ifstream in(portFile);
            in >> port;
            if (port == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return port != 0;
    }
    /** Ends the program as the run command does; its exit code. */
    int stop()
    {
        // Returns -1 when nothing was started or the child was already reaped.
        if (pid <= 0)
            return -1;
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        // A normal exit gives the program's exit code. An end by signal gives -1, so the tests'
        // EXPECT_EQ(stop(), 0) needs the program to exit on its own after SIGTERM.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    /** Logs in through the program and plays the account's first character; false when a step is not answered. */
    bool playFirstCharacter()
    {
        // Each step polls for the reply to the previous one before sending the next. The first
        // listed shard and the first character are chosen.
        pointAtLoginServer(port);
        if (ConnectToLoginServer() != 1)
            return false;
        SendAccountLogin(AcctID, AcctPassword, 0);
        if (!poll([&] { return shardsListed(); }))
            return false;
        SendSelectServer(TheLoginLists().shards[0].index);
        if (!poll([&] { return charactersListed(); }))
            return false;
        SendPlayCharacter(TheLoginLists().characters[0].name.c_str(), "", 0);
        // True as soon as the play request is sent. Entering the world is left to the caller's own
        // poll.
        return true;
    }

    pid_t pid = -1;
    uint16_t port = 0;
};

TEST_F(ShardProgram, LogsAPlayerIntoTheWorldAndStopsOnTheSignal)
{
    ASSERT_TRUE(start({"--login-port", "0", "--account", "tester", "--password", "secret"}));
    ASSERT_TRUE(playFirstCharacter());
    ASSERT_TRUE(poll([&] { return WorldEntry().entered && CObjectManager::FindObject(0x00000202) != nullptr; }));
    EXPECT_TRUE(texts.has("Welcome to Tavorn Vevovo!"));
    // Daylight, and nothing in the hand.
    EXPECT_EQ(WorldEntry().globalLightLevel, 0);
    EXPECT_EQ(World().player->layers[2], nullptr);
    // The program has to answer SIGTERM with exit code 0.
    EXPECT_EQ(stop(), 0);
}

TEST_F(ShardProgram, TheNightFlagDarkensTheWorldAndPutsALitTorchInThePlayersHand)
{
    ASSERT_TRUE(start({"--login-port", "0", "--account", "tester", "--password", "secret", "--night"}));
    ASSERT_TRUE(playFirstCharacter());
    ASSERT_TRUE(poll([&] { return WorldEntry().entered && World().player != nullptr && World().player->layers[2]; }));
    // Any light level of 20 or more passes as night.
    EXPECT_GE(WorldEntry().globalLightLevel, 20) << "not a night's darkness";
    const CObj* held = World().player->layers[2];
    EXPECT_EQ(held->graphic, sampleinstall::kSampleTorch);
    EXPECT_EQ(stop(), 0);
}

TEST_F(ShardProgram, TheSecondShardRelaysToAWorldOfItsOwnAndTheBodyFlagDressesThePlayer)
{
    ASSERT_TRUE(start({"--login-port", "0", "--account", "tester", "--password", "secret", "--body", "987"}));
    pointAtLoginServer(port);
    ASSERT_EQ(ConnectToLoginServer(), 1);
    SendAccountLogin(AcctID, AcctPassword, 0);
    ASSERT_TRUE(poll([&] { return shardsListed(); }));
    // At least two shards must be listed for index 1 to exist.
    ASSERT_GE(TheLoginLists().shards.size(), 2u);
    SendSelectServer(TheLoginLists().shards[1].index);
    ASSERT_TRUE(poll([&] { return charactersListed(); }));
    SendPlayCharacter(TheLoginLists().characters[0].name.c_str(), "", 0);
    ASSERT_TRUE(poll([&] { return WorldEntry().entered && World().player != nullptr; }));
    // Farwater's own world: the player at its docks, with the body the flag gave.
    EXPECT_EQ(World().player->locX, 40);
    EXPECT_EQ(World().player->locY, 22);
    EXPECT_EQ(World().player->graphic, 987);
    EXPECT_EQ(stop(), 0);
}

// The program's log of what each shard received shows the names and texts sent, never a password.
TEST(ShardProgramLog, APacketReceivedIsLoggedWithoutItsPassword)
{
    using testsupport::Bytes;
    // Writes text into a zero-padded field of exactly size bytes, cutting off any text longer than
    // size.
    const auto field = [](Bytes& out, const std::string& text, size_t size) {
        for (size_t i = 0; i < size; ++i)
            out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
    };
    // Lays out the id, lead filler bytes of 0xED, an optional 30-byte name, a 30-byte password
    // field, then zeros up to total. For example, 0x80 with lead 0 and "tester" fills 1 + 30 + 30
    // = 61 bytes, padded to 62.
    const auto fixed = [&](uint8_t id, size_t lead, const std::string& name, size_t total) {
        Bytes out{id};
        out.resize(1 + lead, 0xED);
        if (!name.empty())
            field(out, name, 30);
        field(out, "hunter2", 30);
        out.resize(total, 0);
        return out;
    };
    // The id is followed by two length bytes and "enu" with a terminator, then the letter, the
    // argument and a terminating zero as big-endian 16-bit units. For example, 'a' + "hello" gives
    // 7 + 14 = 21 bytes. Only byte 2 holds the length.
    const auto chat = [](char16_t letter, const std::u16string& argument) {
        Bytes out{0xB3, 0, 0, 'e', 'n', 'u', 0};
        for (const char16_t unit : letter + argument + u'\0') {
            out.push_back(static_cast<uint8_t>(unit >> 8));
            out.push_back(static_cast<uint8_t>(unit));
        }
        out[2] = static_cast<uint8_t>(out.size());
        return out;
    };
    struct Case {
        const char* what;
        Bytes packet;
        std::string shown;
    };
    const Case cases[] = {
        {"account login", fixed(0x80, 0, "tester", 62), "tester"},
        {"game login", fixed(0x91, 4, "tester", 65), "tester"},
        {"play", fixed(0x5D, 4, "Tessa", 73), "Tessa"},
        {"create", fixed(0x00, 9, "Rowan", 104), "Rowan"},
        {"delete", fixed(0x83, 0, "", 39), ""},
        {"a conference joined", chat(u'b', u"\"Guild Hall\" hunter2"), "Guild Hall"},
        {"a conference made", chat(u'c', u"Den{hunter2}"), "Den"},
        {"a line said in chat", chat(u'a', u"hello"), "hello"},
    };
    // Each case's logged text must lack the password string and must contain the expected name or
    // text.
    for (const Case& c : cases) {
        const std::string text = testsupport::ReceivedPacketText(c.packet);
        EXPECT_EQ(text.find("hunter2"), std::string::npos) << c.what << ": " << text;
        EXPECT_NE(text.find(c.shown), std::string::npos) << c.what << ": " << text;
    }
}

} // namespace
