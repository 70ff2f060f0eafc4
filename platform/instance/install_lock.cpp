/** @file The install folder's lock, held with flock(2) so that the shell's flock command shares it. */
#include "platform/instance/install_lock.h"

#include "platform/fs/path.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char* kLockName = "kzclient.lock";

int openLockFile(const std::string& folder)
{
    const std::string path = InstallLock::lockFilePath(folder);
    // A regular file only, never waited on: a pipe at the name would hold the start (or the
    // launcher) waiting for a writer; it is no lock file.
    const int fd = openRegularFileDescriptor(path, O_RDWR | O_CREAT, 0644);
    if (fd >= 0 || errno == EINVAL)
        return fd;
    // flock needs no write access: a lock file the user may only read (another user of a shared
    // install made it, or the folder is read-only) is locked all the same, so no client runs unseen.
    return openRegularFileDescriptor(path, O_RDONLY);
}

} // namespace

std::string InstallLock::lockFilePath(const std::string& folder)
{
    if (folder.empty() || folder == ".")
        return kLockName;
    return folder.back() == '/' ? folder + kLockName : folder + "/" + kLockName;
}

std::unique_ptr<InstallLock> InstallLock::holdWhileRunning(const std::string& folder)
{
    const int fd = openLockFile(folder);
    if (fd < 0)
        return nullptr;
    int locked;
    do {
        locked = ::flock(fd, LOCK_SH);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<InstallLock>(new InstallLock(fd));
}

std::unique_ptr<InstallLock> InstallLock::takeForChange(const std::string& folder, Refusal* why)
{
    const auto refuse = [why](Refusal reason) {
        if (why != nullptr)
            *why = reason;
        return std::unique_ptr<InstallLock>();
    };
    const int fd = openLockFile(folder);
    if (fd < 0)
        return refuse(Refusal::NoLockFile);
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return refuse(held ? Refusal::ClientRuns : Refusal::NoLockFile);
    }
    if (why != nullptr)
        *why = Refusal::None;
    return std::unique_ptr<InstallLock>(new InstallLock(fd));
}

InstallLock::~InstallLock()
{
    ::close(fd_); // releases the lock
}

} // namespace platform
