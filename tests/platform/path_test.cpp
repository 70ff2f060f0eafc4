/** @file Tests of path resolution and the file operations, against the real file system. */
#include "platform/fs/path.h"

#include <gtest/gtest.h>

#include <optional>

#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/second_process.h"
#include "tests/support/temp_dir.h"

namespace {

// Copies a string's characters into bytes, to compare with what the file functions return and to
// hand them content.
std::vector<uint8_t> bytes(const std::string& s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

// Reads until fread returns 0, at end of file or on an error, appending only the count each call
// read.
std::string readAll(FILE* f)
{
    std::string out;
    char buffer[256];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        out.append(buffer, n);
    return out;
}

} // namespace

TEST(Path, NormalizesSeparators)
{
    // Backslashes become slashes and slashes stay as they are.
    EXPECT_EQ(platform::normalizeSeparators("Desktop\\acct\\shard/kz.cfg"), "Desktop/acct/shard/kz.cfg");
}

TEST(Path, ResolvesLetterCaseComponentByComponent)
{
    testsupport::TempDir dir;
    // Two names that differ only in case in the same folder, to see which one a lookup returns.
    dir.write("Data/Art/ArtIdx.MUL", "x");
    dir.write("Data/Art/artidx.mul", "exact"); // both spellings exist: an exact match wins
    dir.write("Data/Maps/Map0.mul", "m");
    const std::string root = dir.path().string();

    // Each component is matched ignoring case: data to Data, MAPS to Maps, map0.MUL to Map0.mul,
    // and the result is joined with slashes.
    EXPECT_EQ(platform::resolveCase(root + "\\data\\MAPS\\map0.MUL"), root + "/Data/Maps/Map0.mul");
    // An exact spelling comes back as is, though ArtIdx.MUL also matches it ignoring case.
    EXPECT_EQ(platform::resolveCase(root + "/Data/Art/artidx.mul"), root + "/Data/Art/artidx.mul");
    // Two names match ignoring case and neither exactly: the first in byte order.
    EXPECT_EQ(platform::resolveCase(root + "/DATA/ART/ARTIDX.MUL"), root + "/Data/Art/ArtIdx.MUL");
    // A missing folder anywhere in the path gives nullopt.
    EXPECT_EQ(platform::resolveCase(root + "/data/missing/map0.mul"), std::nullopt);
    // The folder as given, the name in another case or missing.
    EXPECT_EQ(platform::resolveCase(root + "/Data/Maps/MAP0.MUL"), root + "/Data/Maps/Map0.mul");
    // No name matches map2.mul in any case.
    EXPECT_EQ(platform::resolveCase(root + "/Data/Maps/map2.mul"), std::nullopt);
    // ".." is kept as a component and lookup goes on in the folder it leads to; only the final
    // name's case changes.
    EXPECT_EQ(platform::resolveCase(root + "/Data/Maps/../Art/ARTIDX.MUL"), root + "/Data/Maps/../Art/ArtIdx.MUL");
    // No component can be found below a regular file.
    EXPECT_EQ(platform::resolveCase(root + "/data/maps/map0.mul/below"), std::nullopt);
    EXPECT_EQ(platform::resolveCase(""), std::nullopt);
}

TEST(Path, OpenFileResolvesReadsAndCreatesUnderTheResolvedFolder)
{
    testsupport::TempDir dir;
    dir.write("Desktop/Acct/kz.cfg", "a=1\n");
    const std::string root = dir.path().string();

    // Text mode "rt" is accepted, and the file is found ignoring case.
    FILE* f = platform::openFile(root + "\\DESKTOP\\acct\\KZ.CFG", "rt");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(readAll(f), "a=1\n");
    std::fclose(f);

    // A new file goes into the existing folder (whatever its case) under the name as given.
    f = platform::openFile(root + "\\desktop\\ACCT\\Macros.txt", "wt");
    ASSERT_NE(f, nullptr);
    std::fputs("line\n", f);
    std::fclose(f);
    // The file went into the existing Desktop/Acct with its name spelled as given, Macros.txt.
    EXPECT_EQ(dir.read("Desktop/Acct/Macros.txt"), "line\n");

    // Appending to an existing file in another case appends to that file.
    f = platform::openFile(root + "/desktop/acct/macros.TXT", "at");
    ASSERT_NE(f, nullptr);
    std::fputs("more\n", f);
    std::fclose(f);
    // The append went to the existing Macros.txt rather than making macros.TXT beside it.
    EXPECT_EQ(dir.read("Desktop/Acct/Macros.txt"), "line\nmore\n");

    // A write open does not create a missing folder.
    EXPECT_EQ(platform::openFile(root + "/nofolder/new.txt", "w"), nullptr);
    // Reading a missing file in a folder that resolves still fails.
    EXPECT_EQ(platform::openFile(root + "/desktop/missing.cfg", "rb"), nullptr);
}

TEST(Path, QueriesAndFolderOperations)
{
    testsupport::TempDir dir;
    dir.write("Data/file.bin", std::string(10, 'z'));
    const std::string root = dir.path().string();

    EXPECT_EQ(platform::fileSize(root + "/DATA/FILE.BIN"), 10u);
    // A folder has no file size.
    EXPECT_EQ(platform::fileSize(root + "/data"), std::nullopt);
    EXPECT_TRUE(platform::fileExists(root + "\\data\\file.bin"));
    // fileExists is false for a folder.
    EXPECT_FALSE(platform::fileExists(root + "/data"));
    EXPECT_TRUE(platform::isDirectory(root + "/DATA"));

    // mkdir -p reuses the existing folder spelled in another case.
    ASSERT_TRUE(platform::makeDirectories(root + "\\data\\Desktop\\acct\\shard"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "Data/Desktop/acct/shard"));
    // No lower-case "data" folder was made next to "Data".
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "data"));
    // Folders that are already there count as success.
    EXPECT_TRUE(platform::makeDirectories(root + "/Data/Desktop")); // already there
    // A regular file in the way of the path makes it fail.
    EXPECT_FALSE(platform::makeDirectories(root + "/Data/file.bin/sub"));

    // Names come back as stored on disk, not as the path spelled them.
    EXPECT_EQ(platform::listDirectory(root + "/data"), (std::vector<std::string>{"Desktop", "file.bin"}));
    EXPECT_EQ(platform::readWholeFile(root + "/data/FILE.bin"), bytes(std::string(10, 'z')));
    EXPECT_EQ(platform::readWholeFile(root + "/data/none"), std::nullopt);

    // removeFile resolves case; removing the file a second time fails since it is gone.
    EXPECT_TRUE(platform::removeFile(root + "/DATA/File.Bin"));
    EXPECT_FALSE(platform::fileExists(root + "/Data/file.bin"));
    EXPECT_FALSE(platform::removeFile(root + "/Data/file.bin"));
}

TEST(Path, ReplaceFileAtomicallyWritesAndKeepsPermissions)
{
    testsupport::TempDir dir;
    const std::string path = dir.write("kz.cfg", "old");
    // The mode is set to 0640 first, to see whether the replacement carries it over.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    // The upper-case name resolves to kz.cfg, which is replaced under its own name.
    ASSERT_TRUE(platform::replaceFileAtomically(dir.path().string() + "/KZ.CFG", bytes("new content")));
    EXPECT_EQ(dir.read("kz.cfg"), "new content");
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Only kz.cfg is left: no temporary file stays beside it.
    EXPECT_EQ(platform::listDirectory(dir.path().string()), (std::vector<std::string>{"kz.cfg"}));

    // Empty content creates a zero-byte file where there was none.
    ASSERT_TRUE(platform::replaceFileAtomically(dir.file("fresh.cfg"), bytes("")));
    EXPECT_EQ(platform::fileSize(dir.file("fresh.cfg")), 0u);
    // A missing folder makes the replacement fail rather than be created.
    EXPECT_FALSE(platform::replaceFileAtomically(dir.file("missing/x.cfg"), bytes("x")));
}

TEST(Path, ReplaceFileAtomicallyLeavesTheOriginalWholeWhenTheDiskFills)
{
    testsupport::TempDir dir;
    dir.write("kz.cfg", "original settings\n");
    const std::string big(100000, 'n');
    // With each failAfter value the replacement must report false, leave the old content whole and
    // leave no temporary file.
    for (int failAfter : {0, 1, 65536}) {
        // The hook lives for one pass of the loop, so it is gone before the next value and before
        // the final write.
        platform::ScopedWriteFailureForTests diskFull(failAfter);
        EXPECT_FALSE(platform::replaceFileAtomically(dir.file("kz.cfg"), bytes(big))) << failAfter;
        EXPECT_EQ(dir.read("kz.cfg"), "original settings\n") << failAfter;
        EXPECT_EQ(platform::listDirectory(dir.path().string()), (std::vector<std::string>{"kz.cfg"}))
            << "temporary file left behind, failAfter " << failAfter;
    }
    // Once the disk has room again the replacement goes through.
    EXPECT_TRUE(platform::replaceFileAtomically(dir.file("kz.cfg"), bytes(big)));
    EXPECT_EQ(dir.read("kz.cfg"), big);
}

TEST(Path, AReplacementFailingAtAnyStepLeavesTheOriginalAndNoTemporaryFile)
{
    testsupport::TempDir dir;
    dir.write("kz.cfg", "original\n");
    // kReplaceSteps lists the steps of a replacement; each pass makes just that one fail.
    for (const platform::ReplaceStep step : platform::kReplaceSteps) {
        SCOPED_TRACE(static_cast<int>(step));
        {
            // The hook is given "/kz.cfg", and other.cfg in the same folder is not affected, as
            // the next line checks.
            platform::ScopedReplaceFailureForTests failing(step, "/kz.cfg");
            EXPECT_FALSE(platform::replaceFileAtomically(dir.file("kz.cfg"), bytes("new")));
            EXPECT_TRUE(platform::replaceFileAtomically(dir.file("other.cfg"), bytes("other"))) << "another path";
        }
        EXPECT_EQ(dir.read("kz.cfg"), "original\n");
        // After each failure only kz.cfg and other.cfg are present.
        EXPECT_EQ(platform::listDirectory(dir.path().string()), (std::vector<std::string>{"kz.cfg", "other.cfg"}));
    }
    EXPECT_TRUE(platform::replaceFileAtomically(dir.file("kz.cfg"), bytes("new")));
    EXPECT_EQ(dir.read("kz.cfg"), "new");
}

TEST(Path, ACopyWithAGivenModeHasItFromItsFirstByteWhateverTheFileItReplaces)
{
    testsupport::TempDir dir;
    const std::string path = dir.write("KZcfg.bak", "open to all");
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    // Records each temporary file the replacement creates, with its mode.
    platform::ScopedTemporaryRecordForTests temporaries;
    // The result gets mode 0600 though the file it replaces had 0644.
    ASSERT_TRUE(platform::replaceFileWithMode(path, bytes("secret"), 0600));
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(platform::fileMode(path), 0600u);
    ASSERT_EQ(temporaries.created().size(), 1u);
    // The single temporary had no group or other bits when it was made, so the new content was
    // never in a file open to others.
    EXPECT_EQ(temporaries.created()[0].mode & 0077, 0u);
}

TEST(Path, OnlyARegularFileIsReplaced)
{
    // A name that leads to a device or a pipe is no file of ours: a rename would put a file in its place.
    testsupport::TempDir dir;
    // A pipe and a link to it; replacing either must fail and leave the pipe in place.
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    std::filesystem::create_symlink(dir.file("pipe"), dir.file("link"));
    for (const char* name : {"pipe", "link"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(platform::replaceFileAtomically(dir.file(name), bytes("x")));
        // After either attempt "pipe" is still a FIFO: nothing was renamed over it.
        EXPECT_TRUE(std::filesystem::is_fifo(dir.file("pipe")));
    }
}

TEST(Path, ExecutableDirectoryIsTheFolderOfThisProgram)
{
    const std::string folder = platform::executableDirectory();
    ASSERT_FALSE(folder.empty());
    // The folder ends in a slash, so a file name can be appended directly.
    EXPECT_EQ(folder.back(), '/');
    // The test binary is expected to be named platform_tests.
    EXPECT_TRUE(std::filesystem::exists(folder + "platform_tests"));
}

TEST(Path, ReplaceFileAtomicallyReplacesTheTargetOfALinkAndKeepsTheLink)
{
    testsupport::TempDir dir;
    dir.write("settings/real.cfg", "old");
    std::filesystem::create_directory(dir.path() / "install");
    // The link is relative and is read against its own folder, install; chained.cfg is a second
    // link to that link.
    std::filesystem::create_symlink("../settings/real.cfg", dir.path() / "install/kz.cfg");
    std::filesystem::create_symlink(dir.path() / "install/kz.cfg", dir.path() / "chained.cfg");

    // Replacing through the link writes settings/real.cfg and leaves the link in place.
    ASSERT_TRUE(platform::replaceFileAtomically(dir.file("install/kz.cfg"), bytes("first")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "install/kz.cfg"));
    EXPECT_EQ(dir.read("settings/real.cfg"), "first");
    // A chain of two links leads to the same target.
    ASSERT_TRUE(platform::replaceFileAtomically(dir.file("chained.cfg"), bytes("second")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "chained.cfg"));
    EXPECT_EQ(dir.read("settings/real.cfg"), "second");
    // The temporary file went into the target's folder and is gone.
    EXPECT_EQ(platform::listDirectory(dir.file("settings")), (std::vector<std::string>{"real.cfg"}));

    // A link to itself never reaches a file, so the replacement fails.
    std::filesystem::create_symlink("loop.cfg", dir.path() / "loop.cfg");
    EXPECT_FALSE(platform::replaceFileAtomically(dir.file("loop.cfg"), bytes("x")));
}

// Every mode of openFile, and the log, open regular files only: a pipe (with a reader and a writer,
// so that an open would not wait), a device or a folder in a file's place gives nothing at once,
// and is not emptied.
TEST(Path, OpenFileAndTheLogTakeOnlyRegularFiles)
{
    testsupport::TempDir dir;
    dir.write("data.mul", "bytes");
    dir.write("folder/x", "");
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    // Holding both ends with O_RDWR keeps a reader and a writer on the pipe so that no open below
    // would wait; the two bytes written show later whether any open read or wrote.
    const int bothEnds = ::open(dir.file("pipe").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(bothEnds, 0);
    ASSERT_EQ(::write(bothEnds, "xy", 2), 2);
    for (const char* mode : {"rb", "r", "r+b", "wb", "w+", "ab", "a+"}) {
        SCOPED_TRACE(mode);
        // Every mode is tried on the pipe, on its name in another case, on a device and on a
        // folder.
        for (const std::string& path : {dir.file("pipe"), dir.file("PIPE"), std::string("/dev/null"), dir.file("folder")})
            EXPECT_EQ(platform::openFile(path, mode), nullptr) << path;
    }
    char left[4] = {};
    // Both bytes are still in the pipe, so no refused open read from or wrote to it.
    EXPECT_EQ(::read(bothEnds, left, sizeof left), 2); // nothing read or written through it
    // openLog refuses the same kinds of targets.
    for (const std::string& path : {dir.file("pipe"), std::string("/dev/null"), dir.file("folder")})
        EXPECT_EQ(platform::openLog(path), nullptr) << path;
    ::close(bothEnds);
    // A regular file in every mode as before.
    FILE* f = platform::openFile(dir.file("DATA.MUL"), "rb");
    ASSERT_NE(f, nullptr);
    char head[5] = {};
    EXPECT_EQ(std::fread(head, 1, 5, f), 5u);
    std::fclose(f);
    f = platform::openFile(dir.file("data.mul"), "ab");
    ASSERT_NE(f, nullptr);
    std::fputs("!", f);
    std::fclose(f);
    EXPECT_EQ(dir.read("data.mul"), "bytes!");
    f = platform::openFile(dir.file("data.mul"), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // "w" empties the regular file.
    EXPECT_EQ(dir.read("data.mul"), "");
    // "wx" creates only a missing file, so the second call fails once new.mul exists.
    f = platform::openFile(dir.file("new.mul"), "wx");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(platform::openFile(dir.file("new.mul"), "wx"), nullptr);
}

TEST(Path, ReadWholeFileTakesOnlyRegularFilesWithinTheBound)
{
    testsupport::TempDir dir;
    dir.write("small.cfg", std::string(100, 'a'));
    dir.write("folder/x", "");
    // The bound is inclusive: a 100-byte file passes a bound of 100 and fails a bound of 99.
    EXPECT_EQ(platform::readWholeFile(dir.file("small.cfg"), 100), bytes(std::string(100, 'a')));
    EXPECT_EQ(platform::readWholeFile(dir.file("small.cfg"), 99), std::nullopt);
    // /dev/zero is not a regular file and never ends; it is refused even with the config-file
    // bound.
    EXPECT_EQ(platform::readWholeFile("/dev/zero", platform::kMaxConfigFileBytes), std::nullopt);
    EXPECT_EQ(platform::readWholeFile("/dev/zero"), std::nullopt);
    EXPECT_EQ(platform::readWholeFile(dir.file("folder")), std::nullopt);
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    EXPECT_EQ(platform::readWholeFile(dir.file("pipe")), std::nullopt); // refused without waiting for a writer
    // The head of a file: at most that many bytes, the same refusals.
    EXPECT_EQ(platform::readFileHead(dir.file("small.cfg"), 99), bytes(std::string(99, 'a')));
    EXPECT_EQ(platform::readFileHead(dir.file("small.cfg"), 1000), bytes(std::string(100, 'a')));
    EXPECT_EQ(platform::readFileHead(dir.file("small.cfg"), 0), bytes(""));
    // It refuses the device and the pipe as readWholeFile does.
    EXPECT_EQ(platform::readFileHead("/dev/zero", 10), std::nullopt);
    EXPECT_EQ(platform::readFileHead(dir.file("pipe"), 10), std::nullopt);
    EXPECT_TRUE(platform::isRegularFile(dir.file("small.cfg")));
    // isRegularFile resolves letter case too.
    EXPECT_TRUE(platform::isRegularFile(dir.path().string() + "/SMALL.CFG"));
    EXPECT_FALSE(platform::isRegularFile("/dev/zero"));
    EXPECT_FALSE(platform::isRegularFile(dir.file("folder")));

    // What an open stream reads: the size of a regular file, nothing for a device or a folder.
    const struct {
        std::string path;
        std::optional<uint64_t> size;
    } streams[] = {{dir.file("small.cfg"), 100u}, {"/dev/zero", std::nullopt}, {dir.file("folder"), std::nullopt}};
    for (const auto& c : streams) {
        // fopen is used because openFile would refuse the device and the folder.
        FILE* f = std::fopen(c.path.c_str(), "rb"); // openFile takes regular files only
        ASSERT_NE(f, nullptr) << c.path;
        // regularFileSize gives a size only for a stream on a regular file.
        EXPECT_EQ(platform::regularFileSize(f), c.size) << c.path;
        std::fclose(f);
    }
    // A null stream gives nullopt.
    EXPECT_EQ(platform::regularFileSize(nullptr), std::nullopt);
}

TEST(Path, ALogHeldByAnotherProcessIsAppendedToNeverEmptied)
{
    testsupport::TempDir dir;
    const std::string log = dir.write("KZReport0.log", "stale line\n");
    FILE* mine = nullptr;
    {
        // A log nobody holds is emptied.
        testsupport::SecondProcess other([&] {
            // The other process opens the stale log, which nobody holds, so it is emptied first.
            FILE* f = platform::openLog(log);
            if (!f)
                return false;
            std::fputs("first copy\n", f);
            std::fflush(f);
            return true; // keeps holding the log until released
        });
        ASSERT_TRUE(other.ready());
        // The other process still holds the log, so this open appends after its line instead of
        // emptying it.
        mine = platform::openLog(log);
        ASSERT_NE(mine, nullptr);
        std::fputs("second copy\n", mine);
        std::fflush(mine);
        // Both lines are in the file in the order they were written.
        EXPECT_EQ(dir.read("KZReport0.log"), "first copy\nsecond copy\n");
        // release ends the other side's hold; mine stays open past the block.
        EXPECT_EQ(other.release(), 0);
    }
    // Closing mine leaves no live process holding the log.
    std::fclose(mine);
    // Once no live process holds it, the next opener empties it.
    FILE* next = platform::openLog(log);
    ASSERT_NE(next, nullptr);
    std::fputs("new run\n", next);
    std::fclose(next);
    // The stale content was emptied before the new run's line was written.
    EXPECT_EQ(dir.read("KZReport0.log"), "new run\n");
}
