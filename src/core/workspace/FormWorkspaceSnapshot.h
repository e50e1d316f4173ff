#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/batchdata/BatchFieldMapping.h"
#include "core/common/Json.h"
#include "core/documents/PDFFormField.h"
#include "core/visualfields/VisualFormField.h"

namespace orvane {

// One saved field value. Every value of one snapshot carries the snapshot's time.
struct FormFieldSnapshotValue {
    std::string fieldID;
    std::string fieldName;
    std::string value;
    IsoDate::TimePoint updatedAt{};

    bool operator==(const FormFieldSnapshotValue&) const = default;
};

// The saved work on one source document: values, confirmed profile matches, batch mappings,
// Visual Fields, the selection and a revision counter. In memory it holds every value; what the
// file holds is decided by FormAutosaveStore (sensitive values stay out of it).
struct FormWorkspaceSnapshot {
    std::string id; // upper-case UUID, kept across revisions
    std::string sourceFileName;
    std::optional<std::string> sourceURLBookmark; // bookmark bytes
    std::optional<std::string> sourcePathFallback;
    // The file fingerprint of the source the snapshot was made on; none in files written before
    // it was recorded. A snapshot is applied only to the same file.
    std::optional<std::string> sourceFingerprint;
    std::optional<std::string> formID;
    std::vector<FormFieldSnapshotValue> fieldValues;
    std::map<std::string, std::string> profileMappings; // field id to profile field id
    std::vector<std::string> ignoredValidationRuleIDs;
    std::vector<BatchFieldMapping> batchMappings;
    std::vector<VisualFormField> visualFields;
    std::optional<std::string> selectedFieldID;
    std::int64_t revision = 0;
    IsoDate::TimePoint createdAt{};
    IsoDate::TimePoint updatedAt{};

    bool operator==(const FormWorkspaceSnapshot&) const = default;

    struct MakeArguments {
        std::filesystem::path sourceURL;
        std::optional<std::string> sourceURLBookmark;
        std::optional<std::string> sourceFingerprint;
        std::optional<std::string> formID;
        std::span<const PDFFormField> fields;
        std::optional<std::string> selectedFieldID;
        const FormWorkspaceSnapshot* existing = nullptr;
        // Absent lists carry over from `existing` (empty without one).
        std::optional<std::map<std::string, std::string>> profileMappings;
        std::optional<std::vector<std::string>> ignoredValidationRuleIDs;
        std::optional<std::vector<BatchFieldMapping>> batchMappings;
        std::optional<std::vector<VisualFormField>> visualFields;
    };

    // The next snapshot of a series: the existing one's id, creation date and revision plus one,
    // or a new series (new UUID, revision 1). `now` dates the values and the snapshot.
    static FormWorkspaceSnapshot make(const MakeArguments& arguments, IsoDate::TimePoint now);

    // Saved values put back into freshly scanned fields: by id (first entry wins), else by name
    // when exactly one entry has it; everything but the value is left as scanned.
    std::vector<PDFFormField> applying(std::vector<PDFFormField> fields) const;
    // Entries that reach no field of the list by id or by a unique name.
    std::size_t unmatchedValueCount(std::span<const PDFFormField> fields) const;
};

// The path with dot segments and repeated separators removed; relative paths made absolute.
std::filesystem::path standardizedSourcePath(const std::filesystem::path& sourceURL);

void to_json(Json& json, const FormFieldSnapshotValue& value);
void from_json(const Json& json, FormFieldSnapshotValue& value);
// Throws orvane::Error (JSON) when a number is not finite.
void to_json(Json& json, const FormWorkspaceSnapshot& snapshot);
// Throws orvane::Error (decoding) for a missing required key, a mistyped value, an id that is not
// a UUID or a date that is not whole-second ISO 8601.
void from_json(const Json& json, FormWorkspaceSnapshot& snapshot);

} // namespace orvane
