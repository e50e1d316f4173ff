#pragma once

#include <memory>

namespace orvane {
class WebsiteExportRecoveryStore;
}

namespace orvane::app {

class FormsWebsiteUpdateController;
class MainScene;
class WidgetUpdatePrompter;

// The application's one prepared-package store, made on first use.
WebsiteExportRecoveryStore& sharedExportRecoveryStore();

// The application as the process runs it: names and settings location, the main scene with its
// start-up tasks and the update checker. Made once by main() after the QApplication.
class OrvaneAIFormsSharedApp {
  public:
    OrvaneAIFormsSharedApp();
    ~OrvaneAIFormsSharedApp();
    OrvaneAIFormsSharedApp(const OrvaneAIFormsSharedApp&) = delete;
    OrvaneAIFormsSharedApp& operator=(const OrvaneAIFormsSharedApp&) = delete;

    // Before the QApplication exists: the names that place the settings file.
    static void configureApplicationIdentity();

    void show();
    MainScene& scene() { return *m_scene; }
    FormsWebsiteUpdateController& updateController();

  private:
    std::unique_ptr<WidgetUpdatePrompter> m_updatePrompter;
    std::unique_ptr<FormsWebsiteUpdateController> m_updateController;
    std::unique_ptr<MainScene> m_scene;
};

} // namespace orvane::app
