/*
 * Runs the whole validation engine on a few boxes and asks whether one given message is raised on
 * one given box. The cases cover boxes whose own label is useless or absent, so the party and
 * meaning must come from the field name or from the line printed nearby. The printed lines reach
 * the engine as field contexts keyed by field id.
 */
#include "FormRuleTestSupport.h"

#include "core/validation/F1040Rules.h"
#include "core/validation/GenericValidationRules.h"
#include "core/validation/W4Rules.h"

#include <algorithm>

namespace orvane {
namespace {

using namespace formrules;

// Hides the Case that the other rule tests take from the support header, because lookup of the
// bare name stops at the innermost namespace.
struct Case {
    std::string what;
    std::string formID;
    std::vector<PDFFormField> fields;
    std::map<std::string, std::string> printed; // field id to the line printed over it
    std::string fieldID;
    std::string message;
    bool expected;
};

// Validation judges a box by the same label and party as the profile fill: a tooltip of
// "undefined" over "Parent 1 Last Name" is a parent's box, and a box without a label of its own
// is known by the line printed over or beside it.
TEST(PartyAndLabelValidation, BoxesAreJudgedByTheirRealLabelAndParty)
{
    // The value has nine characters and so fits `maxLength`; the final X is what makes it wrong.
    // With an empty label, the printed line is what tells that the box holds an SSN.
    PDFFormField ssn = field("ssn", "topmostSubform[0].Page1[0].f1_04[0]", "", "12345678X");
    ssn.maxLength = 9;
    const std::vector<Case> cases{
        {"a parent's empty name",
         "ds11",
         {field("parent", "Parent 1 Last Name", "undefined")},
         {},
         "parent",
         "DS-11: Applicant name is required",
         false},
        {"a parent's empty place of birth",
         "ds11",
         {field("parentBirth", "Parent 1 Place of Birth", "undefined")},
         {},
         "parentBirth",
         "DS-11: Place of birth should be reviewed",
         false},
        {"the applicant's own empty name",
         "ds11",
         {field("applicant", "Applicant Last Name", "undefined")},
         {},
         "applicant",
         "DS-11: Applicant name is required",
         true},
        {"letters in an SSN box named by its printed line",
         "1040",
         {ssn},
         {{"ssn", "Your social security number"}},
         "ssn",
         std::string(SSNFormatRule::message),
         true},
        {"the married-filing-separately spouse's name of a single filer",
         "1040",
         {field("mfs", "topmostSubform[0].Page1[0].f1_18[0]", "Field 18")},
         {{"mfs", "If you checked the MFS box, enter the name of your spouse. If you checked the "
                  "HOH or QSS box, enter the child's name if the"}},
         "mfs",
         std::string(F1040NameRule::message),
         false},
        {"two filing statuses beside unlabelled boxes",
         "w4",
         {box("single", "topmostSubform[0].Page1[0].c1_1[0]", "", true),
          box("married", "topmostSubform[0].Page1[0].c1_1[1]", "", true)},
         {{"single", "Single"}, {"married", "Married"}},
         "single",
         std::string(W4Step1cFilingStatusRule::manyMessage),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FieldContexts contexts;
        for (const auto& [id, line] : c.printed) {
            // The key must equal the field's id, or the line would not belong to the box under
            // test.
            contexts[id] = {id, 0, line, {}, line};
        }
        const auto issues = FormValidationEngine().validate(c.fields, c.formID, contexts);
        // Looks for the message as a part of the issue's text on the expected box. Issues on other
        // boxes or with other texts are ignored, so a case need not list what else the engine
        // reports.
        const bool raised = std::any_of(issues.begin(), issues.end(), [&](const auto& issue) {
            return issue.fieldID == c.fieldID && issue.message.find(c.message) != std::string::npos;
        });
        EXPECT_EQ(raised, c.expected);
    }
}

} // namespace
} // namespace orvane
