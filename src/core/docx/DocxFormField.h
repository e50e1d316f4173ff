/*
 * Defines a form field as a plain value: its identity, kind, label, current text and whether it
 * must be filled. The kind's text form lives in one compile-time table that lookups and JSON
 * conversion share.
 */
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/common/EnumCoding.h"
#include "core/common/Json.h"

namespace orvane {

enum class DocxFormFieldKind {
    contentControlText,
    contentControlCheckbox,
    contentControlDate,
    contentControlDropdown,
    placeholder,
    tableBlank,
    underline,
};

namespace DocxFormFieldKinds {
// A new enumerator needs a row here to have a text form. The strings are what JSON holds, so
// renaming one makes earlier JSON with the old text unreadable.
constexpr auto rawValues = EnumCoding::table<DocxFormFieldKind>({
    {DocxFormFieldKind::contentControlText, "contentControlText"},
    {DocxFormFieldKind::contentControlCheckbox, "contentControlCheckbox"},
    {DocxFormFieldKind::contentControlDate, "contentControlDate"},
    {DocxFormFieldKind::contentControlDropdown, "contentControlDropdown"},
    {DocxFormFieldKind::placeholder, "placeholder"},
    {DocxFormFieldKind::tableBlank, "tableBlank"},
    {DocxFormFieldKind::underline, "underline"},
});
std::string_view rawValue(DocxFormFieldKind kind);
std::optional<DocxFormFieldKind> fromRawValue(std::string_view raw);
} // namespace DocxFormFieldKinds

// One fillable place of a Word form. The id is stored in saved mappings and packages.
struct DocxFormField {
    std::string id;
    DocxFormFieldKind kind = DocxFormFieldKind::contentControlText;
    std::string displayName;
    std::string value;
    bool isRequired = false;

    // Compares all five members, so two fields with the same id but different values are unequal.
    bool operator==(const DocxFormField&) const = default;

    // Leaves this field as it is and returns a changed copy; id, kind, name and the required flag
    // carry over.
    DocxFormField withValue(std::string newValue) const
    {
        DocxFormField copy = *this;
        copy.value = std::move(newValue);
        return copy;
    }
};

void to_json(Json& json, DocxFormFieldKind kind);
void from_json(const Json& json, DocxFormFieldKind& kind);
void to_json(Json& json, const DocxFormField& field);
// All five keys are required; throws orvane::Error (decoding).
void from_json(const Json& json, DocxFormField& field);

} // namespace orvane
