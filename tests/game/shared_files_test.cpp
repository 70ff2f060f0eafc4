/** @file Every file the client, the settings editor and the launcher write, driven by the programs' own writers against each other. */
#include "cfgtool/main_form.h"
#include "gatehouse/gatehouse_ps.h"
#include "gatehouse/password_codec.h"

#include "client/core/app.h"
#include "client/core/config_files.h"
#include "client/core/config_io.h"
#include "client/core/config_store.h"
#include "client/core/options.h"
#include "client/core/player_files.h"
#include "client/gumps/framework/desktop.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/input_window.h"
#include "client/gumps/framework/macros.h"
#include "client/gumps/game/skill_groups.h"
#include "platform/forms/null_forms.h"
#include "platform/fs/path.h"
#include "platform/fs/shared_files.h"
#include "platform/keystore/key_store.h"
#include "platform/message_box/message_box.h"
#include "platform/platform.h"
#include "tests/support/at_one_moment.h"
#include "tests/support/core_service_fakes.h"
#include "tests/support/in_world_character.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::forms::NullWindow;
using testsupport::enterWorld;
using testsupport::leaveWorld;

/** True when the text holds the line (any line end). */
bool hasLine(const std::string& text, const std::string& line)
{
    // Every occurrence is tried, not just the first, so a prefix hit inside a longer line does not
    // end the search. Example: looking for "SoundVol=1" in "SoundVol=101\r\nSoundVol=1" first hits
    // at 0 and is rejected because '0' follows it, then hits at 14 and is accepted.
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
        // A hit begins a line at the start of the text, right after either line-end byte, or right
        // after the three-byte marker when the text opens with it, so a file's first line still
        // counts behind that marker.
        const bool starts = at == 0 || text[at - 1] == '\n' || text[at - 1] == '\r' ||
                            (at == 3 && text.starts_with("\xEF\xBB\xBF"));
        // end is one past the hit. The line ends only at the end of the text or before '\r' or
        // '\n', so both "\r\n" and "\n" endings match. Example: in "A=1\r\nB=2", "B=2" sits at 5
        // after '\n' and ends at 8, the text's size.
        const size_t end = at + line.size();
        if (starts && (end == text.size() || text[end] == '\r' || text[end] == '\n'))
            return true;
    }
    // No occurrence both began and ended a line. This includes empty text and any line that is not
    // found at all.
    return false;
}

// Builds the bytes the kzbscene.lst checks look for. The word gets a newline, then each byte is
// raised by 13 and followed by a zero byte. Example: "ab" gives 'a'+13, 0, 'b'+13, 0, '\n'+13, 0,
// which is six bytes.
std::string shiftedWord(const std::string& word)
{
    std::string out;
    for (const char c : word + "\n")
        out += std::string{static_cast<char>(c + 13), '\0'};
    return out;
}

// Builds one ignore-list record as the checks search for it. The name is padded with zero bytes,
// or cut, to exactly kIgnoreNameLength, and four fixed bytes follow.
std::string ignoreRecord(const std::string& name)
{
    std::string out = name;
    out.resize(kIgnoreNameLength, '\0');
    // The length argument is needed because a plain literal would stop at its first zero byte and
    // keep only one of the four bytes.
    return out + std::string("\x07\0\0\0", 4);
}

/**
 * How one program changes one file: its load (a start, a login, a window opened), its n-th
 * change (n >= 1, each different), its save, and whether the file's bytes hold change n.
 */
struct Writer {
    // One of the platform's kWrittenBy flags. It is matched against SharedFile::writers and named
    // by programName.
    unsigned program;
    // Runs before change, because change edits the in-memory state that load has set up and that
    // save then writes out.
    std::function<void()> load;
    std::function<void(int)> change;
    std::function<void()> save;
    // Gets the whole file as read back after the save, together with n, and says whether change n
    // survived in it.
    std::function<bool(const std::string&, int)> holds;
};

/** How a file is written: its writers, and what another copy of a program that writes it alone does. */
struct FileDrivers {
    std::vector<Writer> writers;
    /** Another program's change n of the file, made as every program makes one (under the lock). */
    std::function<void(const std::string& path, int)> another;
    // Checks the file for another copy's change n. It and another are both null for files written
    // whole, and the race cases are then skipped.
    std::function<bool(const std::string&, int)> anotherHolds;
    /** Written whole by its one writer, by design: another program's change is replaced, never mixed in. */
    bool writtenWhole = false;
};

/** The folder whose lock a change of the file takes: the install's (kz.cfg's) for its files, else the file's own. */
std::string lockFolderOf(const std::string& path)
{
    // "/install/" is nine characters, so install + 9 keeps the path through its trailing slash.
    const size_t install = path.find("/install/");
    // Every file below the install, a character's included, shares one lock. Example:
    // ".../install/Desktop/acct/Shard/Hero/kz.cfg" locks ".../install/". Any other file locks its
    // own folder, kept with its trailing slash.
    return install != std::string::npos ? path.substr(0, install + 9) : path.substr(0, path.find_last_of('/') + 1);
}

/** Another program's change that keeps every line: a line appended under the install's lock. */
void appendUnderLock(const std::string& path, const std::string& bytes)
{
    // The lock is held across the whole read, append and replace, and is let go when lock leaves
    // scope. A writer under test that takes the same lock can therefore only run wholly before or
    // wholly after this change.
    const auto lock = platform::FileChangeLock::take(lockFolderOf(path));
    std::string text;
    // A missing or unreadable file reads as empty, so the first append creates the file.
    if (const auto now = platform::readWholeFile(path)) text.assign(now->begin(), now->end());
    text += bytes;
    // ASSERT_TRUE inside a void helper only returns from this helper on failure. The test goes on,
    // but is marked failed.
    ASSERT_TRUE(platform::replaceFileAtomically(
        path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size())));
}

/** True when no program holds the lock file: tried as another program would, without waiting. */
bool lockFree(const std::string& lockFile)
{
    // If the lock file does not exist, no program can be holding it.
    const int fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;
    // flock locks belong to the open file description. This fresh descriptor therefore conflicts
    // even with a lock held by the test's own process, which is where the programs under test run.
    // LOCK_NB fails at once instead of waiting.
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    // Any lock taken by the probe was dropped by the close above, so probing never blocks a save.
    return free;
}

/** A tool's form kit that runs a probe whenever it shows a message box (which waits for the user). */
class ProbingFormKit final : public platform::forms::FormKit {
public:
    // Wraps a NullFormKit owned by the fixture, which must outlive this kit. Only messageBox adds
    // behaviour; every other call forwards unchanged.
    explicit ProbingFormKit(platform::forms::NullFormKit& inner) : inner_(inner) {}
    // Set by the failure case to test the lock at the moment a box would wait for the user. It is
    // null when no check is wanted.
    std::function<void()> probe;
    bool hasGui() const override { return inner_.hasGui(); }
    std::unique_ptr<platform::forms::Window> createWindow(const platform::forms::WindowOptions& options) override
    {
        return inner_.createWindow(options);
    }
    platform::forms::MessageResult messageBox(platform::forms::Window* parent, const std::string& text,
                                              const std::string& caption, platform::forms::MessageButtons buttons,
                                              platform::forms::MessageIcon icon) override
    {
        // The probe runs before the box is shown, so it sees the lock state while the program is
        // blocked on the box.
        if (probe) probe();
        return inner_.messageBox(parent, text, caption, buttons, icon);
    }
    std::optional<platform::forms::Rgb> chooseColour(platform::forms::Window* parent,
                                                     std::optional<platform::forms::Rgb> initial) override
    {
        return inner_.chooseColour(parent, initial);
    }
    std::optional<std::string> openFile(platform::forms::Window* parent,
                                        const platform::forms::FileDialogOptions& options) override
    {
        return inner_.openFile(parent, options);
    }
    void run(platform::forms::Window& main) override { inner_.run(main); }

private:
    platform::forms::NullFormKit& inner_;
};

/** The client's message boxes, recorded, with the same probe. */
class ProbingBoxSink final : public platform::MessageBoxSink {
public:
    std::function<void()> probe;
    int show(const std::string& caption, const std::string& text, platform::BoxIcon icon) override
    {
        // Same probe as the form kit's, run before the box is recorded, so client boxes are
        // checked the same way as the tools' boxes.
        if (probe) probe();
        return boxes.show(caption, text, icon);
    }
    // Records every box shown. The failure case counts these alongside both tools' message lists.
    platform::RecordingMessageBoxSink boxes;
};

// Each program keeps global state, so the fixture seeds the files and resets that state in fresh()
// between cases. The members below wire the editor and launcher to null forms and to two key
// stores.
class SharedFilesTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The trailing "/install/" is what lockFolderOf looks for and what pathOf builds on.
        install_ = dir_.path().string() + "/install/";
        // acct/Shard/Hero is the folder where pathOf places per-character files.
        std::filesystem::create_directories(install_ + "Desktop/acct/Shard/Hero");
        SetConfigFolder(install_);
        SetDesktopHost(&host_);
        // The launcher finds the client through this key, so its kz.cfg writes land in install_.
        platform_.keyStore().setString(gatehouse::kClientInstallKey, "ExePath", install_ + "client");
        // Seeds the account entry named Home, which the launcher cases choose from the accounts
        // list.
        storeAccount("user0");
        fresh();
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp, so no global points into this test's temporary
        // folder once it is removed.
        leaveWorld();
        SetDesktopHost(nullptr);
        SetConfigFolder("");
    }

    /** Every file as a fresh install holds it. */
    void fresh()
    {
        // Deletes every shared written file, so each case starts from the same three seeded files
        // and nothing else.
        for (const platform::SharedFile& file : platform::SharedWrittenFiles())
            std::filesystem::remove(pathOf(file));
        dir_.write("install/kz.cfg", "SoundVol=1\r\nCacheSize=1\r\n");
        dir_.write("install/Desktop/acct/Shard/Hero/kz.cfg", "SoundVol=1\r\n"); // her copy, which a save only changes
        // The tool's settings hold a section line, the install's kz.cfg path, two blank lines and
        // "hints=on". The kzedit.ini writer toggles against that last line.
        dir_.write("kzedit.ini", "[cfgtool]\r\n" + install_ + "kz.cfg\r\n\r\n\r\nhints=on\r\n");
        // Leaving the world and resetting the client's stores and files stops state loaded in one
        // case from leaking into the next load.
        leaveWorld();
        ResetConfigStore();
        ResetConfigRunState(true);
        ResetPlayerFiles();
    }

    /** Every lock file of a shared file's change under the test's folder. */
    std::vector<std::string> lockFiles() const
    {
        // Only the file name matters here. It is compared against every entry under the test
        // folder, so lock files in the tool's, install's and character's folders are all found.
        const std::string name = platform::FileChangeLock::lockFilePath(".");
        std::vector<std::string> out;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.path()))
            if (entry.path().filename() == name)
                out.push_back(entry.path().string());
        return out;
    }
    void removeLockFiles() const
    {
        for (const std::string& lock : lockFiles())
            std::filesystem::remove(lock);
    }

    // Maps a shared file to where this fixture keeps it: the tool's two files at the test folder's
    // root, the key store under config/, per-character files in Hero's folder, and the rest in the
    // install.
    std::string pathOf(const platform::SharedFile& file) const
    {
        if (std::string(file.name) == "KZcfg.bak" || std::string(file.name) == "kzedit.ini")
            return dir_.path().string() + "/" + file.name;
        if (std::string(file.name) == "registry.ini")
            return dir_.path().string() + "/config/registry.ini";
        return install_ + (file.perCharacter ? "Desktop/acct/Shard/Hero/" : "") + file.name;
    }

    void storeAccount(const std::string& account)
    {
        // The password is stored scrambled, the same way the launcher reads it back.
        const std::string scrambled = gatehouse::ScramblePassword("pw");
        const platform::NamedString values[] = {
            {"Account", account}, {"IPAddress", "10.0.0.1"}, {"Password", scrambled}, {"Port", "2593"}, {"Client", ""}};
        // Writing Home again with another account replaces its values. The launcher's change n
        // relies on this to make each save's account different.
        ASSERT_TRUE(platform_.keyStore().setStrings(std::string(gatehouse::kAccountsKey) + "\\Home", values));
    }

    NullWindow& openEditor()
    {
        // Each call builds a new editor, and replacing editor_ destroys the previous one. Any
        // earlier editor_window_ therefore must not be used after this.
        editor_ = std::make_unique<cfgtool::TForm1>(editorServices_);
        editor_->FormCreate();
        editorForms_.run(editor_->window());
        return editorForms_.window("cfgtool");
    }
    NullWindow& openLauncher(gatehouse::GatehouseServices& services)
    {
        // Same as the editor: a new property sheet on each call, run on the null kit, with its
        // window found by name.
        sheet_ = std::make_unique<gatehouse::CGatehousePS>(services);
        sheet_->run();
        return launcherForms_.window("gatehouse");
    }

    /** Every file's writers, keyed by name and whether it is a character's own. */
    std::map<std::pair<std::string, bool>, FileDrivers> drivers()
    {
        // line(key) makes a holds check for "key=n" standing as a whole line.
        const auto line = [](const std::string& key) {
            return [key](const std::string& text, int n) { return hasLine(text, key + "=" + std::to_string(n)); };
        };
        // Another program's change n appends "Other=n", which line("Other") then finds.
        const auto appendLine = [](const std::string& path, int n) {
            appendUnderLock(path, "Other=" + std::to_string(n) + "\r\n");
        };
        // inWorld picks between the install's kz.cfg (false) and the character's own copy (true).
        // Which one ReadConfig loads depends on having entered the world first.
        const auto clientKzCfg = [this, line](bool inWorld) {
            return Writer{platform::kWrittenByClient,
                          [inWorld] {
                              if (inWorld) {
                                  enterWorld();
                                  CharacterCopyAwaitsReading();
                              }
                              ReadConfig("kz.cfg", true);
                          },
                          [](int n) { SoundVol = 100 + n; },
                          [] { SaveConfigOptions(); },
                          [line](const std::string& text, int n) { return line("SoundVol")(text, 100 + n); }};
        };
        // Change n re-reads the macros the client already holds plus one new macro, so earlier
        // macros stay. The key is F(n % 12 + 1); for example n = 13 gives F2, with the line "Say
        // mine13".
        const auto macroWriter = [](bool inWorld) {
            return Writer{platform::kWrittenByClient,
                          [inWorld] {
                              if (inWorld) enterWorld();
                              CApp::LoadMacros();
                          },
                          [](int n) {
                              ReadMacros(WriteMacros() + "F" + std::to_string(n % 12 + 1) + " 0 0 0\nSay mine" +
                                         std::to_string(n) + "\n########\n");
                          },
                          [] { CApp::SaveMacros(); },
                          [](const std::string& text, int n) { return hasLine(text, "Say mine" + std::to_string(n)); }};
        };
        // Change n sets the first speech hue to 100 + n. The check reads bytes 0 and 1 as a
        // little-endian 16-bit value; for example n = 3 needs byte 0 to be 103 and byte 1 to be 0.
        const auto hueWriter = [](bool inWorld) {
            return Writer{platform::kWrittenByClient,
                          [inWorld] {
                              if (inWorld) enterWorld();
                              LoadCharData();
                          },
                          [](int n) { CharDataSpeechHues[0] = static_cast<uint16_t>(100 + n); },
                          [] { SaveCharData(); },
                          [](const std::string& bytes, int n) {
                              return bytes.size() >= 2 && (static_cast<uint8_t>(bytes[0]) | static_cast<uint8_t>(bytes[1]) << 8) == 100 + n;
                          }};
        };
        // Another copy writes 200 + n into bytes 8 and 9, under the same lock. Since the client
        // changes bytes 0 and 1, a save that writes its whole loaded buffer would lose this.
        const auto hueAnother = [](const std::string& path, int n) {
            const auto lock = platform::FileChangeLock::take(lockFolderOf(path));
            std::string bytes(4 * kCharDataSlots, '\0');
            if (const auto now = platform::readWholeFile(path)) bytes.assign(now->begin(), now->end());
            // Pads a short or missing file to 4 * kCharDataSlots bytes so that offset 8 exists.
            // std::max keeps any longer file's extra bytes.
            bytes.resize(std::max<size_t>(bytes.size(), 4 * kCharDataSlots), '\0');
            bytes[8] = static_cast<char>(200 + n);
            bytes[9] = 0;
            ASSERT_TRUE(platform::replaceFileAtomically(
                path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())));
        };
        const auto hueAnotherHolds = [](const std::string& bytes, int n) {
            return bytes.size() >= 10 && static_cast<uint8_t>(bytes[8]) == 200 + n && bytes[9] == 0;
        };
        // There is no change to make, so holds only checks that the save left bytes. These files
        // are marked written whole, so no race runs against them.
        const auto desktopWriter = [](bool inWorld) {
            return Writer{platform::kWrittenByClient,
                          [inWorld] {
                              if (inWorld) enterWorld();
                              else g_bInGame = true; // in the world, with no character folder to write to
                          },
                          [](int) {},
                          [] { CGumpManager::SaveDesktop(); },
                          [](const std::string& bytes, int) { return !bytes.empty(); }};
        };
        // Like the desktop writer: no change, and holds only needs the saved file to be non-empty.
        const auto skillWriter = [](bool inWorld) {
            return Writer{platform::kWrittenByClient,
                          [inWorld] {
                              if (inWorld) enterWorld();
                              LoadSkillGroups();
                          },
                          [](int) {},
                          [] { SaveSkillGroups(); },
                          [](const std::string& bytes, int) { return !bytes.empty(); }};
        };
        // Change n types n into the CacheSize entry and Save writes it, so holds looks for
        // "CacheSize=n".
        Writer editorKzCfg{platform::kWrittenByEditor, [this] { editor_window_ = &openEditor(); },
                           [this](int n) { ASSERT_TRUE(editor_window_->entry("CacheSize").type(std::to_string(n))); },
                           [this] { ASSERT_TRUE(editor_window_->button("Save").click()); }, line("CacheSize")};
        // Change n stores account "user" + n under Home and chooses Home, so the Launch click
        // writes "AcctID=user" + n into kz.cfg.
        Writer launcherKzCfg{platform::kWrittenByLauncher, [this] { launcher_window_ = &openLauncher(memoryServices_); },
                             [this](int n) {
                                 storeAccount("user" + std::to_string(n));
                                 auto& list = launcher_window_->listBox("accounts");
                                 ASSERT_TRUE(list.choose(list.find("Home")));
                             },
                             [this] { ASSERT_TRUE(launcher_window_->button("Launch").click()); }, line("AcctID=user")};
        // Replaces line("AcctID=user"), which would look for "AcctID=user=n" with an extra '='.
        launcherKzCfg.holds = [](const std::string& text, int n) { return hasLine(text, "AcctID=user" + std::to_string(n)); };
        Writer launcherLogin = launcherKzCfg;
        // login.cfg gets the server from storeAccount's IP and port, which are the same for every
        // n. A copy of the launcher writer is reused with this fixed check.
        launcherLogin.holds = [](const std::string& text, int) { return hasLine(text, "LoginServer=10.0.0.1,2593"); };

        std::map<std::pair<std::string, bool>, FileDrivers> out;
        // The install's kz.cfg is the only file with three writers, so it is raced by both other
        // programs and by another copy.
        out[{"kz.cfg", false}] = {{clientKzCfg(false), editorKzCfg, launcherKzCfg}, appendLine, line("Other")};
        // The character's copy is written by the client alone, so only another copy races it.
        out[{"kz.cfg", true}] = {{clientKzCfg(true)}, appendLine, line("Other")};
        out[{"chardata.mul", false}] = {{hueWriter(false)}, hueAnother, hueAnotherHolds};
        out[{"chardata.mul", true}] = {{hueWriter(true)}, hueAnother, hueAnotherHolds};
        // A nullptr another marks a file with no race cases. Only the lock, failure and privacy
        // cases run for it.
        out[{"desktop.kzs", true}] = {{desktopWriter(true)}, nullptr, nullptr, true};
        out[{"desktop.kz1", false}] = {{desktopWriter(false)}, nullptr, nullptr, true};
        const auto macroAnother = [](const std::string& path, int n) {
            // Another copy appends a macro in the same form, told apart by "Say other" + n.
            appendUnderLock(path, "F" + std::to_string(n % 12 + 1) + " 1 0 0\nSay other" + std::to_string(n) + "\n########\n");
        };
        const auto macroAnotherHolds = [](const std::string& text, int n) { return hasLine(text, "Say other" + std::to_string(n)); };
        out[{"macros.txt", false}] = {{macroWriter(false)}, macroAnother, macroAnotherHolds};
        out[{"macros.txt", true}] = {{macroWriter(true)}, macroAnother, macroAnotherHolds};
        // Change n adds an entry named "mine" + n with serial 7. snprintf cuts the name to fit
        // e.name, and the check builds its record from the same name.
        out[{"ignore.lst", false}] = {
            {{platform::kWrittenByClient, [] { LoadFilterLists(); },
              [](int n) {
                  IgnoreEntry e;
                  std::snprintf(e.name, sizeof e.name, "mine%d", n);
                  e.serial = 7;
                  IgnoreList.push_back(e);
              },
              [] { SaveFilterList(1); },
              [](const std::string& bytes, int n) { return bytes.find(ignoreRecord("mine" + std::to_string(n))) != std::string::npos; }}},
            [](const std::string& path, int n) { appendUnderLock(path, ignoreRecord("other" + std::to_string(n))); },
            [](const std::string& bytes, int n) { return bytes.find(ignoreRecord("other" + std::to_string(n))) != std::string::npos; }};
        // Change n adds "mine" + n to the word list. The check looks for it in the shifted form
        // that shiftedWord builds.
        out[{"kzbscene.lst", false}] = {
            {{platform::kWrittenByClient, [] { LoadFilterLists(); },
              [](int n) {
                  const std::string word = "mine" + std::to_string(n);
                  ObsceneWords.emplace_back(word.begin(), word.end());
              },
              [] { SaveFilterList(0); },
              [](const std::string& bytes, int n) { return bytes.find(shiftedWord("mine" + std::to_string(n))) != std::string::npos; }}},
            [](const std::string& path, int n) { appendUnderLock(path, shiftedWord("other" + std::to_string(n))); },
            [](const std::string& bytes, int n) { return bytes.find(shiftedWord("other" + std::to_string(n))) != std::string::npos; }};
        out[{"skillgrp.mul", false}] = {{skillWriter(false)}, nullptr, nullptr, true};
        out[{"skillgrp.mul", true}] = {{skillWriter(true)}, nullptr, nullptr, true};
        // The backup is the editor's copy of kz.cfg at its load: each load writes it whole.
        out[{"KZcfg.bak", false}] = {
            {{platform::kWrittenByEditor, [] {},
              [this](int n) { dir_.write("install/kz.cfg", "CacheSize=" + std::to_string(n) + "\r\n"); },
              [this] { editor_window_ = &openEditor(); }, line("CacheSize")}},
            nullptr, nullptr, true};
        // Change n wants hints on for even n and off for odd n. The check matches this: for
        // example, n = 3 needs "hints=off".
        out[{"kzedit.ini", false}] = {
            {{platform::kWrittenByEditor, [this] { editor_window_ = &openEditor(); },
              [this](int n) { wantHints_ = n % 2 == 0; },
              [this] {
                  // A toggle is saved at once: the box goes to the state wanted, through the other
                  // one when it shows it already (a failed save leaves the box changed).
                  auto& box = editor_window_->checkBox("Hints on");
                  // Example: wanting off with the box showing off toggles on and then off, so two
                  // saves happen and the last one writes off.
                  if (box.checked() == wantHints_) {
                      ASSERT_TRUE(box.toggle());
                  }
                  ASSERT_TRUE(box.toggle());
              },
              [](const std::string& text, int n) { return hasLine(text, n % 2 ? "hints=off" : "hints=on"); }}},
            appendLine, line("Other")};
        // Only the launcher writes login.cfg, and it writes the file whole.
        out[{"login.cfg", false}] = {{launcherLogin}, nullptr, nullptr, true};
        // The launcher here uses the file key store, so its account edits go to registry.ini. Each
        // new entry's name "N" + n closes its section line with "]".
        out[{"registry.ini", false}] = {
            {{platform::kWrittenByLauncher, [this] { launcher_window_ = &openLauncher(fileServices_); },
              [this](int n) {
                  ASSERT_TRUE(launcher_window_->button("New").click());
                  launcher_window_->entry("Name").type("N" + std::to_string(n));
                  launcher_window_->entry("IP").type("10.1.1.1");
                  launcher_window_->entry("Port").type("2593");
                  launcher_window_->entry("Account").type("new");
                  launcher_window_->entry("Password").type("pw");
              },
              [this] { launcher_window_->button("Done").click(); },
              [](const std::string& text, int n) { return text.find("N" + std::to_string(n) + "]") != std::string::npos; }}},
            [](const std::string& path, int n) {
                // A second store object on the same file writes its own entry "O" + n, the way
                // another copy of a program would.
                platform::FileKeyStore other(path);
                ASSERT_TRUE(other.setString(std::string(gatehouse::kAccountsKey) + "\\O" + std::to_string(n), "Account", "o"));
            },
            [](const std::string& text, int n) { return text.find("O" + std::to_string(n) + "]") != std::string::npos; }};
        return out;
    }

    testsupport::TempDir dir_;
    std::string install_;
    testsupport::InWorldDesktopHost host_;
    testsupport::FakeConfigEffects config_;
    platform::ScopedPlatform platform_;
    gatehouse::RealFileOps files_;
    platform::forms::NullFormKit launcherForms_;
    // Declared after launcherForms_, which it references, so the kit is built after the kit it
    // wraps.
    ProbingFormKit launcherKit_{launcherForms_};
    // The launcher's services over the platform's in-memory key store. The kz.cfg and login.cfg
    // writers use these.
    gatehouse::GatehouseServices memoryServices_{launcherKit_, platform_.keyStore(), platform_.processes(),
                                                 platform_.clock(), files_};
    // A key store kept in a file, where pathOf places registry.ini.
    platform::FileKeyStore fileStore_{dir_.path().string() + "/config/registry.ini"};
    gatehouse::GatehouseServices fileServices_{launcherKit_, fileStore_, platform_.processes(), platform_.clock(),
                                               files_};
    std::unique_ptr<gatehouse::CGatehousePS> sheet_;
    platform::forms::NullFormKit editorForms_;
    ProbingFormKit editorKit_{editorForms_};
    platform::FakeProcessLauncher editorProcesses_;
    // The tool folder is the test folder's root, where pathOf places kzedit.ini and KZcfg.bak.
    cfgtool::EditorServices editorServices_{editorKit_, editorProcesses_, dir_.path().string() + "/"};
    std::unique_ptr<cfgtool::TForm1> editor_;
    // Set by each openEditor or openLauncher, and valid only while the editor or sheet that owns
    // the window lives.
    NullWindow* editor_window_ = nullptr;
    NullWindow* launcher_window_ = nullptr;
    // The hint state the kzedit.ini writer's next save must leave, set by its change.
    bool wantHints_ = true;
};

const char* programName(unsigned program)
{
    // Any program value other than the client's or the editor's is named gatehouse.
    return program == platform::kWrittenByClient ? "client" : program == platform::kWrittenByEditor ? "cfgtool" : "gatehouse";
}

const char* stepName(platform::ReplaceStep step)
{
    switch (step) {
    case platform::ReplaceStep::CreateTemporary: return "temporary file";
    case platform::ReplaceStep::Write: return "write";
    case platform::ReplaceStep::Flush: return "flush";
    case platform::ReplaceStep::Rename: return "rename";
    }
    // Reached only for a value outside the four listed steps.
    return "?";
}

// A missing file reads as empty, so the failure case checks whether the file exists as a separate
// test.
std::string readOr(const std::string& path)
{
    const auto bytes = platform::readWholeFile(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

/** The temporary files left beside a file. */
std::vector<std::string> leftovers(const std::string& path)
{
    std::vector<std::string> out;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().find(".tmp-") != std::string::npos)
            out.push_back(entry.path().string());
    return out;
}

TEST_F(SharedFilesTable, EveryWrittenFileKeepsEveryProgramsChangeThroughRacesAndFailuresAndStaysPrivate)
{
    // Built once. The racers below keep references into this table, so it must outlive the loop.
    auto table = drivers();
    for (const platform::SharedFile& file : platform::SharedWrittenFiles()) {
        const std::string label = std::string(file.name) + (file.perCharacter ? " (her own)" : "");
        const auto found = table.find({file.name, file.perCharacter});
        // Every shared written file must have an entry. A file added to the platform's list
        // without a writer here fails this test.
        ASSERT_NE(found, table.end()) << label << " has no writer in this table";
        const FileDrivers& drivers = found->second;
        // For each program, the table drives the file exactly when the file's writers mask lists
        // that program.
        for (const unsigned program : {platform::kWrittenByClient, platform::kWrittenByEditor, platform::kWrittenByLauncher}) {
            bool driven = false;
            for (const Writer& w : drivers.writers)
                driven = driven || w.program == program;
            EXPECT_EQ(driven, (file.writers & program) != 0) << label << ": " << programName(program);
        }
        const std::string path = pathOf(file);
        // The lock a change of the file takes: the install's (or the tool's folder's), or the key store's own.
        const bool ownStore = file.name == std::string("registry.ini");
        const std::string lockOfFile =
            ownStore ? path + ".lock" : platform::FileChangeLock::lockFilePath(lockFolderOf(path));

        for (const Writer& writer : drivers.writers) {
            const std::string who = label + " by the " + programName(writer.program);

            // Another program changes the file between this one's load and its save: each other
            // writer of the file, and another copy of a program.
            std::vector<std::pair<std::string, std::function<void(int)>>> racers;
            std::vector<std::function<bool(const std::string&, int)>> racerHolds;
            // Written-whole files get no racers. The loops over racers then do nothing, leaving
            // the lock, failure and privacy cases.
            if (!drivers.writtenWhole) {
                for (const Writer& other : drivers.writers) {
                    if (other.program == writer.program)
                        continue;
                    // other is a reference into the table, which lives for the whole test. A racer
                    // runs another program's full load, change and save.
                    racers.push_back({programName(other.program), [&other](int n) {
                                          other.load();
                                          other.change(n);
                                          other.save();
                                      }});
                    racerHolds.push_back(other.holds);
                }
                if (drivers.another != nullptr) {
                    racers.push_back({"another copy", [&](int n) { drivers.another(path, n); }});
                    racerHolds.push_back(drivers.anotherHolds);
                }
            }
            for (size_t r = 0; r < racers.size(); ++r) {
                SCOPED_TRACE(who + ", changed between load and save by " + racers[r].first);
                // The racer saves change 2 after this writer has loaded and made change 1. Both
                // values can only survive if the save rereads the file under the lock instead of
                // writing what it loaded.
                fresh();
                writer.load();
                writer.change(1);
                racers[r].second(2);
                writer.save();
                leaveWorld();
                const std::string after = readOr(path);
                EXPECT_TRUE(writer.holds(after, 1)) << after;
                EXPECT_TRUE(racerHolds[r](after, 2)) << after;
            }

            // Two programs save at the same moment, many times: the same others.
            for (size_t r = 0; r < racers.size(); ++r) {
                SCOPED_TRACE(who + ", saved at the same moment as " + racers[r].first);
                fresh();
                // Writer values are even and racer values odd, so every round's pair is new.
                // Example: round 3 writes 6 against the racer's 7.
                for (int round = 1; round <= 20; ++round) {
                    writer.load();
                    writer.change(2 * round);
                    // Both saves are started through atOneMoment, and each round must end with
                    // both values in the file, whichever save ran last.
                    testsupport::atOneMoment([&] { writer.save(); }, [&] { racers[r].second(2 * round + 1); });
                    leaveWorld();
                    const std::string after = readOr(path);
                    EXPECT_TRUE(writer.holds(after, 2 * round)) << "round " << round << "\n" << after;
                    EXPECT_TRUE(racerHolds[r](after, 2 * round + 1)) << "round " << round << "\n" << after;
                }
            }

            // Another program holds the lock when the save starts: the save waits until it lets
            // go, and what that program wrote while holding it stays.
            {
                SCOPED_TRACE(who + ", the lock held by another program");
                fresh();
                writer.load();
                writer.change(6);
                // held is set once the lock is taken. released is set just before the holder lets
                // it go, when the fd is closed or the lock is dropped as the thread ends.
                std::atomic<bool> held{false}, released{false};
                std::thread holder([&] {
                    std::unique_ptr<platform::FileChangeLock> lock;
                    int fd = -1;
                    if (ownStore) {
                        // The key store's lock is taken with a raw flock on its .lock file, made
                        // 0600 if it is absent.
                        fd = ::open(lockOfFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
                        EXPECT_EQ(::flock(fd, LOCK_EX), 0);
                    } else {
                        lock = platform::FileChangeLock::take(lockFolderOf(path));
                        EXPECT_NE(lock, nullptr);
                    }
                    held = true;
                    std::this_thread::sleep_for(std::chrono::milliseconds(150));
                    // While holding the lock, another copy writes change 7. The save that waited
                    // must keep it. This only happens for files that have another copy.
                    if (!drivers.writtenWhole && drivers.another != nullptr && !ownStore)
                        drivers.another(path, 7);
                    released = true;
                    if (fd >= 0) ::close(fd);
                });
                // Busy-waits until the holder has the lock, so the save starts while the lock is
                // taken.
                while (!held.load()) {
                }
                writer.save();
                // released is set before the lock is let go, so seeing it true after the save
                // proves the save waited for the lock.
                EXPECT_TRUE(released.load()) << "saved while another program held the lock";
                holder.join();
                leaveWorld();
                const std::string after = readOr(path);
                EXPECT_TRUE(writer.holds(after, 6)) << after;
                if (!drivers.writtenWhole && drivers.another != nullptr && !ownStore) {
                    EXPECT_TRUE(drivers.anotherHolds(after, 7)) << after;
                }
            }

            // The write fails at each step, and then works again: the player is told of the
            // failure (with the lock let go: another program's save must not wait on the box),
            // and the change is written then.
            for (const platform::ReplaceStep step : platform::kReplaceSteps) {
                SCOPED_TRACE(who + ", failing at the " + stepName(step));
                fresh();
                writer.load();
                // Snapshot before the failed save: the file's bytes and whether it exists. Both
                // must be unchanged afterwards.
                const std::string before = readOr(path);
                const bool existed = std::filesystem::exists(path);
                writer.change(3);
                ProbingBoxSink sink;
                const platform::ScopedMessageBoxSink boxScope(sink);
                platform::RecordingMessageBoxSink& boxes = sink.boxes;
                int toldUnderLock = 0;
                // Counts boxes shown while any descriptor still holds the file's lock.
                const auto probe = [&] { toldUnderLock += lockFree(lockOfFile) ? 0 : 1; };
                // All three ways a program can tell the user share the one probe.
                sink.probe = editorKit_.probe = launcherKit_.probe = probe;
                editorForms_.clearMessages();
                launcherForms_.clearMessages();
                // Every other shared file's bytes, to spot a save that went to another file
                // instead.
                std::map<std::string, std::string> others;
                for (const platform::SharedFile& other : platform::SharedWrittenFiles())
                    if (pathOf(other) != path) others[pathOf(other)] = readOr(pathOf(other));
                {
                    // The launcher's kz.cfg save is failed by matching the leaf kz.caliper instead
                    // of kz.cfg.
                    const std::string leaf = file.name == std::string("kz.cfg") && writer.program == platform::kWrittenByLauncher
                                                 ? "kz.caliper"
                                                 : file.name;
                    // The failure is active only inside this block, so the retry after it runs
                    // unhindered.
                    platform::ScopedReplaceFailureForTests failure(step, "/" + leaf);
                    writer.save();
                }
                // Told once, unless a file that stands in for it (the slot's desktop for a
                // character without one of her own) took the change.
                bool stoodIn = false;
                // Any other shared file whose bytes changed counts as having taken the change.
                for (const auto& [other, bytes] : others)
                    stoodIn = stoodIn || readOr(other) != bytes;
                // Boxes are counted across the client's sink and both tools' message lists.
                // Exactly one is expected, or none when another file took the change.
                EXPECT_EQ(boxes.boxes().size() + editorForms_.messages().size() + launcherForms_.messages().size(),
                          stoodIn ? 0u : 1u)
                    << "the failed save was not told once";
                EXPECT_EQ(toldUnderLock, 0) << "told while the lock was held";
                editorKit_.probe = launcherKit_.probe = nullptr;
                // A failed save leaves the file's bytes, its existence, and its folder free of
                // temporary files exactly as they were.
                EXPECT_EQ(readOr(path), before);
                EXPECT_EQ(std::filesystem::exists(path), existed);
                EXPECT_EQ(leftovers(path), std::vector<std::string>{});
                // The retry without a failure must write change 3, so the program still holds the
                // change after the failed save.
                writer.save();
                leaveWorld();
                EXPECT_TRUE(writer.holds(readOr(path), 3)) << readOr(path);
            }

            // A file that holds a password, made private, stays so; so is every temporary file of it.
            if (file.holdsPassword) {
                SCOPED_TRACE(who + ", private");
                // Made anew where there was none, by a writer that makes it: private from its
                // first byte, since every later replacement keeps the mode it was made with.
                fresh();
                // Client writers, apart from the backup, must create a missing file with no group
                // or other permission bits from the start.
                if (file.name != std::string("KZcfg.bak") && writer.program == platform::kWrittenByClient) {
                    std::filesystem::remove(path);
                    writer.load();
                    writer.change(4);
                    writer.save();
                    leaveWorld();
                    struct stat made;
                    ASSERT_EQ(::stat(path.c_str(), &made), 0) << path << " was not made";
                    EXPECT_EQ(made.st_mode & 0077, 0u) << path << " made " << std::oct << (made.st_mode & 0777);
                    fresh();
                }
                // Makes sure the file exists, so the check below can set its mode before the save.
                if (!std::filesystem::exists(path)) {
                    writer.load();
                    writer.change(4);
                    writer.save();
                    leaveWorld();
                }
                ASSERT_TRUE(std::filesystem::exists(path));
                // Set to 0600, the next replacement must keep exactly 0600.
                ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
                if (file.name == std::string("KZcfg.bak")) {
                    // The backup is made from kz.cfg, which is set to 0600 as well.
                    ASSERT_EQ(::chmod((install_ + "kz.cfg").c_str(), 0600), 0);
                }
                // Removes every lock file, so the next save creates them anew and their modes are
                // the ones they were made with.
                removeLockFiles();
                std::filesystem::remove(lockOfFile);
                // Records every temporary file created from here until the end of the block.
                platform::ScopedTemporaryRecordForTests temporaries;
                writer.load();
                writer.change(5);
                writer.save();
                leaveWorld();
                EXPECT_TRUE(writer.holds(readOr(path), 5));
                struct stat st;
                ASSERT_EQ(::stat(path.c_str(), &st), 0);
                EXPECT_EQ(st.st_mode & 0777, 0600u);
                EXPECT_FALSE(temporaries.created().empty());
                for (const auto& created : temporaries.created()) {
                    // Only temporaries of this file, or of the launcher's kz.caliper, are checked
                    // for group and other bits.
                    if (created.path.find(file.name) != std::string::npos || created.path.find("kz.caliper") != std::string::npos) {
                        EXPECT_EQ(created.mode & 0077, 0u) << created.path << " created " << std::oct << created.mode;
                    }
                }
                // Every lock file its change took was made anew by it, writable by its maker alone. It
                // holds nothing; the install's is readable by all, so that another user of a shared
                // install can take it (read-only) and save under it too.
                std::vector<std::string> locks = lockFiles();
                // The key store's lock is not named like the folder lock, so lockFiles cannot find
                // it and it is added here.
                if (ownStore)
                    locks.push_back(lockOfFile);
                EXPECT_TRUE(std::filesystem::exists(lockOfFile)) << lockOfFile;
                for (const std::string& lock : locks) {
                    ASSERT_EQ(::stat(lock.c_str(), &st), 0);
                    // No lock file may be writable by group or others.
                    EXPECT_EQ(st.st_mode & 0022, 0u) << lock << " is " << std::oct << (st.st_mode & 0777);
                }
            }
        }
    }
}

} // namespace
