#include "app/workspace/FormWorkspaceWindow.h"

#include "core/documents/OrvaneAIFormsConfiguration.h"

#include <QLabel>

namespace orvane::app {

FormWorkspaceWindow::FormWorkspaceWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(
        QString::fromUtf8(OrvaneAIFormsConfiguration::appName.data(),
                          static_cast<qsizetype>(OrvaneAIFormsConfiguration::appName.size())));
    setMinimumSize(minimumWidth, minimumHeight);

    auto* cover = new QLabel(windowTitle(), this);
    cover->setObjectName(QStringLiteral("home-cover"));
    cover->setAlignment(Qt::AlignCenter);
    QFont font = cover->font();
    font.setPointSize(28);
    cover->setFont(font);
    setCentralWidget(cover);
}

} // namespace orvane::app
