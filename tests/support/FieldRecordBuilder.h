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
struct FieldRecordSpec {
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

inline PDFFormField fieldRecord(FieldRecordSpec spec)
{
    PDFFormField field;
    field.id = std::move(spec.id);
    field.fieldName = std::move(spec.fieldName);
    field.displayName = std::move(spec.displayName);
    field.value = std::move(spec.value);
    field.kind = std::move(spec.kind);
    field.pageIndex = spec.pageIndex;
    field.bounds = spec.bounds;
    field.isRequired = spec.isRequired;
    field.isReadOnly = spec.isReadOnly;
    field.semanticKind = spec.semanticKind;
    field.semanticProfileFieldID = std::move(spec.semanticProfileFieldID);
    return field;
}

} // namespace orvane::test
