/** @file The sample install's kz.cfg and login.cfg read back through the configuration reader. */
#include "client/core/config_files.h"
#include "client/core/config_store.h"
#include "client/core/file_manager.h"
#include "platform/platform.h"
#include "tests/core/report_sandbox.h"
#include "tests/support/slot_check.h"
#include "tools/sample_install/write_config_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

// Reads the whole file in binary mode, so CR LF line ends reach the comparisons below as they are
// on disk rather than being turned into LF.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(SampleInstallConfig, BothFilesReadBackAndStayAsTheFirstRunSavesThem)
{
    // No subsystem takes the settings: they only stay in the store.
    testsupport::ExpectDefaults({"config effects"});
    testsupport::ReportSandbox sandbox;
    platform::ScopedPlatform platform;
    const sampleinstall::Layout layout(sandbox.dir().file("sample"));
    std::string error;
    ASSERT_TRUE(sampleinstall::writeInstallFolders(layout, error)) << error;
    ASSERT_TRUE(sampleinstall::writeConfigFiles(layout, error)) << error;
    // ExePath is stored before FileManager::startup runs, so the startup sees the sample install's
    // client folder rather than whatever the key store held.
    platform.keyStore().setString(FileManager::INSTALL_KEY, "ExePath", (layout.install / "client").string());
    FileManager::startup();
    // The store and the run state are cleared here, so values left by an earlier test cannot stand
    // in for values the two files set.
    ResetConfigStore();
    ResetConfigRunState();
    // The bytes are captured before either file is read, so the later comparison shows whether
    // reading, with its first-run save, rewrote kz.cfg.
    const std::string written = readFile(layout.install / "kz.cfg");

    ASSERT_TRUE(ReadConfig("kz.cfg", true));
    ASSERT_TRUE(ReadConfig("login.cfg", false));

    EXPECT_EQ(HdUsage, 1);
    EXPECT_EQ(Sound, 1);
    EXPECT_EQ(SoundVol, 200);
    EXPECT_EQ(ShowIntroAnim, 0);
    EXPECT_EQ(ClientFirstLaunch, 0);
    EXPECT_STREQ(GamePlayWindowSize, "640x480");
    EXPECT_STREQ(Password, "");
    EXPECT_STREQ(AcctPassword, "");
    char language[16] = {};
    ASSERT_TRUE(getKZCfgDirective(CFG_UserLanguageCodeString, language, sizeof language));
    EXPECT_STREQ(language, "enu");
    ASSERT_EQ(LoginServers.count, 1);
    EXPECT_EQ(LoginServers.entries[0].address, 0x7F000001u);
    EXPECT_EQ(LoginServers.entries[0].port, sampleinstall::kSampleLoginPort);

    // The first run saves the obscenity filter off: the file already says so, byte for byte.
    EXPECT_EQ(readFile(layout.install / "kz.cfg"), written);
    // The first '\n' must sit one past the first "\r\n". If the file had only LF ends,
    // find("\r\n") would give npos, and npos + 1 wraps to 0, which would match only if the file
    // began with '\n'.
    EXPECT_EQ(written.find('\n'), written.find("\r\n") + 1) << "lines end in CR LF";

    // FileManager is shut down and the store emptied, so later tests start without this install's
    // paths or values.
    FileManager::shutdown();
    ResetConfigStore();
}

} // namespace
