#pragma once

#include <map>
#include <optional>
#include <string>

namespace orvane {

// Which form a data table was made for, as far as is known: its package's template fingerprint
// and form id, or those of the template it was imported under.
struct BatchTableOrigin {
    std::optional<std::string> templateFingerprint;
    std::optional<std::string> formID;

    bool operator==(const BatchTableOrigin&) const = default;
};

// The template a table is mapped to, and where the table came from.
struct BatchMappingContext {
    std::optional<std::string> formID;
    std::optional<std::string> templateFingerprint;
    // None: the table was made for this template.
    std::optional<BatchTableOrigin> tableOrigin;
    // The line of page text printed beside each box, by field id: a column named as that label
    // is the box's as much as one named as its display name (a date box whose tooltip is only a
    // format hint, "dd.mm.yyyy", printed "Date Of Birth:").
    std::map<std::string, std::string> printedLabels;

    // Field-name leaves that many forms share ("f1_03", "c1_1[0]") and the field ids in recovered
    // column names identify a column only for the form the table was made for: the same
    // template fingerprint or the same form id. Across forms, readable names decide.
    bool fieldNamesIdentifyColumns() const;
};

} // namespace orvane
