#include "core/documentservices/PDFDocumentMetadataManager.h"

#include "core/common/FileNames.h"
#include "core/common/Text.h"
#include "core/documents/VerifiedFileWriter.h"
#include "core/documentservices/PDFIncrementalAttachmentWriter.h"
#include "core/pdf/PdfCatalog.h"
#include "core/pdf/PdfDocumentInfo.h"
#include "core/pdf/PdfEmbeddedFile.h"
#include "core/pdf/PdfWidget.h"

#include <algorithm>
#include <map>

namespace orvane {

namespace {

using Case = PDFDocumentMetadataErrorCase;

// /Keywords is one text holding a list: the keywords joined with ", ". A keyword that a plain
// join would not give back (one holding a comma or a quote, with outer white space, or empty)
// is written in double quotes with its quotes doubled, so every list reads back as it was.
bool needsQuotes(std::string_view keyword)
{
    return keyword.empty() || keyword.find_first_of(",\"") != std::string_view::npos ||
           Text::trimmedOfWhiteSpaceAndLineBreaks(keyword).size() != keyword.size();
}

std::string joinedKeywords(const std::vector<std::string>& keywords)
{
    std::string text;
    for (const std::string& keyword : keywords) {
        if (!text.empty()) {
            text += ", ";
        }
        if (!needsQuotes(keyword)) {
            text += keyword;
            continue;
        }
        text += '"';
        for (const char c : keyword) {
            text += c;
            if (c == '"') {
                text += '"';
            }
        }
        text += '"';
    }
    return text;
}

// The inverse of joinedKeywords; other programs' lists ("tax,2026") read as their comma-separated
// parts. Only the one blank of the ", " separator goes; empty unquoted parts are dropped.
std::vector<std::string> splitKeywords(std::string_view text)
{
    std::vector<std::string> keywords;
    std::size_t i = 0;
    while (i <= text.size()) {
        if (i > 0 && i < text.size() && text[i] == ' ') {
            ++i;
        }
        std::string keyword;
        bool quoted = false;
        if (i < text.size() && text[i] == '"') {
            std::size_t j = i + 1;
            for (; j < text.size(); ++j) {
                if (text[j] != '"') {
                    keyword += text[j];
                } else if (j + 1 < text.size() && text[j + 1] == '"') {
                    keyword += '"';
                    ++j;
                } else {
                    break;
                }
            }
            // A closed quote counts only when the part ends there; otherwise the part is plain.
            if (j < text.size() && (j + 1 == text.size() || text[j + 1] == ',')) {
                quoted = true;
                i = j + 1;
            } else {
                keyword.clear();
            }
        }
        if (!quoted) {
            const std::size_t comma = text.find(',', i);
            const std::size_t end = comma == std::string_view::npos ? text.size() : comma;
            keyword = std::string(text.substr(i, end - i));
            i = end;
        }
        if (quoted || !keyword.empty()) {
            keywords.push_back(std::move(keyword));
        }
        ++i; // past the comma, or past the end
    }
    return keywords;
}

void putOptional(Json& json, const char* key, const std::optional<std::string>& value)
{
    if (value) {
        json[key] = *value;
    }
}

// Attachments in tree order; a pair that cannot be decoded is skipped and a key that is not
// text is named by its position among the readable ones. One too large to decode is listed
// without data, kept by reference to its /Filespec.
std::vector<PDFAttachmentEntry>
embeddedFileEntries(const PdfDocument& document,
                    std::map<std::string, std::uint64_t>* tooLarge = nullptr)
{
    std::vector<PDFAttachmentEntry> entries;
    std::vector<PdfEmbeddedFile> files;
    try {
        files = PdfEmbeddedFile::readAll(document);
    } catch (const Error&) {
        return entries;
    }
    for (auto& file : files) {
        const bool kept = file.isOverLimit && file.filespecReference;
        if (!file.data && !kept) {
            continue;
        }
        std::string name =
            file.name ? *file.name : "attachment-" + std::to_string(entries.size() + 1);
        if (kept) {
            if (tooLarge != nullptr) {
                (*tooLarge)[name] = file.byteCount.value_or(0);
            }
            entries.push_back({std::move(name), {}, file.filespecReference});
        } else {
            entries.push_back({std::move(name), std::move(*file.data)});
        }
    }
    return entries;
}

std::vector<std::string> sortedNames(const std::vector<PDFAttachmentEntry>& entries)
{
    std::vector<std::string> names;
    for (const auto& entry : entries) {
        names.push_back(entry.name);
    }
    // UTF-8 byte order is code point order.
    std::sort(names.begin(), names.end());
    return names;
}

bool isLineBreakOrControl(std::u32string_view grapheme)
{
    if (grapheme.empty()) {
        return false;
    }
    const char32_t first = grapheme.front();
    if ((first >= 0x0A && first <= 0x0D) || first == 0x85 || first == 0x2028 || first == 0x2029) {
        return true;
    }
    return std::any_of(grapheme.begin(), grapheme.end(), [](char32_t c) { return c < 0x20; });
}

std::string validatedAttachmentName(const std::string& name)
{
    const std::string safe = PDFDocumentMetadataManager::safeAttachmentName(name);
    const std::vector<std::string> parts = Text::split(Text::replaceAll(name, "\\", "/"), '/');
    std::optional<std::string> last;
    for (const auto& part : parts) {
        if (!part.empty()) {
            last = part;
        }
    }
    if (safe.empty() || safe == "." || safe == ".." || !last || *last != safe) {
        throw PDFDocumentMetadataError(Case::invalidAttachmentName);
    }
    return safe;
}

std::string numberedName(const std::string& base, int number)
{
    const std::filesystem::path path(base);
    const std::string extension = path.extension().string();
    const std::string stem =
        extension.empty() ? base : base.substr(0, base.size() - extension.size());
    return stem + "-" + std::to_string(number) + extension;
}

template <typename Taken> std::string freeName(const std::string& base, Taken isTaken)
{
    if (!isTaken(base)) {
        return base;
    }
    for (int number = 2;; ++number) {
        std::string candidate = numberedName(base, number);
        if (!isTaken(candidate)) {
            return candidate;
        }
    }
}

bool hasSignature(const PdfDocument& document)
{
    for (const auto& key : PdfCatalog::permissionKeys(document)) {
        if (key == "DocMDP" || key == "UR" || key == "UR3") {
            return true;
        }
    }
    std::vector<PdfWidget> widgets;
    try {
        widgets = PdfWidget::readAll(document);
    } catch (const Error&) {
        // A document whose widgets cannot be read is not rewritten on the assumption it is
        // unsigned.
        return true;
    }
    return std::any_of(widgets.begin(), widgets.end(), [](const PdfWidget& widget) {
        if (widget.fieldType != PdfFieldType::signature || widget.value.isNone()) {
            return false;
        }
        // A signature's value is a dictionary; only an empty text counts as unsigned.
        const auto text = widget.value.asString();
        return !text || !text->empty();
    });
}

PDFAttachmentMutationResult rewriteAttachments(const std::string& operation,
                                               const std::vector<PDFAttachmentEntry>& before,
                                               const std::vector<PDFAttachmentEntry>& after,
                                               const PdfDocument& document,
                                               const std::string& fileBytes)
{
    if (document.isEncrypted()) {
        throw PDFDocumentMetadataError(Case::encryptedDocument);
    }
    if (hasSignature(document)) {
        throw PDFDocumentMetadataError(Case::signedDocument);
    }
    std::size_t total = 0;
    // Attachments kept by reference are not rewritten.
    for (const auto& entry : after) {
        total += entry.data.size();
    }
    if (total > PDFDocumentMetadataManager::maxTotalAttachmentBytes) {
        throw PDFDocumentMetadataError(Case::attachmentTooLarge);
    }
    const PDFIncrementalAttachmentWriter writer(fileBytes);
    std::string output = writer.rewrite(after);

    // The library must read the update as written: with recovery off, and with every catalog
    // entry of the input still there.
    const auto keysAfter = PdfDocumentInfo::catalogKeysWithoutRecovery(output);
    auto keysBefore = PdfDocumentInfo::catalogKeysWithoutRecovery(fileBytes);
    if (!keysBefore) {
        // An input that only opens with repair still has its catalog checked against the
        // library's reading of it.
        keysBefore = std::vector<std::string>();
        if (auto root = PdfCatalog::value(document, {}); root.type == PdfValue::Type::dictionary) {
            keysBefore = root.keys;
        }
    }
    const auto outputCouldNotBeReopened = [] {
        return PDFDocumentMetadataError(Case::unsupportedPDFStructure,
                                        "the output could not be reopened");
    };
    if (!keysAfter) {
        throw outputCouldNotBeReopened();
    }
    for (const auto& key : *keysBefore) {
        if (!std::binary_search(keysAfter->begin(), keysAfter->end(), key)) {
            throw outputCouldNotBeReopened();
        }
    }
    std::optional<PdfDocument> reopened;
    try {
        reopened.emplace(PdfDocument::fromBytes(output));
    } catch (const Error&) {
        throw outputCouldNotBeReopened();
    }
    if (reopened->pageCount() != document.pageCount()) {
        throw outputCouldNotBeReopened();
    }
    auto namesAfter = sortedNames(embeddedFileEntries(*reopened));
    if (namesAfter != sortedNames(after)) {
        throw PDFDocumentMetadataError(Case::attachmentCouldNotBeRead,
                                       "attachment name verification failed");
    }
    PDFAttachmentMutationReport report{operation, sortedNames(before), std::move(namesAfter),
                                       static_cast<std::int64_t>(output.size())};
    return {std::move(*reopened), std::move(output), std::move(report)};
}

std::optional<std::string> infoText(const std::map<std::string, std::string>& info,
                                    const std::string& key)
{
    const auto found = info.find(key);
    if (found == info.end()) {
        return std::nullopt;
    }
    return found->second;
}

} // namespace

void to_json(Json& json, const PDFDocumentMetadata& metadata)
{
    json = Json::object();
    putOptional(json, "title", metadata.title);
    putOptional(json, "author", metadata.author);
    putOptional(json, "subject", metadata.subject);
    json["keywords"] = metadata.keywords;
    putOptional(json, "creator", metadata.creator);
    putOptional(json, "producer", metadata.producer);
}

void to_json(Json& json, const PDFEmbeddedFileSummary& summary)
{
    json = Json{
        {"name", summary.name}, {"byteCount", summary.byteCount}, {"canExport", summary.canExport}};
}

void to_json(Json& json, const PDFAttachmentMutationReport& report)
{
    json = Json{{"operation", report.operation},
                {"attachmentNamesBefore", report.attachmentNamesBefore},
                {"attachmentNamesAfter", report.attachmentNamesAfter},
                {"outputByteCount", report.outputByteCount}};
}

namespace PDFDocumentMetadataManager {

PDFDocumentMetadata read(const PdfDocument& document)
{
    const auto info = PdfCatalog::infoStrings(document);
    PDFDocumentMetadata metadata;
    metadata.title = infoText(info, "Title");
    metadata.author = infoText(info, "Author");
    metadata.subject = infoText(info, "Subject");
    metadata.creator = infoText(info, "Creator");
    metadata.producer = infoText(info, "Producer");
    if (auto keywords = infoText(info, "Keywords")) {
        metadata.keywords = splitKeywords(*keywords);
    }
    return metadata;
}

std::optional<PdfDocument> applying(const PDFDocumentMetadata& metadata,
                                    const PdfDocument& document)
{
    auto entry = [](const std::optional<std::string>& text) -> std::optional<std::string> {
        if (text && !text->empty()) {
            return text;
        }
        return std::nullopt;
    };
    std::map<std::string, std::optional<std::string>> entries{
        {"Title", entry(metadata.title)},       {"Author", entry(metadata.author)},
        {"Subject", entry(metadata.subject)},   {"Creator", entry(metadata.creator)},
        {"Producer", entry(metadata.producer)},
    };
    entries["Keywords"] = metadata.keywords.empty()
                              ? std::nullopt
                              : std::optional<std::string>(joinedKeywords(metadata.keywords));
    try {
        return PdfDocument::fromBytes(PdfDocumentInfo::withEntries(document, entries));
    } catch (const Error&) {
        return std::nullopt;
    }
}

std::vector<PDFEmbeddedFileSummary> embeddedFiles(const PdfDocument& document)
{
    std::vector<PDFEmbeddedFileSummary> summaries;
    std::map<std::string, std::uint64_t> tooLarge;
    for (const auto& entry : embeddedFileEntries(document, &tooLarge)) {
        if (entry.keptFilespec) {
            summaries.push_back(
                {entry.name, static_cast<std::int64_t>(tooLarge[entry.name]), false});
        } else {
            summaries.push_back({entry.name, static_cast<std::int64_t>(entry.data.size()), true});
        }
    }
    return summaries;
}

std::string safeAttachmentName(const std::string& name)
{
    const std::string slashesReplaced =
        Text::replaceAll(Text::replaceAll(name, "/", "_"), "\\", "_");
    std::string kept;
    for (const auto& grapheme : Text::graphemes(slashesReplaced)) {
        if (!isLineBreakOrControl(Text::scalars(grapheme))) {
            kept += grapheme;
        }
    }
    std::string result = Text::trimmedOfWhiteSpaceAndLineBreaks(kept);
    if (result.empty() || result == "." || result == "..") {
        return "attachment";
    }
    // Cut at a character boundary to the length of the names the program makes; a short extension
    // is kept.
    constexpr std::size_t maximumBytes = FileNames::maximumBytes;
    if (result.size() > maximumBytes) {
        const std::string extension = std::filesystem::path(result).extension().string();
        const std::size_t tail = extension.size() <= 16 ? extension.size() : 0;
        result =
            Text::trimmedOfWhiteSpaceAndLineBreaks(FileNames::prefixOfAtMostBytes(
                std::string_view(result).substr(0, result.size() - tail), maximumBytes - tail)) +
            result.substr(result.size() - tail);
    }
    return result;
}

std::vector<std::string> plannedAttachmentExportNames(const PdfDocument& document,
                                                      std::set<std::string> namesInUse)
{
    std::vector<std::string> planned;
    for (const auto& entry : embeddedFileEntries(document)) {
        std::string chosen = freeName(safeAttachmentName(entry.name), [&](const std::string& n) {
            return namesInUse.count(n) > 0;
        });
        namesInUse.insert(chosen);
        planned.push_back(std::move(chosen));
    }
    return planned;
}

std::vector<std::filesystem::path> exportEmbeddedFiles(const PdfDocument& document,
                                                       const std::filesystem::path& folder)
{
    const auto entries = embeddedFileEntries(document);
    std::vector<std::filesystem::path> written;
    if (entries.empty()) {
        return written;
    }
    for (const auto& entry : entries) {
        if (entry.keptFilespec) {
            throw PDFDocumentMetadataError(Case::attachmentCouldNotBeRead,
                                           entry.name +
                                               " (larger than the 200 MB that can be read)");
        }
    }
    std::error_code failure;
    std::filesystem::create_directories(folder, failure);
    if (failure) {
        throw Error("OrvaneDesk.FileIO", failure.value(),
                    "The folder " + folder.string() + " could not be created.");
    }
    std::set<std::string> used;
    for (const auto& entry : entries) {
        std::string chosen = freeName(safeAttachmentName(entry.name), [&](const std::string& n) {
            std::error_code ignored;
            return used.count(n) > 0 || std::filesystem::exists(folder / n, ignored);
        });
        used.insert(chosen);
        const auto target = folder / chosen;
        const std::size_t expected = entry.data.size();
        VerifiedFileWriter::writeAtomically(entry.data, target, [&](std::string_view bytes) {
            if (bytes.size() != expected) {
                throw PDFDocumentMetadataError(Case::attachmentCouldNotBeRead, entry.name);
            }
        });
        written.push_back(target);
    }
    return written;
}

PDFAttachmentMutationResult addingAttachment(const std::string& name, const std::string& data,
                                             const PdfDocument& document,
                                             const std::string& fileBytes)
{
    const std::string accepted = validatedAttachmentName(name);
    if (data.size() > maxAttachmentBytes) {
        throw PDFDocumentMetadataError(Case::attachmentTooLarge);
    }
    const auto before = embeddedFileEntries(document);
    for (const auto& entry : before) {
        if (entry.name == accepted) {
            throw PDFDocumentMetadataError(Case::duplicateAttachment, accepted);
        }
    }
    auto after = before;
    after.push_back({accepted, data});
    return rewriteAttachments("add", before, after, document, fileBytes);
}

PDFAttachmentMutationResult removingAttachment(const std::string& name, const PdfDocument& document,
                                               const std::string& fileBytes)
{
    const std::string accepted = validatedAttachmentName(name);
    const auto before = embeddedFileEntries(document);
    std::vector<PDFAttachmentEntry> after;
    for (const auto& entry : before) {
        if (entry.name != accepted) {
            after.push_back(entry);
        }
    }
    if (after.size() == before.size()) {
        throw PDFDocumentMetadataError(Case::attachmentNotFound, accepted);
    }
    return rewriteAttachments("delete", before, after, document, fileBytes);
}

} // namespace PDFDocumentMetadataManager
} // namespace orvane
