/*
 * Builds the settings block where the user picks the interface language, and keeps its menu in
 * step with the stored preference. A picked entry is written to the preferences, whose change
 * signal then selects the stored value in the menu. The menu is disabled while a business run is
 * in progress.
 */
#include "app/shell/FormsLanguageSettingsSection.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

#include "app/common/ApplicationEvents.h"
#include "app/common/InterfaceLocalization.h"
#include "app/shell/FormsInterfacePreferences.h"

namespace orvane::app {

FormsLanguageSettingsSection::FormsLanguageSettingsSection(FormsInterfacePreferences& preferences,
                                                           QWidget* parent)
    : QWidget(parent), m_preferences(preferences)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto* heading = new QLabel(interfaceLocalized(QStringLiteral("Interface Language")), this);
    heading->setObjectName(QStringLiteral("settings-language-heading"));
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    headingFont.setPointSizeF(headingFont.pointSizeF() * 0.9);
    heading->setFont(headingFont);
    heading->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(heading);

    m_picker = new QComboBox(this);
    m_picker->setObjectName(QStringLiteral("settings-language-picker"));
    m_picker->setAccessibleName(interfaceLocalized(QStringLiteral("Interface Language")));
    // Each entry shows the display name but carries the raw value as item data, which both the
    // handler below and showStoredChoice use as the key.
    for (AppLanguage language : AppLanguages::allCases) {
        m_picker->addItem(AppLanguages::displayName(language), AppLanguages::rawValue(language));
    }
    m_picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    layout->addWidget(m_picker, 0, Qt::AlignLeft);
    showStoredChoice();

    // QComboBox emits activated for user choices, not for setCurrentIndex, so showStoredChoice can
    // move the selection without writing the preference again. Picking the entry already shown
    // still reaches setAppLanguage.
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        const auto language = AppLanguages::fromRawValue(m_picker->itemData(index).toString());
        if (language) {
            m_preferences.setAppLanguage(*language);
        }
    });
    connect(&m_preferences, &FormsInterfacePreferences::appLanguageChanged, this,
            &FormsLanguageSettingsSection::showStoredChoice);
    // A language change rebuilds the window, which must not happen in the middle of a run.
    m_picker->setEnabled(!ApplicationEvents::shared().isBusinessRunInProgress());
    connect(&ApplicationEvents::shared(), &ApplicationEvents::businessRunInProgressChanged,
            m_picker, [this](bool running) { m_picker->setEnabled(!running); });
}

void FormsLanguageSettingsSection::showStoredChoice()
{
    // findData gives -1 when no entry carries the stored raw value; the selection then stays as it
    // is.
    const int index = m_picker->findData(AppLanguages::rawValue(m_preferences.appLanguage()));
    if (index >= 0 && index != m_picker->currentIndex()) {
        m_picker->setCurrentIndex(index);
    }
}

} // namespace orvane::app
