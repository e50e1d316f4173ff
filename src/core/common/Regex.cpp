/*
 * Compiles a pattern once with ICU and runs it over UTF-8 text. Each matching or replacing call
 * builds its own matcher from the shared compiled pattern, runs it and checks ICU's status before
 * trusting the result, since a failed search also reports "not found". The subject is read in
 * place as UTF-8, so match positions are byte offsets and can slice it directly; only patterns,
 * templates and replacement results pass through UTF-16. ICU failures in compiling, matching and
 * replacing become Error with one domain and a code for the kind of failure.
 */
#include "core/common/Regex.h"

#include <utility>

#include <unicode/parseerr.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include "core/common/Error.h"

namespace orvane {
namespace {

constexpr const char* errorDomain = "OrvaneDesk.Regex";
// The header names codes 2 and 3 to callers, so these numbers must stay as they are.
constexpr int invalidPatternCode = 1;
constexpr int invalidReplacementCode = 2;
constexpr int matchFailedCode = 3;

// Copies the text into UTF-16, so offsets in the result no longer count UTF-8 bytes. For that
// reason subjects do not come through here.
icu::UnicodeString toUnicode(std::string_view s)
{
    return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string toUtf8(const icu::UnicodeString& s)
{
    std::string out;
    s.toUTF8String(out);
    return out;
}

using TextPointer = std::unique_ptr<UText, decltype(&utext_close)>;

// A matcher over the UTF-8 subject itself, so that ICU reports byte offsets. The subject must
// outlive the matcher.
struct SubjectMatcher {
    // Declared before the matcher, so it is destroyed after it: the matcher reads through this
    // text until it goes.
    TextPointer text{nullptr, utext_close};
    std::unique_ptr<icu::RegexMatcher> matcher;
};

// The result points into both the subject and the compiled pattern, so it may not outlive the call
// that made it. The pattern text serves only the error message.
SubjectMatcher matcherFor(const icu::RegexPattern& pattern, std::string_view subject,
                          const std::string& patternText)
{
    UErrorCode status = U_ZERO_ERROR;
    SubjectMatcher result;
    // Given no UText to fill, ICU allocates one on the heap, so its address holds when the result
    // is moved out.
    result.text.reset(
        utext_openUTF8(nullptr, subject.data(), static_cast<int64_t>(subject.size()), &status));
    // ICU calls do nothing once the status is a failure, so one check after both steps is enough.
    // The matcher may be null then, which is why the reset below waits for success.
    result.matcher.reset(pattern.matcher(status));
    if (U_SUCCESS(status)) {
        result.matcher->reset(result.text.get());
    }
    if (U_FAILURE(status)) {
        throw Error(errorDomain, matchFailedCode,
                    "The regular expression \"" + patternText + "\" could not be applied (" +
                        u_errorName(status) + ").");
    }
    return result;
}

void checkMatchStatus(UErrorCode status, const std::string& patternText)
{
    // Only resource limits fail here: the backtracking stack or a time limit.
    if (U_FAILURE(status)) {
        throw Error(errorDomain, matchFailedCode,
                    "The regular expression \"" + patternText +
                        "\" could not finish matching the text (" + u_errorName(status) + ").");
    }
}

std::string slice(std::string_view subject, int64_t start, int64_t end)
{
    return std::string(
        subject.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

// Call only straight after a successful find and before the next one, as it reads the matcher's
// current position. With "(a)|(b)" on "xb" it gives offset 1, text "b", no value for group 1 and
// "b" for group 2.
Regex::Match currentMatch(icu::RegexMatcher& matcher, std::string_view subject)
{
    UErrorCode status = U_ZERO_ERROR;
    Regex::Match match;
    const int64_t start = matcher.start64(status);
    const int64_t end = matcher.end64(status);
    match.offset = static_cast<std::size_t>(start);
    match.text = slice(subject, start, end);
    const int32_t groupCount = matcher.groupCount();
    match.groups.reserve(static_cast<std::size_t>(groupCount));
    // Group 0 is the whole match, already taken above, so group n lands at index n - 1.
    for (int32_t group = 1; group <= groupCount; ++group) {
        const int64_t groupStart = matcher.start64(group, status);
        const int64_t groupEnd = matcher.end64(group, status);
        // ICU gives -1 as the start of a group that took no part. A group that matched nothing has
        // a real start and becomes an empty string instead.
        if (U_FAILURE(status) || groupStart < 0) {
            match.groups.emplace_back(std::nullopt);
        } else {
            match.groups.emplace_back(slice(subject, groupStart, groupEnd));
        }
    }
    return match;
}

} // namespace

// Keeps the ICU types out of the header.
struct Regex::Impl {
    std::unique_ptr<icu::RegexPattern> pattern;
};

Regex::Regex(std::string_view pattern, unsigned options)
    : m_pattern(pattern), m_impl(std::make_unique<Impl>())
{
    // The class's own option bits are translated one by one, so their values need not agree with
    // ICU's.
    uint32_t flags = 0;
    if ((options & caseInsensitive) != 0) {
        flags |= UREGEX_CASE_INSENSITIVE;
    }
    if ((options & multiline) != 0) {
        flags |= UREGEX_MULTILINE;
    }
    if ((options & dotAll) != 0) {
        flags |= UREGEX_DOTALL;
    }
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    m_impl->pattern.reset(
        icu::RegexPattern::compile(toUnicode(pattern), flags, parseError, status));
    if (U_FAILURE(status)) {
        throw Error(errorDomain, invalidPatternCode,
                    "The regular expression \"" + m_pattern + "\" is not valid (" +
                        u_errorName(status) + " at offset " + std::to_string(parseError.offset) +
                        ").");
    }
}

// These stand here because destroying or replacing the Impl needs its full type. A moved-from
// Regex has no Impl and must not be matched with until it is assigned again.
Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

bool Regex::search(std::string_view subject) const
{
    SubjectMatcher subjectMatcher = matcherFor(*m_impl->pattern, subject, m_pattern);
    UErrorCode status = U_ZERO_ERROR;
    const bool found = subjectMatcher.matcher->find(0, status) != 0;
    checkMatchStatus(status, m_pattern);
    return found;
}

// The pattern must cover the whole subject: "\d+" on "12a" fails here but succeeds in search.
bool Regex::fullMatch(std::string_view subject) const
{
    SubjectMatcher subjectMatcher = matcherFor(*m_impl->pattern, subject, m_pattern);
    UErrorCode status = U_ZERO_ERROR;
    const bool matched = subjectMatcher.matcher->matches(status) != 0;
    checkMatchStatus(status, m_pattern);
    return matched;
}

std::optional<Regex::Match> Regex::firstMatch(std::string_view subject) const
{
    SubjectMatcher subjectMatcher = matcherFor(*m_impl->pattern, subject, m_pattern);
    UErrorCode status = U_ZERO_ERROR;
    const bool found = subjectMatcher.matcher->find(status) != 0;
    checkMatchStatus(status, m_pattern);
    if (!found) {
        return std::nullopt;
    }
    return currentMatch(*subjectMatcher.matcher, subject);
}

// Each match is copied out before the next find moves the matcher on. "\d+" on "7 and 42" gives
// offsets 0 and 6. If matching fails midway, the loop ends and the check throws, so a partial list
// is never returned.
std::vector<Regex::Match> Regex::allMatches(std::string_view subject) const
{
    SubjectMatcher subjectMatcher = matcherFor(*m_impl->pattern, subject, m_pattern);
    std::vector<Match> matches;
    UErrorCode status = U_ZERO_ERROR;
    // find() steps past empty matches by itself.
    while (subjectMatcher.matcher->find(status)) {
        matches.push_back(currentMatch(*subjectMatcher.matcher, subject));
    }
    checkMatchStatus(status, m_pattern);
    return matches;
}

namespace {

// Shared by both replacing methods, which pass in the ICU call to run. Errors in the template are
// sorted out first: "$3" with a pattern of one group throws code 2, while whatever else fails
// counts as a matching failure, code 3.
template <typename Replace>
std::string replaceWith(const std::string& patternText, std::string_view replacementTemplate,
                        Replace replace)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString result = replace(toUnicode(replacementTemplate), status);
    if (status == U_INDEX_OUTOFBOUNDS_ERROR || status == U_REGEX_INVALID_CAPTURE_GROUP_NAME ||
        status == U_REGEX_BAD_ESCAPE_SEQUENCE) {
        throw Error(errorDomain, invalidReplacementCode,
                    "The replacement \"" + std::string(replacementTemplate) +
                        "\" does not fit the regular expression \"" + patternText + "\" (" +
                        u_errorName(status) + ").");
    }
    checkMatchStatus(status, patternText);
    return toUtf8(result);
}

} // namespace

// "(\d+)" with "<$1>" turns "a1b22" into "a<1>b<22>"; a subject without a match comes back as it
// was.
std::string Regex::replaceAll(std::string_view subject, std::string_view replacementTemplate) const
{
    SubjectMatcher subjectMatcher = matcherFor(*m_impl->pattern, subject, m_pattern);
    return replaceWith(m_pattern, replacementTemplate,
                       [&](const icu::UnicodeString& replacement, UErrorCode& status) {
                           return subjectMatcher.matcher->replaceAll(replacement, status);
                       });
}

// The same call here gives "a<1>b22".
std::string Regex::replaceFirst(std::string_view subject,
                                std::string_view replacementTemplate) const
{
    SubjectMatcher subjectMatcher = matcherFor(*m_impl->pattern, subject, m_pattern);
    return replaceWith(m_pattern, replacementTemplate,
                       [&](const icu::UnicodeString& replacement, UErrorCode& status) {
                           return subjectMatcher.matcher->replaceFirst(replacement, status);
                       });
}

} // namespace orvane
