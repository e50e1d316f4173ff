#pragma once

#include <QLocale>
#include <QObject>
#include <QString>

#include "app/common/AppLanguage.h"

class QSettings;

namespace orvane::app {

// The stored interface language. Reading never writes; every assignment (also of the value it
// already holds) writes the raw value under "forms_app_language" and notifies observers.
class FormsInterfacePreferences : public QObject {
    Q_OBJECT

  public:
    // The settings must outlive the preferences.
    explicit FormsInterfacePreferences(QSettings& defaults, QObject* parent = nullptr);

    // The process's one instance, over the application's settings; created on first use.
    static FormsInterfacePreferences& shared();

    AppLanguage appLanguage() const { return m_appLanguage; }
    void setAppLanguage(AppLanguage language);

    QString interfaceLocaleIdentifier() const;
    QLocale interfaceLocale() const;

  signals:
    void appLanguageChanged(orvane::app::AppLanguage language);

  private:
    QSettings& m_defaults;
    AppLanguage m_appLanguage = AppLanguage::system;
};

} // namespace orvane::app
