/*
 * Turns the text lines recognised on form pages into proposed fields, a label with the rectangle
 * to write in. labelFields groups lines by page, sorts them into reading order, drops those that
 * name nothing, and takes a rectangle from a blank marker in the line, the room over or under it,
 * or the room beside it. In this geometry y grows upward, so the higher line has the larger y.
 * Right-to-left lines are reflected, measured as left-to-right ones and reflected back. Accepted
 * fields build up as the pass runs, so an earlier line keeps a place that a later one would also
 * claim.
 */
#include "core/visualfields/VisualFormEngine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "core/common/Regex.h"
#include "core/common/Text.h"
#include "core/visualfields/detail/FieldGeometry.h"

namespace orvane::VisualFormEngine {

namespace detail {

namespace {

constexpr double rowTolerance = 8;
// clampedFieldBounds raises fields to this width and the height below. labelFields tests against
// the same two numbers written out, so they have to change together.
constexpr double minimumFieldWidth = 48;
constexpr double minimumFieldHeight = 14;
constexpr Rect letterPage{0, 0, 612, 792};

// The entries are joined unescaped into one case-insensitive pattern, so a character with a
// meaning in regular expressions would act as one here. Their order does not affect the result.
constexpr std::array<std::string_view, 25> labelKeywords{
    "name",   "first",   "last",     "address",  "city",      "state",     "zip",
    "postal", "phone",   "email",    "date",     "signature", "ssn",       "social security",
    "ein",    "company", "business", "employer", "student",   "applicant", "patient",
    "amount", "total",   "invoice",  "account",
};

// Three underscores or fewer do not count as a blank. The two box markers also open check box
// options, which isCheckBoxOption sorts out by the words after the box.
constexpr std::array<std::string_view, 3> blankMarkers{"____", "\u25A1", "[ ]"};

// Sorting with a relation that need not be transitive: each element moves left past the
// elements it precedes, so equal or unrelated elements keep their input order.
template <typename T, typename Precedes>
void stableInsertionSort(std::vector<T>& items, Precedes precedes)
{
    for (std::size_t i = 1; i < items.size(); ++i) {
        std::size_t j = i;
        // The scan stops at the first element that items[i] does not precede, even if it would
        // precede one further left. With a relation that is not transitive, the result therefore
        // depends on the input order.
        while (j > 0 && precedes(items[i], items[j - 1])) {
            --j;
        }
        if (j != i) {
            // The element is taken out first because the shift to the right writes over its slot.
            T moving = std::move(items[i]);
            std::move_backward(items.begin() + static_cast<std::ptrdiff_t>(j),
                               items.begin() + static_cast<std::ptrdiff_t>(i),
                               items.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            items[j] = std::move(moving);
        }
    }
}

// A line that opens with a box glyph as recognition reads one ("[_] Trust/estate", or a cent
// sign for a small empty square) names the option of a check box, not a blank to write in.
bool isCheckBoxOption(std::string_view text)
{
    // Something must follow the box, so a line that is just a box is no option, and neither is
    // "Name [ ]", where the box comes last.
    static const Regex box("^\\s*(\\[[ _]?\\]|\\|_\\||\u25A1|\u25A0|\u00A2)\\s*\\S");
    return box.search(text);
}

// A line that opens with a word in lower case ("employees in the United States,") carries on
// the sentence of the line above (a one-letter item mark, "b Taxable amount", does not count);
// one that breaks off after a comma, a semicolon or a word that needs more ("Does your name
// match the") runs on into the next line. Either is part of a sentence, not a name.
bool isSentenceFragment(std::string_view text)
{
    // Two lower-case letters in a row are required, so "e-mail address" is not taken for the rest
    // of a sentence.
    static const Regex lowerWord("^\\s*\\p{Ll}{2}");
    static const Regex brokenOff(
        "([,;!]|\\b(the|of|or|and|if|to|a|an|for|with|by|as|in|on|at|from|is|are))\\s*$",
        Regex::caseInsensitive);
    return lowerWord.search(text) || brokenOff.search(text);
}

// A line that goes on past its colon with words of its own ("Date of the application: see the
// notes") gives what it names on the line itself; a hint in brackets does not count.
bool isAnsweredAfterColon(std::string_view text)
{
    // Words are counted after the first colon, with bracketed hints removed: "Date: (mm/dd/yyyy)"
    // leaves none and stays a label, while "Date: 12/05/2024" leaves three runs of digits and
    // counts as answered.
    constexpr std::size_t answerWords = 3;
    static const Regex hints("\\([^)]*\\)|\\[[^\\]]*\\]");
    static const Regex words("[\\p{L}\\p{N}]+");
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || containsBlankMarker(text)) {
        return false;
    }
    return words.allMatches(hints.replaceAll(text.substr(colon + 1), "")).size() >= answerWords;
}

// Bars and brackets that recognition reads from rules and box edges beside the words.
std::string withoutRecognitionNoise(const std::string& label)
{
    // If stripping leaves less than two bytes, the label is returned as it came, so it cannot end
    // up empty here.
    static const Regex atEnds("^[|\\[\\]{}]+\\s*|\\s*[|\\[\\]{}]+$");
    std::string cleaned = atEnds.replaceAll(label, "");
    return cleaned.size() >= 2 ? cleaned : label;
}

// Rectangles that merely touch share an intersection of zero area, which does not count here,
// unlike in intersects.
bool intersectsWithArea(const Rect& a, const Rect& b)
{
    const auto common = intersection(a, b);
    return common && area(*common) > 0;
}

// Whole graphemes are compared, so a mark joined with a combining character is not trimmed.
bool isLabelTrimmed(const std::string& grapheme)
{
    return grapheme == ":" || grapheme == "-" || grapheme == "_" || grapheme == "." ||
           Text::isWhitespace(grapheme);
}

} // namespace

// Gives the same rectangle from its lower corner with sizes that are not negative. Code that reads
// x, y, width or height directly relies on this having been done first.
Rect standardized(const Rect& r)
{
    return {r.minX(), r.minY(), std::abs(r.width), std::abs(r.height)};
}

double midX(const Rect& r)
{
    return (r.minX() + r.maxX()) / 2;
}

double midY(const Rect& r)
{
    return (r.minY() + r.maxY()) / 2;
}

double area(const Rect& r)
{
    return std::abs(r.width) * std::abs(r.height);
}

// Rectangles that share just an edge or a corner give a result of zero width or height, not
// nullopt. Callers that need a real overlap must check the area as well.
std::optional<Rect> intersection(const Rect& a, const Rect& b)
{
    const double x0 = std::max(a.minX(), b.minX());
    const double x1 = std::min(a.maxX(), b.maxX());
    const double y0 = std::max(a.minY(), b.minY());
    const double y1 = std::min(a.maxY(), b.maxY());
    if (x1 < x0 || y1 < y0) {
        return std::nullopt;
    }
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

// The right rectangle may start up to 4 before the left one ends and at most 30 after it, and they
// must share half the height of the lower one. With heights 10 and 12, at least 5 must be shared.
bool endsJustBefore(const Rect& left, const Rect& right)
{
    constexpr double lineNumberRoom = 30;
    const Rect l = standardized(left);
    const Rect r = standardized(right);
    const double gap = r.minX() - l.maxX();
    const double shared = std::min(l.maxY(), r.maxY()) - std::max(l.minY(), r.minY());
    return gap >= -4 && gap <= lineNumberRoom && shared >= 0.5 * std::min(l.height, r.height);
}

bool intersects(const Rect& a, const Rect& b)
{
    return intersection(a, b).has_value();
}

Rect unionOf(const Rect& a, const Rect& b)
{
    const double x0 = std::min(a.minX(), b.minX());
    const double y0 = std::min(a.minY(), b.minY());
    return {x0, y0, std::max(a.maxX(), b.maxX()) - x0, std::max(a.maxY(), b.maxY()) - y0};
}

// Negative amounts grow the rectangle; overlapsText uses that to put a margin of 2 around a field.
Rect insetBy(const Rect& r, double dx, double dy)
{
    const Rect s = standardized(r);
    return {s.x + dx, s.y + dy, s.width - 2 * dx, s.height - 2 * dy};
}

// The upper and right edges are left out, so a point on the edge between two adjoining rectangles
// belongs to one of them, not both.
bool containsPoint(const Rect& r, double x, double y)
{
    return x >= r.minX() && x < r.maxX() && y >= r.minY() && y < r.maxY();
}

// Rows run from top to bottom, and lines within 8 of each other run from left to right. This is
// not transitive: middles at 100, 94 and 87 put the first two on one row and the last two on one
// row, but the first and third on different rows. std::sort requires a strict weak ordering, so
// the insertion sort is used instead.
bool observationPrecedes(const VisualTextObservation& a, const VisualTextObservation& b)
{
    const double ay = midY(a.bounds);
    const double by = midY(b.bounds);
    if (std::abs(ay - by) > rowTolerance) {
        return ay > by;
    }
    return a.bounds.minX() < b.bounds.minX();
}

// Uses the same row rule as observationPrecedes, after the page, so it needs the same sort.
bool fieldPrecedes(const VisualFormField& a, const VisualFormField& b)
{
    if (a.pageIndex != b.pageIndex) {
        return a.pageIndex < b.pageIndex;
    }
    const double ay = midY(a.bounds);
    const double by = midY(b.bounds);
    if (std::abs(ay - by) > rowTolerance) {
        return ay > by;
    }
    return a.bounds.minX() < b.bounds.minX();
}

void sortObservationsInReadingOrder(std::vector<VisualTextObservation>& observations)
{
    stableInsertionSort(observations, observationPrecedes);
}

void sortFieldsInReadingOrder(std::vector<VisualFormField>& fields)
{
    stableInsertionSort(fields, fieldPrecedes);
}

// Collapses white space, trims separators from both ends and keeps 2 to 60 graphemes. The text
// then passes if it has a colon or four underscores, or if a keyword starts one of its words.
// "Name: ____" becomes "Name".
std::optional<std::string> normalizedLabelCandidate(std::string_view text)
{
    static const Regex whiteSpaceRuns("\\s+");
    const auto characters = Text::graphemes(whiteSpaceRuns.replaceAll(text, " "));
    std::size_t first = 0;
    std::size_t last = characters.size();
    while (first < last && isLabelTrimmed(characters[first])) {
        ++first;
    }
    while (last > first && isLabelTrimmed(characters[last - 1])) {
        --last;
    }
    const std::size_t count = last - first;
    if (count < 2 || count > 60) {
        return std::nullopt;
    }
    std::string label;
    for (std::size_t i = first; i < last; ++i) {
        label += characters[i];
    }
    // The untrimmed text is searched, because trimming may already have removed the colon or the
    // underscores from the label. labelFields relies on this when it appends a colon to admit a
    // name without a keyword.
    if (text.find(':') != std::string_view::npos || text.find("____") != std::string_view::npos) {
        return label;
    }
    // A keyword counts where a word starts: "estate", "being" and "update" name no state, EIN or
    // date.
    static const Regex keywordAtWordStart = [] {
        // Built once, on first use. The pattern has no word boundary at its end, so "names" and
        // "dated" match too.
        std::string pattern = "\\b(";
        for (std::size_t i = 0; i < labelKeywords.size(); ++i) {
            pattern += (i > 0 ? "|" : "") + std::string(labelKeywords[i]);
        }
        return Regex(pattern + ")", Regex::caseInsensitive);
    }();
    if (keywordAtWordStart.search(label)) {
        return label;
    }
    return std::nullopt;
}

bool containsBlankMarker(std::string_view text)
{
    return std::any_of(blankMarkers.begin(), blankMarkers.end(), [&](std::string_view marker) {
        return text.find(marker) != std::string_view::npos;
    });
}

// Keeps a field inside the page margins, which are 6% of the width and 4.5% of the height, at most
// 36 each. A page of 612 by 792 gets margins of 36 and 35.64. The size is settled before the
// position, since the furthest x and y allowed depend on it.
Rect clampedFieldBounds(const Rect& rect, const Rect& pageBounds)
{
    const Rect r = standardized(rect);
    const Rect p = standardized(pageBounds);
    const double m = std::min(std::max(0.06 * p.width, 0.0), 36.0);
    const double n = std::min(std::max(0.045 * p.height, 0.0), 36.0);
    const Rect inner{p.x + m, p.y + n, p.width - 2 * m, p.height - 2 * n};
    if (inner.width >= minimumFieldWidth && inner.height >= minimumFieldHeight) {
        const double w = std::min(inner.width, std::max(r.width, minimumFieldWidth));
        const double h = std::min(inner.height, std::max(r.height, minimumFieldHeight));
        const double x = std::min(inner.maxX() - w, std::max(r.minX(), inner.minX()));
        const double y = std::min(inner.maxY() - h, std::max(r.minY(), inner.minY()));
        return {x, y, w, h};
    }
    // The page is too small to hold a minimum field within its margins, so the field is just cut
    // to the page, or becomes the whole page if it lies outside.
    return intersection(r, p).value_or(p);
}

std::optional<Rect> explicitBlankBounds(std::string_view text, const Rect& labelBounds,
                                        const Rect& pageBounds)
{
    if (!containsBlankMarker(text)) {
        return std::nullopt;
    }
    const Rect l = standardized(labelBounds);
    const Rect p = standardized(pageBounds);
    // The field covers the right end of the line, wherever the marker stands in it. For a label
    // from 72 to 372 the width is 105 and x is 267. For one from 72 to 172 the width is raised to
    // 96 and x is held at the label's middle, 122.
    const double w = std::min(std::max(0.35 * l.width, 96.0), 280.0);
    const double x = std::min(std::max(midX(l), l.maxX() - w), p.maxX() - w - 24);
    const double h = std::max(std::min(l.height + 8, 30.0), 18.0);
    return clampedFieldBounds({x, l.minY() - 2, w, h}, p);
}

// Finds where a field beside the label must stop: 6 before the nearest text to the right on about
// the same row. nullopt means that no such text leaves enough room, not that the row is empty.
std::optional<double> nearestRightTextBoundary(const Rect& labelBounds,
                                               std::span<const VisualTextObservation> observations)
{
    const Rect l = standardized(labelBounds);
    const double tolerance = std::max(0.75 * l.height, 8.0);
    std::optional<double> nearest;
    for (const auto& o : observations) {
        if (o.bounds.minX() > l.maxX() + 8 && std::abs(midY(o.bounds) - midY(l)) <= tolerance) {
            const double x = o.bounds.minX() - 6;
            // For a label ending at 100, text at 150 gives 144, which is not past 148, and is
            // passed over; text at 160 gives 154 and counts.
            if (x > l.maxX() + 48 && (!nearest || x < *nearest)) {
                nearest = x;
            }
        }
    }
    return nearest;
}

bool overlapsText(const Rect& r, std::span<const VisualTextObservation> observations)
{
    const Rect e = insetBy(r, -2, -2);
    for (const auto& o : observations) {
        const auto common = intersection(e, o.bounds);
        if (!common) {
            continue;
        }
        // The shared area is measured against the smaller rectangle, so a short word inside a wide
        // field still counts in full. Text of 50 by 10 with 100 of its area covered gives 0.2,
        // over the limit.
        const double smaller = std::min(area(e), area(o.bounds));
        if (smaller > 0 && area(*common) / smaller > 0.18) {
            return true;
        }
    }
    return false;
}

Rect fieldBoundsAvoidingText(const Rect& r, const Rect& pageBounds,
                             std::span<const VisualTextObservation> rowObservations)
{
    const Rect base = clampedFieldBounds(r, pageBounds);
    if (!overlapsText(base, rowObservations)) {
        return base;
    }
    // Tries below, above, then further below and above. Clamping again may push a moved field back
    // at the edge of the page, so each place is tested after clamping.
    for (const double shift : {-24.0, 24.0, -36.0, 36.0}) {
        const Rect moved =
            clampedFieldBounds({base.x, base.y + shift, base.width, base.height}, pageBounds);
        if (!overlapsText(moved, rowObservations)) {
            return moved;
        }
    }
    // No place was free, so the field stays where it was with less height: 20 becomes 14.4, and 30
    // becomes 18. This result may still lie on text, and labelFields checks it against the label.
    return {base.x, base.y, base.width, std::max(std::min(0.72 * base.height, 18.0), 14.0)};
}

// Reflects left and right about the page's middle. On a page from 0 to 612, 400 to 500 becomes 112
// to 212. A second reflection brings the rectangle back.
Rect mirrored(const Rect& r, const Rect& pageBounds)
{
    const Rect s = standardized(r);
    const Rect p = standardized(pageBounds);
    return {p.minX() + p.maxX() - s.maxX(), s.y, s.width, s.height};
}

// Works on a copy in which just the bounds change; text, order and ids stay, so indexes still
// match the input.
std::vector<VisualTextObservation> mirrored(std::span<const VisualTextObservation> observations,
                                            const Rect& pageBounds)
{
    std::vector<VisualTextObservation> reflected(observations.begin(), observations.end());
    for (auto& o : reflected) {
        o.bounds = mirrored(o.bounds, pageBounds);
    }
    return reflected;
}

Rect candidateFieldBounds(const Rect& labelBounds, const Rect& pageBounds,
                          std::span<const VisualTextObservation> rowObservations,
                          WritingDirection direction)
{
    const Rect p = standardized(pageBounds);
    if (direction == WritingDirection::rightToLeft) {
        // Label and neighbours must be reflected about the same page, or the gaps between them
        // would change.
        const auto reflected = mirrored(rowObservations, p);
        return mirrored(candidateFieldBounds(mirrored(labelBounds, p), p, reflected), p);
    }
    const Rect l = standardized(labelBounds);
    const double start = std::min(l.maxX() + 10, p.maxX() - 72);
    const double right = nearestRightTextBoundary(l, rowObservations).value_or(p.maxX() - 36);
    const double room = right - start;
    Rect proposal;
    // A label ending at 200 with a free row on a page 612 wide has room from 210 to 576 and gets a
    // field 260 wide. One ending at 560 has its start held at 540, which leaves 36, so its field
    // goes under it: 22 high, with its top 6 below the label.
    if (room >= 48) {
        proposal = {start, l.minY() - 2, std::min(room, 260.0),
                    std::max(std::min(l.height + 8, 32.0), 18.0)};
    } else {
        proposal = {std::max(l.minX(), p.minX() + 36), std::max(l.minY() - 28, p.minY() + 36),
                    std::min(p.width - 72, 260.0), 22};
    }
    return fieldBoundsAvoidingText(proposal, p, rowObservations);
}

// Narrows a field to one cell between the drawn rules and clears it of text standing left of the
// label. The vertical position and height do not change. The width may come back as 0, which
// labelFields takes as no field.
Rect withinLabelColumn(const Rect& field, const Rect& labelBounds,
                       std::span<const VisualTextObservation> pageObservations,
                       std::span<const Rect> verticalRules)
{
    // Text this close over or under the field still stands beside it.
    constexpr double rowGap = 8;
    constexpr double textGap = 6;
    const Rect l = standardized(labelBounds);
    const Rect r = standardized(field);
    // The rules drawn down through the field cut it into pieces, one per cell or column.
    std::vector<double> cuts{r.minX(), r.maxX()};
    for (const auto& rule : verticalRules) {
        const double x = midX(rule);
        const double shared = std::min(r.maxY(), rule.maxY()) - std::max(r.minY(), rule.minY());
        // A rule must run beside at least half the field's height to cut it, so a short stroke or
        // the end of a neighbouring box does not.
        if (x > r.minX() && x < r.maxX() && shared >= 0.5 * r.height) {
            cuts.push_back(x);
        }
    }
    std::sort(cuts.begin(), cuts.end());
    // Under or over its label the blank is the label's own column; beside it, the nearest cell
    // wide enough to write in (the first may be the gap before the blank's own box).
    std::optional<std::pair<double, double>> piece;
    double nearest = 0;
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        const double from = cuts[i];
        const double to = cuts[i + 1];
        // The distance is 0 for a piece that overlaps the label's width, and such a piece is taken
        // however narrow it is. Others need 48. With a label ending at 100, a field from 110 to
        // 370 and a rule at 130, the first piece is 20 wide and is passed over, so 130 to 370 is
        // used. On a tie the left piece stays.
        const double distance = std::max({from - l.maxX(), l.minX() - to, 0.0});
        if ((distance > 0 && to - from < minimumFieldWidth) || (piece && distance >= nearest)) {
            continue;
        }
        piece = {from, to};
        nearest = distance;
    }
    if (!piece) {
        return {r.x, r.y, 0, r.height};
    }
    // An edge made by a rule moves 1 inward to keep the field off the line; the field's own ends
    // stay.
    double left = piece->first > r.minX() ? piece->first + 1 : r.minX();
    const double right = piece->second < r.maxX() ? piece->second - 1 : r.maxX();
    for (const auto& o : pageObservations) {
        const Rect t = standardized(o.bounds);
        // Only text ending at or before the label's left edge can move the field's left side. If
        // the field and label start at 100 and such text ends at 98, the field starts at 104.
        if (t.maxX() > l.minX() || t.maxX() + textGap <= left || t.maxY() <= r.minY() - rowGap ||
            t.minY() >= r.maxY() + rowGap) {
            continue;
        }
        left = t.maxX() + textGap;
    }
    return {left, r.y, std::max(right - left, 0.0), r.height};
}

// Without known bounds, the page is taken as the extent of its text widened by 260 at the sides
// and 120 above and below. One line of 100 by 12 gives a page of 620 by 252, whose corner may be
// negative.
Rect estimatedPageBounds(std::span<const VisualTextObservation> pageObservations)
{
    if (pageObservations.empty()) {
        return letterPage;
    }
    Rect extent = standardized(pageObservations.front().bounds);
    for (const auto& o : pageObservations) {
        extent = unionOf(extent, o.bounds);
    }
    return {extent.x - 260, extent.y - 120, extent.width + 520, extent.height + 240};
}

std::vector<VisualFormField> labelFields(std::span<const VisualTextObservation> observations,
                                         const PageBounds& pageBoundsByIndex,
                                         std::span<const std::string> skippedLabels,
                                         const LabelPassPages& pages)
{
    const auto listed = [](std::span<const std::int64_t> list, std::int64_t page) {
        return std::find(list.begin(), list.end(), page) != list.end();
    };
    std::map<std::int64_t, std::vector<VisualTextObservation>> byPage;
    for (const auto& o : observations) {
        byPage[o.pageIndex].push_back(o);
    }
    std::vector<VisualFormField> accepted;
    for (auto& [page, rows] : byPage) {
        const auto known = pageBoundsByIndex.find(page);
        const Rect pageBounds =
            known != pageBoundsByIndex.end() ? known->second : detail::estimatedPageBounds(rows);
        // Must come before linesNamingNothing, whose flags are matched to the lines by index.
        detail::sortObservationsInReadingOrder(rows);
        const auto namesNothing =
            linesNamingNothing(rows, pageBounds, listed(pages.withDrawnBlanks, page));
        const bool labelOnly = listed(pages.labelOnly, page);
        std::span<const Rect> rules;
        if (pages.verticalRules != nullptr) {
            if (const auto drawn = pages.verticalRules->find(page);
                drawn != pages.verticalRules->end()) {
                rules = drawn->second;
            }
        }
        for (std::size_t index = 0; index < rows.size(); ++index) {
            const auto& o = rows[index];
            const bool rightToLeft = isRightToLeft(o.text);
            const auto direction =
                rightToLeft ? WritingDirection::rightToLeft : WritingDirection::leftToRight;
            auto label = normalizedLabelCandidate(o.text);
            if (!label && rightToLeft) {
                label = rightToLeftName(o.text);
            }
            bool wordy = false;
            // On label-only pages a name counts without a keyword or colon. The added colon gets
            // it through normalizedLabelCandidate, whose length limits still apply.
            if (!label && labelOnly && isShortName(o.text)) {
                label = normalizedLabelCandidate(o.text + ":");
            } else if (!label && labelOnly && isWordyName(o.text)) {
                label = normalizedLabelCandidate(o.text + ":");
                wordy = true;
            }
            // skippedLabels is matched against the ids of the lines, not their words.
            if (!label || namesNothing[index] ||
                std::find(skippedLabels.begin(), skippedLabels.end(), o.id) !=
                    skippedLabels.end() ||
                isCheckBoxOption(o.text) || looksLikeSentence(o.text) ||
                isAnsweredAfterColon(o.text)) {
                continue;
            }
            // Noise goes first because a bar at the end would hide a broken-off line: "Signature
            // of |" becomes "Signature of", which is then seen as a fragment.
            label = withoutRecognitionNoise(*label);
            if (isSentenceFragment(*label)) {
                continue;
            }
            // A marker printed in the line settles the place, so neither the room around the label
            // nor the rules are consulted.
            const auto blank = detail::explicitBlankBounds(o.text, o.bounds, pageBounds);
            const auto under =
                labelOnly && !blank
                    ? blankOverOrUnderLabel(o.bounds, o.text, pageBounds, rows, direction)
                    : std::nullopt;
            // A wordy name without a colon is weak evidence, so it is kept just when its column
            // leaves a blank over or under it, never for room beside it.
            if (wordy && !under) {
                continue;
            }
            const Rect rect =
                blank ? *blank
                      : withinLabelColumn(
                            under ? *under
                                  : candidateFieldBounds(o.bounds, pageBounds, rows, direction),
                            o.bounds, rows, rules);
            if (std::abs(rect.width) < 48 || std::abs(rect.height) < 14) {
                continue;
            }
            // Where every place tried meets printed text, the last resort may leave the field on
            // its own label (the margin pulls a field under a low label back over it).
            if (!blank && intersectsWithArea(rect, o.bounds)) {
                continue;
            }
            // Lines come in reading order, so when two labels lead to the same place the one read
            // first keeps it.
            const bool repeats = std::any_of(accepted.begin(), accepted.end(), [&](const auto& f) {
                return f.pageIndex == page && detail::overlapRatio(f.bounds, rect) > 0.45;
            });
            if (repeats) {
                continue;
            }
            VisualFormField field;
            // The id is made from the final rectangle as well as the label and page, so it must be
            // set after the bounds are settled.
            field.id = stableID(*label, page, rect);
            field.label = *label;
            field.pageIndex = page;
            field.bounds = rect;
            field.source = VisualFormFieldSource::ocr;
            field.confidence = o.confidence;
            field.isConfirmed = false;
            accepted.push_back(std::move(field));
        }
    }
    // Fields were added in the order of their labels, but one may lie over, under or beside its
    // label, so they are sorted again by their own places.
    sortFieldsInReadingOrder(accepted);
    return autoDetectedFieldsPassingQuality(accepted, observations, pageBoundsByIndex);
}

} // namespace detail

// Runs the label pass with no lines to skip and leaves the page options at their defaults.
std::vector<VisualFormField> detectFields(std::span<const VisualTextObservation> observations,
                                          const PageBoundsByIndex& pageBoundsByIndex)
{
    return detail::labelFields(observations, pageBoundsByIndex, {});
}

} // namespace orvane::VisualFormEngine
