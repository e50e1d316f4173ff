/*
 * Runs XML through expat piece by piece and passes elements and text on to a Handler. Call feed()
 * for each chunk in order, then finish() once. An exception must not travel through expat's C
 * code, so each callback stores it in Impl and stops the parser, and feed() or finish() throws it
 * again once expat has returned. Malformed XML and document type declarations instead leave a
 * reason in m_failure and make the calls return false.
 */
#include "core/spreadsheet/detail/XmlStream.h"

#include <cstring>
#include <exception>
#include <limits>

#include <expat.h>

namespace orvane::spreadsheet::detail {

std::string_view localName(std::string_view qualified)
{
    const std::size_t colon = qualified.rfind(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

std::optional<std::string_view> XmlAttributes::operator[](std::string_view name) const
{
    // Expat passes names and values alternately and ends the array with a null. The views point
    // into its memory, so a handler must copy what it keeps beyond the callback.
    for (const char** pair = m_pairs; pair != nullptr && pair[0] != nullptr; pair += 2) {
        if (localName(pair[0]) == name) {
            return std::string_view(pair[1]);
        }
    }
    return std::nullopt;
}

// Expat hands this object's address back to each callback, so it must stay put while the parser
// lives. The handler is not owned and must outlive the stream.
struct XmlStream::Impl {
    XML_Parser parser = nullptr;
    Handler* handler = nullptr;
    std::exception_ptr error;
    bool sawDoctype = false;

    static void onStart(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        auto* self = static_cast<Impl*>(data);
        try {
            self->handler->start(localName(name), XmlAttributes(attributes));
        } catch (...) {
            self->error = std::current_exception();
            // Stops for good, without the option to resume; XML_Parse then reports an error and
            // the caller finds the stored exception.
            XML_StopParser(self->parser, XML_FALSE);
        }
    }
    static void onEnd(void* data, const XML_Char* name)
    {
        auto* self = static_cast<Impl*>(data);
        try {
            self->handler->end(localName(name));
        } catch (...) {
            self->error = std::current_exception();
            XML_StopParser(self->parser, XML_FALSE);
        }
    }
    static void onText(void* data, const XML_Char* text, int length)
    {
        auto* self = static_cast<Impl*>(data);
        try {
            self->handler->text(std::string_view(text, static_cast<std::size_t>(length)));
        } catch (...) {
            self->error = std::current_exception();
            XML_StopParser(self->parser, XML_FALSE);
        }
    }
    static void onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        auto* self = static_cast<Impl*>(data);
        // The flag lets the caller give the real reason, as expat itself would only report an
        // aborted parse.
        self->sawDoctype = true;
        XML_StopParser(self->parser, XML_FALSE);
    }
};

XmlStream::XmlStream(Handler& handler) : m_impl(std::make_unique<Impl>())
{
    // Naming the encoding here overrides the one the document declares.
    m_impl->parser = XML_ParserCreate("UTF-8");
    m_impl->handler = &handler;
    XML_SetUserData(m_impl->parser, m_impl.get());
    XML_SetElementHandler(m_impl->parser, &Impl::onStart, &Impl::onEnd);
    XML_SetCharacterDataHandler(m_impl->parser, &Impl::onText);
    XML_SetStartDoctypeDeclHandler(m_impl->parser, &Impl::onDoctype);
    XML_SetParamEntityParsing(m_impl->parser, XML_PARAM_ENTITY_PARSING_NEVER);
}

XmlStream::~XmlStream()
{
    if (m_impl->parser != nullptr) {
        XML_ParserFree(m_impl->parser);
    }
}

bool XmlStream::feed(std::string_view chunk)
{
    // A failure is final: later calls return false without reaching the parser.
    if (!m_failure.empty()) {
        return false;
    }
    while (true) {
        // Expat takes the length as an int, so larger chunks go in slices of at most 2^30 bytes.
        const std::size_t part = std::min<std::size_t>(chunk.size(), 1 << 30);
        const bool isLast = false;
        if (XML_Parse(m_impl->parser, chunk.data(), static_cast<int>(part), isLast) ==
            XML_STATUS_ERROR) {
            // The stored exception goes first, since a stopped parser would otherwise look like a
            // fault in the XML.
            if (m_impl->error) {
                std::rethrow_exception(m_impl->error);
            }
            m_failure = m_impl->sawDoctype
                            ? std::string("a document type declaration")
                            : std::string(XML_ErrorString(XML_GetErrorCode(m_impl->parser)));
            return false;
        }
        chunk.remove_prefix(part);
        if (chunk.empty()) {
            return true;
        }
    }
}

bool XmlStream::finish()
{
    if (!m_failure.empty()) {
        return false;
    }
    // The empty last call tells expat that the input is over. Text cut off inside an element
    // passes feed() and fails only here.
    if (XML_Parse(m_impl->parser, "", 0, XML_TRUE) == XML_STATUS_ERROR) {
        if (m_impl->error) {
            std::rethrow_exception(m_impl->error);
        }
        m_failure = m_impl->sawDoctype
                        ? std::string("a document type declaration")
                        : std::string(XML_ErrorString(XML_GetErrorCode(m_impl->parser)));
        return false;
    }
    return true;
}

} // namespace orvane::spreadsheet::detail
