/*
 * Checks JSON objects and required keys and throws an Error, with the Failure number as its code,
 * when one does not hold. The references returned point into the caller's JSON, which must outlive
 * them.
 */
#include "core/common/Decoding.h"

namespace orvane::Decoding {

void fail(Failure failure, const std::string& sentence)
{
    throw Error(std::string(domain), static_cast<int>(failure), sentence);
}

const Json& object(const Json& json, std::string_view what)
{
    if (!json.is_object()) {
        fail(Failure::typeMismatch, "Expected " + std::string(what) + " to be a JSON object.");
    }
    return json;
}

const Json& requiredValue(const Json& object, const std::string& key)
{
    // A value that is not an object also gives end() here and so reads as a missing key.
    const auto found = object.find(key);
    if (found == object.end()) {
        fail(Failure::keyNotFound, "No value associated with key \"" + key + "\".");
    }
    if (found->is_null()) {
        fail(Failure::valueNotFound,
             "Expected a value for key \"" + key + "\" but found null instead.");
    }
    return *found;
}

void failWrongType(const std::string& key)
{
    fail(Failure::typeMismatch, "The value for key \"" + key + "\" has the wrong type.");
}

} // namespace orvane::Decoding
