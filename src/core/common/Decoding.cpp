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

} // namespace orvane::Decoding
