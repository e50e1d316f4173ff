/*
 * Carries a saved profile through a confirmation into the open form, and saves the form's values
 * as a new profile. requestApplyProfile remembers the profile's id and signals; the listener then
 * reads the message and buttons and passes the answer to choose, which applies or forgets the
 * pending profile. The questions about the pending profile are worked out afresh from the two
 * stores at each call, so they follow changes made while the alert is open.
 */
#include "app/workspace/ProfileApplyFlow.h"

#include <algorithm>
#include <cctype>

#include "app/common/InterfaceLocalization.h"
#include "app/common/QtConversions.h"
#include "app/profiles/ProfileManagerModel.h"
#include "core/assistant/FormAssistantEngine.h"
#include "core/common/Error.h"
#include "core/profiles/FormProfileBuilder.h"
#include "core/profiles/FormProfileStore.h"
#include "core/semantics/ProfileFieldSchema.h"
#include "core/workspace/FormWorkspaceStore.h"

namespace orvane::app {

ProfileApplyFlow::ProfileApplyFlow(FormWorkspaceStore& store, FormProfileStore& profiles, Clock now,
                                   QObject* parent)
    : QObject(parent), m_store(store), m_profiles(profiles), m_now(std::move(now))
{
}

// Looks the id up at each call instead of keeping a pointer, because the profile may be deleted or
// the list reloaded while the question is open. The result points into the store's list, so use it
// before anything can change that list.
const FormProfile* ProfileApplyFlow::pendingProfile() const
{
    if (!m_pendingProfileID) {
        return nullptr;
    }
    const auto& profiles = m_profiles.profiles();
    const auto found = std::find_if(profiles.begin(), profiles.end(), [&](const FormProfile& p) {
        return p.id == *m_pendingProfileID;
    });
    return found == profiles.end() ? nullptr : &*found;
}

bool ProfileApplyFlow::pendingProfileHasSensitiveMatches() const
{
    const FormProfile* profile = pendingProfile();
    if (!profile) {
        return false;
    }
    // The fill's own suggestions: a sensitive value it would write is what the question is about,
    // whichever way the box was named (its label, the line printed over it, a split's run).
    const auto suggestions = FormAssistantEngine::suggestProfileFills(
        m_store.fields(), m_store.formID(), m_profiles.valueSet(*profile),
        ProfileFieldSchema::defaultFields(), m_store.fieldContexts(),
        m_store.confirmedProfileMappings());
    // A suggestion counts when it is sensitive, has a value in the profile and matches with high
    // confidence. A sensitive field with a weaker match, or with no value to write, does not bring
    // up the stricter question.
    return std::any_of(suggestions.begin(), suggestions.end(), [](const auto& suggestion) {
        return suggestion.requiresSensitiveConfirmation && suggestion.hasProfileValue &&
               suggestion.confidence == FormAssistantSuggestionConfidence::high;
    });
}

bool ProfileApplyFlow::pendingProfileHasUnreadableValues() const
{
    const FormProfile* profile = pendingProfile();
    return profile && !m_profiles.readValues(*profile).unreadableFieldIDs.empty();
}

QString ProfileApplyFlow::confirmationMessage() const
{
    const FormProfile* profile = pendingProfile();
    if (!profile) {
        return interfaceLocalized(
            QStringLiteral("Choose a saved profile to fill matching fields in the current form."));
    }
    const QString name = toQString(profile->name);
    QString message =
        pendingProfileHasSensitiveMatches()
            ? InterfaceLocalization::format(
                  QStringLiteral("%@ includes sensitive matches such as tax, bank, or identity "
                                 "fields. Confirm before filling this form."),
                  {name})
            : InterfaceLocalization::format(
                  QStringLiteral("Load matching values from %@ into the current form?"), {name});
    // Values the keyring would not give count as no match above; the question says why.
    if (pendingProfileHasUnreadableValues()) {
        message += QLatin1Char(' ') +
                   interfaceLocalized(toQString(ProfileManagerModel::unreadableSecretsMessage));
    }
    return message;
}

// Branches on the same test as returnChoice, so the choice Return makes is among these buttons as
// long as the stores stay unchanged between the two calls.
std::vector<ProfileApplyFlow::Button> ProfileApplyFlow::confirmationButtons() const
{
    std::vector<Button> buttons{{Choice::cancel, interfaceLocalized(QStringLiteral("Cancel"))}};
    if (pendingProfileHasSensitiveMatches()) {
        buttons.push_back(
            {Choice::applySafeFields, interfaceLocalized(QStringLiteral("Apply Safe Fields"))});
        buttons.push_back({Choice::includeSensitiveFields,
                           interfaceLocalized(QStringLiteral("Include Sensitive Fields"))});
    } else {
        buttons.push_back(
            {Choice::loadProfile, interfaceLocalized(QStringLiteral("Load Profile"))});
    }
    return buttons;
}

ProfileApplyFlow::Choice ProfileApplyFlow::returnChoice() const
{
    return pendingProfileHasSensitiveMatches() ? Choice::applySafeFields : Choice::loadProfile;
}

void ProfileApplyFlow::requestApplyProfile(const FormProfile& profile)
{
    // Set before the signal, since a listener asks for the message and buttons while handling it.
    // A second request replaces the pending profile.
    m_pendingProfileID = profile.id;
    m_showingConfirmation = true;
    emit confirmationShown();
}

void ProfileApplyFlow::choose(Choice choice)
{
    m_showingConfirmation = false;
    switch (choice) {
    case Choice::cancel:
        m_pendingProfileID.reset();
        break;
    case Choice::applySafeFields:
    // Load Profile passes false as well: it is offered when no sensitive match was found, so the
    // user has not agreed to any.
    case Choice::loadProfile:
        applyPendingProfile(false);
        break;
    case Choice::includeSensitiveFields:
        applyPendingProfile(true);
        break;
    }
}

void ProfileApplyFlow::applyPendingProfile(bool includeSensitive)
{
    // The profile may have been removed since the question was asked; then nothing is selected or
    // written.
    const FormProfile* profile = pendingProfile();
    if (!profile) {
        return;
    }
    // Copied first: selecting may notify observers that reload the list.
    const FormProfile chosen = *profile;
    m_profiles.setSelectedProfileID(chosen.id);
    const auto read = m_profiles.readValues(chosen);
    // Values that could be read are applied even when others could not; the missing ones are
    // reported afterwards.
    m_store.applyProfile(read.values, includeSensitive);
    // Dropped before the error signal, so a listener finds no profile pending any more.
    m_pendingProfileID.reset();
    if (!read.unreadableFieldIDs.empty()) {
        emit errorRaised(
            interfaceLocalized(toQString(ProfileManagerModel::unreadableSecretsMessage)));
    }
}

void ProfileApplyFlow::saveCurrentFormAsProfile()
{
    const auto drafts =
        FormProfileBuilder::drafts(m_store.fields(), m_store.profileBindings(), m_now());
    // Without a recognised value no empty profile is saved; the user is told why instead.
    if (drafts.empty()) {
        emit errorRaised(interfaceLocalized(QStringLiteral(
            "No reusable profile values were found. Profiles only save recognized personal or "
            "business values such as name, address, phone, email, tax ID, or dates.")));
        return;
    }
    std::string name = "Form Profile";
    // A form with an id gives its name to the profile in capitals: "w-9" becomes "W-9 Profile".
    // Without an id the name stays "Form Profile".
    if (const auto& formID = m_store.formID()) {
        std::string upper = *formID;
        // The lambda takes an unsigned char because std::toupper is undefined for negative values,
        // which a plain char can hold for non-ASCII bytes.
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        name = upper + " Profile";
    }
    // A failed save is shown to the user through the same signal as the other errors; exceptions
    // that are not an Error pass through to the caller.
    try {
        m_profiles.saveProfile(name, FormProfileType::personal, drafts, std::nullopt);
    } catch (const Error& error) {
        emit errorRaised(interfaceLocalized(toQString(error.what())));
    }
}

} // namespace orvane::app
