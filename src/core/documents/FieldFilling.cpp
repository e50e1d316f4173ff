#include "core/documents/FieldFilling.h"

#include "core/common/Text.h"

namespace orvane::FieldFilling {

bool isFilled(const PDFFormField& field)
{
    return isFilledValue(field.value);
}

bool isFilledValue(std::string_view value)
{
    return !Text::isBlank(value) && value != PDFFormField::offValue;
}

} // namespace orvane::FieldFilling
