/*
 * Follows form values through the workspace store: in by typing or import, out through the
 * exports, and back by autosave or a re-import. Most tests load a generated PDF into a store,
 * change fields and inspect what a writer double was handed, along with the status message and
 * error codes. A second double returns altered content on reading back, to show that a store
 * reports success only for a field-data file that holds the right values. The later tests guard
 * fields that are hard to address: one field shown on two pages, and several fields without a
 * name.
 */
#include "core/workspace/FormWorkspaceStore.h"

#include "WorkspaceFixture.h"
#include "core/pdf/PdfDocument.h"
#include "core/validation/FormValidationEngine.h"
#include "core/validation/FormValidationRule.h"
#include "support/HostileFormPages.h"
#include "support/PdfOutputInspector.h"
#include "support/ShippedCatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace orvane {
namespace {

using test::fieldNamed;
using test::PdfFixtureBuilder;
using test::RecordingWriter;
using test::WorkspaceHarness;

// What the four field-data exports (FDF, XFDF, CSV, JSON) hand to the writer.
std::vector<RecordingWriter::Write> fieldDataExports(FormWorkspaceStore& store,
                                                     const std::filesystem::path& folder)
{
    // The order of the calls is the order of the result, so a caller can tell the formats apart by
    // position.
    RecordingWriter writer;
    store.exportFDF(folder, writer);
    store.exportXFDF(folder, writer);
    store.exportFieldDataCSV(folder, writer);
    store.exportFieldDataJSON(folder, writer);
    // The list is a member of a local object, so a plain return would copy it; the move hands it
    // over.
    return std::move(writer.writes);
}
TEST(FormWorkspaceStore, ExportsReachTheWriterWithTheirKinds)
{
    WorkspaceHarness workspace;
    auto store = workspace.makeStore();
    store->load(workspace.writeForm(test::sevenFieldForm()));
    store->updateField(fieldNamed(*store, "name").id, "Jane");
    RecordingWriter writer;
    const auto out = workspace.dir / "out";

    // The six exports share one signature, so a member function pointer lets the same checks run
    // over them.
    struct Case {
        std::string_view name;
        void (FormWorkspaceStore::*exportTo)(const std::filesystem::path&,
                                             const FormOutputWriting&);
        FormOutputOperation operation;
        std::string_view status;
    };
    const Case cases[] = {
        {"flattened", &FormWorkspaceStore::exportFlattenedPDF, FormOutputOperation::cleanPDF,
         "Exported flattened PDF."},
        {"editable", &FormWorkspaceStore::exportEditablePDF, FormOutputOperation::editablePDF,
         "Exported editable PDF."},
        {"fdf", &FormWorkspaceStore::exportFDF, FormOutputOperation::fdf,
         "Exported FDF field data."},
        {"xfdf", &FormWorkspaceStore::exportXFDF, FormOutputOperation::xfdf,
         "Exported XFDF field data."},
        {"csv", &FormWorkspaceStore::exportFieldDataCSV, FormOutputOperation::fieldDataCSV,
         "Exported field data CSV."},
        {"json", &FormWorkspaceStore::exportFieldDataJSON, FormOutputOperation::fieldDataJSON,
         "Exported field data JSON."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the record of the previous case, so that index 0 is this export's single write.
        writer.writes.clear();
        (store.get()->*c.exportTo)(out, writer);
        ASSERT_EQ(writer.writes.size(), 1U);
        EXPECT_EQ(writer.writes[0].operation, c.operation);
        EXPECT_EQ(writer.writes[0].destination, out);
        // A search from position 0 backwards finds the marker only at the start, so this is a
        // prefix test. PDFs are parsed instead of searched, because their text may lie in
        // compressed streams; the plain formats must contain the typed value.
        if (writer.writes[0].bytes.rfind("%PDF", 0) == 0) {
            EXPECT_GT(PdfDocument::fromBytes(writer.writes[0].bytes).pageCount(), 0);
        } else {
            EXPECT_NE(writer.writes[0].bytes.find("Jane"), std::string::npos);
        }
        EXPECT_EQ(store->statusMessage(), c.status);
    }
    // The editable export is a PDF carrying the value.
    store->exportEditablePDF(out, writer);
    const auto editable = PdfDocument::fromBytes(writer.writes.back().bytes);
    // Reads the value from the widgets of the exported bytes, not from the store, so it proves
    // that the edit reached the file.
    const auto widgets = PdfWidget::readAll(editable);
    EXPECT_TRUE(std::any_of(widgets.begin(), widgets.end(),
                            [](const PdfWidget& w) { return w.stringValue == "Jane"; }));

    // A failing writer's error passes through and the status stays.
    writer.failure = Error("OrvaneDesk.FileIO", 13, "The file could not be written.");
    EXPECT_THROW(store->exportFDF(out, writer), Error);
    // The last export to succeed was the editable one, so its sentence must still stand after the
    // failed FDF export.
    EXPECT_EQ(store->statusMessage(), "Exported editable PDF.");
}

// A writer whose file on disk is not what it was handed: one value altered, or the file cut
// short, as a full disk or a faulty mount leaves it.
class DamagingWriter final : public FormOutputWriting {
  public:
    // Has to be set before the first write, since calling an empty std::function throws.
    std::function<std::string(std::string)> damage;
    // Mutable because the interface declares write as const, yet the double must remember the
    // result.
    mutable std::string written;

    void write(std::string_view bytes, const std::filesystem::path&,
               FormOutputOperation) const override
    {
        written = damage(std::string(bytes));
    }
    // Gives the store the damaged text, as a read from a faulty disk would; the check after
    // writing depends on this call.
    std::string readBack(const std::filesystem::path&) const override { return written; }
};

TEST(FormWorkspaceStore, AFieldDataExportThatDoesNotReadBackIsNotReportedDone)
{
    WorkspaceHarness workspace;
    auto store = workspace.makeStore();
    store->load(workspace.writeForm(test::sevenFieldForm()));
    store->updateField(fieldNamed(*store, "name").id, "Jane");
    const auto out = workspace.dir / "data.out";

    using Export =
        void (FormWorkspaceStore::*)(const std::filesystem::path&, const FormOutputWriting&);
    // Only the field-data formats are listed, as the comparison of values by field name is what is
    // tested here.
    const std::pair<std::string_view, Export> exports[] = {
        {"fdf", &FormWorkspaceStore::exportFDF},
        {"xfdf", &FormWorkspaceStore::exportXFDF},
        {"csv", &FormWorkspaceStore::exportFieldDataCSV},
        {"json", &FormWorkspaceStore::exportFieldDataJSON},
    };
    struct Damage {
        std::string_view name;
        std::function<std::string(std::string)> apply;
        std::string_view reason;
    };
    const Damage damages[] = {
        {"value altered",
         [](std::string bytes) {
             // The replacement has the same length and touches a single letter, so the file stays
             // well formed and only a comparison of values can notice it. The search succeeds
             // because the test typed Jane before exporting.
             bytes.replace(bytes.find("Jane"), 4, "Jake");
             return bytes;
         },
         "the value of the field \"name\" does not come back."},
        {"cut short", [](std::string bytes) { return bytes.substr(0, bytes.size() / 3); }, ""},
    };
    for (const auto& [format, exportTo] : exports) {
        for (const auto& damage : damages) {
            SCOPED_TRACE(std::string(format) + ", " + std::string(damage.name));
            DamagingWriter writer;
            writer.damage = damage.apply;
            // Taken anew for each attempt, because the undamaged export at the end of the previous
            // format has changed the message.
            const std::string before = store->statusMessage();
            try {
                (store.get()->*exportTo)(out, writer);
                ADD_FAILURE() << "the damaged file was taken for written";
            } catch (const Error& error) {
                const std::string sentence = error.what();
                // The sentence names the file without its folder, then gives the reason after the
                // colon.
                EXPECT_TRUE(sentence.starts_with("The exported file data.out could not be read "
                                                 "back: "))
                    << sentence;
                EXPECT_TRUE(sentence.ends_with(damage.reason)) << sentence;
            }
            // A failed check must leave the message as it was, or the user would be told of an
            // export that did not hold.
            EXPECT_EQ(store->statusMessage(), before);
        }
        // Undamaged, the same export reads back and says so.
        DamagingWriter writer;
        // The control case: the same double with nothing altered must pass, so the failures above
        // come from the damage and not from the double.
        writer.damage = [](std::string bytes) { return bytes; };
        (store.get()->*exportTo)(out, writer);
        EXPECT_TRUE(store->statusMessage().starts_with("Exported")) << format;
    }
}

TEST(FormWorkspaceStore, ExportAndImportFailuresCarryTheirCodes)
{
    WorkspaceHarness workspace;
    // Never loads anything, so it stands for a workspace with no form open.
    auto empty = workspace.makeStore();
    // A page with text but no fields: a document is open, yet there is no field data to export or
    // fill.
    PdfFixtureBuilder flat;
    flat.page().text(72, 700, "No fields here");
    auto flatStore = workspace.makeStore();
    flatStore->load(workspace.writeForm(flat, "flat.pdf"));
    RecordingWriter writer;
    const auto out = workspace.dir / "out";

    struct Case {
        std::string_view name;
        std::function<void()> run;
        int code;
        std::string_view sentence;
    };
    // Several cases share a sentence, so the code is what tells them apart: 5 for FDF, 6 for CSV,
    // 7 for JSON and 8 for XFDF. Both imports give 9, whichever entry point is used.
    const Case cases[] = {
        {"flatten without form", [&] { empty->exportFlattenedPDF(out, writer); }, 2,
         "No form is open."},
        {"editable without form", [&] { empty->exportEditablePDF(out, writer); }, 4,
         "The editable PDF could not be exported."},
        {"fdf", [&] { flatStore->exportFDF(out, writer); }, 5,
         "No form fields are available to export."},
        {"csv", [&] { flatStore->exportFieldDataCSV(out, writer); }, 6,
         "No form fields are available to export."},
        {"json", [&] { flatStore->exportFieldDataJSON(out, writer); }, 7,
         "No form fields are available to export."},
        {"xfdf", [&] { flatStore->exportXFDF(out, writer); }, 8,
         "No form fields are available to export."},
        {"fdf import",
         [&] {
             (void)flatStore->inspectFieldExchange("", PDFFieldExchangeFormat::fdf, std::nullopt,
                                                   std::nullopt);
         },
         9, "No form fields are available for import."},
        {"csv import",
         [&] { (void)flatStore->inspectFieldDataImport("", PDFFieldExchangeFormat::csv); }, 9,
         "No form fields are available for import."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.run();
            // This records a failure without throwing, so the handler below cannot mistake it for
            // the expected error.
            ADD_FAILURE() << "nothing thrown";
        } catch (const Error& error) {
            EXPECT_EQ(error.domain(), FormWorkspaceStore::errorDomain);
            EXPECT_EQ(error.code(), c.code);
            EXPECT_EQ(error.what(), std::string(c.sentence));
        }
    }
    // The checks come before any output, so not one of the refused exports may have reached the
    // writer.
    EXPECT_TRUE(writer.writes.empty());
    // The flat document still flattens.
    flatStore->exportFlattenedPDF(out, writer);
    EXPECT_EQ(writer.writes.size(), 1U);
}

// A page naming a resource past what a copy may take: the flattened export says so in the PDF
// layer's sentence, not as a failure to flatten, and writes nothing.
TEST(FormWorkspaceStore, AFlattenedExportTooLargeToCopyIsRefusedInOneSentence)
{
    WorkspaceHarness workspace;
    // Builds one array of 600,000 numbers, which the page reaches through the reference 6 0 R. The
    // size lies in the number of items, not in the depth or the number of pages.
    std::string items = "[";
    for (int i = 0; i < 600'000; ++i) {
        items += "0 ";
    }
    const auto file = workspace.dir / "vast.pdf";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the store opens the file.
    std::ofstream(file, std::ios::binary) << test::pageWithProperty("6 0 R", {items + "]"}, true);
    auto store = workspace.makeStore();
    // Loading has to succeed: the limit applies to copying the page, not to opening the document.
    store->load(file);
    RecordingWriter writer;
    try {
        store->exportFlattenedPDF(workspace.dir / "out.pdf", writer);
        ADD_FAILURE() << "exported";
    } catch (const Error& error) {
        // Checks the kind of error and then its exact sentence, since a wrapped error could keep
        // one and lose the other.
        EXPECT_TRUE(isPdfError(error, PdfDocumentError::tooLargeToCopy));
        EXPECT_EQ(error.what(), sentence(PdfDocumentError::tooLargeToCopy));
    }
    EXPECT_TRUE(writer.writes.empty());
}

TEST(FormWorkspaceStore, DataFilesFillBlankFieldsWhileFdfOverwrites)
{
    WorkspaceHarness workspace;
    auto store = workspace.makeStore();
    store->load(workspace.writeForm(test::sevenFieldForm()));
    const auto name = fieldNamed(*store, "name").id;
    const auto ssn = fieldNamed(*store, "ssn").id;
    store->updateField(name, "Jane");
    // Three spaces count as blank, so a data file may fill this field although its value is not
    // empty.
    store->updateField(ssn, "   ");

    PDFFieldExchangeResult csv;
    csv.format = PDFFieldExchangeFormat::csv;
    csv.values = {{"name", "Imported"}, {"ssn", "123-45-6789"}, {"office", "Elsewhere"}};
    // Of the three values offered only ssn is applied: name holds Jane already and office keeps
    // HQ. The result is therefore 1, and the message uses the singular.
    EXPECT_EQ(store->applyFieldExchangeResult(csv), 1);
    EXPECT_EQ(fieldNamed(*store, "name").value, "Jane");
    EXPECT_EQ(fieldNamed(*store, "ssn").value, "123-45-6789");
    EXPECT_EQ(fieldNamed(*store, "office").value, "HQ");
    EXPECT_EQ(store->statusMessage(), "Applied 1 exchanged field value.");

    auto fdf = csv;
    fdf.format = PDFFieldExchangeFormat::fdf;
    // The same values under the FDF format now replace Jane. The result counts the values applied,
    // not the three that were offered.
    EXPECT_EQ(store->applyFieldExchangeResult(fdf), 2);
    EXPECT_EQ(fieldNamed(*store, "name").value, "Imported");
    EXPECT_EQ(store->statusMessage(), "Applied 2 exchanged field values.");

    // One error among the issues: nothing applied, status kept.
    fdf.values = {{"name", "Other"}};
    fdf.issues = {{std::nullopt, PDFFieldExchangeIssue::Severity::error, "Broken."}};
    EXPECT_EQ(store->applyFieldExchangeResult(fdf), 0);
    EXPECT_EQ(fieldNamed(*store, "name").value, "Imported");
    EXPECT_EQ(store->statusMessage(), "Applied 2 exchanged field values.");
}

// Records what the validation engine is given, field by field.
struct SeenValues : FormValidationRule {
    // Held by shared pointer so that the const validate can append to it, and so that a copy of
    // the rule still fills the list the test reads.
    std::shared_ptr<std::vector<std::pair<std::string, std::string>>> seen =
        std::make_shared<std::vector<std::pair<std::string, std::string>>>();

    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField>) const override
    {
        seen->emplace_back(field.fieldName, field.value);
        // No issues are returned, so the recorder does not influence the outcome of validation.
        return {};
    }
};

TEST(FormWorkspaceStore, AFieldShownOnTwoPagesHoldsOneValueInEveryRecord)
{
    // The two-page form supplies this text field; the check box below is added by hand, so both
    // kinds of field are covered.
    const std::string text = "topmostSubform[0].Shared[0]";
    const std::string box = "Both";
    auto form = PdfFixtureBuilder::rootedForm(2, 1);
    // The parent carries the name, type and value but no widget of its own; its two kids are the
    // visible boxes.
    PdfFixtureBuilder::FieldNode both{box, "/FT /Btn /V /Off", std::nullopt, {}};
    for (const std::size_t page : {std::size_t{0}, std::size_t{1}}) {
        PdfFixtureBuilder::Widget widget{{72, 80, 86, 94},
                                         page,
                                         PdfFixtureBuilder::printAnnotation,
                                         "/AS /Off",
                                         {{"Yes", "0 g 2 2 10 10 re f"}, {"Off", ""}}};
        both.kids.push_back({std::nullopt, "", std::move(widget), {}});
    }
    form.field(std::move(both));

    WorkspaceHarness workspace;
    // The engine is handed to the store by address, so rule and engine are declared first; locals
    // are destroyed in reverse order and the store goes before them.
    const SeenValues rule;
    const FormValidationEngine engine(makeRuleList(rule), {});
    auto store = std::make_unique<FormWorkspaceStore>(FormWorkspaceStore::Collaborators{
        .autosaveStore = workspace.autosave(),
        .visualTemplateStore = VisualFieldTemplateStore(workspace.folders, test::fixedNow),
        .visualFieldServices = workspace.visualServices,
        .now = test::fixedNow,
        .validationEngine = &engine,
        .curatedCatalogue = test::sharedShippedCatalogue(),
    });
    const auto path = workspace.writeForm(form);
    store->load(path);
    // Returns pointers into the store's own list, so the steps below fetch them again instead of
    // keeping them across a change.
    const auto records = [](const FormWorkspaceStore& s, const std::string& name) {
        std::vector<const PDFFormField*> found;
        for (const auto& field : s.fields()) {
            if (field.fieldName == name) {
                found.push_back(&field);
            }
        }
        return found;
    };
    // One record per page is expected for either field; stopping here keeps the index 1 used below
    // within range.
    ASSERT_EQ(records(*store, text).size(), 2U);
    ASSERT_EQ(records(*store, box).size(), 2U);
    ASSERT_EQ(records(*store, text)[1]->pageIndex, 1);

    struct Case {
        std::string_view step;
        std::function<void()> run;
        std::string name;
        std::string value;
        // The value before the step, which no export may carry any more.
        std::optional<std::string> stale;
    };
    // The inner function runs after this call has returned, so it copies name, record and value;
    // the store and the lookup live in the test and are taken by reference.
    const auto type = [&](const std::string& name, std::size_t record, std::string value) {
        return [&, name, record, value] {
            store->updateField(records(*store, name)[record]->id, value);
        };
    };
    // The steps run in this order on one store, and the stale text of a step is the value left by
    // the one before: "Typed on page one" is new in the first and stale in the second. Moving a
    // step breaks that chain. The box steps name no stale value and so skip the export search.
    const Case cases[] = {
        {"typed on page 1", type(text, 0, "Typed on page one"), text, "Typed on page one",
         "Shared value"},
        {"typed on page 2", type(text, 1, "Typed on page two"), text, "Typed on page two",
         "Typed on page one"},
        {"imported",
         [&] {
             PDFFieldExchangeResult fdf;
             fdf.format = PDFFieldExchangeFormat::fdf;
             fdf.values = {{text, "Imported value"}};
             store->applyFieldExchangeResult(fdf);
         },
         text, "Imported value", "Typed on page two"},
        {"cleared", [&] { store->clearAllFields(); }, text, "", "Imported value"},
        {"box checked on page 1", type(box, 0, "Yes"), box, "Yes", std::nullopt},
        {"box cleared on page 2", type(box, 1, "Off"), box, "Off", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        c.run();
        // The step changed one record or went by name; the other page's record must have followed.
        for (const PDFFormField* record : records(*store, c.name)) {
            EXPECT_EQ(record->value, c.value) << "page " << record->pageIndex;
        }
        // Drops what earlier validation runs recorded, so that the count below belongs to this run
        // alone.
        rule.seen->clear();
        store->validateAll();
        std::vector<std::string> validated;
        for (const auto& [name, value] : *rule.seen) {
            if (name == c.name) {
                validated.push_back(value);
            }
        }
        // Expects exactly two entries with the new value. One entry would mean a record was
        // skipped, and a differing one that the pages had drifted apart.
        EXPECT_EQ(validated, std::vector<std::string>(2, c.value));
        if (c.stale) {
            const auto writes = fieldDataExports(*store, workspace.dir / "out");
            ASSERT_EQ(writes.size(), 4U);
            for (const auto& write : writes) {
                EXPECT_EQ(write.bytes.find(*c.stale), std::string::npos) << write.bytes;
                // After clearing there is nothing to look for: a search for an empty string
                // succeeds in any text and would prove nothing.
                if (!c.value.empty()) {
                    EXPECT_NE(write.bytes.find(c.value), std::string::npos) << write.bytes;
                }
            }
        }
        // The autosave brings back the same value in every record and widget.
        auto reopened = workspace.makeStore();
        // A second store in the same workspace opens the same path. The test calls no save in
        // between, so the value must have been stored by the calls above.
        reopened->load(path);
        for (const PDFFormField* record : records(*reopened, c.name)) {
            EXPECT_EQ(record->value, c.value) << "reopened, page " << record->pageIndex;
        }
        if (c.name == text) {
            for (const auto& widget : test::reopenedWidgets(*reopened)) {
                if (widget.fieldName == text) {
                    // A cleared text field may come back with no value at all, which counts as
                    // empty here.
                    EXPECT_EQ(widget.stringValue.value_or(""), c.value);
                }
            }
        }
    }
}

TEST(FormWorkspaceStore, ImportReachesAFieldWithoutAName)
{
    PdfFixtureBuilder b;
    b.page().textField({.name = "name", .rect = {72, 700, 272, 720}});
    // An empty /T: the field has no name of its own.
    b.textField({.name = "", .rect = {72, 660, 272, 680}, .tooltip = "Notes"});
    WorkspaceHarness workspace;
    auto store = workspace.makeStore();
    store->load(workspace.writeForm(b));
    // Looking up by name cannot work for this field, so it is found by its empty name and
    // addressed by id from then on.
    const auto unnamed = std::find_if(store->fields().begin(), store->fields().end(),
                                      [](const PDFFormField& f) { return f.fieldName.empty(); });
    ASSERT_NE(unnamed, store->fields().end());
    // A copy, so that it stays valid whatever the import does to the list.
    const std::string id = unnamed->id;

    PDFFieldExchangeResult json;
    json.format = PDFFieldExchangeFormat::json;
    json.values = {{"name", "Jane"}};
    // Values without a name travel in a separate map keyed by field id; under an empty name in the
    // ordinary values they could not be told apart.
    json.unnamedFieldValues = {{id, "Call after six"}};
    // One named and one unnamed value make 2, so both maps feed the same count.
    EXPECT_EQ(store->applyFieldExchangeResult(json), 2);
    EXPECT_EQ(store->field(id)->value, "Call after six");
    EXPECT_EQ(fieldNamed(*store, "name").value, "Jane");
}

TEST(FormWorkspaceStore, TypingIntoAFieldWithoutANameLeavesTheOtherUnnamedFieldsAlone)
{
    PdfFixtureBuilder b;
    b.page().textField({.name = "name", .rect = {72, 700, 272, 720}, .value = "Jane"});
    // Two terminal fields with an empty /T and one without any /T, as some form makers write.
    b.textField({.name = "", .rect = {72, 660, 272, 680}, .value = "First note"});
    b.textField({.name = "", .rect = {72, 620, 272, 640}, .value = "Second note"});
    b.textField({.name = std::nullopt, .rect = {72, 580, 272, 600}, .value = "Loose note"});
    WorkspaceHarness workspace;
    auto store = workspace.makeStore();
    store->load(workspace.writeForm(b));
    // Finds a record by its value, since three of the four fields have no name to search by; the
    // values in this form are therefore distinct.
    const auto recordOf = [&](const std::string& value) -> const PDFFormField& {
        const auto found = std::find_if(store->fields().begin(), store->fields().end(),
                                        [&](const PDFFormField& f) { return f.value == value; });
        EXPECT_NE(found, store->fields().end()) << value;
        return *found;
    };
    const std::vector<std::string> untouched = {"Jane", "Second note", "Loose note"};
    std::vector<std::string> ids;
    // The ids are collected before the edit and in the order of the untouched values, so the two
    // lists can be compared by index afterwards.
    for (const auto& value : untouched) {
        ids.push_back(recordOf(value).id);
    }
    ASSERT_TRUE(recordOf("Second note").fieldName.empty());
    // The widgets in /Annots order: name, the two empty names, the one without a name.
    const auto appearances = [](const std::string& bytes) {
        const auto pdf = test::openStrict(bytes);
        std::vector<std::string> streams;
        // Leaves out annotation 1, the field typed into, whose appearance is meant to change.
        for (const int annotation : {0, 2, 3}) {
            // Takes the decoded stream, so the comparison is about what is drawn and not how it
            // was compressed.
            const auto data = test::annotationAt(*pdf, 0, annotation)
                                  .getKey("/AP")
                                  .getKey("/N")
                                  .getStreamData(qpdf_dl_generalized);
            streams.emplace_back(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
        }
        return streams;
    };
    // Serialised before the edit as the baseline, so both sides of the comparison have gone
    // through the same writing step.
    const std::string before = store->document()->serialize();
    const auto appearancesBefore = appearances(before);

    store->updateField(recordOf("First note").id, "Typed here");

    for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(store->field(ids[i])->value, untouched[i]);
    }
    const std::string after = store->document()->serialize();
    const auto widgets = PdfWidget::readAll(PdfDocument::fromBytes(after));
    // Stops on a wrong count, because the loop below uses the widget index to read from four
    // expected values.
    ASSERT_EQ(widgets.size(), 4U);
    const std::string shown[] = {"Jane", "Typed here", "Second note", "Loose note"};
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        EXPECT_EQ(widgets[i].stringValue.value_or(""), shown[i]) << "widget " << i;
    }
    // The values could be right while a neighbour's widget was redrawn with the typed text;
    // comparing the streams rules that out.
    EXPECT_EQ(appearances(after), appearancesBefore);

    // Exports that carry the typed value keep the other fields' own values beside it.
    for (const auto& write : fieldDataExports(*store, workspace.dir / "out")) {
        // A format that does not carry the unnamed field is passed over; this test does not fix
        // which formats do.
        if (write.bytes.find("Typed here") == std::string::npos) {
            continue;
        }
        for (const auto& value : untouched) {
            EXPECT_NE(write.bytes.find(value), std::string::npos) << value << "\n" << write.bytes;
        }
    }
}

TEST(FormWorkspaceStore, ImportedFdfRoundTripsThroughTheStore)
{
    WorkspaceHarness workspace;
    auto store = workspace.makeStore();
    const auto form = workspace.writeForm(test::sevenFieldForm());
    store->load(form);
    // The last letter lies outside ASCII, so the export and the import must agree on its encoding.
    store->updateField(fieldNamed(*store, "name").id, "Zoë");
    // Picks the second record of that name, so the trip also has to preserve which of the two is
    // chosen.
    store->updateField(fieldNamed(*store, "choice", 1).id, "Yes");
    RecordingWriter writer;
    store->exportFDF(workspace.dir / "data.fdf", writer);
    const std::string fdf = writer.writes.at(0).bytes;

    // Clears the fields so that the values checked below can only have come from the FDF text.
    store->clearAllFields();
    const auto result =
        store->inspectFieldExchange(fdf, PDFFieldExchangeFormat::fdf, std::nullopt, std::nullopt);
    // The result is inspected before it is applied; going on with an unsafe one would only blur
    // the cause of a failure.
    ASSERT_TRUE(result.isSafeToApply());
    store->applyFieldExchangeResult(result);
    EXPECT_EQ(fieldNamed(*store, "name").value, "Zoë");
    // The first record must stay Off: an import that set both records of the name would pass the
    // next check but not this one.
    EXPECT_EQ(fieldNamed(*store, "choice", 0).value, "Off");
    EXPECT_EQ(fieldNamed(*store, "choice", 1).value, "Yes");

    // Two differing digests mean the data belongs to another form, and inspection throws before
    // any value can be applied.
    EXPECT_THROW((void)store->inspectFieldExchange(fdf, PDFFieldExchangeFormat::fdf, "sha256:aa",
                                                   "sha256:bb"),
                 Error);
    // The digests differ only in letter case, which must not count as a mismatch.
    EXPECT_NO_THROW((void)store->inspectFieldExchange(fdf, PDFFieldExchangeFormat::fdf, "sha256:AA",
                                                      "sha256:aa"));
}

} // namespace
} // namespace orvane
