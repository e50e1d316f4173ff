#include "app/workspace/FormWorkspaceWindow.h"

#include "FlowFixture.h"
#include "app/workspace/FormsWorkspaceView.h"
#include "core/common/Paths.h"
#include "core/semantics/CuratedFormSemanticsStore.h"
#include "core/workspace/FormAutosaveStore.h"
#include "support/ShippedCatalogue.h"
#include "support/TempDir.h"

#include <QAbstractButton>
#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QToolButton>

#include <fstream>

#include <gtest/gtest.h>

namespace orvane::app {
namespace {

// A review from the toolbar reaches the sidebar through the window: after it the list shows the
// fields that need attention. Driven as a user would: open panel, load, "3 Review" ▸ "Validate".
TEST(FormWorkspaceWindow, AReviewSwitchesTheSidebarToNeedsAttention)
{
    orvane::test::TempDir dir;
    const auto form =
        test::taxLikeForm(orvane::test::PdfFixtureBuilder::required).writeTo(dir / "Form.pdf");
    FormWorkspaceWindow window(orvane::test::sharedShippedCatalogue());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* view = window.findChild<FormsWorkspaceView*>();
    ASSERT_NE(view, nullptr);
    auto* personal = window.findChild<QAbstractButton*>(QStringLiteral("home-card-personal-fill"));
    ASSERT_NE(personal, nullptr);
    personal->click();

    view->openForm();
    auto* panel = window.findChild<QFileDialog*>(QStringLiteral("open-form-panel"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
    panel->selectFile(QString::fromStdString(form.string()));
    static_cast<QDialog*>(panel)->accept();
    auto* list = window.findChild<QWidget*>(QStringLiteral("sidebar-working-column"));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); }, 10000));

    auto* scope = window.findChild<QToolButton*>(QStringLiteral("field-scope"));
    ASSERT_NE(scope, nullptr);
    EXPECT_NE(scope->text(), QStringLiteral("Needs attention"));
    auto* review = window.findChild<QToolButton*>(QStringLiteral("forms-step-review"));
    ASSERT_NE(review, nullptr);
    ASSERT_TRUE(review->isEnabled());
    // "3 Review" ▸ "Validate", as the menu would trigger it.
    QAction* validate = nullptr;
    for (QAction* action : review->menu()->actions()) {
        if (action->text() == QStringLiteral("Validate")) {
            validate = action;
        }
    }
    ASSERT_NE(validate, nullptr);
    ASSERT_TRUE(validate->isEnabled());
    validate->trigger();
    EXPECT_EQ(scope->text(), QStringLiteral("Needs attention"));
    EXPECT_NE(window.findChild<QWidget*>(QStringLiteral("validationResultsAlert")), nullptr);
}

// Opens `form` through the window's open panel, as File ▸ Open does.
void chooseInOpenPanel(FormWorkspaceWindow& window, const std::filesystem::path& form)
{
    window.findChild<FormsWorkspaceView*>()->openForm();
    auto* panel = window.findChild<QFileDialog*>(QStringLiteral("open-form-panel"));
    ASSERT_NE(panel, nullptr);
    panel->selectFile(QString::fromStdString(form.string()));
    static_cast<QDialog*>(panel)->accept();
}

// The window-modal question of that name, once it shows.
QMessageBox* questionNamed(FormWorkspaceWindow& window, const QString& name)
{
    QMessageBox* box = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
            box = window.findChild<QMessageBox*>(name);
            return box != nullptr && box->isVisible();
        },
        5000);
    return shown ? box : nullptr;
}

void click(QMessageBox* box, const QString& title)
{
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == title) {
            button->click();
            return;
        }
    }
    ADD_FAILURE() << "no button " << title.toStdString();
}

// Typing an autosave could not write (the autosave folder cannot take the file, as on a full
// disk): the badge stops saying "autosaved", and opening another form or closing the window
// asks first, naming the failed autosave; "Cancel" and "Don't Quit" keep the form and its typing.
TEST(FormWorkspaceWindow, LeavingAFormWhoseAutosaveFailedAsksFirst)
{
    orvane::test::TempDir dir;
    const auto first = test::taxLikeForm().writeTo(dir / "First.pdf");
    const auto second = test::taxLikeForm().writeTo(dir / "Second.pdf");
    FormWorkspaceWindow window(orvane::test::sharedShippedCatalogue());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.findChild<QAbstractButton*>(QStringLiteral("home-card-personal-fill"))->click();
    chooseInOpenPanel(window, first);
    QLineEdit* input = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            input = window.findChild<QLineEdit*>(QStringLiteral("field-value-input"));
            return input != nullptr && input->isVisible();
        },
        10000));
    auto* autosaved = window.findChild<QLabel*>(QStringLiteral("forms-status-autosaved"));
    auto* status = window.findChild<QLabel*>(QStringLiteral("forms-status-message"));
    ASSERT_NE(autosaved, nullptr);
    ASSERT_NE(status, nullptr);
    QTest::keyClicks(input, QStringLiteral("Jane"));
    EXPECT_TRUE(autosaved->isVisible());

    const auto folder = FormAutosaveStore::defaultStorageDirectory(XdgFolders::fromEnvironment());
    const auto aside = dir / "autosave-aside";
    std::filesystem::rename(folder, aside);
    std::ofstream(folder) << "not a folder";
    QTest::keyClicks(input, QStringLiteral(" Doe"));
    EXPECT_TRUE(status->toolTip().contains(QStringLiteral("Autosave could not be written.")))
        << status->toolTip().toStdString();
    EXPECT_FALSE(autosaved->isVisible());

    chooseInOpenPanel(window, second);
    QMessageBox* question =
        questionNamed(window, QStringLiteral("open-over-unsaved-changes-alert"));
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(question->text().contains(QStringLiteral("Autosave could not be written")));
    click(question, QStringLiteral("Cancel"));
    EXPECT_EQ(input->text(), QStringLiteral("Jane Doe"));

    window.close();
    question = questionNamed(window, QStringLiteral("quit-with-unsaved-changes-alert"));
    ASSERT_NE(question, nullptr);
    click(question, QStringLiteral("Don't Quit"));
    EXPECT_TRUE(window.isVisible());

    // The disk has room again: the last try saves the typing, and the form goes without a word.
    std::filesystem::remove(folder);
    std::filesystem::rename(aside, folder);
    chooseInOpenPanel(window, second);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return status->toolTip() == QStringLiteral("Loaded 7 fields."); }, 10000))
        << status->toolTip().toStdString();
}

} // namespace
} // namespace orvane::app
