// An SSN or EIN split over boxes side by side, on forms without curated data whose box names say
// nothing of the parts and whose field order is not the reading order: the profile fill, the
// rules, "Save Profile from Form" and the Business wizard's mapping all find the split by its
// boxes.

#include "core/batch/BatchFormEngine.h"
#include "core/batch/detail/DryRunChecks.h"
#include "core/documents/PDFFormField.h"
#include "core/profiles/FormProfile.h"
#include "core/profiles/FormProfileBuilder.h"
#include "core/validation/GenericValidationRules.h"
#include "core/workspace/FormWorkspaceStore.h"
#include "support/FormLayoutFixtures.h"
#include "support/WorkspaceHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace orvane {
namespace {

// Checks that one SSN or EIN spread over neighbouring boxes is treated as a single number in four
// directions: written apart by the profile fill, judged as a whole by validation, joined into
// profile drafts, and fed from one data column by the batch engine. OpenForm gives the tests a
// loaded form without curated data, either the generated older W-9 or an official PDF, and lets
// them address boxes by field name. Box lists are in reading order, so the generated form's SSN is
// t1, t5, t3 and its EIN t2, t4; the names themselves give no usable order.
const std::filesystem::path officialForms =
    std::filesystem::path(ORVANE_TEST_DATA_DIR) / "official";

struct OpenForm {
    // Must stay above the store: members are initialised in order of declaration, and the store's
    // initialiser calls this harness. Destruction runs the other way, so the store goes first.
    test::WorkspaceHarness harness;
    std::unique_ptr<FormWorkspaceStore> store = harness.makeUncuratedStore();

    // An empty file name selects the generated form. The tooltip flag has an effect there alone;
    // for an official PDF it is ignored.
    explicit OpenForm(const std::string& officialFile = {}, bool identifierTooltips = true)
    {
        store->load(officialFile.empty()
                        ? harness.writeForm(test::olderW9StyleForm(identifierTooltips))
                        : officialForms / officialFile);
    }

    std::string id(const std::string& fieldName) const
    {
        return test::WorkspaceHarness::idIn(*store, fieldName);
    }

    void fill(const std::map<std::string, std::string>& values)
    {
        // Goes through the map in name order, so t2 is filled before t5. That is not the reading
        // order, and the results must not depend on it.
        for (const auto& [name, value] : values) {
            store->updateField(id(name), value);
        }
    }

    std::map<std::string, std::string> values(const std::vector<std::string>& names) const
    {
        // A name that matches no field leaves no entry, so a misspelt box fails the comparison
        // instead of passing as an empty one.
        std::map<std::string, std::string> result;
        for (const auto& field : store->fields()) {
            if (std::find(names.begin(), names.end(), field.fieldName) != names.end()) {
                result.emplace(field.fieldName, field.value);
            }
        }
        return result;
    }
};

TEST(SplitIdentifierLayout, TheProfileFillWritesEachBoxItsPart)
{
    struct Case {
        std::string label;
        std::string officialFile;
        bool identifierTooltips;
        // The SSN's boxes in reading order, then the EIN's.
        std::vector<std::string> boxes;
    };
    const std::string page = "topmostSubform[0].Page1[0].";
    // All three rows expect the same outcome from different clues: tooltips, printed lines, or an
    // official layout. Writing the parts in name order would put 45 into t3 instead of t5 and
    // fail.
    const std::vector<Case> cases = {
        {"tooltips name the number", "", true, {"t1", "t5", "t3", "t2", "t4"}},
        {"only the printed lines name the number", "", false, {"t1", "t5", "t3", "t2", "t4"}},
        // Its boxes are called "Field 11" and so on with curated data off.
        {"official W-9 2024",
         "fw9-2024-03.pdf",
         true,
         {page + "f1_11[0]", page + "f1_12[0]", page + "f1_13[0]", page + "f1_14[0]",
          page + "f1_15[0]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        OpenForm form(c.officialFile, c.identifierTooltips);
        // The profile holds both numbers, so the form itself has to decide which one is written.
        form.store->applyProfile(
            FormProfileValueSet{{{"ssn", "123-45-6789"}, {"ein", "12-3456789"}}}, true);
        // A W-9 takes one number: the person's SSN; the EIN's boxes stay empty.
        EXPECT_EQ(form.values(c.boxes), (std::map<std::string, std::string>{{c.boxes[0], "123"},
                                                                            {c.boxes[1], "45"},
                                                                            {c.boxes[2], "6789"},
                                                                            {c.boxes[3], ""},
                                                                            {c.boxes[4], ""}}));
    }
}

TEST(SplitIdentifierLayout, TheRulesCheckTheBoxesAsOneNumber)
{
    const std::string w9 = "fw9-2026-01-draft.pdf";
    // The same five names serve the 2026 draft and the 2024 edition: f1_11 to f1_13 hold the SSN,
    // f1_14 and f1_15 the EIN.
    const std::string ssn1 = "topmostSubform[0].Page1[0].f1_11[0]";
    const std::string ssn2 = "topmostSubform[0].Page1[0].f1_12[0]";
    const std::string ssn3 = "topmostSubform[0].Page1[0].f1_13[0]";
    const std::string ein1 = "topmostSubform[0].Page1[0].f1_14[0]";
    const std::string ein2 = "topmostSubform[0].Page1[0].f1_15[0]";
    using Issues = std::vector<std::pair<std::string, std::string>>; // field name, message
    const std::string ssnMessage(SSNFormatRule::message);
    const std::string einMessage(EINFormatRule::message);
    const std::string w9Of2024 = "fw9-2024-03.pdf"; // its boxes are "Field 11" … with curated off
    struct Case {
        const char* name;
        std::string file; // empty: the generated older W-9
        std::map<std::string, std::string> values;
        // Compared as an ordered list, so a number reported once for each of its boxes would fail,
        // as would an EIN issue that came before the SSN's.
        Issues expected;
        bool identifierTooltips = true; // the generated W-9's; without, the printed lines name them
    };
    // An issue belongs to the first box of the number, wherever the fault lies: the bad text "4S"
    // is in t5, but t1 is reported. Partly filled counts as wrong: 12 and 345 make five digits
    // where an EIN has nine. A number whose boxes are all blank raises nothing, so the case with
    // t1 alone expects no EIN issue.
    const Case cases[] = {
        {"correct SSN and EIN",
         {},
         {{"t1", "123"}, {"t5", "45"}, {"t3", "6789"}, {"t2", "12"}, {"t4", "3456789"}},
         {}},
        {"letters in one box",
         {},
         {{"t1", "123"}, {"t5", "4S"}, {"t3", "6789"}},
         {{"t1", ssnMessage}}},
        {"a partly filled SSN", {}, {{"t1", "123"}}, {{"t1", ssnMessage}}},
        {"a short EIN", {}, {{"t2", "12"}, {"t4", "345"}}, {{"t2", einMessage}}},
        {"official W-9 (2026 draft), correct",
         w9,
         {{ssn1, "123"}, {ssn2, "45"}, {ssn3, "6789"}, {ein1, "12"}, {ein2, "3456789"}},
         {}},
        {"official W-9 (2026 draft), letters",
         w9,
         {{ssn1, "ABC"}, {ssn2, "45"}, {ssn3, "6789"}},
         {{ssn1, ssnMessage}}},
        {"printed lines only, correct",
         {},
         {{"t1", "123"}, {"t5", "45"}, {"t3", "6789"}, {"t2", "12"}, {"t4", "3456789"}},
         {},
         false},
        {"printed lines only, letters and a short EIN",
         {},
         {{"t1", "123"}, {"t5", "4S"}, {"t3", "6789"}, {"t2", "12"}, {"t4", "345"}},
         {{"t1", ssnMessage}, {"t2", einMessage}},
         false},
        {"official W-9 2024, correct",
         w9Of2024,
         {{ssn1, "123"}, {ssn2, "45"}, {ssn3, "6789"}, {ein1, "12"}, {ein2, "3456789"}},
         {}},
        {"official W-9 2024, letters and a partly filled EIN",
         w9Of2024,
         {{ssn1, "SOC"}, {ssn2, "SE"}, {ssn3, "NUMB"}, {ein1, "12"}},
         {{ssn1, ssnMessage}, {ein1, einMessage}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenForm form(c.file, c.identifierTooltips);
        // The boxes have to be filled before validateAll() runs, as the issues read below are its
        // result.
        form.fill(c.values);
        form.store->validateAll();
        Issues issues;
        for (const auto& issue : form.store->validationIssues()) {
            // Other rules may report on the same form, for example about boxes left blank; only
            // the two format messages count here.
            if (issue.message == ssnMessage || issue.message == einMessage) {
                // Issues name fields by ID, while the cases are written with field names, so the
                // matching field is looked up to translate.
                for (const auto& field : form.store->fields()) {
                    if (field.id == issue.fieldID) {
                        issues.emplace_back(field.fieldName, issue.message);
                    }
                }
            }
        }
        EXPECT_EQ(issues, c.expected);
    }
}

TEST(SplitIdentifierLayout, SaveProfileFromFormJoinsTheBoxesInReadingOrder)
{
    OpenForm form;
    form.fill({{"t1", "123"}, {"t5", "45"}, {"t3", "6789"}, {"t2", "12"}, {"t4", "3456789"}});
    // This overload works from the fields alone, the next one also from the store's bindings. With
    // tooltips on the boxes both must reach the same numbers.
    const auto byMapper = FormProfileBuilder::drafts(form.store->fields(), test::fixedNow());
    const auto byBinding = FormProfileBuilder::drafts(
        form.store->fields(), form.store->profileBindings(), test::fixedNow());
    // Keeps just the two identifiers, as drafts may hold other fields too. A draft without a value
    // is kept with empty text, so it fails the comparison rather than looking as if it had not
    // been made.
    const auto identifiers = [](const std::vector<FormProfileFieldValue>& drafts) {
        std::map<std::string, std::string> found;
        for (const auto& draft : drafts) {
            if (draft.id == "ssn" || draft.id == "ein") {
                found.emplace(draft.id, draft.value.value_or(""));
            }
        }
        return found;
    };
    // The parts must be joined in reading order: t1, t5, t3 give 123, 45, 6789 and so 123456789,
    // whereas the order of the names, t1, t3, t5, would give 123678945. The dashes are not put
    // back.
    EXPECT_EQ(identifiers(byMapper),
              (std::map<std::string, std::string>{{"ein", "123456789"}, {"ssn", "123456789"}}));
    // Both numbers filled are both the person's: capturing keeps each (the fill writes one).
    EXPECT_EQ(identifiers(byBinding),
              (std::map<std::string, std::string>{{"ein", "123456789"}, {"ssn", "123456789"}}));

    // Boxes named only by the lines printed over them: the binding, which "Save Profile from
    // Form" uses, knows them by those lines as the profile fill does.
    const std::string page = "topmostSubform[0].Page1[0].";
    struct Case {
        const char* name;
        std::string file;
        std::map<std::string, std::string> values;
    };
    const Case cases[] = {
        {"generated, no tooltips",
         "",
         {{"t1", "123"}, {"t5", "45"}, {"t3", "6789"}, {"t2", "12"}, {"t4", "3456789"}}},
        {"official W-9 2024",
         "fw9-2024-03.pdf",
         {{page + "f1_11[0]", "123"},
          {page + "f1_12[0]", "45"},
          {page + "f1_13[0]", "6789"},
          {page + "f1_14[0]", "12"},
          {page + "f1_15[0]", "3456789"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Turning the tooltips off matters for the generated form; there the printed lines are
        // left to tell which number the boxes hold.
        OpenForm printed(c.file, false);
        printed.fill(c.values);
        EXPECT_EQ(identifiers(FormProfileBuilder::drafts(
                      printed.store->fields(), printed.store->profileBindings(), test::fixedNow())),
                  (std::map<std::string, std::string>{{"ein", "123456789"}, {"ssn", "123456789"}}));
    }
}

TEST(SplitIdentifierLayout, OneWizardColumnFeedsEveryBoxOfTheSplit)
{
    const std::string page = "topmostSubform[0].Page1[0].";
    struct Case {
        const char* name;
        std::string file; // empty: the generated older W-9
        bool identifierTooltips;
        // Part order is what the test checks: the first name must be the box for the first three
        // digits, and so on.
        std::vector<std::string> ssn; // in part order
        std::vector<std::string> ein;
    };
    const Case cases[] = {
        {"generated, tooltips", "", true, {"t1", "t5", "t3"}, {"t2", "t4"}},
        {"generated, printed lines only", "", false, {"t1", "t5", "t3"}, {"t2", "t4"}},
        {"official W-9 2024",
         "fw9-2024-03.pdf",
         true,
         {page + "f1_11[0]", page + "f1_12[0]", page + "f1_13[0]"},
         {page + "f1_14[0]", page + "f1_15[0]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenForm form(c.file, c.identifierTooltips);
        const auto& fields = form.store->fields();
        // Translates names to IDs without reordering them, since the splits below are compared as
        // ordered lists of IDs.
        const auto ids = [&](const std::vector<std::string>& names) {
            std::vector<std::string> found;
            for (const auto& name : names) {
                found.push_back(form.id(name));
            }
            return found;
        };
        // The engine gets the fields and nothing else, so it has to find the splits by itself. The
        // SSN's split is expected before the EIN's.
        EXPECT_EQ(BatchFormEngine::identifierSplits(fields),
                  (std::vector<BatchFormEngine::IdentifierSplit>{{"ssn", ids(c.ssn)},
                                                                 {"ein", ids(c.ein)}}));

        std::vector<BatchFieldMapping> mappings;
        for (const auto& field : fields) {
            // The three SSN boxes all name the one column "SSN"; every other field, the EIN's
            // boxes included, gets a mapping with an empty column name.
            const bool ssnBox = std::ranges::find(c.ssn, field.fieldName) != c.ssn.end();
            mappings.push_back({field.id, field.fieldName, field.displayName, ssnBox ? "SSN" : "",
                                1.0, field.semanticKind});
        }
        const BatchDataRow good(std::map<std::string, std::string>{{"SSN", "123-45-6789"}});
        // Has the dashes and the 3-2-4 lengths of an SSN but no digits, so a check of the shape
        // alone would let it through.
        const BatchDataRow letters(std::map<std::string, std::string>{{"SSN", "SOC-SE-NUMB"}});
        const auto results = BatchFormEngine::dryRun(
            fields, std::nullopt, BatchDataTable{"data.csv", {"SSN"}, {good, letters}}, mappings);
        // Ends the test on a wrong count, because the two lines after it index into the results by
        // row.
        ASSERT_EQ(results.size(), 2u);
        EXPECT_EQ(results[0].status, BatchRowStatus::ready);
        // A number that does not split into the boxes is the source table's to correct.
        EXPECT_NE(results[1].status, BatchRowStatus::ready);
        // Computes the good row's values directly, as the dry run's status does not show what
        // lands in which box.
        const auto values =
            batch::detail::rowValues(fields, good, batch::detail::mappingIndex(mappings));
        std::map<std::string, std::string> written;
        // The values run parallel to the fields, entry i belonging to field i. Boxes with no value
        // or an empty one are skipped, which leaves out the fields without a column.
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (values[i] && !values[i]->empty()) {
                written.emplace(fields[i].fieldName, *values[i]);
            }
        }
        // Each box holds its own part of the cell, not the whole 123-45-6789, and nothing reaches
        // the EIN's boxes.
        EXPECT_EQ(written, (std::map<std::string, std::string>{
                               {c.ssn[0], "123"}, {c.ssn[1], "45"}, {c.ssn[2], "6789"}}));
    }
}

} // namespace
} // namespace orvane
