#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/workspace/FormAutosaveSecretStoring.h"

namespace orvane::workspace::detail {

// Autosave values in the Secret Service through libsecret: service "OrvaneAIForms.Autosave",
// account "<snapshot id>.<field id>". Failures carry "Keyring operation failed with status N.".
// Every keystroke saves a snapshot, so items already holding the value are not written again.
class KeyringAutosaveSecrets final : public FormAutosaveSecretStoring {
  public:
    static constexpr std::string_view service = "OrvaneAIForms.Autosave";
    static constexpr std::string_view errorDomain = "OrvaneDesk.Keyring";

    void store(std::string_view snapshotID, std::string_view fieldID,
               std::string_view value) override;
    std::optional<std::string> load(std::string_view snapshotID,
                                    std::string_view fieldID) const override;
    void remove(std::string_view snapshotID, std::string_view fieldID) override;
    void removeAll(std::string_view snapshotID) override;

  private:
    // What this process last stored or removed per account (none = removed).
    std::map<std::string, std::optional<std::string>, std::less<>> m_written;
};

} // namespace orvane::workspace::detail
