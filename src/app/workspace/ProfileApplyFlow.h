#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/common/Clock.h"

namespace orvane {
class FormWorkspaceStore;
class FormProfileStore;
struct FormProfile;
} // namespace orvane

namespace orvane::app {

// Applying a saved profile to the open form after a confirmation that tells sensitive matches
// apart, and saving the open form's recognised values as a new personal profile.
class ProfileApplyFlow : public QObject {
    Q_OBJECT

  public:
    enum class Choice { cancel, applySafeFields, includeSensitiveFields, loadProfile };
    struct Button {
        Choice choice;
        QString title; // localised
    };
    // What Return chooses: the choice that applies nothing sensitive (Apply Safe Fields, or Load
    // Profile when nothing sensitive matches). Escape cancels.
    Choice returnChoice() const;

    // Both stores must outlive the flow.
    ProfileApplyFlow(FormWorkspaceStore& store, FormProfileStore& profiles,
                     Clock now = std::chrono::system_clock::now, QObject* parent = nullptr);

    const std::optional<std::string>& pendingProfileID() const { return m_pendingProfileID; }
    bool isShowingConfirmation() const { return m_showingConfirmation; }
    // None when nothing is pending or the profile is gone.
    const FormProfile* pendingProfile() const;
    bool pendingProfileHasSensitiveMatches() const;
    // Some of the pending profile's sensitive values could not be read from the keyring.
    bool pendingProfileHasUnreadableValues() const;
    QString confirmationMessage() const;
    // In declaration order; Cancel first.
    std::vector<Button> confirmationButtons() const;

    void requestApplyProfile(const FormProfile& profile);
    // Runs a button of the alert; the alert closes.
    void choose(Choice choice);
    void applyPendingProfile(bool includeSensitive);

    void saveCurrentFormAsProfile();

  signals:
    void confirmationShown();
    void errorRaised(const QString& message);

  private:
    FormWorkspaceStore& m_store;
    FormProfileStore& m_profiles;
    Clock m_now;
    std::optional<std::string> m_pendingProfileID;
    bool m_showingConfirmation = false;
};

} // namespace orvane::app
