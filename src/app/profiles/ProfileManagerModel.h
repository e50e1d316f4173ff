#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/common/InterfaceLocalization.h"
#include "core/common/Clock.h"
#include "core/documents/PDFFormField.h"
#include "core/profiles/FormProfile.h"

namespace orvane {
class FormProfileStore;
}

namespace orvane::app {

class FormProfileStoreBridge;

// The profile manager's editor state and rules: list rows, the editor of one profile's values by
// schema field, merging values captured from the open form, save and delete through the store.
// Sensitive values are held here in clear for editing but shown masked until revealed per field.
class ProfileManagerModel : public QObject {
    Q_OBJECT

  public:
    static constexpr std::size_t summaryFieldLimit = 8;
    static constexpr const char* mask = "\u2022\u2022\u2022\u2022\u2022\u2022";
    static constexpr const char* unreadableSecretsMessage =
        interfaceKey("Sensitive values could not be read from the keyring. They are left empty "
                     "here and stay saved as they were.");

    struct SummaryRow {
        QString label;
        QString value; // the mask for a sensitive field
    };

    // Works on the bridge's store and follows it through the bridge's signal. The bridge must
    // outlive the model; `currentFields` are the open form's fields (may be empty).
    ProfileManagerModel(FormProfileStoreBridge& profiles, std::vector<PDFFormField> currentFields,
                        Clock now = std::chrono::system_clock::now, QObject* parent = nullptr);

    FormProfileStore& store() const { return m_store; }
    const QString& profileName() const { return m_profileName; }
    void setProfileName(const QString& name);
    FormProfileType profileType() const { return m_profileType; }
    void setProfileType(FormProfileType type);
    QString fieldValue(const std::string& id) const;
    void setFieldValue(const std::string& id, const QString& value);
    bool isRevealed(const std::string& id) const { return m_revealed.contains(id); }
    void setRevealed(const std::string& id, bool revealed);
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    void dismissError();

    // "Personal · 3 fields · 1 sensitive"
    static QString rowSubtitle(const FormProfile& profile);
    std::vector<SummaryRow> selectedProfileSummary() const;

    // The open form's profile binding (as a profile fill uses it); without one the captured
    // values follow the fields' labels alone.
    void setCurrentBindings(std::map<std::string, std::string> bindings);
    std::vector<FormProfileFieldValue> drafts() const;
    std::vector<FormProfileFieldValue> manualProfileDrafts() const;
    bool canMerge() const { return !drafts().empty(); }
    bool canSave() const { return !manualProfileDrafts().empty(); }
    bool canDelete() const;

    void selectProfile(const std::optional<std::string>& id);
    void syncSelection();
    void saveProfile();
    void deleteSelected();
    void mergeCapturedValues();

  signals:
    void changed();

  private:
    void onStoreChanged();

    FormProfileStore& m_store;
    std::vector<PDFFormField> m_currentFields;
    std::optional<std::map<std::string, std::string>> m_currentBindings;
    Clock m_now;
    QString m_profileName;
    FormProfileType m_profileType = FormProfileType::personal;
    std::map<std::string, QString> m_fieldValues;
    std::set<std::string> m_revealed;
    // Set by merging the open form's values: the next save adds a profile of the current form
    // instead of replacing the selected one. A selection change clears it.
    bool m_savesAsNewProfile = false;
    std::optional<QString> m_errorMessage;
    std::optional<std::string> m_lastSelectedID;
};

} // namespace orvane::app
