/** @file The files the client, the settings editor and the launcher write, and the lock their changes take. */
#pragma once

#include <memory>
#include <span>
#include <string>

namespace platform {

/** The programs that write a file (a set of these bits). */
enum SharedFileWriter : unsigned {
    kWrittenByClient = 1,
    kWrittenByEditor = 2,
    kWrittenByLauncher = 4,
};

/**
 * A file one of the three programs writes. Every change of one reads the file as it is under
 * FileChangeLock, puts in only what that program changed, and replaces it whole
 * (replaceFileAtomically, whose temporary file lies beside it as "." + name + ".tmp-*").
 */
struct SharedFile {
    const char* name;
    unsigned writers;     // SharedFileWriter bits
    bool perCharacter;    // the client's file of one character (under Desktop/<account>/<shard>/<character>/)
    bool text;            // lines of text (a line the writer does not own is kept), else records
    bool holdsPassword;   // never more readable than it is, nor is any copy or temporary file of it
};

/** Every file any of the three programs writes. */
std::span<const SharedFile> SharedWrittenFiles();

/**
 * The lock of one install folder (the folder of kz.cfg) that every read-change-write of a shared
 * file in it runs under, in every program: flock(2) on kzfiles.lock there, exclusive, waiting for
 * another program's change to end. Taken again by a thread that holds it, it is the same hold (a
 * save made inside another save); another thread waits as another program would. A folder where
 * no lock file can be made (no file is written there either) gives no lock: take returns null.
 */
class FileChangeLock {
public:
    static std::string lockFilePath(const std::string& folder);
    static std::unique_ptr<FileChangeLock> take(const std::string& folder);
    ~FileChangeLock();
    FileChangeLock(const FileChangeLock&) = delete;
    FileChangeLock& operator=(const FileChangeLock&) = delete;

private:
    explicit FileChangeLock(std::string key) : key_(std::move(key)) {}
    std::string key_;
};

} // namespace platform
