#include "app/shell/OrvaneAIFormsSharedApp.h"

#include <QApplication>

#include "app/common/BackgroundWork.h"
#include "app/common/QtConversions.h"
#include "app/shell/FormsInterfacePreferences.h"
#include "app/shell/FormsWebsiteUpdateController.h"
#include "app/shell/MainScene.h"
#include "app/shell/UpdatePrompter.h"
#include "core/business/WebsiteExportRecoveryStore.h"
#include "core/common/FileIO.h"
#include "core/common/Paths.h"
#include "core/common/TemporaryWriteRecord.h"
#include "core/documents/OrvaneAIFormsConfiguration.h"
#include "core/pdf/PdfFonts.h"
#include "core/pdf/PdfPageRasterizer.h"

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

TemporaryWriteRecord& sharedTemporaryWriteRecord()
{
    static TemporaryWriteRecord record(
        TemporaryWriteRecord::defaultFile(XdgFolders::fromEnvironment()));
    return record;
}

OrvaneAIFormsSharedApp::OrvaneAIFormsSharedApp()
{
    // Before the first write: every folder a write uses is on file before its partial file
    // exists, so a kill at any moment leaves nothing the next start cannot find.
    FileIO::setTemporaryFolderNote(
        [](const std::filesystem::path& folder) { sharedTemporaryWriteRecord().note(folder); });
    // The first form's load and first page find a page worker started.
    PdfPageRasterizer::warmUp();
    // Font discovery takes up to a second; done now on a worker, no keystroke waits for it.
    BackgroundWork::start([] { PdfFonts::warmUp(); });
    MainScene::Tasks tasks;
    tasks.startupPurge = [] {
        // Partial files of writes a kill or a crash ended (exports, packages, stores) may hold
        // filled forms, readable where the user's folder is.
        sharedTemporaryWriteRecord().removeLeftovers();
        WebsiteExportRecoveryStore& store = sharedExportRecoveryStore();
        store.purgeExpired(WebsiteExportRecoveryStore::Clock::now());
        // A run ends by removing its folder; one still there with no run (a crash, a kill)
        // holds filled forms, sensitive values among them.
        return store.removeAbandonedWorkingDirectories();
    };
    tasks.checkForUpdates = [this](bool manual) { updateController().check(manual); };
    m_scene = std::make_unique<MainScene>(FormsInterfacePreferences::shared(), std::move(tasks));
}

OrvaneAIFormsSharedApp::~OrvaneAIFormsSharedApp()
{
    m_scene.reset();
    FileIO::setTemporaryFolderNote({});
}

FormsWebsiteUpdateController& OrvaneAIFormsSharedApp::updateController()
{
    // Made on first use: the service settings are read once per process, when a check starts.
    if (!m_updateController) {
        FormsWebsiteUpdateController::Environment environment;
        environment.service =
            UpdateServiceConfiguration::load(UpdateServiceConfiguration::defaultFiles());
        environment.currentVersion = QCoreApplication::applicationVersion();
        environment.buildNumber = QStringLiteral(ORVANE_APP_BUILD_NUMBER);
        environment.cacheHome = XdgFolders::fromEnvironment().cacheHome;
        environment.requestQuit = [] {
            QMetaObject::invokeMethod(qApp, &QApplication::closeAllWindows, Qt::QueuedConnection);
        };
        m_updatePrompter = std::make_unique<WidgetUpdatePrompter>();
        m_updateController = std::make_unique<FormsWebsiteUpdateController>(std::move(environment),
                                                                            *m_updatePrompter);
    }
    return *m_updateController;
}

void OrvaneAIFormsSharedApp::show()
{
    m_scene->show();
}

} // namespace orvane::app
