/*
 * Tests how a workspace store keeps, saves, restores and exports visual fields, the boxes laid
 * over a PDF page that has no form fields of its own. A harness writes a small PDF into a test
 * folder, a store loads it, and each step is then judged by the store's status sentence, its field
 * lists or the bytes handed to a recording writer. Scoring goes through a replaceable service: a
 * stub with fixed scores where the test is about the store's own decisions, the real engine where
 * page text matters. Templates are kept in the workspace's folders, so a separate template store
 * on the same folders can read or plant them.
 */
#include "core/workspace/FormWorkspaceStore.h"

#include "WorkspaceFixture.h"
#include "core/pdf/PdfTextExtractor.h"

#include <gtest/gtest.h>

#include <map>

namespace orvane {
namespace {

using test::PdfFixtureBuilder;
using test::RecordingWriter;
using test::WorkspaceHarness;

// Scores fields by id; without scores, reports that no detection is available.
class ScoredVisualFieldServices final : public FormVisualFieldServices {
  public:
    // An empty optional and an empty map differ: the first makes the whole report absent, the
    // second gives a report list with no entries.
    std::optional<std::map<std::string, std::int64_t>> scores;
    // Drawing stays with the real engine, so the export tests can read actual text back from the
    // PDF.
    std::shared_ptr<const FormVisualFieldServices> overlay =
        std::make_shared<EngineFormVisualFieldServices>();

    // The page and its text are ignored, so a result depends on field ids alone. Reports follow
    // the order of the fields passed in.
    std::optional<std::vector<VisualFieldQualityReport>>
    qualityReports(const PdfDocument&, std::span<const VisualFormField> fields,
                   const std::vector<VisualTextObservation>*) const override
    {
        if (!scores) {
            return std::nullopt;
        }
        std::vector<VisualFieldQualityReport> reports;
        for (const auto& field : fields) {
            // A field without an entry gets no report at all, which is not the same as a report
            // with score 0.
            if (const auto found = scores->find(field.id); found != scores->end()) {
                reports.push_back({field.id, found->second, 1, 0, false});
            }
        }
        return reports;
    }
    std::optional<VisualFormEngine::OverlayExport>
    exportOverlayPDF(const PdfDocument& document,
                     std::span<const VisualFormField> fields) const override
    {
        return overlay->exportOverlayPDF(document, fields);
    }
};

// Builds a field whose label comes from its value, so "Ada" gives "Label Ada", the name that
// export sentences use. The rectangle is the same each time; a test that needs two readable fields
// must move one.
VisualFormField visualField(std::string id, std::string value, bool isConfirmed,
                            VisualFormFieldSource source = VisualFormFieldSource::manual)
{
    // Items in a braced list are evaluated left to right, so the label reads the value before the
    // later item moves it away. Swapping the two would build the label from a moved-from string.
    return {std::move(id),    "Label " + value, 0, {100, 600, 200, 20},
            std::move(value), source,           1, isConfirmed};
}

// A page with a caption and a rule but no form fields, so loading it takes the store down the
// visual field path.
PdfFixtureBuilder flatPage()
{
    PdfFixtureBuilder b;
    b.page().text(72, 700, "Name:").line(120, 700, 400, 700);
    return b;
}

// Keeps a typed pointer to the stub beside the harness's own pointer to it. Both refer to one
// object, so a test can change the scores after its store is made and the next gate run sees them.
struct VisualWorkspace : WorkspaceHarness {
    std::shared_ptr<ScoredVisualFieldServices> services =
        std::make_shared<ScoredVisualFieldServices>();
    VisualWorkspace() { visualServices = services; }
};

// Without a caller's text the store words the status itself, with the singular for one field; a
// given text replaces that sentence whole.
TEST(FormWorkspaceVisualFields, ReplacingReportsCountsOrTheCallersText)
{
    VisualWorkspace workspace;
    auto store = workspace.makeStore();
    store->load(workspace.writeForm(flatPage(), "flat.pdf"));
    store->replaceVisualFields({}, std::nullopt, false);
    EXPECT_EQ(store->statusMessage(), "Saved 0 visual fields.");
    store->replaceVisualFields({visualField("a", "x", true)}, std::nullopt, false);
    EXPECT_EQ(store->statusMessage(), "Saved 1 visual field.");
    // The load and two replacements leave the revision at 2, so a change in what counts as an
    // autosave step shows up here.
    EXPECT_EQ(store->autosaveRevision(), 2);
    store->replaceVisualFields({visualField("a", "x", true)}, "Kept as drawn.", false);
    EXPECT_EQ(store->statusMessage(), "Kept as drawn.");
    // Still one field after two calls with the same id: the new list replaces the old one and is
    // not added to it.
    EXPECT_EQ(store->confirmedVisualFieldCount(), 1);
    EXPECT_EQ(store->filledVisualFieldCount(), 1);
}

// Two conditions must both hold for a field to enter the template: it is confirmed and its score
// reaches 85. Failing fields are dropped one by one, and the save is refused only when none is
// left.
TEST(FormWorkspaceVisualFields, TemplateGateKeepsConfirmedFieldsScoringAtLeast85)
{
    VisualWorkspace workspace;
    auto store = workspace.makeStore();
    store->load(workspace.writeForm(flatPage(), "flat.pdf"));
    const VisualFieldTemplateStore templates(workspace.folders);

    // The scores sit on both sides of the limit, 84 out and 85 in. The unconfirmed field scores
    // 100, so only its missing confirmation can keep it out.
    workspace.services->scores = std::map<std::string, std::int64_t>{
        {"low", 84}, {"pass", 85}, {"best", 100}, {"unconfirmed", 100}};
    // An empty result means the template was saved, even though two of the four fields were left
    // out of it.
    EXPECT_EQ(store->replaceVisualFields(
                  {visualField("low", "a", true), visualField("pass", "b", true),
                   visualField("best", "c", true), visualField("unconfirmed", "d", false)},
                  "Saved visual field template.", true),
              std::nullopt);
    EXPECT_EQ(store->statusMessage(), "Saved visual field template.");
    auto saved = templates.loadTemplates();
    ASSERT_EQ(saved.size(), 1U);
    ASSERT_EQ(saved[0].fields.size(), 2U);
    EXPECT_EQ(saved[0].fields[0].id, "pass");
    EXPECT_EQ(saved[0].fields[1].id, "best");
    EXPECT_EQ(saved[0].fields[0].value, ""); // layouts keep no values
    EXPECT_EQ(saved[0].sourceFileName, "flat.pdf");

    struct Case {
        std::string_view name;
        std::optional<std::map<std::string, std::int64_t>> scores;
        std::string_view status;
    };
    const Case cases[] = {
        {"all below 85", std::map<std::string, std::int64_t>{{"low", 84}},
         "Visual field template was not saved because no confirmed fields passed quality "
         "checks."},
        {"no detection", std::nullopt,
         "Visual field template was not saved because Visual Fields detection is not "
         "available."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The store already exists and shares this service object, so the new scores apply to the
        // very next call.
        workspace.services->scores = c.scores;
        // The refusal goes back to the editor, which would otherwise report the save.
        EXPECT_EQ(store->replaceVisualFields({visualField("low", "a", true)},
                                             "Saved visual field template.", true),
                  std::optional<std::string>(c.status));
        EXPECT_EQ(store->statusMessage(), c.status);
        EXPECT_EQ(store->visualFields().size(), 1U); // the fields stay set all the same
    }
    // Both refusals left the earlier template alone: it still has its two fields, "pass" and
    // "best".
    EXPECT_EQ(templates.loadTemplates()[0].fields.size(), 2U);

    // Without a source there is nothing to key a template on.
    auto empty = workspace.makeStore();
    // The last case left the stub without scores, so a gate that ran here would give the "not
    // available" sentence. The plain count shows that the template request is passed over when no
    // file is loaded.
    empty->replaceVisualFields({visualField("best", "c", true)}, std::nullopt, true);
    EXPECT_EQ(empty->statusMessage(), "Saved 1 visual field.");
}

TEST(FormWorkspaceVisualFields, TemplateGateScoresAgainstTheEditorsPageTextWhenGiven)
{
    // The field sits on a blank stretch of the page; the given text says a line covers it, so
    // only a gate that reads the given text (and not the pages again) refuses it.
    WorkspaceHarness workspace;
    // Set before any store is made in the loop below, so that the real engine does the scoring and
    // not a stub that ignores text.
    workspace.visualServices = std::make_shared<EngineFormVisualFieldServices>();
    const VisualFieldTemplateStore templates(workspace.folders);
    const auto field = visualField("total", "", true);
    // The field spans 600 to 620 upwards from its y of 600, and this text spans 603 to 617 over
    // the same width, so it lies wholly inside the field.
    const std::vector<VisualTextObservation> covered = {
        {"o1", "Total amount due this year", 0, {100, 603, 200, 14}, 0.95}};
    // This text begins at y 700, 80 units above the field's top edge at 620, so it can't cover it.
    const std::vector<VisualTextObservation> elsewhere = {
        {"o1", "Name:", 0, {72, 700, 38, 12}, 0.95}};
    // A null page text makes the gate read the pages for itself; the other cases point at the
    // vectors above, which outlive the loop.
    struct Case {
        std::string_view name;
        const std::vector<VisualTextObservation>* pageText;
        bool saved;
    };
    const Case cases[] = {
        {"pages read again", nullptr, true},
        {"text lines over the field", &covered, false},
        {"text lines elsewhere", &elsewhere, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = workspace.makeStore();
        // Each case loads a file named after itself, which keeps the sources of the templates
        // apart.
        store->load(workspace.writeForm(flatPage(), std::string(c.name) + ".pdf"));
        const auto refusal =
            store->replaceVisualFields({field}, "Saved visual field template.", true, c.pageText);
        // A refusal carries its reason, which is printed when a case goes the wrong way.
        EXPECT_EQ(!refusal.has_value(), c.saved) << refusal.value_or("");
    }
}

// Follows one layout through its states: offered on load, applied, restored from the saved fields,
// offered again and dismissed.
TEST(FormWorkspaceVisualFields, SavedLayoutIsOfferedAppliedAndRestored)
{
    VisualWorkspace workspace;
    const auto form = workspace.writeForm(flatPage(), "flat.pdf");
    const VisualFieldTemplateStore templates(workspace.folders);
    const auto now = test::fixedNow();
    // Written straight to the template store, so no quality gate runs and the layout exists before
    // the form is first loaded.
    templates.save({"flat-pdf",
                    "flat.pdf",
                    std::nullopt,
                    {visualField("a", "", true), visualField("b", "", true)},
                    now,
                    now});

    auto store = workspace.makeStore();
    store->load(form);
    EXPECT_EQ(store->statusMessage(), "No interactive AcroForm fields were found. A verified "
                                      "visual field template is available for review.");
    ASSERT_TRUE(store->pendingVisualTemplateMatch().has_value());
    // An offered template is not yet part of the form. The store's own list stays empty, while the
    // effective list already shows the two offered fields.
    EXPECT_TRUE(store->visualFields().empty());
    EXPECT_EQ(store->effectiveVisualFields().size(), 2U);
    EXPECT_NE(store->visualFieldsDebugSummary().find("template=flat-pdf:2:fileName:88"),
              std::string::npos);

    store->applyPendingVisualTemplate();
    EXPECT_EQ(store->statusMessage(), "Applied 2 visual fields from template.");
    EXPECT_EQ(store->visualFieldsDebugSummary(),
              "templateApplied fields=2 source=flat.pdf reason=fileName");
    EXPECT_FALSE(store->pendingVisualTemplateMatch().has_value());

    // Only one of them kept as confirmed: all are restored, and no template is offered.
    auto fields = store->visualFields();
    // One confirmed field is enough for a restore, and it brings back the unconfirmed one too,
    // hence the count of 2 after the reload.
    fields[1].isConfirmed = false;
    store->replaceVisualFields(fields, std::nullopt, false);
    store->load(form);
    EXPECT_EQ(store->statusMessage(), "No AcroForm fields were found. Loaded 2 verified visual "
                                      "fields.");
    EXPECT_FALSE(store->pendingVisualTemplateMatch().has_value());

    // None confirmed: nothing restored and the layout is offered again.
    fields[0].isConfirmed = false;
    store->replaceVisualFields(fields, std::nullopt, false);
    store->load(form);
    EXPECT_TRUE(store->visualFields().empty());
    EXPECT_TRUE(store->pendingVisualTemplateMatch().has_value());
    store->dismissPendingVisualTemplate();
    EXPECT_EQ(store->statusMessage(), "Visual field template was left unapplied.");
    // Dismissing also empties the effective list, which had been showing the offered fields.
    EXPECT_TRUE(store->effectiveVisualFields().empty());
}

TEST(FormWorkspaceVisualFields, DebugSummaryCountsRestoredAndActiveFields)
{
    const std::vector<VisualFormField> active = {visualField("a", "", true),
                                                 visualField("b", "", false)};
    // This form of the call takes its inputs directly and needs no loaded store. One of the two
    // active fields is confirmed, and both are manual, so the OCR count is 0.
    EXPECT_EQ(FormWorkspaceStore::visualFieldsDebugSummary({}, active, std::nullopt, std::nullopt),
              "restored=0 restoredOCR=0 restoredConfirmed=0 active=2 activeOCR=0 "
              "activeConfirmed=1 template=none snapshot=none");
}

TEST(FormWorkspaceVisualFields, FlattenedExportDrawsOnlyConfirmedFields)
{
    VisualWorkspace workspace;
    auto store = workspace.makeStore();
    store->load(workspace.writeForm(flatPage(), "flat.pdf"));
    RecordingWriter writer;
    const auto out = workspace.dir / "out.pdf";

    // With nothing confirmed the export still succeeds, but its sentence doesn't mention visual
    // fields.
    store->replaceVisualFields({visualField("a", "Unconfirmed", false)}, std::nullopt, false);
    store->exportFlattenedPDF(out, writer);
    EXPECT_EQ(store->statusMessage(), "Exported flattened PDF.");

    auto second = visualField("c", "Ada", true);
    // Moved down from y 600, or "Ada" would be drawn over "Lovelace" in the same rectangle.
    second.bounds.y = 500;
    store->replaceVisualFields(
        {visualField("a", "Unconfirmed", false), visualField("b", "Lovelace", true), second},
        std::nullopt, false);
    store->exportFlattenedPDF(out, writer);
    EXPECT_EQ(store->statusMessage(), "Exported flattened PDF with visual fields.");
    ASSERT_EQ(writer.writes.size(), 2U);
    EXPECT_EQ(writer.writes[1].operation, FormOutputOperation::cleanPDF);
    // Reads the written bytes back as a PDF, so the check covers what was drawn and not just what
    // the store reported.
    const auto flattened = PdfDocument::fromBytes(writer.writes[1].bytes);
    const auto text = PdfTextExtractor(flattened).text(0);
    EXPECT_NE(text.find("Lovelace"), std::string::npos);
    EXPECT_NE(text.find("Ada"), std::string::npos);
    EXPECT_EQ(text.find("Unconfirmed"), std::string::npos);
    // The fields of the open form need not exist for this export; the FDF export needs them.
    EXPECT_THROW(store->exportFDF(out, writer), Error);
}

// A character no installed font has leaves a blank gap in the exported PDF, whichever road drew
// it: the overlay of a confirmed visual field, a form's own value the program did not draw itself
// (a form that asks readers to draw its fields), or a value typed before the export (drawn when
// it was typed, and kept so in the editable copy). The export's sentence names it; the editable
// copy of a form whose readers draw its fields has no gap of the program's to name.
TEST(FormWorkspaceVisualFields, ExportsNameCharactersNoFontDraws)
{
    // The typed text is entered through the store before the export, and the flag picks the
    // editable export over the flattened one. Both have defaults, so most rows leave them out.
    struct Case {
        std::string name;
        PdfFixtureBuilder form;
        std::vector<VisualFormField> visualFields;
        std::string status;
        std::string typed = {};
        bool isEditable = false;
    };
    // The field starts empty, so its value can only come from typing during the test.
    PdfFixtureBuilder blankForm;
    blankForm.page();
    blankForm.textField({.name = "Given name", .rect = {72, 700, 372, 720}});
    // The value is stored without an appearance and the form asks readers to draw it, so
    // flattening has to draw it for the first time.
    PdfFixtureBuilder acroForm;
    acroForm.page();
    acroForm.needAppearances();
    acroForm.textField({.name = "Given name",
                        .rect = {72, 700, 372, 720},
                        .value = "Kawi \U00011F04 end",
                        .hasAppearance = false});
    // The row with both kinds of field uses U+11F05 for the visual field and U+11F04 for the typed
    // value, which shows that each sentence names its own character and that the visual field
    // comes first. In the editable rows, a field with an empty value isn't counted: three fields,
    // but "2 visual fields".
    const std::vector<Case> cases = {
        {"visual field",
         flatPage(),
         {visualField("a", "Kawi \U00011F04 end", true)},
         "Exported flattened PDF with visual fields. No installed font can draw these characters "
         "of Label Kawi \U00011F04 end, which are left as blank gaps in the PDF: U+11F04."},
        {"form field",
         acroForm,
         {},
         "Exported flattened PDF. No installed font can draw these characters of Field Given "
         "name, which are left as blank gaps in the PDF: U+11F04."},
        {"form field under a visual field",
         acroForm,
         {visualField("a", "Ada", true)},
         "Exported flattened PDF with visual fields. No installed font can draw these characters "
         "of Field Given name, which are left as blank gaps in the PDF: U+11F04."},
        {"typed form value",
         blankForm,
         {},
         "Exported flattened PDF. No installed font can draw these characters of Field Given "
         "name, which are left as blank gaps in the PDF: U+11F04.",
         "Kawi \U00011F04 end"},
        {"typed form value under a visual field",
         blankForm,
         {visualField("a", "Kawi \U00011F05 end", true)},
         "Exported flattened PDF with visual fields. No installed font can draw these characters "
         "of Label Kawi \U00011F05 end, which are left as blank gaps in the PDF: U+11F05. No "
         "installed font can draw these characters of Field Given name, which are left as blank "
         "gaps in the PDF: U+11F04.",
         "Kawi \U00011F04 end"},
        {"typed form value, editable copy",
         blankForm,
         {},
         "Exported editable PDF. No installed font can draw these characters of Field Given name, "
         "which are left as blank gaps in the PDF: U+11F04.",
         "Kawi \U00011F04 end",
         true},
        {"form field, editable copy", acroForm, {}, "Exported editable PDF.", {}, true},
        {"visual field values, editable copy",
         flatPage(),
         {visualField("a", "Ada", true), visualField("b", "Lovelace", true),
          visualField("c", "", true)},
         "Exported editable PDF. The values of 2 visual fields are only in the flattened export.",
         {},
         true},
        {"one visual field value, editable copy",
         flatPage(),
         {visualField("a", "Ada", true)},
         "Exported editable PDF. The value of 1 visual field is only in the flattened export.",
         {},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VisualWorkspace workspace;
        auto store = workspace.makeStore();
        store->load(workspace.writeForm(c.form, "form.pdf"));
        // Only rows with a form field give typed text; the flat page has no field for front() to
        // return.
        if (!c.typed.empty()) {
            store->updateField(store->fields().front().id, c.typed);
        }
        // Must come before the export, which draws the fields the store holds at that moment.
        if (!c.visualFields.empty()) {
            store->replaceVisualFields(c.visualFields, std::nullopt, false);
        }
        RecordingWriter writer;
        if (c.isEditable) {
            store->exportEditablePDF(workspace.dir / "out.pdf", writer);
        } else {
            store->exportFlattenedPDF(workspace.dir / "out.pdf", writer);
        }
        EXPECT_EQ(store->statusMessage(), c.status);
        // Exactly one write, so a gap in the text leads to a notice and neither stops the export
        // nor repeats it.
        EXPECT_EQ(writer.writes.size(), 1U);
    }
}

// Calls the engine directly, without a store, and passes no page text, so it has to work from the
// document.
TEST(FormWorkspaceVisualFields, EngineScoresEveryFieldAgainstThePageText)
{
    const auto document = PdfDocument::fromBytes(flatPage().build());
    const std::vector<VisualFormField> fields = {visualField("on-line", "x", true),
                                                 visualField("off-page", "y", true)};
    auto offPage = fields;
    // The document has one page, so index 5 points past its end. The field must still get a
    // report, since the gate looks reports up by field.
    offPage[1].pageIndex = 5;
    const auto reports = EngineFormVisualFieldServices().qualityReports(document, offPage, nullptr);
    ASSERT_TRUE(reports.has_value());
    ASSERT_EQ(reports->size(), 2U);
    EXPECT_EQ((*reports)[0].fieldID, "on-line");
    // Only the range is checked, which leaves the engine free to change how it weighs a field.
    EXPECT_GE((*reports)[0].score, 0);
    EXPECT_LE((*reports)[0].score, 100);
}

} // namespace
} // namespace orvane
