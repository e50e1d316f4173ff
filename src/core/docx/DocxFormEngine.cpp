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
        return isInside(deletions, offset) || isInside(unfillable, offset);
    }
    bool isInsideControl(std::size_t offset) const { return isInside(controls, offset); }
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

// A gallery block (w:docPartGallery: a table of contents, a cover page) is built by Word; a
// control locked against edits (w:lock contentLocked or sdtContentLocked) keeps its content.
bool isUnfillableControl(std::string_view properties)
{
    if (findStartTag(properties, "<w:docPartGallery", 0) != std::string_view::npos) {
        return true;
    }
    const auto lock = firstAttribute({"w:lock"}, "w:val", properties);
    return lock && (*lock == "contentLocked" || *lock == "sdtContentLocked");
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
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (controls[i].children > 0 || state.isDeleted(controls[i].offset)) {
            continue; // a container of other controls (they are the fields), or removed text
        }
        const std::string markup(state.document.substr(controls[i].offset, controls[i].length));
        const std::string name = controlName(state.document, controls, i)
                                     .value_or("Content Control " + std::to_string(i + 1));
        const DocxFormFieldKind kind = contentControlKind(controlProperties(markup));
        // A box's state is its w14:checked, whatever glyph shows it; a placeholder is no value.
        std::string value = kind == DocxFormFieldKind::contentControlCheckbox
                                ? (isTickedCheckbox(markup) ? "Yes" : "")
                            : isShowingPlaceholder(markup) ? ""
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
            if (state.isOccupied(match.text) || state.isDeleted(match.offset) ||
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
                state.isDeleted(paragraphSpan.offset + runSpan.offset)) {
                continue;
            }
            // Runs of one blank that Word split keep the label of the first.
            const std::string label =
                Text::isBlank(before) && !previousLabel.empty()
                    ? previousLabel
                    : contextualLabel(Text::trimmed(labelSource(before)), "Underlined Field");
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
                state.holdsControl(rows[r].offset + cells[c].offset, cells[c].length) ||
                state.isDeleted(rows[r].offset + cells[c].offset)) {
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
    settleBoundCopies(state);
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
} // namespace orvane::DocxFormEngine
