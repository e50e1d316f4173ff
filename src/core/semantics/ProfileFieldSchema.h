#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/Json.h"

namespace orvane {

enum class ProfileFieldSensitivity {
    normal,
    // Kept in the keyring instead of the profiles file; a match asks the user to confirm.
    sensitive,
};

namespace ProfileFieldSensitivities {
std::string_view rawValue(ProfileFieldSensitivity sensitivity);
// Exact, case-sensitive; none for any other text.
std::optional<ProfileFieldSensitivity> fromRawValue(std::string_view raw);
} // namespace ProfileFieldSensitivities

// One value a profile can hold. Identity is `id`; equality compares every member, the aliases in
// order.
struct ProfileFieldDefinition {
    std::string id;
    std::string label;
    // Lower-case phrases that reveal the field in a form label, tried in this order.
    std::vector<std::string> aliases;
    ProfileFieldSensitivity sensitivity = ProfileFieldSensitivity::normal;

    bool isSensitive() const { return sensitivity == ProfileFieldSensitivity::sensitive; }
    bool operator==(const ProfileFieldDefinition&) const = default;
};

struct ProfileFieldGroup {
    std::string id;
    std::string title;
    std::vector<std::string> fieldIDs; // display order
    bool operator==(const ProfileFieldGroup&) const = default;
};

// Every key is required; these throw orvane::Error (decoding) for a missing or mistyped key and
// for a sensitivity other than "normal" and "sensitive".
void to_json(Json& json, ProfileFieldSensitivity sensitivity);
void from_json(const Json& json, ProfileFieldSensitivity& sensitivity);
void to_json(Json& json, const ProfileFieldDefinition& definition);
void from_json(const Json& json, ProfileFieldDefinition& definition);
void to_json(Json& json, const ProfileFieldGroup& group);
void from_json(const Json& json, ProfileFieldGroup& group);

// The fixed vocabulary of profile values. Both tables are built once (thread-safe) and never
// change; every function may run on any thread.
namespace ProfileFieldSchema {

// The 35 definitions. Their order breaks ties in the field semantic mapper: earlier wins.
const std::vector<ProfileFieldDefinition>& defaultFields();
// The 8 editor groups; together they hold every default id exactly once.
const std::vector<ProfileFieldGroup>& groups();

// Exact, case-sensitive search of `defaultFields()` only; none when no definition has the id.
std::optional<ProfileFieldDefinition> definition(std::string_view id);
// The group's definitions in its own order; ids without a default definition are skipped.
std::vector<ProfileFieldDefinition> definitions(const ProfileFieldGroup& group);

} // namespace ProfileFieldSchema

} // namespace orvane
