#include "core/validation/W8BENRules.h"

#include "FormRuleTestSupport.h"

namespace orvane {
namespace {

using namespace formrules;

constexpr auto page1 = "topmostSubform[0].Page1[0].";

// The value defaults to empty because most cases here are about boxes left blank; text is the
// default kind for the same brevity.
PDFFormField line(std::string id, std::string leaf, std::string label, std::string value = "",
                  Kind kind = Kind::text())
{
    return field(std::move(id), std::string(page1) + leaf, std::move(label), std::move(value),
                 std::move(kind));
}

TEST(W8BENRules, Line1NeedsTheTrailingSpace)
{
    const Found required{"name", Severity::error, "W-8BEN Part I Line 1: Name is required"};
    runCases(makeRuleList(W8BENPart1Line1NameRule{}),
             {
                 {"line 1 label", {line("name", "f_1[0]", "Line 1 Name")}, {required}},
                 // The label ends with the display name; the field name follows after a space.
                 {"line 1 at the end of the display name",
                  {line("name", "f_1[0]", "Part I Line 1")},
                  {required}},
                 {"line 10 is not line 1",
                  {line("name", "f_15[0]", "Line 10 Special rates and conditions")},
                  {}},
                 {"name of individual",
                  {line("name", "f_1[0]", "Name of individual who is the beneficial owner")},
                  {required}},
                 {"filled", {line("name", "f_1[0]", "Line 1 Name", "Ada Lovelace")}, {}},
             });
}

TEST(W8BENRules, EmptyCitizenshipAndAddressLinesAreRequired)
{
    runCases(
        W8BENRules::all(),
        {
            {"empty country of citizenship",
             {line("country", "f_2[0]", "Line 2 Country of citizenship")},
             {{"country", Severity::error,
               "W-8BEN Part I Line 2: Country of citizenship is required"}}},
            {"empty permanent residence address",
             {line("address", "f_3[0]", "Line 3 Permanent residence address")},
             {{"address", Severity::error, "W-8BEN Part I Line 3: Address is required"}}},
            {"empty mailing address gets the line 3 error only",
             {line("mailing", "f_6[0]", "Line 4 Mailing address (if different)")},
             {{"mailing", Severity::error, "W-8BEN Part I Line 3: Address is required"}}},
            {"four characters",
             {line("mailing", "f_6[0]", "Line 4 Mailing address", " Rome ")},
             {{"mailing", Severity::warning, "W-8BEN Line 4: Mailing address appears incomplete"}}},
            {"five characters", {line("mailing", "f_6[0]", "Line 4 Mailing address", "Paris")}, {}},
        });
}

// The label of 6b mentions the FTIN as well, so the checkbox is itself treated as an FTIN field
// and shares in the findings.
std::vector<PDFFormField> lineSix(std::string ftin, std::string notRequired)
{
    return {
        line("ftin", "f_10[0]", "Line 6a Foreign tax identifying number", std::move(ftin)),
        line("6b", "c1_01[0]", "Line 6b Check if FTIN not legally required", std::move(notRequired),
             Kind::checkbox()),
    };
}

// Any one of three things settles the request: a number, the box with the exact value "Yes", or a
// written reason. Failing those, the warning goes on each matching field, which is why two
// findings are expected from lineSix. A form with the checkbox alone still warns, since an absent
// FTIN field counts as a missing number.
TEST(W8BENRules, Line6ForeignTIN)
{
    const std::string message = "W-8BEN Line 6: FTIN or reason for exemption should be provided";
    auto withReasonText = lineSix("", "Off");
    withReasonText.push_back(line("reason", "f_11[0]", "Reason", "Not issued in my country"));
    auto signatureWidget = lineSix("", "Off");
    // The widget's label contains "Foreign tax", so it would match by its words; its kind keeps it
    // out of the findings.
    signatureWidget.push_back(
        line("sig", "Sig[0]", "Foreign tax signature", "", Kind::signature()));
    runCases(
        makeRuleList(W8BENLine6FTINRule{}),
        {
            {"neither given: every FTIN field reports",
             lineSix("", "Off"),
             {{"ftin", Severity::warning, message}, {"6b", Severity::warning, message}}},
            {"FTIN given", lineSix("DE 123456789", "Off"), {}},
            {"not-required box selected", lineSix("", "Yes"), {}},
            {"lower-case yes is not selected",
             lineSix("", "yes"),
             {{"ftin", Severity::warning, message}, {"6b", Severity::warning, message}}},
            {"a written reason", withReasonText, {}},
            {"no FTIN field counts as missing",
             {line("6b", "c1_01[0]", "Line 6b FTIN not legally required", "Off", Kind::checkbox())},
             {{"6b", Severity::warning, message}}},
            {"a signature widget carries no request",
             signatureWidget,
             {{"ftin", Severity::warning, message}, {"6b", Severity::warning, message}}},
        });
}

// The match is on part of a word, so "signer" and even "Design" are taken for signature lines.
// Real signature widgets are left out by kind, even when their value is empty, and the request
// goes to typed lines alone.
TEST(W8BENRules, EmptySignatureLinesAskToSignAndDate)
{
    const std::string message = "W-8BEN Part III: Sign and date the form before submitting it.";
    runCases(
        makeRuleList(W8BENPart3SignatureRule{}),
        {
            {"empty typed signature",
             {line("sig", "f_20[0]", "Signature of beneficial owner")},
             {{"sig", Severity::warning, message}}},
            {"signer's name",
             {line("signer", "f_21[0]", "Print name of signer")},
             {{"signer", Severity::warning, message}}},
            {"a caption with design",
             {line("design", "f_22[0]", "Design reference")},
             {{"design", Severity::warning, message}}},
            {"signed", {line("sig", "f_20[0]", "Signature", "Ada Lovelace")}, {}},
            {"a signature widget", {line("sig", "Sig[0]", "Signature", "", Kind::signature())}, {}},
        });
}

TEST(W8BENRules, TreatyClaimAsksForTheRate)
{
    const auto treaty = [](std::string value) {
        return line("treaty", "f_13[0]", "Line 9 Treaty country", std::move(value));
    };
    // Takes the id as a parameter so that one form can hold two rate boxes and the findings can
    // tell them apart.
    const auto rate = [](std::string id, std::string value) {
        return line(std::move(id), "f_15[0]", "Line 10 Rate of withholding", std::move(value));
    };
    const auto income = [](std::string value) {
        return line("income", "f_16[0]", "Line 10 - Type of income", std::move(value));
    };
    const auto conditions = [](std::string value) {
        return line("conditions", "f_17[0]", "Line 10 - Additional conditions met for the rate",
                    std::move(value));
    };
    const auto continued = [](std::string value) {
        return line("continued", "f_18[0]", "Line 10 - Additional conditions (continued)",
                    std::move(value));
    };
    const std::string message = "W-8BEN: Rate of withholding should be specified with treaty claim";
    runCases(makeRuleList(W8BENTreatyLogicRule{}),
             {
                 {"treaty country with an empty rate",
                  {treaty("Germany"), rate("rate", "")},
                  {{"rate", Severity::warning, message}}},
                 {"every empty rate field",
                  {rate("rate1", ""), treaty("Germany"), rate("rate2", "15%")},
                  {{"rate1", Severity::warning, message}}},
                 {"rate given", {treaty("Germany"), rate("rate", "15")}, {}},
                 {"no treaty claim", {treaty(""), rate("rate", "")}, {}},
                 // The official form's other line 10 boxes, one of them "met for the rate".
                 {"a rate given is not asked for in the other line 10 boxes",
                  {treaty("Japan"), rate("rate", "0"), income("Royalties"), conditions(""),
                   continued("")},
                  {}},
                 {"only the rate box asks for the rate",
                  {treaty("France"), rate("rate", ""), income(""), conditions("")},
                  {{"rate", Severity::warning, message}}},
                 {"line 10 boxes without a rate label each ask for it",
                  {treaty("Germany"), line("a", "f_15[0]", "Line 10"),
                   line("b", "f_16[0]", "Line 10", "5")},
                  {{"a", Severity::warning, message}}},
             });
}

} // namespace
} // namespace orvane
