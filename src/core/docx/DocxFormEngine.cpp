#include "core/docx/DocxFormEngine.h"

#include <algorithm>
#include <map>
#include <set>

#include "core/common/Error.h"
#include "core/common/FileIO.h"
#include "core/common/Text.h"
#include "core/common/XmlText.h"
#include "core/docx/detail/DocxDataBinding.h"
#include "core/docx/detail/DocxMarkup.h"

// Detection of the fillable places of a Word form, and loading.
namespace orvane::DocxFormEngine {

using namespace detail;

namespace {

[[noreturn]] void docxError(const std::string& sentence)
{
    throw Error(std::string(errorDomain), 1, sentence);
}

struct ScanState {
    std::string_view document;
    ScanResult result;
    // Tracked deletions, in document order: text in them is gone once changes are accepted.
    std::vector<Span> deletions;
    // Controls whose content is not the user's to type: a table of contents or another gallery
    // block that Word builds, a control locked against edits. What they hold is no place either.
    std::vector<Span> unfillable;
    // Group controls, outermost only: their text is locked, their nested controls are not.
    std::vector<Span> groups;
    // Controls holding several cells, in document order, with their names: not fillable unless
    // a place lies in them.
    std::vector<std::pair<Span, std::string>> cellControls;
    // The controls that are fields, in document order.
    std::vector<Span> controls;
    std::vector<std::string> controlIDs;
    // The glossary's placeholder texts by name: a control showing the text its placeholder
    // reference names holds no value, whatever its style or language.
    const std::map<std::string, std::string, std::less<>>* placeholderTexts = nullptr;
    // Token texts claimed: a token written again is the same field.
    std::set<std::string, std::less<>> occupied;

    void add(DocxFormField field, DocxFieldAnchor anchor)
    {
        if (anchor.kind == DocxFieldAnchor::Kind::token) {
            occupied.insert(anchor.original);
        }
        result.anchors.insert_or_assign(field.id, std::move(anchor));
        result.fields.push_back(std::move(field));
    }
    bool isOccupied(std::string_view markup) const { return occupied.contains(markup); }

    bool isDeleted(std::size_t offset) const
    {
        return isInside(deletions, offset) || isInside(unfillable, offset);
    }
    bool isInsideControl(std::size_t offset) const { return isInside(controls, offset); }
    // Text no one may type over: removed, in a locked control, or in a group control (whose
    // nested controls alone are fillable).
    bool isLockedText(std::size_t offset) const
    {
        return isDeleted(offset) || isInside(groups, offset);
    }
    static bool isInside(const std::vector<Span>& spans, std::size_t offset)
    {
        const auto after =
            std::upper_bound(spans.begin(), spans.end(), offset,
                             [](std::size_t at, const Span& span) { return at < span.offset; });
        return after != spans.begin() &&
               offset < std::prev(after)->offset + std::prev(after)->length;
    }
    // Whether a field control starts inside [offset, offset + length).
    bool holdsControl(std::size_t offset, std::size_t length) const
    {
        const auto first =
            std::lower_bound(controls.begin(), controls.end(), offset,
                             [](const Span& span, std::size_t at) { return span.offset < at; });
        return first != controls.end() && first->offset < offset + length;
    }
};

DocxFieldAnchor anchorAt(DocxFieldAnchor::Kind kind, std::string original, std::size_t offset)
{
    DocxFieldAnchor anchor;
    anchor.kind = kind;
    anchor.original = std::move(original);
    anchor.offset = offset;
    return anchor;
}

// The control's name: its alias, else its tag; a control without either, alone in a named one
// (LibreOffice wraps a paragraph in a control that carries the name), takes the outer name.
std::optional<std::string> controlName(std::string_view document,
                                       const std::vector<ControlSpan>& controls, std::size_t i)
{
    const auto nameOf = [&](const ControlSpan& span) {
        return firstAttribute({"w:alias", "w:tag"}, "w:val",
                              controlProperties(document.substr(span.offset, span.length)));
    };
    if (auto name = nameOf(controls[i])) {
        return name;
    }
    const std::size_t parent = controls[i].parent;
    if (parent != SIZE_MAX && controls[parent].children == 1) {
        return nameOf(controls[parent]);
    }
    return std::nullopt;
}

// A table of contents or a bibliography (w:docPartGallery) is built by Word from the document,
// as is a citation; a control locked against edits (w:lock contentLocked or sdtContentLocked)
// keeps its content. Other gallery blocks (a cover page) only hold the places in them.
bool isUnfillableControl(std::string_view properties)
{
    const auto gallery = firstAttribute({"w:docPartGallery"}, "w:val", properties);
    if (gallery && (*gallery == "Table of Contents" || *gallery == "Bibliographies")) {
        return true;
    }
    if (findStartTag(properties, "<w:citation", 0) != std::string_view::npos ||
        findStartTag(properties, "<w:bibliography", 0) != std::string_view::npos) {
        return true;
    }
    const auto lock = firstAttribute({"w:lock"}, "w:val", properties);
    return lock && (*lock == "contentLocked" || *lock == "sdtContentLocked");
}

// Whether the control shows the glossary text its placeholder reference names: LibreOffice keeps
// the reference but drops w:showingPlcHdr and the placeholder style.
bool showsReferencedPlaceholder(std::string_view control,
                                const std::map<std::string, std::string, std::less<>>& texts)
{
    if (texts.empty()) {
        return false;
    }
    const std::string_view properties = controlProperties(control);
    const std::size_t reference = findStartTag(properties, "<w:placeholder", 0);
    if (reference == std::string_view::npos) {
        return false;
    }
    const auto name = firstAttribute({"w:docPart"}, "w:val", properties.substr(reference));
    const auto text = name ? texts.find(*name) : texts.end();
    return text != texts.end() && !Text::isBlank(text->second) &&
           Text::trimmedOfWhiteSpaceAndLineBreaks(text->second) == controlText(control);
}

// Whether a control holds more than one table cell (a table, a repeating section's row): one
// value would replace them all, so its cells are the places.
bool holdsSeveralCells(std::string_view control)
{
    const std::string_view content = control.substr(controlProperties(control).size());
    const std::size_t first = findStartTag(content, "<w:tc", 0);
    return first != std::string_view::npos &&
           findStartTag(content, "<w:tc", first + 1) != std::string_view::npos;
}

// Whether a control with no control inside takes a typed value. A group's text is locked; a
// gallery block (a cover page), a picture and the like are no text; nor is a control holding
// several cells.
bool takesText(std::string_view control)
{
    const std::string_view properties = controlProperties(control);
    for (const std::string_view kind :
         {"<w:group", "<w:docPartObj", "<w:picture", "<w:equation", "<w:citation"}) {
        if (findStartTag(properties, kind, 0) != std::string_view::npos) {
            return false;
        }
    }
    return !holdsSeveralCells(control);
}

void addContentControls(ScanState& state)
{
    const auto controls = contentControlSpans(state.document);
    for (const ControlSpan& control : controls) {
        if (!state.isDeleted(control.offset) &&
            isUnfillableControl(
                controlProperties(state.document.substr(control.offset, control.length)))) {
            state.unfillable.push_back({control.offset, control.length});
        }
    }
    for (const ControlSpan& control : controls) {
        const std::string_view properties =
            controlProperties(state.document.substr(control.offset, control.length));
        if (findStartTag(properties, "<w:group", 0) != std::string_view::npos &&
            !state.isDeleted(control.offset) &&
            !ScanState::isInside(state.groups, control.offset)) {
            state.groups.push_back({control.offset, control.length});
        }
    }
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (controls[i].children > 0 || state.isDeleted(controls[i].offset)) {
            continue; // a container of other controls (they are the fields), or removed text
        }
        const std::string markup(state.document.substr(controls[i].offset, controls[i].length));
        const std::string name = controlName(state.document, controls, i)
                                     .value_or("Content Control " + std::to_string(i + 1));
        if (!takesText(markup)) {
            if (holdsSeveralCells(markup)) {
                // A repeating section's rows carry no names of their own: they go by the
                // section's.
                const std::size_t parent = controls[i].parent;
                const auto sectionName = parent == SIZE_MAX
                                             ? std::nullopt
                                             : controlName(state.document, controls, parent);
                const bool isNamed =
                    firstAttribute({"w:alias", "w:tag"}, "w:val", controlProperties(markup))
                        .has_value();
                state.cellControls.push_back({{controls[i].offset, controls[i].length},
                                              isNamed ? name : sectionName.value_or(name)});
            }
            continue;
        }
        const DocxFormFieldKind kind = contentControlKind(controlProperties(markup));
        // A box's state is its w14:checked, whatever glyph shows it; a placeholder is no value.
        std::string value = kind == DocxFormFieldKind::contentControlCheckbox
                                ? (isTickedCheckbox(markup) ? "Yes" : "")
                            : isShowingPlaceholder(markup) ||
                                    showsReferencedPlaceholder(markup, *state.placeholderTexts)
                                ? ""
                                : controlText(markup);
        // A control holding nothing but a token shows where its value goes, as a placeholder.
        if (kind != DocxFormFieldKind::contentControlCheckbox && isWholeToken(value)) {
            value.clear();
        }
        DocxFormField field{stableID("sdt", name, i), kind, name, value, false};
        DocxFieldAnchor anchor =
            anchorAt(DocxFieldAnchor::Kind::contentControl, markup, controls[i].offset);
        anchor.fieldKind = kind;
        anchor.loadedValue = std::move(value);
        state.controls.push_back({controls[i].offset, controls[i].length});
        state.controlIDs.push_back(field.id);
        state.add(std::move(field), std::move(anchor));
    }
}

void addTokenPlaceholders(ScanState& state)
{
    const Regex& brace = bracePattern();
    const Regex& bracket = bracketPattern();
    std::size_t n = 0;
    for (const auto& [pattern, prefix] :
         {std::pair<const Regex*, std::string_view>{&brace, "brace"}, {&bracket, "bracket"}}) {
        for (const Regex::Match& match : matches(*pattern, state.document)) {
            // A token inside a control is a part of that control's text, not a place of its own.
            if (state.isOccupied(match.text) || state.isLockedText(match.offset) ||
                state.isInsideControl(match.offset)) {
                continue;
            }
            const std::string label = cleanLabel(match.groups.at(0).value_or(match.text));
            state.add(
                {stableID(prefix, label, n), DocxFormFieldKind::placeholder, label, "", false},
                anchorAt(DocxFieldAnchor::Kind::token, match.text, match.offset));
            ++n;
        }
    }
}

void addUnderlinePlaceholders(ScanState& state)
{
    // A label may hold apostrophes ("Owner's name") and words in parentheses ("Phone (home)").
    static const Regex pattern(
        R"(([A-Za-z](?:[A-Za-z0-9 /.'\x{2019}-]|\([A-Za-z0-9 /.'\x{2019}-]*\)){1,50}:?\s*)_{3,})",
        Regex::caseInsensitive);
    const auto found = underscoreBlanks(pattern, state.document);
    for (std::size_t i = 0; i < found.size(); ++i) {
        const Regex::Match& match = found[i];
        if (state.isLockedText(match.offset)) {
            continue;
        }
        std::string raw = match.groups.at(0).value_or("Field");
        const std::string prefix = match.groups.at(0).value_or("");
        raw.erase(std::remove(raw.begin(), raw.end(), ':'), raw.end());
        const std::string label = cleanLabel(raw);
        DocxFieldAnchor anchor =
            anchorAt(DocxFieldAnchor::Kind::underline, match.text, match.offset);
        anchor.labelPrefix = prefix;
        state.add({stableID("underline", label, i), DocxFormFieldKind::underline, label, "", false},
                  std::move(anchor));
    }
}

bool isUnderscoresOnly(std::string_view text, bool allowSpaces)
{
    return std::all_of(text.begin(), text.end(),
                       [allowSpaces](char c) { return c == '_' || (allowSpaces && c == ' '); });
}

// The label of a blank comes from the end of the text before it; a long text is cut before an
// ASCII byte (or at a character boundary) some kilobytes back, so that a paragraph of many blanks
// is labelled in time linear in its length.
std::string_view labelSource(std::string_view text)
{
    constexpr std::size_t reach = 4096;
    if (text.size() <= reach) {
        return text;
    }
    std::size_t cut = text.size() - reach;
    const std::size_t floor = cut > reach ? cut - reach : 0;
    std::size_t at = cut;
    while (at > floor && static_cast<unsigned char>(text[at]) >= 0x80) {
        --at;
    }
    if (static_cast<unsigned char>(text[at]) < 0x80) {
        cut = at;
    } else {
        while (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
            ++cut;
        }
    }
    return text.substr(cut);
}

void addStyledUnderlineFields(ScanState& state)
{
    std::size_t n = 0;
    for (const Span& paragraphSpan : elementSpans(state.document, "w:p")) {
        const std::string_view paragraph =
            state.document.substr(paragraphSpan.offset, paragraphSpan.length);
        if (paragraph.find("<w:u") == std::string_view::npos) {
            continue; // no run of this paragraph can qualify
        }
        // The text before each run, joined as textContent joins it, grown run by run.
        const auto texts = textSpans(paragraph);
        std::size_t nextText = 0;
        std::string before;
        std::string previousLabel;
        for (const Span& runSpan : elementSpans(paragraph, "w:r")) {
            for (; nextText < texts.size() && texts[nextText].end <= runSpan.offset; ++nextText) {
                const TextSpan& text = texts[nextText];
                if (!before.empty()) {
                    before += ' ';
                }
                before += XmlText::unescaped(
                    paragraph.substr(text.contentStart, text.contentEnd - text.contentStart));
            }
            const std::string_view run = paragraph.substr(runSpan.offset, runSpan.length);
            if (run.find("<w:u") == std::string_view::npos) {
                continue;
            }
            if (!isUnderscoresOnly(textContent(run), false) ||
                state.isLockedText(paragraphSpan.offset + runSpan.offset)) {
                continue;
            }
            // Runs of one blank that Word split keep the label of the first.
            const std::string label =
                Text::isBlank(before) && !previousLabel.empty()
                    ? previousLabel
                    : contextualLabel(Text::trimmedOfWhiteSpaceAndLineBreaks(labelSource(before)),
                                      "Underlined Field");
            previousLabel = label;
            state.add({stableID("styledUnderline", label, n), DocxFormFieldKind::underline, label,
                       "", false},
                      anchorAt(DocxFieldAnchor::Kind::styledUnderlineRun, std::string(run),
                               paragraphSpan.offset + runSpan.offset));
            ++n;
            // The next blank's label is what stands after this one ("Title: ___ Dept: ___").
            before.clear();
            while (nextText < texts.size() &&
                   texts[nextText].end <= runSpan.offset + runSpan.length) {
                ++nextText;
            }
        }
    }
}

bool holdsNoTextBlank(std::string_view cell)
{
    for (const std::string_view kind :
         {"<w:drawing", "<w:pict", "<w:object", "<w:fldChar", "<w:fldSimple", "<w:sym"}) {
        if (findStartTag(cell, kind, 0) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

void addTableBlankFields(ScanState& state)
{
    const auto rows = elementSpans(state.document, "w:tr");
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::string_view row = state.document.substr(rows[r].offset, rows[r].length);
        const auto cells = elementSpans(row, "w:tc");
        if (cells.size() < 2) {
            continue;
        }
        const auto cellAt = [&](std::size_t c) {
            return row.substr(cells[c].offset, cells[c].length);
        };
        for (std::size_t c = 1; c < cells.size(); ++c) {
            const std::string label = cleanLabel(textContent(cellAt(c - 1)));
            if (Text::graphemeCount(label) < 2) {
                continue;
            }
            const std::string_view candidate = cellAt(c);
            // A cell around a control is that control's place, not a second field; a cell
            // holding a picture or a legacy form field (a check box) holds no text blank.
            if (!isUnderscoresOnly(textContent(candidate), true) || holdsNoTextBlank(candidate) ||
                state.holdsControl(rows[r].offset + cells[c].offset, cells[c].length) ||
                state.isLockedText(rows[r].offset + cells[c].offset)) {
                continue;
            }
            state.add({stableID("table", label, r * 100 + c), DocxFormFieldKind::tableBlank, label,
                       "", false},
                      anchorAt(DocxFieldAnchor::Kind::tableCell, std::string(candidate),
                               rows[r].offset + cells[c].offset));
        }
    }
}

// One place is one field: a blank cell beside its label is the place, and an underlined run of
// spaces, tabs or underscores drawing the blank inside it is no place of its own (filled as a
// twin, it would rewrite the cell after the labelled field had written it).
void settleBlanksInCells(ScanState& state)
{
    std::vector<Span> cells;
    for (const DocxFormField& field : state.result.fields) {
        const DocxFieldAnchor& anchor = state.result.anchors.at(field.id);
        if (anchor.kind == DocxFieldAnchor::Kind::tableCell) {
            cells.push_back({anchor.offset, anchor.original.size()});
        }
    }
    if (cells.empty()) {
        return;
    }
    std::sort(cells.begin(), cells.end(),
              [](const Span& a, const Span& b) { return a.offset < b.offset; });
    std::set<std::string, std::less<>> dropped;
    for (const DocxFormField& field : state.result.fields) {
        const DocxFieldAnchor& anchor = state.result.anchors.at(field.id);
        if (anchor.kind != DocxFieldAnchor::Kind::underline &&
            anchor.kind != DocxFieldAnchor::Kind::styledUnderlineRun) {
            continue;
        }
        const auto after =
            std::upper_bound(cells.begin(), cells.end(), anchor.offset,
                             [](std::size_t at, const Span& span) { return at < span.offset; });
        if (after != cells.begin() && anchor.offset + anchor.original.size() <=
                                          std::prev(after)->offset + std::prev(after)->length) {
            dropped.insert(field.id);
        }
    }
    std::erase_if(state.result.fields,
                  [&](const DocxFormField& field) { return dropped.contains(field.id); });
    for (const std::string& id : dropped) {
        state.result.anchors.erase(id);
    }
}

// One place is one field. A text control holding one underscore blank takes its value at the
// blank, after the blank's label; a control holding more blanks, or blanks of other kinds, only
// holds them: they are the fields (so no label is overwritten). Blanks inside any other control
// are that control.
void settleBlanksInControls(ScanState& state)
{
    struct Blank {
        std::size_t offset = 0;
        std::size_t end = 0;
        const DocxFormField* field = nullptr;
    };
    std::vector<Blank> blanks;
    for (const DocxFormField& field : state.result.fields) {
        const DocxFieldAnchor& anchor = state.result.anchors.at(field.id);
        if (anchor.kind != DocxFieldAnchor::Kind::contentControl &&
            anchor.kind != DocxFieldAnchor::Kind::token) {
            blanks.push_back({anchor.offset, anchor.offset + anchor.original.size(), &field});
        }
    }
    if (blanks.empty() || state.controls.empty()) {
        return;
    }
    std::stable_sort(blanks.begin(), blanks.end(),
                     [](const Blank& a, const Blank& b) { return a.offset < b.offset; });
    std::set<std::string, std::less<>> dropped;
    for (std::size_t c = 0; c < state.controls.size(); ++c) {
        const Span& control = state.controls[c];
        const std::size_t controlEnd = control.offset + control.length;
        std::vector<const Blank*> inside;
        for (auto at = std::lower_bound(
                 blanks.begin(), blanks.end(), control.offset,
                 [](const Blank&blank, std::size_t offset) { return blank.offset < offset; });
             at != blanks.end() && at->offset < controlEnd; ++at) {
            if (at->end <= controlEnd) {
                inside.push_back(&*at);
            }
        }
        if (inside.empty()) {
            continue;
        }
        const std::string& id = state.controlIDs[c];
        DocxFieldAnchor& anchor = state.result.anchors.at(id);
        if (anchor.fieldKind != DocxFormFieldKind::contentControlText) {
            for (const Blank* blank : inside) {
                dropped.insert(blank->field->id);
            }
            continue;
        }
        const DocxFieldAnchor& only = state.result.anchors.at(inside.front()->field->id);
        if (inside.size() > 1 || only.kind != DocxFieldAnchor::Kind::underline) {
            dropped.insert(id);
            continue;
        }
        anchor.blank = only.original;
        anchor.labelPrefix = only.labelPrefix;
        anchor.loadedValue.clear();
        dropped.insert(inside.front()->field->id);
        for (DocxFormField& field : state.result.fields) {
            if (field.id == id) {
                field.value.clear();
            }
        }
    }
    if (dropped.empty()) {
        return;
    }
    std::erase_if(state.result.fields,
                  [&](const DocxFormField& field) { return dropped.contains(field.id); });
    for (const std::string& id : dropped) {
        state.result.anchors.erase(id);
    }
}

// Word and LibreOffice write a text box twice: as a shape (mc:Choice) and as a VML picture for
// older readers (mc:Fallback). The places in a fallback are those of its choice, in the same
// order: each is a copy of its twin, not a field of its own. A fallback whose places do not pair
// with its choice's keeps them as fields.
void settleTextBoxCopies(ScanState& state)
{
    const auto fallbacks = elementSpans(state.document, "mc:Fallback");
    if (fallbacks.empty()) {
        return;
    }
    const auto choices = elementSpans(state.document, "mc:Choice");
    // Tokens are filled wherever their text stands, copies included.
    std::vector<std::pair<std::size_t, std::size_t>> places; // offset, field index
    for (std::size_t i = 0; i < state.result.fields.size(); ++i) {
        const DocxFieldAnchor& anchor = state.result.anchors.at(state.result.fields[i].id);
        if (anchor.kind != DocxFieldAnchor::Kind::token) {
            places.emplace_back(anchor.offset, i);
        }
    }
    std::sort(places.begin(), places.end());
    const auto placesIn = [&](const Span& span) {
        std::vector<std::size_t> fields;
        for (auto at = std::lower_bound(places.begin(), places.end(),
                                        std::pair<std::size_t, std::size_t>{span.offset, 0});
             at != places.end() && at->first < span.offset + span.length; ++at) {
            fields.push_back(at->second);
        }
        return fields;
    };
    std::set<std::string, std::less<>> dropped;
    for (const Span& fallback : fallbacks) {
        const auto after =
            std::upper_bound(choices.begin(), choices.end(), fallback.offset,
                             [](std::size_t at, const Span& span) { return at < span.offset; });
        if (after == choices.begin() ||
            std::prev(after)->offset + std::prev(after)->length > fallback.offset) {
            continue;
        }
        const auto originals = placesIn(*std::prev(after));
        const auto copies = placesIn(fallback);
        const auto pairs = [&](std::size_t k) {
            const DocxFormField& original = state.result.fields[originals[k]];
            const DocxFormField& copy = state.result.fields[copies[k]];
            const DocxFieldAnchor& a = state.result.anchors.at(original.id);
            const DocxFieldAnchor& b = state.result.anchors.at(copy.id);
            return a.kind == b.kind && a.fieldKind == b.fieldKind &&
                   (a.kind == DocxFieldAnchor::Kind::contentControl ||
                    original.displayName == copy.displayName);
        };
        bool isPaired = !copies.empty() && copies.size() == originals.size();
        for (std::size_t k = 0; isPaired && k < copies.size(); ++k) {
            isPaired = pairs(k);
        }
        if (!isPaired) {
            continue;
        }
        for (std::size_t k = 0; k < copies.size(); ++k) {
            const std::string& copyID = state.result.fields[copies[k]].id;
            DocxFieldAnchor copy = state.result.anchors.at(copyID);
            state.result.anchors.at(state.result.fields[originals[k]].id)
                .copies.push_back(std::move(copy));
            dropped.insert(copyID);
        }
    }
    std::erase_if(state.result.fields,
                  [&](const DocxFormField& field) { return dropped.contains(field.id); });
    for (const std::string& id : dropped) {
        state.result.anchors.erase(id);
    }
}

// Controls bound to one node of a custom XML part show one value: the first is the field, the
// others its copies, filled with it.
void settleBoundCopies(ScanState& state)
{
    if (state.document.find("<w:dataBinding") == std::string_view::npos) {
        return;
    }
    std::map<std::string, std::string> firstByKey;
    std::set<std::string, std::less<>> dropped;
    for (const DocxFormField& field : state.result.fields) {
        const DocxFieldAnchor& anchor = state.result.anchors.at(field.id);
        if (anchor.kind != DocxFieldAnchor::Kind::contentControl) {
            continue;
        }
        const auto binding = dataBinding(anchor.original);
        if (!binding) {
            continue;
        }
        const auto [first, isFirst] = firstByKey.emplace(binding->key(), field.id);
        DocxFieldAnchor& original = state.result.anchors.at(first->second);
        if (isFirst || original.fieldKind != anchor.fieldKind) {
            continue;
        }
        original.copies.push_back(anchor);
        dropped.insert(field.id);
    }
    std::erase_if(state.result.fields,
                  [&](const DocxFormField& field) { return dropped.contains(field.id); });
    for (const std::string& id : dropped) {
        state.result.anchors.erase(id);
    }
}

// Enforced protection: with forms editing only controls take values; read-only only places in
// a range the document permits editing.
void settleProtection(ScanState& state, ScanContext::Protection protection)
{
    if (protection == ScanContext::Protection::none) {
        return;
    }
    std::vector<Span> permitted;
    if (protection == ScanContext::Protection::readOnly) {
        const std::string_view document = state.document;
        for (std::size_t at = findStartTag(document, "<w:permStart", 0);
             at != std::string_view::npos; at = findStartTag(document, "<w:permStart", at + 1)) {
            const std::size_t tagEnd = document.find('>', at);
            const auto id = firstAttribute(
                {"w:permStart"}, "w:id",
                document.substr(at, tagEnd == std::string_view::npos ? tagEnd : tagEnd + 1 - at));
            if (!id) {
                continue;
            }
            const std::string end = "<w:permEnd w:id=\"" + *id + "\"";
            const std::size_t close = document.find(end, at);
            permitted.push_back(
                {at, (close == std::string_view::npos ? document.size() : close) - at});
        }
        std::sort(permitted.begin(), permitted.end(),
                  [](const Span& a, const Span& b) { return a.offset < b.offset; });
    }
    const auto isPermitted = [&](const DocxFieldAnchor& anchor) {
        if (protection == ScanContext::Protection::forms) {
            return anchor.kind == DocxFieldAnchor::Kind::contentControl;
        }
        return std::any_of(permitted.begin(), permitted.end(), [&](const Span& span) {
            return anchor.offset >= span.offset &&
                   anchor.offset + anchor.original.size() <= span.offset + span.length;
        });
    };
    std::set<std::string, std::less<>> dropped;
    for (const DocxFormField& field : state.result.fields) {
        if (!isPermitted(state.result.anchors.at(field.id))) {
            dropped.insert(field.id);
        }
    }
    std::erase_if(state.result.fields,
                  [&](const DocxFormField& field) { return dropped.contains(field.id); });
    for (const std::string& id : dropped) {
        state.result.anchors.erase(id);
    }
}

// A control holding cells of which none is a place is listed, so that it is not silently left
// out: its text stays as it is.
void listCellControlsWithoutPlaces(ScanState& state)
{
    if (state.cellControls.empty()) {
        return;
    }
    std::vector<std::size_t> offsets;
    for (const DocxFormField& field : state.result.fields) {
        offsets.push_back(state.result.anchors.at(field.id).offset);
    }
    std::sort(offsets.begin(), offsets.end());
    for (const auto& [span, name] : state.cellControls) {
        const auto inside = std::lower_bound(offsets.begin(), offsets.end(), span.offset);
        const DocxUnfillablePlace place{name, DocxUnfillablePlace::Reason::cellsWithoutBlank};
        // The rows of one repeating section are listed once.
        if ((inside == offsets.end() || *inside >= span.offset + span.length) &&
            std::find(state.result.unfillable.begin(), state.result.unfillable.end(), place) ==
                state.result.unfillable.end()) {
            state.result.unfillable.push_back(place);
        }
    }
}

} // namespace

ScanContext scanContext(const DocxPackage& package, std::string_view mainPart)
{
    ScanContext context;
    if (const auto glossaryName = package.relatedPart(mainPart, "/glossaryDocument")) {
        const std::string_view glossary = package.entries.at(*glossaryName).data;
        for (const Span& span : elementSpans(glossary, "w:docPart")) {
            const std::string_view part = glossary.substr(span.offset, span.length);
            const std::size_t body = findStartTag(part, "<w:docPartBody", 0);
            const auto name = firstAttribute({"w:name"}, "w:val", part.substr(0, body));
            if (name && body != std::string_view::npos) {
                context.placeholderTexts.emplace(*name, shownText(part.substr(body)));
            }
        }
    }
    if (const auto settingsName = package.relatedPart(mainPart, "/settings")) {
        const std::string_view settings = package.entries.at(*settingsName).data;
        const auto edit = firstAttribute({"w:documentProtection"}, "w:edit", settings);
        const auto enforced = firstAttribute({"w:documentProtection"}, "w:enforcement", settings);
        if (edit && enforced && (*enforced == "1" || *enforced == "true" || *enforced == "on")) {
            context.protection = *edit == "forms"      ? ScanContext::Protection::forms
                                 : *edit == "readOnly" ? ScanContext::Protection::readOnly
                                                       : ScanContext::Protection::none;
        }
    }
    return context;
}

ScanResult scan(std::string_view documentXML)
{
    return scan(documentXML, ScanContext{});
}

ScanResult scan(std::string_view documentXML, const ScanContext& context)
{
    ScanState state;
    state.document = documentXML;
    state.placeholderTexts = &context.placeholderTexts;
    state.deletions = trackedDeletionSpans(documentXML);
    addContentControls(state);
    addTokenPlaceholders(state);
    addUnderlinePlaceholders(state);
    addStyledUnderlineFields(state);
    addTableBlankFields(state);
    settleBlanksInCells(state);
    settleBlanksInControls(state);
    settleTextBoxCopies(state);
    settleBoundCopies(state);
    settleProtection(state, context.protection);
    listCellControlsWithoutPlaces(state);
    return std::move(state.result);
}

DocxFormTemplate load(std::string_view archive, const std::filesystem::path& sourceURL)
{
    DocxFormTemplate result;
    result.sourceURL = sourceURL;
    result.package = DocxPackage::fromArchive(archive);
    // The main part is the one the package's relationships name (Word may call it
    // document2.xml); a package without them falls back on the usual name.
    result.mainPart =
        result.package.relatedPart("", "/officeDocument").value_or(std::string(documentEntry));
    const auto entry = result.package.entries.find(result.mainPart);
    if (entry == result.package.entries.end() || !Text::isValidUtf8(entry->second.data)) {
        docxError("The DOCX file does not contain a readable word/document.xml.");
    }
    result.documentXML = entry->second.data;
    ScanResult scanned = scan(result.documentXML, scanContext(result.package, result.mainPart));
    result.fields = std::move(scanned.fields);
    result.anchors = std::move(scanned.anchors);
    result.unfillable = std::move(scanned.unfillable);
    return result;
}

DocxFormTemplate load(const std::filesystem::path& url)
{
    return load(FileIO::readFile(url), url);
}
} // namespace orvane::DocxFormEngine
