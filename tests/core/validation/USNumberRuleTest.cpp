// One number rule behind every list: the same value in the same box gets the same verdict from
// the generic list and from each form's own list, whatever white space or line breaks surround it.

#include "core/validation/USNumberRule.h"

#include "FormRuleTestSupport.h"
#include "core/common/Text.h"
#include "core/validation/F1040Rules.h"
#include "core/validation/F1099Rules.h"
#include "core/validation/FormValidationEngine.h"
#include "core/validation/GenericValidationRules.h"
#include "core/validation/I9Rules.h"
#include "core/validation/USGovernmentRules.h"
#include "core/validation/W4Rules.h"

#include <algorithm>
#include <optional>
#include <set>

namespace orvane {
namespace {

using namespace formrules;

// Ordered to match the names array in operator<<, which is indexed by the enumerator's integer
// value: required is 1 and prints "required". A new enumerator needs its name at the same
// position, or the lookup runs past the array.
enum class Verdict { none, required, format };

std::ostream& operator<<(std::ostream& out, Verdict verdict)
{
    constexpr const char* names[] = {"none", "required", "format"};
    return out << names[static_cast<int>(verdict)];
}

// What the engine says about the one box under a form's rules: a required or a format issue from
// any of the rules that read the number, or nothing.
Verdict verdictOn(const PDFFormField& box, const std::optional<std::string>& formID,
                  const std::set<std::string_view>& formatMessages,
                  const std::set<std::string_view>& requiredMessages)
{
    const FormValidationEngine& engine = FormValidationEngine::shared();
    // The box is the whole form here, so a rule that looks at neighbouring fields finds just this
    // one.
    const std::vector<PDFFormField> fields{box};
    Verdict verdict = Verdict::none;
    for (const ValidationIssue& issue : engine.validateField(box, fields, formID)) {
        if (formatMessages.contains(issue.message)) {
            // A format issue overwrites whatever was found before it, while a required issue is
            // taken only if nothing was found yet. The verdict therefore does not depend on the
            // order in which the rules report. Issues whose message is in neither set are ignored.
            verdict = Verdict::format;
        } else if (requiredMessages.contains(issue.message) && verdict == Verdict::none) {
            verdict = Verdict::required;
        }
    }
    return verdict;
}

struct NumberCase {
    std::string value;
    bool isNumber; // false: blank once trimmed of white space and line breaks
    // Consulted only when isNumber is true; the blank rows carry false here without meaning a
    // format error.
    bool reads;
};

// The no-break space stands in a literal of its own because a hex escape takes in every hex digit
// after it: \xA0 directly followed by 123 would be read as one oversized escape. The last row has
// its line break inside the value, where trimming the ends cannot remove it, so it must not read.
const std::vector<NumberCase> ssnCases = {
    {"", false, false},
    {" ", false, false},
    {"\t \t", false, false},
    {"\n", false, false},
    {" \r\n ", false, false},
    {"\xE2\x80\xA8", false, false}, // line separator
    {"123-45-6789", true, true},
    {"123456789", true, true},
    {" 123-45-6789\t", true, true},
    {"123-45-6789\n", true, true},
    {"\r\n123456789 \n", true, true},
    {"\xC2\xA0"
     "123-45-6789",
     true, true}, // no-break space
    {"12345678", true, false},
    {"123-45-678\n", true, false},
    {"123 45 6789", true, false},
    {"123-45-6789\nx", true, false},
};

TEST(USNumberRule, AnSSNReadsAlikeInEveryList)
{
    const auto box =
        field("ssn", "topmostSubform[0].Page1[0].f1_10[0]", "Your social security number");
    // The wording differs between lists, so a message from any of them counts as the same verdict.
    // A list whose message is left out would seem to say nothing about a bad number.
    const std::set<std::string_view> formatMessages = {
        SSNFormatRule::message, F1040SSNRule::formatMessage, W4Step1bSSNRule::formatMessage,
        I9Section1SSNRule::message};
    const std::set<std::string_view> requiredMessages = {F1040SSNRule::requiredMessage,
                                                         W4Step1bSSNRule::requiredMessage};
    // The lists that ask for the filer's SSN say so of a blank box; the others say nothing.
    const std::vector<std::pair<std::optional<std::string>, bool>> lists = {
        {std::nullopt, false}, {"w9", false}, {"1040", true}, {"w4", true}, {"i9", false}};
    // Sixteen values on five lists. For example, "\n" must give required on the 1040 and W-4 and
    // none elsewhere, while "123-45-678\n" is eight digits once trimmed and must give format on
    // all five.
    for (const NumberCase& c : ssnCases) {
        for (const auto& [formID, asksForIt] : lists) {
            SCOPED_TRACE(testing::Message()
                         << "value \"" << c.value << "\" on " << formID.value_or("any form"));
            const Verdict expected = !c.isNumber ? (asksForIt ? Verdict::required : Verdict::none)
                                     : c.reads   ? Verdict::none
                                                 : Verdict::format;
            EXPECT_EQ(verdictOn(withValue(box, c.value), formID, formatMessages, requiredMessages),
                      expected);
        }
    }
}

TEST(USNumberRule, AnEINAndATaxpayerIDReadAlike)
{
    struct Case {
        std::string value;
        // Means that no format issue is due, which is why the blank "\n" row is true as well.
        bool reads;
    };
    const std::vector<Case> cases = {
        {"12-3456789", true}, {"123456789", true},   {" 12-3456789\n", true},
        {"\n", true},         {"1-23456789", false}, {"12-345678\t", false},
    };
    const auto ein = field("ein", "f1_14", "Employer identification number");
    const auto tin = field("tin", "f2_1", "PAYER'S TIN");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "value \"" << c.value << "\"");
        // The EIN box is judged by the generic list and by the W-9 list. The required set is
        // empty, so these checks observe format issues alone.
        for (const std::optional<std::string>& formID :
             {std::optional<std::string>(), std::optional<std::string>("w9")}) {
            EXPECT_EQ(verdictOn(withValue(ein, c.value), formID, {EINFormatRule::message}, {}),
                      c.reads ? Verdict::none : Verdict::format);
        }
        // Blankness is tested before reads because the "\n" row has reads set to true: the EIN
        // lists say nothing of it, but the 1099 list asks for the payer's number.
        const bool blank = Text::isBlank(c.value);
        EXPECT_EQ(verdictOn(withValue(tin, c.value), "1099", {F1099TINRule::formatMessage},
                            {F1099TINRule::requiredMessage}),
                  blank     ? Verdict::required
                  : c.reads ? Verdict::none
                            : Verdict::format);
    }
}

// Calls the reader directly, with no box or form list between. Each SSN hyphen is optional by
// itself, so "123-456789" reads. A taxpayer ID may take the SSN or the EIN shape, but "1234-56789"
// fits neither. A routing number takes no hyphens, whereas an account number may hold one; three
// digits and eighteen digits are both refused as an account.
TEST(USNumberRule, EachKindReadsItsOwnShape)
{
    struct Case {
        USNumberKind kind;
        std::string value;
        bool reads;
    };
    const std::vector<Case> cases = {
        {USNumberKind::ssn, "123-456789", true},
        {USNumberKind::ssn, "12-3456789", false},
        {USNumberKind::ein, "12-3456789", true},
        {USNumberKind::ein, "123-45-6789", false},
        {USNumberKind::taxpayerID, "123-45-6789", true},
        {USNumberKind::taxpayerID, "12-3456789", true},
        {USNumberKind::taxpayerID, "1234-56789", false},
        {USNumberKind::routing, "123456789", true},
        {USNumberKind::routing, "123-456-789", false},
        {USNumberKind::account, "12-34", true},
        {USNumberKind::account, "123", false},
        {USNumberKind::account, "123456789012345678", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(USNumbers::reads(c.kind, c.value), c.reads);
    }
}

} // namespace
} // namespace orvane
