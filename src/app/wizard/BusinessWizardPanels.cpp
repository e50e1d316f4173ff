/*
 * Asks the user for a path with window-modal file dialogs. Each choose call fills a new dialog
 * from its request and hands it with the callback to one shared step, which opens it and returns
 * at once. The path, or nothing, arrives later through the callback, and no state is kept between
 * calls.
 */
#include "app/wizard/BusinessWizardPanels.h"

#include "app/common/QtConversions.h"

#include <QFileDialog>

namespace orvane::app {

namespace {

class DesktopPanels final : public BusinessWizardPanels {
  public:
    void chooseToOpen(QWidget* parent, const OpenRequest& request, Chosen done) override
    {
        auto* dialog = new QFileDialog(parent, request.message);
        dialog->setObjectName(request.objectName);
        dialog->setLabelText(QFileDialog::LookIn, request.message);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        if (request.folder) {
            dialog->setFileMode(QFileDialog::Directory);
            dialog->setOption(QFileDialog::ShowDirsOnly);
        } else {
            dialog->setFileMode(QFileDialog::ExistingFile);
            dialog->setNameFilters(request.nameFilters);
        }
        present(dialog, std::move(done));
    }

    void chooseToSave(QWidget* parent, const SaveRequest& request, Chosen done) override
    {
        auto* dialog = new QFileDialog(parent, request.message);
        dialog->setObjectName(request.objectName);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setNameFilters(request.nameFilters);
        dialog->setDefaultSuffix(request.defaultSuffix);
        dialog->selectFile(request.proposedName);
        present(dialog, std::move(done));
    }

  private:
    static void present(QFileDialog* dialog, Chosen done)
    {
        // The dialog frees itself once closed, so neither choose call keeps a pointer to it.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(Qt::WindowModal);
        // The lambda holds its own copy of the callback because it runs after this function has
        // returned. The dialog is also the connection's context, so the connection ends with it.
        QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done](int result) {
            const QStringList files = dialog->selectedFiles();
            // An accepted dialog without a file counts as cancelled, which also keeps constFirst
            // from running on an empty list.
            if (result != QDialog::Accepted || files.isEmpty()) {
                done(std::nullopt);
                return;
            }
            done(toPath(files.constFirst()));
        });
        dialog->open();
    }
};

} // namespace

std::unique_ptr<BusinessWizardPanels> BusinessWizardPanels::desktop()
{
    return std::make_unique<DesktopPanels>();
}

} // namespace orvane::app
