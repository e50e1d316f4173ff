#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/Deferred.h"
#include "core/common/EnumCoding.h"
#include "core/common/Json.h"
#include "core/documents/PDFFormField.h"

namespace orvane {

class PdfDocument;

// What kind of PDF is open; stored in JSON as the case name.
enum class PDFFormDocumentKind {
    interactiveAcroForm,
    flatTextPDF,
    scannedPDF,
    encryptedPDF,
    possibleXFA,
    emptyPDF,
};

namespace PDFFormDocumentKinds {
constexpr auto rawValues = EnumCoding::table<PDFFormDocumentKind>({
    {PDFFormDocumentKind::interactiveAcroForm, "interactiveAcroForm"},
    {PDFFormDocumentKind::flatTextPDF, "flatTextPDF"},
    {PDFFormDocumentKind::scannedPDF, "scannedPDF"},
    {PDFFormDocumentKind::encryptedPDF, "encryptedPDF"},
    {PDFFormDocumentKind::possibleXFA, "possibleXFA"},
    {PDFFormDocumentKind::emptyPDF, "emptyPDF"},
});
constexpr auto allCases = EnumCoding::allCases(rawValues);
std::string_view rawValue(PDFFormDocumentKind kind);
// Exact comparison with the case names; any other text gives none.
std::optional<PDFFormDocumentKind> fromRawValue(std::string_view raw);
} // namespace PDFFormDocumentKinds

void to_json(Json& json, PDFFormDocumentKind kind);
// Throws orvane::Error (decoding) for anything but a text that names a kind.
void from_json(const Json& json, PDFFormDocumentKind& kind);

// The document fingerprint of a report: hashing the whole re-serialised document is most of an
// analysis's cost and few readers ever need it, so it is worked out when first read. It reads
// like an optional text; copies share one result, worked out once whichever thread asks first.
class PDFFormDocumentFingerprint {
  public:
    PDFFormDocumentFingerprint() = default;
    PDFFormDocumentFingerprint(std::nullopt_t) {}
    PDFFormDocumentFingerprint(std::optional<std::string> value);
    PDFFormDocumentFingerprint(std::string value);
    // Works the fingerprint out on first read; a failure reads as none.
    static PDFFormDocumentFingerprint
    deferred(std::function<std::optional<std::string>()> fingerprint);

    const std::optional<std::string>& value() const { return m_value.value(); }
    bool has_value() const { return value().has_value(); }
    explicit operator bool() const { return has_value(); }
    const std::string& operator*() const { return *value(); }
    const std::string* operator->() const { return &*value(); }
    void reset() { *this = PDFFormDocumentFingerprint(); }

    bool operator==(const PDFFormDocumentFingerprint& other) const
    {
        return value() == other.value();
    }
    bool operator==(const std::optional<std::string>& other) const { return value() == other; }

  private:
    Deferred<std::optional<std::string>> m_value;
};

// The classification of an open PDF, the sentence proposing the user's next step and counts of
// widgets and fields the filler handles badly.
struct PDFFormDiagnosticReport {
    PDFFormDocumentKind kind = PDFFormDocumentKind::emptyPDF;
    std::int64_t pageCount = 0;
    std::int64_t acroFormFieldCount = 0;
    // Characters (grapheme clusters) of the first page's text, trimmed. Read from the page when
    // first asked for if the kind did not need it: reading a page's text costs more than the
    // rest of an analysis.
    Deferred<std::int64_t> firstPageTextLength = 0;
    bool isEncrypted = false;
    std::string suggestedAction;
    bool isLocked = false;
    bool canWriteFields = true;
    // An XFA form: /XFA in the catalog or in the interactive form dictionary.
    bool hasXFA = false;
    bool hasEmbeddedFiles = false;
    std::int64_t hiddenFieldCount = 0;
    std::int64_t readOnlyFieldCount = 0;
    // Widgets without an appearance stream; worked out when first read, like the text length.
    Deferred<std::int64_t> missingAppearanceCount = 0;
    std::int64_t richTextFieldCount = 0;
    std::int64_t duplicateFieldNameCount = 0;
    std::int64_t invalidFieldRectCount = 0;
    // The document fingerprint ("sha256:" and 64 hex digits) of the re-serialised document, not
    // of the file; none when the document cannot be serialised (a locked one).
    PDFFormDocumentFingerprint templateFingerprint;

    bool canUseVisualFields() const;
    bool operator==(const PDFFormDiagnosticReport&) const = default;
};

void to_json(Json& json, const PDFFormDiagnosticReport& report);
// Tolerates records written before the later keys existed: missing flags read as false
// (canWriteFields as true), missing counts as 0. Throws orvane::Error (decoding) when "kind",
// "pageCount", "acroFormFieldCount", "firstPageTextLength", "isEncrypted" or "suggestedAction" is
// missing, when a value has the wrong type or when the kind names no case.
void from_json(const Json& json, PDFFormDiagnosticReport& report);

// Classifies an open document. Never fails: whatever the document does not provide counts as
// absent. Safe on any thread for a document the calling thread owns.
namespace PDFFormDiagnostics {

// Uses the given field list (the document's scan) as it stands, even an empty one.
PDFFormDiagnosticReport analyze(const PdfDocument& document,
                                const std::vector<PDFFormField>& fields);

} // namespace PDFFormDiagnostics
} // namespace orvane
