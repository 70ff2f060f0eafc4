/** @file Named single-instance objects held as locks on files in the runtime folder. */
#include "platform/instance/named_instance.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fs/path.h"

namespace platform {

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

/** Letters, digits, "-" and "_" stay; every other byte becomes "%XX", so distinct names stay distinct. */
std::string escapeName(std::string_view name)
{
    std::string out;
    for (unsigned char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_';
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

/*
 * Open-file-description locks: like flock they belong to the open file and vanish when it is
 * closed or the process dies, and unlike flock they can be tested without being taken, so
 * exists() never makes a concurrent create() fail.
 */
struct flock wholeFileWriteLock()
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    lock.l_pid = 0;
    return lock;
}

/** The folder under /tmp, taken when neither variable names one. */
std::string sharedTmpFallback()
{
    return "/tmp/kz-" + std::to_string(::getuid());
}

} // namespace

std::string runtimeDirectory()
{
    std::string dir = environment("KZ_RUNTIME_DIR");
    if (!dir.empty())
        return dir;
    dir = environment("XDG_RUNTIME_DIR");
    if (!dir.empty())
        return dir + "/kz";
    return sharedTmpFallback();
}

bool preparePrivateFolder(const std::string& dir, std::string* why)
{
    const auto refuse = [&](const std::string& reason) {
        if (why)
            *why = "The folder " + dir + ", where KZ keeps its lock files, " + reason +
                   ": KZ does not use it. Remove it, or set XDG_RUNTIME_DIR or KZ_RUNTIME_DIR to a folder of your own.";
        return false;
    };
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return refuse("cannot be made");
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0)
        return refuse("cannot be read");
    if (!S_ISDIR(st.st_mode))
        return refuse("is not a folder");
    if (st.st_uid != ::getuid())
        return refuse("belongs to another user");
    if ((st.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return refuse(std::string("is open to other users (mode ") + mode + ")");
    }
    return true;
}

bool prepareRuntimeDirectory(std::string* why)
{
    const std::string dir = runtimeDirectory();
    if (dir == sharedTmpFallback())
        return preparePrivateFolder(dir, why);
    if (!isDirectory(dir)) {
        makeDirectories(dir);
        ::chmod(dir.c_str(), 0700); // holds only our lock files; others have no business there
    }
    return true;
}

namespace {

/** True when the runtime folder is the shared fallback and not this user's own private folder. */
bool untrustedFallback()
{
    const std::string dir = runtimeDirectory();
    if (dir != sharedTmpFallback())
        return false;
    struct stat st {};
    return ::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0;
}

} // namespace

std::string NamedInstance::lockFilePath(std::string_view name)
{
    std::string dir = runtimeDirectory();
    if (!dir.empty() && dir.back() != '/')
        dir.push_back('/');
    return dir + escapeName(name) + ".lock";
}

std::unique_ptr<NamedInstance> NamedInstance::create(std::string_view name, bool* alreadyExisted)
{
    if (alreadyExisted)
        *alreadyExisted = false;
    if (!prepareRuntimeDirectory(nullptr))
        return nullptr;
    const std::string path = lockFilePath(name);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    struct flock lock = wholeFileWriteLock();
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
        return std::unique_ptr<NamedInstance>(new NamedInstance(std::string(name), fd));
    const int error = errno;
    ::close(fd);
    if (error != EAGAIN && error != EACCES)
        return nullptr;
    if (alreadyExisted)
        *alreadyExisted = true;
    return std::unique_ptr<NamedInstance>(new NamedInstance(std::string(name), -1));
}

bool NamedInstance::exists(std::string_view name)
{
    // What lies in a folder another user could have made says nothing about this user's programs.
    if (untrustedFallback())
        return false;
    // A regular file only, never waited on: a pipe at the name would hold the asker waiting for a writer.
    const int fd = openRegularFileDescriptor(lockFilePath(name), O_RDONLY);
    if (fd < 0)
        return false; // never created (or no lock file), so never held
    struct flock lock = wholeFileWriteLock();
    const bool held = ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

NamedInstance::~NamedInstance()
{
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace platform
