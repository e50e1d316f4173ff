#include "core/docx/DocxFormEngine.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <unordered_map>

#include "core/common/Error.h"
#include "core/common/FileIO.h"
#include "core/common/Text.h"
#include "core/docx/detail/DocxMarkup.h"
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
    std::set<std::string, std::less<>> occupied;

    void add(DocxFormField field, DocxFieldAnchor anchor)
    {
        occupied.insert(anchor.original);
        result.anchors.insert_or_assign(field.id, std::move(anchor));
        result.fields.push_back(std::move(field));
    }
    bool isOccupied(std::string_view markup) const { return occupied.contains(markup); }
};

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

void addContentControls(ScanState& state)
{
    const auto found = elementSpans(state.document, "w:sdt");
    for (std::size_t i = 0; i < found.size(); ++i) {
        const std::string markup(state.document.substr(found[i].offset, found[i].length));
        const std::string name = firstAttribute({"w:alias", "w:tag"}, "w:val", markup)
                                     .value_or("Content Control " + std::to_string(i + 1));
        const DocxFormFieldKind kind = contentControlKind(markup);
        DocxFormField field{stableID("sdt", name, i), kind, name, textContent(markup), false};
        state.add(std::move(field),
                  {DocxFieldAnchor::Kind::contentControl, markup, kind, std::string()});
    }
}

void addTokenPlaceholders(ScanState& state)
{
    static const Regex brace(R"(\{\{([A-Za-z][A-Za-z0-9 _.-]{1,60})\}\})", Regex::caseInsensitive);
    static const Regex bracket(R"(\[([A-Za-z][A-Za-z0-9 _.-]{1,60})\])", Regex::caseInsensitive);
    std::size_t n = 0;
    for (const auto& [pattern, prefix] :
         {std::pair<const Regex*, std::string_view>{&brace, "brace"}, {&bracket, "bracket"}}) {
        for (const Regex::Match& match : matches(*pattern, state.document)) {
            if (state.isOccupied(match.text)) {
                continue;
            }
            const std::string label = cleanLabel(match.groups.at(0).value_or(match.text));
            state.add(
                {stableID(prefix, label, n), DocxFormFieldKind::placeholder, label, "", false},
                {DocxFieldAnchor::Kind::token, match.text, DocxFormFieldKind::contentControlText,
                 std::string()});
            ++n;
        }
    }
}

void addUnderlinePlaceholders(ScanState& state)
{
    static const Regex pattern(R"(([A-Za-z][A-Za-z0-9 /.-]{1,50}:?\s*)_{3,})",
                               Regex::caseInsensitive);
    const auto found = underscoreBlanks(pattern, state.document);
    for (std::size_t i = 0; i < found.size(); ++i) {
        const Regex::Match& match = found[i];
        if (state.isOccupied(match.text)) {
            continue;
        }
        std::string raw = match.groups.at(0).value_or("Field");
        const std::string prefix = match.groups.at(0).value_or("");
        raw.erase(std::remove(raw.begin(), raw.end(), ':'), raw.end());
        const std::string label = cleanLabel(raw);
        state.add({stableID("underline", label, i), DocxFormFieldKind::underline, label, "", false},
                  {DocxFieldAnchor::Kind::underline, match.text,
                   DocxFormFieldKind::contentControlText, prefix});
    }
}

bool isUnderscoresOnly(std::string_view text, bool allowSpaces)
{
    return std::all_of(text.begin(), text.end(),
                       [allowSpaces](char c) { return c == '_' || (allowSpaces && c == ' '); });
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
        for (const Span& runSpan : elementSpans(paragraph, "w:r")) {
            const std::string_view run = paragraph.substr(runSpan.offset, runSpan.length);
            if (run.find("<w:u") == std::string_view::npos || state.isOccupied(run)) {
                continue;
            }
            if (!isUnderscoresOnly(textContent(run), false)) {
                continue;
            }
            const std::string label = contextualLabel(
                textContent(paragraph.substr(0, runSpan.offset)), "Underlined Field");
            state.add({stableID("styledUnderline", label, n), DocxFormFieldKind::underline, label,
                       "", false},
                      {DocxFieldAnchor::Kind::styledUnderlineRun, std::string(run),
                       DocxFormFieldKind::contentControlText, std::string()});
            ++n;
        }
    }
}

bool occursTwice(std::string_view text, std::string_view markup)
{
    const std::size_t first = text.find(markup);
    return first != std::string_view::npos &&
           text.find(markup, first + 1) != std::string_view::npos;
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
            if (!isUnderscoresOnly(textContent(candidate), true) || state.isOccupied(candidate)) {
                continue;
            }
            DocxFieldAnchor anchor{DocxFieldAnchor::Kind::tableCell, std::string(candidate),
                                   DocxFormFieldKind::contentControlText, std::string()};
            // Word and python-docx write every empty cell of a column alike; filling such a cell
            // alone would put one field's value into all of them. It is found with its label.
            if (occursTwice(state.document, candidate)) {
                anchor.labelPrefix =
                    row.substr(cells[c - 1].offset, cells[c].offset - cells[c - 1].offset);
                anchor.original = anchor.labelPrefix + anchor.original;
                if (state.isOccupied(anchor.original)) {
                    continue;
                }
            }
            state.add({stableID("table", label, r * 100 + c), DocxFormFieldKind::tableBlank, label,
                       "", false},
                      std::move(anchor));
        }
    }
}

std::string replacementFor(const DocxFieldAnchor& anchor, std::string_view value, bool isInline)
{
    const std::string escaped = escapeXML(value);
    switch (anchor.kind) {
    case DocxFieldAnchor::Kind::contentControl: {
        std::string markup = anchor.original;
        if (anchor.fieldKind == DocxFormFieldKind::contentControlCheckbox) {
            const std::string state = checkboxValue(value) ? "1" : "0";
            markup = replaceAttribute("w:checked", "w:val", state, markup);
            markup = replaceAttribute("w14:checked", "w14:val", state, markup);
        }
        return replaceFirstTextRun(markup, escaped, isInline);
    }
    case DocxFieldAnchor::Kind::token:
        return escaped;
    case DocxFieldAnchor::Kind::underline:
        return anchor.labelPrefix + escaped;
    case DocxFieldAnchor::Kind::styledUnderlineRun:
        return fillBlankRun(anchor.original, escaped);
    case DocxFieldAnchor::Kind::tableCell:
        return anchor.labelPrefix +
               replaceCellText(std::string_view(anchor.original).substr(anchor.labelPrefix.size()),
                               escaped);
    }
    return anchor.original;
}

void replaceAll(std::string& text, std::string_view from, std::string_view to)
{
    if (from.empty()) {
        return;
    }
    std::size_t found = text.find(from);
    if (found == std::string::npos) {
        return;
    }
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    while (found != std::string::npos) {
        out.append(text, start, found - start);
        out.append(to);
        start = found + from.size();
        found = text.find(from, start);
    }
    out.append(text, start, std::string::npos);
    text = std::move(out);
}

// Every occurrence (overlapping ones too) of each anchor's markup, in one scan of the text keyed
// by the first four bytes; markup is never shorter than four bytes.
std::vector<std::vector<std::size_t>> findAll(std::string_view text,
                                              const std::vector<const DocxFieldAnchor*>& anchors)
{
    const auto keyAt = [](std::string_view bytes, std::size_t at) {
        std::uint32_t key = 0;
        std::memcpy(&key, bytes.data() + at, sizeof key);
        return key;
    };
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> byKey;
    std::vector<std::vector<std::size_t>> found(anchors.size());
    for (std::size_t i = 0; i < anchors.size(); ++i) {
        const std::string& original = anchors[i]->original;
        if (original.size() < 4) {
            for (std::size_t at = text.find(original);
                 at != std::string_view::npos && !original.empty();
                 at = text.find(original, at + 1)) {
                found[i].push_back(at);
            }
            continue;
        }
        byKey[keyAt(original, 0)].push_back(i);
    }
    if (byKey.empty()) {
        return found;
    }
    for (std::size_t at = 0; at + 4 <= text.size(); ++at) {
        const auto candidates = byKey.find(keyAt(text, at));
        if (candidates == byKey.end()) {
            continue;
        }
        for (std::size_t i : candidates->second) {
            if (text.compare(at, anchors[i]->original.size(), anchors[i]->original) == 0) {
                found[i].push_back(at);
            }
        }
    }
    return found;
}

// The result of replacing field after field, built in one pass. Refuses (returns false) whenever
// the order could matter: places that overlap, markup shared by two fields, or a replacement
// that holds another field's markup.
bool replaceInOnePass(std::string_view document, const std::vector<const DocxFieldAnchor*>& anchors,
                      const std::vector<std::vector<std::size_t>>& occurrences,
                      const std::vector<std::string>& replacements, std::string& out)
{
    struct Edit {
        std::size_t offset;
        std::size_t length;
        std::size_t field;
    };
    std::vector<Edit> edits;
    std::set<std::string_view> originals;
    for (std::size_t i = 0; i < anchors.size(); ++i) {
        const std::string& original = anchors[i]->original;
        if (original.empty() || !originals.insert(original).second) {
            return false;
        }
        std::size_t nextFree = 0;
        for (std::size_t at : occurrences[i]) {
            if (at >= nextFree) {
                edits.push_back({at, original.size(), i});
                nextFree = at + original.size();
            }
        }
    }
    const auto replacementsHold = findAll(
        [&] {
            std::string joined;
            for (const std::string& replacement : replacements) {
                joined += replacement;
                joined += '\x01'; // never part of markup, so nothing spans two replacements
            }
            return joined;
        }(),
        anchors);
    for (const auto& hits : replacementsHold) {
        if (!hits.empty()) {
            return false;
        }
    }
    std::sort(edits.begin(), edits.end(),
              [](const Edit& a, const Edit& b) { return a.offset < b.offset; });
    for (std::size_t k = 1; k < edits.size(); ++k) {
        if (edits[k].offset < edits[k - 1].offset + edits[k - 1].length) {
            return false;
        }
    }
    out.clear();
    out.reserve(document.size() + document.size() / 4);
    std::size_t at = 0;
    for (const Edit& edit : edits) {
        out.append(document.substr(at, edit.offset - at));
        out.append(replacements[edit.field]);
        at = edit.offset + edit.length;
    }
    out.append(document.substr(at));
    return true;
}

} // namespace

ScanResult scan(std::string_view documentXML)
{
    ScanState state;
    state.document = documentXML;
    addContentControls(state);
    addTokenPlaceholders(state);
    addUnderlinePlaceholders(state);
    addStyledUnderlineFields(state);
    addTableBlankFields(state);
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

std::map<std::string, std::string> suggestProfileMappings(const std::vector<DocxFormField>& fields)
{
    struct Definition {
        std::string id;
        std::string normalizedID;
        std::vector<std::string> aliases;
    };
    std::vector<Definition> definitions;
    for (const ProfileFieldDefinition& definition : ProfileFieldSchema::defaultFields()) {
        Definition prepared{definition.id, normalized(definition.id), {}};
        for (const std::string& alias : definition.aliases) {
            prepared.aliases.push_back(normalized(alias));
        }
        definitions.push_back(std::move(prepared));
    }
    // An empty text is never inside another and never holds one.
    const auto related = [](const std::string& a, const std::string& b) {
        return !a.empty() && !b.empty() &&
               (a.find(b) != std::string::npos || b.find(a) != std::string::npos);
    };
    std::map<std::string, std::string> mappings;
    for (const DocxFormField& field : fields) {
        const std::string key = normalized(field.displayName);
        double bestScore = 0;
        const Definition* best = nullptr;
        for (const Definition& definition : definitions) {
            double score = 0;
            if (!key.empty() && definition.normalizedID == key) {
                score = 1.0;
            } else if (std::find(definition.aliases.begin(), definition.aliases.end(), key) !=
                           definition.aliases.end() &&
                       !key.empty()) {
                score = 0.95;
            } else if (std::any_of(definition.aliases.begin(), definition.aliases.end(),
                                   [&](const std::string& alias) { return related(key, alias); })) {
                score = 0.78;
            }
            // Strictly greater: among equal scores the earlier definition wins.
            if (score > bestScore) {
                bestScore = score;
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
    const auto& profileValues = profile.values;
    const auto mappings = suggestProfileMappings(fields);
    std::vector<DocxFormField> result;
    result.reserve(fields.size());
    for (const DocxFormField& field : fields) {
        const auto mapped = mappings.find(field.id);
        if (mapped != mappings.end()) {
            const auto value = profileValues.find(mapped->second);
            if (value != profileValues.end() && !value->second.empty()) {
                result.push_back(field.withValue(value->second));
                continue;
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
        }
    }
    const std::string_view document = docxTemplate.documentXML;
    const ParagraphIndex paragraphs(document);
    const auto occurrences = findAll(document, anchors);
    std::vector<std::string> replacements;
    replacements.reserve(anchors.size());
    for (std::size_t i = 0; i < anchors.size(); ++i) {
        const bool isInline = anchors[i]->kind == DocxFieldAnchor::Kind::contentControl &&
                              !occurrences[i].empty() &&
                              paragraphs.isInsideParagraph(occurrences[i].front());
        replacements.push_back(replacementFor(*anchors[i], *anchorValues[i], isInline));
    }

    std::string text;
    if (!replaceInOnePass(document, anchors, occurrences, replacements, text)) {
        // Places overlap (a token inside a control, a run inside a cell): replace one field
        // after another, each over the text the earlier ones left.
        text = docxTemplate.documentXML;
        for (std::size_t i = 0; i < anchors.size(); ++i) {
            replaceAll(text, anchors[i]->original, replacements[i]);
        }
    }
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
