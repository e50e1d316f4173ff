#include "core/exchange/detail/FieldDataReaders.h"

#include "core/common/ListSelections.h"
#include "core/exchange/PDFFieldDataExchangeError.h"

#include <expat.h>

#include <memory>
#include <type_traits>

namespace orvane::exchange::detail {

namespace {

// Real XFDF nests a field hierarchy and rich text a few dozen elements deep; expat keeps every open
// element, so fifty megabytes of openings would keep gigabytes.
constexpr int maximumElementDepth = 256;

// The reading state, fed with the parser's events in document order.
struct XFDFParserDelegate {
    explicit XFDFParserDelegate(std::size_t fileBytes) : budget(fileBytes, "The XFDF document") {}

    BuiltBytesBudget budget;
    // Set when the budget runs out; the parse stops (an exception must not cross expat's frames).
    bool isOverBudget = false;
    std::vector<FieldDataPair> values;
    bool isXFDF = false;
    // The full names of the open field elements, each its parent's joined with "." to its own
    // partial name when it opens. An element without a name attribute, or inside one, stands as
    // none, and no value inside it is taken.
    std::vector<std::optional<std::string>> fieldNames;
    // Per open field element: whether a field element is nested in it (a parent, not a value).
    std::vector<bool> hasChildField;
    bool inValue = false;
    // Inside <value-richtext>: its plain text, one line per paragraph.
    int richTextDepth = 0;
    std::optional<std::string> value;
    // The <value> elements before the current one: a multi-select list gives one per selection.
    std::vector<std::string> earlierValues;
    std::string richText;
    bool hasRichText = false;

    // Names are compared as written, prefix included: namespaces are not processed.
    void startElement(std::string_view name, const XML_Char** attributes)
    {
        if (richTextDepth > 0) {
            ++richTextDepth;
            if ((name == "p" || name == "br") && !richText.empty()) {
                richText += '\n';
            }
            return;
        }
        if (name == "xfdf") {
            isXFDF = true;
        } else if (name == "field") {
            std::optional<std::string> partial;
            for (const XML_Char** attribute = attributes; *attribute; attribute += 2) {
                if (std::string_view(attribute[0]) == "name") {
                    partial = std::string(attribute[1]);
                    break;
                }
            }
            if (!hasChildField.empty()) {
                hasChildField.back() = true;
            }
            if (partial && !fieldNames.empty()) {
                partial = fieldNames.back()
                              ? std::optional<std::string>(*fieldNames.back() + "." + *partial)
                              : std::nullopt;
            }
            // The open element's entry is kept too, named or not, until it closes.
            isOverBudget =
                isOverBudget || !budget.tryCharge((partial ? partial->size() : 0) +
                                                  sizeof(std::optional<std::string>) + 1);
            fieldNames.push_back(std::move(partial));
            hasChildField.push_back(false);
            // A field element inside a value (damaged XFDF) ends that value: what follows is not
            // it.
            inValue = false;
            value.reset();
            earlierValues.clear();
            richText.clear();
            hasRichText = false;
        } else if (name == "value" && currentField()) {
            inValue = true;
            if (value) {
                earlierValues.push_back(std::move(*value));
            }
            value = std::string();
        } else if (name == "value-richtext" && currentField()) {
            richTextDepth = 1;
            hasRichText = true;
        }
    }

    void characters(std::string_view text)
    {
        if (inValue) {
            *value += text;
        } else if (richTextDepth > 0) {
            richText += text;
        }
    }

    void endElement(std::string_view name)
    {
        if (richTextDepth > 0) {
            --richTextDepth;
            return;
        }
        if (name == "value") {
            inValue = false;
        } else if (name == "field" && !fieldNames.empty()) {
            auto& fullName = fieldNames.back();
            // A plain value wins over the rich text that describes the same text; a field with
            // neither is empty unless it only holds other fields.
            if (fullName && (value || hasRichText || !hasChildField.back())) {
                const bool isSelections = value && !earlierValues.empty();
                if (isSelections) {
                    earlierValues.push_back(std::move(*value));
                    value = ListSelections::joined(earlierValues);
                }
                isOverBudget =
                    isOverBudget ||
                    !budget.tryCharge(fullName->size() + (value ? value->size() : richText.size()) +
                                      sizeof(FieldDataPair));
                values.push_back(
                    {std::move(*fullName), value ? *value : richText, false, isSelections});
            }
            fieldNames.pop_back();
            hasChildField.pop_back();
            value.reset();
            earlierValues.clear();
            richText.clear();
            hasRichText = false;
        }
    }

    const std::optional<std::string>& currentField() const
    {
        static const std::optional<std::string> none;
        return fieldNames.empty() ? none : fieldNames.back();
    }
};

struct ParserDeleter {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};
using Parser = std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserDeleter>;

struct ParseState {
    explicit ParseState(std::size_t fileBytes) : delegate(fileBytes) {}

    XML_Parser parser = nullptr;
    XFDFParserDelegate delegate;
    bool hasDocumentType = false;
    int depth = 0;
    bool isTooDeep = false;
};

ParseState& stateOf(void* userData)
{
    return *static_cast<ParseState*>(userData);
}

// The delegate, or none once the parse is to stop.
XFDFParserDelegate* delegateOf(void* userData)
{
    auto& state = stateOf(userData);
    if (state.delegate.isOverBudget) {
        XML_StopParser(state.parser, XML_FALSE);
        return nullptr;
    }
    return &state.delegate;
}

} // namespace

std::vector<FieldDataPair> parseXFDF(std::string_view data)
{
    if (data.size() > maximumFieldDataFileBytes) {
        throw PDFFieldDataExchangeErrors::malformed("XFDF must be smaller than 50 MB.");
    }

    // Expat checks well-formedness (undefined entities, bad characters, invalid UTF-8 and stray
    // markup are errors) and keeps its element stack on the heap, so deep nesting cannot overflow
    // the stack; the depth is bounded for the memory that stack keeps. It never loads an external
    // entity; a document type declaration stops the parse at once, so no entity is ever declared
    // either.
    const Parser parser(XML_ParserCreate(nullptr));
    if (!parser) {
        throw std::bad_alloc();
    }
    ParseState state(data.size());
    state.parser = parser.get();
    XML_SetUserData(parser.get(), &state);
    XML_SetElementHandler(
        parser.get(),
        [](void* userData, const XML_Char* name, const XML_Char** attributes) {
            auto& parseState = stateOf(userData);
            if (++parseState.depth > maximumElementDepth) {
                parseState.isTooDeep = true;
                XML_StopParser(parseState.parser, XML_FALSE);
            } else if (auto* delegate = delegateOf(userData)) {
                delegate->startElement(name, attributes);
            }
        },
        [](void* userData, const XML_Char* name) {
            --stateOf(userData).depth;
            if (auto* delegate = delegateOf(userData)) {
                delegate->endElement(name);
            }
        });
    // The text of a CDATA section is character data like any other.
    XML_SetCharacterDataHandler(parser.get(), [](void* userData, const XML_Char* text, int length) {
        if (auto* delegate = delegateOf(userData)) {
            delegate->characters({text, static_cast<std::size_t>(length)});
        }
    });
    XML_SetStartDoctypeDeclHandler(
        parser.get(), [](void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int) {
            auto& parseState = stateOf(userData);
            parseState.hasDocumentType = true;
            XML_StopParser(parseState.parser, XML_FALSE);
        });

    // The size check above keeps the length within an int.
    const XML_Status status =
        XML_Parse(parser.get(), data.data(), static_cast<int>(data.size()), XML_TRUE);
    if (state.hasDocumentType) {
        throw PDFFieldDataExchangeErrors::malformed(
            "The XFDF document contains a document type declaration, which is not accepted.");
    }
    if (state.isTooDeep) {
        throw PDFFieldDataExchangeErrors::malformed(
            "The XFDF document nests its elements more than " +
            std::to_string(maximumElementDepth) + " deep.");
    }
    if (state.delegate.isOverBudget) {
        state.delegate.budget.refuse();
    }
    if (status != XML_STATUS_OK) {
        throw PDFFieldDataExchangeErrors::malformed(
            "The XFDF document is not well-formed XML (" +
            std::string(XML_ErrorString(XML_GetErrorCode(parser.get()))) + " at byte " +
            std::to_string(XML_GetCurrentByteIndex(parser.get())) + ").");
    }
    if (!state.delegate.isXFDF) {
        throw PDFFieldDataExchangeErrors::malformed(
            "The selected file is not a valid XFDF document.");
    }
    if (state.delegate.values.empty()) {
        throw PDFFieldDataExchangeErrors::malformed("The XFDF document contains no field values.");
    }
    return std::move(state.delegate.values);
}

} // namespace orvane::exchange::detail
