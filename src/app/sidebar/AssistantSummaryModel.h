#pragma once

#include "app/sidebar/SidebarPresentation.h"
#include "core/assistant/FormAssistantReport.h"
#include "core/profiles/FormProfile.h"

#include <QString>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orvane {
class FormProfileStore;
class FormWorkspaceStore;
} // namespace orvane

namespace orvane::app {

// The object of the profile-suggestion confirmation the review posts for the window.
struct ProfileSuggestionConfirmation {
    std::string fieldID;
    std::string profileFieldID;
    std::string value;
    bool operator==(const ProfileSuggestionConfirmation&) const = default;
};

struct AssistantMetric {
    QString label;
    QString value;
    SidebarTint tint = SidebarTint::primary;
    bool operator==(const AssistantMetric&) const = default;
};

struct AssistantSummaryPresentation {
    QString title;
    bool showsReviewButton = false;
    std::vector<AssistantMetric> metrics;
    double progress = 0;
    // Empty hides the checklist group.
    std::vector<SidebarText> checklist;
};

// One row of the suggestion review.
struct AssistantSuggestionRowPresentation {
    std::string suggestionID;
    QString fieldLabel;
    SidebarText confidence;
    QString profileLine;
    QString reasonText;
    QString decisionDetail;
    // Only high-confidence safe suggestions can be ticked or unticked.
    bool isToggleEnabled = false;
    bool canConfirm = false;
    // A sensitive value that is hidden until the user reveals this row.
    bool canReveal = false;
};

// The assistant's part of the sidebar: the summary of a fresh report, the review's
// pre-selection and rows, and what Apply Selected and Apply & Remember write. Reports are built
// anew on every call; nothing is cached.
namespace AssistantSummaryModel {

// The selected profile's values; none without profiles.
std::optional<FormProfileValueSet> selectedProfileValueSet(const FormProfileStore* profileStore);
FormAssistantReport report(const FormWorkspaceStore& store,
                           const std::optional<FormProfileValueSet>& profileValueSet);

AssistantSummaryPresentation summary(const FormAssistantReport& report,
                                     const FormWorkspaceStore& store);

// Exactly the high-confidence safe suggestions; any earlier selection is dropped.
std::set<std::string> prepareAssistantReview(const FormAssistantReport& report);
// The rows of the review: suggestions with a profile value, in report order.
std::vector<FormAssistantSuggestion> actionableSuggestions(const FormAssistantReport& report);
bool canConfirm(const FormAssistantSuggestion& suggestion);
std::optional<std::string> profileValue(const FormAssistantSuggestion& suggestion,
                                        const std::optional<FormProfileValueSet>& profileValueSet);
// A sensitive value stays hidden unless `isRevealed`.
QString previewValue(const FormAssistantSuggestion& suggestion,
                     const std::optional<std::string>& profileValue, bool isRevealed);
QString reasonText(FormAssistantSuggestionReason reason);
AssistantSuggestionRowPresentation row(const FormAssistantSuggestion& suggestion,
                                       const std::optional<std::string>& profileValue,
                                       bool isRevealed);

// Writes each selected suggestion that may be applied automatically (high confidence, not
// sensitive) and whose profile value is still there and not empty, from a fresh report. Returns
// how many were written; nothing without a value set.
int applySelectedAssistantSuggestions(FormWorkspaceStore& store,
                                      const std::optional<FormProfileValueSet>& profileValueSet,
                                      const std::set<std::string>& selection);
// Apply & Remember: drops the suggestion from the selection and returns the confirmation to
// post; none when the value set has no value for it or the suggestion is sensitive.
std::optional<ProfileSuggestionConfirmation>
confirm(const FormAssistantSuggestion& suggestion,
        const std::optional<FormProfileValueSet>& profileValueSet,
        std::set<std::string>& selection);

} // namespace AssistantSummaryModel

} // namespace orvane::app
