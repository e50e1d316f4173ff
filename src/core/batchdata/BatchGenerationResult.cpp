/*
 * Turns the result of a generation run into its JSON report and back, with the row results
 * converted by their own functions. Reading builds a separate result and hands it over only when
 * every key has been read, so a failed read leaves the caller's result untouched. The date reader
 * also serves the recovery result, so a change to its range or error affects both formats.
 */
#include "core/batchdata/BatchGenerationResult.h"

#include "core/common/Decoding.h"

#include <algorithm>

namespace orvane {

namespace BatchJson {
std::chrono::system_clock::time_point requiredDate(const Json& object, const std::string& key)
{
    const auto text = Decoding::required<std::string>(object, key);
    const auto date = IsoDate::parse(text);
    if (!date) {
        Decoding::fail(Decoding::Failure::dataCorrupted,
                       "Expected date string to be ISO8601-formatted.");
    }
    // The system clock's nanoseconds reach only the years 1678 to 2262: a date outside is clamped
    // to the nearest end, as the profiles' dates are, instead of overflowing.
    using Clock = std::chrono::system_clock;
    // The earliest nanosecond value lies at -9223372036.85 seconds. Flooring gives -9223372037,
    // which is already outside the range, so one second is added to reach the first whole second
    // that fits. The latest value, 9223372036.85, floors to 9223372036 and needs no correction.
    const auto earliest = std::chrono::floor<std::chrono::seconds>(Clock::time_point::min()) +
                          std::chrono::seconds(1);
    const auto latest = std::chrono::floor<std::chrono::seconds>(Clock::time_point::max());
    // Clamping must come before the conversion, because scaling to nanoseconds is the step that
    // would overflow. A date in the year 3000 becomes 2262-04-11T23:47:16Z.
    return Clock::time_point(
        std::clamp(*date, IsoDate::TimePoint(earliest), IsoDate::TimePoint(latest)));
}
} // namespace BatchJson

void to_json(Json& json, const BatchGenerationResult& result)
{
    json = Json{
        {"generatedAt", IsoDate::format(result.generatedAt)},
        {"sourceName", result.sourceName},
        {"totalRows", result.totalRows},
        {"generatedRows", result.generatedRows},
        {"failedRows", result.failedRows},
        {"semanticFieldCount", result.semanticFieldCount},
        {"amountFieldCount", result.amountFieldCount},
        {"boxFieldCount", result.boxFieldCount},
        {"lineItemFieldCount", result.lineItemFieldCount},
        {"checkboxGroupFieldCount", result.checkboxGroupFieldCount},
        {"outputDirectory", result.outputDirectory},
        {"rows", result.rows},
    };
    // A missing name leaves its key out instead of writing null; the reader accepts that as an
    // empty optional.
    if (result.mergedPDFName) {
        json["mergedPDFName"] = *result.mergedPDFName;
    }
    if (result.zipPackageName) {
        json["zipPackageName"] = *result.zipPackageName;
    }
}

void from_json(const Json& json, BatchGenerationResult& result)
{
    const Json& object = Decoding::object(json, "BatchGenerationResult");
    BatchGenerationResult decoded;
    decoded.generatedAt = BatchJson::requiredDate(object, "generatedAt");
    decoded.sourceName = Decoding::required<std::string>(object, "sourceName");
    // The counts are taken as stored and are not compared with each other or with the number of
    // rows.
    decoded.totalRows = Decoding::required<std::int64_t>(object, "totalRows");
    decoded.generatedRows = Decoding::required<std::int64_t>(object, "generatedRows");
    decoded.failedRows = Decoding::required<std::int64_t>(object, "failedRows");
    decoded.semanticFieldCount = Decoding::required<std::int64_t>(object, "semanticFieldCount");
    decoded.amountFieldCount = Decoding::required<std::int64_t>(object, "amountFieldCount");
    decoded.boxFieldCount = Decoding::required<std::int64_t>(object, "boxFieldCount");
    decoded.lineItemFieldCount = Decoding::required<std::int64_t>(object, "lineItemFieldCount");
    decoded.checkboxGroupFieldCount =
        Decoding::required<std::int64_t>(object, "checkboxGroupFieldCount");
    decoded.outputDirectory = Decoding::required<std::string>(object, "outputDirectory");
    decoded.mergedPDFName = Decoding::optional<std::string>(object, "mergedPDFName");
    decoded.zipPackageName = Decoding::optional<std::string>(object, "zipPackageName");
    decoded.rows = Decoding::required<std::vector<BatchRowResult>>(object, "rows");
    result = std::move(decoded);
}

} // namespace orvane
