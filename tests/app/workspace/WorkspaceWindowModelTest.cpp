/*
 * Plays through how a window opens documents, with fake loaders that keep their callbacks, so a
 * test decides when and how a load ends. openFile picks a road by extension; the loader's answer
 * ends the loading state and fills the summary, and sheetToShow then puts that summary ahead of
 * the workspace or editor behind it. Further tests cover the Home cover, the pane width and the
 * text of the summary sheet. The tests call the callbacks directly, so a check right after one
 * sees its effect.
 */
#include "app/workspace/WorkspaceWindowModel.h"
#include "app/workspace/FormLoadSummary.h"
#include "app/workspace/OpenFormRouting.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfImagePage.h"
#include "core/visualfields/VisualFormEngine.h"

#include <gtest/gtest.h>

namespace orvane::app {
namespace {

TEST(OpenFormRouting, RoutesByExtensionInAnyCase)
{
    struct Case {
        std::string_view file;
        OpenFormRoad road;
    };
    // The extension is matched whatever its case, and a name with an unknown extension or none
    // goes to the PDF road, where the loader can refuse it. A file named just .docx counts as
    // having no extension, as it does for std::filesystem::path.
    const Case cases[] = {
        {"/forms/w9.PDF", OpenFormRoad::pdf},       {"/forms/w9.pdf", OpenFormRoad::pdf},
        {"/forms/letter.DOCX", OpenFormRoad::docx}, {"/forms/Letter.Docx", OpenFormRoad::docx},
        {"/scans/page.JPG", OpenFormRoad::photo},   {"/scans/page.jpeg", OpenFormRoad::photo},
        {"/scans/page.png", OpenFormRoad::photo},   {"/scans/image.bin", OpenFormRoad::pdf},
        {"/scans/no-extension", OpenFormRoad::pdf}, {"/forms/.docx", OpenFormRoad::pdf},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(openFormRoad(c.file), c.road);
    }
}

// A loader that answers when the test says so, as the worker does later.
struct FakeLoader {
    std::vector<std::filesystem::path> requested;
    std::function<void(FormLoadSummary)> loaded;
    std::function<void(std::string)> failed;

    // The returned function captures this, so the fake has to outlive the model and stay where it
    // is. It answers nothing itself: it records the path and keeps both callbacks, and a later
    // request overwrites those of the one before.
    WorkspaceWindowModel::PdfLoader loader()
    {
        return [this](const std::filesystem::path& file, auto onLoaded, auto onFailed) {
            requested.push_back(file);
            loaded = std::move(onLoaded);
            failed = std::move(onFailed);
        };
    }
};

// Fixes what the model tests do not look at: 0 required fields, no detected form, no restored
// autosave, 0 visual fields, the debug text "none" and no diagnostic report.
FormLoadSummary pdfSummary(std::string name, std::int64_t fields)
{
    return FormLoadSummary::pdf(std::move(name), fields, 0, std::nullopt, false, 0, "none",
                                std::nullopt);
}

TEST(WorkspaceWindowModel, OpensEachKindOfFileOnItsRoad)
{
    FakeLoader pdf;
    WorkspaceWindowModel model(pdf.loader());
    int changes = 0;
    model.onChange = [&] { ++changes; };

    // No confirmLeavingForm is set here, so the PDF goes to the loader without a question.
    model.openFile("/forms/w9.PDF");
    EXPECT_TRUE(model.isLoading());
    ASSERT_EQ(pdf.requested.size(), 1u);
    // A second choice while the first loads is ignored.
    model.openFile("/forms/other.pdf");
    EXPECT_EQ(pdf.requested.size(), 1u);
    pdf.loaded(pdfSummary("w9.PDF", 23));
    EXPECT_FALSE(model.isLoading());
    ASSERT_TRUE(model.loadSummary());
    EXPECT_EQ(model.loadSummary()->sourceName, "w9.PDF");
    EXPECT_EQ(model.sheetToShow(), WorkspaceWindowModel::Sheet::loadSummary);
    model.loadSummaryDone();
    EXPECT_EQ(model.sheetToShow(), WorkspaceWindowModel::Sheet::none);

    // An image under another name goes to the PDF road and fails there; nothing else changes.
    model.openFile("/scans/photo.bin");
    ASSERT_EQ(pdf.requested.size(), 2u);
    pdf.failed("The selected file could not be opened as a PDF.");
    EXPECT_EQ(model.errorMessage(), "The selected file could not be opened as a PDF.");
    EXPECT_FALSE(model.loadSummary());
    EXPECT_FALSE(model.isLoading());

    EXPECT_EQ(pdf.requested.size(), 2u);
    EXPECT_GT(changes, 0);
}

struct FakeDocxLoader {
    std::vector<std::filesystem::path> requested;
    // Carries the template alone, without a name, so the model has to take the name from the path
    // or from the title given with a download.
    std::function<void(std::shared_ptr<const DocxFormTemplate>)> loaded;
    std::function<void(std::string)> failed;

    WorkspaceWindowModel::DocxLoader loader()
    {
        return [this](const std::filesystem::path& file, auto onLoaded, auto onFailed) {
            requested.push_back(file);
            loaded = std::move(onLoaded);
            failed = std::move(onFailed);
        };
    }
};

// A PDF takes the open form's place only when the window says it may go (after asking about
// changes only in memory); a Word form or a photo leaves it open and asks nothing. A downloaded
// form the user declined reports neither a failure nor an opened form.
TEST(WorkspaceWindowModel, APdfReplacesTheOpenFormOnlyWhenItMayGo)
{
    struct Case {
        const char* name;
        bool mayLeave;
        bool downloaded;
    };
    const Case cases[] = {
        {"chosen, may go", true, false},
        {"chosen, kept", false, false},
        {"downloaded, may go", true, true},
        {"downloaded, kept", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLoader pdf;
        FakeDocxLoader docx;
        WorkspaceWindowModel model(pdf.loader(), docx.loader());
        int asked = 0;
        // The model hands over a callback and waits for the answer; here it comes before the hook
        // returns, so the results can be checked right after opening.
        model.confirmLeavingForm = [&](std::function<void(bool)> answered) {
            ++asked;
            answered(c.mayLeave);
        };
        std::vector<std::optional<std::string>> done;
        if (c.downloaded) {
            model.openDownloadedPDF(
                "/tmp/x/fw9.pdf", "Form W-9",
                [&](std::optional<std::string> failure) { done.push_back(std::move(failure)); });
        } else {
            model.openFile("/forms/w9.pdf");
        }
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(pdf.requested.size(), c.mayLeave ? 1U : 0U);
        EXPECT_EQ(model.isLoading(), c.mayLeave);
        if (c.mayLeave) {
            pdf.loaded(pdfSummary("fw9.pdf", 23));
            ASSERT_TRUE(model.loadSummary());
        }
        EXPECT_FALSE(model.errorMessage());
        if (c.downloaded) {
            // The single nullopt entry shows that the caller hears back exactly once, even when
            // the PDF was refused and no loader ran.
            EXPECT_EQ(done, std::vector<std::optional<std::string>>{std::nullopt});
        }
        if (!c.mayLeave) {
            EXPECT_FALSE(model.loadSummary());
        }

        // Where the user consented, the PDF load has ended by now; while one runs, another choice
        // is ignored and this request would not reach the Word loader.
        model.openFile("/forms/letter.docx");
        EXPECT_EQ(asked, 1) << "a Word form opens beside the PDF";
        EXPECT_EQ(docx.requested.size(), 1U);
    }
}

std::shared_ptr<const DocxFormTemplate> docxForm(std::size_t fieldCount)
{
    auto form = std::make_shared<DocxFormTemplate>();
    form->fields.resize(fieldCount);
    return form;
}

TEST(WorkspaceWindowModel, DocxFormsOpenBesideThePdfAndFailuresKeepEverything)
{
    FakeLoader pdf;
    FakeDocxLoader docx;
    WorkspaceWindowModel model(pdf.loader(), docx.loader());

    model.openFile("/forms/Lease.DOCX");
    EXPECT_TRUE(model.isLoading());
    ASSERT_EQ(docx.requested.size(), 1u);
    EXPECT_TRUE(pdf.requested.empty()) << "the PDF store is never asked";
    const auto first = docxForm(4);
    docx.loaded(first);
    EXPECT_FALSE(model.isLoading());
    // The pointers are compared, so the model has to hold the very template it was given, not a
    // copy.
    EXPECT_EQ(model.docxTemplate(), first);
    ASSERT_TRUE(model.loadSummary());
    EXPECT_EQ(model.loadSummary()->kind, FormLoadSummary::Kind::docx);
    EXPECT_EQ(model.loadSummary()->sourceName, "Lease.DOCX");
    EXPECT_EQ(model.loadSummary()->fieldCount, 4);
    EXPECT_EQ(model.sheetToShow(), WorkspaceWindowModel::Sheet::loadSummary);
    // Dismissing the summary of a Word form brings up its workspace, unlike that of a PDF, which
    // leads to no further sheet.
    model.loadSummaryDone();
    EXPECT_EQ(model.sheetToShow(), WorkspaceWindowModel::Sheet::docxWorkspace);
    // Closed here so that the check after the failed load shows that a failure does not open the
    // workspace again.
    model.dismissDocxWorkspace();

    // A bad file: its sentence, and the form opened before stays for the next presentation.
    model.openFile("/forms/broken.docx");
    docx.failed("The selected file could not be opened as a DOCX form.");
    EXPECT_EQ(model.errorMessage(), "The selected file could not be opened as a DOCX form.");
    EXPECT_EQ(model.docxTemplate(), first);
    EXPECT_FALSE(model.loadSummary());
    EXPECT_FALSE(model.isShowingDocxWorkspace());
    EXPECT_FALSE(model.isLoading());
}

TEST(WorkspaceWindowModel, ADownloadedDocxFormIsNamedByItsTitleAndReportsFailuresToItsCaller)
{
    FakeLoader pdf;
    FakeDocxLoader docx;
    WorkspaceWindowModel model(pdf.loader(), docx.loader());
    std::vector<std::optional<std::string>> outcomes;
    // The failure text goes to this callback and not to errorMessage, whereas a file opened
    // through openFile has its failure put in errorMessage.
    const auto done = [&](std::optional<std::string> outcome) { outcomes.push_back(outcome); };

    // The temporary file name would mean little to the user, so the summary carries the title
    // passed with it.
    model.openDownloadedDocx("/tmp/x/OrvaneAIForms-Downloaded-1.docx", "Form SS-4", done);
    docx.loaded(docxForm(2));
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(outcomes[0]);
    ASSERT_TRUE(model.loadSummary());
    EXPECT_EQ(model.loadSummary()->sourceName, "Form SS-4");
    model.loadSummaryDone();
    EXPECT_TRUE(model.isShowingDocxWorkspace());
    model.dismissDocxWorkspace();

    model.openDownloadedDocx("/tmp/x/bad.docx", "Form SS-4", done);
    docx.failed("The DOCX zip directory could not be found.");
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[1], "The DOCX zip directory could not be found.");
    EXPECT_FALSE(model.errorMessage()) << "the caller words the alert";
}

// A photo canvas of a blank image, made as the photo engine makes one.
std::shared_ptr<const VisualPhotoFormCanvas> blankCanvas(std::string name,
                                                         std::vector<VisualPhotoQualityWarning> w)
{
    // Two by two pixels of one byte each take 4 bytes, hence the string of four. The page is 200
    // by 200, and the canvas below repeats that size in its rectangle.
    const std::string pdf = PdfImagePage::fromPixels({2, 2, 1, std::string(4, '\xff')}, 200, 200);
    return std::make_shared<const VisualPhotoFormCanvas>(
        VisualPhotoFormCanvas{"/scans/" + name,
                              name,
                              {2, 2},
                              {0, 0, 200, 200},
                              PdfDocument::fromBytes(pdf),
                              std::move(w)});
}

TEST(WorkspaceWindowModel, APhotoOpensInTheEditorAndLeavesTheOpenFormAlone)
{
    FakeLoader pdf;
    std::vector<std::filesystem::path> photos;
    std::function<void(std::shared_ptr<const VisualPhotoFormCanvas>)> photoLoaded;
    std::function<void(std::string)> photoFailed;
    // The second loader, for Word forms, is left empty because this test opens none. The photo
    // loader keeps its callbacks like the fakes above.
    WorkspaceWindowModel model(pdf.loader(), {},
                               [&](const std::filesystem::path& file, auto loaded, auto failed) {
                                   photos.push_back(file);
                                   photoLoaded = std::move(loaded);
                                   photoFailed = std::move(failed);
                               });
    std::vector<std::string> statuses;
    model.onPhotoStatus = [&](const std::string& status) { statuses.push_back(status); };

    // A photo that cannot be opened says why and changes nothing else.
    model.openFile("/scans/broken.PNG");
    EXPECT_TRUE(model.isLoading());
    photoFailed("The image could not be opened.");
    EXPECT_FALSE(model.isLoading());
    EXPECT_EQ(model.errorMessage(), "The image could not be opened.");
    EXPECT_FALSE(model.photoCanvas());
    EXPECT_FALSE(model.isShowingVisualFieldsWorkspace());
    EXPECT_TRUE(statuses.empty());
    model.dismissError();

    model.openFile("/scans/page.jpg");
    photoLoaded(blankCanvas("page.jpg", {VisualPhotoQualityWarning::lowResolution,
                                         VisualPhotoQualityWarning::monochrome}));
    ASSERT_TRUE(model.photoCanvas());
    // The editor already counts as showing while the summary is still up; sheetToShow decides
    // which of the two is seen first.
    EXPECT_TRUE(model.isShowingVisualFieldsWorkspace());
    ASSERT_TRUE(model.loadSummary());
    EXPECT_EQ(model.loadSummary()->sourceName, "page.jpg");
    EXPECT_EQ(model.loadSummary()->visualFieldsDebug, "photo canvas");
    EXPECT_EQ(FormLoadSummaryContent::note(*model.loadSummary()),
              WorkspaceWindowModel::photoStatus(*model.photoCanvas()));
    // The summary first, then the editor.
    EXPECT_EQ(model.sheetToShow(), WorkspaceWindowModel::Sheet::loadSummary);
    model.loadSummaryDone();
    EXPECT_EQ(model.sheetToShow(), WorkspaceWindowModel::Sheet::visualFieldsWorkspace);
    ASSERT_EQ(statuses.size(), 1u);
    // The warnings are joined in the order the canvas lists them, with a line break between, and
    // this same text serves as the note in the summary.
    EXPECT_EQ(
        statuses[0],
        std::string(VisualPhotoQualityWarnings::message(VisualPhotoQualityWarning::lowResolution)) +
            "\n" +
            std::string(
                VisualPhotoQualityWarnings::message(VisualPhotoQualityWarning::monochrome)));
    EXPECT_TRUE(pdf.requested.empty()) << "the photo road never touches the PDF store";
    // The fields placed on a photo are kept in the model beside its canvas, and both are gone once
    // a PDF has loaded.
    model.setPhotoFields({VisualFormEngine::manualField("Name", 0, {10, 10, 100, 20})});
    EXPECT_EQ(model.photoFields().size(), 1u);

    // Opening a PDF afterwards gives the next editor the PDF again.
    model.dismissVisualFieldsWorkspace();
    model.openFile("/forms/w9.pdf");
    pdf.loaded(pdfSummary("w9.pdf", 23));
    EXPECT_FALSE(model.photoCanvas());
    EXPECT_TRUE(model.photoFields().empty());
    EXPECT_EQ(WorkspaceWindowModel::photoStatus(*blankCanvas("a.png", {})),
              "Opened photo form for Visual Fields.");
}

TEST(WorkspaceWindowModel, LoadSummaryActionsClearItFirst)
{
    FakeLoader pdf;
    WorkspaceWindowModel model(pdf.loader());
    model.openFile("/forms/flat.pdf");
    pdf.loaded(pdfSummary("flat.pdf", 0));
    // The summary has to go as well: sheetToShow prefers it, so the editor would stay hidden
    // behind it.
    model.loadSummaryVisualFields();
    EXPECT_FALSE(model.loadSummary());
    EXPECT_TRUE(model.isShowingVisualFieldsWorkspace());

    model.dismissVisualFieldsWorkspace();
    model.openFile("/forms/a.pdf");
    // The PDF loader answers with a Word summary here, although the file is a.pdf, which shows
    // that the next sheet follows from the kind in the summary and not from the path.
    pdf.loaded(FormLoadSummary::docx("letter.docx", 3));
    model.loadSummaryDone();
    EXPECT_TRUE(model.isShowingDocxWorkspace()) << "done opens the DOCX workspace for DOCX only";
}

TEST(WorkspaceWindowModel, HomeCoverLeadsToTheWorkspacesAndARunHoldsTheUserInBusiness)
{
    FakeLoader pdf;
    WorkspaceWindowModel model(pdf.loader());
    EXPECT_TRUE(model.isShowingHome());
    EXPECT_EQ(model.mode(), WorkspaceMode::personal);

    model.enterPersonal();
    EXPECT_FALSE(model.isShowingHome());
    EXPECT_EQ(model.mode(), WorkspaceMode::personal);

    model.showHome();
    model.enterBusiness(ProfessionalBatchTask::recover);
    EXPECT_FALSE(model.isShowingHome());
    EXPECT_EQ(model.mode(), WorkspaceMode::professional);
    EXPECT_EQ(model.businessTask(), ProfessionalBatchTask::recover);

    model.setBusinessRunInProgress(true);
    EXPECT_TRUE(model.blocksWorkspaceNavigation());
    // During a run both calls leave mode and cover as they are, and the same switch works again
    // once the run has ended.
    model.switchMode(WorkspaceMode::personal);
    model.showHome();
    EXPECT_EQ(model.mode(), WorkspaceMode::professional);
    EXPECT_FALSE(model.isShowingHome());
    model.setBusinessRunInProgress(false);
    model.switchMode(WorkspaceMode::personal);
    EXPECT_EQ(model.mode(), WorkspaceMode::personal);

    // "Open Form..." from the cover enters the Personal workspace before the panel shows.
    model.showHome();
    // Sets up the case farthest from the goal, with the cover up and the business mode on, so that
    // prepareOpenForm has to change both.
    model.switchMode(WorkspaceMode::professional);
    model.prepareOpenForm();
    EXPECT_FALSE(model.isShowingHome());
    EXPECT_EQ(model.mode(), WorkspaceMode::personal);
}

TEST(WorkspaceWindowModel, PanesShareTheWidthButKeepTheirMinimum)
{
    // One unit comes off the width before it is halved: (1120 - 1) / 2 = 559.5. For 700 the half
    // is 349.5 and the minimum of 360 applies; 721 is the width at which the half itself reaches
    // 360.
    EXPECT_DOUBLE_EQ(WorkspaceWindowModel::paneWidth(1120), 559.5);
    EXPECT_DOUBLE_EQ(WorkspaceWindowModel::paneWidth(700), 360);
    EXPECT_DOUBLE_EQ(WorkspaceWindowModel::paneWidth(721), 360);
}

TEST(FormLoadSummaryContent, LinesNoteAndButtonsFollowTheSummary)
{
    using L = FormLoadSummaryLine;
    const auto docx = FormLoadSummary::docx("letter.docx", 12);
    EXPECT_EQ(FormLoadSummaryContent::lines(docx),
              (std::vector<L>{{"Type", "DOCX"}, {"Fields", "12"}}));
    EXPECT_EQ(FormLoadSummaryContent::iconName(docx), "doc.text");
    // Zero fields bring no note and no offer of Visual Fields for a Word form, although they bring
    // both for the flat PDF below.
    EXPECT_FALSE(FormLoadSummaryContent::note(FormLoadSummary::docx("empty.docx", 0)));
    EXPECT_FALSE(FormLoadSummaryContent::offersVisualFields(FormLoadSummary::docx("e.docx", 0)));

    PDFFormDiagnosticReport interactive;
    interactive.kind = PDFFormDocumentKind::interactiveAcroForm;
    // In order: name, fields, required fields, form ID, whether an autosave was restored, number
    // of visual fields, debug text and report. The rows below show where each value ends up, with
    // the form ID in capitals.
    const auto w9 =
        FormLoadSummary::pdf("fw9.pdf", 23, 4, "w9", true, 2, "restored 2", interactive);
    EXPECT_EQ(FormLoadSummaryContent::lines(w9),
              (std::vector<L>{{"Type", "PDF"},
                              {"Fields", "23"},
                              {"Required", "4"},
                              {"Detected form", "W9"},
                              {"PDF type", "interactiveAcroForm"},
                              {"Autosave", "Restored"},
                              {"Visual Fields", "2"},
                              {"Visual Debug", "restored 2"}}));
    EXPECT_FALSE(FormLoadSummaryContent::note(w9));
    EXPECT_FALSE(FormLoadSummaryContent::offersVisualFields(w9));

    const auto flat =
        FormLoadSummary::pdf("flat.pdf", 0, 0, std::nullopt, false, 0, "none", std::nullopt);
    // Without a report the note is a fixed text for PDFs with no fields; a report's suggested
    // action, as in the scanned case below, takes its place.
    EXPECT_EQ(FormLoadSummaryContent::note(flat),
              std::string(FormLoadSummaryContent::noFieldsNote));
    EXPECT_TRUE(FormLoadSummaryContent::noteIsFixedText(flat));

    // A photo says what opening it said, never that a PDF lacks fields.
    const auto photo = FormLoadSummary::photo("page.jpg", "Opened photo form for Visual Fields.");
    const auto lines = FormLoadSummaryContent::lines(photo);
    // A photo uses the PDF rows, and the indexes follow the list above: 3 is the form, 4 the PDF
    // type, 5 the autosave, 7 the debug text.
    EXPECT_EQ(lines[0], (L{"Type", "PDF"}));
    EXPECT_EQ(lines[3], (L{"Detected form", "Generic"}));
    EXPECT_EQ(lines[4], (L{"PDF type", "unknown"}));
    EXPECT_EQ(lines[5], (L{"Autosave", "New session"}));
    EXPECT_EQ(lines[7], (L{"Visual Debug", "photo canvas"}));
    EXPECT_EQ(FormLoadSummaryContent::note(photo), "Opened photo form for Visual Fields.");
    EXPECT_TRUE(FormLoadSummaryContent::noteIsFixedText(photo));
    EXPECT_TRUE(FormLoadSummaryContent::offersVisualFields(photo));

    PDFFormDiagnosticReport scanned;
    scanned.kind = PDFFormDocumentKind::scannedPDF;
    scanned.suggestedAction = "Use Visual Fields to place fields on the scanned pages.";
    const auto scan = FormLoadSummary::pdf("scan.pdf", 0, 0, "1040x", false, 0, "none", scanned);
    EXPECT_EQ(FormLoadSummaryContent::lines(scan)[3], (L{"Detected form", "1040X"}));
    EXPECT_EQ(FormLoadSummaryContent::lines(scan)[4], (L{"PDF type", "scannedPDF"}));
    EXPECT_EQ(FormLoadSummaryContent::note(scan), scanned.suggestedAction);
    // The note came from the report, so it does not count as fixed text.
    EXPECT_FALSE(FormLoadSummaryContent::noteIsFixedText(scan));

    // Every summary is a sheet of its own.
    EXPECT_NE(FormLoadSummary::docx("a", 1).id, FormLoadSummary::docx("a", 1).id);
}

} // namespace
} // namespace orvane::app
