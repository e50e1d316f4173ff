/*
 * Drives the Forms workspace view as a user would, with clicks, keys and chosen files, and checks
 * what reaches the store, the pages and the dialogs. Most tests put a fake Personal store and fake
 * panels behind a real view: the panel answers with a preset path, the store loads it and emits a
 * change, and the view updates its pages and shows a summary. Those fakes answer within the call,
 * so their results can be checked at once, while photos, the Business template and the store
 * bridge finish later and are waited for. A load summary has to be accepted before what follows
 * it, such as a template offer or the photo editor, is checked.
 */
#include "app/workspace/FormsWorkspaceView.h"
#include "app/common/ApplicationEvents.h"
#include "app/workspace/FormLoadSummaryDialog.h"
#include "app/workspace/FormsHomeCover.h"
#include "app/workspace/PdfFormView.h"

#include "PdfPageTestForms.h"

#include <QAction>
#include <QCoreApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "app/common/QtConversions.h"
#include "app/common/WindowPanels.h"
#include "app/visualfields/VisualFieldsWorkspaceView.h"
#include "app/workspace/BusinessWorkspace.h"
#include "app/workspace/FormWorkspaceStoreBridge.h"
#include "core/common/FileIO.h"
#include "core/pdf/PdfImagePage.h"
#include "core/semantics/CuratedFormSemanticsStore.h"
#include "core/visualfields/VisualFormEngine.h"
#include "core/workspace/FormWorkspaceStore.h"
#include "core/workspace/WorkspaceFixture.h"
#include "support/ShippedCatalogue.h"
#include "support/TempDir.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>

namespace orvane::app {
namespace {

// The Personal store as the window sees it: opens the test form for any ".pdf" name and fails
// like the store for anything else.
class FakePersonalForm final : public PersonalFormSource {
  public:
    // Owns the open form. document() and sharedDocument() hand out its address, so it has to stay
    // in place for as long as the view may be showing the form.
    std::optional<PdfDocument> openDocument;
    std::vector<PDFFormField> openFields;
    PDFFormWidgetIndex openWidgets;
    // The current selection, which a test may also set directly. The list below grows only through
    // selectField, so it shows what the view itself asked for.
    std::optional<std::string> selected;
    std::vector<std::string> selections;

    const PdfDocument* document() const override { return openDocument ? &*openDocument : nullptr; }
    std::span<const PDFFormField> fields() const override { return openFields; }
    const PDFFormWidgetIndex& widgets() const override { return openWidgets; }
    std::span<const ValidationIssue> validationIssues() const override { return {}; }
    std::optional<std::string> selectedFieldID() const override { return selected; }
    std::optional<std::string> formID() const override { return std::nullopt; }
    std::optional<PDFFormDiagnosticReport> pdfDiagnostic() const override { return std::nullopt; }
    std::string statusMessage() const override { return "Open a fillable PDF form to begin."; }
    bool isAutosaved() const override { return false; }
    std::int64_t filledCount() const override { return 0; }
    std::int64_t requiredUnfilledCount() const override { return 0; }
    std::int64_t confirmedVisualFieldCount() const override { return 0; }
    // Set by a test before loading, so that the change emitted by load already finds it. Apply and
    // dismiss both clear it before they emit, so a listener that reads the offer during that
    // signal does not see it again.
    std::optional<VisualTemplateOffer> offer;
    std::vector<std::string> offerActions;
    std::optional<VisualTemplateOffer> pendingVisualTemplateOffer() const override { return offer; }
    void applyPendingVisualTemplate() override
    {
        offerActions.push_back("apply");
        offer.reset();
        emit changed({}, {});
    }
    void dismissPendingVisualTemplate() override
    {
        offerActions.push_back("dismiss");
        offer.reset();
        emit changed({}, {});
    }
    // Shares the address without owning it: the pointer is built over an empty owner, so releasing
    // it deletes nothing and holding it does not keep the document alive. It is valid only while
    // openDocument holds that form.
    std::shared_ptr<const PdfDocument> sharedDocument() const override
    {
        return openDocument
                   ? std::shared_ptr<const PdfDocument>(std::shared_ptr<void>(), &*openDocument)
                   : nullptr;
    }
    const std::optional<std::filesystem::path>& sourceURL() const override { return source; }
    const std::vector<VisualFormField>& effectiveVisualFields() const override
    {
        return visualFields;
    }
    // Accepts any list and reports no error. A missing status is stored as an empty string, which
    // wipes the previous one; the flag and the text observations are ignored.
    std::optional<std::string>
    replaceVisualFields(std::vector<VisualFormField> fields,
                        const std::optional<std::string>& status, bool,
                        const std::vector<VisualTextObservation>*) override
    {
        visualFields = std::move(fields);
        shownStatus = status.value_or("");
        emit changed({}, {});
        return std::nullopt;
    }
    void showStatus(std::string status) override
    {
        shownStatus = std::move(status);
        emit changed({}, {});
    }
    std::vector<VisualFormField> visualFields;
    std::optional<std::filesystem::path> source;
    std::string shownStatus;
    // Records repeated ids too and does not check that the field exists, so a test can compare the
    // exact sequence of requests.
    void selectField(const std::string& id) override
    {
        selections.push_back(id);
        selected = id;
        emit changed({}, {});
    }
    // Decides by the extension alone and never reads the file, so test paths need not exist. A
    // refusal returns before any member is touched, which is what keeps the earlier form open. The
    // match is exact: "photo.bin" fails, and so would "FORM.PDF". One of the two callbacks runs
    // before load returns.
    void load(const std::filesystem::path& file, std::function<void(FormLoadSummary)> loaded,
              std::function<void(std::string)> failed) override
    {
        if (file.extension() != ".pdf") {
            failed("The selected file could not be opened as a PDF.");
            return;
        }
        openDocument.emplace(test::twoPageForm());
        PDFFormScan scan =
            PDFFormScanner::scanWithWidgets(*openDocument, orvane::test::shippedCatalogue());
        // Fields and widgets come from the same scan and are both replaced before the signal, so a
        // listener never sees the new fields beside the old widgets.
        openFields = std::move(scan.fields);
        openWidgets = std::move(scan.widgets);
        // The change goes out before the summary callback, so the view can take over the document
        // before it is told that loading is done.
        emit changed({}, {});
        loaded(FormLoadSummary::pdf(file.filename().string(),
                                    static_cast<std::int64_t>(openFields.size()), 1, std::nullopt,
                                    false, 0, "none", std::nullopt));
    }
};

// Answers at once; keeps the error alerts and template offers it was asked.
class FakePanels final : public WindowPanels {
  public:
    // The answer to the next request for a form file; empty stands for a cancelled panel. It is
    // not used up, so a test that opens twice sets it again or gets the same file.
    std::optional<std::filesystem::path> nextFile;
    int panelsShown = 0;
    std::vector<QString> errors;
    std::vector<QString> offers;
    bool applyOffer = false;

    void chooseFormFile(QWidget*, FileChosen done) override
    {
        ++panelsShown;
        done(nextFile);
    }
    void chooseToOpen(QWidget*, const OpenRequest&, FileChosen done) override
    {
        done(std::nullopt);
    }
    void chooseFilesToOpen(QWidget*, const OpenRequest&, FilesChosen done) override { done({}); }
    void chooseToSave(QWidget*, const SaveRequest&, FileChosen done) override
    {
        done(std::nullopt);
    }
    // Sorts alerts by object name: the template offer goes to one list and any other alert counts
    // as an error. An offer is answered with its default button when applyOffer is set and with
    // its escape button otherwise; errors get the escape button.
    void ask(QWidget*, const Alert& alert, Answered answered) override
    {
        if (alert.objectName == QStringLiteral("visual-template-offer")) {
            offers.push_back(alert.message);
            answered(applyOffer ? alert.defaultButton : alert.escapeButton);
            return;
        }
        errors.push_back(alert.message);
        answered(alert.escapeButton);
    }
};

// Builds a shown view over the two fakes. The view takes ownership of both, and the raw pointers
// remain as a way to reach them while the view lives. Member order matters: the pointers are
// declared before the view because its initializer reads them.
struct WindowFixture {
    FakePersonalForm* personal = new FakePersonalForm;
    FakePanels* panels = new FakePanels;
    FormsWorkspaceView view{std::unique_ptr<PersonalFormSource>(personal),
                            std::unique_ptr<WindowPanels>(panels)};

    // The size and the wait for exposure come first because tests click at positions in the
    // laid-out view. The check is EXPECT because ASSERT returns from the function, which a
    // constructor does not allow.
    WindowFixture()
    {
        view.resize(1200, 800);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // Searches again on each call, since dialogs come and go during a test. Returns null when
    // there is none, so a caller that is not sure asserts first.
    FormLoadSummaryDialog* summaryDialog() const
    {
        return view.findChild<FormLoadSummaryDialog*>();
    }

    PdfFormView* pageView() const
    {
        return view.findChild<PdfFormView*>(QStringLiteral("pdf-form-view"));
    }
};

// Enters one workspace by mouse and the other by keyboard, going back to the home cover in
// between.
TEST(FormsWorkspaceView, HomeCoverCardsEnterTheirWorkspaces)
{
    WindowFixture f;
    auto* personalCard = f.view.findChild<HomeCard*>(QStringLiteral("home-card-personal-fill"));
    ASSERT_NE(personalCard, nullptr);
    EXPECT_TRUE(personalCard->isVisible());
    QTest::mouseClick(personalCard, Qt::LeftButton);
    EXPECT_FALSE(f.view.model().isShowingHome());
    EXPECT_EQ(f.view.model().mode(), WorkspaceMode::personal);
    EXPECT_TRUE(f.view.findChild<OpenFormPlaceholder*>()->isVisible());

    f.view.model().showHome();
    auto* recover = f.view.findChild<HomeCard*>(QStringLiteral("home-card-recover-data"));
    // Space presses a focused button, so this covers opening a card without the mouse.
    recover->setFocus();
    QTest::keyClick(recover, Qt::Key_Space);
    EXPECT_EQ(f.view.model().mode(), WorkspaceMode::professional);
    EXPECT_EQ(f.view.model().businessTask(), ProfessionalBatchTask::recover);
    // The Business mode has no step toolbar, not even an empty band of it.
    EXPECT_FALSE(f.view.findChild<QWidget*>(QStringLiteral("forms-step-toolbar"))->isVisible());
    f.view.model().switchMode(WorkspaceMode::personal);
    EXPECT_TRUE(f.view.findChild<QWidget*>(QStringLiteral("forms-step-toolbar"))->isVisible());
}

TEST(FormsWorkspaceView, OpeningAFormShowsItsPagesAndTheLoadSummary)
{
    // The request goes through the application-wide event object rather than a call on the view,
    // so this also covers the view's connection to it.
    WindowFixture f;
    f.panels->nextFile = "/forms/w9-like.pdf";
    // "Open Form..." from the home cover: the Personal workspace, then the panel.
    emit ApplicationEvents::shared().openFormRequested();
    EXPECT_EQ(f.panels->panelsShown, 1);
    EXPECT_FALSE(f.view.model().isShowingHome());
    EXPECT_EQ(f.pageView()->document(), f.personal->document());
    EXPECT_FALSE(f.view.findChild<OpenFormPlaceholder*>()->isVisible());

    auto* dialog = f.summaryDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    auto* done = dialog->findChild<QPushButton*>(QStringLiteral("form-load-summary-done"));
    ASSERT_NE(done, nullptr);
    EXPECT_TRUE(done->isDefault());
    // The key goes to the dialog, not to the button. A dialog passes Return on to its default
    // button, which is why isDefault is checked first.
    QTest::keyClick(dialog, Qt::Key_Return);
    EXPECT_FALSE(f.view.model().loadSummary());

    // A click on a field goes to the store as a selection.
    const auto& b = test::fieldNamed(f.personal->openFields, "b");
    // Field bounds are in page coordinates and the click needs view coordinates, hence the
    // mapping. The offset of 5 in each direction moves the point off the rectangle's corner and
    // into the field.
    const auto rect = *f.pageView()->mapping().toView(b.pageIndex, b.bounds);
    QTest::mouseClick(f.pageView()->viewport(), Qt::LeftButton, {},
                      QPointF(rect.x + 5, rect.y + 5).toPoint());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.personal->selections.empty(); }, 2000));
    // Comparing the whole list also proves that one click makes exactly one selection.
    EXPECT_EQ(f.personal->selections, std::vector<std::string>{b.id});
}

// The page view is handed the form only when the change names something the pages show.
TEST(FormsWorkspaceView, ThePagesFollowOnlyChangesOfWhatTheyShow)
{
    using Change = FormWorkspaceChange;
    // Each case names the changes to announce and whether the page view should pick up the new
    // selection. One flag that matters is enough, as with fields plus status, and an empty set
    // counts as "anything may have changed".
    struct Case {
        std::string_view name;
        FormWorkspaceChanges changes;
        bool reachesThePages;
    };
    const Case cases[] = {
        {"the status line", Change::status, false},
        {"autosave and mappings", Change::autosave | Change::batchMappings, false},
        {"the selection", Change::selection, true},
        {"the fields", Change::fields | Change::status, true},
        {"anything", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh window for each case, so that a selection picked up in one case cannot make the
        // next one pass.
        WindowFixture f;
        f.personal->load(
            "/forms/w9-like.pdf", [](FormLoadSummary) {}, [](std::string) {});
        ASSERT_EQ(f.pageView()->document(), f.personal->document());
        const std::string id = test::fieldNamed(f.personal->openFields, "b").id;
        // Set directly because selectField would emit an empty change set, which reaches the pages
        // in every case and would hide the difference under test.
        f.personal->selected = id;
        emit f.personal->changed(c.changes, {});
        // The page view's own copy of the selection shows whether it was updated. For the status
        // case it still lacks the id, so false equals false; for the selection case it has the id,
        // so true equals true.
        EXPECT_EQ(f.pageView()->model().selectedFieldID() == id, c.reachesThePages);
    }
}

// The store names the pages its writes touched and the page view redraws exactly those,
// without comparing fields: a field on page 2, then one shown on both pages. A selection names
// no page (a page it named would be drawn with the next edit's).
TEST(FormsWorkspaceView, AStoreWriteRedrawsTheWrittenPagesWithoutComparingFields)
{
    using orvane::test::WorkspaceHarness;
    // Declared before the view, so it is destroyed after the view and the store bridge that the
    // view owns.
    WorkspaceHarness workspace;
    auto* bridge = new FormWorkspaceStoreBridge(workspace.makeStore());
    FormsWorkspaceView view{std::unique_ptr<PersonalFormSource>(bridge),
                            std::make_unique<FakePanels>()};
    // Tall enough to have both pages in sight, which the check after loading relies on: a page out
    // of sight might not be drawn and could not be counted.
    view.resize(600, 1800);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto* pageView = view.findChild<PdfFormView*>(QStringLiteral("pdf-form-view"));
    QSignalSpy rendered(pageView, &PdfPageView::pageRendered);
    // Collects the page numbers, counted from 0, out of the recorded signals. Being a set, it
    // ignores how often a page was drawn.
    const auto renderedPages = [&] {
        std::set<int> pages;
        for (const auto& arguments : rendered) {
            pages.insert(arguments.at(0).toInt());
        }
        return pages;
    };
    // Waits until the expected pages were drawn and the visible ones are up to date. Extra pages
    // do not fail it: with {1} expected and {0, 1} drawn it still succeeds, and the exact
    // comparison after it is what catches page 0.
    const auto drawn = [&](const std::set<int>& pages) {
        return QTest::qWaitFor(
            [&] {
                const auto shown = renderedPages();
                return std::includes(shown.begin(), shown.end(), pages.begin(), pages.end()) &&
                       pageView->visiblePagesAreCurrent();
            },
            20000);
    };

    // The failure callback is empty, so a load that fails shows up as the wait below running out.
    bool loaded = false;
    bridge->load(
        workspace.writeForm(orvane::test::PdfFixtureBuilder::rootedForm(2, 1)),
        [&](FormLoadSummary) { loaded = true; }, [](std::string) {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded; }, 30000));
    ASSERT_EQ(pageView->document(), bridge->document());
    ASSERT_TRUE(drawn({0, 1})) << "both pages in sight";

    // Pages count from 0, so the field on Page2 expects {1} and the shared field {0, 1}.
    struct Case {
        std::string_view fieldName;
        std::vector<int> pages;
    };
    const Case cases[] = {
        {"topmostSubform[0].Page2[0].f2_1[0]", {1}},
        {"topmostSubform[0].Shared[0]", {0, 1}},
    };
    FormWorkspaceStore& store = bridge->store();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fieldName);
        const std::string id = WorkspaceHarness::idIn(store, c.fieldName);
        ASSERT_FALSE(id.empty());
        // Drops the drawing done by the load or the previous case. It comes before the selection,
        // so a page redrawn because of the selection alone would also be counted and fail the
        // exact check.
        rendered.clear();
        store.selectField(WorkspaceHarness::idIn(store, "topmostSubform[0].Page1[0].c1[0]"));
        EXPECT_TRUE(store.valuePages().empty());
        store.updateField(id, "Typed");
        EXPECT_EQ(store.valuePages(), c.pages);
        const std::set<int> expected(c.pages.begin(), c.pages.end());
        ASSERT_TRUE(drawn(expected));
        EXPECT_EQ(renderedPages(), expected);
    }
}

// Opens a good form, then a file the store refuses, then cancels the panel. The same document has
// to stay open throughout, with one alert in total.
TEST(FormsWorkspaceView, AFileThatIsNoPdfKeepsTheOpenFormAndSaysWhy)
{
    WindowFixture f;
    f.panels->nextFile = "/forms/first.pdf";
    f.view.openForm();
    f.summaryDialog()->accept();
    const PdfDocument* first = f.personal->document();

    f.panels->nextFile = "/scans/photo.bin";
    f.view.openForm();
    ASSERT_EQ(f.panels->errors.size(), 1u);
    EXPECT_EQ(f.panels->errors[0],
              QStringLiteral("The selected file could not be opened as a PDF."));
    EXPECT_EQ(f.personal->document(), first);
    EXPECT_EQ(f.pageView()->document(), first);
    EXPECT_FALSE(f.view.model().errorMessage()) << "the alert clears the error slot";

    // A cancelled panel changes nothing.
    f.panels->nextFile.reset();
    f.view.openForm();
    EXPECT_EQ(f.panels->errors.size(), 1u);
    EXPECT_EQ(f.personal->document(), first);
}

TEST(FormsWorkspaceView, ASavedLayoutOfferIsAskedOnceAndNeverLeftBehind)
{
    // Runs once for each answer, with a new window so that the recorded offers and actions start
    // empty.
    for (const bool apply : {true, false}) {
        SCOPED_TRACE(apply ? "Apply Template" : "Not Now");
        WindowFixture f;
        f.panels->applyOffer = apply;
        f.panels->nextFile = "/forms/flat.pdf";
        f.personal->offer = PersonalFormSource::VisualTemplateOffer{
            "Matched this form type with 95% confidence.", 4};
        f.view.openForm();
        // The offer and the load summary arrive together; one shows after the other.
        ASSERT_NE(f.summaryDialog(), nullptr);
        f.summaryDialog()->accept();
        ASSERT_EQ(f.panels->offers.size(), 1u);
        EXPECT_EQ(
            f.panels->offers[0],
            QStringLiteral("Matched this form type with 95% confidence.\n\nTemplate fields: 4"));
        // A list of one entry rules out both a repeated answer and an apply followed by a dismiss,
        // although each answer emits another change that makes the view look at the store again.
        EXPECT_EQ(f.personal->offerActions, std::vector<std::string>{apply ? "apply" : "dismiss"});
        EXPECT_FALSE(f.personal->offer);
    }
}

TEST(FormsWorkspaceView, APhotoOpensInTheEditorAndABrokenOneKeepsTheOpenForm)
{
    orvane::test::TempDir dir;
    QImage image(600, 800, QImage::Format_RGB32);
    image.fill(Qt::white);
    const auto photo = dir / "scan.png";
    ASSERT_TRUE(image.save(pathToQString(photo), "PNG"));
    // Plain text under an image name. The message expected below is about an image, not the
    // store's message about a PDF, which shows that the file took the photo path.
    const auto broken = dir.write("broken.png", "Name: ____\n");

    WindowFixture f;
    f.panels->nextFile = "/forms/first.pdf";
    f.view.openForm();
    f.summaryDialog()->accept();
    // A marker on the open PDF. It is compared after the broken image and again after a field is
    // added to the photo, to show that neither changed the PDF's own fields.
    const auto kept = VisualFormEngine::manualField("Kept", 0, {72, 600, 200, 20});
    f.personal->visualFields = {kept};

    f.panels->nextFile = broken;
    f.view.openForm();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.panels->errors.empty(); }, 10000));
    EXPECT_EQ(f.panels->errors[0], QStringLiteral("The image could not be opened."));
    EXPECT_FALSE(f.view.model().photoCanvas());
    EXPECT_EQ(f.personal->visualFields, std::vector<VisualFormField>{kept});

    f.panels->nextFile = photo;
    f.view.openForm();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.view.model().photoCanvas() != nullptr; }, 10000));
    // The photo's summary comes first; its Done leads on to the editor.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Deferred deletions were just carried out, so a summary that was closed earlier and awaits
    // deletion cannot be mistaken for the photo's.
    ASSERT_NE(f.summaryDialog(), nullptr);
    EXPECT_EQ(f.view.findChild<VisualFieldsWorkspaceView*>(), nullptr);
    auto* note = f.summaryDialog()->findChild<QLabel*>(QStringLiteral("form-load-summary-note"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text().toStdString(),
              WorkspaceWindowModel::photoStatus(*f.view.model().photoCanvas()))
        << "a photo is no PDF without fields";
    f.summaryDialog()->accept();
    auto* editor = f.view.findChild<VisualFieldsWorkspaceView*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->model().sourceName(), "scan.png");
    EXPECT_EQ(f.personal->shownStatus,
              WorkspaceWindowModel::photoStatus(*f.view.model().photoCanvas()));
    // A field placed on the photo stays with the photo; the PDF keeps its own.
    auto* add = editor->findChild<QPushButton*>(QStringLiteral("visual-fields-add"));
    ASSERT_NE(add, nullptr);
    add->click();
    // The add button reports at once, before Done is pressed. The new field lands in the window
    // model's photo list, while the store's list still holds just the marker.
    EXPECT_EQ(f.view.model().photoFields().size(), 1u);
    EXPECT_EQ(f.personal->visualFields, std::vector<VisualFormField>{kept});
    editor->findChild<QPushButton*>(QStringLiteral("visual-fields-done"))->click();
    EXPECT_FALSE(f.view.model().isShowingVisualFieldsWorkspace());
    EXPECT_EQ(f.personal->document(), f.pageView()->document()) << "the PDF stays open";
}

TEST(FormsWorkspaceView, TheBusinessTemplateKeepsItsOwnVisualFieldsAndNoLayout)
{
    orvane::test::TempDir dir;
    const auto folders = XdgFolders::under(dir.path());
    const auto flat = dir / "Invoice Template.pdf";
    // A real file this time, since the Business side reads it through a real store. The image is 2
    // by 2 at one byte per pixel, which is why the string holds 4 bytes.
    FileIO::writeAtomically(flat,
                            PdfImagePage::fromPixels({2, 2, 1, std::string(4, '\xff')}, 612, 792));

    WindowFixture f;
    f.panels->nextFile = "/forms/first.pdf";
    f.view.openForm();
    f.summaryDialog()->accept();
    const auto kept = VisualFormEngine::manualField("Kept", 0, {72, 600, 200, 20});
    f.personal->visualFields = {kept};

    // Business gets its own store, kept under the temporary folder, beside the fake Personal one.
    // With two stores, a field that went to the wrong side would show up in the comparisons below.
    auto* business = new BusinessWorkspace(
        std::make_unique<FormWorkspaceStoreBridge>(FormWorkspaceStore::standardForBusiness(
            folders, orvane::test::sharedShippedCatalogue())),
        f.view.model(), WindowPanels::desktop(), folders, &f.view);
    f.view.attachBusiness(business);
    f.view.model().enterBusiness(ProfessionalBatchTask::generate);
    // Without a PDF template there is nothing to edit and no sheet.
    f.view.model().showVisualFieldsWorkspace();
    EXPECT_EQ(f.view.findChild<VisualFieldsWorkspaceView*>(), nullptr);
    // The request is withdrawn rather than left pending, so the sheet does not appear by itself
    // once a template is opened; the test has to ask again.
    EXPECT_FALSE(f.view.model().isShowingVisualFieldsWorkspace());

    business->openTemplateFile(flat);
    // Opening a template finishes later, and until the document is there a request for the editor
    // would be dropped as above.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return business->visualFieldsDocument() != nullptr; }, 10000));
    f.view.model().showVisualFieldsWorkspace();
    auto* editor = f.view.findChild<VisualFieldsWorkspaceView*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->model().sourceName(), "Invoice Template.pdf");
    EXPECT_FALSE(editor->model().supportsTemplatePersistence());
    EXPECT_EQ(editor->findChild<QPushButton*>(QStringLiteral("visual-fields-save-template")),
              nullptr);
    editor->findChild<QPushButton*>(QStringLiteral("visual-fields-add"))->click();
    // Read before Done is pressed: the edit has already reached the Business workspace, so closing
    // the editor is not what saves it.
    ASSERT_EQ(business->visualFields().size(), 1u);
    EXPECT_EQ(business->visualFields()[0].label, "Visual Field 1");
    EXPECT_EQ(f.personal->visualFields, std::vector<VisualFormField>{kept})
        << "the Personal form keeps its own";
    editor->findChild<QPushButton*>(QStringLiteral("visual-fields-done"))->click();

    // The next editor starts from what the last one reported.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    f.view.model().showVisualFieldsWorkspace();
    // The first editor was closed and its deferred deletion carried out, so this finds the new
    // one. Its single field can only have come from the list Business kept.
    editor = f.view.findChild<VisualFieldsWorkspaceView*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->model().fields().size(), 1u);
}

} // namespace
} // namespace orvane::app
