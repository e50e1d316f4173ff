#pragma once

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>

#include "app/common/InterfaceLocalization.h"

namespace orvane::app::test {

// Points the process's default settings at a fresh folder for the life of a test, so no test
// reads or writes the user's own settings, and starts with no stored language.
class SettingsSandbox {
  public:
    SettingsSandbox()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("orvane-desk-tests"));
        QCoreApplication::setApplicationName(QStringLiteral("orvane-desk-tests"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_folder.path());
        QSettings().clear();
    }
    ~SettingsSandbox() { QSettings().clear(); }

    void storeLanguage(const QString& raw)
    {
        QSettings().setValue(QLatin1String(InterfaceLocalization::languageKey), raw);
    }

  private:
    QTemporaryDir m_folder;
};

} // namespace orvane::app::test
