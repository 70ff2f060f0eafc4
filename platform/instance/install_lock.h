/** @file The lock a running client holds on its install folder, by which the tools learn of it. */
#pragma once

#include <memory>
#include <string>

namespace platform {

/**
 * A lock on the file kzclient.lock in an install folder. Every client holds it shared while it
 * runs (several clients of one install may run); a program that changes the files a client reads
 * at start (login.cfg and the account lines of kz.cfg) takes it exclusive for the change, so it
 * never changes them under a running client, and a client starting meanwhile waits until the
 * change is whole. The lock goes with the object or the process, however it ends. The file stays.
 * The shell's `flock` command takes the same lock (scripts/run.sh does).
 */
class InstallLock {
public:
    /** The lock file of an install folder ("" or "." for the current folder). */
    static std::string lockFilePath(const std::string& folder);

    /**
     * A client's hold: shared, waiting while a change holds the lock exclusive. A lock file the user
     * may only read is locked all the same. nullptr when there is none and it cannot be made (a
     * folder the user may not write, where no tool changes a file either).
     */
    static std::unique_ptr<InstallLock> holdWhileRunning(const std::string& folder);

    enum class Refusal { None, ClientRuns, NoLockFile };
    /** A change's hold: exclusive, without waiting; nullptr with the reason when it cannot be taken. */
    static std::unique_ptr<InstallLock> takeForChange(const std::string& folder, Refusal* why);

    ~InstallLock();
    InstallLock(const InstallLock&) = delete;
    InstallLock& operator=(const InstallLock&) = delete;

private:
    explicit InstallLock(int fd) : fd_(fd) {}
    int fd_;
};

} // namespace platform
