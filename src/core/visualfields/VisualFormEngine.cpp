/*
 * Builds hand-placed form fields and derives each id from label, page and position. The id is
 * computed once, when the field is made, so code that later changes the label or bounds must call
 * stableID again to keep them in step.
 */
#include "core/visualfields/VisualFormEngine.h"

#include "core/common/Regex.h"
#include "core/common/Text.h"

namespace orvane::VisualFormEngine {

namespace {

std::string labelSlug(std::string_view label)
{
    static const Regex otherCharacters("[^a-z0-9]+");
    std::string slug = otherCharacters.replaceAll(Text::lowercased(label), "_");
    const auto first = slug.find_first_not_of('_');
    if (first == std::string::npos) {
        // A label without a-z or 0-9, blank ones included, still needs a middle part for its id.
        return "field";
    }
    const auto last = slug.find_last_not_of('_');
    return slug.substr(first, last - first + 1);
}

} // namespace

std::string stableID(std::string_view label, std::int64_t pageIndex, const Rect& bounds)
{
    // "First Name" on page 0 at (72, 640.4) gives "visual_0_first_name_72_640".
    return "visual_" + std::to_string(pageIndex) + "_" + labelSlug(label) + "_" +
           Text::formatDouble(bounds.minX(), 0) + "_" + Text::formatDouble(bounds.minY(), 0);
}

VisualFormField manualField(std::string_view label, std::int64_t pageIndex, const Rect& bounds)
{
    VisualFormField field;
    field.id = stableID(label, pageIndex, bounds);
    field.label =
        Text::trimmedOfWhiteSpaceAndLineBreaks(label).empty() ? "Visual Field" : std::string(label);
    field.pageIndex = pageIndex;
    field.bounds = bounds;
    field.value = "";
    field.source = VisualFormFieldSource::manual;
    field.confidence = 1.0;
    field.isConfirmed = true;
    return field;
}

} // namespace orvane::VisualFormEngine
