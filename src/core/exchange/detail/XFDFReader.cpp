#include "core/exchange/detail/FieldDataReaders.h"

#include "core/exchange/PDFFieldDataExchangeError.h"

#include <pugixml.hpp>

#include <cctype>
#include <cstring>

namespace orvane::detail {

namespace {

// The reading state, fed with the events of one walk over the document in document order.
struct XFDFParserDelegate {
    std::vector<FieldDataPair> values;
    bool isXFDF = false;
    std::optional<std::string> currentField;
    bool inValue = false;
    std::string value;

    // Names are compared as written, prefix included: namespaces are not processed.
    void startElement(const pugi::xml_node& element)
    {
        const std::string_view name = element.name();
        if (name == "xfdf") {
            isXFDF = true;
        } else if (name == "field") {
            const pugi::xml_attribute attribute = element.attribute("name");
            currentField = attribute ? std::optional<std::string>(attribute.value()) : std::nullopt;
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

    void endElement(const pugi::xml_node& element)
    {
        const std::string_view name = element.name();
        if (name == "value") {
            inValue = false;
        } else if (name == "field" && currentField) {
            values.push_back({std::move(*currentField), value});
            currentField.reset();
        }
    }
};

std::string sentenceFor(const pugi::xml_parse_result& result)
{
    std::string description = result.description();
    if (!description.empty()) {
        description[0] =
            static_cast<char>(std::tolower(static_cast<unsigned char>(description[0])));
    }
    return "The XFDF document is not well-formed XML (" + description + " at byte " +
           std::to_string(result.offset) + ").";
}

// Visits every node without recursion, so deep nesting cannot exhaust the stack. CDATA sections,
// comments and processing instructions raise no event.
void walk(const pugi::xml_document& document, XFDFParserDelegate& delegate)
{
    pugi::xml_node node = document.first_child();
    while (node) {
        if (node.type() == pugi::node_element) {
            delegate.startElement(node);
            if (node.first_child()) {
                node = node.first_child();
                continue;
            }
            delegate.endElement(node);
        } else if (node.type() == pugi::node_pcdata) {
            delegate.characters(node.value());
        }
        while (node && !node.next_sibling()) {
            node = node.parent();
            if (!node || node.type() == pugi::node_document) {
                node = pugi::xml_node();
                break;
            }
            delegate.endElement(node);
        }
        if (node) {
            node = node.next_sibling();
        }
    }
}

} // namespace

std::vector<FieldDataPair> parseXFDF(std::string_view data)
{
    if (data.size() > maximumFieldDataFileBytes) {
        throw PDFFieldDataExchangeErrors::malformed("XFDF must be smaller than 50 MB.");
    }

    // White-space-only text belongs to a value; the document type declaration is kept only to be
    // refused. pugixml never loads external entities nor expands declared ones.
    const unsigned int options = pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_doctype;
    pugi::xml_document document;
    const pugi::xml_parse_result result =
        document.load_buffer(data.data(), data.size(), options, pugi::encoding_auto);
    if (!result) {
        throw PDFFieldDataExchangeErrors::malformed(sentenceFor(result));
    }
    for (const pugi::xml_node child : document.children()) {
        if (child.type() == pugi::node_doctype) {
            throw PDFFieldDataExchangeErrors::malformed(
                "The XFDF document contains a document type declaration, which is not accepted.");
        }
    }

    XFDFParserDelegate delegate;
    walk(document, delegate);
    if (!delegate.isXFDF) {
        throw PDFFieldDataExchangeErrors::malformed(
            "The selected file is not a valid XFDF document.");
    }
    if (delegate.values.empty()) {
        throw PDFFieldDataExchangeErrors::malformed("The XFDF document contains no field values.");
    }
    for (const auto& pair : delegate.values) {
        if (!isValidUTF8(pair.name) || !isValidUTF8(pair.value)) {
            throw PDFFieldDataExchangeErrors::malformed(
                "The XFDF document contains characters that are not valid UTF-8.");
        }
    }
    return std::move(delegate.values);
}

} // namespace orvane::detail
