#pragma once

#include "core/common/Error.h"
#include "core/common/Json.h"
#include "core/pdf/PdfDocument.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane {

struct PDFFormRepairReport {
    // "sha256:" + hex of the serialised input and of the repaired bytes.
    std::string beforeFingerprint;
    std::string afterFingerprint;
    std::int64_t pageCount = 0;
    std::int64_t fieldCountBefore = 0;
    std::int64_t fieldCountAfter = 0;
    std::int64_t regeneratedAppearanceCount = 0;
    std::int64_t removedRichTextCount = 0;
    std::int64_t repairedRectangleCount = 0;
    // Widgets of the repaired document still without an appearance stream or a usable box.
    std::int64_t unresolvedAppearanceCount = 0;
    std::int64_t unresolvedRectangleCount = 0;
    // Per-widget sentences, then the summary sentences.
    std::vector<std::string> warnings;

    bool operator==(const PDFFormRepairReport&) const = default;
};
void to_json(Json& json, const PDFFormRepairReport& report);

enum class PDFFormRepairError {
    encryptedDocument = 1,
    signedDocument = 2,
    cannotReadDocument = 3,
    cannotWriteDocument = 4,
    verificationFailed = 5,
};

std::string sentence(PDFFormRepairError error);

// Repairs the widgets of a form on a copy: draws missing appearances from the fields' current
// values, drops rich-text values where a plain value exists, and replaces empty widget boxes by a
// one-point box inside the page. The result is serialised, re-opened and checked to hold every
// field's page, name and value unchanged. Encrypted and signed documents are refused. The input
// document never changes. Stateless and synchronous.
namespace PDFFormRepair {

inline constexpr std::string_view errorDomain = "OrvaneDesk.PDFFormRepair";

// Throws orvane::Error of the domain above with a PDFFormRepairError as its code.
std::pair<PdfDocument, PDFFormRepairReport> repair(const PdfDocument& document);

} // namespace PDFFormRepair
} // namespace orvane
