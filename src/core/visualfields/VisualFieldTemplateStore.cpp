/*
 * Keeps form layouts in a JSON file and picks one for a newly opened document. Each lookup or save
 * starts from a fresh read through readStored; save edits that list and writes it back whole,
 * while matching first drops what isReusableTemplate rejects. Saves must not overlap, since the
 * later write would discard the other's change.
 */
#include "core/visualfields/VisualFieldTemplateStore.h"

#include "core/common/Regex.h"
#include "core/common/StoredJsonList.h"
#include "core/common/Text.h"

#include <algorithm>
#include <utility>

namespace orvane {

namespace {

StoredJsonList::Contents<VisualFieldTemplate> readStored(const std::filesystem::path& path)
{
    return StoredJsonList::read<VisualFieldTemplate>(path,
                                                     VisualFieldTemplateStore::maximumFileBytes);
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
    return readStored(m_storageURL).records;
}

VisualFieldTemplateSaveResult
VisualFieldTemplateStore::save(const VisualFieldTemplate& layout) const
{
    auto stored = readStored(m_storageURL);
    std::vector<VisualFieldTemplate>& templates = stored.records;

    VisualFieldTemplate kept = layout;
    // Values are cleared on the copy before either branch below, so what was typed into a form is
    // not stored and the caller's layout stays as it was.
    for (auto& field : kept.fields) {
        field.value.clear();
    }
    // A match is overwritten whole, createdAt included, so a caller wanting the old creation date
    // must carry it over. Its place in the list matters because matching takes the first hit.
    const auto existing = std::find_if(templates.begin(), templates.end(),
                                       [&](const auto& t) { return Text::equal(t.id, kept.id); });
    if (existing != templates.end()) {
        *existing = std::move(kept);
    } else {
        templates.push_back(std::move(kept));
    }

    return {StoredJsonList::write(m_storageURL, templates, stored.state, m_now())};
}

std::optional<VisualFieldTemplateMatch>
VisualFieldTemplateStore::bestTemplateMatch(std::string_view sourceFileName,
                                            const std::optional<std::string>& formID) const
{
    std::vector<VisualFieldTemplate> reusable = loadTemplates();
    std::erase_if(reusable, [](const auto& t) { return !isReusableTemplate(t); });

    // The form id pass covers the whole list before file names count: an id match in last place
    // beats a name match in first. An id that matches nothing still falls through to the names.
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
    // Lower-casing comes first because the pattern would turn capitals into dashes. Different
    // names can share an id: "A b.pdf" and "a-b.pdf" both give "a-b-pdf".
    const std::string slug = otherCharacters.replaceAll(
        Text::lowercased(formID ? std::string_view(*formID) : sourceFileName), "-");
    const auto first = slug.find_first_not_of('-');
    if (first == std::string::npos) {
        return "";
    }
    // For "(W-9)" the slug is "-w-9-": first is 1, last is 3, so three characters remain, "w-9".
    return slug.substr(first, slug.find_last_not_of('-') - first + 1);
}

bool VisualFieldTemplateStore::isReusableTemplate(const VisualFieldTemplate& layout)
{
    // The empty check is needed because all_of is true for an empty list.
    return !layout.fields.empty() &&
           std::all_of(layout.fields.begin(), layout.fields.end(), [](const auto& field) {
               return field.isConfirmed && field.source != VisualFormFieldSource::ocr;
           });
}

} // namespace orvane
