#include "core/visualfields/VisualFormEngine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "core/common/Regex.h"
#include "core/common/Text.h"
#include "core/visualfields/detail/FieldGeometry.h"

namespace orvane::VisualFormEngine::detail {

namespace {

// Segments closer than this continue each other; ends this close meet.
constexpr double joinTolerance = 1.5;
constexpr double sameLine = 0.8;
constexpr double minimumBoxWidth = 10;
constexpr double minimumBoxHeight = 8;
// Taller boxes are panels and sections, not blanks.
constexpr double maximumBoxHeight = 60;
// A box no larger than this either way is a check box.
constexpr double checkBoxSide = 16;
// Side by side, cells narrower than this hold one character each: a comb.
constexpr double combCellWidth = 24;
// Text this far from a box on its left, dot leaders included, still names it.
constexpr double maximumLabelGap = 250;
constexpr double maximumLabelRise = 14;
// A box taller than a blank is a free-text area when it is empty, up to this share of the page.
constexpr double maximumAreaShareOfPage = 0.45;
constexpr double minimumAreaWidth = 120;
// Room a free-text area's name may take inside its top.
constexpr double maximumNameDepthInArea = 24;
// Room under a name written inside a box's top that still takes a line of writing.
constexpr double minimumRoomUnderName = 9;
constexpr std::string_view unnamedLabel = "Visual Field";
// The least width the label pass gives a blank it places.
constexpr double unnamedBlankWidth = 48;

std::vector<LineSegment> joined(std::vector<LineSegment> segments)
{
    std::sort(segments.begin(), segments.end(), [](const LineSegment& a, const LineSegment& b) {
        return a.at != b.at ? a.at < b.at : a.from < b.from;
    });
    std::vector<LineSegment> out;
    for (const auto& s : segments) {
        if (!out.empty() && std::abs(s.at - out.back().at) <= sameLine &&
            s.from <= out.back().to + joinTolerance) {
            out.back().to = std::max(out.back().to, s.to);
            continue;
        }
        out.push_back(s);
    }
    return out;
}

// The cells closed by two horizontal lines and the vertical lines that reach from one to the
// other, with no third horizontal line across them.
std::vector<Rect> gridCells(const std::vector<LineSegment>& horizontal,
                            const std::vector<LineSegment>& vertical,
                            double tallest = maximumBoxHeight)
{
    std::vector<Rect> cells;
    for (std::size_t i = 0; i < horizontal.size(); ++i) {
        const auto& a = horizontal[i];
        for (std::size_t j = i + 1; j < horizontal.size(); ++j) {
            const auto& b = horizontal[j];
            const double height = b.at - a.at;
            if (height > tallest) {
                break;
            }
            if (height < minimumBoxHeight) {
                continue;
            }
            const double left = std::max(a.from, b.from);
            const double right = std::min(a.to, b.to);
            if (right - left < minimumBoxWidth) {
                continue;
            }
            std::vector<double> sides;
            for (const auto& v : vertical) {
                if (v.at >= left - joinTolerance && v.at <= right + joinTolerance &&
                    v.from <= a.at + joinTolerance && v.to >= b.at - joinTolerance) {
                    sides.push_back(std::clamp(v.at, left, right));
                }
            }
            std::sort(sides.begin(), sides.end());
            for (std::size_t k = 1; k < sides.size(); ++k) {
                const double l = sides[k - 1];
                const double r = sides[k];
                if (r - l < 4) {
                    continue;
                }
                const bool crossed = std::any_of(
                    horizontal.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                    horizontal.begin() + static_cast<std::ptrdiff_t>(j), [&](const LineSegment& m) {
                        return m.at > a.at + joinTolerance && m.at < b.at - joinTolerance &&
                               std::min(m.to, r) - std::max(m.from, l) >= 0.5 * (r - l);
                    });
                if (!crossed) {
                    cells.push_back({l, a.at, r - l, height});
                }
            }
        }
    }
    return cells;
}

bool sameBox(const Rect& a, const Rect& b)
{
    return std::abs(a.minX() - b.minX()) <= joinTolerance &&
           std::abs(a.maxX() - b.maxX()) <= joinTolerance &&
           std::abs(a.minY() - b.minY()) <= joinTolerance &&
           std::abs(a.maxY() - b.maxY()) <= joinTolerance;
}

// Runs of narrow cells on one row, each starting where the last ends, become one box.
std::vector<Rect> joinedCombs(std::vector<Rect> boxes)
{
    std::sort(boxes.begin(), boxes.end(), [](const Rect& a, const Rect& b) {
        return std::abs(a.minY() - b.minY()) > joinTolerance ? a.minY() < b.minY()
                                                             : a.minX() < b.minX();
    });
    std::vector<Rect> out;
    bool lastIsComb = false;
    for (const auto& box : boxes) {
        const bool narrow = box.width < combCellWidth;
        if (!out.empty() && narrow && lastIsComb &&
            std::abs(box.minY() - out.back().minY()) <= joinTolerance &&
            std::abs(box.maxY() - out.back().maxY()) <= joinTolerance &&
            std::abs(box.minX() - out.back().maxX()) <= joinTolerance) {
            out.back() = unionOf(out.back(), box);
            continue;
        }
        out.push_back(box);
        lastIsComb = narrow;
    }
    return out;
}

// The tail of a sentence that began on the line above ("entity's name on line 2.)").
bool opensInLowerCase(std::string_view text)
{
    static const Regex lowerCaseStart("^\\s*\\p{Ll}{2}");
    return lowerCaseStart.search(text);
}

bool isLetter(const std::string& grapheme)
{
    static const Regex letter("\\p{L}");
    return letter.search(grapheme);
}

const VisualTextObservation* nameOnLeft(const Rect& box,
                                        std::span<const VisualTextObservation> observations)
{
    const VisualTextObservation* best = nullptr;
    double bestGap = 0;
    for (const auto& o : observations) {
        const double gap = box.minX() - o.bounds.maxX();
        const double y = midY(o.bounds);
        if (gap < -4 || gap > maximumLabelGap || y < box.minY() - 2 || y > box.maxY() + 2 ||
            !namingLabel(o.text)) {
            continue;
        }
        if (best == nullptr || gap < bestGap) {
            best = &o;
            bestGap = gap;
        }
    }
    return best;
}

const VisualTextObservation* nameAbove(const Rect& box,
                                       std::span<const VisualTextObservation> observations)
{
    const VisualTextObservation* best = nullptr;
    double bestRise = 0;
    for (const auto& o : observations) {
        const double rise = o.bounds.minY() - box.maxY();
        if (rise < -3 || rise > maximumLabelRise || o.bounds.minX() >= box.maxX() ||
            o.bounds.maxX() <= box.minX() || !namingLabel(o.text)) {
            continue;
        }
        if (best == nullptr || rise < bestRise) {
            best = &o;
            bestRise = rise;
        }
    }
    return best;
}

VisualFormField boxField(const std::string& label, std::int64_t pageIndex, const Rect& bounds)
{
    VisualFormField field;
    field.id = stableID(label, pageIndex, bounds);
    field.label = label;
    field.pageIndex = pageIndex;
    field.bounds = bounds;
    field.source = VisualFormFieldSource::pdfText;
    field.confidence = 0;
    field.isConfirmed = false;
    return field;
}

} // namespace

bool looksLikeSentence(std::string_view text)
{
    static const Regex words("\\S+");
    static const Regex fullStop("\\.\\s*$");
    static const Regex leadIn("\\b(following|below|as follows|please|must|should|will)\\b.*:\\s*$",
                              Regex::caseInsensitive);
    const std::size_t count = words.allMatches(text).size();
    if (count >= 12) {
        return true;
    }
    // A statement ends with a full stop, a lead-in with a colon after words that point on; a
    // name rarely runs to five words, though a wordy label may ("Apellidos y nombre o razón
    // social del declarante:").
    if (count >= 5 && (fullStop.search(text) || leadIn.search(text))) {
        return true;
    }
    // Headings: "SECTION 3: REQUEST", "Part II Certification", "Step 2: Multiple Jobs", or four
    // words and more in capitals. Recognition reads a roman I as a small L ("SECTION Ill").
    static const Regex heading("^\\s*(section|part|step)\\s+[0-9ivxl]+\\b", Regex::caseInsensitive);
    static const Regex lowercase("\\p{Ll}");
    if (heading.search(text) || (count >= 4 && !lowercase.search(text))) {
        return true;
    }
    // Instructions open with a verb or a condition.
    constexpr std::array<std::string_view, 10> openers{
        "if ", "see ", "enter ", "check ", "attach ", "complete ", "note", "do ", "under ", "for "};
    const std::string lower = Text::lowercased(Text::trimmedOfWhiteSpaceAndLineBreaks(text));
    return count >= 4 && std::any_of(openers.begin(), openers.end(),
                                     [&](std::string_view w) { return lower.starts_with(w); });
}

std::optional<std::string> namingLabel(std::string_view text)
{
    static const Regex leaders("(\\s*\\.){3,}.*$|\\s*\u2026.*$");
    static const Regex noiseAtStart("^[\\s|\\[\\]{}_\u25A1\u25A0]+");
    static const Regex noiseAtEnd("[\\s|\\[\\]{}_\u25A1\u25A0]+$");
    static const Regex whiteSpaceRuns("\\s+");
    std::string cleaned = whiteSpaceRuns.replaceAll(text, " ");
    cleaned = leaders.replaceAll(cleaned, "");
    cleaned = noiseAtStart.replaceAll(cleaned, "");
    cleaned = noiseAtEnd.replaceAll(cleaned, "");
    // A name followed by a sentence ("5 Address (...). See instructions.") is the name alone;
    // the full stop of an item's number ("3. How did you hear about us?") ends no sentence.
    static const Regex nextSentence("(?<!^\\s{0,3}[0-9]{1,3}|^\\s{0,3}\\p{L})\\.\\s+(?=\\p{Lu})");
    if (const auto next = nextSentence.firstMatch(cleaned)) {
        cleaned.erase(next->offset);
    }
    // A question asks for its answer on the line drawn under or beside it, however long it is;
    // a long one is named by its opening words.
    static const Regex question("\\?\\s*$");
    const bool isQuestion = question.search(cleaned);
    if (!isQuestion && looksLikeSentence(cleaned)) {
        return std::nullopt;
    }
    if (isQuestion) {
        constexpr std::size_t longestQuestionName = 56;
        const auto characters = Text::graphemes(cleaned);
        if (characters.size() > longestQuestionName + 4) {
            std::string opening;
            for (std::size_t i = 0; i < longestQuestionName; ++i) {
                opening += characters[i];
            }
            if (const auto lastSpace = opening.find_last_of(' ');
                lastSpace != std::string::npos && lastSpace > 0) {
                opening.erase(lastSpace);
            }
            cleaned = opening + "\u2026";
        }
    }
    // The trimming of every label: colons, dashes, underscores and full stops at the ends.
    auto label = normalizedLabelCandidate(cleaned + ":");
    if (!label) {
        return std::nullopt;
    }
    const auto characters = Text::graphemes(*label);
    if (std::none_of(characters.begin(), characters.end(), isLetter)) {
        return std::nullopt;
    }
    return label;
}

std::optional<std::string> namingLabelOf(const VisualTextObservation& line,
                                         std::span<const VisualTextObservation> observations)
{
    auto label = namingLabel(line.text);
    if (!label || !opensInLowerCase(line.text)) {
        return label;
    }
    const Rect l = standardized(line.bounds);
    const VisualTextObservation* above = nullptr;
    for (const auto& o : observations) {
        const double rise = o.bounds.minY() - l.maxY();
        if (&o == &line || o.pageIndex != line.pageIndex || rise < -2 ||
            rise > std::max(l.height, 6.0) || o.bounds.maxX() <= l.minX() ||
            o.bounds.minX() >= l.maxX()) {
            continue;
        }
        if (above == nullptr || o.bounds.minY() < above->bounds.minY()) {
            above = &o;
        }
    }
    if (above != nullptr) {
        if (auto start = namingLabel(above->text)) {
            return start;
        }
        // A question wrapped onto this line is named from where it starts.
        if (label->ends_with("?")) {
            if (auto whole = namingLabel(above->text + " " + line.text)) {
                return whole;
            }
        }
    }
    return label;
}

std::vector<VisualFormField>
clearedOfOwnNames(std::vector<VisualFormField> fields,
                  std::span<const VisualTextObservation> pageObservations)
{
    std::vector<std::pair<const VisualTextObservation*, std::vector<std::string>>> named;
    for (const auto& o : pageObservations) {
        std::vector<std::string> names;
        for (auto name : {namingLabel(o.text), namingLabelOf(o, pageObservations)}) {
            if (name) {
                names.push_back(std::move(*name));
            }
        }
        if (!names.empty()) {
            named.emplace_back(&o, std::move(names));
        }
    }
    std::vector<VisualFormField> kept;
    for (auto& field : fields) {
        Rect r = standardized(field.bounds);
        bool writable = true;
        for (const auto& [line, names] : named) {
            const auto common = intersection(r, line->bounds);
            if (!common || common->width <= 0 || common->height <= 0 ||
                std::find(names.begin(), names.end(), field.label) == names.end()) {
                continue;
            }
            const Rect t = standardized(line->bounds);
            // The part left of the text, right of it, under it and over it.
            const std::array<Rect, 4> parts{Rect{r.minX(), r.minY(), t.minX() - r.minX(), r.height},
                                            Rect{t.maxX(), r.minY(), r.maxX() - t.maxX(), r.height},
                                            Rect{r.minX(), r.minY(), r.width, t.minY() - r.minY()},
                                            Rect{r.minX(), t.maxY(), r.width, r.maxY() - t.maxY()}};
            const auto widest =
                std::max_element(parts.begin(), parts.end(), [](const Rect& a, const Rect& b) {
                    return std::max(a.width, 0.0) * std::max(a.height, 0.0) <
                           std::max(b.width, 0.0) * std::max(b.height, 0.0);
                });
            r = *widest;
            if (r.width < minimumBoxWidth || r.height < minimumBoxHeight) {
                writable = false;
                break;
            }
        }
        if (!writable) {
            continue;
        }
        if (r != standardized(field.bounds)) {
            field.bounds = r;
            field.id = stableID(field.label, field.pageIndex, r);
        }
        kept.push_back(std::move(field));
    }
    return kept;
}

std::vector<Rect> collectBoxes(const VectorLines& lines, const Rect& pageBounds)
{
    const auto horizontal = joined(lines.horizontalSegments);
    const auto vertical = joined(lines.verticalSegments);
    std::vector<Rect> boxes;
    const auto add = [&boxes](const Rect& r) {
        if (r.width < 4 || r.height < minimumBoxHeight || r.height > maximumBoxHeight) {
            return;
        }
        if (std::none_of(boxes.begin(), boxes.end(),
                         [&](const Rect& b) { return sameBox(b, r); })) {
            boxes.push_back(r);
        }
    };
    for (const auto& r : lines.rectangles) {
        add(standardized(r));
    }
    for (const auto& cell : gridCells(horizontal, vertical)) {
        add(cell);
    }
    const double widest = 0.95 * standardized(pageBounds).width;
    std::vector<Rect> out;
    for (const auto& box : joinedCombs(std::move(boxes))) {
        const bool isCheckBox = box.width <= checkBoxSide && box.height <= checkBoxSide;
        if (!isCheckBox && box.width >= minimumBoxWidth && box.width <= widest) {
            out.push_back(box);
        }
    }
    return out;
}

namespace {

// Tall closed boxes with nothing inside but perhaps their name in the top: the space a form
// leaves for remarks, descriptions and explanations. A tall box holding print, rows or other
// boxes is a panel or a section, which asks for nothing itself.
std::vector<Rect> emptyTextAreas(const VectorLines& lines, const Rect& pageBounds,
                                 std::span<const Rect> boxes,
                                 std::span<const VisualTextObservation> observations)
{
    const Rect page = standardized(pageBounds);
    const double tallest = maximumAreaShareOfPage * page.height;
    const auto horizontal = joined(lines.horizontalSegments);
    std::vector<Rect> candidates;
    for (const auto& r : lines.rectangles) {
        candidates.push_back(standardized(r));
    }
    for (const auto& cell : gridCells(horizontal, joined(lines.verticalSegments), tallest)) {
        candidates.push_back(cell);
    }
    std::vector<Rect> areas;
    for (const auto& area : candidates) {
        if (area.height <= maximumBoxHeight || area.height > tallest ||
            area.width < minimumAreaWidth || area.width > 0.95 * page.width) {
            continue;
        }
        if (std::any_of(areas.begin(), areas.end(),
                        [&](const Rect& known) { return sameBox(known, area); })) {
            continue;
        }
        const Rect inner = insetBy(area, 2, 2);
        const bool holdsRows =
            std::any_of(horizontal.begin(), horizontal.end(), [&](const LineSegment& m) {
                return m.at > inner.minY() && m.at < inner.maxY() &&
                       std::min(m.to, area.maxX()) - std::max(m.from, area.minX()) >=
                           0.5 * area.width;
            });
        const bool holdsBoxes = std::any_of(boxes.begin(), boxes.end(), [&](const Rect& box) {
            return containsPoint(inner, midX(box), midY(box));
        });
        const bool holdsPrint =
            std::any_of(observations.begin(), observations.end(), [&](const auto& o) {
                return containsPoint(inner, midX(o.bounds), midY(o.bounds)) &&
                       o.bounds.minY() < area.maxY() - maximumNameDepthInArea;
            });
        if (!holdsRows && !holdsBoxes && !holdsPrint) {
            areas.push_back(area);
        }
    }
    return areas;
}

} // namespace

std::vector<VisualFormField> detectBoxFields(const VectorLines& lines, const Rect& pageBounds,
                                             std::int64_t pageIndex,
                                             std::span<const VisualTextObservation> observations,
                                             std::vector<std::string>* namingLabels)
{
    std::vector<VisualFormField> fields;
    for (const auto& box : collectBoxes(lines, pageBounds)) {
        // Text is looked for a point inside the edges, which recognition may read as bars.
        const Rect inner = insetBy(box, 1, 1);
        std::vector<const VisualTextObservation*> inside;
        for (const auto& o : observations) {
            const auto common = intersection(inner, o.bounds);
            if (common && area(*common) >= 0.4 * std::max(area(o.bounds), 1.0)) {
                inside.push_back(&o);
            }
        }
        const VisualTextObservation* name = nullptr;
        Rect blank = box;
        if (inside.empty()) {
            name = nameOnLeft(box, observations);
            // A line on the left that opens in lower case is a wrapped sentence's tail (an
            // instruction beside the box): a name right over the box is the box's own.
            if (name == nullptr || opensInLowerCase(name->text)) {
                if (const auto* above = nameAbove(box, observations)) {
                    name = above;
                }
            }
        } else {
            // A name written in the box's top leaves the room under it for writing.
            double lowest = box.maxY();
            for (const auto* o : inside) {
                lowest = std::min(lowest, o->bounds.minY());
            }
            if (lowest - box.minY() < minimumRoomUnderName + 1) {
                continue;
            }
            blank = {box.x, box.minY(), box.width, lowest - 1 - box.minY()};
            name =
                *std::min_element(inside.begin(), inside.end(), [](const auto* a, const auto* b) {
                    return observationPrecedes(*a, *b);
                });
        }
        if (blank.width < minimumBoxWidth || blank.height < minimumBoxHeight) {
            continue;
        }
        // A narrow cell that nothing names (a strip along the margin, a spare cell of a table)
        // asks for nothing; a box as wide as a written line is a blank even unnamed.
        const auto label = name != nullptr ? namingLabelOf(*name, observations) : std::nullopt;
        if (!label && blank.width < unnamedBlankWidth) {
            continue;
        }
        fields.push_back(boxField(label ? *label : std::string(unnamedLabel), pageIndex, blank));
        if (name != nullptr && namingLabels != nullptr) {
            namingLabels->push_back(name->id);
        }
    }
    // A free-text area needs a name, in its top or right over it: unnamed, a tall empty box is
    // as likely a frame or a photo's place.
    const auto boxes = collectBoxes(lines, pageBounds);
    for (const auto& area : emptyTextAreas(lines, pageBounds, boxes, observations)) {
        const Rect inner = insetBy(area, 1, 1);
        const VisualTextObservation* name = nullptr;
        double lowest = area.maxY();
        double highest = area.minY();
        for (const auto& o : observations) {
            if (containsPoint(inner, midX(o.bounds), midY(o.bounds))) {
                lowest = std::min(lowest, o.bounds.minY());
                highest = std::max(highest, o.bounds.maxY());
                if (name == nullptr || observationPrecedes(o, *name)) {
                    name = &o;
                }
            }
        }
        // A name stands on one row; lines under each other in a cell's top are an item of a
        // table (a document's description), not the name of room to write in.
        if (name != nullptr && lowest < highest - 1.6 * name->bounds.height) {
            continue;
        }
        if (name == nullptr) {
            // Only the line right over the area: a name whose sentence goes on below it (a
            // table's heading cell) is no name of the area.
            for (const auto& o : observations) {
                const double rise = o.bounds.minY() - area.maxY();
                if (rise >= -3 && rise <= maximumLabelRise && o.bounds.minX() < area.maxX() &&
                    o.bounds.maxX() > area.minX() &&
                    (name == nullptr || o.bounds.minY() < name->bounds.minY())) {
                    name = &o;
                }
            }
            if (name != nullptr && opensInLowerCase(name->text)) {
                name = nullptr;
            }
        }
        const auto label = name != nullptr ? namingLabelOf(*name, observations) : std::nullopt;
        if (!label) {
            continue;
        }
        const Rect blank{area.x, area.minY(), area.width,
                         (lowest < area.maxY() ? lowest - 1 : area.maxY()) - area.minY()};
        fields.push_back(boxField(*label, pageIndex, blank));
        if (namingLabels != nullptr) {
            namingLabels->push_back(name->id);
        }
    }
    return fields;
}

} // namespace orvane::VisualFormEngine::detail
