#pragma once

#include <QWidget>

class QComboBox;

namespace orvane::app {

class FormsInterfacePreferences;

// The interface-language picker: a heading and a menu of the eleven choices. Choosing an entry
// stores it at once.
class FormsLanguageSettingsSection : public QWidget {
    Q_OBJECT

  public:
    explicit FormsLanguageSettingsSection(FormsInterfacePreferences& preferences,
                                          QWidget* parent = nullptr);

  private:
    void showStoredChoice();

    FormsInterfacePreferences& m_preferences;
    QComboBox* m_picker = nullptr;
};

} // namespace orvane::app
