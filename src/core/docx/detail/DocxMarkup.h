#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/Regex.h"
#include "core/docx/DocxFormField.h"

// Text functions over the raw WordprocessingML of a document part. Detection works on the text
// with regular expressions, never on a parsed tree, so that filling can rewrite exact markup.
namespace orvane::DocxFormEngine::detail {

constexpr std::string_view documentEntry = "word/document.xml";

// The tag searches every markup function builds on. Tag names are matched case-insensitively.
std::size_t findIgnoringCase(std::string_view text, std::string_view needle, std::size_t from);
// The next "<name" followed by a non-word character (a pattern's "\b").
std::size_t findStartTag(std::string_view text, std::string_view opening, std::size_t from);
// Where the element that starts at `start` ends: "<name .../>" or "<name ...>...</name>".
std::size_t elementEnd(std::string_view markup, std::size_t start, std::string_view name);

struct TextElement {
    std::size_t tagStart = 0;
    std::size_t contentStart = 0;
    std::size_t contentEnd = 0; // == contentStart for <w:t/>
    std::size_t end = 0;
    bool isSelfClosing = false;
};
// Each w:t element in order, at most `limit`. A self-closing tag is an element of its own, so
// that it never pairs with the next element's end tag.
std::vector<TextElement> textElements(std::string_view markup, std::size_t limit = SIZE_MAX);

// The "{{Name}}" and "[Name]" tokens.
const Regex& bracePattern();
const Regex& bracketPattern();
bool holdsToken(std::string_view text);

struct Span {
    std::size_t offset = 0;
    std::size_t length = 0;
};

// The elements "<name\b[\s\S]*?</name>" finds, case-insensitively, each ending at the first end
// tag after its start; a plain scan, since this runs over whole documents.
std::vector<Span> elementSpans(std::string_view text, std::string_view name);
// Content controls in order of their start tags, each matched with its own end tag, so that a
// control nested in another ends where it ends. A start tag without an end is no control.
struct ControlSpan {
    std::size_t offset = 0;
    std::size_t length = 0;
    std::size_t parent = SIZE_MAX; // the enclosing control's position, or SIZE_MAX
    std::size_t children = 0;      // controls directly inside this one
};
std::vector<ControlSpan> contentControlSpans(std::string_view document);
// Text a tracked change removes once changes are accepted: deletions (w:del with content), the
// old copy of a move (w:moveFrom), rows and cells marked deleted. Sorted, without overlaps.
std::vector<Span> trackedDeletionSpans(std::string_view document);

// Matches of the underscore-blank pattern over a document, as allMatches would find them; the
// pattern is tried only in a window before each run of three or more underscores.
std::vector<Regex::Match> underscoreBlanks(const Regex& pattern, std::string_view document);

// Matches of a case-insensitive pattern; a pattern that does not compile yields none.
std::vector<Regex::Match> matches(std::string_view pattern, std::string_view text);
std::vector<Regex::Match> matches(const Regex& pattern, std::string_view text);
std::optional<std::string> capturedGroup(std::size_t group, const Regex& pattern,
                                         std::string_view text);

// The value of `attribute` on the first of the elements (in the order given) that carries it.
std::optional<std::string> firstAttribute(const std::vector<std::string_view>& elements,
                                          std::string_view attribute, std::string_view markup);

// The texts of the w:t elements, unescaped, joined by one space, trimmed. A self-closing <w:t/>
// is an empty element.
std::string textContent(std::string_view markup);
// Where the w:t elements that textContent joins lie: each one's content and its end.
struct TextSpan {
    std::size_t contentStart = 0;
    std::size_t contentEnd = 0;
    std::size_t end = 0;
};
std::vector<TextSpan> textSpans(std::string_view markup);
// A control's text as Word shows it: the runs of a paragraph joined as they stand (Word splits
// text over runs anywhere, "www." "example" ".com"), line breaks and paragraphs as "\n", tabs as
// "\t"; trimmed.
std::string controlText(std::string_view control);
// The same for any markup: a paragraph or a cell as it shows.
std::string shownText(std::string_view markup);
// Whether the text is one "{{Name}}" or "[Name]" token and nothing else.
bool isWholeToken(std::string_view text);
// The first w:t element, self-closing ones included (their content is empty).
std::optional<TextSpan> firstTextElement(std::string_view markup);

std::string normalized(std::string_view text);
std::string stableID(std::string_view prefix, std::string_view label, std::size_t index);
std::string cleanLabel(std::string_view label);
std::string contextualLabel(std::string_view text, std::string_view fallback);

// The first w:t element's content becomes `text`. Without a text element the text goes at the
// end of each w:sdtContent (also an empty "<w:sdtContent/>"): as a run with `runProperties` for
// a control inside a paragraph, else as a paragraph holding that run, which goes at the end of
// the first cell when the control holds table cells.
std::string replaceFirstTextRun(std::string_view markup, std::string_view text,
                                bool isInsideParagraph = false,
                                std::string_view runProperties = {});
// The control's own run properties (the w:rPr of its w:sdtPr), which Word gives its content.
std::string controlRunProperties(std::string_view control);
// An underlined blank run filled: its tabs go and the text takes the place of its first text
// element's content, else of its first tab, else goes at the run's end, keeping the run's
// properties (the underline).
std::string fillBlankRun(std::string_view run, std::string_view text);
std::string replaceCellText(std::string_view cell, std::string_view text);

// A control's own properties: its markup before its own w:sdtContent, so that properties of
// controls nested in it are never read as its own.
std::string_view controlProperties(std::string_view control);
// The field kind of a control, from its own properties.
DocxFormFieldKind contentControlKind(std::string_view properties);
// The texts a drop-down or combo box offers (each list item's display text, else its value).
std::vector<std::string> listItems(std::string_view control);

// Check-box controls keep their state in w14:checked and show it as a glyph of their own.
bool isTickedCheckbox(std::string_view control);
// The checkedState or uncheckedState glyph the control names, else Word's ☒ or ☐.
std::string checkboxGlyph(std::string_view control, bool ticked);
// Whether the control shows its placeholder text: w:showingPlcHdr in its properties, or a
// placeholder reference with Word's own default placeholder text shown (LibreOffice keeps the
// reference but drops w:showingPlcHdr).
bool isShowingPlaceholder(std::string_view control);
// The control without w:showingPlcHdr, the placeholder's run style and its text: what is left
// to take a typed value.
std::string withoutPlaceholder(std::string_view control);
// The control with every text element after its first emptied, but for those `keep` holds (a
// field of its own): what is left once the first one takes the control's whole value.
std::string withoutLaterText(std::string_view control,
                             const std::function<bool(std::string_view)>& keep);
// Whether the control's content holds a field (a DATE, a DOCPROPERTY, a citation): Word and
// LibreOffice compute its result again on open or print.
bool holdsField(std::string_view control);
// The control with its fields turned into the text they show: the field marks and instructions
// go, the result runs stay, so that a value written there is never recomputed away.
std::string withoutFields(std::string_view control);
std::string replaceAttribute(std::string_view element, std::string_view attribute,
                             std::string_view value, std::string_view markup);
bool checkboxValue(std::string_view value);
// A date control given new text: its w:fullDate set from the text where the text reads as a
// date in the control's w:dateFormat, else removed (it would show the old date again).
std::string withFullDate(std::string_view control, std::string_view text);
// An ISO date ("1815-12-10") as the date control's own w:dateFormat writes it ("10 December
// 1815"); none for another value, a format it cannot write, or a text that would not read back
// as that date.
std::optional<std::string> dateInControlFormat(std::string_view control, std::string_view value);
// The text as the control's w:dateFormat reads it, as "yyyy-MM-ddT00:00:00Z"; none when it does
// not read as a date.
std::optional<std::string> fullDateOf(std::string_view control, std::string_view text);
// The w:value of the list item the text shows (its display text, else its value), as written in
// the markup; none when no item shows it.
std::optional<std::string> listItemValue(std::string_view control, std::string_view text);
// The box with its state set in w:checked and w14:checked; a w14:checkbox without a w14:checked
// gets one.
std::string withCheckboxState(std::string_view control, bool ticked);

// Whether the offset lies inside an open w:p element of the document.
class ParagraphIndex {
  public:
    explicit ParagraphIndex(std::string_view document);
    bool isInsideParagraph(std::size_t offset) const;

  private:
    std::vector<std::size_t> m_opens;
    std::vector<std::size_t> m_closes;
};

} // namespace orvane::DocxFormEngine::detail
