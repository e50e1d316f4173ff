#pragma once

#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace orvane::app {

// The window's file panels and alerts, behind an interface so tests answer them with fakes.
// Each is window-modal and answers through its callback once closed, so no nested event loop
// runs while it is open; the callback is dropped when the parent goes away first.
class WindowPanels {
  public:
    using FileChosen = std::function<void(std::optional<std::filesystem::path>)>;

    virtual ~WindowPanels() = default;
    // One PDF, DOCX, JPEG or PNG file, or nothing when the panel is cancelled.
    virtual void chooseFormFile(QWidget* parent, FileChosen done) = 0;
    // "Apply visual field template?": true for "Apply Template", false for "Not Now" or any
    // other way of closing it.
    virtual void askApplyVisualTemplate(QWidget* parent, const QString& message,
                                        std::function<void(bool apply)> answered) = 0;
    // The window's one error alert, titled with the product name.
    virtual void showError(QWidget* parent, const QString& message,
                           std::function<void()> dismissed) = 0;

    // QFileDialog and QMessageBox.
    static std::unique_ptr<WindowPanels> desktop();
};

} // namespace orvane::app
