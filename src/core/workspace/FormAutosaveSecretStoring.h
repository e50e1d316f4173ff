#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// Where autosave snapshots keep the values they must not write in the clear, one item per
// snapshot and field. The application's store is the desktop keyring; tests use an in-memory one.
class FormAutosaveSecretStoring {
  public:
    virtual ~FormAutosaveSecretStoring() = default;

    // Replaces the item. Throws orvane::Error when the value cannot be stored.
    virtual void store(std::string_view snapshotID, std::string_view fieldID,
                       std::string_view value) = 0;
    // None when there is no item or it cannot be read.
    virtual std::optional<std::string> load(std::string_view snapshotID,
                                            std::string_view fieldID) const = 0;
    // Removes the item if there is one. Throws orvane::Error when it cannot be removed.
    virtual void remove(std::string_view snapshotID, std::string_view fieldID) = 0;
    // Removes every item of one snapshot. Throws orvane::Error like remove.
    virtual void removeAll(std::string_view snapshotID) = 0;
};

} // namespace orvane
