#include "core/workspace/FormAutosaveStore.h"

#include "core/common/Error.h"
#include "core/common/FileIO.h"
#include "core/common/Hashing.h"
#include "core/common/Regex.h"
#include "core/common/Text.h"
#include "core/exchange/FormFieldDataExporter.h"
#include "core/profiles/KeychainProfileValueStore.h"
#include "core/workspace/detail/CachedSecretValues.h"

#include <array>
#include <cstdio>
#include <system_error>
#include <utility>

namespace orvane {

namespace {

namespace fs = std::filesystem;

// Marks a value object whose value lives in the secret store; such an object has no "value".
constexpr std::string_view valueInKeyringKey = "valueInKeyring";
constexpr std::string_view errorDomain = "OrvaneAIForms.FormAutosaveStore";

[[noreturn]] void throwFileFailure(const fs::path& path, const std::error_code& error)
{
    throw Error(std::string(errorDomain), error.value(),
                "The autosave file “" + path.filename().string() +
                    "” could not be written: " + error.message() + ".");
}

// A Visual Fields value is kept under its field's id with this prefix, apart from the ids of the
// form's own fields.
constexpr std::string_view visualItemPrefix = "visual.";

// The two lists whose entries may keep their value in the keyring: the list's key, the key of
// an entry's id, and the prefix of its keyring item.
struct ValueList {
    std::string_view key;
    std::string_view idKey;
    std::string_view itemPrefix;
};
constexpr std::array<ValueList, 2> valueLists = {{
    {"fieldValues", "fieldID", ""},
    {"visualFields", "id", visualItemPrefix},
}};

// The keyring item of an entry that has its value there; none for any other entry.
std::optional<std::string> keyringItem(const Json& entry, const ValueList& list)
{
    if (!entry.is_object()) {
        return std::nullopt;
    }
    const auto marker = entry.find(valueInKeyringKey);
    const auto id = entry.find(list.idKey);
    if (marker == entry.end() || *marker != true || id == entry.end() || !id->is_string()) {
        return std::nullopt;
    }
    return std::string(list.itemPrefix) + id->get<std::string>();
}

struct KeyringReference {
    std::string snapshotID;
    std::string itemID;
};

// The keyring items a snapshot file names; none for a file that cannot be read.
std::vector<KeyringReference> keyringReferences(const fs::path& file)
{
    std::vector<KeyringReference> references;
    try {
        const Json json =
            JsonText::parse(FileIO::readFile(file, FormAutosaveStore::maximumFileBytes));
        const auto id = json.is_object() ? json.find("id") : json.end();
        if (id == json.end() || !id->is_string()) {
            return {};
        }
        for (const auto& list : valueLists) {
            const auto entries = json.find(list.key);
            if (entries == json.end() || !entries->is_array()) {
                continue;
            }
            for (const auto& entry : *entries) {
                if (auto item = keyringItem(entry, list)) {
                    references.push_back({id->get<std::string>(), std::move(*item)});
                }
            }
        }
    } catch (const Error&) {
        return {};
    } catch (const Json::exception&) {
        return {};
    }
    return references;
}

const Regex& separatorPattern()
{
    static const Regex pattern("[/\\\\?%*|\"<>:\\p{Cc}\\p{Cf}]");
    return pattern;
}

const Regex& whitespacePattern()
{
    static const Regex pattern("\\s+");
    return pattern;
}

} // namespace

FormAutosaveStore::FormAutosaveStore(
    fs::path storageDirectory, std::shared_ptr<const FormFileAccessAdapting> fileAccessAdapter,
    std::shared_ptr<SecureProfileValueStoring> secrets, Clock now)
    : m_storageDirectory(std::move(storageDirectory)),
      m_fileAccessAdapter(std::move(fileAccessAdapter)), m_secrets(std::move(secrets)),
      m_now(std::move(now))
{
}

FormAutosaveStore FormAutosaveStore::standard(const XdgFolders& folders, std::string_view folder)
{
    return FormAutosaveStore(
        defaultStorageDirectory(folders, folder), std::make_shared<DefaultFormFileAccessAdapter>(),
        std::make_shared<workspace::detail::CachedSecretValues>(
            std::make_shared<KeychainProfileValueStore>(
                std::string(keyringService), KeychainProfileValueStore::defaultTimeout)));
}

fs::path FormAutosaveStore::defaultStorageDirectory(const XdgFolders& folders,
                                                    std::string_view folder)
{
    return folders.formsDataFolder() / folder;
}

std::string FormAutosaveStore::sanitize(std::string_view name)
{
    std::string text = separatorPattern().replaceAll(name, "-");
    text = whitespacePattern().replaceAll(text, "-");
    text = Text::trimmedOfDotsSpacesAndHyphens(text);
    if (text.empty()) {
        return "form";
    }
    return Text::prefixGraphemes(text, 72);
}

std::string FormAutosaveStore::snapshotFileName(const fs::path& sourceURL)
{
    const std::string path = standardizedSourcePath(sourceURL).string();
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx",
                  static_cast<unsigned long long>(Hashing::fnv1a64(path)));
    return std::string(hash) + "-" + sanitize(sourceURL.stem().string()) + ".json";
}

fs::path FormAutosaveStore::snapshotURL(const fs::path& sourceURL) const
{
    return m_storageDirectory / snapshotFileName(sourceURL);
}

FormAutosaveReadResult FormAutosaveStore::readSnapshot(const fs::path& sourceURL) const
{
    const fs::path file = snapshotURL(sourceURL);
    std::error_code error;
    if (fs::symlink_status(file, error).type() == fs::file_type::not_found) {
        return {};
    }
    try {
        Json json = JsonText::parse(FileIO::readFile(file, maximumFileBytes));
        Decoding::object(json, "an autosave snapshot");
        const auto id = Decoding::required<std::string>(json, "id");
        std::set<std::string> unreadable;
        for (const auto& list : valueLists) {
            const auto entries = json.find(list.key);
            if (entries == json.end() || !entries->is_array()) {
                continue;
            }
            Json kept = Json::array();
            for (auto& entry : *entries) {
                const auto item = keyringItem(entry, list);
                if (!item) {
                    kept.push_back(std::move(entry));
                    continue;
                }
                auto secret = m_secrets->lookup(id, *item);
                if (secret.failed) {
                    unreadable.insert(*item);
                }
                entry.erase(valueInKeyringKey);
                // A field value without its secret is left out (the field keeps what the file
                // holds); a Visual Field stays, empty.
                if (secret.value || list.key == "visualFields") {
                    entry["value"] = std::move(secret.value).value_or("");
                    kept.push_back(std::move(entry));
                }
            }
            *entries = std::move(kept);
        }
        return {json.get<FormWorkspaceSnapshot>(), false, std::move(unreadable)};
    } catch (const Error&) {
        return {std::nullopt, true, {}};
    } catch (const Json::exception&) {
        return {std::nullopt, true, {}};
    }
}

std::optional<FormWorkspaceSnapshot>
FormAutosaveStore::loadSnapshot(const fs::path& sourceURL) const
{
    return readSnapshot(sourceURL).snapshot;
}

FormAutosaveSaveResult
FormAutosaveStore::save(const FormWorkspaceSnapshot& snapshot, const fs::path& sourceURL,
                        const std::set<std::string>& sensitiveFieldIDs,
                        bool existingFileIsUnreadable,
                        const std::set<std::string>& unreadableKeyringItems) const
{
    Json json = snapshot;
    FormAutosaveSaveResult result;
    const fs::path file = snapshotURL(sourceURL);
    // The items the file on disk already names for this series, read at the first refusal only.
    std::optional<std::set<std::string>> itemsInFile;
    const auto isNamedByFile = [&](const std::string& item) {
        if (!itemsInFile) {
            itemsInFile.emplace();
            for (auto& reference : keyringReferences(file)) {
                if (reference.snapshotID == snapshot.id) {
                    itemsInFile->insert(std::move(reference.itemID));
                }
            }
        }
        return itemsInFile->contains(item);
    };
    // Secrets first: a file is never written that names a value the keyring does not hold.
    // Returns whether the entry stays in the file.
    const auto moveToKeyring = [&](Json& entry, const std::string& item) {
        const auto text = entry["value"].get<std::string>();
        if (text.empty() && unreadableKeyringItems.contains(item)) {
            // Not read at load, so not known to be empty: the item stays as it is.
            entry.erase("value");
            entry[valueInKeyringKey] = true;
            return true;
        }
        if (text.empty()) {
            // An empty value reveals nothing and stays in the file; an item left behind by a
            // failed removal is never read, since the file names no keyring value for it, and
            // its removal is tried again at the next save.
            m_secrets->deleteValue(snapshot.id, item);
            return true;
        }
        try {
            m_secrets->save(text, snapshot.id, item);
        } catch (const Error&) {
            // Without a keyring the rest of the work is still saved. An item saved before keeps
            // its value and the file keeps naming it (dropping the entry would lose that value);
            // the new value is tried again at the next save.
            if (isNamedByFile(item)) {
                result.sensitiveValuesKeptInKeyring = true;
                entry.erase("value");
                entry[valueInKeyringKey] = true;
                return true;
            }
            result.sensitiveValuesLeftOut = true;
            return false;
        }
        entry.erase("value");
        entry[valueInKeyringKey] = true;
        return true;
    };
    Json& values = json["fieldValues"];
    for (auto entry = values.begin(); entry != values.end();) {
        const auto fieldID = (*entry)["fieldID"].get<std::string>();
        if (sensitiveFieldIDs.contains(fieldID) && !moveToKeyring(*entry, fieldID)) {
            entry = values.erase(entry);
        } else {
            ++entry;
        }
    }
    if (auto visual = json.find("visualFields"); visual != json.end() && visual->is_array()) {
        for (auto& entry : *visual) {
            if (FormFieldDataExporter::hasSensitiveLabel(entry["label"].get<std::string>()) &&
                !moveToKeyring(entry,
                               std::string(visualItemPrefix) + entry["id"].get<std::string>())) {
                entry["value"] = "";
            }
        }
    }
    const std::string bytes = JsonText::write(json);

    FileIO::ensureFolder(m_storageDirectory);
    std::error_code error;
    if (existingFileIsUnreadable &&
        fs::symlink_status(file, error).type() != fs::file_type::not_found) {
        result.unreadableFileMovedTo = FileIO::moveAsideUnreadable(file, m_now());
    }
    // A new series replacing another one's file (work saved on an earlier file at this path)
    // takes the other series' keyring items along, which nothing would read again.
    std::vector<KeyringReference> replaced;
    if (snapshot.revision == 1 && !result.unreadableFileMovedTo) {
        replaced = keyringReferences(file);
    }
    // Written at every keystroke: a crash may bring back the previous snapshot, never a torn one.
    FileIO::writeAtomically(file, bytes, FileIO::privateFileMode, FileIO::FolderSync::skip);
    for (const auto& reference : replaced) {
        if (reference.snapshotID != snapshot.id) {
            m_secrets->deleteValue(reference.snapshotID, reference.itemID);
        }
    }
    return result;
}

void FormAutosaveStore::deleteSnapshot(const fs::path& sourceURL) const
{
    const fs::path file = snapshotURL(sourceURL);
    std::error_code error;
    if (fs::symlink_status(file, error).type() == fs::file_type::not_found) {
        return;
    }
    for (const auto& reference : keyringReferences(file)) {
        m_secrets->deleteValue(reference.snapshotID, reference.itemID);
    }
    if (!fs::remove(file, error) && error) {
        throwFileFailure(file, error);
    }
}

std::optional<fs::path>
FormAutosaveStore::resolvedSourceURL(const FormWorkspaceSnapshot& snapshot) const
{
    if (snapshot.sourceURLBookmark && m_fileAccessAdapter) {
        if (auto resolved = m_fileAccessAdapter->resolvedURL(*snapshot.sourceURLBookmark)) {
            return resolved;
        }
    }
    if (snapshot.sourcePathFallback) {
        std::error_code error;
        const fs::path fallback(*snapshot.sourcePathFallback);
        if (fs::exists(fallback, error)) {
            return fallback;
        }
    }
    return std::nullopt;
}

std::unique_ptr<FormFileAccessScope>
FormAutosaveStore::scopedSourceAccess(const FormWorkspaceSnapshot& snapshot) const
{
    const auto source = resolvedSourceURL(snapshot);
    if (!source) {
        return nullptr;
    }
    return std::make_unique<FormFileAccessScope>(*source);
}

} // namespace orvane
