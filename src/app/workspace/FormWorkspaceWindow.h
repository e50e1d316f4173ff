#pragma once

#include <QMainWindow>

namespace orvane::app {

// The single main window of the program.
class FormWorkspaceWindow : public QMainWindow {
    Q_OBJECT

  public:
    static constexpr int minimumWidth = 1120;
    static constexpr int minimumHeight = 720;

    explicit FormWorkspaceWindow(QWidget* parent = nullptr);
};

} // namespace orvane::app
