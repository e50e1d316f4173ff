#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <QString>
#include <QStringList>

#include "core/workspace/FormOutputWriting.h"

class QWidget;

namespace orvane::app {

struct SaveRequest {
    QString title;
    QString suggestedName;
    QStringList nameFilters; // "PDF Documents (*.pdf)"
};

// Asks the user where an export goes; the panel itself confirms replacing an existing file.
class SavePanel {
  public:
    virtual ~SavePanel() = default;
    // None when the user cancelled.
    virtual std::optional<std::filesystem::path> chooseDestination(QWidget* parent,
                                                                   const SaveRequest& request) = 0;
};

// The desktop's save dialog.
class FileDialogSavePanel final : public SavePanel {
  public:
    std::optional<std::filesystem::path> chooseDestination(QWidget* parent,
                                                           const SaveRequest& request) override;
};

struct ExportOutcome {
    enum class Kind { cancelled, written, failed };
    Kind kind = Kind::cancelled;
    std::filesystem::path destination;
    std::string errorSentence; // for failed: the writer's or the producer's sentence
};

// Save panel, then the output built in memory, then one write. The producer runs only after the
// user chose a destination; its orvane::Error becomes a failed outcome like the writer's.
ExportOutcome exportThroughPanel(SavePanel& panel, const FormOutputWriting& writer, QWidget* parent,
                                 const SaveRequest& request, FormOutputOperation operation,
                                 const std::function<std::string()>& produceBytes);

} // namespace orvane::app
