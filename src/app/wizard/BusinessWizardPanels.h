#pragma once

#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace orvane::app {

// The wizard's file panels, behind an interface so tests answer them. Each is window-modal and
// answers through its callback once closed (nothing when cancelled), so no nested event loop runs.
class BusinessWizardPanels {
  public:
    using Chosen = std::function<void(std::optional<std::filesystem::path>)>;

    struct OpenRequest {
        QString message;
        QStringList nameFilters;
        // A folder instead of a file.
        bool folder = false;
        QString objectName;
    };
    struct SaveRequest {
        QString message;
        QString proposedName;
        QStringList nameFilters;
        QString defaultSuffix;
        QString objectName;
    };

    virtual ~BusinessWizardPanels() = default;
    virtual void chooseToOpen(QWidget* parent, const OpenRequest& request, Chosen done) = 0;
    virtual void chooseToSave(QWidget* parent, const SaveRequest& request, Chosen done) = 0;

    // QFileDialog.
    static std::unique_ptr<BusinessWizardPanels> desktop();
};

} // namespace orvane::app
