#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/EnumCoding.h"
#include "core/common/Json.h"

namespace orvane {

enum class FormProfileType { personal, business, employee, client, custom };

namespace FormProfileTypes {
constexpr auto rawValues = EnumCoding::table<FormProfileType>({
    {FormProfileType::personal, "personal"},
    {FormProfileType::business, "business"},
    {FormProfileType::employee, "employee"},
    {FormProfileType::client, "client"},
    {FormProfileType::custom, "custom"},
});
// The order pickers offer.
constexpr auto allCases = EnumCoding::allCases(rawValues);
// Also the type's id.
std::string_view rawValue(FormProfileType type);
// Exact, case-sensitive: "Personal" is none.
std::optional<FormProfileType> fromRawValue(std::string_view raw);
// "Personal", "Business", …; shown unchanged and used to name an unnamed profile.
std::string_view title(FormProfileType type);
} // namespace FormProfileTypes

// One saved value of a profile; identity is `id`, a profile field id of the schema.
struct FormProfileFieldValue {
    std::string id;
    std::string label;
    // None for a sensitive value, which lives in the keyring.
    std::optional<std::string> value;
    bool isSensitive = false;
    std::chrono::system_clock::time_point updatedAt;

    bool operator==(const FormProfileFieldValue&) const = default;
};

// One saved profile. Identity is `id`, a UUID in upper-case canonical text, which also keys the
// keyring items of its sensitive values.
struct FormProfile {
    std::string id;
    std::string name;
    FormProfileType type = FormProfileType::personal;
    std::vector<FormProfileFieldValue> fields;
    std::chrono::system_clock::time_point createdAt;
    std::chrono::system_clock::time_point updatedAt;

    std::size_t visibleFieldCount() const { return fields.size(); }
    std::size_t sensitiveFieldCount() const;

    bool operator==(const FormProfile&) const = default;
};

// The values of one profile by profile field id: the only form in which profile values reach the
// code that fills or rates fields. An absent id has no value.
struct FormProfileValueSet {
    std::map<std::string, std::string> values;

    // A fixed example person; no workflow reads it.
    static const FormProfileValueSet& samplePersonal();

    bool operator==(const FormProfileValueSet&) const = default;
};

// Dates are whole-second UTC ("2026-06-17T09:30:00Z"): a fraction held in memory is dropped on
// writing, and a written fraction fails on reading. "value" is left out when none.
void to_json(Json& json, FormProfileType type);
void to_json(Json& json, const FormProfileFieldValue& value);
void to_json(Json& json, const FormProfile& profile);
// These throw orvane::Error (decoding) for a missing or mistyped key, an unknown type, a date
// that is not a whole-second ISO 8601 date-time and an id that is not a UUID.
void from_json(const Json& json, FormProfileType& type);
void from_json(const Json& json, FormProfileFieldValue& value);
void from_json(const Json& json, FormProfile& profile);

} // namespace orvane
