#include "app/shell/OrvaneAIFormsSharedApp.h"

#include <QApplication>

#include "app/common/QtConversions.h"
#include "app/shell/FormsInterfacePreferences.h"
#include "app/shell/MainScene.h"
#include "core/business/WebsiteExportRecoveryStore.h"
#include "core/documents/OrvaneAIFormsConfiguration.h"

namespace orvane::app {

void OrvaneAIFormsSharedApp::configureApplicationIdentity()
{
    // Settings live in $XDG_CONFIG_HOME/orvane-desk/orvane-desk.conf, beside the service settings.
    QCoreApplication::setOrganizationName(QStringLiteral("orvane-desk"));
    QCoreApplication::setApplicationName(QStringLiteral("orvane-desk"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVANE_APP_VERSION));
    QGuiApplication::setApplicationDisplayName(toQString(OrvaneAIFormsConfiguration::appName));
    QGuiApplication::setDesktopFileName(QStringLiteral("orvane-desk"));
}

WebsiteExportRecoveryStore& sharedExportRecoveryStore()
{
    static WebsiteExportRecoveryStore store(WebsiteExportRecoveryStore::defaultRoot());
    return store;
}

OrvaneAIFormsSharedApp::OrvaneAIFormsSharedApp()
{
    MainScene::Tasks tasks;
    tasks.startupPurge = [] {
        WebsiteExportRecoveryStore& store = sharedExportRecoveryStore();
        store.purgeExpired(WebsiteExportRecoveryStore::Clock::now());
    };
    m_scene = std::make_unique<MainScene>(FormsInterfacePreferences::shared(), std::move(tasks));
}

OrvaneAIFormsSharedApp::~OrvaneAIFormsSharedApp() = default;

void OrvaneAIFormsSharedApp::show()
{
    m_scene->show();
}

} // namespace orvane::app
