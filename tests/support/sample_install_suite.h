/** @file The sample install written for a test: one of a run's own, or one a suite writes once for all its tests. */
#pragma once

#include "tests/support/temp_dir.h"
#include "tools/sample_install/sample_install.h"

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

/** A sample install of its own, written into a folder of its own: written is false (and error says why) where it failed. */
struct WrittenSampleInstall {
    TempDir dir;
    sampleinstall::Layout layout{dir.path()};
    std::string error;
    bool written = sampleinstall::writeSampleInstall(layout, error);
};

class SampleInstallSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new TempDir;
        layout = new sampleinstall::Layout(dir->path());
        std::string error;
        ASSERT_TRUE(sampleinstall::writeSampleInstall(*layout, error)) << error;
    }
    static void TearDownTestSuite()
    {
        delete layout;
        layout = nullptr;
        delete dir;
        dir = nullptr;
    }

    static inline TempDir* dir = nullptr;
    static inline sampleinstall::Layout* layout = nullptr;
};

} // namespace testsupport
