/*
 * Checks how the engine combines results: for each editable field in list order, generic rules run
 * first and then those registered for the form. A rule that echoes its input makes this order
 * visible, and other tests use the shared engine with the real rules. Further tests cover the
 * worst severity per field id, repeated ids, and validation from several threads that must match a
 * single-threaded run.
 */
#include "core/validation/FormValidationEngine.h"

#include "core/validation/FormRuleRegistry.h"
#include "core/validation/GenericValidationRules.h"
#include "support/FieldRecordBuilder.h"

#include <gtest/gtest.h>

#include <thread>

namespace orvane {
namespace {

using Severity = ValidationIssue::Severity;

// Members not set here keep the builder's defaults; tests change flags such as isRequired on the
// returned copy.
PDFFormField textField(std::string id, std::string displayName, std::string value)
{
    return test::fieldRecord(
        {.id = std::move(id), .displayName = std::move(displayName), .value = std::move(value)});
}

// Stands in for a form's own rule: reports every field it sees, naming the form.
class EchoRule final : public FormValidationRule {
  public:
    explicit EchoRule(std::string prefix) : m_prefix(std::move(prefix)) {}
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override
    {
        // The size of allFields goes into the message to show that a rule receives the whole list
        // along with its own field.
        return {ValidationIssue(field.id, Severity::info,
                                m_prefix + ": seen with " + std::to_string(allFields.size()))};
    }

  private:
    std::string m_prefix;
};

// Keeps list order but drops severity, so tests using it check only order, field and text.
std::vector<std::string> messages(const std::vector<ValidationIssue>& issues)
{
    std::vector<std::string> result;
    for (const auto& issue : issues) {
        result.push_back(issue.fieldID + " " + issue.message);
    }
    return result;
}

TEST(FormValidationEngine, ReadOnlyFieldsAreSkippedButStillSeenByOtherRules)
{
    // Empty and required, this field would be reported if it were checked itself.
    auto readOnly = textField("date", "Date", "");
    readOnly.isRequired = true;
    readOnly.isReadOnly = true;
    const std::vector<PDFFormField> fields = {textField("sig", "Signature", "Ada"), readOnly};

    const auto& engine = FormValidationEngine::shared();
    EXPECT_TRUE(engine.validateField(readOnly, fields, std::nullopt).empty());
    // The issue carries the id "date" but arises while the signature field is checked: that rule
    // looks through the full list, read-only fields included.
    EXPECT_EQ(messages(engine.validate(fields, std::nullopt)),
              (std::vector<std::string>{"date Date should be filled when signature is provided"}));
    EXPECT_TRUE(engine.validate({}, std::nullopt).empty());
}

TEST(FormValidationEngine, RunsGenericRulesThenTheFormsRulesFieldByField)
{
    // A default-constructed engine already has the generic rules, as their messages below show.
    FormValidationEngine engine;
    engine.registerFormRules(makeRuleList(EchoRule("1040 first"), EchoRule("1040 second")), "1040");
    // The value "1" satisfies the required check and fails the SSN check, so field a yields one
    // generic issue ahead of the form's two.
    auto ssn = textField("a", "SSN", "1");
    ssn.isRequired = true;
    const std::vector<PDFFormField> fields = {ssn, textField("b", "Total", "x")};

    EXPECT_EQ(messages(engine.validate(fields, "1040")), (std::vector<std::string>{
                                                             "a SSN must be 9 digits (xxx-xx-xxxx)",
                                                             "a 1040 first: seen with 2",
                                                             "a 1040 second: seen with 2",
                                                             "b This field expects a numeric value",
                                                             "b 1040 first: seen with 2",
                                                             "b 1040 second: seen with 2",
                                                         }));

    struct Case {
        std::string_view name;
        std::optional<std::string> formID;
    };
    // An id with no entry in the table is not an error; only the generic rules run. The id is not
    // trimmed, so " 1040" does not find "1040".
    for (const Case& c : std::vector<Case>{{"no form", std::nullopt},
                                           {"upper case", "W9"},
                                           {"padded", " 1040"},
                                           {"form without rules", "2290"}}) {
        SCOPED_TRACE(std::string(c.name));
        EXPECT_EQ(messages(engine.validate(fields, c.formID)),
                  (std::vector<std::string>{"a SSN must be 9 digits (xxx-xx-xxxx)",
                                            "b This field expects a numeric value"}));
    }

    // Registering an id again replaces its list. Had it been appended, the two earlier echo
    // messages would still appear.
    engine.registerFormRules(makeRuleList(EchoRule("replaced")), "1040");
    EXPECT_EQ(messages(engine.validateField(fields[1], fields, "1040")),
              (std::vector<std::string>{"b This field expects a numeric value",
                                        "b replaced: seen with 2"}));
}

TEST(FormValidationEngine, SharedEngineHoldsTheGenericRulesAndTheRegistry)
{
    const auto& engine = FormValidationEngine::shared();
    EXPECT_EQ(&engine, &FormValidationEngine::shared());
    ASSERT_EQ(engine.genericRules().size(), 9u);
    // The casts check the concrete types at both ends of the list, because rule order decides the
    // order of issues for a field.
    EXPECT_NE(dynamic_cast<const RequiredFieldRule*>(engine.genericRules().front().get()), nullptr);
    EXPECT_NE(dynamic_cast<const NumericFieldRule*>(engine.genericRules().back().get()), nullptr);
    for (const auto& registration : FormRuleRegistry::registrations()) {
        EXPECT_TRUE(engine.formRules().contains(registration.formID)) << registration.formID;
    }
}

TEST(FormValidationEngine, WorstSeverityPerField)
{
    // The warning for A comes before the error, so returning the first match would fail.
    const std::vector<ValidationIssue> issues = {
        ValidationIssue("A", Severity::warning, "w"),
        ValidationIssue("A", Severity::error, "e"),
        ValidationIssue("B", Severity::info, "i"),
    };
    struct Case {
        std::string_view fieldID;
        std::optional<Severity> expected;
    };
    // Ids are compared case-sensitively, and a field without issues gives nullopt, not the lowest
    // severity.
    for (const Case& c : std::vector<Case>{{"A", Severity::error},
                                           {"B", Severity::info},
                                           {"C", std::nullopt},
                                           {"a", std::nullopt}}) {
        SCOPED_TRACE(std::string(c.fieldID));
        EXPECT_EQ(FormValidationEngine::worstSeverity(c.fieldID, issues), c.expected);
    }
    EXPECT_EQ(FormValidationEngine::worstSeverity("A", {}), std::nullopt);
}

TEST(FormValidationEngine, RepeatedFieldIdsAreEachValidated)
{
    const std::vector<PDFFormField> fields = {textField("x", "Total", "abc"),
                                              textField("x", "Phone", "1")};
    const auto issues = FormValidationEngine::shared().validate(fields, std::nullopt);
    EXPECT_EQ(messages(issues),
              (std::vector<std::string>{"x This field expects a numeric value",
                                        "x Phone number should have 7-15 digits"}));
    // Issues carry only the id, so both fields named x share one result here.
    EXPECT_EQ(FormValidationEngine::worstSeverity("x", issues), Severity::warning);
}

TEST(FormValidationEngine, ValidatesFromSeveralThreadsAtOnce)
{
    std::vector<PDFFormField> fields;
    const std::vector<std::pair<std::string, std::string>> samples = {
        {"SSN", "123-45-678"}, {"EIN", "12-3456789"}, {"Date", "13/01/2020"},
        {"ZIP", "1234"},       {"Phone", "12"},       {"Total", "abc"},
        {"Signature", "Ada"},  {"Date", ""},          {"Name", "x"}};
    // The 9 samples and the step of 7 have no common factor, so the required flag reaches each
    // sample in turn. Index 7, for example, is the empty Date and is required. The pages run from
    // 0 to 5.
    for (int index = 0; index < 300; ++index) {
        const auto& [label, value] = samples[static_cast<std::size_t>(index) % samples.size()];
        auto field = textField("f" + std::to_string(index), label, value);
        field.pageIndex = index / 50;
        field.isRequired = index % 7 == 0;
        fields.push_back(field);
    }
    // Computed before the threads start, which also means the shared engine already exists when
    // they first ask for it.
    const auto expected = FormValidationEngine::shared().validate(fields, std::nullopt);
    // Guards against the comparisons below passing on empty lists.
    ASSERT_FALSE(expected.empty());

    // Sized up front because each thread keeps a reference to its own slot; growing the vector
    // would leave those dangling. Separate slots also make a lock unnecessary.
    std::vector<std::vector<ValidationIssue>> results(8);
    std::vector<std::thread> threads;
    for (auto& result : results) {
        threads.emplace_back([&fields, &result] {
            // Each round overwrites the slot, so the result compared below is that of the last
            // round.
            for (int round = 0; round < 5; ++round) {
                result = FormValidationEngine::shared().validate(fields, std::nullopt);
            }
        });
    }
    // The results may be read only after joining, and destroying a std::thread that is still
    // joinable would end the program.
    for (auto& thread : threads) {
        thread.join();
    }
    for (const auto& result : results) {
        EXPECT_EQ(result, expected);
    }
}

} // namespace
} // namespace orvane
