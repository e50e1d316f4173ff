#pragma once

#include <QDialog>
#include <QString>

class QPushButton;
class QStackedWidget;

namespace orvane::app {

class FormsInterfacePreferences;

enum class WebsiteSettingsSection { language };

// The settings window: a strip of section segments over a scrolling panel, and "Done". It is a
// sheet over the main window, so it goes when the window's content is rebuilt in a new language.
class WebsiteFormsSettingsView : public QDialog {
    Q_OBJECT

  public:
    static constexpr int fixedWidth = 800;
    static constexpr int fixedHeight = 660;

    explicit WebsiteFormsSettingsView(FormsInterfacePreferences& preferences,
                                      QWidget* parent = nullptr);

    static QString title(WebsiteSettingsSection section);

  private:
    QWidget* makeLanguageTab(FormsInterfacePreferences& preferences);

    WebsiteSettingsSection m_selectedSection = WebsiteSettingsSection::language;
};

} // namespace orvane::app
