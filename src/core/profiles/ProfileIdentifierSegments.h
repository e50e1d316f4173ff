#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ranges>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/Geometry.h"

// The boxes a form may split a US SSN (3, 2 and 4 digits) or EIN (2 and 7 digits) into: which
// part a box holds, so that boxes join into one saved value and a saved value fills each box with
// its part only. Pure functions; safe on any thread.
namespace orvane::ProfileIdentifierSegments {

struct Component {
    std::size_t index = 0;  // from 0
    std::size_t length = 0; // digits in the part

    bool operator==(const Component&) const = default;
};

// A form field record (or anything with these members): the box is told by its label text.
template <typename Field>
concept LabelledField = requires(const Field& field)
{
    {
        field.displayName
        } -> std::convertible_to<std::string_view>;
    {
        field.fieldName
        } -> std::convertible_to<std::string_view>;
};

// The part whose phrase ("first 3", "middle two", "last 4", "final seven", …) occurs in the
// lower-cased "displayName fieldName"; rows are tried in order, so a box naming both "first 3"
// and "last 4" is the first part. None for any id but "ssn" and "ein".
std::optional<Component> component(std::string_view displayName, std::string_view fieldName,
                                   std::string_view profileFieldID);

template <LabelledField Field>
std::optional<Component> component(const Field& field, std::string_view profileFieldID)
{
    return component(field.displayName, field.fieldName, profileFieldID);
}

// The ASCII digits 0-9 of the text, in order; other scripts' digits are dropped.
std::string digits(std::string_view text);

// What to write into the field: the value unchanged for an unsplit field; the part's digits for a
// box when the value has exactly nine ASCII digits; none (leave the box alone) otherwise.
std::optional<std::string> fieldValue(std::string_view value, std::string_view displayName,
                                      std::string_view fieldName, std::string_view profileFieldID);

template <LabelledField Field>
std::optional<std::string> fieldValue(std::string_view value, const Field& field,
                                      std::string_view profileFieldID)
{
    return fieldValue(value, field.displayName, field.fieldName, profileFieldID);
}

// An unsplit SSN or EIN box too short for the saved text ("123-45-6789" into a box of 9): the
// value's ASCII digits when their count is exactly the box's maximum length; none for any other
// id, count or length.
std::optional<std::string> singleBoxValue(std::string_view value, std::string_view profileFieldID,
                                          std::optional<std::int64_t> maxLength);

// The parts of "ssn" (3, 2, 4 digits) or "ein" (2, 7) in order; none for any other id.
std::vector<Component> partsOf(std::string_view profileFieldID);

// Parts of a complete identifier: 3 for "ssn", 2 for "ein", 0 for anything else.
std::size_t partCount(std::string_view profileFieldID);

// Boxes told by their maximum lengths alone (a form whose labels say nothing of the parts): given
// the maximum lengths of consecutive fields that all take the identifier, in form order, the part
// of each field where a run of them has exactly the parts' lengths in order (3, 2, 4 or 2, 7);
// none for every other field.
std::vector<std::optional<Component>>
componentsByMaxLength(std::span<const std::optional<std::int64_t>> maxLengths,
                      std::string_view profileFieldID);

// The same over a whole form: runs of consecutive fields that all take the identifier
// (`takesIdentifier(i)` for the field at index i of `maxLengths`), each split by their maximum
// lengths as above; none for fields outside such a run.
std::vector<std::optional<Component>>
componentsOfConsecutiveBoxes(std::span<const std::optional<std::int64_t>> maxLengths,
                             const std::function<bool(std::size_t)>& takesIdentifier,
                             std::string_view profileFieldID);

// Where a box sits on its page: what a split is found by when labels and field order say nothing.
struct LaidOutBox {
    std::int64_t pageIndex = 0;
    Rect bounds; // empty: the box is not laid out and is never part of a found split
    std::optional<std::int64_t> maxLength;
};

// Boxes of one split identifier, found by their layout: `boxes` are indices into the list given,
// in part order.
struct LaidOutSplit {
    std::string_view profileFieldID; // "ssn" or "ein"
    std::vector<std::size_t> boxes;

    bool operator==(const LaidOutSplit&) const = default;
};

// Every run of boxes side by side on one row of a page, each the next box to the right of the
// one before (no box between them, a gap of at most twice the row's height), whose maximum lengths
// are 3, 2, 4 (an SSN) or 2, 7 (an EIN), whatever their names or field order. Only the shape is
// found: the caller decides by labels, suggestions or mappings whether a run holds the number.
std::vector<LaidOutSplit> splitsByLayout(std::span<const LaidOutBox> boxes);

// Every run of boxes side by side on one row of a page (each the next box to the right of the one
// before, no box between them, a gap of at most twice the row's height) whose maximum lengths are
// `maxLengths` in order; each run lists indices into `boxes`, left to right.
std::vector<std::vector<std::size_t>> runsByLayout(std::span<const LaidOutBox> boxes,
                                                   std::span<const std::int64_t> maxLengths);

template <typename Field>
concept LaidOutField = requires(const Field& field)
{
    {
        field.pageIndex
        } -> std::convertible_to<std::int64_t>;
    {
        field.bounds
        } -> std::convertible_to<Rect>;
    {
        field.maxLength
        } -> std::convertible_to<std::optional<std::int64_t>>;
};

template <std::ranges::input_range Fields>
requires LaidOutField<std::ranges::range_value_t<Fields>> std::vector<LaidOutSplit>
splitsByLayout(const Fields& fields)
{
    std::vector<LaidOutBox> boxes;
    for (const auto& field : fields) {
        boxes.push_back({field.pageIndex, field.bounds, field.maxLength});
    }
    return splitsByLayout(std::span<const LaidOutBox>(boxes));
}

// The part of each of `count` boxes that lies in a found split of the identifier of which at
// least one box `takesIdentifier`; none for every other box.
std::vector<std::optional<Component>>
componentsOfSplits(std::span<const LaidOutSplit> splits, std::size_t count,
                   std::string_view profileFieldID,
                   const std::function<bool(std::size_t)>& takesIdentifier);

// The part's digits when the value has exactly nine ASCII digits; none otherwise.
std::optional<std::string> partValue(std::string_view value, Component part);

} // namespace orvane::ProfileIdentifierSegments
