#include "core/exchange/detail/FieldDataReaders.h"

#include "core/exchange/PDFFieldDataExchangeError.h"

#include <expat.h>

#include <memory>
#include <type_traits>

namespace orvane::exchange::detail {

namespace {

// The reading state, fed with the parser's events in document order.
struct XFDFParserDelegate {
    std::vector<FieldDataPair> values;
    bool isXFDF = false;
    std::optional<std::string> currentField;
    bool inValue = false;
    std::string value;

    // Names are compared as written, prefix included: namespaces are not processed.
    void startElement(std::string_view name, const XML_Char** attributes)
    {
        if (name == "xfdf") {
            isXFDF = true;
        } else if (name == "field") {
            currentField.reset();
            for (const XML_Char** attribute = attributes; *attribute; attribute += 2) {
                if (std::string_view(attribute[0]) == "name") {
                    currentField = std::string(attribute[1]);
                    break;
                }
            }
            value.clear();
        } else if (name == "value" && currentField) {
            inValue = true;
        }
    }

    void characters(std::string_view text)
    {
        if (inValue) {
            value += text;
        }
    }

    void endElement(std::string_view name)
    {
        if (name == "value") {
            inValue = false;
        } else if (name == "field" && currentField) {
            values.push_back({std::move(*currentField), value});
            currentField.reset();
        }
    }
};

struct ParserDeleter {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};
using Parser = std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserDeleter>;

struct ParseState {
    XML_Parser parser = nullptr;
    XFDFParserDelegate delegate;
    bool inCDATA = false;
    bool hasDocumentType = false;
};

ParseState& stateOf(void* userData)
{
    return *static_cast<ParseState*>(userData);
}

} // namespace

std::vector<FieldDataPair> parseXFDF(std::string_view data)
{
    if (data.size() > maximumFieldDataFileBytes) {
        throw PDFFieldDataExchangeErrors::malformed("XFDF must be smaller than 50 MB.");
    }

    // Expat checks well-formedness (undefined entities, bad characters, invalid UTF-8 and stray
    // markup are errors) and keeps its element stack on the heap, so deep nesting is harmless. It
    // never loads an external entity; a document type declaration stops the parse at once, so no
    // entity is ever declared either.
    const Parser parser(XML_ParserCreate(nullptr));
    if (!parser) {
        throw std::bad_alloc();
    }
    ParseState state;
    state.parser = parser.get();
    XML_SetUserData(parser.get(), &state);
    XML_SetElementHandler(
        parser.get(),
        [](void* userData, const XML_Char* name, const XML_Char** attributes) {
            stateOf(userData).delegate.startElement(name, attributes);
        },
        [](void* userData, const XML_Char* name) { stateOf(userData).delegate.endElement(name); });
    XML_SetCharacterDataHandler(parser.get(), [](void* userData, const XML_Char* text, int length) {
        auto& parseState = stateOf(userData);
        // The text of a CDATA section is not part of a value.
        if (!parseState.inCDATA) {
            parseState.delegate.characters({text, static_cast<std::size_t>(length)});
        }
    });
    XML_SetCdataSectionHandler(
        parser.get(), [](void* userData) { stateOf(userData).inCDATA = true; },
        [](void* userData) { stateOf(userData).inCDATA = false; });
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
