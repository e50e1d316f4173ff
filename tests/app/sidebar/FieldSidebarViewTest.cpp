/*
 * Drives the real sidebar widget the way a user does, with clicks and key presses, and checks both
 * the widgets and the workspace store behind it. The fixture joins the two: the sidebar writes to
 * the store, and the store's change notices come back to the sidebar through a subscription.
 * Widgets are found by object name, so those names are part of what the tests depend on. Editors
 * and pages may be replaced after a change, which is why helpers look them up anew. Where focus or
 * scrolling takes time, a test runs the event loop until the condition holds.
 */
#include "app/sidebar/FieldSidebarView.h"

#include "app/common/ApplicationEvents.h"
#include "app/profiles/FormProfileStoreBridge.h"
#include "app/sidebar/AssistantSuggestionReviewSheet.h"
#include "app/sidebar/AssistantSummaryView.h"
#include "app/sidebar/ExpandedFieldEditor.h"
#include "app/sidebar/FieldListModel.h"
#include "app/sidebar/FieldRowDelegate.h"
#include "app/sidebar/SidebarFixture.h"

#include "core/profiles/FormProfileStore.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QVariantAnimation>

#include <gtest/gtest.h>

namespace orvane::app {
namespace {

// The order of the members matters. The sidebar is built from the store and the bridge, so these
// come first, and the subscription comes last so that it ends before the sidebar is destroyed. The
// callbacks capture this, so a fixture has to stay where it was made.
struct SidebarFixture {
    test::WorkspaceHarness workspace;
    test::InMemoryProfileValueStore secrets;
    FormProfileStore profiles{workspace.dir / "profiles.json", secrets, test::fixedNow};
    FormProfileStoreBridge profileBridge{profiles};
    int reviews = 0;
    int clears = 0;
    FieldSidebarView sidebar{*workspace.store, &profileBridge,
                             FieldSidebarActions{.onClearAll = [this] { ++clears; },
                                                 .onOpenVisualFields = {},
                                                 .onReview = [this] { ++reviews; },
                                                 .onExport = {}}};
    // The window's bridge stands in here: every store change reaches the sidebar.
    Subscription subscription = workspace.store->subscribe(
        [this](FormWorkspaceChanges changes) { sidebar.storeChanged(changes); });
    // The fixed size keeps row positions and the visible part of the list steady for the mouse and
    // scrolling tests. The window is made active because a line edit gets keyboard focus only in
    // an active window.
    SidebarFixture()
    {
        sidebar.resize(420, 760);
        sidebar.show();
        QApplication::setActiveWindow(&sidebar);
    }
};

// The widget of that name, once the widgets closed before it are gone.
template <typename Widget> Widget* shown(QWidget& parent, const char* name)
{
    // Widgets closed with deleteLater stay children until their delete event is handled. Without
    // this, findChild could return the old editor, which has the same object name as the new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return parent.findChild<Widget*>(QLatin1String(name));
}

// Null when no editor is open, so callers check the result before using it.
ExpandedFieldEditor* editorOf(FieldSidebarView& sidebar)
{
    return shown<ExpandedFieldEditor>(sidebar, "field-editor");
}

// The object name of the state page on show.
QString shownPage(FieldSidebarView& sidebar)
{
    auto* states = shown<QStackedWidget>(sidebar, "sidebar-states");
    return states->currentWidget() == nullptr ? QString() : states->currentWidget()->objectName();
}

// Goes through the list view rather than the sidebar's own model, so row numbers in the tests are
// those on show.
FieldListModel& listOf(FieldSidebarView& sidebar)
{
    auto* model = qobject_cast<FieldListModel*>(shown<QListView>(sidebar, "field-list")->model());
    EXPECT_NE(model, nullptr);
    return *model;
}

// click() runs the connected slots before it returns, so the store can be checked right after the
// call.
void clickNext(FieldSidebarView& sidebar)
{
    shown<QPushButton>(sidebar, "field-next")->click();
}

// Follows one field from selection to typing to leaving it, in the default scope, where the list
// holds just the selected field.
TEST(FieldSidebarView, SelectingAFieldOpensItsEditorAndTypingReachesTheStore)
{
    SidebarFixture fixture;
    EXPECT_EQ(shownPage(fixture.sidebar), QStringLiteral("sidebar-no-form-open"));
    fixture.workspace.open(test::sidebarForm());
    EXPECT_EQ(shownPage(fixture.sidebar), QStringLiteral("sidebar-working-column"));
    // Fails only if the position label is visible while nothing is selected.
    EXPECT_FALSE(shown<QLabel>(fixture.sidebar, "footer-position")->isVisibleTo(&fixture.sidebar) &&
                 fixture.workspace.store->selectedFieldID() == std::nullopt);

    fixture.workspace.store->selectField(fixture.workspace.field("name").id);
    ASSERT_EQ(listOf(fixture.sidebar).rowCount(), 1);
    ExpandedFieldEditor* editor = editorOf(fixture.sidebar);
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->findChild<QLineEdit*>(QStringLiteral("field-value-input")), nullptr);
    EXPECT_TRUE(editor->findChild<QLabel*>(QStringLiteral("field-input-location-hint"))
                    ->isVisibleTo(editor));
    EXPECT_EQ(shown<QLabel>(fixture.sidebar, "footer-position")->text(), "PDF field 1 of 6");
    // Focus may arrive after selectField has returned, so the event loop runs until the input has
    // it.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return editor->findChild<QLineEdit*>(QStringLiteral("field-value-input"))->hasFocus();
    }));

    // Every key changes the store, and the store then notifies the sidebar. If that notice rebuilt
    // the editor, the cursor and focus would be lost in the middle of a word, hence the check for
    // the same pointer below.
    QTest::keyClicks(editor->findChild<QLineEdit*>(QStringLiteral("field-value-input")), "Jane");
    EXPECT_EQ(fixture.workspace.field("name").value, "Jane");
    EXPECT_EQ(editorOf(fixture.sidebar), editor) << "the store's echo keeps the same editor";
    EXPECT_EQ(editor->findChild<QLineEdit*>(QStringLiteral("field-value-input"))->text(), "Jane");

    clickNext(fixture.sidebar);
    EXPECT_EQ(fixture.workspace.store->selectedFieldID(), fixture.workspace.field("ssn").id);
    // The editor is looked up again because the pointer from before belongs to the field just
    // left.
    ASSERT_NE(editorOf(fixture.sidebar), nullptr);
    EXPECT_EQ(editorOf(fixture.sidebar)->fieldID(), fixture.workspace.field("ssn").id);
    EXPECT_FALSE(fixture.sidebar.model().showsInputHint()) << "a second field hides the hint";
}

// A new selection fades in and the old one out, ease-in-out over 0.15 seconds.
TEST(FieldSidebarView, SelectionChangeIsAnimated)
{
    SidebarFixture fixture;
    fixture.workspace.open(test::sidebarForm());
    fixture.workspace.store->selectField(fixture.workspace.field("name").id);
    const auto& fields = fixture.workspace.store->fields();
    // Gives the field's place in the store, which is the key the delegate uses for its fade
    // amounts. A name that is not found would give the number of fields, one past the last place.
    const auto positionOf = [&](std::string_view name) {
        const auto found = std::find_if(fields.begin(), fields.end(),
                                        [&](const PDFFormField& f) { return f.fieldName == name; });
        return static_cast<std::size_t>(found - fields.begin());
    };
    auto* delegate = fixture.sidebar.findChild<FieldRowDelegate*>();
    auto* fade = fixture.sidebar.findChild<QVariantAnimation*>("row-selection-fade");
    ASSERT_TRUE(delegate && fade);
    // Finishes the fade of the first selection, so the next one starts with the name row fully
    // selected.
    fade->setCurrentTime(fade->duration());

    fixture.workspace.store->selectField(fixture.workspace.field("ssn").id);
    EXPECT_EQ(fade->duration(), 150);
    EXPECT_EQ(fade->easingCurve().type(), QEasingCurve::InOutQuad);
    EXPECT_EQ(fade->state(), QAbstractAnimation::Running);
    // Read right after the start, when little time has passed: the new row is still nearer to
    // unselected and the old one nearer to selected.
    EXPECT_LT(delegate->selectionAmount(positionOf("ssn"), true), 0.5);
    EXPECT_GT(delegate->selectionAmount(positionOf("name"), false), 0.5);

    // Jumps to the end instead of waiting, which makes the final amounts exact.
    fade->setCurrentTime(fade->duration());
    EXPECT_EQ(delegate->selectionAmount(positionOf("ssn"), true), 1.0);
    EXPECT_EQ(delegate->selectionAmount(positionOf("name"), false), 0.0);
}

// Validation waits until the field is left. While "abc" is being typed the field has no issues,
// and the click on Next adds exactly one.
TEST(FieldSidebarView, MovingOnWhileTypingValidatesTheFieldLeft)
{
    SidebarFixture fixture;
    fixture.workspace.open(test::sidebarForm());
    const std::string ssn = fixture.workspace.field("ssn").id;
    fixture.workspace.store->selectField(ssn);
    ExpandedFieldEditor* editor = editorOf(fixture.sidebar);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return editor->findChild<QLineEdit*>(QStringLiteral("field-value-input"))->hasFocus();
    }));
    QTest::keyClicks(editor->findChild<QLineEdit*>(QStringLiteral("field-value-input")), "abc");
    EXPECT_TRUE(fixture.workspace.store->issues(ssn).empty());

    clickNext(fixture.sidebar);
    EXPECT_EQ(fixture.workspace.store->issues(ssn).size(), 1u) << "an SSN of letters";
    ASSERT_NE(editorOf(fixture.sidebar), nullptr);
    EXPECT_EQ(editorOf(fixture.sidebar)->fieldID(), fixture.workspace.field("agree").id);
    // The scope is still the current field, so the issue on ssn does not add a second row.
    EXPECT_EQ(listOf(fixture.sidebar).rowCount(), 1);
}

// A row has two zones: a click on its header selects the field, a click on the value line leaves
// the selection alone. The value line is tried first, while another field is still selected.
TEST(FieldSidebarView, TappingARowHeaderSelectsButItsValueLineDoesNot)
{
    SidebarFixture fixture;
    fixture.workspace.open(test::sidebarForm());
    fixture.sidebar.chooseScope(FieldListScope::allFields);
    QListView* list = fixture.sidebar.findChild<QListView*>(QStringLiteral("field-list"));
    // With all fields listed and no search, rows match the order of the form: name 0, ssn 1, agree
    // 2. The check below guards this against changes to the form.
    const int agreeRow = 2;
    ASSERT_EQ(
        fixture.workspace.store->fields()[listOf(fixture.sidebar).fieldIndexAt(agreeRow)].fieldName,
        "agree");
    // visualRect is given in viewport coordinates, the same that the clicks below use. The row has
    // to be in sight, or the clicks would miss it.
    const QRect rect = list->visualRect(listOf(fixture.sidebar).index(agreeRow));
    ASSERT_TRUE(list->viewport()->rect().intersects(rect));

    // The value line sits in the row's lower part.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      QPoint(rect.center().x(), rect.bottom() - 4));
    EXPECT_NE(fixture.workspace.store->selectedFieldID(), fixture.workspace.field("agree").id);

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      QPoint(rect.right() - 10, rect.top() + 12));
    EXPECT_EQ(fixture.workspace.store->selectedFieldID(), fixture.workspace.field("agree").id)
        << "the empty space right of the name belongs to the header";
}

// The form needs more than 70 fields, so that row 70 starts below the visible part while row 1
// starts inside it.
TEST(FieldSidebarView, ScrollsOnlyToSelectionsOutOfSight)
{
    SidebarFixture fixture;
    fixture.workspace.open(test::PdfFixtureBuilder::generatedForm(80, 4));
    fixture.sidebar.chooseScope(FieldListScope::allFields);
    QListView* list = fixture.sidebar.findChild<QListView*>(QStringLiteral("field-list"));
    QScrollBar* bar = list->verticalScrollBar();
    ASSERT_EQ(bar->value(), 0);

    const auto& fields = fixture.workspace.store->fields();
    // All fields are listed without a search, so a field's index is also its row.
    const auto rowOf = [&](std::size_t index) { return listOf(fixture.sidebar).index(int(index)); };
    // A row already in sight: the list stays where it is.
    fixture.workspace.store->selectField(fields[1].id);
    EXPECT_EQ(bar->value(), 0);

    fixture.workspace.store->selectField(fields[70].id);
    // Scrolling may go on after selectField returns. The first wait sees the bar leave the top,
    // the second sees the middle of row 70 arrive in the viewport.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->value() > 0; }, 2000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return list->viewport()->rect().contains(list->visualRect(rowOf(70)).center()); },
        2000));
}

// The subscription still delivers changes while the store is busy, but the sidebar drops them. It
// keeps the old page and stays disabled until the busy state ends.
TEST(FieldSidebarView, IgnoresTheStoreWhileItIsBusy)
{
    SidebarFixture fixture;
    fixture.sidebar.setStoreBusy(true);
    fixture.workspace.open(test::sidebarForm());
    EXPECT_EQ(shownPage(fixture.sidebar), QStringLiteral("sidebar-no-form-open"));
    EXPECT_FALSE(fixture.sidebar.isEnabled());
    fixture.sidebar.setStoreBusy(false);
    // Catches up on what was dropped. The change set is empty, yet the sidebar reads the store
    // afresh and shows the form, and this must come after the busy state has been lifted.
    fixture.sidebar.storeChanged({});
    EXPECT_EQ(shownPage(fixture.sidebar), QStringLiteral("sidebar-working-column"));
    EXPECT_NE(editorOf(fixture.sidebar), nullptr) << "the first field is selected on opening";
}

// Uses one form throughout, so the search is cleared before the scope is tested; a leftover search
// would narrow the counts further down.
TEST(FieldSidebarView, SearchScopeAndReviewNavigation)
{
    SidebarFixture fixture;
    fixture.workspace.open(test::sidebarForm());
    fixture.sidebar.chooseScope(FieldListScope::allFields);
    EXPECT_EQ(listOf(fixture.sidebar).rowCount(), 6);
    // The capitals find the field named "ssn"; its label does not contain these letters.
    QTest::keyClicks(fixture.sidebar.findChild<QLineEdit*>(QStringLiteral("field-search")), "SSN");
    EXPECT_EQ(listOf(fixture.sidebar).rowCount(), 1);
    fixture.sidebar.findChild<QLineEdit*>(QStringLiteral("field-search"))->clear();

    // Nothing has been validated yet, so the attention list holds agree for one reason only: it is
    // selected.
    fixture.workspace.store->selectField(fixture.workspace.field("agree").id);
    fixture.sidebar.setReviewNavigationID(1);
    EXPECT_EQ(fixture.sidebar.model().scope(), FieldListScope::needsAttention);
    EXPECT_EQ(fixture.sidebar.findChild<QToolButton*>(QStringLiteral("field-scope"))->text(),
              "Needs attention");
    EXPECT_EQ(listOf(fixture.sidebar).rowCount(), 1) << "only the selected field";
    // The ready message is for an empty attention list, and the selected field already fills one
    // row.
    EXPECT_FALSE(
        shown<QWidget>(fixture.sidebar, "field-list-ready")->isVisibleTo(&fixture.sidebar));

    // Adds the empty required name to the list. It comes first because rows keep store order, not
    // the order in which they were found.
    fixture.workspace.store->validateAll();
    ASSERT_EQ(listOf(fixture.sidebar).rowCount(), 2) << "the required name field too";
    EXPECT_EQ(fixture.workspace.store->fields()[listOf(fixture.sidebar).fieldIndexAt(0)].fieldName,
              "name");
}

// Covers the three ways a suggestion can go: first_name is preselected and applied by the button,
// email needs its own confirmation, and ssn is sensitive and stays empty.
TEST(FieldSidebarView, ReviewSheetAppliesSafeSuggestionsAndPostsConfirmations)
{
    SidebarFixture fixture;
    test::PdfFixtureBuilder b;
    b.page();
    b.textField({.name = "first_name", .rect = {72, 700, 272, 720}, .tooltip = "First Name"});
    b.textField({.name = "ssn", .rect = {72, 670, 272, 690}, .tooltip = "Social security number"});
    // A label that does not name the kind: the e-mail is a proposal to confirm.
    b.textField({.name = "email", .rect = {72, 640, 272, 660}, .tooltip = "Contact"});
    fixture.workspace.open(b);
    // Saved after the form is open, so the change has to reach the sidebar through the profile
    // bridge. The three ids match the suggestions expected below, and only ssn is marked
    // sensitive.
    fixture.profiles.saveProfile("Me", FormProfileType::personal,
                                 {FormProfileFieldValue{.id = "first_name",
                                                        .label = "First Name",
                                                        .value = "Jane",
                                                        .isSensitive = false,
                                                        .updatedAt = {}},
                                  FormProfileFieldValue{.id = "email",
                                                        .label = "Email",
                                                        .value = "jane@example.com",
                                                        .isSensitive = false,
                                                        .updatedAt = {}},
                                  FormProfileFieldValue{.id = "ssn",
                                                        .label = "SSN",
                                                        .value = "123-45-6789",
                                                        .isSensitive = true,
                                                        .updatedAt = {}}});
    // Brings the summary up to date at once, so the button can be checked without waiting.
    fixture.sidebar.flushAssistantSummary();
    auto* reviewSuggestions = shown<QPushButton>(fixture.sidebar, "assistant-review-suggestions");
    ASSERT_NE(reviewSuggestions, nullptr);
    ASSERT_TRUE(reviewSuggestions->isVisibleTo(&fixture.sidebar));

    reviewSuggestions->click();
    auto* sheet =
        shown<AssistantSuggestionReviewSheet>(fixture.sidebar, "assistant-suggestion-review");
    ASSERT_NE(sheet, nullptr);
    // Of the three profile values only first_name is ticked in advance, and that is what Apply
    // uses at the end.
    EXPECT_EQ(fixture.sidebar.model().selectedAssistantSuggestionIDs().size(), 1u);
    auto* apply = shown<QPushButton>(*sheet, "suggestion-review-apply");
    ASSERT_NE(apply, nullptr);
    EXPECT_TRUE(apply->isEnabled());
    // Finds a row's button by name, built from the field id, two colons and the profile field id.
    // It returns null when the row has no such button, which the checks below use as proof.
    const auto remembering = [sheet](const std::string& suggestionID) {
        return shown<QPushButton>(*sheet, ("suggestion-remember-" + suggestionID).c_str());
    };

    // Apply & Remember on the medium-confidence email row reaches the store through the
    // application's notification.
    QObject window;
    // Must be in place before the click: the sheet only posts a notification, and this observer is
    // what carries it to the store.
    observeProfileSuggestionConfirmations(*fixture.workspace.store, &window);
    QSignalSpy posted(&ApplicationEvents::shared(),
                      &ApplicationEvents::confirmProfileSuggestionRequested);
    const std::string emailID = fixture.workspace.field("email").id;
    QPushButton* remember = remembering(emailID + "::email");
    ASSERT_NE(remember, nullptr);
    // Qt reads a single ampersand in button text as a shortcut mark, so a visible one is written
    // twice.
    EXPECT_EQ(remember->text(), "Apply && Remember");
    remember->click();
    ASSERT_EQ(posted.count(), 1);
    // Confirming does two things: it stores the mapping from this field to the profile field
    // "email" and fills in the value.
    EXPECT_EQ(fixture.workspace.store->confirmedProfileMappings().at(emailID), "email");
    EXPECT_EQ(fixture.workspace.field("email").value, "jane@example.com");
    // The first part is the id of the ssn field, made of its name and the lower left corner of its
    // rectangle, 72 and 670.
    EXPECT_EQ(remembering("0_ssn_72_670::ssn"), nullptr) << "sensitive rows cannot";
    // The sheet now shows the report after the change: the remembered row is no longer one to
    // confirm.
    EXPECT_EQ(remembering(emailID + "::email"), nullptr);

    // The sheet is still open after the email was confirmed, and the earlier preselection of
    // first_name has survived that change.
    apply->click();
    EXPECT_EQ(fixture.workspace.field("first_name").value, "Jane");
    EXPECT_EQ(fixture.workspace.field("ssn").value, "") << "sensitive values are never applied";
}

} // namespace
} // namespace orvane::app
