/**
 * @file A key store whose n-th change fails, as on a full disk, for tests of what a failed write
 * leaves; and that another program changes right after its n-th read or a listing.
 */
#pragma once

#include "platform/keystore/key_store.h"

#include <functional>
#include <utility>

namespace testsupport {

/** Reads and changes go to the store below; the change numbered failAt (from 1) fails without effect. */
class FailingKeyStore final : public platform::KeyStore {
public:
    explicit FailingKeyStore(platform::KeyStore& inner) : inner_(inner) {}

    int failAt = 0; ///< 0: none fails
    int changes = 0;
    /** Run once, on the store below, right after the read numbered changeAfterRead (from 1; 0: never). */
    std::function<void()> otherProgram;
    int changeAfterRead = 0;
    int reads = 0;
    /** Run once, on the store below, right after the next listing of sub keys. */
    std::function<void()> afterListing;

    std::optional<std::string> getString(std::string_view key, std::string_view name) override
    {
        return read(inner_.getString(key, name));
    }
    std::vector<std::optional<std::string>> getStrings(std::string_view key,
                                                       std::span<const std::string_view> names) override
    {
        return read(inner_.getStrings(key, names));
    }
    std::optional<std::vector<uint8_t>> getBinary(std::string_view key, std::string_view name) override
    {
        return read(inner_.getBinary(key, name));
    }
    std::optional<uint32_t> getUInt32(std::string_view key, std::string_view name) override
    {
        return read(inner_.getUInt32(key, name));
    }
    bool setString(std::string_view key, std::string_view name, std::string_view value) override
    {
        return !fails() && inner_.setString(key, name, value);
    }
    bool setBinary(std::string_view key, std::string_view name, std::span<const uint8_t> value) override
    {
        return !fails() && inner_.setBinary(key, name, value);
    }
    bool setUInt32(std::string_view key, std::string_view name, uint32_t value) override
    {
        return !fails() && inner_.setUInt32(key, name, value);
    }
    bool setStrings(std::string_view key, std::span<const platform::NamedString> values) override
    {
        return !fails() && inner_.setStrings(key, values);
    }
    bool setStringsOfNewKey(std::string_view key, std::span<const platform::NamedString> values, bool& taken) override
    {
        taken = false;
        return !fails() && inner_.setStringsOfNewKey(key, values, taken);
    }
    bool removeValue(std::string_view key, std::string_view name) override
    {
        return !fails() && inner_.removeValue(key, name);
    }
    bool removeKey(std::string_view key) override { return !fails() && inner_.removeKey(key); }
    bool keyExists(std::string_view key) override { return read(inner_.keyExists(key)); }
    bool createKey(std::string_view key) override { return !fails() && inner_.createKey(key); }
    std::vector<std::string> subKeys(std::string_view key) override
    {
        std::vector<std::string> listed = inner_.subKeys(key);
        if (const std::function<void()> then = std::exchange(afterListing, nullptr))
            then();
        return listed;
    }
    std::vector<std::string> valueNames(std::string_view key) override { return inner_.valueNames(key); }
    bool isPersistent() const override { return inner_.isPersistent(); }
    bool readable() override { return inner_.readable(); }

private:
    bool fails() { return ++changes == failAt; }
    template <typename T>
    T read(T value)
    {
        if (++reads == changeAfterRead && otherProgram)
            otherProgram();
        return value;
    }

    platform::KeyStore& inner_;
};

} // namespace testsupport
