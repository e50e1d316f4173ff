/*
 * Classifies an open PDF, counts conditions of its fields and widgets, and converts the resulting
 * report to and from JSON. The analysis fills the report first and picks the kind last, because
 * that choice reads the flags and counts already stored there. The first page's text length, the
 * missing appearance count and the fingerprint may be left as deferred values, which do their work
 * when something reads them. Writing a report as JSON reads all three, so it can cost far more
 * than the analysis did.
 */
#include "core/documents/PDFFormDiagnostics.h"

#include "core/common/Decoding.h"
#include "core/common/Error.h"
#include "core/common/Hashing.h"
#include "core/common/Text.h"
#include "core/documents/PDFFormScanner.h"
#include "core/pdf/PdfAnnotation.h"
#include "core/pdf/PdfCatalog.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfTextExtractor.h"

#include <cmath>
#include <map>

namespace orvane {

namespace PDFFormDocumentKinds {

std::string_view rawValue(PDFFormDocumentKind kind)
{
    return EnumCoding::rawValue(rawValues, kind);
}

std::optional<PDFFormDocumentKind> fromRawValue(std::string_view raw)
{
    return EnumCoding::fromRawValue(rawValues, raw);
}

} // namespace PDFFormDocumentKinds

void to_json(Json& json, PDFFormDocumentKind kind)
{
    EnumCoding::toJson(json, PDFFormDocumentKinds::rawValues, kind);
}

void from_json(const Json& json, PDFFormDocumentKind& kind)
{
    kind = EnumCoding::fromJson(json, PDFFormDocumentKinds::rawValues, "PDFFormDocumentKind",
                                "Expected a document kind as a string.");
}

PDFFormDocumentFingerprint::PDFFormDocumentFingerprint(std::optional<std::string> value)
    : m_value(std::move(value))
{
}

PDFFormDocumentFingerprint::PDFFormDocumentFingerprint(std::string value)
    : m_value(std::move(value))
{
}

// Nothing is run here: the function is only stored, and it replaces the empty value that the
// default constructor left.
PDFFormDocumentFingerprint
PDFFormDocumentFingerprint::deferred(std::function<std::optional<std::string>()> fingerprint)
{
    PDFFormDocumentFingerprint made;
    made.m_value = Deferred<std::optional<std::string>>::later(std::move(fingerprint));
    return made;
}

// Depends on the kind alone, so a possibleXFA form qualifies even when it also has fields of its
// own.
bool PDFFormDiagnosticReport::canUseVisualFields() const
{
    return kind == PDFFormDocumentKind::flatTextPDF || kind == PDFFormDocumentKind::scannedPDF ||
           kind == PDFFormDocumentKind::possibleXFA;
}

void to_json(Json& json, const PDFFormDiagnosticReport& report)
{
    json = Json{
        {"kind", report.kind},
        {"pageCount", report.pageCount},
        {"acroFormFieldCount", report.acroFormFieldCount},
        {"firstPageTextLength", report.firstPageTextLength.value()},
        {"isEncrypted", report.isEncrypted},
        {"suggestedAction", report.suggestedAction},
        {"isLocked", report.isLocked},
        {"canWriteFields", report.canWriteFields},
        {"hasXFA", report.hasXFA},
        {"hasEmbeddedFiles", report.hasEmbeddedFiles},
        {"hiddenFieldCount", report.hiddenFieldCount},
        {"readOnlyFieldCount", report.readOnlyFieldCount},
        {"missingAppearanceCount", report.missingAppearanceCount.value()},
        {"richTextFieldCount", report.richTextFieldCount},
        {"duplicateFieldNameCount", report.duplicateFieldNameCount},
        {"invalidFieldRectCount", report.invalidFieldRectCount},
    };
    // The key is left out rather than written as null when there is no fingerprint; from_json
    // turns the missing key back into none.
    if (const auto& fingerprint = report.templateFingerprint.value()) {
        json["templateFingerprint"] = *fingerprint;
    }
}

namespace {

// T is deduced from the fallback, so the counts below name std::int64_t themselves: a bare 0 would
// deduce int.
template <typename T> T valueOr(const Json& json, const char* key, T fallback)
{
    return Decoding::optional<T>(json, key).value_or(fallback);
}

} // namespace

void from_json(const Json& json, PDFFormDiagnosticReport& report)
{
    // The members are assigned one after another, so a throw part of the way leaves the earlier
    // ones already changed; don't use the report after a failure.
    Decoding::object(json, "a diagnostic report");
    report.kind = Decoding::required<PDFFormDocumentKind>(json, "kind");
    report.pageCount = Decoding::required<std::int64_t>(json, "pageCount");
    report.acroFormFieldCount = Decoding::required<std::int64_t>(json, "acroFormFieldCount");
    report.firstPageTextLength = Decoding::required<std::int64_t>(json, "firstPageTextLength");
    report.isEncrypted = Decoding::required<bool>(json, "isEncrypted");
    report.suggestedAction = Decoding::required<std::string>(json, "suggestedAction");
    report.isLocked = valueOr(json, "isLocked", false);
    report.canWriteFields = valueOr(json, "canWriteFields", true);
    report.hasXFA = valueOr(json, "hasXFA", false);
    report.hasEmbeddedFiles = valueOr(json, "hasEmbeddedFiles", false);
    report.hiddenFieldCount = valueOr<std::int64_t>(json, "hiddenFieldCount", 0);
    report.readOnlyFieldCount = valueOr<std::int64_t>(json, "readOnlyFieldCount", 0);
    report.missingAppearanceCount = valueOr<std::int64_t>(json, "missingAppearanceCount", 0);
    report.richTextFieldCount = valueOr<std::int64_t>(json, "richTextFieldCount", 0);
    report.duplicateFieldNameCount = valueOr<std::int64_t>(json, "duplicateFieldNameCount", 0);
    report.invalidFieldRectCount = valueOr<std::int64_t>(json, "invalidFieldRectCount", 0);
    report.templateFingerprint = Decoding::optional<std::string>(json, "templateFingerprint");
}

namespace PDFFormDiagnostics {
namespace {

// Locked, pageless, unreadable and blank documents all give the same empty text, so a caller that
// must tell them apart has to look at the document itself.
std::string firstPageText(const PdfDocument& document)
{
    if (document.isLocked() || document.pageCount() == 0) {
        return {};
    }
    try {
        return PdfTextExtractor::pageText(document, 0);
    } catch (const Error&) {
        // A page the text layer cannot read counts as a page without text.
        return {};
    }
}

// Trimming comes before counting, so a page of nothing but spaces and line breaks has length 0 and
// is not taken for a text page; "  Hi\n" counts as 2.
std::int64_t textLength(std::string_view text)
{
    return static_cast<std::int64_t>(
        Text::graphemeCount(Text::trimmedOfWhiteSpaceAndLineBreaks(text)));
}

std::int64_t missingAppearanceCount(const PdfDocument& document)
{
    std::int64_t count = 0;
    const int pages = document.pageCount();
    for (int pageIndex = 0; pageIndex < pages; ++pageIndex) {
        for (const PdfAnnotation& annotation : PdfAnnotation::readPage(document, pageIndex)) {
            // An appearance state that was not determined counts as missing. This needs readPage
            // without PdfAppearanceCheck::skip, unlike the widget loop in analyze.
            if (annotation.isWidget() && !annotation.hasAppearanceStream.value_or(false)) {
                ++count;
            }
        }
    }
    return count;
}

// Serialising and hashing happen on first read, from the document as it is now.
PDFFormDocumentFingerprint documentFingerprint(const PdfDocument& document)
{
    if (document.isLocked()) {
        return std::nullopt;
    }
    std::function<std::string()> serialized;
    try {
        // Preparing can fail at once, and the document then simply has no fingerprint. The
        // prepared function is moved into the closure below, which holds no reference to the
        // document parameter.
        serialized = document.serializeLater();
    } catch (const Error&) {
        return std::nullopt;
    }
    return PDFFormDocumentFingerprint::deferred(
        [serialized = std::move(serialized)]() -> std::optional<std::string> {
            const std::string bytes = serialized();
            // Without this test an empty result would be hashed too and yield a fingerprint that
            // looks like a real one.
            if (bytes.empty()) {
                return std::nullopt;
            }
            return Hashing::documentFingerprint(bytes);
        });
}

// Names are grouped under canonical equivalence, case-sensitively; empty names never count.
std::int64_t duplicateFieldNameCount(const std::vector<PDFFormField>& fields)
{
    std::map<std::string, std::int64_t> counts;
    for (const PDFFormField& field : fields) {
        if (!field.fieldName.empty()) {
            ++counts[Text::nfc(field.fieldName)];
        }
    }
    // Adds up the fields that share a name, not the names that repeat: A, A, A, B, C, C gives 3 +
    // 2 = 5.
    std::int64_t total = 0;
    for (const auto& [name, count] : counts) {
        if (count >= 2) {
            total += count;
        }
    }
    return total;
}

// Sizes are taken without their sign, so a rectangle of width -50 and height 20 passes, while a
// zero, infinite or NaN size fails.
bool isUsableRect(const Rect& bounds)
{
    const double width = std::fabs(bounds.width);
    const double height = std::fabs(bounds.height);
    return std::isfinite(bounds.x) && std::isfinite(bounds.y) && std::isfinite(width) &&
           std::isfinite(height) && width > 0 && height > 0;
}

// The action is a view, so it must point at text that outlives the call, as the string literals in
// decideKind do; analyze copies it into the report.
struct KindDecision {
    PDFFormDocumentKind kind;
    std::string_view suggestedAction;
};

// The first matching row wins, so the order is part of the result. An encrypted document with XFA
// data is encryptedPDF when it has no fields, but possibleXFA when it has some.
KindDecision decideKind(const PDFFormDiagnosticReport& report, bool hasFields,
                        std::string_view lowerFirstPageText)
{
    using enum PDFFormDocumentKind;
    // A locked document shows no pages until it is unlocked, so its page count of 0 says
    // nothing about the file; it goes on to the encryption rows instead of being called empty.
    if (report.pageCount == 0 && !report.isLocked) {
        return {emptyPDF, "Open another PDF with at least one page."};
    }
    if (report.isEncrypted && !hasFields) {
        return {encryptedPDF, "Unlock or export an unprotected copy before filling."};
    }
    // Stands before the field rows so that a form with both XFA data and ordinary fields is not
    // offered for normal filling.
    if (report.hasXFA) {
        return {possibleXFA, "This PDF contains XFA data. Use the original XFA-capable viewer, or "
                             "review Visual Fields manually."};
    }
    if (hasFields && report.canWriteFields) {
        return {interactiveAcroForm, "Fill detected fields, review suggestions, then export."};
    }
    // The kind stays the same as for a writable form; only the advice differs.
    if (hasFields) {
        return {interactiveAcroForm, "The PDF fields are read-only or protected; open an editable "
                                     "copy before filling."};
    }
    // Reached only without fields, the case in which analyze has read the text at once. Any row
    // that uses the text or its length must stay below the field rows, or it would see an empty
    // text or force the deferred read. The text must already be in lower case.
    if (Text::contains(lowerFirstPageText, "xfa") ||
        Text::contains(lowerFirstPageText, "please wait")) {
        return {possibleXFA,
                "Use Visual Fields or open the original form in an XFA-capable viewer."};
    }
    if (report.firstPageTextLength.value() > 0) {
        return {flatTextPDF, "Use Visual Fields to create fillable overlay fields."};
    }
    return {scannedPDF, "Use Visual Fields to detect labels or add overlay fields."};
}

} // namespace

PDFFormDiagnosticReport analyze(const PdfDocument& document,
                                const std::vector<PDFFormField>& fields)
{
    PDFFormDiagnosticReport report;
    report.pageCount = document.pageCount();
    report.acroFormFieldCount = static_cast<std::int64_t>(fields.size());

    // Values that cost more than the rest of an analysis and that few read are worked out from a
    // copy of the document when first read: the first page's text (a document without fields
    // needs it at once, for its kind) and the appearance streams, each of which must be resolved.
    const bool defers = !document.isLocked() && !document.isModified();
    // Without deferral this is an empty std::function, and calling it would throw; both closures
    // that call it are made only when defers is true.
    const auto copy = defers ? document.copyLater() : std::function<PdfDocument()>();
    std::string text;
    // In the other branch the text stays empty, which does no harm: fields are present then, and
    // decideKind returns before it looks at the text.
    if (fields.empty() || !defers) {
        text = firstPageText(document);
        report.firstPageTextLength = textLength(text);
    } else {
        report.firstPageTextLength =
            Deferred<std::int64_t>::later([copy] { return textLength(firstPageText(copy())); });
    }
    if (defers) {
        report.missingAppearanceCount =
            Deferred<std::int64_t>::later([copy] { return missingAppearanceCount(copy()); });
    } else {
        report.missingAppearanceCount = missingAppearanceCount(document);
    }

    report.isEncrypted = document.isEncrypted();
    report.hasXFA = PdfCatalog::hasXfa(document);
    report.hasEmbeddedFiles = PdfCatalog::hasEmbeddedFilesTree(document);
    report.duplicateFieldNameCount = duplicateFieldNameCount(fields);

    for (const PDFFormField& field : fields) {
        if (!isUsableRect(field.bounds)) {
            ++report.invalidFieldRectCount;
        }
        if (field.isReadOnly) {
            ++report.readOnlyFieldCount;
        }
    }

    report.isLocked = document.isLocked();
    // Set after isLocked, which it reads. A locked document is never writable here, whatever its
    // permissions say.
    report.canWriteFields = !report.isLocked && document.allowsFormFilling();
    report.templateFingerprint = documentFingerprint(document);

    // These two counts come from the widgets on the pages, not from the given field list, so they
    // need not agree with acroFormFieldCount. Skipping the appearance check keeps this pass cheap.
    for (int pageIndex = 0; pageIndex < report.pageCount; ++pageIndex) {
        for (const PdfAnnotation& annotation :
             PdfAnnotation::readPage(document, pageIndex, PdfAppearanceCheck::skip)) {
            if (!annotation.isWidget()) {
                continue;
            }
            if (annotation.isHidden()) {
                ++report.hiddenFieldCount;
            }
            // /RV is the PDF entry for a rich text value. A hidden widget that has one is included
            // in both counts.
            if (annotation.hasEntry(document, "/RV")) {
                ++report.richTextFieldCount;
            }
        }
    }

    // Must follow the assignments above: run earlier, it would judge by defaults such as
    // canWriteFields being true, and a protected form would get the advice meant for an editable
    // one.
    const KindDecision decision = decideKind(report, !fields.empty(), Text::lowercased(text));
    report.kind = decision.kind;
    report.suggestedAction = std::string(decision.suggestedAction);
    return report;
}

} // namespace PDFFormDiagnostics
} // namespace orvane
