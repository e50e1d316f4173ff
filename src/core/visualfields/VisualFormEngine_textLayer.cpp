#include "core/visualfields/detail/PageText.h"

#include <algorithm>
#include <cmath>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "core/common/Regex.h"
#include "core/common/Text.h"
#include "core/common/Uuid.h"
#include "core/visualfields/VisualFormEngine.h"

namespace orvane::VisualFormEngine::detail {

namespace {

enum class Strength { rightToLeft, leftToRight, neutral };

Strength strengthOf(const std::string& grapheme)
{
    if (isRightToLeft(grapheme)) {
        return Strength::rightToLeft;
    }
    if (Text::isLetter(grapheme) || Text::isNumber(grapheme)) {
        return Strength::leftToRight;
    }
    return Strength::neutral;
}

// Each run of `strength` characters (with the neutral ones between them) turned round in place.
void reverseRuns(std::vector<std::string>& graphemes, Strength strength)
{
    std::size_t i = 0;
    while (i < graphemes.size()) {
        if (strengthOf(graphemes[i]) != strength) {
            ++i;
            continue;
        }
        std::size_t last = i;
        for (std::size_t j = i + 1; j < graphemes.size(); ++j) {
            const auto s = strengthOf(graphemes[j]);
            if (s == strength) {
                last = j;
            } else if (s != Strength::neutral) {
                break;
            }
        }
        std::reverse(graphemes.begin() + static_cast<std::ptrdiff_t>(i),
                     graphemes.begin() + static_cast<std::ptrdiff_t>(last) + 1);
        i = last + 1;
    }
}

std::string collapsedSpaces(std::string_view text)
{
    static const Regex spaces("\\s+");
    return spaces.replaceAll(text, " ");
}

bool isPresentationForm(char32_t c)
{
    return (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

// Writers that shape Arabic and Hebrew themselves map each glyph to its presentation form (an
// initial, medial or final letter, a lam-alef ligature); the label is the letters themselves.
std::string withBaseLetters(const std::string& text)
{
    const std::u32string scalars = Text::scalars(text);
    if (std::none_of(scalars.begin(), scalars.end(), isPresentationForm)) {
        return text;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
    if (U_FAILURE(status) || nfkc == nullptr) {
        return text;
    }
    std::string out;
    for (const char32_t c : scalars) {
        if (!isPresentationForm(c)) {
            Text::appendUtf8(out, c);
            continue;
        }
        status = U_ZERO_ERROR;
        const icu::UnicodeString base =
            nfkc->normalize(icu::UnicodeString(static_cast<UChar32>(c)), status);
        if (U_FAILURE(status)) {
            Text::appendUtf8(out, c);
            continue;
        }
        std::string utf8;
        base.toUTF8String(utf8);
        out += utf8;
    }
    return out;
}

PdfRect united(const PdfRect& a, const PdfRect& b)
{
    return PdfRect::fromCorners(std::min(a.minX(), b.minX()), std::min(a.minY(), b.minY()),
                                std::max(a.maxX(), b.maxX()), std::max(a.maxY(), b.maxY()));
}

bool isRightToLeftLine(const PdfTextLine& line)
{
    return isRightToLeft(line.text);
}

// Lines of one row that a right-to-left phrase was cut into: a reader that gives its words in
// the order they are read steps left at each word, which reads as a new line.
std::vector<PdfTextLine> joinedRightToLeftWords(std::span<const PdfTextLine> lines)
{
    std::vector<PdfTextLine> joined;
    for (const auto& line : lines) {
        if (!joined.empty()) {
            auto& last = joined.back();
            const double height = std::max(last.bounds.height, line.bounds.height);
            const double middle = line.bounds.minY() + line.bounds.height / 2;
            const double gap = last.bounds.minX() - line.bounds.maxX();
            if (isRightToLeftLine(last) && isRightToLeftLine(line) &&
                middle >= last.bounds.minY() && middle <= last.bounds.maxY() &&
                gap >= -0.5 * height && gap <= 2 * height) {
                last.text += " " + line.text;
                last.bounds = united(last.bounds, line.bounds);
                last.words.insert(last.words.end(), line.words.begin(), line.words.end());
                continue;
            }
        }
        joined.push_back(line);
    }
    return joined;
}

bool isUnderscoreRun(std::string_view text)
{
    static const Regex run("^_{3,}$");
    return run.search(text);
}

// A piece of a line: text, or a run of underscores that marks a blank.
struct Piece {
    std::string text;
    PdfRect bounds;
    bool isBlank = false;
    bool spaceBefore = false;
};

// A word cut at its runs of underscores ("Name:_______"), each part given the share of the
// word's width that its characters take.
void appendPieces(const PdfTextWord& word, bool spaceBefore, std::vector<Piece>& pieces)
{
    static const Regex parts("_{3,}|(?:[^_]|_{1,2}(?!_))+");
    const auto found = parts.allMatches(word.text);
    const auto characters =
        static_cast<double>(std::max<std::size_t>(Text::graphemeCount(word.text), 1));
    double x = word.bounds.minX();
    bool first = true;
    for (const auto& part : found) {
        const std::string& text = part.text;
        const double width =
            word.bounds.width * static_cast<double>(Text::graphemeCount(text)) / characters;
        Piece piece{text,
                    {x, word.bounds.minY(), width, word.bounds.height},
                    isUnderscoreRun(text),
                    first && spaceBefore};
        x += width;
        first = false;
        if (!pieces.empty() && !piece.isBlank && !pieces.back().isBlank) {
            auto& last = pieces.back();
            last.text += (piece.spaceBefore ? " " : "") + piece.text;
            last.bounds = united(last.bounds, piece.bounds);
        } else if (!pieces.empty() && piece.isBlank && pieces.back().isBlank &&
                   piece.bounds.minX() - pieces.back().bounds.maxX() <= word.bounds.height) {
            pieces.back().bounds = united(pieces.back().bounds, piece.bounds);
            pieces.back().text += piece.text;
        } else {
            pieces.push_back(std::move(piece));
        }
    }
}

} // namespace

std::string logicalOrder(std::string_view visual)
{
    auto graphemes = Text::graphemes(visual);
    // Digits take the direction of the text around them: letters alone set the line's.
    std::size_t rightToLeft = 0;
    std::size_t leftToRight = 0;
    for (const auto& g : graphemes) {
        const auto s = strengthOf(g);
        rightToLeft += s == Strength::rightToLeft ? 1U : 0U;
        leftToRight += s == Strength::leftToRight && Text::isLetter(g) ? 1U : 0U;
    }
    if (rightToLeft == 0) {
        return std::string(visual);
    }
    // As a reader lays out a line read from its left: a right-to-left line turned round whole,
    // its left-to-right runs (numbers, Latin words) then turned back; in a left-to-right line
    // only its right-to-left runs turn.
    if (rightToLeft > leftToRight) {
        std::reverse(graphemes.begin(), graphemes.end());
        reverseRuns(graphemes, Strength::leftToRight);
    } else {
        reverseRuns(graphemes, Strength::rightToLeft);
    }
    std::string out;
    for (const auto& g : graphemes) {
        out += g;
    }
    return out;
}

bool isReadableText(std::span<const VisualTextObservation> lines)
{
    // Fonts without a usable map to Unicode give private-use, control or replacement characters:
    // such a text layer names nothing the user could read.
    static const Regex unreadable("[\\p{Co}\\p{Cc}\\x{FFFD}]");
    std::size_t letters = 0;
    std::size_t bad = 0;
    for (const auto& line : lines) {
        for (const auto& g : Text::graphemes(line.text)) {
            if (unreadable.search(g)) {
                ++bad;
            } else if (Text::isLetter(g)) {
                ++letters;
            }
        }
    }
    return letters > 0 && bad * 10 <= letters;
}

std::vector<VisualTextObservation> textLayerObservations(std::span<const PdfTextLine> lines,
                                                         std::string_view pageText,
                                                         std::int64_t pageIndex)
{
    // The page text marks its right-to-left runs with direction marks the lines do not have.
    static const Regex directionMarks("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}]");
    const std::string shownText = collapsedSpaces(directionMarks.replaceAll(pageText, ""));
    std::vector<VisualTextObservation> found;
    for (auto& line : joinedRightToLeftWords(lines)) {
        std::vector<Piece> pieces;
        bool spaceBefore = false;
        for (const auto& word : line.words) {
            appendPieces(word, spaceBefore, pieces);
            spaceBefore = word.hasSpaceAfter;
        }
        if (line.words.empty()) {
            pieces.push_back({line.text, line.bounds, false, false});
        }
        for (auto& piece : pieces) {
            std::string text = Text::trimmedOfWhiteSpaceAndLineBreaks(piece.text);
            if (text.empty() || piece.bounds.width <= 0 || piece.bounds.height <= 0) {
                continue;
            }
            if (isRightToLeft(text)) {
                // The words come as they are shown; the page's text gives them as they are read.
                // Where that text has them as shown, the layer was written in reading order.
                const std::string read = logicalOrder(text);
                if (shownText.find(collapsedSpaces(text)) == std::string::npos ||
                    shownText.find(collapsedSpaces(read)) != std::string::npos) {
                    text = read;
                }
            }
            // After the order: a ligature of two letters is one glyph as shown.
            text = withBaseLetters(text);
            VisualTextObservation observation;
            observation.id = Uuid::generate();
            observation.text = std::move(text);
            observation.pageIndex = pageIndex;
            observation.bounds = {piece.bounds.x, piece.bounds.y, piece.bounds.width,
                                  piece.bounds.height};
            observation.confidence = 0.75;
            found.push_back(std::move(observation));
        }
    }
    return found;
}

bool isUnderscoreBlank(std::string_view text)
{
    return isUnderscoreRun(Text::trimmedOfWhiteSpaceAndLineBreaks(std::string(text)));
}

namespace {

// The words of a neighbour that name a blank: after the last sentence break before the blank,
// at most a few words (what comes nearest the blank).
std::optional<std::string> nameFromNeighbour(std::string_view text, bool nameEndsAtBlank)
{
    constexpr std::size_t mostWords = 5;
    static const Regex sentenceBreak("^.*[.;!?]\\s+");
    std::string tail = nameEndsAtBlank ? sentenceBreak.replaceFirst(text, "") : std::string(text);
    const auto words =
        Text::split(collapsedSpaces(Text::trimmedOfWhiteSpaceAndLineBreaks(tail)), ' ');
    std::vector<std::string> kept;
    if (nameEndsAtBlank) {
        const std::size_t from = words.size() > mostWords ? words.size() - mostWords : 0;
        kept.assign(words.begin() + static_cast<std::ptrdiff_t>(from), words.end());
    } else {
        kept.assign(words.begin(),
                    words.begin() + static_cast<std::ptrdiff_t>(std::min(words.size(), mostWords)));
    }
    static const Regex brackets("^[\\s(\\[]+|[\\s)\\]]+$");
    return normalizedLabelCandidate(brackets.replaceAll(Text::join(kept, " "), "") + ":");
}

} // namespace

std::vector<VisualFormField>
underscoreBlankFields(std::span<const VisualTextObservation> observations, const Rect& pageBounds,
                      std::int64_t pageIndex, std::vector<std::string>* namingLabels)
{
    constexpr double leastHeight = 14;
    std::vector<VisualFormField> fields;
    for (const auto& blank : observations) {
        if (blank.pageIndex != pageIndex || !isUnderscoreBlank(blank.text)) {
            continue;
        }
        const Rect u = standardized(blank.bounds);
        const double reach = std::max(3 * u.height, 24.0);
        const VisualTextObservation* before = nullptr;
        const VisualTextObservation* after = nullptr;
        const VisualTextObservation* under = nullptr;
        for (const auto& o : observations) {
            const Rect b = standardized(o.bounds);
            if (&o == &blank || o.pageIndex != pageIndex || isUnderscoreBlank(o.text)) {
                continue;
            }
            const bool sameRow = std::abs(midY(b) - midY(u)) <= std::max(0.6 * u.height, 4.0);
            if (sameRow && b.maxX() <= u.minX() + 2 && u.minX() - b.maxX() <= reach &&
                (before == nullptr || b.maxX() > before->bounds.maxX())) {
                before = &o;
            }
            if (sameRow && b.minX() >= u.maxX() - 2 && b.minX() - u.maxX() <= reach &&
                (after == nullptr || b.minX() < after->bounds.minX())) {
                after = &o;
            }
            // A caption printed under its line names it: close under it, and within its width.
            const double drop = u.minY() - b.maxY();
            if (drop >= -2 && drop <= 1.6 * std::max(u.height, b.height) && midX(b) > u.minX() &&
                midX(b) < u.maxX() && (under == nullptr || b.maxY() > under->bounds.maxY())) {
                under = &o;
            }
        }
        // The name shares the blank's line in the way the line is written; a blank opening its
        // line takes the caption under it, else the words after it.
        const VisualTextObservation* naming = nullptr;
        bool endsAtBlank = true;
        // A hint in brackets just after the blank ("(address)") names it.
        const bool hintAfter = after != nullptr && after->text.starts_with("(") &&
                               after->bounds.minX() - u.maxX() <= u.height;
        if (hintAfter) {
            naming = after;
            endsAtBlank = false;
        } else if (before != nullptr && isRightToLeft(before->text) && after != nullptr &&
                   isRightToLeft(after->text)) {
            naming = after;
        } else if (before != nullptr && !isRightToLeft(before->text)) {
            naming = before;
        } else if (after != nullptr && isRightToLeft(after->text)) {
            naming = after;
        } else if (under != nullptr) {
            naming = under;
            endsAtBlank = false;
        } else if (after != nullptr) {
            naming = after;
            endsAtBlank = false;
        } else {
            naming = before;
        }
        std::optional<std::string> label;
        if (hintAfter) {
            const auto close = naming->text.find(')');
            label = normalizedLabelCandidate(
                naming->text.substr(1, close == std::string::npos ? std::string::npos : close - 1) +
                ":");
        }
        if (naming != nullptr && !label) {
            label = isRightToLeft(naming->text) ? rightToLeftName(naming->text)
                                                : nameFromNeighbour(naming->text, endsAtBlank);
            if (!label && isRightToLeft(naming->text)) {
                label = nameFromNeighbour(naming->text, endsAtBlank);
            }
        }
        if (naming != nullptr && namingLabels != nullptr) {
            namingLabels->push_back(naming->id);
        }
        const double height = std::max(u.height, leastHeight);
        VisualFormField field;
        field.label = label.value_or("");
        field.pageIndex = pageIndex;
        field.bounds = clampedFieldBounds({u.minX(), u.minY(), u.width, height}, pageBounds);
        field.id = stableID(field.label, pageIndex, field.bounds);
        // Printed in the PDF itself, as drawn lines are.
        field.source = VisualFormFieldSource::pdfText;
        fields.push_back(std::move(field));
    }
    return fields;
}

} // namespace orvane::VisualFormEngine::detail
