#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/documents/PDFFormField.h"
#include "core/semantics/CuratedFormSemanticsCatalog.h"

namespace orvane {

// What to enter into one field: an instruction, and where they help a format hint, an example
// and when the field applies.
struct FormFieldGuidance {
    std::string detail; // never empty
    std::optional<std::string> formatHint;
    std::optional<std::string> example;
    // Set on every guidance the resolver returns.
    std::optional<std::string> condition;
    // The advice rests on a verified curated mapping of exactly this field of this form.
    bool isPreciseMapping = false;

    bool operator==(const FormFieldGuidance&) const = default;
};

// Advice from the first source that has some: the curated catalogue's texts for the field, fixed
// texts per profile field, fixed texts per semantic kind. Stateless; safe on any thread.
namespace FormFieldGuidanceResolver {

// None when no source has advice. The curated texts of a field with verified curated semantics
// come from `curatedTemplate`, the catalogue template its form was bound to (none: no curated
// texts).
std::optional<FormFieldGuidance>
guidance(const PDFFormField& field, const std::optional<std::string>& formID,
         const std::optional<CuratedFormSemanticTemplate>& curatedTemplate);

// "Required by this PDF.", the 1040-X head-of-household rule, "if any"/"if applicable",
// "signature", else the optional sentence; read from the lower-cased display name.
std::string applicability(const PDFFormField& field, const std::optional<std::string>& formID);

} // namespace FormFieldGuidanceResolver

} // namespace orvane
