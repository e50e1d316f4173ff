#pragma once

#include <array>
#include <optional>
#include <string_view>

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
constexpr std::array<CuratedFormSemanticKind, 12> allCases = {
    CuratedFormSemanticKind::internal,  CuratedFormSemanticKind::profile,
    CuratedFormSemanticKind::amount,    CuratedFormSemanticKind::lineItem,
    CuratedFormSemanticKind::box,       CuratedFormSemanticKind::checkboxGroup,
    CuratedFormSemanticKind::text,      CuratedFormSemanticKind::date,
    CuratedFormSemanticKind::phone,     CuratedFormSemanticKind::email,
    CuratedFormSemanticKind::signature, CuratedFormSemanticKind::choice,
};
std::string_view rawValue(CuratedFormSemanticKind kind);
// Exact, case-sensitive; none for any other text.
std::optional<CuratedFormSemanticKind> fromRawValue(std::string_view raw);
} // namespace CuratedFormSemanticKinds

void to_json(Json& json, CuratedFormSemanticKind kind);
// Throws orvane::Error (decoding, type mismatch or corrupted data) for any other value.
void from_json(const Json& json, CuratedFormSemanticKind& kind);

} // namespace orvane
