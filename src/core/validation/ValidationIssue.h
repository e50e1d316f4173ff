#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "core/common/Json.h"

namespace orvane {

// One finding about one field. Identity is `id`; equality and hashing use all four members.
struct ValidationIssue {
    enum class Severity { info = 0, warning = 1, error = 2 }; // ordered: worst is greatest

    // The field id, "-" and a signed 64-bit hash of the message: equal for equal messages within
    // one run, never stored or compared across runs.
    std::string id;
    std::string fieldID;
    Severity severity = Severity::info;
    std::string message;

    ValidationIssue() = default;
    // The constructor every rule uses; computes `id`.
    ValidationIssue(std::string fieldID, Severity severity, std::string message);

    bool operator==(const ValidationIssue&) const = default;
};

// Severities are written and read as their integer raw values 0, 1 and 2; anything else throws
// orvane::Error (decoding).
void to_json(Json& json, ValidationIssue::Severity severity);
void from_json(const Json& json, ValidationIssue::Severity& severity);
void to_json(Json& json, const ValidationIssue& issue);
// Throws orvane::Error (decoding) for a missing or mistyped key.
void from_json(const Json& json, ValidationIssue& issue);

} // namespace orvane

template <> struct std::hash<orvane::ValidationIssue> {
    std::size_t operator()(const orvane::ValidationIssue& issue) const noexcept;
};
