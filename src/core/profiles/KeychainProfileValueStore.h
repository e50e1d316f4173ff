#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "core/common/Error.h"
#include "core/profiles/SecureProfileValueStoring.h"

namespace orvane {

// Why a keyring call failed; the value is the error's code. Stable across runs.
enum class KeyringStatus : int {
    // No session bus, or nothing on it provides the Secret Service.
    notAvailable = -25291,
    // The collection is locked (the store never asks the keyring to unlock it), or it refused.
    interactionNotAllowed = -25308,
    // The Secret Service did not answer in time.
    timedOut = -25317,
    // The value cannot be stored (not UTF-8).
    invalidValue = -50,
    // Any other refusal of the Secret Service.
    internalFailure = -2070,
};

// Sensitive profile values in the desktop's Secret Service (libsecret), one item per profile and
// field under a schema of our own: attribute "service" = the store's service, "account" =
// accountKey(profileID, fieldID). Items go to the default collection. No call asks the keyring to
// unlock, so none waits on the user. A Secret Service that let a call run to its deadline is not
// asked again for a quiet time (per process: every store talks to the same service): each call
// waits on the GUI thread, and one autosave makes a call per sensitive field. Calls in the quiet
// time fail at once as timed out. The quiet time doubles while the service stays silent, up to
// 32 times the first, and ends at its first answer.
class KeychainProfileValueStore final : public SecureProfileValueStoring {
  public:
    static constexpr std::string_view errorDomain = "OrvaneAIForms.KeychainProfileValueStore";
    static constexpr std::string_view defaultService = "com.orvane.OrvaneAIForms.profiles";
    // A Secret Service that does not answer within this time is treated as absent.
    static constexpr std::chrono::milliseconds defaultTimeout{5000};
    static constexpr std::chrono::milliseconds defaultQuietTime{30000};

    KeychainProfileValueStore();
    // Another service keeps items apart from the application's (tests).
    KeychainProfileValueStore(std::string service, std::chrono::milliseconds timeout,
                              std::chrono::milliseconds quietTime = defaultQuietTime);

    // Throws orvane::Error (errorDomain, a KeyringStatus code, keychainError's sentence).
    void save(std::string_view value, std::string_view profileID,
              std::string_view fieldID) override;
    // None for a missing item, a value that is not UTF-8 and any failure.
    std::optional<std::string> load(std::string_view profileID,
                                    std::string_view fieldID) const override;
    // Failed for every error of the Secret Service and for an item in a locked collection; a
    // missing item or a value that is not UTF-8 is none.
    Lookup lookup(std::string_view profileID, std::string_view fieldID) const override;
    bool deleteValue(std::string_view profileID, std::string_view fieldID) override;

    const std::string& service() const { return m_service; }

    // The profile id in upper case, ".", the field id: "E621E1F8-….ssn".
    static std::string accountKey(std::string_view profileID, std::string_view fieldID);
    // "Keyring operation failed with status -25291."
    static Error keychainError(int status);

  private:
    std::string m_service;
    std::chrono::milliseconds m_timeout;
    std::chrono::milliseconds m_quietTime;
};

} // namespace orvane
