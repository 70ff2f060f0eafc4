/** @file Tests of memory-mapped files against real files. */
#include "platform/fs/mapped_file.h"
#include "platform/fs/path.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

#include <sys/resource.h>
#include <sys/stat.h>

#include "tests/support/second_process.h"
#include "tests/support/temp_dir.h"

TEST(MappedFile, ReadOnlyMappingShowsTheFile)
{
    testsupport::TempDir dir;
    // Writes the file under mixed-case names ("Data/Light.mul"), so the later open can only
    // succeed if each path component is matched ignoring letter case.
    dir.write("Data/Light.mul", std::vector<unsigned char>{1, 2, 3, 250});
    // The path uses backslashes and other letter cases; it must resolve to "Data/Light.mul" before
    // anything is mapped.
    auto map = platform::MappedFile::openReadOnly(dir.path().string() + "\\data\\LIGHT.MUL");
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->size(), 4u);
    EXPECT_EQ(map->data()[3], 250);
    // A read-only mapping gives data() only and writableData() is null, so callers must check
    // before writing through it.
    EXPECT_EQ(map->writableData(), nullptr);
    // Flushing a read-only mapping has nothing to write back and is expected to return true, not
    // fail.
    EXPECT_TRUE(map->flush());
}

TEST(MappedFile, AFileReadWholeOrLetGoShowsTheSameBytesAndAPipeIsRefusedAtOnce)
{
    testsupport::TempDir dir;
    // 3 * 4096 + 5 = 12293 bytes: three 4096-byte pages and five bytes more, so the file ends
    // partway into a fourth page.
    std::vector<unsigned char> bytes(3 * 4096 + 5);
    // Each byte is i * 7 cut to eight bits, so a page left at zero would fail the comparisons
    // below.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 7);
    dir.write("hues.mul", bytes);
    using Reading = platform::MappedFile::Reading;
    // Both reading modes must give the same bytes; only their results are checked here, not how
    // each reads.
    for (const Reading reading : {Reading::Scattered, Reading::Whole}) {
        auto map = platform::MappedFile::openReadOnly(dir.file("hues.mul"), nullptr, reading);
        ASSERT_NE(map, nullptr);
        ASSERT_EQ(map->size(), bytes.size());
        EXPECT_EQ(std::memcmp(map->data(), bytes.data(), bytes.size()), 0);
        // Pages let go come back from the file when read again.
        map->releasePages();
        // The comparison runs over the whole range again, touching every released page, so each
        // must be read back from the file intact.
        EXPECT_EQ(std::memcmp(map->data(), bytes.data(), bytes.size()), 0);
    }

    // A pipe of a data file's name would wait for a writer: it is refused without waiting.
    const std::string pipe = dir.file("fonts.mul");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    platform::MappedFile::Failure failure;
    // An open that waited for a writer on the pipe would hang the test here; it must return null
    // with the failure filled in.
    EXPECT_EQ(platform::MappedFile::openReadOnly(pipe, &failure), nullptr);
    // Stage::Open shows the pipe was refused before any mapping was tried.
    EXPECT_EQ(failure.stage, platform::MappedFile::Failure::Stage::Open);
}

TEST(MappedFile, FailuresSayWhereTheyHappened)
{
    testsupport::TempDir dir;
    // A zero-length file opens but cannot be mapped, so the failure is reported at the later Map
    // stage.
    dir.write("empty.mul", "");
    platform::MappedFile::Failure failure;
    // The same Failure is reused by the following calls; each failing call overwrites its stage
    // and code.
    EXPECT_EQ(platform::MappedFile::openReadOnly(dir.file("empty.mul"), &failure), nullptr);
    EXPECT_EQ(failure.stage, platform::MappedFile::Failure::Stage::Map); // an empty file cannot be mapped
    // A missing file stops at Open, with errno ENOENT carried in failure.code.
    EXPECT_EQ(platform::MappedFile::openReadOnly(dir.file("none.mul"), &failure), nullptr);
    EXPECT_EQ(failure.stage, platform::MappedFile::Failure::Stage::Open);
    EXPECT_EQ(failure.code, ENOENT);
    // A read-write request of size 0 is refused; only the null result is checked here.
    EXPECT_EQ(platform::MappedFile::openReadWrite(dir.file("cache.kz"), 0, true, &failure), nullptr);
    // A missing parent folder is not created, so the open fails at Open with ENOENT.
    EXPECT_EQ(platform::MappedFile::openReadWrite(dir.file("no/folder/cache.kz"), 64, true, &failure), nullptr);
    EXPECT_EQ(failure.stage, platform::MappedFile::Failure::Stage::Open);
    EXPECT_EQ(failure.code, ENOENT);
}

TEST(MappedFile, ReadWriteChangesReachTheFile)
{
    testsupport::TempDir dir;
    {
        // The file does not exist yet and is created at the requested 4096 bytes; the third
        // argument asks for an exclusive hold, as the later test of sharing shows.
        auto map = platform::MappedFile::openReadWrite(dir.file("cache0.kz"), 4096, true);
        ASSERT_NE(map, nullptr);
        ASSERT_EQ(map->size(), 4096u);
        // Writes five bytes at offset 100; flush pushes them to the file before the mapping is
        // destroyed at the end of the block.
        std::memcpy(map->writableData() + 100, "cache", 5);
        EXPECT_TRUE(map->flush());
    }
    // The mapping's scope has ended, so this reads the file on disk, not the mapping.
    const std::string content = dir.read("cache0.kz");
    ASSERT_EQ(content.size(), 4096u);
    EXPECT_EQ(content.substr(100, 5), "cache");
    // Bytes never written read as zero, since the file was grown to its size with zero fill.
    EXPECT_EQ(content[0], '\0');

    // Mapped again, the old content is there; a smaller size does not cut the file.
    auto again = platform::MappedFile::openReadWrite(dir.file("CACHE0.KZ"), 200, false);
    ASSERT_NE(again, nullptr);
    // The upper-case name resolves to the existing cache0.kz, and a shared mapping sees the bytes
    // written earlier.
    EXPECT_EQ(std::memcmp(again->data() + 100, "cache", 5), 0);
    // The mapping is dropped before the size is read, so the check sees the file as it was left.
    again.reset();
    // Asking for 200 bytes on the 4096-byte file did not cut it short.
    EXPECT_EQ(dir.read("cache0.kz").size(), 4096u);

    // A new file goes into the existing folder whatever case the path gives it.
    dir.write("Cache/keep", "");
    // The folder exists as "Cache"; the path spells it "CACHE" with backslashes, and the file must
    // go into the existing folder rather than a new one.
    EXPECT_NE(platform::MappedFile::openReadWrite(dir.path().string() + "\\CACHE\\new.kz", 16, true), nullptr);
    // The new file takes the name as given, new.kz, and the requested 16 bytes.
    EXPECT_EQ(dir.read("Cache/new.kz").size(), 16u);
}

TEST(MappedFile, ExclusiveMappingKeepsOthersOut)
{
    testsupport::TempDir dir;
    // The exclusive hold stays alive in first for the refusals that follow.
    auto first = platform::MappedFile::openReadWrite(dir.file("cache1.kz"), 64, true);
    ASSERT_NE(first, nullptr);
    platform::MappedFile::Failure failure;
    // A second exclusive open of the held file fails at Open with EWOULDBLOCK, the errno of a lock
    // that cannot be taken without waiting.
    EXPECT_EQ(platform::MappedFile::openReadWrite(dir.file("cache1.kz"), 64, true, &failure), nullptr);
    EXPECT_EQ(failure.stage, platform::MappedFile::Failure::Stage::Open);
    EXPECT_EQ(failure.code, EWOULDBLOCK);
    // A shared request is kept out too while the exclusive hold lasts.
    EXPECT_EQ(platform::MappedFile::openReadWrite(dir.file("cache1.kz"), 64, false), nullptr);
    // Destroying the holder frees the lock, so the next exclusive open succeeds.
    first.reset();
    EXPECT_NE(platform::MappedFile::openReadWrite(dir.file("cache1.kz"), 64, true), nullptr);

    // Shared mappings coexist but keep an exclusive one out.
    auto shared1 = platform::MappedFile::openReadWrite(dir.file("shared.kz"), 64, false);
    auto shared2 = platform::MappedFile::openReadWrite(dir.file("shared.kz"), 64, false);
    EXPECT_NE(shared1, nullptr);
    EXPECT_NE(shared2, nullptr);
    // While the two shared holds live, an exclusive request on the same file is refused.
    EXPECT_EQ(platform::MappedFile::openReadWrite(dir.file("shared.kz"), 64, true), nullptr);
}

TEST(MappedFile, ScratchFileIsMadeAfreshNeverThroughALink)
{
    testsupport::TempDir dir;
    dir.write("kz.cfg", "settings");
    // cache0.kz is a symbolic link to kz.cfg and cache1.kz a regular file with old content;
    // createScratch must treat both the same way.
    std::filesystem::create_symlink(dir.file("kz.cfg"), dir.path() / "cache0.kz");
    dir.write("cache1.kz", "stale cache of an earlier run");
    for (const char* name : {"cache0.kz", "cache1.kz"}) {
        auto map = platform::MappedFile::createScratch(dir.file(name), 4096);
        ASSERT_NE(map, nullptr) << name;
        // Old content is never seen: the first byte is zero even where cache1.kz held text.
        EXPECT_EQ(map->data()[0], 0) << name;
        std::memcpy(map->writableData(), "cache", 5);
        // The mapping is destroyed first so that the checks look at the file left on disk.
        map.reset();
        // The link was replaced by a regular file rather than followed.
        EXPECT_FALSE(std::filesystem::is_symlink(dir.path() / name)) << name;
        EXPECT_EQ(std::filesystem::file_size(dir.path() / name), 4096u) << name;
    }
    // The link's target kept its content, so the write through the scratch mapping went to a new
    // file.
    EXPECT_EQ(dir.read("kz.cfg"), "settings");
}

TEST(MappedFile, ScratchFileHeldByAnotherProcessIsLeftAlone)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("cache0.kz");
    std::unique_ptr<platform::MappedFile> held;
    // The lambda runs in another process, creating the scratch file, writing and flushing it and
    // keeping it in held until released; its result tells whether every step worked.
    testsupport::SecondProcess other([&] {
        held = platform::MappedFile::createScratch(path, 4096);
        if (!held)
            return false;
        std::memcpy(held->writableData(), "theirs", 6);
        return held->flush();
    });
    // Goes on only once the other side has reported success, so the file is held from here on.
    ASSERT_TRUE(other.ready());
    platform::MappedFile::Failure failure;
    // A larger size than the holder's is asked, so a file made again would show as a changed size;
    // the call must instead fail at Open with EWOULDBLOCK.
    EXPECT_EQ(platform::MappedFile::createScratch(path, 8192, &failure), nullptr);
    EXPECT_EQ(failure.stage, platform::MappedFile::Failure::Stage::Open);
    EXPECT_EQ(failure.code, EWOULDBLOCK);
    // The holder's bytes and its 4096-byte size are unchanged: the refused call did not empty,
    // remove or resize the file.
    EXPECT_EQ(dir.read("cache0.kz").substr(0, 6), "theirs");
    EXPECT_EQ(std::filesystem::file_size(path), 4096u);
    // release ends the other side's hold and is expected to return 0.
    EXPECT_EQ(other.release(), 0);
    // With no live holder the file is stale and is made afresh at 8192 bytes.
    EXPECT_NE(platform::MappedFile::createScratch(path, 8192), nullptr); // stale now
}

TEST(MappedFile, ScratchFileTheDiskCannotHoldIsNeverMapped)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("cache0.kz");
    // A process whose files may not grow past 1 MB stands for a nearly full disk.
    testsupport::SecondProcess limited([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        // A soft and hard file size limit of 1 << 20 = 1048576 bytes, for this child only; with
        // SIGXFSZ ignored, growing past it fails with EFBIG instead of killing the process.
        const rlimit limit{1 << 20, 1 << 20};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return false;
        platform::MappedFile::Failure failure;
        // 4 << 20 = 4194304 bytes is past the limit, so the scratch file must be refused rather
        // than returned as a mapping.
        if (platform::MappedFile::createScratch(path, 4 << 20, &failure) != nullptr)
            return false;
        // The refusal must come at the Map stage and carry EFBIG from the limit.
        if (failure.stage != platform::MappedFile::Failure::Stage::Map || failure.code != EFBIG)
            return false;
        if (std::filesystem::exists(path))
            return false; // the failed file is removed
        // 512 << 10 = 524288 bytes fits under the limit; its last byte, at index 524287, must read
        // as zero through the writable pointer.
        auto small = platform::MappedFile::createScratch(path, 512 << 10);
        return small != nullptr && small->writableData()[(512 << 10) - 1] == 0;
    });
    // ready() carries the lambda's result, and each check inside returns false when it fails.
    EXPECT_TRUE(limited.ready());
    EXPECT_EQ(limited.release(), 0);

    // The scoped write-failure hook stands for a full disk in this process; with it even a
    // 4096-byte scratch file is refused with ENOSPC.
    platform::ScopedWriteFailureForTests diskFull(1000);
    platform::MappedFile::Failure failure;
    EXPECT_EQ(platform::MappedFile::createScratch(path, 4096, &failure), nullptr);
    EXPECT_EQ(failure.code, ENOSPC);
    // The file that could not be filled is removed here too.
    EXPECT_FALSE(std::filesystem::exists(path));
}
