/** @file Tests of named single-instance objects, with a second process contending for the name. */
#include "platform/instance/named_instance.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/process/process.h"
#include "tests/platform/platform_test_env.h"
#include "tests/support/temp_dir.h"

namespace {

// Each test gets its own temporary folder, with KZ_RUNTIME_DIR set to a "run" folder inside it for
// the lock files. The members are built in the order they are declared, so dir_ exists before
// runtime_ is taken from it and runtime_ before env_ uses it.
class NamedInstanceTest : public ::testing::Test {
protected:
    testsupport::TempDir dir_;
    std::string runtime_ = dir_.file("run");
    platformtest::ScopedEnv env_{"KZ_RUNTIME_DIR", runtime_};
};

} // namespace

TEST_F(NamedInstanceTest, HeldUntilTheObjectDies)
{
    bool existed = true;
    // create reports through its second argument whether the name was already held.
    auto first = platform::NamedInstance::create("KzClientApp", &existed);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(existed);
    EXPECT_TRUE(first->holdsName());
    EXPECT_TRUE(platform::NamedInstance::exists("KzClientApp"));
    EXPECT_FALSE(platform::NamedInstance::exists("KzPatchApp"));

    // A second create of a held name in the same process still returns an object, which does not
    // hold the name.
    auto second = platform::NamedInstance::create("KzClientApp", &existed);
    ASSERT_NE(second, nullptr); // reports that it already existed, yet gives an object
    EXPECT_TRUE(existed);
    EXPECT_FALSE(second->holdsName());

    // Destroying the holder frees the name even though second still lives, so exists turns false.
    first.reset();
    EXPECT_FALSE(platform::NamedInstance::exists("KzClientApp"));
    // A null pointer for existed is accepted.
    auto third = platform::NamedInstance::create("KzClientApp", nullptr);
    ASSERT_NE(third, nullptr);
    EXPECT_TRUE(third->holdsName());
}

TEST_F(NamedInstanceTest, NamesBecomeDistinctSafeFileNames)
{
    // The two names differ only where one has ':' and '/' and the other '_', and they must still
    // give different lock files.
    const std::string a = platform::NamedInstance::lockFilePath("KZReport::startup/1");
    const std::string b = platform::NamedInstance::lockFilePath("KZReport__startup_1");
    EXPECT_NE(a, b);
    // The lock file sits directly in the runtime folder: the path starts with the folder and a
    // slash and has no further slash.
    EXPECT_EQ(a.rfind(runtime_ + "/", 0), 0u);
    EXPECT_EQ(a.find('/', runtime_.size() + 1), std::string::npos) << a;
    // ".." is escaped to %2E%2E with ".lock" appended, so the name cannot lead to the parent
    // folder.
    EXPECT_EQ(platform::NamedInstance::lockFilePath(".."), runtime_ + "/%2E%2E.lock");
}

TEST_F(NamedInstanceTest, AnotherProcessHoldsTheNameUntilItEnds)
{
    platform::PosixProcessLauncher launcher;
    // Runs twice: once the holder exits when asked, once it is terminated; the name must be free
    // after either.
    for (const bool killIt : {false, true}) {
        SCOPED_TRACE(killIt ? "holder killed" : "holder exits");
        const std::string ready = dir_.file(killIt ? "ready-kill" : "ready-exit");
        const std::string release = dir_.file(killIt ? "release-kill" : "release-exit");
        // The helper program is expected to take the name in its own process, write "held" into
        // the ready file and wait for the release file.
        auto child = launcher.spawn({KZ_PLATFORM_TEST_HELPER, "hold", runtime_, "KzClientApp", ready, release}, "");
        ASSERT_TRUE(child);
        ASSERT_TRUE(platformtest::waitForFile(ready));
        EXPECT_EQ(platformtest::readFile(ready), "held");

        EXPECT_TRUE(platform::NamedInstance::exists("KzClientApp"));
        bool existed = false;
        auto mine = platform::NamedInstance::create("KzClientApp", &existed);
        ASSERT_NE(mine, nullptr);
        EXPECT_TRUE(existed);
        EXPECT_FALSE(mine->holdsName());

        if (killIt) {
            EXPECT_TRUE(launcher.terminate(*child));
        } else {
            // An empty release file asks the helper to end on its own.
            std::FILE* f = std::fopen(release.c_str(), "w");
            ASSERT_NE(f, nullptr);
            std::fclose(f);
        }
        // Waiting for the child makes sure it has ended before the name is checked.
        launcher.wait(*child);
        // The holder's hold ends with its process, whether it exited or was killed.
        EXPECT_FALSE(platform::NamedInstance::exists("KzClientApp"));
        mine = platform::NamedInstance::create("KzClientApp", &existed);
        EXPECT_FALSE(existed);
        EXPECT_TRUE(mine->holdsName());
        mine.reset();
    }
}

TEST(PrivateFolder, IsMadeForTheUserAloneAndAFolderOfAnotherOrOpenToOthersIsRefused)
{
    testsupport::TempDir dir;
    // Gives the permission bits, set-id and sticky bits included, through lstat so that a link is
    // not followed; -1 when the path is missing.
    const auto mode = [](const std::string& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
    };
    std::string why;
    const std::string fresh = dir.file("fresh");
    // A missing folder is created with mode 0700.
    EXPECT_TRUE(platform::preparePrivateFolder(fresh, &why)) << why;
    EXPECT_EQ(mode(fresh), 0700);
    EXPECT_TRUE(platform::preparePrivateFolder(fresh, &why)) << "a folder of its own is used again";

    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* reason;
    };
    // Each case makes something at its path and gives the reason that must be reported: a folder
    // with group or other bits, a link to a good folder, or a regular file.
    const Case cases[] = {
        {"open", [](const std::string& p) { ::mkdir(p.c_str(), 0700); ::chmod(p.c_str(), 0777); }, "is open to other users (mode 0777)"},
        {"readable", [](const std::string& p) { ::mkdir(p.c_str(), 0700); ::chmod(p.c_str(), 0750); }, "is open to other users (mode 0750)"},
        {"link", [&](const std::string& p) { ASSERT_EQ(::symlink(fresh.c_str(), p.c_str()), 0); }, "is not a folder"},
        {"file", [&](const std::string&) { dir.write("file", "x"); }, "is not a folder"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file(c.name);
        c.make(path);
        why.clear();
        EXPECT_FALSE(platform::preparePrivateFolder(path, &why)) << c.name;
        // The message must hold the path, what the folder is for and the case's reason.
        EXPECT_NE(why.find(path + ", where KZ keeps its lock files, " + c.reason), std::string::npos) << why;
    }
    // Another user's folder: only a process that may give it away can make one.
    if (::geteuid() == 0) {
        // Only a process running as root can give the folder to another owner, so this case runs
        // only then.
        const std::string theirs = dir.file("theirs");
        ::mkdir(theirs.c_str(), 0700);
        ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(platform::preparePrivateFolder(theirs, &why));
        EXPECT_NE(why.find("belongs to another user"), std::string::npos) << why;
    }
}

// A pipe at a name's lock file (a damaged runtime folder) is no lock: the client asks whether the
// names are held at its start, and opening a pipe to read waits for a writer. Each step ends at once.
TEST_F(NamedInstanceTest, APipeAtANamesLockFileIsAnsweredWithoutWaiting)
{
    // The two calls that open a name's lock file.
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"exists", [] { (void)platform::NamedInstance::exists("KzPatchApp"); }},
        {"create", [] { (void)platform::NamedInstance::create("KzPatchApp", nullptr); }},
    };
    // Taking another name makes the runtime folder, so the pipe can be put where KzPatchApp's lock
    // file goes.
    ASSERT_NE(platform::NamedInstance::create("KzClientApp", nullptr), nullptr); // makes the runtime folder
    const std::string pipe = platform::NamedInstance::lockFilePath("KzPatchApp");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const auto& [what, step] : steps) {
        SCOPED_TRACE(what);
        // EXPECT_EXIT runs each step in a child process; alarm(10) ends it with SIGALRM if the
        // step blocks, which shows as a wrong exit instead of a hung test, and std::_Exit(0)
        // leaves without running destructors or atexit handlers.
        EXPECT_EXIT(
            {
                ::alarm(10);
                step();
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0), "");
    }
}
