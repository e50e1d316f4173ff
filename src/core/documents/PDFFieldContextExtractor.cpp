#include "core/documents/PDFFieldContextExtractor.h"

#include "core/common/Error.h"
#include "core/common/Hashing.h"
#include "core/common/Regex.h"
#include "core/common/Text.h"
#include "core/documents/detail/PageTextContexts.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfTextExtractor.h"
#include "core/semantics/LabelWords.h"

#include <algorithm>
#include <set>
#include <vector>

namespace orvane {

void to_json(Json& json, const PDFFieldContext& context)
{
    json = Json{{"fieldID", context.fieldID},
                {"pageIndex", context.pageIndex},
                {"text", context.text},
                {"section", context.section},
                {"printedLabel", context.printedLabel},
                {"printedRow", context.printedRow}};
}

namespace PDFFieldContextExtractor {

std::map<std::string, PDFFieldContext> contexts(const PdfDocument& document,
                                                std::span<const PDFFormField> fields,
                                                std::int64_t maxCharactersPerPage)
{
    // Only the pages that hold fields are read; a page the text layer cannot read has no text.
    const auto pageText = [&](std::int64_t pageIndex) -> std::optional<std::string> {
        if (pageIndex < 0 || pageIndex >= document.pageCount()) {
            return std::nullopt;
        }
        try {
            return PdfTextExtractor::pageText(document, static_cast<int>(pageIndex));
        } catch (const Error&) {
            return std::nullopt;
        }
    };
    auto result = documents::detail::pageTextContexts(pageText, fields, maxCharactersPerPage);
    // Headings need the lines with their places; a page that cannot be read has none.
    std::map<std::int64_t, std::vector<const PDFFormField*>> byPage;
    for (const auto& field : fields) {
        if (field.pageIndex >= 0 && field.pageIndex < document.pageCount()) {
            byPage[field.pageIndex].push_back(&field);
        }
    }
    if (byPage.empty()) {
        return result;
    }
    // Each page's lines come with its text, read above: the page is read once.
    for (const auto& [pageIndex, pageFields] : byPage) {
        std::vector<PdfTextLine> lines;
        try {
            lines = PdfTextExtractor::pageLines(document, static_cast<int>(pageIndex));
        } catch (const Error&) {
            continue;
        }
        for (const PDFFormField* field : pageFields) {
            if (const auto found = result.find(field->id); found != result.end()) {
                found->second.section =
                    documents::detail::sectionHeading(lines, pageFields, *field);
                found->second.printedLabel = documents::detail::printedLabel(lines, *field);
                found->second.printedRow = documents::detail::printedRow(lines, pageFields, *field);
            }
        }
        // A heading that is only the label printed before another box of the page ("Title" in
        // a "Completed by" block) stands inside that box's part: that part's heading heads the
        // box too, and says whose it is.
        std::map<std::string, std::string> partOfRowLabel;
        for (const PDFFormField* field : pageFields) {
            const auto found = result.find(field->id);
            if (found != result.end() && !found->second.printedRow.empty() &&
                !found->second.section.empty()) {
                partOfRowLabel.try_emplace(found->second.printedRow, found->second.section);
            }
        }
        for (const PDFFormField* field : pageFields) {
            const auto found = result.find(field->id);
            if (found == result.end()) {
                continue;
            }
            auto& section = found->second.section;
            const auto outer = partOfRowLabel.find(section);
            if (outer != partOfRowLabel.end() && outer->second != section) {
                section += '\n' + outer->second;
            }
        }
    }
    return result;
}

} // namespace PDFFieldContextExtractor

namespace documents::detail {

std::map<std::string, PDFFieldContext>
pageTextContexts(const std::function<std::optional<std::string>(std::int64_t pageIndex)>& pageText,
                 std::span<const PDFFormField> fields, std::int64_t maxCharactersPerPage)
{
    // Page order, then input order inside a page: a later field with the same id wins.
    std::map<std::int64_t, std::vector<const PDFFormField*>> byPage;
    for (const auto& field : fields) {
        byPage[field.pageIndex].push_back(&field);
    }
    const auto limit = static_cast<std::size_t>(std::max<std::int64_t>(maxCharactersPerPage, 0));

    std::map<std::string, PDFFieldContext> result;
    for (const auto& [pageIndex, pageFields] : byPage) {
        const std::string cut = Text::prefixGraphemes(pageText(pageIndex).value_or(""), limit);
        for (const PDFFormField* field : pageFields) {
            result.insert_or_assign(
                field->id, PDFFieldContext{field->id,
                                           pageIndex,
                                           field->displayName + " " + field->fieldName + " " + cut,
                                           {},
                                           {}});
        }
    }
    return result;
}

namespace {

bool overlapsAcross(double minA, double maxA, double minB, double maxB)
{
    return minA < maxB && minB < maxA;
}

// The line that labels a box: the nearest one just above it, or else the nearest one just before
// it on its row.
const PdfTextLine* boxLabel(std::span<const PdfTextLine> lines, const Rect& box)
{
    const PdfTextLine* found = nullptr;
    double distance = 0;
    for (const auto& line : lines) {
        const double height = std::max(line.bounds.height, 1.0);
        const double gap = line.bounds.minY() - box.maxY();
        if (gap >= -height * 0.5 && gap <= height * 3 &&
            overlapsAcross(box.minX(), box.maxX(), line.bounds.minX(), line.bounds.maxX()) &&
            (found == nullptr || gap < distance)) {
            found = &line;
            distance = gap;
        }
    }
    if (found != nullptr) {
        return found;
    }
    for (const auto& line : lines) {
        const double height = std::max(line.bounds.height, 1.0);
        const double gap = box.minX() - line.bounds.maxX();
        if (gap >= -height && gap <= height * 6 &&
            overlapsAcross(box.minY(), box.maxY(), line.bounds.minY(), line.bounds.maxY()) &&
            (found == nullptr || gap < distance)) {
            found = &line;
            distance = gap;
        }
    }
    return found;
}

// Whether the line over a box is also the heading of the block the box begins: a form often sets
// a block's heading ("Emergency Contact") just above its first box, which its own label names
// otherwise ("Name"). A line that shares a word with the box's own label is only its label.
bool headsBlock(const PdfTextLine& line, const PDFFormField& box)
{
    const double height = std::max(line.bounds.height, 1.0);
    if (line.bounds.minY() < box.bounds.maxY() - height * 0.5 ||
        !LabelWords::isRealLabel(box.displayName)) {
        return false;
    }
    const auto own = LabelWords::words(box.displayName);
    return std::ranges::none_of(LabelWords::words(line.text), [&](const std::string& word) {
        return std::ranges::find(own, word) != own.end();
    });
}

// The caption printed just after a check box or radio button on its row ("[ ] Single").
const PdfTextLine* captionAfter(std::span<const PdfTextLine> lines, const Rect& box)
{
    const PdfTextLine* found = nullptr;
    for (const auto& line : lines) {
        const double height = std::max(line.bounds.height, 1.0);
        const double gap = line.bounds.minX() - box.maxX();
        const double middle = line.bounds.minY() + line.bounds.height / 2;
        if (gap >= -2 && gap <= height * 2 && middle >= box.minY() && middle <= box.maxY() &&
            (found == nullptr || line.bounds.minX() < found->bounds.minX())) {
            found = &line;
        }
    }
    return found;
}

} // namespace

std::string printedLabel(std::span<const PdfTextLine> lines, const PDFFormField& field)
{
    // A box without a label of its own to tick is named by the words printed right after it.
    if (field.kind.isButtonLike() && !LabelWords::isRealLabel(field.displayName)) {
        if (const PdfTextLine* caption = captionAfter(lines, field.bounds)) {
            return caption->text;
        }
    }
    const PdfTextLine* line = boxLabel(lines, field.bounds);
    return line == nullptr ? std::string() : line->text;
}

std::string printedRow(std::span<const PdfTextLine> lines,
                       std::span<const PDFFormField* const> pageFields, const PDFFormField& field)
{
    const Rect& box = field.bounds;
    const auto onRow = [&](const PdfRect& bounds) {
        const double middle = bounds.minY() + bounds.height / 2;
        return middle >= box.minY() && middle <= box.maxY();
    };
    // The piece of text that ends just before `right` on the box's row: none where the nearest
    // one is further than a few letters away, as a column of text beside the box is.
    const auto lineBefore = [&](double right) -> const PdfTextLine* {
        const PdfTextLine* found = nullptr;
        for (const auto& line : lines) {
            const double gap = right - line.bounds.maxX();
            if (onRow(line.bounds) && gap >= -2 && gap <= 6 * std::max(line.bounds.height, 6.0) &&
                (found == nullptr || line.bounds.maxX() > found->bounds.maxX())) {
                found = &line;
            }
        }
        return found;
    };
    // A signature's box just before the piece belongs to the signing line, whose words ("Spouse's
    // signature … Date") say whose date follows.
    const auto signatureBefore = [&](double right) -> const PDFFormField* {
        for (const PDFFormField* other : pageFields) {
            const auto words = LabelWords::words(other->displayName);
            const bool signs = other->kind.type == PDFFormField::Kind::Type::signature ||
                               std::ranges::any_of(words, [](const std::string& word) {
                                   return word == "signature" || word == "sign";
                               });
            const double gap = right - other->bounds.maxX();
            if (other != &field && signs && gap >= -2 && gap <= 40 &&
                other->bounds.maxY() > box.minY() && other->bounds.minY() < box.maxY()) {
                return other;
            }
        }
        return nullptr;
    };
    std::string text;
    double right = box.minX();
    for (int pieces = 0; pieces < 2; ++pieces) {
        const PdfTextLine* line = lineBefore(right);
        if (line != nullptr) {
            text = text.empty() ? line->text : line->text + ' ' + text;
            right = line->bounds.minX();
        }
        const PDFFormField* signature = signatureBefore(right);
        if (signature == nullptr) {
            break;
        }
        right = signature->bounds.minX();
        // Nothing printed before the signature's box on the row: its own label says whose
        // signature it is ("Secondary taxpayer printed name and signature").
        if (lineBefore(right) == nullptr) {
            if (LabelWords::isRealLabel(signature->displayName)) {
                text = text.empty() ? signature->displayName : signature->displayName + ' ' + text;
            }
            break;
        }
    }
    return text;
}

std::string sectionHeading(std::span<const PdfTextLine> lines,
                           std::span<const PDFFormField* const> pageFields,
                           const PDFFormField& field)
{
    // A heading is a few words; a longer line is an instruction.
    constexpr std::size_t headingWords = 6;
    std::set<const PdfTextLine*> labels;
    std::set<const PdfTextLine*> headingLabels;
    for (const PDFFormField* box : pageFields) {
        const PdfTextLine* label = boxLabel(lines, box->bounds);
        labels.insert(label);
        if (label != nullptr && label->words.size() <= headingWords && headsBlock(*label, *box)) {
            headingLabels.insert(label);
        }
    }
    const Rect& box = field.bounds;
    std::vector<const PdfTextLine*> above;
    const PdfTextLine* headingLabel = nullptr;
    for (const auto& line : lines) {
        if (line.bounds.minY() < box.maxY() - line.bounds.height * 0.5 ||
            line.bounds.minX() > box.maxX()) {
            continue;
        }
        if (!labels.contains(&line)) {
            above.push_back(&line);
        } else if (headingLabels.contains(&line) &&
                   (headingLabel == nullptr || line.bounds.minY() < headingLabel->bounds.minY())) {
            headingLabel = &line;
        }
    }
    const auto nearest = std::min_element(above.begin(), above.end(), [](auto* a, auto* b) {
        return a->bounds.minY() < b->bounds.minY();
    });
    std::string heading;
    if (nearest != above.end() && (*nearest)->words.size() <= headingWords) {
        heading = (*nearest)->text;
    }
    // A block's heading nearer than any other speaks for the box first; the headings further up
    // still count, so the party one of them names is never lost.
    if (headingLabel != nullptr && nearest != above.end() &&
        headingLabel->bounds.minY() >= (*nearest)->bounds.minY()) {
        headingLabel = nullptr;
    }
    const auto withBlockHeading = [&](std::string text) {
        if (headingLabel == nullptr) {
            return text;
        }
        return text.empty() ? headingLabel->text : headingLabel->text + '\n' + text;
    };
    // The numbered part the box lies in ("SECTION 5: REPRESENTATIVE OR COUNSEL", "Part 3.") says
    // whose boxes follow, however far above and wherever it stands across the page; so does a
    // note in parentheses just under it.
    static const Regex numberedPart("^\\s*(section|part)\\s+[0-9ivxl]+\\b", Regex::caseInsensitive);
    const PdfTextLine* part = nullptr;
    for (const auto& line : lines) {
        if (line.bounds.minY() >= box.maxY() - line.bounds.height * 0.5 &&
            numberedPart.search(line.text) &&
            (part == nullptr || line.bounds.minY() < part->bounds.minY())) {
            part = &line;
        }
    }
    if (part == nullptr) {
        return withBlockHeading(heading);
    }
    if (nearest != above.end() && part == *nearest) {
        heading.clear();
    }
    if (part == headingLabel) {
        headingLabel = nullptr;
    }
    std::string partText = part->text;
    for (const auto& line : lines) {
        const double height = std::max(part->bounds.height, line.bounds.height);
        const double gap = part->bounds.minY() - line.bounds.maxY();
        if (gap >= -height * 0.5 && gap <= height * 1.5 &&
            overlapsAcross(part->bounds.minX(), part->bounds.maxX(), line.bounds.minX(),
                           line.bounds.maxX()) &&
            Text::trimmedOfWhiteSpaceAndLineBreaks(line.text).starts_with('(')) {
            partText += ' ' + line.text;
            break;
        }
    }
    return withBlockHeading(heading.empty() ? partText : heading + '\n' + partText);
}

} // namespace documents::detail

} // namespace orvane

std::size_t std::hash<orvane::PDFFieldContext>::operator()(
    const orvane::PDFFieldContext& context) const noexcept
{
    std::size_t seed = std::hash<std::string>{}(context.fieldID);
    orvane::Hashing::mix(seed, std::hash<std::int64_t>{}(context.pageIndex));
    orvane::Hashing::mix(seed, std::hash<std::string>{}(context.text));
    orvane::Hashing::mix(seed, std::hash<std::string>{}(context.section));
    orvane::Hashing::mix(seed, std::hash<std::string>{}(context.printedLabel));
    orvane::Hashing::mix(seed, std::hash<std::string>{}(context.printedRow));
    return seed;
}
