/** @file The launcher driven as a user would: accounts in the key store, the files it writes, the client it starts. */
#include "gatehouse/gatehouse_ps.h"
#include "gatehouse/password_codec.h"

// The client's own reading of kz.cfg: the launcher must write what the client decodes.
#include "client/core/config_files.h"
#include "client/core/config_store.h"
#include "client/core/player_files.h"

#include "platform/forms/null_forms.h"
#include "platform/fs/path.h"
#include "platform/instance/install_lock.h"
#include "platform/platform.h"
#include "tests/support/slot_check.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace gatehouse;
using platform::forms::ListBox;
using platform::forms::MessageIcon;
using platform::forms::MessageResult;
using platform::forms::NullWindow;

// Prefix of every account's key path, the accounts key and a backslash. kAccount + "Home" is the
// key that holds the Home account's values, and keys().subKeys(kAccountsKey) lists the account
// names.
const std::string kAccount = std::string(kAccountsKey) + "\\";

/** The lines of a file with their CR LF ends, as the client's reader takes them one by one. */
std::vector<std::string> lines(const std::string& text)
{
    // Each piece ends just after a '\n' and keeps any CR before it, so "a\r\nb" gives {"a\r\n",
    // "b"}. A last piece without '\n' is kept as it is, and empty text gives no lines at all.
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        // With no further '\n', the rest of the text is one line, and start reaching text.size()
        // ends the loop.
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        out.push_back(text.substr(start, next - start));
        start = next;
    }
    return out;
}

// Each test gets a fresh temporary folder as the client's install folder, the scoped platform's
// key store, processes and clock, a form kit that records the boxes and dialogs shown, and file
// operations whose renames can be made to fail.
class Launcher : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ExePath names a file called client in the temporary folder, so the client's folder,
        // where kz.cfg and login.cfg are written, is dir_. Tests that need another folder set
        // ExePath again before open().
        clientDir_ = dir_.path().string() + "/";
        keys().setString(kClientInstallKey, "ExePath", clientDir_ + "client");
    }

    /** Opens the sheet as the program does at start. */
    NullWindow& open()
    {
        // The previous sheet is destroyed before the next is built, so at most one sheet exists at
        // a time. The window is then found in the form kit by its name, "gatehouse".
        sheet_.reset();
        sheet_ = std::make_unique<CGatehousePS>(services_);
        sheet_->run();
        return forms_.window("gatehouse");
    }

    NullWindow& w() { return forms_.window("gatehouse"); }
    platform::MemoryKeyStore& keys() { return platform_.keyStore(); }

    // Writes the values straight into the key store, past every check the form makes. This lets
    // tests set up accounts the form would refuse, or ones stored by another window. The empty
    // Client value makes Launch start the default client from ExePath.
    void storeAccount(const std::string& name, const std::string& password)
    {
        const std::string key = kAccount + name;
        keys().setString(key, "Account", "acct-" + name);
        keys().setString(key, "IPAddress", "10.1.2.3");
        keys().setString(key, "Password", ScramblePassword(password));
        keys().setString(key, "Port", "2593");
        keys().setString(key, "Client", "");
    }

    /** New, fill the fields, Done. */
    void createAccount(const std::string& name, const std::string& ip, const std::string& port,
                       const std::string& account, const std::string& password)
    {
        // An ASSERT in a helper returns only from the helper, so the calling test keeps running
        // with the failure recorded.
        ASSERT_TRUE(w().button("New").click());
        w().entry("Name").type(name);
        ASSERT_TRUE(w().entry("IP").type(ip));
        ASSERT_TRUE(w().entry("Port").type(port));
        ASSERT_TRUE(w().entry("Account").type(account));
        ASSERT_TRUE(w().entry("Password").type(password));
        ASSERT_TRUE(w().button("Done").click());
    }

    testsupport::TempDir dir_;
    std::string clientDir_;
    platform::ScopedPlatform platform_;
    platform::forms::NullFormKit forms_;
    /** Real renames, or none at all while failing is set (a file held open elsewhere). */
    class BlockableFileOps final : public FileOps {
    public:
        // Set just before a Launch click and cleared right after it, so only that launch sees its
        // renames fail.
        bool failing = false;
        bool rename(const std::string& from, const std::string& to, std::string& error) override
        {
            if (failing) {
                error = "Device or resource busy";
                return false;
            }
            // When not failing, the rename is passed to the real file operations unchanged.
            return real_.rename(from, to, error);
        }

    private:
        RealFileOps real_;
    };
    BlockableFileOps files_;
    // Members are built in the order they are declared, so forms_, platform_ and files_ exist
    // before services_ takes them. sheet_ is declared last and so destroyed first, while all of
    // these still exist.
    GatehouseServices services_{forms_, platform_.keyStore(), platform_.processes(), platform_.clock(), files_};
    std::unique_ptr<CGatehousePS> sheet_;
};

TEST_F(Launcher, CreateAndLaunchWritesBothFilesAndStartsTheClientInItsFolder)
{
    // Settings the launch does not own must come through the launch: Sound, and this Password
    // line, which is not the account password. The old AcctID must not come through.
    dir_.write("kz.cfg", "Sound=on\r\nAcctID=old\r\nPassword=a;b\r\n");
    NullWindow& win = open();
    EXPECT_EQ(win.label("Default Client").text(), clientDir_ + "client");
    // With no account yet, nothing is selected, so Launch starts disabled.
    EXPECT_FALSE(win.button("Launch").enabled());

    createAccount("Home", "127.0.0.1", "2593", "player", "pa$s.word");

    const std::string key = kAccount + "Home";
    EXPECT_EQ(keys().getString(key, "Account"), "player");
    EXPECT_EQ(keys().getString(key, "IPAddress"), "127.0.0.1");
    EXPECT_EQ(keys().getString(key, "Port"), "2593");
    EXPECT_EQ(keys().getString(key, "Password"), ScramblePassword("pa$s.word"));
    EXPECT_EQ(keys().getString(key, "Client"), "");

    // The new account is selected and shown, so Launch acts on it.
    auto& list = win.listBox("accounts");
    ASSERT_EQ(list.selected(), 0);
    EXPECT_EQ(list.textAt(0), "Home");
    EXPECT_FALSE(win.entry("Name").enabled());
    EXPECT_EQ(win.entry("Password").text(), "pa$s.word");
    EXPECT_TRUE(win.entry("Password").password());

    ASSERT_TRUE(win.button("Launch").click());
    EXPECT_TRUE(forms_.messages().empty());
    // login.cfg is written whole. It holds a header naming the account and one LoginServer line of
    // address and port, each with CR LF ends.
    EXPECT_EQ(dir_.read("login.cfg"), "; login.cfg file for the Home server\r\nLoginServer=127.0.0.1,2593\r\n");
    // The header comes first and the kept lines follow in their order, with the old AcctID gone.
    // Then SavePassword, the account, the password in the client's encoded form and RememberAcctPW
    // are appended. What the encoded value decodes to is checked in the next test.
    EXPECT_EQ(dir_.read("kz.cfg"), "; KZ.CFG for the Home server\r\n"
                                   "Sound=on\r\n"
                                   "Password=a;b\r\n"
                                   "SavePassword=on\r\n"
                                   "AcctID=player\r\n"
                                   "AcctPassword=}n1!;%|\x7f" "q\r\n"
                                   "RememberAcctPW=on\r\n");
    // kz.caliper is the name of the temporary file the new kz.cfg is written through. None may be
    // left after a launch.
    EXPECT_FALSE(std::filesystem::exists(dir_.file("kz.caliper")));
    const auto spawns = platform_.processes().spawns();
    ASSERT_EQ(spawns.size(), 1u);
    // The account's Client is empty, so the default client from ExePath is started with no further
    // arguments, in its own folder.
    EXPECT_EQ(spawns[0].argv, std::vector<std::string>{clientDir_ + "client"});
    EXPECT_EQ(spawns[0].workingDirectory, clientDir_);
    // The client leads a process group of its own, apart from the launcher's.
    EXPECT_TRUE(spawns[0].options.newProcessGroup);
}

TEST_F(Launcher, ThePasswordTypedIsThePasswordTheClientReads)
{
    // Every character the client can store, in passwords as long as the client logs in with.
    std::vector<std::string> passwords = {"pa$s.word", "0=leading equals", "r~_@-"};
    // Covers the printable range 32 to 126 in chunks of kClientLoginTextLimit characters. With the
    // limit of 16 that the refusal messages state, the chunks start at 32, 48, up to 112, and the
    // last holds only the 15 characters 112 to 126.
    for (int c = 32; c < 127; c += static_cast<int>(kClientLoginTextLimit)) {
        std::string chunk;
        // k < 127 cuts the last chunk short instead of running past the printable range.
        for (int k = c; k < 127 && k < c + static_cast<int>(kClientLoginTextLimit); ++k)
            chunk += static_cast<char>(k);
        passwords.push_back(chunk);
    }
    NullWindow& win = open();
    int n = 0;
    // The sheet stays open across all passwords. Each password gets its own account name, so none
    // is refused as taken.
    for (const std::string& password : passwords) {
        SCOPED_TRACE(password);
        // kz.cfg is written fresh each time, since a launch without one is refused.
        dir_.write("kz.cfg", "Sound=on\r\n");
        const std::string name = "Account " + std::to_string(n++);
        createAccount(name, "127.0.0.1", "2593", "player", password);
        ASSERT_EQ(win.listBox("accounts").textAt(win.listBox("accounts").selected()), name);

        // Stored scrambled, shown back as typed after selecting another account and this one again.
        EXPECT_EQ(keys().getString(kAccount + name, "Password"), ScramblePassword(password));
        const int selected = win.listBox("accounts").selected();
        // Choosing no row and then the same row again makes the sheet refill the fields from the
        // key store, not from what was typed.
        ASSERT_TRUE(win.listBox("accounts").choose(ListBox::kNone));
        ASSERT_TRUE(win.listBox("accounts").choose(selected));
        EXPECT_EQ(win.entry("Password").text(), password);

        ASSERT_TRUE(win.button("Launch").click());
        std::string decoded;
        bool found = false;
        // kz.cfg is read with the client's own line splitter and directive lookup, so the check
        // holds for the client's reading and not only for the launcher's.
        for (const std::string& line : lines(dir_.read("kz.cfg"))) {
            std::string key, value;
            if (SplitConfigLine(line, key, value) && FindConfigDirective(key) == CFG_AcctPassword) {
                // A second AcctPassword line would leave it to the client which one wins, so the
                // launch must write exactly one.
                ASSERT_FALSE(found) << "two AcctPassword lines";
                found = true;
                // The password is decoded within value's own buffer, and the result is then copied
                // into decoded.
                DecodeStoredPassword(value.data());
                decoded = value;
            }
        }
        ASSERT_TRUE(found);
        EXPECT_EQ(decoded, password);
    }
}

TEST_F(Launcher, AnAccountThatCannotBeReadShowsOnlyItsNameAndSaysWhy)
{
    struct Row {
        const char* label;
        void (*damage)(platform::KeyStore&, const std::string& key);
        const char* why;
    };
    // Each row damages Beta's stored values in one way after the sheet has listed it. It also
    // names the reason the box must give.
    const Row rows[] = {
        {"password not text",
         [](platform::KeyStore& k, const std::string& key) {
             const uint8_t bytes[] = {1, 2, 3};
             k.setBinary(key, "Password", bytes);
         },
         "its stored Password is missing or damaged"},
        {"no account name", [](platform::KeyStore& k, const std::string& key) { k.removeValue(key, "Account"); },
         "its stored Account is missing or damaged"},
        {"no server", [](platform::KeyStore& k, const std::string& key) { k.removeValue(key, "IPAddress"); },
         "its stored IPAddress is missing or damaged"},
        {"key gone", [](platform::KeyStore& k, const std::string& key) { k.removeKey(key); },
         "it is no longer in the key store"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // Removing the whole accounts key starts each row from the same two accounts. The sheet is
        // reopened so that both are listed before the damage.
        keys().removeKey(kAccountsKey);
        storeAccount("Alpha", "alpha-secret");
        storeAccount("Beta", "beta-secret");
        // Beta points at a server other than Alpha's, so any of Alpha's values left over in the
        // fields would be written for a different server.
        keys().setString(kAccount + "Beta", "IPAddress", "10.9.9.9");
        NullWindow& win = open(); // lists both before one is damaged
        row.damage(keys(), kAccount + "Beta");
        forms_.clearMessages();
        auto& list = win.listBox("accounts");
        // Alpha is shown first so that its values fill the fields when Beta is chosen.
        ASSERT_TRUE(list.choose(0));
        EXPECT_EQ(win.entry("Password").text(), "alpha-secret");
        EXPECT_TRUE(forms_.messages().empty());

        // Nothing of Alpha stays in the fields, and Launch cannot write it for Beta's server.
        ASSERT_TRUE(list.choose(1));
        EXPECT_EQ(win.entry("Name").text(), "Beta");
        // Every field but the name must be empty, so nothing of Alpha's can reach a launch for
        // Beta.
        for (const char* field : {"IP", "Port", "Account", "Password", "Client"})
            EXPECT_EQ(win.entry(field).text(), "") << field;
        ASSERT_EQ(forms_.messages().size(), 1u);
        EXPECT_EQ(forms_.messages()[0].text,
                  std::string("The account \"Beta\" cannot be read: ") + row.why + ". Edit the account to store it again.");
        EXPECT_FALSE(win.button("Launch").enabled());
        EXPECT_FALSE(win.button("Launch").click());
        EXPECT_FALSE(std::filesystem::exists(dir_.file("login.cfg")));
        EXPECT_TRUE(platform_.processes().spawns().empty());

        // Edit stores it again under its name, and then it launches.
        ASSERT_TRUE(win.button("Edit").click());
        ASSERT_TRUE(win.entry("IP").type("10.9.9.9"));
        ASSERT_TRUE(win.entry("Port").type("2593"));
        ASSERT_TRUE(win.entry("Account").type("beta"));
        ASSERT_TRUE(win.entry("Password").type("beta-secret"));
        ASSERT_TRUE(win.button("Done").click());
        EXPECT_EQ(keys().getString(kAccount + "Beta", "Password"), ScramblePassword("beta-secret"));
        EXPECT_TRUE(win.button("Launch").enabled());
    }
}

TEST_F(Launcher, AccountsAndPasswordsLongerThanTheClientLogsInWithAreRefused)
{
    const std::string longest(kClientLoginTextLimit, 'a');
    // One character over the limit. longest is exactly at the limit and must be stored.
    const std::string tooLong(kClientLoginTextLimit + 1, 'a');
    struct Row {
        std::string account, password;
        const char* message; // nullptr: stored
    };
    const Row rows[] = {
        {tooLong, "pw", "The account name is longer than the client can log in with: at most 16 characters."},
        {"player", tooLong, "The password is longer than the client can log in with: at most 16 characters."},
        {longest, longest, nullptr},
    };
    NullWindow& win = open();
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.account + " / " + row.password);
        forms_.clearMessages();
        const std::string name = "Account " + std::to_string(n++);
        createAccount(name, "127.0.0.1", "2593", row.account, row.password);
        // A null message marks the row that must be stored. The names Account 0 to Account 2 keep
        // the rows apart.
        if (row.message == nullptr) {
            EXPECT_TRUE(forms_.messages().empty());
            EXPECT_EQ(keys().getString(kAccount + name, "Account"), row.account);
            continue;
        }
        ASSERT_EQ(forms_.messages().size(), 1u);
        EXPECT_EQ(forms_.messages()[0].text, row.message);
        // Nothing stored; the fields stay open to be shortened.
        EXPECT_FALSE(keys().keyExists(kAccount + name));
        EXPECT_TRUE(win.entry("Account").enabled());
        // Cancel closes the refused edit, so the next row starts again from New.
        ASSERT_TRUE(win.button("Cancel").click());
    }

    // One stored before the limit was checked is refused at Launch, before any file is written.
    storeAccount("Old", "x");
    keys().setString(kAccount + "Old", "Password", ScramblePassword(tooLong));
    NullWindow& again = open();
    forms_.clearMessages();
    ASSERT_TRUE(again.listBox("accounts").choose(again.listBox("accounts").find("Old")));
    ASSERT_TRUE(again.button("Launch").click());
    ASSERT_EQ(forms_.messages().size(), 1u);
    EXPECT_EQ(forms_.messages()[0].text,
              "The password is longer than the client can log in with: at most 16 characters.");
    EXPECT_FALSE(std::filesystem::exists(dir_.file("login.cfg")));
    EXPECT_TRUE(platform_.processes().spawns().empty());
}

TEST_F(Launcher, TextTheClientWouldNotReadBackAsTypedIsRefused)
{
    // A line break would start a line of its own in kz.cfg or login.cfg (a LoginServerFile line
    // sends the client elsewhere); the client ends a value at a tab and drops blanks around it. The
    // password is written encoded, so its characters are the encoding's to carry.
    const std::string accountRefusal = "The account name cannot hold a tab or a line break, nor begin or end with a "
                                       "blank: the client would not read it as typed.";
    // The refusal quotes the address as typed, with its blanks and tabs.
    const auto ipRefusal = [](const std::string& ip) {
        return "The IP must be the server's address or host name alone, without blanks, tabs or commas: the client "
               "could not reach \"" + ip + "\".";
    };
    const auto cannotType = [](const std::string& what) {
        return "The " + what + " holds a character the client's login screen cannot type (it takes letters, digits, "
               "blanks and signs of the Latin-1 set, such as \"\u00E4\" or \"\u00DF\", and no tab).";
    };
    struct Row {
        const char* label;
        std::string name, ip, account, password;
        std::string message; // empty: stored
    };
    // Each row has its own name, so the one row that is stored never makes a later row a
    // duplicate.
    const Row rows[] = {
        {"line break in the account", "A", "127.0.0.1", "me\nLoginServerFile=x", "pw",
         accountRefusal},
        {"tab in the account", "B", "127.0.0.1", "m\te", "pw",
         accountRefusal},
        {"blank after the account", "C", "127.0.0.1", "me ", "pw",
         accountRefusal},
        {"blank before the account", "D", "127.0.0.1", " me", "pw",
         accountRefusal},
        {"line break in the address", "E", "127.0.0.1\r\nLoginServer=10.6.6.6", "me", "pw",
         "The IP cannot hold a line break."},
        {"line break in the name", "F\nLoginServerFile=x", "127.0.0.1", "me", "pw", "The name cannot hold a line break."},
        {"blanks inside", "G", "127.0.0.1", "my name", " p w ", ""},
        // The client cannot reach these: a blank or tab ends the address, a comma starts the port.
        {"blank after the address", "H", "10.1.2.3 ", "me", "pw",
         ipRefusal("10.1.2.3 ")},
        {"tab after the address", "I", "10.1.2.3\t", "me", "pw",
         ipRefusal("10.1.2.3\t")},
        // What the client's login field cannot type, it cannot send: a tab moves to the other field.
        {"tab in the password", "J", "127.0.0.1", "me", "p\tw",
         cannotType("password")},
        {"sign outside Latin-1", "K", "127.0.0.1", "\xE2\x82\xAC", "pw",
         cannotType("account name")},
    };
    NullWindow& win = open();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        forms_.clearMessages();
        createAccount(row.name, row.ip, "2593", row.account, row.password);
        // Only the row with blanks inside the account and around the password is stored. These
        // blanks are kept as typed.
        if (row.message.empty()) {
            EXPECT_TRUE(forms_.messages().empty());
            EXPECT_EQ(keys().getString(kAccount + row.name, "Account"), row.account);
            continue;
        }
        ASSERT_EQ(forms_.messages().size(), 1u);
        EXPECT_EQ(forms_.messages()[0].text, row.message);
        // A refused row leaves no key under its name.
        EXPECT_FALSE(keys().keyExists(kAccount + row.name));
        ASSERT_TRUE(win.button("Cancel").click());
    }
}

TEST_F(Launcher, APortThatIsNoNumberFromOneTo65535IsRefused)
{
    NullWindow& win = open();
    int n = 0;
    // A trailing blank, a leading tab, zero, one past 65535, a non-digit and empty text are each
    // refused. The top of the range, 65535, is stored after the loop.
    for (const char* port : {"2593 ", "\t2593", "0", "65536", "25x", ""}) {
        SCOPED_TRACE(port);
        forms_.clearMessages();
        const std::string name = "P" + std::to_string(n++);
        createAccount(name, "127.0.0.1", port, "me", "pw");
        ASSERT_EQ(forms_.messages().size(), 1u);
        EXPECT_EQ(forms_.messages()[0].text, "The Port must be a number from 1 to 65535, without blanks: the client "
                                             "could not reach \"" + std::string(port) + "\".");
        EXPECT_FALSE(keys().keyExists(kAccount + name));
        ASSERT_TRUE(win.button("Cancel").click());
    }
    createAccount("Q", "127.0.0.1", "65535", "me", "pw");
    EXPECT_TRUE(keys().keyExists(kAccount + "Q"));
}

TEST_F(Launcher, AnAccentedAccountIsWrittenAsTheClientsLoginFieldHoldsIt)
{
    // One byte per character (E4 for "ä"), the 16 characters counted as characters.
    dir_.write("kz.cfg", "Sound=on\r\n");
    NullWindow& win = open();
    // sixteen is UTF-8: K, ä, s, e, ten more ä, then ab. That is 16 characters in 27 bytes, since
    // each ä takes two bytes. held is the same 16 characters at one byte each. Counting bytes
    // would refuse sixteen as over the limit.
    std::string sixteen = "K\xC3\xA4se", held = "K\xE4se";
    for (int i = 0; i < 10; ++i) {
        sixteen += "\xC3\xA4";
        held += '\xE4';
    }
    sixteen += "ab";
    held += "ab";
    createAccount("Home", "127.0.0.1", "2593", sixteen, "p\xC3\xA4ss");
    EXPECT_TRUE(forms_.messages().empty());
    ASSERT_TRUE(win.button("Launch").click());
    const auto text = lines(dir_.read("kz.cfg"));
    // The AcctID line must hold the one-byte form, not the UTF-8 that was typed.
    EXPECT_NE(std::find(text.begin(), text.end(), "AcctID=" + held + "\r\n"), text.end());
    for (const std::string& line : text) {
        std::string key, value;
        if (SplitConfigLine(line, key, value) && FindConfigDirective(key) == CFG_AcctPassword) {
            // This overload returns the decoded text. The password typed as UTF-8 must also come
            // back in its one-byte form.
            EXPECT_EQ(DecodeStoredPassword(std::string_view(value)), "p\xE4ss");
        }
    }
}

TEST_F(Launcher, NoLaunchWhileAClientOfTheInstallRuns)
{
    // The running client would save its own account beside the login.cfg written for this one.
    storeAccount("Home", "x");
    dir_.write("kz.cfg", "AcctID=guest\r\n");
    dir_.write("login.cfg", "LoginServer=127.0.0.1,2593\r\n");
    NullWindow& win = open();
    ASSERT_TRUE(win.listBox("accounts").choose(0));
    {
        // Holds the install's lock until the end of this block, as a running client would. A null
        // handle would mean the lock could not be taken at all.
        const auto client = platform::InstallLock::holdWhileRunning(clientDir_);
        ASSERT_NE(client, nullptr);
        ::testing::internal::CaptureStderr();
        // Whatever the refused launch logs to stderr is captured here and dropped.
        ASSERT_TRUE(win.button("Launch").click());
        ::testing::internal::GetCapturedStderr();
        ASSERT_EQ(forms_.messages().size(), 1u);
        EXPECT_EQ(forms_.messages()[0].text,
                  "A client of this install is running (" + clientDir_ +
                      "). Close it first, then Launch: the running client would save its own account's password "
                      "beside this account's server.");
        // Both files keep the running client's contents byte for byte.
        EXPECT_EQ(dir_.read("kz.cfg"), "AcctID=guest\r\n");
        EXPECT_EQ(dir_.read("login.cfg"), "LoginServer=127.0.0.1,2593\r\n");
        EXPECT_TRUE(platform_.processes().spawns().empty());
    }
    // Once it has ended, Launch goes on; the lock is the launcher's only while it writes.
    forms_.clearMessages();
    ASSERT_TRUE(win.button("Launch").click());
    EXPECT_TRUE(forms_.messages().empty());
    EXPECT_EQ(platform_.processes().spawns().size(), 1u);
    // After the launch the lock can be taken again, so the launcher did not keep it once the
    // client had started.
    EXPECT_NE(platform::InstallLock::holdWhileRunning(clientDir_), nullptr);
}

TEST_F(Launcher, ALoginCfgTheLauncherCannotReadIsPutBackWholeWhenKzCfgCannotBeReplaced)
{
    // Over the read limit: the undo could not write back what it never read, so the file is
    // moved aside and back, whatever it holds.
    const std::string big = "LoginServer=10.9.9.9,2593\r\n; " + std::string(platform::kMaxConfigFileBytes, 'x') + "\r\n";
    storeAccount("Home", "x");
    dir_.write("login.cfg", big);
    dir_.write("kz.cfg", "AcctID=acct-Away\r\n");
    NullWindow& win = open();
    ASSERT_TRUE(win.listBox("accounts").choose(0));
    // Every rename fails during this launch, so kz.cfg cannot be replaced. The No given next
    // answers the question box the launch shows.
    files_.failing = true;
    forms_.answerMessage(MessageResult::No);
    ASSERT_TRUE(win.button("Launch").click());
    files_.failing = false;
    // back() is the last box shown, after the question.
    EXPECT_EQ(forms_.messages().back().text, "Could not replace kz.cfg: the client was not started.");
    EXPECT_EQ(dir_.read("login.cfg"), big);
    EXPECT_EQ(dir_.read("kz.cfg"), "AcctID=acct-Away\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), std::filesystem::directory_iterator()),
              4); // kz.cfg, login.cfg and the install's two lock files: nothing left aside
}

TEST_F(Launcher, TheClientReadsTheLoginFileTheLaunchWrote)
{
    testsupport::ExpectDefaults({"config effects"});
    storeAccount("Home", "x");
    // Two LoginServerFile lines would each send the client elsewhere. One of them differs in case
    // and has blanks around the '='. After the launch, the client's reading must still end at
    // login.cfg.
    dir_.write("kz.cfg", "LoginServerFile=elsewhere.cfg\r\nSound=on\r\nloginserverfile = other.cfg\r\n");
    NullWindow& win = open();
    ASSERT_TRUE(win.listBox("accounts").choose(0));
    ASSERT_TRUE(win.button("Launch").click());
    // Clears the client's settings, so what is checked comes only from the launched kz.cfg.
    ResetConfigStore();
    ApplyConfigText(dir_.read("kz.cfg"), "kz.cfg", false, true);
    EXPECT_STREQ(LoginServerFile, "login.cfg");
    // Sound=on reads as 1, which shows the kept settings still reach the client.
    EXPECT_EQ(Sound, 1);
}

TEST_F(Launcher, AccountsAreListedSortedAndShownWithTheirClient)
{
    storeAccount("beta", "b");
    storeAccount("Alpha", "secret");
    storeAccount("gamma", "g");
    // gamma names its own client, and Launch must start that one in place of the default.
    keys().setString(kAccount + "gamma", "Client", "/opt/other/client");
    NullWindow& win = open();
    auto& list = win.listBox("accounts");
    // The rows come out as Alpha, beta, gamma, not in the order the accounts were stored.
    EXPECT_EQ(list.rows(), (std::vector<std::string>{"Alpha", "beta", "gamma"}));

    ASSERT_TRUE(list.choose(0));
    EXPECT_EQ(win.entry("Name").text(), "Alpha");
    EXPECT_EQ(win.entry("Password").text(), "secret");
    EXPECT_EQ(win.entry("Account").text(), "acct-Alpha");
    EXPECT_TRUE(win.button("Launch").enabled());

    // An empty kz.cfg is enough here, because a missing one would refuse the launch.
    dir_.write("kz.cfg", "");
    ASSERT_TRUE(list.choose(2));
    ASSERT_TRUE(win.button("Launch").click());
    const auto spawns = platform_.processes().spawns();
    ASSERT_EQ(spawns.size(), 1u);
    EXPECT_EQ(spawns[0].argv, std::vector<std::string>{"/opt/other/client"});
}

TEST_F(Launcher, NamesAreRefusedWhenEmptyOrTakenIgnoringCase)
{
    storeAccount("Home", "x");
    NullWindow& win = open();
    struct Row {
        const char* name;
        const char* message;
    };
    // The backslash separates key names in account paths, so a name holding one is refused
    // together with the empty name. HOME matches the stored Home when case is ignored.
    const Row rows[] = {
        {"", "Please enter a name for this account (without \"\\\")."},
        {"a\\b", "Please enter a name for this account (without \"\\\")."},
        {"HOME", "An account with this name already exists.  Please choose another name."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        forms_.clearMessages();
        createAccount(row.name, "1.2.3.4", "1", "a", "p");
        ASSERT_EQ(forms_.messages().size(), 1u);
        EXPECT_EQ(forms_.messages()[0].text, row.message);
        EXPECT_EQ(forms_.messages()[0].icon, MessageIcon::Exclamation);
        // The fields stay open for another try; nothing was stored.
        EXPECT_TRUE(win.entry("Name").enabled());
        // Only Home remains under the accounts key after each refusal.
        EXPECT_EQ(keys().subKeys(kAccountsKey), std::vector<std::string>{"Home"});
        ASSERT_TRUE(win.button("Cancel").click());
    }

    // Editing an existing account under its own name is no duplicate.
    forms_.clearMessages();
    ASSERT_TRUE(win.listBox("accounts").choose(0));
    // Edit locks the name and the list, so Done stores under the same name, and the name check
    // does not count Home against itself.
    ASSERT_TRUE(win.button("Edit").click());
    EXPECT_FALSE(win.entry("Name").enabled());
    EXPECT_FALSE(win.listBox("accounts").enabled());
    ASSERT_TRUE(win.entry("Password").type("changed"));
    ASSERT_TRUE(win.button("Done").click());
    EXPECT_TRUE(forms_.messages().empty());
    EXPECT_EQ(keys().getString(kAccount + "Home", "Password"), ScramblePassword("changed"));
    EXPECT_EQ(win.listBox("accounts").count(), 1);
    EXPECT_TRUE(win.button("Launch").enabled());
}

TEST_F(Launcher, ANewAccountNeverReplacesOneAnotherWindowStoredSinceThisOneListedThem)
{
    NullWindow& win = open();
    // Home is stored after open() listed the accounts, so it is missing from the sheet's list. The
    // check at Done must therefore look in the key store itself.
    storeAccount("Home", "theirs"); // by a second launcher window
    for (const char* name : {"Home", "hOME"}) {
        SCOPED_TRACE(name);
        forms_.clearMessages();
        createAccount(name, "1.2.3.4", "1", "a", "mine");
        ASSERT_EQ(forms_.messages().size(), 1u);
        EXPECT_EQ(forms_.messages()[0].text, "An account with this name already exists.  Please choose another name.");
        // Both tries leave the other window's password in place.
        EXPECT_EQ(keys().getString(kAccount + "Home", "Password"), ScramblePassword("theirs"));
        EXPECT_EQ(keys().subKeys(kAccountsKey), std::vector<std::string>{"Home"});
        ASSERT_TRUE(win.button("Cancel").click());
    }
}

TEST_F(Launcher, NewThenCancelLeavesNothingToLaunch)
{
    storeAccount("Home", "x");
    NullWindow& win = open();
    ASSERT_TRUE(win.listBox("accounts").choose(0));
    // New empties the fields. After Cancel, no account is chosen.
    ASSERT_TRUE(win.button("New").click());
    EXPECT_EQ(win.entry("Name").text(), "");
    ASSERT_TRUE(win.button("Cancel").click());
    for (const char* name : {"Launch", "Edit", "Delete"})
        EXPECT_FALSE(win.button(name).enabled()) << name;
    EXPECT_TRUE(win.button("New").enabled());
    EXPECT_FALSE(win.button("Launch").click());
    EXPECT_FALSE(std::filesystem::exists(dir_.file("login.cfg")));
}

TEST_F(Launcher, DeleteAsksFirst)
{
    storeAccount("Home", "x");
    NullWindow& win = open();
    ASSERT_TRUE(win.listBox("accounts").choose(0));

    // Each answer is given to the next box shown. Cancel keeps the account and Ok deletes it.
    forms_.answerMessage(MessageResult::Cancel);
    ASSERT_TRUE(win.button("Delete").click());
    ASSERT_EQ(forms_.messages().size(), 1u);
    EXPECT_EQ(forms_.messages()[0].text, "Are you sure you wish to delete the account \"Home\"?");
    EXPECT_EQ(forms_.messages()[0].icon, MessageIcon::Question);
    EXPECT_TRUE(keys().keyExists(kAccount + "Home"));

    forms_.answerMessage(MessageResult::Ok);
    ASSERT_TRUE(win.button("Delete").click());
    EXPECT_FALSE(keys().keyExists(kAccount + "Home"));
    EXPECT_EQ(win.listBox("accounts").count(), 0);
    // After the delete nothing is selected, so Delete is disabled and the fields are empty.
    EXPECT_FALSE(win.button("Delete").enabled());
    EXPECT_EQ(win.entry("Name").text(), "");
}

TEST_F(Launcher, FileErrorsStopBeforeTheClientStarts)
{
    struct Row {
        const char* label;
        void (*prepare)(const testsupport::TempDir&);
        const char* message;
    };
    // Each row prepares a fresh client folder in which one file that the launch reads or writes
    // cannot be used.
    const Row rows[] = {
        {"login.cfg",
         [](const testsupport::TempDir& d) {
             d.write("kz.cfg", "Sound=on\r\n");
             // A folder where login.cfg should be cannot be opened as a file.
             std::filesystem::create_directory(d.file("login.cfg"));
         },
         "Could not open login.cfg file for writing."},
        {"kz.cfg", [](const testsupport::TempDir&) {}, "Could not open kz.cfg file from reading."},
        {"temporary",
         [](const testsupport::TempDir& d) {
             d.write("kz.cfg", "Sound=on\r\n");
             std::filesystem::create_directory(d.file("kz.caliper"));
         },
         "Could not open temporary file for writing."},
        // Files that open but cannot be written whole (a full disk) fail the same way.
        {"login.cfg full",
         [](const testsupport::TempDir& d) {
             d.write("kz.cfg", "Sound=on\r\n");
             // Writes to /dev/full fail as on a full disk, so the file opens but cannot be written
             // whole.
             std::filesystem::create_symlink("/dev/full", d.file("login.cfg"));
         },
         "Could not open login.cfg file for writing."},
        {"temporary full",
         [](const testsupport::TempDir& d) {
             d.write("kz.cfg", "Sound=on\r\n");
             std::filesystem::create_symlink("/dev/full", d.file("kz.caliper"));
         },
         "Could not open temporary file for writing."},
        // A pipe at a name the launch writes is no file of ours: refused at once, never waited on
        // for a reader, and left as it is where it is not the launch's own temporary.
        {"temporary a pipe",
         [](const testsupport::TempDir& d) {
             d.write("kz.cfg", "Sound=on\r\n");
             // Opening a named pipe for writing would wait for a reader, which the launch must
             // never do.
             ASSERT_EQ(::mkfifo(d.file("kz.caliper").c_str(), 0600), 0);
         },
         "Could not open temporary file for writing."},
        {"login.cfg.new a pipe",
         [](const testsupport::TempDir& d) {
             d.write("kz.cfg", "Sound=on\r\n");
             ASSERT_EQ(::mkfifo(d.file("login.cfg.new").c_str(), 0600), 0);
         },
         "Could not open login.cfg file for writing."},
        {"login.cfg a pipe",
         [](const testsupport::TempDir& d) {
             d.write("kz.cfg", "Sound=on\r\n");
             ASSERT_EQ(::mkfifo(d.file("login.cfg").c_str(), 0600), 0);
         },
         "Could not open login.cfg file for writing."},
    };
    storeAccount("Home", "x");
    // Kept so the test can check that no launch changes the device's mode through the link.
    const auto device = std::filesystem::status("/dev/full").permissions();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        testsupport::TempDir client;
        row.prepare(client);
        // This moves the client into the row's own folder. The Home account was stored once,
        // before the loop.
        keys().setString(kClientInstallKey, "ExePath", client.path().string() + "/client");
        forms_.clearMessages();
        NullWindow& win = open();
        ASSERT_TRUE(win.listBox("accounts").choose(0));
        ::testing::internal::CaptureStderr();
        ::alarm(20); // a Launch that waits on a pipe ends the test program
        ASSERT_TRUE(win.button("Launch").click());
        ::alarm(0);
        const std::string log = ::testing::internal::GetCapturedStderr();
        ASSERT_EQ(forms_.messages().size(), 1u);
        EXPECT_EQ(forms_.messages()[0].text, row.message);
        // The log names the file the box does not.
        if (std::string(row.label) == "kz.cfg") {
            EXPECT_NE(log.find(client.file("kz.cfg")), std::string::npos) << log;
        }
        EXPECT_EQ(forms_.messages()[0].icon, MessageIcon::Exclamation);
        EXPECT_TRUE(platform_.processes().spawns().empty());
        // The row without kz.cfg has nothing to compare. Every other row must leave kz.cfg as
        // written and leave no regular kz.caliper, whatever sat at that name.
        if (std::string(row.label) != "kz.cfg") {
            EXPECT_EQ(client.read("kz.cfg"), "Sound=on\r\n");
            EXPECT_FALSE(std::filesystem::is_regular_file(client.file("kz.caliper")));
        }
        // A temporary path that leads to a device is written to, never given kz.cfg's mode.
        EXPECT_EQ(std::filesystem::status("/dev/full").permissions(), device);
    }
}

TEST_F(Launcher, KzCfgIsRewrittenOnlyOnceReadAndKeepsItsSettingsInEveryFormItComesIn)
{
    // kz.cfg is the one file the launch writes from what it read (login.cfg is the server's, set
    // aside whole): one that could not be read stays as it is, and no client starts.
    struct Row {
        const char* label;
        std::string file;       // kz.cfg before
        bool pipe;              // a named pipe in its place
        std::string written;    // its head after the launch; empty: left as it was
    };
    const std::string header = "; KZ.CFG for the Home server\r\n";
    // The expected head after a launch: the settings in their order, with the old AcctID and the
    // "; mine" comment gone, then SavePassword and the account.
    const std::string kept = "Sound=off\r\nMusic=on\r\nSavePassword=on\r\nAcctID=acct-Home\r\n";
    const Row rows[] = {
        {"missing", "", false, ""},
        {"over its read limit", "Sound=off\r\n" + std::string(platform::kMaxConfigFileBytes, ';'), false, ""},
        {"a named pipe", "", true, ""},
        {"CR alone", "AcctID=old\rSound=off\r; mine\rMusic=on\r", false, header + kept},
        {"LF", "AcctID=old\nSound=off\n; mine\nMusic=on\n", false, header + kept},
        {"CR LF", "AcctID=old\r\nSound=off\r\n; mine\r\nMusic=on\r\n", false, header + kept},
        {"a byte-order mark", "\xEF\xBB\xBF" "AcctID=old\r\nSound=off\r\nMusic=on", false, "\xEF\xBB\xBF" + header + kept},
    };
    storeAccount("Home", "x");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        testsupport::TempDir client;
        // A pipe in place of kz.cfg must still be a pipe after the refused launch.
        if (row.pipe) {
            ASSERT_EQ(mkfifo(client.file("kz.cfg").c_str(), 0600), 0);
        } else if (!row.file.empty()) {
            client.write("kz.cfg", row.file);
        }
        keys().setString(kClientInstallKey, "ExePath", client.path().string() + "/client");
        forms_.clearMessages();
        // Spawns add up across rows, so each row compares against the count taken before its own
        // launch.
        const size_t started = platform_.processes().spawns().size();
        NullWindow& win = open();
        ASSERT_TRUE(win.listBox("accounts").choose(0));
        ::testing::internal::CaptureStderr();
        ASSERT_TRUE(win.button("Launch").click());
        ::testing::internal::GetCapturedStderr();
        if (row.written.empty()) {
            EXPECT_EQ(forms_.messages().size(), 1u);
            EXPECT_EQ(platform_.processes().spawns().size(), started);
            EXPECT_FALSE(std::filesystem::exists(client.file("login.cfg")));
            if (row.pipe) {
                EXPECT_TRUE(std::filesystem::is_fifo(client.file("kz.cfg")));
            } else if (row.file.empty()) {
                EXPECT_FALSE(std::filesystem::exists(client.file("kz.cfg")));
            } else {
                EXPECT_EQ(client.read("kz.cfg"), row.file);
            }
        } else {
            EXPECT_TRUE(forms_.messages().empty());
            EXPECT_EQ(platform_.processes().spawns().size(), started + 1);
            const std::string now = client.read("kz.cfg");
            // Only the head is compared. The lines after AcctID are not checked here.
            EXPECT_EQ(now.substr(0, row.written.size()), row.written) << now;
        }
    }
}

TEST_F(Launcher, AKzCfgThatCannotBeReplacedLeavesBothFilesAsTheyWereAndStartsNoClient)
{
    // kz.cfg still holds the account launched before: a login.cfg of this account's server beside
    // it would have the client send that account's password to this server.
    const std::string before = "; login.cfg file for the Away server\r\nLoginServer=10.9.9.9,2593\r\n";
    const std::string kz = "AcctID=acct-Away\r\nAcctPassword=zzz\r\n";
    storeAccount("Home", "x");
    struct Row {
        const char* label;
        bool loginExisted;
        bool unreadable; // kz.cfg missing rather than blocked
    };
    // In the two blocked rows every rename fails. In the third row kz.cfg is missing, so the
    // launch stops at reading it and adds no pauses to the clock.
    for (const Row row : {Row{"blocked", true, false}, Row{"blocked, no login.cfg yet", false, false},
                          Row{"kz.cfg missing", true, true}}) {
        SCOPED_TRACE(row.label);
        // Both files are removed first, so each row starts from only what it writes itself.
        std::filesystem::remove(dir_.file("login.cfg"));
        std::filesystem::remove(dir_.file("kz.cfg"));
        if (row.loginExisted)
            dir_.write("login.cfg", before);
        if (!row.unreadable)
            dir_.write("kz.cfg", kz);
        forms_.clearMessages();
        NullWindow& win = open();
        ASSERT_TRUE(win.listBox("accounts").choose(0));
        files_.failing = !row.unreadable;
        forms_.answerMessage(MessageResult::No); // no renaming of the old file either
        ASSERT_TRUE(win.button("Launch").click());
        files_.failing = false;

        if (!row.unreadable) {
            EXPECT_EQ(dir_.read("kz.cfg"), kz);
            // Two boxes appear: first the question, then the failure.
            ASSERT_EQ(forms_.messages().size(), 2u);
            EXPECT_EQ(forms_.messages()[0].icon, MessageIcon::Question);
            EXPECT_EQ(forms_.messages()[1].text, "Could not replace kz.cfg: the client was not started.");
        }
        if (row.loginExisted)
            EXPECT_EQ(dir_.read("login.cfg"), before);
        else
            EXPECT_FALSE(std::filesystem::exists(dir_.file("login.cfg")));
        // No temporary file is left, whichever way the launch stopped.
        EXPECT_FALSE(std::filesystem::exists(dir_.file("kz.caliper")));
        EXPECT_TRUE(platform_.processes().spawns().empty());
    }
    EXPECT_EQ(platform_.clock().tickCount(), 4000u); // four pauses of 500 ms between five tries, twice
}

TEST_F(Launcher, AKzCfgThatIsALinkStaysOneAndTheFileItLeadsToGetsTheAccount)
{
    // Linked from another folder by its full path, and into a folder beside it by a relative one.
    testsupport::TempDir shared;
    shared.write("kz.cfg", "Sound=on\r\n");
    dir_.write("real/kz.cfg", "Sound=on\r\n");
    const struct {
        const char* label;
        std::filesystem::path linkTo;
        std::filesystem::path file;
    } rows[] = {
        {"full path", shared.file("kz.cfg"), shared.file("kz.cfg")},
        {"relative", "real/kz.cfg", dir_.file("real/kz.cfg")},
    };
    storeAccount("Home", "x");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        std::filesystem::remove(dir_.file("kz.cfg"));
        // The link's target is stored as given, so the relative one resolves from dir_ to
        // dir_/real/kz.cfg.
        std::filesystem::create_symlink(row.linkTo, dir_.file("kz.cfg"));
        NullWindow& win = open();
        ASSERT_TRUE(win.listBox("accounts").choose(0));
        ASSERT_TRUE(win.button("Launch").click());
        EXPECT_TRUE(forms_.messages().empty());
        EXPECT_TRUE(std::filesystem::is_symlink(dir_.file("kz.cfg")));
        // The link must keep its own target rather than be replaced by a plain file.
        EXPECT_EQ(std::filesystem::read_symlink(dir_.file("kz.cfg")), row.linkTo);
        const auto text = lines(dir_.read("kz.cfg"));
        EXPECT_NE(std::find(text.begin(), text.end(), "AcctID=acct-Home\r\n"), text.end());
        // No temporary file may be left beside the target or beside the link.
        EXPECT_FALSE(std::filesystem::exists(row.file.parent_path() / "kz.caliper"));
        EXPECT_FALSE(std::filesystem::exists(dir_.file("kz.caliper")));
    }
}

TEST_F(Launcher, WithoutTheInstallKeyNothingIsWrittenAndABoxSaysWhy)
{
    keys().removeKey(kClientInstallKey);
    storeAccount("Home", "x");
    dir_.write("kz.cfg", "");
    const auto previous = std::filesystem::current_path();
    // From inside dir_, the bare default name "client" would resolve there. The checks on dir_
    // would therefore catch a launch that went ahead with it.
    std::filesystem::current_path(dir_.path());
    NullWindow& win = open();
    EXPECT_EQ(win.label("Default Client").text(), "client");
    ASSERT_TRUE(win.listBox("accounts").choose(0));
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(win.button("Launch").click());
    const std::string log = ::testing::internal::GetCapturedStderr();
    // The working folder is restored, so later tests run from the folder they started in.
    std::filesystem::current_path(previous);

    EXPECT_FALSE(std::filesystem::exists(dir_.file("login.cfg")));
    EXPECT_EQ(dir_.read("kz.cfg"), "");
    EXPECT_FALSE(std::filesystem::exists(dir_.file("kz.caliper")));
    EXPECT_TRUE(platform_.processes().spawns().empty());
    ASSERT_EQ(forms_.messages().size(), 1u);
    EXPECT_EQ(forms_.messages()[0].text, "Could not find the client's folder: the key store holds no ExePath for it.");
    EXPECT_NE(log.find("ExePath"), std::string::npos) << log;
}

TEST_F(Launcher, AClientThatCannotStartIsReportedInABoxAndAStartedOneIsCollectedWhenItEnds)
{
    storeAccount("Home", "x");
    dir_.write("kz.cfg", "");
    NullWindow& win = open();
    ASSERT_TRUE(win.listBox("accounts").choose(0));
    // The next spawn fails. Both the box and the log must name the program.
    platform_.processes().setSpawnFails(true);
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(win.button("Launch").click());
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(forms_.messages().size(), 1u);
    EXPECT_EQ(forms_.messages()[0].text, "Could not start the client program " + clientDir_ + "client.");
    EXPECT_EQ(forms_.messages()[0].icon, MessageIcon::Exclamation);
    EXPECT_NE(log.find(clientDir_ + "client"), std::string::npos) << log;

    platform_.processes().setSpawnFails(false);
    forms_.clearMessages();
    ASSERT_TRUE(win.button("Launch").click());
    EXPECT_TRUE(forms_.messages().empty());
    const auto spawns = platform_.processes().spawns();
    // The failed try is counted among the spawns, so the started client is the second spawn.
    ASSERT_EQ(spawns.size(), 2u);
    EXPECT_TRUE(spawns[1].options.reapWhenEnded);
}

TEST_F(Launcher, BrowseFillsTheClientFieldAndCloseEndsTheSheet)
{
    NullWindow& win = open();
    ASSERT_TRUE(win.button("New").click());
    // Gives the path that the next file dialog returns.
    forms_.answerFile("/opt/kz/client");
    ASSERT_TRUE(win.button("Browse").click());
    EXPECT_EQ(win.entry("Client").text(), "/opt/kz/client");
    ASSERT_EQ(forms_.fileDialogs().size(), 1u);
    EXPECT_TRUE(forms_.fileDialogs()[0].filters.at(0).patterns.empty()); // executables

    // Closing the window ends the sheet.
    win.requestClose();
    EXPECT_TRUE(win.closed());
}

} // namespace

namespace {

TEST_F(Launcher, KzCfgKeepsItsPermissionsAcrossALaunch)
{
    // kz.cfg holds the account's password: one the user made private must not come back readable by all.
    namespace fs = std::filesystem;
    storeAccount("Home", "x");
    // The two modes are 0600 and 0640, which the trace shows as 384 and 416.
    for (const fs::perms mode : {fs::perms::owner_read | fs::perms::owner_write,
                                 fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read}) {
        SCOPED_TRACE(static_cast<int>(mode));
        dir_.write("kz.cfg", "Sound=on\r\n");
        fs::permissions(dir_.file("kz.cfg"), mode);
        NullWindow& win = open();
        ASSERT_TRUE(win.listBox("accounts").choose(0));
        ASSERT_TRUE(win.button("Launch").click());
        EXPECT_TRUE(forms_.messages().empty());
        // Only the permission bits are compared, since & perms::all drops any others.
        EXPECT_EQ(fs::status(dir_.file("kz.cfg")).permissions() & fs::perms::all, mode);
        const auto text = lines(dir_.read("kz.cfg"));
        EXPECT_NE(std::find(text.begin(), text.end(), "AcctID=acct-Home\r\n"), text.end());
    }
}

} // namespace
