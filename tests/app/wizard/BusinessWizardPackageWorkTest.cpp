/*
 * Runs whole package builds on a small two-field PDF and checks the finished archive, the closing
 * sentence, the reported phases and what stays on disk. A fixture scans the template once and
 * hands out run snapshots; a test changes its snapshot and passes it to the build together with
 * the fixture's store, cancellation and reporter. The main test feeds the generated PDFs back in
 * as input of a recovery run, so the two tasks are checked against each other. Failing and
 * cancelled runs must leave the working folder empty.
 */
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/wizard/BusinessWizardPackageWork.h"
#include "core/batch/BatchFormEngine.h"
#include "core/business/BusinessPackageArchive.h"
#include "core/business/WebsiteExportRecoveryStore.h"
#include "core/common/Error.h"
#include "core/common/Json.h"
#include "core/documents/PDFFormScanner.h"
#include "core/pdf/PdfDocument.h"
#include "support/PdfFixtureBuilder.h"
#include "support/ShippedCatalogue.h"
#include "support/TempDir.h"

namespace orvane::app {
namespace {

// Member order matters: the store's path is built from the folder, so the folder has to be
// declared first. The reporter's callback holds this object's address and writes to its phase
// list, so a fixture has to stay where it was constructed; a copy would go on reporting into the
// old one.
struct PackageFixture {
    test::TempDir home;
    WebsiteExportRecoveryStore store{home / "Export Jobs"};
    BusinessWizardCancellation cancellation;
    std::vector<std::string> phases;
    // Repeated reports of one phase are folded into a single entry, so the list shows the order of
    // phases and not how many records were reported. The second callable runs its argument at once
    // on the calling thread, so no event loop is needed and the list is complete when the build
    // returns.
    BusinessWizardProgressReporter reporter{
        [this](const std::string& phase, std::int64_t, std::int64_t) {
            if (phases.empty() || phases.back() != phase) {
                phases.push_back(phase);
            }
        },
        [](std::function<void()> call) { call(); }};
    std::string templateBytes;
    std::vector<PDFFormField> fields;
    PDFFormWidgetIndex widgets;

    PackageFixture()
    {
        test::PdfFixtureBuilder builder;
        builder.page();
        builder.textField({.name = "full_name"});
        builder.checkBox({.name = "agree"});
        templateBytes = builder.build();
        // Fields and widgets come from one scan of the same bytes that the snapshots carry, so the
        // three describe the same template.
        auto scan = PDFFormScanner::scanWithWidgets(PdfDocument::fromBytes(templateBytes),
                                                    orvane::test::shippedCatalogue());
        fields = std::move(scan.fields);
        widgets = std::move(scan.widgets);
    }

    BusinessWizardRunSnapshot generation() const
    {
        BusinessWizardRunSnapshot snapshot;
        snapshot.task = BusinessWizardTask::generate;
        snapshot.templateBytes = templateBytes;
        snapshot.fields = fields;
        snapshot.widgets = widgets;
        snapshot.table = std::make_shared<const BatchDataTable>(
            BatchDataTable{"people.csv",
                           {"Full Name", "Agree"},
                           {{{"Full Name", "Ada"}, {"Agree", "yes"}},
                            {{"Full Name", "Bo"}, {"Agree", "no"}},
                            {{"Full Name", "Cy"}, {"Agree", "x"}}}});
        // The mappings are worked out from this table's headers. A test that swaps in a table with
        // other headers has to compute them again; one that keeps the headers can leave them
        // alone.
        snapshot.mappings = BatchFormEngine::suggestMappings(fields, snapshot.table->headers);
        snapshot.outputFile = home / "Generated-Forms.zip";
        return snapshot;
    }

    // A missing folder and an empty one both count as nothing left, so the parent "working" folder
    // itself may stay after a run.
    bool workingFoldersLeft() const
    {
        const auto working = home / "Export Jobs" / "working";
        return std::filesystem::exists(working) && !std::filesystem::is_empty(working);
    }
};

TEST(BusinessWizardPackageWork, GeneratesThenRecoversThroughVerifiedPackages)
{
    PackageFixture f;
    const auto generated =
        BusinessWizardPackageWork::build(f.generation(), f.store, f.cancellation, f.reporter);
    EXPECT_EQ(generated.sentence, "Generated 3 forms in Generated-Forms.zip.");
    EXPECT_FALSE(generated.recovery);
    EXPECT_FALSE(f.workingFoldersLeft());
    // The list must match exactly: a phase that came back after another one had started would be a
    // sixth entry and fail the comparison.
    const std::vector<std::string> phases = {"Preparing batch...", "Generating forms...",
                                             "Packaging package...", "Verifying package...",
                                             "Finalizing package..."};
    EXPECT_EQ(f.phases, phases);

    const BusinessPackageContents contents =
        BusinessPackageArchive::read(std::string_view(generated.packageBytes));
    // Recovery takes file paths, not bytes, so the PDFs are written out of the archive first. Just
    // the file name is kept, which puts them side by side in the fixture's folder whatever their
    // path in the package was.
    std::vector<std::filesystem::path> completed;
    for (const auto& [path, bytes] : contents.files) {
        if (path.ends_with(".pdf")) {
            completed.push_back(
                f.home.write(std::filesystem::path(path).filename().string(), bytes));
        }
    }
    ASSERT_EQ(completed.size(), 3u);

    // A recovery snapshot needs the template, its fields and the completed PDFs; table, mappings
    // and widgets stay at their defaults.
    BusinessWizardRunSnapshot recovery;
    recovery.task = BusinessWizardTask::recover;
    recovery.templateBytes = f.templateBytes;
    recovery.fields = f.fields;
    recovery.recoveryURLs = completed;
    recovery.outputFile = f.home / "Recovered-Data.zip";
    const auto recovered =
        BusinessWizardPackageWork::build(recovery, f.store, f.cancellation, f.reporter);
    EXPECT_EQ(recovered.sentence, "Recovered 3 PDFs into Recovered-Data.zip.");
    ASSERT_TRUE(recovered.recovery);
    ASSERT_EQ(recovered.recovery->rows.size(), 3u);
    // Looks through the values of the first row without naming the column, so the test does not
    // depend on how recovery titles it.
    bool foundAda = false;
    for (const auto& [column, value] : recovered.recovery->rows.front().values) {
        foundAda = foundAda || value == "Ada";
    }
    EXPECT_TRUE(foundAda);
    EXPECT_NO_THROW(BusinessPackageArchive::read(std::string_view(recovered.packageBytes)));

    // One unreadable input fails the whole recovery before any field is read.
    auto urls = recovery.recoveryURLs.items();
    urls.push_back(f.home.write("damaged.pdf", "%PDF-1.7 nothing else"));
    recovery.recoveryURLs = std::move(urls);
    try {
        (void)BusinessWizardPackageWork::build(recovery, f.store, f.cancellation, f.reporter);
        FAIL() << "expected an error";
    } catch (const Error& error) {
        EXPECT_EQ(error.domain(), "OrvaneDesk");
        EXPECT_EQ(error.code(), 2);
        EXPECT_STREQ(error.what(), "One or more completed PDFs could not be opened.");
    }
}

// A run whose records hold characters no installed font can draw ends on a sentence naming them,
// on the form-field and the visual-field roads alike: the PDFs show blank gaps there.
// The run writes by the window's scan as the snapshot carries it: what the window knows of a
// field (here a kind no fresh scan of the template gives) reaches the run's report.
TEST(BusinessWizardPackageWork, GenerationTakesTheWindowsScan)
{
    PackageFixture f;
    auto snapshot = f.generation();
    // Just the snapshot's copy of the field is changed; the template bytes stay the same. A build
    // that scanned the template again would lose the amount kind, and the counts checked below
    // would not be 1.
    for (auto& field : snapshot.fields) {
        if (field.fieldName == "full_name") {
            field.semanticKind = CuratedFormSemanticKind::amount;
        }
    }
    const auto generated =
        BusinessWizardPackageWork::build(snapshot, f.store, f.cancellation, f.reporter);
    EXPECT_EQ(generated.sentence, "Generated 3 forms in Generated-Forms.zip.");
    const BusinessPackageContents contents =
        BusinessPackageArchive::read(std::string_view(generated.packageBytes));
    // Stays empty if the package holds no report at this path, and the assertion below then stops
    // the test before the value is read.
    std::optional<Json> report;
    for (const auto& [path, bytes] : contents.files) {
        if (path == "reports/validation-report.json") {
            report = JsonText::parse(bytes);
        }
    }
    ASSERT_TRUE(report);
    EXPECT_EQ(report->at("semanticFieldCount"), 1);
    EXPECT_EQ(report->at("amountFieldCount"), 1);
}

TEST(BusinessWizardPackageWork, ClosingSentenceNamesCharactersNoFontDraws)
{
    for (const bool visual : {false, true}) {
        SCOPED_TRACE(visual ? "visual fields" : "form fields");
        PackageFixture f;
        auto snapshot = f.generation();
        // The character stands in the first two of three records. The sentence counts forms, hence
        // "In 2 forms", and names the code point once although two records hold it. The
        // expectation needs a machine where no installed font covers U+11F04.
        snapshot.table = std::make_shared<const BatchDataTable>(
            BatchDataTable{"people.csv",
                           {"Full Name", "Agree"},
                           {{{"Full Name", "Kawi \U00011F04 man end"}, {"Agree", "yes"}},
                            {{"Full Name", "Bo \U00011F04"}, {"Agree", "no"}},
                            {{"Full Name", "Cy"}, {"Agree", "yes"}}}});
        // The visual road replaces the mappings as a whole, since they must name the visual
        // field's id "v-name" and not the ids of the scanned form fields. With "Full Name" as its
        // one column, "Agree" is left over and the sentence gains a part.
        if (visual) {
            VisualFormField name;
            name.id = "v-name";
            name.label = "Name";
            name.bounds = {72, 680, 300, 20};
            name.isConfirmed = true;
            snapshot.useVisualFields = true;
            snapshot.confirmedVisualFields = {name};
            snapshot.mappings = {{"v-name", "Name", "Name", "Full Name", 1.0, {}}};
        }
        const auto generated =
            BusinessWizardPackageWork::build(snapshot, f.store, f.cancellation, f.reporter);
        // The visual form has no box for the Agree column.
        EXPECT_EQ(generated.sentence,
                  std::string("Generated 3 forms in Generated-Forms.zip. ") +
                      (visual ? "These columns fill nothing: Agree. " : "") +
                      "In 2 forms, no installed font can draw these characters, which are left "
                      "as blank gaps in the PDF: U+11F04.");
    }
}

// A finished run repeats the columns no field took, so "Generated" never hides dropped data.
TEST(BusinessWizardPackageWork, ClosingSentenceNamesColumnsThatFilledNothing)
{
    PackageFixture f;
    auto snapshot = f.generation();
    snapshot.table = std::make_shared<const BatchDataTable>(
        BatchDataTable{"people.csv",
                       {"Full Name", "Agree", "SSN 2", "Notes"},
                       {{{"Full Name", "Ada"}, {"Agree", "yes"}, {"SSN 2", "1"}, {"Notes", "x"}}}});
    // The headers changed, so the fixture's mappings are replaced. "SSN 2" and "Notes" match
    // neither field and are named in the order of the table's headers.
    snapshot.mappings = BatchFormEngine::suggestMappings(f.fields, snapshot.table->headers);
    const auto generated =
        BusinessWizardPackageWork::build(snapshot, f.store, f.cancellation, f.reporter);
    EXPECT_EQ(generated.sentence, "Generated 1 forms in Generated-Forms.zip. These columns fill "
                                  "nothing: SSN 2, Notes.");
}

TEST(BusinessWizardPackageWork, FailuresAndCancellationLeaveNoWorkingFolder)
{
    PackageFixture f;
    BusinessWizardRunSnapshot unreadable = f.generation();
    // Fields, widgets and table are still good here; the bytes alone make the run fail. The error
    // has code 1, while unreadable completed PDFs give code 2.
    unreadable.templateBytes = "not a pdf";
    try {
        (void)BusinessWizardPackageWork::build(unreadable, f.store, f.cancellation, f.reporter);
        FAIL() << "expected an error";
    } catch (const Error& error) {
        EXPECT_EQ(error.code(), 1);
        EXPECT_STREQ(error.what(), "The selected template could not be opened.");
    }
    EXPECT_FALSE(f.workingFoldersLeft());

    // Cancel while the second record is reported: the engine stops, nothing is packaged.
    BusinessWizardProgressReporter cancelling(
        [&](const std::string& phase, std::int64_t done, std::int64_t) {
            // The reporter runs this callback directly inside the build, so the cancellation is
            // set before the engine goes on. It stays set on the fixture's object, which is why
            // this build comes last in the test.
            if (phase == "Generating forms..." && done == 1) {
                f.cancellation.cancel();
            }
        },
        [](std::function<void()> call) { call(); });
    EXPECT_THROW(
        (void)BusinessWizardPackageWork::build(f.generation(), f.store, f.cancellation, cancelling),
        BusinessWizardCancelledError);
    EXPECT_FALSE(f.workingFoldersLeft());
}

// No path and a path without a file give the same placeholder instead of an error. For a readable
// file the result is the prefix and the lower-case SHA-256 of its content, here the well-known
// digest of "abc".
TEST(BusinessWizardPackageWork, FingerprintsTheTemplateBytesOrSaysUnknown)
{
    const test::TempDir home;
    EXPECT_EQ(BusinessWizardPackageWork::templateFingerprint(std::nullopt), "sha256:unknown");
    EXPECT_EQ(BusinessWizardPackageWork::templateFingerprint(home / "gone.pdf"), "sha256:unknown");
    EXPECT_EQ(BusinessWizardPackageWork::templateFingerprint(home.write("t.pdf", "abc")),
              "sha256:ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

} // namespace
} // namespace orvane::app
