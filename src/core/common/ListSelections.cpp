#include "core/common/ListSelections.h"

#include "core/common/Json.h"

#include <algorithm>

namespace orvane::ListSelections {

std::string joined(std::span<const std::string> selections)
{
    if (selections.empty()) {
        return {};
    }
    if (selections.size() == 1) {
        return selections.front();
    }
    Json array = Json::array();
    for (const auto& selection : selections) {
        array.push_back(selection);
    }
    // Invalid UTF-8 is kept as bytes rather than refused, as the value was read.
    return array.dump(-1, ' ', false, Json::error_handler_t::ignore);
}

std::vector<std::string> split(std::string_view value, std::span<const std::string> options)
{
    if (value.empty()) {
        return {};
    }
    const bool isOption = std::find(options.begin(), options.end(), value) != options.end();
    if (!isOption && value.front() == '[' && value.back() == ']') {
        const Json array = Json::parse(value, nullptr, false);
        // Text that only reads as an array is one selection: where the list's options are
        // known, the array must name options that exist.
        const auto isSelection = [&options](const Json& item) {
            return item.is_string() &&
                   (options.empty() || std::find(options.begin(), options.end(),
                                                 item.get<std::string>()) != options.end());
        };
        if (array.is_array() && array.size() >= 2 &&
            std::all_of(array.begin(), array.end(), isSelection)) {
            std::vector<std::string> selections;
            for (const auto& item : array) {
                selections.push_back(item.get<std::string>());
            }
            return selections;
        }
    }
    return {std::string(value)};
}

bool holdsSeveral(std::string_view value, std::span<const std::string> options)
{
    return split(value, options).size() >= 2;
}

} // namespace orvane::ListSelections
