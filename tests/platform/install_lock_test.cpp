#include "platform/instance/install_lock.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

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
