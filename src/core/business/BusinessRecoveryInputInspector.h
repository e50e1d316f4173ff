#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace orvane {

// Completed PDFs to recover values from. `temporaryRoot` is the folder a ZIP was unpacked into;
// the caller owns it and removes it when the PDFs are no longer needed.
struct BusinessRecoveryPDFImport {
    std::vector<std::filesystem::path> pdfURLs;
    std::optional<std::filesystem::path> temporaryRoot;

    bool operator==(const BusinessRecoveryPDFImport&) const = default;
};

// Turns one chosen item (a PDF, a folder of PDFs or a ZIP of PDFs) into an ordered list of PDF
// files. Stateless; safe on any thread. Own errors: domain "OrvaneDesk.BusinessRecoveryInput",
// code 1; file and ZIP errors pass through.
namespace BusinessRecoveryInputInspector {

constexpr std::string_view errorDomain = "OrvaneDesk.BusinessRecoveryInput";
constexpr std::size_t maximumPDFCount = 10'000;

// A folder is walked with its subfolders (hidden items and links left out) and sorted by full
// path; a ZIP is unpacked into a new folder inside `temporaryFolder` (removed again on failure);
// a single PDF is taken as it is, unopened.
BusinessRecoveryPDFImport load(const std::filesystem::path& location,
                               const std::filesystem::path& temporaryFolder);

} // namespace BusinessRecoveryInputInspector

} // namespace orvane
