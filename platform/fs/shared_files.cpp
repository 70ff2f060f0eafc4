/** @file The shared files' list, and their lock held with flock(2) per thread. */
#include "platform/fs/shared_files.h"

#include "platform/fs/path.h"

#include <cerrno>
#include <cstdlib>
#include <map>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char* kLockName = "kzfiles.lock";

/** The locks this thread holds: a descriptor of its own per lock file, and how often it was taken. */
struct Held {
    int fd = -1;
    int count = 0;
};
thread_local std::map<std::string, Held> tHeld;

} // namespace

std::span<const SharedFile> SharedWrittenFiles()
{
    constexpr unsigned all = kWrittenByClient | kWrittenByEditor | kWrittenByLauncher;
    static constexpr SharedFile kFiles[] = {
        {"kz.cfg", all, false, true, true},
        {"kz.cfg", kWrittenByClient, true, true, false},
        {"chardata.mul", kWrittenByClient, false, false, false},
        {"chardata.mul", kWrittenByClient, true, false, false},
        {"desktop.kzs", kWrittenByClient, true, false, false},
        {"desktop.kz1", kWrittenByClient, false, false, false},
        {"macros.txt", kWrittenByClient, false, true, false},
        {"macros.txt", kWrittenByClient, true, true, false},
        {"ignore.lst", kWrittenByClient, false, false, false},
        {"kzbscene.lst", kWrittenByClient, false, false, false},
        {"skillgrp.mul", kWrittenByClient, false, false, false},
        {"skillgrp.mul", kWrittenByClient, true, false, false},
        {"KZcfg.bak", kWrittenByEditor, false, true, true},
        {"kzedit.ini", kWrittenByEditor, false, true, false},
        {"login.cfg", kWrittenByLauncher, false, true, false},
        {"registry.ini", kWrittenByLauncher, false, true, true},
    };
    return kFiles;
}

std::string FileChangeLock::lockFilePath(const std::string& folder)
{
    if (folder.empty() || folder == ".")
        return kLockName;
    return folder.back() == '/' ? folder + kLockName : folder + "/" + kLockName;
}

std::unique_ptr<FileChangeLock> FileChangeLock::take(const std::string& folder)
{
    // One key per folder however it is named ("." or its whole path): two holds of one thread
    // on one file would wait for each other.
    const std::string named = normalizeSeparators(folder.empty() ? std::string(".") : folder);
    const std::string resolved = resolveCase(named).value_or(named);
    char* real = ::realpath(resolved.c_str(), nullptr);
    const std::string key = lockFilePath(real != nullptr ? std::string(real) : resolved);
    std::free(real);
    Held& held = tHeld[key];
    if (held.count == 0) {
        // A regular file only, never waited on: a pipe at the name is no lock file. It holds nothing,
        // and is readable by all: another user of a shared install takes it read-only (below), and
        // saves under it too rather than without it.
        int fd = openRegularFileDescriptor(key, O_RDWR | O_CREAT, 0644);
        if (fd < 0 && errno != EINVAL)
            fd = openRegularFileDescriptor(key, O_RDONLY); // flock needs no write access
        int locked = -1;
        if (fd >= 0) {
            do {
                locked = ::flock(fd, LOCK_EX);
            } while (locked != 0 && errno == EINTR);
        }
        if (locked != 0) {
            if (fd >= 0)
                ::close(fd);
            tHeld.erase(key);
            return nullptr;
        }
        held.fd = fd;
    }
    ++held.count;
    return std::unique_ptr<FileChangeLock>(new FileChangeLock(key));
}

FileChangeLock::~FileChangeLock()
{
    const auto found = tHeld.find(key_);
    if (found == tHeld.end() || --found->second.count > 0)
        return;
    ::close(found->second.fd); // releases the lock
    tHeld.erase(found);
}

} // namespace platform
