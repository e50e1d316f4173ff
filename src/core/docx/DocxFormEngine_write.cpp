#include "core/docx/DocxFormEngine.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <set>

#include "core/common/Error.h"
#include "core/common/FileIO.h"
#include "core/common/Text.h"
#include "core/common/XmlText.h"
#include "core/docx/detail/DocxDataBinding.h"
#include "core/docx/detail/DocxMarkup.h"
#include "core/docx/detail/DocxReadBack.h"

// Writing a filled Word form: each place's markup rewritten in one pass over the document.
namespace orvane::DocxFormEngine {

using namespace detail;

namespace {

[[noreturn]] void docxError(const std::string& sentence)
{
    throw Error(std::string(errorDomain), 1, sentence);
}

bool isUnchanged(const DocxFieldAnchor& anchor, std::string_view value)
{
    return value == anchor.loadedValue ||
           (anchor.fieldKind == DocxFormFieldKind::contentControlCheckbox &&
            checkboxValue(value) == checkboxValue(anchor.loadedValue));
}

// The value as a control's text. A line break is a w:br where the control takes several lines
// (rich text, or plain text marked w:multiLine), else a space; raw in w:t it would show as one.
std::string controlTextMarkup(std::string_view control, std::string_view value)
{
    const std::string escaped = XmlText::escaped(value);
    if (escaped.find('\n') == std::string::npos) {
        return escaped;
    }
    const std::string_view properties = controlProperties(control);
    const bool isPlain = findStartTag(properties, "<w:text", 0) != std::string_view::npos;
    const auto multiLine = firstAttribute({"w:text"}, "w:multiLine", properties);
    const bool takesLines =
        !isPlain ||
        (multiLine && (*multiLine == "1" || *multiLine == "true" || *multiLine == "on"));
    std::string out;
    for (const char c : escaped) {
        if (c != '\n') {
            out += c;
        } else if (takesLines) {
            out += R"(</w:t><w:br/><w:t xml:space="preserve">)";
        } else {
            out += ' ';
        }
    }
    return out;
}

// A bound control keeps its binding, also where its node could not be written: every control
// bound to that node takes the value, and the fill names the field (see unboundFieldIDs).
std::string controlReplacement(const DocxFieldAnchor& anchor, std::string_view value, bool isInline)
{
    if (isUnchanged(anchor, value)) {
        return anchor.original;
    }
    std::string markup = anchor.original;
    if (anchor.fieldKind == DocxFormFieldKind::contentControlCheckbox) {
        const bool ticked = checkboxValue(value);
        markup = withCheckboxState(markup, ticked);
        return replaceFirstTextRun(markup, checkboxGlyph(markup, ticked), isInline,
                                   controlRunProperties(markup));
    }
    // A field's result would be computed again on open: the value replaces the field.
    if (holdsField(markup)) {
        markup = withoutFields(markup);
    }
    if (!anchor.blank.empty()) {
        if (const std::size_t at = markup.find(anchor.blank); at != std::string::npos) {
            return markup.replace(at, anchor.blank.size(),
                                  anchor.labelPrefix + XmlText::escaped(value));
        }
    }
    if (isShowingPlaceholder(markup)) {
        markup = withoutPlaceholder(markup);
    }
    if (anchor.fieldKind == DocxFormFieldKind::contentControlDate) {
        markup = withFullDate(markup, value);
    }
    // The value is the control's whole text: the rest of its runs go (before the value goes in,
    // so that the text elements of its own lines stay).
    markup = withoutLaterText(markup, [](std::string_view) { return false; });
    return replaceFirstTextRun(markup, controlTextMarkup(markup, value), isInline,
                               controlRunProperties(markup));
}

std::string replacementFor(const DocxFieldAnchor& anchor, std::string_view value, bool isInline)
{
    const std::string escaped = XmlText::escaped(value);
    switch (anchor.kind) {
    case DocxFieldAnchor::Kind::contentControl:
        return controlReplacement(anchor, value, isInline);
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

// Where each distinct markup occurs, and which anchors hold it. Anchors that share a markup (a
// token's copies, many fields of one value) share one list of its places: one list per anchor
// made a thousand fields of one value a million positions.
struct Occurrences {
    // Per distinct markup: its positions, and the anchors holding it in their order.
    std::vector<std::vector<std::size_t>> positions;
    std::vector<std::vector<std::size_t>> owners;
    // Per anchor: its markup's index, or none for an empty markup.
    std::vector<std::optional<std::size_t>> markupOf;

    bool isFound(std::size_t anchor) const
    {
        return markupOf[anchor] && !positions[*markupOf[anchor]].empty();
    }
};

// Every occurrence (overlapping ones too) of each anchor's markup, in one scan of the text with
// an Aho-Corasick automaton over the distinct markups: markups that share a long beginning (runs,
// "{{Field n}}" tokens) cost no more than others.
Occurrences findAll(std::string_view text, const std::vector<const DocxFieldAnchor*>& anchors)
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
    Occurrences found;
    found.markupOf.resize(anchors.size());
    auto& owners = found.owners;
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
        const auto markup = static_cast<std::size_t>(nodes[node].markup);
        owners[markup].push_back(i);
        found.markupOf[i] = markup;
    }
    found.positions.resize(owners.size());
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
            found.positions[static_cast<std::size_t>(nodes[hit].markup)].push_back(
                at + 1 - nodes[hit].depth);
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

// The bound nodes a fill wrote, by binding key, with the value each took.
struct BoundValues {
    std::map<std::string, std::string, std::less<>> values;
    // The changed bound controls whose node could not be written, with the value they took.
    std::map<std::string, std::string, std::less<>> unwritten;

    bool isUnwritten(const DocxFieldAnchor& anchor) const
    {
        if (anchor.kind != DocxFieldAnchor::Kind::contentControl) {
            return false;
        }
        const auto binding = dataBinding(anchor.original);
        return binding && unwritten.contains(binding->key());
    }
};

// The node text of a value, as Word stores it: a check box's truth value, a list item's value
// (not its display text), a date in the data type the control names (w:storeMappedDataAs);
// text XML cannot carry is left out. None where the value has no such form (a text that is no
// date for a date node): the node is then left alone.
std::optional<std::string> nodeText(const DocxFieldAnchor& anchor, std::string_view value)
{
    const std::string_view properties = controlProperties(anchor.original);
    switch (anchor.fieldKind) {
    case DocxFormFieldKind::contentControlCheckbox:
        return checkboxValue(value) ? "true" : "false";
    case DocxFormFieldKind::contentControlDropdown:
        if (const auto item = listItemValue(anchor.original, value)) {
            return XmlText::unescaped(*item);
        }
        break;
    case DocxFormFieldKind::contentControlDate: {
        const auto type = firstAttribute({"w:storeMappedDataAs"}, "w:val", properties);
        if (type && (*type == "dateTime" || *type == "date")) {
            const auto date = fullDateOf(anchor.original, value);
            if (!date) {
                return std::nullopt;
            }
            return *type == "date" ? date->substr(0, 10) : date->substr(0, 19);
        }
        break;
    }
    default:
        break;
    }
    return XmlText::unescaped(XmlText::escaped(value));
}

// Every changed bound control writes its node, the first one of a node first.
BoundValues writeBoundValues(DocxPackage& package,
                             const std::vector<const DocxFieldAnchor*>& anchors,
                             const std::vector<const std::string*>& values)
{
    BoundValues bound;
    BoundNodeWriter writer(package);
    std::set<std::string, std::less<>> tried;
    for (std::size_t i = 0; i < anchors.size(); ++i) {
        const DocxFieldAnchor& anchor = *anchors[i];
        if (anchor.kind != DocxFieldAnchor::Kind::contentControl ||
            isUnchanged(anchor, *values[i])) {
            continue;
        }
        const auto binding = dataBinding(anchor.original);
        if (!binding || !tried.insert(binding->key()).second) {
            continue;
        }
        const auto text = nodeText(anchor, *values[i]);
        if (text && writer.write(*binding, *text)) {
            bound.values.emplace(binding->key(), *values[i]);
        } else {
            bound.unwritten.emplace(binding->key(), *values[i]);
        }
    }
    writer.finish();
    return bound;
}

// Headers and footers show bound controls too: each bound to a changed node shows its value, also
// where the node could not be written, as the body's copies do.
void fillBoundControlsOfOtherParts(DocxPackage& package, const BoundValues& bound)
{
    if (bound.values.empty() && bound.unwritten.empty()) {
        return;
    }
    for (auto& [name, entry] : package.entries) {
        const bool isHeaderOrFooter =
            (name.starts_with("word/header") || name.starts_with("word/footer")) &&
            name.ends_with(".xml") && name.find('/', 5) == std::string::npos;
        if (!isHeaderOrFooter) {
            continue;
        }
        const std::string& part = entry.data;
        const ParagraphIndex paragraphs(part);
        std::string out;
        std::size_t from = 0;
        for (const ControlSpan& span : contentControlSpans(part)) {
            if (span.children > 0 || span.offset < from) {
                continue;
            }
            const std::string_view markup = std::string_view(part).substr(span.offset, span.length);
            const auto binding = dataBinding(markup);
            if (!binding) {
                continue;
            }
            auto value = bound.values.find(binding->key());
            if (value == bound.values.end()) {
                value = bound.unwritten.find(binding->key());
                if (value == bound.unwritten.end()) {
                    continue;
                }
            }
            DocxFieldAnchor anchor;
            anchor.kind = DocxFieldAnchor::Kind::contentControl;
            anchor.original = std::string(markup);
            anchor.fieldKind = contentControlKind(controlProperties(markup));
            anchor.loadedValue = anchor.fieldKind == DocxFormFieldKind::contentControlCheckbox
                                     ? (isTickedCheckbox(markup) ? "Yes" : "")
                                     : controlText(markup);
            out.append(part, from, span.offset - from);
            out.append(controlReplacement(anchor, value->second,
                                          paragraphs.isInsideParagraph(span.offset)));
            from = span.offset + span.length;
        }
        if (from > 0) {
            out.append(part, from, std::string::npos);
            entry.data = std::move(out);
        }
    }
}

// Where a place of the filled document lies: its own markup (a control, a run, a cell), or the
// place it was rewritten within.
struct WrittenPlace {
    std::size_t offset = 0;
    std::size_t length = 0;
    bool isOwn = true;
};

// The read-back: the written package opened again by the program's own reader, and each field
// given a new value looked for in the text of every place it was written to. A field whose value
// a place does not show, or that was written nowhere, is unplaced. A blank left empty has nothing
// to show.
std::vector<std::string>
unplacedAfterReadBack(const DocxFormTemplate& docxTemplate,
                      const std::map<std::string, std::string, std::less<>>& values,
                      const std::vector<std::vector<std::size_t>>& anchorsOfField,
                      const std::vector<const DocxFieldAnchor*>& anchors,
                      const std::vector<std::vector<WrittenPlace>>& writtenOf,
                      std::string_view writtenDocument, const std::string& data)
{
    // The package as the loader reads it; its places are known from the writing, so the main
    // part is not scanned again.
    const DocxPackage reread = DocxPackage::fromArchive(data);
    const auto entry = reread.entries.find(docxTemplate.mainPart);
    if (entry == reread.entries.end() || !Text::isValidUtf8(entry->second.data)) {
        docxError("The DOCX file does not contain a readable word/document.xml.");
    }
    const std::string_view document = entry->second.data;
    const bool isSame = document == writtenDocument;
    std::vector<std::string> unplaced;
    for (std::size_t f = 0; f < docxTemplate.fields.size(); ++f) {
        const DocxFormField& field = docxTemplate.fields[f];
        const auto value = values.find(field.id);
        if (value == values.end() || anchorsOfField[f].empty()) {
            continue;
        }
        const DocxFieldAnchor& anchor = *anchors[anchorsOfField[f].front()];
        const bool isControl = anchor.kind == DocxFieldAnchor::Kind::contentControl;
        if ((isControl && isUnchanged(anchor, value->second)) ||
            (!isControl && Text::isBlank(value->second))) {
            continue;
        }
        bool isShown = isSame;
        std::size_t placesSeen = 0;
        for (const std::size_t a : anchorsOfField[f]) {
            for (std::size_t k = 0; isShown && k < writtenOf[a].size(); ++k) {
                const WrittenPlace& place = writtenOf[a][k];
                isShown = showsValue(document.substr(place.offset, place.length),
                                     isControl && place.isOwn, *anchors[a], value->second);
                ++placesSeen;
            }
        }
        if (!isShown || placesSeen == 0) {
            unplaced.push_back(field.id);
        }
    }
    return unplaced;
}

} // namespace

DocxFilledDocument filledDocx(const DocxFormTemplate& docxTemplate,
                              const std::vector<DocxFormField>& fields)
{
    // A repeated id keeps its first value.
    std::map<std::string, std::string, std::less<>> values;
    for (const DocxFormField& field : fields) {
        values.emplace(field.id, field.value);
    }
    std::vector<const DocxFieldAnchor*> anchors;
    std::vector<const std::string*> anchorValues;
    // Per template field, its anchor and copies among `anchors`.
    std::vector<std::vector<std::size_t>> anchorsOfField(docxTemplate.fields.size());
    for (std::size_t f = 0; f < docxTemplate.fields.size(); ++f) {
        const DocxFormField& field = docxTemplate.fields[f];
        const auto value = values.find(field.id);
        const auto anchor = docxTemplate.anchors.find(field.id);
        if (value != values.end() && anchor != docxTemplate.anchors.end()) {
            anchorsOfField[f].push_back(anchors.size());
            anchors.push_back(&anchor->second);
            anchorValues.push_back(&value->second);
            for (const DocxFieldAnchor& copy : anchor->second.copies) {
                anchorsOfField[f].push_back(anchors.size());
                anchors.push_back(&copy);
                anchorValues.push_back(&value->second);
            }
        }
    }
    DocxPackage package = docxTemplate.package;
    const BoundValues bound = writeBoundValues(package, anchors, anchorValues);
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
    // A token's places are rewritten by the first field holding it: its copies give the same
    // value, and one place per position is all a rewrite reads.
    const auto tokenOccurrences = findAll(document, tokens);
    for (std::size_t m = 0; m < tokenOccurrences.positions.size(); ++m) {
        const std::size_t t = tokenOccurrences.owners[m].front();
        for (const std::size_t at : tokenOccurrences.positions[m]) {
            places.push_back({at, tokens[t]->original.size(), tokenFields[t], {}});
        }
    }
    const std::vector<std::size_t> roots = nestPlaces(places);
    const Rewriter rewriter{document, anchors, replacements, places};
    std::string text;
    text.reserve(document.size() + document.size() / 4);
    std::size_t at = 0;
    // Where each anchor's places went in the written text: a place inside another is looked for
    // in what the outer one became.
    std::vector<std::vector<WrittenPlace>> writtenOf(anchors.size());
    std::vector<std::size_t> within;
    for (const std::size_t root : roots) {
        const Place& place = places[root];
        text.append(document.substr(at, place.offset - at));
        const std::size_t start = text.size();
        text.append(rewriter.rewrite(place));
        const WrittenPlace written{start, text.size() - start, true};
        writtenOf[place.field].push_back(written);
        within.assign(place.inner.begin(), place.inner.end());
        while (!within.empty()) {
            const Place& inner = places[within.back()];
            within.pop_back();
            writtenOf[inner.field].push_back({written.offset, written.length, false});
            within.insert(within.end(), inner.inner.begin(), inner.inner.end());
        }
        at = place.offset + place.length;
    }
    text.append(document.substr(at));
    const auto entry = package.entries.find(docxTemplate.mainPart);
    if (entry == package.entries.end()) {
        docxError("The DOCX file does not contain a readable word/document.xml.");
    }
    entry->second.data = text;
    fillBoundControlsOfOtherParts(package, bound);
    DocxFilledDocument filled;
    filled.data = package.serializedData();
    filled.unplacedFieldIDs = unplacedAfterReadBack(docxTemplate, values, anchorsOfField, anchors,
                                                    writtenOf, text, filled.data);
    for (std::size_t f = 0; f < docxTemplate.fields.size(); ++f) {
        if (!anchorsOfField[f].empty() && bound.isUnwritten(*anchors[anchorsOfField[f].front()])) {
            filled.unboundFieldIDs.push_back(docxTemplate.fields[f].id);
        }
    }
    return filled;
}

std::string filledDocxData(const DocxFormTemplate& docxTemplate,
                           const std::vector<DocxFormField>& fields)
{
    return filledDocx(docxTemplate, fields).data;
}

void writeFilledDocx(const DocxFormTemplate& docxTemplate, const std::vector<DocxFormField>& fields,
                     const std::filesystem::path& url)
{
    FileIO::writeOutput(url, filledDocxData(docxTemplate, fields));
}

} // namespace orvane::DocxFormEngine
