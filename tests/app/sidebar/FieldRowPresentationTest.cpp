/*
 * Checks how a single form field and its validation issues become the symbols, texts and tints of
 * one sidebar row. Each test builds a plain field with the helper below, hands it to
 * FieldRowPresentation::make together with a list of issues, and compares parts of the returned
 * row. No widgets or store are involved, so a failure here points at the mapping itself. The first
 * two tests run through tables of cases, and the last two change one field or row step by step.
 */
#include "app/sidebar/FieldRowPresentation.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvane::app {
namespace {

// The id and names are fixed, so a case differs only in kind and value. Whatever is not set here,
// such as the page and the semantic members, keeps its default, and later tests rely on that.
PDFFormField field(PDFFormField::Kind kind, std::string value = {})
{
    PDFFormField field;
    field.id = "0_f_72_700";
    field.fieldName = "f";
    field.displayName = "Field";
    field.kind = std::move(kind);
    field.value = std::move(value);
    return field;
}

// The box and the radio button are drawn as on only for the exact text "Yes". "On" and "yes" both
// give the empty square, so the comparison neither folds case nor accepts other on-names.
TEST(FieldRowPresentation, KindSymbolFollowsKindAndExactOnValue)
{
    struct Case {
        std::string_view name;
        PDFFormField::Kind kind;
        std::string value;
        QString symbol;
    };
    const std::vector<Case> cases{
        {"text", PDFFormField::Kind::text(), "", "keyboard"},
        {"checked box", PDFFormField::Kind::checkbox(), "Yes", "checkmark.square.fill"},
        {"box with On", PDFFormField::Kind::checkbox(), "On", "square"},
        {"box with lower-case yes", PDFFormField::Kind::checkbox(), "yes", "square"},
        {"selected radio", PDFFormField::Kind::radio("g"), "Yes", "largecircle.fill.circle"},
        {"radio off", PDFFormField::Kind::radio("g"), "Off", "circle"},
        {"choice", PDFFormField::Kind::choice({"a"}), "", "list.bullet"},
        {"signature", PDFFormField::Kind::signature(), "", "signature"},
        {"button", PDFFormField::Kind::button(), "", "questionmark.square"},
        {"unknown", PDFFormField::Kind::unknown(), "", "questionmark.square"},
    };
    for (const auto& c : cases) {
        // Names the table row in a failure message, since all cases share the same expectation
        // line.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FieldRowPresentation::make(field(c.kind, c.value), {}).iconSymbol, c.symbol);
    }
}

// A blank value and the exact text "Off" both read as "Empty". Blanks are trimmed only to decide
// whether a value is blank: " Off " stays a value and is shown with its blanks.
TEST(FieldRowPresentation, ValueLineCountsOnlyExactOffAndBlankAsEmpty)
{
    struct Case {
        std::string_view name;
        PDFFormField::Kind kind;
        std::string value;
        bool hasValue;
        QString text;
    };
    const std::vector<Case> cases{
        {"checked box", PDFFormField::Kind::checkbox(), "Yes", true, "Yes"},
        {"unchecked box", PDFFormField::Kind::checkbox(), "Off", false, "Empty"},
        {"three spaces", PDFFormField::Kind::text(), "   ", false, "Empty"},
        {"padded Off is a value", PDFFormField::Kind::text(), " Off ", true, " Off "},
        {"empty", PDFFormField::Kind::text(), "", false, "Empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto row = FieldRowPresentation::make(field(c.kind, c.value), {});
        EXPECT_EQ(row.hasValue, c.hasValue);
        EXPECT_EQ(row.valueLine.text, c.text);
        // Tint and symbol follow from hasValue alone, so the table does not list them.
        EXPECT_EQ(row.valueLine.tint, c.hasValue ? SidebarTint::primary : SidebarTint::secondary);
        EXPECT_EQ(row.valueLine.symbol, c.hasValue ? "checkmark.circle.fill" : "");
    }
}

TEST(FieldRowPresentation, BadgesShowWorstSeverityAndFirstTwoIssues)
{
    const auto f = field(PDFFormField::Kind::text());
    using Severity = ValidationIssue::Severity;

    auto row = FieldRowPresentation::make(f, {});
    EXPECT_FALSE(row.severityBadge);
    EXPECT_TRUE(row.issueLines.empty());
    // The helper sets no page, so this is the text for the default page.
    EXPECT_EQ(row.pageText, "Page 1");

    // The third issue is an error and still has to drop out: the lines follow the order of the
    // list, not the severity. Only the badge looks for the worst one.
    const std::vector<ValidationIssue> three{
        ValidationIssue(f.id, Severity::error, "First."),
        ValidationIssue(f.id, Severity::warning, "Second."),
        ValidationIssue(f.id, Severity::error, "Third."),
    };
    row = FieldRowPresentation::make(f, three);
    EXPECT_EQ(row.severityBadge,
              (SidebarText{{}, SidebarTint::red, QStringLiteral("xmark.circle.fill")}));
    ASSERT_EQ(row.issueLines.size(), 2u);
    EXPECT_EQ(row.issueLines[0], (SidebarText{"First.", SidebarTint::red}));
    EXPECT_EQ(row.issueLines[1], (SidebarText{"Second.", SidebarTint::orange}));

    // An info issue looks like a warning here, with the orange tint and the triangle, so it has no
    // style of its own.
    const std::vector<ValidationIssue> info{ValidationIssue(f.id, Severity::info, "Note.")};
    row = FieldRowPresentation::make(f, info);
    EXPECT_EQ(
        row.severityBadge,
        (SidebarText{{}, SidebarTint::orange, QStringLiteral("exclamationmark.triangle.fill")}));
    EXPECT_EQ(row.issueLines.front().tint, SidebarTint::orange);
}

// The same field is changed step by step, and the profile field id stays set once given. The later
// badges therefore show that a curated kind wins over it.
TEST(FieldRowPresentation, SemanticBadgePrefersTheCuratedKind)
{
    auto f = field(PDFFormField::Kind::text());
    EXPECT_FALSE(FieldRowPresentation::make(f, {}).semanticBadge);

    f.semanticProfileFieldID = "first_name";
    EXPECT_EQ(FieldRowPresentation::make(f, {}).semanticBadge,
              (SidebarText{"PROFILE", SidebarTint::blue}));

    f.semanticKind = CuratedFormSemanticKind::amount;
    EXPECT_EQ(FieldRowPresentation::make(f, {}).semanticBadge,
              (SidebarText{"AMOUNT", SidebarTint::secondary}));

    f.semanticKind = CuratedFormSemanticKind::lineItem;
    EXPECT_EQ(FieldRowPresentation::make(f, {}).semanticBadge->text, "LINEITEM");

    // The text equals that of the badge made from the profile field id, but the tint is secondary
    // instead of blue. Only the tint tells the two sources apart.
    f.semanticKind = CuratedFormSemanticKind::profile;
    EXPECT_EQ(FieldRowPresentation::make(f, {}).semanticBadge,
              (SidebarText{"PROFILE", SidebarTint::secondary}));
}

} // namespace
} // namespace orvane::app
