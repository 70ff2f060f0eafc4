/** @file The memory and file key stores over the key tree. */
#include "platform/keystore/key_store.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/fs/path.h"

namespace platform {

namespace {

using Type = KeyTree::Type;

// Only a value stored as String is returned, its bytes copied unchanged into the text; a missing
// value, or one of another type under that name, gives nullopt rather than a conversion.
std::optional<std::string> stringOf(const KeyTree& tree, std::string_view key, std::string_view name)
{
    const KeyTree::Value* v = tree.findValue(key, name);
    if (!v || v->type != Type::String)
        return std::nullopt;
    return std::string(v->data.begin(), v->data.end());
}

// The Binary counterpart of stringOf: a value of any other type under the name gives nullopt.
std::optional<std::vector<uint8_t>> binaryOf(const KeyTree& tree, std::string_view key, std::string_view name)
{
    const KeyTree::Value* v = tree.findValue(key, name);
    if (!v || v->type != Type::Binary)
        return std::nullopt;
    return v->data;
}

// Besides the UInt32 type, the value must hold exactly four bytes, or it is treated as absent.
std::optional<uint32_t> uint32Of(const KeyTree& tree, std::string_view key, std::string_view name)
{
    const KeyTree::Value* v = tree.findValue(key, name);
    if (!v || v->type != Type::UInt32 || v->data.size() != 4)
        return std::nullopt;
    // The bytes are read least significant first: 0x78, 0x56, 0x34, 0x12 give 0x12345678.
    return uint32_t{v->data[0]} | uint32_t{v->data[1]} << 8 | uint32_t{v->data[2]} << 16 |
           uint32_t{v->data[3]} << 24;
}

// The raw bytes of the text, with no terminating zero, as stringOf reads them back.
std::vector<uint8_t> bytesOf(std::string_view s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

std::vector<uint8_t> bytesOf(uint32_t v)
{
    // The inverse of uint32Of: 0x12345678 becomes 0x78, 0x56, 0x34, 0x12.
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

/** The values of one key (creating it), all of them or, when false, none. */
bool storeStrings(KeyTree& tree, std::string_view key, std::span<const NamedString> values)
{
    // The key is made first, so an empty list of values still leaves the key in the tree; when it
    // cannot be made, no value is set.
    if (tree.create(key) == nullptr)
        return false;
    for (const NamedString& v : values)
        tree.setValue(key, v.name, KeyTree::Type::String, bytesOf(v.value));
    return true;
}

// A missing key gives an empty list, the same as a key with no values; names come in the order the
// key keeps them.
std::vector<std::string> valueNamesOf(const KeyTree& tree, std::string_view key)
{
    std::vector<std::string> names;
    if (const KeyTree::Key* k = tree.find(key))
        for (const auto& v : k->values)
            names.push_back(v.name);
    return names;
}

// An unset variable and an empty one both give "", and the callers treat them alike.
std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// An empty folder stays empty, so it does not become the root "/".
std::string withSlash(std::string dir)
{
    if (!dir.empty() && dir.back() != '/')
        dir.push_back('/');
    return dir;
}

/** The result of a change: what the operation answers, and whether the tree must be written. */
struct Outcome {
    // What the operation returns to its caller.
    bool result;
    // Whether change() must write the tree back; when false, the file is left untouched.
    bool modified;
};

} // namespace

// ---- MemoryKeyStore ----------------------------------------------------------------------

std::optional<std::string> MemoryKeyStore::getString(std::string_view key, std::string_view name)
{
    // Each MemoryKeyStore method holds mutex_ for its whole call, so threads sharing one store
    // never see tree_ half changed.
    std::lock_guard<std::mutex> guard(mutex_);
    return stringOf(tree_, key, name);
}

std::vector<std::optional<std::string>> MemoryKeyStore::getStrings(std::string_view key,
                                                                   std::span<const std::string_view> names)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // The lock is held once for all names, so they are read from one state of the tree: one entry
    // per name, in order, nullopt for each missing or differently typed value.
    std::vector<std::optional<std::string>> out;
    for (const std::string_view name : names)
        out.push_back(stringOf(tree_, key, name));
    return out;
}

std::optional<std::vector<uint8_t>> MemoryKeyStore::getBinary(std::string_view key, std::string_view name)
{
    std::lock_guard<std::mutex> guard(mutex_);
    return binaryOf(tree_, key, name);
}

std::optional<uint32_t> MemoryKeyStore::getUInt32(std::string_view key, std::string_view name)
{
    std::lock_guard<std::mutex> guard(mutex_);
    return uint32Of(tree_, key, name);
}

bool MemoryKeyStore::setString(std::string_view key, std::string_view name, std::string_view value)
{
    std::lock_guard<std::mutex> guard(mutex_);
    return tree_.setValue(key, name, Type::String, bytesOf(value));
}

bool MemoryKeyStore::setBinary(std::string_view key, std::string_view name, std::span<const uint8_t> value)
{
    std::lock_guard<std::mutex> guard(mutex_);
    return tree_.setValue(key, name, Type::Binary, std::vector<uint8_t>(value.begin(), value.end()));
}

bool MemoryKeyStore::setUInt32(std::string_view key, std::string_view name, uint32_t value)
{
    std::lock_guard<std::mutex> guard(mutex_);
    return tree_.setValue(key, name, Type::UInt32, bytesOf(value));
}

bool MemoryKeyStore::setStrings(std::string_view key, std::span<const NamedString> values)
{
    std::lock_guard<std::mutex> guard(mutex_);
    return storeStrings(tree_, key, values);
}

bool MemoryKeyStore::setStringsOfNewKey(std::string_view key, std::span<const NamedString> values, bool& taken)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // The check and the store run under one hold of the mutex, so no other thread can create the
    // key in between; an existing key gives false with taken true.
    taken = tree_.find(key) != nullptr;
    return !taken && storeStrings(tree_, key, values);
}

bool MemoryKeyStore::removeValue(std::string_view key, std::string_view name)
{
    std::lock_guard<std::mutex> guard(mutex_);
    return tree_.removeValue(key, name);
}

bool MemoryKeyStore::removeKey(std::string_view key)
{
    std::lock_guard<std::mutex> guard(mutex_);
    return tree_.removeKey(key);
}

bool MemoryKeyStore::keyExists(std::string_view key)
{
    std::lock_guard<std::mutex> guard(mutex_);
    return tree_.find(key) != nullptr;
}

bool MemoryKeyStore::createKey(std::string_view key)
{
    std::lock_guard<std::mutex> guard(mutex_);
    return tree_.create(key) != nullptr;
}

std::vector<std::string> MemoryKeyStore::subKeys(std::string_view key)
{
    std::lock_guard<std::mutex> guard(mutex_);
    return tree_.subKeys(key);
}

std::vector<std::string> MemoryKeyStore::valueNames(std::string_view key)
{
    std::lock_guard<std::mutex> guard(mutex_);
    return valueNamesOf(tree_, key);
}

// ---- FileKeyStore ------------------------------------------------------------------------

FileKeyStore::FileKeyStore(std::string path) : path_(std::move(path)) {}

// Any failure to read gives an empty tree, so a reader cannot tell a missing file from an
// unreadable one; readable() tells them apart.
KeyTree FileKeyStore::load() const
{
    // Changes replace the whole file at once, so a reader needs no lock to see a consistent tree.
    auto bytes = readWholeFile(path_, kMostBytes);
    if (!bytes)
        return KeyTree();
    return KeyTree::parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

// The one path for every FileKeyStore write: the lock, then a fresh read, then apply on the parsed
// tree, then a whole-file replace only when apply reports a change.
template <typename Change> bool FileKeyStore::change(Change&& apply)
{
    const std::string normal = normalizeSeparators(path_);
    const size_t slash = normal.find_last_of('/');
    // The parent folders are made first; a path with no slash, or with its only slash at the
    // start, needs none.
    if (slash != std::string::npos && slash > 0 && !makeDirectories(normal.substr(0, slash)))
        return false;

    // The side file serialises the read-change-write cycles of every program and thread.
    const std::string lockPath = normal + ".lock";
    // The lock lives in a file beside the store, named after it with ".lock"; it is left in place
    // after the change.
    const int lockFd = openRegularFileDescriptor(lockPath, O_RDWR | O_CREAT, 0600); // a pipe there is no lock
    if (lockFd < 0)
        return false;
    int locked;
    // A signal arriving during the wait would end flock with EINTR; waiting again keeps the signal
    // from failing the change.
    do {
        locked = ::flock(lockFd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        ::close(lockFd);
        return false;
    }

    // It stays false when the store exists but cannot be read, since apply then never runs.
    bool result = false;
    auto bytes = readWholeFile(normal, kMostBytes);
    if (bytes || !fileExists(normal)) { // a file that exists but cannot be read must not be overwritten
        // With no file yet, the change starts from an empty tree, so the first write creates the
        // store.
        KeyTree tree = bytes ? KeyTree::parse(std::string_view(reinterpret_cast<const char*>(bytes->data()),
                                                               bytes->size()))
                             : KeyTree();
        // apply runs while the lock is held, so values it sets through captured references, such
        // as taken, reflect the file exactly as this change found it.
        const Outcome outcome = apply(tree);
        result = outcome.result;
        if (outcome.modified) {
            const std::string text = tree.serialize();
            // The launcher keeps its accounts' (scrambled) passwords here: a new store is
            // readable by its owner only.
            if (!replaceFileAtomically(normal,
                                       std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()),
                                                                text.size()),
                                       0600))
                result = false;
        }
    }
    ::close(lockFd); // releases the lock
    // A failed write turns result false even when apply succeeded.
    return result;
}

std::optional<std::string> FileKeyStore::getString(std::string_view key, std::string_view name)
{
    // Each getter reads and parses the whole file again: nothing is cached between calls, so
    // changes made by other programs are seen at once.
    return stringOf(load(), key, name);
}

std::vector<std::optional<std::string>> FileKeyStore::getStrings(std::string_view key,
                                                                 std::span<const std::string_view> names)
{
    const auto tree = load(); // one reading of the file for all of them
    std::vector<std::optional<std::string>> out;
    for (const std::string_view name : names)
        out.push_back(stringOf(tree, key, name));
    return out;
}

std::optional<std::vector<uint8_t>> FileKeyStore::getBinary(std::string_view key, std::string_view name)
{
    return binaryOf(load(), key, name);
}

std::optional<uint32_t> FileKeyStore::getUInt32(std::string_view key, std::string_view name)
{
    return uint32Of(load(), key, name);
}

bool FileKeyStore::setString(std::string_view key, std::string_view name, std::string_view value)
{
    return change([&](KeyTree& tree) {
        const bool ok = tree.setValue(key, name, Type::String, bytesOf(value));
        // The success flag also serves as modified, so a setValue that fails leaves the file
        // unwritten.
        return Outcome{ok, ok};
    });
}

bool FileKeyStore::setBinary(std::string_view key, std::string_view name, std::span<const uint8_t> value)
{
    return change([&](KeyTree& tree) {
        const bool ok = tree.setValue(key, name, Type::Binary, std::vector<uint8_t>(value.begin(), value.end()));
        return Outcome{ok, ok};
    });
}

bool FileKeyStore::setUInt32(std::string_view key, std::string_view name, uint32_t value)
{
    return change([&](KeyTree& tree) {
        const bool ok = tree.setValue(key, name, Type::UInt32, bytesOf(value));
        return Outcome{ok, ok};
    });
}

bool FileKeyStore::setStrings(std::string_view key, std::span<const NamedString> values)
{
    return change([&](KeyTree& tree) {
        const bool ok = storeStrings(tree, key, values);
        return Outcome{ok, ok};
    });
}

bool FileKeyStore::setStringsOfNewKey(std::string_view key, std::span<const NamedString> values, bool& taken)
{
    // Reset first, because change() can fail before apply runs (no folder, no lock), and taken
    // must not keep the caller's old value.
    taken = false;
    return change([&](KeyTree& tree) {
        taken = tree.find(key) != nullptr;
        const bool ok = !taken && storeStrings(tree, key, values);
        return Outcome{ok, ok};
    });
}

bool FileKeyStore::removeValue(std::string_view key, std::string_view name)
{
    return change([&](KeyTree& tree) {
        const bool ok = tree.removeValue(key, name);
        return Outcome{ok, ok};
    });
}

bool FileKeyStore::removeKey(std::string_view key)
{
    return change([&](KeyTree& tree) {
        // A line written by hand in a form the reader does not know would go with the key: the
        // key stays until that line is mended or removed by hand.
        if (tree.holdsUnreadLines(key))
            return Outcome{false, false};
        const bool ok = tree.removeKey(key);
        return Outcome{ok, ok};
    });
}

bool FileKeyStore::keyExists(std::string_view key)
{
    // Read without the lock, as load() needs none.
    return load().find(key) != nullptr;
}

bool FileKeyStore::createKey(std::string_view key)
{
    // The quick answer comes from a lockless read; when the key is missing, the check is made
    // again under the lock, because another program may create it in between.
    if (keyExists(key))
        return true;
    return change([&](KeyTree& tree) {
        const bool existed = tree.find(key) != nullptr;
        const bool ok = tree.create(key) != nullptr;
        // A key that already existed counts as success but as no change, so the file is not
        // rewritten.
        return Outcome{ok, ok && !existed};
    });
}

std::vector<std::string> FileKeyStore::subKeys(std::string_view key)
{
    return load().subKeys(key);
}

std::vector<std::string> FileKeyStore::valueNames(std::string_view key)
{
    return valueNamesOf(load(), key);
}

bool FileKeyStore::readable()
{
    // True for a readable file or for no file at all, false only for a file that exists but cannot
    // be read: the same condition change() requires before it writes.
    return readWholeFile(path_, kMostBytes).has_value() || !fileExists(path_);
}

std::string defaultKeyStorePath()
{
    // The first variable that is set and not empty wins: KZ_CONFIG_HOME=/a gives /a/registry.ini;
    // else XDG_CONFIG_HOME=/x gives /x/kz/registry.ini.
    std::string dir = environment("KZ_CONFIG_HOME");
    if (!dir.empty())
        return withSlash(dir) + "registry.ini";
    dir = environment("XDG_CONFIG_HOME");
    if (!dir.empty())
        return withSlash(dir) + "kz/registry.ini";
    // With HOME unset too, withSlash adds nothing and the path stays relative:
    // ".config/kz/registry.ini".
    return withSlash(environment("HOME")) + ".config/kz/registry.ini";
}

} // namespace platform
