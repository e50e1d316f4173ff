/*
 * Picks the road for a chosen file from its name alone, without opening it.
 */
#include "app/workspace/OpenFormRouting.h"

#include "core/common/Text.h"

namespace orvane::app {

OpenFormRoad openFormRoad(const std::filesystem::path& file)
{
    std::string extension = file.extension().string();
    if (!extension.empty()) {
        // extension() keeps the leading dot, so ".JPG" has to become "jpg" before the comparisons.
        extension = Text::lowercased(extension.substr(1));
    }
    if (extension == "docx") {
        return OpenFormRoad::docx;
    }
    if (extension == "jpg" || extension == "jpeg" || extension == "png") {
        return OpenFormRoad::photo;
    }
    return OpenFormRoad::pdf;
}

} // namespace orvane::app
