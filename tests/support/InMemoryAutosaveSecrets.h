/*
 * Keeps autosave secrets in a sorted map whose keys join snapshot and field with a dot, so that a
 * test can read or seed the items directly. Storing and both kinds of removal run the failure
 * check before they touch the map, so a call that throws leaves the items as they were. Loading
 * skips that check and still answers while the store is set to fail.
 */
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/common/Error.h"
#include "core/workspace/FormAutosaveSecretStoring.h"

namespace orvane::test {

// Autosave secrets held in memory, for tests of the stores that use them. `failing` makes every
// store and remove throw, as a keyring that cannot be reached does.
class InMemoryAutosaveSecrets final : public FormAutosaveSecretStoring {
  public:
    std::map<std::string, std::string, std::less<>> items; // "<snapshot>.<field>" to value
    bool failing = false;

    void store(std::string_view snapshotID, std::string_view fieldID,
               std::string_view value) override
    {
        failIfAsked();
        items[key(snapshotID, fieldID)] = std::string(value);
    }
    std::optional<std::string> load(std::string_view snapshotID,
                                    std::string_view fieldID) const override
    {
        const auto found = items.find(key(snapshotID, fieldID));
        if (found == items.end()) {
            return std::nullopt;
        }
        return found->second;
    }
    void remove(std::string_view snapshotID, std::string_view fieldID) override
    {
        failIfAsked();
        items.erase(key(snapshotID, fieldID));
    }
    void removeAll(std::string_view snapshotID) override
    {
        failIfAsked();
        const std::string prefix = std::string(snapshotID) + ".";
        // The dot closes the prefix: removing snapshot "a1" erases "a1.name" but keeps "a12.name".
        std::erase_if(items, [&](const auto& item) { return item.first.starts_with(prefix); });
    }

  private:
    static std::string key(std::string_view snapshotID, std::string_view fieldID)
    {
        return std::string(snapshotID) + "." + std::string(fieldID);
    }
    void failIfAsked() const
    {
        if (failing) {
            throw Error("OrvaneDesk.Keyring", -1, "Keyring operation failed with status -1.");
        }
    }
};

} // namespace orvane::test
