#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// An ICU regular expression compiled once; every call uses its own matcher, so one Regex may be
// shared by many threads. ICU syntax: "\d" is any Unicode digit, "$" also matches before a final
// line terminator, replacement templates use "$1".
class Regex {
  public:
    enum Option : unsigned {
        none = 0,
        caseInsensitive = 1u << 0,
        multiline = 1u << 1,
        dotAll = 1u << 2,
    };

    struct Match {
        std::string text;
        std::size_t offset = 0; // byte offset in the UTF-8 subject
        std::vector<std::optional<std::string>>
            groups; // group 1..n; none when a group did not take part
    };

    // Throws orvane::Error (domain "OrvaneDesk.Regex") when the pattern does not compile.
    explicit Regex(std::string_view pattern, unsigned options = none);
    ~Regex();
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    // Matching that exhausts ICU's backtracking stack throws orvane::Error (code 3).
    bool search(std::string_view subject) const;
    bool fullMatch(std::string_view subject) const;
    std::optional<Match> firstMatch(std::string_view subject) const;
    std::vector<Match> allMatches(std::string_view subject) const;
    // Throw orvane::Error (domain "OrvaneDesk.Regex", code 2) when the template refers to a group
    // the pattern lacks.
    std::string replaceAll(std::string_view subject, std::string_view replacementTemplate) const;
    std::string replaceFirst(std::string_view subject, std::string_view replacementTemplate) const;
    const std::string& pattern() const { return m_pattern; }

  private:
    struct Impl;
    std::string m_pattern;
    std::unique_ptr<Impl> m_impl;
};

} // namespace orvane
