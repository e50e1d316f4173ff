/*
 * Converts semantic kinds to and from the strings used in JSON. rawValue is the one table of
 * spellings; fromRawValue searches it backwards, and the two JSON functions build on that pair, so
 * writing and reading agree.
 */
#include "core/assistant/CuratedFormSemanticKind.h"

#include "core/common/Decoding.h"

#include <string>

namespace orvane {

namespace CuratedFormSemanticKinds {

std::string_view rawValue(CuratedFormSemanticKind kind)
{
    // Changing a string here makes JSON saved with the old one unreadable.
    switch (kind) {
    case CuratedFormSemanticKind::internal:
        return "internal";
    case CuratedFormSemanticKind::profile:
        return "profile";
    case CuratedFormSemanticKind::amount:
        return "amount";
    case CuratedFormSemanticKind::lineItem:
        return "lineItem";
    case CuratedFormSemanticKind::box:
        return "box";
    case CuratedFormSemanticKind::checkboxGroup:
        return "checkboxGroup";
    case CuratedFormSemanticKind::text:
        return "text";
    case CuratedFormSemanticKind::date:
        return "date";
    case CuratedFormSemanticKind::phone:
        return "phone";
    case CuratedFormSemanticKind::email:
        return "email";
    case CuratedFormSemanticKind::signature:
        return "signature";
    case CuratedFormSemanticKind::choice:
        return "choice";
    }
    // Reached only by a value outside the enumerators, which yields an empty view.
    return {};
}

std::optional<CuratedFormSemanticKind> fromRawValue(std::string_view raw)
{
    // Only kinds listed in allCases can be found, so a new enumerator must be added there as well
    // as to rawValue, or it could be written but not read back. "lineItem" matches; "lineitem"
    // runs through the list and gives none.
    for (CuratedFormSemanticKind kind : allCases) {
        if (rawValue(kind) == raw) {
            return kind;
        }
    }
    return std::nullopt;
}

} // namespace CuratedFormSemanticKinds

void to_json(Json& json, CuratedFormSemanticKind kind)
{
    json = std::string(CuratedFormSemanticKinds::rawValue(kind));
}

void from_json(const Json& json, CuratedFormSemanticKind& kind)
{
    // Tested before get, so a number or null fails as an orvane decoding error and not as the JSON
    // library's own exception.
    if (!json.is_string()) {
        Decoding::fail(Decoding::Failure::typeMismatch, "Expected a semantic kind as a string.");
    }
    const auto raw = json.get<std::string>();
    const auto parsed = CuratedFormSemanticKinds::fromRawValue(raw);
    if (!parsed) {
        Decoding::fail(Decoding::Failure::dataCorrupted,
                       "Cannot initialize CuratedFormSemanticKind from invalid String value " +
                           raw + ".");
    }
    // Assigned last: when decoding fails, the caller's value is unchanged.
    kind = *parsed;
}

} // namespace orvane
