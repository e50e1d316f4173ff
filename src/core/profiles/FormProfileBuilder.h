#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <ranges>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/Geometry.h"
#include "core/profiles/FormProfile.h"
#include "core/semantics/CuratedFormSemanticKind.h"

// Captures profile values from a filled form: one draft per profile field the form's labels name,
// with split SSN and EIN boxes joined. Pure; safe on any thread.
namespace orvane::FormProfileBuilder {

// What the builder reads of one form field; the views must outlive the call.
struct DraftSubject {
    std::string_view id;
    std::string_view displayName;
    std::string_view fieldName;
    std::optional<CuratedFormSemanticKind> semanticKind;
    std::string_view value;
    // Where the box sits, which finds an SSN or EIN split over boxes side by side.
    std::int64_t pageIndex = 0;
    Rect bounds;
    std::optional<std::int64_t> maxLength;
};

// Drafts sorted by label, each dated `now`. Blank and "Off" values, fields the semantic mapper
// does not match and incomplete split identifiers give nothing; boxes side by side with an SSN's
// or EIN's part lengths, one of them matched to that number, are its parts whatever their order;
// the last field mapped to a profile field wins, and complete split boxes win over an unsplit
// field.
std::vector<FormProfileFieldValue> drafts(std::span<const DraftSubject> fields,
                                          std::chrono::system_clock::time_point now);

// The same with a given binding (form field id to profile field id, the one a profile fill of
// the form uses) in place of the mapper: only the fields it names take part, so the form filled
// again from the captured profile gets the same values.
std::vector<FormProfileFieldValue> drafts(std::span<const DraftSubject> fields,
                                          const std::map<std::string, std::string>& bindings,
                                          std::chrono::system_clock::time_point now);

// The same two over the form's field records (which live in a higher folder, so they are read by
// shape).
template <std::ranges::input_range Fields>
requires(!std::same_as<std::ranges::range_value_t<Fields>, DraftSubject>)
    std::vector<DraftSubject> subjectsOf(const Fields& fields)
{
    std::vector<DraftSubject> subjects;
    for (const auto& field : fields) {
        subjects.push_back({field.id, field.displayName, field.fieldName, field.semanticKind,
                            field.value, field.pageIndex, field.bounds, field.maxLength});
    }
    return subjects;
}

template <std::ranges::input_range Fields>
requires(!std::same_as<std::ranges::range_value_t<Fields>, DraftSubject>)
    std::vector<FormProfileFieldValue> drafts(const Fields& fields,
                                              std::chrono::system_clock::time_point now)
{
    const auto subjects = subjectsOf(fields);
    return drafts(std::span<const DraftSubject>(subjects), now);
}

template <std::ranges::input_range Fields>
requires(!std::same_as<std::ranges::range_value_t<Fields>, DraftSubject>)
    std::vector<FormProfileFieldValue> drafts(const Fields& fields,
                                              const std::map<std::string, std::string>& bindings,
                                              std::chrono::system_clock::time_point now)
{
    const auto subjects = subjectsOf(fields);
    return drafts(std::span<const DraftSubject>(subjects), bindings, now);
}

} // namespace orvane::FormProfileBuilder
