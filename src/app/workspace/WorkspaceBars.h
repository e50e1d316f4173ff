#pragma once

#include "app/workspace/WorkspaceBarsState.h"

#include <QFrame>

#include <functional>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace orvane::app {

// What the strips' controls ask the window to do.
struct WorkspaceBarActions {
    std::function<void()> showHome;
    std::function<void(WorkspaceMode)> switchMode;
    std::function<void()> openVisualFields;
    std::function<void(const ToolbarMenuEntry&)> menuEntry;
};

// Home button, the Personal/Business switch and the mode's subtitle.
class WorkspaceModeBar : public QFrame {
    Q_OBJECT

  public:
    WorkspaceModeBar(WorkspaceBarActions actions, QWidget* parent = nullptr);
    void apply(WorkspaceMode mode, const WorkspaceBarsState& state);

  private:
    WorkspaceBarActions m_actions;
    QToolButton* m_home = nullptr;
    QFrame* m_switch = nullptr;
    QPushButton* m_segments[2] = {nullptr, nullptr};
    QLabel* m_subtitle = nullptr;
};

// The four numbered steps of the Personal workflow; empty in Business mode.
class StepToolbar : public QFrame {
    Q_OBJECT

  public:
    // `openAction` is the window's one Ctrl+O action.
    StepToolbar(QAction* openAction, WorkspaceBarActions actions, QWidget* parent = nullptr);
    void apply(const WorkspaceBarsState& state);
    // Filled by the official forms catalogue.
    QMenu* downloadFormsMenu() const { return m_downloadMenu; }

  private:
    void fillMenu(QMenu* menu, const std::vector<ToolbarMenuEntry>& entries);

    WorkspaceBarActions m_actions;
    QWidget* m_personal = nullptr;
    QToolButton* m_open = nullptr;
    QToolButton* m_download = nullptr;
    QMenu* m_downloadMenu = nullptr;
    QToolButton* m_fill = nullptr;
    QToolButton* m_visualFields = nullptr;
    QToolButton* m_review = nullptr;
    QPushButton* m_export = nullptr;
};

// The status sentence and the state badges under the workspace.
class WorkspaceStatusBar : public QFrame {
    Q_OBJECT

  public:
    explicit WorkspaceStatusBar(QWidget* parent = nullptr);
    void apply(const WorkspaceBarsState& state);
    QString statusText() const;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void elide();

    QString m_status;
    QLabel* m_message = nullptr;
    QLabel* m_badge = nullptr;
    QLabel* m_autosaved = nullptr;
    QLabel* m_task = nullptr;
    QLabel* m_localOnly = nullptr;
};

} // namespace orvane::app
