#include "app/workspace/FormWorkspaceWindow.h"

#include "app/workspace/FormWorkspaceStoreBridge.h"
#include "app/workspace/FormsWorkspaceView.h"
#include "core/common/Paths.h"
#include "core/documents/OrvaneAIFormsConfiguration.h"

namespace orvane::app {

FormWorkspaceWindow::FormWorkspaceWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(
        QString::fromUtf8(OrvaneAIFormsConfiguration::appName.data(),
                          static_cast<qsizetype>(OrvaneAIFormsConfiguration::appName.size())));
    setMinimumSize(minimumWidth, minimumHeight);
    m_content =
        new FormsWorkspaceView(std::make_unique<FormWorkspaceStoreBridge>(
                                   FormWorkspaceStore::standard(XdgFolders::fromEnvironment())),
                               WorkspacePanels::desktop(), this);
    setCentralWidget(m_content);
}

} // namespace orvane::app
