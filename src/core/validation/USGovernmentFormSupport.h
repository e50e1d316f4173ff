#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/validation/FormAssistantGuidanceItem.h"

namespace orvane {

// Which profile field a lower-case field label on one form asks for, when it holds a keyword.
struct USGovernmentFormProfileHint {
    std::string profileFieldID;
    std::vector<std::string> keywords; // lower-case ASCII, in order
};

// One supported United States government form.
struct USGovernmentFormSupportDefinition {
    std::string id; // as the form recogniser produces it (case-sensitive)
    std::string title;
    std::vector<FormAssistantGuidanceItem> guidance; // three checklist items
    // The form's own hints, then the common hints, then the signature hints.
    std::vector<USGovernmentFormProfileHint> profileHints;
};

// The 33 supported forms. Built once (thread-safe) and immutable; safe on any thread.
namespace USGovernmentFormSupport {

const std::vector<USGovernmentFormSupportDefinition>& all();
const std::set<std::string>& supportedIDs();

// Exact, case-sensitive; none for an absent or unknown id.
std::optional<USGovernmentFormSupportDefinition>
definition(const std::optional<std::string>& formID);

// The profile field of the hint whose keyword the label names (by whole words, LabelWords) is the
// longest, so "Last name" goes to the last name and not to the full name, and "Trust/estate" to
// nothing. Equal lengths are decided by `hintSearchOrder`, then by keyword order within a hint.
// None for an absent or unknown form id, or when no keyword occurs.
std::optional<std::string> profileFieldID(std::string_view label,
                                          const std::optional<std::string>& formID);
// The same for a label already turned into a word text (LabelWords::wordText).
std::optional<std::string> profileFieldIDForWords(std::string_view labelWords,
                                                  const std::optional<std::string>& formID);

// The row's hints ordered for searching: by the length of each hint's longest keyword, longer
// first (no keywords counts as 0), then by profile field id ascending; a stable sort.
std::vector<USGovernmentFormProfileHint>
hintSearchOrder(const USGovernmentFormSupportDefinition& definition);

} // namespace USGovernmentFormSupport

} // namespace orvane
