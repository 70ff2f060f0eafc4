/** @file A test suite that writes the sample install once and lets each of its tests read it. */
#pragma once

#include "tests/support/temp_dir.h"
#include "tools/sample_install/sample_install.h"

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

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
