#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/batch/BatchMappingTemplate.h"
#include "core/common/Clock.h"
#include "core/common/Paths.h"

namespace orvane {

// What a save or delete did besides writing the file.
struct BatchMappingTemplateWriteResult {
    // Set when the stored file could not be read or decoded: it was kept under this name
    // ("templates.json.unreadable-20250131T093000Z") and a new file was started. The caller's
    // status line says so.
    std::optional<std::filesystem::path> unreadableFileMovedTo;

    bool operator==(const BatchMappingTemplateWriteResult&) const = default;
};

// Saved column mappings in one JSON file (folder 0700, file 0600), read afresh on every call.
// Callers make one call at a time (the GUI thread).
class BatchMappingTemplateStore {
  public:
    static constexpr std::string_view folderName = "BatchMappingTemplates";
    static constexpr std::string_view fileName = "templates.json";
    // A larger file is treated as unreadable rather than loaded whole into memory.
    static constexpr std::size_t maximumFileBytes = 64 * 1024 * 1024;

    // <data home>/Orvane AI Forms/BatchMappingTemplates/templates.json
    explicit BatchMappingTemplateStore(const XdgFolders& folders,
                                       Clock now = std::chrono::system_clock::now);
    explicit BatchMappingTemplateStore(std::filesystem::path storageURL,
                                       Clock now = std::chrono::system_clock::now);

    static std::filesystem::path defaultStorageURL(const XdgFolders& folders);
    const std::filesystem::path& storageURL() const { return m_storageURL; }

    // In file order; empty when the file is missing or cannot be decoded. Never throws.
    std::vector<BatchMappingTemplate> loadTemplates() const;
    // Stamps updatedAt with the clock, replaces the template of the same id in place (keeping its
    // createdAt) or appends, then orders the file newest first. Throws orvane::Error when the
    // folder or the file cannot be written; the file is then unchanged.
    BatchMappingTemplateWriteResult save(const BatchMappingTemplate& mappingTemplate) const;
    // Removes every template with the id and keeps the stored order. Throws like save.
    BatchMappingTemplateWriteResult deleteTemplate(std::string_view id) const;

    // In file order (newest first): the first of the same form id (95, "Matched form type"), else
    // of the same source name (88, "Matched source file"), else the first stored (70, "Most recent
    // template"); none when nothing is stored. Never throws.
    std::optional<BatchMappingTemplateMatch>
    bestTemplateMatch(const std::optional<std::string>& formID,
                      const std::optional<std::string>& sourceName) const;
    std::optional<BatchMappingTemplate>
    bestTemplate(const std::optional<std::string>& formID,
                 const std::optional<std::string>& sourceName) const;

    // The form id, else the source name, else "mapping-template"; lower-cased, every run of
    // characters other than a-z and 0-9 made one "-", "-" trimmed from both ends.
    static std::string templateID(const std::optional<std::string>& formID,
                                  const std::optional<std::string>& sourceName);

  private:
    std::filesystem::path m_storageURL;
    Clock m_now;
};

} // namespace orvane
