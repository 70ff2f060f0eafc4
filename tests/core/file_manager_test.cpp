/** @file FileManager: install paths, search order, the open-file table, load and the fatal limits. */
#include "client/core/file_manager.h"

#include "client/core/memory_manager.h"
#include "tests/core/report_sandbox.h"

#include "platform/fs/mapped_file.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::exitCodeOf;

// Fixture for the FileManager tests. Each test gets its own report sandbox and a scoped platform
// whose key store holds the install entry. The HD folder is "hd/" inside the sandbox, and the
// install entry names an exe inside that folder.
class FileManagerTest : public ::testing::Test {
protected:
    FileManagerTest()
    {
        // hd_ keeps its trailing slash so that it equals what getHDPath gives once "client" is cut
        // from the exe path. The tests compare search paths to it as text.
        hd_ = sandbox_.dir().file("hd") + "/";
        setInstallKey(hd_ + "client");
    }

    // Shutdown here clears FileManager's static search paths and open-file table for the next
    // test. This holds even when a failed ASSERT returned before the test's own shutdown.
    ~FileManagerTest() override
    {
        FileManager::shutdown();
    }

    void setInstallKey(const std::string& exePath)
    {
        // startup derives the HD path from ExePath by cutting it after its last separator, so
        // ".../hd/client" yields hd_.
        platform_.keyStore().setString(FileManager::INSTALL_KEY, "ExePath", exePath);
    }
    void setCD(const std::string& cdPath)
    {
        // The expected search paths show that startup appends "client/" to this value. A CD value
        // of "/media/cd/" becomes "/media/cd/client/".
        platform_.keyStore().setString(FileManager::INSTALL_KEY, "InstCDPath", cdPath);
    }
    std::string write(const std::string& name, const std::string& content)
    {
        return sandbox_.dir().write(name, content);
    }
    // FileManager's messages are expected in the first instance's report file, KZReport0.log.
    std::string log() const { return sandbox_.read("KZReport0.log"); }
    // The paths are copied in index order, so comparing vectors checks the search order as well as
    // the contents.
    std::vector<std::string> searchPaths() const
    {
        std::vector<std::string> paths;
        for (int i = 0; i < FileManager::numSearchPaths(); ++i)
            paths.emplace_back(FileManager::searchPath(i));
        return paths;
    }
    // Reads from the stream's current position to its end in 64-byte chunks. The loop stops at the
    // first fread that returns 0, whether at end of file or on an error.
    static std::string readAll(FILE* stream)
    {
        std::string text;
        char buffer[64];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0)
            text.append(buffer, n);
        return text;
    }

    // sandbox_ is declared before platform_, so it is constructed first and destroyed last.
    testsupport::ReportSandbox sandbox_;
    platform::ScopedPlatform platform_;
    std::string hd_;
};

// The cut happens after whichever separator comes last, '/' or '\\'. In "/opt/kz\\win/client.exe"
// the final '/' wins and the backslash stays inside the path. A bare name with no separator gives
// an empty HD path.
TEST_F(FileManagerTest, HDPathIsExePathCutAfterItsLastSeparator)
{
    struct Case {
        const char* exePath;
        const char* hdPath;
    };
    const Case cases[] = {
        {"/opt/kz/client", "/opt/kz/"},
        {"C:\\Games\\KZ\\client.exe", "C:\\Games\\KZ\\"},
        {"/opt/kz\\win/client.exe", "/opt/kz\\win/"},
        {"client", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exePath);
        setInstallKey(c.exePath);
        // Each case starts and shuts down again so that startup rereads the key just set.
        FileManager::startup();
        EXPECT_STREQ(FileManager::getHDPath(), c.hdPath);
        FileManager::shutdown();
    }
}

// Without InstCDPath, startup makes two paths: the HD folder, then its tutorial folder. With a CD,
// the four paths interleave: HD, CD, HD tutorial, CD tutorial.
TEST_F(FileManagerTest, StartupSearchPathsWithAndWithoutCD)
{
    FileManager::startup();
    EXPECT_EQ(searchPaths(), (std::vector<std::string>{hd_, hd_ + "tutorial/"}));
    EXPECT_FALSE(FileManager::isCDPathSet());
    EXPECT_NE(log().find("FileManager::setCDPath: CDPath not set"), std::string::npos);
    FileManager::shutdown();

    setCD("/media/cd/");
    FileManager::startup();
    EXPECT_EQ(searchPaths(), (std::vector<std::string>{hd_, "/media/cd/client/", hd_ + "tutorial/",
                                                       "/media/cd/client/tutorial/"}));
    EXPECT_STREQ(FileManager::getCDPath(), "/media/cd/client/");
}

// The same text is expected for both failures. A missing ExePath value logs it with ".\n", and a
// missing key logs it with "\n" alone. This is how the two cases are told apart in the log.
TEST_F(FileManagerTest, MissingInstallKeyOrExePathIsFatal)
{
    const std::string text = "Tavorn Vevovo does not appear to be installed correctly on your system. Please "
                             "re-install KZ by running the setup.exe program located on your KZ CD-ROM";
    platform_.keyStore().removeValue(FileManager::INSTALL_KEY, "ExePath");
    // exitCodeOf runs the call and gives the exit code of its fatal exit, here 1.
    EXPECT_EQ(exitCodeOf([] { FileManager::startup(); }), 1);
    EXPECT_NE(log().find(text + ".\n"), std::string::npos) << log();
    FileManager::shutdown();

    // This time the whole key is gone, not only its ExePath value.
    platform_.keyStore().removeKey(FileManager::INSTALL_KEY);
    EXPECT_EQ(exitCodeOf([] { FileManager::startup(); }), 1);
    EXPECT_NE(log().find(text + "\n"), std::string::npos) << log();
}

// Startup without a CD only logs a message (see the test above). Exiting is left to the call that
// asks for the CD path.
TEST_F(FileManagerTest, UnsetCDPathIsFatalOnlyForGetCDPath)
{
    FileManager::startup();
    EXPECT_EQ(exitCodeOf([] { FileManager::getCDPath(); }), 1);
    EXPECT_NE(log().find("FileManager::getCDPath: CDPath is not set."), std::string::npos);
}

// both.txt exists on the HD and in tutorial, so the HD copy must win because it comes first.
// only.txt is only in tutorial. The Language file has mixed case. cdonly.txt is only on the CD's
// client path.
TEST_F(FileManagerTest, FindsNamesInSearchOrderIgnoringCaseAndBackslashes)
{
    write("hd/both.txt", "hd");
    write("hd/tutorial/both.txt", "tutorial");
    write("hd/tutorial/only.txt", "only");
    write("hd/Language/LangCode.IFF", "iff");
    setCD(sandbox_.dir().file("cd") + "/");
    write("cd/client/cdonly.txt", "cd");
    FileManager::startup();

    struct Case {
        const char* name;
        const char* content;
    };
    // "ONLY.TXT" matches only.txt ignoring case. "language\\langcode.iff" finds
    // Language/LangCode.IFF, with the backslash taken as a separator and case ignored.
    const Case cases[] = {
        {"both.txt", "hd"},
        {"only.txt", "only"},
        {"ONLY.TXT", "only"},
        {"language\\langcode.iff", "iff"},
        {"cdonly.txt", "cd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FILE* stream = FileManager::open(c.name, "rb");
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(readAll(stream), c.content);
        FileManager::close(stream);
    }
    // A name found on no path gives null, logs the failure, and leaves no record in the table.
    EXPECT_EQ(FileManager::open("absent.txt", "rb"), nullptr);
    EXPECT_NE(log().find("FileManager::open: failed to open 'absent.txt' with given mode 'rb' on any of paths in "
                         "searchPaths, even by ignoring case."),
              std::string::npos);
    EXPECT_FALSE(FileManager::openFileInfo("absent.txt").found);
}

// Two opens of one name must give two independent streams. They share one table record that counts
// both.
TEST_F(FileManagerTest, SecondOpenGivesItsOwnStreamAndLeavesTheFirstOpen)
{
    write("hd/kz.cfg", "0123456789");
    FileManager::startup();

    FILE* first = FileManager::open("kz.cfg", "rb");
    ASSERT_NE(first, nullptr);
    char head[4] = {};
    // After this read the first stream sits at offset 4.
    ASSERT_EQ(FileManager::read(head, 1, 4, first), 4u);
    FILE* second = FileManager::open("KZ.CFG", "rb");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);

    // The first holder's stream still works where it left off; the new one is at the start.
    char rest[6] = {};
    EXPECT_EQ(FileManager::read(rest, 1, 6, first), 6u);
    EXPECT_EQ(std::string(rest, 6), "456789");
    EXPECT_EQ(readAll(second), "0123456789");

    // numReads is 2 because only the two FileManager::read calls count. readAll reads the second
    // stream with std::fread directly. size is the 10 bytes of "0123456789".
    auto info = FileManager::openFileInfo("kz.cfg");
    EXPECT_EQ(info.timesOpened, 2);
    EXPECT_EQ(info.openStreams, 2);
    EXPECT_EQ(info.size, 10);
    EXPECT_EQ(info.numReads, 2);

    // The record stays open until its last stream is closed.
    FileManager::close(first);
    EXPECT_TRUE(FileManager::openFileInfo("kz.cfg").open);
    FileManager::close(second);
    EXPECT_FALSE(FileManager::openFileInfo("kz.cfg").open);
    EXPECT_EQ(log().find("trying to close unopened or unknown file"), std::string::npos);

    // A closed record is reopened by name, with the size the file has now.
    write("hd/kz.cfg", "01234");
    FILE* third = FileManager::open("kz.cfg", "rb");
    ASSERT_NE(third, nullptr);
    info = FileManager::openFileInfo("kz.cfg");
    EXPECT_EQ(info.timesOpened, 3);
    EXPECT_EQ(info.size, 5);
    FileManager::close(third);
}

// notes.txt sits in "elsewhere", which is on no search path. So open by name fails, while
// openAbsolute with the full path written by the sandbox succeeds.
TEST_F(FileManagerTest, OpenAbsoluteUsesTheNameAsGiven)
{
    const std::string path = write("elsewhere/notes.txt", "abc");
    FileManager::startup();
    EXPECT_EQ(FileManager::open("notes.txt", "rb"), nullptr);
    FILE* stream = FileManager::openAbsolute(path.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(readAll(stream), "abc");
    FileManager::close(stream);
    EXPECT_EQ(FileManager::openAbsolute((path + ".missing").c_str(), "rb"), nullptr);
    EXPECT_NE(log().find("FileManager::openAbsolute: failed to open '" + path + ".missing'."), std::string::npos);
}

// Without a capacity, load allocates a buffer through MemoryManager and returns its length. With a
// buffer and capacity, it fills the caller's buffer only when the whole file fits. A 6-byte file
// with capacity 5 gives 0 and writes nothing.
TEST_F(FileManagerTest, LoadAllocatesOrFillsTheCallersBufferWithinItsCapacity)
{
    write("hd/data.bin", "abcdef");
    write("hd/empty.bin", "");
    FileManager::startup();

    unsigned char* allocated = nullptr;
    EXPECT_EQ(FileManager::load("data.bin", &allocated), 6);
    ASSERT_NE(allocated, nullptr);
    EXPECT_EQ(std::memcmp(allocated, "abcdef", 6), 0);
    MemoryManager::FreeMem(allocated);

    struct Case {
        const char* name;
        size_t capacity;
        int32_t result;
        const char* logged;
    };
    const Case cases[] = {
        {"data.bin", 6, 6, nullptr},
        {"data.bin", 5, 0, "FileManager::load: file 'data.bin' is 6 bytes, larger than the buffer of 5 bytes."},
        {"empty.bin", 8, 0, "FileManager::load: len=0."},
        {"missing.bin", 8, 0, "FileManager::load: failed to load 'missing.bin'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " capacity " + std::to_string(c.capacity));
        // The 'x' fill shows whether a failed load wrote anything. buffer must also still point at
        // storage afterwards, never at a new allocation.
        unsigned char storage[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
        unsigned char* buffer = storage;
        EXPECT_EQ(FileManager::load(c.name, &buffer, c.capacity), c.result);
        EXPECT_EQ(buffer, storage);
        if (c.result > 0) {
            EXPECT_EQ(std::memcmp(storage, "abcdef", 6), 0);
        } else {
            EXPECT_EQ(storage[0], 'x');
        }
        if (c.logged) {
            EXPECT_NE(log().find(c.logged), std::string::npos) << log();
        }
    }

    // An empty file allocates nothing.
    unsigned char* none = nullptr;
    // A zero-length file returns 0 and leaves the out pointer null.
    EXPECT_EQ(FileManager::load("empty.bin", &none), 0);
    EXPECT_EQ(none, nullptr);
    // load is expected to close the stream it opened for data.bin.
    EXPECT_FALSE(FileManager::openFileInfo("data.bin").open);
}

// data.bin exists only as tutorial/Data.Bin, so map must search the same paths in the same order
// as open, ignoring case. Empty and missing files give a null mapping.
TEST_F(FileManagerTest, MapFindsNamesAsOpenDoesAndGivesTheWholeFileInPlace)
{
    write("hd/tutorial/Data.Bin", "abcdef");
    write("hd/empty.bin", "");
    FileManager::startup();

    struct Case {
        const char* name;
        const char* content; // null: no mapping
    };
    const Case cases[] = {
        {"data.bin", "abcdef"},    // on the second search path, found ignoring case
        {"empty.bin", nullptr},    // nothing to map: the caller reads it another way
        {"missing.bin", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The unique_ptr owns the mapping and releases it at the end of each loop pass.
        const std::unique_ptr<platform::MappedFile> mapped = FileManager::map(c.name);
        if (c.content == nullptr) {
            EXPECT_EQ(mapped, nullptr);
            continue;
        }
        ASSERT_NE(mapped, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(mapped->data()), mapped->size()), c.content);
    }
    // The stream it opened to find the file is given back.
    EXPECT_FALSE(FileManager::openFileInfo("data.bin").open);
}

TEST_F(FileManagerTest, FatalLimitsAndUnknownStreams)
{
    // The loop fills the list up to one below MAX_SEARCH_PATHS, and the test expects the next add
    // to exit with code 1.
    FileManager::startup(); // two search paths without a CD
    for (int i = FileManager::numSearchPaths(); i < FileManager::MAX_SEARCH_PATHS - 1; ++i)
        FileManager::addSearchPath(("/extra" + std::to_string(i) + "/").c_str());
    EXPECT_EQ(exitCodeOf([] { FileManager::addSearchPath("/tenth/"); }), 1);
    EXPECT_NE(log().find("FileManager::addSearchPath: numSearchPaths >= MAX_SEARCH_PATHS."), std::string::npos);
    FileManager::shutdown();

    FileManager::startup();
    // The name is exactly MAX_PATH_LENGTH characters. The check is >=, so a length equal to the
    // limit already exits.
    const std::string longPath(FileManager::MAX_PATH_LENGTH, 'p');
    EXPECT_EQ(exitCodeOf([&] { FileManager::addSearchPath(longPath.c_str()); }), 1);
    EXPECT_NE(log().find("strlen(new_path) >= SearchPathInfo::MAX_PATH_LENGTH"), std::string::npos);

    const std::string other = write("other.txt", "x");
    // The stream is opened with std::fopen, bypassing FileManager, so the table has no record of
    // it. Seeking on it exits, while closing it only logs.
    FILE* foreign = std::fopen(other.c_str(), "rb");
    ASSERT_NE(foreign, nullptr);
    EXPECT_EQ(exitCodeOf([&] { FileManager::seek(foreign, 0, SEEK_SET); }), 1);
    EXPECT_NE(log().find("FileManager::seek: trying to seek into unopened or unknown file!"), std::string::npos);
    FileManager::close(foreign); // reported, and left to its owner
    EXPECT_NE(log().find("FileManager::close: trying to close unopened or unknown file!"), std::string::npos);
    std::fclose(foreign);
}

// open before any startup starts FileManager itself and logs that it had to.
TEST_F(FileManagerTest, LazyStartAndStreamsHeldAcrossShutdown)
{
    write("hd/kz.cfg", "abc");
    FILE* stream = FileManager::open("kz.cfg", "rb");
    ASSERT_NE(stream, nullptr);
    EXPECT_NE(log().find("FileManager::open: had to startup FileManager. KZ startup code needs to be re-designed!"),
              std::string::npos);

    FileManager::shutdown();
    // The table printed at shutdown is expected to show kz.cfg still open ("yes"), with its 3
    // bytes among the counts, followed by its name and full HD path.
    EXPECT_NE(log().find("  yes           1            3        0               kz.cfg " + hd_ + "kz.cfg"),
              std::string::npos)
        << log();
    // The holder can still give its stream back after the table was cleared.
    FileManager::close(stream);
    EXPECT_EQ(log().find("trying to close unopened or unknown file"), std::string::npos);
}

} // namespace
