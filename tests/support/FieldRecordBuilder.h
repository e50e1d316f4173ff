/*
 * Lets a test write a form field record as one expression, naming just the members it cares about.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "core/common/Geometry.h"
#include "core/documents/PDFFormField.h"

namespace orvane::test {

// The parts of a field record a test names; everything else keeps the record's defaults.
//   test::fieldRecord({.id = "0_agree_72_620", .fieldName = "agree", .value = "Yes",
//                      .kind = PDFFormField::Kind::checkbox()});
struct FieldRecordFields {
    // Designated initializers must follow the order of these members, so moving one can break
    // callers. The default member values fill in whatever a caller leaves out.
    std::string id{};
    std::string fieldName{};
    std::string displayName{};
    std::string value{};
    PDFFormField::Kind kind = PDFFormField::Kind::text();
    std::int64_t pageIndex = 0;
    Rect bounds{};
    bool isRequired = false;
    bool isReadOnly = false;
    std::optional<CuratedFormSemanticKind> semanticKind{};
    std::optional<std::string> semanticProfileFieldID{};
};

// Every member of `values` is copied over, so the defaults above replace those of PDFFormField. A
// member added to the struct has no effect until it is assigned here too.
inline PDFFormField fieldRecord(FieldRecordFields values)
{
    PDFFormField field;
    field.id = std::move(values.id);
    field.fieldName = std::move(values.fieldName);
    field.displayName = std::move(values.displayName);
    field.value = std::move(values.value);
    field.kind = std::move(values.kind);
    field.pageIndex = values.pageIndex;
    field.bounds = values.bounds;
    field.isRequired = values.isRequired;
    field.isReadOnly = values.isReadOnly;
    field.semanticKind = values.semanticKind;
    field.semanticProfileFieldID = std::move(values.semanticProfileFieldID);
    return field;
}

} // namespace orvane::test
