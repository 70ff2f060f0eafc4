/** @file Tests of the process launchers; the real one starts the test helper program. */
#include "platform/process/process.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <cerrno>
#include <csignal>

#include <unistd.h>

#include "tests/platform/platform_test_env.h"
#include "tests/support/temp_dir.h"

namespace {

// Splits the text at each NUL byte and keeps empty fields, but drops whatever follows the last
// NUL. For example, "a\0\0b" gives {"a", ""}, so every field the helper writes must end with a NUL
// to be counted.
std::vector<std::string> splitNul(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\0') {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

} // namespace

// The checks expect the helper to write its working folder and then each argument it received,
// every one ended by a NUL. The output therefore has one more part than args has entries.
TEST(PosixProcessLauncher, ArgumentsAndFolderArriveExactly)
{
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.path() / "Work Folder");
    const std::string out = dir.file("args.out");
    // These are arguments that a shell would split, expand, glob or unquote. The empty string also
    // checks that an empty argument reaches the program instead of vanishing.
    const std::vector<std::string> args = {"two words", "\"quoted\"", "$HOME", "a;b", "", "*", "back\\slash", "'single'"};
    std::vector<std::string> argv = {KZ_PLATFORM_TEST_HELPER, "args", out};
    argv.insert(argv.end(), args.begin(), args.end());

    platform::PosixProcessLauncher launcher;
    // The folder is found whatever the case it is given in.
    auto id = launcher.spawn(argv, dir.path().string() + "/work folder");
    ASSERT_TRUE(id);
    EXPECT_EQ(launcher.wait(*id), 0);
    EXPECT_EQ(launcher.wait(*id), 0); // asking again gives the same answer
    EXPECT_FALSE(launcher.isRunning(*id));

    const auto parts = splitNul(platformtest::readFile(out));
    // There is one part for the folder plus one per argument: 1 + 8 = 9.
    ASSERT_EQ(parts.size(), args.size() + 1);
    // The folder is reported with the case it has on disk, "Work Folder", not the lower-case
    // spelling passed to spawn.
    EXPECT_EQ(parts[0], (dir.path() / "Work Folder").string());
    EXPECT_EQ(std::vector<std::string>(parts.begin() + 1, parts.end()), args);
}

TEST(PosixProcessLauncher, ReportsExitCodesAndTermination)
{
    platform::PosixProcessLauncher launcher;
    auto id = launcher.spawn({KZ_PLATFORM_TEST_HELPER, "exit", "5"}, "");
    ASSERT_TRUE(id);
    EXPECT_EQ(launcher.wait(*id), 5);

    // Found through PATH: "sleep" has no "/".
    auto sleeper = launcher.spawn({"sleep", "30"}, "");
    ASSERT_TRUE(sleeper);
    EXPECT_TRUE(launcher.isRunning(*sleeper));
    EXPECT_TRUE(launcher.terminate(*sleeper));
    // Ending by signal 15 is reported as 128 plus the signal number, the shell's convention, so
    // 143.
    EXPECT_EQ(launcher.wait(*sleeper), 128 + 15);
    EXPECT_FALSE(launcher.terminate(*sleeper)); // never signals an id it has seen end
    // An id this launcher never started has no exit code to report.
    EXPECT_EQ(launcher.wait(424242), std::nullopt);
}

TEST(PosixProcessLauncher, ANewProcessGroupIsLedByTheChild)
{
    platform::PosixProcessLauncher launcher;
    for (const bool newGroup : {false, true}) {
        SCOPED_TRACE(newGroup);
        platform::SpawnOptions options;
        options.newProcessGroup = newGroup;
        auto id = launcher.spawn({"sleep", "30"}, "", options);
        ASSERT_TRUE(id);
        // The group is set before the program runs, so it holds as soon as spawn returns.
        const pid_t group = ::getpgid(static_cast<pid_t>(*id));
        // With a new group, the group id equals the child's id, which is its pid. Without one, the
        // child shares the test's own group.
        EXPECT_EQ(group, newGroup ? static_cast<pid_t>(*id) : ::getpgrp());
        EXPECT_TRUE(launcher.terminate(*id));
        EXPECT_EQ(launcher.wait(*id), 128 + 15);
    }
}

TEST(PosixProcessLauncher, AProgramNobodyWaitsForIsCollectedWhenItEnds)
{
    platform::PosixProcessLauncher launcher;
    platform::SpawnOptions options;
    options.reapWhenEnded = true;
    auto id = launcher.spawn({KZ_PLATFORM_TEST_HELPER, "exit", "3"}, "", options);
    ASSERT_TRUE(id);
    // An ended process that nobody collected still answers a signal test (a zombie); a collected
    // one is gone. The end is waited for up to 20 s.
    bool gone = false;
    for (int i = 0; i < 20000 && !gone; ++i) {
        // Signal 0 sends nothing and only tests whether the process exists. ESRCH means not even a
        // zombie is left, so the process has been collected.
        gone = ::kill(static_cast<pid_t>(*id), 0) != 0 && errno == ESRCH;
        if (!gone)
            ::usleep(1000);
    }
    EXPECT_TRUE(gone);
    EXPECT_FALSE(launcher.isRunning(*id));
    // The process was collected by the launcher itself, so wait finds no exit code to hand back.
    EXPECT_EQ(launcher.wait(*id), std::nullopt);
}

TEST(PosixProcessLauncher, AProgramThatCannotStartGivesNoProcess)
{
    testsupport::TempDir dir;
    const std::string notExecutable = dir.write("plain.txt", "not a program");
    platform::PosixProcessLauncher launcher;
    // Each case fails inside spawn, giving no id rather than a process that ends with an error
    // code. The cases are: a name not on PATH, a missing path, a file without execute permission,
    // a working folder that does not exist, and an empty argv.
    EXPECT_EQ(launcher.spawn({"kz-no-such-program-anywhere"}, ""), std::nullopt);
    EXPECT_EQ(launcher.spawn({dir.file("missing")}, ""), std::nullopt);
    EXPECT_EQ(launcher.spawn({notExecutable}, ""), std::nullopt);
    EXPECT_EQ(launcher.spawn({KZ_PLATFORM_TEST_HELPER, "exit", "0"}, dir.file("no-folder")), std::nullopt);
    EXPECT_EQ(launcher.spawn({}, ""), std::nullopt);
}

TEST(FakeProcessLauncher, RecordsRequestsAndFollowsItsScript)
{
    platform::FakeProcessLauncher launcher;
    EXPECT_FALSE(launcher.startsRealProcesses());
    auto a = launcher.spawn({"client"}, "/opt/tv", platform::SpawnOptions{.newProcessGroup = true});
    ASSERT_TRUE(a);
    EXPECT_TRUE(launcher.isRunning(*a));
    // b is then reported as ended with code 3 without finish ever being called on it.
    launcher.setExitCode(3);
    auto b = launcher.spawn({"xdg-open", "http://example.invalid/"}, "");
    launcher.setSpawnFails(true);
    EXPECT_EQ(launcher.spawn({"client"}, ""), std::nullopt);

    const auto spawns = launcher.spawns();
    ASSERT_EQ(spawns.size(), 3u);
    EXPECT_EQ(spawns[0].argv, std::vector<std::string>{"client"});
    EXPECT_EQ(spawns[0].workingDirectory, "/opt/tv");
    EXPECT_TRUE(spawns[0].options.newProcessGroup);
    EXPECT_FALSE(spawns[1].options.newProcessGroup);
    EXPECT_EQ(spawns[1].argv[1], "http://example.invalid/");
    // The failed spawn is still recorded, with an empty id.
    EXPECT_EQ(spawns[2].id, std::nullopt);

    EXPECT_EQ(launcher.wait(*b), 3);
    EXPECT_FALSE(launcher.isRunning(*b));
    launcher.finish(*a, 9);
    EXPECT_EQ(launcher.wait(*a), 9);
    // Once a has been finished, terminate reports that it signalled nothing.
    EXPECT_FALSE(launcher.terminate(*a));
}
