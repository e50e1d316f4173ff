#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "app/common/WindowPanels.h"

namespace orvane::test {

// Answers every panel at once: files from `chosenFile` (none: cancelled), several files from
// `chosenFiles` (empty: cancelled), alerts through
// `answerAlert` (by default as Return would: the alert's default button). Every request and alert
// is kept.
class FakeWindowPanels final : public app::WindowPanels {
  public:
    std::optional<std::filesystem::path> chosenFile;
    std::vector<std::filesystem::path> chosenFiles;
    std::vector<OpenRequest> openRequests;
    std::vector<SaveRequest> saveRequests;
    std::vector<Alert> alerts;
    int formPanelsShown = 0;
    using Answer = std::function<std::optional<std::size_t>(const Alert&)>;
    Answer answerAlert = [](const Alert& alert) { return alert.defaultButton; };

    void chooseFormFile(QWidget*, FileChosen done) override
    {
        ++formPanelsShown;
        done(chosenFile);
    }
    void chooseToOpen(QWidget*, const OpenRequest& request, FileChosen done) override
    {
        openRequests.push_back(request);
        done(chosenFile);
    }
    void chooseFilesToOpen(QWidget*, const OpenRequest& request, FilesChosen done) override
    {
        openRequests.push_back(request);
        done(chosenFiles);
    }
    void chooseToSave(QWidget*, const SaveRequest& request, FileChosen done) override
    {
        saveRequests.push_back(request);
        done(chosenFile);
    }
    void ask(QWidget*, const Alert& alert, Answered answered) override
    {
        alerts.push_back(alert);
        answered(answerAlert(alert));
    }

    // The alerts of that object name, in order.
    std::vector<Alert> alertsNamed(const QString& objectName) const
    {
        std::vector<Alert> found;
        for (const auto& alert : alerts) {
            if (alert.objectName == objectName) {
                found.push_back(alert);
            }
        }
        return found;
    }

    // Answers with the button of that title, as a click would.
    static std::optional<std::size_t> buttonTitled(const Alert& alert, const QString& title)
    {
        for (std::size_t i = 0; i < alert.buttons.size(); ++i) {
            if (alert.buttons[i].title == title) {
                return i;
            }
        }
        return std::nullopt;
    }
    // Answers as a click on the button of that title, as Return or as Escape would.
    static Answer clicking(const QString& title)
    {
        return [title](const Alert& alert) { return buttonTitled(alert, title); };
    }
    static Answer pressingReturn()
    {
        return [](const Alert& alert) { return alert.defaultButton; };
    }
    static Answer pressingEscape()
    {
        return [](const Alert& alert) { return alert.escapeButton; };
    }
};

} // namespace orvane::test
