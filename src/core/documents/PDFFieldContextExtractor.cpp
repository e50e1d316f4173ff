#include "core/documents/PDFFieldContextExtractor.h"

#include "core/common/Error.h"
#include "core/common/Hashing.h"
#include "core/common/Text.h"
#include "core/documents/detail/PageTextContexts.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfTextExtractor.h"

#include <algorithm>
#include <vector>

namespace orvane {

void to_json(Json& json, const PDFFieldContext& context)
{
    json = Json{
        {"fieldID", context.fieldID}, {"pageIndex", context.pageIndex}, {"text", context.text}};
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
    return documents::detail::pageTextContexts(pageText, fields, maxCharactersPerPage);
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
            result.insert_or_assign(field->id, PDFFieldContext{field->id, pageIndex,
                                                               field->displayName + " " +
                                                                   field->fieldName + " " + cut});
        }
    }
    return result;
}

} // namespace documents::detail

} // namespace orvane

std::size_t std::hash<orvane::PDFFieldContext>::operator()(
    const orvane::PDFFieldContext& context) const noexcept
{
    std::size_t seed = std::hash<std::string>{}(context.fieldID);
    orvane::Hashing::mix(seed, std::hash<std::int64_t>{}(context.pageIndex));
    orvane::Hashing::mix(seed, std::hash<std::string>{}(context.text));
    return seed;
}
