/** @file A file that is there but that the test's process may not read, for tests run as any user. */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace testsupport {

/**
 * The superuser reads every file and writes into any folder: a forked test child that must not
 * becomes an ordinary user (nobody).
 */
inline void giveUpSuperuser()
{
    if (::geteuid() != 0) return;
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) std::_Exit(3);
}

/**
 * Takes every permission from the file and opens every folder of the tree to every user, so
 * that a child that gave up the superuser reaches the file's folder and may replace files in
 * it, but cannot read the file. The destructor gives the file back its permissions.
 */
class UnreadableFile {
public:
    UnreadableFile(const std::filesystem::path& root, const std::filesystem::path& file) : file_(file)
    {
        namespace fs = std::filesystem;
        fs::permissions(root, fs::perms::all);
        for (const auto& entry : fs::recursive_directory_iterator(root))
            if (entry.is_directory()) fs::permissions(entry.path(), fs::perms::all);
        fs::permissions(file_, fs::perms::none);
    }
    ~UnreadableFile()
    {
        std::error_code ignored;
        std::filesystem::permissions(file_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                     ignored);
    }
    UnreadableFile(const UnreadableFile&) = delete;
    UnreadableFile& operator=(const UnreadableFile&) = delete;

private:
    std::filesystem::path file_;
};

} // namespace testsupport
