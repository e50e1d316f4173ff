/*
 * Decodes the curated catalogue from JSON in three nested levels: the catalogue reads its
 * templates, and each template its field mappings. requiredArray ties the levels together, as its
 * get call leads to the from_json of the element type. Each from_json fills a local result and
 * moves it into the caller's object as its last step, so an exception on the way leaves that
 * object as it was. The small helpers above them fix the type read for a key and whether it may be
 * absent.
 */
#include "core/semantics/CuratedFormSemanticsCatalog.h"

#include "core/common/Decoding.h"

#include <cstdint>

namespace orvane {

namespace {

using Decoding::optional;
using Decoding::required;

std::string requiredString(const Json& object, const std::string& key)
{
    return required<std::string>(object, key);
}

std::optional<std::string> optionalString(const Json& object, const std::string& key)
{
    return optional<std::string>(object, key);
}

std::int64_t requiredInteger(const Json& object, const std::string& key)
{
    return required<std::int64_t>(object, key);
}

std::optional<std::int64_t> optionalInteger(const Json& object, const std::string& key)
{
    return optional<std::int64_t>(object, key);
}

double requiredNumber(const Json& object, const std::string& key)
{
    return required<double>(object, key);
}

std::optional<double> optionalNumber(const Json& object, const std::string& key)
{
    return optional<double>(object, key);
}

// Keeps the elements in file order. One element that fails to decode ends the whole read, since
// its exception is not caught here; an empty array gives an empty vector.
template <typename T> std::vector<T> requiredArray(const Json& object, const std::string& key)
{
    // Read in place: the whole catalogue's templates would otherwise be copied once more.
    const Json& array = Decoding::requiredValue(object, key);
    // Tested explicitly because the loop below would also run over an object's values and take
    // them for list elements.
    if (!array.is_array()) {
        Decoding::fail(Decoding::Failure::typeMismatch,
                       "The value for key \"" + key + "\" has the wrong type.");
    }
    std::vector<T> result;
    result.reserve(array.size());
    for (const auto& element : array) {
        result.push_back(element.template get<T>());
    }
    return result;
}

} // namespace

void from_json(const Json& json, CuratedFormSemanticMapping& mapping)
{
    Decoding::object(json, "a curated field mapping");
    CuratedFormSemanticMapping result;
    result.fieldName = requiredString(json, "fieldName");
    result.displayName = requiredString(json, "displayName");
    result.profileFieldID = optionalString(json, "profileFieldID");
    // A missing key and an explicit null both leave the kind at its default. Any other value must
    // be a known kind: an unknown text throws and fails the mapping, and with it the catalogue,
    // instead of being dropped.
    if (const auto found = json.find("semanticKind"); found != json.end() && !found->is_null()) {
        result.semanticKind = found->get<CuratedFormSemanticKind>();
    }
    result.confidence = requiredNumber(json, "confidence");
    result.source = requiredString(json, "source");
    result.note = optionalString(json, "note");
    result.helpText = optionalString(json, "helpText");
    result.formatHint = optionalString(json, "formatHint");
    result.example = optionalString(json, "example");
    result.condition = optionalString(json, "condition");
    mapping = std::move(result);
}

void from_json(const Json& json, CuratedFormSemanticTemplate& semanticTemplate)
{
    Decoding::object(json, "a curated form template");
    CuratedFormSemanticTemplate result;
    result.formID = requiredString(json, "formID");
    result.sourceName = requiredString(json, "sourceName");
    result.precisionAverageScore = optionalNumber(json, "precisionAverageScore");
    result.officialURL = optionalString(json, "officialURL");
    result.revision = optionalString(json, "revision");
    result.pdfSHA256 = optionalString(json, "pdfSHA256");
    result.pageCount = optionalInteger(json, "pageCount");
    result.fieldCount = optionalInteger(json, "fieldCount");
    result.fieldSetSHA256 = optionalString(json, "fieldSetSHA256");
    // The mappings are required even where a template has none; an empty array says so.
    result.mappings = requiredArray<CuratedFormSemanticMapping>(json, "mappings");
    semanticTemplate = std::move(result);
}

void from_json(const Json& json, CuratedFormSemanticsCatalog& catalog)
{
    Decoding::object(json, "the curated form semantics catalogue");
    CuratedFormSemanticsCatalog result;
    // Version, format and minimum score are stored as read. The score does not filter the
    // templates here: all of them are kept, whatever their precisionAverageScore.
    result.version = requiredInteger(json, "version");
    result.format = requiredString(json, "format");
    result.generatedBy = requiredString(json, "generatedBy");
    result.minimumPrecisionScore = requiredInteger(json, "minimumPrecisionScore");
    result.templates = requiredArray<CuratedFormSemanticTemplate>(json, "templates");
    catalog = std::move(result);
}

} // namespace orvane
