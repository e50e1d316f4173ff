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
        InterfaceLocalization::storedChoiceChanged();
    }
    ~SettingsSandbox()
    {
        QSettings().clear();
        InterfaceLocalization::storedChoiceChanged();
    }

    void storeLanguage(const QString& raw)
    {
        QSettings().setValue(QLatin1String(InterfaceLocalization::languageKey), raw);
        InterfaceLocalization::storedChoiceChanged();
    }

  private:
    QTemporaryDir m_folder;
};

} // namespace orvane::app::test
