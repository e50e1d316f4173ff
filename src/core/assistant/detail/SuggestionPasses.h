#pragma once

// Internal to the form assistant: the passes one suggestion call makes, in order. Each reads and
// writes the run's lists; together they are the profile fill's rule.

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/assistant/detail/SuggestionCall.h"
#include "core/semantics/FieldSemanticMapper.h"

namespace orvane::FormAssistantEngine::detail {

using FieldIDs = std::set<std::string, std::less<>>;

struct SuggestionRun {
    SuggestionRun(SuggestionCall& runCall, std::span<const PDFFormField> runFields,
                  const std::optional<std::string>& runFormID,
                  std::span<const ProfileFieldDefinition> runSchema,
                  const std::map<std::string, std::string>& runConfirmedMappings);

    std::optional<std::size_t> indexOf(std::string_view fieldID) const;
    // The user confirmed the match or the curated catalogue binds the box: no keyword rule
    // second-guesses it.
    bool chosenByUser(const FormAssistantSuggestion& suggestion) const;

    SuggestionCall& call;
    std::span<const PDFFormField> fields;
    const std::optional<std::string>& formID;
    std::span<const ProfileFieldDefinition> schema;
    const std::map<std::string, std::string>& confirmedMappings;
    std::unordered_map<std::string_view, std::size_t> firstIndex;

    std::vector<FormAssistantSuggestion> confirmed;
    std::vector<FormAssistantSuggestion> fromTemplate;
    std::vector<FormAssistantSuggestion> fromLabels;
    std::vector<FormAssistantSuggestion> curated;
    std::vector<FormAssistantSuggestion> fromPageText;
    std::vector<FormAssistantSuggestion> merged;
    FieldIDs confirmedIDs;
    FieldIDs templateIDs;
    FieldIDs labelIDs;
    FieldIDs curatedIDs;
    // Fields given a suggestion only by the name their whole group shares.
    std::set<std::size_t> sharedLabel;
    std::vector<FieldSemanticMatch> ownMatches;
};

// Gathering, strongest source first.
void addConfirmed(SuggestionRun& run);
void addKnownFormRules(SuggestionRun& run);
void addLabelMatches(SuggestionRun& run);
void addCurated(SuggestionRun& run);
void addPageText(SuggestionRun& run);
void merge(SuggestionRun& run);

// Judging: what a box's own label, party and kind allow.
void limitSharedLabels(SuggestionRun& run);
void limitCombinedLines(SuggestionRun& run);
void keepToOwnParty(SuggestionRun& run);
void keepToBoxKind(SuggestionRun& run);
void holdWritesToTheRule(SuggestionRun& run);
void spreadSplitIdentifiers(SuggestionRun& run);
// A kind that two boxes of the form carry under the same label (Date and Date_2 both "Date", two
// "Last name." boxes whose party nothing names) is a proposal on each: which of them is the
// person's is not known.
void oneBoxPerKind(SuggestionRun& run);
// A proposal is offered only where the value would pass the box's own checks (length, a ZIP
// code's, an SSN's or a date's form, an amount) as a value typed there would.
void keepProposalsThatPass(SuggestionRun& run);
void oneTaxpayerNumber(SuggestionRun& run);
void dropButtons(SuggestionRun& run);

// With a value first, then higher confidence, then field label by scalar value.
std::vector<FormAssistantSuggestion> sortedSuggestions(SuggestionRun& run);

} // namespace orvane::FormAssistantEngine::detail
