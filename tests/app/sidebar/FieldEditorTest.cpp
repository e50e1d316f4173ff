/*
 * Checks the path of an edit from an input widget through FieldEditorModel and the FieldEditing
 * interface into the workspace store, and the way back when the store's value is drawn again.
 * RecordingEditing sits in the middle, so a test can tell edits made by the user from values the
 * store got by other means. Some tests drive the real widget, others call the model directly and
 * look at what present returns. The editor does not follow the store by itself here: a test calls
 * refresh or subscribes to the store to do so.
 */
#include "app/sidebar/ExpandedFieldEditor.h"
#include "app/sidebar/FieldEditorModel.h"

#include "app/sidebar/SidebarFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orvane::app {
namespace {

using test::WorkspaceHarness;

// Passes every call on to the store and remembers it.
class RecordingEditing final : public FieldEditing {
  public:
    // Keeps a reference only, so the store must outlive this object.
    explicit RecordingEditing(FormWorkspaceStore& store) : m_store(store) {}
    void updateField(const std::string& id, const std::string& value) override
    {
        // Recorded before the call is passed on, because the store may notify its subscribers from
        // inside updateField. The list then has the edit in it by the time they run, and the order
        // stays that of the keystrokes.
        edits.emplace_back(id, value);
        m_store.updateField(id, value);
    }
    void validateFieldAfterFocusExit(const std::string& id) override
    {
        validations.push_back(id);
        m_store.validateFieldAfterFocusExit(id);
    }
    std::vector<std::pair<std::string, std::string>> edits;
    std::vector<std::string> validations;

  private:
    FormWorkspaceStore& m_store;
};

// The recorder binds to the store while the members are being built, before open runs in the
// constructor body. So workspace must be declared first, and open must fill that same store rather
// than put another in its place.
struct EditorFixture {
    WorkspaceHarness workspace;
    RecordingEditing editing{*workspace.store};
    EditorFixture() { workspace.open(test::sidebarForm()); }

    // The model refers to the store and the recorder in this fixture, so it must not outlive the
    // fixture. Each call gives a new model.
    FieldEditorModel model(std::string_view name)
    {
        return FieldEditorModel(workspace.field(name), *workspace.store, editing);
    }
    std::unique_ptr<ExpandedFieldEditor> widget(std::string_view name)
    {
        auto editor = std::make_unique<ExpandedFieldEditor>(
            std::make_unique<FieldEditorModel>(workspace.field(name), *workspace.store, editing));
        return editor;
    }
};

TEST(FieldEditor, TypingWritesEachKeystrokeAndLeavingValidatesOnce)
{
    EditorFixture fixture;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* editor = new ExpandedFieldEditor(std::make_unique<FieldEditorModel>(
        fixture.workspace.field("ssn"), *fixture.workspace.store, fixture.editing));
    // A second widget that can take the focus, since validation is triggered by the focus leaving
    // the input.
    auto* elsewhere = new QLineEdit(&window);
    layout->addWidget(editor);
    layout->addWidget(elsewhere);
    window.show();
    QApplication::setActiveWindow(&window);
    // Focus changes reach widgets only in an active window, so without this wait setFocus might
    // have no effect and the test would fail by chance.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // The store's answer to every keystroke is drawn back without being written again.
    const auto subscription = fixture.workspace.store->subscribe(
        [editor](FormWorkspaceChanges) { editor->refresh(true); });
    // The input is looked up again for each use instead of being kept, as a refresh after a
    // keystroke is free to replace the widget.
    ASSERT_NE(editor->findChild<QLineEdit*>(QStringLiteral("field-value-input")), nullptr);
    editor->findChild<QLineEdit*>(QStringLiteral("field-value-input"))->setFocus();
    QTest::keyClicks(editor->findChild<QLineEdit*>(QStringLiteral("field-value-input")), "abc");

    const std::string id = fixture.workspace.field("ssn").id;
    // Each edit carries the whole text so far, not just the new letter. A redraw that wrote the
    // value back would add more entries here.
    const std::vector<std::pair<std::string, std::string>> expected{
        {id, "a"}, {id, "ab"}, {id, "abc"}};
    EXPECT_EQ(fixture.editing.edits, expected);
    EXPECT_TRUE(fixture.editing.validations.empty());
    EXPECT_EQ(fixture.workspace.field("ssn").value, "abc");
    // The redraws must leave the cursor behind the last letter; if it jumped to the start, the
    // next letter typed would land in front of the others.
    EXPECT_EQ(editor->findChild<QLineEdit*>(QStringLiteral("field-value-input"))->cursorPosition(),
              3);

    elsewhere->setFocus();
    // One validation for the whole visit to the field, and leaving writes no further edit: the
    // count stays at three.
    EXPECT_EQ(fixture.editing.validations, std::vector<std::string>{id});
    EXPECT_EQ(fixture.editing.edits.size(), 3u);
    EXPECT_EQ(fixture.workspace.store->issues(id).size(), 1u) << "an SSN of letters is flagged";
}

TEST(FieldEditor, StoreValueChangedElsewhereShowsWithoutAnEdit)
{
    EditorFixture fixture;
    auto editor = fixture.widget("name");
    // Goes straight to the store and past the recorder, so an entry in edits could only come from
    // the editor writing the refreshed text back.
    fixture.workspace.store->updateField(fixture.workspace.field("name").id, "From profile");
    editor->refresh(false);
    EXPECT_EQ(editor->findChild<QLineEdit*>(QStringLiteral("field-value-input"))->text(),
              "From profile");
    EXPECT_TRUE(fixture.editing.edits.empty());
}

TEST(FieldEditor, ToggleWritesYesAndOff)
{
    EditorFixture fixture;
    auto editor = fixture.widget("agree");
    ASSERT_NE(editor->findChild<QCheckBox*>(QStringLiteral("field-value-input")), nullptr);
    EXPECT_EQ(editor->findChild<QCheckBox*>(QStringLiteral("field-value-input"))->text(),
              "Not selected");
    // The hint is left out for a check box, which takes no typed text.
    EXPECT_EQ(editor->findChild<QLabel*>(QStringLiteral("field-input-location-hint")), nullptr)
        << "no hint for a check box";

    editor->findChild<QCheckBox*>(QStringLiteral("field-value-input"))->click();
    EXPECT_EQ(fixture.workspace.field("agree").value, "Yes");
    // Nothing subscribes to the store in this test, so the refresh is called by hand before the
    // new label is read.
    editor->refresh(true);
    EXPECT_EQ(editor->findChild<QCheckBox*>(QStringLiteral("field-value-input"))->text(),
              "Selected");
    editor->findChild<QCheckBox*>(QStringLiteral("field-value-input"))->click();
    EXPECT_EQ(fixture.workspace.field("agree").value, "Off");
    const std::string id = fixture.workspace.field("agree").id;
    // Clearing the box writes "Off" and not an empty string.
    const std::vector<std::pair<std::string, std::string>> expected{{id, "Yes"}, {id, "Off"}};
    EXPECT_EQ(fixture.editing.edits, expected);
}

TEST(FieldEditor, ChoiceOffersTheEmptyEntryFirst)
{
    EditorFixture fixture;
    auto model = fixture.model("color");
    const auto shown = model.present(true);
    EXPECT_EQ(shown.editorKind, FieldValueEditorKind::choice);
    const auto& options = fixture.workspace.field("color").kind.options;
    // One entry more than the field has options: "-" comes first and stands for no choice, so
    // entry n shows option n - 1.
    ASSERT_EQ(shown.choiceEntries.size(), static_cast<qsizetype>(options.size() + 1));
    EXPECT_EQ(shown.choiceEntries.front(), "-");
    EXPECT_FALSE(shown.showsInputHint);

    // Shown by its label, stored as the export value the form and every export carry.
    EXPECT_EQ(shown.choiceEntries[2], "Green");
    // Entry 2 is the second option, whose label is "Green" and whose export value is "g".
    model.choiceChosen(2);
    EXPECT_EQ(fixture.workspace.field("color").value, "g");
    // The same model reports the new index, so it reads the current value from the store and not
    // the copy of the field it was built with.
    EXPECT_EQ(model.present(false).choiceIndex, 2);
    // Choosing "-" stores an empty value, not the dash that is shown.
    model.choiceChosen(0);
    EXPECT_EQ(fixture.workspace.field("color").value, "");
    EXPECT_EQ(model.focusOnShow(), FieldEditorFocus::clear);
}

// A value the form holds by its export value is shown by its label, one selection or several.
TEST(FieldEditor, ChoiceShowsTheLabelOfAnExportValue)
{
    using B = test::PdfFixtureBuilder;
    // Each pair is the export value followed by the label: the form holds "M", the user sees
    // "Medium".
    const std::vector<B::ChoiceOption> sizes = {{"S", "Small"}, {"M", "Medium"}, {"L", "Large"}};
    B form;
    form.page();
    form.choiceField({.name = "size", .rect = {72, 600, 272, 620}, .options = sizes, .value = "M"});
    form.choiceField({.name = "sizes",
                      .rect = {72, 500, 272, 580},
                      .isCombo = false,
                      .options = sizes,
                      .selections = {"M", "L"},
                      .flags = B::multiSelect});
    // Set up by hand because EditorFixture opens the sidebar form in its constructor, and this
    // test needs a form of its own.
    WorkspaceHarness workspace;
    RecordingEditing editing{*workspace.store};
    workspace.open(form);

    struct Case {
        std::string_view name;
        int index;
        QString entry;
    };
    // With "-" at 0, the options take 1 to 3, so "M" is entry 2. Two selections match no single
    // option, so their joined labels are added behind the options as entry 4.
    const Case cases[] = {{"size", 2, "Medium"}, {"sizes", 4, "Medium, Large"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto shown =
            FieldEditorModel(workspace.field(c.name), *workspace.store, editing).present(false);
        // Asserted first because the next line uses the index to read from the entries.
        ASSERT_EQ(shown.choiceIndex, c.index);
        EXPECT_EQ(shown.choiceEntries[c.index], c.entry);
    }
}

TEST(FieldEditor, ReadOnlyFieldShowsReadOnlyAndNoInput)
{
    EditorFixture fixture;
    auto editor = fixture.widget("office");
    auto* readOnly = editor->findChild<QLabel*>(QStringLiteral("field-read-only"));
    ASSERT_NE(readOnly, nullptr);
    EXPECT_EQ(readOnly->text(), "Read only");
    // Searched for as a plain QWidget, so an input of whatever type under that name would be
    // found.
    EXPECT_EQ(editor->findChild<QWidget*>(QStringLiteral("field-value-input")), nullptr);
    // With no input to receive it, the focus is left where it is.
    EXPECT_EQ(fixture.model("office").focusOnShow(), FieldEditorFocus::none);
}

TEST(FieldEditor, InputKindsAndPrompts)
{
    EditorFixture fixture;
    auto notes = fixture.model("notes").present(true);
    EXPECT_EQ(notes.editorKind, FieldValueEditorKind::multiLineText);
    EXPECT_TRUE(notes.showsInputHint);
    // At least 96 points high, and free to grow.
    auto notesEditor = fixture.widget("notes");
    const auto* input = notesEditor->findChild<QPlainTextEdit*>("field-value-input");
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->minimumHeight(), 96);
    EXPECT_GT(input->maximumHeight(), 96);

    auto name = fixture.model("name").present(false);
    EXPECT_EQ(name.editorKind, FieldValueEditorKind::singleLineText);
    EXPECT_EQ(name.entryPrompt,
              "Enter " + QString::fromStdString(fixture.workspace.field("name").displayName));
    EXPECT_FALSE(name.showsInputHint);

    // These kinds have no editor of their own and fall back to a single line of text.
    for (const auto& kind : {PDFFormField::Kind::signature(), PDFFormField::Kind::button(),
                             PDFFormField::Kind::unknown()}) {
        PDFFormField other = fixture.workspace.field("name");
        // An id the store does not know makes the model work from the field passed in. With the
        // real id it would read the store's text field and the changed kind would go unnoticed.
        other.id = "not-in-store";
        other.kind = kind;
        FieldEditorModel model(other, *fixture.workspace.store, fixture.editing);
        EXPECT_EQ(model.present(true).editorKind, FieldValueEditorKind::singleLineText);
        EXPECT_FALSE(model.present(true).toggleIsOn) << "a field the store lacks reads as off";
    }
}

TEST(FieldEditor, ProfileSectionShowsTheMatchedDefinition)
{
    EditorFixture fixture;
    PDFFormField ssn = fixture.workspace.field("ssn");
    // Set on a copy of the field; the one in the store is not changed.
    ssn.semanticProfileFieldID = "ssn";
    auto match = FieldEditorModel::profileMatch(ssn);
    ASSERT_TRUE(match);
    EXPECT_TRUE(match->requiresSensitiveConfirmation);
    // A field that names its profile field outright gets the full score, with no guessing from
    // labels.
    EXPECT_EQ(match->score, 1.0);

    PDFFormField first = fixture.workspace.field("name");
    first.semanticProfileFieldID = "first_name";
    EXPECT_FALSE(FieldEditorModel::profileMatch(first)->requiresSensitiveConfirmation);

    // An orange lock for the sensitive match, a blue person otherwise.
    const auto sensitive =
        FieldEditorModel(ssn, *fixture.workspace.store, fixture.editing).present(false).profile;
    ASSERT_TRUE(sensitive);
    EXPECT_EQ(sensitive->symbol, QStringLiteral("lock.fill"));
    EXPECT_EQ(sensitive->symbolTint, SidebarTint::orange);
    const auto plain =
        FieldEditorModel(first, *fixture.workspace.store, fixture.editing).present(false).profile;
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->symbol, QStringLiteral("person.text.rectangle"));
    EXPECT_EQ(plain->symbolTint, SidebarTint::blue);

    PDFFormField unknown = fixture.workspace.field("name");
    unknown.semanticProfileFieldID = "not_a_profile_field";
    // The store's own field is read, so the binding is checked on a field the store lacks.
    unknown.id = "elsewhere";
    FieldEditorModel detached(unknown, *fixture.workspace.store, fixture.editing);
    // An id that matches no profile definition leaves the section out instead of showing an empty
    // one.
    EXPECT_FALSE(detached.present(false).profile);
}

} // namespace
} // namespace orvane::app
