#pragma once

#include "app/sidebar/AssistantSummaryModel.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <set>
#include <string>

class QPushButton;
class QVBoxLayout;

namespace orvane::app {

// The review of the profile suggestions that have a value: high-confidence safe ones can be
// ticked and applied together, medium and low ones applied one by one with Apply & Remember,
// sensitive ones are shown (their value hidden until revealed) but never applied here.
class AssistantSuggestionReviewSheet : public QDialog {
    Q_OBJECT

  public:
    AssistantSuggestionReviewSheet(FormAssistantReport report,
                                   std::optional<FormProfileValueSet> profileValueSet,
                                   std::set<std::string>& selectedSuggestionIDs,
                                   QWidget* parent = nullptr);

    // Redraws the rows from a fresh report (after Apply & Remember or any other change while the
    // sheet is open); the selection stays the sidebar's.
    void setReport(FormAssistantReport report, std::optional<FormProfileValueSet> profileValueSet);

  signals:
    // Apply & Remember on a row: the window records the match and writes the value.
    void confirmationRequested(const orvane::app::ProfileSuggestionConfirmation& confirmation);

  private:
    void rebuildRows();
    void updateApplyButton();

    FormAssistantReport m_report;
    std::optional<FormProfileValueSet> m_profileValueSet;
    std::set<std::string>& m_selection;
    std::set<std::string> m_revealed;
    QVBoxLayout* m_rows = nullptr;
    QPushButton* m_apply = nullptr;
};

} // namespace orvane::app
