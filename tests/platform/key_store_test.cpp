/** @file Tests of the key stores: the tree's rules on both stores, and the file store's sharing. */
#include "platform/keystore/key_store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>

#include "platform/fs/path.h"
#include "tests/platform/platform_test_env.h"
#include "tests/support/file_damage.h"
#include "tests/support/temp_dir.h"

namespace {

// A key path four levels below its root, with backslashes as separators and spaces in its names;
// most cases store their values under it.
const char* const kInstallKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane Worlds Vevovo\\Tavorn Vevovo\\1.0";

// Copies the characters of a string view into a byte vector for use as binary values.
std::vector<uint8_t> bytes(std::string_view s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

/** Runs each case on a memory store and on a file store, which must behave alike. */
class KeyStoreRules : public ::testing::TestWithParam<bool> {
protected:
    // The parameter chooses the store: true gives a file store at cfg/registry.ini inside the
    // test's temporary folder, false gives a memory store. Every rule test runs on both.
    void SetUp() override
    {
        if (GetParam())
            store_ = std::make_unique<platform::FileKeyStore>(dir_.file("cfg/registry.ini"));
        else
            store_ = std::make_unique<platform::MemoryKeyStore>();
    }
    platform::KeyStore& store() { return *store_; }

    testsupport::TempDir dir_;
    // Declared after `dir_`, so the store is destroyed before its folder is removed.
    std::unique_ptr<platform::KeyStore> store_;
};

} // namespace

TEST_P(KeyStoreRules, TypedValuesRoundTripWhateverTheirBytes)
{
    // Holds newlines, a carriage return, a bracketed section, an equals sign, quotes, backslashes,
    // a tab, a control byte and trailing spaces, all of which the file form must keep as they are.
    const std::string awkward = "line one\nline two\r\n[section]\nname=value \"quoted\" \\back\\ \ttab \x01 end ";
    // The length argument keeps the embedded NUL; built from the literal alone, the string would
    // stop after "a".
    const std::string withNul("a\0b", 3);
    // Includes zero bytes at both ends and 0xFF, so binary values cannot be handled as text.
    const std::vector<uint8_t> binary = {0x00, 0x0A, 0x5B, 0x3D, 0xFF, 0x00};
    ASSERT_TRUE(store().setString(kInstallKey, "ExePath", "/home/player/Tavorn Vevovo/"));
    ASSERT_TRUE(store().setString(kInstallKey, "Awkward", awkward));
    ASSERT_TRUE(store().setString(kInstallKey, "WithNul", withNul));
    // An empty value name is a name of its own and round-trips like any other.
    ASSERT_TRUE(store().setString(kInstallKey, "", "default value"));
    ASSERT_TRUE(store().setString(kInstallKey, "name = with ] and \"", "x"));
    ASSERT_TRUE(store().setBinary(kInstallKey, "HWProfile", binary));
    // An empty binary value reads back as an empty vector, not as missing.
    ASSERT_TRUE(store().setBinary(kInstallKey, "Empty", {}));
    // The largest uint32 must survive without being read as a signed or shorter number.
    ASSERT_TRUE(store().setUInt32(kInstallKey, "Speed", 0xFFFFFFFFu));

    EXPECT_EQ(store().getString(kInstallKey, "ExePath"), "/home/player/Tavorn Vevovo/");
    EXPECT_EQ(store().getString(kInstallKey, "Awkward"), awkward);
    EXPECT_EQ(store().getString(kInstallKey, "WithNul"), withNul);
    EXPECT_EQ(store().getString(kInstallKey, ""), "default value");
    EXPECT_EQ(store().getString(kInstallKey, "name = with ] and \""), "x");
    EXPECT_EQ(store().getBinary(kInstallKey, "HWProfile"), binary);
    EXPECT_EQ(store().getBinary(kInstallKey, "Empty"), std::vector<uint8_t>{});
    EXPECT_EQ(store().getUInt32(kInstallKey, "Speed"), 0xFFFFFFFFu);
    // A value read as another type is not there.
    EXPECT_EQ(store().getBinary(kInstallKey, "ExePath"), std::nullopt);
    // A binary value read as a string is absent, just as a string read as binary is.
    EXPECT_EQ(store().getString(kInstallKey, "HWProfile"), std::nullopt);
    EXPECT_EQ(store().getString(kInstallKey, "Missing"), std::nullopt);
    // A key that was never created reads as absent, not as an error.
    EXPECT_EQ(store().getString("HKEY_LOCAL_MACHINE\\Nowhere", "ExePath"), std::nullopt);
}

TEST_P(KeyStoreRules, NamesIgnoreCaseAndKeepTheFirstSpelling)
{
    ASSERT_TRUE(store().setString(kInstallKey, "ExePath", "one"));
    // Differs from kInstallKey in case and in a trailing separator, yet names the same key, so
    // this write replaces "one".
    ASSERT_TRUE(store().setString("hkey_local_machine\\software\\CORVANE WORLDS VEVOVO\\tavorn vevovo\\1.0\\",
                                  "EXEPATH", "two"));
    // A leading separator and a doubled one collapse, and value names ignore case.
    EXPECT_EQ(store().getString("\\HKEY_LOCAL_MACHINE\\\\Software\\corvane worlds vevovo\\Tavorn Vevovo\\1.0", "exepath"),
              "two");
    // The later write spelled the name "EXEPATH", but listing still shows the first spelling.
    EXPECT_EQ(store().valueNames(kInstallKey), (std::vector<std::string>{"ExePath"}));
    EXPECT_EQ(store().subKeys("HKEY_LOCAL_MACHINE\\software"), (std::vector<std::string>{"Corvane Worlds Vevovo"}));
    // A value may change type under its name.
    ASSERT_TRUE(store().setBinary(kInstallKey, "exePath", bytes("b")));
    EXPECT_EQ(store().getString(kInstallKey, "ExePath"), std::nullopt);
    EXPECT_EQ(store().getBinary(kInstallKey, "ExePath"), bytes("b"));
}

TEST_P(KeyStoreRules, KeysFormATree)
{
    const std::string accounts = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane Worlds Vevovo\\Gatehouse\\Accounts";
    EXPECT_FALSE(store().keyExists(accounts));
    // A key is made with its missing parents, and setString on a key that does not exist creates
    // it too.
    ASSERT_TRUE(store().createKey(accounts + "\\zeta"));
    ASSERT_TRUE(store().createKey(accounts + "\\Alpha"));
    ASSERT_TRUE(store().setString(accounts + "\\alpha b", "Password", "p"));
    ASSERT_TRUE(store().setString(accounts + "\\Alpha\\Deep", "Shard", "s"));
    // Creating an existing key under another case succeeds without adding a second one; "zeta"
    // keeps its first spelling.
    EXPECT_TRUE(store().createKey(accounts + "\\ZETA")); // already there
    EXPECT_TRUE(store().keyExists("HKEY_LOCAL_MACHINE\\SOFTWARE")); // parents are created on the way
    // Sub-keys come back ordered without regard to case, with a prefix before its longer form:
    // "Alpha", then "alpha b", then "zeta".
    EXPECT_EQ(store().subKeys(accounts), (std::vector<std::string>{"Alpha", "alpha b", "zeta"}));
    // An empty path lists the roots.
    EXPECT_EQ(store().subKeys(""), (std::vector<std::string>{"HKEY_LOCAL_MACHINE"}));

    EXPECT_TRUE(store().removeValue(accounts + "\\alpha b", "PASSWORD"));
    // The value was already removed under "PASSWORD", so a second removal reports false.
    EXPECT_FALSE(store().removeValue(accounts + "\\alpha b", "Password"));
    EXPECT_TRUE(store().keyExists(accounts + "\\alpha b")); // a key outlives its values

    // Removing a key takes its whole subtree, Deep included.
    EXPECT_TRUE(store().removeKey(accounts + "\\ALPHA"));
    EXPECT_FALSE(store().keyExists(accounts + "\\Alpha\\Deep"));
    EXPECT_TRUE(store().keyExists(accounts + "\\alpha b")); // a sibling that shares the prefix stays
    EXPECT_FALSE(store().removeKey(accounts + "\\Alpha"));
    // The empty root cannot be removed, a path of nothing but separators names no key, and the
    // root cannot hold values.
    EXPECT_FALSE(store().removeKey(""));
    EXPECT_FALSE(store().createKey("\\\\"));
    EXPECT_FALSE(store().setString("", "name", "v"));
}

TEST_P(KeyStoreRules, ANewKeyIsStoredOnceWhateverTheCaseOfItsName)
{
    // Four threads (four programs) store one new key at once: one stores it, three find it taken.
    std::vector<std::thread> threads;
    // Atomic counters, because four threads add to them at once.
    std::atomic<int> stored{0}, taken{0};
    for (const char* name : {"Home", "home", "HOME", "hOmE"}) {
        // `name` is captured by value, because the loop variable changes while the threads run.
        threads.emplace_back([&, name] {
            const platform::NamedString values[] = {{"Account", name}, {"Password", name}};
            bool wasTaken = false;
            // Only the thread whose call creates the key gets true; each of the others gets false
            // with wasTaken set.
            if (store().setStringsOfNewKey(std::string("Accounts\\") + name, values, wasTaken))
                ++stored;
            taken += wasTaken ? 1 : 0;
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(stored.load(), 1);
    EXPECT_EQ(taken.load(), 3);
    ASSERT_EQ(store().subKeys("Accounts").size(), 1u);
    // Account and Password match, so the key's two values came from one writer and are not a mix
    // of two threads.
    EXPECT_EQ(store().getString("Accounts\\Home", "Account"), store().getString("Accounts\\Home", "Password"));
}

// Names the instances "Memory" and "File" after their parameter.
INSTANTIATE_TEST_SUITE_P(MemoryAndFile, KeyStoreRules, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) { return param.param ? "File" : "Memory"; });

// Two separate objects on one path: each read must see what the other wrote, so neither object may
// serve stale contents.
TEST(FileKeyStore, TwoStoresOnOneFileSeeEachOthersWrites)
{
    testsupport::TempDir dir;
    platform::FileKeyStore client(dir.file("registry.ini"));
    platform::FileKeyStore launcher(dir.file("registry.ini"));
    // Before any write the file does not exist, and the store reads as empty.
    EXPECT_EQ(client.getString(kInstallKey, "ExePath"), std::nullopt); // no file yet: an empty store
    ASSERT_TRUE(launcher.setString(kInstallKey, "ExePath", "/opt/tv"));
    EXPECT_EQ(client.getString(kInstallKey, "ExePath"), "/opt/tv");
    ASSERT_TRUE(client.setString(kInstallKey, "InstCDPath", "/media/cd"));
    EXPECT_EQ(launcher.getString(kInstallKey, "InstCDPath"), "/media/cd");
    EXPECT_EQ(launcher.getString(kInstallKey, "ExePath"), "/opt/tv");
}

TEST(FileKeyStore, ANewStoreIsReadableByItsOwnerOnly)
{
    testsupport::TempDir dir;
    platform::FileKeyStore store(dir.file("registry.ini"));
    ASSERT_TRUE(store.setString(kInstallKey, "ExePath", "/opt/tv"));
    const auto perms = std::filesystem::status(dir.file("registry.ini")).permissions();
    // All group and other permission bits must be clear on the file the store creates.
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
}

TEST(FileKeyStore, ConcurrentWritersLoseNothing)
{
    // Each write re-reads the file under the lock, so writers on separate objects do not
    // overwrite each other's values.
    testsupport::TempDir dir;
    // Four threads on four objects write ten distinct names each; all 40 must be in the file at
    // the end.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&dir, t] {
            platform::FileKeyStore store(dir.file("registry.ini"));
            for (int i = 0; i < 10; ++i)
                store.setUInt32("HKEY_CURRENT_USER\\Test", "v" + std::to_string(t) + "_" + std::to_string(i),
                                static_cast<uint32_t>(i));
        });
    }
    for (auto& thread : threads)
        thread.join();
    platform::FileKeyStore store(dir.file("registry.ini"));
    EXPECT_EQ(store.valueNames("HKEY_CURRENT_USER\\Test").size(), 40u);
}

TEST(FileKeyStore, FileIsReadableTextAndDamagedLinesAreSkipped)
{
    testsupport::TempDir dir;
    platform::FileKeyStore store(dir.file("registry.ini"));
    ASSERT_TRUE(store.setString(kInstallKey, "ExePath", "/opt/tv"));
    ASSERT_TRUE(store.setUInt32(kInstallKey, "MHz", 233));
    const std::string text = dir.read("registry.ini");
    // The written form is a bracketed key path on its own line, then one "name"=type:value line
    // for each value.
    EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane Worlds Vevovo\\Tavorn Vevovo\\1.0]\n"
                        "\"ExePath\"=string:\"/opt/tv\"\n\"MHz\"=uint32:233\n"),
              std::string::npos)
        << text;

    // The appended lines follow the install key's section, so "Bad" (string without its closing
    // quote), "Hex" (digit 'g') and "Big" (4294967296, one past the uint32 maximum) would land in
    // it; the header without its closing bracket leaves "Orphan" with no key.
    dir.write("registry.ini", text + "garbage line\n\"Bad\"=string:\"unterminated\n\"Hex\"=binary:0g\n"
                                     "\"Big\"=uint32:4294967296\n[unclosed\n\"Orphan\"=string:\"x\"\n"
                                     "[Other]\n\"Good\"=binary:01, 02 ,ff\n");
    EXPECT_EQ(store.getString(kInstallKey, "ExePath"), "/opt/tv");
    // The install key still lists only its two good values, so each damaged line was skipped
    // without ending the parse.
    EXPECT_EQ(store.valueNames(kInstallKey), (std::vector<std::string>{"ExePath", "MHz"}));
    // Spaces around the commas of a binary list are tolerated.
    EXPECT_EQ(store.getBinary("Other", "Good"), (std::vector<uint8_t>{1, 2, 0xFF}));
    EXPECT_EQ(store.getString("unclosed", "Orphan"), std::nullopt);
}

TEST(FileKeyStore, AFailedWriteLeavesTheStoreAsItWas)
{
    testsupport::TempDir dir;
    platform::FileKeyStore store(dir.file("registry.ini"));
    ASSERT_TRUE(store.setString(kInstallKey, "ExePath", "/opt/tv"));
    const std::string before = dir.read("registry.ini");
    {
        // While this object lives, writes fail after the given number of bytes; here the new file
        // breaks off after 10.
        platform::ScopedWriteFailureForTests diskFull(10);
        EXPECT_FALSE(store.setString(kInstallKey, "ExePath", "/elsewhere"));
    }
    // The file is byte for byte as it was, and the old value is still read.
    EXPECT_EQ(dir.read("registry.ini"), before);
    EXPECT_EQ(store.getString(kInstallKey, "ExePath"), "/opt/tv");
}

TEST(FileKeyStore, LinesTheReaderCannotTakeAreKeptAsTheyStand)
{
    // Written by hand: a value without quotes, comments, a section whose header is not closed.
    const std::string accounts = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillfen\\Steward Tools\\Accounts";
    // Written by hand: comment lines beginning with ';' and '#', a string value without quotes,
    // and a value with no type, none of which the reader takes as a value.
    const std::string handWritten = "; my own notes\n"
                                    "[" + std::string(kInstallKey) + "]\n"
                                    "\"ExePath\"=string:\"/opt/tv/client\"\n"
                                    "\"SoundFont\"=string:/usr/share/sounds/sf2/default.sf2\n"
                                    "# the font above is the system's\n"
                                    "[" + accounts + "\\Old]\n"
                                    "\"Account\"=string:\"old\"\n"
                                    "\"Port\"=2593\n";
    testsupport::TempDir dir;
    dir.write("registry.ini", handWritten);
    platform::FileKeyStore store(dir.file("registry.ini"));
    const platform::NamedString values[] = {{"Account", "alice"}, {"Password", "x"}};
    ASSERT_TRUE(store.setStrings(accounts + "\\Main", values));
    // Changes a value in the very section that holds the unquoted line, so that section's unread
    // lines must survive a rewrite.
    ASSERT_TRUE(store.setString(kInstallKey, "ExePath", "/opt/kz/client"));

    const std::string text = dir.read("registry.ini");
    // Every hand-written line is still there after both writes.
    for (const char* line : {"; my own notes\n", "\"SoundFont\"=string:/usr/share/sounds/sf2/default.sf2\n",
                             "# the font above is the system's\n", "\"Port\"=2593\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    EXPECT_EQ(store.getString(kInstallKey, "ExePath"), "/opt/kz/client");
    EXPECT_EQ(store.getString(accounts + "\\Main", "Account"), "alice");
    // Read again and written again, the file does not change: nothing is lost or doubled.
    EXPECT_EQ(platform::KeyTree::parse(text).serialize(), text);

    // Removing the key would lose its hand-written line: refused, the key stays. One that
    // holds only values goes.
    EXPECT_FALSE(store.removeKey(accounts + "\\Old"));
    EXPECT_TRUE(store.keyExists(accounts + "\\Old"));
    // A refused removal leaves the file untouched.
    EXPECT_EQ(dir.read("registry.ini"), text);
    // Main was written by the store and holds nothing it cannot read, so it can be removed.
    EXPECT_TRUE(store.removeKey(accounts + "\\Main"));
}

TEST(FileKeyStore, ValuesSetTogetherAreAllStoredOrNone)
{
    // An account's values: a write that fails at any byte leaves the old ones whole.
    const std::string key = "Accounts\\Main";
    const platform::NamedString alice[] = {{"Account", "alice"}, {"IPAddress", "10.0.0.1"}, {"Password", "a-pw"}};
    const platform::NamedString bob[] = {{"Account", "bob"}, {"IPAddress", "10.9.9.9"}, {"Password", "b-pw"}};
    testsupport::TempDir dir;
    platform::FileKeyStore store(dir.file("registry.ini"));
    ASSERT_TRUE(store.setStrings(key, alice));
    const std::string before = dir.read("registry.ini");
    // Failing after 0, 40 and 150 bytes breaks the write at its start, early on and near its end.
    for (int failAfter : {0, 40, 150}) { // bob's file has about 190 bytes
        SCOPED_TRACE(failAfter);
        {
            platform::ScopedWriteFailureForTests diskFull(failAfter);
            EXPECT_FALSE(store.setStrings(key, bob));
        }
        // After each failed write the file is exactly alice's version.
        EXPECT_EQ(dir.read("registry.ini"), before);
    }
    // The same store succeeds once writes no longer fail, so a failed write leaves it usable.
    ASSERT_TRUE(store.setStrings(key, bob));
    for (const auto& v : bob)
        EXPECT_EQ(store.getString(key, v.name), std::string(v.value));
}

TEST(KeyTree, NestingIsBoundedAndReadInOnePass)
{
    // Builds a path of `depth` names, "k\k\k" for depth 3.
    auto nested = [](size_t depth) {
        std::string path;
        for (size_t i = 0; i < depth; ++i)
            path += i ? "\\k" : "k";
        return path;
    };
    const std::string deepest = nested(platform::KeyTree::kMaxDepth);
    const std::string tooDeep = nested(platform::KeyTree::kMaxDepth + 1);
    // 20,000 levels in one 40 KB section: skipped whole, values included, in one pass.
    const std::string text = "[" + deepest + "]\n\"a\"=uint32:1\n[" + tooDeep + "]\n\"b\"=uint32:2\n[" +
                             nested(20000) + "]\n\"c\"=uint32:3\n";
    // The section nested one level too deep and the one nested 20,000 levels are dropped together
    // with their values.
    platform::KeyTree tree = platform::KeyTree::parse(text);
    ASSERT_NE(tree.findValue(deepest, "a"), nullptr);
    EXPECT_EQ(tree.find(tooDeep), nullptr);
    // The keys are the chain from "k" down to the deepest allowed one, kMaxDepth in all, so the
    // deeper sections added none.
    EXPECT_EQ(tree.keys().size(), platform::KeyTree::kMaxDepth);
    EXPECT_EQ(tree.create(tooDeep), nullptr);
    // Creating or writing beyond the limit is refused in memory too, not only when parsing.
    EXPECT_FALSE(tree.setValue(tooDeep, "b", platform::KeyTree::Type::UInt32, {2, 0, 0, 0}));
    // A parse of the serialized tree serializes to the same text again.
    EXPECT_EQ(platform::KeyTree::parse(tree.serialize()).serialize(), tree.serialize());
}

TEST(KeyTree, EachKeyIsFoundByAnySpellingOfItsPathAndNoOther)
{
    // Names around the separator's byte, prefixes of one another, and bytes above 0x7F, which
    // must order alike in the tree and in a lookup.
    const std::vector<std::pair<std::string, std::string>> keys = {
        {"a", "\\A\\"},
        {"a\\b", "A\\\\B"},
        {"a b", "A B"},
        {"a[", "A["},
        {"a]", "a]\\"},
        {"a\\bc\\Deep", "a\\BC\\\\deep\\\\"},
        {"a\\b\\c", "\\\\a\\B\\C"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9T\xC3\xA9"},
        {"\xFFz", "\xFFZ"},
        {"Zed", "zED"},
        {"@\xC1\xDA", "@\xC1\xDA"}, // neither '@' nor capitals with the top bit set fold
    };
    platform::KeyTree tree;
    for (const auto& [path, spelling] : keys)
        ASSERT_NE(tree.create(path), nullptr) << path;
    for (const auto& [path, spelling] : keys) {
        const platform::KeyTree::Key* key = tree.find(spelling);
        ASSERT_NE(key, nullptr) << spelling;
        EXPECT_EQ(key->path, path);
        // Creating by any spelling returns the existing key, not a new one.
        EXPECT_EQ(tree.create(spelling), key);
    }
    // Eleven listed paths plus "a\bc" make twelve keys.
    EXPECT_EQ(tree.keys().size(), keys.size() + 1); // and "a\\bc"
    // Each of these is a prefix or an extension of a stored key, names a separate sibling, or
    // differs from one in a byte that case folding does not join.
    for (const std::string missing : {"", "\\\\", "b", "ab", "a\\c", "a\\ b", "a\\b\\c\\d", "a\\bcd",
                                      "a\\b c", "\xC3\x89t\xC3\xA9", "\xFF", "Ze", "Zedd", "a[\\x",
                                      "a{", "a}", "`\xC1\xDA", "@\xE1\xFA"})
        EXPECT_EQ(tree.find(missing), nullptr) << missing;
    // Value names longer than a few bytes, differing only at their end.
    ASSERT_TRUE(tree.setValue("a", "HardwareProfile1", platform::KeyTree::Type::UInt32, {1, 0, 0, 0}));
    // The key is given as "A" and the name in lower case, yet both reach the key "a" and its
    // values.
    ASSERT_TRUE(tree.setValue("A", "hardwareprofile2", platform::KeyTree::Type::UInt32, {2, 0, 0, 0}));
    const platform::KeyTree::Value* second = tree.findValue("a", "HARDWAREPROFILE2");
    ASSERT_NE(second, nullptr);
    // The value keeps the spelling it was stored with, whatever spelling found it.
    EXPECT_EQ(second->name, "hardwareprofile2");
    // A name that differs only in its last byte is not found.
    EXPECT_EQ(tree.findValue("a", "HardwareProfile3"), nullptr);
}

TEST(KeyStorePath, FollowsTheConfigurationVariables)
{
    using platformtest::ScopedEnv;
    // HOME stays set for all three blocks below.
    ScopedEnv home("HOME", "/home/p");
    {
        ScopedEnv kz("KZ_CONFIG_HOME", "/cfg/kz");
        ScopedEnv xdg("XDG_CONFIG_HOME", "/xdg");
        // KZ_CONFIG_HOME wins over XDG_CONFIG_HOME and is used as the folder itself.
        EXPECT_EQ(platform::defaultKeyStorePath(), "/cfg/kz/registry.ini");
    }
    {
        ScopedEnv kz("KZ_CONFIG_HOME", std::nullopt);
        ScopedEnv xdg("XDG_CONFIG_HOME", "/xdg/");
        // With KZ_CONFIG_HOME unset, the file goes to a "kz" folder under XDG_CONFIG_HOME, and the
        // trailing slash is not doubled.
        EXPECT_EQ(platform::defaultKeyStorePath(), "/xdg/kz/registry.ini");
    }
    {
        ScopedEnv kz("KZ_CONFIG_HOME", "");
        ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
        // An empty KZ_CONFIG_HOME counts as unset; with no XDG_CONFIG_HOME either, the path falls
        // back to .config under HOME.
        EXPECT_EQ(platform::defaultKeyStorePath(), "/home/p/.config/kz/registry.ini");
    }
}

namespace {

// The store file and its lock side file, damaged in each way, are read and changed without waiting
// and without taking a size from the file: a store that cannot be read reads as empty, and is
// never written over.
TEST(FileKeyStore, AStoreFileDamagedEveryWayIsReadWithoutHarm)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("registry.ini");
    {
        platform::FileKeyStore store(path);
        ASSERT_TRUE(store.setString(kInstallKey, "ExePath", "/opt/tv"));
        ASSERT_TRUE(store.setBinary("Accounts\\Home", "Password", bytes("secret")));
        ASSERT_TRUE(store.setUInt32("Accounts\\Home", "Port", 2593));
    }
    const std::string text = dir.read("registry.ini");
    const std::vector<uint8_t> pristine(text.begin(), text.end());
    // Both the store file and its ".lock" side file are damaged, in every way the helper generates
    // from the pristine bytes.
    for (const char* damaged : {"registry.ini", "registry.ini.lock"})
        for (const testsupport::FileDamage& damage : testsupport::fileDamages(testsupport::lineCuts(pristine))) {
            const std::string what = std::string(damaged) + " " + damage.what;
            SCOPED_TRACE(what);
            std::filesystem::remove_all(path);
            std::filesystem::remove_all(path + ".lock");
            // Each damage starts from a fresh pair of files: only the store, written back, with no
            // lock file.
            dir.write("registry.ini", text);
            const std::filesystem::path target = dir.file(damaged);
            std::filesystem::remove_all(target);
            damage.apply(target, pristine);
            const auto before = std::filesystem::status(target).type();
            // The size is taken only from a regular file; any other kind of file counts as size 0.
            const uintmax_t sizeBefore = std::filesystem::is_regular_file(target) ? std::filesystem::file_size(target) : 0;
            // Reading, listing and writing must each return, and the whole of it must finish
            // within 30 seconds, or the case fails.
            testsupport::withinSeconds(30, "the store over " + what, [&] {
                platform::FileKeyStore store(path);
                (void)store.getString(kInstallKey, "ExePath");
                (void)store.subKeys("Accounts");
                (void)store.setString("Accounts\\Home", "Client", "/opt/tv/client");
            });
            // The damaged path must keep its kind, so a pipe, a folder or a link is never replaced
            // by a regular file.
            EXPECT_EQ(std::filesystem::status(target).type(), before) << "written over";
            // A file larger than 2^30 bytes must keep its size, so the store did not rewrite it
            // from its empty reading.
            if (sizeBefore > (uintmax_t{1} << 30)) {
                EXPECT_EQ(std::filesystem::file_size(target), sizeBefore) << "a store too large to read was written over";
            }
        }
}

} // namespace
