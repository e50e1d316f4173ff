/*
 * Fills Word form markup by cutting and joining strings, without building an XML tree. The editing
 * functions take a view of a control, run or cell and return a changed copy, so offsets found in
 * the input stay valid while the copy is put together. Values are pasted in as they come, so text
 * for an element or attribute must already be XML-escaped; the list lookup, in contrast, escapes
 * its text itself. Dates go both ways through one small format reader: text is parsed to an ISO
 * date, and an ISO date written in a control's format is parsed again before it is accepted. No
 * state is kept between calls.
 */
#include "core/docx/detail/DocxMarkup.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <optional>

#include "core/common/Regex.h"
#include "core/common/Text.h"
#include "core/common/XmlText.h"

// Edits of a control's, run's or cell's markup that filling makes.
namespace orvane::DocxFormEngine::detail {
namespace {

// The search goes on behind each match in the source, never in the output, so a replacement may
// contain the searched text itself, as the callers' closing tags do. The searched text must not be
// empty, or the loop would not advance.
std::string replaceEvery(std::string_view text, std::string_view from, std::string_view to)
{
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t found = text.find(from, start);
        if (found == std::string_view::npos) {
            out.append(text.substr(start));
            return out;
        }
        out.append(text.substr(start, found - start));
        out.append(to);
        start = found + from.size();
    }
}
// An empty cell still holds a paragraph (python-docx writes <w:p/>, Word one with its
// properties): a value goes into the first paragraph in [from, to) of the markup, so that the cell
// keeps one line and the paragraph's look. None without such a paragraph.
std::optional<std::string> withRunInFirstParagraph(std::string_view markup, std::size_t from,
                                                   std::size_t to, std::string_view run)
{
    // Cutting only the end keeps offsets equal to those in the whole markup, while neither the
    // paragraph's tag nor its end can be found beyond the limit.
    const std::string_view within = markup.substr(0, to);
    const std::size_t at = findStartTag(within, "<w:p", from);
    const std::size_t tagEnd = at == std::string_view::npos ? at : within.find('>', at);
    if (tagEnd == std::string_view::npos) {
        return std::nullopt;
    }
    std::string out(markup);
    // A self-closing paragraph is opened up: the two characters that close it give way to the run
    // and an end tag, and its attributes stay.
    if (markup[tagEnd - 1] == '/') {
        return out.replace(tagEnd - 1, 2, ">" + std::string(run) + "</w:p>");
    }
    const std::size_t close = within.find("</w:p>", tagEnd);
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    // The run goes last in the paragraph, which keeps it behind the paragraph properties that have
    // to come first.
    return out.insert(close, run);
}

} // namespace

// Fills the first text element if there is one, whatever run holds it. Otherwise it adds a new
// run, trying in turn the first cell of the content, the end of the content and a self-closing
// content. The run properties matter only for a new run; existing text keeps its own.
std::string replaceFirstTextRun(std::string_view markup, std::string_view text,
                                bool isInsideParagraph, std::string_view runProperties)
{
    const auto elements = textElements(markup, 1);
    if (!elements.empty()) {
        const TextElement& element = elements.front();
        std::string out(markup.substr(0, element.tagStart));
        if (element.isSelfClosing) {
            // "<w:t .../>" becomes "<w:t ...>text</w:t>".
            std::string_view tag =
                markup.substr(element.tagStart, element.contentStart - element.tagStart);
            // The last two characters are the self-closing end; spaces before them go too, so that
            // the reopened tag closes directly after its name or last attribute.
            tag.remove_suffix(2);
            while (!tag.empty() && tag.back() == ' ') {
                tag.remove_suffix(1);
            }
            out.append(tag).append(">").append(text).append("</w:t>");
        } else {
            // The start and end tags are copied as they stand, so attributes such as xml:space
            // survive and just the content between them changes.
            out.append(markup.substr(element.tagStart, element.contentStart - element.tagStart));
            out.append(text);
            out.append(markup.substr(element.contentEnd, element.end - element.contentEnd));
        }
        out.append(markup.substr(element.end));
        return out;
    }
    const std::string newRun =
        "<w:r>" + std::string(runProperties) + "<w:t>" + std::string(text) + "</w:t></w:r>";
    // A run may not stand directly among block content, so outside a paragraph it brings its own.
    const std::string inserted = isInsideParagraph ? newRun : "<w:p>" + newRun + "</w:p>";
    // A control around a table row or cell holds cells: a paragraph belongs in its first one,
    // never beside it.
    const std::size_t content = findStartTag(markup, "<w:sdtContent", 0);
    const std::size_t cellEnd =
        content == std::string_view::npos ? content : markup.find("</w:tc>", content);
    if (!isInsideParagraph && cellEnd != std::string_view::npos) {
        if (auto filled = withRunInFirstParagraph(markup, content, cellEnd, newRun)) {
            return std::move(*filled);
        }
        // The first cell has no paragraph to take the run, so a whole new one goes in just before
        // the cell ends.
        return std::string(markup.substr(0, cellEnd)) + inserted +
               std::string(markup.substr(cellEnd));
    }
    if (markup.find("</w:sdtContent>") != std::string_view::npos) {
        return replaceEvery(markup, "</w:sdtContent>", inserted + "</w:sdtContent>");
    }
    // lxml and other writers close an empty content as "<w:sdtContent/>".
    const std::size_t empty = findStartTag(markup, "<w:sdtContent", 0);
    const std::size_t tagEnd = empty == std::string_view::npos ? empty : markup.find('>', empty);
    // With no content element to open up, the markup comes back unchanged.
    if (tagEnd == std::string_view::npos || markup[tagEnd - 1] != '/') {
        return std::string(markup);
    }
    return std::string(markup.substr(0, empty)) + "<w:sdtContent>" + inserted + "</w:sdtContent>" +
           std::string(markup.substr(tagEnd + 1));
}

// Returns the whole w:rPr element from the control's properties, tags included, ready to be passed
// to replaceFirstTextRun as run properties. A missing, self-closing or unclosed element gives an
// empty string, which adds nothing to the new run.
std::string controlRunProperties(std::string_view control)
{
    const std::string_view properties = controlProperties(control);
    const std::size_t start = findStartTag(properties, "<w:rPr", 0);
    if (start == std::string_view::npos) {
        return {};
    }
    const std::size_t tagEnd = properties.find('>', start);
    if (tagEnd == std::string_view::npos) {
        return {};
    }
    if (properties[tagEnd - 1] == '/') {
        return {};
    }
    const std::size_t close = properties.find("</w:rPr>", tagEnd);
    if (close == std::string_view::npos) {
        return {};
    }
    // The closing tag is eight characters long, and the copy includes it.
    return std::string(properties.substr(start, close + 8 - start));
}

// Treats the tabs of a run as its blank. In a run without a text element the first tab becomes the
// value and the other tabs go: three tabs end up as one text element. In a run that has a text
// element every tab goes and the value replaces the first element's content.
std::string fillBlankRun(std::string_view run, std::string_view text)
{
    constexpr std::string_view tabTag = "<w:tab";
    const bool hasTextElement = !textElements(run, 1).empty();
    // Without xml:space, Word drops spaces at either end of the value.
    const std::string textElement = R"(<w:t xml:space="preserve">)" + std::string(text) + "</w:t>";
    // Starting as placed when a text element exists makes the loop remove tabs without putting the
    // value in a second time.
    bool placed = hasTextElement;
    std::string out;
    std::size_t at = 0;
    for (std::size_t found = run.find(tabTag); found != std::string_view::npos;
         found = run.find(tabTag, at)) {
        const std::size_t after = found + tabTag.size();
        const char next = after < run.size() ? run[after] : '\0';
        const std::size_t close = run.find('>', after);
        // The searched prefix also begins longer names such as w:tabs. Those are copied up to the
        // end of the prefix and the search resumes there, so they stay whole.
        if ((next != '/' && next != ' ' && next != '>') || close == std::string_view::npos) {
            out.append(run.substr(at, after - at));
            at = after;
            continue;
        }
        std::size_t end = close + 1;
        // A tab may also be written as a start tag with a separate end tag; both have to go, or a
        // lone end tag would break the XML.
        if (run[close - 1] != '/') {
            if (const auto endTag = run.find("</w:tab>", end); endTag != std::string_view::npos) {
                end = endTag + std::string_view("</w:tab>").size();
            }
        }
        out.append(run.substr(at, found - at));
        if (!placed) {
            out.append(textElement);
            placed = true;
        }
        at = end;
    }
    out.append(run.substr(at));
    if (hasTextElement) {
        return replaceFirstTextRun(out, text);
    }
    // With neither text nor tab in the run, the value goes before the run's last end tag. A run
    // without an end tag is returned as it is.
    if (!placed) {
        if (const auto end = out.rfind("</w:r>"); end != std::string::npos) {
            out.insert(end, textElement);
        }
    }
    return out;
}

// Tries three places in order: the first run with text or a tab, then a text element that no such
// run supplied, then an empty cell, which gets a new run in its first paragraph or a new paragraph
// of its own.
std::string replaceCellText(std::string_view cell, std::string_view text)
{
    // The cell's blank is its first run of text or tabs (often underlined): the value takes its
    // place and keeps its look; what the blank drew after it (more underscores) goes.
    for (const Span& run : elementSpans(cell, "w:r")) {
        const std::string_view markup = cell.substr(run.offset, run.length);
        // Runs that hold neither, for example just a picture, are no blank and are left alone.
        if (textElements(markup, 1).empty() &&
            findStartTag(markup, "<w:tab", 0) == std::string_view::npos) {
            continue;
        }
        std::string out(cell.substr(0, run.offset));
        out += fillBlankRun(markup, text);
        const std::string_view rest = cell.substr(run.offset + run.length);
        std::size_t from = 0;
        // Copies up to the start of each later text and jumps to its end, so the elements and
        // their runs remain and their text alone is dropped.
        for (const TextElement& element : textElements(rest)) {
            out.append(rest.substr(from, element.contentStart - from));
            from = element.contentEnd;
        }
        out.append(rest.substr(from));
        return out;
    }
    if (!textElements(cell, 1).empty()) {
        return replaceFirstTextRun(cell, text);
    }
    const std::string run =
        R"(<w:r><w:t xml:space="preserve">)" + std::string(text) + "</w:t></w:r>";
    if (auto filled = withRunInFirstParagraph(cell, 0, cell.size(), run)) {
        return std::move(*filled);
    }
    return replaceEvery(cell, "</w:tc>", "<w:p>" + run + "</w:p></w:tc>");
}

// Prepares a control for a real value by removing the placeholder mark, the placeholder style and
// the text. The emptied text elements stay in place, so replaceFirstTextRun can then fill the
// first one and keep its run's look.
std::string withoutPlaceholder(std::string_view control)
{
    std::string out(control);
    // The properties are the leading part of the control, so an offset within them is also an
    // offset in the whole string. Other functions here rely on the same thing.
    const std::size_t at = findStartTag(controlProperties(out), "<w:showingPlcHdr", 0);
    if (at != std::string::npos) {
        const std::size_t end = elementEnd(out, at, "w:showingPlcHdr");
        out.erase(at, end == std::string::npos ? std::string::npos : end - at);
    }
    // A run that kept this style would show the value in the look of a placeholder.
    out = replaceEvery(out, R"(<w:rStyle w:val="PlaceholderText"/>)", "");
    // The placeholder may run over several text elements; all of it goes.
    std::string cleared;
    std::size_t from = 0;
    for (const TextElement& element : textElements(out)) {
        cleared.append(out, from, element.contentStart - from);
        from = element.contentEnd;
    }
    cleared.append(out, from, std::string::npos);
    return cleared;
}

// Clears the text after the first text element, which is taken to hold the value. The callback
// gets the content as it stands in the markup, still escaped, and returns true to spare it. With
// the texts "Ann", "___" and "Smith" and a callback that accepts "Smith", the result holds "Ann",
// an empty element and "Smith".
std::string withoutLaterText(std::string_view control,
                             const std::function<bool(std::string_view)>& keep)
{
    const auto elements = textElements(control);
    std::string out;
    std::size_t from = 0;
    for (std::size_t i = 1; i < elements.size(); ++i) {
        const TextElement& element = elements[i];
        const std::string_view content =
            control.substr(element.contentStart, element.contentEnd - element.contentStart);
        // The copy position stays behind here, so a spared element is carried over together with
        // the next piece that is copied.
        if (content.empty() || keep(content)) {
            continue;
        }
        out.append(control.substr(from, element.contentStart - from));
        from = element.contentEnd;
    }
    out.append(control.substr(from));
    return out;
}

bool holdsField(std::string_view control)
{
    // The properties are cut off first, so just the content is searched for field marks.
    const std::string_view content = control.substr(controlProperties(control).size());
    return findStartTag(content, "<w:fldChar", 0) != std::string_view::npos ||
           findStartTag(content, "<w:fldSimple", 0) != std::string_view::npos;
}

// Turns fields into plain content by walking the content tag by tag. The properties are copied
// untouched; after them, the tags around a simple field and the runs that carry field marks or
// instructions are left out, and the rest is copied.
std::string withoutFields(std::string_view control)
{
    const std::size_t contentStart = controlProperties(control).size();
    const std::string_view content = control.substr(contentStart);
    std::string out(control.substr(0, contentStart));
    std::size_t at = 0;
    while (at < content.size()) {
        const std::size_t next = content.find('<', at);
        if (next == std::string_view::npos) {
            break;
        }
        out.append(content.substr(at, next - at));
        const auto isTag = [&](std::string_view name) {
            // The slice reaches one character past the name, which is enough to tell w:r from
            // w:rPr, and it keeps the search from running over the remaining content at every tag.
            return findStartTag(content.substr(next, name.size() + 1), name, 0) == 0;
        };
        const std::size_t tagEnd = content.find('>', next);
        if (tagEnd == std::string_view::npos) {
            // An unfinished tag ends the walk; from its opening bracket on, the rest is copied as
            // it is after the loop.
            at = next;
            break;
        }
        // A simple field's result runs stay, as text of their own.
        if (isTag("<w:fldSimple") || content.substr(next, 14) == "</w:fldSimple>") {
            at = tagEnd + 1;
            continue;
        }
        // The runs of a field's marks and instruction go; its result runs stay.
        if (isTag("<w:r")) {
            const std::size_t end = elementEnd(content, next, "w:r");
            const std::string_view run = content.substr(
                next, end == std::string_view::npos ? std::string_view::npos : end - next);
            if (findStartTag(run, "<w:fldChar", 0) != std::string_view::npos ||
                findStartTag(run, "<w:instrText", 0) != std::string_view::npos) {
                at = end == std::string_view::npos ? content.size() : end;
                continue;
            }
        }
        // Copies one tag and not its whole element, so the next turns walk its inside and also
        // find fields nested deeper, such as in a hyperlink.
        out.append(content.substr(next, tagEnd + 1 - next));
        at = tagEnd + 1;
    }
    out.append(content.substr(std::min(at, content.size())));
    return out;
}

// Changes the attribute in the first matching start tag and returns the markup unchanged when
// nothing matches. The word boundary keeps w:date from matching w:dateFormat, and the search
// cannot leave the tag. Element and attribute become part of the pattern, so they must be plain
// names.
std::string replaceAttribute(std::string_view element, std::string_view attribute,
                             std::string_view value, std::string_view markup)
{
    const Regex pattern("(<" + std::string(element) + R"(\b[^>]*)" + std::string(attribute) +
                        R"re(=")[^"]*("))re");
    const auto match = pattern.firstMatch(markup);
    if (!match) {
        return std::string(markup);
    }
    std::string out(markup.substr(0, match->offset));
    // The groups are the tag up to the opening quote, and the closing quote. Joining them by hand
    // around the value means that no character in it is read as a replacement pattern.
    out.append(*match->groups.at(0)).append(value).append(*match->groups.at(1));
    out.append(markup.substr(match->offset + match->text.size()));
    return out;
}

// Sets the state in whichever of the two check box notations the control has, and adds a state to
// a w14 box that lacks one. The symbol drawn in the content is not chosen here.
std::string withCheckboxState(std::string_view control, bool ticked)
{
    const std::string state = ticked ? "1" : "0";
    std::string out = replaceAttribute("w:checked", "w:val", state, control);
    // The word boundary in the pattern passes over w14:checkedState, which describes the symbol
    // and not the state.
    out = replaceAttribute("w14:checked", "w14:val", state, out);
    const std::string_view properties = controlProperties(out);
    const std::size_t box = findStartTag(properties, "<w14:checkbox", 0);
    if (box == std::string_view::npos ||
        findStartTag(properties, "<w14:checked", box) != std::string_view::npos) {
        return out;
    }
    // Without a state of its own the box reads as unticked: it gets one, first in the element
    // as the schema orders it.
    const std::size_t tagEnd = properties.find('>', box);
    if (tagEnd == std::string_view::npos) {
        return out;
    }
    const std::string checked = R"(<w14:checked w14:val=")" + state + R"("/>)";
    // A self-closing box is opened up to hold the state; otherwise the state goes directly behind
    // the start tag.
    if (properties[tagEnd - 1] == '/') {
        return out.substr(0, tagEnd - 1) + ">" + checked + "</w14:checkbox>" +
               out.substr(tagEnd + 1);
    }
    return out.insert(tagEnd + 1, checked);
}

// Ignores case and surrounding white space. Every other word, and an empty value, means unticked.
// showsValue judges a written box by the same rule, so a new word here counts there too.
bool checkboxValue(std::string_view value)
{
    const std::string key = Text::lowercased(Text::trimmedOfWhiteSpaceAndLineBreaks(value));
    for (std::string_view yes : {"yes", "y", "true", "1", "on", "checked", "x"}) {
        if (key == yes) {
            return true;
        }
    }
    return false;
}

namespace {

// The order carries meaning: position plus one is the month number, for reading as well as
// writing.
constexpr std::array<std::string_view, 12> monthNames = {
    "january", "february", "march",     "april",   "may",      "june",
    "july",    "august",   "september", "october", "november", "december"};
// Monday has to stay first, since the weekday calculation in dateInControlFormat yields 0 for it.
constexpr std::array<std::string_view, 7> dayNames = {"monday", "tuesday",  "wednesday", "thursday",
                                                      "friday", "saturday", "sunday"};

// A cursor over the text. Both readers move it past what they read on success and leave it where
// it was on failure. The text is a view, so its string has to outlive the reader.
struct DateReader {
    std::string_view text;
    std::size_t at = 0;

    std::optional<int> number(std::size_t minDigits, std::size_t maxDigits)
    {
        std::size_t end = at;
        // Stops at the maximum even if more digits follow: with limits 1 and 2, "123" yields 12
        // and leaves the 3 for the next part of the format. The small maximum also keeps the
        // conversion from overflowing.
        while (end < text.size() && end - at < maxDigits && text[end] >= '0' && text[end] <= '9') {
            ++end;
        }
        if (end - at < minDigits) {
            return std::nullopt;
        }
        const int value = std::stoi(std::string(text.substr(at, end - at)));
        at = end;
        return value;
    }
    // A name of the list, whole or by its first three letters; its position from 1.
    template <std::size_t N>
    std::optional<int> name(const std::array<std::string_view, N>& names, bool isShort)
    {
        std::size_t end = at;
        while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) {
            ++end;
        }
        const std::string word = Text::lowercased(text.substr(at, end - at));
        for (std::size_t i = 0; i < N; ++i) {
            // The whole word is compared, so the short form takes exactly three letters: "Sep" is
            // read, "Sept" is not.
            if (isShort ? word == names[i].substr(0, 3) : word == names[i]) {
                at = end;
                return static_cast<int>(i) + 1;
            }
        }
        return std::nullopt;
    }
};

// The text as a date in a Word date format (d, dd, ddd, dddd, M, MM, MMM, MMMM, yy, yyyy and
// literal text); none for another format or text.
std::optional<std::string> isoDate(std::string_view format, std::string_view text)
{
    const std::string trimmed = Text::trimmedOfWhiteSpaceAndLineBreaks(text);
    DateReader reader{trimmed};
    int day = 0;
    int month = 0;
    // These starting values fail the range check at the end, so a format that lacks a day, month
    // or year never gives a date.
    int year = -1;
    for (std::size_t f = 0; f < format.size();) {
        const char c = format[f];
        // A run of one repeated character is one part of the format: "dd.MM.yyyy" splits into dd,
        // a dot, MM, a dot and yyyy.
        std::size_t run = f;
        while (run < format.size() && format[run] == c) {
            ++run;
        }
        const std::size_t count = run - f;
        std::optional<int> read;
        if (c == '\'') {
            const std::size_t close = format.find('\'', f + 1);
            // A quote that is never closed makes the rest of the format literal text.
            const std::string_view literal =
                format.substr(f + 1, close == format.npos ? close : close - f - 1);
            if (reader.text.substr(reader.at, literal.size()) != literal) {
                return std::nullopt;
            }
            reader.at += literal.size();
            f = close == format.npos ? format.size() : close + 1;
            continue;
        }
        if (c == 'd' && count <= 2) {
            // Both d and dd accept one or two digits, so "5" is read under either.
            read = reader.number(1, 2);
            day = read.value_or(0);
        } else if (c == 'd') {
            // The name has to be a real weekday but is merely read over; it is not compared with
            // the date.
            read = reader.name(dayNames, count == 3);
        } else if (c == 'M' && count <= 2) {
            read = reader.number(1, 2);
            month = read.value_or(0);
        } else if (c == 'M') {
            read = reader.name(monthNames, count == 3);
            month = read.value_or(0);
        } else if (c == 'y' && (count == 2 || count == 4)) {
            read = reader.number(count, count);
            // Two digits below 30 fall in this century and the others in the last: 29 gives 2029,
            // 30 gives 1930.
            year = count == 2 && read ? (*read < 30 ? 2000 : 1900) + *read : read.value_or(-1);
        } else if (std::isalpha(static_cast<unsigned char>(c))) {
            return std::nullopt; // times, eras and other parts are not read
        } else {
            if (reader.text.substr(reader.at, count) != format.substr(f, count)) {
                return std::nullopt;
            }
            reader.at += count;
            // Marks the literal as matched for the check below; the number itself is not used.
            read = 0;
        }
        if (!read) {
            return std::nullopt;
        }
        f = run;
    }
    static constexpr std::array<int, 12> lengths = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool isLeap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    // Text left over after the format also means no match. The month's range is tested before it
    // indexes the table. February counts 29 days there, so the leap year test must follow: 1900
    // divides by 100 but not by 400, and 1900-02-29 is refused.
    if (reader.at != reader.text.size() || year < 1 || year > 9999 || month < 1 || month > 12 ||
        day < 1 || day > lengths[static_cast<std::size_t>(month - 1)] ||
        (month == 2 && day == 29 && !isLeap)) {
        return std::nullopt;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT00:00:00Z", year, month, day);
    return std::string(buffer);
}

// Days since 1970-01-01 of a civil date, to name its weekday.
long daysFromCivil(int year, int month, int day)
{
    // Counts years from March, which puts the leap day at the very end, so January and February
    // belong to the year before.
    year -= month <= 2 ? 1 : 0;
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era of 400 years has 146097 days. For 1970-01-01 the year becomes 1969, the era 4 and the
    // day of the era 135080; 584388 + 135080 - 719468 gives 0.
    return static_cast<long>(era) * 146097 + dayOfEra - 719468;
}

std::string capitalized(std::string_view name)
{
    std::string out(name);
    // The name must not be empty; the callers pass entries of the tables above.
    out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    return out;
}

} // namespace

// Writes an ISO date, with or without a time part, in the date format of the control. Returns none
// if the control has no format, the value is no valid date or the format has a part that cannot be
// written.
std::optional<std::string> dateInControlFormat(std::string_view control, std::string_view value)
{
    const std::string_view properties = controlProperties(control);
    const auto format = firstAttribute({"w:dateFormat"}, "w:val", properties);
    const std::string trimmed = Text::trimmedOfWhiteSpaceAndLineBreaks(value);
    int year = 0;
    int month = 0;
    int day = 0;
    char rest = 0;
    // The scan supplies the numbers, while isoDate does the strict check of the first ten
    // characters. Anything longer needs a T next: "2024-03-05T00:00:00Z" passes, "2024-03-05
    // 10:00" does not.
    if (!format || trimmed.size() < 10 ||
        std::sscanf(trimmed.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &rest) < 3 ||
        (trimmed.size() > 10 && trimmed[10] != 'T') ||
        !isoDate("yyyy-MM-dd", trimmed.substr(0, 10))) {
        return std::nullopt;
    }
    // Names are English; a control of another language gets numbers only.
    const auto language = firstAttribute({"w:lid"}, "w:val", properties);
    const bool takesNames = !language || language->starts_with("en");
    std::string out;
    // Splits the format the same way as isoDate. The two must change together, or the check at the
    // end turns down what was written.
    for (std::size_t f = 0; f < format->size();) {
        const char c = (*format)[f];
        std::size_t run = f;
        while (run < format->size() && (*format)[run] == c) {
            ++run;
        }
        const std::size_t count = run - f;
        char number[8];
        if (c == '\'') {
            const std::size_t close = format->find('\'', f + 1);
            out += format->substr(f + 1, close == std::string::npos ? close : close - f - 1);
            f = close == std::string::npos ? format->size() : close + 1;
            continue;
        }
        if (c == 'd' && count <= 2) {
            std::snprintf(number, sizeof number, count == 2 ? "%02d" : "%d", day);
            out += number;
        } else if (c == 'd' && takesNames) {
            // Adding 7 keeps the remainder positive for dates before 1970. Day 0 gives 3,
            // Thursday; day -1 gives (-1 + 7 + 3) % 7 = 2, Wednesday.
            const auto weekday = static_cast<std::size_t>(
                ((daysFromCivil(year, month, day) % 7) + 7 + 3) % 7); // 1970-01-01 was a Thursday
            const std::string name = capitalized(dayNames[weekday]);
            out += count == 3 ? name.substr(0, 3) : name;
        } else if (c == 'M' && count <= 2) {
            std::snprintf(number, sizeof number, count == 2 ? "%02d" : "%d", month);
            out += number;
        } else if (c == 'M' && takesNames) {
            const std::string name = capitalized(monthNames[static_cast<std::size_t>(month - 1)]);
            out += count == 3 ? name.substr(0, 3) : name;
        } else if (c == 'y' && count == 4) {
            std::snprintf(number, sizeof number, "%04d", year);
            out += number;
        } else if (c == 'y' && count == 2) {
            std::snprintf(number, sizeof number, "%02d", year % 100);
            out += number;
        } else if (std::isalpha(static_cast<unsigned char>(c))) {
            return std::nullopt; // times, eras, names in another language
        } else {
            out += format->substr(f, count);
        }
        f = run;
    }
    // Only a text the control reads back as the same date.
    if (isoDate(*format, out) != trimmed.substr(0, 10) + "T00:00:00Z") {
        return std::nullopt;
    }
    return out;
}

std::optional<std::string> fullDateOf(std::string_view control, std::string_view text)
{
    const auto format = firstAttribute({"w:dateFormat"}, "w:val", controlProperties(control));
    return format ? isoDate(*format, text) : std::nullopt;
}

// Finds the first list item shown with this text and returns its value. An item without a display
// text is matched by its value, and one without a value returns its display text.
std::optional<std::string> listItemValue(std::string_view control, std::string_view text)
{
    const std::string_view properties = controlProperties(control);
    const std::string escaped = XmlText::escaped(text);
    for (std::size_t at = findStartTag(properties, "<w:listItem", 0); at != std::string_view::npos;
         at = findStartTag(properties, "<w:listItem", at + 1)) {
        const std::size_t tagEnd = properties.find('>', at);
        // Looking at one tag at a time keeps an attribute missing here from being taken from a
        // later item.
        const std::string_view tag = properties.substr(
            at, tagEnd == std::string_view::npos ? std::string_view::npos : tagEnd + 1 - at);
        const auto shown = firstAttribute({"w:listItem"}, "w:displayText", tag);
        const auto value = firstAttribute({"w:listItem"}, "w:value", tag);
        const auto& name = shown ? shown : value;
        // The attribute may spell a character differently from our own escaping, so the unescaped
        // form is compared as well.
        if (name && (*name == escaped || XmlText::unescaped(*name) == text)) {
            return value ? value : shown;
        }
    }
    return std::nullopt;
}

// Keeps the stored date in step with the shown text: it is set or added when the text reads as a
// date in the control's format, and removed otherwise, so that an old date does not contradict the
// new text.
std::string withFullDate(std::string_view control, std::string_view text)
{
    const std::string_view properties = controlProperties(control);
    const std::size_t date = findStartTag(properties, "<w:date", 0);
    if (date == std::string_view::npos) {
        return std::string(control);
    }
    const std::size_t tagEnd = properties.find('>', date);
    const std::string_view tag =
        properties.substr(date, tagEnd == properties.npos ? tagEnd : tagEnd - date);
    const auto format = firstAttribute({"w:dateFormat"}, "w:val", properties);
    const auto iso = format ? isoDate(*format, text) : std::nullopt;
    const bool hasFullDate = tag.find("w:fullDate=\"") != std::string_view::npos;
    if (iso && hasFullDate) {
        return replaceAttribute("w:date", "w:fullDate", *iso, control);
    }
    std::string out(control);
    if (iso) {
        // Seven characters past the start is directly behind the element's name, which suits
        // self-closing and open tags alike.
        return out.insert(date + 7, " w:fullDate=\"" + *iso + "\"");
    }
    if (hasFullDate) {
        const std::size_t at = tag.find(" w:fullDate=\"");
        // The searched piece, from its leading space to the opening quote, is 13 characters long,
        // so this finds the closing quote. Erasing the leading space as well leaves the other
        // attributes properly separated.
        const std::size_t close = at == std::string_view::npos ? at : tag.find('"', at + 13);
        if (close != std::string_view::npos) {
            out.erase(date + at, close + 1 - at);
        }
    }
    return out;
}

} // namespace orvane::DocxFormEngine::detail
