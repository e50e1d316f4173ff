#include "app/workspace/FieldDataImportFlow.h"

#include <fstream>
#include <sstream>

#include "app/common/InterfaceLocalization.h"
#include "app/common/QtConversions.h"
#include "core/common/Error.h"
#include "core/exchange/PDFFieldDataExchangeError.h"
#include "core/workspace/FormWorkspaceStore.h"

namespace orvane::app {

namespace {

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

std::string readWholeFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    if (in) {
        bytes << in.rdbuf();
    }
    if (!in || in.bad()) {
        throw Error("OrvaneAIForms.FieldDataImport", 1,
                    "The file \u201c" + file.filename().string() +
                        "\u201d couldn\u2019t be opened because it could not be read.");
    }
    return std::move(bytes).str();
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
    if (formatName == QLatin1String("CSV") || formatName == QLatin1String("JSON")) {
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

template <typename Inspect> void FieldDataImportFlow::inspect(Inspect inspectBytes)
{
    try {
        auto result = inspectBytes();
        m_pending = std::move(result);
    } catch (const Error& error) {
        m_pending.reset();
        emit errorRaised(interfaceLocalized(toQString(error.what())));
        return;
    }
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
    inspect([&] {
        const std::string extension = lowerExtension(file);
        if (extension != "csv" && extension != "json") {
            throw PDFFieldDataExchangeErrors::unsupportedFormat();
        }
        return m_store.inspectFieldDataImport(readWholeFile(file),
                                              extension == "csv" ? PDFFieldExchangeFormat::csv
                                                                 : PDFFieldExchangeFormat::json);
    });
}

void FieldDataImportFlow::inspectFieldExchangeFile(const std::filesystem::path& file)
{
    inspect([&] {
        const std::string extension = lowerExtension(file);
        if (extension != "fdf" && extension != "xfdf") {
            throw PDFFieldDataExchangeErrors::unsupportedFormat();
        }
        // No template check on this path.
        return m_store.inspectFieldExchange(readWholeFile(file),
                                            extension == "fdf" ? PDFFieldExchangeFormat::fdf
                                                               : PDFFieldExchangeFormat::xfdf,
                                            std::nullopt, std::nullopt);
    });
}

void FieldDataImportFlow::applyMatchedFields()
{
    if (!m_pending) {
        return;
    }
    const PDFFieldExchangeResult result = std::move(*m_pending);
    m_pending.reset();
    if (m_store.applyFieldExchangeResult(result) == 0) {
        emit errorRaised(
            interfaceLocalized(QStringLiteral("No editable field values were applied.")));
    }
}

void FieldDataImportFlow::dismissReview()
{
    m_pending.reset();
}

} // namespace orvane::app
