#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// A streaming XML reader over expat for parts too large for a tree (worksheets, shared strings).
// A document type declaration stops the parse: no entity is ever defined or resolved.
namespace orvane::spreadsheet::detail {

class XmlAttributes {
  public:
    explicit XmlAttributes(const char** pairs) : m_pairs(pairs) {}
    // By local name (any prefix), first match; none when absent.
    std::optional<std::string_view> operator[](std::string_view localName) const;

  private:
    const char** m_pairs;
};

class XmlStream {
  public:
    struct Handler {
        virtual ~Handler() = default;
        // Names without their namespace prefix.
        virtual void start(std::string_view name, const XmlAttributes& attributes) = 0;
        virtual void end(std::string_view name) = 0;
        virtual void text(std::string_view characters) = 0;
    };

    explicit XmlStream(Handler& handler);
    ~XmlStream();
    XmlStream(const XmlStream&) = delete;
    XmlStream& operator=(const XmlStream&) = delete;

    // Return false with the reason in failure() once the text is not well-formed, holds a
    // document type declaration or a handler threw.
    bool feed(std::string_view chunk);
    bool finish();
    const std::string& failure() const { return m_failure; }

  private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::string m_failure;
};

std::string_view localName(std::string_view qualified);

} // namespace orvane::spreadsheet::detail
