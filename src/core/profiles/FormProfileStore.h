#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/Clock.h"
#include "core/common/Paths.h"
#include "core/common/Subscription.h"
#include "core/profiles/FormProfile.h"
#include "core/profiles/SecureProfileValueStoring.h"

namespace orvane {

// The saved profiles while the program runs: reads the profiles file once when made, rewrites
// the whole file after each save and delete, keeps sensitive values in the secure store only, and
// notifies its subscribers after each change. Lives on the GUI thread; file and keyring work is
// synchronous there.
class FormProfileStore {
  public:
    static constexpr std::string_view storedLocallyMessage = "Profiles are stored locally.";
    static constexpr std::string_view couldNotLoadMessage = "Profiles could not be loaded.";

    // The secure store must outlive this store (the window owns both).
    FormProfileStore(std::filesystem::path storageURL, SecureProfileValueStoring& secureStore,
                     Clock now = std::chrono::system_clock::now);
    FormProfileStore(const FormProfileStore&) = delete;
    FormProfileStore& operator=(const FormProfileStore&) = delete;

    // <data home>/Orvane AI Forms/profiles.json; no folder is created here.
    static std::filesystem::path defaultStorageURL(const XdgFolders& folders);
    // "Personal Profile", "Business Profile", …
    static std::string defaultProfileName(FormProfileType type);

    const std::vector<FormProfile>& profiles() const { return m_profiles; }
    const std::optional<std::string>& selectedProfileID() const { return m_selectedProfileID; }
    void setSelectedProfileID(std::optional<std::string> id);
    const std::string& statusMessage() const { return m_statusMessage; }
    const std::filesystem::path& storageURL() const { return m_storageURL; }

    // The profile with the selected id, else the first; none only for an empty list.
    const FormProfile* selectedProfile() const;

    // Reads the file again. A missing file gives no profiles and keeps the status; a file that
    // cannot be read or decoded gives no profiles and "Profiles could not be loaded.", and stays
    // untouched until the next save or delete moves it aside.
    void load();

    // Sensitive values come from the secure store; one it does not hold is left out.
    FormProfileValueSet valueSet(const FormProfile& profile) const;

    struct ValueRead {
        FormProfileValueSet values;
        // Sensitive fields the secure store could not be asked for (locked, refused, no answer):
        // left out of `values`, not known to be empty.
        std::set<std::string> unreadableFieldIDs;
    };
    // valueSet, telling an unreadable value from a missing one. The store remembers what it could
    // not read, so a later save of the profile without those values keeps them as they are.
    ValueRead readValues(const FormProfile& profile) const;

    // Saves drafts as a profile: blank drafts are dropped, sensitive ones go to the secure store
    // trimmed, the rest keep their text. A sensitive field of the replaced profile whose value
    // could not be read and that no draft gives a value keeps its saved value. `replacing` (a UUID)
    // keeps that profile's place and creation date. Throws orvane::Error: a secure-store failure
    // leaves profiles, selection, status and file unchanged; a file failure leaves the new list in
    // memory and the old file.
    FormProfile saveProfile(std::string_view name, FormProfileType type,
                            const std::vector<FormProfileFieldValue>& drafts,
                            const std::optional<std::string>& replacing = std::nullopt);

    // Removes every profile with the id and its secure values; an unknown id changes nothing.
    // Throws orvane::Error when the file cannot be written (the list in memory has changed).
    void deleteProfile(std::string_view id);

    [[nodiscard]] Subscription subscribe(SubscriberList::Observer observer);

  private:
    void persist();
    std::string withMovedAsideNote(std::string sentence);

    std::filesystem::path m_storageURL;
    SecureProfileValueStoring& m_secureStore;
    Clock m_now;
    std::vector<FormProfile> m_profiles;
    std::optional<std::string> m_selectedProfileID;
    std::string m_statusMessage{storedLocallyMessage};
    // Set while the file on disk could not be decoded: it is moved aside before the next write.
    bool m_fileIsUnreadable = false;
    std::optional<std::filesystem::path> m_movedAsideTo;
    // Profile id to its sensitive fields whose last lookup failed.
    mutable std::map<std::string, std::set<std::string>> m_unreadableValues;
    SubscriberList m_subscribers;
};

} // namespace orvane
