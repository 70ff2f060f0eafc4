#include "platform/fs/shared_files.h"
#include "platform/instance/install_lock.h"

#include "tests/support/temp_dir.h"
#include "tests/support/unreadable_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs the body as a user who may read the install's lock file but not write it (as another user
// of a shared install is, whose umask gave the file 0644), and as who we are again afterwards.
template <typename Body>
void asAUserWhoMayNotWriteTheLockFile(const testsupport::TempDir& dir, Body body)
{
    const std::string lock = platform::InstallLock::lockFilePath(dir.path().string());
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    dir.write("kzclient.lock", "");
    ASSERT_EQ(::chmod(lock.c_str(), 0444), 0);
    const uid_t me = ::geteuid();
    if (me == 0) {
        ASSERT_EQ(::seteuid(65534), 0);
    }
    body();
    if (me == 0) {
        ASSERT_EQ(::seteuid(0), 0);
    }
}

} // namespace

TEST(InstallLock, ALockFileTheUserMayOnlyReadStillTellsTheLauncherOfTheClient)
{
    // A client that could not hold the lock would run unseen, and the launcher would rewrite
    // login.cfg under it.
    testsupport::TempDir dir;
    asAUserWhoMayNotWriteTheLockFile(dir, [&] {
        const auto client = platform::InstallLock::holdWhileRunning(dir.path().string());
        EXPECT_NE(client, nullptr);
        platform::InstallLock::Refusal why = platform::InstallLock::Refusal::None;
        EXPECT_EQ(platform::InstallLock::takeForChange(dir.path().string(), &why), nullptr);
        EXPECT_EQ(why, platform::InstallLock::Refusal::ClientRuns);
    });
}

namespace {

/** Takes a lock of an install folder; true when the lock is held. */
struct LockTaker {
    const char* what;
    const char* file;
    std::function<bool(const std::string&)> take;
};

} // namespace

// A pipe at a lock file's name (a damaged install, or another user's trap in a shared one) is no
// lock file: opening it to read waits for a writer, and the program would hang at its start or at
// Launch. Each taker refuses it at once, whether the user may write the pipe or only read it.
TEST(InstallLock, APipeAtTheLockFileNameIsRefusedWithoutWaiting)
{
    const LockTaker takers[] = {
        {"the running client's hold", "kzclient.lock",
         [](const std::string& folder) { return platform::InstallLock::holdWhileRunning(folder) != nullptr; }},
        {"the launcher's change", "kzclient.lock",
         [](const std::string& folder) { return platform::InstallLock::takeForChange(folder, nullptr) != nullptr; }},
        {"a shared file's change", "kzfiles.lock",
         [](const std::string& folder) { return platform::FileChangeLock::take(folder) != nullptr; }},
    };
    for (const LockTaker& taker : takers)
        for (const mode_t mode : {0666, 0444}) {
            SCOPED_TRACE(std::string(taker.what) + (mode == 0666 ? ", a pipe the user may write" : ", a pipe the user may only read"));
            testsupport::TempDir dir;
            ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
            const std::string pipe = dir.file(taker.file);
            ASSERT_EQ(::mkfifo(pipe.c_str(), mode), 0);
            ASSERT_EQ(::chmod(pipe.c_str(), mode), 0);
            EXPECT_EXIT(
                {
                    testsupport::giveUpSuperuser();
                    ::alarm(10);
                    std::_Exit(taker.take(dir.path().string()) ? 1 : 0);
                },
                ::testing::ExitedWithCode(0), "");
            EXPECT_TRUE(std::filesystem::is_fifo(pipe)) << "the pipe was replaced";
        }
}
