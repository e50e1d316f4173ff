#include "app/common/WindowPanels.h"

#include "app/common/InterfaceText.h"
#include "core/documents/OrvaneAIFormsConfiguration.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace orvane::app {

namespace {

class DesktopPanels final : public WindowPanels {
  public:
    void chooseFormFile(QWidget* parent, FileChosen done) override
    {
        auto* dialog =
            new QFileDialog(parent, interfaceText("Open a PDF, DOCX form, or photo/scan image"));
        dialog->setObjectName(QStringLiteral("open-form-panel"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setNameFilters({
            interfaceText("Forms and images") +
                QStringLiteral(
                    " (*.pdf *.PDF *.jpg *.JPG *.jpeg *.JPEG *.png *.PNG *.docx *.DOCX)"),
            interfaceText("All files") + QStringLiteral(" (*)"),
        });
        QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done](int result) {
            const QStringList files = dialog->selectedFiles();
            if (result != QDialog::Accepted || files.isEmpty()) {
                done(std::nullopt);
                return;
            }
            done(std::filesystem::path(files.constFirst().toStdString()));
        });
        dialog->open();
    }

    void askApplyVisualTemplate(QWidget* parent, const QString& message,
                                std::function<void(bool apply)> answered) override
    {
        auto* box =
            new QMessageBox(QMessageBox::Question, interfaceText("Apply visual field template?"),
                            message, QMessageBox::NoButton, parent);
        box->setObjectName(QStringLiteral("visual-template-offer"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::WindowModal);
        QPushButton* notNow = box->addButton(interfaceText("Not Now"), QMessageBox::RejectRole);
        QPushButton* apply =
            box->addButton(interfaceText("Apply Template"), QMessageBox::AcceptRole);
        box->setDefaultButton(apply);
        box->setEscapeButton(notNow);
        QObject::connect(box, &QMessageBox::finished, box,
                         [box, apply, answered](int) { answered(box->clickedButton() == apply); });
        box->open();
    }

    void showError(QWidget* parent, const QString& message,
                   std::function<void()> dismissed) override
    {
        const auto& name = OrvaneAIFormsConfiguration::appName;
        auto* box =
            new QMessageBox(QMessageBox::Warning,
                            QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())),
                            message, QMessageBox::Ok, parent);
        box->setObjectName(QStringLiteral("workspace-error-alert"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::WindowModal);
        QObject::connect(box, &QMessageBox::finished, box, [dismissed](int) { dismissed(); });
        box->open();
    }
};

} // namespace

std::unique_ptr<WindowPanels> WindowPanels::desktop()
{
    return std::make_unique<DesktopPanels>();
}

} // namespace orvane::app
