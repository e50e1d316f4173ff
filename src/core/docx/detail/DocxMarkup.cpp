/*
 * Reads WordprocessingML as plain text: tags are found by scanning for byte offsets and no tree is
 * built. Two low-level searches, one that ignores ASCII case and one that also demands the end of
 * the tag name, carry most of the rest, from text elements to content controls. Questions about a
 * control first cut off its own properties, then look up attributes there or read the text behind
 * them. Offsets and views refer to the caller's string and hold only while it stays unchanged.
 * Apart from compiled patterns kept in function-local statics, no state is shared between calls.
 */
#include "core/docx/detail/DocxMarkup.h"

#include <algorithm>
#include <initializer_list>

#include "core/common/Error.h"
#include "core/common/Text.h"
#include "core/common/XmlText.h"

namespace orvane::DocxFormEngine::detail {
namespace {

// Decides where a tag name stops: in "<w:tab>" the byte after "<w:t" is a word byte, so that is
// another element, while a space, '>' or '/' ends the name.
bool isWordByte(char c)
{
    // Plain char may be signed, and a negative value would never reach the 0x80 test below.
    const auto byte = static_cast<unsigned char>(c);
    // A byte past ASCII starts or continues a letter in any tag name we could meet.
    return byte >= 0x80 || c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
           (c >= 'A' && c <= 'Z');
}

// Folds ASCII only and keeps one byte for one byte, so an offset found in lowered text is valid in
// the original too. firstAttribute relies on this.
char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view text, std::size_t at, std::string_view needle)
{
    // The first test guards the second: with `at` past the end the unsigned subtraction would wrap
    // to a huge number.
    if (at > text.size() || text.size() - at < needle.size()) {
        return false;
    }
    for (std::size_t i = 0; i < needle.size(); ++i) {
        if (lower(text[at + i]) != lower(needle[i])) {
            return false;
        }
    }
    return true;
}

// `end`, or 0.
std::size_t whitespaceEndingAt(std::string_view text, std::size_t end)
{
    // Looks backwards from `end` and returns the length in bytes of the white space character
    // found there, so that a caller can step back over it whole.
    if (end == 0) {
        return 0;
    }
    const auto last = static_cast<unsigned char>(text[end - 1]);
    if ((last >= 0x09 && last <= 0x0D) || (last >= 0x1C && last <= 0x20)) {
        return 1;
    }
    // In UTF-8 these take two bytes (the first two) or three. Comparing the whole sequence keeps a
    // stray last byte of some letter from passing as white space.
    static constexpr std::string_view sequences[] = {
        "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003",
        "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200A",
        "\u2028", "\u2029", "\u202F", "\u205F", "\u3000"};
    for (std::string_view sequence : sequences) {
        if (end >= sequence.size() &&
            text.substr(end - sequence.size(), sequence.size()) == sequence) {
            return sequence.size();
        }
    }
    return 0;
}

// The spellings that switch an on/off value off, in any case and with white space around them.
// Callers take every other value as on.
bool isFalseWord(std::string_view value)
{
    const std::string word = Text::lowercased(Text::trimmedOfWhiteSpaceAndLineBreaks(value));
    return word == "0" || word == "false" || word == "off";
}

} // namespace

// The needle must not be empty, since its first byte drives the search. That byte is looked up
// exactly, and only where it occurs is the rest compared without case.
std::size_t findIgnoringCase(std::string_view text, std::string_view needle, std::size_t from)
{
    // Every needle here starts with '<', which has no other case.
    while (from < text.size()) {
        const std::size_t at = text.find(needle.front(), from);
        if (at == std::string_view::npos) {
            return std::string_view::npos;
        }
        if (equalsIgnoringCase(text, at, needle)) {
            return at;
        }
        from = at + 1;
    }
    return std::string_view::npos;
}

// An opening such as "<w:p" finds "<w:p>" and "<w:p w:rsidR=...>" but passes over "<w:pPr>". A
// name that runs up to the very end of the text counts as found, so callers still have to look for
// the '>'.
std::size_t findStartTag(std::string_view text, std::string_view opening, std::size_t from)
{
    while (true) {
        const std::size_t at = findIgnoringCase(text, opening, from);
        if (at == std::string_view::npos) {
            return at;
        }
        const std::size_t after = at + opening.size();
        if (after >= text.size() || !isWordByte(text[after])) {
            return at;
        }
        // A longer name was hit. The search goes on one byte later, so a tag close behind is not
        // skipped.
        from = at + 1;
    }
}

std::vector<TextElement> textElements(std::string_view markup, std::size_t limit)
{
    // For "<w:t>Hi</w:t>" at offset 0 the element gets tagStart 0, contentStart 5, contentEnd 7
    // and end 13.
    std::vector<TextElement> elements;
    static constexpr std::string_view endTag = "</w:t>";
    std::size_t from = 0;
    while (elements.size() < limit) {
        const std::size_t tagStart = findStartTag(markup, "<w:t", from);
        if (tagStart == std::string_view::npos) {
            break;
        }
        const std::size_t tagEnd = markup.find('>', tagStart);
        // Markup cut off inside a tag, or below before an end tag, ends the scan. The elements
        // completed so far are still returned.
        if (tagEnd == std::string_view::npos) {
            break;
        }
        TextElement element;
        element.tagStart = tagStart;
        element.contentStart = tagEnd + 1;
        // The '>' lies after tagStart, so there is a byte before it to look at.
        if (markup[tagEnd - 1] == '/') {
            element.isSelfClosing = true;
            element.contentEnd = element.contentStart;
            element.end = element.contentStart;
        } else {
            const std::size_t close = findIgnoringCase(markup, endTag, element.contentStart);
            if (close == std::string_view::npos) {
                break;
            }
            element.contentEnd = close;
            element.end = close + endTag.size();
        }
        // Going on from the element's end keeps the elements in order and without overlap.
        from = element.end;
        elements.push_back(element);
    }
    return elements;
}

// The length of the white space character (as ICU's "\s" knows them) that ends just before

const Regex& bracePattern()
{
    // Compiled once, on the first call, and shared afterwards. A name is a letter and 1 to 60
    // further characters, so "{{A}}" is no token but "{{A1}}" is.
    static const Regex brace(R"(\{\{([A-Za-z][A-Za-z0-9 _.-]{1,60})\}\})", Regex::caseInsensitive);
    return brace;
}

const Regex& bracketPattern()
{
    // The same name rule as for braces, which also keeps a one-letter mark such as "[x]" from
    // counting as a token.
    static const Regex bracket(R"(\[([A-Za-z][A-Za-z0-9 _.-]{1,60})\])", Regex::caseInsensitive);
    return bracket;
}

// True for a token anywhere in the text; isWholeToken is the stricter test.
bool holdsToken(std::string_view text)
{
    return bracePattern().search(text) || bracketPattern().search(text);
}

// Elements of the same name nested in each other are not paired: the span ends at the first end
// tag, and the scan goes on behind it. contentControlSpans is the one that keeps count of nesting.
std::vector<Span> elementSpans(std::string_view text, std::string_view name)
{
    const std::string opening = "<" + std::string(name);
    const std::string closing = "</" + std::string(name) + ">";
    std::vector<Span> spans;
    std::size_t from = 0;
    while (true) {
        const std::size_t start = findStartTag(text, opening, from);
        if (start == std::string_view::npos) {
            return spans;
        }
        const std::size_t close = findIgnoringCase(text, closing, start + opening.size());
        if (close == std::string_view::npos) {
            return spans; // no later start can find an end tag either
        }
        const std::size_t end = close + closing.size();
        spans.push_back({start, end - start});
        from = end;
    }
}

// Walks start and end tags together in document order with a stack of open controls. Each end tag
// closes the innermost open one, and a second pass then drops controls left open and renumbers the
// parents.
std::vector<ControlSpan> contentControlSpans(std::string_view document)
{
    static constexpr std::string_view opening = "<w:sdt";
    static constexpr std::string_view closing = "</w:sdt>";
    std::vector<ControlSpan> spans;
    // Runs parallel to `spans`. `open` holds indexes into `spans`, not offsets, with the innermost
    // control last.
    std::vector<bool> closed;
    std::vector<std::size_t> open;
    std::size_t nextStart = findStartTag(document, opening, 0);
    std::size_t nextEnd = findIgnoringCase(document, closing, 0);
    while (nextStart != std::string_view::npos || nextEnd != std::string_view::npos) {
        // Takes whichever tag comes first. Once one kind has run out, the other is followed to its
        // end.
        if (nextStart != std::string_view::npos &&
            (nextEnd == std::string_view::npos || nextStart < nextEnd)) {
            const std::size_t tagEnd = document.find('>', nextStart);
            if (tagEnd == std::string_view::npos) {
                break;
            }
            // A self-closing control has no end tag. On the stack it would take the end tag of the
            // control around it.
            if (document[tagEnd - 1] != '/') {
                ControlSpan span;
                span.offset = nextStart;
                // Read before this control is pushed, so the top of the stack is still the one
                // around it.
                span.parent = open.empty() ? SIZE_MAX : open.back();
                open.push_back(spans.size());
                spans.push_back(span);
                closed.push_back(false);
            }
            nextStart = findStartTag(document, opening, tagEnd + 1);
            continue;
        }
        // An end tag with nothing open is passed over.
        if (!open.empty()) {
            const std::size_t index = open.back();
            open.pop_back();
            spans[index].length = nextEnd + closing.size() - spans[index].offset;
            closed[index] = true;
        }
        nextEnd = findIgnoringCase(document, closing, nextEnd + closing.size());
    }
    // Unclosed starts drop out; what they held belongs to the nearest closed control around it.
    std::vector<std::size_t> position(spans.size(), SIZE_MAX);
    // With two start tags and one end tag, the inner control closes and the outer one drops out.
    // The inner one's parent was index 0; that is not closed, so the climb goes on to SIZE_MAX and
    // the inner control is kept at the top level.
    std::vector<ControlSpan> kept;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        if (!closed[i]) {
            continue;
        }
        ControlSpan span = spans[i];
        std::size_t parent = span.parent;
        while (parent != SIZE_MAX && !closed[parent]) {
            parent = spans[parent].parent;
        }
        // A parent starts before its children, so it has already been placed in `kept` and its new
        // position is known here.
        span.parent = parent == SIZE_MAX ? SIZE_MAX : position[parent];
        if (span.parent != SIZE_MAX) {
            ++kept[span.parent].children;
        }
        position[i] = kept.size();
        kept.push_back(span);
    }
    return kept;
}

namespace {

// The elements named `name` that hold content; a self-closing one (a deleted paragraph mark, a
// move's range marker) holds no text.
void addElementsWithContent(std::string_view document, std::string_view name,
                            std::vector<Span>& spans)
{
    // Differs from elementSpans in telling self-closing tags apart. Taken as a start, one would
    // run on to the end tag of a later element and mark the text between as removed.
    const std::string opening = "<" + std::string(name);
    const std::string closing = "</" + std::string(name) + ">";
    std::size_t from = 0;
    while (true) {
        const std::size_t start = findStartTag(document, opening, from);
        if (start == std::string_view::npos) {
            return;
        }
        const std::size_t tagEnd = document.find('>', start);
        if (tagEnd == std::string_view::npos) {
            return;
        }
        from = tagEnd + 1;
        if (document[tagEnd - 1] == '/') {
            continue;
        }
        const std::size_t close = findIgnoringCase(document, closing, from);
        if (close == std::string_view::npos) {
            return;
        }
        spans.push_back({start, close + closing.size() - start});
        from = close + closing.size();
    }
}

// Rows whose properties mark them deleted (w:trPr/w:del), cells marked deleted (w:tcPr/w:cellDel).
void addDeletedTableParts(std::string_view document, std::string_view name,
                          std::string_view properties, std::string_view mark,
                          std::initializer_list<std::string_view> contents,
                          std::vector<Span>& spans)
{
    for (const Span& part : elementSpans(document, name)) {
        // Searches in the part begin at 1, behind its own '<', so they look only at what it holds.
        const std::string_view markup = document.substr(part.offset, part.length);
        // The properties come first; a nested table's are never the part's own.
        const std::size_t own = findStartTag(markup, properties, 1);
        if (own == std::string_view::npos) {
            continue;
        }
        // A content tag before the properties means these belong to something nested. An absent
        // tag gives npos, which is greater than any offset and so never counts as before.
        const bool isOwn =
            std::none_of(contents.begin(), contents.end(),
                         [&](std::string_view tag) { return findStartTag(markup, tag, 1) < own; });
        if (!isOwn) {
            continue;
        }
        // elementEnd wants the bare name, so the leading '<' is taken off: "<w:trPr" becomes
        // "w:trPr".
        const std::size_t ownEnd = elementEnd(markup, own, properties.substr(1));
        const std::size_t marked = findStartTag(markup, mark, own);
        // The mark has to lie inside the properties. A w:del further on is a deletion within the
        // cell text and does not remove the row.
        if (ownEnd != std::string_view::npos && marked != std::string_view::npos &&
            marked < ownEnd) {
            spans.push_back(part);
        }
    }
}

} // namespace

std::vector<Span> trackedDeletionSpans(std::string_view document)
{
    std::vector<Span> spans;
    addElementsWithContent(document, "w:del", spans);
    addElementsWithContent(document, "w:moveFrom", spans);
    // A plain search that spares documents without deletions the pass over all rows. It may also
    // hit "<w:delText", which costs only time, as the exact test follows.
    if (document.find("<w:del") != std::string_view::npos) {
        addDeletedTableParts(document, "w:tr", "<w:trPr", "<w:del", {"<w:tc"}, spans);
    }
    if (document.find("<w:cellDel") != std::string_view::npos) {
        addDeletedTableParts(document, "w:tc", "<w:tcPr", "<w:cellDel", {"<w:p", "<w:tbl"}, spans);
    }
    // The passes above append one after another, so offsets start over with each kind. The merge
    // below needs them in ascending order.
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.offset < b.offset; });
    // One span per stretch of removed text, so that a binary search finds any offset in it.
    std::vector<Span> merged;
    for (const Span& span : spans) {
        // Touching spans join too: offset 10 length 5 and offset 15 length 3 become offset 10
        // length 8.
        if (!merged.empty() && span.offset <= merged.back().offset + merged.back().length) {
            Span& last = merged.back();
            // The maximum matters for a span inside another: offset 12 length 4 within offset 10
            // length 20 must not shorten it.
            last.length =
                std::max(last.offset + last.length, span.offset + span.length) - last.offset;
        } else {
            merged.push_back(span);
        }
    }
    return merged;
}

std::vector<Regex::Match> underscoreBlanks(const Regex& pattern, std::string_view document)
{
    // A label has at most 51 characters and a colon, each at most three bytes (case-insensitive
    // matching lets the Kelvin sign stand for "k"); white space of any length may follow it.
    constexpr std::size_t labelReach = 160;
    std::vector<Regex::Match> found;
    // No window starts before the end of the last match, so matches cannot overlap.
    std::size_t previousEnd = 0;
    std::size_t at = 0;
    while ((at = document.find("___", at)) != std::string_view::npos) {
        std::size_t runEnd = at;
        while (runEnd < document.size() && document[runEnd] == '_') {
            ++runEnd;
        }
        // Steps back over the white space before the run first, so that its length does not use up
        // the bytes reserved for the label.
        std::size_t start = at;
        while (start > previousEnd) {
            const std::size_t space = whitespaceEndingAt(document, start);
            if (space == 0 || start - space < previousEnd) {
                break;
            }
            start -= space;
        }
        // With no earlier match, a run at 500 after two spaces gives 498 and then 338 as the
        // window's start. Nearer than 160 bytes to the last match, the window starts at that
        // match's end.
        start = start > previousEnd + labelReach ? start - labelReach : previousEnd;
        if (auto match = pattern.firstMatch(document.substr(start, runEnd - start))) {
            // The match counts from the window's start; adding it gives the offset in the
            // document.
            match->offset += start;
            previousEnd = match->offset + match->text.size();
            found.push_back(std::move(*match));
        }
        // Skips the whole run, matched or not, so a long line of underscores is tried once and not
        // at every byte.
        at = runEnd;
    }
    return found;
}

// The pattern keeps the options it was compiled with; only the overload for pattern text adds
// case-insensitivity itself.
std::vector<Regex::Match> matches(const Regex& pattern, std::string_view text)
{
    return pattern.allMatches(text);
}

std::vector<Regex::Match> matches(std::string_view pattern, std::string_view text)
{
    try {
        return Regex(pattern, Regex::caseInsensitive).allMatches(text);
    } catch (const Error&) {
        return {};
    }
}

std::optional<std::string> capturedGroup(std::size_t group, const Regex& pattern,
                                         std::string_view text)
{
    const auto match = pattern.firstMatch(text);
    // Groups count from 1, as in a pattern, while the vector starts at 0. Group 0, the whole
    // match, is not offered and gives none, as does a number past the last group.
    if (!match || group == 0 || group > match->groups.size()) {
        return std::nullopt;
    }
    return match->groups[group - 1];
}

std::optional<std::string> firstAttribute(const std::vector<std::string_view>& elements,
                                          std::string_view attribute, std::string_view markup)
{
    // What "<element\b[^>]*attribute="([^"]+)"" (case ignored) finds, in one scan: each start tag
    // is read up to its first '>' once, and its last attribute with a value wins, as the greedy
    // pattern takes it. Tried again from every unclosed start tag, the pattern took seconds.
    std::string lowered(markup);
    // The lowered copy serves only to find the name. Values are cut from `markup` at the same
    // offsets, so they keep their case.
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), lower);
    std::string needle(attribute);
    std::transform(needle.begin(), needle.end(), needle.begin(), lower);
    needle += "=\"";
    // The order of the list decides, not the order in the markup: the second element is looked for
    // only when no tag of the first has the attribute.
    for (std::string_view element : elements) {
        const std::string opening = "<" + std::string(element);
        std::size_t from = 0;
        while (true) {
            const std::size_t start = findStartTag(markup, opening, from);
            if (start == std::string_view::npos) {
                break;
            }
            const std::size_t tagEnd = markup.find('>', start);
            const std::size_t regionEnd = tagEnd == std::string_view::npos ? markup.size() : tagEnd;
            const std::size_t first = start + opening.size();
            // Searches backwards from the tag's end. A hit before `first` belongs to an earlier
            // tag or text and ends the loop, and the test for 0 keeps `at - 1` from wrapping.
            for (std::size_t at = lowered.rfind(needle, regionEnd);
                 at != std::string::npos && at >= first && at < regionEnd;
                 at = at == 0 ? std::string::npos : lowered.rfind(needle, at - 1)) {
                const std::size_t valueStart = at + needle.size();
                // The closing quote may lie past the first '>', so a value such as "a>b" is still
                // read whole. An empty value is passed over in favour of an attribute further
                // left.
                const std::size_t close = markup.find('"', valueStart);
                if (close != std::string_view::npos && close > valueStart) {
                    return XmlText::unescaped(markup.substr(valueStart, close - valueStart));
                }
            }
            // A later start tag before the same '>' sees a part of the same attributes.
            if (tagEnd == std::string_view::npos) {
                break;
            }
            from = tagEnd + 1;
        }
    }
    return std::nullopt;
}

std::string textContent(std::string_view markup)
{
    std::string joined;
    // Counts elements rather than testing for empty text, so an empty element between "A" and "B"
    // still adds its space and gives two spaces between them.
    bool first = true;
    for (const TextElement& element : textElements(markup)) {
        if (element.isSelfClosing) {
            continue;
        }
        if (!first) {
            joined += ' ';
        }
        first = false;
        joined += XmlText::unescaped(
            markup.substr(element.contentStart, element.contentEnd - element.contentStart));
    }
    return Text::trimmedOfWhiteSpaceAndLineBreaks(joined);
}

// The properties are cut off by their length. A control without content is all properties and
// gives an empty string.
std::string controlText(std::string_view control)
{
    return shownText(control.substr(controlProperties(control).size()));
}

std::string shownText(std::string_view content)
{
    std::string text;
    std::size_t at = 0;
    bool isParagraphOpen = false;
    while ((at = content.find('<', at)) != std::string_view::npos) {
        // The test of findStartTag made at one place only: the name must stand right at `at` and
        // end there.
        const auto isTag = [&](std::string_view name) {
            const std::size_t after = at + name.size();
            return equalsIgnoringCase(content, at, name) &&
                   (after >= content.size() || !isWordByte(content[after]));
        };
        if (isTag("<w:t")) {
            // Offsets in the element count from the substring, hence the `at +` below. An element
            // without an end tag stops the walk and keeps the text gathered so far.
            const auto elements = textElements(content.substr(at), 1);
            if (elements.empty()) {
                break;
            }
            const TextElement& element = elements.front();
            text += XmlText::unescaped(content.substr(at + element.contentStart,
                                                      element.contentEnd - element.contentStart));
            at += element.end;
            continue;
        }
        if (isTag("<w:br") || isTag("<w:cr")) {
            text += '\n';
        } else if (isTag("<w:tab")) {
            text += '\t';
        } else if (isTag("<w:p")) {
            // The break goes between paragraphs, not before the first: paragraphs "A" and "B" give
            // "A\nB", and an empty one between them adds a second break.
            if (isParagraphOpen) {
                text += '\n';
            }
            isParagraphOpen = true;
        }
        ++at;
    }
    return Text::trimmedOfWhiteSpaceAndLineBreaks(text);
}

bool isWholeToken(std::string_view text)
{
    for (const Regex* pattern : {&bracePattern(), &bracketPattern()}) {
        const auto match = pattern->firstMatch(text);
        // The match must cover every byte: "[Name]" passes, "[Name] here" does not.
        if (match && match->offset == 0 && match->text.size() == text.size()) {
            return true;
        }
    }
    return false;
}

// Self-closing elements are left out as in textContent, so the spans line up one for one with the
// pieces joined there.
std::vector<TextSpan> textSpans(std::string_view markup)
{
    std::vector<TextSpan> spans;
    for (const TextElement& element : textElements(markup)) {
        if (!element.isSelfClosing) {
            spans.push_back({element.contentStart, element.contentEnd, element.end});
        }
    }
    return spans;
}

// The limit of 1 stops the scan at the first element instead of reading the whole markup.
std::optional<TextSpan> firstTextElement(std::string_view markup)
{
    const auto elements = textElements(markup, 1);
    if (elements.empty()) {
        return std::nullopt;
    }
    return TextSpan{elements[0].contentStart, elements[0].contentEnd, elements[0].end};
}

// Lowercases and drops everything but letters and digits, so "First Name:" and "first_name" both
// become "firstname". A text of signs alone becomes empty.
std::string normalized(std::string_view text)
{
    std::u32string kept;
    for (char32_t scalar : Text::scalars(Text::lowercased(text))) {
        if (Text::isLetterOrNumber(scalar)) {
            kept.push_back(scalar);
        }
    }
    return Text::fromScalars(kept);
}

// Prefix "p", label "First Name" and index 3 give "p-3-firstname". The index keeps labels apart
// that normalize to the same text.
std::string stableID(std::string_view prefix, std::string_view label, std::size_t index)
{
    return std::string(prefix) + "-" + std::to_string(index) + "-" + normalized(label);
}

std::string cleanLabel(std::string_view label)
{
    static const Regex whitespace(R"(\s+)");
    std::string text(label);
    // Comes before the white space is collapsed, so "First__ Name" ends as "First Name" with one
    // space.
    std::replace(text.begin(), text.end(), '_', ' ');
    text = Text::trimmedOfWhiteSpaceAndLineBreaks(whitespace.replaceAll(text, " "));
    // contextualLabel compares with this same word to tell that nothing was left, so the two must
    // change together.
    return text.empty() ? "Field" : text;
}

std::string contextualLabel(std::string_view text, std::string_view fallback)
{
    static const Regex trailingSeparator("[.:\uFF1A-]\\s*$");
    std::string label = trailingSeparator.replaceAll(cleanLabel(text), "");
    // A text that really reads "Field" cannot be told from an empty one and takes the fallback as
    // well.
    if (label == "Field") {
        return std::string(fallback);
    }
    // Counts graphemes, so a letter with combining marks is one. Longer labels are reduced to
    // their last 60.
    if (Text::graphemeCount(label) <= 60) {
        return label;
    }
    const std::string tail = Text::suffixGraphemes(label, 60);
    std::size_t cut = std::string::npos;
    for (std::string_view separator : {".", ":", ";", "\uFF0C", ",", "\u3002"}) {
        const std::size_t at = tail.rfind(separator);
        if (at != std::string::npos && (cut == std::string::npos || at > cut)) {
            // The cut lies behind the separator's own bytes, three for the full-width ones. A tail
            // ending in "as agreed. Full name of the tenant" gives "Full name of the tenant".
            cut = at + separator.size();
        }
    }
    if (cut != std::string::npos) {
        std::string after =
            Text::trimmedOfWhiteSpaceAndLineBreaks(std::string_view(tail).substr(cut));
        // A separator at the very end leaves nothing behind it; the whole tail is used then.
        if (!after.empty()) {
            return after;
        }
    }
    return Text::trimmedOfWhiteSpaceAndLineBreaks(tail);
}

// `start` has to be the offset of the element's '<'. An end before the start tag is complete is
// reported as npos.
std::size_t elementEnd(std::string_view markup, std::size_t start, std::string_view name)
{
    const std::size_t tagEnd = markup.find('>', start);
    if (tagEnd == std::string_view::npos) {
        return std::string_view::npos;
    }
    if (markup[tagEnd - 1] == '/') {
        return tagEnd + 1;
    }
    const std::string closing = "</" + std::string(name) + ">";
    const std::size_t close = markup.find(closing, tagEnd);
    // Without an end tag the element counts as its start tag alone, so callers still get a range
    // that moves forward.
    return close == std::string_view::npos ? tagEnd + 1 : close + closing.size();
}

// Looks for the names anywhere in the markup given, so it must get a control's own properties.
// With a whole control, a check box nested in it would decide the kind.
DocxFormFieldKind contentControlKind(std::string_view markup)
{
    const auto has = [markup](std::string_view needle) {
        return markup.find(needle) != std::string_view::npos;
    };
    // The search minds case, and the two namespaces spell the name differently. The first kind
    // that fits wins, and a control with none of these marks is plain text.
    if (has("<w:checkBox") || has("<w14:checkbox")) {
        return DocxFormFieldKind::contentControlCheckbox;
    }
    if (has("<w:date")) {
        return DocxFormFieldKind::contentControlDate;
    }
    if (has("<w:dropDownList") || has("<w:comboBox")) {
        return DocxFormFieldKind::contentControlDropdown;
    }
    return DocxFormFieldKind::contentControlText;
}

// The result is a prefix of `control`, start tag included. Callers use its size as the offset of
// the content, so it has to stay one.
std::string_view controlProperties(std::string_view control)
{
    // The first content start is the control's own: its properties come before it, and any
    // nested control lies inside it.
    const std::size_t content = findStartTag(control, "<w:sdtContent", 0);
    return content == std::string_view::npos ? control : control.substr(0, content);
}

std::vector<std::string> listItems(std::string_view control)
{
    const std::string_view properties = controlProperties(control);
    std::vector<std::string> items;
    for (std::size_t at = findStartTag(properties, "<w:listItem", 0); at != std::string_view::npos;
         at = findStartTag(properties, "<w:listItem", at + 1)) {
        const std::size_t tagEnd = properties.find('>', at);
        // Narrowed to a single tag, so that an item without a display text cannot borrow the next
        // item's.
        const std::string_view tag = properties.substr(
            at, tagEnd == std::string_view::npos ? std::string_view::npos : tagEnd + 1 - at);
        auto text = firstAttribute({"w:listItem"}, "w:displayText", tag);
        // An empty display text counts as missing too, since firstAttribute passes over empty
        // values. An item with neither attribute is left out, so positions in the result may
        // differ from those in the list.
        if (!text) {
            text = firstAttribute({"w:listItem"}, "w:value", tag);
        }
        if (text) {
            items.push_back(std::move(*text));
        }
    }
    return items;
}

bool isTickedCheckbox(std::string_view control)
{
    // Reads the own properties only, so a ticked box nested in the content does not tick this one.
    // Without a state the box is unticked.
    const auto state = firstAttribute({"w14:checked"}, "w14:val", controlProperties(control));
    return state && !isFalseWord(*state);
}

std::string checkboxGlyph(std::string_view control, bool ticked)
{
    const auto code = firstAttribute({ticked ? "w14:checkedState" : "w14:uncheckedState"},
                                     "w14:val", controlProperties(control));
    // Checked before the conversion: std::stoul throws on text without digits, and six hex digits
    // give at most FFFFFF, which fits.
    if (code && !code->empty() && code->size() <= 6 &&
        code->find_first_not_of("0123456789abcdefABCDEF") == std::string::npos) {
        const auto scalar = static_cast<char32_t>(std::stoul(*code, nullptr, 16));
        // Leaves out control characters, surrogates and values past the end of Unicode. "2612"
        // passes, while "1F" and "D800" fall through to the default glyph.
        const bool isCharacter = scalar >= 0x20 && scalar <= 0x10FFFF &&
                                 !(scalar >= 0xD800 && scalar <= 0xDFFF) &&
                                 !(scalar >= 0x7F && scalar <= 0x9F);
        if (isCharacter) {
            // The result goes into markup, so a code such as "26", the ampersand, has to be
            // escaped.
            return XmlText::escaped(Text::fromScalars(std::u32string(1, scalar)));
        }
    }
    return ticked ? "\u2612" : "\u2610";
}

namespace {

// Whether every run of the content that holds text wears Word's placeholder style, as the text
// Word puts in a control to be replaced does in any language.
bool isInPlaceholderStyle(std::string_view content)
{
    bool hasText = false;
    for (const Span& run : elementSpans(content, "w:r")) {
        const std::string_view markup = content.substr(run.offset, run.length);
        // Runs without text, such as one holding only a break, have no say in the style.
        if (textSpans(markup).empty()) {
            continue;
        }
        hasText = true;
        const auto style = firstAttribute({"w:rStyle"}, "w:val", markup);
        if (!style || *style != "PlaceholderText") {
            return false;
        }
    }
    // Content without any text is empty, not a placeholder.
    return hasText;
}

} // namespace

bool isShowingPlaceholder(std::string_view control)
{
    const std::string_view properties = controlProperties(control);
    const std::size_t at = findStartTag(properties, "<w:showingPlcHdr", 0);
    // Without the mark there are two other signs: all text in the placeholder style, or a
    // placeholder reference together with one of the known default texts.
    if (at == std::string_view::npos) {
        if (isInPlaceholderStyle(control.substr(properties.size()))) {
            return true;
        }
        // Without the reference, a text equal to a default is taken as the control's value.
        if (findStartTag(properties, "<w:placeholder", 0) == std::string_view::npos) {
            return false;
        }
        // Word's own placeholder texts, which no one types as a value.
        static constexpr std::string_view defaults[] = {
            "Click or tap here to enter text.",
            "Click here to enter text.",
            "Choose an item.",
            "Click or tap to enter a date.",
            "Click here to enter a date.",
            "Klicken oder tippen Sie hier, um Text einzugeben.",
            "W\u00e4hlen Sie ein Element aus.",
            "Klicken oder tippen Sie, um ein Datum einzugeben."};
        const std::string text = textContent(control.substr(properties.size()));
        return std::find(std::begin(defaults), std::end(defaults), text) != std::end(defaults);
    }
    const std::size_t end = elementEnd(properties, at, "w:showingPlcHdr");
    const auto value = firstAttribute(
        {"w:showingPlcHdr"}, "w:val",
        properties.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    // The element alone means yes, as does a value other than the false words:
    // "<w:showingPlcHdr/>" is true, w:val="0" is false.
    return !value || !isFalseWord(*value);
}

// Collects the offsets once, so that many questions about one document need no new scan. Both
// lists come out ascending, as the binary searches require.
ParagraphIndex::ParagraphIndex(std::string_view document)
{
    for (std::size_t at = findStartTag(document, "<w:p", 0); at != std::string_view::npos;
         at = findStartTag(document, "<w:p", at + 1)) {
        const std::size_t tagEnd = document.find('>', at);
        if (tagEnd == std::string_view::npos) {
            break;
        }
        // A self-closing paragraph has no end tag. Counted here, it would make everything after it
        // seem to lie inside a paragraph.
        if (document[tagEnd - 1] != '/') {
            m_opens.push_back(at);
        }
    }
    for (std::size_t at = document.find("</w:p>"); at != std::string_view::npos;
         at = document.find("</w:p>", at + 1)) {
        m_closes.push_back(at);
    }
}

// Compares how many paragraphs start and how many end before the offset. With starts at 10 and 50
// and ends at 40 and 90, offset 60 gives 2 against 1 and is inside, while 45 gives 1 against 1 and
// is not. An offset exactly on a start tag does not count that paragraph as open. Paragraphs
// nested in a text box are covered too, since it is the difference that counts.
bool ParagraphIndex::isInsideParagraph(std::size_t offset) const
{
    const auto opens = std::lower_bound(m_opens.begin(), m_opens.end(), offset) - m_opens.begin();
    const auto closes =
        std::lower_bound(m_closes.begin(), m_closes.end(), offset) - m_closes.begin();
    return opens > closes;
}

} // namespace orvane::DocxFormEngine::detail
