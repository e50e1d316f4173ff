#include "core/visualfields/VisualFormEngine.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/common/Regex.h"
#include "core/common/Text.h"
#include "core/visualfields/detail/FieldGeometry.h"

namespace orvane::VisualFormEngine::detail {

namespace {

constexpr double rowTolerance = 8;

int wordCount(std::string_view text)
{
    static const Regex word("[\\p{L}\\p{N}][\\p{L}\\p{N}\\p{M}'\u2019./-]*");
    return static_cast<int>(word.allMatches(text).size());
}

// Department and agency names head a page or a block; they name who asks, not what to write.
bool isOrganisationName(std::string_view text)
{
    static const Regex organisation(
        "^\\s*(the\\s+)?((u\\.?\\s?s\\.?|united states|federal|state)\\s+)?(department|"
        "dept\\.|bureau|agency|administration|ministry|commission|office of|internal revenue)"
        "\\b|\\b(department|administration|agency|bureau|commission|ministry|service)\\s*$",
        Regex::caseInsensitive);
    return organisation.search(text);
}

// The lines a generator or a publisher puts under a page: where it came from, who made it
// and with which version, the page number. None of them asks for anything.
bool isFooterLine(std::string_view text)
{
    static const Regex footer(
        "^\\s*(source\\s*:\\s*\\S|(created|generated|produced|printed|prepared|made)\\s+(with|by|"
        "on|using|in)\\b|page\\s+\\d+(\\s+of\\s+\\d+)?\\s*$)|(https?://|www\\.)\\S|\\bv(ersion)?"
        "\\s?\\d+\\.\\d+|\\b\\d+\\.\\d+\\.\\d+\\b",
        Regex::caseInsensitive);
    return footer.search(text);
}

bool aloneOnItsRow(const VisualTextObservation& line,
                   std::span<const VisualTextObservation> pageLines)
{
    return std::none_of(pageLines.begin(), pageLines.end(), [&](const auto& other) {
        return &other != &line && std::abs(midY(other.bounds) - midY(line.bounds)) <= rowTolerance;
    });
}

double medianHeight(std::span<const VisualTextObservation> pageLines)
{
    std::vector<double> heights;
    for (const auto& o : pageLines) {
        heights.push_back(std::abs(o.bounds.height));
    }
    if (heights.empty()) {
        return 0;
    }
    std::nth_element(heights.begin(),
                     heights.begin() + static_cast<std::ptrdiff_t>(heights.size() / 2),
                     heights.end());
    return heights[heights.size() / 2];
}

constexpr int sentenceWords = 7;

bool endsWithColon(std::string_view text)
{
    const std::string trimmed = Text::trimmedOfWhiteSpaceAndLineBreaks(std::string(text));
    return trimmed.ends_with(':');
}

// A line of running text: many words, and no colon at its end that would make it a wordy label
// ("Nombre y apellidos o razón social del declarante:").
bool isProseLine(std::string_view text)
{
    return wordCount(text) >= sentenceWords && !endsWithColon(text) && !containsBlankMarker(text);
}

// Whether two lines follow each other in one block of text: a line's spacing apart, over each
// other, from the same left edge or sharing most of the narrower one's width.
bool followEachOther(const Rect& a, const Rect& b)
{
    constexpr double sameEdge = 4;
    constexpr double lineSpacing = 1.8;
    const double apart = std::abs(midY(a) - midY(b));
    if (apart <= rowTolerance / 2 || apart > lineSpacing * std::max(a.height, b.height)) {
        return false;
    }
    const double shared = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
    return std::abs(a.minX() - b.minX()) <= sameEdge || shared >= 0.5 * std::min(a.width, b.width);
}

// For each line, whether it belongs to a block of running text: lines that follow each other,
// most of whose text stands in lines of many words. Each block is judged alone, so a paragraph
// of instructions says nothing about the labels around it.
std::vector<bool> linesInProseBlocks(std::span<const VisualTextObservation> pageLines)
{
    const std::size_t n = pageLines.size();
    std::vector<std::size_t> block(n);
    for (std::size_t i = 0; i < n; ++i) {
        block[i] = i;
    }
    const auto root = [&](std::size_t i) {
        while (block[i] != i) {
            i = block[i] = block[block[i]];
        }
        return i;
    };
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            if (followEachOther(standardized(pageLines[i].bounds),
                                standardized(pageLines[j].bounds))) {
                block[root(j)] = root(i);
            }
        }
    }
    std::map<std::size_t, std::pair<std::size_t, std::size_t>> characters;
    std::map<std::size_t, int> proseLines;
    for (std::size_t i = 0; i < n; ++i) {
        auto& [all, prose] = characters[root(i)];
        all += pageLines[i].text.size();
        if (isProseLine(pageLines[i].text)) {
            prose += pageLines[i].text.size();
            ++proseLines[root(i)];
        }
    }
    std::vector<bool> inProse(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        const auto& [all, prose] = characters[root(i)];
        inProse[i] = proseLines[root(i)] >= 2 && 2 * prose >= all;
    }
    return inProse;
}

// A line wrapped into a paragraph: a line of prose stands just over or under it, from the same
// left edge. Forms print their instructions beside their blanks; the lines of an instruction
// name nothing, whatever words they carry.
bool inParagraph(const VisualTextObservation& line,
                 std::span<const VisualTextObservation> pageLines)
{
    constexpr double sameEdge = 4;
    constexpr double lineSpacing = 1.8;
    const Rect l = standardized(line.bounds);
    return std::any_of(pageLines.begin(), pageLines.end(), [&](const auto& other) {
        const Rect o = standardized(other.bounds);
        const double apart = std::abs(midY(o) - midY(l));
        return &other != &line && apart > rowTolerance / 2 &&
               apart <= lineSpacing * std::max(l.height, o.height) &&
               std::abs(o.minX() - l.minX()) <= sameEdge && wordCount(other.text) >= sentenceWords;
    });
}

// A title by its place: the page's first line, alone on its row, a few capitalised words with
// no colon, and more room under it than a top label leaves for its blank.
bool isTitleAtTop(const VisualTextObservation& line,
                  std::span<const VisualTextObservation> pageLines)
{
    static const Regex capitalisedWords("^\\s*(\\p{Lu}\\S*\\s+){2,}\\p{Lu}\\S*\\s*$");
    const Rect l = standardized(line.bounds);
    if (endsWithColon(line.text) || !capitalisedWords.search(line.text)) {
        return false;
    }
    double next = -1e9;
    for (const auto& other : pageLines) {
        const Rect o = standardized(other.bounds);
        if (&other == &line) {
            continue;
        }
        if (o.maxY() > l.minY()) {
            return false;
        }
        next = std::max(next, o.maxY());
    }
    constexpr double blankWithRoom = 60;
    return l.minY() - next > std::max(4 * l.height, blankWithRoom);
}

} // namespace

bool isRightToLeft(std::string_view text)
{
    static const Regex rightToLeft("[\\p{Arabic}\\p{Hebrew}\\p{Syriac}\\p{Thaana}]");
    return rightToLeft.search(text);
}

std::optional<std::string> rightToLeftName(std::string_view text)
{
    // Names in these scripts carry none of the keywords; a short line is a name.
    constexpr int longestName = 4;
    if (!isRightToLeft(text) || wordCount(text) > longestName || looksLikeSentence(text)) {
        return std::nullopt;
    }
    static const Regex edges("^[\\s:._-]+|[\\s:._-]+$");
    std::string name = edges.replaceAll(text, "");
    if (name.empty()) {
        return std::nullopt;
    }
    return name;
}

bool isWordyName(std::string_view text)
{
    constexpr int fewest = 5;
    constexpr int most = 9;
    static const Regex name("^\\s*\\p{Lu}[\\p{L}\\p{M}\\p{N}'\u2019./ -]*[\\p{L}.)]\\s*$");
    const int words = wordCount(text);
    return words >= fewest && words <= most && name.search(text) && !looksLikeSentence(text);
}

bool isShortName(std::string_view text)
{
    constexpr int longestName = 4;
    static const Regex name("^\\s*\\p{Lu}[\\p{L}\\p{M}'\u2019./ -]*[\\p{L}.)]\\s*:?\\s*$");
    const int words = wordCount(text);
    return words >= 1 && words <= longestName && name.search(text) && !looksLikeSentence(text);
}

namespace {

constexpr double fieldHeight = 20;

// The labels of a label's column (lines from the same left edge in the same type), first at the
// top, and the usual step from one to the next; nothing for a label alone in its column.
struct LabelColumn {
    std::vector<Rect> labels;
    double step = 0;
};

std::optional<LabelColumn> columnOf(const Rect& labelBounds,
                                    std::span<const VisualTextObservation> pageObservations)
{
    constexpr double sameEdge = 4;
    const Rect l = standardized(labelBounds);
    LabelColumn column;
    for (const auto& o : pageObservations) {
        const Rect b = standardized(o.bounds);
        if (std::abs(b.minX() - l.minX()) <= sameEdge && b.height >= 0.7 * l.height &&
            b.height <= 1.4 * l.height) {
            column.labels.push_back(b);
        }
    }
    if (column.labels.size() < 2) {
        return std::nullopt;
    }
    std::sort(column.labels.begin(), column.labels.end(),
              [](const Rect& a, const Rect& b) { return a.maxY() > b.maxY(); });
    std::vector<double> steps;
    for (std::size_t i = 1; i < column.labels.size(); ++i) {
        steps.push_back(column.labels[i - 1].maxY() - column.labels[i].maxY());
    }
    std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2),
                     steps.end());
    column.step = steps[steps.size() / 2];
    return column;
}

// Whether the rows of a column stand a blank apart, as top and bottom labels do; rows of left
// labels stand closer.
// A wordy label stands closer over its blank: its words fill the row, so the form leaves the
// blank no more room than it needs.
double roomForABlank(bool wordy)
{
    return (wordy ? 1.4 : 1.8) * fieldHeight;
}

bool rowsStandABlankApart(const Rect& labelBounds, const LabelColumn& column, bool wordy = false)
{
    return column.step - standardized(labelBounds).height >= roomForABlank(wordy);
}

// The blank under (or over) a label, up to the next text that way in the label's column and the
// text beside the label on its row.
std::optional<Rect> blankNextToLabel(const Rect& labelBounds, const Rect& pageBounds,
                                     std::span<const VisualTextObservation> pageObservations,
                                     bool over, bool wordy)
{
    constexpr double widest = 220;
    const Rect l = standardized(labelBounds);
    const Rect p = standardized(pageBounds);
    std::optional<double> room;
    double right = std::min(p.maxX() - 36, l.minX() + widest);
    for (const auto& o : pageObservations) {
        const Rect b = standardized(o.bounds);
        if (b.maxX() > l.minX() && b.minX() < l.minX() + widest) {
            const double apart = over ? b.minY() - l.maxY() : l.minY() - b.maxY();
            if (apart > 1) {
                room = std::min(room.value_or(apart), apart);
            }
        }
        if (b.minX() > l.maxX() + 8 && std::abs(midY(b) - midY(l)) <= rowTolerance) {
            right = std::min(right, b.minX() - 10);
        }
    }
    // The last label of a column with nothing after it has the room up to the margin, when its
    // column's rows stand a blank apart.
    if (!room) {
        const auto column = columnOf(l, pageObservations);
        if (!column || !rowsStandABlankApart(l, *column, wordy)) {
            return std::nullopt;
        }
        room = over ? p.maxY() - 36 - l.maxY() : l.minY() - (p.minY() + 36);
    }
    // Rows of left labels leave about one blank's height between them; a top label leaves its
    // blank and the room around it.
    if (*room < std::max((wordy ? 2.5 : 3) * l.height, roomForABlank(wordy)) ||
        right - l.minX() < 96) {
        return std::nullopt;
    }
    const double height = std::min(fieldHeight, *room - 10);
    const double gap = std::min(4.0, (*room - height) / 2);
    const double bottom = over ? l.maxY() + gap : l.minY() - gap - height;
    return Rect{l.minX(), bottom, right - l.minX(), height};
}

} // namespace

std::optional<Rect> blankOverOrUnderLabel(const Rect& labelBounds, std::string_view text,
                                          const Rect& pageBounds,
                                          std::span<const VisualTextObservation> pageObservations,
                                          WritingDirection direction)
{
    const std::string trimmed = Text::trimmedOfWhiteSpaceAndLineBreaks(std::string(text));
    // A colon points the way the line is written, to a blank beside it, unless a wordy label's
    // column has its rows a blank apart (tax forms set such labels over their blanks). A
    // right-to-left line may come in the order it is shown, its colon first.
    constexpr int wordyLabel = 5;
    const bool wordy = wordCount(trimmed) >= wordyLabel;
    if (trimmed.ends_with(':') ||
        (direction == WritingDirection::rightToLeft && trimmed.starts_with(':'))) {
        if (!wordy) {
            return std::nullopt;
        }
        const Rect label = direction == WritingDirection::rightToLeft
                               ? mirrored(labelBounds, pageBounds)
                               : standardized(labelBounds);
        const auto column = direction == WritingDirection::rightToLeft
                                ? columnOf(label, mirrored(pageObservations, pageBounds))
                                : columnOf(label, pageObservations);
        if (!column || !rowsStandABlankApart(label, *column, wordy)) {
            return std::nullopt;
        }
    }
    if (direction == WritingDirection::rightToLeft) {
        const auto reflected = mirrored(pageObservations, pageBounds);
        const Rect label = mirrored(labelBounds, pageBounds);
        const auto blank = blankNextToLabel(label, pageBounds, reflected,
                                            readsAsBottomLabel(label, reflected), wordy);
        return blank ? std::optional(mirrored(*blank, pageBounds)) : std::nullopt;
    }
    return blankNextToLabel(labelBounds, pageBounds, pageObservations,
                            readsAsBottomLabel(labelBounds, pageObservations), wordy);
}

bool readsAsBottomLabel(const Rect& labelBounds,
                        std::span<const VisualTextObservation> pageObservations)
{
    constexpr double widest = 220;
    const Rect l = standardized(labelBounds);
    const auto column = columnOf(l, pageObservations);
    if (!column || !rowsStandABlankApart(l, *column)) {
        return false;
    }
    const double step = column->step;
    // The room over the column's first label, up to the text over it (a heading may head
    // several columns from the left of this one): a top label sits close under what heads its
    // column, a bottom label leaves its own blank there as it does between the rows.
    const Rect& first = column->labels.front();
    std::optional<double> over;
    for (const auto& o : pageObservations) {
        const Rect b = standardized(o.bounds);
        if (b.minY() > first.maxY() + 1 && b.minX() < first.minX() + widest) {
            over = std::min(over.value_or(b.minY()), b.minY());
        }
    }
    if (!over) {
        return false;
    }
    const double room = *over - first.maxY();
    return room >= 0.75 * step && room >= 1.8 * fieldHeight;
}

std::vector<bool> linesNamingNothing(std::span<const VisualTextObservation> pageLines,
                                     const Rect& pageBounds, bool drawsBlanks)
{
    std::vector<bool> nothing(pageLines.size(), false);
    const auto inProse = linesInProseBlocks(pageLines);
    const Rect page = standardized(pageBounds);
    const double bodyHeight = medianHeight(pageLines);
    for (std::size_t i = 0; i < pageLines.size(); ++i) {
        const auto& line = pageLines[i];
        if (containsBlankMarker(line.text)) {
            continue;
        }
        const bool alone = aloneOnItsRow(line, pageLines);
        // A heading stands centred, or alone in larger type; either divides the page. Printed
        // again on another page it is no more a heading than before: a form in two copies has
        // its labels twice.
        const bool centred = std::abs(midX(line.bounds) - midX(page)) <= 0.03 * page.width &&
                             line.bounds.minX() > page.minX() + 0.15 * page.width;
        const bool larger = bodyHeight > 0 && std::abs(line.bounds.height) >= 1.3 * bodyHeight;
        nothing[i] = (alone && (centred || larger)) || (alone && isTitleAtTop(line, pageLines)) ||
                     inProse[i] || isOrganisationName(line.text) || isFooterLine(line.text) ||
                     (drawsBlanks && inParagraph(line, pageLines));
    }
    return nothing;
}

} // namespace orvane::VisualFormEngine::detail
