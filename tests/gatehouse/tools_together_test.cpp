/** @file The launcher, the settings editor and the client's reader on one install: an account's name, password and server travel together. */
#include "cfgtool/main_form.h"
#include "gatehouse/gatehouse_ps.h"
#include "gatehouse/password_codec.h"

// The client's own reading of kz.cfg and login.cfg: what it would send, and where.
#include "client/core/config_files.h"
#include "client/core/config_store.h"

#include "platform/forms/null_forms.h"
#include "platform/fs/path.h"
#include "platform/platform.h"
#include "tests/support/at_one_moment.h"
#include "tests/support/failing_key_store.h"
#include "tests/support/file_damage.h"
#include "tests/support/slot_check.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using platform::forms::NullWindow;

// Path prefix of one account: the accounts key and a backslash, so kAccounts + name names that
// account's subkey. The tests use it both to seed accounts and, in storedAccounts, to read them
// back.
const std::string kAccounts = std::string(gatehouse::kAccountsKey) + "\\";

/** An account name, password and server ("address,port"). */
using Triple = std::tuple<std::string, std::string, std::string>;

/** The lines of a text with their ends. */
std::vector<std::string> gatehouse_test_lines(const std::string& text)
{
    // Splits text after each '\n' and keeps the '\n', and any '\r' before it, with its line. A
    // last line with no '\n' is kept as it is, and empty text gives no lines. For example,
    // "a\r\nb" gives "a\r\n" and "b".
    std::vector<std::string> out;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        // next is one past the newline, or the end of the text when no newline is left, so every
        // pass moves forward and the loop ends.
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        out.push_back(text.substr(start, next - start));
        start = next;
    }
    return out;
}

// Formats a triple as "name / password @ server" for failure messages. The password is shown as
// typed, not scrambled.
std::string describe(const Triple& t)
{
    return std::get<0>(t) + " / " + std::get<1>(t) + " @ " + std::get<2>(t);
}

/** The two tools, each a program of its own, on one install folder and one key store. */
class ToolsTogether : public ::testing::Test {
protected:
    // Each test starts from this install: a kz.cfg with CR LF ends and Music=on, and a kzedit.ini
    // whose first line after [cfgtool] is that kz.cfg's path. It also points the client install
    // key's ExePath at the install folder.
    void SetUp() override
    {
        testsupport::ExpectDefaults({"config effects"});
        // Ends in "/", so "kz.cfg" and "client" are appended directly.
        installDir_ = dir_.path().string() + "/install/";
        dir_.write("install/kz.cfg", "; my settings\r\nSound=on\r\nMusic=on\r\nShowTips=yes\r\n");
        dir_.write("kzedit.ini", "[cfgtool]\r\n" + installDir_ + "kz.cfg\r\n\r\n\r\nhints=on\r\n");
        platform_.keyStore().setString(gatehouse::kClientInstallKey, "ExePath", installDir_ + "client");
    }

    // Each call makes a new sheet and replaces the one held before, which destroys it. It runs the
    // new sheet and returns the window the launcher's form kit knows as "gatehouse".
    NullWindow& openLauncher()
    {
        sheet_ = std::make_unique<gatehouse::CGatehousePS>(launcherServices_);
        sheet_->run();
        return launcherForms_.window("gatehouse");
    }

    // Works like openLauncher for the editor: a new form each call, with FormCreate before the kit
    // runs its window.
    NullWindow& openEditor()
    {
        editor_ = std::make_unique<cfgtool::TForm1>(editorServices_);
        editor_->FormCreate();
        editorForms_.run(editor_->window());
        return editorForms_.window("cfgtool");
    }

    /** Selects the account and presses Launch. */
    void launch(NullWindow& win, const std::string& name)
    {
        // An ASSERT here returns only from this helper, not from the test, so a failed choice is
        // reported and the caller goes on.
        auto& list = win.listBox("accounts");
        ASSERT_TRUE(list.choose(list.find(name)));
        ASSERT_TRUE(win.button("Launch").click());
    }

    /** What the client started now would send: the account and password of kz.cfg, to the server of login.cfg. */
    Triple whatTheClientSends()
    {
        // Clears the client's global settings first, so values from an earlier call cannot carry
        // into this one. kz.cfg is applied before login.cfg, and the two files supply the account
        // and the server.
        ResetConfigStore();
        ApplyConfigText(dir_.read("install/kz.cfg"), "kz.cfg", false, true);
        ApplyConfigText(dir_.read("install/login.cfg"), "login.cfg", false, false);
        // Exactly one login server is expected. The entry read on the next line assumes at least
        // one.
        EXPECT_EQ(LoginServers.count, 1);
        const LoginServerEntry& e = LoginServers.entries[0];
        char server[64];
        std::snprintf(server, sizeof server, "%u.%u.%u.%u,%u", e.address >> 24, e.address >> 16 & 0xFF,
                      e.address >> 8 & 0xFF, e.address & 0xFF, e.port);
        // AcctID and AcctPassword are the client's globals, filled from kz.cfg by the calls above.
        return {AcctID, AcctPassword, server};
    }

    /** Every account of the key store, as typed (the password unscrambled). */
    std::set<Triple> storedAccounts()
    {
        // Reads the store directly, not through keys_, so these reads neither count toward nor
        // trigger the failures keys_ injects.
        std::set<Triple> out;
        auto& keys = platform_.keyStore();
        for (const std::string& name : keys.subKeys(gatehouse::kAccountsKey)) {
            const std::string key = kAccounts + name;
            // A missing value becomes "?", so a half-written account shows up as a triple no test
            // expects. Applying ScramblePassword a second time restores the typed password,
            // because the scramble is its own inverse. The server is rebuilt as "IPAddress,Port".
            out.insert({keys.getString(key, "Account").value_or("?"),
                        gatehouse::ScramblePassword(keys.getString(key, "Password").value_or("?")),
                        keys.getString(key, "IPAddress").value_or("?") + "," + keys.getString(key, "Port").value_or("?")});
        }
        return out;
    }

    // The members are built in declaration order and destroyed in reverse. keys_ wraps platform_'s
    // store, so platform_ must come first. The services come before the sheet and the form that
    // use them, so those are destroyed while their services still exist.
    testsupport::TempDir dir_;
    std::string installDir_;
    platform::ScopedPlatform platform_;
    // Wraps the real store. The tests set its changes, failAt, reads, changeAfterRead,
    // otherProgram and afterListing members to fail or disturb the launcher's writes and reads.
    testsupport::FailingKeyStore keys_{platform_.keyStore()};
    gatehouse::RealFileOps files_;
    platform::forms::NullFormKit launcherForms_;
    // The launcher works through keys_, so every injected failure reaches it. The editor never
    // touches the key store.
    gatehouse::GatehouseServices launcherServices_{launcherForms_, keys_, platform_.processes(), platform_.clock(),
                                                   files_};
    std::unique_ptr<gatehouse::CGatehousePS> sheet_;
    platform::forms::NullFormKit editorForms_;
    platform::FakeProcessLauncher editorProcesses_;
    // The editor's base folder is the test folder with a trailing slash, where kzedit.ini is
    // written.
    cfgtool::EditorServices editorServices_{editorForms_, editorProcesses_, dir_.path().string() + "/"};
    std::unique_ptr<cfgtool::TForm1> editor_;
};

// For each row, Done is run with a failed store write at each possible step. Every state reached
// must keep the stored accounts whole, and the client must send one of them, even after the editor
// saves over the launcher's kz.cfg.
TEST_F(ToolsTogether, TheAccountNamePasswordAndServerTheClientSendsAlwaysBelongToOneStoredAccount)
{
    // The client holds one byte per character: "ä" is E4 there, whatever the launcher's field holds.
    const std::string ae = "\xC3\xA4";
    // Repeats a text ten times. Ten two-byte "ä" are twenty bytes typed but ten characters for the
    // client.
    const auto tenTimes = [](const std::string& text) {
        std::string out;
        for (int i = 0; i < 10; ++i)
            out += text;
        return out;
    };
    struct Row {
        const char* label;
        std::string account, password, ip; // as typed (UTF-8)
        Triple sent;                        // as the client holds them; empty account: refused at Done
    };
    // The rows expect 16 client characters to pass and 17 to be refused. A tab in the password,
    // the euro sign, which has no one-byte client form, and a blank or tab after the IP are
    // refused at Done.
    const Row rows[] = {
        {"ASCII", "bob", "bob-pw", "10.9.9.9", {"bob", "bob-pw", "10.9.9.9,2594"}},
        {"accented", "K" + ae + "se", "p" + ae + "ss", "10.9.9.9", {"K\xE4se", "p\xE4ss", "10.9.9.9,2594"}},
        {"ten accented characters", tenTimes(ae), "x", "10.9.9.9", {std::string(10, '\xE4'), "x", "10.9.9.9,2594"}},
        {"16 characters", "abcdefghijklmnop", "0123456789abcdef", "10.9.9.9",
         {"abcdefghijklmnop", "0123456789abcdef", "10.9.9.9,2594"}},
        {"blanks inside", "my name", " p w ", "10.9.9.9", {"my name", " p w ", "10.9.9.9,2594"}},
        {"17 characters", "abcdefghijklmnopq", "pw", "10.9.9.9", {}},
        {"a tab in the password", "bob", "p\tw", "10.9.9.9", {}},
        {"a character the client cannot type", "bob", "\xE2\x82\xAC", "10.9.9.9", {}},
        {"a blank after the server", "bob", "pw", "10.9.9.9 ", {}},
        {"a tab after the server", "bob", "pw", "10.9.9.9\t", {}},
    };
    // The account seeded as Home before each pass and launched first.
    const Triple alice{"alice", "alice-pw", "10.0.0.1,2593"};
    for (const Row& row : rows) {
        // A refused row runs its Done only once, since nothing is stored. Other rows run failAt 0,
        // which injects no failure, and then 1 to 6.
        const bool refused = std::get<0>(row.sent).empty();
        // A failed write at each step of the store: none, then the first change, the second, ...
        for (int failAt = 0; failAt <= (refused ? 0 : 6); ++failAt) {
            SCOPED_TRACE(std::string(row.label) + ", failing change " + std::to_string(failAt));
            // Each pass starts with no accounts and no login.cfg, then seeds Home as alice with
            // her password scrambled.
            platform_.keyStore().removeKey(gatehouse::kAccountsKey);
            std::filesystem::remove(dir_.file("install/login.cfg"));
            const std::string scrambled = gatehouse::ScramblePassword("alice-pw");
            const platform::NamedString home[] = {
                {"Account", "alice"}, {"IPAddress", "10.0.0.1"}, {"Password", scrambled}, {"Port", "2593"}, {"Client", ""}};
            ASSERT_TRUE(platform_.keyStore().setStrings(kAccounts + "Home", home));
            // The triples allowed in the store: alice always, and the row's new account unless it
            // is refused.
            std::set<Triple> typed = {alice};
            if (!refused)
                typed.insert(row.sent);
            // Checks that every stored account, in client form, is one of typed, and that what the
            // client would send is one of the stored accounts. It returns what is sent, so callers
            // can compare it further.
            const auto expectOneStoredAccount = [&](const char* when) {
                SCOPED_TRACE(when);
                std::set<Triple> stored;
                for (const Triple& t : storedAccounts()) {
                    // Stored as typed; compared in the client's form.
                    const Triple inClientForm{gatehouse::ClientLoginText(std::get<0>(t)).value_or("?"),
                                              gatehouse::ClientLoginText(std::get<1>(t)).value_or("?"),
                                              std::get<2>(t)};
                    EXPECT_TRUE(typed.count(inClientForm)) << "stored: " << describe(inClientForm);
                    stored.insert(inClientForm);
                }
                const Triple sent = whatTheClientSends();
                EXPECT_TRUE(stored.count(sent)) << "sent: " << describe(sent);
                return sent;
            };

            // The first launch writes alice's files. The editor is opened afterwards, so it loads
            // the kz.cfg holding alice's account.
            NullWindow& launcher = openLauncher();
            launch(launcher, "Home");
            EXPECT_EQ(expectOneStoredAccount("first launch"), alice);
            NullWindow& editor = openEditor(); // open on alice's kz.cfg

            // The account is changed to another server with another name and password.
            launcherForms_.clearMessages();
            ASSERT_TRUE(launcher.button("Edit").click());
            ASSERT_TRUE(launcher.entry("IP").type(row.ip));
            ASSERT_TRUE(launcher.entry("Port").type("2594"));
            ASSERT_TRUE(launcher.entry("Account").type(row.account));
            ASSERT_TRUE(launcher.entry("Password").type(row.password));
            keys_.changes = 0;
            keys_.failAt = failAt;
            ASSERT_TRUE(launcher.button("Done").click());
            keys_.failAt = 0;
            // On an accepted row, any message after Done is taken as the launcher reporting a
            // failed store. A refused row must show exactly one message, its refusal.
            const bool storeFailed = !launcherForms_.messages().empty() && !refused;
            if (refused) {
                ASSERT_EQ(launcherForms_.messages().size(), 1u);
            }
            if (refused || storeFailed) {
                ASSERT_TRUE(launcher.button("Cancel").click()); // the fields stay open for another Done
            }
            // Launches Home whether or not the edit was stored. Either way the result must be one
            // whole stored account, alice's or the new one.
            launch(launcher, "Home");
            const Triple afterLaunch = expectOneStoredAccount("second launch");
            // Only a Done that was accepted and stored must make the new account the one sent.
            if (!refused && !storeFailed) {
                EXPECT_EQ(afterLaunch, row.sent);
            }

            // The editor, loaded before the launch, saves a change of its own.
            ASSERT_TRUE(editor.radioGroup("Music").choose(1));
            ASSERT_TRUE(editor.button("Save").click());
            EXPECT_TRUE(editorForms_.messages().empty());
            // The editor loaded kz.cfg before the second launch. Its Save must keep the account
            // that launch wrote, so the client still sends afterLaunch.
            EXPECT_EQ(expectOneStoredAccount("editor's save"), afterLaunch);
            EXPECT_NE(dir_.read("install/kz.cfg").find("Music=off\r\n"), std::string::npos);
            editorForms_.clearMessages();
        }
    }
}

// Forty rounds of the editor's Save and the launcher's Launch of Bob run together. Afterwards the
// client must send bob, and kz.cfg must hold the editor's Music choice: on in even rounds and off
// in odd ones.
TEST_F(ToolsTogether, TheEditorsSaveAndTheLaunchersLaunchAtOneMomentLeaveOneAccountWithItsOwnServer)
{
    // Seeds one account under key, with port 2593 and its password scrambled. An ASSERT here
    // leaves only the lambda.
    const auto store = [&](const std::string& key, const Triple& t, const std::string& ip) {
        const std::string scrambled = gatehouse::ScramblePassword(std::get<1>(t));
        const platform::NamedString values[] = {
            {"Account", std::get<0>(t)}, {"IPAddress", ip}, {"Password", scrambled}, {"Port", "2593"}, {"Client", ""}};
        ASSERT_TRUE(platform_.keyStore().setStrings(kAccounts + key, values));
    };
    const Triple alice{"alice", "alice-pw", "10.0.0.1,2593"};
    const Triple bob{"bob", "bob-pw", "10.9.9.9,2593"};
    store("Home", alice, "10.0.0.1");
    store("Bob", bob, "10.9.9.9");
    NullWindow& launcher = openLauncher();
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        launch(launcher, "Home");
        // Each round first puts alice's account in the files, so the editor opened next loads that
        // kz.cfg.
        ASSERT_EQ(whatTheClientSends(), alice);
        NullWindow& editor = openEditor(); // open on alice's kz.cfg
        ASSERT_TRUE(editor.radioGroup("Music").choose(round % 2));
        auto& list = launcher.listBox("accounts");
        ASSERT_TRUE(list.choose(list.find("Bob")));
        // Launch and Save are run at one moment, so the order of their writes is not fixed.
        testsupport::atOneMoment([&] { launcher.button("Launch").click(); }, [&] { editor.button("Save").click(); });
        EXPECT_EQ(whatTheClientSends(), bob);
        EXPECT_NE(dir_.read("install/kz.cfg").find(round % 2 ? "Music=off\r\n" : "Music=on\r\n"), std::string::npos);
    }
}

// The other window uses the store directly, not keys_, so the afterListing hook fires only inside
// this window's Done.
TEST_F(ToolsTogether, TwoLauncherWindowsAddingOneNameAtOnceStoreOneAccountAndTellTheOtherWindow)
{
    // The second window's Done lands right after this window listed the store's accounts.
    platform::forms::NullFormKit otherForms;
    gatehouse::GatehouseServices otherServices{otherForms, platform_.keyStore(), platform_.processes(),
                                               platform_.clock(), files_};
    // The other launcher lives for this test only and is not held by the fixture.
    gatehouse::CGatehousePS other(otherServices);
    other.run();
    NullWindow& mine = openLauncher();
    NullWindow& theirs = otherForms.window("gatehouse");
    const auto fill = [](NullWindow& win, const std::string& account, const std::string& ip) {
        ASSERT_TRUE(win.button("New").click());
        win.entry("Name").type("Home");
        ASSERT_TRUE(win.entry("IP").type(ip));
        ASSERT_TRUE(win.entry("Port").type("2593"));
        ASSERT_TRUE(win.entry("Account").type(account));
        ASSERT_TRUE(win.entry("Password").type(account + "-pw"));
    };
    fill(mine, "alice", "10.0.0.1");
    fill(theirs, "bob", "10.9.9.9");
    const Triple alice{"alice", "alice-pw", "10.0.0.1,2593"};
    const Triple bob{"bob", "bob-pw", "10.9.9.9,2593"};
    bool theirsDone = false;
    // The other window's Done runs inside this window's Done, right after this window lists the
    // accounts. Its click result is kept to see whether the hook fired.
    keys_.afterListing = [&] { theirsDone = theirs.button("Done").click(); };
    ASSERT_TRUE(mine.button("Done").click());
    keys_.afterListing = nullptr;
    if (!theirsDone) { // no listing in this window's Done: the other window's comes after it
        ASSERT_TRUE(theirs.button("Done").click());
    }
    // Exactly one of the two windows is told of the clash, and the other window's account is the
    // one stored. If mine was told, bob's account is stored; otherwise alice's is.
    const size_t toldMine = launcherForms_.messages().size();
    ASSERT_EQ(toldMine + otherForms.messages().size(), 1u);
    EXPECT_EQ(storedAccounts(), std::set<Triple>{toldMine == 1 ? bob : alice});
}

TEST_F(ToolsTogether, AnAccountChangedByAnotherProgramWhileTheLauncherReadsItIsLaunchedWhole)
{
    // Another launcher edits Home from alice's account to bob's right after each read this one
    // makes: what is launched is one of the two, never alice's server with bob's password.
    const auto store = [&](const Triple& t, const std::string& ip) {
        const std::string scrambled = gatehouse::ScramblePassword(std::get<1>(t));
        const platform::NamedString values[] = {
            {"Account", std::get<0>(t)}, {"IPAddress", ip}, {"Password", scrambled}, {"Port", "2593"}, {"Client", ""}};
        ASSERT_TRUE(platform_.keyStore().setStrings(kAccounts + "Home", values));
    };
    const Triple alice{"alice", "alice-pw", "10.0.0.1,2593"};
    const Triple bob{"bob", "bob-pw", "10.9.9.9,2593"};
    // For read n, another program rewrites Home from alice to bob right after the launcher's n-th
    // read of the store. The read count is reset before each fresh launcher.
    for (int read = 1; read <= 12; ++read) {
        SCOPED_TRACE("changed after read " + std::to_string(read));
        store(alice, "10.0.0.1");
        keys_.reads = 0;
        keys_.changeAfterRead = read;
        keys_.otherProgram = [&] { store(bob, "10.9.9.9"); };
        // A new launcher is opened each pass, so its own reads are the ones counted from zero.
        launch(openLauncher(), "Home");
        // Stops the change, so the client's reading below and the next pass are undisturbed.
        keys_.changeAfterRead = 0;
        const Triple sent = whatTheClientSends();
        EXPECT_TRUE(sent == alice || sent == bob) << "sent: " << describe(sent);
    }
}

// Each writer's file is set up with LF ends and with CR LF ends, changed by another program after
// the load, and grown past its writer's read limit after the load. It is then checked that the
// action keeps the lines it does not own.
TEST_F(ToolsTogether, NoToolWritesOverAFileItCouldNotReadNorOverWhatAnotherProgramWroteSinceItsLoad)
{
    // Every file the tools write, by the action that writes it. Lines a writer does not own stay
    // byte for byte (the launcher writes kz.cfg's lines with CR LF ends, and login.cfg whole, its own).
    platform::FileKeyStore fileStore(dir_.file("config/registry.ini"));
    ASSERT_TRUE(fileStore.setString(gatehouse::kClientInstallKey, "ExePath", installDir_ + "client"));
    gatehouse::GatehouseServices storeServices{launcherForms_, fileStore, platform_.processes(), platform_.clock(),
                                               files_};
    const std::string scrambled = gatehouse::ScramblePassword("pw");
    const platform::NamedString home[] = {
        {"Account", "alice"}, {"IPAddress", "10.0.0.1"}, {"Password", scrambled}, {"Port", "2593"}, {"Client", ""}};
    ASSERT_TRUE(platform_.keyStore().setStrings(kAccounts + "Home", home));
    NullWindow* window = nullptr;
    // One action that writes a file, with the file's content at load, a line another program adds,
    // and how its lines must survive. KeepsLines means byte for byte, KeepsLineTexts means same
    // text with CR LF ends, and WritesWhole means replaced entirely.
    struct Writer {
        const char* label;
        std::string path;               // in the test's folder
        std::string before;             // the file at the load; "%" stands for the line end
        std::string other;              // a line another program adds, ended
        std::function<void()> load, write;
        enum { KeepsLines, KeepsLineTexts, WritesWhole } kind;
        size_t readLimit; // the most bytes its writer reads
    };
    // The whole login.cfg expected after Launch of Home, whatever it held before.
    const std::string loginText = gatehouse::LoginConfigText("Home", "10.0.0.1", "2593");
    const Writer writers[] = {
        {"kz.cfg by the editor's Save", "install/kz.cfg", "Sound=on%Other=1%", "Later=1\r\n",
         [&] { window = &openEditor(); },
         [&] {
             ASSERT_TRUE(window->radioGroup("Music").choose(1));
             ASSERT_TRUE(window->button("Save").click());
         },
         Writer::KeepsLines, platform::kMaxConfigFileBytes},
        {"kzedit.ini by the editor's hints", "kzedit.ini",
         "[cfgtool]%" + installDir_ + "kz.cfg%%%hints=on%Other=1%", "Later=1\r\n", [&] { window = &openEditor(); },
         [&] { ASSERT_TRUE(window->checkBox("Hints on").toggle()); }, Writer::KeepsLines, platform::kMaxConfigFileBytes},
        {"kz.cfg by the launcher's Launch", "install/kz.cfg", "Sound=on%Other=1%", "Later=1\r\n",
         [&] {
             window = &openLauncher();
             ASSERT_TRUE(window->listBox("accounts").choose(0));
         },
         [&] { ASSERT_TRUE(window->button("Launch").click()); }, Writer::KeepsLineTexts, platform::kMaxConfigFileBytes},
        {"login.cfg by the launcher's Launch", "install/login.cfg", "LoginServer=10.6.6.6,1%Other=1%",
         "Later=1\r\n",
         [&] {
             window = &openLauncher();
             ASSERT_TRUE(window->listBox("accounts").choose(0));
         },
         [&] { ASSERT_TRUE(window->button("Launch").click()); }, Writer::WritesWhole, platform::kMaxConfigFileBytes},
        {"the key store by the launcher's Done", "config/registry.ini", "; mine%\"Other\"=string:/no/quotes%", "[Later]\n\"v\"=string:\"1\"\n",
         [&] {
             sheet_ = std::make_unique<gatehouse::CGatehousePS>(storeServices);
             sheet_->run();
             window = &launcherForms_.window("gatehouse");
         },
         [&] {
             ASSERT_TRUE(window->button("New").click());
             window->entry("Name").type("New");
             window->entry("IP").type("10.1.1.1");
             window->entry("Port").type("2593");
             window->entry("Account").type("new");
             window->entry("Password").type("pw");
             ASSERT_TRUE(window->button("Done").click());
         },
         Writer::KeepsLines, platform::FileKeyStore::kMostBytes},
    };
    // Replaces each "%" with the line end. For example, "Sound=on%Other=1%" with "\r\n" gives
    // "Sound=on\r\nOther=1\r\n". The search resumes after the inserted end.
    const auto withEnds = [](std::string text, const std::string& end) {
        for (size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + end.size()))
            text.replace(at, 1, end);
        return text;
    };
    enum class Condition { Lf, CrLf, ChangedSinceTheLoad, UnreadableSinceTheLoad };
    const std::pair<Condition, const char*> conditions[] = {
        {Condition::Lf, "LF line ends"},
        {Condition::CrLf, "CR LF line ends"},
        {Condition::ChangedSinceTheLoad, "changed by another program between load and save"},
        {Condition::UnreadableSinceTheLoad, "over its read limit (refused) since the load"},
    };
    for (const Writer& writer : writers) {
        for (const auto& [condition, label] : conditions) {
            SCOPED_TRACE(std::string(writer.label) + ": " + label);
            // Both files are reset each pass, so an earlier writer's save does not carry over. The
            // writer's own file is then written with its before text.
            dir_.write("install/kz.cfg", "Sound=on\r\n");
            dir_.write("kzedit.ini", "[cfgtool]\r\n" + installDir_ + "kz.cfg\r\n\r\n\r\nhints=on\r\n");
            const std::string end = condition == Condition::Lf ? "\n" : "\r\n";
            std::string expectedBefore = withEnds(writer.before, end);
            dir_.write(writer.path, expectedBefore);
            launcherForms_.clearMessages();
            editorForms_.clearMessages();
            // The load happens before any change. The writer is expected to notice a change made
            // between load and write.
            writer.load();
            if (condition == Condition::ChangedSinceTheLoad) {
                expectedBefore += writer.other;
                dir_.write(writer.path, expectedBefore);
            } else if (condition == Condition::UnreadableSinceTheLoad) {
                // The added comment line alone is readLimit bytes plus its prefix and end, so the
                // file is over the limit whatever before holds.
                expectedBefore += "; " + std::string(writer.readLimit, 'x') + "\r\n";
                dir_.write(writer.path, expectedBefore);
            }
            writer.write();
            const std::string after = dir_.read(writer.path);
            // login.cfg must be exactly loginText in every condition, including when it was too
            // large to read.
            if (writer.kind == Writer::WritesWhole) {
                EXPECT_EQ(after, loginText);
                continue;
            }
            // A file over the limit must stay byte for byte, with exactly one message from either
            // tool saying so.
            if (condition == Condition::UnreadableSinceTheLoad) {
                EXPECT_EQ(after, expectedBefore);
                EXPECT_EQ(launcherForms_.messages().size() + editorForms_.messages().size(), 1u);
                continue;
            }
            // Every line of the file before the write is there after it.
            for (const std::string& line : gatehouse_test_lines(expectedBefore)) {
                // For KeepsLineTexts, the text up to the first CR or LF must be found with a CR LF
                // end. For example, "Other=1\n" under LF ends must appear as "Other=1\r\n".
                const std::string kept = writer.kind == Writer::KeepsLines ? line : line.substr(0, line.find_first_of("\r\n")) + "\r\n";
                // rfind with position 0 is a prefix test, so every line starting "hints=" is
                // skipped.
                if (line == "Sound=on" + end || line.rfind("hints=", 0) == 0)
                    continue; // the line the action changes
                EXPECT_NE(after.find(kept), std::string::npos) << kept << " in\n" << after;
            }
        }
    }
}

// The account Old is listed, the store file then stays as listed or grows past the store's read
// limit, and Delete is confirmed. The removal must be refused, the account must stay listed, and
// the file must be left untouched.
TEST_F(ToolsTogether, AnAccountTheStoreCannotRemoveStaysListedAndABoxSaysWhy)
{
    // The section of one account, Old, in the file store's text form.
    const std::string account = "[" + kAccounts + "Old]\n\"Account\"=string:\"old\"\n";
    struct Row {
        const char* label;
        std::string store;      // the store file at the listing
        std::string sinceThen;  // what another program adds between the listing and Delete
    };
    const Row rows[] = {
        // The line would be lost with the section.
        {"its section holds a line written by hand", account + "\"Note\"=string:kept by hand\n", ""},
        // The account is still in the file, unseen.
        {"the store grew too large to read", account,
         "; " + std::string(platform::FileKeyStore::kMostBytes, 'x') + "\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // Each row writes its store file before a new store and launcher are made on it, so the
        // listing sees that text.
        dir_.write("config/registry.ini", row.store);
        platform::FileKeyStore fileStore(dir_.file("config/registry.ini"));
        gatehouse::GatehouseServices storeServices{launcherForms_, fileStore, platform_.processes(),
                                                   platform_.clock(), files_};
        gatehouse::CGatehousePS sheet(storeServices);
        sheet.run();
        NullWindow& win = launcherForms_.window("gatehouse");
        ASSERT_TRUE(win.listBox("accounts").choose(0));
        // Changes the file between the listing and Delete. With an empty sinceThen, the file is
        // rewritten unchanged.
        dir_.write("config/registry.ini", row.store + row.sinceThen);
        launcherForms_.clearMessages();
        // Answers Ok to the confirmation question, so Delete proceeds to the store.
        launcherForms_.answerMessage(platform::forms::MessageResult::Ok);
        ASSERT_TRUE(win.button("Delete").click());
        // Exactly two messages: the question, then the refusal.
        ASSERT_EQ(launcherForms_.messages().size(), 2u); // the question, the refusal
        EXPECT_NE(launcherForms_.messages()[1].text.find("could not be removed"), std::string::npos);
        EXPECT_EQ(win.listBox("accounts").count(), 1);
        // The store file must equal what it held just before Delete, byte for byte.
        EXPECT_TRUE(dir_.read("config/registry.ini") == row.store + row.sinceThen) << "the store was written over";
    }
}

// Each file gets every damage in turn. Then the editor and the launcher are used once, within
// sixty seconds, and the type and size of what was not a plain readable file are checked.
TEST_F(ToolsTogether, EveryFileTheToolsReadDamagedEveryWayIsReadAndWrittenWithoutWaitingOrHarm)
{
    // Each file the editor and the launcher open, damaged in each way, under the actions that read
    // and write it: the editor's load and Save, the launcher's start, Launch and Done. Each ends in
    // time with no sanitizer report; a pipe, a folder or a file too large to read stays as it stands.
    platform::FileKeyStore fileStore(dir_.file("config/registry.ini"));
    gatehouse::GatehouseServices storeServices{launcherForms_, fileStore, platform_.processes(), platform_.clock(),
                                               files_};
    // Removes every file the tools use and writes them fresh, including a store file holding the
    // install path and Home.
    const auto setUp = [&] {
        for (const char* name : {"install", "config", "kzedit.ini", "KZcfg.bak"})
            std::filesystem::remove_all(dir_.file(name));
        dir_.write("install/kz.cfg", "; mine\r\nSound=on\r\nAcctID=alice\r\nAcctPassword=pw\r\n");
        dir_.write("install/login.cfg", "LoginServer=10.0.0.1,2593\r\n");
        dir_.write("kzedit.ini", "[cfgtool]\r\n" + installDir_ + "kz.cfg\r\n\r\n\r\nhints=on\r\n");
        dir_.write("KZcfg.bak", "Sound=off\r\n");
        ASSERT_TRUE(fileStore.setString(gatehouse::kClientInstallKey, "ExePath", installDir_ + "client"));
        const std::string scrambled = gatehouse::ScramblePassword("pw");
        const platform::NamedString home[] = {
            {"Account", "alice"}, {"IPAddress", "10.0.0.1"}, {"Password", scrambled}, {"Port", "2593"}, {"Client", ""}};
        ASSERT_TRUE(fileStore.setStrings(kAccounts + "Home", home));
    };
    // Runs every action once: the editor's load and Save, then the launcher's start, Launch of
    // Home if listed, and New and Done. Click results are ignored because a damaged file may make
    // any step fail, and only finishing in time and leaving harm out is checked.
    const auto useBoth = [&] {
        NullWindow& editor = openEditor();
        editor.radioGroup("Music").choose(1);
        editor.button("Save").click();
        // Each tool is destroyed after use, so the next call starts from the files on disk.
        editor_.reset();
        sheet_ = std::make_unique<gatehouse::CGatehousePS>(storeServices);
        sheet_->run();
        NullWindow& launcher = launcherForms_.window("gatehouse");
        auto& list = launcher.listBox("accounts");
        if (list.find("Home") != platform::forms::ListBox::kNone && list.choose(list.find("Home")))
            launcher.button("Launch").click();
        launcher.button("New").click();
        launcher.entry("Name").type("Other");
        launcher.entry("IP").type("10.1.1.1");
        launcher.entry("Port").type("2593");
        launcher.entry("Account").type("bob");
        launcher.entry("Password").type("pw");
        launcher.button("Done").click();
        sheet_.reset();
    };
    // login.cfg and the backup are the tools' own, written whole: a file too large there is replaced.
    const std::pair<const char*, bool> files[] = {{"install/kz.cfg", false},    {"install/login.cfg", true},
                                                  {"kzedit.ini", false},        {"KZcfg.bak", true},
                                                  {"config/registry.ini", false}};
    // Each file is damaged separately while the others stay as setUp writes them.
    for (const auto& [file, writtenWhole] : files) {
        setUp();
        // The fresh file's bytes, from which every damage is built.
        const std::string text = dir_.read(file);
        const std::vector<uint8_t> pristine(text.begin(), text.end());
        for (const testsupport::FileDamage& damage : testsupport::fileDamages(testsupport::lineCuts(pristine))) {
            const std::string what = std::string(file) + " " + damage.what;
            SCOPED_TRACE(what);
            // Starts the damage from fresh files, then removes the target so the damage can make
            // it a folder, a pipe or a file of its own.
            setUp();
            const std::filesystem::path target = dir_.file(file);
            std::filesystem::remove_all(target);
            damage.apply(target, pristine);
            const auto type = std::filesystem::status(target).type();
            // A regular file over 1 GiB counts as too large, but only for files the tools do not
            // write whole. Files written whole may be replaced.
            const bool tooLarge = !writtenWhole && type == std::filesystem::file_type::regular &&
                                  std::filesystem::file_size(target) > (uintmax_t{1} << 30);
            testsupport::withinSeconds(60, "the tools over " + what, useBoth);
            // A non-regular target, or a file too large to read, must keep its type. The tools may
            // not write over it.
            if (type != std::filesystem::file_type::regular || tooLarge) {
                EXPECT_EQ(std::filesystem::status(target).type(), type) << "written over";
            }
            // Such a file is expected to be 2^40 bytes, and it must still be that size afterwards.
            if (tooLarge) {
                EXPECT_EQ(std::filesystem::file_size(target), uintmax_t{1} << 40) << "written over";
            }
        }
    }
}

} // namespace
