/*
 * Opens real Qt alerts and file panels through WindowPanels, operates them with synthetic keys,
 * clicks and slot calls, and checks what reaches the caller's callback. Asked ties together a
 * window, the panels object and a record of the answers. A box or panel is found by its object
 * name among the window's children, so it has to be parented to that window. An alert's answer is
 * the index of a button in the alert's own list, and it may arrive only after the box has closed.
 */
#include "app/common/WindowPanels.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/common/QtConversions.h"
#include "support/TempDir.h"

namespace orvane::app {
namespace {

using Alert = WindowPanels::Alert;

// "Clear all field values?" as the window asks it: Return and Escape keep the values.
Alert clearAlert()
{
    Alert alert;
    alert.kind = Alert::Kind::warning;
    alert.title = QStringLiteral("Clear all field values?");
    alert.message = alert.title;
    // Answers are indices into this list: Cancel is 0 and Clear Fields is 1. Reordering the
    // buttons would change the meaning of the default, the escape button and the expected answers
    // below.
    alert.buttons = {{QStringLiteral("Cancel"), Alert::Role::reject},
                     {QStringLiteral("Clear Fields"), Alert::Role::destructive}};
    alert.defaultButton = 0;
    alert.escapeButton = 0;
    alert.objectName = QStringLiteral("clear-all-confirmation");
    return alert;
}

// The callback given to ask keeps a pointer to this object, so an Asked must live as long as its
// alert can still answer. Members go in reverse order, the window last.
struct Asked {
    QWidget window;
    std::unique_ptr<WindowPanels> panels = WindowPanels::desktop();
    std::vector<std::optional<std::size_t>> answers;

    QMessageBox* ask(const Alert& alert)
    {
        panels->ask(&window, alert,
                    [this](std::optional<std::size_t> button) { answers.push_back(button); });
        // Null when the window has no box of that name, so the tests assert the result before they
        // use it.
        return window.findChild<QMessageBox*>(alert.objectName);
    }
};

// The alert is window-modal over its window, answers once closed, and a key answers with the
// alert's own default or escape button, never with the risky one that has the focus.
TEST(WindowPanels, KeysAnswerWithTheNamedButtonsOnly)
{
    struct Case {
        const char* name;
        Qt::Key key;
        bool focusRisky;
        std::optional<std::size_t> expected;
    };
    const Case cases[] = {
        {"Return", Qt::Key_Return, false, 0},
        {"Enter", Qt::Key_Enter, false, 0},
        {"Escape", Qt::Key_Escape, false, 0},
        {"Return with the risky button focused", Qt::Key_Return, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window and an empty answer list for each case, so the single answer counted below
        // can only come from this case's key.
        Asked asked;
        asked.window.show();
        QMessageBox* box = asked.ask(clearAlert());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        EXPECT_TRUE(asked.answers.empty()) << "no answer before the alert closes";
        if (c.focusRisky) {
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == QStringLiteral("Clear Fields")) {
                    // In a QDialog a focused auto-default button takes over as the default, so
                    // Return could answer 1 here. The expected answer remains 0, the alert's own
                    // default.
                    button->setFocus();
                }
            }
        }
        QTest::keyClick(box, c.key);
        ASSERT_EQ(asked.answers.size(), 1u);
        EXPECT_EQ(asked.answers[0], c.expected);
    }
}

TEST(WindowPanels, AClickAnswersWithItsButtonAndAnAlertWithoutDefaultIgnoresReturn)
{
    Asked asked;
    asked.window.show();
    Alert alert = clearAlert();
    // Only the default is removed; the escape button is still index 0.
    alert.defaultButton.reset();
    QMessageBox* box = asked.ask(alert);
    ASSERT_NE(box, nullptr);
    QTest::keyClick(box, Qt::Key_Return);
    // No answer also means the box must still be open, which the click below depends on.
    EXPECT_TRUE(asked.answers.empty());
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == QStringLiteral("Clear Fields")) {
            button->click();
        }
    }
    ASSERT_EQ(asked.answers.size(), 1u);
    EXPECT_EQ(asked.answers[0], 1u);
}

TEST(WindowPanels, AnAlertWhoseWindowWentAwayNeverAnswers)
{
    // Held on the heap so that the window can be destroyed in the middle of the test, while the
    // flag the callback writes to lives on outside it.
    auto asked = std::make_unique<Asked>();
    bool answered = false;
    asked->panels->ask(&asked->window, clearAlert(),
                       [&answered](std::optional<std::size_t>) { answered = true; });
    // The panels object is taken out first, so it outlives the window and could still answer if it
    // held on to the callback.
    auto panels = std::move(asked->panels);
    asked.reset();
    // No event loop runs in this test, so objects waiting in deleteLater are deleted here by hand.
    // An answer sent from such a deletion would still be caught.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(answered);
}

// Several files picked together reach the caller in one answer; a cancelled panel gives none. The
// request's message titles the panel and leaves the panel's own labels as they are.
TEST(WindowPanels, SeveralFilesArePickedTogetherInAWindowModalPanel)
{
    // The files have to exist on disk, because the panel's ExistingFiles mode accepts no others.
    const orvane::test::TempDir dir;
    const auto first = dir.write("first.pdf", "%PDF-1.7\n");
    const auto second = dir.write("second.zip", "PK\x03\x04");
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "accepted" : "cancelled");
        QWidget window;
        window.show();
        const auto panels = WindowPanels::desktop();
        // The outer list counts the calls and the inner one holds the files of a call, so a
        // cancelled panel shows up as one call with an empty list.
        std::vector<std::vector<std::filesystem::path>> answers;
        panels->chooseFilesToOpen(
            &window,
            {QStringLiteral("Select completed PDFs"),
             {QStringLiteral("PDF documents and ZIP archives (*.pdf *.zip)")},
             false,
             QStringLiteral("several-files-panel")},
            [&](std::vector<std::filesystem::path> files) { answers.push_back(std::move(files)); });
        auto* dialog = window.findChild<QFileDialog*>(QStringLiteral("several-files-panel"));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Select completed PDFs"));
        EXPECT_NE(dialog->labelText(QFileDialog::LookIn), QStringLiteral("Select completed PDFs"));
        EXPECT_TRUE(answers.empty()) << "no answer before the panel closes";
        // Set before the selection, since the names selected next are relative to this directory.
        dialog->setDirectory(pathToQString(dir.path()));
        dialog->selectFile(QStringLiteral("\"first.pdf\" \"second.zip\""));
        // As the panel's Open and Cancel buttons would.
        if (accept) {
            // QFileDialog declares accept as protected, so it is called by name through the
            // meta-object; reject is public and can be called directly.
            QMetaObject::invokeMethod(dialog, "accept");
        } else {
            dialog->reject();
        }
        ASSERT_EQ(answers.size(), 1u);
        std::vector<std::filesystem::path> expected;
        if (accept) {
            expected = {first, second};
        }
        EXPECT_EQ(answers[0], expected);
    }
}

} // namespace
} // namespace orvane::app
