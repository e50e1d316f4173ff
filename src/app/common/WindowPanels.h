#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace orvane::app {

// The window's file panels and alerts, behind one interface so tests answer them with fakes.
// Each is window-modal and answers through its callback once closed, so no nested event loop
// runs while it is open; the callback is dropped when the parent goes away first.
class WindowPanels {
  public:
    using FileChosen = std::function<void(std::optional<std::filesystem::path>)>;
    // In the order the panel gives them; empty when the panel is cancelled.
    using FilesChosen = std::function<void(std::vector<std::filesystem::path>)>;

    // One existing file, or a folder; several files for chooseFilesToOpen.
    struct OpenRequest {
        QString message;
        QStringList nameFilters; // "CSV (*.csv)"; files only
        bool folder = false;     // not for chooseFilesToOpen
        QString objectName;
    };
    // Where a new file goes; the panel itself confirms replacing an existing one.
    struct SaveRequest {
        QString message;
        QString proposedName;
        QStringList nameFilters; // "PDF Documents (*.pdf)"
        QString defaultSuffix;   // added to a name typed without one
        QString objectName;
    };

    // A question or a notice over the window. Its buttons are answered by their index.
    struct Alert {
        enum class Kind { information, question, warning };
        enum class Role { accept, reject, destructive };
        struct Button {
            QString title; // localised
            Role role = Role::accept;
        };
        Kind kind = Kind::information;
        QString title;
        QString message;
        QString detail;
        std::vector<Button> buttons;
        // Return's button: none leaves Return with no button, so a risky choice needs a click.
        std::optional<std::size_t> defaultButton;
        // Escape's button, also the answer when the alert is closed some other way.
        std::optional<std::size_t> escapeButton;
        QString objectName;

        // A notice with one "OK" that Return and Escape choose too.
        static Alert notice(Kind kind, QString title, QString message, QString objectName);
    };
    // The chosen button's index, or the escape button's when the alert was closed otherwise
    // (none when it has no escape button).
    using Answered = std::function<void(std::optional<std::size_t> button)>;

    virtual ~WindowPanels() = default;
    // One PDF, DOCX, JPEG or PNG file, or nothing when the panel is cancelled.
    virtual void chooseFormFile(QWidget* parent, FileChosen done) = 0;
    virtual void chooseToOpen(QWidget* parent, const OpenRequest& request, FileChosen done) = 0;
    // One or more existing files picked together.
    virtual void chooseFilesToOpen(QWidget* parent, const OpenRequest& request,
                                   FilesChosen done) = 0;
    virtual void chooseToSave(QWidget* parent, const SaveRequest& request, FileChosen done) = 0;
    virtual void ask(QWidget* parent, const Alert& alert, Answered answered) = 0;

    // "Apply visual field template?": true for "Apply Template", false for "Not Now" or any
    // other way of closing it.
    void askApplyVisualTemplate(QWidget* parent, const QString& message,
                                std::function<void(bool apply)> answered);
    // The window's one error alert, titled with the product name.
    void showError(QWidget* parent, const QString& message, std::function<void()> dismissed);

    // QFileDialog and QMessageBox.
    static std::unique_ptr<WindowPanels> desktop();
};

} // namespace orvane::app
