/*
 * Implements the window's file panels and alerts with QFileDialog and QMessageBox. Each call
 * builds a dialog on the heap, opens it and returns at once; the answer arrives later through the
 * dialog's finished signal, and the dialog then deletes itself. The file panels share
 * openFilesDialog(), with openFileDialog() reducing its list to one optional path. The ready-made
 * alerts at the end go through the virtual ask(), so another implementation of the interface
 * answers them too.
 */
#include "app/common/WindowPanels.h"

#include "app/common/InterfaceText.h"
#include "app/common/QtConversions.h"
#include "core/documents/OrvaneAIFormsConfiguration.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>

namespace orvane::app {

namespace {

// Opens the dialog window-modal over `parent` and hands what was chosen to `done`: nothing
// when it was cancelled.
void openFilesDialog(QFileDialog* dialog, const WindowPanels::FilesChosen& done)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // `done` is captured by copy because the caller's function has returned by the time the dialog
    // closes. The dialog is also the connection's context, so the connection goes when the dialog
    // does.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done](int result) {
        std::vector<std::filesystem::path> chosen;
        if (result == QDialog::Accepted) {
            for (const QString& file : dialog->selectedFiles()) {
                chosen.push_back(toPath(file));
            }
        }
        done(std::move(chosen));
    });
    dialog->open();
}

// Turns the list into one optional path: an empty list, which is what cancelling gives, becomes
// nullopt.
void openFileDialog(QFileDialog* dialog, const WindowPanels::FileChosen& done)
{
    openFilesDialog(dialog, [done](std::vector<std::filesystem::path> chosen) {
        if (chosen.empty()) {
            done(std::nullopt);
            return;
        }
        done(std::move(chosen.front()));
    });
}

// In pixels; a least width for the text, not a fixed one, so a wider box stays possible.
constexpr int alertTextWidth = 460;

QMessageBox::Icon icon(WindowPanels::Alert::Kind kind)
{
    // There is no default case, so a compiler that warns about switches can point out an
    // enumerator added later. The return below serves values outside the enum.
    switch (kind) {
    case WindowPanels::Alert::Kind::information:
        return QMessageBox::Information;
    case WindowPanels::Alert::Kind::question:
        return QMessageBox::Question;
    case WindowPanels::Alert::Kind::warning:
        return QMessageBox::Warning;
    }
    return QMessageBox::NoIcon;
}

// The role also lets Qt order the buttons as the platform does, so their place on screen can
// differ from their index in the alert.
QMessageBox::ButtonRole role(WindowPanels::Alert::Role role)
{
    switch (role) {
    case WindowPanels::Alert::Role::accept:
        return QMessageBox::AcceptRole;
    case WindowPanels::Alert::Role::reject:
        return QMessageBox::RejectRole;
    case WindowPanels::Alert::Role::destructive:
        return QMessageBox::DestructiveRole;
    }
    return QMessageBox::AcceptRole;
}

// Holds no state, and no callback captures the object, so an open panel does not depend on it
// staying alive.
class DesktopPanels final : public WindowPanels {
  public:
    void chooseFormFile(QWidget* parent, FileChosen done) override
    {
        auto* dialog =
            new QFileDialog(parent, interfaceText("Open a PDF, DOCX form, or photo/scan image"));
        dialog->setObjectName(QStringLiteral("open-form-panel"));
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        // Each extension is listed in lower and upper case because matching can be case-sensitive;
        // a mixed spelling such as ".Pdf" is still reachable through "All files".
        dialog->setNameFilters({
            interfaceText("Forms and images") +
                QStringLiteral(
                    " (*.pdf *.PDF *.jpg *.JPG *.jpeg *.JPEG *.png *.PNG *.docx *.DOCX)"),
            interfaceText("All files") + QStringLiteral(" (*)"),
        });
        openFileDialog(dialog, done);
    }

    void chooseToOpen(QWidget* parent, const OpenRequest& request, FileChosen done) override
    {
        // The message is the panel's title; as the "Look in" label a long one squeezed the folder
        // box and the name field to a few letters.
        auto* dialog = new QFileDialog(parent, request.message);
        dialog->setObjectName(request.objectName);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        // A folder request ignores the name filters, since only directories are shown.
        if (request.folder) {
            dialog->setFileMode(QFileDialog::Directory);
            dialog->setOption(QFileDialog::ShowDirsOnly);
        } else {
            dialog->setFileMode(QFileDialog::ExistingFile);
            dialog->setNameFilters(request.nameFilters);
        }
        openFileDialog(dialog, done);
    }

    void chooseFilesToOpen(QWidget* parent, const OpenRequest& request, FilesChosen done) override
    {
        auto* dialog = new QFileDialog(parent, request.message);
        dialog->setObjectName(request.objectName);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFiles);
        dialog->setNameFilters(request.nameFilters);
        openFilesDialog(dialog, done);
    }

    void chooseToSave(QWidget* parent, const SaveRequest& request, FileChosen done) override
    {
        auto* dialog = new QFileDialog(parent, request.message);
        dialog->setObjectName(request.objectName);
        // AnyFile accepts a name that does not exist yet, which the ExistingFile mode of the open
        // panels would refuse.
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setNameFilters(request.nameFilters);
        // With the suffix "pdf", a typed "report" comes back as "report.pdf".
        dialog->setDefaultSuffix(request.defaultSuffix);
        if (!request.proposedName.isEmpty()) {
            dialog->selectFile(request.proposedName);
        }
        openFileDialog(dialog, done);
    }

    void ask(QWidget* parent, const Alert& alert, Answered answered) override
    {
        auto* box = new QMessageBox(icon(alert.kind), alert.title, alert.message,
                                    QMessageBox::NoButton, parent);
        box->setObjectName(alert.objectName);
        box->setInformativeText(alert.detail);
        // Qt fits a message box to its title; a sentence of two lines would wrap into six.
        if (auto* grid = qobject_cast<QGridLayout*>(box->layout());
            grid && !alert.detail.isEmpty()) {
            // An empty item of no height in a new row below the others, spanning all columns: it
            // only forces the grid to be at least alertTextWidth wide. Alerts without detail text
            // keep Qt's own width.
            grid->addItem(
                new QSpacerItem(alertTextWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                grid->rowCount(), 0, 1, grid->columnCount());
        }
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::WindowModal);
        std::vector<QAbstractButton*> buttons;
        for (std::size_t i = 0; i < alert.buttons.size(); ++i) {
            QPushButton* added =
                box->addButton(alert.buttons[i].title, role(alert.buttons[i].role));
            // Only the named default answers Return, never the button that has the focus.
            added->setAutoDefault(false);
            // An empty optional equals no index, so an alert that names no default or escape
            // button sets none here.
            if (alert.defaultButton == i) {
                box->setDefaultButton(added);
            }
            if (alert.escapeButton == i) {
                box->setEscapeButton(added);
            }
            // Kept in the order of alert.buttons, so a position in this list is the index the
            // caller expects.
            buttons.push_back(added);
        }
        // The signal's number is ignored, as it does not give the index of a custom button; the
        // clicked button is compared by pointer instead. When none matches, the escape index is
        // the answer, which may be empty. The return after a match keeps the callback to one call.
        QObject::connect(box, &QMessageBox::finished, box,
                         [box, buttons, escape = alert.escapeButton, answered](int) {
                             for (std::size_t i = 0; i < buttons.size(); ++i) {
                                 if (box->clickedButton() == buttons[i]) {
                                     answered(i);
                                     return;
                                 }
                             }
                             answered(escape);
                         });
        box->open();
    }
};

} // namespace

WindowPanels::Alert WindowPanels::Alert::notice(Kind kind, QString title, QString message,
                                                QString objectName)
{
    Alert alert;
    alert.kind = kind;
    alert.title = std::move(title);
    alert.message = std::move(message);
    // With a single button, index 0 serves as both the default and the escape choice.
    alert.buttons = {{interfaceText("OK"), Role::accept}};
    alert.defaultButton = 0;
    alert.escapeButton = 0;
    alert.objectName = std::move(objectName);
    return alert;
}

void WindowPanels::askApplyVisualTemplate(QWidget* parent, const QString& message,
                                          std::function<void(bool apply)> answered)
{
    Alert alert;
    alert.kind = Alert::Kind::question;
    alert.title = interfaceText("Apply visual field template?");
    alert.message = message;
    // The order matters: the indices below and the test for button 1 in the callback refer to it.
    alert.buttons = {{interfaceText("Not Now"), Alert::Role::reject},
                     {interfaceText("Apply Template"), Alert::Role::accept}};
    alert.defaultButton = 1;
    alert.escapeButton = 0;
    alert.objectName = QStringLiteral("visual-template-offer");
    ask(parent, alert, [answered = std::move(answered)](std::optional<std::size_t> button) {
        // True only for index 1. "Not Now" and Escape give 0, and an empty optional compares
        // unequal to any number, so each of them yields false.
        answered(button == 1u);
    });
}

void WindowPanels::showError(QWidget* parent, const QString& message,
                             std::function<void()> dismissed)
{
    const auto& name = OrvaneAIFormsConfiguration::appName;
    const Alert alert = Alert::notice(Alert::Kind::warning, toQString(name), message,
                                      QStringLiteral("workspace-error-alert"));
    ask(parent, alert, [dismissed = std::move(dismissed)](std::optional<std::size_t>) {
        // An empty `dismissed` is allowed, for callers with nothing to do afterwards; calling an
        // empty std::function would throw.
        if (dismissed) {
            dismissed();
        }
    });
}

// Makes a new object at each call, owned by the caller.
std::unique_ptr<WindowPanels> WindowPanels::desktop()
{
    return std::make_unique<DesktopPanels>();
}

} // namespace orvane::app
