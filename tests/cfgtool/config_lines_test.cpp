/**
 * @file One table of kz.cfg files read by the settings editor and by the client's own reader: both
 * read each line alike, a save without a change leaves the client the values the editor showed,
 * and a value changed in the editor is the one the client reads.
 */
#include "cfgtool/main_form.h"
#include "cfgtool/settings.h"

// The client's own reading of kz.cfg, linked in to check what the editor shows and writes.
#include "client/core/config_color.h"
#include "client/core/config_files.h"
#include "client/core/config_store.h"
#include "client/core/settings_table.h"

#include "platform/forms/null_forms.h"
#include "platform/process/process.h"
#include "tests/support/slot_check.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace cfgtool;
using platform::forms::NullWindow;

// The client's reader tells its effects (colours resolved, volumes) to a slot the tools do not fill.
const testsupport::SuiteDefaults kDefaults("ConfigLines", {"config effects"});

/** The value the client reads for a setting, in the table's terms: "on"/"off" for a switch. */
std::string clientReads(const std::string& file, const char* key)
{
    // The one call of the client's reader: a fresh store, then the file as the client applies kz.cfg.
    ResetConfigStore();
    ApplyConfigText(file, "kz.cfg", false, true);
    const SettingRow* row = FindSettingRowByName(key);
    if (row == nullptr)
        return "(no such setting)";
    switch (row->storage) {
    case SettingStorage::Byte: return GetSettingValue(*row) != 0 ? "on" : "off";
    case SettingStorage::Int: return std::to_string(GetSettingValue(*row));
    default: return GetSettingText(*row);
    }
}

/** What the client reads for a value the editor shows (a colour's digits become the client's colour). */
std::string clientForm(const Setting& setting, const std::string& value)
{
    if (setting.kind == SettingKind::Colour)
        return std::to_string(ParseColorValue(("#" + value).c_str()));
    return value;
}

/** The bytes of a file without the lines of one setting: what the editor must leave as it was. */
std::string withoutSetting(const std::string& bytes, int setting)
{
    std::string out;
    for (const ConfigLine& line : splitConfigLines(bytes))
        if (settingOfLine(line.text) != setting)
            out += line.text + line.end;
    return out;
}

int linesOf(const std::string& bytes, int setting)
{
    int n = 0;
    for (const ConfigLine& line : splitConfigLines(bytes))
        n += settingOfLine(line.text) == setting ? 1 : 0;
    return n;
}

std::string pastLineOneHundred()
{
    std::string file = "Footsteps=on\r\n";
    for (int i = 0; i < 120; ++i)
        file += "; filler " + std::to_string(i) + "\r\n";
    return file + "footsteps = off\r\n";
}

struct LineCase {
    const char* label;
    std::string file;
    const char* key;        ///< the setting, as the editor spells it
    std::string value;      ///< what both read: "on" or "off" for a switch, the field's text otherwise
    std::string changeTo;   ///< a field's new text (a switch is flipped)
};

const LineCase kLineTable[] = {
    {"plain", "Sound=on\r\n", "Sound", "on", ""},
    {"blank after the value", "Sound=on \r\n", "Sound", "on", ""},
    {"blanks around =", "Sound = on\r\n", "Sound", "on", ""},
    {"tab before =", "Sound\t=on\r\n", "Sound", "on", ""},
    {"blank for =", "Sound on\r\n", "Sound", "on", ""},
    {"indented key", "  Sound=on\r\n", "Sound", "on", ""},
    {"blank after =", "Footsteps= off\r\n", "Footsteps", "off", ""},
    {"comments around", "; Sound=off\r\nSound=on\r\n;Sound=off\r\n", "Sound", "on", ""},
    {"twice, other case last", "Music=on\r\nMUSIC=off\r\n", "Music", "off", ""},
    {"twice, other case first", "music=off\r\nMusic=on\r\n", "Music", "on", ""},
    {"an empty line last sets nothing", "Music=off\r\nMusic=\r\n", "Music", "off", ""},
    {"LF lines, unknown keys", "Foo=1\nShowTips=yes\nBar=2\n", "ShowTips", "on", ""},
    {"past line 100", pastLineOneHundred(), "Footsteps", "off", ""},
    {"the editor's old spelling", "AssumePlayasGhost=yes\r\n", "AssumePlayAsGhost", "on", ""},
    {"number with blanks", "SoundVol = 200 \r\n", "SoundVol", "200", "42"},
    {"number and a remark", "CacheSize=25\t; a quarter\r\n", "CacheSize", "25", "30"},
    {"path above byte 127", "JournalSaveFile=/home/j\xFCrgen/kz \xE9t\xE9.txt\r\n", "JournalSaveFile",
     "/home/j\xFCrgen/kz \xE9t\xE9.txt", "/home/\xC5sa/kz.txt"},
    {"path twice", "CdRomDataPath=/old\r\ncdromdatapath=/opt/kz\r\n", "CdRomDataPath", "/opt/kz", "/srv/kz"},
    {"colour in the old spelling", "Censoredbloodcolor=#00FF00\r\n", "CensoredBloodColor", "00FF00", "AB0000"},
};

class ConfigLines : public ::testing::Test {
protected:
    NullWindow& open(const std::string& file)
    {
        dir_.write("kz.cfg", file);
        dir_.write("kzedit.ini", "\r\n" + dir_.file("kz.cfg") + "\r\n");
        main_.reset();
        services_ = std::make_unique<EditorServices>(EditorServices{forms_, processes_, dir_.path().string() + "/"});
        main_ = std::make_unique<TForm1>(*services_);
        main_->FormCreate();
        forms_.run(main_->window());
        return forms_.window("cfgtool");
    }

    /** What the editor shows for the setting, in the table's terms. */
    static std::string shown(NullWindow& win, const Setting& setting)
    {
        if (setting.kind == SettingKind::OnOff || setting.kind == SettingKind::YesNo) {
            const int item = win.radioGroup(setting.key).selected();
            return item == 0 ? "on" : item == 1 ? "off" : "(none)";
        }
        return win.entry(setting.key).text();
    }

    testsupport::TempDir dir_;
    platform::forms::NullFormKit forms_;
    platform::FakeProcessLauncher processes_;
    std::unique_ptr<EditorServices> services_;
    std::unique_ptr<TForm1> main_;
};

TEST_F(ConfigLines, TheEditorAndTheClientReadEveryLineAlike)
{
    for (const LineCase& row : kLineTable) {
        SCOPED_TRACE(row.label);
        const int index = findSetting(row.key);
        ASSERT_GE(index, 0);
        const Setting& setting = settings()[static_cast<size_t>(index)];
        NullWindow& win = open(row.file);
        EXPECT_EQ(shown(win, setting), row.value);
        EXPECT_EQ(clientReads(row.file, row.key), clientForm(setting, row.value));
    }
}

TEST_F(ConfigLines, ASaveGivesTheClientWhatTheEditorShowedAndKeepsEveryOtherLine)
{
    for (const LineCase& row : kLineTable) {
        SCOPED_TRACE(row.label);
        const int index = findSetting(row.key);
        const Setting& setting = settings()[static_cast<size_t>(index)];
        NullWindow& win = open(row.file);

        // Saved without a change.
        ASSERT_TRUE(win.button("Save").click());
        std::string saved = dir_.read("kz.cfg");
        EXPECT_EQ(clientReads(saved, row.key), clientForm(setting, row.value));
        EXPECT_EQ(withoutSetting(saved, index), withoutSetting(row.file, index));

        // Changed: one line for the setting, the one the client reads.
        std::string changed = row.changeTo;
        if (setting.kind == SettingKind::OnOff || setting.kind == SettingKind::YesNo) {
            changed = row.value == "on" ? "off" : "on";
            ASSERT_TRUE(win.radioGroup(setting.key).choose(changed == "on" ? 0 : 1));
        } else if (setting.kind == SettingKind::Colour) {
            const long rgb = std::strtol(changed.c_str(), nullptr, 16);
            forms_.answerColour(platform::forms::Rgb{static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                                                     static_cast<uint8_t>(rgb)});
            ASSERT_TRUE(win.button(std::string("Pick ") + setting.key).click());
        } else {
            ASSERT_TRUE(win.entry(setting.key).type(changed));
        }
        ASSERT_TRUE(win.button("Save").click());
        saved = dir_.read("kz.cfg");
        EXPECT_EQ(clientReads(saved, row.key), clientForm(setting, changed));
        EXPECT_EQ(linesOf(saved, index), 1) << saved;
        EXPECT_EQ(withoutSetting(saved, index), withoutSetting(row.file, index));
        EXPECT_TRUE(forms_.messages().empty());
    }
}

TEST(ConfigKeys, TheEditorWritesEveryKeyAsTheClientSpellsIt)
{
    for (const Setting& setting : settings()) {
        SCOPED_TRACE(setting.key);
        const int id = FindConfigDirective(setting.key);
        // Two switches of the editor are no setting of the client's: their lines are only kept.
        if (std::string(setting.key) == "ChestOpening" || std::string(setting.key) == "UnicodeFont") {
            EXPECT_LT(id, 0);
            continue;
        }
        ASSERT_GE(id, 0);
        EXPECT_STREQ(setting.key, ConfigDirectiveName(id));
    }
}

} // namespace
