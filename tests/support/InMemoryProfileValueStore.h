#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/common/Error.h"
#include "core/profiles/SecureProfileValueStoring.h"

namespace orvane::test {

// A secure store in memory for tests of the secure store's callers, with a save that can be made
// to fail.
class InMemoryProfileValueStore final : public SecureProfileValueStoring {
  public:
    using Key = std::pair<std::string, std::string>; // profile id, field id

    void save(std::string_view value, std::string_view profileID, std::string_view fieldID) override
    {
        ++saveCalls;
        if (refusingSaves) {
            throw Error("OrvaneAIForms.KeychainProfileValueStore", -25308,
                        "Keyring operation failed with status -25308.");
        }
        if (failingSave && saveCalls == failingSave->first) {
            throw Error("OrvaneAIForms.KeychainProfileValueStore", failingSave->second,
                        "Keyring operation failed with status " +
                            std::to_string(failingSave->second) + ".");
        }
        items[{std::string(profileID), std::string(fieldID)}] = std::string(value);
    }

    std::optional<std::string> load(std::string_view profileID,
                                    std::string_view fieldID) const override
    {
        const auto found = items.find({std::string(profileID), std::string(fieldID)});
        if (found == items.end()) {
            return std::nullopt;
        }
        return found->second;
    }

    Lookup lookup(std::string_view profileID, std::string_view fieldID) const override
    {
        if (failingLookups) {
            return {std::nullopt, true};
        }
        return {load(profileID, fieldID), false};
    }

    bool deleteValue(std::string_view profileID, std::string_view fieldID) override
    {
        ++deleteCalls;
        if (refusingDeletes) {
            return false;
        }
        items.erase({std::string(profileID), std::string(fieldID)});
        return true;
    }

    // The save call with this number (from 1, counted over the store's life) throws an error with
    // this status.
    void failSaveNumber(int callNumber, int status) { failingSave = {callNumber, status}; }

    std::map<Key, std::string> items;
    int saveCalls = 0;
    int deleteCalls = 0;
    // Every lookup fails as a locked or absent keyring does.
    bool failingLookups = false;
    // Every save fails, as a keyring locked in the middle of a session does.
    bool refusingSaves = false;
    // Every removal fails and leaves the item, as a keyring that does not answer does.
    bool refusingDeletes = false;
    std::optional<std::pair<int, int>> failingSave;
};

} // namespace orvane::test
