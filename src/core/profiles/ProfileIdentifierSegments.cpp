/*
 * One static table drives the label work: each row ties an identifier and its label phrases to a
 * part and to where that part starts in the nine digits. matchingRow picks a row from a box's
 * label, and fieldValue cuts the saved digits by it. Where labels do not help, boxes are matched
 * by maximum length, either in form order (componentsOfConsecutiveBoxes hands each run to
 * componentsByMaxLength) or by place on the page (splitsByLayout finds runs, componentsOfSplits
 * turns them into parts).
 */
#include "core/profiles/ProfileIdentifierSegments.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/common/Text.h"

namespace orvane::ProfileIdentifierSegments {

namespace {

struct Row {
    std::string_view profileFieldID;
    std::vector<std::string_view> phrases;
    Component part;
    std::size_t offset;
};

const std::vector<Row>& rows()
{
    // Phrases must be lower case, because matchingRow searches a lower-cased label. Rows of one
    // identifier must stay in part order, which partsOf passes on to the length matching. Each
    // offset is the sum of the lengths before it: the SSN's last part starts at 3 + 2 = 5.
    static const std::vector<Row> table = {
        {"ssn", {"first three", "first 3"}, {0, 3}, 0},
        {"ssn", {"middle two", "middle 2"}, {1, 2}, 3},
        {"ssn", {"last four", "last 4", "final four", "final 4"}, {2, 4}, 5},
        {"ein", {"first two", "first 2"}, {0, 2}, 0},
        {"ein", {"last seven", "last 7", "final seven", "final 7"}, {1, 7}, 2},
    };
    return table;
}

// Both identifiers have nine digits (3 + 2 + 4 and 2 + 7), so one check covers both and keeps
// every row's offset and length inside the digit string.
constexpr std::size_t identifierDigits = 9;

const Row* matchingRow(std::string_view displayName, std::string_view fieldName,
                       std::string_view profileFieldID)
{
    if (partCount(profileFieldID) == 0) {
        return nullptr;
    }
    // The space lets a phrase span both names: "Last" and "4 digits" give "last 4 digits", which
    // holds "last 4".
    std::string label(displayName);
    label += ' ';
    label += fieldName;
    label = Text::lowercased(label);
    for (const Row& row : rows()) {
        if (row.profileFieldID != profileFieldID) {
            continue;
        }
        for (const auto phrase : row.phrases) {
            if (label.find(phrase) != std::string::npos) {
                return &row;
            }
        }
    }
    return nullptr;
}

} // namespace

std::vector<Component> partsOf(std::string_view profileFieldID)
{
    std::vector<Component> parts;
    for (const Row& row : rows()) {
        if (row.profileFieldID == profileFieldID) {
            parts.push_back(row.part);
        }
    }
    return parts;
}

// The counts are written out here, so they must change together with the table in rows().
std::size_t partCount(std::string_view profileFieldID)
{
    if (profileFieldID == "ssn") {
        return 3;
    }
    if (profileFieldID == "ein") {
        return 2;
    }
    return 0;
}

std::optional<Component> component(std::string_view displayName, std::string_view fieldName,
                                   std::string_view profileFieldID)
{
    if (const Row* row = matchingRow(displayName, fieldName, profileFieldID)) {
        return row->part;
    }
    return std::nullopt;
}

std::string digits(std::string_view text)
{
    std::string result;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            result += c;
        }
    }
    return result;
}

std::vector<std::optional<Component>>
componentsByMaxLength(std::span<const std::optional<std::int64_t>> maxLengths,
                      std::string_view profileFieldID)
{
    const auto parts = partsOf(profileFieldID);
    std::vector<std::optional<Component>> result(maxLengths.size());
    if (parts.empty()) {
        return result;
    }
    std::size_t start = 0;
    // Written as a sum because sizes are unsigned: with fewer boxes than parts, a subtraction
    // would wrap round.
    while (start + parts.size() <= maxLengths.size()) {
        bool fits = true;
        for (std::size_t k = 0; k < parts.size() && fits; ++k) {
            const auto& length = maxLengths[start + k];
            fits = length && *length == static_cast<std::int64_t>(parts[k].length);
        }
        if (!fits) {
            // Moving on by a single box still finds a split after a stray match: in 3, 3, 2, 4 the
            // first try fails and the second, from index 1, fits.
            ++start;
            continue;
        }
        for (std::size_t k = 0; k < parts.size(); ++k) {
            result[start + k] = parts[k];
        }
        // Jumping past the whole run keeps a box from being given two parts.
        start += parts.size();
    }
    return result;
}

std::vector<std::optional<Component>>
componentsOfConsecutiveBoxes(std::span<const std::optional<std::int64_t>> maxLengths,
                             const std::function<bool(std::size_t)>& takesIdentifier,
                             std::string_view profileFieldID)
{
    std::vector<std::optional<Component>> result(maxLengths.size());
    for (std::size_t start = 0; start < maxLengths.size();) {
        std::size_t end = start;
        while (end < maxLengths.size() && takesIdentifier(end)) {
            ++end;
        }
        const auto found =
            componentsByMaxLength(maxLengths.subspan(start, end - start), profileFieldID);
        std::copy(found.begin(), found.end(), result.begin() + static_cast<std::ptrdiff_t>(start));
        // A box that does not take the identifier leaves `end` equal to `start`; the `start + 1`
        // then keeps the loop moving.
        start = std::max(end, start + 1);
    }
    return result;
}

namespace {

// The boxes must overlap vertically by at least half the lower one's height: heights of 20 and 12
// need an overlap of 6. Boxes without height are refused, since 0 >= 0 would otherwise pass.
bool onOneRow(const Rect& a, const Rect& b)
{
    const double overlap = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
    const double lower = std::min(a.maxY() - a.minY(), b.maxY() - b.minY());
    return lower > 0 && overlap >= lower / 2;
}

// The nearest laid-out box to the right of `from` on its row, if it is close enough to be the
// next part of one number.
std::optional<std::size_t> nextOnRow(std::span<const LaidOutBox> boxes, std::size_t from)
{
    const LaidOutBox& left = boxes[from];
    std::optional<std::size_t> nearest;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const LaidOutBox& box = boxes[i];
        // The allowance of 1 accepts neighbours whose edges overlap slightly: after a box ending
        // at 100, one starting at 99 counts and one at 98 does not.
        if (i == from || box.pageIndex != left.pageIndex || box.bounds.isEmpty() ||
            box.bounds.minX() < left.bounds.maxX() - 1 || !onOneRow(left.bounds, box.bounds)) {
            continue;
        }
        // Maximum lengths play no part in this choice, so a box of another length in between ends
        // the run in runsByLayout instead of being stepped over.
        if (!nearest || box.bounds.minX() < boxes[*nearest].bounds.minX()) {
            nearest = i;
        }
    }
    if (!nearest) {
        return std::nullopt;
    }
    const Rect& right = boxes[*nearest].bounds;
    const double height =
        std::min(left.bounds.maxY() - left.bounds.minY(), right.maxY() - right.minY());
    // The gap is measured against the lower of the two boxes: with heights of 12 and 20 it may be
    // at most 24.
    if (right.minX() - left.bounds.maxX() > 2 * height) {
        return std::nullopt;
    }
    return nearest;
}

} // namespace

std::vector<std::vector<std::size_t>> runsByLayout(std::span<const LaidOutBox> boxes,
                                                   std::span<const std::int64_t> maxLengths)
{
    std::vector<std::vector<std::size_t>> runs;
    // Without the check for empty `maxLengths`, every box would yield an empty run.
    for (std::size_t start = 0; start < boxes.size() && !maxLengths.empty(); ++start) {
        std::vector<std::size_t> run;
        std::optional<std::size_t> box = start;
        for (const std::int64_t length : maxLengths) {
            // `box` doubles as the success flag. A neighbour that was not found is caught here on
            // the next round, and after the last length `box` stays set, because no further
            // neighbour is looked for.
            if (!box || boxes[*box].bounds.isEmpty() || boxes[*box].maxLength != length) {
                box.reset();
                break;
            }
            run.push_back(*box);
            if (run.size() < maxLengths.size()) {
                box = nextOnRow(boxes, *box);
            }
        }
        if (box) {
            runs.push_back(std::move(run));
        }
    }
    return runs;
}

std::vector<LaidOutSplit> splitsByLayout(std::span<const LaidOutBox> boxes)
{
    std::vector<LaidOutSplit> splits;
    for (const std::string_view identifier : {"ssn", "ein"}) {
        std::vector<std::int64_t> lengths;
        for (const Component& part : partsOf(identifier)) {
            lengths.push_back(static_cast<std::int64_t>(part.length));
        }
        for (auto& run : runsByLayout(boxes, lengths)) {
            splits.push_back({identifier, std::move(run)});
        }
    }
    return splits;
}

std::vector<std::optional<Component>>
componentsOfSplits(std::span<const LaidOutSplit> splits, std::size_t count,
                   std::string_view profileFieldID,
                   const std::function<bool(std::size_t)>& takesIdentifier)
{
    std::vector<std::optional<Component>> result(count);
    for (const LaidOutSplit& split : splits) {
        // One box that takes the identifier claims the whole split: for boxes 4, 5, 6 of an SSN
        // with only 5 taking it, all three get their parts.
        if (split.profileFieldID != profileFieldID ||
            std::ranges::none_of(split.boxes, takesIdentifier)) {
            continue;
        }
        const auto parts = partsOf(profileFieldID);
        for (std::size_t k = 0; k < split.boxes.size() && k < parts.size(); ++k) {
            if (split.boxes[k] < count) {
                result[split.boxes[k]] = parts[k];
            }
        }
    }
    return result;
}

std::optional<std::string> partValue(std::string_view value, Component part)
{
    const std::string all = digits(value);
    if (all.size() != identifierDigits) {
        return std::nullopt;
    }
    // The (index, length) pairs of the SSN and EIN parts differ, so the part finds its row.
    for (const Row& row : rows()) {
        if (row.part == part) {
            return all.substr(row.offset, part.length);
        }
    }
    return std::nullopt;
}

std::optional<std::string> singleBoxValue(std::string_view value, std::string_view profileFieldID,
                                          std::optional<std::int64_t> maxLength)
{
    if (partCount(profileFieldID) == 0 || !maxLength) {
        return std::nullopt;
    }
    std::string all = digits(value);
    // std::cmp_not_equal compares by value across signedness, so a negative maximum length cannot
    // pass for a huge unsigned one.
    if (all.size() != identifierDigits || std::cmp_not_equal(all.size(), *maxLength)) {
        return std::nullopt;
    }
    return all;
}

std::optional<std::string> fieldValue(std::string_view value, std::string_view displayName,
                                      std::string_view fieldName, std::string_view profileFieldID)
{
    const Row* row = matchingRow(displayName, fieldName, profileFieldID);
    if (row == nullptr) {
        return std::string(value);
    }
    const std::string all = digits(value);
    if (all.size() != identifierDigits) {
        return std::nullopt;
    }
    // "123-45-6789" in a box labelled "middle two" gives substr(3, 2) of "123456789", which is
    // "45".
    return all.substr(row->offset, row->part.length);
}

} // namespace orvane::ProfileIdentifierSegments
