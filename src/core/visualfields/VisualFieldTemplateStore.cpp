#include "core/visualfields/VisualFieldTemplateStore.h"

#include "core/common/Error.h"
#include "core/common/FileIO.h"
#include "core/common/Json.h"
#include "core/common/Regex.h"
#include "core/common/Text.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace orvane {

namespace {

namespace fs = std::filesystem;

enum class FileState { missing, decoded, unreadable };

struct StoredTemplates {
    FileState state = FileState::missing;
    std::vector<VisualFieldTemplate> templates;
};

StoredTemplates readStored(const fs::path& path)
{
    std::error_code error;
    const auto status = fs::symlink_status(path, error);
    if (status.type() == fs::file_type::not_found) {
        return {};
    }
    try {
        const Json json =
            JsonText::parse(FileIO::readFile(path, VisualFieldTemplateStore::maximumFileBytes));
        if (!json.is_array()) {
            return {FileState::unreadable, {}};
        }
        std::vector<VisualFieldTemplate> templates;
        templates.reserve(json.size());
        for (const Json& element : json) {
            templates.push_back(element.get<VisualFieldTemplate>());
        }
        return {FileState::decoded, std::move(templates)};
    } catch (const Error&) {
        return {FileState::unreadable, {}};
    } catch (const Json::exception&) {
        return {FileState::unreadable, {}};
    }
}

} // namespace

VisualFieldTemplateStore::VisualFieldTemplateStore(const XdgFolders& folders, Clock now)
    : VisualFieldTemplateStore(defaultStorageURL(folders), std::move(now))
{
}

VisualFieldTemplateStore::VisualFieldTemplateStore(std::filesystem::path storageURL, Clock now)
    : m_storageURL(std::move(storageURL)), m_now(std::move(now))
{
}

std::filesystem::path VisualFieldTemplateStore::defaultStorageURL(const XdgFolders& folders)
{
    return folders.formsDataFolder() / folderName / fileName;
}

std::vector<VisualFieldTemplate> VisualFieldTemplateStore::loadTemplates() const
{
    return readStored(m_storageURL).templates;
}

VisualFieldTemplateSaveResult
VisualFieldTemplateStore::save(const VisualFieldTemplate& layout) const
{
    StoredTemplates stored = readStored(m_storageURL);
    std::vector<VisualFieldTemplate>& templates = stored.templates;

    VisualFieldTemplate kept = layout;
    for (auto& field : kept.fields) {
        field.value.clear();
    }
    const auto existing = std::find_if(templates.begin(), templates.end(),
                                       [&](const auto& t) { return Text::equal(t.id, kept.id); });
    if (existing != templates.end()) {
        *existing = std::move(kept);
    } else {
        templates.push_back(std::move(kept));
    }

    // Encoded before anything on disk changes, so an encoding failure leaves the file as it was.
    const std::string bytes = JsonText::write(Json(templates));
    FileIO::ensureFolder(m_storageURL.parent_path(), FileIO::privateFolderMode);

    VisualFieldTemplateSaveResult result;
    if (stored.state == FileState::unreadable) {
        result.unreadableFileMovedTo = FileIO::moveAsideUnreadable(m_storageURL, m_now());
    }
    FileIO::writeAtomically(m_storageURL, bytes, FileIO::privateFileMode);
    return result;
}

std::optional<VisualFieldTemplateMatch>
VisualFieldTemplateStore::bestTemplateMatch(std::string_view sourceFileName,
                                            const std::optional<std::string>& formID) const
{
    std::vector<VisualFieldTemplate> reusable = loadTemplates();
    std::erase_if(reusable, [](const auto& t) { return !isReusableTemplate(t); });

    if (formID) {
        for (const auto& candidate : reusable) {
            if (candidate.formID && Text::equal(*candidate.formID, *formID)) {
                return VisualFieldTemplateMatch{candidate, formIDMatchScore,
                                                VisualFieldTemplateMatchReason::formID};
            }
        }
    }
    for (const auto& candidate : reusable) {
        if (Text::equal(candidate.sourceFileName, sourceFileName)) {
            return VisualFieldTemplateMatch{candidate, fileNameMatchScore,
                                            VisualFieldTemplateMatchReason::fileName};
        }
    }
    return std::nullopt;
}

std::optional<VisualFieldTemplate>
VisualFieldTemplateStore::bestTemplate(std::string_view sourceFileName,
                                       const std::optional<std::string>& formID) const
{
    auto match = bestTemplateMatch(sourceFileName, formID);
    if (!match) {
        return std::nullopt;
    }
    return std::move(match->templateValue);
}

std::string VisualFieldTemplateStore::templateID(std::string_view sourceFileName,
                                                 const std::optional<std::string>& formID)
{
    static const Regex otherCharacters("[^a-z0-9]+");
    const std::string slug = otherCharacters.replaceAll(
        Text::lowercased(formID ? std::string_view(*formID) : sourceFileName), "-");
    const auto first = slug.find_first_not_of('-');
    if (first == std::string::npos) {
        return "";
    }
    return slug.substr(first, slug.find_last_not_of('-') - first + 1);
}

bool VisualFieldTemplateStore::isReusableTemplate(const VisualFieldTemplate& layout)
{
    return !layout.fields.empty() &&
           std::all_of(layout.fields.begin(), layout.fields.end(), [](const auto& field) {
               return field.isConfirmed && field.source != VisualFormFieldSource::ocr;
           });
}

} // namespace orvane
