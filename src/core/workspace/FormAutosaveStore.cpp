#include "core/workspace/FormAutosaveStore.h"

#include "core/common/Error.h"
#include "core/common/FileIO.h"
#include "core/common/Hashing.h"
#include "core/common/Regex.h"
#include "core/common/Text.h"
#include "core/profiles/KeychainProfileValueStore.h"
#include "core/workspace/detail/CachedSecretValues.h"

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

struct KeyringReference {
    std::string snapshotID;
    std::string fieldID;
};

// The keyring items a snapshot file names; none for a file that cannot be read.
std::vector<KeyringReference> keyringReferences(const fs::path& file)
{
    std::vector<KeyringReference> references;
    try {
        const Json json =
            JsonText::parse(FileIO::readFile(file, FormAutosaveStore::maximumFileBytes));
        const auto id = json.is_object() ? json.find("id") : json.end();
        const auto values = json.is_object() ? json.find("fieldValues") : json.end();
        if (id == json.end() || !id->is_string() || values == json.end() || !values->is_array()) {
            return {};
        }
        for (const auto& value : *values) {
            const auto marker = value.is_object() ? value.find(valueInKeyringKey) : value.end();
            const auto fieldID = value.is_object() ? value.find("fieldID") : value.end();
            if (marker != value.end() && *marker == true && fieldID != value.end() &&
                fieldID->is_string()) {
                references.push_back({id->get<std::string>(), fieldID->get<std::string>()});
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

FormAutosaveStore FormAutosaveStore::standard(const XdgFolders& folders)
{
    return FormAutosaveStore(
        defaultStorageDirectory(folders), std::make_shared<DefaultFormFileAccessAdapter>(),
        std::make_shared<workspace::detail::CachedSecretValues>(
            std::make_shared<KeychainProfileValueStore>(
                std::string(keyringService), KeychainProfileValueStore::defaultTimeout)));
}

fs::path FormAutosaveStore::defaultStorageDirectory(const XdgFolders& folders)
{
    return folders.formsDataFolder() / folderName;
}

std::string FormAutosaveStore::sanitize(std::string_view name)
{
    std::string text = separatorPattern().replaceAll(name, "-");
    text = whitespacePattern().replaceAll(text, "-");
    const auto isTrimmed = [](char c) { return c == '.' || c == ' ' || c == '-'; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isTrimmed(text[begin])) {
        ++begin;
    }
    while (end > begin && isTrimmed(text[end - 1])) {
        --end;
    }
    text = text.substr(begin, end - begin);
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
        if (auto values = json.find("fieldValues"); values != json.end() && values->is_array()) {
            Json kept = Json::array();
            for (auto& value : *values) {
                const auto marker = value.is_object() ? value.find(valueInKeyringKey) : value.end();
                if (!value.is_object() || marker == value.end() || *marker != true) {
                    kept.push_back(std::move(value));
                    continue;
                }
                const auto fieldID = Decoding::required<std::string>(value, "fieldID");
                if (auto secret = m_secrets->load(id, fieldID)) {
                    value["value"] = std::move(*secret);
                    kept.push_back(std::move(value));
                }
            }
            *values = std::move(kept);
        }
        return {json.get<FormWorkspaceSnapshot>(), false};
    } catch (const Error&) {
        return {std::nullopt, true};
    } catch (const Json::exception&) {
        return {std::nullopt, true};
    }
}

std::optional<FormWorkspaceSnapshot>
FormAutosaveStore::loadSnapshot(const fs::path& sourceURL) const
{
    return readSnapshot(sourceURL).snapshot;
}

FormAutosaveSaveResult FormAutosaveStore::save(const FormWorkspaceSnapshot& snapshot,
                                               const fs::path& sourceURL,
                                               const std::set<std::string>& sensitiveFieldIDs,
                                               bool existingFileIsUnreadable) const
{
    Json json = snapshot;
    // Secrets first: a file is never written that names a value the keyring does not hold.
    for (auto& value : json["fieldValues"]) {
        const auto fieldID = value["fieldID"].get<std::string>();
        if (!sensitiveFieldIDs.contains(fieldID)) {
            continue;
        }
        const auto text = value["value"].get<std::string>();
        if (text.empty()) {
            // An empty value reveals nothing and stays in the file; an item left behind by a
            // failed removal is never read, since the file names no keyring value for it.
            m_secrets->deleteValue(snapshot.id, fieldID);
            continue;
        }
        m_secrets->save(text, snapshot.id, fieldID);
        value.erase("value");
        value[valueInKeyringKey] = true;
    }
    const std::string bytes = JsonText::write(json);

    FileIO::ensureFolder(m_storageDirectory);
    FormAutosaveSaveResult result;
    const fs::path file = snapshotURL(sourceURL);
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
            m_secrets->deleteValue(reference.snapshotID, reference.fieldID);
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
        m_secrets->deleteValue(reference.snapshotID, reference.fieldID);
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
