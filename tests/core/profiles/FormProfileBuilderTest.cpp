/*
 * Checks how filled form fields become drafts of profile values. A field is matched by its display
 * name, its value is trimmed, and identifiers split over several boxes are joined into one
 * sensitive value. The tests compare through a local Draft record, while the helper checks the
 * timestamps on the way.
 */
#include "core/profiles/FormProfileBuilder.h"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/documents/PDFFormField.h"

namespace orvane {
namespace {

using namespace std::chrono;

// Handed to the builder as the current time, so each draft's timestamp is known beforehand.
constexpr auto now = sys_days{2026y / June / 17} + 9h;

PDFFormField field(std::string id, std::string displayName, std::string value)
{
    PDFFormField made;
    // Has to come before the id is moved from in the next line.
    made.fieldName = "topmostSubform[0].Page1[0]." + id + "[0]";
    made.id = std::move(id);
    made.displayName = std::move(displayName);
    made.value = std::move(value);
    return made;
}

// Leaves out updatedAt, which drafts() compares with now itself, so expected lists stay short.
struct Draft {
    std::string id;
    std::string label;
    std::string value;
    bool isSensitive;
    bool operator==(const Draft&) const = default;
};

std::vector<Draft> drafts(const std::vector<PDFFormField>& fields)
{
    std::vector<Draft> result;
    for (const auto& draft : FormProfileBuilder::drafts(fields, now)) {
        EXPECT_EQ(draft.updatedAt, now);
        result.push_back(
            {draft.id, draft.label, draft.value.value_or("<none>"), draft.isSensitive});
    }
    return result;
}

// Five of the seven fields do not appear as such: the notes match nothing, the first name is
// blank, the Phone box is off, and "Town" and "City" share one id, where the later "Shelbyville"
// replaces "Springfield".
TEST(FormProfileBuilder, DraftsMatchedFilledFieldsSortedByLabel)
{
    PDFFormField checkedBox = field("c1", "Email", "Yes");
    checkedBox.kind = PDFFormField::Kind::checkbox();
    PDFFormField offBox = field("c2", "Phone", "Off");
    offBox.kind = PDFFormField::Kind::checkbox();
    const std::vector<PDFFormField> fields = {
        field("f1", "City", "Springfield"),
        field("f2", "Last name", "  Avery \n"),
        field("f3", "Notes for the clerk", "anything"),
        field("f4", "Town", "Shelbyville"),
        field("f5", "First name", "   "),
        checkedBox,
        offBox,
    };
    // Labels are the builder's own: "Last name" comes back as "Last Name", and the blanks and line
    // break around "Avery" are gone.
    EXPECT_EQ(drafts(fields), (std::vector<Draft>{
                                  {"city", "City", "Shelbyville", false},
                                  {"email", "Email", "Yes", false},
                                  {"last_name", "Last Name", "Avery", false},
                              }));
    EXPECT_TRUE(drafts({}).empty());
    // Input with no usable value at all gives an empty list, not drafts without values.
    EXPECT_TRUE(drafts({offBox, field("f5", "First name", "")}).empty());
}

TEST(FormProfileBuilder, JoinsSplitIdentifierBoxesInAnyOrder)
{
    // The boxes arrive out of order and "4-5" counts as 45: 123 + 45 + 6789 for the SSN, 12 +
    // 3456789 for the EIN, which happen to give the same digits.
    const std::vector<PDFFormField> boxes = {
        field("s3", "SSN last 4", "6789"),  field("s1", "SSN first 3", "123"),
        field("s2", "SSN middle 2", "4-5"), field("e2", "EIN last 7", "3456789"),
        field("e1", "EIN first 2", "12"),
    };
    EXPECT_EQ(drafts(boxes), (std::vector<Draft>{
                                 {"ein", "EIN", "123456789", true},
                                 {"ssn", "SSN", "123456789", true},
                             }));
}

// Boxes count only when every part has its full length; "678" is one digit short of the last four.
TEST(FormProfileBuilder, IncompleteBoxesGiveWayToAnUnsplitField)
{
    struct Case {
        const char* name;
        std::vector<PDFFormField> fields;
        std::vector<Draft> expected;
    };
    // An unsplit value keeps its hyphens, while joined boxes give bare digits. In the last case
    // "98" replaces "12" for the same part, so the result is 98 + 3456789 = 983456789.
    const Case cases[] = {
        {"short last box, no unsplit field",
         {field("s1", "SSN first 3", "123"), field("s2", "SSN middle 2", "45"),
          field("s3", "SSN last 4", "678")},
         {}},
        {"short last box keeps the unsplit field",
         {field("s1", "SSN first 3", "123"), field("s2", "SSN middle 2", "45"),
          field("s3", "SSN last 4", "678"), field("u", "Social security number", "987-65-4321")},
         {{"ssn", "SSN", "987-65-4321", true}}},
        {"complete boxes replace the unsplit field",
         {field("u", "Social security number", "987-65-4321"), field("s1", "SSN first 3", "123"),
          field("s2", "SSN middle 2", "45"), field("s3", "SSN last 4", "6789")},
         {{"ssn", "SSN", "123456789", true}}},
        {"lone ein box", {field("e2", "EIN last 7", "3456789")}, {}},
        {"later box of the same part wins",
         {field("e1", "EIN first 2", "12"), field("e1b", "EIN first 2 (copy)", "98"),
          field("e2", "EIN last 7", "3456789")},
         {{"ein", "EIN", "983456789", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(drafts(c.fields), c.expected);
    }
}

} // namespace
} // namespace orvane
