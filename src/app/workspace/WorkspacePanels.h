#pragma once

#include <QString>

#include <filesystem>
#include <memory>
#include <optional>

class QWidget;

namespace orvane::app {

// The window's file panels and alerts, behind an interface so tests answer them with fakes.
class WorkspacePanels {
  public:
    virtual ~WorkspacePanels() = default;
    // One PDF, DOCX, JPEG or PNG file, or nothing when the panel is cancelled.
    virtual std::optional<std::filesystem::path> chooseFormFile(QWidget* parent) = 0;
    // The window's one error alert, titled with the product name.
    virtual void showError(QWidget* parent, const QString& message) = 0;

    // QFileDialog and QMessageBox.
    static std::unique_ptr<WorkspacePanels> desktop();
};

} // namespace orvane::app
