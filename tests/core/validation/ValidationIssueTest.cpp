/*
 * Pins down how validation findings are identified, compared and stored as JSON. An issue's id
 * joins the field id to a number derived from the message, so repeated findings collapse in a hash
 * set while different messages on one field stay apart. Severity travels as an integer from 0 to
 * 2, and reading is strict: a missing key or a severity of the wrong type or range throws the
 * project's Error. Guidance items share the same severity encoding and the same strictness.
 */
#include "core/validation/ValidationIssue.h"

#include "core/common/Error.h"
#include "core/validation/FormAssistantGuidanceItem.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace orvane {
namespace {

using Severity = ValidationIssue::Severity;

TEST(ValidationIssue, IdIsTheFieldIdAndAHashOfTheMessage)
{
    const ValidationIssue first("f1", Severity::error, "This field is required");
    const ValidationIssue same("f1", Severity::error, "This field is required");
    const ValidationIssue otherMessage("f1", Severity::error, "SSN must be 9 digits (xxx-xx-xxxx)");
    const ValidationIssue otherField("f2", Severity::error, "This field is required");

    EXPECT_EQ(first, same);
    EXPECT_EQ(first.id, same.id);
    EXPECT_NE(first.id, otherMessage.id);
    EXPECT_TRUE(first.id.starts_with("f1-"));
    // Skips the three characters of "f1-". The later comparison with otherField relies on "f2-"
    // being just as long.
    const auto number = first.id.substr(3);
    // An assertion that stops the test, because front() on an empty string is undefined.
    ASSERT_FALSE(number.empty());
    // The number may carry a minus sign, so one leading hyphen is dropped before the digits are
    // checked.
    const auto digits = number.front() == '-' ? number.substr(1) : number;
    EXPECT_FALSE(digits.empty());
    EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << first.id;
    EXPECT_EQ(otherField.id.substr(3), number);

    std::unordered_set<ValidationIssue> set{first, same, otherMessage};
    EXPECT_EQ(set.size(), 2u);
    // Equality uses every member, not the id alone.
    ValidationIssue warning = first;
    // The id is a stored member, so assigning a new severity leaves it unchanged and the two
    // issues differ in severity alone.
    warning.severity = Severity::warning;
    EXPECT_NE(warning, first);
}

TEST(ValidationIssue, SeveritiesAreOrderedAndWrittenAsIntegers)
{
    EXPECT_LT(Severity::info, Severity::warning);
    EXPECT_LT(Severity::warning, Severity::error);

    const ValidationIssue issue("f", Severity::warning, "Date should be MM/DD/YYYY");
    const Json json = issue;
    EXPECT_EQ(json.at("severity"), 1);
    EXPECT_EQ(json.get<ValidationIssue>(), issue);

    struct Case {
        std::string_view name;
        std::string json;
        // Empty when parsing must throw. A lenient integer conversion would turn both 1.5 and true
        // into 1, a valid warning, so those rows guard the type check as well as the range.
        std::optional<Severity> expected;
    };
    const std::vector<Case> cases = {
        {"info", "0", Severity::info},     {"warning", "1", Severity::warning},
        {"error", "2", Severity::error},   {"out of range", "3", std::nullopt},
        {"negative", "-1", std::nullopt},  {"name instead of number", "\"warning\"", std::nullopt},
        {"fraction", "1.5", std::nullopt}, {"boolean", "true", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        if (c.expected) {
            EXPECT_EQ(Json::parse(c.json).get<Severity>(), *c.expected);
        } else {
            EXPECT_THROW((void)Json::parse(c.json).get<Severity>(), Error);
        }
    }

    for (const std::string key : {"id", "fieldID", "severity", "message"}) {
        SCOPED_TRACE(key);
        // A fresh copy for each key, so exactly one is absent at a time.
        Json missing = json;
        missing.erase(key);
        EXPECT_THROW((void)missing.get<ValidationIssue>(), Error);
    }
}

TEST(FormAssistantGuidanceItem, RoundTripsWithItsSeverityAsAnInteger)
{
    const FormAssistantGuidanceItem item{"w9-tin", "Taxpayer ID", "Enter one number.",
                                         Severity::warning};
    const Json json = item;
    EXPECT_EQ(json.at("severity"), 1);
    EXPECT_EQ(json.get<FormAssistantGuidanceItem>(), item);
    Json missing = json;
    missing.erase("detail");
    EXPECT_THROW((void)missing.get<FormAssistantGuidanceItem>(), Error);
    Json badSeverity = json;
    // The value 5 is a proper integer but outside 0 to 2, which shows that the range check also
    // applies to a severity nested in an item.
    badSeverity["severity"] = 5;
    EXPECT_THROW((void)badSeverity.get<FormAssistantGuidanceItem>(), Error);
}

} // namespace
} // namespace orvane
