#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "core/common/EnumCoding.h"
#include "core/common/Json.h"

namespace orvane {

// What a curated form field holds.
enum class CuratedFormSemanticKind {
    internal,
    profile,
    amount,
    lineItem,
    box,
    checkboxGroup,
    text,
    date,
    phone,
    email,
    signature,
    choice,
};

namespace CuratedFormSemanticKinds {
constexpr auto rawValues = EnumCoding::table<CuratedFormSemanticKind>({
    {CuratedFormSemanticKind::internal, "internal"},
    {CuratedFormSemanticKind::profile, "profile"},
    {CuratedFormSemanticKind::amount, "amount"},
    {CuratedFormSemanticKind::lineItem, "lineItem"},
    {CuratedFormSemanticKind::box, "box"},
    {CuratedFormSemanticKind::checkboxGroup, "checkboxGroup"},
    {CuratedFormSemanticKind::text, "text"},
    {CuratedFormSemanticKind::date, "date"},
    {CuratedFormSemanticKind::phone, "phone"},
    {CuratedFormSemanticKind::email, "email"},
    {CuratedFormSemanticKind::signature, "signature"},
    {CuratedFormSemanticKind::choice, "choice"},
});
constexpr auto allCases = EnumCoding::allCases(rawValues);
std::string_view rawValue(CuratedFormSemanticKind kind);
// Exact, case-sensitive; none for any other text.
std::optional<CuratedFormSemanticKind> fromRawValue(std::string_view raw);
} // namespace CuratedFormSemanticKinds

void to_json(Json& json, CuratedFormSemanticKind kind);
// Throws orvane::Error (decoding, type mismatch or corrupted data) for any other value.
void from_json(const Json& json, CuratedFormSemanticKind& kind);

} // namespace orvane
