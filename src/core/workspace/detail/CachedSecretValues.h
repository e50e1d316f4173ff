#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/profiles/SecureProfileValueStoring.h"

namespace orvane::workspace::detail {

// Every keystroke writes a whole snapshot; this skips the keyring round trips for items that
// already hold the value (or are already gone), which the process itself wrote or read last.
class CachedSecretValues final : public SecureProfileValueStoring {
  public:
    explicit CachedSecretValues(std::shared_ptr<SecureProfileValueStoring> store)
        : m_store(std::move(store))
    {
    }

    void save(std::string_view value, std::string_view id, std::string_view fieldID) override
    {
        auto key = keyOf(id, fieldID);
        if (const auto found = m_written.find(key);
            found != m_written.end() && found->second == value) {
            return;
        }
        m_written.erase(key);
        m_store->save(value, id, fieldID);
        m_written.emplace(std::move(key), std::string(value));
    }

    std::optional<std::string> load(std::string_view id, std::string_view fieldID) const override
    {
        return m_store->load(id, fieldID);
    }

    // A value read is one the keyring holds: saving it again is skipped, so a keyring locked
    // later in the session refuses nothing that it already holds.
    Lookup lookup(std::string_view id, std::string_view fieldID) const override
    {
        auto found = m_store->lookup(id, fieldID);
        if (!found.failed) {
            m_written[keyOf(id, fieldID)] = found.value;
        }
        return found;
    }

    // A removal the keyring did not make is not remembered, so the next save asks again.
    bool deleteValue(std::string_view id, std::string_view fieldID) override
    {
        auto key = keyOf(id, fieldID);
        if (const auto found = m_written.find(key);
            found != m_written.end() && !found->second.has_value()) {
            return true;
        }
        if (!m_store->deleteValue(id, fieldID)) {
            m_written.erase(key);
            return false;
        }
        m_written[std::move(key)] = std::nullopt;
        return true;
    }

  private:
    static std::string keyOf(std::string_view id, std::string_view fieldID)
    {
        std::string key(id);
        key += '\n';
        key += fieldID;
        return key;
    }

    std::shared_ptr<SecureProfileValueStoring> m_store;
    mutable std::map<std::string, std::optional<std::string>> m_written;
};

} // namespace orvane::workspace::detail
