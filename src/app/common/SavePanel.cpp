/*
 * Runs an export from the save dialog to the finished write and reports the result as a value:
 * cancelled, written, or failed with a sentence.
 */
#include "app/common/SavePanel.h"

#include <QFileDialog>

#include "app/common/QtConversions.h"
#include "core/common/Error.h"

namespace orvane::app {

std::optional<std::filesystem::path>
FileDialogSavePanel::chooseDestination(QWidget* parent, const SaveRequest& request)
{
    // Qt takes several filters as one string separated by ";;". The call blocks until the dialog
    // closes.
    const QString chosen =
        QFileDialog::getSaveFileName(parent, request.title, request.suggestedName,
                                     request.nameFilters.join(QStringLiteral(";;")));
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    return toPath(chosen);
}

ExportOutcome exportThroughPanel(SavePanel& panel, const FormOutputWriting& writer, QWidget* parent,
                                 const SaveRequest& request, FormOutputOperation operation,
                                 const std::function<std::string()>& produceBytes)
{
    ExportOutcome outcome;
    const auto destination = panel.chooseDestination(parent, request);
    if (!destination) {
        return outcome;
    }
    outcome.destination = *destination;
    try {
        // The bytes are built before write() is entered, so a producer that throws leaves the
        // destination untouched. Exceptions other than Error pass through.
        writer.write(produceBytes(), *destination, operation);
        outcome.kind = ExportOutcome::Kind::written;
    } catch (const Error& error) {
        outcome.kind = ExportOutcome::Kind::failed;
        outcome.errorSentence = error.what();
    }
    return outcome;
}

} // namespace orvane::app
