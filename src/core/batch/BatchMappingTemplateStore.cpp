#include "core/batch/BatchMappingTemplateStore.h"

#include <algorithm>
#include <system_error>

#include "core/common/FileIO.h"
#include "core/common/Json.h"
#include "core/common/Text.h"

namespace orvane {

namespace {

namespace fs = std::filesystem;

enum class FileState { missing, decoded, unreadable };

struct StoredTemplates {
    FileState state = FileState::missing;
    std::vector<BatchMappingTemplate> templates;
};

StoredTemplates readStored(const fs::path& path)
{
    std::error_code error;
    if (fs::symlink_status(path, error).type() == fs::file_type::not_found) {
        return {};
    }
    try {
        const Json json =
            JsonText::parse(FileIO::readFile(path, BatchMappingTemplateStore::maximumFileBytes));
        if (!json.is_array()) {
            return {FileState::unreadable, {}};
        }
        std::vector<BatchMappingTemplate> templates;
        templates.reserve(json.size());
        for (const Json& element : json) {
            templates.push_back(element.get<BatchMappingTemplate>());
        }
        return {FileState::decoded, std::move(templates)};
    } catch (const Error&) {
        return {FileState::unreadable, {}};
    } catch (const Json::exception&) {
        return {FileState::unreadable, {}};
    }
}

void writeTemplates(const fs::path& path, const std::vector<BatchMappingTemplate>& templates)
{
    FileIO::ensureFolder(path.parent_path());
    FileIO::writeAtomically(path, JsonText::write(Json(templates)));
}

} // namespace

BatchMappingTemplateStore::BatchMappingTemplateStore(const XdgFolders& folders, Clock now)
    : BatchMappingTemplateStore(defaultStorageURL(folders), std::move(now))
{
}

BatchMappingTemplateStore::BatchMappingTemplateStore(std::filesystem::path storageURL, Clock now)
    : m_storageURL(std::move(storageURL)), m_now(std::move(now))
{
}

std::filesystem::path BatchMappingTemplateStore::defaultStorageURL(const XdgFolders& folders)
{
    return folders.formsDataFolder() / folderName / fileName;
}

std::vector<BatchMappingTemplate> BatchMappingTemplateStore::loadTemplates() const
{
    return readStored(m_storageURL).templates;
}

BatchMappingTemplateWriteResult
BatchMappingTemplateStore::save(const BatchMappingTemplate& mappingTemplate) const
{
    StoredTemplates stored = readStored(m_storageURL);
    const auto now = m_now();
    BatchMappingTemplate copy = mappingTemplate;
    copy.updatedAt = now;
    auto& templates = stored.templates;
    const auto existing =
        std::find_if(templates.begin(), templates.end(),
                     [&](const BatchMappingTemplate& t) { return t.id == copy.id; });
    if (existing != templates.end()) {
        copy.createdAt = existing->createdAt;
        *existing = std::move(copy);
    } else {
        templates.push_back(std::move(copy));
    }
    std::stable_sort(templates.begin(), templates.end(),
                     [](const BatchMappingTemplate& a, const BatchMappingTemplate& b) {
                         return a.updatedAt > b.updatedAt;
                     });
    BatchMappingTemplateWriteResult result;
    FileIO::ensureFolder(m_storageURL.parent_path());
    if (stored.state == FileState::unreadable) {
        result.unreadableFileMovedTo = FileIO::moveAsideUnreadable(m_storageURL, now);
    }
    writeTemplates(m_storageURL, templates);
    return result;
}

BatchMappingTemplateWriteResult BatchMappingTemplateStore::deleteTemplate(std::string_view id) const
{
    StoredTemplates stored = readStored(m_storageURL);
    std::erase_if(stored.templates, [&](const BatchMappingTemplate& t) { return t.id == id; });
    BatchMappingTemplateWriteResult result;
    FileIO::ensureFolder(m_storageURL.parent_path());
    if (stored.state == FileState::unreadable) {
        result.unreadableFileMovedTo = FileIO::moveAsideUnreadable(m_storageURL, m_now());
    }
    writeTemplates(m_storageURL, stored.templates);
    return result;
}

std::optional<BatchMappingTemplateMatch>
BatchMappingTemplateStore::bestTemplateMatch(const std::optional<std::string>& formID,
                                             const std::optional<std::string>& sourceName) const
{
    const std::vector<BatchMappingTemplate> templates = loadTemplates();
    if (formID) {
        for (const BatchMappingTemplate& t : templates) {
            if (t.formID == formID) {
                return BatchMappingTemplateMatch{t, 95, "Matched form type"};
            }
        }
    }
    if (sourceName) {
        for (const BatchMappingTemplate& t : templates) {
            if (t.sourceName == sourceName) {
                return BatchMappingTemplateMatch{t, 88, "Matched source file"};
            }
        }
    }
    if (templates.empty()) {
        return std::nullopt;
    }
    return BatchMappingTemplateMatch{templates.front(), 70, "Most recent template"};
}

std::optional<BatchMappingTemplate>
BatchMappingTemplateStore::bestTemplate(const std::optional<std::string>& formID,
                                        const std::optional<std::string>& sourceName) const
{
    if (auto match = bestTemplateMatch(formID, sourceName)) {
        return std::move(match->mappingTemplate);
    }
    return std::nullopt;
}

std::string BatchMappingTemplateStore::templateID(const std::optional<std::string>& formID,
                                                  const std::optional<std::string>& sourceName)
{
    const std::string source = Text::lowercased(formID       ? *formID
                                                : sourceName ? *sourceName
                                                             : "mapping-template");
    std::string id;
    bool pendingDash = false;
    for (const char c : source) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            if (pendingDash && !id.empty()) {
                id.push_back('-');
            }
            pendingDash = false;
            id.push_back(c);
        } else {
            pendingDash = true;
        }
    }
    return id;
}

} // namespace orvane
