/*
 * Builds in-memory form field records for tests: a filled sample form, a blanked version of it and
 * a map from field ids to values. The blanked form starts from the filled one, so both hold the
 * same ids in the same order. The map turns either list into something that can be compared by
 * value.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/documents/PDFFormField.h"
#include "support/FieldRecordBuilder.h"

namespace orvane::test {

// The ids used below begin with the page index, as in 1_case_number_72_700 with pageIndex 1, so a
// new field on a later page needs both set.
inline PDFFormField makeField(std::string id, std::string name, std::string displayName,
                              PDFFormField::Kind kind, std::string value,
                              std::int64_t pageIndex = 0)
{
    return fieldRecord({.id = std::move(id),
                        .fieldName = std::move(name),
                        .displayName = std::move(displayName),
                        .value = std::move(value),
                        .kind = std::move(kind),
                        .pageIndex = pageIndex});
}

// Two text fields (one value needing every FDF escape), a check box, a radio group of three
// buttons with the middle one on, a read-only field and a "Bank Account Number" field.
inline std::vector<PDFFormField> sampleForm()
{
    using Kind = PDFFormField::Kind;
    std::vector<PDFFormField> fields;
    fields.push_back(
        makeField("0_full_name_72_700", "full_name", "Full Name", Kind::text(), "a(b)c\\d\r\n"));
    fields.push_back(
        makeField("0_city_72_660", "city", "City", Kind::text(), "Z\u00fcrich/Nord & <Co>"));
    // back() is the City record just pushed, so this must stay directly after its push_back.
    fields.back().semanticKind = CuratedFormSemanticKind::text;
    fields.push_back(makeField("0_agree_72_620", "agree", "I agree", Kind::checkbox(), "Yes"));
    fields.push_back(
        makeField("0_choice_72_580", "choice", "Choice", Kind::radio("choice"), "Off"));
    // The three buttons share the name "choice", so their ids tell them apart.
    fields.push_back(
        makeField("0_choice_120_580", "choice", "Choice", Kind::radio("choice"), "Yes"));
    fields.push_back(
        makeField("0_choice_168_580", "choice", "Choice", Kind::radio("choice"), "Off"));
    fields.push_back(
        makeField("1_case_number_72_700", "case_number", "Case Number", Kind::text(), "CN-1", 1));
    fields.back().isReadOnly = true;
    fields.push_back(makeField("1_bank_account_72_660", "bank_account", "Bank Account Number",
                               Kind::text(), "12345678", 1));
    return fields;
}

// The sample form with every writable field emptied (buttons off).
inline std::vector<PDFFormField> blankedSampleForm()
{
    auto fields = sampleForm();
    for (auto& field : fields) {
        if (!field.isReadOnly) {
            // A button that is off holds offValue, not an empty string. "Case Number" is read-only
            // and keeps CN-1.
            field.value = field.kind.isButtonLike() ? std::string(PDFFormField::offValue) : "";
        }
    }
    return fields;
}

inline std::map<std::string, std::string> valuesByID(const std::vector<PDFFormField>& fields)
{
    std::map<std::string, std::string> values;
    for (const auto& field : fields) {
        // Keying by name would merge the three radio buttons into one entry. If an id repeats, the
        // last value wins.
        values[field.id] = field.value;
    }
    return values;
}

} // namespace orvane::test
