#include "app/workspace/FormWorkspaceWindow.h"

#include "app/sidebar/FieldSidebarView.h"
#include "app/workspace/FormWorkspaceStoreBridge.h"
#include "app/workspace/FormsWorkspaceView.h"
#include "core/common/Paths.h"
#include "core/documents/OrvaneAIFormsConfiguration.h"

#include <QVBoxLayout>

namespace orvane::app {

FormWorkspaceWindow::FormWorkspaceWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(
        QString::fromUtf8(OrvaneAIFormsConfiguration::appName.data(),
                          static_cast<qsizetype>(OrvaneAIFormsConfiguration::appName.size())));
    setMinimumSize(minimumWidth, minimumHeight);
    auto personal = std::make_unique<FormWorkspaceStoreBridge>(
        FormWorkspaceStore::standard(XdgFolders::fromEnvironment()));
    FormWorkspaceStoreBridge* bridge = personal.get();
    m_content = new FormsWorkspaceView(std::move(personal), WorkspacePanels::desktop(), this);
    setCentralWidget(m_content);

    // The field sidebar takes the field pane's place holder.
    QVBoxLayout* fieldPane = m_content->fieldPaneLayout();
    while (QLayoutItem* item = fieldPane->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto* sidebar =
        new FieldSidebarView(bridge->store(), nullptr, FieldSidebarActions{}, m_content);
    fieldPane->addWidget(sidebar);
    connect(bridge, &FormWorkspaceStoreBridge::loadingChanged, sidebar,
            &FieldSidebarView::setStoreBusy);
    connect(bridge, &FormWorkspaceStoreBridge::changed, sidebar, &FieldSidebarView::storeChanged);
    observeProfileSuggestionConfirmations(bridge->store(), this);
}

} // namespace orvane::app
