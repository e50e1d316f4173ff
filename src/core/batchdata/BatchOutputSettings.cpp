/*
 * Saves and loads the five output switches as a JSON object of booleans. The worker count is left
 * out on both sides.
 */
#include "core/batchdata/BatchOutputSettings.h"

#include "core/common/Decoding.h"

namespace orvane {

void to_json(Json& json, const BatchOutputSettings& settings)
{
    json = Json{
        {"flattenOutput", settings.flattenOutput},
        {"includeIndividualPDFs", settings.includeIndividualPDFs},
        {"includeMergedPDF", settings.includeMergedPDF},
        {"includeReports", settings.includeReports},
        {"includeZipPackage", settings.includeZipPackage},
    };
}

void from_json(const Json& json, BatchOutputSettings& settings)
{
    const Json& object = Decoding::object(json, "BatchOutputSettings");
    // The values are positional and must follow the order of the struct's members. maximumWorkers
    // is not listed, so reading resets it to 0 even if the target held another number.
    settings = BatchOutputSettings{
        Decoding::required<bool>(object, "flattenOutput"),
        Decoding::required<bool>(object, "includeIndividualPDFs"),
        Decoding::required<bool>(object, "includeMergedPDF"),
        Decoding::required<bool>(object, "includeReports"),
        Decoding::required<bool>(object, "includeZipPackage"),
    };
}

} // namespace orvane
