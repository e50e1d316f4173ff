#include "core/workspace/FormWorkspaceStore.h"

#include "WorkspaceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orvane {
namespace {

using test::fieldNamed;
using test::PdfFixtureBuilder;
using test::RecordingWriter;
using test::WorkspaceHarness;
TEST(FormWorkspaceStore, ExportsReachTheWriterWithTheirKinds)
{
    WorkspaceHarness workspace;
    auto store = workspace.makeStore();
    store->load(workspace.writeForm(test::sevenFieldForm()));
    store->updateField(fieldNamed(*store, "name").id, "Jane");
    RecordingWriter writer;
    const auto out = workspace.dir / "out";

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
        writer.writes.clear();
        (store.get()->*c.exportTo)(out, writer);
        ASSERT_EQ(writer.writes.size(), 1U);
        EXPECT_EQ(writer.writes[0].operation, c.operation);
        EXPECT_EQ(writer.writes[0].destination, out);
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
    const auto widgets = PdfWidget::readAll(editable);
    EXPECT_TRUE(std::any_of(widgets.begin(), widgets.end(),
                            [](const PdfWidget& w) { return w.stringValue == "Jane"; }));

    // A failing writer's error passes through and the status stays.
    writer.failure = Error("OrvaneDesk.FileIO", 13, "The file could not be written.");
    EXPECT_THROW(store->exportFDF(out, writer), Error);
    EXPECT_EQ(store->statusMessage(), "Exported editable PDF.");
}

TEST(FormWorkspaceStore, ExportAndImportFailuresCarryTheirCodes)
{
    WorkspaceHarness workspace;
    auto empty = workspace.makeStore();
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
            ADD_FAILURE() << "nothing thrown";
        } catch (const Error& error) {
            EXPECT_EQ(error.domain(), FormWorkspaceStore::errorDomain);
            EXPECT_EQ(error.code(), c.code);
            EXPECT_EQ(error.what(), std::string(c.sentence));
        }
    }
    EXPECT_TRUE(writer.writes.empty());
    // The flat document still flattens.
    flatStore->exportFlattenedPDF(out, writer);
    EXPECT_EQ(writer.writes.size(), 1U);
}

TEST(FormWorkspaceStore, DataFilesFillBlankFieldsWhileFdfOverwrites)
{
    WorkspaceHarness workspace;
    auto store = workspace.makeStore();
    store->load(workspace.writeForm(test::sevenFieldForm()));
    const auto name = fieldNamed(*store, "name").id;
    const auto ssn = fieldNamed(*store, "ssn").id;
    store->updateField(name, "Jane");
    store->updateField(ssn, "   ");

    PDFFieldExchangeResult csv;
    csv.format = PDFFieldExchangeFormat::csv;
    csv.values = {{"name", "Imported"}, {"ssn", "123-45-6789"}, {"office", "Elsewhere"}};
    EXPECT_EQ(store->applyFieldExchangeResult(csv), 1);
    EXPECT_EQ(fieldNamed(*store, "name").value, "Jane");
    EXPECT_EQ(fieldNamed(*store, "ssn").value, "123-45-6789");
    EXPECT_EQ(fieldNamed(*store, "office").value, "HQ");
    EXPECT_EQ(store->statusMessage(), "Applied 1 exchanged field value.");

    auto fdf = csv;
    fdf.format = PDFFieldExchangeFormat::fdf;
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

TEST(FormWorkspaceStore, ImportReachesAFieldWithoutAName)
{
    PdfFixtureBuilder b;
    b.page().textField({.name = "name", .rect = {72, 700, 272, 720}});
    // An empty /T: the field has no name of its own.
    b.textField({.name = "", .rect = {72, 660, 272, 680}, .tooltip = "Notes"});
    WorkspaceHarness workspace;
    auto store = workspace.makeStore();
    store->load(workspace.writeForm(b));
    const auto unnamed = std::find_if(store->fields().begin(), store->fields().end(),
                                      [](const PDFFormField& f) { return f.fieldName.empty(); });
    ASSERT_NE(unnamed, store->fields().end());
    const std::string id = unnamed->id;

    PDFFieldExchangeResult json;
    json.format = PDFFieldExchangeFormat::json;
    json.values = {{"name", "Jane"}};
    json.unnamedFieldValues = {{id, "Call after six"}};
    EXPECT_EQ(store->applyFieldExchangeResult(json), 2);
    EXPECT_EQ(store->field(id)->value, "Call after six");
    EXPECT_EQ(fieldNamed(*store, "name").value, "Jane");
}

TEST(FormWorkspaceStore, ImportedFdfRoundTripsThroughTheStore)
{
    WorkspaceHarness workspace;
    auto store = workspace.makeStore();
    const auto form = workspace.writeForm(test::sevenFieldForm());
    store->load(form);
    store->updateField(fieldNamed(*store, "name").id, "Zoë");
    store->updateField(fieldNamed(*store, "choice", 1).id, "Yes");
    RecordingWriter writer;
    store->exportFDF(workspace.dir / "data.fdf", writer);
    const std::string fdf = writer.writes.at(0).bytes;

    store->clearAllFields();
    const auto result =
        store->inspectFieldExchange(fdf, PDFFieldExchangeFormat::fdf, std::nullopt, std::nullopt);
    ASSERT_TRUE(result.isSafeToApply());
    store->applyFieldExchangeResult(result);
    EXPECT_EQ(fieldNamed(*store, "name").value, "Zoë");
    EXPECT_EQ(fieldNamed(*store, "choice", 0).value, "Off");
    EXPECT_EQ(fieldNamed(*store, "choice", 1).value, "Yes");

    EXPECT_THROW((void)store->inspectFieldExchange(fdf, PDFFieldExchangeFormat::fdf, "sha256:aa",
                                                   "sha256:bb"),
                 Error);
    EXPECT_NO_THROW((void)store->inspectFieldExchange(fdf, PDFFieldExchangeFormat::fdf, "sha256:AA",
                                                      "sha256:aa"));
}

} // namespace
} // namespace orvane
