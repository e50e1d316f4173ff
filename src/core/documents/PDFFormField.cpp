/*
 * Implements how a form field record is compared, queried, copied with changes and carried through
 * JSON. One table of type names serves both directions of the JSON code, so what `to_json` writes
 * is what `from_json` recognises. The `with…` methods leave the original untouched and return an
 * altered copy. Equality and hash of a kind look at the same payload and must change together.
 */
#include "core/documents/PDFFormField.h"

#include "core/common/Decoding.h"
#include "core/common/EnumCoding.h"
#include "core/common/Hashing.h"
#include "core/common/ListSelections.h"
#include "core/common/Text.h"

#include <array>
#include <utility>

namespace orvane {

namespace {

using Type = PDFFormField::Kind::Type;

// These strings are the keys of stored kinds. Renaming one would make `from_json` reject records
// written with the old name, because it counts only keys found here.
constexpr auto typeNames = EnumCoding::table<Type>({
    {Type::text, "text"},
    {Type::checkbox, "checkbox"},
    {Type::radio, "radio"},
    {Type::choice, "choice"},
    {Type::button, "button"},
    {Type::signature, "signature"},
    {Type::unknown, "unknown"},
});

} // namespace

std::string_view kindCaseName(Type type)
{
    return EnumCoding::rawValue(typeNames, type);
}

bool PDFFormField::Kind::operator==(const Kind& other) const
{
    if (type != other.type) {
        return false;
    }
    // Only the payload of the active case counts, and a list of options is compared in order, so
    // "A", "B" differs from "B", "A".
    switch (type) {
    case Type::radio:
        return groupName == other.groupName;
    case Type::choice:
        return options == other.options;
    default:
        return true;
    }
}

// "Off" is the value of an unselected button, so an on-state of that name must not identify this
// widget. The guard applies to the on-state alone; the `/Opt` entry is compared as it stands. With
// neither present, nothing matches.
bool PDFFormField::isNamedBy(std::string_view name) const
{
    return (onStateName && *onStateName != offValue && Text::equal(*onStateName, name)) ||
           (buttonOption && Text::equal(*buttonOption, name));
}

std::vector<std::string> PDFFormField::selections() const
{
    if (isMultiSelect) {
        // Works on a copy because the export values are appended to it. `ListSelections::split`
        // thus gets the labels and the export values as the known texts.
        std::vector<std::string> optionTexts = kind.options;
        optionTexts.insert(optionTexts.end(), optionExportValues.begin(), optionExportValues.end());
        return ListSelections::split(value, optionTexts);
    }
    // The value is not parsed here, so a single-select field whose text looks like a JSON array
    // still gives one selection.
    return value.empty() ? std::vector<std::string>{} : std::vector<std::string>{value};
}

// Stops at the shorter list, so a field without export values gives the text back unchanged. With
// exports "M", "S" and labels "Medium", "Small", "S" gives "Small", and "Small" matches no export
// value and comes back as itself. If an export value occurs twice, the first label wins.
std::string PDFFormField::optionLabel(std::string_view exportValueOrLabel) const
{
    // An export value names its option before a label does: "M" beside the labels "M" of
    // another option and "Medium" of its own is the latter's.
    for (std::size_t i = 0; i < optionExportValues.size() && i < kind.options.size(); ++i) {
        if (optionExportValues[i] == exportValueOrLabel) {
            return kind.options[i];
        }
    }
    return std::string(exportValueOrLabel);
}

// The id is copied too, so the result still compares equal to the original and has the same hash.
PDFFormField PDFFormField::withDisplayName(std::string newDisplayName) const
{
    PDFFormField copy = *this;
    copy.displayName = std::move(newDisplayName);
    return copy;
}

// Overwrites whatever kind was set before, but leaves `hasVerifiedCuratedSemantics` as it was,
// unlike `withDisplayNameAndSemanticBinding`.
PDFFormField
PDFFormField::withSemanticProfileFieldID(std::optional<std::string> profileFieldID) const
{
    PDFFormField copy = *this;
    copy.semanticKind =
        profileFieldID ? std::optional(CuratedFormSemanticKind::profile) : std::nullopt;
    copy.semanticProfileFieldID = std::move(profileFieldID);
    return copy;
}

// Leaves `semanticProfileFieldID` in place, so clearing the kind here does not clear the id.
PDFFormField PDFFormField::withSemanticKind(std::optional<CuratedFormSemanticKind> kindValue) const
{
    PDFFormField copy = *this;
    copy.semanticKind = kindValue;
    return copy;
}

PDFFormField PDFFormField::withDisplayNameAndSemanticBinding(
    std::optional<std::string> newDisplayName, std::optional<std::string> profileFieldID,
    std::optional<CuratedFormSemanticKind> kindValue) const
{
    // Only an absent name keeps the current one; a present but empty string replaces it.
    PDFFormField copy = withDisplayName(newDisplayName ? std::move(*newDisplayName) : displayName);
    // An explicit kind wins over the `profile` implied by an id. With neither, both members are
    // cleared, and the field still counts as verified, which keeps it from getting 1040-X labels
    // in the display name step.
    if (kindValue) {
        copy.semanticKind = kindValue;
    } else if (profileFieldID) {
        copy.semanticKind = CuratedFormSemanticKind::profile;
    } else {
        copy.semanticKind = std::nullopt;
    }
    copy.semanticProfileFieldID = std::move(profileFieldID);
    copy.hasVerifiedCuratedSemantics = true;
    return copy;
}

// Writes an object whose single key is the case name, such as {"radio":{"groupName":"status"}}.
// Cases without a payload get an empty object, as in {"text":{}}, because the reader requires an
// object there.
void to_json(Json& json, const PDFFormField::Kind& kind)
{
    Json payload = Json::object();
    if (kind.type == Type::radio) {
        payload["groupName"] = kind.groupName;
    } else if (kind.type == Type::choice) {
        payload["options"] = kind.options;
    }
    json = Json::object();
    json[std::string(kindCaseName(kind.type))] = std::move(payload);
}

void from_json(const Json& json, PDFFormField::Kind& kind)
{
    Decoding::object(json, "a field kind");
    std::optional<Type> found;
    int caseKeys = 0;
    // Keys that name no case are skipped without being counted, so an extra key does no harm,
    // while "text" beside "radio" is refused.
    for (const auto& [key, value] : json.items()) {
        if (const auto type = EnumCoding::fromRawValue(typeNames, key)) {
            found = type;
            ++caseKeys;
        }
    }
    // Has to come before `found` is dereferenced, since with no case key it is still empty.
    if (caseKeys != 1) {
        Decoding::fail(Decoding::Failure::typeMismatch,
                       "Invalid number of keys found, expected one.");
    }
    const Json& payload = json.at(std::string(kindCaseName(*found)));
    Decoding::object(payload, "the payload of a field kind");
    // Resets the target so that a group name or options it held before do not survive under the
    // new type.
    kind = PDFFormField::Kind{};
    kind.type = *found;
    if (kind.type == Type::radio) {
        kind.groupName = Decoding::required<std::string>(payload, "groupName");
    } else if (kind.type == Type::choice) {
        kind.options = Decoding::required<std::vector<std::string>>(payload, "options");
    }
}

// Members that are absent, empty or false by default are partly left out instead of written as
// null; each key omitted here must be read as optional in `from_json`, with the same default.
void to_json(Json& json, const PDFFormField& field)
{
    json = Json::object();
    json["id"] = field.id;
    json["fieldName"] = field.fieldName;
    json["kind"] = field.kind;
    json["pageIndex"] = field.pageIndex;
    // Nested pairs of origin and size: x 10, y 20, width 100 and height 15 give
    // [[10,20],[100,15]].
    json["bounds"] = Json::array({Json::array({field.bounds.x, field.bounds.y}),
                                  Json::array({field.bounds.width, field.bounds.height})});
    json["displayName"] = field.displayName;
    json["isRequired"] = field.isRequired;
    json["isReadOnly"] = field.isReadOnly;
    if (field.maxLength) {
        json["maxLength"] = *field.maxLength;
    }
    json["isMultiline"] = field.isMultiline;
    if (field.isMultiSelect) {
        json["isMultiSelect"] = true;
    }
    if (!field.optionExportValues.empty()) {
        json["optionExportValues"] = field.optionExportValues;
    }
    if (!field.dateLayout.empty()) {
        json["dateLayout"] = field.dateLayout;
    }
    if (field.onStateName) {
        json["onStateName"] = *field.onStateName;
    }
    if (field.onStatePDFName) {
        json["onStatePDFName"] = *field.onStatePDFName;
    }
    if (field.buttonOption) {
        json["buttonOption"] = *field.buttonOption;
    }
    json["value"] = field.value;
    if (field.semanticProfileFieldID) {
        json["semanticProfileFieldID"] = *field.semanticProfileFieldID;
    }
    if (field.semanticKind) {
        json["semanticKind"] = *field.semanticKind;
    }
    json["hasVerifiedCuratedSemantics"] = field.hasVerifiedCuratedSemantics;
}

void from_json(const Json& json, PDFFormField& field)
{
    using Decoding::optional;
    using Decoding::required;
    Decoding::object(json, "a form field");
    // Everything is read into a local record and assigned at the end, so a failure on the way
    // leaves `field` unchanged.
    PDFFormField result;
    result.id = required<std::string>(json, "id");
    result.fieldName = required<std::string>(json, "fieldName");
    if (!json.contains("kind")) {
        Decoding::fail(Decoding::Failure::keyNotFound, "No value associated with key \"kind\".");
    }
    result.kind = json.at("kind").get<PDFFormField::Kind>();
    result.pageIndex = required<std::int64_t>(json, "pageIndex");
    const auto bounds = required<std::vector<std::vector<double>>>(json, "bounds");
    // The nested lists can have any length, so the sizes are checked before the indexing below.
    if (bounds.size() != 2 || bounds[0].size() != 2 || bounds[1].size() != 2) {
        Decoding::fail(Decoding::Failure::dataCorrupted,
                       "Expected \"bounds\" as two pairs of numbers: origin and size.");
    }
    result.bounds = Rect{bounds[0][0], bounds[0][1], bounds[1][0], bounds[1][1]};
    result.displayName = required<std::string>(json, "displayName");
    result.isRequired = required<bool>(json, "isRequired");
    result.isReadOnly = required<bool>(json, "isReadOnly");
    result.maxLength = optional<std::int64_t>(json, "maxLength");
    result.isMultiline = required<bool>(json, "isMultiline");
    result.isMultiSelect = optional<bool>(json, "isMultiSelect").value_or(false);
    result.optionExportValues = optional<std::vector<std::string>>(json, "optionExportValues")
                                    .value_or(std::vector<std::string>{});
    result.dateLayout = optional<std::string>(json, "dateLayout").value_or("");
    result.onStateName = optional<std::string>(json, "onStateName");
    result.onStatePDFName = optional<std::string>(json, "onStatePDFName");
    result.buttonOption = optional<std::string>(json, "buttonOption");
    result.value = required<std::string>(json, "value");
    result.semanticProfileFieldID = optional<std::string>(json, "semanticProfileFieldID");
    // A null is treated like a missing key, so the enum is decoded only from a real value.
    if (const auto found = json.find("semanticKind"); found != json.end() && !found->is_null()) {
        result.semanticKind = found->get<CuratedFormSemanticKind>();
    }
    result.hasVerifiedCuratedSemantics =
        optional<bool>(json, "hasVerifiedCuratedSemantics").value_or(false);
    field = std::move(result);
}

} // namespace orvane

// Mixes in just what `Kind::operator==` compares, so that equal kinds hash alike. Two text kinds
// with different leftover group names are equal, and both hash from the type alone.
std::size_t std::hash<orvane::PDFFormField::Kind>::operator()(
    const orvane::PDFFormField::Kind& kind) const noexcept
{
    std::size_t seed = std::hash<int>{}(static_cast<int>(kind.type));
    if (kind.type == orvane::PDFFormField::Kind::Type::radio) {
        orvane::Hashing::mix(seed, std::hash<std::string>{}(kind.groupName));
    } else if (kind.type == orvane::PDFFormField::Kind::Type::choice) {
        for (const auto& option : kind.options) {
            orvane::Hashing::mix(seed, std::hash<std::string>{}(option));
        }
    }
    return seed;
}
