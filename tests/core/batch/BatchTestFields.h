/*
 * Builds a PDFFormField for batch tests by moving the given strings into a fresh field and setting
 * its kind and semantic kind; members not assigned here keep PDFFormField's defaults, and the kind
 * is text unless given.
 */
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "core/documents/PDFFormField.h"

namespace orvane::test {

// A form field with just what the batch engine reads.
inline PDFFormField batchField(std::string id, std::string fieldName, std::string displayName,
                               PDFFormField::Kind kind = PDFFormField::Kind::text(),
                               std::optional<CuratedFormSemanticKind> semanticKind = std::nullopt)
{
    PDFFormField field;
    field.id = std::move(id);
    field.fieldName = std::move(fieldName);
    field.displayName = std::move(displayName);
    field.kind = std::move(kind);
    field.semanticKind = semanticKind;
    return field;
}

} // namespace orvane::test
