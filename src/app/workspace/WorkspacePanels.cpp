/*
 * Puts the file choice and the error alert on Qt's stock dialogs. Both calls block in exec until
 * the user answers, and desktop() hands the implementation out behind the interface, so no caller
 * can name the concrete type.
 */
#include "app/workspace/WorkspacePanels.h"

#include "app/workspace/InterfaceText.h"
#include "core/documents/OrvaneAIFormsConfiguration.h"

#include <QFileDialog>
#include <QMessageBox>

namespace orvane::app {

namespace {

class DesktopPanels final : public WorkspacePanels {
  public:
    std::optional<std::filesystem::path> chooseFormFile(QWidget* parent) override
    {
        QFileDialog dialog(parent, interfaceText("Open a PDF, DOCX form, or photo/scan image"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // Both letter cases are listed so a dialog that matches case-sensitively still shows
        // SCAN.PDF; a mixed spelling such as Scan.Pdf may need "All files".
        dialog.setNameFilters({
            interfaceText("Forms and images") +
                QStringLiteral(
                    " (*.pdf *.PDF *.jpg *.JPG *.jpeg *.JPEG *.png *.PNG *.docx *.DOCX)"),
            interfaceText("All files") + QStringLiteral(" (*)"),
        });
        // The emptiness test guards constFirst below, which needs at least one entry.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            return std::nullopt;
        }
        return std::filesystem::path(dialog.selectedFiles().constFirst().toStdString());
    }

    void showError(QWidget* parent, const QString& message) override
    {
        const auto& name = OrvaneAIFormsConfiguration::appName;
        QMessageBox box(QMessageBox::Warning,
                        QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())),
                        message, QMessageBox::Ok, parent);
        // Without this, exec would make the box block the application's other windows too.
        box.setWindowModality(Qt::WindowModal);
        box.exec();
    }
};

} // namespace

std::unique_ptr<WorkspacePanels> WorkspacePanels::desktop()
{
    return std::make_unique<DesktopPanels>();
}

} // namespace orvane::app
