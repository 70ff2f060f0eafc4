/** @file The settings editor started as the guide says, in the sample install's folder, edits that install's kz.cfg. */
#include "tools/sample_install/sample_install.h"
#include "tools/sample_install/write_config_files.h"

#include "cfgtool/main_form.h"
#include "platform/forms/null_forms.h"
#include "platform/process/process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SampleInstallEditor, CfgtoolStartedInTheInstallFolderEditsItsKzCfg)
{
    testsupport::TempDir dir;
    const sampleinstall::Layout layout(dir.path() / "sample");
    std::string error;
    ASSERT_TRUE(sampleinstall::writeInstallFolders(layout, error)) << error;
    ASSERT_TRUE(sampleinstall::writeConfigFiles(layout, error)) << error;
    const std::string config = (layout.install / "kz.cfg").string();
    const std::string before = dir.read("sample/install/kz.cfg");

    platform::forms::NullFormKit forms;
    platform::FakeProcessLauncher processes;
    cfgtool::EditorServices services{forms, processes, layout.install.string() + "/"};
    cfgtool::TForm1 editor(services);
    editor.FormCreate();
    forms.run(editor.window());
    EXPECT_TRUE(forms.messages().empty());
    EXPECT_EQ(editor.loadedFile(), config);
    platform::forms::NullWindow& win = forms.window("cfgtool");
    EXPECT_EQ(win.entry("location").text(), config);
    EXPECT_EQ(win.radioGroup("Sound").selected(), 0);
    EXPECT_EQ(win.entry("SoundVol").text(), "200");
    EXPECT_TRUE(win.hintsEnabled());

    ASSERT_TRUE(win.radioGroup("Music").choose(1));
    ASSERT_TRUE(win.button("Save").click());
    // The change alone: every line the user did not touch keeps its spelling ("ShowTips=yes" too).
    std::string expected = before;
    expected.replace(expected.find("Music=on"), 8, "Music=off");
    EXPECT_EQ(dir.read("sample/install/kz.cfg"), expected);
}

} // namespace
