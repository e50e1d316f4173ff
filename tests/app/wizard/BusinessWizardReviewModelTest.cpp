/*
 * Checks the review step, which binds template fields to table columns: which column a field ends
 * up with, what the status lines say about it, and what is saved for later use. Tests usually open
 * a template, put a table into the session and then set mappings, through the model or by writing
 * to the session directly. They read the outcome back from the session, its draft, the mappings
 * reported to the host and the model's derived answers. Those answers follow the mapping as it is
 * at the moment of the call, so several tests change one column and ask again.
 */
#include "app/wizard/BusinessWizardReviewModel.h"
#include "app/wizard/BusinessWizardDataStepModel.h"
#include "core/batch/BatchMappingTemplateStore.h"
#include "core/business/BusinessPackageArchive.h"
#include "core/common/FileIO.h"

#include "WizardFixture.h"
#include "support/FieldRecordBuilder.h"

#include <gtest/gtest.h>

namespace orvane::app {
namespace {

using test::textField;
using test::WizardFixture;

// The id doubles as the field name, while the display name becomes "Field " plus the id. That
// differs from the labels the tests give the template's fields, so an expected text shows whether
// a name came from the mapping or from the field.
BatchFieldMapping mapped(std::string id, std::string column, double score)
{
    return {id, id, "Field " + id, std::move(column), score, {}};
}

TEST(BusinessWizardReviewModel, ReviewListHasOneEntryPerMappableFieldInTemplateOrder)
{
    struct Case {
        std::string_view name;
        std::vector<BatchFieldMapping> list;
        std::vector<std::string> columns; // per definition: a, b, c
    };
    // The limit is inclusive: a score of 0.8 keeps its column, 0.79 leaves the field in the list
    // with an empty one. The columns are listed in template order, so "c" comes last even where it
    // was given first.
    const std::vector<Case> cases = {
        {"nothing given", {}, {"", "", ""}},
        {"0.8 keeps its column, 0.79 loses it",
         {mapped("c", "C", 0.8), mapped("a", "A", 0.79)},
         {"", "", "C"}},
        {"a field named twice keeps the first",
         {mapped("b", "B1", 1.0), mapped("b", "B2", 1.0)},
         {"", "B1", ""}},
        {"unknown and read-only fields are dropped",
         {mapped("zz", "Z", 1.0), mapped("locked", "L", 1.0), mapped("a", "A", 1.0)},
         {"A", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WizardFixture f;
        // Four fields are opened but three entries are expected, since the read-only "locked" can
        // take no column. It stands between "a" and "b" to show that skipping it does not disturb
        // the order.
        f.openPdf({textField("a", "a", "A"), textField("locked", "locked", "Locked", true, true),
                   textField("b", "b", "B"), textField("c", "c", "C")});
        f.frame->review().setReviewMappings(c.list);
        std::vector<std::string> columns;
        for (const auto& m : f.session.mappings) {
            columns.push_back(m.sourceColumn);
        }
        EXPECT_EQ(columns, c.columns);
        EXPECT_EQ(f.session.mappings[0].fieldID, "a");
        // One call has to keep three places in step: the session's mappings, the draft's copy and
        // the last list reported to the host.
        EXPECT_EQ(f.session.draft.mappings, f.session.mappings);
        EXPECT_EQ(f.reportedMappings.back(), f.session.mappings);
    }
}

TEST(BusinessWizardReviewModel, AttentionRequiredNamesAndDuplicateColumns)
{
    WizardFixture f;
    f.openPdf({textField("a", "a", "Zip", true), textField("b", "b", "Age", true),
               textField("c", "c", "Email"), textField("d", "d", "Mail"),
               textField("e", "e", "Alt mail"), textField("ro", "ro", "Locked", true, true)});
    f.session.table = std::make_shared<const BatchDataTable>(test::tableOf({"Email", "email"}, 1));
    // Written straight into the session, because setReviewMappings would clear the column of "d",
    // whose score of 0.5 is below the limit. The second argument of the readiness line and the
    // attention count both rely on these raw entries.
    f.session.mappings = {mapped("a", "", 0), mapped("b", "", 0), mapped("c", "Email", 1.0),
                          mapped("d", "Email", 0.5), mapped("e", "email", 1.0)};
    f.session.mappings[0].displayName = "Zip";
    f.session.mappings[1].displayName = "Age";
    const auto& review = f.frame->review();
    // Names come back sorted, "Age" before "Zip", although the template has them the other way
    // round. "Locked" is required as well but read-only, so it is not missing and not among the
    // required ids.
    EXPECT_EQ(review.missingRequiredMappingNames(), (std::vector<std::string>{"Age", "Zip"}));
    // "Email" feeds both "c" and "d" and is listed once; "email", a header of its own in this
    // table, gets no entry.
    EXPECT_EQ(review.duplicateSourceColumns(), std::vector<std::string>{"Email"});
    EXPECT_EQ(review.reviewAttention().size(), 3u);
    EXPECT_EQ(review.requiredMappingIDs(), (std::set<std::string>{"a", "b"}));
    EXPECT_EQ(review.activeFieldCount(), 6) << "read-only fields count here";
    EXPECT_FALSE(review.isGenerateReviewReady());
    const auto line = review.mappingReadiness();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->identifier, "business-auto-map-attention");
    EXPECT_EQ(line->text.arguments, (std::vector<std::string>{"3", "3"}));
}

// A W-9-like template: SSN boxes of 3, 2 and 4 digits, EIN boxes of 2 and 7, and a name.
std::vector<PDFFormField> identifierTemplate()
{
    // Boxes of one number share the same semantic profile id, "ssn" or "ein", and differ in their
    // maximum length. The lengths of a group add up to nine digits: 3 + 2 + 4 and 2 + 7.
    const auto box = [](std::string id, std::string label, std::string identifier,
                        std::optional<std::int64_t> maxLength, bool required = false) {
        auto field = orvane::test::fieldRecord({.id = id,
                                                .fieldName = id,
                                                .displayName = std::move(label),
                                                .isRequired = required,
                                                .semanticProfileFieldID = std::move(identifier)});
        field.maxLength = maxLength;
        return field;
    };
    // Of the six fields "ssn2" alone is required. It gets no column of its own in the test below,
    // so a required box that is merely fed by its neighbour is covered too.
    return {textField("name", "name", "Name"),
            box("ssn1", "SSN first 3 digits", "ssn", 3),
            box("ssn2", "SSN middle 2 digits", "ssn", 2, true),
            box("ssn3", "SSN last 4 digits", "ssn", 4),
            box("ein1", "EIN first 2 digits", "ein", 2),
            box("ein2", "EIN last 7 digits", "ein", 7)};
}

TEST(BusinessWizardReviewModel, OneIdentifierColumnFeedsEveryBoxOfItsSplit)
{
    WizardFixture f;
    f.session.draft.task = BusinessWizardTask::generate;
    f.openPdf(identifierTemplate());
    f.session.table =
        std::make_shared<const BatchDataTable>(test::tableOf({"Name", "SSN", "EIN"}, 1));
    auto& review = f.frame->review();
    // Just the first SSN box is given the column; its two neighbours are expected to be fed from
    // it. The EIN column exists in the table but is chosen nowhere yet, so both EIN boxes stay
    // unfilled.
    review.setReviewMappings({mapped("name", "Name", 1.0), mapped("ssn1", "SSN", 1.0)});
    // The map leads from a fed box to the column that feeds it. "ssn1" is not in it, because it
    // has the column through its own mapping.
    EXPECT_EQ(review.splitFedColumns(),
              (std::map<std::string, std::string>{{"ssn2", "SSN"}, {"ssn3", "SSN"}}));
    EXPECT_TRUE(review.missingRequiredMappingNames().empty()) << "the required box is fed";
    EXPECT_TRUE(review.reviewAttention().empty());
    EXPECT_EQ(review.unfilledFieldIDs(), (std::set<std::string>{"ein1", "ein2"}));
    const auto feeds = review.splitFeeds();
    ASSERT_EQ(feeds.size(), 1u);
    EXPECT_EQ(feeds[0].column, "SSN");
    // The first name is the one in the given mapping, "Field ssn1". The other two boxes had no
    // mapping in the call, so they carry the labels of the template's fields.
    EXPECT_EQ(feeds[0].displayNames,
              (std::vector<std::string>{"Field ssn1", "SSN middle 2 digits", "SSN last 4 digits"}));
    // One row, four filled fields and six fields in total. The four are the name and the three SSN
    // boxes, so fed boxes count as filled.
    EXPECT_EQ(review.readyLine().arguments, (std::vector<std::string>{"1", "4", "6"}));

    // The same column on every box of the split is one use of it; on another field it is two.
    review.setMappingSelection("ssn2", "SSN");
    review.setMappingSelection("ssn3", "SSN");
    EXPECT_TRUE(review.duplicateSourceColumns().empty());
    // "ein1" belongs to another number than the SSN boxes, so here the column has a second use and
    // is reported, once, however many boxes share it.
    review.setMappingSelection("ein1", "SSN");
    EXPECT_EQ(review.duplicateSourceColumns(), std::vector<std::string>{"SSN"});
    // Giving "ein1" its own column clears the duplicate and also starts a new split: "ein2" is now
    // fed from "EIN". The SSN boxes are gone from the map, since all three have columns of their
    // own by now.
    review.setMappingSelection("ein1", "EIN");
    EXPECT_TRUE(review.duplicateSourceColumns().empty());
    EXPECT_EQ(review.splitFedColumns(), (std::map<std::string, std::string>{{"ein2", "EIN"}}));

    // Boxes with columns of their own feed nothing.
    review.setMappingSelection("ssn2", "Name");
    EXPECT_EQ(review.splitFedColumns(), (std::map<std::string, std::string>{{"ein2", "EIN"}}));
}

// Before Generate the review names every column the mapping leaves unread: "Mapping is ready"
// never hides a column the user provided.
TEST(BusinessWizardReviewModel, TheReviewNamesEveryColumnThatFillsNothing)
{
    WizardFixture f;
    f.openPdf({textField("a", "a", "Name"), textField("b", "b", "dd.mm.yyyy")});
    f.session.table = std::make_shared<const BatchDataTable>(
        test::tableOf({"Name", "Date Of Birth", "Column 3"}, 1));
    f.frame->review().setReviewMappings({mapped("a", "Name", 1.0)});
    // No field reads "Column 3" either, yet it is not listed. Just "Date Of Birth" is reported as
    // left over.
    EXPECT_EQ(f.frame->review().unusedColumns(), std::vector<std::string>{"Date Of Birth"});
    auto line = f.frame->review().mappingReadiness();
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->needsAttention);
    EXPECT_EQ(line->identifier, "business-unused-columns");
    EXPECT_EQ(line->text.arguments, (std::vector<std::string>{"1", "Date Of Birth"}));
    // The Review step, where Generate is, says the same.
    const auto reviewLine = f.frame->review().unusedColumnsLine();
    ASSERT_TRUE(reviewLine);
    // The line is kept as an English pattern and separate arguments, so the test compares the two
    // parts and not a finished sentence.
    EXPECT_EQ(reviewLine->english, "These columns fill nothing: %@.");
    EXPECT_EQ(reviewLine->arguments, std::vector<std::string>{"Date Of Birth"});

    f.frame->review().setReviewMappings(
        {mapped("a", "Name", 1.0), mapped("b", "Date Of Birth", 1.0)});
    EXPECT_TRUE(f.frame->review().unusedColumns().empty());
    // With nothing left over there is no line at all, rather than a line with an empty list.
    EXPECT_FALSE(f.frame->review().unusedColumnsLine());
    line = f.frame->review().mappingReadiness();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->identifier, "business-auto-map-ready");
}

// An uncurated W-9 names eight boxes "Field 1": the review names each by the label printed
// beside it, and a text column offered for a check box is told apart from one it can take.
TEST(BusinessWizardReviewModel, GenericNamesGiveWayToPrintedLabelsAndTextColumnsForBoxesSaySo)
{
    WizardFixture f;
    // The one check box of the template. Its id "c0" is used below to ask whether a column's
    // values suit a button.
    auto individual = orvane::test::fieldRecord({.id = "c0",
                                                 .fieldName = "c1_1[0]",
                                                 .displayName = "Field 1",
                                                 .kind = PDFFormField::Kind::checkbox()});
    BusinessWizardInputs in;
    in.document = WizardFixture::pdfStandIn();
    in.fields = {textField("n", "f1_01[0]", "Field 1", true), individual,
                 textField("x", "f1_05[0]", "Field 5", true), textField("t", "f1_1[0]", "Field 1")};
    in.templateURL = f.folder / "w9.pdf";
    // Labels are looked up by field id. "x" has none on purpose, and the one for "t" starts in the
    // middle of a sentence; both fields must fall back to their own names.
    in.printedLabels = {{"n", "1 Name of entity/individual."},
                        {"c0", "Individual/sole proprietor:"},
                        {"t", "following seven boxes."}};
    f.frame->setInputs(std::move(in));
    BatchDataTable table = test::tableOf({"Name", "Individual"}, 2);
    table.rows[0] = BatchDataRow{{"Name", "Ana"}, {"Individual", "Yes"}};
    // The empty cell is deliberate: "Individual" holds "Yes" and nothing else, and a blank must
    // not turn it into a text column.
    table.rows[1] = BatchDataRow{{"Name", "Bo"}, {"Individual", ""}};
    f.session.table = std::make_shared<const BatchDataTable>(table);
    // An empty list still creates one entry without a column for each field that can be mapped,
    // which is what makes the required "n" and "x" show up as missing below.
    f.frame->review().setReviewMappings({});
    const auto& review = f.frame->review();
    EXPECT_EQ(review.shownFieldName("n"), "1 Name of entity/individual.");
    // The colon at the end of the printed label is dropped, while the full stop in the label of
    // "n" above is kept.
    EXPECT_EQ(review.shownFieldName("c0"), "Individual/sole proprietor");
    // No label printed beside it: the field's own name, never the generic one.
    EXPECT_EQ(review.shownFieldName("x"), "f1_05[0]");
    // The tail of another line's instruction is no label.
    EXPECT_EQ(review.shownFieldName("t"), "f1_1[0]");
    // The footer's list of required fields names them the same way.
    EXPECT_EQ(review.missingRequiredMappingNames(),
              (std::vector<std::string>{"1 Name of entity/individual.", "f1_05[0]"}));
    // "Ana" and "Bo" are no answers for a check box, so "Name" is flagged for "c0". The same
    // column on the text field "n" is fine, because the question concerns buttons alone.
    EXPECT_TRUE(review.isTextColumnForButton("c0", "Name"));
    EXPECT_FALSE(review.isTextColumnForButton("c0", "Individual"));
    EXPECT_FALSE(review.isTextColumnForButton("n", "Name"));
}

// Neither field is required, so no name is missing and no column is used twice. The line must
// still ask for attention, since a run with this mapping would fill nothing.
TEST(BusinessWizardReviewModel, NothingMappedIsNeverReadyForValidation)
{
    WizardFixture f;
    f.session.draft.task = BusinessWizardTask::generate;
    f.openPdf({textField("a", "a", "A"), textField("b", "b", "B")});
    f.session.table = std::make_shared<const BatchDataTable>(test::tableOf({"Other"}, 1));
    f.frame->review().setReviewMappings({});
    const auto line = f.frame->review().mappingReadiness();
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->needsAttention);
    EXPECT_EQ(line->identifier, "business-auto-map-attention");
    EXPECT_EQ(line->text.english, "Choose at least one field to fill from this table.");
}

// The automatic mapping's outcome line says "ready" only while nothing blocks the mapping as it
// is now: not for a mapping of nothing, and not after a required field lost its column.
TEST(BusinessWizardReviewModel, TheAutomaticMappingsLineCountsTheMappingAsItIsNow)
{
    struct Case {
        std::string_view name;
        std::vector<std::string> columns;
        // A column chosen by hand after the automatic mapping, for the required field "name".
        std::optional<std::string> nameColumnAfter;
        std::optional<std::string> line;
    };
    // The middle value has three meanings: no value leaves the automatic mapping alone, a column
    // name picks that column for "name", and an empty string takes its column away. The last two
    // cases start from the opposite state, so they show that the line follows the later choice.
    const std::vector<Case> cases = {
        {"all mapped", {"Name", "Email"}, std::nullopt, "Automatic mapping is ready."},
        {"nothing mapped", {"Other"}, std::nullopt, "Automatic mapping found 1 fields to review."},
        {"required field left without a column",
         {"Email"},
         std::nullopt,
         "Automatic mapping found 1 fields to review."},
        {"its column chosen afterwards",
         {"Email", "Given"},
         "Given",
         "Automatic mapping is ready."},
        {"its column taken away afterwards",
         {"Name", "Email"},
         "",
         "Automatic mapping found 1 fields to review."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WizardFixture f;
        f.session.draft.task = BusinessWizardTask::generate;
        f.openPdf({textField("name", "name", "Name", true), textField("mail", "mail", "Email")});
        const auto table = test::tableOf(c.columns, 1);
        f.session.table = std::make_shared<const BatchDataTable>(table);
        auto& review = f.frame->review();
        // This stores a message in the session. The line compared below is worked out from that
        // message and the current mapping, so it can differ from the stored text once a column was
        // changed by hand.
        review.applyAutomaticMappings(table);
        ASSERT_TRUE(f.session.mappingTemplateMessage);
        if (c.nameColumnAfter) {
            review.setMappingSelection("name", *c.nameColumnAfter);
        }
        EXPECT_EQ(review.mappingTemplateLine(), c.line);
    }
    // Nothing mapped and nothing required: nothing is ready, and the review's own line asks for a
    // field.
    WizardFixture f;
    // Unlike the "nothing mapped" case above, this template has no required field. There is no
    // missing field to count, so the stored message says "ready" while the line shown is left out
    // altogether.
    f.session.draft.task = BusinessWizardTask::generate;
    f.openPdf({textField("mail", "mail", "Email")});
    const auto table = test::tableOf({"Other"}, 1);
    f.session.table = std::make_shared<const BatchDataTable>(table);
    f.frame->review().applyAutomaticMappings(table);
    EXPECT_EQ(f.session.mappingTemplateMessage, "Automatic mapping is ready.");
    EXPECT_EQ(f.frame->review().mappingTemplateLine(), std::nullopt);
    // Any other message is shown as it is.
    f.session.mappingTemplateMessage = "No saved mapping matches this template.";
    EXPECT_EQ(f.frame->review().mappingTemplateLine(), f.session.mappingTemplateMessage);
}

TEST(BusinessWizardReviewModel, AColumnChoiceSetsTheScoreAndReports)
{
    WizardFixture f;
    f.openPdf({textField("a", "a", "A"), textField("b", "b", "B")});
    f.session.table = std::make_shared<const BatchDataTable>(test::tableOf({"A", "B"}, 1));
    f.frame->review().setReviewMappings({mapped("a", "A", 0.9)});
    // A column chosen by hand gets the full score of 1.0, and taking it away sets the score to
    // 0.0. The draft's selected fields follow along: they are the ids that have a column at that
    // moment.
    f.frame->review().setMappingSelection("b", "B");
    EXPECT_EQ(f.session.mappings[1].score, 1.0);
    EXPECT_EQ(f.session.draft.selectedFieldIDs, (std::set<std::string>{"a", "b"}));
    f.frame->review().setMappingSelection("a", "");
    EXPECT_EQ(f.session.mappings[0].score, 0.0);
    EXPECT_EQ(f.session.draft.selectedFieldIDs, std::set<std::string>{"b"});
    EXPECT_EQ(f.reportedMappings.back(), f.session.mappings);
    // An id outside the template is ignored: it neither adds an entry nor raises an error.
    f.frame->review().setMappingSelection("unknown", "A");
    EXPECT_EQ(f.session.mappings.size(), 2u);
}

TEST(BusinessWizardReviewModel, EveryMappingChangeStartsADryRun)
{
    WizardFixture f;
    int dryRuns = 0;
    // Set before the PDF is opened, so a dry run started by opening would be counted too. The
    // total of 2 therefore stands for the two mapping calls alone.
    f.frame->laterSteps.refreshValidation = [&dryRuns] { ++dryRuns; };
    f.openPdf({textField("a", "a", "A")});
    f.session.table = std::make_shared<const BatchDataTable>(test::tableOf({"A"}, 1));
    f.frame->review().setReviewMappings({mapped("a", "A", 1.0)});
    // Chooses the column the field already has. It starts a dry run all the same, so the count
    // does not depend on a real change.
    f.frame->review().setMappingSelection("a", "A");
    EXPECT_EQ(dryRuns, 2);
    f.frame->review().saveCurrentMapping();
    f.frame->review().setLargeBatchConfirmed(true);
    EXPECT_EQ(dryRuns, 2) << "saving and confirming start none";
}

TEST(BusinessWizardReviewModel, CorrectionAlertListsSixAndCountsTheRest)
{
    WizardFixture f;
    PendingMappingCorrection pending;
    for (int i = 1; i <= 7; ++i) {
        pending.corrections.push_back({"f" + std::to_string(i),
                                       "f1_" + std::to_string(i) + "[0]",
                                       "Field " + std::to_string(i),
                                       "col" + std::to_string(i),
                                       0.9,
                                       {}});
    }
    // Generic names give way to the printed label, or else to the field's own name.
    BusinessWizardInputs in;
    in.document = WizardFixture::pdfStandIn();
    // Just "f2" has a printed label, shown without its colon. The other fields are called "Field
    // 1", "Field 3" and so on, which is too generic, so their own names such as "f1_3[0]" are
    // shown.
    in.printedLabels = {{"f2", "2 Business name:"}};
    f.frame->setInputs(std::move(in));
    f.view().pendingMappingCorrection = pending;
    const auto message = f.frame->review().pendingMappingCorrectionMessage();
    EXPECT_EQ(message.arguments.at(0), "col1 -> f1_1[0]\ncol2 -> 2 Business name\n"
                                       "col3 -> f1_3[0]\ncol4 -> f1_4[0]\ncol5 -> f1_5[0]\n"
                                       "col6 -> f1_6[0]");
    EXPECT_EQ(message.arguments.at(1), "\n...and 1 more.");
    // Without a waiting correction the model returns a default text instead of failing, so it can
    // be asked at any time.
    f.view().pendingMappingCorrection.reset();
    EXPECT_EQ(f.frame->review().pendingMappingCorrectionMessage(), BusinessWizardText{});
}

// "Apply automatic field corrections?" for a suggestion whose column is named after none of the
// field's names: the field waits unmapped until the user answers.
TEST(BusinessWizardReviewModel, CorrectionsWaitForTheAnswer)
{
    struct Case {
        std::string_view name;
        bool apply;
        std::string column;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"Apply Corrections", true, "Taxpayer Name", "Applied 1 confirmed field-name corrections."},
        {"Review Manually", false, "", "Left 1 suggested corrections unmapped for manual review."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WizardFixture f;
        // A W-9 line 1 field: "Taxpayer Name" is one of its known columns, but no name of it.
        f.openPdf({test::textField("0_line1", "topmostSubform[0].Page1[0].f1_01[0]", "Line 1"),
                   test::textField("0_mail", "mail", "Email")});
        f.session.draft.task = BusinessWizardTask::generate;
        // "Email" matches the name of its field and is mapped at once. "Taxpayer Name" is the
        // column that has to wait for an answer, which lets one table show both outcomes.
        const auto table = test::tableOf({"Email", "Taxpayer Name"}, 2);
        f.session.table = std::make_shared<const BatchDataTable>(table);
        f.frame->review().applyAutomaticMappings(table);
        ASSERT_TRUE(f.view().pendingMappingCorrection);
        EXPECT_EQ(f.frame->review().pendingMappingCorrectionMessage().arguments.at(0),
                  "Taxpayer Name -> Line 1");
        EXPECT_EQ(f.frame->review().mappingSelection("0_line1"), "");
        EXPECT_EQ(f.frame->review().mappingSelection("0_mail"), "Email");
        // The waiting field is not required, so the automatic mapping already counts as ready. The
        // answer then replaces this message with its own in both cases.
        EXPECT_EQ(f.session.mappingTemplateMessage, "Automatic mapping is ready.");
        if (c.apply) {
            f.frame->review().applyPendingMappingCorrections();
        } else {
            f.frame->review().rejectPendingMappingCorrections();
        }
        // Either answer uses up the waiting correction. Applying it writes the column into the
        // mapping; rejecting it leaves the field empty for a choice by hand.
        EXPECT_FALSE(f.view().pendingMappingCorrection);
        EXPECT_EQ(f.frame->review().mappingSelection("0_line1"), c.column);
        EXPECT_EQ(f.session.mappingTemplateMessage, c.message);
    }
}

// A package whose mapping binds the column "Full name" to the field "0_name" of the template with
// these bytes.
BusinessPackageContents packageMadeFor(const std::string& templateBytes)
{
    // The manifest and the mapping file carry the same fingerprint, taken from the bytes alone, so
    // the template's file name plays no part in the match. Callers pass other bytes to get a
    // package made for a different template.
    BusinessPackageManifest manifest;
    manifest.templateFingerprint = BusinessPackageArchive::templateFingerprint(templateBytes);
    BusinessColumnMappingFile mapping;
    mapping.templateFingerprint = manifest.templateFingerprint;
    mapping.columns = {{"Full name", "0_name", "name", "Name", ""}};
    manifest.primaryDataFile = "data.csv";
    manifest.reportFile = "data.csv";
    // Writes the archive and reads it back, so tests get the contents as the reader delivers them.
    // The data file inside has just a "Name" column; the table that is mapped comes from the
    // import outcome, which the tests fill in themselves.
    return BusinessPackageArchive::read(std::string_view(
        BusinessPackageArchive::archiveData(manifest, mapping, {{"data.csv", "Name\nx\n"}})));
}

// Where the mapping comes from when data arrives: a package made from this very template, else a
// saved mapping template, else the engine's suggestions.
TEST(BusinessWizardReviewModel, MappingIsRestoredFromPackageThenTemplateThenSuggestion)
{
    struct Case {
        std::string_view name;
        bool package;
        bool packageFromThisTemplate;
        bool savedTemplate;
        std::string nameColumn;
        std::string description;
        std::optional<std::string> message;
    };
    // The order of precedence shows in the first two cases, where a saved mapping exists both
    // times. It is passed over when the package fits the template and used when the package was
    // made for another one.
    const std::vector<Case> cases = {
        {"package of this template", true, true, true, "Full name",
         "2 records. Exact mapping restored from this package.", std::nullopt},
        {"package of another template, saved mapping", true, false, true, "Given",
         "2 records. This package uses a different template, so mappings need review. Saved "
         "mapping loaded.",
         "Loaded w9-template.pdf (88% match)."},
        {"table, saved mapping", false, false, true, "Given",
         "2 records imported from people.csv Saved mapping loaded.",
         "Loaded w9-template.pdf (88% match)."},
        {"table, nothing saved", false, false, false, "Name", "2 records imported from people.csv",
         "Automatic mapping is ready."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WizardFixture f;
        const auto templateBytes = std::string("%PDF-1.7 template bytes");
        // The file has to exist with exactly these bytes before the import, because the package's
        // fingerprint is compared with that of the opened template.
        FileIO::writeAtomically(f.folder / "w9-template.pdf", templateBytes);
        f.openPdf({textField("0_name", "name", "Name")});
        f.session.draft.task = BusinessWizardTask::generate;
        BatchDataTable table;
        table.sourceName = "people.csv";
        // Three columns that could feed the one field, one for each source: "Full name" comes from
        // the package, "Given" from the saved mapping and "Name" from the engine's suggestion. The
        // chosen column thus tells which source won.
        table.headers = {"Name", "Given", "Full name"};
        table.rows = {{{"Name", "a"}, {"Given", "b"}, {"Full name", "c"}},
                      {{"Name", "d"}, {"Given", "e"}, {"Full name", "f"}}};
        if (c.savedTemplate) {
            BatchMappingTemplate saved;
            saved.id = "w9-template-pdf";
            saved.name = "w9-template.pdf";
            saved.sourceName = "w9-template.pdf";
            saved.mappings = {{"0_name", "name", "Name", "Given", 1.0, {}}};
            f.frame->mappingTemplateStore().save(saved);
        }
        BusinessWizardDataImportOutcome outcome;
        outcome.table = table;
        outcome.sourceDescription = "2 records imported from people.csv";
        if (c.package) {
            // The bytes "other" differ from the template's, so this package has a fingerprint that
            // cannot match.
            outcome.packageContents =
                packageMadeFor(c.packageFromThisTemplate ? templateBytes : std::string("other"));
        }
        f.frame->data().applyDataImport(outcome);
        EXPECT_EQ(f.frame->review().mappingSelection("0_name"), c.nameColumn);
        EXPECT_EQ(f.session.dataSourceDescription, c.description);
        EXPECT_EQ(f.session.mappingTemplateMessage, c.message);
    }
}

// A template replaced under a package's table maps the table again: the line above the table must
// not go on saying the package's mapping was restored, and the package's own template, opened
// again, gets that mapping back.
TEST(BusinessWizardReviewModel, APackagesTableIsMappedAgainForEachTemplate)
{
    WizardFixture f;
    const auto templateBytes = std::string("%PDF-1.7 template bytes");
    FileIO::writeAtomically(f.folder / "w9-template.pdf", templateBytes);
    FileIO::writeAtomically(f.folder / "other.pdf", std::string("%PDF-1.7 other bytes"));
    // Same bytes under another name. The last step relies on this to show that the package's
    // template is recognised by content.
    FileIO::writeAtomically(f.folder / "w9-copy.pdf", templateBytes);
    f.openPdf({textField("0_name", "name", "Name")});
    f.session.draft.task = BusinessWizardTask::generate;
    BusinessWizardDataImportOutcome outcome;
    outcome.table.sourceName = "Generated-Forms.zip";
    outcome.table.headers = {"Name", "Full name"};
    outcome.table.rows = {{{"Name", "a"}, {"Full name", "c"}}};
    outcome.sourceDescription = "1 records imported from Generated-Forms.zip";
    outcome.packageContents = packageMadeFor(templateBytes);
    f.frame->data().applyDataImport(outcome);
    // The starting point: the package's mapping is in use. Were it not, the steps below could pass
    // without showing a change and a return.
    ASSERT_EQ(f.frame->review().mappingSelection("0_name"), "Full name");

    struct Step {
        std::string file;
        std::string nameColumn;
        std::string description;
    };
    // The steps run in this order on one fixture. The package's mapping must survive the step with
    // the foreign template, since the last step needs it again and no second import takes place.
    const std::vector<Step> steps = {
        {"other.pdf", "Name",
         "1 records. This package uses a different template, so mappings need review."},
        {"w9-copy.pdf", "Full name", "1 records. Exact mapping restored from this package."},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.file);
        // Opening a template is enough to map the table again. The description is rebuilt too: the
        // opening "1 records" stays, and the part after it changes with the template.
        f.openPdf({textField("0_name", "name", "Name")}, step.file);
        EXPECT_EQ(f.frame->review().mappingSelection("0_name"), step.nameColumn);
        EXPECT_EQ(f.session.dataSourceDescription, step.description);
    }
}

TEST(BusinessWizardReviewModel, SavedMappingsAreSavedAndLoaded)
{
    WizardFixture f;
    f.openPdf({textField("0_name", "name", "Name")});
    EXPECT_FALSE(f.frame->review().hasSavedMapping());
    EXPECT_FALSE(f.frame->review().applySavedMapping()) << "no table";

    f.session.table = std::make_shared<const BatchDataTable>(test::tableOf({"Name", "Other"}, 1));
    // The field has no column yet, so saving must not write an empty template that a later lookup
    // would find.
    f.frame->review().saveCurrentMapping();
    EXPECT_FALSE(f.frame->mappingTemplateStore().bestTemplate(std::nullopt, std::nullopt))
        << "nothing to save";
    f.frame->review().setReviewMappings({mapped("0_name", "Other", 1.0)});
    f.frame->review().saveCurrentMapping();
    EXPECT_EQ(f.session.mappingTemplateMessage, "Saved mapping for w9-template.pdf.");
    const auto saved = f.frame->mappingTemplateStore().bestTemplate(std::nullopt, std::nullopt);
    ASSERT_TRUE(saved);
    // The id is derived from the template's file name, with the full stop turned into a hyphen,
    // while the name keeps the file name as it is.
    EXPECT_EQ(saved->id, "w9-template-pdf");
    EXPECT_EQ(saved->name, "w9-template.pdf");
    EXPECT_TRUE(f.frame->review().hasSavedMapping());

    // The saved mapping reads "Other", which this table lacks. Applying it fails with a message,
    // unlike the call without a table above, where just the return value is checked.
    f.session.table = std::make_shared<const BatchDataTable>(test::tableOf({"Unrelated"}, 1));
    EXPECT_FALSE(f.frame->review().applySavedMapping());
    EXPECT_EQ(f.session.mappingTemplateMessage,
              "Saved mapping does not match the current data columns.");
}

TEST(BusinessWizardReviewModel, AnUnreadableTemplateFileIsKeptAsideWhenSaving)
{
    WizardFixture f;
    // Put in place before the first save, at the path where the fixture keeps its mapping
    // templates, so the save meets a file it cannot parse.
    FileIO::writeAtomically(f.folder / "templates.json", "{not json");
    f.openPdf({textField("0_name", "name", "Name")});
    f.session.table = std::make_shared<const BatchDataTable>(test::tableOf({"Name"}, 1));
    f.frame->review().setReviewMappings({mapped("0_name", "Name", 1.0)});
    f.frame->review().saveCurrentMapping();
    ASSERT_TRUE(f.session.mappingTemplateMessage);
    // Just the start of the new name is compared, as the rest of it is not fixed by this test.
    // Finding it in the message shows that the user is told where the old file went.
    EXPECT_NE(f.session.mappingTemplateMessage->find("templates.json.unreadable-"),
              std::string::npos)
        << *f.session.mappingTemplateMessage;
}

TEST(BusinessWizardReviewModel, AFailedSaveShowsTheAlert)
{
    WizardFixture f;
    // The store's path below runs through this plain file as if it were a folder. No file can be
    // created there, so the save fails without any change to access rights.
    FileIO::writeAtomically(f.folder / "blocker", "a file where a folder must be");
    BusinessWizardHost host;
    // A second frame on the fixture's session and worker, because the fixture's own frame already
    // has a usable store path.
    BusinessWizardFrameModel frame(
        f.session, host,
        BusinessWizardFrameModel::Services{f.worker, f.folder / "blocker" / "templates.json",
                                           f.folder / "tmp"});
    BusinessWizardInputs in;
    in.document = WizardFixture::pdfStandIn();
    in.fields = {textField("0_name", "name", "Name")};
    frame.setInputs(in);
    f.session.table = std::make_shared<const BatchDataTable>(test::tableOf({"Name"}, 1));
    frame.review().setReviewMappings({mapped("0_name", "Name", 1.0)});
    frame.review().saveCurrentMapping();
    // The failure is looked up in this frame's view, not in the session's mapping message. The
    // text comes from the failed save and may vary, so it merely has to be non-empty.
    ASSERT_TRUE(frame.view.errorMessage);
    EXPECT_FALSE(frame.view.errorMessage->empty());
}

} // namespace
} // namespace orvane::app
