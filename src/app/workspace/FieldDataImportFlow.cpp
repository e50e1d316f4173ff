/*
 * Imports field values from a file into the open form in two steps: inspect, then apply. A file
 * picked in a panel, or handed straight to an inspect method, is checked by extension and then
 * read and compared with the form's fields on a worker. finish brings the outcome back, keeps it
 * as the pending result and announces it with reviewShown. The store is changed only by
 * applyMatchedFields, which uses up that pending result. A running token ties an outcome to the
 * latest request, so replaced or dismissed inspections end silently.
 */
#include "app/workspace/FieldDataImportFlow.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <new>

#include "app/common/BackgroundWork.h"
#include "app/common/InterfaceLocalization.h"
#include "app/common/QtConversions.h"
#include "core/common/Error.h"
#include "core/exchange/PDFFieldDataExchange.h"
#include "core/exchange/PDFFieldDataExchangeError.h"
#include "core/workspace/FormWorkspaceStore.h"

namespace orvane::app {

namespace {

// Returns the last extension without its dot, with A to Z lowered independently of the locale:
// "Data.CSV" gives "csv", while a name without an extension gives an empty string.
std::string lowerExtension(const std::filesystem::path& file)
{
    std::string extension = file.extension().string();
    if (!extension.empty()) {
        extension.erase(0, 1);
    }
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return extension;
}

constexpr std::string_view importDomain = "OrvaneAIForms.FieldDataImport";

// Every reader refuses a file past 50 MB by its size alone, so no more than one byte past that is
// read: a huge file is refused without filling memory.
constexpr std::size_t mostBytesRead = 52'428'800 + 1;

std::string readFileStart(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string bytes;
    std::array<char, 65'536> buffer{};
    // The loop ends at the end of the file or at the limit. A file over the limit fills the
    // 65,536-byte buffer 800 times, which is 52,428,800 bytes, and the last round then asks for
    // the single byte left.
    while (in && bytes.size() < mostBytesRead) {
        in.read(buffer.data(), static_cast<std::streamsize>(
                                   std::min(buffer.size(), mostBytesRead - bytes.size())));
        // The last read usually comes up short and sets the fail bit, yet its bytes count, so
        // gcount decides how much to append.
        bytes.append(buffer.data(), static_cast<std::size_t>(in.gcount()));
    }
    // fail() would be wrong here because a normal end of file sets it too. An empty file passes
    // and returns an empty string.
    if (!in.is_open() || in.bad()) {
        throw Error(std::string(importDomain), 1,
                    "The file \u201c" + file.filename().string() +
                        "\u201d couldn\u2019t be opened because it could not be read.");
    }
    return bytes;
}

// The reading and comparing, on a worker over copies: running out of memory is an error like any
// other, with a sentence of its own.
PDFFieldExchangeResult inspectFile(const std::filesystem::path& file, PDFFieldExchangeFormat format,
                                   const std::vector<PDFFormField>& fields,
                                   const std::optional<std::string>& formID)
{
    try {
        const std::string data = readFileStart(file);
        if (format == PDFFieldExchangeFormat::fdf || format == PDFFieldExchangeFormat::xfdf) {
            // No template check on this path.
            return PDFFieldDataExchange::importData(data, format, fields, std::nullopt,
                                                    std::nullopt);
        }
        // Only CSV and JSON are handed the form's ID.
        return PDFFieldDataExchange::importFieldData(data, format, fields, formID);
    } catch (const std::bad_alloc&) {
        // The file's bytes were released on leaving the try block, which frees memory for building
        // this message. Other exceptions pass through unchanged.
        throw Error(std::string(importDomain), 2,
                    "The file \u201c" + file.filename().string() +
                        "\u201d needs more memory than is available, so it was not imported.");
    }
}

QString counted(std::size_t count)
{
    return QString::number(count);
}

} // namespace

FieldDataImportFlow::FieldDataImportFlow(FormWorkspaceStore& store, WindowPanels& panel,
                                         QObject* parent)
    : QObject(parent), m_store(store), m_panel(panel)
{
}

QString FieldDataImportFlow::fieldExchangeReviewMessage() const
{
    return m_pending ? reviewMessage(*m_pending) : QString();
}

// The order of the checks matters: a result that is not safe to apply is explained first, so the
// later branches describe only results that can be applied. For example, CSV with 12 matched and 3
// unknown names reads "12 field values match this PDF. …" and ends with " 3 unmatched fields will
// be skipped."
QString FieldDataImportFlow::reviewMessage(const PDFFieldExchangeResult& result)
{
    const QString formatName = toQString(PDFFieldExchangeFormats::displayName(result.format));
    if (!result.isSafeToApply()) {
        // "0 field names not found" would blame names when the fault is elsewhere.
        if (result.unknownFieldNames.empty()) {
            return interfaceLocalized(toQString(result.firstErrorMessage().value_or("")));
        }
        return InterfaceLocalization::format(
            QStringLiteral(
                "%@ contains %@ field names not found in this PDF. Nothing was changed."),
            {formatName, counted(result.unknownFieldNames.size())});
    }
    const QString matched = counted(result.matchedFieldNames.size());
    // Chosen by the display name, so renaming either format there would send its results to the
    // messages below, which don't mention that only blank fields are filled.
    if (formatName == QLatin1String("CSV") || formatName == QLatin1String("JSON")) {
        // Stays empty when nothing is skipped. Otherwise it begins with a space, because it is
        // joined directly to the sentence before it.
        QString suffix;
        if (!result.unknownFieldNames.empty()) {
            suffix = InterfaceLocalization::format(
                QStringLiteral(" %@ unmatched fields will be skipped."),
                {counted(result.unknownFieldNames.size())});
        }
        return InterfaceLocalization::format(
            QStringLiteral("%@ field values match this PDF. Only blank fields will be filled; "
                           "existing values stay unchanged.%@"),
            {matched, suffix});
    }
    if (!result.missingFieldNames.empty()) {
        return InterfaceLocalization::format(
            QStringLiteral("%@ field values match this PDF. %@ PDF fields are absent from the "
                           "import and will remain unchanged."),
            {matched, counted(result.missingFieldNames.size())});
    }
    return InterfaceLocalization::format(
        QStringLiteral("%@ field values match this PDF. Review before applying; the PDF has not "
                       "been changed yet."),
        {matched});
}

// Starts a new inspection in place of an earlier one. The old pending result goes first, so it
// cannot be applied while the new file is being read.
void FieldDataImportFlow::inspectInBackground(const std::filesystem::path& file,
                                              PDFFieldExchangeFormat format)
{
    m_pending.reset();
    if (m_store.fields().empty()) {
        // Also disowns an inspection still running, whose token no longer matches when it
        // finishes.
        m_running = 0;
        emit errorRaised(interfaceLocalized(
            toQString(orvane::sentence(FormWorkspaceStoreError::noFieldsForImport))));
        return;
    }
    const std::uint64_t token = ++m_lastToken;
    // Set before the work starts, so that finish can recognise its outcome. If request 4 is
    // followed by request 5 before it ends, outcome 4 is dropped and 5 is kept.
    m_running = token;
    // The worker reads its own copies; the result is kept only for the document it was read for.
    const std::optional<std::filesystem::path> document = m_store.sourceURL();
    BackgroundWork::run(
        this,
        [file, format, fields = m_store.fields(), formID = m_store.formID()] {
            return inspectFile(file, format, fields, formID);
        },
        [this, token, document](BackgroundWork::Result<PDFFieldExchangeResult> outcome) {
            finish(token, document, std::move(outcome.value), outcome.error);
        });
}

// Takes in the worker's outcome. Outdated ones are dropped without a signal, errors included,
// since they concern a request that was replaced or dismissed.
void FieldDataImportFlow::finish(std::uint64_t token,
                                 const std::optional<std::filesystem::path>& document,
                                 std::optional<PDFFieldExchangeResult> result,
                                 const std::optional<Error>& error)
{
    if (token != m_running) {
        return;
    }
    // Cleared before the document check, so an outcome dropped there doesn't leave the flow marked
    // as busy.
    m_running = 0;
    // Another form opened meanwhile: the result compared the file with a form no longer open.
    if (document != m_store.sourceURL()) {
        return;
    }
    if (error || !result) {
        const std::string message = error ? std::string(error->what()) : std::string();
        emit errorRaised(interfaceLocalized(toQString(message)));
        return;
    }
    // Stored before the signal, so a receiver can ask for fieldExchangeReviewMessage straight
    // away.
    m_pending = std::move(result);
    emit reviewShown();
}

void FieldDataImportFlow::importFieldDataFile()
{
    m_panel.chooseToOpen(m_panelParent,
                         {interfaceLocalized(QStringLiteral(
                              "Choose a field-data CSV or JSON exported from this app")),
                          // Both formats in the first filter, so neither hides the other.
                          {QStringLiteral("CSV, JSON (*.csv *.json)"),
                           QStringLiteral("CSV (*.csv)"), QStringLiteral("JSON (*.json)")},
                          false,
                          QStringLiteral("field-data-open-panel")},
                         [self = QPointer(this)](std::optional<std::filesystem::path> file) {
                             // The flow may be destroyed while the panel is open, in which case
                             // the guarded pointer is null. Without a chosen file, an earlier
                             // pending result stays as it was.
                             if (self && file) {
                                 self->inspectFieldDataFile(*file);
                             }
                         });
}

void FieldDataImportFlow::importFieldExchange()
{
    m_panel.chooseToOpen(
        m_panelParent,
        {interfaceLocalized(QStringLiteral("Choose an FDF or XFDF field data file")),
         {QStringLiteral("FDF, XFDF (*.fdf *.xfdf *.xml)"), QStringLiteral("FDF (*.fdf)"),
          QStringLiteral("XFDF (*.xfdf *.xml)")},
         false,
         QStringLiteral("field-exchange-open-panel")},
        [self = QPointer(this)](std::optional<std::filesystem::path> file) {
            if (self && file) {
                self->inspectFieldExchangeFile(*file);
            }
        });
}

void FieldDataImportFlow::inspectFieldDataFile(const std::filesystem::path& file)
{
    const std::string extension = lowerExtension(file);
    if (extension != "csv" && extension != "json") {
        // A refused file still counts as a new request: the earlier result and a running
        // inspection are both given up, so no review of another file can follow this error.
        m_pending.reset();
        m_running = 0;
        emit errorRaised(
            interfaceLocalized(toQString(PDFFieldDataExchangeErrors::unsupportedFormat().what())));
        return;
    }
    // Only the two accepted extensions get this far, so whatever is not "csv" is "json".
    inspectInBackground(file, extension == "csv" ? PDFFieldExchangeFormat::csv
                                                 : PDFFieldExchangeFormat::json);
}

void FieldDataImportFlow::inspectFieldExchangeFile(const std::filesystem::path& file)
{
    const std::string extension = lowerExtension(file);
    if (extension != "fdf" && extension != "xfdf") {
        m_pending.reset();
        m_running = 0;
        emit errorRaised(
            interfaceLocalized(toQString(PDFFieldDataExchangeErrors::unsupportedFormat().what())));
        return;
    }
    inspectInBackground(file, extension == "fdf" ? PDFFieldExchangeFormat::fdf
                                                 : PDFFieldExchangeFormat::xfdf);
}

// Applies the reviewed result once. Without a pending result, such as on a second call, it does
// nothing.
void FieldDataImportFlow::applyMatchedFields()
{
    if (!m_pending) {
        return;
    }
    const PDFFieldExchangeResult result = std::move(*m_pending);
    // Moving the value out leaves the optional engaged, so it needs an explicit reset. Doing this
    // before the store is called means that code reacting to the store's change finds nothing left
    // to apply.
    m_pending.reset();
    if (m_store.applyFieldExchangeResult(result) == 0) {
        emit errorRaised(
            interfaceLocalized(QStringLiteral("No editable field values were applied.")));
    }
}

// Covers both stages: a result waiting for review is discarded, and an inspection still running is
// disowned, so its review won't appear later. The worker itself is not stopped.
void FieldDataImportFlow::dismissReview()
{
    m_pending.reset();
    m_running = 0;
}

} // namespace orvane::app
