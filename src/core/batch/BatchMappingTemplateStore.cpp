/*
 * Keeps saved column mappings as one JSON list on disk and picks the one that suits a form or a
 * source file best. Loads, writes and lookups each read the list anew, so the object itself holds
 * just a path and a clock. Writers change the list in memory and hand it back whole, along with
 * the state the read returned. Lookups lean on the newest-first order that saving leaves behind,
 * so the first hit is also the latest.
 */
#include "core/batch/BatchMappingTemplateStore.h"

#include <algorithm>

#include "core/common/StoredJsonList.h"
#include "core/common/Text.h"

namespace orvane {

namespace {

using Stored = StoredJsonList::Contents<BatchMappingTemplate>;

Stored readStored(const std::filesystem::path& path)
{
    return StoredJsonList::read<BatchMappingTemplate>(path,
                                                      BatchMappingTemplateStore::maximumFileBytes);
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
    return readStored(m_storageURL).records;
}

BatchMappingTemplateWriteResult
BatchMappingTemplateStore::save(const BatchMappingTemplate& mappingTemplate) const
{
    // The state that comes with the records must reach the write at the end, whose result names
    // where an unreadable file was moved.
    Stored stored = readStored(m_storageURL);
    const auto now = m_now();
    BatchMappingTemplate copy = mappingTemplate;
    copy.updatedAt = now;
    auto& templates = stored.records;
    const auto existing =
        std::find_if(templates.begin(), templates.end(),
                     [&](const BatchMappingTemplate& t) { return t.id == copy.id; });
    if (existing != templates.end()) {
        // An update takes its creation time from the stored record, whatever the caller passed; a
        // new template keeps the caller's own createdAt.
        copy.createdAt = existing->createdAt;
        *existing = std::move(copy);
    } else {
        templates.push_back(std::move(copy));
    }
    // The lookups take the first hit, so the order is restored before writing. The sort is stable:
    // templates with equal times stay in their former order.
    std::stable_sort(templates.begin(), templates.end(),
                     [](const BatchMappingTemplate& a, const BatchMappingTemplate& b) {
                         return a.updatedAt > b.updatedAt;
                     });
    return {StoredJsonList::write(m_storageURL, templates, stored.state, now)};
}

BatchMappingTemplateWriteResult BatchMappingTemplateStore::deleteTemplate(std::string_view id) const
{
    Stored stored = readStored(m_storageURL);
    // An id that no template has removes nothing, yet the list is still written back.
    std::erase_if(stored.records, [&](const BatchMappingTemplate& t) { return t.id == id; });
    return {StoredJsonList::write(m_storageURL, stored.records, stored.state, m_now())};
}

std::optional<BatchMappingTemplateMatch>
BatchMappingTemplateStore::bestTemplateMatch(const std::optional<std::string>& formID,
                                             const std::optional<std::string>& sourceName) const
{
    const std::vector<BatchMappingTemplate> templates = loadTemplates();
    // The form is tried on the whole list before the source name, so an older template of the same
    // form beats a newer one of the same file.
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
            // A dash is written only once the id has begun and another kept character follows,
            // which collapses runs and drops dashes at both ends: "W-9 (2024)" becomes "w-9-2024".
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
