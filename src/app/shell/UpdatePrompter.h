#pragma once

#include <functional>

#include <QString>

namespace orvane::app {

// The windows an update check shows, behind an interface so the controller is tested without
// them. Every text arrives already looked up in the interface language.
class UpdatePrompter {
  public:
    virtual ~UpdatePrompter() = default;

    // A one-button message titled "Software Update".
    virtual void showMessage(const QString& text) = 0;
    // The offer; true when the user chose "Download Update".
    virtual bool offerUpdate(const QString& text) = 0;
    // The progress window; onCancel runs when the user presses Cancel or Escape.
    virtual void showProgress(std::function<void()> onCancel) = 0;
    virtual void closeProgress() = 0;
    // Shows the verified file in the file manager; false when the desktop refused.
    virtual bool revealFile(const QString& path) = 0;
    // The installer alert; true when the user chose to quit.
    virtual bool installerReadyAsksToQuit() = 0;
};

// Message boxes and a small progress window over the active window.
class WidgetUpdatePrompter final : public UpdatePrompter {
  public:
    WidgetUpdatePrompter();
    ~WidgetUpdatePrompter() override;

    void showMessage(const QString& text) override;
    bool offerUpdate(const QString& text) override;
    void showProgress(std::function<void()> onCancel) override;
    void closeProgress() override;
    bool revealFile(const QString& path) override;
    bool installerReadyAsksToQuit() override;

  private:
    struct Progress;
    Progress* m_progress = nullptr;
};

} // namespace orvane::app
