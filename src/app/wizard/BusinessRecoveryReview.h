#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/common/InterfaceLocalization.h"
#include "core/batchdata/BatchRecoveryResult.h"
#include "core/business/BusinessRecoveryInputInspector.h"
#include "core/documents/PDFFormField.h"
#include "core/semantics/CuratedFormSemanticsCatalog.h"
#include "core/spreadsheet/RecoveryStatistics.h"

namespace orvane::app {

// The recovery side of the wizard before its run: gathering completed PDFs, checking them against
// the template, the preview recovery, and the choice and naming of exported columns. Safe on any
// thread; the widgets run the costly parts on a worker.
namespace BusinessRecoveryReview {

using ShouldCancel = std::function<bool()>;
using OnProgress = std::function<void(std::int64_t done, std::int64_t total)>;

inline constexpr double minimumOverlap = 0.8;
// The preview's own error ("Could not read <name>."), domain "OrvaneDesk".
inline constexpr int unreadablePreviewCode = 4;

// The PDFs of one choice, and the folders its ZIP archives were unpacked into (the caller owns
// and deletes them).
struct Gathered {
    std::vector<std::filesystem::path> pdfURLs;
    std::vector<std::filesystem::path> temporaryRoots;
};
// Loads every chosen item in order and joins their PDFs, repeats kept. At the first failure the
// folders unpacked for the earlier items are deleted and the inspector's error is thrown.
Gathered gather(std::span<const std::filesystem::path> chosen,
                const std::filesystem::path& temporaryFolder);

struct Compatibility {
    bool matchesTemplate = false;
    std::string message;
    // The values the message is filled with (names or the minimum percentage); the message is
    // the English key.
    std::vector<std::string> arguments;
    // Shown after the sentence as it is: the names of the PDFs that did not open.
    std::string detail;
    // The PDFs of `detail` that are locked with a password, which the sentence after it names.
    std::vector<std::string> lockedNames;
};

// The sentence naming the PDFs a password keeps closed (an English key; %@ the names).
inline constexpr std::string_view lockedSentence =
    interfaceKey(std::string_view("Locked with a password: %@."));

// One completed PDF as the check sees it: its name and its field ids, none when it did not open.
struct ScannedPDF {
    std::string name;
    std::optional<std::set<std::string>> fieldIDs;
    bool isLocked = false;
};
// The share of the template's field ids each PDF holds must be at least 0.8.
Compatibility compatibility(std::span<const PDFFormField> templateFields,
                            std::span<const ScannedPDF> pdfs);
// Opens and scans each PDF, then the check above.
Compatibility evaluateRecoveryCompatibility(std::span<const PDFFormField> templateFields,
                                            std::span<const std::filesystem::path> pdfs,
                                            const ShouldCancel& shouldCancel = {},
                                            const OnProgress& onProgress = {});

// The first PDF of the list that does not open, each tried on every core; none when all open or
// when `shouldCancel` stopped the tries first.
std::optional<std::size_t> firstUnreadable(std::span<const std::filesystem::path> pdfs,
                                           const ShouldCancel& shouldCancel = {});

// The preview recovery of the PDFs, sensitive values included. Throws orvane::Error
// ("Could not read <name>.", code 4) for the first PDF that does not open.
BatchRecoveryResult preview(std::span<const std::filesystem::path> pdfs,
                            const std::optional<std::string>& formID,
                            const CuratedFormSemanticsCatalog& catalogue,
                            const ShouldCancel& shouldCancel = {},
                            const OnProgress& onProgress = {});

bool isColumnSelected(const std::set<std::string>& selected, const std::string& column);
void setColumnSelected(std::set<std::string>& selected, const std::string& column, bool on);

// The export name of a column: its alias, else the column itself.
std::string columnAlias(const std::map<std::string, std::string>& aliases,
                        const std::string& column);
// A blank text or the column's own name removes the alias; anything else is kept as typed.
void setColumnAlias(std::map<std::string, std::string>& aliases, const std::string& column,
                    const std::string& text);

// The statistics panel of one column of the preview.
struct Statistics {
    std::string column;
    bool sensitive = false;
    bool numeric = false;
    RecoveryStatistics::Summary summary;
    long long fillRate = 0;
};
Statistics statistics(const BatchRecoveryResult& result, const std::string& chosenColumn,
                      bool treatAsNumbers);

} // namespace BusinessRecoveryReview

} // namespace orvane::app
