/*
 * Holds the profile list in memory and keeps it in step with one JSON file and a secure value
 * store. Plain field values travel with the list into the file, while a sensitive field is listed
 * there without its value, which is looked up by profile id and field id when asked for. A save or
 * delete touches the secure store first, then the list and selection, then the file, and last
 * tells the subscribers. Failed reads are remembered, both of the file and of secure values, so
 * that later writes do not destroy what could not be read.
 */
#include "core/profiles/FormProfileStore.h"

#include <algorithm>
#include <set>
#include <system_error>
#include <utility>

#include "core/common/Error.h"
#include "core/common/FileIO.h"
#include "core/common/Json.h"
#include "core/common/Text.h"
#include "core/common/Uuid.h"
#include "core/profiles/ProfilesFile.h"

namespace orvane {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view errorDomain = "OrvaneAIForms.FormProfileStore";
constexpr int invalidProfileIDCode = 1;
constexpr int fileTooLargeCode = 2;

// Looks at the path itself without following a symbolic link, so a dangling link counts as
// something. A status error such as a denied folder also gives a type other than not_found, so
// load() goes on to try the read and reports the failure instead of taking the list for empty.
bool somethingIsAt(const fs::path& path)
{
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found;
}

} // namespace

FormProfileStore::FormProfileStore(std::filesystem::path storageURL,
                                   SecureProfileValueStoring& secureStore, Clock now)
    : m_storageURL(std::move(storageURL)), m_secureStore(secureStore), m_now(std::move(now))
{
    load();
}

std::filesystem::path FormProfileStore::defaultStorageURL(const XdgFolders& folders)
{
    return folders.formsDataFolder() / ProfilesFile::fileName;
}

std::string FormProfileStore::defaultProfileName(FormProfileType type)
{
    return std::string(FormProfileTypes::title(type)) + " Profile";
}

// The id is not checked against the list: an unknown one is kept, and selectedProfile() then falls
// back to the first profile. Setting the same id again notifies no one.
void FormProfileStore::setSelectedProfileID(std::optional<std::string> id)
{
    if (id == m_selectedProfileID) {
        return;
    }
    m_selectedProfileID = std::move(id);
    m_subscribers.notify();
}

// The pointer leads into m_profiles, so it must not be kept across a load, save or delete, which
// can move or remove the element.
const FormProfile* FormProfileStore::selectedProfile() const
{
    if (m_profiles.empty()) {
        return nullptr;
    }
    if (m_selectedProfileID) {
        const auto found = std::find_if(m_profiles.begin(), m_profiles.end(), [&](const auto& p) {
            return p.id == *m_selectedProfileID;
        });
        if (found != m_profiles.end()) {
            return &*found;
        }
    }
    return &m_profiles.front();
}

void FormProfileStore::load()
{
    // The flag describes the latest read only, so it is cleared before each attempt and set again
    // only in the catch below.
    m_fileIsUnreadable = false;
    if (!somethingIsAt(m_storageURL)) {
        m_profiles.clear();
        m_selectedProfileID.reset();
        m_subscribers.notify();
        return;
    }
    try {
        m_profiles =
            ProfilesFile::decode(FileIO::readFile(m_storageURL, ProfilesFile::maximumBytes));
        m_selectedProfileID =
            m_profiles.empty() ? std::nullopt : std::optional<std::string>(m_profiles.front().id);
    } catch (const Error&) {
        m_profiles.clear();
        m_selectedProfileID.reset();
        m_statusMessage = couldNotLoadMessage;
        m_fileIsUnreadable = true;
    }
    m_subscribers.notify();
}

FormProfileValueSet FormProfileStore::valueSet(const FormProfile& profile) const
{
    return readValues(profile).values;
}

// Each sensitive field ends in one of three ways: a failed lookup records its id, a found value is
// returned, and a value that is simply absent leaves no trace in either set.
FormProfileStore::ValueRead FormProfileStore::readValues(const FormProfile& profile) const
{
    ValueRead read;
    for (const auto& field : profile.fields) {
        if (field.isSensitive) {
            auto found = m_secureStore.lookup(profile.id, field.id);
            if (found.failed) {
                read.unreadableFieldIDs.insert(field.id);
            } else if (found.value) {
                read.values.values[field.id] = std::move(*found.value);
            }
        } else if (field.value) {
            read.values.values[field.id] = *field.value;
        }
    }
    // A later successful read clears what an earlier one could not read.
    if (read.unreadableFieldIDs.empty()) {
        m_unreadableValues.erase(profile.id);
    } else {
        m_unreadableValues[profile.id] = read.unreadableFieldIDs;
    }
    return read;
}

FormProfile FormProfileStore::saveProfile(std::string_view name, FormProfileType type,
                                          const std::vector<FormProfileFieldValue>& drafts,
                                          const std::optional<std::string>& replacing)
{
    const std::string trimmedName = Text::trimmedOfWhiteSpaceAndLineBreaks(name);
    std::string profileID;
    if (replacing) {
        const auto parsed = Uuid::parse(*replacing);
        if (!parsed) {
            throw Error(std::string(errorDomain), invalidProfileIDCode,
                        "The profile id \"" + *replacing + "\" is not a valid identifier.");
        }
        profileID = *parsed;
    } else {
        profileID = Uuid::generate();
    }
    // Stays at end() for a new profile, and also for a valid `replacing` id that is not in the
    // list; that one is then appended under the given id with a fresh creation date. The iterator
    // stays usable because m_profiles is not changed before the assignment or push_back below.
    const auto existing = std::find_if(m_profiles.begin(), m_profiles.end(),
                                       [&](const auto& p) { return p.id == profileID; });
    // Read once, so the profile and its saved fields carry the same time.
    const auto now = m_now();

    std::vector<FormProfileFieldValue> fields;
    fields.reserve(drafts.size());
    for (const auto& draft : drafts) {
        if (!draft.value) {
            continue;
        }
        std::string trimmedValue = Text::trimmedOfWhiteSpaceAndLineBreaks(*draft.value);
        if (trimmedValue.empty()) {
            continue;
        }
        FormProfileFieldValue saved = draft;
        saved.updatedAt = now;
        if (draft.isSensitive) {
            // A failure here ends the save before anything in memory or on disk changes.
            m_secureStore.save(trimmedValue, profileID, draft.id);
            saved.value.reset();
        }
        fields.push_back(std::move(saved));
    }

    // Settles the old sensitive fields. Say the old profile had a, b and c, and the drafts give a
    // as sensitive, b as plain and c blank: a is skipped because its new value was just stored, b
    // is deleted from the secure store because its value now lives in the list, and c is deleted
    // unless its last read failed.
    if (existing != m_profiles.end()) {
        std::set<std::string> given;
        std::set<std::string> stillSensitive;
        for (const auto& field : fields) {
            given.insert(field.id);
            if (field.isSensitive) {
                stillSensitive.insert(field.id);
            }
        }
        const auto unreadable = m_unreadableValues.find(profileID);
        for (const auto& field : existing->fields) {
            if (!field.isSensitive || stillSensitive.contains(field.id)) {
                continue;
            }
            // A value never read is not known to be cleared: it stays saved as it was.
            if (!given.contains(field.id) && unreadable != m_unreadableValues.end() &&
                unreadable->second.contains(field.id)) {
                fields.push_back(field);
                continue;
            }
            m_secureStore.deleteValue(profileID, field.id);
        }
    }

    // Fields with equal labels keep their draft order, with carried-over fields after them.
    std::stable_sort(fields.begin(), fields.end(),
                     [](const auto& a, const auto& b) { return Text::less(a.label, b.label); });

    FormProfile profile;
    profile.id = profileID;
    profile.name = trimmedName.empty() ? defaultProfileName(type) : trimmedName;
    profile.type = type;
    profile.fields = std::move(fields);
    profile.createdAt = existing != m_profiles.end() ? existing->createdAt : now;
    profile.updatedAt = now;

    if (existing != m_profiles.end()) {
        *existing = profile;
    } else {
        m_profiles.push_back(profile);
    }
    m_selectedProfileID = profile.id;

    try {
        persist();
    } catch (const Error&) {
        // The list has already changed, so subscribers must hear of it even though the save is
        // reported as failed.
        m_subscribers.notify();
        throw;
    }
    m_statusMessage = withMovedAsideNote("Saved " + profile.name + ".");
    m_subscribers.notify();
    return profile;
}

void FormProfileStore::deleteProfile(std::string_view id)
{
    const auto parsed = Uuid::parse(id);
    if (!parsed) {
        return;
    }
    const auto found = std::find_if(m_profiles.begin(), m_profiles.end(),
                                    [&](const auto& p) { return p.id == *parsed; });
    if (found == m_profiles.end()) {
        return;
    }
    // A copy, because the erase below invalidates `found` while the id and name are still needed.
    const FormProfile deleted = *found;
    for (const auto& field : deleted.fields) {
        if (field.isSensitive) {
            m_secureStore.deleteValue(deleted.id, field.id);
        }
    }
    std::erase_if(m_profiles, [&](const auto& p) { return p.id == deleted.id; });
    // The selection moves to the first remaining profile, whichever one was selected before.
    m_selectedProfileID =
        m_profiles.empty() ? std::nullopt : std::optional<std::string>(m_profiles.front().id);

    try {
        persist();
    } catch (const Error&) {
        m_subscribers.notify();
        throw;
    }
    m_statusMessage = withMovedAsideNote("Deleted " + deleted.name + ".");
    m_subscribers.notify();
}

Subscription FormProfileStore::subscribe(SubscriberList::Observer observer)
{
    return m_subscribers.subscribe(std::move(observer));
}

void FormProfileStore::persist()
{
    // Encoded first, so an encoding failure leaves the file as it was.
    const std::string bytes = ProfilesFile::encode(m_profiles);
    // A file past the read cap would be refused at the next start.
    if (bytes.size() > ProfilesFile::maximumBytes) {
        throw Error(std::string(errorDomain), fileTooLargeCode,
                    "The profiles were not saved: the profiles file would be larger than " +
                        std::to_string(ProfilesFile::maximumBytes / (1024 * 1024)) +
                        " MB, which could not be read again.");
    }
    FileIO::ensureFolder(m_storageURL.parent_path(), FileIO::privateFolderMode);
    // Checked again because the file may have gone since load(), leaving nothing to move.
    if (m_fileIsUnreadable && somethingIsAt(m_storageURL)) {
        m_movedAsideTo = FileIO::moveAsideUnreadable(m_storageURL, m_now());
    }
    // Cleared before the write: if the write fails, the old file is already aside and a retry must
    // not treat a later file as unreadable.
    m_fileIsUnreadable = false;
    FileIO::writeAtomically(m_storageURL, bytes, FileIO::privateFileMode);
}

// Called only after persist() succeeds. If a write fails after the move, the path stays pending,
// so the next successful save or delete mentions it, once.
std::string FormProfileStore::withMovedAsideNote(std::string sentence)
{
    if (m_movedAsideTo) {
        sentence += " The profiles file that could not be read was kept as \"" +
                    m_movedAsideTo->filename().string() + "\".";
        m_movedAsideTo.reset();
    }
    return sentence;
}

} // namespace orvane
