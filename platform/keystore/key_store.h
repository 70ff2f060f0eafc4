/** @file A hierarchical store of named, typed values that stands in for the system registry. */
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/** One string value of a key, for setStrings. */
struct NamedString {
    std::string_view name;
    std::string_view value;
};

/**
 * Keys are paths of names separated by "\\", for example
 * "HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane Worlds Vevovo\\Tavorn Vevovo\\1.0"; empty components
 * (a leading, trailing or doubled "\\") are ignored. Key and value names compare ignoring ASCII
 * case and keep the case in which they were first written. Writing a value or creating a key
 * creates the missing parent keys. A value has one type (string, binary or 32-bit integer);
 * reading it as another type finds nothing. Every operation is safe to call from any thread.
 */
class KeyStore {
public:
    virtual ~KeyStore() = default;
    virtual std::optional<std::string> getString(std::string_view key, std::string_view name) = 0;
    /**
     * Several string values of one key, in the order named (nullopt for one that is missing or
     * not a string), all from one reading of the store: values that belong together (an account's
     * name, password and server) are read so, never some before and some after another program's change.
     */
    virtual std::vector<std::optional<std::string>> getStrings(std::string_view key,
                                                               std::span<const std::string_view> names) = 0;
    virtual std::optional<std::vector<uint8_t>> getBinary(std::string_view key, std::string_view name) = 0;
    virtual std::optional<uint32_t> getUInt32(std::string_view key, std::string_view name) = 0;
    /** Sets the value, replacing one of any type with that name; false when it cannot be stored. */
    virtual bool setString(std::string_view key, std::string_view name, std::string_view value) = 0;
    virtual bool setBinary(std::string_view key, std::string_view name, std::span<const uint8_t> value) = 0;
    virtual bool setUInt32(std::string_view key, std::string_view name, uint32_t value) = 0;
    /**
     * Sets several string values of one key (creating it) in one change: afterwards every one of
     * them is stored or, when false is returned, none changed. Values that belong together (an
     * account's name, password and server) are written so.
     */
    virtual bool setStrings(std::string_view key, std::span<const NamedString> values) = 0;
    /**
     * setStrings for a key that must be new: looked for and stored in one change, so of two
     * programs storing one new key at once, the second finds it there. taken tells a key of that
     * path (any case) already stored; false is returned then, and when it cannot be stored.
     */
    virtual bool setStringsOfNewKey(std::string_view key, std::span<const NamedString> values, bool& taken) = 0;
    /** False when there was no such value (or it could not be stored). */
    virtual bool removeValue(std::string_view key, std::string_view name) = 0;
    /**
     * Removes the key with all its values and subkeys; false when there was no such key, or (file
     * store) when it holds a line written by hand that the reader cannot take, which would be lost.
     */
    virtual bool removeKey(std::string_view key) = 0;
    virtual bool keyExists(std::string_view key) = 0;
    /** Creates the key (and its parents); true when it exists afterwards. */
    virtual bool createKey(std::string_view key) = 0;
    /** Names of the direct subkeys, sorted ignoring case. */
    virtual std::vector<std::string> subKeys(std::string_view key) = 0;
    /** Names of the key's values in the order they were first written. */
    virtual std::vector<std::string> valueNames(std::string_view key) = 0;
    /** False for stores that keep nothing beyond the process (tests). */
    virtual bool isPersistent() const = 0;
    /**
     * False when the store is there but cannot be read (file store: no regular file, not readable,
     * or too large): it then reads as empty, so a key it holds is not seen, and nothing is stored.
     */
    virtual bool readable() = 0;
};

/** The contents of a store: keys with their values. Shared by the file and memory stores. */
class KeyTree {
public:
    enum class Type : uint8_t { String, Binary, UInt32 };
    struct Value {
        std::string name;
        Type type;
        std::vector<uint8_t> data; // string bytes, binary bytes, or 4 bytes little-endian
    };
    struct Key {
        std::string path; // components joined with "\\", in first-written case
        std::vector<Value> values;
        /** Comments and lines the reader could not take, in its section, as they stood. */
        std::vector<std::string> keptLines;
        bool keptUnread = false; ///< keptLines holds a line that is not a comment
    };

    /** The key, or nullptr. */
    const Key* find(std::string_view key) const;
    const Value* findValue(std::string_view key, std::string_view name) const;
    /** The deepest key path there may be; a deeper one is refused (create gives nullptr). */
    static constexpr size_t kMaxDepth = 64;

    /** Finds or creates the key and its parents; nullptr for an empty path or one deeper than kMaxDepth. */
    Key* create(std::string_view key);
    /** Sets a value, creating the key; false for an empty key path or one too deep. */
    bool setValue(std::string_view key, std::string_view name, Type type, std::vector<uint8_t> data);
    bool removeValue(std::string_view key, std::string_view name);
    bool removeKey(std::string_view key);
    std::vector<std::string> subKeys(std::string_view key) const;
    /** Every key, ordered so that a parent comes before its children. */
    std::vector<const Key*> keys() const;

    /**
     * The text form written to the store file. Lines the reader could not take (and comments) are
     * written back as they stood: in the section they stood in, after its values, or before the
     * first section.
     */
    std::string serialize() const;
    /** Reads the text form; lines that cannot be understood are kept aside, as they stand, for serialize. */
    static KeyTree parse(std::string_view text);
    /**
     * Whether removing the key would drop a line the reader could not take (a hand-written value in
     * a form it does not know) from the key or one below it; comments go with their key.
     */
    bool holdsUnreadLines(std::string_view key) const;

private:
    /** Takes one value line into the key; false when the line is in no form the reader knows. */
    static bool parseValueLine(std::string_view line, Key& key);
    static void setValueOf(Key& key, std::string_view name, Type type, std::vector<uint8_t> data);

    std::map<std::string, Key, std::less<>> keys_; // by path with names folded to lower case
    std::vector<std::string> keptBeforeKeys_;       // kept lines before the first section
};

/**
 * The store kept in one text file, shared by every program of the user: each operation reads
 * the file again, and each change is made under a lock on a side file (path + ".lock") and
 * written as a whole new file that replaces the old one, so readers never see half a file.
 * Comments and lines the reader cannot take are written back as they stood.
 * A missing file is an empty store; the file and its folder are created by the first change.
 * A file of more than kMostBytes (far more than any store of accounts and install keys: a
 * sparse or wrong file of that name), or no regular file, reads as an empty store and is never
 * written over.
 */
class FileKeyStore final : public KeyStore {
public:
    static constexpr size_t kMostBytes = size_t{16} << 20;

    explicit FileKeyStore(std::string path);

    std::optional<std::string> getString(std::string_view key, std::string_view name) override;
    std::vector<std::optional<std::string>> getStrings(std::string_view key,
                                                       std::span<const std::string_view> names) override;
    std::optional<std::vector<uint8_t>> getBinary(std::string_view key, std::string_view name) override;
    std::optional<uint32_t> getUInt32(std::string_view key, std::string_view name) override;
    bool setString(std::string_view key, std::string_view name, std::string_view value) override;
    bool setBinary(std::string_view key, std::string_view name, std::span<const uint8_t> value) override;
    bool setUInt32(std::string_view key, std::string_view name, uint32_t value) override;
    bool setStrings(std::string_view key, std::span<const NamedString> values) override;
    bool setStringsOfNewKey(std::string_view key, std::span<const NamedString> values, bool& taken) override;
    bool removeValue(std::string_view key, std::string_view name) override;
    bool removeKey(std::string_view key) override;
    bool keyExists(std::string_view key) override;
    bool createKey(std::string_view key) override;
    std::vector<std::string> subKeys(std::string_view key) override;
    std::vector<std::string> valueNames(std::string_view key) override;
    bool isPersistent() const override { return true; }
    bool readable() override;

    const std::string& path() const { return path_; }

private:
    KeyTree load() const;
    template <typename Change> bool change(Change&& apply);

    std::string path_;
};

/** The store kept in memory only. */
class MemoryKeyStore final : public KeyStore {
public:
    std::optional<std::string> getString(std::string_view key, std::string_view name) override;
    std::vector<std::optional<std::string>> getStrings(std::string_view key,
                                                       std::span<const std::string_view> names) override;
    std::optional<std::vector<uint8_t>> getBinary(std::string_view key, std::string_view name) override;
    std::optional<uint32_t> getUInt32(std::string_view key, std::string_view name) override;
    bool setString(std::string_view key, std::string_view name, std::string_view value) override;
    bool setBinary(std::string_view key, std::string_view name, std::span<const uint8_t> value) override;
    bool setUInt32(std::string_view key, std::string_view name, uint32_t value) override;
    bool setStrings(std::string_view key, std::span<const NamedString> values) override;
    bool setStringsOfNewKey(std::string_view key, std::span<const NamedString> values, bool& taken) override;
    bool removeValue(std::string_view key, std::string_view name) override;
    bool removeKey(std::string_view key) override;
    bool keyExists(std::string_view key) override;
    bool createKey(std::string_view key) override;
    std::vector<std::string> subKeys(std::string_view key) override;
    std::vector<std::string> valueNames(std::string_view key) override;
    bool isPersistent() const override { return false; }
    bool readable() override { return true; }

private:
    std::mutex mutex_;
    KeyTree tree_;
};

/**
 * Where the user's store file lives: $KZ_CONFIG_HOME/registry.ini, else
 * $XDG_CONFIG_HOME/kz/registry.ini, else $HOME/.config/kz/registry.ini (empty variables count as
 * unset).
 */
std::string defaultKeyStorePath();

} // namespace platform
