/*
 * Judges a field by its value alone; nothing else in it counts.
 */
#include "core/documents/FieldFilling.h"

#include "core/common/FilledValue.h"

namespace orvane::FieldFilling {

bool isFilled(const PDFFormField& field)
{
    return FilledValue::isFilled(field.value);
}

} // namespace orvane::FieldFilling
