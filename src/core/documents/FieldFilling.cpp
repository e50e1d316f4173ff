#include "core/documents/FieldFilling.h"

#include "core/common/Text.h"

namespace orvane::FieldFilling {

bool isFilled(const PDFFormField& field)
{
    return !Text::isBlank(field.value) && field.value != PDFFormField::offValue;
}

} // namespace orvane::FieldFilling
