#pragma once

#include <QMainWindow>

namespace orvane::app {

class FormsWorkspaceView;

// The single main window of the program; its content is the forms workspace.
class FormWorkspaceWindow : public QMainWindow {
    Q_OBJECT

  public:
    static constexpr int minimumWidth = 1120;
    static constexpr int minimumHeight = 720;

    explicit FormWorkspaceWindow(QWidget* parent = nullptr);

    FormsWorkspaceView* content() const { return m_content; }

  private:
    FormsWorkspaceView* m_content = nullptr;
};

} // namespace orvane::app
