#include "core/docx/DocxFormEngine.h"

#include <algorithm>
#include <array>
#include <set>
#include <unordered_map>

#include "core/common/Error.h"
#include "core/common/FileIO.h"
#include "core/common/Text.h"
#include "core/common/XmlText.h"
#include "core/docx/detail/DocxMarkup.h"
#include "core/semantics/LabelWords.h"
#include "core/semantics/ProfileFieldSchema.h"

namespace orvane::DocxFormEngine {

using namespace detail;

namespace {

constexpr std::string_view documentEntry = "word/document.xml";

[[noreturn]] void docxError(const std::string& sentence)
{
    throw Error(std::string(errorDomain), 1, sentence);
}

struct ScanState {
    std::string_view document;
    ScanResult result;
    // Tracked deletions, in document order: text in them is gone once changes are accepted.
    std::vector<Span> deletions;
    // The controls that are fields, in document order.
    std::vector<Span> controls;
    std::vector<std::string> controlIDs;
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
        const auto after =
            std::upper_bound(deletions.begin(), deletions.end(), offset,
                             [](std::size_t at, const Span& span) { return at < span.offset; });
        return after != deletions.begin() &&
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

DocxFormFieldKind contentControlKind(std::string_view markup)
{
    const auto has = [markup](std::string_view needle) {
        return markup.find(needle) != std::string_view::npos;
    };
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

void addContentControls(ScanState& state)
{
    const auto controls = contentControlSpans(state.document);
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (controls[i].children > 0) {
            continue; // it holds other controls: they are the fields, it is their container
        }
        const std::string markup(state.document.substr(controls[i].offset, controls[i].length));
        const std::string name = controlName(state.document, controls, i)
                                     .value_or("Content Control " + std::to_string(i + 1));
        const DocxFormFieldKind kind = contentControlKind(controlProperties(markup));
        // A box's state is its w14:checked, whatever glyph shows it; a placeholder is no value.
        std::string value = kind == DocxFormFieldKind::contentControlCheckbox
                                ? (isTickedCheckbox(markup) ? "Yes" : "")
                            : isShowingPlaceholder(markup) ? ""
                                                           : textContent(markup);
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

const Regex& bracePattern()
{
    static const Regex brace(R"(\{\{([A-Za-z][A-Za-z0-9 _.-]{1,60})\}\})", Regex::caseInsensitive);
    return brace;
}

const Regex& bracketPattern()
{
    static const Regex bracket(R"(\[([A-Za-z][A-Za-z0-9 _.-]{1,60})\])", Regex::caseInsensitive);
    return bracket;
}

bool holdsToken(std::string_view text)
{
    return bracePattern().search(text) || bracketPattern().search(text);
}

void addTokenPlaceholders(ScanState& state)
{
    const Regex& brace = bracePattern();
    const Regex& bracket = bracketPattern();
    std::size_t n = 0;
    for (const auto& [pattern, prefix] :
         {std::pair<const Regex*, std::string_view>{&brace, "brace"}, {&bracket, "bracket"}}) {
        for (const Regex::Match& match : matches(*pattern, state.document)) {
            if (state.isOccupied(match.text) || state.isDeleted(match.offset)) {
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
        if (state.isDeleted(match.offset)) {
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
                state.isDeleted(paragraphSpan.offset + runSpan.offset)) {
                continue;
            }
            const std::string label =
                contextualLabel(Text::trimmed(labelSource(before)), "Underlined Field");
            state.add({stableID("styledUnderline", label, n), DocxFormFieldKind::underline, label,
                       "", false},
                      anchorAt(DocxFieldAnchor::Kind::styledUnderlineRun, std::string(run),
                               paragraphSpan.offset + runSpan.offset));
            ++n;
        }
    }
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
            // A cell around a control is that control's place, not a second field.
            if (!isUnderscoresOnly(textContent(candidate), true) ||
                state.holdsControl(rows[r].offset + cells[c].offset, cells[c].length)) {
                continue;
            }
            state.add({stableID("table", label, r * 100 + c), DocxFormFieldKind::tableBlank, label,
                       "", false},
                      anchorAt(DocxFieldAnchor::Kind::tableCell, std::string(candidate),
                               rows[r].offset + cells[c].offset));
        }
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

std::string replacementFor(const DocxFieldAnchor& anchor, std::string_view value, bool isInline)
{
    const std::string escaped = XmlText::escaped(value);
    switch (anchor.kind) {
    case DocxFieldAnchor::Kind::contentControl: {
        if (value == anchor.loadedValue) {
            return anchor.original;
        }
        if (anchor.fieldKind == DocxFormFieldKind::contentControlCheckbox &&
            checkboxValue(value) == checkboxValue(anchor.loadedValue)) {
            return anchor.original;
        }
        // A value written is the control's own from now on, not the bound part's.
        std::string markup = withoutDataBinding(anchor.original);
        if (anchor.fieldKind == DocxFormFieldKind::contentControlCheckbox) {
            const bool ticked = checkboxValue(value);
            markup = withCheckboxState(markup, ticked);
            return replaceFirstTextRun(markup, checkboxGlyph(markup, ticked), isInline,
                                       controlRunProperties(markup));
        }
        if (!anchor.blank.empty()) {
            if (const std::size_t at = markup.find(anchor.blank); at != std::string::npos) {
                return markup.replace(at, anchor.blank.size(), anchor.labelPrefix + escaped);
            }
        }
        if (isShowingPlaceholder(markup)) {
            markup = withoutPlaceholder(markup);
        }
        // The value is the control's whole text: the rest of its runs go, but for tokens inside
        // it, which are fields of their own.
        return withoutLaterText(
            replaceFirstTextRun(markup, escaped, isInline, controlRunProperties(markup)),
            holdsToken);
    }
    case DocxFieldAnchor::Kind::token:
        return escaped;
    case DocxFieldAnchor::Kind::underline:
        return anchor.labelPrefix + escaped;
    case DocxFieldAnchor::Kind::styledUnderlineRun:
        return fillBlankRun(anchor.original, escaped);
    case DocxFieldAnchor::Kind::tableCell:
        return replaceCellText(anchor.original, escaped);
    }
    return anchor.original;
}

// Every occurrence (overlapping ones too) of each anchor's markup, in one scan of the text with
// an Aho-Corasick automaton over the distinct markups: markups that share a long beginning (runs,
// "{{Field n}}" tokens) cost no more than others.
std::vector<std::vector<std::size_t>> findAll(std::string_view text,
                                              const std::vector<const DocxFieldAnchor*>& anchors)
{
    constexpr std::uint32_t none = 0; // the root is never a child, a failure target only
    struct Node {
        std::uint32_t firstChild = none;
        std::uint32_t nextSibling = none;
        std::uint32_t fail = 0;
        std::uint32_t output = none; // the nearest node on the failure chain that ends a markup
        std::uint32_t depth = 0;
        std::int32_t markup = -1; // index into `owners`
        unsigned char byte = 0;
    };
    std::vector<Node> nodes(1);
    std::array<std::uint32_t, 256> rootChildren{};
    const auto child = [&](std::uint32_t node, unsigned char byte) -> std::uint32_t {
        if (node == 0) {
            return rootChildren[byte];
        }
        for (std::uint32_t c = nodes[node].firstChild; c != none; c = nodes[c].nextSibling) {
            if (nodes[c].byte == byte) {
                return c;
            }
        }
        return none;
    };
    std::vector<std::vector<std::size_t>> owners; // the anchors of each distinct markup
    for (std::size_t i = 0; i < anchors.size(); ++i) {
        std::uint32_t node = 0;
        for (const char c : anchors[i]->original) {
            const auto byte = static_cast<unsigned char>(c);
            std::uint32_t next = child(node, byte);
            if (next == none) {
                next = static_cast<std::uint32_t>(nodes.size());
                Node created;
                created.byte = byte;
                created.depth = nodes[node].depth + 1;
                if (node == 0) {
                    rootChildren[byte] = next;
                } else {
                    created.nextSibling = nodes[node].firstChild;
                    nodes[node].firstChild = next;
                }
                nodes.push_back(created);
            }
            node = next;
        }
        if (node == 0) {
            continue; // empty markup is found nowhere
        }
        if (nodes[node].markup < 0) {
            nodes[node].markup = static_cast<std::int32_t>(owners.size());
            owners.emplace_back();
        }
        owners[static_cast<std::size_t>(nodes[node].markup)].push_back(i);
    }
    std::vector<std::vector<std::size_t>> found(anchors.size());
    if (owners.empty()) {
        return found;
    }
    // Failure links breadth first, so that every shallower node has its own already.
    std::vector<std::uint32_t> queue;
    for (const std::uint32_t c : rootChildren) {
        if (c != none) {
            queue.push_back(c);
        }
    }
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const std::uint32_t parent = queue[head];
        for (std::uint32_t c = nodes[parent].firstChild; c != none; c = nodes[c].nextSibling) {
            std::uint32_t f = nodes[parent].fail;
            std::uint32_t target = child(f, nodes[c].byte);
            while (target == none && f != 0) {
                f = nodes[f].fail;
                target = child(f, nodes[c].byte);
            }
            nodes[c].fail = target;
            nodes[c].output = nodes[target].markup >= 0 ? target : nodes[target].output;
            queue.push_back(c);
        }
    }
    std::uint32_t state = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        std::uint32_t next = child(state, byte);
        while (next == none && state != 0) {
            state = nodes[state].fail;
            next = child(state, byte);
        }
        state = next;
        for (std::uint32_t hit = nodes[state].markup >= 0 ? state : nodes[state].output;
             hit != none; hit = nodes[hit].output) {
            const std::size_t start = at + 1 - nodes[hit].depth;
            for (const std::size_t i : owners[static_cast<std::size_t>(nodes[hit].markup)]) {
                found[i].push_back(start);
            }
        }
    }
    return found;
}

// One place to rewrite: a field's markup at one position of the template's document.
struct Place {
    std::size_t offset = 0;
    std::size_t length = 0;
    std::size_t field = 0; // the field's position in the template: earlier fields rewrite first
    std::vector<std::size_t> inner;
};

// The places of the given fields as a forest: a place lying inside another (a token in a
// control, a run in a cell) is its child. A place that only partly overlaps an earlier one
// (markup the passes cut at different end tags) is left as it is.
std::vector<std::size_t> nestPlaces(std::vector<Place>& places)
{
    std::vector<std::size_t> sorted(places.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        sorted[i] = i;
    }
    std::sort(sorted.begin(), sorted.end(), [&](std::size_t a, std::size_t b) {
        const Place& x = places[a];
        const Place& y = places[b];
        if (x.offset != y.offset) {
            return x.offset < y.offset;
        }
        if (x.length != y.length) {
            return x.length > y.length;
        }
        return x.field < y.field;
    });
    std::vector<std::size_t> roots;
    std::vector<std::size_t> open;
    for (const std::size_t i : sorted) {
        const Place& place = places[i];
        while (!open.empty() &&
               places[open.back()].offset + places[open.back()].length <= place.offset) {
            open.pop_back();
        }
        if (open.empty()) {
            roots.push_back(i);
        } else {
            Place& outer = places[open.back()];
            if (place.offset + place.length > outer.offset + outer.length) {
                continue;
            }
            outer.inner.push_back(i);
        }
        open.push_back(i);
    }
    return roots;
}

struct Rewriter {
    std::string_view document;
    const std::vector<const DocxFieldAnchor*>& anchors;
    const std::vector<std::string>& replacements;
    const std::vector<Place>& places;

    std::string_view markupOf(const Place& place) const
    {
        return document.substr(place.offset, place.length);
    }

    // The place with its field applied, as applying the fields one after another in template
    // order would leave it: an earlier field that rewrote part of it leaves it unchanged
    // otherwise (its markup is gone); later fields inside it are found again in what its own
    // field wrote. A value is never read as markup.
    std::string rewrite(const Place& place) const
    {
        const std::string_view original = markupOf(place);
        std::vector<std::string> inner;
        inner.reserve(place.inner.size());
        bool isRewrittenInside = false;
        for (const std::size_t i : place.inner) {
            inner.push_back(rewrite(places[i]));
            isRewrittenInside = isRewrittenInside || (places[i].field < place.field &&
                                                      inner.back() != markupOf(places[i]));
        }
        if (isRewrittenInside) {
            return splice(original, place.offset, place.inner, inner);
        }
        const std::string& own = replacements[place.field];
        if (place.inner.empty() || own == original) {
            return place.inner.empty() ? own : splice(original, place.offset, place.inner, inner);
        }
        // A control's first text element takes its value: places inside it are gone.
        std::size_t goneFrom = 0;
        std::size_t goneTo = 0;
        if (anchors[place.field]->kind == DocxFieldAnchor::Kind::contentControl) {
            if (const auto text = firstTextElement(original)) {
                goneFrom = text->contentStart;
                goneTo = text->contentEnd;
            }
        }
        std::string out;
        std::size_t from = 0;
        for (std::size_t k = 0; k < place.inner.size(); ++k) {
            const Place& child = places[place.inner[k]];
            const std::size_t relative = child.offset - place.offset;
            if (relative >= goneFrom && relative + child.length <= goneTo) {
                continue;
            }
            const std::size_t at = own.find(markupOf(child), from);
            if (at == std::string::npos) {
                continue;
            }
            out.append(own, from, at - from);
            out.append(inner[k]);
            from = at + child.length;
        }
        out.append(own, from, std::string::npos);
        return out;
    }

    // The markup with each inner place replaced by its rewrite, in place.
    std::string splice(std::string_view original, std::size_t offset,
                       const std::vector<std::size_t>& innerPlaces,
                       const std::vector<std::string>& inner) const
    {
        std::string out;
        std::size_t at = 0;
        for (std::size_t k = 0; k < innerPlaces.size(); ++k) {
            const Place& child = places[innerPlaces[k]];
            out.append(original.substr(at, child.offset - offset - at));
            out.append(inner[k]);
            at = child.offset - offset + child.length;
        }
        out.append(original.substr(at));
        return out;
    }
};

} // namespace

ScanResult scan(std::string_view documentXML)
{
    ScanState state;
    state.document = documentXML;
    state.deletions = trackedDeletionSpans(documentXML);
    addContentControls(state);
    addTokenPlaceholders(state);
    addUnderlinePlaceholders(state);
    addStyledUnderlineFields(state);
    addTableBlankFields(state);
    settleBlanksInControls(state);
    settleTextBoxCopies(state);
    return std::move(state.result);
}

DocxFormTemplate load(std::string_view archive, const std::filesystem::path& sourceURL)
{
    DocxFormTemplate result;
    result.sourceURL = sourceURL;
    result.package = DocxPackage::fromArchive(archive);
    const auto entry = result.package.entries.find(std::string(documentEntry));
    if (entry == result.package.entries.end() || !Text::isValidUtf8(entry->second.data)) {
        docxError("The DOCX file does not contain a readable word/document.xml.");
    }
    result.documentXML = entry->second.data;
    ScanResult scanned = scan(result.documentXML);
    result.fields = std::move(scanned.fields);
    result.anchors = std::move(scanned.anchors);
    return result;
}

DocxFormTemplate load(const std::filesystem::path& url)
{
    return load(FileIO::readFile(url), url);
}

namespace {

bool isDateField(std::string_view profileFieldID)
{
    return profileFieldID == "date" || profileFieldID.starts_with("date_") ||
           profileFieldID.ends_with("_date");
}

// The list item a profile value names (its text, case and outer spaces aside), as the control
// shows it.
std::optional<std::string> matchingListItem(const std::vector<std::string>& items,
                                            std::string_view value)
{
    const std::string wanted = Text::lowercased(Text::trimmed(value));
    for (const std::string& item : items) {
        if (Text::lowercased(Text::trimmed(item)) == wanted) {
            return item;
        }
    }
    return std::nullopt;
}

} // namespace

std::map<std::string, std::string> suggestProfileMappings(const std::vector<DocxFormField>& fields)
{
    struct Definition {
        std::string id;
        std::string normalizedID;
        std::vector<std::string> aliases;
        std::vector<std::string> aliasWords; // LabelWords word texts
        std::string idWords;
    };
    std::vector<Definition> definitions;
    for (const ProfileFieldDefinition& definition : ProfileFieldSchema::defaultFields()) {
        Definition prepared{definition.id,
                            normalized(definition.id),
                            {},
                            {},
                            LabelWords::wordText(Text::replaceAll(definition.id, "_", " "))};
        for (const std::string& alias : definition.aliases) {
            prepared.aliases.push_back(normalized(alias));
            prepared.aliasWords.push_back(LabelWords::wordText(alias));
        }
        definitions.push_back(std::move(prepared));
    }
    const std::string dateWord = LabelWords::wordText("date");
    const std::string datedWord = LabelWords::wordText("dated");
    std::map<std::string, std::string> mappings;
    for (const DocxFormField& field : fields) {
        if (field.kind == DocxFormFieldKind::contentControlCheckbox) {
            continue; // no profile field holds a truth value, and a box takes no text
        }
        const std::string key = normalized(field.displayName);
        const std::string words = LabelWords::wordText(field.displayName);
        // A label naming a date ("Signature date") takes a date, not the other thing it names.
        const bool namesDate = LabelWords::findWordText(words, dateWord).has_value() ||
                               LabelWords::findWordText(words, datedWord).has_value();
        // A partial match is one of whole words, either way round, as on the PDF road: "name" is
        // not in "CityName", nor "vin" in "province". A text without words names nothing. A term
        // that holds the whole label covers all of it.
        const auto wholeLabel = LabelWords::findWordText(words, words);
        const auto relatedHit = [&](const std::string& term) -> std::optional<LabelWords::TermHit> {
            if (const auto hit = LabelWords::findWordText(words, term)) {
                return hit;
            }
            return LabelWords::containsWordText(term, words) ? wholeLabel : std::nullopt;
        };
        double bestScore = 0;
        LabelWords::TermHit bestHit;
        const Definition* best = nullptr;
        for (const Definition& definition : definitions) {
            if (namesDate && !isDateField(definition.id)) {
                continue;
            }
            double score = 0;
            LabelWords::TermHit hit = wholeLabel.value_or(LabelWords::TermHit{});
            if (!key.empty() && definition.normalizedID == key) {
                score = 1.0;
            } else if (std::find(definition.aliases.begin(), definition.aliases.end(), key) !=
                           definition.aliases.end() &&
                       !key.empty()) {
                score = 0.95;
            } else {
                std::optional<LabelWords::TermHit> related;
                for (const std::string& alias : definition.aliasWords) {
                    const auto aliasHit = relatedHit(alias);
                    if (aliasHit && (!related || LabelWords::isMoreSpecific(*aliasHit, *related))) {
                        related = aliasHit;
                    }
                }
                if (related) {
                    score = 0.78;
                    const auto idHit = LabelWords::findWordText(words, definition.idWords);
                    hit = idHit && LabelWords::isMoreSpecific(*idHit, *related) ? *idHit : *related;
                }
            }
            // Among equal scores the more specific match wins (as on the PDF road), then the
            // earlier definition.
            if (score > bestScore ||
                (score > 0 && score == bestScore && LabelWords::isMoreSpecific(hit, bestHit))) {
                bestScore = score;
                bestHit = hit;
                best = &definition;
            }
        }
        if (best != nullptr) {
            mappings[field.id] = best->id;
        }
    }
    return mappings;
}

std::vector<DocxFormField> filledFields(const std::vector<DocxFormField>& fields,
                                        const FormProfileValueSet& profile)
{
    return filledFields(fields, profile, {});
}

std::vector<DocxFormField> filledFields(const DocxFormTemplate& docxTemplate,
                                        const std::vector<DocxFormField>& fields,
                                        const FormProfileValueSet& profile)
{
    std::map<std::string, std::vector<std::string>> items;
    for (const auto& [id, anchor] : docxTemplate.anchors) {
        if (anchor.fieldKind == DocxFormFieldKind::contentControlDropdown &&
            anchor.kind == DocxFieldAnchor::Kind::contentControl) {
            items[id] = listItems(anchor.original);
        }
    }
    return filledFields(fields, profile, items);
}

std::vector<DocxFormField>
filledFields(const std::vector<DocxFormField>& fields, const FormProfileValueSet& profile,
             const std::map<std::string, std::vector<std::string>>& listItemsByID)
{
    const auto& profileValues = profile.values;
    const auto mappings = suggestProfileMappings(fields);
    std::vector<DocxFormField> result;
    result.reserve(fields.size());
    for (const DocxFormField& field : fields) {
        const auto mapped = mappings.find(field.id);
        if (mapped != mappings.end()) {
            const auto value = profileValues.find(mapped->second);
            if (value != profileValues.end() && !value->second.empty()) {
                if (field.kind != DocxFormFieldKind::contentControlDropdown) {
                    result.push_back(field.withValue(value->second));
                    continue;
                }
                // A drop-down takes only one of its own items.
                const auto own = listItemsByID.find(field.id);
                if (own != listItemsByID.end()) {
                    if (auto item = matchingListItem(own->second, value->second)) {
                        result.push_back(field.withValue(std::move(*item)));
                        continue;
                    }
                }
            }
        }
        result.push_back(field);
    }
    return result;
}

std::map<std::string, std::string> displayNamesByID(const std::vector<DocxFormField>& fields)
{
    std::map<std::string, int> counts;
    for (const DocxFormField& field : fields) {
        ++counts[normalized(field.displayName)];
    }
    std::map<std::string, int> seen;
    std::map<std::string, std::string> names;
    for (const DocxFormField& field : fields) {
        const std::string key = normalized(field.displayName);
        const int number = ++seen[key];
        names[field.id] =
            counts[key] > 1 ? field.displayName + " #" + std::to_string(number) : field.displayName;
    }
    return names;
}

std::string filledDocxData(const DocxFormTemplate& docxTemplate,
                           const std::vector<DocxFormField>& fields)
{
    // A repeated id keeps its first value.
    std::map<std::string, std::string, std::less<>> values;
    for (const DocxFormField& field : fields) {
        values.emplace(field.id, field.value);
    }
    std::vector<const DocxFieldAnchor*> anchors;
    std::vector<const std::string*> anchorValues;
    for (const DocxFormField& field : docxTemplate.fields) {
        const auto value = values.find(field.id);
        const auto anchor = docxTemplate.anchors.find(field.id);
        if (value != values.end() && anchor != docxTemplate.anchors.end()) {
            anchors.push_back(&anchor->second);
            anchorValues.push_back(&value->second);
            for (const DocxFieldAnchor& copy : anchor->second.copies) {
                anchors.push_back(&copy);
                anchorValues.push_back(&value->second);
            }
        }
    }
    const std::string_view document = docxTemplate.documentXML;
    const ParagraphIndex paragraphs(document);
    std::vector<const DocxFieldAnchor*> tokens;
    std::vector<std::size_t> tokenFields;
    std::vector<Place> places;
    std::vector<std::string> replacements;
    replacements.reserve(anchors.size());
    for (std::size_t i = 0; i < anchors.size(); ++i) {
        const DocxFieldAnchor& anchor = *anchors[i];
        const bool isInline = anchor.kind == DocxFieldAnchor::Kind::contentControl &&
                              paragraphs.isInsideParagraph(anchor.offset);
        replacements.push_back(replacementFor(anchor, *anchorValues[i], isInline));
        if (anchor.kind == DocxFieldAnchor::Kind::token) {
            tokens.push_back(&anchor);
            tokenFields.push_back(i);
        } else if (!anchor.original.empty() &&
                   document.substr(anchor.offset, anchor.original.size()) == anchor.original) {
            places.push_back({anchor.offset, anchor.original.size(), i, {}});
        }
    }
    const auto tokenOccurrences = findAll(document, tokens);
    for (std::size_t t = 0; t < tokens.size(); ++t) {
        for (const std::size_t at : tokenOccurrences[t]) {
            places.push_back({at, tokens[t]->original.size(), tokenFields[t], {}});
        }
    }
    const std::vector<std::size_t> roots = nestPlaces(places);
    const Rewriter rewriter{document, anchors, replacements, places};
    std::string text;
    text.reserve(document.size() + document.size() / 4);
    std::size_t at = 0;
    for (const std::size_t root : roots) {
        const Place& place = places[root];
        text.append(document.substr(at, place.offset - at));
        text.append(rewriter.rewrite(place));
        at = place.offset + place.length;
    }
    text.append(document.substr(at));
    DocxPackage package = docxTemplate.package;
    const auto entry = package.entries.find(std::string(documentEntry));
    if (entry != package.entries.end()) {
        entry->second.data = std::move(text);
    }
    return package.serializedData();
}

void writeFilledDocx(const DocxFormTemplate& docxTemplate, const std::vector<DocxFormField>& fields,
                     const std::filesystem::path& url)
{
    FileIO::writeOutput(url, filledDocxData(docxTemplate, fields));
}

} // namespace orvane::DocxFormEngine
