/** @file A key store whose n-th change fails, as on a full disk, for tests of what a failed write leaves. */
#pragma once

#include "platform/keystore/key_store.h"

namespace testsupport {

/** Reads and changes go to the store below; the change numbered failAt (from 1) fails without effect. */
class FailingKeyStore final : public platform::KeyStore {
public:
    explicit FailingKeyStore(platform::KeyStore& inner) : inner_(inner) {}

    int failAt = 0; ///< 0: none fails
    int changes = 0;

    std::optional<std::string> getString(std::string_view key, std::string_view name) override
    {
        return inner_.getString(key, name);
    }
    std::optional<std::vector<uint8_t>> getBinary(std::string_view key, std::string_view name) override
    {
        return inner_.getBinary(key, name);
    }
    std::optional<uint32_t> getUInt32(std::string_view key, std::string_view name) override
    {
        return inner_.getUInt32(key, name);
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
    bool removeValue(std::string_view key, std::string_view name) override
    {
        return !fails() && inner_.removeValue(key, name);
    }
    bool removeKey(std::string_view key) override { return !fails() && inner_.removeKey(key); }
    bool keyExists(std::string_view key) override { return inner_.keyExists(key); }
    bool createKey(std::string_view key) override { return !fails() && inner_.createKey(key); }
    std::vector<std::string> subKeys(std::string_view key) override { return inner_.subKeys(key); }
    std::vector<std::string> valueNames(std::string_view key) override { return inner_.valueNames(key); }
    bool isPersistent() const override { return inner_.isPersistent(); }

private:
    bool fails() { return ++changes == failAt; }

    platform::KeyStore& inner_;
};

} // namespace testsupport
