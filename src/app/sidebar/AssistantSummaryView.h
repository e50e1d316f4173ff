#pragma once

#include "app/sidebar/AssistantSummaryModel.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace orvane::app {

// The assistant's summary at the top of the working column: title, metric tiles, progress and
// the known form's checklist.
class AssistantSummaryView : public QWidget {
    Q_OBJECT

  public:
    explicit AssistantSummaryView(QWidget* parent = nullptr);

    void render(const AssistantSummaryPresentation& summary, bool showingChecklist);

    // The tiles as label → value, in order.
    std::vector<AssistantMetric> shownMetrics() const { return m_metrics; }

  signals:
    void reviewRequested();
    void checklistToggled(bool expanded);

  private:
    QLabel* m_title = nullptr;
    QPushButton* m_review = nullptr;
    QHBoxLayout* m_tiles = nullptr;
    QProgressBar* m_progress = nullptr;
    QToolButton* m_checklistToggle = nullptr;
    QWidget* m_checklistBox = nullptr;
    QVBoxLayout* m_checklist = nullptr;
    std::vector<AssistantMetric> m_metrics;
    std::vector<SidebarText> m_checklistLines;
};

} // namespace orvane::app
