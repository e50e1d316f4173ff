#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/Clock.h"
#include "core/common/Paths.h"
#include "core/visualfields/VisualFieldTemplate.h"

namespace orvane {

// What a save did besides storing the template.
struct VisualFieldTemplateSaveResult {
    // Set when the stored file could not be read or decoded: it was kept under this name
    // ("templates.json.unreadable-20250131T093000Z") and a new file was started. The caller's
    // status line says so.
    std::optional<std::filesystem::path> unreadableFileMovedTo;

    bool operator==(const VisualFieldTemplateSaveResult&) const = default;
};

// Saved Visual Fields layouts in one JSON file (folder 0700, file 0600). Keeps nothing in memory:
// every call reads the file afresh. Callers make one call at a time.
class VisualFieldTemplateStore {
  public:
    static constexpr std::string_view folderName = "VisualFieldTemplates";
    static constexpr std::string_view fileName = "templates.json";
    // A larger file is treated as unreadable rather than loaded whole into memory.
    static constexpr std::size_t maximumFileBytes = 64 * 1024 * 1024;

    // The file under the forms data folder: <data home>/Orvane AI Forms/VisualFieldTemplates/…
    explicit VisualFieldTemplateStore(const XdgFolders& folders,
                                      Clock now = std::chrono::system_clock::now);
    // The clock only dates the name an unreadable file is moved aside to.
    explicit VisualFieldTemplateStore(std::filesystem::path storageURL,
                                      Clock now = std::chrono::system_clock::now);

    static std::filesystem::path defaultStorageURL(const XdgFolders& folders);
    const std::filesystem::path& storageURL() const { return m_storageURL; }

    // In stored order; empty when the file is missing, unreadable or does not decode (one bad
    // element spoils the whole file).
    std::vector<VisualFieldTemplate> loadTemplates() const;

    // Replaces the stored template with the same id in place, or appends. Field values are not
    // kept: a layout holds geometry, labels and kinds only. An unreadable file is moved aside,
    // never overwritten. Throws orvane::Error (file or JSON domain) on a folder, encoding, rename
    // or write failure; the file on disk is then unchanged.
    VisualFieldTemplateSaveResult save(const VisualFieldTemplate& layout) const;

    // The first reusable template of the same form id (score 95), else of the same file name
    // (score 88), compared exactly; none when nothing matches.
    std::optional<VisualFieldTemplateMatch>
    bestTemplateMatch(std::string_view sourceFileName,
                      const std::optional<std::string>& formID) const;
    std::optional<VisualFieldTemplate> bestTemplate(std::string_view sourceFileName,
                                                    const std::optional<std::string>& formID) const;

    // The form id when present (even empty), else the file name; lower-cased, every run of
    // characters other than a-z and 0-9 made one "-", "-" trimmed: "W-9 (Rev. 2024).pdf" gives
    // "w-9-rev-2024-pdf".
    static std::string templateID(std::string_view sourceFileName,
                                  const std::optional<std::string>& formID);
    // Not empty, every field confirmed, none placed by text recognition.
    static bool isReusableTemplate(const VisualFieldTemplate& layout);

    static constexpr std::int64_t formIDMatchScore = 95;
    static constexpr std::int64_t fileNameMatchScore = 88;

  private:
    std::filesystem::path m_storageURL;
    Clock m_now;
};

} // namespace orvane
